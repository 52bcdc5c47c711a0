// The colour painting workspace's view painter: a layer shown at a zoom into a 32-bit
// view bitmap, nearest pixel or box filtered, with the region labels tinted over it, each
// row through the display colour transform.
#pragma once

#include "imaging/dabElement.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tessel {

// The region labels of the label map.
inline constexpr uint8_t kLabelFace = 255;
inline constexpr uint8_t kLabelEyes = 200;
inline constexpr uint8_t kLabelMouth = 150;
inline constexpr uint8_t kLabelHair = 100;
inline constexpr uint8_t kLabelShirt = 50;
inline constexpr uint8_t kLabelNone = 0;

// The overlay tint (R, G, B) of a label; labels without a region tint with black.
std::array<uint8_t, 3> LabelTint(uint8_t Label);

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

struct TColorViewArgs {
    int Zoom = 100;                     // percent
    bool Overlay = false;               // tint labelled pixels, grey the others
    bool Smooth = true;                 // box filter below 100 %
    QRect Rect;                         // view pixels to paint
    QPoint Offset;                      // view position of the image's top-left corner
    std::optional<TRect> Limit;         // document rectangle: paint only its view area, one pixel wider
    const TQuarterSums* Sums = nullptr; // the layer's block sums, when they are kept
};

// Paints Args.Rect of Bitmap (B, G, R, A bytes) from Layer, reading Labels for the overlay.
// View pixels outside the image are set to 127.
void PaintColorView(QImage& Bitmap, const TDABLayer& Layer, const TDABSelect* Labels,
                    const TColorViewArgs& Args);

} // namespace tessel
