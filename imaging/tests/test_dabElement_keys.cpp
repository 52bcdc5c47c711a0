#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "imaging/dabElement.h"
#include "imaging/dabElement_seedfill.h"
#include "imaging/tests/LayerTestUtil.h"
#include "imaging/tests/PaintedLayerTestUtil.h"
#include "platform/Random.h"

namespace tessel {
namespace {

using test::isSelected;
using test::maskRows;
using test::paintedLayer;
using test::randomLayer;
using test::selectedCount;
using test::TColour;

constexpr TColour kBlue{40, 80, 200};
constexpr TColour kOrange{230, 140, 30};

// Blue with a little noise left of column 20, orange right of it.
TDABLayer blueAndOrange(int w = 40, int h = 30) {
    TRandom random(3);
    return paintedLayer(w, h, [&](int x, int) {
        const int n = int(random.nextInt(11)) - 5;
        const TColour c = x < 20 ? kBlue : kOrange;
        return TColour{c.R + n, c.G + n, c.B + n};
    });
}

// ---- magic wand ----

TEST(MagicWand, ToleranceZeroSelectsOnlyTheSeed) {
    TDABLayer layer = randomLayer(40, 30);
    TDABSelect selection(40, 30, true);
    layer.AttachSelection(&selection);
    layer.MagicWand(0, 0, 0); // the corner seed moves three pixels in
    EXPECT_EQ(selectedCount(selection), 1);
    EXPECT_TRUE(isSelected(selection, 3, 3));
    EXPECT_TRUE(selection.HardMask[3][3]);
    EXPECT_TRUE(selection.HasSelection);
}

TEST(MagicWand, SelectsTheConnectedSimilarRegion) {
    TDABLayer layer = blueAndOrange();
    TDABSelect selection(40, 30, false);
    layer.AttachSelection(&selection);
    layer.MagicWand(8, 12, 40);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 30; ++y)
            if (x < 19 || x > 20) {
                EXPECT_EQ(isSelected(selection, x, y), x < 19) << x << "," << y;
            }
    // A click inside the selection changes nothing.
    const auto before = maskRows(selection);
    layer.MagicWand(9, 12, 40);
    EXPECT_EQ(maskRows(selection), before);
}

TEST(MagicWand, StopsWhereTheReferenceDriftedTooFarOnAGradient) {
    // Grey rising one level per column: neighbours are nearly equal, but the reference
    // follows the fill away from the seed colour until it is twice the tolerance off.
    TDABLayer layer = paintedLayer(150, 30, [](int x, int) { return TColour{100 + x, 100 + x, 100 + x}; });
    TDABSelect selection(150, 30, false);
    layer.AttachSelection(&selection);
    layer.MagicWand(0, 15, 10);
    EXPECT_TRUE(isSelected(selection, 3, 15));
    EXPECT_TRUE(isSelected(selection, 20, 15));
    EXPECT_FALSE(isSelected(selection, 70, 15));
    EXPECT_FALSE(isSelected(selection, 149, 15));
}

TEST(MagicWand, IsSafeOnTinyLayers) {
    struct Case {
        int W, H, X, Y;
    };
    for (const Case& c : {Case{5, 5, 0, 0}, Case{5, 5, 99, -99}, Case{1, 1, 0, 0}, Case{2, 6, 1, 5}}) {
        TDABLayer layer = paintedLayer(c.W, c.H, [](int, int) { return kBlue; });
        TDABSelect selection(c.W, c.H, false);
        layer.AttachSelection(&selection);
        layer.MagicWand(c.X, c.Y, 30);
        EXPECT_EQ(selectedCount(selection), c.W * c.H) << c.W << "x" << c.H;
    }
}

TEST(MagicWand, SeedOutsideTheSelectionOrWithoutOneDoesNothing) {
    TDABLayer layer = blueAndOrange();
    layer.MagicWand(8, 12, 40); // no selection attached
    TDABSelect selection(10, 10, 30, 20, false);
    layer.AttachSelection(&selection);
    layer.MagicWand(8, 12, 40);
    EXPECT_EQ(selectedCount(selection), 0);
    EXPECT_FALSE(selection.HasSelection);
}

// ---- colour reads ----

TEST(NeighbourColours, PlaneAndColumnsMatchTheColourOfEachPixel) {
    for (const auto& [w, h] : {std::pair{1, 1}, {2, 2}, {4, 5}, {5, 4}, {6, 6}, {37, 29}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const TDABLayer layer = randomLayer(w, h, 3, -2, 17);
        const TColumnArray<uint32_t> plane = detail::neighbourColours(layer);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) {
                const detail::TRGB expected = detail::neighbourColour(layer, x + 3, y - 2);
                const detail::TRGB got = detail::unpackColour(plane[x][y]);
                ASSERT_EQ(std::tuple(got.R, got.G, got.B), std::tuple(expected.R, expected.G, expected.B))
                    << x << ", " << y;
            }
    }
}

TEST(NeighbourColours, MemoGivesTheComputedValueAlsoWhenKeysShareASlot) {
    int computed = 0;
    const auto square = [&](uint32_t key) {
        ++computed;
        return uint64_t(key) * key;
    };
    detail::TKeyMemo<uint64_t, decltype(square), 4> memo(square);
    // 16 slots: keys far apart push each other out; a key asked twice in a row is kept.
    for (uint32_t round = 0; round < 3; ++round)
        for (uint32_t key = 0; key < 5000; key += 37) {
            ASSERT_EQ(memo.Get(key), uint64_t(key) * key);
            ASSERT_EQ(memo.Get(key * 65537u), uint64_t(key * 65537u) * (key * 65537u));
        }
    const int before = computed;
    EXPECT_EQ(memo.Get(12345), 12345ull * 12345);
    EXPECT_EQ(memo.Get(12345), 12345ull * 12345);
    EXPECT_EQ(computed, before + 1);
}

// ---- select by colour ----

TEST(SelectByColor, SelectsTheKeyColourEverywhere) {
    // An orange block inside blue: the blue key selects the surroundings only.
    TDABLayer layer = paintedLayer(
        60, 40, [](int x, int y) { return x >= 20 && x < 40 && y >= 10 && y < 30 ? kOrange : kBlue; });
    TDABSelect selection(60, 40, false);
    selection.SelectAll();
    layer.AttachSelection(&selection);
    layer.SelectByColor(uint8_t(kBlue.R), uint8_t(kBlue.G), uint8_t(kBlue.B), 40);
    EXPECT_TRUE(selection.HasSelection);
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 40; ++y) {
            const bool inBlock = x >= 20 && x < 40 && y >= 10 && y < 30;
            const bool clearOfBlock = x < 18 || x >= 42 || y < 8 || y >= 32;
            if (inBlock || clearOfBlock) {
                EXPECT_EQ(isSelected(selection, x, y), clearOfBlock) << x << "," << y;
            }
        }
}

