// Shadow/highlight correction of the document, with the cached stages of its preview.
#include "engine/op_tone.h"

#include <algorithm>
#include <cmath>

#include "engine/ProgressFill.h"
#include "engine/core.h"

namespace tessel {

namespace {

using TPass = TShadowHighlightParams::TPass;

// The four tone points share one range, so points that arrive in ascending order stay ascending,
// though clamping can make neighbours equal.
TPass clampedPass(const TPass& P, const TPass& Default) {
    using S = TShadowHighlightParams;
    TPass c;
    c.Amount = ClampParam(P.Amount, S::MinAmount, S::MaxAmount, Default.Amount);
    c.Gamma = ClampParam(P.Gamma, S::MinGamma, S::MaxGamma, Default.Gamma);
    c.Radius = ClampParam(P.Radius, S::MinRadius, S::MaxRadius, Default.Radius);
    c.Low = ClampParam(P.Low, S::MinTone, S::MaxTone);
    c.LowFull = ClampParam(P.LowFull, S::MinTone, S::MaxTone);
    c.HighFull = ClampParam(P.HighFull, S::MinTone, S::MaxTone);
    c.High = ClampParam(P.High, S::MinTone, S::MaxTone);
    return c;
}

bool sameTones(const TPass& A, const TPass& B) {
    return A.Low == B.Low && A.LowFull == B.LowFull && A.HighFull == B.HighFull && A.High == B.High;
}

using TKeptPass = TShadowHighlightCache::TKeptPass;

// The blurred luminance and overlay of a pass depend on these; the tones only re-mix.
bool sameBlur(const TPass& A, int ColourCorrect, double Scale, const TKeptPass& K) {
    // A pass that was never kept fails here, whatever its default values say. The amount is left
    // out because it takes part in the later mix alone.
    return K.Kept && A.Gamma == K.Pass.Gamma && A.Radius == K.Pass.Radius &&
           ColourCorrect == K.ColourCorrect && Scale == K.Scale;
}

// The amount counts here, because the highlight pass reads the mixed shadow result, which changes
// with the shadow amount too.
bool samePass(const TPass& A, const TPass& B) {
    return A.Amount == B.Amount && A.Gamma == B.Gamma && A.Radius == B.Radius && sameTones(A, B);
}

// Dest := (A × (256 − Amount) + B × Amount) >> 8 per colour plane over Rect (document
// coordinates, inside all three layers).
void mixLayers(TDABLayer& Dest, const TDABLayer& A, const TDABLayer& B, int Amount, const TRect& Rect) {
    // The layers may start at different corners, so each is indexed from its own Left and Top.
    // Amount runs from 0 to 256: 0 gives A exactly, 256 gives B exactly, and 128 mixes 100 and 200
    // to (12800 + 25600) >> 8 = 150.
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
    // Without an overlap the result has its right before its left or its bottom before its top, so
    // it must be tested for emptiness before use.
    return {std::max(Rect.Left, Layer.Left), std::max(Rect.Top, Layer.Top),
            std::min(Rect.Right, Layer.Left + Layer.W), std::min(Rect.Bottom, Layer.Top + Layer.H)};
}

// The preview on the work layers: the shadow pass into the shadow result, the highlight
// pass over it into the region. A stage runs again only when its inputs changed: the
// blurred luminance and overlay of a pass when its radius, gamma, colour correction or the
// zoom changed, its re-mix when its tone points changed, the mixes when an amount changed.
void cachedPreview(TMyFilter& D, const TShadowHighlightParams& P, double Scale) {
    // mixLayers does no bounds check, so the area is cut to the region and the shadow result
    // before any pixel is touched.
    const TRect rect = clipTo(clipTo(D.RegionRect(), *D.FRegion), *D.FShadowResult);
    if (RectIsEmpty(rect)) return;
    TShadowHighlightCache& c = D.FShadowHighlightCache;
    const TPass &Shadow = P.Shadow, &Highlight = P.Highlight;
    const int cc = P.ColourCorrect;
    // This compares with the last preview, whose mix the shadow result still holds. The four flags
    // below compare with the kept passes, which can be older, because a preview with amount 0 may
    // skip making a pass.
    const bool shadowChanged =
        !c.Shown || cc != c.Last.ColourCorrect || Scale != c.LastScale || !samePass(Shadow, c.Last.Shadow);
    const bool shadowFull = !sameBlur(Shadow, cc, Scale, c.Shadow);
    const bool shadowTonal = !sameTones(Shadow, c.Shadow.Pass);
    const bool highlightFull = !sameBlur(Highlight, cc, Scale, c.Highlight);
    const bool highlightTonal = !sameTones(Highlight, c.Highlight.Pass);
    // The record is updated after the comparisons, which need the previous values, and before the
    // stages, whose early returns would skip a later update.
    c.Shown = true;
    c.Last = P;
    c.LastScale = Scale;
    // A new shadow result leaves the kept highlight pass behind unless it is made again.
    if (shadowChanged) c.Highlight.Kept = false;

    // Amounts 0..1 become mix weights 0..256, so 0.5 gives 128. An amount of 0.001 rounds to
    // weight 0, and the mix then copies its first layer.
    const int sa = int(std::nearbyint(Shadow.Amount * 256));
    const int ha = int(std::nearbyint(Highlight.Amount * 256));
    TDABLayer& region = *D.FRegion;
    TDABLayer &result = *D.FShadowResult, &shadowLayer = *D.FShadowPass, &highlightLayer = *D.FHighlightPass;
    // A pass of Source into Layer, kept in Cache and Luma; its re-mix with new tones.
    const auto pass = [&](TDABLayer& Layer, const TDABLayer& Source, TChannel& Luma, TDABLayer& Cache,
                          const TPass& Pass, TKeptPass& Kept) {
        Layer.ShadowHighlightPreview(Source, Luma, Cache, Scale, rect, Pass, cc);
        Kept = {true, Pass, cc, Scale};
    };
    const auto remix = [&](TDABLayer& Layer, const TDABLayer& Source, const TChannel& Luma,
                           const TDABLayer& Cache, const TPass& Pass, TKeptPass& Kept) {
        Layer.ShadowHighlightApply(Source, Cache, rect, Pass, Luma);
        // The kept colour correction and scale need no update, since a re-mix runs only after
        // sameBlur has found them equal.
        Kept.Pass = Pass;
    };
    const auto shadowPass = [&] {
        pass(shadowLayer, region, *D.FShadowLuma, *D.FShadowCache, Shadow, c.Shadow);
    };
    const auto shadowRemix = [&] {
        remix(shadowLayer, region, *D.FShadowLuma, *D.FShadowCache, Shadow, c.Shadow);
    };
    const auto shadowMix = [&] { mixLayers(result, region, shadowLayer, sa, rect); };
    const auto highlightPass = [&] {
        pass(highlightLayer, result, *D.FHighlightLuma, *D.FHighlightCache, Highlight, c.Highlight);
    };
    const auto highlightRemix = [&] {
        remix(highlightLayer, result, *D.FHighlightLuma, *D.FHighlightCache, Highlight, c.Highlight);
    };
    const auto highlightMix = [&] { mixLayers(region, result, highlightLayer, ha, rect); };
    // Weight 0 turns the mix into a plain copy of its first layer, so the second one has no
    // influence.
    const auto showShadowResult = [&] { mixLayers(region, result, result, 0, rect); };

    if (shadowChanged) {
        if (shadowFull) {
            // At amount 0 the blur is skipped and the result becomes a copy of the region. The
            // kept shadow record stays as it was: if it was made with radius 60, a preview at
            // amount 0 and radius 80 leaves it alone, and going back to radius 60 needs no new
            // blur.
            if (Shadow.Amount == 0) {
                mixLayers(result, region, region, 0, rect);
                // The region already equals the result here, so nothing has to be copied back.
                if (Highlight.Amount == 0) return;
                highlightPass();
                highlightMix();
                return;
            }
            shadowPass();
            shadowMix();
        } else if (shadowTonal) {
            shadowRemix();
            shadowMix();
        } else {
            // The kept pass still fits, so a move of the amount from 0.5 to 0.25 costs one mix
            // with weight 64.
            shadowMix();
        }
        // The highlight pass is made in full, because its blurred luminance came from the previous
        // shadow result. It must follow the shadow stages, which read the region that the
        // highlight mix overwrites.
        if (Highlight.Amount != 0) {
            highlightPass();
            highlightMix();
        } else {
            showShadowResult();
        }
        return;
    }
    // The shadow result is still valid, so the region is rebuilt from it. Amount 0 needs no case
    // of its own in this branch, since the mix then copies the result.
    if (!highlightFull) {
        if (highlightTonal) highlightRemix();
        highlightMix();
    } else if (Highlight.Amount != 0) {
        highlightPass();
        highlightMix();
    } else {
        showShadowResult();
    }
}

} // namespace

TShadowHighlightParams TShadowHighlightParams::Clamped() const {
    const TShadowHighlightParams d;
    TShadowHighlightParams p;
    p.ColourCorrect = ClampParam(ColourCorrect, MinColourCorrect, MaxColourCorrect);
    p.Shadow = clampedPass(Shadow, d.Shadow);
    p.Highlight = clampedPass(Highlight, d.Highlight);
    return p;
}

void Apply(TMyFilter& Document, const TShadowHighlightParams& Params, const TApplyMode& Mode) {
    const TShadowHighlightParams p = Params.Clamped();
    if (Mode.Preview) {
        if (!StartPreview(Document)) return;
        if (Document.FShadowResult)
            cachedPreview(Document, p, Mode.WorkScale());
        else
            Document.FRegion->ShadowHighlight(p.ColourCorrect, p.Shadow, p.Highlight, Document.RegionRect(),
                                              Mode.WorkScale());
        return;
    }
    if (p.Shadow.Amount == 0 && p.Highlight.Amount == 0) return;
    const TRect rect = Document.MarkTargetBox();
    // The total is 15 units per column for one pass and 25 for both, so a box 200 wide gives 3000
    // or 5000. The maximum keeps an inverted box from giving a negative total.
    const TProgressFill progress((p.Shadow.Amount != 0 && p.Highlight.Amount != 0 ? 25 : 15) *
                                 std::max(rect.Right - rect.Left, 0));
    Document.FTarget->ShadowHighlight(p.ColourCorrect, p.Shadow, p.Highlight, rect, 1.0);
}

std::array<int, 8> ShadowHighlightTonePoints(int ShadowProtect, int HighlightProtect, TImageType Type) {
    const auto round = [](double V) { return int(std::nearbyint(V)); };
    const int shadowEnd = Type == TImageType::Portrait ? 200 : 150;
    const int highlightStart = Type == TImageType::Portrait ? 55 : 105;
    // Protection 0..100 moves the outer points inward by 0..60, so p0 stays at or below 60 and p7
    // at or above 195, and neither range can turn inside out.
    const int p0 = round(std::clamp(ShadowProtect, 0, 100) * 60 / 100.0);
    const int p7 = 255 - round(std::clamp(HighlightProtect, 0, 100) * 60 / 100.0);
    // Halves go to the even number: p0 = 1 with end 200 gives 100.5, hence 100. A general image
    // with both protections at 50 gets 30, 90, 90, 150 and 105, 165, 165, 225.
    const int shadowMid = round((p0 + shadowEnd) / 2.0), highlightMid = round((highlightStart + p7) / 2.0);
    return {p0, shadowMid, shadowMid, shadowEnd, highlightStart, highlightMid, highlightMid, p7};
}

} // namespace tessel
