// The work objects that keep the previews of soft focus, unsharp mask and shadow/highlight
// cheap between steps; the filters themselves are op_blur.cpp, op_sharpen.cpp and
// op_tone.cpp.
#include <algorithm>
#include <cmath>

#include "engine/core.h"

namespace tessel {

// ---- soft focus ----

void TMyFilter::CreateSoftBlurProxy() {
    if (!FRegion) return;
    const int w = FRegion->W, h = FRegion->H;
    auto proxy = std::make_unique<TDABLayer>(w, h);
    // The proxy gets this selection's bare address; moving both unique_ptrs into the fields at the
    // end leaves the objects where they are, so the address stays good.
    auto selection = std::make_unique<TDABSelect>(w, h, false);
    selection->Deselect();
    proxy->AttachSelection(selection.get());
    // The rectangle is as large as the proxy still is, so the shrinking is left to Resize below.
    proxy->ResampleFrom(*FRegion, {FRegion->Left, FRegion->Top, FRegion->Left + w, FRegion->Top + h});
    if (FRegionSelection) {
        selection->Mask.ResampleFrom(FRegionSelection->Mask, {FRegionSelection->Left, FRegionSelection->Top,
                                                              FRegionSelection->Left + FRegionSelection->W,
                                                              FRegionSelection->Top + FRegionSelection->H});
        selection->HasSelection = FRegionSelection->HasSelection;
    }
    // Aims at about 100000 pixels with the proportions kept: 2000 × 1250 gives sqrt(0.04) = 0.2,
    // so 400 × 250. A region of 200 × 125 gives 2 and keeps its size, but the field still holds 2.
    // The cast to double comes before the product, so a large region can't overflow int.
    FSoftBlurScale = std::sqrt(100000.0 / (double(std::max(w, 1)) * std::max(h, 1)));
    if (FSoftBlurScale < 1) {
        // A very thin region could round to nothing: 1000000 × 1 scales by 0.316, and its height
        // would become 0 without the max.
        const int pw = std::max(1, int(FSoftBlurScale * w + 0.5)),
                  ph = std::max(1, int(FSoftBlurScale * h + 0.5));
        proxy->Resize(pw, ph);
        selection->Resize(pw, ph);
    }
    // A copy saved from the previous proxy must not be restored into the new one.
    FSoftBlurProxyCopy.reset();
    FSoftBlurProxy = std::move(proxy);
    FSoftBlurProxySelection = std::move(selection);
}

void TMyFilter::SaveSoftBlurProxy() {
    if (FSoftBlurProxy) FSoftBlurProxyCopy = CopyLayer(*FSoftBlurProxy);
}

// The saved copy is kept, so the proxy can be restored from it repeatedly.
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

// ---- unsharp mask ----

bool TMyFilter::CreateBlurWorkLayer() {
    if (!FRegion) return false;
    const TRect r = RegionRect();
    // An empty region rectangle still yields a layer of one pixel.
    const int w = std::max(r.Right - r.Left, 1), h = std::max(r.Bottom - r.Top, 1);
    FBlurWorkLayer = std::make_unique<TDABLayer>(w, h, r.Left, r.Top);
    FBlurWorkSelection = std::make_unique<TDABSelect>(w, h, r.Left, r.Top, false);
    FBlurWorkLayer->AttachSelection(FBlurWorkSelection.get());
    // The new layer holds no earlier result, so a key left from the old one must not match.
    FBlurWorkKey = {};
    return true;
}

void TMyFilter::FreeBlurWorkLayer() {
    FBlurWorkLayer.reset();
    FBlurWorkSelection.reset();
    FBlurWorkKey = {};
}

// ---- shadow/highlight ----

bool TMyFilter::CreateShadowHighlightLayers() {
    if (!FRegion) return false;
    const TRect r = RegionRect();
    const int w = std::max(r.Right - r.Left, 1), h = std::max(r.Bottom - r.Top, 1);
    FShadowHighlightSelection = std::make_unique<TDABSelect>(w, h, r.Left, r.Top, false);
    // All five layers share the one selection made above.
    for (std::unique_ptr<TDABLayer>* layer :
         {&FShadowResult, &FShadowPass, &FHighlightPass, &FShadowCache, &FHighlightCache}) {
        *layer = std::make_unique<TDABLayer>(w, h, r.Left, r.Top);
        (*layer)->AttachSelection(FShadowHighlightSelection.get());
    }
    FShadowLuma = std::make_unique<TChannel>(w, h, r.Left, r.Top);
    FHighlightLuma = std::make_unique<TChannel>(w, h, r.Left, r.Top);
    FShadowHighlightCache = {};
    return true;
}

void TMyFilter::FreeShadowHighlightLayers() {
    // The layers go before the selection whose address they were given.
    for (std::unique_ptr<TDABLayer>* layer :
         {&FShadowResult, &FShadowPass, &FHighlightPass, &FShadowCache, &FHighlightCache})
        layer->reset();
    FShadowHighlightSelection.reset();
    FShadowLuma.reset();
    FHighlightLuma.reset();
    FShadowHighlightCache = {};
}

} // namespace tessel
