// Faculty colours of the gown catalogue: how a part is recoloured by its colour mode, the
// parameters that turn a template's base colour into a chosen colour, and the palette of
// named colours a faculty is given.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tessel {

class TDABLayer;

enum TColourMode : int32_t {
    kColourPaint = 0, // hue in degrees, saturation in percent, lightness change in percent
    kHueSatShift = 1, // hue shift in degrees, saturation and lightness shifts in 240ths
    kColorize = 2,    // hue in degrees, saturation in percent, lightness shift in percent
};

// Recolours Layer (within its attached selection, when active) by Mode with the three
// parameters; any other mode leaves it.
void ApplyFacultyColour(TDABLayer& Layer, int32_t Mode, int32_t Param1, int32_t Param2, int32_t Param3);

// Whether composing a gown recolours a part of this mode and parameters: colour paint and
// colorize need a hue and saturation of at least 0; the shift needs some shift and
// neither of the first two parameters at −1.
bool ComposeRecolours(int32_t Mode, int32_t Param1, int32_t Param2, int32_t Param3);

struct TFacultyColourParams {
    int32_t Hue = 0, Sat = 0, Light = 0;
    bool operator==(const TFacultyColourParams&) const = default;
};

// The parameters of Mode that bring the base colour (hue, saturation and lightness on a
// 0..240 scale, each held within it) to the chosen colour R, G, B.
TFacultyColourParams ComputeColourParams(int32_t Mode, uint8_t R, uint8_t G, uint8_t B, int32_t BaseHue,
                                         int32_t BaseSat, int32_t BaseLight);

// One colour of the palette, with its name (empty for the two unnamed blues).
struct TFacultySwatch {
    uint8_t R, G, B;
    std::string_view Name;
};
inline constexpr int kSwatchRows = 5;
inline constexpr int kSwatchColumns = 12;
// Row by row, twelve to a row.
extern const std::array<TFacultySwatch, kSwatchRows * kSwatchColumns> kFacultySwatches;

} // namespace tessel
