// Soft focus of the document.
#include "engine/op_blur.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/ProgressFill.h"
#include "engine/core.h"

namespace tessel {

namespace {

// The soft-focus brightness shift and contrast levels of a layer.
void brightnessContrast(TDABLayer& Layer, int Brightness, int Contrast, bool ContrastInSelection) {
    // With zero shifts and offsets the colour balance acts as a brightness change alone, mixed by
    // the layer's selection.
    if (Brightness != 0) {
        const TDABLayer::TZoneShifts none{};
        Layer.ApplyColorBalance(none, none, none, 0, 0, 0, 128, int8_t(std::clamp(Brightness, -128, 127)),
                                false, true);
    }
    // The cap of 127 keeps the low point below the high one (127 and 128 at the extreme). Contrast
    // 30 stretches input 30..225 to the full range; -30 squeezes the output into 30..225.
    const uint8_t c = uint8_t(std::min(std::abs(Contrast), 127));
    if (Contrast > 0)
        Layer.Levels(Layer, c, uint8_t(255 - c), 0, 255, 1.0, ContrastInSelection);
    else if (Contrast < 0)
        Layer.Levels(Layer, 0, 255, c, uint8_t(255 - c), 1.0, ContrastInSelection);
}

// Rect of a selection's non-zero mask when it is active, else the whole of it (right and
// bottom exclusive); the active flag is kept.
TRect blurRect(TDABSelect& Selection) {
    if (Selection.HasSelection) {
        TRect r;
        Selection.GetBounds(r);
        Selection.HasSelection = true;
        return r;
    }
    return {Selection.Left, Selection.Top, Selection.Left + Selection.W, Selection.Top + Selection.H};
}

// Brightness and contrast go into the target itself before the reduced copy is taken, so both
// sides of the later blend carry them.
void softBlurTarget(TMyFilter& D, const TSoftBlurParams& P) {
    TDABLayer& target = *D.FTarget;
    const int W = target.W, H = target.H;
    const TProgressFill progress(10 * W + 4 * H);
    brightnessContrast(target, P.Brightness, P.Contrast, D.FSelection->HasSelection);

    // The blur runs on a 10 % copy of the target (reduced straight from it) and of its
    // selection.
    TDABLayer copy(std::max(1, int(W * 0.1 + 0.5)), std::max(1, int(H * 0.1 + 0.5)));
    copy.ResampleFrom(target, {target.Left, target.Top, target.Left + W, target.Top + H});
    // Built at the document's size and then shrunk like the picture, so that the reduced selection
    // matches the reduced copy. The active flag is assigned separately after the overlap is
    // copied.
    TDABSelect selection(D.FWidth, D.FHeight, false);
    selection.CopyOverlap(*D.FSelection);
    selection.HasSelection = D.FSelection->HasSelection;
    selection.Resize(std::max(1, int(std::nearbyint(D.FWidth * 0.1))),
                     std::max(1, int(std::nearbyint(D.FHeight * 0.1))));
    copy.AttachSelection(&selection);
    // The radius shrinks with the picture: 10 photo pixels become 1 on the copy.
    copy.SoftBlur(copy, P.Soft, blurRect(selection), P.Radius * 0.1);
    // Brings the copy back to the target's size and blends it there; the target receives the
    // result only through CopyOverlap below.
    copy.ResizeBlend(W, H, target, target.Selection, P.Opacity);
    // The local selection is declared after the copy and so destroyed before it; detaching leaves
    // no link to it.
    copy.AttachSelection(nullptr);

    D.MarkTargetBox();
    // CopyOverlap works by position, so the copy must first lie exactly over the target.
    copy.SetPosition(target.Left, target.Top);
    target.CopyOverlap(copy);
}

// Does nothing without a proxy, and tests for it before touching the region. Region and proxy are
// both put back first, so repeated previews do not add up. Radius 10 with proxy scale 0.5 at half
// zoom becomes 2.5.
void softBlurPreview(TMyFilter& D, const TSoftBlurParams& P, double Scale) {
    if (!D.FSoftBlurProxy || !StartPreview(D)) return;
    D.RestoreSoftBlurProxy();
    TDABLayer &region = *D.FRegion, &proxy = *D.FSoftBlurProxy;
    const TProgressFill progress(10 * D.FSoftBlurProxySelection->W);
    // The proxy shows the region at the view's zoom, reduced by the proxy scale.
    const double radius = P.Radius * std::min(D.FSoftBlurScale, 1.0) * Scale;
    const TRect rect = blurRect(*D.FSoftBlurProxySelection);
    brightnessContrast(region, P.Brightness, P.Contrast,
                       D.FRegionSelection && D.FRegionSelection->HasSelection);
    // The proxy is changed everywhere, without a selection; the region's selection limits the
    // result in ResizeBlend.
    brightnessContrast(proxy, P.Brightness, P.Contrast, false);
    proxy.SoftBlur(proxy, P.Soft, rect, radius);
    // ResizeBlend changes the size of the layer it runs on, so a copy is used and the proxy keeps
    // its own size for the next preview.
    TDABLayer copy(proxy.W, proxy.H);
    copy.CopyOverlap(proxy);
    copy.ResizeBlend(region.W, region.H, region, D.FRegionSelection.get(), P.Opacity);
    copy.AttachSelection(nullptr);
    copy.SetPosition(region.Left, region.Top);
    region.CopyOverlap(copy);
}

} // namespace

// NaN or infinite radius and opacity fall back to their defaults, while the integers are only
// limited: radius 250 gives 100, NaN gives 10.
TSoftBlurParams TSoftBlurParams::Clamped() const {
    const TSoftBlurParams d;
    TSoftBlurParams p;
    p.Radius = ClampParam(Radius, MinRadius, MaxRadius, d.Radius);
    p.Opacity = ClampParam(Opacity, MinOpacity, MaxOpacity, d.Opacity);
    p.Soft = ClampParam(Soft, MinSoft, MaxSoft);
    p.Brightness = ClampParam(Brightness, MinBrightness, MaxBrightness);
    p.Contrast = ClampParam(Contrast, MinContrast, MaxContrast);
    return p;
}

void Apply(TMyFilter& Document, const TSoftBlurParams& Params, const TApplyMode& Mode) {
    if (Mode.Preview)
        softBlurPreview(Document, Params.Clamped(), Mode.WorkScale());
    else
        softBlurTarget(Document, Params.Clamped());
}

} // namespace tessel
