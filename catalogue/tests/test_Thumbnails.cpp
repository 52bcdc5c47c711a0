// Thumbnails: a picture that fits is copied centred, a larger one reduced by box means
// (white gives 254, however large the boxes), the same on one thread as on many; and
// transparent thumbnails made opaque over white or a checkerboard.
#include "LibraryFixtures.h"
#include "catalogue/Thumbnails.h"
#include "imageio/tests/CodecTestImages.h"
#include "platform/Parallel.h"
#include "platform/Random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessel {
namespace {

using librarytest::Filled;

// The rectangle of Target's pixels with alpha other than 0 (FitThumbnail's own box in a
// blank target).
struct TBox {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TBox&) const = default;
};

TBox FittedBox(const ImageBuffer& Target) {
    int Left = Target.width(), Top = Target.height(), Right = -1, Bottom = -1;
    for (int Y = 0; Y < Target.height(); ++Y)
        for (int X = 0; X < Target.width(); ++X)
            if (Target.alphaRow(Y)[X] != 0) {
                Left = std::min(Left, X), Right = std::max(Right, X);
                Top = std::min(Top, Y), Bottom = std::max(Bottom, Y);
            }
    return Right < 0 ? TBox{} : TBox{Left, Top, Right - Left + 1, Bottom - Top + 1};
}

ImageBuffer RandomPicture(int W, int H, uint64_t Seed) {
    ImageBuffer Picture(W, H);
    Picture.allocateAlpha();
    TRandom Random(Seed);
    for (int Y = 0; Y < H; ++Y) {
        for (size_t I = 0; I < Picture.stride(); ++I)
            Picture.row(Y)[I] = uint8_t(Random.nextInt(256));
        for (int X = 0; X < W; ++X)
            Picture.alphaRow(Y)[X] = uint8_t(Random.nextInt(256));
    }
    return Picture;
}

TEST(FitThumbnail, APictureThatFitsIsCopiedCentredLeavingTheRest) {
    const ImageBuffer Source = codectest::patternImage(40, 30, true);
    ImageBuffer Target = Filled(96, 96, 77, 78, 79, 13);
    FitThumbnail(Source, Target);
    for (int Y = 0; Y < 96; ++Y)
        for (int X = 0; X < 96; ++X) {
            const bool Inside = X >= 28 && X < 68 && Y >= 33 && Y < 63;
            const uint8_t* P = Target.row(Y) + 3 * X;
            const uint8_t* S = Inside ? Source.row(Y - 33) + 3 * (X - 28) : nullptr;
            ASSERT_EQ(P[0], Inside ? S[0] : 77) << X << "," << Y;
            ASSERT_EQ(P[2], Inside ? S[2] : 79) << X << "," << Y;
            ASSERT_EQ(Target.alphaRow(Y)[X], Inside ? Source.alphaRow(Y - 33)[X - 28] : 13) << X << "," << Y;
        }
    // A picture without alpha comes in opaque; a target without alpha is given one.
    ImageBuffer Plain(96, 96);
    FitThumbnail(Filled(10, 10, 1, 2, 3), Plain);
    ASSERT_TRUE(Plain.hasAlpha());
    EXPECT_EQ(Plain.alphaRow(50)[50], 255);
    EXPECT_EQ(Plain.alphaRow(0)[0], 255);
}

TEST(FitThumbnail, LargerPicturesAreFittedInTheMiddle) {
    const struct {
        int W, H;
        TBox Box;
    } Cases[] = {
        {200, 50, {0, 36, 96, 24}},     // 50 × 0.48 = 24
        {50, 200, {36, 0, 24, 96}},     //
        {100, 100, {0, 0, 96, 96}},     //
        {97, 40, {0, 28, 96, 40}},      // 40 × (96/97) = 39.59: 40
        {6000, 4000, {0, 16, 96, 64}},  //
        {20000, 50, {0, 47, 96, 1}},    // 50 × 96/20000 = 0.24: one row, not none
        {96, 97, {0, 0, 95, 96}},       // rx > ry: 96 × 96/97 = 95.01
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.W << " x " << C.H);
        ImageBuffer Target = BlankThumbnail();
        FitThumbnail(Filled(C.W, C.H, 9, 9, 9), Target);
        EXPECT_EQ(FittedBox(Target), C.Box);
    }
}

