/*
 * Converts slider positions, typed numbers and face widths into skin retouch settings, without
 * keeping any state. A TRetouchParams record is built either from the page's controls or from
 * batch settings and a face width. Both ways settle the light type and the reduced width first,
 * because RetouchSmoothing needs them for the threshold and blur radius. The logarithmic
 * face-width rule serves the batch record and the page's automatic values alike, so both start
 * from the same size factor and feather.
 */
#include "engine/retouch_maps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tessel {

namespace {

// In the default rounding mode halves go to the even number: 2.5 gives 2 and 3.5 gives 4.
int roundToInt(double Value) {
    return int(std::nearbyint(Value));
}

// The smoothed base's blur sigma is this many reduced-width pixels per 600 (hard light
// smooths over a wider base).
constexpr double kPostCutOutRadius = 4.0, kHardPostCutOutRadius = 6.0;
constexpr int kFeatherMax = 254;

} // namespace

double SkinSizeFromSlider(int Position) {
    return Position / 10.0;
}

int SliderFromSkinSize(double Size) {
    if (!std::isfinite(Size)) return SkinSizeMinPosition;
    // The inner clamp keeps huge values within int before the conversion. A size of 1.29 truncates
    // to position 12.
    return std::clamp(int(std::trunc(std::clamp(Size, -1e6, 1e6) * 10)), SkinSizeMinPosition,
                      SkinSizeMaxPosition);
}

double ClampSkinSize(double Size) {
    return std::isfinite(Size) ? std::clamp(Size, SkinSizeMin, SkinSizeMax) : SkinSizeMin;
}

int ClampSmoothness(int Smoothness) {
    return std::clamp(Smoothness, SmoothnessMin, SmoothnessMax);
}

int SkinSharpPercent(int Position) {
    return Position * 100 / 255;
}

std::optional<int> SkinSharpPosition(int Percent) {
    // The wide type keeps the product from overflowing. Truncation makes the round trip inexact:
    // position 77 shows 30 percent, and 30 percent gives position 76. 101 percent gives 257 and so
    // no position.
    const long long Position = static_cast<long long>(Percent) * 255 / 100;
    if (Position < 0 || Position > SkinSharpMaxPosition) return std::nullopt;
    return int(Position);
}

int RetouchReducedWidth(int FaceWidth) {
    if (FaceWidth >= 1201) return 600;
    if (FaceWidth <= 400) return 200;
    // Both ends join without a jump: 401 gives 200 and 1200 gives 600.
    return FaceWidth / 2;
}

TRetouchSmoothing RetouchSmoothing(int Smoothness, int LightType, int ReducedWidth) {
    const double S = Smoothness;
    double Threshold, Radius;
    switch (LightType) {
    case LightTypeSoft:
        Threshold = S * 0.8 * 1.2, Radius = S * 1.2;
        break;
    case LightTypeNormal:
        Threshold = 2 * S, Radius = S;
        break;
    case LightTypeMediumSoft:
        Threshold = S * 1.4, Radius = S * 1.1;
        break;
    default:
        Threshold = S * 3 * 0.8, Radius = S * 0.8;
    }
    TRetouchSmoothing Result;
    // Clamping comes before the narrowing to a byte. Soft light at smoothness 5 computes 4.8,
    // rounds to 5 and is raised to 10. At smoothness 20 and reduced width 300 it gives threshold
    // 19 and radius 24 × 300 / 600 = 12.
    Result.Threshold = uint8_t(std::clamp(roundToInt(Threshold), 10, 255));
    Result.BR = roundToInt(Radius * ReducedWidth / 600);
    return Result;
}

TRetouchParams RetouchParamsFromControls(const TRetouchControls& Controls) {
    TRetouchParams P;
    P.prCutOut = 0;
    P.prPreCutOutR = 0.0;
    P.prPostCutOutR = kPostCutOutRadius;
    P.prLR = ClampSkinSize(Controls.SkinSize);
    P.prOutSelection = 0;
    P.prUseCutOut = 0;
    // NaN would pass through a clamp and has no int value, so it is replaced first. A feather of
    // 0.4 rounds to 0 and is then raised to 2.
    const double Feather = std::isfinite(Controls.Feather) ? Controls.Feather : 0.0;
    P.prBWidth =
        std::clamp(roundToInt(std::clamp(Feather, 0.0, double(kFeatherMax))), MinRetouchFeather, kFeatherMax);
    P.prUseHContrast = true;
    P.prHCOpacity = std::clamp(Controls.SkinSharp, 0, SkinSharpMaxPosition);
    P.prFwidth = Controls.FaceWidth;
    P.prRwidth = RetouchReducedWidth(Controls.FaceWidth);
    P.pruseHLClip = false;
    // Kept so that a restored record brings its light back.
    P.prlighttype = Controls.SoftLight ? LightTypeSoft : LightTypeMediumSoft;
    const TRetouchSmoothing Smoothing = RetouchSmoothing(ClampSmoothness(Controls.Smoothness),
                                                         P.prlighttype, P.prRwidth);
    P.prBThreshold = Smoothing.Threshold;
    P.prBR = Smoothing.BR;
    P.prHPType = std::clamp(Controls.SkinType, SkinTypeNatural, SkinTypeTexture);
    return P;
}

