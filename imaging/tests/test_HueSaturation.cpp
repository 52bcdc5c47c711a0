/*
 * Checks THueSaturation, whose settings are turned into lookup tables for hue, lightness and
 * saturation, one row per range of hues, which ApplyToPlanes then runs over three byte planes in
 * place. Entry 0 of the settings is the master and reaches each row; an entry k above 0 feeds only
 * row k − 1. The tables are rebuilt by SetRange or RebuildTables, so the settings have to come
 * before ApplyToPlanes. Table contents are checked by direct reads, while the output planes are
 * compared with referencePixel, which takes the same tables but does the colour arithmetic one
 * pixel at a time. The reference therefore tests how the tables are applied, not what they hold.
 */
#include "imaging/HueSaturation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "PlaneTestUtil.h"
#include "platform/Parallel.h"

namespace tessel {
namespace {

TEST(HueSaturation, NeutralSettingsGiveIdentityTables) {
    THueSaturation hs;
    for (const auto* table : {&hs.HueTable, &hs.LightnessTable, &hs.SaturationTable})
        for (const auto& range : *table)
            for (int v : range)
                EXPECT_EQ(v, 0); // nothing built before the first SetRange
    // Even an all-zero setting triggers the build, and one call on the master fills the rows of
    // all the ranges.
    hs.SetRange(0, 0, 0, 0);
    for (int r = 0; r < THueSaturation::kRanges; ++r)
        for (int j = 0; j < 256; ++j) {
            ASSERT_EQ(hs.HueTable[size_t(r)][size_t(j)], j);
            ASSERT_EQ(hs.LightnessTable[size_t(r)][size_t(j)], j);
            ASSERT_EQ(hs.SaturationTable[size_t(r)][size_t(j)], j);
        }
    // Colours move only by the quantisation of H, S and L to 1/255: one hue step turns a
    // saturated colour by up to 6 levels.
    TChannel R = test::randomPlane(40, 30, 0, 0, 1), G = test::randomPlane(40, 30, 0, 0, 2),
             B = test::randomPlane(40, 30, 0, 0, 3);
    // ApplyToPlanes overwrites its arguments, so the input has to be copied first to have
    // something to compare with.
    const TChannel r0 = R, g0 = G, b0 = B;
    hs.ApplyToPlanes(R, G, B, 40, 30);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 30; ++y) {
            ASSERT_NEAR(R.Column(x)[y], r0.Column(x)[y], 6);
            ASSERT_NEAR(G.Column(x)[y], g0.Column(x)[y], 6);
            ASSERT_NEAR(B.Column(x)[y], b0.Column(x)[y], 6);
        }
}

TEST(HueSaturation, TablesFollowTheSettings) {
    THueSaturation hs;
    hs.SetRange(0, 180, 0, 0);
    // A turn is 255 steps, so 180 degrees is 127.5, cut to 127. Index 200 passes the end and comes
    // back by 255, to 72; index 100 in the next check stays inside at 227.
    EXPECT_EQ(hs.HueTable[0][200], 72); // 200 + 127 − 255
    EXPECT_EQ(hs.HueTable[3][100], 227);
    hs.SetRange(0, 0, 0, 100);
    EXPECT_EQ(hs.LightnessTable[0][0], 127);
    EXPECT_EQ(hs.LightnessTable[0][255], 255);
    // Positive lightness closes part of the distance to white: 155 × 127 / 255 is 77 in integers,
    // so 100 becomes 177. Black goes to 127 and white stays.
    EXPECT_EQ(hs.LightnessTable[0][100], 100 + 155 * 127 / 255);
    // A new call replaces the entry's values instead of adding to them: +100 and −100 summed would
    // give back the identity, not 128.
    hs.SetRange(0, 0, 0, -100);
    EXPECT_EQ(hs.LightnessTable[0][255], 128); // (−127 + 255) × 255 / 255
    hs.SetRange(0, 0, 100, 0);
    // Saturation +100 doubles the value, and the table caps it: 100 gives 200, but 200 would give
    // 400 and is held at 255.
    EXPECT_EQ(hs.SaturationTable[0][100], 200);
    EXPECT_EQ(hs.SaturationTable[0][200], 255);
    // A range entry adds to the master for its own range only.
    hs.SetRange(2, 0, -100, 0); // greens: 100 − 100 = no change
    // Entry 2 is stored in row 1, where it cancels the master; row 0 still shows the master alone.
    EXPECT_EQ(hs.SaturationTable[1][100], 100);
    EXPECT_EQ(hs.SaturationTable[0][100], 200);
    hs.ResetRange(0);
    EXPECT_EQ(hs.SaturationTable[0][100], 200); // not rebuilt until the next SetRange
    hs.RebuildTables();
    // With the master cleared, row 0 is the identity again, while row 1 keeps its own −100 and
    // drops to 0.
    EXPECT_EQ(hs.SaturationTable[0][100], 100);
    EXPECT_EQ(hs.SaturationTable[1][100], 0);
}

// The bytes ApplyToPlanes gives (r, g, b), one pixel at a time in doubles.
std::array<int, 3> referencePixel(const THueSaturation& hs, int r, int g, int b) {
    double h, s, l, nr, ng, nb;
    RGBToHSL(r / 255.0, g / 255.0, b / 255.0, h, s, l);
    // H, S and L are rounded to whole steps before the lookup, since each is a table index;
    // nearbyint takes exact halves to the even neighbour in the default rounding mode.
    const int hi = int(std::nearbyint(h * 255)), si = int(std::nearbyint(s * 255)),
              li = int(std::nearbyint(l * 255));
    // The bounds are written out here instead of calling RangeOfHue, so a wrong bound there cannot
    // cancel itself out in the comparison. Hues above 233 return to range 0 because the reds lie
    // on both sides of the hue origin.
    const int range = hi <= 20    ? 0
                      : hi <= 63  ? 1
                      : hi <= 105 ? 2
                      : hi <= 148 ? 3
                      : hi <= 191 ? 4
                      : hi <= 233 ? 5
                                  : 0;
    // An entry outside 0..255 wraps by 255, not 256, because steps 0 and 255 are the same hue: 300
    // becomes 45. The second + 255 is for negative entries, whose remainder in C++ is negative:
    // −300 gives −45, then 210. An entry of exactly 255 is left alone.
    const int n = hs.HueTable[size_t(range)][size_t(hi)];
    HSLToRGB((n >= 0 && n <= 255 ? n : ((n % 255) + 255) % 255) / 255.0,
             hs.SaturationTable[size_t(range)][size_t(si)] / 255.0,
             hs.LightnessTable[size_t(range)][size_t(li)] / 255.0, nr, ng, nb);
    return {int(std::nearbyint(nr * 255)), int(std::nearbyint(ng * 255)), int(std::nearbyint(nb * 255))};
}

TEST(HueSaturation, ApplyMatchesAPixelByPixelReference) {
    THueSaturation hs;
    // The master and two entries overlap: reds in row 0 get 20 − 40 = −20 degrees, row 4 gets 20 +
    // 90 = 110, and the other rows get the master alone.
    hs.SetRange(0, 20, 15, -10);
    hs.SetRange(1, -40, 30, 5);
    hs.SetRange(5, 90, -60, 20);
    TChannel R = test::randomPlane(30, 20, 0, 0, 4), G = test::randomPlane(30, 20, 0, 0, 5),
             B = test::randomPlane(30, 20, 0, 0, 6);
    const TChannel r0 = R, g0 = G, b0 = B;
    hs.ApplyToPlanes(R, G, B, 30, 20);
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 20; ++y) {
            const auto expected = referencePixel(hs, r0.Column(x)[y], g0.Column(x)[y], b0.Column(x)[y]);
            ASSERT_EQ(R.Column(x)[y], expected[0]);
            ASSERT_EQ(G.Column(x)[y], expected[1]);
            ASSERT_EQ(B.Column(x)[y], expected[2]);
        }
}

