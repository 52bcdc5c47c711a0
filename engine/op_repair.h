// Repair operations: red-eye correction (the red-eye panel's parameters, the selection of
// the marked pupils, and the one function that darkens and desaturates the red inside it)
// and dust removal (the dust panel's and dialog's parameters and their one function).
#pragma once

#include "engine/op_apply.h"
#include "imaging/common.h"

#include <vector>

namespace tessel {

struct TRedEyeParams {
    static constexpr int Version = 1;

    static constexpr int MinAreaSize = 30, MaxAreaSize = 80;
    int AreaSize = 50; // eye area size S: larger areas accept darker reds
    static constexpr int MinDarkness = 0, MaxDarkness = 100;
    int Darkness = 25; // grey levels taken off a corrected pupil
    static constexpr int MinExpand = 0, MaxExpand = 255;
    int Expand = 1; // one-pixel grow steps of the pupils' selection
    static constexpr double MinTolerance = 0.3, MaxTolerance = 1.0;
    double Tolerance = 0.34; // colour tolerance: the saturation a red pixel needs

    // The smallest brightness a red pixel needs: 0.8 at the smallest area, 0.3 at the largest.
    double SizeFactor() const { return 24.0 / AreaSize; }
    // Every field within its range; NaN and infinities take the default.
    TRedEyeParams Clamped() const;
    bool operator==(const TRedEyeParams&) const = default;
};

// Replaces the document's selection by the red pixels around each eye (photo points; an eye
// outside the photo is skipped), grows it Params.Expand times and feathers it by the size of
// the largest pupil found. Returns how many eyes were seeded.
int SelectRedEyes(TMyFilter& Document, const std::vector<TPoint>& Eyes, const TRedEyeParams& Params);

// Final: corrects the target inside its selection's box. Preview: corrects the region from
// its backup. Only selected pixels change.
void Apply(TMyFilter& Document, const TRedEyeParams& Params, const TApplyMode& Mode);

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
