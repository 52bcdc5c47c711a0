/*
 * Builds RGB profiles with Little CMS and serialises them, with saveAndCloseProfile taking over
 * the handle it is given.
 */
#include "TestProfiles.h"

namespace tessel {

std::vector<uint8_t> saveAndCloseProfile(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    // With no buffer the call only reports the size needed; the second call fills the bytes.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

std::vector<uint8_t> rgbProfileBytes(const cmsCIExyYTRIPLE& primaries, double gamma) {
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    std::vector<uint8_t> bytes = saveAndCloseProfile(cmsCreateRGBProfile(&white, &primaries, curves));
    // All three channels share this one curve, so it is freed once.
    cmsFreeToneCurve(curve);
    return bytes;
}

} // namespace tessel
