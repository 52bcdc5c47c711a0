// Levels and colour balance: parameters and the one function that applies each.
#pragma once

#include <array>
#include <cstdint>

#include "engine/op_apply.h"
#include "imaging/dabElement.h"

namespace tessel {

struct TLevelsParams {
    static constexpr int Version = 1;
    using TPoints = TDABLayer::TLevelPoints; // input black/white, output black/white, 0..255

    TPoints Master;           // after the channels, with Gamma
    TPoints Red, Green, Blue; // per channel, gamma 1; identity points skip the pass
    static constexpr double MinGamma = 0.2, MaxGamma = 5;
    double Gamma = 1; // exponent of the master mapping

    TLevelsParams Clamped() const;
};

// The contrast of the colour balance (-100..100) as master levels: C > 0 takes the input
// range in by C at both ends, C < 0 the output range; 0 is the identity.
TLevelsParams ContrastLevels(int C);

// Final: the target inside the main selection. Preview: the region inside its selection.
void Apply(TMyFilter& Document, const TLevelsParams& Params, const TApplyMode& Mode);
// The channels, then the master levels, on Layer (mixed by its active selection with
// UseSelection).
void Apply(TDABLayer& Layer, const TLevelsParams& Params, bool UseSelection);

struct TColorBalanceParams {
    static constexpr int Version = 1;
    using TZoneShifts = TDABLayer::TZoneShifts; // very bright, highlights, midtones, shadows

    static constexpr int MinShift = -100, MaxShift = 100;
    TZoneShifts CyanRed{}, MagentaGreen{}, YellowBlue{};
    // The offsets that move the picked face colour to the chosen skin target (R, G, B);
    // any byte is in range.
    std::array<int8_t, 3> FaceOffset{};
    uint8_t TargetLevel = 128; // mean of the skin target's red, green and blue
    static constexpr int MinBrightness = -100, MaxBrightness = 100;
    int8_t Brightness = 0;
    static constexpr int MinContrast = -100, MaxContrast = 100;
    int8_t Contrast = 0; // levels after the balance: > 0 stretches, < 0 flattens
    bool PreserveLuminosity = false;

    TColorBalanceParams Clamped() const;
};

// The offsets that move a picked face colour to a skin target: the target given the face's
// luma (0.299 R + 0.587 G + 0.114 B) with its own chroma, less the face colour, each
// within the byte range of FaceOffset.
std::array<int8_t, 3> FaceMatchOffsets(const std::array<uint8_t, 3>& Face,
                                       const std::array<uint8_t, 3>& Target);

// The colour balance, then the contrast as master levels. Final: the target (in the
// selection step inside the selection, later the retouch output recomputed). Preview: the
// region.
void Apply(TMyFilter& Document, const TColorBalanceParams& Params, const TApplyMode& Mode);
// The same on Layer: the balance, then the contrast (mixed by its active selection with
// UseSelection).
void Apply(TDABLayer& Layer, const TColorBalanceParams& Params, bool UseSelection);

// Hue, saturation and lightness shifts.
struct THueSaturationParams {
    static constexpr int Version = 1;

    static constexpr int MinHue = -180, MaxHue = 180;
    int Hue = 0; // degrees
    static constexpr int MinSaturation = -100, MaxSaturation = 100;
    int Saturation = 0;
    static constexpr int MinLightness = -100, MaxLightness = 100;
    int Lightness = 0;

    THueSaturationParams Clamped() const;
    bool operator==(const THueSaturationParams&) const = default;
};

// Final: the output (in the selection step) or the target. Preview: the region.
void Apply(TMyFilter& Document, const THueSaturationParams& Params, const TApplyMode& Mode);

// Sepia: the picture tinted with one hue and saturation, its lightness changed.
struct TSepiaParams {
    static constexpr int Version = 1;

    static constexpr int MinHue = 0, MaxHue = 360;
    int Hue = 30; // degrees
    static constexpr int MinSaturation = 0, MaxSaturation = 100;
    int Saturation = 25; // percent
    static constexpr int MinLightness = -100, MaxLightness = 100;
    int Lightness = 0; // percent

    TSepiaParams Clamped() const;
    bool operator==(const TSepiaParams&) const = default;
};

// Final: the target inside its selection's box. Preview: the region.
void Apply(TMyFilter& Document, const TSepiaParams& Params, const TApplyMode& Mode);

// High key: levels with a brightening gamma, then a light tint overlaid.
struct THighKeyParams {
    static constexpr int Version = 1;

    TLevelsParams Levels; // master and per-channel points, the master gamma
    static constexpr double MinAmount = 0, MaxAmount = 0.7;
    double Amount = 0;                          // strength of the tint
    std::array<uint8_t, 3> Tint{255, 255, 255}; // red, green, blue

    THighKeyParams Clamped() const;
};

// Final: the target. Preview: the region.
void Apply(TMyFilter& Document, const THighKeyParams& Params, const TApplyMode& Mode);

// The tint of a hue in degrees and a saturation in percent at full value, each component
// rounded: hue 120 at 50 % is (128, 255, 128); saturation 0 is white.
std::array<uint8_t, 3> HighKeyTint(int Hue, int Saturation);

// Desaturation of a band of hues: Hue is the band's centre, HueWidth its fully affected
// width and FuzzyWidth each soft shoulder (all in turns); Strength runs from 0 (no change)
// to -1 (grey). With CheckRange (the face-warping edition) a band of a whole turn or more
// is refused with an error; without it (the retouching edition) it is used as given.
struct THueRangeParams {
    static constexpr int Version = 1;

    double Hue = 0.5;
    double HueWidth = 60 / 360.0;
    double FuzzyWidth = 60 / 720.0 + 0.0833;
    static constexpr double MinStrength = -1, MaxStrength = 0;
    double Strength = -240 / 255.0;
    bool CheckRange = true;

    // Hue wrapped into 0..1, the width within 0..1 and each shoulder within 0..0.5.
    THueRangeParams Clamped() const;
};

// Final: the target (inside the selection when there is one). Preview: the region.
void Apply(TMyFilter& Document, const THueRangeParams& Params, const TApplyMode& Mode);

} // namespace tessel
