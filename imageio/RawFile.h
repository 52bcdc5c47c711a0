// Camera raw files through LibRaw, from memory: demosaiced with the camera's
// white balance into 8-bit sRGB.
//
// LibRaw recognises most formats by a signature, but a few headerless ones by
// the file's size alone, so any file of such a size would pass for one. Those
// are taken only when the caller allows it: for a file named as a raw file.
#pragma once

#include "imageio/ImageBuffer.h"
#include "imageio/ImageFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace tessel {

enum class RawMatch { Signature, SignatureOrSize };

// SignatureOrSize for a name with an extension headerless raw files are saved
// under (".raw", ".bay", ".crw"), else Signature.
RawMatch rawMatchForName(const std::filesystem::path& name);

// True when LibRaw recognises the bytes as a raw file it can open.
bool probeRaw(const uint8_t* data, size_t size, RawMatch match = RawMatch::Signature);

// Output size (turned as the camera recorded it); throws ImageFileError when not a raw file.
ImageInfo probeRawImage(const uint8_t* data, size_t size, RawMatch match = RawMatch::Signature);

// B,G,R pixels, upright; metadata().orientation is the camera's orientation.
ImageBuffer decodeRaw(const uint8_t* data, size_t size, RawMatch match = RawMatch::Signature);

} // namespace tessel
