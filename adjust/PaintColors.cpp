/*
 * Turns region adjustments into packed colours and opacities, and converts between those
 * adjustments and slider positions. A base colour goes through HSL, where hue and saturation are
 * shifted, and back to bytes. The slider functions come in opposite pairs that share one range per
 * region, so a changed range affects both directions. RegionHue and RegionSat let a caller handle
 * the regions alike without naming the fields.
 */
#include "adjust/PaintColors.h"

#include "imaging/common.h"

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

// Under the default rounding mode halves go to the even number: 52.5 gives 52 and 53.5 gives 54.
int RoundInt(double V) {
    return static_cast<int>(std::nearbyint(V));
}

// Base colour shifted by a hue in degrees and a saturation in 1/240 steps, luminance kept.
uint32_t ShiftedColour(uint8_t R, uint8_t G, uint8_t B, int Hue, int Sat) {
    double H, S, L;
    ByteRGBToHSL(R, G, B, H, S, L);
    H += Hue / 360.0;
    // Also brings negative hues back into 0..1: -0.1 becomes 0.9, and 1.15 becomes 0.15.
    H -= std::floor(H); // whole turns
    S = std::clamp(S + Sat / 240.0, 0.0, 1.0);
    uint8_t NR, NG, NB;
    HSLToByteRGB(H, S, L, NR, NG, NB);
    return PackRGB(NR, NG, NB);
}

// Row must be a valid index of ColorBrushPresets, 0..5; it is not checked.
uint32_t ShiftedPreset(int Row, int Hue, int Sat) {
    const TColorBrushPreset& P = ColorBrushPresets[size_t(Row)];
    return ShiftedColour(P.R, P.G, P.B, Hue, Sat);
}

// The hue range of each region: skin ±5, lip ±85, the others ±180 degrees.
int HueRange(TPaintRegion Region) {
    switch (Region) {
    case TPaintRegion::Skin:
        return 5;
    case TPaintRegion::Lip:
        return 85;
    default:
        return 180;
    }
}

// Shirt and background only take saturation away: -220..0, the right end no change.
bool Desaturating(TPaintRegion Region) {
    return Region == TPaintRegion::Shirt || Region == TPaintRegion::Background;
}
constexpr int kDesaturationRange = 220;

// Both callers deal with shirt and background first, so the 40 serves skin and lip.
int SatRange(TPaintRegion Region) {
    return Region == TPaintRegion::Hair ? 80 : 40;
}

} // namespace

// The skin adjustments have no part in the result, and the eyes take their preset unshifted.
TDABLayer::TRegionColours ComputeRegionColors(const TRegionAdjustments& A) {
    TDABLayer::TRegionColours C;
    C.LipColour = ShiftedColour(237, 35, 28, A.LmodHue, A.LmodSat);
    // The lip opacity follows the saturation: -40 gives 40, 0 gives 50 and 40 gives 60. The clamp
    // matters only for shifts far beyond the slider's range.
    C.LipOpacity = std::clamp(RoundInt(A.LmodSat / 4.0 + 50), 0, 255);
    const TColorBrushPreset& Eyes = ColorBrushPresets[2];
    C.EyeColour = PackRGB(Eyes.R, Eyes.G, Eyes.B);
    C.EyeStrength = Eyes.Opacity;
    C.HairColour = ShiftedPreset(1, A.HmodHue, A.HmodSat);
    C.HairOpacity = ColorBrushPresets[1].Opacity;
    C.ShirtColour = ShiftedPreset(4, A.ShmodHue, A.ShmodSat);
    C.ShirtOpacity = 255;
    C.BgColour = ShiftedPreset(5, A.BgmodHue, A.BgmodSat);
    C.BgOpacity = 255;
    return C;
}

// Several positions can share one hue. For skin, position 128 gives 2.51, so 3 degrees, and
// SliderFromHue turns 3 into 153, not 128.
int HueFromSlider(TPaintRegion Region, int Position) {
    return RoundInt(double(HueRange(Region)) * Position / 255);
}

// Hues outside the region's range stop at the slider's end: 7 degrees for skin would be 357 and
// becomes 255.
int SliderFromHue(TPaintRegion Region, int Hue) {
    return std::clamp(RoundInt(255.0 * Hue / HueRange(Region)), -255, 255);
}

int SatFromSlider(TPaintRegion Region, int Position) {
    // The whole slider length covers one direction: -255 gives -220, the middle 0 gives -110, and
    // 255 gives 0.
    if (Desaturating(Region)) return RoundInt(double(kDesaturationRange) * (Position - 255) / 510);
    return RoundInt(double(SatRange(Region)) * Position / 255);
}

int SliderFromSat(TPaintRegion Region, int Sat) {
    // The inverse of the above: -110 gives 255 - 255 = 0. A positive shift would pass the right
    // end and is held at 255.
    if (Desaturating(Region)) return std::clamp(255 + RoundInt(510.0 * Sat / kDesaturationRange), -255, 255);
    return std::clamp(RoundInt(255.0 * Sat / SatRange(Region)), -255, 255);
}

// The result refers into A, so assigning to it changes A, and it is valid only as long as A is.
int& RegionHue(TRegionAdjustments& A, TPaintRegion Region) {
    switch (Region) {
    case TPaintRegion::Skin:
        return A.SmodHue;
    case TPaintRegion::Lip:
        return A.LmodHue;
    case TPaintRegion::Hair:
        return A.HmodHue;
    case TPaintRegion::Shirt:
        return A.ShmodHue;
    default:
        return A.BgmodHue;
    }
}

int& RegionSat(TRegionAdjustments& A, TPaintRegion Region) {
    switch (Region) {
    case TPaintRegion::Skin:
        return A.SmodSat;
    case TPaintRegion::Lip:
        return A.LmodSat;
    case TPaintRegion::Hair:
        return A.HmodSat;
    case TPaintRegion::Shirt:
        return A.ShmodSat;
    default:
        return A.BgmodSat;
    }
}

} // namespace tessel