// Every one of the 2^24 colours, under settings across the ranges: the master alone, the
// extremes, ranges of their own, hue shifts beyond a turn. Odd plane sizes leave short runs.
TEST(HueSaturation, EveryColourMatchesTheReference) {
    // The arguments of one SetRange call, in order.
    struct TEntry {
        int index;
        double hue, saturation, lightness;
    };
    // Each inner list is one set of calls on a new object. In the last, row 1 adds up to 500 − 900
    // = −400 degrees, more than a full turn backwards, so adding one turn would not bring it into
    // range.
    const std::vector<std::vector<TEntry>> settings = {
        {{0, 0, 0, 0}},
        {{0, 0, 20, 0}},
        {{0, 180, -100, 100}},
        {{0, -180, 100, -100}, {3, 45, 30, -20}},
        {{0, 20, 15, -10},
         {1, -40, 30, 5},
         {2, 33, -7, 12},
         {4, 170, 60, -45},
         {5, 90, -60, 20},
         {6, -5, 0, 9}},
        {{0, 500, 10, 10}, {2, -900, -20, 0}},
    };
    constexpr int kW = 4099, kH = 4093; // 16,777,207 pixels: the colours and then a few again
    TChannel R(kW, kH), G(kW, kH), B(kW, kH);
    // Numbers the pixels down the columns, so each holds a different colour: x = 1, y = 0 is 4093,
    // or 0x000FFD, which splits into red 0, green 15 and blue 253.
    const auto colourAt = [](int x, int y) { return (int64_t(x) * kH + y) & 0xFFFFFF; };
    for (int x = 0; x < kW; ++x)
        for (int y = 0; y < kH; ++y) {
            const int64_t c = colourAt(x, y);
            R.Column(x)[y] = uint8_t(c >> 16), G.Column(x)[y] = uint8_t(c >> 8), B.Column(x)[y] = uint8_t(c);
        }
    // The colours the planes miss (the last 9 of the 2^24) in a plane of their own.
    TChannel r9(1, 9), g9(1, 9), b9(1, 9);
    for (int y = 0; y < 9; ++y) {
        // Continues the numbering where the large planes stop, at 2^24 − 9; y = 8 reaches
        // 0xFFFFFF, which is white.
        const int64_t c = (int64_t(kW) * kH + y) & 0xFFFFFF;
        r9.Column(0)[y] = uint8_t(c >> 16), g9.Column(0)[y] = uint8_t(c >> 8), b9.Column(0)[y] = uint8_t(c);
    }
    for (size_t i = 0; i < settings.size(); ++i) {
        SCOPED_TRACE("settings " + std::to_string(i));
        // Built anew for each list, so no entry of the previous one stays in the tables.
        THueSaturation hs;
        for (const TEntry& e : settings[i])
            hs.SetRange(e.index, e.hue, e.saturation, e.lightness);
        for (auto [r, g, b, w, h] : {std::tuple{&R, &G, &B, kW, kH}, std::tuple{&r9, &g9, &b9, 1, 9}}) {
            // Works on copies, because the source colours are needed again by the reference and by
            // the next settings.
            TChannel nr = *r, ng = *g, nb = *b;
            hs.ApplyToPlanes(nr, ng, nb, w, h);
            // The first row of each column that differs from the reference, or -1.
            std::vector<int> firstWrong(size_t(w), -1);
            // Each call writes only its own column's element of firstWrong, so the workers need no
            // lock. A column stops at its first mismatch.
            parallelFor(size_t(w), [&](size_t x) {
                for (int y = 0; y < h && firstWrong[x] < 0; ++y) {
                    const int c = int(x);
                    const auto expected =
                        referencePixel(hs, r->Column(c)[y], g->Column(c)[y], b->Column(c)[y]);
                    if (nr.Column(c)[y] != expected[0] || ng.Column(c)[y] != expected[1] ||
                        nb.Column(c)[y] != expected[2])
                        firstWrong[x] = y;
                }
            });
            const auto wrong =
                std::find_if(firstWrong.begin(), firstWrong.end(), [](int y) { return y >= 0; });
            if (wrong == firstWrong.end()) continue;
            const int x = int(wrong - firstWrong.begin()), y = *wrong;
            const auto expected = referencePixel(hs, r->Column(x)[y], g->Column(x)[y], b->Column(x)[y]);
            // Reports one colour per pair of planes, not up to millions, and does not end the
            // test, so the remaining settings still run.
            ADD_FAILURE() << "colour " << int(r->Column(x)[y]) << ", " << int(g->Column(x)[y]) << ", "
                          << int(b->Column(x)[y]) << " gives " << int(nr.Column(x)[y]) << ", "
                          << int(ng.Column(x)[y]) << ", " << int(nb.Column(x)[y]) << ", expected "
                          << expected[0] << ", " << expected[1] << ", " << expected[2];
        }
    }
}

