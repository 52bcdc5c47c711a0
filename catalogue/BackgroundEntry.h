// A background entry's two files: the picture as a JPEG ".qvj" of quality 100 and its
// 96 × 96 thumbnail as a JPEG ".tmb" of quality 60, both carrying the source file's
// metadata with the program named as their EXIF Software.
#pragma once

#include "imageio/ImageBuffer.h"

#include <filesystem>

namespace tessel {

// The EXIF Software text of the files the library writes (the trailing blank is part of it).
inline constexpr const char* kLibrarySoftwareText = "Orvane Lustrix ";

inline constexpr int kBackgroundQuality = 100;
inline constexpr int kThumbnailQuality = 60;

// Writes TargetPath (".qvj") from Picture, then the ".tmb" beside it from Thumbnail,
// each replacing an existing file only once complete. Both are made 24-bit in place and
// take Source, the metadata of the file the picture came from (markers, ICC profile,
// resolution). Throws ImageFileError; a ".qvj" written before a failing ".tmb" stays.
void WriteBackgroundEntry(const ImageMetadata& Source, const std::filesystem::path& TargetPath,
                          ImageBuffer& Thumbnail, ImageBuffer& Picture);

// Writes a background's thumbnail file (quality 60) as WriteBackgroundEntry does.
void WriteThumbnailFile(const ImageMetadata& Source, const std::filesystem::path& ThumbnailPath,
                        ImageBuffer& Thumbnail);

} // namespace tessel