// White stays 254 in every byte whatever the box size: 1 and 2 pixels, 62 × 62.5 for a
// 24-megapixel photo, and boxes of more than 65,535 pixels (where a truncated reciprocal
// once gave stripes and then black).
TEST(FitThumbnail, WhiteGives254WhateverTheBoxes) {
    const struct {
        int W, H;
        bool Alpha;
    } Cases[] = {{100, 100, false}, {6000, 4000, false}, {6000, 4000, true}, {40000, 200, true}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.W << " x " << C.H);
        ImageBuffer Target = BlankThumbnail();
        FitThumbnail(Filled(C.W, C.H, 255, 255, 255, C.Alpha ? std::optional<uint8_t>(255) : std::nullopt), Target);
        const TBox Box = FittedBox(Target);
        ASSERT_GT(Box.Width * Box.Height, 0);
        for (int Y = Box.Top; Y < Box.Top + Box.Height; ++Y)
            for (int X = Box.Left; X < Box.Left + Box.Width; ++X) {
                const uint8_t* P = Target.row(Y) + 3 * X;
                ASSERT_TRUE(P[0] == 254 && P[1] == 254 && P[2] == 254 && Target.alphaRow(Y)[X] == 254)
                    << X << "," << Y << ": " << int(P[0]);
            }
    }
}

// Each output byte is the mean of its box of source bytes, the boxes tiling the source
// from its top-left corner: checked against a plain sum over each box.
TEST(FitThumbnail, EachPixelIsTheMeanOfItsBox) {
    const ImageBuffer Source = RandomPicture(997, 613, 3);
    ImageBuffer Target = BlankThumbnail();
    FitThumbnail(Source, Target);
    const int FW = 96, FH = int(std::nearbyint(613.0 * double(96.0f / 997.0f))); // 59
    ASSERT_EQ(FittedBox(Target), (TBox{0, (96 - FH) / 2, FW, FH}));
    const float CX = 1.0f / (float(FW) / 997.0f), CY = 1.0f / (float(FH) / 613.0f);
    for (int J = 0; J < FH; ++J)
        for (int I = 0; I < FW; ++I) {
            const int X0 = int(double(CX) * I), X1 = int(double(CX) * (I + 1));
            const int Y0 = int(double(CY) * J), Y1 = int(double(CY) * (J + 1));
            uint64_t Sum[4] = {};
            for (int Y = Y0; Y < Y1; ++Y)
                for (int X = X0; X < X1; ++X) {
                    for (int C = 0; C < 3; ++C)
                        Sum[C] += Source.row(Y)[3 * X + C];
                    Sum[3] += Source.alphaRow(Y)[X];
                }
            const uint64_t Area = uint64_t(X1 - X0) * uint64_t(Y1 - Y0);
            const int Top = (96 - FH) / 2;
            for (int C = 0; C < 4; ++C) {
                const int Got = C < 3 ? Target.row(Top + J)[3 * I + C] : Target.alphaRow(Top + J)[I];
                ASSERT_EQ(Got, int(Sum[C] * 65535 / Area >> 16)) << I << "," << J << " byte " << C;
            }
        }
}

TEST(FitThumbnail, OneThreadAndManyGiveTheSameBytes) {
    const ImageBuffer Source = RandomPicture(3001, 1999, 5);
    ImageBuffer Many = BlankThumbnail(120);
    FitThumbnail(Source, Many);
    ImageBuffer One = BlankThumbnail(120);
    {
        const TParallelWorkersCap Cap(1);
        FitThumbnail(Source, One);
    }
    EXPECT_TRUE(One.samePixels(Many));
}

