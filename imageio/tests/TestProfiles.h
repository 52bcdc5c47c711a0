// ICC profiles made in code for tests and benchmarks.
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <vector>

namespace tessel {

// The bytes of `profile`, which is closed.
std::vector<uint8_t> saveAndCloseProfile(cmsHPROFILE profile);
// An RGB profile with the D65 white point, these primaries and one gamma for all channels.
std::vector<uint8_t> rgbProfileBytes(const cmsCIExyYTRIPLE& primaries, double gamma);

} // namespace tessel
