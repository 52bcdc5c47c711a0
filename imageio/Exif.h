// The few EXIF fields the image readers and writers act on, read from and
// rewritten in place inside an EXIF block (the TIFF structure that follows
// "Exif\0\0" in a JPEG APP1 marker). Malformed blocks never fault: fields that
// cannot be reached are reported absent and left alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tessel {

struct ExifFields {
    int orientation = 0; // 0 when absent
    double dpiX = 0;     // 0 when absent or not a physical unit
    double dpiY = 0;
};

ExifFields readExifFields(const uint8_t* tiff, size_t size);

// Sets the orientation tag (when present) to `orientation`, and XResolution,
// YResolution and ResolutionUnit (when present) to the given dpi when above 0.
void updateExifFields(uint8_t* tiff, size_t size, int orientation, double dpiX, double dpiY);

// A copy of the block whose first directory gives Software as the Software text (tag
// 305): the directory is written again at the block's end with the tag set, everything
// else left where it was. A block that cannot be read (or none) gives a new block holding
// only that tag. The block comes back unchanged when the result would not fit a JPEG
// marker.
std::vector<uint8_t> exifWithSoftware(const uint8_t* tiff, size_t size, std::string_view software);

} // namespace tessel