TEST(Composite, TransparentPicturesBecomeOpaqueOverWhiteOrTheCheckerboard) {
    const struct {
        uint8_t Colour, Alpha;
        int OnWhite, OnSilver, OnWhiteCell;
    } Cases[] = {
        {100, 0, 255, 192, 255},   // nothing of the colour
        {100, 255, 100, 100, 100}, // all of it
        {100, 128, 177, 146, 177}, // Round(100 × 128/255) + 127; Round((192 × 127 + 12800) / 255)
        {0, 64, 191, 144, 191},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << int(C.Colour) << " at alpha " << int(C.Alpha));
        ImageBuffer White = Filled(16, 16, C.Colour, C.Colour, C.Colour, C.Alpha);
        ImageBuffer Checker = White;
        CompositeOnWhite(White);
        CompositeOnChecker(Checker);
        EXPECT_FALSE(White.hasAlpha());
        EXPECT_FALSE(Checker.hasAlpha());
        EXPECT_EQ(White.row(3)[3 * 3], C.OnWhite);
        EXPECT_EQ(Checker.row(3)[3 * 3 + 1], C.OnSilver);       // top-left cell: silver
        EXPECT_EQ(Checker.row(3)[3 * 11 + 2], C.OnWhiteCell);   // the cell beside it: white
        EXPECT_EQ(Checker.row(11)[3 * 11], C.OnSilver);         // and silver again below that
    }
    // Without alpha nothing changes.
    ImageBuffer Opaque = codectest::patternImage(9, 9);
    const ImageBuffer Before = Opaque;
    CompositeOnWhite(Opaque);
    CompositeOnChecker(Opaque);
    EXPECT_TRUE(Opaque.samePixels(Before));
}

// The person over a background: the background's thumbnail stretched to 150 x 150 and
// its middle under the person; without a background, over the checkerboard.
TEST(TryOn, ThePersonOverTheMiddleOfTheStretchedThumbnail) {
    const ImageBuffer Fitted = PersonPreview(Filled(200, 300, 10, 20, 30, 255));
    EXPECT_EQ(Fitted.width(), 120);
    EXPECT_EQ(Fitted.height(), 120);
    ImageBuffer Preview = Filled(120, 120, 10, 20, 30, 0);
    for (int Y = 40; Y < 120; ++Y)
        std::fill_n(Preview.alphaRow(Y), 120, uint8_t(255)); // the lower two thirds
    EXPECT_TRUE(PersonPreview(Preview).samePixels(Preview)); // 120 x 120 is kept as it is

    ImageBuffer Back(96, 96); // columns numbered in blue, rows in green
    for (int Y = 0; Y < 96; ++Y)
        for (int X = 0; X < 96; ++X)
            Back.row(Y)[3 * X] = uint8_t(X), Back.row(Y)[3 * X + 1] = uint8_t(Y), Back.row(Y)[3 * X + 2] = 99;
    const ImageBuffer Tried = TryOnPicture(Preview, &Back);
    EXPECT_FALSE(Tried.hasAlpha());
    // (0, 0) of the preview is transparent: background pixel (15, 15) of 150, i.e. (9, 9) of 96.
    EXPECT_EQ(Tried.row(0)[0], (9 * 255) >> 8);
    EXPECT_EQ(Tried.row(0)[1], (9 * 255) >> 8);
    EXPECT_EQ(Tried.row(0)[2], (99 * 255) >> 8);
    // (119, 119) is the person: (colour x 255) >> 8.
    EXPECT_EQ(Tried.row(119)[3 * 119], (10 * 255) >> 8);
    EXPECT_EQ(Tried.row(119)[3 * 119 + 2], (30 * 255) >> 8);

    const ImageBuffer Alone = TryOnPicture(Preview, nullptr);
    EXPECT_EQ(Alone.row(0)[0], 192);
    EXPECT_EQ(Alone.row(0)[3 * 8], 255);
    EXPECT_EQ(Alone.row(119)[3 * 119], 10);
}

} // namespace
} // namespace tessel
