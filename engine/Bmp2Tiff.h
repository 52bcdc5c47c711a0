// The template writer: ".qvt" files, a two-page uncompressed 8-bit RGBA TIFF
// (the image and its thumbnail) behind the two bytes "Qv", every offset
// counting from the file's first byte.
#pragma once

#include "imageio/ImageBuffer.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tessel {

// Written into both pages and required of a library thumbnail by the reader.
inline constexpr char TemplateSoftwareText[] = "Tessel template";
static_assert(sizeof(TemplateSoftwareText) == 16, "the software text is 15 characters");

// The resolution every template of this run is written with. Starts at 87.7 pixels per
// inch; SetTemplateResolution replaces it for the rest of the process run.
struct TTemplateResolution {
    bool given = false;
    uint32_t xNumerator = 877;
    uint32_t xDenominator = 10;
    uint32_t yNumerator = 877;
    uint32_t yDenominator = 10;
    uint16_t xUnit = 2; // TIFF ResolutionUnit: 2 inch, 3 centimetre
    uint16_t yUnit = 2; // kept, not written
};

TTemplateResolution& templateResolution();

// XRes and YRes are 16.16 fixed-point pixels per unit; their fractions are dropped.
void SetTemplateResolution(uint32_t XRes, uint16_t XUnit, uint32_t YRes, uint16_t YUnit);

// Bytes of a template with pages of W1 × H1 and W2 × H2 pixels. Throws ImageFileError
// for an empty page, a side above 65535 (stored as 16-bit fields) or a file past 4 GB.
uint64_t TemplateFileSize(int64_t W1, int64_t H1, int64_t W2, int64_t H2);

// The template file's bytes. An image without alpha is written opaque; the images are
// not changed.
std::vector<uint8_t> WriteTemplateStream(const ImageBuffer& Image, const ImageBuffer& Thumbnail);

// Writes the template beside FileName and renames it over the file once complete.
// Throws ImageFileError when the images do not fit the format or the file cannot be written.
void SaveTemplateFile(const std::filesystem::path& FileName, const ImageBuffer& Image,
                      const ImageBuffer& Thumbnail);

} // namespace tessel
