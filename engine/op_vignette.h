// The vignette: everything outside an ellipse faded toward a colour, with a feathered
// edge and an overall strength.
#pragma once

#include <array>
#include <cstdint>

#include "engine/op_apply.h"
#include "imaging/dabElement.h"

namespace tessel {

struct TVignetteParams {
    static constexpr int Version = 1;

    // The ellipse's bounding rectangle in pixels of the picture the vignette is applied to
    // (right and bottom exclusive).
    TRect Ellipse;
    static constexpr double MinFeather = 0, MaxFeather = 1000;
    double Feather = 125; // radius of the soft edge, pixels of that picture
    static constexpr int MinOpacity = 0, MaxOpacity = 100;
    int Opacity = 100;                    // percent
    std::array<uint8_t, 3> Colour{0, 0, 0}; // red, green, blue

    TVignetteParams Clamped() const;
};

// Applies the vignette to Layer (its own pixels, the ellipse relative to its corner): a
// mask 255 outside the ellipse and 0 inside, feathered; Final: each of R, G and B moves
// toward the colour by opacity × mask / 25500, rounded; Preview: the mask first scaled by
// Trunc(opacity × 2.55) / 256 and each channel (c × (255 − m) + colour × m) >> 8. The final
// mode moves the progress bar through the layer's height in parts.
void Apply(TDABLayer& Layer, const TVignetteParams& Params, const TApplyMode& Mode);

// The feathered mask Apply uses, one byte per pixel of a W × H picture (at (0, 0)), the
// preview's already scaled by the opacity.
TDABSelect VignetteMask(int W, int H, const TVignetteParams& Params, bool Preview);

} // namespace tessel
