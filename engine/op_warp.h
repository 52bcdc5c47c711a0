// Face warp (liquify): the parameters that carry a warp field made on a reduced work copy
// to the photo, and the one function that renders it.
#pragma once

#include <array>
#include <string>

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
// The face-rotate workspace's field carried into the document's target as the final
// apply carries it (a history step must be prepared); an empty area changes nothing.
void ApplyFaceRotateWarp(TMyFilter& Document, const TFaceWarpWork& Work, const TFaceWarpParams& Params);

// The preview alone, for a work copy that belongs to no document.
void Preview(const TFaceWarpWork& Work);

// The face-warp brush slots, one size and opacity for each of 16 tools (the main window's
// warp tools 152 + k; the face-rotate workspace's tools by their ids), kept under one
// settings key both windows share.
struct TWarpBrushSlots {
    // Move, shrink, grow, both swirls and restore 100 and 127; slim 200 and 255; the
    // mask's add and erase 25 and 0; the rest unused.
    std::array<int, 16> Sizes{100, 100, 100, 100, 100, 100, 0, 0, 200, 0, 0, 25, 25, 0, 0, 0};
    std::array<int, 16> Opacities{127, 127, 127, 127, 127, 127, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0};
    bool operator==(const TWarpBrushSlots&) const = default;

    // The values present under Key ("brushSize0".."brushSize15", "brushOpacity0"..); a
    // missing or unreadable one keeps its slot.
    void Load(const std::string& Key);
    // All 32 values; a store that cannot be written keeps what it had.
    void Save(const std::string& Key) const;
};

} // namespace tessel
