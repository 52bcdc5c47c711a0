// The program's one in-memory image: what files decode into and encode from,
// and what layers and selections exchange pixels with.
#pragma once

#include "platform/LargeBuffer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

// Largest image the readers will allocate: a side of 65535 and 400 megapixels.
inline constexpr int kMaxImageSide = 65535;
inline constexpr int64_t kMaxImagePixels = 400'000'000;
// Where a file's data does not bound the pixels it declares (run lengths that
// skip rows, progressive or arithmetic-coded JPEG), a few bytes can ask for a
// huge image: such files are refused past this many pixels.
inline constexpr int64_t kMaxUnboundedImagePixels = 100'000'000;

// One APPn marker of a JPEG file (id 0xE0..0xEF), kept so a save can carry it over.
struct JpegMarker {
    uint8_t id = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const JpegMarker&) const = default;
};

// Chroma sampling of a JPEG file: luma samples across and down for each chroma
// sample (2 × 2 is 4:2:0, 2 × 1 is 4:2:2, 1 × 1 is 4:4:4).
struct JpegSampling {
    int horizontal = 2;
    int vertical = 2;
    bool operator==(const JpegSampling&) const = default;
};

// How a JPEG file was compressed, as its header tells when it is read.
struct JpegEncoding {
    int quality = 100;           // libjpeg's quality 1..100 whose tables come closest to the file's
    JpegSampling sampling{1, 1}; // 1 × 1 unless the file is YCbCr with subsampled chroma
};

// What a file says about its pixels besides the pixels themselves.
struct ImageMetadata {
    std::vector<JpegMarker> markers; // APPn markers other than the ICC chunks
    std::vector<uint8_t> icc;        // embedded ICC profile, empty when none
    int orientation = 1;             // EXIF orientation 1..8 as read (pixels are already upright)
    double dpiX = 0;                 // resolution in dots per inch, 0 when unknown
    double dpiY = 0;
    std::optional<JpegEncoding> jpegEncoding; // set when read from a JPEG file
};

// Interleaved 8-bit B,G,R rows, top to bottom, packed (stride = 3 × width),
// with an optional separate 8-bit alpha plane of width × height.
class ImageBuffer {
public:
    ImageBuffer() = default;
    ImageBuffer(int width, int height) { resize(width, height); }

    // Reallocates to width × height (zeroed); drops the alpha plane.
    // Throws std::length_error past kMaxImageSide / kMaxImagePixels.
    void resize(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    size_t stride() const { return size_t(width_) * 3; }

    uint8_t* row(int y) { return pixels_.data() + size_t(y) * stride(); }
    const uint8_t* row(int y) const { return pixels_.data() + size_t(y) * stride(); }
    uint8_t* data() { return pixels_.data(); }
    const uint8_t* data() const { return pixels_.data(); }
    size_t byteCount() const { return pixels_.size(); }

    bool hasAlpha() const { return !alpha_.empty(); }
    // Allocates the alpha plane filled with `value`, or refills an existing one.
    void allocateAlpha(uint8_t value = 255);
    void dropAlpha() {
        alpha_.clear();
        alpha_.shrink_to_fit();
    }
    uint8_t* alphaRow(int y) { return alpha_.data() + size_t(y) * width_; }
    const uint8_t* alphaRow(int y) const { return alpha_.data() + size_t(y) * width_; }

    ImageMetadata& metadata() { return metadata_; }
    const ImageMetadata& metadata() const { return metadata_; }

    bool samePixels(const ImageBuffer& other) const {
        return width_ == other.width_ && height_ == other.height_ && pixels_ == other.pixels_ &&
               alpha_ == other.alpha_;
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t, LargeAllocator<uint8_t>> pixels_;
    std::vector<uint8_t, LargeAllocator<uint8_t>> alpha_;
    ImageMetadata metadata_;
};

// True when width × height may be allocated by a reader.
bool imageSizeAllowed(int64_t width, int64_t height);

} // namespace tessel
