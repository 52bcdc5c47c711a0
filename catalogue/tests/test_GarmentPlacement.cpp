/*
 * Tests the arithmetic that places a garment on the canvas and recolours a faculty's parts. The
 * placement tests give a canvas size and optional reference lines and compare the resulting width,
 * left and top. The colour tests follow one path: a chosen colour and a base colour become three
 * parameters, the parameters are applied to pixels, and a separate rule decides whether a part is
 * recoloured at all. No files are needed, since the expected numbers stand in the tests.
 */
#include "catalogue/FacultyColour.h"
#include "catalogue/GarmentPlacement.h"
#include "imaging/common.h"
#include "imaging/dabElement.h"

#include <gtest/gtest.h>

#include <array>

namespace tessel {
namespace {

// The expected values are width, left and top. Without a reference the width is 1.1 · 1440 = 1584.
// Left and top may be negative when the garment reaches past the canvas.
TEST(GarmentPlacement, FitsTheReferenceLinesToTheCanvas) {
    struct Case {
        int W, H;
        bool Male;
        int Uniform;
        TGarmentPlacement Expected;
    };
    const Case Cases[] = {
        {1440, 2160, true, 0, {1592, -49, 940}},  {1440, 2160, false, 0, {1600, -83, 940}},
        {1440, 2160, false, 3, {1584, -59, 940}}, // no reference: 110 % of the width, centred
        {2000, 1500, true, 0, {1602, 213, 675}},  // landscape
        {1200, 1200, true, 2, {1282, -46, 548}},  // square
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ComputeGarmentPlacement(C.W, C.H, UniformReference(C.Male, C.Uniform)), C.Expected)
            << C.W << " × " << C.H << (C.Male ? " male " : " female ") << C.Uniform;
}

// The width is 1000, so the height over 1000 is the ratio that picks the band. At a ratio of 1 the
// band changes: 999 gives a top of 450, about 0.45 of the height, and 1000 gives 457.
TEST(GarmentPlacement, EachRatioBandHasItsTopFraction) {
    const std::pair<int, int> Heights[] = {{999, 450},  {1000, 457}, {1250, 554}, {1300, 588},
                                           {1400, 606}, {1510, 657}, {1700, 765}};
    for (const auto& [H, Top] : Heights)
        EXPECT_EQ(ComputeGarmentPlacement(1000, H, std::nullopt).Top, Top) << H;
}

// The lines must rise strictly from left to centre to right, and the width must not be 0. The last
// case is refused for its centre of 0, not for its negative left: INT32_MIN is accepted as a left
// line further down.
TEST(GarmentPlacement, DegreesWithoutUsableReferenceLinesGetTheDefaultWidth) {
    EXPECT_TRUE(DegreeReference(10, 100, 190, 200));
    for (const auto& [L, C, R, W] :
         {std::array{0, 0, 0, 0}, std::array{10, 100, 100, 200}, std::array{100, 100, 190, 200},
          std::array{10, 100, 190, 0}, std::array{-5, 0, 5, 10}})
        EXPECT_FALSE(DegreeReference(L, C, R, W)) << L << " " << C << " " << R << " " << W;
    EXPECT_EQ(ComputeGarmentPlacement(1440, 2160, DegreeReference(0, 0, 0, 0)),
              (TGarmentPlacement{1584, -59, 940}));
    // Extreme lines give numbers, not overflow: the garment still fits the target lines.
    for (const auto& Lines :
         {std::array{1, 2, INT32_MAX, INT32_MAX}, std::array{INT32_MIN, 1, 2, INT32_MAX}}) {
        // In the second case right minus left is 2147483650, too large for 32 bits. In both, the
        // lines lie about as far apart as the picture is wide, so the width comes out near the
        // distance between the target lines and far from the default 1584.
        const TGarmentPlacement Far =
            ComputeGarmentPlacement(1440, 2160, DegreeReference(Lines[0], Lines[1], Lines[2], Lines[3]));
        EXPECT_GT(Far.Width, 700);
        EXPECT_LT(Far.Width, 800);
    }
}

TEST(FacultyColour, ParametersBringTheBaseColourToTheChosenOne) {
    // Mode 1: a chosen colour equal to the base on the 0..240 scale (pure red: 0, 240, 120).
    EXPECT_EQ(ComputeColourParams(kHueSatShift, 255, 0, 0, 0, 240, 120), (TFacultyColourParams{0, 0, 0}));
    // A hue 200° from the base is stored as −160°.
    EXPECT_EQ(ComputeColourParams(kHueSatShift, 0, 170, 255, 0, 240, 120).Hue, -160);
    // Mode 0: white gives 100 and black −100 whenever the base luma lies strictly inside.
    const int32_t Base[3] = {160, 120, 120};
    // The base is a blue of about (64, 64, 191) with a luma near 78. The colours below, with lumas
    // near 206 and 25, lie on either side of it, which gives Light its sign.
    EXPECT_EQ(ComputeColourParams(kColourPaint, 255, 255, 255, Base[0], Base[1], Base[2]).Light, 100);
    EXPECT_EQ(ComputeColourParams(kColourPaint, 0, 0, 0, Base[0], Base[1], Base[2]).Light, -100);
    EXPECT_GT(ComputeColourParams(kColourPaint, 200, 200, 250, Base[0], Base[1], Base[2]).Light, 0);
    EXPECT_LT(ComputeColourParams(kColourPaint, 20, 20, 60, Base[0], Base[1], Base[2]).Light, 0);
    // A black base has no room below it, so black on black must give 0 and not −100.
    EXPECT_EQ(ComputeColourParams(kColourPaint, 0, 0, 0, 0, 0, 0), (TFacultyColourParams{0, 0, 0}));
    // Mode 0 and 2: the chosen hue in degrees and saturation in percent.
    const TFacultyColourParams Rose = ComputeColourParams(kColourPaint, 126, 33, 33, 0, 0, 120);
    // Saturation is that of HSL: (126 − 33) / (126 + 33) = 0.585, or 58 %. HSV would give 74 %.
    EXPECT_EQ(Rose.Hue, 0);
    EXPECT_EQ(Rose.Sat, 58);
    const TFacultyColourParams Colorize = ComputeColourParams(kColorize, 0, 170, 255, 0, 0, 120);
    EXPECT_EQ(Colorize.Hue, 200);
    EXPECT_EQ(Colorize.Sat, 100);
    EXPECT_EQ(Colorize.Light, 0);
}

TEST(FacultyColour, ColourPaintWithTheComputedParametersGivesTheChosenHueAndLuma) {
    // Applied to a pixel of the base colour, colour paint with these parameters gives the
    // chosen hue at the chosen colour's luma.
    uint8_t R, G, B;
    // The same base as passed to ComputeColourParams below, whose 0..240 scale is turned into
    // fractions here. The two must agree, or the parameters would start from another colour than
    // the pixel has.
    HSLToByteRGB(160 / 240.0, 120 / 240.0, 120 / 240.0, R, G, B);
    TDABLayer Pixel(1, 1);
    Pixel.R.SetPixel(0, 0, R);
    Pixel.G.SetPixel(0, 0, G);
    Pixel.B.SetPixel(0, 0, B);
    const TFacultyColourParams P = ComputeColourParams(kColourPaint, 232, 130, 162, 160, 120, 120);
    ApplyFacultyColour(Pixel, kColourPaint, P.Hue, P.Sat, P.Light);
    const auto Luma = [](double R, double G, double B) { return 0.299 * R + 0.587 * G + 0.114 * B; };
    // The tolerances leave room for whole-number parameters and for pixels rounded to bytes.
    EXPECT_NEAR(Luma(Pixel.R.GetPixel(0, 0), Pixel.G.GetPixel(0, 0), Pixel.B.GetPixel(0, 0)),
                Luma(232, 130, 162), 1.5);
    double Hue, Sat, Value, ChosenHue;
    RGBToHSV(Pixel.R.GetPixel(0, 0), Pixel.G.GetPixel(0, 0), Pixel.B.GetPixel(0, 0), Hue, Sat, Value);
    // Sat and Value are overwritten here; only the two hues are compared.
    RGBToHSV(232, 130, 162, ChosenHue, Sat, Value);
    EXPECT_NEAR(Hue, ChosenHue, 3);
}

// In mode 0 three zeros still recolour, as hue 0 is a colour, while in mode 1 they are a shift by
// nothing. A −1 in either of the first two parameters switches mode 1 off, yet −2 is an ordinary
// shift. Mode 2 refuses a negative hue but takes a negative third parameter. Modes outside 0 to 2
// leave the part as drawn.
TEST(FacultyColour, ComposingSkipsPartsWhoseParametersAskForNothing) {
    struct Case {
        int Mode, P1, P2, P3;
        bool Recolours;
    };
    const Case Cases[] = {
        {kColourPaint, 0, 0, 0, true},   {kColourPaint, -1, 50, 0, false}, {kColourPaint, 10, -1, 0, false},
        {kHueSatShift, 0, 0, 0, false},  {kHueSatShift, 0, 0, 5, true},    {kHueSatShift, -1, 5, 5, false},
        {kHueSatShift, 5, -1, 5, false}, {kHueSatShift, -2, -2, 0, true},  {kColorize, 0, 0, -50, true},
        {kColorize, -5, 10, 0, false},   {3, 10, 10, 10, false},           {-1, 10, 10, 10, false},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ComposeRecolours(C.Mode, C.P1, C.P2, C.P3), C.Recolours)
            << C.Mode << ": " << C.P1 << ", " << C.P2 << ", " << C.P3;
}

TEST(FacultyColour, ThePaletteHoldsSixtyNamedColours) {
    // Stops the test here if the palette is short, since the indexes below reach 4 · 12 + 11 = 59.
    // The colours lie row by row, twelve to a row.
    ASSERT_EQ(kFacultySwatches.size(), 60u);
    EXPECT_EQ(kFacultySwatches[1].Name, "เลือดหมู");
    EXPECT_EQ(kFacultySwatches[1].R, 126);
    EXPECT_EQ(kFacultySwatches[8].Name, ""); // row 1, column 9
    EXPECT_EQ(kFacultySwatches[2 * 12 + 0].Name, "แดงสด");
    EXPECT_EQ(kFacultySwatches[4 * 12 + 11].B, 42);
}

} // namespace
} // namespace tessel
