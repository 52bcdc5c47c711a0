/*
 * Copies an ICC profile out of a longer run of bytes, trusting the length in its header only after
 * checking it against several limits.
 */
#include "imageio/IccBytes.h"

#include <cstring>

namespace tessel {

namespace {
constexpr size_t kIccHeaderSize = 128;
constexpr size_t kSignatureOffset = 36;
} // namespace

std::vector<uint8_t> validIccProfile(const uint8_t* data, size_t size) {
    if (data == nullptr || size < kIccHeaderSize) return {};
    if (std::memcmp(data + kSignatureOffset, "acsp", 4) != 0) return {};
    // The length is big-endian: bytes 00 00 02 0C declare 524.
    const size_t declared = size_t(data[0]) << 24 | size_t(data[1]) << 16 | size_t(data[2]) << 8 | data[3];
    if (declared < kIccHeaderSize || declared > size || declared > kMaxIccBytes) return {};
    return std::vector<uint8_t>(data, data + declared);
}

} // namespace tessel
