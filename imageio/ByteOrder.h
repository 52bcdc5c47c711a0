// Fixed-width integer fields of file formats, read and written in either byte
// order, and a bounds-checked view over a byte range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace tessel {

inline uint16_t loadU16(const uint8_t* p, bool bigEndian) {
    return bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

inline uint32_t loadU32(const uint8_t* p, bool bigEndian) {
    return bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                     : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

inline void storeU16(uint8_t* p, uint16_t v, bool bigEndian) {
    p[bigEndian ? 0 : 1] = uint8_t(v >> 8);
    p[bigEndian ? 1 : 0] = uint8_t(v);
}

inline void storeU32(uint8_t* p, uint32_t v, bool bigEndian) {
    storeU16(p + (bigEndian ? 0 : 2), uint16_t(v >> 16), bigEndian);
    storeU16(p + (bigEndian ? 2 : 0), uint16_t(v), bigEndian);
}

// Reads fields at offsets into a byte range; a field reaching past the end
// throws std::out_of_range, so no read ever leaves the range.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size, bool bigEndian = false)
        : data_(data), size_(size), bigEndian_(bigEndian) {}

    size_t size() const { return size_; }
    const uint8_t* data() const { return data_; }
    bool bigEndian() const { return bigEndian_; }
    bool has(uint64_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }

    uint8_t u8(uint64_t offset) const { return *at(offset, 1); }
    uint16_t u16(uint64_t offset) const { return loadU16(at(offset, 2), bigEndian_); }
    uint32_t u32(uint64_t offset) const { return loadU32(at(offset, 4), bigEndian_); }
    int32_t s32(uint64_t offset) const { return int32_t(u32(offset)); }
    const uint8_t* at(uint64_t offset, uint64_t count) const {
        if (!has(offset, count)) throw std::out_of_range("read past the end of the data");
        return data_ + offset;
    }

private:
    const uint8_t* data_;
    size_t size_;
    bool bigEndian_;
};

} // namespace tessel
