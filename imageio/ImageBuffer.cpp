/*
 * Gives an image its dimensions and storage, and holds the size limits that readers can test
 * before allocating.
 */
#include "imageio/ImageBuffer.h"

#include <stdexcept>

namespace tessel {

bool imageSizeAllowed(int64_t width, int64_t height) {
    // Both sides are bounded before they are multiplied, so the product fits 64 bits.
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

void ImageBuffer::resize(int width, int height) {
    // One zero side empties both: 0 × 50 becomes 0 × 0, with metadata kept.
    if (width == 0 || height == 0) {
        width_ = height_ = 0;
        pixels_.clear();
        alpha_.clear();
        return;
    }
    if (!imageSizeAllowed(width, height)) throw std::length_error("Image too large");
    width_ = width;
    height_ = height;
    // Fresh storage comes zeroed from allocateLarge: no pass over the bytes here.
    decltype(pixels_) fresh;
    fresh.resize(size_t(width) * size_t(height) * 3);
    pixels_.swap(fresh);
    alpha_.clear();
}

void ImageBuffer::allocateAlpha(uint8_t value) {
    alpha_.assign(size_t(width_) * size_t(height_), value);
}

} // namespace tessel
