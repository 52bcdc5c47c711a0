// Unsharp mask of the document.
#include "engine/op_sharpen.h"

#include <algorithm>

#include "engine/ProgressFill.h"
#include "engine/core.h"

namespace tessel {

TUnsharpParams TUnsharpParams::Clamped() const {
    const TUnsharpParams d;
    TUnsharpParams p;
    // The two floating-point fields pass a default to fall back on, as they can hold NaN; the
    // integer threshold cannot.
    p.Radius = ClampParam(Radius, MinRadius, MaxRadius, d.Radius);
    p.Amount = ClampParam(Amount, MinAmount, MaxAmount, d.Amount);
    p.Threshold = ClampParam(Threshold, MinThreshold, MaxThreshold);
    return p;
}

void Apply(TMyFilter& Document, const TUnsharpParams& Params, const TApplyMode& Mode) {
    const TUnsharpParams p = Params.Clamped();
    if (!Mode.Preview) {
        const TRect rect = Document.MarkTargetBox();
        // The box is fetched once and sets both the progress length and the sharpened area; an
        // empty or inverted box counts as zero width.
        const TProgressFill progress(20 * std::max(rect.Right - rect.Left, 0));
        Document.FTarget->UnsharpMask(p.Threshold, rect, p.Radius, p.Amount, 1.0);
        return;
    }
    if (!StartPreview(Document)) return;
    const double scale = Mode.WorkScale();
    TDABLayer& region = *Document.FRegion;
    const TRect rect = Document.RegionRect();
    const int width = std::max(rect.Right - rect.Left, 0);
    // Without a work layer there is nowhere to keep the blurred copy, so each preview does the
    // full sharpening.
    if (!Document.FBlurWorkLayer) {
        const TProgressFill progress(8 * width);
        region.UnsharpMask(p.Threshold, rect, p.Radius, p.Amount, scale);
        return;
    }
    // The blurred copy depends only on the radius and the zoom.
    TMyFilter::TBlurWorkKey& kept = Document.FBlurWorkKey;
    // Amount and threshold are left out of the test, so changing only those reuses the blurred
    // copy. Exact comparison works because the key stores the very values used.
    const bool blur = !kept.Kept || kept.Radius != p.Radius || kept.Scale != scale;
    const TProgressFill progress((blur ? 10 : 1) * width);
    if (blur) {
        region.PrepareUnsharp(p.Threshold, rect, *Document.FBlurWorkLayer, p.Radius, p.Amount, scale);
        // Since kept refers to the document's own key, this lets the next preview with the same
        // radius and zoom take the short path.
        kept = {true, p.Radius, scale};
    } else {
        region.ApplyUnsharp(*Document.FBlurWorkLayer, p.Threshold, rect, p.Amount);
    }
}

} // namespace tessel
