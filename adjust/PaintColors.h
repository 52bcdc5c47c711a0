// The colours of the colour painting regions: the per-region hue and saturation adjustments,
// the colours and opacities they give, the fixed colour-brush presets, and how the paint
// colour dialog's sliders map to the adjustments.
#pragma once

#include "imaging/dabElement.h"

#include <array>
#include <cstdint>

namespace tessel {

// One fixed colour-brush preset.
struct TColorBrushPreset {
    uint8_t R, G, B;
    int Size, Opacity;
};
// skin; hair / white shirt; eyes, eyebrows, teeth; lip; shirt; background.
inline constexpr std::array<TColorBrushPreset, 6> ColorBrushPresets = {{{246, 201, 178, 150, 255},
                                                                        {240, 249, 254, 150, 255},
                                                                        {240, 249, 254, 70, 51},
                                                                        {237, 28, 36, 150, 14},
                                                                        {10, 141, 255, 150, 255},
                                                                        {0, 161, 255, 150, 255}}};

// A colour packed with red in the low byte.
constexpr uint32_t PackRGB(uint8_t R, uint8_t G, uint8_t B) {
    return uint32_t(R) | uint32_t(G) << 8 | uint32_t(B) << 16;
}

// Hue shifts in degrees, saturation shifts in 1/240 steps, per region.
struct TRegionAdjustments {
    int SmodHue = 0, SmodSat = 0;   // skin
    int HmodHue = 0, HmodSat = 0;   // hair
    int LmodHue = 0, LmodSat = 0;   // lip
    int ShmodHue = 0, ShmodSat = 0; // shirt
    int BgmodHue = 0, BgmodSat = 0; // background
    bool operator==(const TRegionAdjustments&) const = default;
};

// The lip, eye, hair, shirt and background colours and opacities the adjustments give.
TDABLayer::TRegionColours ComputeRegionColors(const TRegionAdjustments& A);

// The regions of the paint colour dialog, in the order of its radio buttons.
enum class TPaintRegion { Skin, Lip, Hair, Shirt, Background };

// Slider positions run -255..255; these map them to a region's hue and saturation shifts
// and back.
int HueFromSlider(TPaintRegion Region, int Position);
int SliderFromHue(TPaintRegion Region, int Hue);
int SatFromSlider(TPaintRegion Region, int Position);
int SliderFromSat(TPaintRegion Region, int Sat);

// A region's pair of adjustment fields.
int& RegionHue(TRegionAdjustments& A, TPaintRegion Region);
int& RegionSat(TRegionAdjustments& A, TPaintRegion Region);

} // namespace tessel
