// Slider and edit maps.
#include "engine/slider_maps.h"

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

// Nearest integer, halves to even.
int roundEven(double V) {
    // The tie rule depends on the current floating-point rounding mode; in the default mode 2.5
    // gives 2 and 3.5 gives 4.
    return int(std::nearbyint(V));
}

// Clamps a real position before converting it, so that huge or non-finite values cannot
// overflow the integer.
int clampedPosition(double V, TSliderRange Range) {
    // NaN passes through std::clamp unchanged, because its comparisons are false, and converting
    // it to int is undefined.
    if (std::isnan(V)) return Range.Min;
    return int(std::clamp(V, double(Range.Min), double(Range.Max)));
}

// The upper segment of the square-law sliders.
int upperSquareLaw(int Position) {
    // Position 350 gives d = 0.5 and so 100 + 100 = 200; position 500 gives d = 1 and so 500.
    const double d = (Position - 200) / 300.0;
    return 100 + int(d * d * 400);
}

} // namespace

int TSliderRange::Clamp(int Position) const {
    return std::clamp(Position, Min, Max);
}

int ClickPositionA(int X, int Track, int Width, TSliderRange Range) {
    const int span = Width - 2 * Track;
    if (span <= 0) return Range.Min;
    // With Width 120, Track 10 and Max 500, the span is 100 and a press at 60 gives 50 * 500 / 100
    // = 250. Min takes part only as the lower clamp.
    return clampedPosition(std::nearbyint(double(X - Track) * Range.Max / span), Range);
}

int ClickPositionA1(int X, int Track, int Width, TSliderRange Range) {
    const int span = Width - 2 * Track;
    if (span <= 0) return Range.Min;
    // For -255..255 on the same slider, a press at 60 gives -255 + 510 * 50 / 100 = 0, the middle
    // of the range.
    return clampedPosition(Range.Min + std::nearbyint(double(Range.Max - Range.Min) * (X - Track) / span),
                           Range);
}

int ClickPositionB(int X, int Width, TSliderRange Range) {
    const int span = Width - 18;
    if (span <= 0) return Range.Min;
    return clampedPosition(Range.Min + std::nearbyint(double(Range.Max - Range.Min) * (X - 7) / span), Range);
}

int UnsharpAmountFromSlider(int Position) {
    return Position > 200 ? upperSquareLaw(Position) : Position / 2 + 1;
}

int ShadowRadiusFromSlider(int Position) {
    return Position > 200 ? upperSquareLaw(Position) : roundEven(Position / 2.0);
}

int SliderFromSquareLaw(double Value, double EditMin, double EditMax, TSliderRange Range) {
    if (std::isnan(Value) || Value < EditMin) return Range.Min;
    if (Value > EditMax) return Range.Max;
    const int a = int(Value);
    // This inverts the upper segment: 200 gives sqrt(100 / 400) = 0.5 and so position 350. The
    // checks above keep NaN and values beyond the edit's limits away from the conversion to int.
    const int p = a > 100 ? 200 + int(std::sqrt((a - 100) / 400.0) * 300) : 2 * a;
    return Range.Clamp(p);
}

double UnsharpRadiusFromSlider(int Position) {
    const double r = Position / 100.0;
    return 5 * r * r * r;
}

int SliderFromUnsharpRadius(double Radius) {
    if (std::isnan(Radius) || Radius < UnsharpRadiusMin) return UnsharpRadiusSlider.Min;
    if (Radius > UnsharpRadiusMax) return UnsharpRadiusSlider.Max;
    // Truncation can land below the slider: radius 0.1 gives 27.1, so 27, which Clamp raises to
    // 28.
    return UnsharpRadiusSlider.Clamp(int(std::cbrt(Radius / 5) * 100));
}

double SoftRadiusFromSlider(int Position) {
    return Position / 10.0;
}

int SliderFromSoftRadius(double Radius) {
    if (std::isnan(Radius) || Radius < SoftRadiusMin) return SoftRadiusSlider.Min;
    if (Radius > SoftRadiusMax) return SoftRadiusSlider.Max;
    return SoftRadiusSlider.Clamp(int(Radius * 10 + 0.5));
}

double GaussianRadiusFromSlider(int Position) {
    const double r = Position / 160.0;
    return 50 * r * r;
}

int SliderFromGaussianRadius(double Radius) {
    // The negated test also sends NaN to the minimum, which Radius <= 0 would let through.
    if (!(Radius > 0)) return GaussianRadiusSlider.Min;
    return clampedPosition(std::nearbyint(160 * std::sqrt(Radius / 50)), GaussianRadiusSlider);
}

int PercentFromSlider(int Position) {
    return roundEven(Position * 100 / 255.0);
}

int SliderFromPercent(int Percent) {
    // 50 percent gives 127.5, which rounds to 128; PercentFromSlider turns 128 back into 50.
    return PercentSlider.Clamp(roundEven(Percent * 255 / 100.0));
}

double ShadowGammaFromSlider(int Position) {
    const double d = Position / 182.0;
    return 1 + 2.038 * d * d;
}

double HighlightGammaFromSlider(int Position) {
    return 1 / ShadowGammaFromSlider(Position);
}

} // namespace tessel
