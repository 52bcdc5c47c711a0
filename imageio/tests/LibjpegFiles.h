// JPEG files as libjpeg itself writes them, for layouts the program's writer never
// makes (CMYK, progressive scans).
#pragma once

#include <cstdint>
#include <vector>

namespace tessel::codectest {

struct LibjpegOptions {
    int quality = 90;
    bool progressive = false; // libjpeg's default progressive scan script
    bool cmyk = false;
    bool adobeMarker = false; // CMYK only
};

// `pixels`: height rows of width × 3 bytes (B,G,R), or × 4 (C,M,Y,K) for CMYK.
std::vector<uint8_t> libjpegFile(const uint8_t* pixels, int width, int height, const LibjpegOptions& options);

} // namespace tessel::codectest
