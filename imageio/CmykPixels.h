// Naive CMYK to RGB conversion, for opening CMYK files without colour management.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessel {

// a × b / 255 rounded to nearest, exact for all bytes.
inline uint8_t mulDiv255(unsigned a, unsigned b) {
    const unsigned t = a * b + 128;
    return uint8_t((t + (t >> 8)) >> 8);
}

// One pixel of C, M, Y, K bytes (0 = no ink) to B, G, R bytes:
// each channel is (255 − ink) × (255 − K) / 255, rounded.
inline void cmykPixelToBgr(const uint8_t* cmyk, uint8_t* bgr) {
    const unsigned white = 255u - cmyk[3];
    bgr[0] = mulDiv255(255u - cmyk[2], white);
    bgr[1] = mulDiv255(255u - cmyk[1], white);
    bgr[2] = mulDiv255(255u - cmyk[0], white);
}

// `count` pixels, `cmykStride` bytes apart (4 for packed C, M, Y, K), into packed B, G, R.
inline void cmykToBgr(const uint8_t* cmyk, size_t cmykStride, uint8_t* bgr, size_t count) {
    for (size_t i = 0; i < count; ++i, cmyk += cmykStride, bgr += 3)
        cmykPixelToBgr(cmyk, bgr);
}

} // namespace tessel
