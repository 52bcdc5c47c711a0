// Face warp (liquify): the parameters that carry a warp field made on a reduced work copy
// to the photo, and the one function that renders it.
#pragma once

#include "engine/op_apply.h"
#include "imaging/dabElement.h"

namespace tessel {

struct TFaceWarpParams {
    static constexpr int Version = 1;

    static constexpr int MinScalePercent = 1, MaxScalePercent = 100;
    int ScalePercent = 100; // the work copy's size in percent of the photo's
    static constexpr int MinOrigin = 0;
    int OriginX = 0, OriginY = 0; // the photo point the work copy's (0, 0) was copied from
    bool Bicubic = false;         // final: cubic B-spline sampling, else bilinear

    TFaceWarpParams Clamped() const;
};

// The field and what it renders: Area is in field (work copy) coordinates. A preview
// re-renders Area of the work copy Copy from its unwarped state Unwarped (bilinear, at
// the copy's own size, so each dab stays interactive); a final apply needs neither.
struct TFaceWarpWork {
    const TDABWVector& Field;
    TRect Area;
    TDABLayer* Copy = nullptr;
    const TDABLayer* Unwarped = nullptr;
};

// Final: Area of the field carried into the document's target at full size, read from the
// target as it was when the history step was prepared (a step must be prepared), then a
// slim seam's crease and blur. Preview: see TFaceWarpWork; the document is not touched.
void Apply(TMyFilter& Document, const TFaceWarpWork& Work, const TFaceWarpParams& Params,
           const TApplyMode& Mode);

} // namespace tessel
