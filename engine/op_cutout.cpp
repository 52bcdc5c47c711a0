/*
 * Builds a person's matte from a label map, fits a new background behind the person, and adjusts
 * levels and colour-key translucency. The cut-out uses the person layer as its own scratch space:
 * the source colours are copied in, altered to compute the alpha, then copied in again, so only
 * the alpha keeps a trace of the processing. The background fit is split into pure arithmetic and
 * a step that resizes and positions the layer. Cut-out and translucency parameters are clamped
 * where they are used, so callers may pass raw values.
 */
#include "engine/op_cutout.h"

#include <algorithm>
#include <cmath>

#include "imaging/Channel.h"
#include "imaging/dabElement_detail.h"

namespace tessel {

void CopyColours(TDABLayer& Layer, const TDABLayer& From) {
    detail::copyOverlap(Layer.R, From.R);
    detail::copyOverlap(Layer.G, From.G);
    detail::copyOverlap(Layer.B, From.B);
}

// ---- cut-out ----

TCutOutParams TCutOutParams::Clamped() const {
    TCutOutParams p = *this;
    p.EdgeTolerance = ClampParam(EdgeTolerance, MinTolerance, MaxTolerance);
    p.HairTolerance = ClampParam(HairTolerance, MinTolerance, MaxTolerance);
    return p;
}

int CutOutErosion(const TCutOutParams& Params, int W, int H) {
    // The product is formed in 64 bits because tolerance 120 passes the 32-bit range at about 18
    // million pixels. With tolerance 50 on 4000 × 3000, 600000000 / 104000000 truncates to 5; on
    // 1000 × 1000 the radius is 0.
    return int(int64_t(Params.Clamped().EdgeTolerance) * W * H / 104000000);
}

double CutOutSigma(int W, int H) {
    // The result runs from 0.8 to 1.5: 2000 × 2000 gives 1 − 0.5 + 0.7 = 1.2, and from 5.2 million
    // pixels on the cap holds.
    double sigma = double(W) * H / 4000000 - 0.5;
    if (sigma <= 0.1) sigma = 0.1;
    return std::min(sigma + 0.7, 1.5);
}

void Apply(TDABLayer& Person, const TDABLayer& Source, TDABSelect& Labels, const TCutOutParams& Params, int W,
           int H) {
    const TCutOutParams p = Params.Clamped();
    TRect hair;
    const bool active = Labels.HasSelection;
    Labels.GetValueBounds(kCutHair, hair);
    // The flag was read before the bounds query and is written back, so the caller's active state
    // holds whatever the query does to it.
    Labels.HasSelection = active;
    const int hairWidth = std::max(hair.Right - hair.Left, 0);
    TProgressSink& progress = ProgressBar();
    // The steps below must add up to this: H for levels, 20 per hair column for sharpening, 8 W
    // for the matte, H + 4 W for the erosions and blur, and W for restoring the colours.
    const int total = 2 * H + 13 * W + 20 * hairWidth;
    progress.setTotal(total);
    progress.setPosition(0);
    // The matte is taken from levelled colours, sharpened over the hair.
    Person.CopyOverlap(Source);
    if (!Person.Alpha) Person.CreateAlpha();
    Person.AutoLevels();
    progress.setPosition(H);
    if (hairWidth > 0 && hair.Bottom > hair.Top) Person.UnsharpMask(0, hair, 1.0, 1.0, 1.0);
    progress.setPosition(H + 20 * hairWidth);
    Person.ExtractAlpha(Labels, p.EdgeTolerance, p.HairTolerance);
    progress.setPosition(H + 20 * hairWidth + 8 * W);
    // Tightened except over the hair, softened, and tightened by one pixel everywhere (no
    // pixel carries label 1).
    ErodeChannel(*Person.Alpha, CutOutErosion(p, W, H), Labels.Mask, kCutHair);
    Person.Alpha->BlurEdges({0, 0, W, H}, CutOutSigma(W, H));
    ErodeChannel(*Person.Alpha, 1, Labels.Mask, 1);
    progress.setPosition(2 * H + 20 * hairWidth + 12 * W);
    // The person's own colours; levels and sharpening only served the matte.
    CopyColours(Person, Source);
    progress.setPosition(total);
}

// ---- background fit ----

TBackgroundFit FitBackground(int CanvasW, int CanvasH, int W, int H) {
    TBackgroundFit fit{W, H, 0, 0, false};
    // Guards the divisions below; a degenerate size keeps the background as it is, at (0, 0).
    if (W <= 0 || H <= 0 || CanvasW <= 0 || CanvasH <= 0) return fit;
    // The size that covers the canvas with the background's proportions.
    int64_t a = CanvasW, d = std::llround(std::nearbyint(double(CanvasW) * H / W));
    // Matching the width left the height short, so the height is matched instead. A 3000 × 2000
    // background on a 1000 × 1200 canvas first gives 1000 × 667, then 1800 × 1200; enlarged it
    // becomes 1890 × 1260, placed at (−445, −30).
    if (d < CanvasH) {
        a = std::llround(std::nearbyint(double(W) * CanvasH / H));
        d = CanvasH;
    }
    const int64_t e = std::llround(std::nearbyint(a * 1.05));
    // Comparing widths is enough because the height follows in proportion. A background kept at
    // its own size still covers the canvas, since the 2 % slack is smaller than the 5 %
    // enlargement.
    if (std::fabs(double(e) / W - 1) > 0.02) {
        fit.Width = int(std::max<int64_t>(e, 1));
        fit.Height = int(std::max<int64_t>(std::llround(std::nearbyint(d * 1.05)), 1));
        fit.Resized = true;
    }
    fit.Left = (CanvasW - fit.Width) / 2;
    fit.Top = (CanvasH - fit.Height) / 2;
    return fit;
}

void FitBackgroundToCanvas(TDABLayer& Background, int CanvasW, int CanvasH) {
    const TBackgroundFit fit = FitBackground(CanvasW, CanvasH, Background.W, Background.H);
    if (fit.Resized) Background.Resize(fit.Width, fit.Height);
    Background.SetPosition(fit.Left, fit.Top);
}

// ---- levels and translucency ----

void Apply(TDABLayer& Layer, const TPersonLevels& Levels) {
    Layer.Levels(Layer, Levels.InLow, Levels.InHigh, 0, 255, Levels.Gamma, false);
}

TTranslucentParams TTranslucentParams::Clamped() const {
    TTranslucentParams p = *this;
    p.Spread = ClampParam(Spread, MinSpread, MaxSpread);
    p.Hue = ClampParam(Hue, 0, MaxHue);
    p.Fuzziness = ClampParam(Fuzziness, MinFuzziness, MaxFuzziness);
    p.Strength = ClampParam(Strength, MinStrength, MaxStrength);
    return p;
}

void DesaturateHueBand(TDABLayer& Layer, const TTranslucentParams& Params) {
    const TTranslucentParams p = Params.Clamped();
    // Degrees become fractions of the hue circle. The defaults give centre 0.5, width 0.1667,
    // shoulders 0.0833 + 0.0833 = 0.1667 and strength −0.94.
    Layer.DesaturateHueRange(false, p.Hue / 360.0, p.Fuzziness / 360.0, p.Fuzziness / 720.0 + 0.0833,
                             -p.Strength / 255.0, p.CheckHueRange);
}

void Apply(TDABLayer& Layer, const TTranslucentParams& Params, bool MultiplyAlpha, bool AlphaOnly) {
    const TTranslucentParams p = Params.Clamped();
    const uint32_t key = p.Key;
    // The alpha is derived first, while the colours still have the hues that are compared with the
    // key; desaturating earlier would change that comparison.
    Layer.AlphaFromColorKey(uint8_t(key & 0xFF), uint8_t((key >> 8) & 0xFF), uint8_t((key >> 16) & 0xFF), p.Spread,
                            p.HueWeight, p.SatWeight, p.LumWeight, MultiplyAlpha);
    if (!AlphaOnly) DesaturateHueBand(Layer, p);
}

} // namespace tessel
