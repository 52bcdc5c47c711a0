// Byte streams over memory for the codec libraries' client callbacks: a
// bounds-checked reader over borrowed bytes and a growable writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessel {

// Reads borrowed bytes; never moves past their end.
class MemoryReader {
public:
    MemoryReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Copies up to `count` bytes from the position and advances; returns how many.
    size_t read(void* dst, size_t count);
    // Moves to `position`; false (position unchanged) beyond the end.
    bool seek(uint64_t position);

    uint64_t position() const { return pos_; }
    uint64_t size() const { return size_; }
    const uint8_t* data() const { return data_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Collects written bytes; seeking past the end and writing there fills the gap with zeros.
class MemoryWriter {
public:
    size_t write(const void* src, size_t count);
    size_t read(void* dst, size_t count);
    // Moves to `position`; false when it is beyond `limit`.
    bool seek(uint64_t position);

    uint64_t position() const { return pos_; }
    uint64_t size() const { return bytes_.size(); }
    std::vector<uint8_t> take() { return std::move(bytes_); }

    // The largest stream the writer accepts (classic TIFF's 4 GiB).
    static constexpr uint64_t limit = uint64_t(1) << 32;

private:
    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
};

// Resolves a seek request (origin 0 = start, 1 = current, 2 = end) to an absolute
// position; false when it falls before the start or overflows.
bool resolveSeek(int64_t offset, int origin, uint64_t current, uint64_t end, uint64_t& result);

} // namespace tessel
