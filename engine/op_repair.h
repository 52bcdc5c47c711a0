// Dust removal: parameters and the one function that applies them.
#pragma once

#include "engine/op_apply.h"

namespace tessel {

struct TDustParams {
    static constexpr int Version = 1;

    static constexpr int MinRadius = 0, MaxRadius = 10;
    int Radius = 0; // median radius in photo pixels (the dust size)
    static constexpr int MinThreshold = 0, MaxThreshold = 100;
    int Threshold = 0; // detail kept: pixels closer than this to their median stay

    // Every field within its range.
    TDustParams Clamped() const;
    // The radius the work layer takes at Scale (rounded, halves away from zero).
    int RadiusAt(double Scale) const;
    bool operator==(const TDustParams&) const = default;
};

// Final: cleans the target at full size against the history's snapshot, so a history
// event must be prepared for the target first (without one nothing changes). Preview:
// cleans the preview region from its backup with the radius scaled to the view.
void Apply(TMyFilter& Document, const TDustParams& Params, const TApplyMode& Mode);

} // namespace tessel
