// Values read from the settings store are input like any file: the store may hold a value
// of another type, a float that is no number, or a number no control can take. These
// reads apply one rule: a value of the wrong type, NaN or infinite counts as absent; a
// finite value outside [min, max] is clamped into it.
#pragma once

#include "platform/Settings.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tessel {

std::optional<int32_t> readIntegerWithin(const SettingsStore& store, std::string_view key,
                                         std::string_view name, int32_t min, int32_t max);
std::optional<double> readFloatWithin(const SettingsStore& store, std::string_view key, std::string_view name,
                                      double min, double max);
// A Boolean is stored as an integer: 0 is false, any other value true.
std::optional<bool> readBoolean(const SettingsStore& store, std::string_view key, std::string_view name);

} // namespace tessel
