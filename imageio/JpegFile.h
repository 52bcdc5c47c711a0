// JPEG files through libjpeg-turbo. Decoded pixels are upright (the EXIF
// orientation applied, its original value kept in the metadata); the APPn markers
// are kept (ICC chunks become metadata().icc; past a few hundred other markers the
// rest are dropped) and the quality and chroma sampling estimated from the tables.
#pragma once

#include "imageio/ImageFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessel {

// Width and height as decodeJpeg returns them (swapped for orientations 5..8).
ImageInfo probeJpeg(const uint8_t* data, size_t size);
// B,G,R pixels; CMYK and YCCK files converted without colour management.
ImageBuffer decodeJpeg(const uint8_t* data, size_t size);
// The same reduced on decoding (libjpeg-turbo's DCT scaling, by eighths) as far as the
// longer side stays at least Box pixels; a smaller picture, or a CMYK one, at full size.
ImageBuffer decodeJpegReduced(const uint8_t* data, size_t size, int box);
// C,M,Y,K pixels of a CMYK or YCCK file (0 = no ink; Adobe's inverted files are flipped).
CmykImage decodeJpegCmyk(const uint8_t* data, size_t size);
// Baseline YCbCr with the options' chroma sampling and quality, JFIF resolution from
// the metadata, the kept markers (EXIF orientation reset to 1) and the ICC profile.
std::vector<uint8_t> encodeJpeg(const ImageBuffer& image, const ImageWriteOptions& options);

} // namespace tessel
