// The cut-out matte: alpha from label maps, the hair-edge blend, the mean label colour,
// and the fast searches held equal to their plain forms.
#include <gtest/gtest.h>

#include "imaging/dabElement.h"
#include "imaging/dabElement_cutout.h"
#include "imaging/tests/LayerTestUtil.h"
#include "platform/Random.h"

namespace tessel {
namespace {

// Label is a plain function pointer, so only lambdas without captures can be passed. Its result is
// cut to a byte.
TDABSelect labelMap(int w, int h, int (*Label)(int x, int y)) {
    TDABSelect map(w, h, false);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            map.Mask.Column(x)[y] = uint8_t(Label(x, y));
    return map;
}

TEST(ExtractAlpha, InsideAndOutsideLabelsGiveABinaryMatte) {
    TDABLayer layer = test::randomLayer(40, 30);
    // ExtractAlpha does nothing on a layer without an alpha plane, as a later test checks, so the
    // plane has to exist first.
    layer.CreateAlpha();
    // Columns 10 and 11 of the rectangle carry 196 and the rest 255. Both must come out as 255,
    // which shows that the label value is not simply copied into alpha.
    const TDABSelect map = labelMap(40, 30, [](int x, int y) {
        return x >= 10 && x < 30 && y >= 5 && y < 25 ? (x < 12 ? 196 : 255) : 0;
    });
    layer.ExtractAlpha(map, 50, 50);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 30; ++y)
            ASSERT_EQ(layer.Alpha->Column(x)[y], map.Mask.Column(x)[y] ? 255 : 0) << x << "," << y;
}

TEST(ExtractAlpha, EdgeAlphaFollowsTheDistanceToTheBackground) {
    // Blue background left of column 10, a white person right of it, the edge band in
    // column 10: white (far from the background) in the top rows, background blue below.
    TDABLayer layer = test::solidLayer(24, 40, 255, 255, 255);
    layer.CreateAlpha();
    for (int x = 0; x < 24; ++x)
        for (int y = 0; y < 40; ++y)
            if (x < 10 || (x == 10 && y >= 20)) layer.R.Column(x)[y] = layer.G.Column(x)[y] = 0;
    // Only column 10 is labelled as edge, so its alpha has to come from the colours. The rows
    // checked below, 5 and 30, lie well away from the colour change at row 20, and columns 3 and
    // 15 check that the sure areas stay 0 and 255.
    const TDABSelect map = labelMap(24, 40, [](int x, int) { return x < 10 ? 0 : (x == 10 ? 128 : 255); });
    randomGenerator().seed(5);
    layer.ExtractAlpha(map, 50, 50);
    EXPECT_EQ(layer.Alpha->Column(10)[5], 255);
    EXPECT_EQ(layer.Alpha->Column(10)[30], 0);
    EXPECT_EQ(layer.Alpha->Column(3)[5], 0);
    EXPECT_EQ(layer.Alpha->Column(15)[5], 255);
}

TEST(ExtractAlpha, LayerWithoutAlphaIsLeftAlone) {
    TDABLayer layer = test::randomLayer(16, 16);
    const auto before = test::copyOf(layer);
    // The map has edge labels in its right half, so there would be work to do if the layer had an
    // alpha plane.
    layer.ExtractAlpha(labelMap(16, 16, [](int x, int) { return x < 8 ? 0 : 128; }), 50, 50);
    EXPECT_TRUE(test::sameLayer(layer, *before));
}

TEST(CutoutSearch, NearestSampleMatchesThePlainSearch) {
    TRandom random(11);
    for (int round = 0; round < 200; ++round) {
        // The column list is filled in ascending y and the row list in ascending x, with gaps,
        // since a position is taken about one time in four. Count is kept by hand and must rise
        // with every item pushed.
        detail::AofPixel column, row;
        for (int y = 0; y < 40; ++y)
            if (random.nextInt(4) == 0) column.Items.push_back({int(random.nextInt(40)), y}), ++column.Count;
        for (int x = 0; x < 40; ++x)
            if (random.nextInt(4) == 0) row.Items.push_back({x, int(random.nextInt(40))}), ++row.Count;
        const int x = int(random.nextInt(40)), y = int(random.nextInt(40));
        // The bounds run from 0 to 44, so some rounds allow no distance at all and others reach
        // past the 40 positions.
        const int columnBound = int(random.nextInt(45)), rowBound = int(random.nextInt(45));
        ASSERT_EQ(detail::nearestSample(column, row, x, y, columnBound, rowBound),
                  detail::nearestSamplePlain(column, row, x, y, columnBound, rowBound))
            << "round " << round;
    }
}

TEST(CutoutSearch, DiscSearchMatchesThePlainSearch) {
    TRandom random(12);
    for (int r : {0, 1, 2, 3, 5, 8}) {
        TPixelArray alpha(23, 17);
        // About one pixel in 40 gets a value from 0 to 192 and the rest stay 255, so both answers
        // occur. An array full of low values would make nearly every disc a hit and hide errors in
        // its outline.
        for (size_t i = 0; i < alpha.size(); ++i)
            alpha.data()[i] = random.nextInt(40) == 0 ? uint8_t(random.nextInt(193)) : 255;
        // The search is built once per radius and then asked about every pixel, including those
        // near the border, where the disc hangs over the edge of the array.
        const detail::TLowAlphaDisc disc(alpha, r);
        for (int x = 0; x < 23; ++x)
            for (int y = 0; y < 17; ++y)
                ASSERT_EQ(disc.Contains(x, y), detail::lowAlphaInDiscPlain(alpha, x, y, r))
                    << "r " << r << " at " << x << "," << y;
    }
}

TEST(BlendHairEdge, KeepsLumaWithoutDarkeningAndLeavesTheOutsideAlone) {
    TDABLayer layer = test::randomLayer(40, 30);
    layer.CreateAlpha();
    // Alpha is 0 left of column 12, climbs by 20 a column from 40 at column 12 to 180 at column
    // 19, and is 255 from there on. The label 64 reaches to column 23, so the band also holds
    // fully opaque pixels.
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 30; ++y)
            layer.Alpha->Column(x)[y] = uint8_t(x < 12 ? 0 : (x < 20 ? 40 + 20 * (x - 12) : 255));
    const TDABSelect map = labelMap(40, 30, [](int x, int) { return x < 12 ? 0 : (x < 24 ? 64 : 255); });
    const TDABLayer background = test::solidLayer(40, 30, 20, 200, 40);
    // The copy must be taken before the blend, as it serves both as an input and as the colours to
    // compare with afterwards.
    const auto reference = test::copyOf(layer);
    layer.BlendHairEdge(background, *reference, map, 4, false);
    int changed = 0;
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 30; ++y) {
            const uint32_t before = reference->GetColorAt(x, y, 0), after = layer.GetColorAt(x, y, 0);
            if (x < 12) {
                ASSERT_EQ(after, before) << x << "," << y;
            }
            changed += after != before;
            const auto luma = [](uint32_t c) {
                // Colours are packed with red in the lowest byte, then green, then blue.
                return 0.299 * (c & 255) + 0.587 * ((c >> 8) & 255) + 0.114 * ((c >> 16) & 255);
            };
            // The tolerance of one level leaves room for channels being stored as whole bytes.
            ASSERT_NEAR(luma(after), luma(before), 1.0) << x << "," << y;
        }
    // Without this check, a blend that did nothing would pass every comparison above.
    EXPECT_GT(changed, 0);
}

