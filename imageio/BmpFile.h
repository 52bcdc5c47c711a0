// Windows and OS/2 bitmap files: 1/4/8-bit palette (plain, RLE8, RLE4),
// 16/24/32-bit (plain and bit fields), bottom-up and top-down rows.
#pragma once

#include "imageio/ImageFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessel {

ImageInfo probeBmp(const uint8_t* data, size_t size);
ImageBuffer decodeBmp(const uint8_t* data, size_t size);
// 24-bit, or 32-bit with an alpha mask (BITMAPV4HEADER) when the image has an alpha plane.
std::vector<uint8_t> encodeBmp(const ImageBuffer& image, const ImageWriteOptions& options);

} // namespace tessel
