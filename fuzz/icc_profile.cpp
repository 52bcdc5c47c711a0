// Any bytes as the profile embedded in an image, through the colour manager: opened
// as the image profile, used to convert RGB and CMYK pixels, and as the source of the
// display transform. The profile in use must be these bytes or the built-in sRGB.
#include "imageio/myCMS.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using tessel::ImageBuffer;
using tessel::TmyCMS;

// One colour manager per policy, kept across inputs: building them is the slow part.
TmyCMS& managerFor(int32_t policy) {
    static TmyCMS* managers[2] = {};
    TmyCMS*& cms = managers[policy];
    if (!cms) {
        cms = new TmyCMS;
        tessel::TICCProfileProperties properties = cms->GetProperties();
        properties.RGBPolicies = policy;
        cms->SetProperties(properties);
    }
    return *cms;
}

ImageBuffer rgbImage(const std::vector<uint8_t>& icc) {
    ImageBuffer image(16, 1);
    for (size_t i = 0; i < image.byteCount(); ++i)
        image.data()[i] = uint8_t(i * 37);
    image.metadata().icc = icc;
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> icc(data, data + size);
    for (int32_t policy : {tessel::kPolicyUseImageProfile, tessel::kPolicyConvert}) {
        TmyCMS& cms = managerFor(policy);
        ImageBuffer image = rgbImage(icc);
        cms.ManageRgbImage(image, "fuzz.jpg");
        const bool inUse = !cms.ProfileBytes.empty();
        if ((inUse && (policy != tessel::kPolicyUseImageProfile || cms.ProfileBytes != icc)) ||
            image.metadata().icc != cms.ProfileBytes)
            std::abort();
        std::vector<uint8_t> row(size_t(image.width()) * 4, 255);
        for (int x = 0; x < image.width(); ++x)
            std::copy_n(image.row(0) + x * 3, 3, &row[size_t(x) * 4]);
        cms.TransformPixels(row.data(), row.data(), image.width());
    }

    tessel::CmykImage cmyk;
    cmyk.width = 16;
    cmyk.height = 1;
    cmyk.pixels.resize(64);
    for (size_t i = 0; i < cmyk.pixels.size(); ++i)
        cmyk.pixels[i] = uint8_t(i * 53);
    cmyk.metadata.icc = icc;
    TmyCMS& cms = managerFor(tessel::kPolicyConvert);
    const ImageBuffer converted = cms.ManageCmykImage(cmyk, "fuzz.tif");
    if (!cms.ProfileBytes.empty() || converted.width() != cmyk.width) std::abort();
    return 0;
}
