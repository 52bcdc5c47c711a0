// Soft focus, unsharp mask and shadow/highlight of the document, with the work objects
// that keep their previews cheap between steps.
#include <algorithm>
#include <cmath>

#include "engine/ProgressFill.h"
#include "engine/core.h"

namespace tessel {

namespace {

int width(const TRect& R) {
    return std::max(R.Right - R.Left, 0);
}

// The soft-focus brightness shift and contrast levels of a layer.
void brightnessContrast(TDABLayer& Layer, int Brightness, int Contrast, bool ContrastInSelection) {
    if (Brightness != 0) {
        const TDABLayer::TZoneShifts none{};
        Layer.ApplyColorBalance(none, none, none, 0, 0, 0, 128, int8_t(std::clamp(Brightness, -128, 127)),
                                false, true);
    }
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

// Dest := (A × (256 − Amount) + B × Amount) >> 8 per colour plane over Rect (document
// coordinates, inside all three layers).
void mixLayers(TDABLayer& Dest, const TDABLayer& A, const TDABLayer& B, int Amount, const TRect& Rect) {
    const auto mixPlane = [&](TChannel TDABLayer::*Plane) {
        TChannel& d = Dest.*Plane;
        const TChannel &a = A.*Plane, &b = B.*Plane;
        for (int x = Rect.Left; x < Rect.Right; ++x) {
            uint8_t* dc = d.Column(x - Dest.Left);
            const uint8_t* ac = a.Column(x - A.Left);
            const uint8_t* bc = b.Column(x - B.Left);
            for (int y = Rect.Top; y < Rect.Bottom; ++y)
                dc[y - Dest.Top] = uint8_t((ac[y - A.Top] * (256 - Amount) + bc[y - B.Top] * Amount) >> 8);
        }
    };
    mixPlane(&TDABLayer::R);
    mixPlane(&TDABLayer::G);
    mixPlane(&TDABLayer::B);
}

// Rect clipped to a layer.
TRect clipTo(const TRect& Rect, const TDABLayer& Layer) {
    return {std::max(Rect.Left, Layer.Left), std::max(Rect.Top, Layer.Top),
            std::min(Rect.Right, Layer.Left + Layer.W), std::min(Rect.Bottom, Layer.Top + Layer.H)};
}

} // namespace

// ---- soft focus ----

void TMyFilter::CreateSoftBlurProxy() {
    if (!FRegion) return;
    const int w = FRegion->W, h = FRegion->H;
    auto proxy = std::make_unique<TDABLayer>(w, h);
    auto selection = std::make_unique<TDABSelect>(w, h, false);
    selection->Deselect();
    proxy->AttachSelection(selection.get());
    proxy->ResampleFrom(*FRegion, {FRegion->Left, FRegion->Top, FRegion->Left + w, FRegion->Top + h});
    if (FRegionSelection) {
        selection->Mask.ResampleFrom(FRegionSelection->Mask, {FRegionSelection->Left, FRegionSelection->Top,
                                                              FRegionSelection->Left + FRegionSelection->W,
                                                              FRegionSelection->Top + FRegionSelection->H});
        selection->HasSelection = FRegionSelection->HasSelection;
    }
    FSoftBlurScale = std::sqrt(100000.0 / (double(std::max(w, 1)) * std::max(h, 1)));
    if (FSoftBlurScale < 1) {
        const int pw = std::max(1, int(FSoftBlurScale * w + 0.5)),
                  ph = std::max(1, int(FSoftBlurScale * h + 0.5));
        proxy->Resize(pw, ph);
        selection->Resize(pw, ph);
    }
    FSoftBlurProxyCopy.reset();
    FSoftBlurProxy = std::move(proxy);
    FSoftBlurProxySelection = std::move(selection);
}

void TMyFilter::SaveSoftBlurProxy() {
    if (FSoftBlurProxy) FSoftBlurProxyCopy = CopyLayer(*FSoftBlurProxy);
}

void TMyFilter::RestoreSoftBlurProxy() {
    if (FSoftBlurProxy && FSoftBlurProxyCopy) FSoftBlurProxy->CopyOverlap(*FSoftBlurProxyCopy);
}

void TMyFilter::FreeSoftBlurProxyCopy() {
    FSoftBlurProxyCopy.reset();
}

void TMyFilter::FreeSoftBlurProxy() {
    FSoftBlurProxy.reset();
    FSoftBlurProxySelection.reset();
}

void TMyFilter::SoftBlur(int Percent, int Brightness, double Radius, double Opacity, int Contrast) {
    const int W = FTarget->W, H = FTarget->H;
    const TProgressFill progress(10 * W + 4 * H);
    brightnessContrast(*FTarget, Brightness, Contrast, FSelection->HasSelection);

    // The blur runs on a 10 % copy of the target and its selection.
    TDABLayer copy(W, H);
    copy.ResampleFrom(*FTarget, {FTarget->Left, FTarget->Top, FTarget->Left + W, FTarget->Top + H});
    TDABSelect selection(FWidth, FHeight, false);
    selection.CopyOverlap(*FSelection);
    selection.HasSelection = FSelection->HasSelection;
    copy.Resize(std::max(1, int(W * 0.1 + 0.5)), std::max(1, int(H * 0.1 + 0.5)));
    selection.Resize(std::max(1, int(std::nearbyint(FWidth * 0.1))),
                     std::max(1, int(std::nearbyint(FHeight * 0.1))));
    copy.AttachSelection(&selection);
    copy.SoftBlur(copy, Percent, blurRect(selection), Radius * 0.1);
    copy.ResizeBlend(W, H, *FTarget, FTarget->Selection, Opacity);
    copy.AttachSelection(nullptr);

    MarkTargetBox();
    copy.SetPosition(FTarget->Left, FTarget->Top);
    FTarget->CopyOverlap(copy);
}

void TMyFilter::PreviewSoftBlur(int Percent, int Brightness, double Radius, double Opacity, int Contrast,
                                double Scale) {
    if (!FRegion || !FSoftBlurProxy) return;
    const TProgressFill progress(10 * FSoftBlurProxySelection->W);
    // The proxy shows the region at the view's zoom, reduced by the proxy scale.
    const double radius = Radius * std::min(FSoftBlurScale, 1.0) * Scale;
    const TRect rect = blurRect(*FSoftBlurProxySelection);
    brightnessContrast(*FRegion, Brightness, Contrast, FRegionSelection && FRegionSelection->HasSelection);
    brightnessContrast(*FSoftBlurProxy, Brightness, Contrast, false);
    FSoftBlurProxy->SoftBlur(*FSoftBlurProxy, Percent, rect, radius);
    TDABLayer copy(FSoftBlurProxy->W, FSoftBlurProxy->H);
    copy.CopyOverlap(*FSoftBlurProxy);
    copy.ResizeBlend(FRegion->W, FRegion->H, *FRegion, FRegionSelection.get(), Opacity);
    copy.AttachSelection(nullptr);
    copy.SetPosition(FRegion->Left, FRegion->Top);
    FRegion->CopyOverlap(copy);
}

// ---- unsharp mask ----

bool TMyFilter::CreateBlurWorkLayer() {
    if (!FRegion) return false;
    const TRect r = RegionRect();
    const int w = std::max(width(r), 1), h = std::max(r.Bottom - r.Top, 1);
    FBlurWorkLayer = std::make_unique<TDABLayer>(w, h, r.Left, r.Top);
    FBlurWorkSelection = std::make_unique<TDABSelect>(w, h, r.Left, r.Top, false);
    FBlurWorkLayer->AttachSelection(FBlurWorkSelection.get());
    return true;
}

void TMyFilter::FreeBlurWorkLayer() {
    FBlurWorkLayer.reset();
    FBlurWorkSelection.reset();
}

void TMyFilter::UnsharpMask(int Threshold, int Kind, double Radius, double Amount, double Scale) {
    if (Kind == osPreview) {
        if (!FRegion) return;
        const TRect rect = RegionRect();
        const TProgressFill progress(8 * width(rect));
        FRegion->UnsharpMask(Threshold, rect, Radius, Amount, Scale);
        return;
    }
    const TRect rect = MarkTargetBox();
    const TProgressFill progress(20 * width(rect));
    FTarget->UnsharpMask(Threshold, rect, Radius, Amount, 1.0);
}

void TMyFilter::PreviewUnsharp(int Threshold, bool Full, double Radius, double Amount, double Scale) {
    if (!FRegion || !FBlurWorkLayer) return;
    const TRect rect = RegionRect();
    const TProgressFill progress((Full ? 10 : 1) * width(rect));
    if (Full)
        FRegion->PrepareUnsharp(Threshold, rect, *FBlurWorkLayer, Radius, Amount, Scale);
    else
        FRegion->ApplyUnsharp(*FBlurWorkLayer, Threshold, rect, Amount);
}

// ---- shadow/highlight ----

bool TMyFilter::CreateShadowHighlightLayers() {
    if (!FRegion) return false;
    const TRect r = RegionRect();
    const int w = std::max(width(r), 1), h = std::max(r.Bottom - r.Top, 1);
    FShadowHighlightSelection = std::make_unique<TDABSelect>(w, h, r.Left, r.Top, false);
    for (std::unique_ptr<TDABLayer>* layer :
         {&FShadowResult, &FShadowPass, &FHighlightPass, &FShadowCache, &FHighlightCache}) {
        *layer = std::make_unique<TDABLayer>(w, h, r.Left, r.Top);
        (*layer)->AttachSelection(FShadowHighlightSelection.get());
    }
    FShadowLuma = std::make_unique<TChannel>(w, h, r.Left, r.Top);
    FHighlightLuma = std::make_unique<TChannel>(w, h, r.Left, r.Top);
    return true;
}

void TMyFilter::FreeShadowHighlightLayers() {
    for (std::unique_ptr<TDABLayer>* layer :
         {&FShadowResult, &FShadowPass, &FHighlightPass, &FShadowCache, &FHighlightCache})
        layer->reset();
    FShadowHighlightSelection.reset();
    FShadowLuma.reset();
    FHighlightLuma.reset();
}

void TMyFilter::ShadowHighlight(int ColourCorrect, const TDABLayer::TToneRangePass& Shadow,
                                const TDABLayer::TToneRangePass& Highlight, double Scale, int Kind) {
    if (Kind == osPreview) {
        if (FRegion) FRegion->ShadowHighlight(ColourCorrect, Shadow, Highlight, RegionRect(), Scale);
        return;
    }
    if (Shadow.Amount == 0 && Highlight.Amount == 0) return;
    const TRect rect = MarkTargetBox();
    const TProgressFill progress((Shadow.Amount != 0 && Highlight.Amount != 0 ? 25 : 15) * width(rect));
    FTarget->ShadowHighlight(ColourCorrect, Shadow, Highlight, rect, 1.0);
}

void TMyFilter::PreviewShadowHighlight(int ColourCorrect, const TDABLayer::TToneRangePass& Shadow,
                                       const TDABLayer::TToneRangePass& Highlight, double Scale,
                                       bool ShadowChanged, bool ShadowFull, bool ShadowTonal,
                                       bool HighlightFull, bool HighlightTonal) {
    if (!FRegion || !FShadowResult) return;
    const TRect rect = clipTo(clipTo(RegionRect(), *FRegion), *FShadowResult);
    if (RectIsEmpty(rect)) return;
    const int sa = int(std::nearbyint(std::clamp(Shadow.Amount, -8.0, 8.0) * 256));
    const int ha = int(std::nearbyint(std::clamp(Highlight.Amount, -8.0, 8.0) * 256));
    TDABLayer& region = *FRegion;
    const auto shadowPass = [&] {
        FShadowPass->ShadowHighlightPreview(region, *FShadowLuma, *FShadowCache, Scale, rect, Shadow,
                                            ColourCorrect);
    };
    const auto shadowRemix = [&] {
        FShadowPass->ShadowHighlightApply(region, *FShadowCache, rect, Shadow, *FShadowLuma);
    };
    const auto shadowMix = [&] { mixLayers(*FShadowResult, region, *FShadowPass, sa, rect); };
    const auto highlightPass = [&] {
        FHighlightPass->ShadowHighlightPreview(*FShadowResult, *FHighlightLuma, *FHighlightCache, Scale, rect,
                                               Highlight, ColourCorrect);
    };
    const auto highlightRemix = [&] {
        FHighlightPass->ShadowHighlightApply(*FShadowResult, *FHighlightCache, rect, Highlight,
                                             *FHighlightLuma);
    };
    const auto highlightMix = [&] { mixLayers(region, *FShadowResult, *FHighlightPass, ha, rect); };
    const auto showShadowResult = [&] { mixLayers(region, *FShadowResult, *FShadowResult, 0, rect); };

    if (ShadowChanged) {
        if (ShadowFull) {
            if (Shadow.Amount == 0) {
                mixLayers(*FShadowResult, region, region, 0, rect);
                if (Highlight.Amount == 0) return;
                highlightPass();
                highlightMix();
                return;
            }
            shadowPass();
            shadowMix();
        } else if (ShadowTonal) {
            shadowRemix();
            shadowMix();
        } else {
            shadowMix();
        }
        if (Highlight.Amount != 0) {
            highlightPass();
            highlightMix();
        } else {
            showShadowResult();
        }
        return;
    }
    if (!HighlightFull) {
        if (HighlightTonal) highlightRemix();
        highlightMix();
    } else if (Highlight.Amount != 0) {
        highlightPass();
        highlightMix();
    } else {
        showShadowResult();
    }
}

} // namespace tessel
