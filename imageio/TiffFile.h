// TIFF files through libtiff, from and to memory. Only the first directory is read.
#pragma once

#include "imageio/ImageBuffer.h"
#include "imageio/ImageFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessel {

// True for a TIFF-structured camera raw file (DNG, NEF, CR2, PEF...) that LibRaw
// develops: LibRaw accepts it and its first image is not a full-size picture of
// more than 8 bits a sample (such TIFFs from a camera maker's software stay TIFFs).
bool isCameraRawTiff(const uint8_t* data, size_t size);

// Size and colour model of the first image; throws ImageFileError when unreadable.
ImageInfo probeTiff(const uint8_t* data, size_t size);

// B,G,R pixels made upright, with an alpha plane when the file has an alpha
// sample (associated alpha is divided out), the ICC profile, DPI and the
// orientation tag. CMYK is converted without colour management.
ImageBuffer decodeTiff(const uint8_t* data, size_t size);

// Native C,M,Y,K pixels of a separated (CMYK) TIFF, made upright; throws
// ImageFileError for any other colour model.
CmykImage decodeTiffCmyk(const uint8_t* data, size_t size);

// 8-bit RGB (RGBA with unassociated alpha when the image has an alpha plane),
// deflate with horizontal prediction, DPI when known, the ICC profile when
// options.embedIcc and the image carries one.
std::vector<uint8_t> encodeTiff(const ImageBuffer& image, const ImageWriteOptions& options);

} // namespace tessel
