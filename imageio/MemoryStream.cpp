/*
 * Gives codec callbacks file-like access to memory. Both classes keep a position that transfers
 * advance and seeks replace, and MemoryWriter::read copies through a temporary MemoryReader over
 * its own bytes. resolveSeek turns a relative request into the absolute position that the seek
 * methods take.
 */
#include "imageio/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tessel {

size_t MemoryReader::read(void* dst, size_t count) {
    // pos_ never exceeds size_, since seek refuses it, so the subtraction cannot wrap.
    const size_t n = std::min(count, size_ - pos_);
    if (n > 0) std::memcpy(dst, data_ + pos_, n);
    pos_ += n;
    return n;
}

bool MemoryReader::seek(uint64_t position) {
    if (position > size_) return false;
    pos_ = size_t(position);
    return true;
}

size_t MemoryWriter::write(const void* src, size_t count) {
    if (count == 0) return 0;
    // All or nothing: a write that would cross the limit stores no byte and leaves the position
    // alone.
    if (uint64_t(pos_) + count > limit) return 0;
    const auto* bytes = static_cast<const uint8_t*>(src);
    if (pos_ > bytes_.size()) bytes_.resize(pos_); // a seek past the end leaves zeros
    // With 10 bytes held and the position at 8, writing 5 overwrites 2 and appends 3.
    const size_t overlap = std::min(count, bytes_.size() - pos_);
    if (overlap > 0) std::memcpy(bytes_.data() + pos_, bytes, overlap);
    bytes_.insert(bytes_.end(), bytes + overlap, bytes + count);
    pos_ += count;
    return count;
}

size_t MemoryWriter::read(void* dst, size_t count) {
    if (pos_ >= bytes_.size()) return 0;
    MemoryReader rest(bytes_.data() + pos_, bytes_.size() - pos_);
    const size_t n = rest.read(dst, count);
    pos_ += n;
    return n;
}

bool MemoryWriter::seek(uint64_t position) {
    if (position > limit) return false;
    pos_ = size_t(position);
    return true;
}

bool resolveSeek(int64_t offset, int origin, uint64_t current, uint64_t end, uint64_t& result) {
    uint64_t base = 0;
    if (origin == 1)
        base = current;
    else if (origin == 2)
        base = end;
    else if (origin != 0)
        return false;
    if (offset < 0) {
        // For -5 this gives -(-4) + 1 = 5.
        const uint64_t back = uint64_t(-(offset + 1)) + 1; // safe for INT64_MIN
        if (back > base) return false;
        result = base - back;
        return true;
    }
    if (uint64_t(offset) > std::numeric_limits<uint64_t>::max() - base) return false;
    result = base + uint64_t(offset);
    return true;
}

} // namespace tessel