TFaceWidthRule FaceWidthRule(int FaceWidth) {
    const double W = FaceWidth;
    // The width must be positive for the logarithm, and squaring it as a double avoids int
    // overflow. Width 1000 gives L ≈ 14.35, S ≈ 3.34 and feather 8; width 100 falls to the floor
    // of 1.2 with feather 0.
    const double L = std::log(1.7 * W * W);
    TFaceWidthRule Rule;
    Rule.S = std::max(0.7756 * L - 7.7897, 1.2);
    Rule.Feather = std::clamp(roundToInt(1.6665 * L - 15.88), 0, kFeatherMax);
    return Rule;
}

std::optional<TRetouchParams> ComputeRetouchParams(const TGeneralParam& Params, int FaceWidth) {
    if (FaceWidth < 1) return std::nullopt;
    const TFaceWidthRule Rule = FaceWidthRule(FaceWidth);
    const double Multiplier = std::isfinite(Params.Multiplier) ? Params.Multiplier : 1.0;
    TRetouchParams P;
    P.prLR = Rule.S * Multiplier * (Params.MediumSkin ? 1.5 : 1.0);
    P.prBWidth = Rule.Feather;
    P.prFwidth = FaceWidth;
    P.prRwidth = RetouchReducedWidth(FaceWidth);
    P.prUseHContrast = Params.UseHighContrast;
    P.prHCOpacity = std::clamp(Params.HighContrastOpacity, 0, SkinSharpMaxPosition);
    P.prHPType = std::clamp(int(Params.SkinStyle), SkinTypeNatural, SkinTypeTexture);
    P.prlighttype = std::clamp(int(Params.LightMode), LightTypeSoft, LightTypeMediumSoft);
    P.prPostCutOutR = P.prlighttype == LightTypeHard ? kHardPostCutOutRadius : kPostCutOutRadius;
    const TRetouchSmoothing Smoothing = RetouchSmoothing(ClampSmoothness(Params.Smoothness), P.prlighttype, P.prRwidth);
    P.prBThreshold = Smoothing.Threshold;
    P.prBR = Smoothing.BR;
    return P;
}

TFaceWidthControls ControlsForFaceWidth(int FaceWidth, const TAutoRetouchPreset& Preset) {
    const TFaceWidthRule Rule = FaceWidthRule(FaceWidth);
    const bool Large = Preset.AutoRetouchIndex == 1;
    TFaceWidthControls C;
    C.Feather = Rule.Feather;
    // The small-face preset carries an extra factor of 1.5: at width 1000 and multiplier 1 the
    // sizes are about 3.34 and 5.01.
    C.SkinSize = Large ? Rule.S * Preset.MultiplierLarge : Rule.S * 1.5 * Preset.MultiplierSmall;
    C.Smoothness = Large ? Preset.BlurLarge : Preset.BlurSmall;
    C.HighContrast = Large ? Preset.UseHighContrastLarge : Preset.UseHighContrastSmall;
    C.ContrastPercent = (Large ? Preset.ContrastOpaLarge : Preset.ContrastOpaSmall) * 100 / 255;
    return C;
}

TRect FaceWidthSampleRect(TPoint Start, TPoint End, int W, int H) {
    const int Dx = std::abs(End.X - Start.X);
    if (Dx == 0) return {};
    const int Cx = std::min(Start.X, End.X) + roundToInt(Dx * 0.5);
    const int Cy = std::min(Start.Y, End.Y) + roundToInt(std::abs(End.Y - Start.Y) * 0.5);
    // The line's height moves the centre but not the size. From (100, 50) to (400, 90) the centre
    // is (250, 70) and E is 100, so the top, at -30, is cut to 0.
    const int E = roundToInt(Dx / 3.0);
    TRect R{std::max(Cx - E, 0), std::max(Cy - E, 0), std::min(Cx + E, W), std::min(Cy + E, H)};
    // Catches a line one pixel wide, whose E rounds to 0, and a square wholly outside the photo.
    if (RectIsEmpty(R)) return {};
    return R;
}

} // namespace tessel
