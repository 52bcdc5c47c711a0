// What the library's tests share: a fresh folder per test, small pictures, layered files
// from our own writer, JPEG files with EXIF, and entries written as the windows write
// them.
#pragma once

#include "imageio/ImageBuffer.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessel::librarytest {

// An empty folder of the running test's own (a GoogleTest or a Qt Test case).
std::filesystem::path FreshFolder(const std::string& Name);

// A W × H picture of one colour, with an alpha plane of Alpha when given.
ImageBuffer Filled(int W, int H, uint8_t B, uint8_t G, uint8_t R, std::optional<uint8_t> Alpha = std::nullopt);

// A layered file of W × H whose layers are Layers (each covering the canvas from (0, 0),
// named by Names where given), with a resolution of Ppi pixels per inch when given.
std::vector<uint8_t> LayeredFile(const std::vector<ImageBuffer>& Layers, const std::vector<std::string>& Names = {},
                                 std::optional<uint32_t> Ppi = std::nullopt);

// A JPEG of W × H (quality 95) with an EXIF block of orientation 1 and 200 dpi.
std::vector<uint8_t> JpegWithExif(int W, int H);

void WriteBytes(const std::filesystem::path& File, const std::vector<uint8_t>& Bytes);

// A jacket template at File whose thumbnail page is Side × Side.
void WriteJacket(const std::filesystem::path& File, int Side = 96);
// A background entry File (".qvj") with its ".tmb".
void WriteBackground(const std::filesystem::path& File);

std::string ReadText(const std::filesystem::path& File);

} // namespace tessel::librarytest
