// Conversions between the resolution units files store and dots per inch.
#pragma once

#include <cmath>
#include <cstdint>

namespace tessel {

// Metric resolutions become whole dots per inch: 11811 px/m and 118 px/cm are 300 dpi.
inline double dpiFromPixelsPerMetre(double pixelsPerMetre) {
    return std::nearbyint(pixelsPerMetre * 0.0254);
}
inline double dpiFromPixelsPerCentimetre(double pixelsPerCm) {
    return std::nearbyint(pixelsPerCm * 2.54);
}

// 0 when the resolution is unknown or does not fit the field.
inline uint32_t pixelsPerMetreFromDpi(double dpi) {
    const double ppm = std::nearbyint(dpi / 0.0254);
    return ppm >= 1 && ppm <= 2147483647.0 ? uint32_t(ppm) : 0;
}

} // namespace tessel
