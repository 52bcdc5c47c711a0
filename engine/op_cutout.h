// The change of background's operations: the person cut out of a portrait by its label
// map, the new background fitted behind the person, the person's levels, and making a
// colour translucent with the desaturation of a band of hues.
#pragma once

#include <array>
#include <cstdint>

#include "engine/op_apply.h"
#include "imaging/dabElement.h"

namespace tessel {

// The labels of the cut-out's label map.
inline constexpr uint8_t kCutBackground = 0;
inline constexpr uint8_t kCutHair = 64;    // hair edge: matted with the hair tolerance
inline constexpr uint8_t kCutEdge = 128;   // edge band: matted with the edge tolerance
inline constexpr uint8_t kCutBorder = 196; // border line: opaque
inline constexpr uint8_t kCutBody = 255;   // body: opaque

struct TCutOutParams {
    static constexpr int Version = 1;

    static constexpr int MinTolerance = 1, MaxTolerance = 120;
    int EdgeTolerance = 50; // the edge band's matte and the erosion of the matte
    int HairTolerance = 50; // the hair band's matte and the hair blend

    TCutOutParams Clamped() const;
    bool operator==(const TCutOutParams&) const = default;
};

// Layer's R, G and B take From's over their overlap (document coordinates); the alpha stays.
void CopyColours(TDABLayer& Layer, const TDABLayer& From);

// The erosion radius of the matte on a W × H canvas: Trunc(edge tolerance × W × H / 104000000).
int CutOutErosion(const TCutOutParams& Params, int W, int H);
// The sigma of the matte's soft edge: W × H / 4000000 − 0.5, at least 0.1, plus 0.7, at most 1.5.
double CutOutSigma(int W, int H);

// Person takes Source's colours (the unedited portrait) and a new alpha plane from the
// labels of a W × H canvas: the matte is computed on levelled colours (sharpened over the
// hair), eroded except over the hair, softened and eroded once more, and the person's
// colours are then Source's again exactly. Labels keep their content and active flag.
// Steps the progress bar.
void Apply(TDABLayer& Person, const TDABLayer& Source, TDABSelect& Labels, const TCutOutParams& Params, int W,
           int H);

// Where a background of its own size covers a W × H canvas with its proportions kept,
// enlarged by 5 % and centred: the size it is resized to (its own when within 2 %) and
// the position of its top-left corner.
struct TBackgroundFit {
    int Width = 0, Height = 0;
    int Left = 0, Top = 0;
    bool Resized = false;
};
TBackgroundFit FitBackground(int CanvasW, int CanvasH, int W, int H);
// Resizes and places Background by FitBackground.
void FitBackgroundToCanvas(TDABLayer& Background, int CanvasW, int CanvasH);

// The person's levels: input black and white points and the gamma exponent, applied to
// the person's colours over the unedited photo's.
struct TPersonLevels {
    static constexpr int Version = 1;
    uint8_t InLow = 0, InHigh = 255;
    double Gamma = 1;
    bool operator==(const TPersonLevels&) const = default;
    bool Identity() const { return InLow == 0 && InHigh == 255 && Gamma == 1; }
};
// Levels of Layer from itself with the points (output 0..255), not masked.
void Apply(TDABLayer& Layer, const TPersonLevels& Levels);

// Making a key colour translucent: the alpha lowered where the colour lies close to the
// key, and a band of hues around the key's desaturated.
struct TTranslucentParams {
    static constexpr int Version = 1;
    uint32_t Key = 0; // packed R, G, B (red in the low byte)
    static constexpr int MinSpread = 0, MaxSpread = 255;
    int Spread = 90;
    int HueWeight = 6, SatWeight = 1, LumWeight = 1;
    static constexpr int MaxHue = 360;
    int Hue = 180; // the band's centre, degrees
    static constexpr int MinFuzziness = 2, MaxFuzziness = 150;
    int Fuzziness = 60;
    static constexpr int MinStrength = 1, MaxStrength = 255;
    int Strength = 240;
    // The edition's check of the band (see THueRangeParams::CheckRange).
    bool CheckHueRange = true;

    TTranslucentParams Clamped() const;
};
// The band of hues desaturated: centre Hue / 360, width Fuzziness / 360, soft shoulders of
// Fuzziness / 720 + 0.0833, strength −Strength / 255; not masked.
void DesaturateHueBand(TDABLayer& Layer, const TTranslucentParams& Params);
// The alpha multiplied by the key's closeness (MultiplyAlpha) or replaced by it; then,
// unless AlphaOnly, the band of hues desaturated. The person and its preview copy alike.
void Apply(TDABLayer& Layer, const TTranslucentParams& Params, bool MultiplyAlpha = true, bool AlphaOnly = false);

} // namespace tessel
