// Soft focus ("soft blur"): parameters and the one function that applies them.
#pragma once

#include "engine/op_apply.h"

namespace tessel {

struct TSoftBlurParams {
    static constexpr int Version = 1;

    static constexpr double MinRadius = 0.1, MaxRadius = 100;
    double Radius = 10; // blur radius in photo pixels
    static constexpr double MinOpacity = 0, MaxOpacity = 1;
    double Opacity = 0.3; // share of the blurred picture in the result
    static constexpr int MinSoft = 1, MaxSoft = 100;
    int Soft = 1; // softness of the blur's edges
    static constexpr int MinBrightness = -100, MaxBrightness = 100;
    int Brightness = 0; // percent
    static constexpr int MinContrast = -100, MaxContrast = 100;
    int Contrast = 0; // percent

    TSoftBlurParams Clamped() const;
    bool operator==(const TSoftBlurParams&) const = default;
};

// Final: the target blurred on a 10 % copy and blended back by the opacity. Preview: the
// same on the soft-blur proxy (the region reduced to about 100,000 pixels, put back from
// its kept copy first) blended into the region; nothing without region and proxy.
void Apply(TMyFilter& Document, const TSoftBlurParams& Params, const TApplyMode& Mode);

} // namespace tessel
