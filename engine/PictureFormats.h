// The picture loader: which reader opens a picture file, chosen by its extension.
// Besides the common formats it knows the program's own: ".qvt" and ".qvi"
// templates, ".qvj" backgrounds and ".tmb" thumbnails (JPEG files).
#pragma once

#include "imageio/ImageBuffer.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace tessel {

// Decodes a whole file's bytes; throws ImageFileError.
using TPictureReader = ImageBuffer (*)(std::span<const uint8_t> bytes);

// The reader registered for an extension (without the dot, any letter case); null when none is.
TPictureReader pictureReaderFor(std::string_view extension);

// Reads a picture file with the reader of its extension. Throws ImageFileError for an
// extension without a reader, a file that cannot be read or bytes the reader refuses.
ImageBuffer LoadPicture(const std::filesystem::path& FileName);

} // namespace tessel
