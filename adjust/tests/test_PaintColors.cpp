/*
 * Checks the arithmetic between the region sliders, the stored adjustment fields and the colours
 * painted from them. Slider positions run from -255 to 255 and are scaled to each region's own
 * range, then rounded; the reverse maps put the sliders back from the fields. ComputeRegionColors
 * shifts a base colour for each region by those fields and derives the lip opacity. The remaining
 * test makes sure that RegionHue and RegionSat reach separate fields for each region.
 */
#include "adjust/PaintColors.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tessel {
namespace {

using R = TPaintRegion;

TEST(PaintColors, SliderMapsOfEachRegion) {
    struct Case {
        R Region;
        int Position;
        int Hue, Sat; // fields the position stores
    };
    // Skin at 100 gives 100 * 5 / 255 = 1.96, stored as 2, and 100 * 40 / 255 = 15.7, stored as
    // 16. Shirt and background saturation runs from -220 to 0 instead of around zero, so the
    // middle position stores -110.
    const Case Cases[] = {
        {R::Skin, 255, 5, 40},        {R::Skin, -255, -5, -40},   {R::Skin, 100, 2, 16},
        {R::Skin, 0, 0, 0},           {R::Lip, 255, 85, 40},      {R::Lip, -128, -43, -20},
        {R::Hair, 255, 180, 80},      {R::Hair, -255, -180, -80}, {R::Shirt, 255, 180, 0},
        {R::Shirt, -255, -180, -220}, {R::Shirt, 0, 0, -110},     {R::Background, -255, -180, -220},
        {R::Background, 255, 180, 0},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(HueFromSlider(C.Region, C.Position), C.Hue) << int(C.Region) << " at " << C.Position;
        EXPECT_EQ(SatFromSlider(C.Region, C.Position), C.Sat) << int(C.Region) << " at " << C.Position;
    }
}

// Skin hue 2 gives 2 * 255 / 5 = 102, not the 100 it may have come from, since several positions
// share a field value. For that reason the loop at the end compares hair fields, not positions:
// 511 positions fall on 361 hues.
TEST(PaintColors, FieldsPutTheSlidersBack) {
    struct Case {
        R Region;
        int Hue, Sat;
        int HuePosition, SatPosition;
    };
    const Case Cases[] = {
        {R::Shirt, 0, -110, 0, 0},      {R::Shirt, 0, 0, 0, 255},
        {R::Shirt, 0, -220, 0, -255},   {R::Skin, 2, 16, 102, 102},
        {R::Skin, -5, -40, -255, -255}, {R::Hair, 90, 40, 128, 128},
        {R::Lip, 85, 40, 255, 255},     {R::Background, -180, -220, -255, -255},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(SliderFromHue(C.Region, C.Hue), C.HuePosition) << int(C.Region);
        EXPECT_EQ(SliderFromSat(C.Region, C.Sat), C.SatPosition) << int(C.Region);
    }
    // Every slider position survives a trip through the field where the field is as fine.
    for (int P = -255; P <= 255; ++P)
        EXPECT_EQ(HueFromSlider(R::Hair, SliderFromHue(R::Hair, HueFromSlider(R::Hair, P))),
                  HueFromSlider(R::Hair, P));
}

TEST(PaintColors, LipOpacityFollowsLipSaturation) {
    struct Case {
        int LmodSat, Opacity;
    };
    // The opacity is 50 plus a quarter of the saturation, with halves going to the even number: 2
    // gives 50.5 and then 50, 6 gives 51.5 and then 52, and -2 gives 49.5 and then 50.
    for (const Case& C : {Case{-40, 40}, Case{0, 50}, Case{40, 60}, Case{-2, 50}, Case{2, 50}, Case{6, 52}}) {
        TRegionAdjustments A;
        A.LmodSat = C.LmodSat;
        EXPECT_EQ(ComputeRegionColors(A).LipOpacity, C.Opacity) << C.LmodSat;
    }
}

// The cast keeps the low eight bits after the shift. Red sits at shift 0, green at 8 and blue at
// 16.
uint8_t Channel(uint32_t Packed, int Shift) {
    return uint8_t(Packed >> Shift);
}

TEST(PaintColors, RegionColoursFromTheirBasesAndShifts) {
    const TDABLayer::TRegionColours Plain = ComputeRegionColors({});
    // Eyes keep their preset whatever the adjustments.
    EXPECT_EQ(Plain.EyeColour, PackRGB(240, 249, 254));
    EXPECT_EQ(Plain.EyeStrength, 51);
    EXPECT_EQ(Plain.HairOpacity, 255);
    EXPECT_EQ(Plain.ShirtOpacity, 255);
    EXPECT_EQ(Plain.BgOpacity, 255);
    // Unshifted colours stay within a step of their bases (the byte conversion truncates).
    struct Base {
        uint32_t Got;
        uint8_t R, G, B;
    };
    for (const Base& B : {Base{Plain.LipColour, 237, 35, 28}, Base{Plain.HairColour, 240, 249, 254},
                          Base{Plain.ShirtColour, 10, 141, 255}, Base{Plain.BgColour, 0, 161, 255}}) {
        EXPECT_NEAR(Channel(B.Got, 0), B.R, 1);
        EXPECT_NEAR(Channel(B.Got, 8), B.G, 1);
        EXPECT_NEAR(Channel(B.Got, 16), B.B, 1);
    }

    TRegionAdjustments A;
    // Half a turn either way is the same hue; the strongest desaturation leaves a near grey.
    A.ShmodHue = 180;
    // -220 is the lowest value the background slider can store.
    A.BgmodSat = -220;
    TRegionAdjustments B;
    B.ShmodHue = -180;
    const TDABLayer::TRegionColours Shifted = ComputeRegionColors(A);
    for (int Shift : {0, 8, 16})
        EXPECT_NEAR(Channel(Shifted.ShirtColour, Shift), Channel(ComputeRegionColors(B).ShirtColour, Shift),
                    1);
    // The shirt base has red at 10 and blue at 255, so a rise of over 100 in red cannot come from
    // rounding.
    EXPECT_GT(Channel(Shifted.ShirtColour, 0), Channel(Plain.ShirtColour, 0) + 100); // blue turned orange
    // The gap between the largest and smallest channel: 0 for a pure grey, and 255 for the
    // background base of 0, 161, 255.
    const auto Spread = [](uint32_t C) {
        const int R = Channel(C, 0), G = Channel(C, 8), B = Channel(C, 16);
        return std::max({R, G, B}) - std::min({R, G, B});
    };
    EXPECT_EQ(Spread(Plain.BgColour), 255);
    EXPECT_LT(Spread(Shifted.BgColour), 30);
    // A lip hue shift of a third of a turn moves red towards green.
    TRegionAdjustments Lip;
    // 85 is what the lip slider stores at its far end, position 255.
    Lip.LmodHue = 85;
    const uint32_t Shift = ComputeRegionColors(Lip).LipColour;
    EXPECT_GT(Channel(Shift, 8), Channel(Shift, 0));
}

TEST(PaintColors, RegionFieldsNameTheirOwnPair) {
    TRegionAdjustments A;
    int V = 1;
    for (R Region : {R::Skin, R::Lip, R::Hair, R::Shirt, R::Background}) {
        // Both functions return references, so the numbers land in A itself. Ten different values
        // expose any two regions that share a field.
        RegionHue(A, Region) = V++;
        RegionSat(A, Region) = V++;
    }
    // Values were given in the order skin, lip, hair, shirt, background, but the struct holds the
    // hair pair before the lip pair, hence 5, 6 ahead of 3, 4.
    EXPECT_EQ(A, (TRegionAdjustments{1, 2, 5, 6, 3, 4, 7, 8, 9, 10}));
}

} // namespace
} // namespace tessel
