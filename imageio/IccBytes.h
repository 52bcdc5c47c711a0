// Checks on ICC profile bytes taken from a file before they reach metadata().icc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessel {

// Largest embedded profile kept; bigger ones are dropped as implausible.
inline constexpr size_t kMaxIccBytes = 16u << 20;

// The profile in `data`, cut to the size its header declares, or empty when the
// bytes do not hold one: shorter than a header, no "acsp" signature, a declared
// size below 128 or beyond the bytes given, or larger than kMaxIccBytes.
std::vector<uint8_t> validIccProfile(const uint8_t* data, size_t size);

} // namespace tessel
