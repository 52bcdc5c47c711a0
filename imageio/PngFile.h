// PNG files through libpng: every bit depth and colour type read into 8-bit
// B,G,R with an alpha plane when the file has transparency; iCCP and pHYs kept.
#pragma once

#include "imageio/ImageFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessel {

ImageInfo probePng(const uint8_t* data, size_t size);
ImageBuffer decodePng(const uint8_t* data, size_t size);
// 8-bit RGB, or RGBA when the image has an alpha plane.
std::vector<uint8_t> encodePng(const ImageBuffer& image, const ImageWriteOptions& options);

} // namespace tessel