TEST(HueSaturation, RangesOfHues) {
    // Tests both ends of each range, so a bound moved by one step fails.
    for (auto [hue, range] : {std::pair{0, 0},
                              {20, 0},
                              {21, 1},
                              {63, 1},
                              {64, 2},
                              {105, 2},
                              {106, 3},
                              {148, 3},
                              {149, 4},
                              {191, 4},
                              {192, 5},
                              {233, 5},
                              {234, 0},
                              {255, 0}})
        EXPECT_EQ(THueSaturation::RangeOfHue(hue), range) << hue;
}

TEST(HueSaturation, DesaturateAndShiftPixels) {
    TChannel R(3, 1), G(3, 1), B(3, 1);
    // The hues fall on steps 0, 95 and 170, that is in rows 0, 2 and 4, so an entry for one row
    // leaves the other two pixels alone.
    const uint8_t colours[3][3] = {{200, 40, 40}, {30, 160, 60}, {90, 90, 240}};
    for (int x = 0; x < 3; ++x)
        R.Column(x)[0] = colours[x][0], G.Column(x)[0] = colours[x][1], B.Column(x)[0] = colours[x][2];
    THueSaturation grey;
    grey.SetRange(0, 0, -100, 0);
    TChannel r = R, g = G, b = B;
    grey.ApplyToPlanes(r, g, b, 3, 1);
    for (int x = 0; x < 3; ++x) {
        double h, s, l;
        ByteRGBToHSL(colours[x][0], colours[x][1], colours[x][2], h, s, l);
        // Without saturation the three channels equal the lightness, which was rounded to a step
        // for the lookup. The pixels become 120, 95 and 165, half the sum of their largest and
        // smallest channels.
        const int expected = int(std::nearbyint(std::nearbyint(l * 255) / 255 * 255));
        EXPECT_EQ(r.Column(x)[0], expected);
        EXPECT_EQ(g.Column(x)[0], expected);
        EXPECT_EQ(b.Column(x)[0], expected);
    }
    // Only the reds range: the red pixel turns, the others stay within quantisation.
    THueSaturation reds;
    // 120 degrees is exactly 85 steps, so hue step 0 moves to pure green.
    reds.SetRange(1, 120, 0, 0);
    // Restores the colours, which the grey call has overwritten.
    r = R, g = G, b = B;
    reds.ApplyToPlanes(r, g, b, 3, 1);
    EXPECT_GT(g.Column(0)[0], r.Column(0)[0]); // red became green
    EXPECT_NEAR(g.Column(1)[0], 160, 2);
    EXPECT_NEAR(b.Column(2)[0], 240, 2);
    // Sizes beyond the planes are limited to them.
    reds.ApplyToPlanes(r, g, b, 100, 100);
}

} // namespace
} // namespace tessel
