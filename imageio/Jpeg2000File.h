// JPEG 2000 files (JP2 and raw J2K codestreams) through OpenJPEG, from memory.
#pragma once

#include "imageio/ImageBuffer.h"
#include "imageio/ImageFile.h"

#include <cstddef>
#include <cstdint>

namespace tessel {

// Size of the image from the headers; throws ImageFileError when unreadable.
ImageInfo probeJpeg2000(const uint8_t* data, size_t size);

// B,G,R pixels (grey, RGB, sYCC or CMYK components, any precision scaled to 8
// bits, subsampled components upsampled), an alpha plane when the file has an
// alpha component, and the ICC profile of a JP2 colour box.
ImageBuffer decodeJpeg2000(const uint8_t* data, size_t size);

} // namespace tessel
