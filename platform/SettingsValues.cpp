/*
 * Reads numbers through the store's typed readers and makes them fit for use, passing an absent
 * value on as nullopt before checking or converting it.
 */
#include "platform/SettingsValues.h"

#include <algorithm>
#include <cmath>

namespace tessel {

std::optional<int32_t> readIntegerWithin(const SettingsStore& store, std::string_view key,
                                         std::string_view name, int32_t min, int32_t max) {
    const std::optional<int32_t> value = store.readInteger(key, name);
    if (!value) return std::nullopt;
    // std::clamp needs min to be no greater than max.
    return std::clamp(*value, min, max);
}

std::optional<double> readFloatWithin(const SettingsStore& store, std::string_view key, std::string_view name,
                                      double min, double max) {
    const std::optional<double> value = store.readFloat(key, name);
    // Checked before clamping: comparisons with NaN are false, so std::clamp would hand it back
    // unchanged.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return std::clamp(*value, min, max);
}

std::optional<bool> readBoolean(const SettingsStore& store, std::string_view key, std::string_view name) {
    const std::optional<int32_t> value = store.readInteger(key, name);
    if (!value) return std::nullopt;
    return *value != 0;
}

} // namespace tessel