TEST(AverageLabelColor, MeanOfAUniformRegionIsExact) {
    // The region touches the right and bottom edges, where a rounded position would
    // fall one pixel past the layer.
    TDABLayer layer = test::randomLayer(30, 20);
    for (int x = 25; x < 30; ++x)
        for (int y = 14; y < 20; ++y)
            layer.R.Column(x)[y] = 100, layer.G.Column(x)[y] = 150, layer.B.Column(x)[y] = 200;
    const TDABSelect map = labelMap(30, 20, [](int x, int y) { return x >= 25 && y >= 14 ? 64 : 0; });
    randomGenerator().seed(9);
    // All 30 pixels of the region share one colour, so the mean is exact whichever of them are
    // read. A single pixel read from the random surroundings would show up in the result.
    EXPECT_EQ(layer.AverageLabelColor(map, 64), 100u | 150u << 8 | 200u << 16);
}

TEST(AverageLabelColor, MissingLabelGivesTheCentrePixel) {
    const TDABLayer layer = test::randomLayer(30, 20);
    // The new selection holds no label 128, so there is nothing to average, and the result is the
    // pixel at (30 / 2, 20 / 2) = (15, 10).
    EXPECT_EQ(layer.AverageLabelColor(TDABSelect(30, 20, false), 128), layer.GetColorAt(15, 10, 0));
}

} // namespace
} // namespace tessel
