// The view painter of the workspaces: a layer's colours, or the composite of up to three
// layers over the transparency checkerboard, painted at a zoom into a 32-bit view bitmap
// (B, G, R, A bytes), smoothed when zoomed out, with a label overlay, the area outside the
// canvas grey, each painted row through the display colour transform; and the same view
// with one layer drawn through a free transform.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/Composite.h"
#include "imaging/dabElement.h"

namespace tessel {

// The sums of B, G and R over each 4 × 4 block of a layer, blocks counted from the
// layer's top-left corner (the last column and row of blocks hold what is left of the
// layer): the boxes the quarter-size view adds up, kept so its repaint reads one sum a
// channel instead of sixteen pixels. Sums, not means, so the painter divides them
// exactly as it divides its own.
class TQuarterSums {
public:
    // Every block of Layer's planes.
    void Build(const TDABLayer& Layer);
    // The blocks that Rect (layer pixels) touches, after the layer changed there.
    void Update(const TDABLayer& Layer, const TRect& Rect);
    // The sums describe a layer of Layer's size.
    bool Fits(const TDABLayer& Layer) const { return W == Layer.R.Width() && H == Layer.R.Height() && W > 0; }
    // B, G, R sums of block (BX, BY).
    const uint16_t* Block(int BX, int BY) const {
        return &Sums[(size_t(BX) * size_t(BlocksDown) + size_t(BY)) * 3];
    }
    bool operator==(const TQuarterSums&) const = default;

private:
    void SumBlockColumns(const TDABLayer& Layer, int BX0, int BX1, int BY0, int BY1);

    int W = 0, H = 0, BlocksDown = 0;
    std::vector<uint16_t> Sums; // block columns left to right, each block top to bottom
};

// The composite as the view shows it at 25 %, kept between repaints: for each whole 4 × 4
// block of the canvas (blocks counted from its top-left corner) the B, G, R, 255 that the
// mean of the block's eight samples gives, before the overlay and the display transform.
// A repaint at 25 % then reads a block instead of eight composites. Its owner marks what
// changes; a refresh builds the marked blocks again, or every block when the layers shown,
// their places or sizes, or the canvas differ from the last refresh.
class TQuarterComposite {
public:
    // The blocks over Rect (document pixels) are out of date.
    void Invalidate(const TRect& Rect);
    // Every block is out of date.
    void InvalidateAll();
    // The blocks up to date for Set on Canvas.
    void Refresh(const TCompositeLayers& Set, QSize Canvas);
    // Up to date for Set on Canvas (a refresh since the last change).
    bool Shows(const TCompositeLayers& Set, QSize Canvas) const;
    // B, G, R, 255 of each block of block row BY, left to right.
    const uint8_t* Row(int BY) const { return FBlocks.data() + size_t(BY) * size_t(FAcross) * 4; }

private:
    struct TLayerKey {
        const TDABLayer* Layer = nullptr;
        const uint8_t* Plane = nullptr; // its first column, so new planes differ
        int Left = 0, Top = 0, W = 0, H = 0;
        bool Alpha = false;
        bool operator==(const TLayerKey&) const = default;
    };
    struct TKey {
        TLayerKey Front, Middle, Back;
        bool BackEverywhere = false;
        int Width = 0, Height = 0;
        bool operator==(const TKey&) const = default;
    };
    static TLayerKey KeyOf(const TDABLayer* Layer);
    static TKey KeyOf(const TCompositeLayers& Set, QSize Canvas);
    void BuildBlocks(const TCompositeLayers& Set, QSize Canvas, int BX0, int BY0, int BX1, int BY1);

    TKey FKey;
    bool FBuilt = false;
    TRect FStale{}; // the blocks still to build (block columns and rows); empty: none
    int FAcross = 0, FDown = 0;
    TCheckerboard FChecker;
    std::vector<uint8_t> FBlocks; // block rows top to bottom
};

// How a zoomed-out view pixel is made from the document pixels its box covers.
enum class TViewSampling {
    // The mean of every pixel of the box (a layer source only; at 25 % from the kept
    // block sums when they are given).
    Box,
    // The mean of 4 samples (50 % to 99 %) or 8 (below 50 %) at the box's corners and
    // the middles of its edges.
    Corners,
};

// What the overlay tints, read at the document pixel of the view pixel (the box's first).
enum class TViewOverlay {
    None,
    // The colour painting's regions: a labelled pixel each channel (B + G + R + tint) div 4
    // with its region's tint, the rest grey (B + 2G + R) div 4.
    Regions,
    // The cut-out's labels, a quarter over the colour: hair 64 magenta, edge 128 and border
    // 196 green, body 255 blue; an opaque veil layer hides them.
    CutLabels,
    // The magic wand's marks (the label map's hard mask) half red; an opaque veil hides them.
    WandMarks,
};

// The region labels of the colour painting's label map.
inline constexpr uint8_t kLabelFace = 255;
inline constexpr uint8_t kLabelEyes = 200;
inline constexpr uint8_t kLabelMouth = 150;
inline constexpr uint8_t kLabelHair = 100;
inline constexpr uint8_t kLabelShirt = 50;
inline constexpr uint8_t kLabelNone = 0;
// The overlay tint (R, G, B) of a region label; labels without a region tint with black.
std::array<uint8_t, 3> RegionTint(uint8_t Label);

struct TWorkspaceView {
    // What is shown: one layer's R, G and B, or else the composite over the checkerboard.
    const TDABLayer* Layer = nullptr;
    const TCompositeLayers* Composite = nullptr;
    const TCheckerboard* Checker = nullptr;
    QSize Canvas; // document pixels; view pixels outside it are grey
    uint8_t Grey = 111;

    TViewSampling Sampling = TViewSampling::Corners;
    const TQuarterSums* Sums = nullptr; // of Layer, for Box at 25 %
    const TQuarterComposite* Quarter = nullptr; // of Composite, for Corners at 25 %

    TViewOverlay Overlay = TViewOverlay::None;
    const TDABSelect* Labels = nullptr;
    const TDABLayer* Veil = nullptr;

    int Zoom = 100;        // percent
    QPoint Offset;         // view pixel of document point (0, 0)
    QRect Rect;            // view pixels to paint (clipped to the bitmap)
    bool Smooth = true;    // sample whole boxes below 100 %
    std::optional<TRect> Limit; // only the view area of this document rectangle, one pixel wider
    bool ColourManaged = true;  // rows through the display colour transform
};

// Paints View.Rect of Bitmap (32 bits a pixel).
void PaintWorkspaceView(QImage& Bitmap, const TWorkspaceView& View);

// Paints View.Rect like PaintWorkspaceView with the composite, Moved (one of its layers)
// read through Map; document points are taken at steps of 2^Shift pixels, a row or pixel
// whose step equals the previous one's copying it.
void PaintWorkspaceTransform(QImage& Bitmap, const TWorkspaceView& View, const TDABLayer& Moved,
                             const TTransformPreviewMap& Map, int Shift);

} // namespace tessel
