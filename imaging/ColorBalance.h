// The per-channel tables of the colour balance, for anything that applies the same
// balance another way.
#pragma once

#include <array>
#include <cstdint>

#include "imaging/dabElement.h"

namespace tessel {

// The first step of TDABLayer::ApplyColorBalance with the same arguments: a value v of
// red, green or blue becomes ClampByte(v + Table[v]) before the luminosity is restored
// (when asked) and the brightness added.
struct TColorBalanceTables {
    std::array<int, 256> R{}, G{}, B{};
};
TColorBalanceTables ColorBalanceTables(TDABLayer::TZoneShifts CyanRed, TDABLayer::TZoneShifts MagentaGreen,
                                       TDABLayer::TZoneShifts YellowBlue, int8_t PickR, int8_t PickG,
                                       int8_t PickB, uint8_t PickLevel, bool PreserveLuminosity);

} // namespace tessel
