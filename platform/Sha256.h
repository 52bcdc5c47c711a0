// SHA-256 digests of bytes and of files, written as 64 lower-case hexadecimal digits.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tessel {

std::string sha256Hex(std::span<const uint8_t> bytes);
// The digest of what can be read from fd from its start (pread: the offset stays). Throws
// std::runtime_error when reading fails.
std::string sha256HexOfFile(int fd);

// True for exactly 64 hexadecimal digits, of either case.
bool isSha256Hex(std::string_view text);
// Two digests are the same whatever the case of their digits.
bool sameSha256(std::string_view a, std::string_view b);

} // namespace tessel
