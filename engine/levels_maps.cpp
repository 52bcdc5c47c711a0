// Levels control maps.
#include "engine/levels_maps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tessel {

namespace {

// Converts between gamma slider positions and gamma values, checks the gap between black and white
// points, and finds input points from histograms. ComputeAutoLevels derives one threshold from the
// red histogram and runs AutoLevelPoints with it on each channel. The two gamma functions undo
// each other up to rounding and limits, so they must share the same constants.
constexpr double kMiddle = GammaSliderMax / 2.0;
constexpr double kSpan = 210, kCurve = 2.034;

} // namespace

TLevelsParams::TPoints AutoLevelPoints(const THistogram& H, int64_t Threshold) {
    TLevelsParams::TPoints p;
    int k = 1;
    int64_t sum = 0;
    while (k < 254 && H[size_t(k)] < Threshold && sum < 4 * Threshold)
        sum += H[size_t(++k)];
    // The point lies one level outside where the walk stopped: if level 1 already reaches the
    // threshold, k stays 1 and InLow is 0.
    p.InLow = uint8_t(k - 1);
    k = 254;
    sum = 0;
    while (k > 1 && H[size_t(k)] < Threshold && sum < 4 * Threshold)
        sum += H[size_t(--k)];
    p.InHigh = uint8_t(k + 1);
    return p;
}

double GammaFromSlider(int Position) {
    // Position 45 gives d = 1 and gamma 3.034; position 465 gives the inverse, about 0.33.
    const double d = std::abs(Position - kMiddle) / kSpan;
    const double g = 1 + kCurve * d * d;
    return Position <= kMiddle ? g : 1 / g;
}

int SliderFromGamma(double Value) {
    // Written as a negation so that NaN also goes to the middle.
    if (!(Value > 0)) return int(kMiddle);
    const double p = Value >= 1 ? kMiddle - kSpan * std::sqrt((Value - 1) / kCurve)
                                : kSpan * std::sqrt((1 / Value - 1) / kCurve) + kMiddle;
    return int(std::clamp(std::nearbyint(p), 0.0, double(GammaSliderMax)));
}

bool BlackPointAllowed(int Black, int White) {
    return Black <= White - LevelPointGap;
}

bool WhitePointAllowed(int White, int Black) {
    return White >= Black + LevelPointGap;
}

std::array<TLevelsParams::TPoints, 3> ComputeAutoLevels(const THistogram& Red, const THistogram& Green,
                                                        const THistogram& Blue) {
    int64_t total = 0;
    for (int v = 1; v <= 254; ++v)
        total += Red[size_t(v)];
    const auto threshold = int64_t(0.0005 * double(total));
    return {AutoLevelPoints(Red, threshold), AutoLevelPoints(Green, threshold), AutoLevelPoints(Blue, threshold)};
}

} // namespace tessel
