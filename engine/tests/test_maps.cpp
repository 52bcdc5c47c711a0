// The control maps shared by the adjustment panels and dialogs: levels, contrast, slider
// clicks and square-law sliders, and the shadow/highlight tone points.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/levels_maps.h"
#include "engine/op_color.h"
#include "engine/op_tone.h"
#include "engine/slider_maps.h"

namespace tessel {
namespace {

// NaN fails every ordered comparison, so a plain range check can let it through. The inverse maps
// below must turn it into a valid position: 255 for gamma, the lowest position for the other
// sliders tested with it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A value typed into an edit and the slider position it gives; a slider position and the
// radius it shows.
struct TTyped {
    double Typed;
    int Position;
};
struct TShown {
    int Position;
    double Radius;
};

// Position 255 is neutral. Below it gamma is 1 + 2.034 x ((255 - p) / 210)^2, and above it the
// reciprocal of the same curve mirrored, so 45 and 465, both 210 steps away, give 3.034 and 1 /
// 3.034.
TEST(LevelsMaps, GammaSliderMapsBothWays) {
    struct {
        int Position;
        double Gamma;
    } const cases[] = {{255, 1.0},
                       {0, 1 + 2.034 * std::pow(255 / 210.0, 2)},
                       {510, 1 / (1 + 2.034 * std::pow(255 / 210.0, 2))},
                       {45, 3.034},
                       {465, 1 / 3.034}};
    for (const auto& c : cases)
        EXPECT_NEAR(GammaFromSlider(c.Position), c.Gamma, 1e-12) << c.Position;
    EXPECT_NEAR(GammaFromSlider(0), 4.0, 0.01);
    EXPECT_NEAR(GammaFromSlider(510), 0.25, 0.001);

    // The inverse takes the square root: gamma 2.5 gives 255 - 210 x sqrt(1.5 / 2.034) = 74.66, so
    // 75. Gammas beyond the ends of the curve, such as 0.2 and 5.0, stop at 510 and 0.
    struct {
        double Gamma;
        int Position;
    } const back[] = {{2.5, 75}, {1.0, 255}, {3.034, 45}, {0.5, 402}, {0.2, 510}, {5.0, 0}};
    for (const auto& c : back)
        EXPECT_EQ(SliderFromGamma(c.Gamma), c.Position) << c.Gamma;
    // Zero has no reciprocal to look up on the curve, so it falls back to the neutral position.
    EXPECT_EQ(SliderFromGamma(0), 255);
    EXPECT_EQ(SliderFromGamma(kNaN), 255);
    // Positions are whole numbers, so the round trip may be off by one step but no more.
    for (int p = 0; p <= GammaSliderMax; p += 15)
        EXPECT_NEAR(SliderFromGamma(GammaFromSlider(p)), p, 1) << p;
}

TEST(LevelsMaps, BlackAndWhitePointsStayTwoApart) {
    struct {
        int Black, White;
        bool Allowed;
    } const cases[] = {{0, 255, true},   {253, 255, true},  {254, 255, false}, {255, 255, false},
                       {100, 102, true}, {101, 102, false}, {200, 100, false}};
    for (const auto& c : cases) {
        // Each check takes its own point first and the opposite one second; both must agree on the
        // same pair, which is allowed when White - Black is at least 2.
        EXPECT_EQ(BlackPointAllowed(c.Black, c.White), c.Allowed) << c.Black << " " << c.White;
        EXPECT_EQ(WhitePointAllowed(c.White, c.Black), c.Allowed) << c.Black << " " << c.White;
    }
}

THistogram flat(int32_t Count) {
    THistogram h{};
    for (int v = 0; v < 256; ++v)
        h[size_t(v)] = Count;
    return h;
}

TEST(LevelsMaps, AutoLevelsFromHistograms) {
    // Fewer than 2,000 counts in levels 1..254: threshold 0, the points stay at the ends.
    const THistogram sparse = flat(7);
    for (const auto& p : ComputeAutoLevels(sparse, sparse, sparse)) {
        EXPECT_EQ(p.InLow, 0);
        EXPECT_EQ(p.InHigh, 255);
    }
    // Empty histograms must also leave the range whole.
    EXPECT_EQ(ComputeAutoLevels({}, {}, {})[0].InHigh, 255);

    // Red: 10,000 counts in level 128 only (threshold 5); green: counts between 40 and 200;
    // blue: a thin tail of 4s below the threshold that runs out after four thresholds' worth.
    THistogram red{}, green{}, blue{};
    red[128] = 10000;
    for (int v = 40; v <= 200; ++v)
        green[size_t(v)] = 100;
    // Blue's own 254 x 4 = 1,016 counts would give threshold 0 and leave its points at the ends,
    // so the expected 5 and 250 depend on the threshold of 5 that red gives.
    for (int v = 1; v <= 254; ++v)
        blue[size_t(v)] = 4;
    const auto points = ComputeAutoLevels(red, green, blue);
    // A point lies one level outside the first or last level that stops the scan, hence 127 and
    // 129 around the single level 128.
    EXPECT_EQ(points[0].InLow, 127);
    EXPECT_EQ(points[0].InHigh, 129);
    EXPECT_EQ(points[1].InLow, 39);
    EXPECT_EQ(points[1].InHigh, 201);
    // Sum reaches 20 after five more levels: k stops at 6 and at 249.
    EXPECT_EQ(points[2].InLow, 5);
    EXPECT_EQ(points[2].InHigh, 250);
    // Auto levels move the input points only; the output range stays full.
    for (const auto& p : points) {
        EXPECT_EQ(p.OutLow, 0);
        EXPECT_EQ(p.OutHigh, 255);
    }
}

// A positive contrast c narrows the input to c..255 - c, which steepens the tones; a negative one
// narrows the output by the same amount, which flattens them. The amount is held to 100 either
// way, so 120 acts as 100 and -128 as -100.
TEST(LevelsMaps, ContrastAsInputOrOutputRange) {
    struct {
        int Contrast;
        int InLow, InHigh, OutLow, OutHigh;
    } const cases[] = {{50, 50, 205, 0, 255},    {100, 100, 155, 0, 255}, {-50, 0, 255, 50, 205},
                       {-100, 0, 255, 100, 155}, {0, 0, 255, 0, 255},     {120, 100, 155, 0, 255},
                       {-128, 0, 255, 100, 155}};
    for (const auto& c : cases) {
        const TLevelsParams p = ContrastLevels(c.Contrast);
        EXPECT_EQ(p.Master.InLow, c.InLow) << c.Contrast;
        EXPECT_EQ(p.Master.InHigh, c.InHigh) << c.Contrast;
        EXPECT_EQ(p.Master.OutLow, c.OutLow) << c.Contrast;
        EXPECT_EQ(p.Master.OutHigh, c.OutHigh) << c.Contrast;
        // Contrast works through the master range alone, leaving gamma and the colour channels
        // neutral.
        EXPECT_EQ(p.Gamma, 1.0);
        EXPECT_EQ(p.Red.InLow, 0);
        EXPECT_EQ(p.Blue.OutHigh, 255);
    }
}

TEST(SliderMaps, ClickForms) {
    struct {
        int X, Track, Width, Min, Max, A, A1;
    } const cases[] = {{10, 10, 220, 0, 200, 0, 0},       {210, 10, 220, 0, 200, 200, 200},
                       {110, 10, 220, 28, 200, 100, 114}, {0, 10, 220, 28, 200, 28, 28},
                       {500, 10, 220, 1, 500, 500, 500},  {5, 10, 10, 0, 100, 0, 0}};
    for (const auto& c : cases) {
        const TSliderRange r{c.Min, c.Max};
        EXPECT_EQ(ClickPositionA(c.X, c.Track, c.Width, r), c.A) << c.X;
        EXPECT_EQ(ClickPositionA1(c.X, c.Track, c.Width, r), c.A1) << c.X;
    }
    // Form B: round((X x 255 - 1785) / (W - 18)) for 0..255, minus 255 for -255..255.
    struct {
        // A range 510 long doubles the scale: X = 137 at width 273 gives 130 x 2 - 255 = 5. Width
        // 18 makes the divisor zero and must still return a position.
        int X, Width, Min, Max, B;
    } const forms[] = {{7, 273, 0, 255, 0},       {140, 273, 0, 255, 133},  {280, 273, 0, 255, 255},
                       {7, 273, -255, 255, -255}, {137, 273, -255, 255, 5}, {140, 273, 0, 510, 266},
                       {0, 18, 0, 510, 0}};
    for (const auto& c : forms)
        EXPECT_EQ(ClickPositionB(c.X, c.Width, {c.Min, c.Max}), c.B) << c.X;
}

// Up to position 200 the amount is p / 2 + 1 in whole numbers; above it, 100 + 400 x ((p - 200) /
// 300)^2 with the fraction dropped, so 400 gives 277.78 and shows 277.
TEST(SliderMaps, UnsharpAmountTwoSegments) {
    struct {
        int Position, Shown;
    } const cases[] = {{1, 1},     {100, 51},  {199, 100}, {200, 101}, {201, 100},
                       {250, 111}, {300, 144}, {400, 277}, {500, 500}};
    for (const auto& c : cases)
        EXPECT_EQ(UnsharpAmountFromSlider(c.Position), c.Shown) << c.Position;
    // Typed values lose their fraction first: 100.9 counts as 100 and lands on 200, whereas 101 is
    // already on the curve at 200 + 300 x sqrt(1 / 400) = 215. The lowest position is 1, not 0.
    const TTyped typed[] = {{101, 215}, {50, 100}, {600, 500},   {300, 412},
                            {0, 1},     {-3, 1},   {100.9, 200}, {kNaN, 1}};
    for (const auto& c : typed)
        EXPECT_EQ(SliderFromSquareLaw(c.Typed, 0, 500, UnsharpAmountSlider), c.Position) << c.Typed;
}

TEST(SliderMaps, ShadowRadiusTwoSegments) {
    struct {
        int Position, Shown;
    } const cases[] = {{0, 0}, {1, 0}, {3, 2}, {5, 2}, {200, 100}, {201, 100}, {500, 500}};
    for (const auto& c : cases)
        EXPECT_EQ(ShadowRadiusFromSlider(c.Position), c.Shown) << c.Position;
    // The inverse is shared with the unsharp amount; the slider argument supplies the lower end,
    // here 0 instead of 1.
    EXPECT_EQ(SliderFromSquareLaw(0, 0, 500, ShadowRadiusSlider), 0);
    EXPECT_EQ(SliderFromSquareLaw(60, 0, 500, ShadowRadiusSlider), 120);
    EXPECT_EQ(SliderFromSquareLaw(501, 0, 500, ShadowRadiusSlider), 500);
}

TEST(SliderMaps, RadiusSliders) {
    // The radius follows a cube, 40 x (p / 200)^3, so half the travel gives 5 rather than 20.
    const TShown shown[] = {{28, 0.10976}, {58, 0.975560}, {100, 5.0}, {200, 40.0}};
    for (const auto& c : shown)
        EXPECT_NEAR(UnsharpRadiusFromSlider(c.Position), c.Radius, 1e-6) << c.Position;
    // Typing 0.1 gives 200 x cbrt(0.1 / 40) = 27.1, which is raised to the minimum position 28.
    const TTyped typed[] = {{1, 58}, {40, 200}, {0.1, 28}, {0.05, 28}, {41, 200}, {5, 100}, {kNaN, 28}};
    for (const auto& c : typed)
        EXPECT_EQ(SliderFromUnsharpRadius(c.Typed), c.Position) << c.Typed;

    // Soft radius positions are tenths, held to 1..1000, so 250 stops at a radius of 100.
    const TTyped soft[] = {{12.34, 123}, {0.05, 1}, {250, 1000}, {3.0, 30}, {kNaN, 1}};
    for (const auto& c : soft)
        EXPECT_EQ(SliderFromSoftRadius(c.Typed), c.Position) << c.Typed;
    EXPECT_DOUBLE_EQ(SoftRadiusFromSlider(123), 12.3);

    // Here the radius is p^2 / 512, which a double holds exactly: 72 gives 5184 / 512 = 10.125.
    // Going back, 10 gives sqrt(5120) = 71.55, so 72.
    const TShown gaussian[] = {{16, 0.5}, {255, 127.001953125}, {72, 10.125}, {160, 50}};
    for (const auto& c : gaussian)
        EXPECT_DOUBLE_EQ(GaussianRadiusFromSlider(c.Position), c.Radius) << c.Position;
    const TTyped typedGaussian[] = {{10, 72},   {0.5, 16}, {0.1, 16}, {127, 255},
                                    {500, 255}, {0, 16},   {kNaN, 16}};
    for (const auto& c : typedGaussian)
        EXPECT_EQ(SliderFromGaussianRadius(c.Typed), c.Position) << c.Typed;
}

TEST(SliderMaps, PercentAndGammaSliders) {
    struct {
        // 255 steps stand for 100 percent on each side of zero: 50 gives 127.5, rounded to 128,
        // and 128 reads back as 50.2, shown as 50.
        int Percent, Position;
    } const cases[] = {{50, 128}, {0, 0}, {100, 255}, {-100, -255}, {-50, -128}, {1, 3}, {150, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(SliderFromPercent(c.Percent), c.Position) << c.Percent;
    EXPECT_EQ(PercentFromSlider(128), 50);
    EXPECT_EQ(PercentFromSlider(-255), -100);
    EXPECT_EQ(PercentFromSlider(3), 1);

    EXPECT_DOUBLE_EQ(ShadowGammaFromSlider(0), 1.0);
    EXPECT_NEAR(ShadowGammaFromSlider(182), 3.038, 1e-12);
    // The highlight gamma is the reciprocal of the shadow gamma at the same position.
    EXPECT_NEAR(HighlightGammaFromSlider(182), 1 / 3.038, 1e-12);
}

TEST(ShadowHighlightTonePoints, PortraitAndGeneral) {
    using TPoints = std::array<int, 8>;
    // The first four points depend on S and the last four on H. Full protection moves the outer
    // ends by 60, to 60 and 195; the inner ends are fixed by image type, and each doubled middle
    // point is the mean of its two ends, as in (60 + 200) / 2 = 130.
    struct {
        int S, H;
        TPoints Portrait, General;
    } const cases[] = {
        {0, 0, {0, 100, 100, 200, 55, 155, 155, 255}, {0, 75, 75, 150, 105, 180, 180, 255}},
        {100, 100, {60, 130, 130, 200, 55, 125, 125, 195}, {60, 105, 105, 150, 105, 150, 150, 195}},
        {50, 50, {30, 115, 115, 200, 55, 140, 140, 225}, {30, 90, 90, 150, 105, 165, 165, 225}},
        // Halves to even: P0 = 1 gives round(100.5) = 100.
        {1, 0, {1, 100, 100, 200, 55, 155, 155, 255}, {1, 76, 76, 150, 105, 180, 180, 255}},
        // Out-of-range protection is held to 0..100.
        {150, -20, {60, 130, 130, 200, 55, 155, 155, 255}, {60, 105, 105, 150, 105, 180, 180, 255}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShadowHighlightTonePoints(c.S, c.H, TImageType::Portrait), c.Portrait) << c.S << " " << c.H;
        EXPECT_EQ(ShadowHighlightTonePoints(c.S, c.H, TImageType::General), c.General) << c.S << " " << c.H;
    }
}

} // namespace
} // namespace tessel
