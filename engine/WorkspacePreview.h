// The live preview of a workspace's adjustment: copies of the visible part of the canvas
// at the view's zoom, one pixel per view pixel, which a dialog's values are applied to
// while it is open, with how much of the adjusted layer shows at each pixel; and the
// painters that show them.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>
#include <vector>

#include "engine/Composite.h"
#include "engine/op_cutout.h"

namespace tessel {

// What the copies hold.
enum class TPreviewVariant {
    Composite, // the composite of the layers
    Layer,     // one layer's colours and alpha
    Person,    // the person's colours and alpha, with the background's colours beside
};

// The layer adjusted, whose visible share the visibility mask holds: the person's
// −((p × (g − 255) + 255) >> 8) or the portrait's ((255 − g) × p) >> 8 (p the person's
// alpha, g the garment's), the garment's g, or the rest 255 − g − the person's share.
enum class TPreviewTarget { Person, Portrait, Garment, Background };

struct TPreviewRequest {
    TPreviewVariant Variant = TPreviewVariant::Composite;
    TPreviewTarget Target = TPreviewTarget::Background;
    const TCompositeLayers* Composite = nullptr; // the Composite variant's layers
    const TCheckerboard* Checker = nullptr;
    QSize Canvas;
    const TDABLayer* Layer = nullptr;      // the Layer variant's layer
    const TDABLayer* Person = nullptr;     // the person (Person variant; the masks)
    const TDABLayer* Background = nullptr; // the Person variant's background
    const TDABLayer* Garment = nullptr;    // the masks; may be null
    int Zoom = 100;
    QPoint Offset; // view offset of the canvas
    QRect Rect;    // view rectangle to cover
};

struct TPreviewCopies {
    // The preview (adjusted live, its visibility mask attached) and its untouched copy,
    // both with alpha, at (0, 0).
    std::unique_ptr<TDABLayer> Preview, Untouched;
    std::unique_ptr<TDABSelect> Visibility; // active
    std::unique_ptr<TChannel> GarmentMask;  // the garment's alpha; null without a garment
    std::unique_ptr<TDABLayer> Background;  // Person variant: the background's colours
    std::vector<uint8_t> CheckerColumns, CheckerRows; // parity at each preview column and row
    QPoint Origin; // the view pixel of the preview's (0, 0)

    // The preview takes the untouched copy's pixels again.
    void Restore();
    bool Empty() const { return !Preview; }
};

// The copies of Request.Rect ∩ the zoomed canvas, laid out from the canvas's first column
// and row when the canvas starts inside the view (drawn at max(offset, 0)). Each pixel is
// the nearest document pixel at 100 % and above, below it the mean of 4 (50 % to 99 %) or
// 8 (below 50 %) samples of its box; the masks read the box's first pixel.
TPreviewCopies BuildPreviewCopies(const TPreviewRequest& Request);

// Paints Rect of the view from the preview over its checkerboard: a pixel of alpha a is
// ((a × (v − c)) >> 8) + c over the checker value c; grey outside the preview; each row
// through the display colour transform when ColourManaged.
void PaintPreviewLayer(QImage& Bitmap, const TPreviewCopies& Copies, const QRect& Rect, uint8_t Grey,
                       bool ColourManaged = true);
// The same with each pixel the preview over the background copy (the Person variant).
void PaintPreviewComposite(QImage& Bitmap, const TPreviewCopies& Copies, const QRect& Rect, uint8_t Grey,
                           bool ColourManaged = true);

// The levels of the change of background previewed: each pixel not wholly under the
// garment becomes (v × g + B[v] × wb + P[v] × wp) >> 8 of the untouched value v, with
// the background's table B (black, white, gamma exponent), the person's P, wb =
// (255 − g) × m >> 8 (m the visibility) and wp = 256 − g − wb. Nothing when either input
// range is empty or both tables are identities.
void PreviewLevels(TPreviewCopies& Copies, const TDABLayer::TLevelPoints& Background, double BackgroundGamma,
                   const TPersonLevels& Person);

} // namespace tessel
