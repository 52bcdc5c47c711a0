// The few EXIF fields the image readers and writers act on, read from and
// rewritten in place inside an EXIF block (the TIFF structure that follows
// "Exif\0\0" in a JPEG APP1 marker). Malformed blocks never fault: fields that
// cannot be reached are reported absent and left alone.
#pragma once

#include <cstddef>
#include <cstdint>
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

} // namespace tessel
