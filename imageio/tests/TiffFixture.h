// Writes small TIFF files with libtiff for the reader tests: any sample layout,
// strips or tiles, chunky or planar, any compression libtiff writes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <tiffio.h>

namespace tessel::test {

struct TiffSpec {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitsPerSample = 8;
    uint16_t samplesPerPixel = 3;
    uint16_t photometric = PHOTOMETRIC_RGB;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    uint32_t rowsPerStrip = 0; // 0: one strip
    uint32_t tileSize = 0;     // square tiles when not 0
    std::vector<uint16_t> extraSamples;
    std::function<void(TIFF*)> moreTags; // further fields set before the pixels are written
};

// `samples`: chunky rows of width × samplesPerPixel samples, each bitsPerSample
// wide (1, 2, 4 bit samples packed per row, 16-bit ones in native byte order).
std::vector<uint8_t> writeTiff(const TiffSpec& spec, const std::vector<uint8_t>& samples);

// 16-bit samples as the bytes writeTiff takes.
std::vector<uint8_t> wideSamples(const std::vector<uint16_t>& values);

// Sets the single SHORT or LONG value of `tag` in the first directory of a
// classic little-endian TIFF; false when the tag is not there.
bool patchTag(std::vector<uint8_t>& file, uint16_t tag, uint32_t value);

} // namespace tessel::test
