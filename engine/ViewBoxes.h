// The boxes of document pixels a zoomed view's pixels cover and the means of their
// samples, as the workspace view and its preview copies take them (internal to engine/).
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstddef>
#include <vector>

#include "engine/Composite.h"

namespace tessel::detail {

// For each view column of an area its box's first document column (Q), last (S) and
// middle (M), the columns advancing by 100 / zoom in floating point; rows alike (N, R).
// Without Smooth (or at 100 % and above) the box is its first pixel.
struct TViewBoxes {
    TViewBoxes(QSize Canvas, int Zoom, QPoint Offset, const QRect& Area, bool Smooth);
    std::vector<int> ColQ, ColS, ColM, RowN, RowR;
    bool Smooth = false;
    bool Eight = false; // eight samples (below 50 %), else four
};

// One source read at the boxes: a layer's B, G, R and alpha (255 without an alpha plane,
// 0 outside it), or the composite's B, G, R over the checkerboard (alpha 255).
class TBoxSampler {
public:
    TBoxSampler(const TDABLayer* Layer, const TCompositeLayers* Composite, const TCheckerboard* Checker,
                const TViewBoxes& Boxes);
    ~TBoxSampler();
    TBoxSampler(const TBoxSampler&) = delete;
    TBoxSampler& operator=(const TBoxSampler&) = delete;
    // The mean of the samples of box (I, J) into Pixel's B, G, R, A.
    void Sample(int I, int J, uint8_t* Pixel) const;
    // Without smoothing, of a composite: what Sample gives for boxes (I, J0) .. (I, J1 − 1),
    // into the pixels at Out, Out + Stride, ...; the column's planes looked up once.
    void CompositeRun(int I, int J0, int J1, uint8_t* Out, ptrdiff_t Stride) const;

private:
    struct TColumns;
    void SampleOne(const TColumns& At, size_t I, int X, int Y, int* Sum) const;

    const TDABLayer* FLayer;
    const TCompositeLayers* FComposite;
    const TCheckerboard* FChecker;
    const TViewBoxes& FBoxes;
    std::vector<TColumns> FAt; // at the first, last and middle columns
};

// Trunc of a real into the int range (NaN gives 0).
int TruncClamped(double Value);

} // namespace tessel::detail
