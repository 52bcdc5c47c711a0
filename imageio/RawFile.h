// Camera raw files through LibRaw, from memory: demosaiced with the camera's
// white balance into 8-bit sRGB.
#pragma once

#include "imageio/ImageBuffer.h"
#include "imageio/ImageFile.h"

#include <cstddef>
#include <cstdint>

namespace tessel {

// True when LibRaw recognises the bytes as a raw file it can open.
bool probeRaw(const uint8_t* data, size_t size);

// Output size (turned as the camera recorded it); throws ImageFileError when not a raw file.
ImageInfo probeRawImage(const uint8_t* data, size_t size);

// B,G,R pixels, upright; metadata().orientation is the camera's orientation.
ImageBuffer decodeRaw(const uint8_t* data, size_t size);

} // namespace tessel
