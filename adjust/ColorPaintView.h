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

struct TColorViewArgs {
    int Zoom = 100;             // percent
    bool Overlay = false;       // tint labelled pixels, grey the others
    bool Smooth = true;         // box filter below 100 %
    QRect Rect;                 // view pixels to paint
    QPoint Offset;              // view position of the image's top-left corner
    std::optional<TRect> Limit; // document rectangle: paint only its view area, one pixel wider
};

// Paints Args.Rect of Bitmap (B, G, R, A bytes) from Layer, reading Labels for the overlay.
// View pixels outside the image are set to 127.
void PaintColorView(QImage& Bitmap, const TDABLayer& Layer, const TDABSelect* Labels,
                    const TColorViewArgs& Args);

} // namespace tessel
