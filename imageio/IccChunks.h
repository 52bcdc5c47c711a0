// An ICC profile carried in JPEG APP2 markers: "ICC_PROFILE\0", a sequence
// number (from 1), the chunk count, then up to 65519 bytes of the profile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tessel {

inline constexpr size_t kIccChunkHeaderSize = 14;
inline constexpr size_t kIccChunkMaxPayload = 65535 - 2 - kIccChunkHeaderSize; // 65519
inline constexpr size_t kMaxIccProfileBytes = 64u << 20;

// True when an APP2 marker's data starts with the "ICC_PROFILE\0" signature.
bool isIccChunk(std::span<const uint8_t> app2);

// Joins the chunks (APP2 marker data, in file order) into the profile. Any
// inconsistency (a bad signature, sequence numbers outside 1..count, counts that
// differ, a duplicate or missing chunk, an oversized total) gives no profile.
std::vector<uint8_t> assembleIccChunks(const std::vector<std::span<const uint8_t>>& chunks);

// The APP2 marker data that carry `profile`; empty for an empty profile.
// Throws ImageFileError when the profile needs more than 255 chunks.
std::vector<std::vector<uint8_t>> splitIccChunks(std::span<const uint8_t> profile);

} // namespace tessel
