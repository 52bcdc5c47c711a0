/*
 * Converts between a whole ICC profile and the numbered pieces that JPEG APP2 markers carry.
 * Joining files each payload under its sequence number and concatenates only at the end, so pieces
 * may arrive in any order. Splitting numbers them from 1, and both directions use the same 14-byte
 * header.
 */
#include "imageio/IccChunks.h"

#include "imageio/ImageFile.h"

#include <algorithm>
#include <cstring>

namespace tessel {

namespace {

constexpr char kSignature[12] = "ICC_PROFILE"; // with its terminating zero
constexpr size_t kMaxChunks = 255;

} // namespace

bool isIccChunk(std::span<const uint8_t> app2) {
    return app2.size() >= sizeof kSignature && std::memcmp(app2.data(), kSignature, sizeof kSignature) == 0;
}

std::vector<uint8_t> assembleIccChunks(const std::vector<std::span<const uint8_t>>& chunks) {
    if (chunks.empty()) return {};
    std::vector<std::span<const uint8_t>> bySequence;
    std::vector<bool> seen;
    size_t total = 0;
    for (const std::span<const uint8_t> chunk : chunks) {
        if (!isIccChunk(chunk) || chunk.size() < kIccChunkHeaderSize) return {};
        const unsigned sequence = chunk[12];
        const unsigned count = chunk[13];
        if (count == 0 || sequence < 1 || sequence > count) return {};
        // The first chunk's count sizes both tables, and every later chunk has to repeat it.
        if (seen.empty()) {
            seen.resize(count);
            bySequence.resize(count);
        }
        // The count is compared first: sequence was checked only against this chunk's own count,
        // so the comparison is what keeps the index inside seen.
        if (seen.size() != count || seen[sequence - 1]) return {};
        seen[sequence - 1] = true;
        bySequence[sequence - 1] = chunk.subspan(kIccChunkHeaderSize);
        total += bySequence[sequence - 1].size();
        if (total > kMaxIccProfileBytes) return {};
    }
    if (total == 0 || std::find(seen.begin(), seen.end(), false) != seen.end()) return {};
    std::vector<uint8_t> profile;
    profile.reserve(total);
    for (const std::span<const uint8_t> payload : bySequence)
        profile.insert(profile.end(), payload.begin(), payload.end());
    return profile;
}

std::vector<std::vector<uint8_t>> splitIccChunks(std::span<const uint8_t> profile) {
    // Rounds up: 65519 bytes need one chunk, 65520 need two, and an empty profile needs none.
    const size_t count = (profile.size() + kIccChunkMaxPayload - 1) / kIccChunkMaxPayload;
    if (count > kMaxChunks) throw ImageFileError("ICC profile too large to embed in a JPEG file");
    std::vector<std::vector<uint8_t>> chunks;
    for (size_t i = 0; i < count; ++i) {
        const std::span<const uint8_t> payload = profile.subspan(
            i * kIccChunkMaxPayload, std::min(kIccChunkMaxPayload, profile.size() - i * kIccChunkMaxPayload));
        std::vector<uint8_t>& chunk = chunks.emplace_back(kSignature, kSignature + sizeof kSignature);
        chunk.push_back(uint8_t(i + 1));
        chunk.push_back(uint8_t(count));
        chunk.insert(chunk.end(), payload.begin(), payload.end());
    }
    return chunks;
}

} // namespace tessel
