#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "imaging/dabElement.h"
#include "imaging/tests/PaintedLayerTestUtil.h"

namespace tessel {
namespace {

using test::isSelected;
using test::maskRows;
using test::paintedLayer;
using test::selectedCount;
using test::TColour;

constexpr TColour kSkin{224, 172, 140};
constexpr TColour kBlue{40, 80, 200};
constexpr TColour kRed{200, 20, 20};
constexpr TColour kGrey{120, 120, 120};

// Normalised skin chroma, rounded.
TPoint roundedChroma(const TColour& c) {
    double y, cb, cr;
    ByteRGBToYCbCr(uint8_t(c.R), uint8_t(c.G), uint8_t(c.B), y, cb, cr);
    NormalizeSkinCbCr(y, cb, cr);
    return {int(std::nearbyint(cb)), int(std::nearbyint(cr))};
}

// Skin in the left half, blue in the right half.
TDABLayer skinAndBlue(int w = 40, int h = 30) {
    return paintedLayer(w, h, [w](int x, int) { return x < w / 2 ? kSkin : kBlue; });
}

TEST(SkinSelection, SelectsSkinAndNotOtherColours) {
    TDABLayer layer = skinAndBlue();
    TDABSelect selection(layer.W, layer.H, true);
    layer.AttachSelection(&selection);
    int cb = 0, cr = 0;
    EXPECT_EQ(layer.SelectSkinInRect({0, 0, layer.W, layer.H}, true, cb, cr), 20 * 30);
    // The centre of a uniform skin area is its own chroma.
    EXPECT_EQ((TPoint{cb, cr}), roundedChroma(kSkin));
    EXPECT_TRUE(selection.HasSelection);
    for (int x = 0; x < layer.W; ++x)
        for (int y = 0; y < layer.H; ++y) {
            EXPECT_EQ(isSelected(selection, x, y), x < 20) << x << "," << y;
            EXPECT_EQ(selection.HardMask[x][y], x < 20);
        }
}

TEST(SkinSelection, CentreVariablesAreKeptUnlessBothAreZero) {
    TDABLayer layer = skinAndBlue();
    TDABSelect selection(layer.W, layer.H, false);
    layer.AttachSelection(&selection);
    // Without the histogram a zero centre selects nothing, but it receives the peak.
    int cb = 0, cr = 0;
    EXPECT_EQ(layer.SelectSkinInRect({0, 0, layer.W, layer.H}, false, cb, cr), 0);
    EXPECT_EQ(selectedCount(selection), 0);
    EXPECT_EQ((TPoint{cb, cr}), roundedChroma(kSkin));
    // A centre passed in is used as it is and left alone.
    int farCb = 80, farCr = 190;
    EXPECT_EQ(layer.SelectSkinInRect({0, 0, layer.W, layer.H}, false, farCb, farCr), 0);
    EXPECT_EQ((TPoint{farCb, farCr}), (TPoint{80, 190}));
}

TEST(SkinSelection, NearWidensTheTolerance) {
    // A centre about 10 below in Cb and 8 below in Cr: the sum is over 15 but under 20.
    const TPoint chroma = roundedChroma(kSkin);
    struct Case {
        bool Near;
        int Expected;
    };
    for (const Case& c : {Case{false, 0}, Case{true, 20 * 30}}) {
        TDABLayer layer = skinAndBlue();
        TDABSelect selection(layer.W, layer.H, false);
        layer.AttachSelection(&selection);
        int cb = chroma.X - 10, cr = chroma.Y - 8;
        const TRect all{0, 0, layer.W, layer.H};
        const int count =
            c.Near ? layer.SelectSkinNear(all, false, cb, cr) : layer.SelectSkinInRect(all, false, cb, cr);
        EXPECT_EQ(count, c.Expected) << (c.Near ? "near" : "in rect");
        EXPECT_EQ(selectedCount(selection), c.Expected);
    }
}

TEST(SkinSelection, NearOnAHardMaskSkipsTheLikelihoodAndCountsOnlyInsideTheSelection) {
    // Centred on blue, which is not skin: only the hard-mask variant takes it. The
    // selection covers the layer's top half only.
    const TPoint blue = roundedChroma(kBlue);
    const TRect all{0, 0, 40, 30};
    for (bool hard : {false, true}) {
        TDABLayer layer = skinAndBlue();
        TDABSelect selection(40, 15, hard);
        layer.AttachSelection(&selection);
        int cb = blue.X, cr = blue.Y;
        EXPECT_EQ(layer.SelectSkinNear(all, false, cb, cr), hard ? 20 * 15 : 0);
        EXPECT_EQ(selectedCount(selection), hard ? 20 * 15 : 0);
    }
    // Without a hard mask, passing pixels outside the selection are counted.
    TDABLayer layer = skinAndBlue();
    TDABSelect selection(40, 15, false);
    layer.AttachSelection(&selection);
    int cb = 0, cr = 0;
    EXPECT_EQ(layer.SelectSkinNear(all, true, cb, cr), 20 * 30);
    EXPECT_EQ(selectedCount(selection), 20 * 15);
}

TEST(SkinSelection, SelectRectCountsTheClippedRectangle) {
    TDABLayer layer = skinAndBlue(10, 8);
    TDABSelect selection(10, 8, true);
    layer.AttachSelection(&selection);
    EXPECT_EQ(layer.SelectRect({7, -3, 20, 2}), 3 * 2);
    EXPECT_EQ(selectedCount(selection), 6);
    EXPECT_TRUE(selection.HardMask[9][1]);
    EXPECT_TRUE(selection.HasSelection);
    EXPECT_EQ(layer.SelectRect({5, 5, 3, 7}), 0); // inverted
}

TEST(SkinSelection, WithoutASelectionNothingHappens) {
    TDABLayer layer = skinAndBlue();
    int cb = 0, cr = 0;
    const TRect all{0, 0, layer.W, layer.H};
    EXPECT_EQ(layer.SelectSkinInRect(all, true, cb, cr), 0);
    EXPECT_EQ(layer.SelectSkinNear(all, true, cb, cr), 0);
    EXPECT_EQ(layer.SelectRect(all), 0);
    EXPECT_EQ(layer.SelectRedEye(5, 5, 0.3, 0.5), 0);
    EXPECT_EQ(layer.GrowSelection(all), 0);
    layer.CorrectRedEye(50, 0.3, all);
    EXPECT_EQ(layer.R.Column(0)[0], kSkin.R);
}

// ---- red eyes ----

// A red disc of radius 6 at (20, 15) on grey.
TDABLayer redDisc() {
    return paintedLayer(
        40, 30, [](int x, int y) { return (x - 20) * (x - 20) + (y - 15) * (y - 15) <= 36 ? kRed : kGrey; });
}

TEST(RedEyeFill, FillsTheRedAreaAroundTheSeed) {
    TDABLayer layer = redDisc();
    TDABSelect selection(40, 30, true);
    layer.AttachSelection(&selection);
    const int added = layer.SelectRedEye(20, 15, 0.34, 0.5);
    EXPECT_GT(added, 80);
    EXPECT_TRUE(selection.HasSelection);
    EXPECT_TRUE(isSelected(selection, 20, 15));
    EXPECT_TRUE(isSelected(selection, 24, 15));
    EXPECT_FALSE(isSelected(selection, 28, 15));
    EXPECT_FALSE(isSelected(selection, 3, 3));
    // A second click on the selected eye changes nothing.
    const auto before = maskRows(selection);
    EXPECT_EQ(layer.SelectRedEye(21, 15, 0.34, 0.5), 0);
    EXPECT_EQ(maskRows(selection), before);
}

TEST(RedEyeFill, IsSafeOnAllRedAndTinyLayers) {
    struct Case {
        int W, H, X, Y;
    };
    for (const Case& c : {Case{40, 30, 0, 0}, Case{5, 5, 0, 0}, Case{5, 5, 100, -100}, Case{3, 1, 2, 0},
                          Case{1, 1, 0, 0}, Case{6, 2, 5, 1}}) {
        TDABLayer layer = paintedLayer(c.W, c.H, [](int, int) { return kRed; });
        TDABSelect selection(c.W, c.H, false);
        layer.AttachSelection(&selection);
        EXPECT_EQ(layer.SelectRedEye(c.X, c.Y, 0.34, 0.5), c.W * c.H - 1) << c.W << "x" << c.H;
        EXPECT_EQ(selectedCount(selection), c.W * c.H);
    }
}

TEST(RedEyeFill, CornerSeedMovesThreePixelsIn) {
    TDABLayer layer = paintedLayer(
        20, 20, [](int, int) { return kGrey; }, 10, 10);
    TDABSelect selection(20, 20, 10, 10, false);
    layer.AttachSelection(&selection);
    EXPECT_EQ(layer.SelectRedEye(10, 10, 0.34, 0.5), 0); // grey: nothing besides the seed
    EXPECT_TRUE(isSelected(selection, 13, 13));
    EXPECT_EQ(selectedCount(selection), 1);
}

TEST(RedEyeFill, SeedOutsideTheSelectionDoesNothing) {
    TDABLayer layer = paintedLayer(20, 20, [](int, int) { return kRed; });
    TDABSelect selection(8, 8, 12, 12, false); // covers the layer's lower right corner
    layer.AttachSelection(&selection);
    EXPECT_EQ(layer.SelectRedEye(5, 5, 0.34, 0.5), 0);
    EXPECT_EQ(selectedCount(selection), 0);
    EXPECT_FALSE(selection.HasSelection);
    // Inside it the fill stays within the selection.
    EXPECT_EQ(layer.SelectRedEye(14, 14, 0.34, 0.5), 63);
}

TEST(RedEyeCorrection, DarkensByTheMask) {
    // Pixel colour, mask, expected colour, with Darkness 25 and MinValue 0.34.
    struct Case {
        TColour In;
        int Mask;
        TColour Out;
    };
    const std::vector<Case> cases{
        {{100, 150, 200}, 255, {115, 115, 115}}, // grey 140 − 25
        {{100, 150, 200}, 180, {122, 137, 152}}, // not red: grey − round(25 / 3), mixed
        {{100, 150, 200}, 0, {100, 150, 200}},   // unselected
        {{200, 40, 40}, 100, {146, 48, 48}},     // red: grey 88 − 25, mixed
        {{10, 10, 10}, 255, {0, 0, 0}},          // never below 0
    };
    TDABLayer layer(int(cases.size()), 1);
    TDABSelect selection(layer.W, 1, false);
    layer.AttachSelection(&selection);
    for (int x = 0; x < layer.W; ++x) {
        const Case& c = cases[size_t(x)];
        layer.R.Column(x)[0] = uint8_t(c.In.R);
        layer.G.Column(x)[0] = uint8_t(c.In.G);
        layer.B.Column(x)[0] = uint8_t(c.In.B);
        selection.Mask.Column(x)[0] = uint8_t(c.Mask);
    }
    layer.CorrectRedEye(25, 0.34, {-5, -5, 50, 50}); // reaches past the layer
    for (int x = 0; x < layer.W; ++x) {
        const Case& c = cases[size_t(x)];
        EXPECT_EQ(layer.R.Column(x)[0], c.Out.R) << "case " << x;
        EXPECT_EQ(layer.G.Column(x)[0], c.Out.G) << "case " << x;
        EXPECT_EQ(layer.B.Column(x)[0], c.Out.B) << "case " << x;
    }
}

TEST(RedEyeGrowth, GrowsFiveWaysAndMarksOutsideTheRectangle) {
    TDABLayer layer(7, 7);
    TDABSelect selection(7, 7, false);
    layer.AttachSelection(&selection);
    selection.Mask.Column(3)[3] = 255;
    selection.Mask.Column(0)[0] = 254; // an old 254 inside the rectangle becomes 255
    EXPECT_EQ(layer.GrowSelection({0, 0, 7, 7}), 0);
    EXPECT_EQ(maskRows(selection), (std::vector<std::string>{"#......", ".......", "...##..", "..###..",
                                                             "...#...", ".......", "......."}));
    // Neighbours outside the rectangle keep the mark 254.
    TDABSelect second(7, 7, false);
    layer.AttachSelection(&second);
    second.Mask.Column(3)[3] = 255;
    layer.GrowSelection({3, 3, 4, 4});
    EXPECT_EQ(second.Mask.Column(4)[3], 254);
    EXPECT_EQ(second.Mask.Column(4)[2], 254);
    EXPECT_EQ(second.Mask.Column(2)[2], 0);
}

} // namespace
} // namespace tessel
