// The skin retouch controls and the engine's retouch parameters: how the Retouch page's
// sliders and edits become a TRetouchParams record, and how a detected face width becomes
// the page's values. Plain functions, shared by the Retouch page and its tests.
#pragma once
#include "engine/core.h"

#include <optional>

namespace tessel {

// Skin size: slider 5..80 shows a tenth of its position, 0.5..8.0.
inline constexpr int SkinSizeMinPosition = 5, SkinSizeMaxPosition = 80;
inline constexpr double SkinSizeMin = 0.5, SkinSizeMax = 8.0;
double SkinSizeFromSlider(int Position);
// The slider position of a typed size: trunc(value × 10), kept within the slider.
int SliderFromSkinSize(double Size);
// A typed size as the retouch takes it: within 0.5..8.0.
double ClampSkinSize(double Size);

// Smoothness: slider and edit 5..30.
inline constexpr int SmoothnessMin = 5, SmoothnessMax = 30;
int ClampSmoothness(int Smoothness);

// Skin sharpness: slider 0..255 shown as position × 100 div 255 percent.
inline constexpr int SkinSharpMaxPosition = 255;
int SkinSharpPercent(int Position);
// The slider position of a typed percent, or none when it falls outside the slider.
std::optional<int> SkinSharpPosition(int Percent);

// The retouch keeps at least this feather, so the smoothed skin never ends in a hard edge.
inline constexpr int MinRetouchFeather = 2;

// The reduced working width of the base layer for a face FaceWidth pixels wide: 200 up to
// 400, 600 from 1201, half the width between.
int RetouchReducedWidth(int FaceWidth);

// The light types: how strongly the skin is smoothed. The Retouch page offers soft and
// medium-soft, the batch all four.
inline constexpr int LightTypeSoft = 0, LightTypeNormal = 1, LightTypeHard = 2, LightTypeMediumSoft = 3;

// The smoothing radius (reduced-layer pixels) and colour threshold of smoothness S under a
// light type, for a base layer ReducedWidth wide: threshold round(0.96 S), 2 S, round(2.4 S)
// or round(1.4 S), at least 10 and at most 255; radius round(k S × ReducedWidth / 600) with
// k 1.2, 1, 0.8 or 1.1. A type outside 0..3 counts as hard.
struct TRetouchSmoothing {
    int BR = 0;
    uint8_t Threshold = 0;
};
TRetouchSmoothing RetouchSmoothing(int Smoothness, int LightType, int ReducedWidth);

// Skin types of the engine's detail layer.
inline constexpr int SkinTypeNatural = 0, SkinTypeSmooth = 1, SkinTypeTexture = 2;

// What the Retouch page's controls hold.
struct TRetouchControls {
    double SkinSize = 0.5;
    int Smoothness = 5;
    int SkinSharp = 0; // slider position 0..255
    bool SoftLight = false;
    double Feather = 0; // the selection options' feather
    int FaceWidth = 0;  // the width the last automatic selection found; 0 or less none
    int SkinType = SkinTypeNatural;
};

// The engine's record for the controls. Typed values outside the sliders are clamped to
// them, and the feather is at least MinRetouchFeather.
TRetouchParams RetouchParamsFromControls(const TRetouchControls& Controls);

// The automatic selection's presets (the preferences' auto-retouch values).
struct TAutoRetouchPreset {
    int AutoRetouchIndex = 1; // 1 the large-face preset, any other the small-face one
    int BlurLarge = 15, BlurSmall = 15;
    double MultiplierLarge = 1.0, MultiplierSmall = 1.0;
    bool UseHighContrastLarge = true, UseHighContrastSmall = false;
    int ContrastOpaLarge = 77, ContrastOpaSmall = 77; // 0..255
};

// The skin size factor s and the feather f of a detected face width: with
// L = ln(1.7 × w²), s = max(0.7756 L − 7.7897, 1.2) and f = round(1.6665 L − 15.88), the
// feather kept within the feather slider's 0..254.
struct TFaceWidthRule {
    double S = 0;
    int Feather = 0;
};
TFaceWidthRule FaceWidthRule(int FaceWidth);

// The retouch record of a batch file's settings for a face FaceWidth pixels wide (the batch
// run and its before/after viewer): the skin size Multiplier × s (× 1.5 for medium skin),
// the feather and the reduced width from the face-width rule, the light type's smoothing
// and blur sigma (6 for hard light, else 4), the smoothness kept within 5..30. None for a
// face width below 1.
std::optional<TRetouchParams> ComputeRetouchParams(const TGeneralParam& Params, int FaceWidth);

// The Retouch page's values an automatic selection derives from the face width.
struct TFaceWidthControls {
    int Feather = 0;
    double SkinSize = 0;
    int Smoothness = 0;
    bool HighContrast = false;
    int ContrastPercent = 0;
};
TFaceWidthControls ControlsForFaceWidth(int FaceWidth, const TAutoRetouchPreset& Preset);

// The square whose skin the face-width line from Start to End samples: centred on the
// line's middle, a third of its horizontal length from the centre to each side, clipped to
// a W × H photo. A line drawn from right to left gives the same square; a line with no
// horizontal length gives an empty one.
TRect FaceWidthSampleRect(TPoint Start, TPoint End, int W, int H);

} // namespace tessel