TEST(SelectByColor, WithAHardMaskWritesOnlyTheHardMask) {
    TDABLayer layer = blueAndOrange();
    TDABSelect selection(40, 30, true);
    layer.AttachSelection(&selection);
    layer.SelectByColor(uint8_t(kOrange.R), uint8_t(kOrange.G), uint8_t(kOrange.B), 40);
    EXPECT_EQ(selectedCount(selection), 0);
    EXPECT_TRUE(selection.HardMask[30][15]);
    EXPECT_FALSE(selection.HardMask[5][15]);
}

TEST(SelectByColor, GreyishKeysAcceptLargerHueDifferences) {
    // Each key against a colour of the same saturation and value, 72 degrees away in hue.
    struct Case {
        double S;
        bool Accepted;
    };
    for (const Case& c : {Case{0.1, true}, Case{1.0, false}}) {
        uint8_t kr, kg, kb, pr, pg, pb;
        HSVToByteRGB(0, c.S, 0.8, kr, kg, kb);
        HSVToByteRGB(72, c.S, 0.8, pr, pg, pb);
        TDABLayer layer = paintedLayer(30, 20, [&](int x, int) {
            return x < 15 ? TColour{kr, kg, kb} : TColour{pr, pg, pb};
        });
        TDABSelect selection(30, 20, false);
        layer.AttachSelection(&selection);
        layer.SelectByColor(kr, kg, kb, 40);
        EXPECT_TRUE(isSelected(selection, 5, 10));
        EXPECT_EQ(isSelected(selection, 25, 10), c.Accepted) << "saturation " << c.S;
    }
}

// ---- alpha from a colour key ----

TEST(AlphaFromColorKey, KeyBecomesTransparentAndFarColoursStayOpaque) {
    // Key colour everywhere but one far pixel at (1, 1), within the two outer rows and
    // columns that are judged by their own colour.
    TDABLayer layer = paintedLayer(10, 10, [](int x, int y) { return x == 1 && y == 1 ? kOrange : kBlue; });
    const auto key = [&](bool Multiply) {
        layer.AlphaFromColorKey(uint8_t(kBlue.R), uint8_t(kBlue.G), uint8_t(kBlue.B), 90, 100, 100, 100,
                                Multiply);
    };
    key(false);
    ASSERT_TRUE(layer.HasAlpha());
    EXPECT_EQ(layer.Alpha->Column(0)[0], 0);
    EXPECT_EQ(layer.Alpha->Column(1)[1], 255);
    EXPECT_GT(layer.Alpha->Column(2)[2], 0); // its 3 × 3 colour takes in the far pixel
    EXPECT_EQ(layer.Alpha->Column(5)[5], 0);

    // Multiply scales the alpha that is there and leaves far pixels alone.
    std::fill(layer.Alpha->Column(0), layer.Alpha->Column(0) + 10, uint8_t(77));
    layer.Alpha->Column(1)[1] = 77;
    key(true);
    EXPECT_EQ(layer.Alpha->Column(0)[5], 0);
    EXPECT_EQ(layer.Alpha->Column(1)[1], 77);
}

TEST(AlphaFromColorKey, ZeroSpreadChangesNothingVisible) {
    TDABLayer layer = paintedLayer(8, 8, [](int, int) { return kBlue; });
    layer.AlphaFromColorKey(uint8_t(kBlue.R), uint8_t(kBlue.G), uint8_t(kBlue.B), 0, 1, 1, 1, false);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(layer.Alpha->Column(x)[y], 255);
    layer.Alpha->Column(3)[3] = 40;
    layer.AlphaFromColorKey(uint8_t(kBlue.R), uint8_t(kBlue.G), uint8_t(kBlue.B), 0, 1, 1, 1, true);
    EXPECT_EQ(layer.Alpha->Column(3)[3], 40);
}

} // namespace
} // namespace tessel
