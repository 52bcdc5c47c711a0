// Turning pixels stored in one of the eight EXIF orientations upright.
#pragma once

#include "imageio/ImageBuffer.h"

#include <cstdint>

namespace tessel {

// True for 5..8, whose upright image has width and height swapped.
inline bool orientationSwapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// Copies width × height pixels of `channels` interleaved bytes (1, 3 or 4), stored in
// the given orientation, upright into dst (sides swapped for 5..8). Values
// other than 2..8 copy the pixels as they are.
void orientPixels(const uint8_t* src, int width, int height, int channels, int orientation, uint8_t* dst);

// The same for an image buffer in place (colour rows and alpha plane); the metadata stays.
void orientImage(ImageBuffer& image, int orientation);

} // namespace tessel
