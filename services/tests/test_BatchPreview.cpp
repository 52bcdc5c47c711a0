// The batch preview's tables and analyses.
#include "services/BatchPreview.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessel {
namespace {

ImageBuffer filled(int W, int H, uint8_t R, uint8_t G, uint8_t B) {
    ImageBuffer P(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t* Px = P.row(y) + 3 * x;
            Px[0] = B, Px[1] = G, Px[2] = R;
        }
    return P;
}

// Every grey level 0..255 once in a row.
ImageBuffer greyRamp() {
    ImageBuffer P(256, 1);
    for (int x = 0; x < 256; ++x)
        P.row(0)[3 * x] = P.row(0)[3 * x + 1] = P.row(0)[3 * x + 2] = uint8_t(x);
    return P;
}

std::array<uint8_t, 3> rgbAt(const ImageBuffer& P, int X, int Y = 0) {
    const uint8_t* Px = P.row(Y) + 3 * X;
    return {Px[2], Px[1], Px[0]};
}

TEST(BatchPreview, NeutralSettingsGiveThePicturePixelForPixel) {
    ImageBuffer Picture(97, 61);
    for (size_t i = 0; i < Picture.byteCount(); ++i)
        Picture.data()[i] = uint8_t(i * 2654435761u >> 13);
    TPreviewAdjustments A;
    for (auto& P : A.Channels)
        P = {0, 255, 0, 255};
    EXPECT_TRUE(PreviewNeutral(A));
    ImageBuffer Out;
    ApplyPreviewAdjustments(Picture, Out, A);
    EXPECT_TRUE(Out.samePixels(Picture));

    // Each of these is an adjustment.
    const std::function<void(TPreviewAdjustments&)> Changes[] = {
        [](TPreviewAdjustments& B) { B.Levels.Master.InLow = 1; },
        [](TPreviewAdjustments& B) { B.Levels.Master.InHigh = 254; },
        [](TPreviewAdjustments& B) { B.Levels.Gamma = 1.006; },
        [](TPreviewAdjustments& B) { B.Channels[1].InHigh = 200; },
        [](TPreviewAdjustments& B) { B.ColorBalance.YellowBlue[2] = -1; },
        [](TPreviewAdjustments& B) { B.ColorBalance.FaceOffset[0] = 3; },
        [](TPreviewAdjustments& B) { B.AutoColor = true, B.Tone.Gamma = 0.9; },
    };
    for (const auto& Change : Changes) {
        TPreviewAdjustments B = A;
        Change(B);
        EXPECT_FALSE(PreviewNeutral(B));
    }
    TPreviewAdjustments B = A;
    B.Levels.Gamma = 1.004;
    B.Tone.Gamma = 0.9; // without the automatic colour the tone stage does nothing
    EXPECT_TRUE(PreviewNeutral(B));
}

TEST(BatchPreview, MasterGammaIsTheExponentOfTheNormalisedInput) {
    TPreviewAdjustments A;
    for (auto& P : A.Channels)
        P = {0, 255, 0, 255};
    A.Levels.Gamma = 2.0;
    ImageBuffer Out;
    ApplyPreviewAdjustments(greyRamp(), Out, A);
    EXPECT_EQ(rgbAt(Out, 128), (std::array<uint8_t, 3>{64, 64, 64})); // round((128 / 255)² × 255)
    EXPECT_EQ(rgbAt(Out, 255)[0], 255);
    EXPECT_EQ(rgbAt(Out, 0)[0], 0);
    A.Levels.Gamma = 1.0;
    A.Levels.Master.InLow = 50;
    A.Levels.Master.InHigh = 150;
    ApplyPreviewAdjustments(greyRamp(), Out, A);
    EXPECT_EQ(rgbAt(Out, 49)[0], 0);
    EXPECT_EQ(rgbAt(Out, 100)[0], 128); // round(0.5 × 255) to even
    EXPECT_EQ(rgbAt(Out, 150)[0], 255);
}

TEST(BatchPreview, BlackAtOrAboveWhiteSplitsTheLevelsWithoutDividing) {
    TPreviewAdjustments A;
    A.Channels = {TLevelsParams::TPoints{200, 100, 0, 255}, TLevelsParams::TPoints{128, 128, 0, 255},
                  TLevelsParams::TPoints{0, 255, 0, 255}};
    A.Levels.Master.InLow = 90;
    A.Levels.Master.InHigh = 90;
    ImageBuffer Out;
    ApplyPreviewAdjustments(greyRamp(), Out, A);
    for (int v : {0, 89, 90, 127, 128, 199, 200, 255}) {
        const auto C = rgbAt(Out, v);
        EXPECT_EQ(C[0], v < 200 ? 0 : 255) << v;
        EXPECT_EQ(C[1], v < 128 ? 0 : 255) << v;
        EXPECT_EQ(C[2], v < 90 ? 0 : 255) << v;
    }
}

// A red shift of +30 in the shadows, without preserve luminosity, takes green and blue
// down in the shadows and a ninth of it up in the highlights; red stays.
TEST(BatchPreview, AShadowRedShiftLowersGreenAndBlueAndNeverRaisesRed) {
    TPreviewAdjustments A;
    for (auto& P : A.Channels)
        P = {0, 255, 0, 255};
    A.ColorBalance.CyanRed[3] = 30;
    ImageBuffer Out;
    ApplyPreviewAdjustments(greyRamp(), Out, A);
    const auto expected = [](int V) {
        return ClampByte(V + int(std::nearbyint(-30 * TDABLayer::ColorBalanceWeight(3, V))) +
                         int(std::nearbyint(3 * TDABLayer::ColorBalanceWeight(1, V))));
    };
    for (int v = 0; v < 256; ++v) {
        const auto C = rgbAt(Out, v);
        EXPECT_EQ(C[0], v) << v;
        EXPECT_EQ(C[1], expected(v)) << v;
        EXPECT_EQ(C[2], expected(v)) << v;
    }
    EXPECT_LT(rgbAt(Out, 60)[1], 60 - 20);
    EXPECT_EQ(rgbAt(Out, 255)[1], 255); // highlights: +3 × the curve, shadows curve 0 at 255
}

// A skin shift far from the target, and a zone shift added to it, saturate at the ends
// of a signed byte instead of wrapping round and turning the correction around.
TEST(BatchPreview, SkinAndZoneShiftsSaturate) {
    TColorBalanceParams Balance;
    SetSkinCorrection(Balance, {255, 0, 0}, {255, 255, 255});
    EXPECT_EQ(Balance.FaceOffset[0], -128);
    EXPECT_EQ(Balance.FaceOffset[1], 76);
    EXPECT_EQ(Balance.TargetLevel, 255);
    SetSkinCorrection(Balance, {243, 193, 171}, {144, 102, 103});
    EXPECT_EQ(Balance.TargetLevel, 116); // round(349 / 3)

    TPreviewAdjustments A;
    for (auto& P : A.Channels)
        P = {0, 255, 0, 255};
    A.ColorBalance.CyanRed[0] = 100;
    ImageBuffer ShiftOnly, WithSkin;
    ApplyPreviewAdjustments(filled(4, 4, 120, 120, 120), ShiftOnly, A);
    A.ColorBalance.FaceOffset = {127, 0, 0};
    A.ColorBalance.TargetLevel = 200;
    ApplyPreviewAdjustments(filled(4, 4, 120, 120, 120), WithSkin, A);
    EXPECT_GT(rgbAt(ShiftOnly, 1)[0], 120);
    EXPECT_GE(rgbAt(WithSkin, 1)[0], rgbAt(ShiftOnly, 1)[0]);
}

TEST(BatchPreview, AutoTonePlacedAtTheLowLimitStaysNeutral) {
    // Mostly black, a fifth at level 1 and a few at 10: the middle's mean luma falls on
    // its own lower limit.
    ImageBuffer Picture(100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const int k = (x * 7 + y * 13) % 50;
            const uint8_t V = k < 10 ? 1 : k == 10 ? 10 : 0;
            uint8_t* Px = Picture.row(y) + 3 * x;
            Px[0] = Px[1] = Px[2] = V;
        }
    EXPECT_EQ(AutoTone(Picture), TToneStage{});
    // A picture whose middle lies low between its black and white gets a lifting gamma and
    // a saturation boost.
    ImageBuffer Dark(100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            uint8_t* Px = Dark.row(y) + 3 * x;
            Px[0] = Px[1] = Px[2] = uint8_t((x + y) % 4 == 0 ? 240 : 80 + (x * 3 + y) % 60);
        }
    const TToneStage Tone = AutoTone(Dark);
    EXPECT_LT(Tone.Gamma, 1.0);
    EXPECT_GT(Tone.SaturationBoost, 0);
    EXPECT_GT(Tone.White, 200);
    // Nothing to measure.
    EXPECT_EQ(AutoTone(filled(10, 10, 0, 0, 0)), TToneStage{});
    EXPECT_EQ(AutoTone(ImageBuffer{}), TToneStage{});
}

TEST(BatchPreview, AutoColorOnGreyTakesTheGreyWhiteAndKeepsTheFullCorrection) {
    ImageBuffer Grey(200, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            uint8_t* Px = Grey.row(y) + 3 * x;
            Px[0] = Px[1] = Px[2] = uint8_t(30 + x);
        }
    const TChannelPoints Points = AutoColorPoints(Grey, {}, true);
    for (const auto& P : Points) {
        EXPECT_EQ(P.InLow, 50);   // the darkest of the middle 80 %: x = 20
        EXPECT_EQ(P.InHigh, 209); // the brightest: x = 179
    }
    // A strongly tinted white corrects nothing with the limit, all without it.
    const ImageBuffer Tinted = filled(60, 60, 250, 200, 120);
    const TChannelPoints Limited = AutoColorPoints(Tinted, {}, true);
    const TChannelPoints Full = AutoColorPoints(Tinted, {}, false);
    EXPECT_EQ(Limited[0].InHigh, 255);
    EXPECT_EQ(Limited[2].InHigh, 255);
    EXPECT_EQ(Full[0].InHigh, 250);
    EXPECT_EQ(Full[2].InHigh, 120);
}

TEST(BatchPreview, HistogramsAndAutoLevels) {
    ImageBuffer P = filled(100, 100, 0, 0, 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            P.row(y)[3 * x + 2] = y < 20 ? 40 : 220;
    const auto H = PictureHistograms(P);
    EXPECT_EQ(H[0][0], 6000);
    EXPECT_EQ(H[0][40], 2000);
    EXPECT_EQ(H[0][256], 6000);
    EXPECT_EQ(H[2][0], 10000);
    const TChannelPoints Points = AutoLevelPoints(H);
    EXPECT_EQ(Points[0].InLow, 39);
    EXPECT_EQ(Points[0].InHigh, 221);
}

TEST(BatchPreview, ASkinPickAtTheEdgeDoesNothing) {
    ImageBuffer P = filled(20, 10, 100, 100, 100);
    P.row(4)[3 * 5 + 2] = 190; // red at (5, 4)
    for (const auto& [X, Y] : std::initializer_list<std::pair<int, int>>{{0, 5}, {19, 5}, {5, 0}, {5, 9}, {-1, 3}, {25, 3}})
        EXPECT_FALSE(PickSkinColour(P, X, Y)) << X << "," << Y;
    const auto Picked = PickSkinColour(P, 5, 5);
    ASSERT_TRUE(Picked);
    EXPECT_EQ(*Picked, (std::array<uint8_t, 3>{110, 100, 100})); // (8 × 100 + 190) div 9
    EXPECT_TRUE(PickSkinColour(P, 1, 1));
    EXPECT_TRUE(PickSkinColour(P, 18, 8));
}

} // namespace
} // namespace tessel
