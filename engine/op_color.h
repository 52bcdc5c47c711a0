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

// The colour balance, then the contrast as master levels. Final: the target (in the
// selection step inside the selection, later the retouch output recomputed). Preview: the
// region.
void Apply(TMyFilter& Document, const TColorBalanceParams& Params, const TApplyMode& Mode);

} // namespace tessel
