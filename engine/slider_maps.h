// The maps between a slider's integer position and the value its edit shows, and where a
// click on a slider puts the thumb. Shared by the adjustment panels and dialogs.
#pragma once

namespace tessel {

// An integer slider range.
struct TSliderRange {
    int Min = 0, Max = 0;
    int Clamp(int Position) const;
};

// Where a press at X puts the thumb of a slider Width wide whose track ends Track from
// each side (form A counts from 0 to Max, form A' from Min to Max). Form B is for sliders
// with a 7-pixel margin and 18 pixels of ends in all. The result lies within the range.
int ClickPositionA(int X, int Track, int Width, TSliderRange Range);
int ClickPositionA1(int X, int Track, int Width, TSliderRange Range);
int ClickPositionB(int X, int Width, TSliderRange Range);

// Two-segment square-law sliders: the lower 200 positions cover 0..100 linearly, the upper
// 300 cover 100..500 on a square law. The unsharp amount (slider 1..500) shows
// trunc(p / 2) + 1 in the lower part; the shadow and highlight radii (0..500) show
// round(p / 2). Typed values are truncated; beyond EditMin / EditMax the slider goes to
// its end.
inline constexpr TSliderRange UnsharpAmountSlider{1, 500}, ShadowRadiusSlider{0, 500};
int UnsharpAmountFromSlider(int Position);
int ShadowRadiusFromSlider(int Position);
int SliderFromSquareLaw(double Value, double EditMin, double EditMax, TSliderRange Range);

// Unsharp radius on a cubic slider 28..200: 5 (p / 100)^3 pixels, 0.1..40.
inline constexpr TSliderRange UnsharpRadiusSlider{28, 200};
inline constexpr double UnsharpRadiusMin = 0.1, UnsharpRadiusMax = 40;
double UnsharpRadiusFromSlider(int Position);
int SliderFromUnsharpRadius(double Radius);

// Soft-blur radius: a tenth of the position 1..1000, 0.1..100.
inline constexpr TSliderRange SoftRadiusSlider{1, 1000};
inline constexpr double SoftRadiusMin = 0.1, SoftRadiusMax = 100;
double SoftRadiusFromSlider(int Position);
int SliderFromSoftRadius(double Radius);

// Gaussian blur radius on a square-law slider 16..255: 50 (p / 160)^2 pixels, 0.5..127.
inline constexpr TSliderRange GaussianRadiusSlider{16, 255};
double GaussianRadiusFromSlider(int Position);
int SliderFromGaussianRadius(double Radius);

// Percent sliders -255..255 (brightness, contrast, colour shifts): round(p / 2.55) and back.
inline constexpr TSliderRange PercentSlider{-255, 255};
int PercentFromSlider(int Position);
int SliderFromPercent(int Percent);

// Shadow and highlight gamma sliders: 1 + 2.038 (p / 182)^2 for the shadows, its inverse
// for the highlights.
double ShadowGammaFromSlider(int Position);
double HighlightGammaFromSlider(int Position);

} // namespace tessel
