/*
 * Checks the tone and colour corrections of a layer on small images whose results can be worked
 * out by hand. A test builds a flat or random layer, lets the layer correct itself in place and
 * reads pixels back through P, so a state needed for comparison is copied before the call. The
 * curve table and the zone weights come first, then the colour balance that applies such weights,
 * the automatic levels, the hue and saturation changes and the measured luminance range.
 * Tolerances appear where rounding to whole levels can only come near the wanted value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "imaging/ColorBalance.h"
#include "imaging/MonotoneCubic.h"
#include "imaging/dabElement.h"
#include "imaging/tests/LayerTestUtil.h"

namespace tessel {
namespace {

using test::copyOf;
using test::P;
using test::randomLayer;
using test::sameLayer;
using test::solidLayer;
using TZoneShifts = TDABLayer::TZoneShifts;

constexpr TZoneShifts kNone{0, 0, 0, 0};

TEST(MonotoneCubic, PassesThroughItsPointsWithoutOvershoot) {
    // The X values serve below as indices into the table, so they must be whole numbers smaller
    // than its size. The equal pair at 10 and 20 is where an ordinary cubic spline would swing
    // above 1.
    const std::vector<TCurvePoint> points{{0, 0}, {10, 1}, {20, 1}, {30, 0.2}};
    const std::vector<double> table = MonotoneCubicTable(points, 41);
    for (const TCurvePoint& p : points)
        EXPECT_DOUBLE_EQ(table[size_t(p.X)], p.Y);
    for (int x = 10; x <= 20; ++x)
        EXPECT_DOUBLE_EQ(table[size_t(x)], 1.0); // flat between equal values
    for (int x = 0; x < 10; ++x)
        EXPECT_LE(table[size_t(x)], table[size_t(x) + 1]);
    EXPECT_DOUBLE_EQ(table[40], 0.2); // beyond the last point
    EXPECT_THROW(MonotoneCubicTable({{0, 0}}, 4), std::invalid_argument);
}

TEST(ColorBalance, ZoneWeightsFollowTheirCurves) {
    // The first argument picks the zone, the second is the level. A weight may exceed 1, so a
    // shift can come out larger than it was set: 20 becomes 21 at level 128.
    EXPECT_DOUBLE_EQ(TDABLayer::ColorBalanceWeight(1, 128), 1.045);
    EXPECT_DOUBLE_EQ(TDABLayer::ColorBalanceWeight(2, 255), 0.0);
    EXPECT_DOUBLE_EQ(TDABLayer::ColorBalanceWeight(3, 16), 0.409);
    EXPECT_DOUBLE_EQ(TDABLayer::ColorBalanceWeight(0, 24), 0.0);
    EXPECT_NEAR(TDABLayer::ColorBalanceWeight(0, 115), 1 - std::exp(-2.0), 1e-12);
    EXPECT_NEAR(TDABLayer::ColorBalanceWeight(1, 138), 1.05, 0.01); // near the highlight peak
    EXPECT_NEAR(TDABLayer::ColorBalanceWeight(3, 76), 0.99, 0.01);  // near the shadow peak
}

TEST(ColorBalance, NeutralSettingsChangeNothingAndBrightnessAddsClamped) {
    TDABLayer layer = randomLayer(16, 9);
    auto before = copyOf(layer);
    layer.ApplyColorBalance(kNone, kNone, kNone, 0, 0, 0, 128, 0, false, false);
    EXPECT_TRUE(sameLayer(layer, *before));

    TDABLayer bright = solidLayer(2, 1, 10, 250, 128);
    // 250 + 20 = 270 is cut to 255, while 10 and 128 have room and become 30 and 148.
    bright.ApplyColorBalance(kNone, kNone, kNone, 0, 0, 0, 128, 20, false, false);
    EXPECT_EQ(P(bright.R, 0, 0), 30);
    EXPECT_EQ(P(bright.G, 0, 0), 255);
    EXPECT_EQ(P(bright.B, 1, 0), 148);
}

TEST(ColorBalance, CyanHighlightsRaiseGreenAndBlueAndLowerThemInTheShadows) {
    TDABLayer layer = solidLayer(1, 1, 128, 128, 128);
    // Only the second of the four shifts is set. 20 × 1.045 = 20.9 rounds to 21 and −2 × 0.867 =
    // −1.73 to −2, which gives 128 + 21 − 2 = 147.
    layer.ApplyColorBalance({0, -20, 0, 0}, kNone, kNone, 0, 0, 0, 128, 0, false, false);
    // 128 + Round(20 × 1.045) + Round(−2 × 0.867): the highlight shift with a ninth in the shadows.
    EXPECT_EQ(P(layer.R, 0, 0), 128);
    EXPECT_EQ(P(layer.G, 0, 0), 147);
    EXPECT_EQ(P(layer.B, 0, 0), 147);

    TDABLayer dark = solidLayer(1, 1, 32, 32, 32);
    // The highlight weight has dropped from 1.045 at level 128 to 0.624 here, so the same setting
    // moves a dark pixel less: 12.48 rounds to 12, −1.61 to −2, and 32 becomes 42.
    dark.ApplyColorBalance({0, -20, 0, 0}, kNone, kNone, 0, 0, 0, 128, 0, false, false);
    // 32 + Round(20 × 0.624) + Round(−2 × 0.807)
    EXPECT_EQ(P(dark.G, 0, 0), 32 + 12 - 2);
    EXPECT_EQ(P(dark.R, 0, 0), 32);
}

TEST(ColorBalance, PickedShiftSaturatesInsteadOfWrapping) {
    // 120 plus a picked share of about 40 per zone would wrap to a negative shift.
    TDABLayer picked = solidLayer(1, 1, 100, 100, 100);
    // 120 + 40 = 160 would read as −96 in a signed byte. The sum has to stop at 127, so the result
    // must equal that of a plain shift of 127 in the four zones.
    picked.ApplyColorBalance({120, 120, 120, 120}, kNone, kNone, 127, 0, 0, 128, 0, false, false);
    TDABLayer saturated = solidLayer(1, 1, 100, 100, 100);
    saturated.ApplyColorBalance({127, 127, 127, 127}, kNone, kNone, 0, 0, 0, 128, 0, false, false);
    EXPECT_TRUE(sameLayer(picked, saturated));
    // Two layers gone wrong in the same way would still match, so red must also have risen.
    EXPECT_GT(P(picked.R, 0, 0), 100);
}

// The tables a peer can take: without the luminosity kept and without brightness the
// balance is each channel through its table.
TEST(ColorBalance, TablesAreTheBalanceOfEachChannel) {
    const TDABLayer::TZoneShifts cr{10, 20, 5, -5}, mg{0, -10, 5, 0}, yb{-5, 0, 10, 5};
    TDABLayer ramp(256, 1);
    for (int v = 0; v < 256; ++v) {
        ramp.R.SetPixel(v, 0, v);
        ramp.G.SetPixel(v, 0, 255 - v);
        // 7 shares no factor with 256, so blue also takes each level exactly once, in another
        // order than red and green. A channel that depended on its neighbours would not fit a
        // table indexed by its own level.
        ramp.B.SetPixel(v, 0, (v * 7) % 256);
    }
    const auto before = copyOf(ramp);
    ramp.ApplyColorBalance(cr, mg, yb, 12, -4, 3, 140, 0, false, false);
    // The tables take the settings of the call above except brightness, for which they have no
    // argument; that is why the balance runs with brightness 0.
    const auto t = ColorBalanceTables(cr, mg, yb, 12, -4, 3, 140, false);
    for (int x = 0; x < 256; ++x) {
        const int r = P(before->R, x, 0), g = P(before->G, x, 0), b = P(before->B, x, 0);
        // A table holds shifts, not finished levels: the old level is both the index and the value
        // the shift is added to, and the sum is clamped last.
        ASSERT_EQ(P(ramp.R, x, 0), std::clamp(r + t.R[size_t(r)], 0, 255)) << x;
        ASSERT_EQ(P(ramp.G, x, 0), std::clamp(g + t.G[size_t(g)], 0, 255)) << x;
        ASSERT_EQ(P(ramp.B, x, 0), std::clamp(b + t.B[size_t(b)], 0, 255)) << x;
    }
    // Keeping the luminosity shares the shifts out differently.
    const auto kept = ColorBalanceTables(cr, mg, yb, 12, -4, 3, 140, true);
    EXPECT_NE(kept.R, t.R);
}

TEST(ColorBalance, PreserveLuminosityKeepsBlackAndPullsTowardTheOldLuminance) {
    TDABLayer layer = solidLayer(2, 1, 0, 0, 0);
    layer.R.SetPixel(1, 0, 250);
    layer.G.SetPixel(1, 0, 200);
    layer.B.SetPixel(1, 0, 200);
    layer.ApplyColorBalance({100, 100, 100, 100}, kNone, kNone, 0, 0, 0, 128, 0, true, false);
    EXPECT_EQ(P(layer.R, 0, 0), 0);
    EXPECT_EQ(P(layer.G, 0, 0), 0);
    EXPECT_EQ(P(layer.R, 1, 0), 255); // the largest channel ends at the top
    // The old luminance is 74.75 + 117.4 + 22.8 = 214.95. With red at 255 giving 76.2, green and
    // blue must sink to about 198 to keep it, hence the check that green ends below 200.
    const double y = 0.299 * P(layer.R, 1, 0) + 0.587 * P(layer.G, 1, 0) + 0.114 * P(layer.B, 1, 0);
    EXPECT_NEAR(y, 0.299 * 250 + 0.587 * 200 + 0.114 * 200, 1.0);
    EXPECT_LT(P(layer.G, 1, 0), 200);
}

TEST(AutoLevels, StretchesTheBandAboveTheThreshold) {
    TDABLayer layer = solidLayer(100, 100, 100, 100, 100);
    for (int x = 50; x < 100; ++x)
        for (auto* plane : {&layer.R, &layer.G, &layer.B})
            std::fill(plane->Column(x), plane->Column(x) + 100, uint8_t(150));
    for (int x = 0; x < 4; ++x) // 12 counts, at most 0.05 % of 30000: ignored
        for (auto* plane : {&layer.R, &layer.G, &layer.B})
            plane->SetPixel(x, 0, 20);
    // 100 and 150 are the outermost levels that count, and the end points lie one level outside
    // them, at 99 and 151, hence the span of 52. The ignored 20 lies below the black point and
    // ends at 0.
    layer.AutoLevels();                 // no selection attached: the whole layer
    EXPECT_EQ(P(layer.R, 10, 10), 5);   // Round(1 / 52 × 255)
    EXPECT_EQ(P(layer.B, 60, 10), 250); // Round(51 / 52 × 255)
    EXPECT_EQ(P(layer.G, 0, 0), 0);

    TDABLayer grey = solidLayer(10, 10, 100, 100, 100);
    grey.AutoLevels(); // black point 99, white point 101
    // The end points one level to each side leave a flat layer a span of 2 instead of 0: 1 / 2 ×
    // 255 = 127.5, rounded to 128.
    EXPECT_EQ(P(grey.G, 3, 3), 128);
}

TEST(AutoLevels, AValueCountsFromJustAboveTheThreshold) {
    // 10000 pixels give 30000 channel counts between 1 and 254, and a threshold of 15:
    // five dark pixels (15 counts) are ignored, six (18) set the black point.
    struct Case {
        int DarkPixels, Mid; // Mid: what 100 becomes
    };
    for (const Case c : {Case{5, 5}, Case{6, 156}}) {
        TDABLayer layer = solidLayer(100, 100, 100, 100, 100);
        for (int x = 50; x < 100; ++x)
            for (auto* plane : {&layer.R, &layer.G, &layer.B})
                std::fill(plane->Column(x), plane->Column(x) + 100, uint8_t(150));
        // The three channels are counted together, so each grey pixel adds 3: five pixels land
        // exactly on the threshold and the sixth is the first to pass it.
        for (int x = 0; x < c.DarkPixels; ++x)
            for (auto* plane : {&layer.R, &layer.G, &layer.B})
                plane->SetPixel(x, 0, 20);
        layer.AutoLevels();
        // Black point 99 or 19, white point 151: 100 becomes Round(1 / 52 × 255) or
        // Round(81 / 132 × 255), 150 Round(51 / 52 × 255) or Round(131 / 132 × 255).
        EXPECT_EQ(P(layer.G, 10, 10), c.Mid) << c.DarkPixels << " dark pixels";
        EXPECT_EQ(P(layer.G, 60, 10), c.DarkPixels == 5 ? 250 : 253) << c.DarkPixels << " dark pixels";
    }
}

TEST(HueSaturationShift, HueTurnsRedToCyanAndFullDesaturationGivesGrey) {
    TDABLayer red = solidLayer(1, 1, 255, 0, 0);
    red.AdjustHSL(180, 0, 0, false);
    EXPECT_EQ(P(red.R, 0, 0), 0);
    EXPECT_EQ(P(red.G, 0, 0), 255);
    EXPECT_EQ(P(red.B, 0, 0), 255);

    TDABLayer layer = randomLayer(8, 8);
    // −240 takes away the whole saturation, whatever colour a pixel had, so the three channels
    // must meet exactly.
    layer.AdjustHSL(0, -240, 0, false);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
            EXPECT_EQ(P(layer.R, x, y), P(layer.G, x, y));
            EXPECT_EQ(P(layer.G, x, y), P(layer.B, x, y));
        }
    TDABLayer turned = solidLayer(1, 1, 255, 0, 0);
    // 1260 degrees must act as 180 does, so the hue has to be brought back into one turn.
    turned.AdjustHSL(3 * 360 + 180, 0, 0, false); // several turns
    EXPECT_EQ(P(turned.G, 0, 0), 255);
}

TEST(Colorize, SetsHueAndSaturationAndKeepsLightness) {
    TDABLayer layer = solidLayer(1, 1, 128, 128, 128);
    // Lightness is 128 / 255 = 0.502. At full saturation the largest channel reaches 1 and the
    // smallest is 2 × 0.502 − 1 = 1 / 255, which is why green and blue end at 1 and not at 0.
    layer.Colorize(0, 100, 0);
    EXPECT_EQ(P(layer.R, 0, 0), 255);
    EXPECT_EQ(P(layer.G, 0, 0), 1);
    EXPECT_EQ(P(layer.B, 0, 0), 1);
}

TEST(TintKeepLuma, RecoloursAtTheOwnLuminance) {
    TDABLayer layer = solidLayer(2, 1, 90, 140, 60);
    layer.R.SetPixel(1, 0, 200);
    const double y0 = 0.299 * 90 + 0.587 * 140 + 0.114 * 60;
    layer.TintKeepLuma(0, 60, 0);
    const double y1 = 0.299 * P(layer.R, 0, 0) + 0.587 * P(layer.G, 0, 0) + 0.114 * P(layer.B, 0, 0);
    // The luminance to keep is 26.91 + 82.18 + 6.84 = 115.93; channels of whole levels can only
    // come close to it.
    EXPECT_NEAR(y1, y0, 1.0);
    EXPECT_GT(P(layer.R, 0, 0), P(layer.G, 0, 0));
    EXPECT_EQ(P(layer.G, 0, 0), P(layer.B, 0, 0)); // red tint: green and blue alike
}

TEST(DesaturateHueRange, WrapsAcrossZeroAndRefusesTooWideARangeWhenChecking) {
    // Hues about 0.99, 0.05 and 0.5.
    TDABLayer layer = solidLayer(3, 1, 0, 0, 0);
    layer.R = test::planeOf({{255, 255, 0}});
    layer.G = test::planeOf({{0, 77, 255}});
    layer.B = test::planeOf({{15, 0, 255}});
    auto before = copyOf(layer);
    // With 0.02 as the middle of a band 0.1 wide, the core runs from −0.03 to 0.07. Hue 0.99
    // counts as −0.01 and lies inside, as 0.05 does, while cyan at 0.5 is far away and keeps its
    // colour.
    layer.DesaturateHueRange(false, 0.02, 0.1, 0.05, -1.0, true);
    EXPECT_EQ(P(layer.R, 0, 0), P(layer.G, 0, 0));
    EXPECT_EQ(P(layer.R, 1, 0), P(layer.B, 1, 0));
    EXPECT_EQ(P(layer.R, 2, 0), 0);
    EXPECT_EQ(P(layer.G, 2, 0), 255);

    TDABLayer refused = randomLayer(4, 4);
    auto untouched = copyOf(refused);
    try {
        // 0.6 + 2 × 0.2 is exactly 1, so the limit itself is already refused.
        refused.DesaturateHueRange(false, 0.5, 0.6, 0.2, -1, true);
        ADD_FAILURE() << "a band of a whole turn was taken";
    } catch (const std::invalid_argument& Error) {
        // The message is compared character by character, so rewording it where it is thrown
        // breaks this test.
        EXPECT_STREQ(Error.what(), "range of hue is too large, (Huewidth+2*fuzzyWidth must less than 1");
    }
    // The refusal has to come before the first pixel is written.
    EXPECT_TRUE(sameLayer(refused, *untouched));
    // Not a number: refused even unchecked.
    EXPECT_THROW(refused.DesaturateHueRange(false, 0.5, std::nan(""), 0.2, -1, false), std::invalid_argument);
    EXPECT_THROW(refused.DesaturateHueRange(false, 0.5, 0.1, HUGE_VAL, -1, false), std::invalid_argument);
    EXPECT_TRUE(sameLayer(refused, *untouched));
}

// Unchecked, a band of a whole turn or more is used as given: every hue lies in it, the
// shoulders' weights included, and nothing is read or written outside the layer.
TEST(DesaturateHueRange, UncheckedTakesABandOfAWholeTurnOrMore) {
    // Width plus both shoulders comes to 1.2, 1.0 and 4.0 turns.
    for (const auto [Width, Fuzziness] : {std::pair{0.6, 0.3}, std::pair{1.0, 0.0}, std::pair{3.0, 0.5}}) {
        TDABLayer layer = solidLayer(3, 1, 0, 0, 0);
        layer.R = test::planeOf({{255, 0, 0}});
        layer.G = test::planeOf({{0, 255, 0}});
        layer.B = test::planeOf({{0, 0, 255}});
        layer.DesaturateHueRange(false, 0.5, Width, Fuzziness, -1.0, false);
        for (int x = 0; x < 3; ++x) {
            const int Spread = std::max({P(layer.R, x, 0), P(layer.G, x, 0), P(layer.B, x, 0)}) -
                               std::min({P(layer.R, x, 0), P(layer.G, x, 0), P(layer.B, x, 0)});
            // A pure colour starts with a spread of 255, so a smaller one proves that the pixel
            // was reached. Zero would be too strict: in the first case red lies in a shoulder and
            // is only weakened.
            EXPECT_LT(Spread, 255) << Width << " " << Fuzziness << " pixel " << x;
        }
    }
}

TEST(MeasureLumaRange, FindsTheRangeInsideTheRegion) {
    TDABLayer layer = solidLayer(40, 40, 150, 150, 150);
    TDABSelect region(40, 40, false);
    region.SelectAll();
    layer.MeasureLumaRange(region);
    EXPECT_NEAR(layer.GetLumaLow(), 150, 1e-9);
    EXPECT_NEAR(layer.GetLumaHigh(), 150, 1e-9);

    TDABLayer dark = solidLayer(40, 40, 30, 30, 30);
    dark.MeasureLumaRange(region);
    // Here the low end comes out above the high end, so a reader of the range must not take low ≤
    // high for granted.
    EXPECT_EQ(dark.GetLumaLow(), 230.0);
    EXPECT_EQ(dark.GetLumaHigh(), 80.0);

    TDABSelect none(40, 40, false);
    // Values set beforehand show that measuring an empty region replaces an old range instead of
    // keeping it.
    layer.SetLumaRange(1, 2);
    layer.MeasureLumaRange(none);
    EXPECT_EQ(layer.GetLumaLow(), 230.0);
}

} // namespace
} // namespace tessel
