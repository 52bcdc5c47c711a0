#include "imaging/HueSaturation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "PlaneTestUtil.h"

namespace tessel {
namespace {

TEST(HueSaturation, NeutralSettingsGiveIdentityTables) {
    THueSaturation hs;
    for (const auto* table : {&hs.HueTable, &hs.LightnessTable, &hs.SaturationTable})
        for (const auto& range : *table)
            for (int v : range)
                EXPECT_EQ(v, 0); // nothing built before the first SetRange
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
    EXPECT_EQ(hs.HueTable[0][200], 72); // 200 + 127 − 255
    EXPECT_EQ(hs.HueTable[3][100], 227);
    hs.SetRange(0, 0, 0, 100);
    EXPECT_EQ(hs.LightnessTable[0][0], 127);
    EXPECT_EQ(hs.LightnessTable[0][255], 255);
    EXPECT_EQ(hs.LightnessTable[0][100], 100 + 155 * 127 / 255);
    hs.SetRange(0, 0, 0, -100);
    EXPECT_EQ(hs.LightnessTable[0][255], 128); // (−127 + 255) × 255 / 255
    hs.SetRange(0, 0, 100, 0);
    EXPECT_EQ(hs.SaturationTable[0][100], 200);
    EXPECT_EQ(hs.SaturationTable[0][200], 255);
    // A range entry adds to the master for its own range only.
    hs.SetRange(2, 0, -100, 0); // greens: 100 − 100 = no change
    EXPECT_EQ(hs.SaturationTable[1][100], 100);
    EXPECT_EQ(hs.SaturationTable[0][100], 200);
    hs.ResetRange(0);
    EXPECT_EQ(hs.SaturationTable[0][100], 200); // not rebuilt until the next SetRange
    hs.RebuildTables();
    EXPECT_EQ(hs.SaturationTable[0][100], 100);
    EXPECT_EQ(hs.SaturationTable[1][100], 0);
}

TEST(HueSaturation, ApplyMatchesAPixelByPixelReference) {
    THueSaturation hs;
    hs.SetRange(0, 20, 15, -10);
    hs.SetRange(1, -40, 30, 5);
    hs.SetRange(5, 90, -60, 20);
    TChannel R = test::randomPlane(30, 20, 0, 0, 4), G = test::randomPlane(30, 20, 0, 0, 5),
             B = test::randomPlane(30, 20, 0, 0, 6);
    const TChannel r0 = R, g0 = G, b0 = B;
    hs.ApplyToPlanes(R, G, B, 30, 20);
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 20; ++y) {
            double h, s, l, r, g, b;
            RGBToHSL(r0.Column(x)[y] / 255.0, g0.Column(x)[y] / 255.0, b0.Column(x)[y] / 255.0, h, s, l);
            const int hi = int(std::nearbyint(h * 255)), si = int(std::nearbyint(s * 255)),
                      li = int(std::nearbyint(l * 255));
            const int range = hi <= 20    ? 0
                              : hi <= 63  ? 1
                              : hi <= 105 ? 2
                              : hi <= 148 ? 3
                              : hi <= 191 ? 4
                              : hi <= 233 ? 5
                                          : 0;
            HSLToRGB(hs.HueTable[size_t(range)][size_t(hi)] / 255.0,
                     hs.SaturationTable[size_t(range)][size_t(si)] / 255.0,
                     hs.LightnessTable[size_t(range)][size_t(li)] / 255.0, r, g, b);
            ASSERT_EQ(R.Column(x)[y], int(std::nearbyint(r * 255)));
            ASSERT_EQ(G.Column(x)[y], int(std::nearbyint(g * 255)));
            ASSERT_EQ(B.Column(x)[y], int(std::nearbyint(b * 255)));
        }
}

TEST(HueSaturation, RangesOfHues) {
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
        const int expected = int(std::nearbyint(std::nearbyint(l * 255) / 255 * 255));
        EXPECT_EQ(r.Column(x)[0], expected);
        EXPECT_EQ(g.Column(x)[0], expected);
        EXPECT_EQ(b.Column(x)[0], expected);
    }
    // Only the reds range: the red pixel turns, the others stay within quantisation.
    THueSaturation reds;
    reds.SetRange(1, 120, 0, 0);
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
