// The Retouch page's control maps: skin size, smoothness and sharpness to the engine's
// record, the reduced width of a face, the face-width rule of the automatic selection, and
// the sample square of the face-width line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/retouch_maps.h"

#include <optional>

namespace tessel {
namespace {

// Slider positions are tenths of the skin size, held to 5 to 80. Typed values are cut, not
// rounded, to a tenth: 2.57 gives 25.7 and so position 25. Sizes outside the range go to the
// nearer end, and a NaN, which has no nearer end, must still give a valid position, the lowest.
TEST(RetouchMaps, SkinSizeSliderAndTypedValues) {
    EXPECT_DOUBLE_EQ(SkinSizeFromSlider(5), 0.5);
    EXPECT_DOUBLE_EQ(SkinSizeFromSlider(80), 8.0);
    struct {
        double Typed;
        int Position;
    } const Cases[] = {{2.57, 25},
                       {0.5, 5},
                       {8.0, 80},
                       {0.1, 5},
                       {12.0, 80},
                       {-3, 5},
                       {std::numeric_limits<double>::quiet_NaN(), 5}};
    for (const auto& C : Cases)
        EXPECT_EQ(SliderFromSkinSize(C.Typed), C.Position) << C.Typed;
}

TEST(RetouchMaps, TypedSizeAndSmoothnessAreClampedBeforeTheEngine) {
    struct {
        double Size;
        int Smoothness;
        double LR;
        uint8_t Threshold; // Medium1: max(10, round(S × 1.4))
    } const Cases[] = {{0.1, 1, 0.5, 10}, {50.0, 400, 8.0, 42}, {3.0, 10, 3.0, 14}};
    for (const auto& C : Cases) {
        TRetouchControls Controls;
        Controls.SkinSize = C.Size;
        Controls.Smoothness = C.Smoothness;
        const TRetouchParams P = RetouchParamsFromControls(Controls);
        EXPECT_DOUBLE_EQ(P.prLR, C.LR) << C.Size;
        EXPECT_EQ(P.prBThreshold, C.Threshold) << C.Smoothness;
    }
}

// Two factors per light type drive the result: soft 0.96 and 1.2, medium soft 1.4 and 1.1, normal
// 2 and 1, hard 2.4 and 0.8. The first times S gives the threshold, kept within 10 to 255; the
// second times S × ReducedWidth / 600 gives BR. S itself is not limited here, as the row with 200
// shows: 200 × 0.8 = 160.
TEST(RetouchMaps, SmoothnessGivesThresholdAndRadiusByLightType) {
    struct {
        int S;
        int Light;
        int ReducedWidth;
        int Threshold;
        int BR;
    } const Cases[] = {
        {5, LightTypeSoft, 200, 10, 2},          // round(4.8) = 5 is raised to 10; round(5 × 1.2 × 200 / 600) = 2
        {10, LightTypeMediumSoft, 200, 14, 4},   // round(14.0); round(3.667)
        {30, LightTypeSoft, 600, 29, 36},        // round(28.8); round(36.0)
        {30, LightTypeMediumSoft, 600, 42, 33},  // round(42.0); round(33.0)
        {15, LightTypeSoft, 300, 14, 9},         // round(14.4); round(9.0)
        {15, LightTypeMediumSoft, 450, 21, 12},  // round(21.0); round(12.375)
        {7, LightTypeMediumSoft, 200, 10, 3},    // round(9.8) = 10; round(2.567)
        {15, LightTypeNormal, 200, 30, 5},       // 2 × 15; round(5.0)
        {4, LightTypeNormal, 600, 10, 4},        // 8 is raised to 10; round(4.0)
        {15, LightTypeHard, 200, 36, 4},         // round(36.0); round(4.0)
        {25, LightTypeHard, 450, 60, 15},        // round(60.0); round(15.0)
        {200, LightTypeHard, 600, 255, 160},     // the threshold is a byte: at most 255
        {15, 7, 200, 36, 4},                     // an unknown type counts as hard
    };
    for (const auto& C : Cases) {
        const TRetouchSmoothing Got = RetouchSmoothing(C.S, C.Light, C.ReducedWidth);
        EXPECT_EQ(Got.Threshold, C.Threshold) << C.S << " light " << C.Light;
        EXPECT_EQ(Got.BR, C.BR) << C.S << " light " << C.Light;
    }
}

// The batch's record for a file's settings and the detected face width.
TEST(RetouchMaps, BatchRecordFromTheSettingsAndTheFaceWidth) {
    struct {
        int Face;
        int Light;
        bool Medium;
        int Smoothness;
        // 6.0 is expected for hard light and 4.0 for the other three types.
        double PostCutOut;
        // Rwidth is half the face width held to 200 to 600: 300 gives 150, raised to 200; 1000
        // gives 500; 1500 gives 750, lowered to 600. In the last row only BR proves the minimum
        // smoothness: 5 × 200 / 600 rounds to 2, while an unraised 2 would give 1. The threshold
        // is 10 either way.
        int Threshold, BR, Rwidth;
    } const Cases[] = {
        {300, LightTypeSoft, false, 15, 4.0, 14, 6, 200},        // round(14.4); round(15 × 1.2 × 200 / 600 = 6.0)
        {300, LightTypeNormal, false, 15, 4.0, 30, 5, 200},      // 2 × 15; round(15 × 200 / 600 = 5.0)
        {300, LightTypeHard, false, 15, 6.0, 36, 4, 200},        // round(36.0); round(4.0)
        {300, LightTypeMediumSoft, false, 15, 4.0, 21, 6, 200},  // round(21.0); round(5.5) to even
        {1000, LightTypeNormal, true, 15, 4.0, 30, 12, 500},     // round(15 × 500 / 600 = 12.5) to even
        {1500, LightTypeNormal, false, 30, 4.0, 60, 30, 600},
        {400, LightTypeNormal, false, 2, 4.0, 10, 2, 200},       // smoothness kept at 5 at least
    };
    for (const auto& C : Cases) {
        TGeneralParam G;
        G.LightMode = uint8_t(C.Light);
        G.MediumSkin = C.Medium;
        G.Smoothness = C.Smoothness;
        // The values from here to SkinStyle are the same for all rows, so the checks below can
        // tell that they reach the record unchanged by face width or light type.
        G.Multiplier = 1.25;
        G.UseHighContrast = true;
        G.HighContrastOpacity = 140;
        G.SkinStyle = 2;
        const std::optional<TRetouchParams> P = ComputeRetouchParams(G, C.Face);
        // Must be an ASSERT: the lines below dereference the optional, which is empty when no
        // record can be made.
        ASSERT_TRUE(P) << C.Face;
        const TFaceWidthRule Rule = FaceWidthRule(C.Face);
        // The expected size is taken from FaceWidthRule itself, so this checks only that the
        // multiplier and the medium-skin factor of 1.5 are applied on top of it. The rule's own
        // numbers are pinned in FaceWidthRuleWithBothPresets.
        EXPECT_DOUBLE_EQ(P->prLR, Rule.S * 1.25 * (C.Medium ? 1.5 : 1.0)) << C.Face;
        EXPECT_EQ(P->prBWidth, Rule.Feather);
        EXPECT_EQ(P->prFwidth, C.Face);
        EXPECT_EQ(P->prRwidth, C.Rwidth);
        EXPECT_DOUBLE_EQ(P->prPostCutOutR, C.PostCutOut);
        EXPECT_EQ(P->prBThreshold, C.Threshold) << C.Face << " light " << C.Light;
        EXPECT_EQ(P->prBR, C.BR) << C.Face << " light " << C.Light;
        EXPECT_TRUE(P->prUseHContrast);
        EXPECT_EQ(P->prHCOpacity, 140);
        EXPECT_EQ(P->prHPType, 2);
        EXPECT_EQ(P->prOutSelection, 0);
        EXPECT_EQ(P->prUseCutOut, 0);
        EXPECT_FALSE(P->pruseHLClip);
        EXPECT_EQ(P->prlighttype, C.Light);
    }
    // A face width of zero or less gives no record at all, although RetouchReducedWidth alone
    // would answer 200 for it.
    EXPECT_FALSE(ComputeRetouchParams(TGeneralParam{}, 0));
    EXPECT_FALSE(ComputeRetouchParams(TGeneralParam{}, -5));
}

// The feather of a small face: ln(1.7 w²) × 1.6665 − 15.88 turns negative below about 77
// pixels and would reach the selection's feather as a negative radius.
TEST(RetouchMaps, BatchFeatherOfASmallFaceIsNeverNegative) {
    // 77 and 78 stand on either side of the rounding step: the formula gives about −0.52 at 77,
    // which would round to −1, and about −0.47 at 78, which rounds to 0.
    for (const int Face : {1, 20, 50, 76, 77, 78, 100}) {
        const std::optional<TRetouchParams> P = ComputeRetouchParams(TGeneralParam{}, Face);
        ASSERT_TRUE(P);
        EXPECT_GE(P->prBWidth, 0) << Face;
        EXPECT_EQ(P->prBWidth, FaceWidthRule(Face).Feather);
    }
    EXPECT_EQ(ComputeRetouchParams(TGeneralParam{}, 40)->prBWidth, 0);
    EXPECT_EQ(ComputeRetouchParams(TGeneralParam{}, 300)->prBWidth, 4); // round(1.6665 × ln(153000) − 15.88 = 4.01)
}

// Half the face width, held to 200 to 600. Zero and negative widths take the lower limit, so a
// caller gets a usable width even without a face.
TEST(RetouchMaps, ReducedWidthOfAFace) {
    struct {
        int Face, Reduced;
    } const Cases[] = {{0, 200},   {-1, 200},   {400, 200},  {401, 200},
                       {800, 400}, {1200, 600}, {1201, 600}, {5000, 600}};
    for (const auto& C : Cases)
        EXPECT_EQ(RetouchReducedWidth(C.Face), C.Reduced) << C.Face;
}

// SkinSharp goes into the record on its 0 to 255 scale, not as a percentage. The controls offer
// just two light types, soft and medium soft, chosen by SoftLight.
TEST(RetouchMaps, RecordFromTheControls) {
    TRetouchControls C;
    C.SkinSize = 1.9;
    C.Smoothness = 12;
    C.SkinSharp = 77;
    C.SoftLight = true;
    C.Feather = 5.4;
    C.FaceWidth = 800;
    C.SkinType = SkinTypeSmooth;
    const TRetouchParams P = RetouchParamsFromControls(C);
    EXPECT_EQ(P.prCutOut, 0);
    EXPECT_DOUBLE_EQ(P.prPreCutOutR, 0.0);
    EXPECT_DOUBLE_EQ(P.prPostCutOutR, 4.0);
    EXPECT_DOUBLE_EQ(P.prLR, 1.9);
    EXPECT_EQ(P.prBWidth, 5);
    EXPECT_TRUE(P.prUseHContrast);
    EXPECT_EQ(P.prHCOpacity, 77);
    EXPECT_EQ(P.prFwidth, 800);
    EXPECT_EQ(P.prRwidth, 400);
    EXPECT_EQ(P.prBThreshold, 12); // round(12 × 0.96 = 11.52)
    EXPECT_EQ(P.prBR, 10);         // round(12 × 1.2 × 400 / 600 = 9.6)
    EXPECT_EQ(P.prHPType, SkinTypeSmooth);
    EXPECT_FALSE(P.pruseHLClip);
    EXPECT_EQ(P.prlighttype, LightTypeSoft);
    C.SoftLight = false;
    EXPECT_EQ(RetouchParamsFromControls(C).prlighttype, LightTypeMediumSoft);
}

// Halves round to even, so 2.5 gives 2 and 3.5 gives 4, and the result is held to 2 to 254, with
// NaN giving 2. The batch differs: its feather may be 0 for a small face.
TEST(RetouchMaps, RetouchFeatherNeverFallsBelowTwoPixels) {
    struct {
        double Feather;
        int BWidth;
    } const Cases[] = {{0, 2},   {1.4, 2}, {-7, 2},    {2.5, 2},
                       {3.5, 4}, {15, 15}, {900, 254}, {std::numeric_limits<double>::quiet_NaN(), 2}};
    for (const auto& C : Cases) {
        TRetouchControls Controls;
        Controls.Feather = C.Feather;
        EXPECT_EQ(RetouchParamsFromControls(Controls).prBWidth, C.BWidth) << C.Feather;
    }
}

TEST(RetouchMaps, SkinSharpPercentAndTypedPercent) {
    EXPECT_EQ(SkinSharpPercent(0), 0);
    EXPECT_EQ(SkinSharpPercent(77), 30);
    EXPECT_EQ(SkinSharpPercent(255), 100);
    EXPECT_EQ(SkinSharpPosition(30), 76);
    EXPECT_EQ(SkinSharpPosition(100), 255);
    EXPECT_EQ(SkinSharpPosition(150), std::nullopt);
    EXPECT_EQ(SkinSharpPosition(-1), std::nullopt);
}

TEST(RetouchMaps, FaceWidthRuleWithBothPresets) {
    // From 400 on, S grows by 1.0752 for each doubling of the width. Carried down to 200 that
    // would give 0.8406, but the rule yields 1.2 there.
    struct {
        int Width;
        double S;
        int Feather;
    } const Cases[] = {{200, 1.2, 3}, {400, 1.9158, 5}, {800, 2.9910, 7}, {1600, 4.0662, 10}};
    TAutoRetouchPreset Large;
    TAutoRetouchPreset Small;
    // Index 0 selects the fields ending in Small; the Large preset keeps its defaults, which the L
    // checks below therefore pin.
    Small.AutoRetouchIndex = 0;
    Small.MultiplierSmall = 2.0;
    Small.BlurSmall = 9;
    Small.ContrastOpaSmall = 128;
    for (const auto& C : Cases) {
        const TFaceWidthRule Rule = FaceWidthRule(C.Width);
        EXPECT_NEAR(Rule.S, C.S, 1e-4) << C.Width;
        EXPECT_EQ(Rule.Feather, C.Feather) << C.Width;

        const TFaceWidthControls L = ControlsForFaceWidth(C.Width, Large);
        EXPECT_NEAR(L.SkinSize, C.S, 1e-4) << C.Width;
        EXPECT_EQ(L.Feather, C.Feather);
        EXPECT_EQ(L.Smoothness, 15);
        EXPECT_TRUE(L.HighContrast);
        EXPECT_EQ(L.ContrastPercent, 30); // 77 × 100 div 255

        const TFaceWidthControls S = ControlsForFaceWidth(C.Width, Small);
        // The small preset multiplies S by 1.5 and by its own multiplier of 2, so the rounding
        // error of the tabled S grows threefold, hence 3e-4.
        EXPECT_NEAR(S.SkinSize, C.S * 1.5 * 2.0, 3e-4) << C.Width;
        EXPECT_EQ(S.Feather, C.Feather);
        EXPECT_EQ(S.Smoothness, 9);
        EXPECT_FALSE(S.HighContrast);
        EXPECT_EQ(S.ContrastPercent, 50);
    }
}

TEST(RetouchMaps, FeatherOfNarrowFacesStaysWithinTheSlider) {
    for (const int Width : {1, 10, 40, 76, 77, 104})
        EXPECT_GE(FaceWidthRule(Width).Feather, 0) << Width;
    EXPECT_EQ(FaceWidthRule(1).Feather, 0);
    // The square of the largest int does not fit in 32 bits, so the rule has to compute in a wider
    // type. The formula then gives about 57, well inside the limit.
    EXPECT_LE(FaceWidthRule(std::numeric_limits<int>::max()).Feather, 254);
}

// The square is centred on the line's midpoint and reaches a third of the horizontal length to
// each side: 60 / 3 = 20. Slope moves the centre but does not change the size. Clipping to the 512
// × 400 image may leave a rectangle that is no longer square. A line wholly outside must give the
// default TRect, not crossed edges such as left 617 with right 512.
TEST(RetouchMaps, FaceWidthSampleSquare) {
    struct {
        TPoint Start, End;
        TRect Square;
    } const Cases[] = {
        {{100, 50}, {160, 70}, {110, 40, 150, 80}}, // centre (130, 60), e = 20
        {{160, 70}, {100, 50}, {110, 40, 150, 80}}, // drawn right to left: the same square
        {{10, 10}, {70, 10}, {20, 0, 60, 30}},      // clipped at the top
        {{450, 300}, {510, 300}, {460, 280, 500, 320}},
        {{480, 300}, {540, 300}, {490, 280, 512, 320}}, // clipped at the right
        {{100, 50}, {100, 90}, {}},                     // no horizontal length: empty
        {{600, 50}, {700, 50}, {}},                     // wholly outside: empty
    };
    for (const auto& C : Cases)
        EXPECT_EQ(FaceWidthSampleRect(C.Start, C.End, 512, 400), C.Square)
            << C.Start.X << "," << C.Start.Y << " -> " << C.End.X << "," << C.End.Y;
}

} // namespace
} // namespace tessel
