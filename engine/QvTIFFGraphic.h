// The template reader: pages of ".qvt" (and ".qvi") files, TIFF behind the two
// bytes "Qv" with every offset counting from the file's first byte. Reads
// uncompressed 8-bit RGB, RGBA and grey strips, which is what templates hold.
#pragma once

#include "imageio/ImageBuffer.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace tessel {

// One directory entry as stored; ValuePosition is where its value field lies in the file.
struct TTiffEntry {
    uint16_t Tag = 0;
    uint16_t Type = 0;
    uint32_t Count = 0;
    uint32_t Value = 0;
    uint64_t ValuePosition = 0;
};

// What the directory of the page read last says.
struct TQvTIFFProperties {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t RowsPerStrip = 0;
    uint16_t SamplesPerPixel = 1;
    uint16_t BitsPerSample = 1;
    uint16_t Compression = 1;
    uint16_t Photometric = 0;
    uint16_t PlanarConfig = 1;
    bool Tiled = false;
    bool HasAlpha = false;
    double XResolution = 0; // per inch
    double YResolution = 0;
    std::string Software;
    uint64_t IfdOffset = 0;
};

class TQvTIFFGraphic {
public:
    // True for the "Qv" prefix, a TIFF byte order mark with 42 and a first directory
    // offset inside the bytes.
    static bool CanLoadStream(std::span<const uint8_t> Stream);

    // Follows the directory chain to page PageIndex (0 image, 1 thumbnail) and takes its
    // properties; false (properties unchanged) when the page is missing or has no size.
    // Throws ImageFileError when a directory reaches past the end of the bytes.
    bool ReadProperties(std::span<const uint8_t> Stream, int PageIndex);

    // Decodes the image page into Picture(). Throws ImageFileError; Picture() is then unchanged.
    void LoadFromStream(std::span<const uint8_t> Stream);

    // Decodes the thumbnail page of one of our templates into Bitmap. False (Bitmap unchanged)
    // for a file without that page, a page without size, a foreign Software text or tiles;
    // throws ImageFileError for an unsupported compression or truncated pixels.
    bool LoadTemplate(std::span<const uint8_t> Stream, ImageBuffer& Bitmap);

    // LoadTemplate on a file, reading only its header, its directories and the values and
    // strips of the thumbnail page: the picture page stays on disk. Throws ImageFileError
    // also when the file cannot be read.
    bool LoadTemplateFile(const std::filesystem::path& FileName, ImageBuffer& Bitmap);

    const TQvTIFFProperties& Properties() const { return properties_; }
    const std::vector<TTiffEntry>& Entries() const { return entries_; }
    const ImageBuffer& Picture() const { return picture_; }

private:
    // Reads the thumbnail page's properties; false unless it is one of our templates'.
    bool readThumbnailProperties(std::span<const uint8_t> Stream);
    // Where each strip of the page read last starts, and the bytes of it the page needs.
    std::vector<std::pair<uint64_t, uint64_t>> stripRanges(std::span<const uint8_t> stream) const;
    ImageBuffer decodePage(std::span<const uint8_t> stream) const;

    TQvTIFFProperties properties_;
    std::vector<TTiffEntry> entries_;
    bool bigEndian_ = false;
    ImageBuffer picture_;
};

} // namespace tessel
