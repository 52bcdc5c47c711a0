// Unsharp mask: parameters and the one function that applies them.
#pragma once

#include "engine/op_apply.h"

namespace tessel {

struct TUnsharpParams {
    static constexpr int Version = 1;

    static constexpr double MinRadius = 0.1, MaxRadius = 40;
    double Radius = 0.1; // blur radius in photo pixels
    static constexpr double MinAmount = 0, MaxAmount = 5;
    double Amount = 0.49; // strength, 1 = 100 %
    static constexpr int MinThreshold = 0, MaxThreshold = 255;
    int Threshold = 1; // differences d from the blurred pixel with |2d| below it are kept

    // Every field within its range; NaN and infinities take the default.
    TUnsharpParams Clamped() const;
    bool operator==(const TUnsharpParams&) const = default;
};

// Final: sharpens the target inside its selection's box. Preview: sharpens the region;
// with the document's blur work layer the blurred copy is kept and reused while the
// radius and the zoom stay the same (only the cheap recombination runs again), without
// it the region is sharpened in one go.
void Apply(TMyFilter& Document, const TUnsharpParams& Params, const TApplyMode& Mode);

} // namespace tessel
