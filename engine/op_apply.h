// What every operation unit (op_*.h) shares: how an operation runs, and how stored
// parameter values are brought back into their ranges.
//
// Each adjustment and effect is a plain parameter struct (defaults and ranges beside the
// fields, a version number, Clamped()) and one Apply function running it in either mode,
// so the live preview and the final result are always computed from the same values.
#pragma once

#include <algorithm>
#include <cmath>

namespace tessel {

class TDABLayer;
class TMyFilter;

// Final: once at full size on the document's target (its selection's box is marked
// changed). Preview: on the preview region, which shows the visible part of the photo at
// the view's zoom; the region is first put back from its backup, so every preview starts
// from the same pixels.
struct TApplyMode {
    bool Preview = false;
    // The preview region's size against the photo's (the view's zoom / 100); radii are
    // scaled by it. A final apply always works at 1.
    double Scale = 1.0;

    static constexpr TApplyMode Final() { return {}; }
    static constexpr TApplyMode PreviewAt(double Scale) { return {true, Scale}; }
    // Scale for previews (a zoom that is not a positive number counts as 1), 1 for finals.
    double WorkScale() const { return Preview && Scale > 0 && std::isfinite(Scale) ? Scale : 1.0; }
};

// Value within [Min, Max]; NaN and infinities give Default.
inline double ClampParam(double Value, double Min, double Max, double Default) {
    return std::isfinite(Value) ? std::clamp(Value, Min, Max) : Default;
}
template <class T> T ClampParam(T Value, T Min, T Max) {
    return std::clamp(Value, Min, Max);
}

// The preview region put back from its backup (when the backup is the region's);
// false when there is no preview region.
bool StartPreview(TMyFilter& Document);

// StartPreview for an operation that reads the region's pixels from a layer given to it:
// the layer to read. When WritesWholeRegion (the operation writes every colour pixel of
// the region from what it reads: no selection keeps the pixels outside it, no identity
// leaves them) that is the region's backup itself where it lies plane for plane over the
// region, which then needs no putting back first; otherwise the region after
// StartPreview. Null when there is no preview region.
const TDABLayer* StartPreviewReading(TMyFilter& Document, bool WritesWholeRegion);

} // namespace tessel
