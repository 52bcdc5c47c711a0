// Opening image files through the colour manager: the RGB policies and the CMYK route.
#include "imageio/myCMS.h"

#include "imageio/CmykPixels.h"
#include "platform/FileIO.h"

#include <stdexcept>

namespace tessel {

namespace {

// Widened before multiplying: 50000 x 50000 is 2,500,000,000 pixels, more than a 32-bit int holds.
size_t pixelCount(int width, int height) {
    return size_t(width) * size_t(height);
}

} // namespace

bool TmyCMS::LoadImageFile(const std::filesystem::path& fileName, ImageBuffer& bitmap) {
    // Everything that can fail happens before this object changes.
    try {
        const std::vector<uint8_t> bytes = readFileBytes(fileName);
        const ImageInfo info = probeImage(bytes.data(), bytes.size(), fileName);
        ImageBuffer decoded;
        // The route is chosen before decoding because CMYK pixels have four channels and need
        // their own decoder and conversion to B,G,R.
        if (info.cmyk) {
            decoded = ManageCmykImage(decodeCmyk(bytes.data(), bytes.size()), fileName.string());
        } else {
            decoded = decodeImage(bytes.data(), bytes.size(), fileName);
            decoded.dropAlpha();
            ManageRgbImage(decoded, fileName.string());
        }
        // Assigned last, so an exception from any step above leaves the caller's bitmap as it was.
        bitmap = std::move(decoded);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TmyCMS::ManageRgbImage(ImageBuffer& image, const std::string& fileName) {
    // While management is off, the profile of an earlier image must not linger as this one's; the
    // image keeps its own embedded bytes.
    if (!enabled_) {
        forgetImageProfile();
        return;
    }
    properties_.CurrentFile = fileName;
    properties_.ImageFormat = kPixelFormatBGR;
    properties_.WorkFormat = kPixelFormatBGRA;
    properties_.DisplayFormat = kPixelFormatBGRA;

    // An embedded profile that is unusable or not RGB counts as absent in the cases below.
    OpenedProfile embedded = openEmbeddedProfile(image.metadata().icc, cmsSigRgbData);
    switch (properties_.RGBPolicies) {
    case kPolicyConvert: {
        OpenedProfile working = openProfileFileOrSRGB(properties_.WorkingICC, cmsSigRgbData);
        const OpenedProfile source = embedded.profile
                                         ? std::move(embedded)
                                         : openProfileFileOrSRGB(properties_.InputICC, cmsSigRgbData);
        const TransformHandle convert =
            createTransform(source.profile.get(), TYPE_BGR_8, working.profile.get(), TYPE_BGR_8, nullptr);
        if (convert)
            cmsDoTransform(convert.get(), image.data(), image.data(),
                           cmsUInt32Number(pixelCount(image.width(), image.height())));
        // Moved only now because the conversion above still needed it; from here on it describes
        // the pixels.
        useImageProfile(std::move(working));
        reopenImageProfile_ = false;
        break;
    }
    // The pixel values stay as they are and are merely read as working-space colours. The flag
    // makes a later rebuild replace this profile with the one from InputICC.
    case kPolicyDiscard:
        useImageProfile(openProfileFileOrSRGB(properties_.WorkingICC, cmsSigRgbData));
        reopenImageProfile_ = true;
        break;
    default: // kPolicyUseImageProfile, and any unknown value
        useImageProfile(embedded.profile ? std::move(embedded)
                                         : openProfileFileOrSRGB(properties_.InputICC, cmsSigRgbData));
        reopenImageProfile_ = false;
        break;
    }
    // Empty when the built-in sRGB profile was chosen, so the image then carries no profile bytes.
    image.metadata().icc = ProfileBytes;
    // Comes last because it reads the imageProfile_ and WorkFormat set above.
    rebuildDisplayTransform();
}

ImageBuffer TmyCMS::ManageCmykImage(const CmykImage& cmyk, const std::string& fileName) {
    ImageBuffer bitmap(cmyk.width, cmyk.height);
    const size_t count = pixelCount(bitmap.width(), bitmap.height());
    // Four bytes per pixel: 100 x 50 pixels need exactly 20000. The check precedes every change to
    // this object, so a mismatch leaves the settings and profiles alone.
    if (cmyk.pixels.size() != count * 4)
        throw std::invalid_argument("CMYK pixels do not match the image size");
    bitmap.metadata() = cmyk.metadata;
    if (!enabled_) {
        forgetImageProfile();
        bitmap.metadata().icc.clear(); // a CMYK profile does not describe B,G,R pixels
        cmykToBgr(cmyk.pixels.data(), 4, bitmap.data(), count);
        return bitmap;
    }
    // Installed before the conversion, which uses imageProfile_ as its target; the resulting B,G,R
    // pixels are therefore in the working space.
    useImageProfile(openProfileFileOrSRGB(properties_.WorkingICC, cmsSigRgbData));
    reopenImageProfile_ = false;
    properties_.CurrentFile = fileName;
    properties_.ImageFormat = kPixelFormatCMYK;
    properties_.WorkFormat = kPixelFormatBGRA;
    properties_.DisplayFormat = kPixelFormatBGRA;

    // No sRGB stand-in for a CMYK source: without a profile the naive conversion serves.
    OpenedProfile source = openEmbeddedProfile(cmyk.metadata.icc, cmsSigCmykData);
    // The embedded profile wins; the configured CMYK file is tried only if that one is absent or
    // unusable.
    if (!source.profile) source = openProfileFile(properties_.CMYKICC, cmsSigCmykData);
    // Null without a message when there is no source profile, and after a reported error when
    // Little CMS refuses; both end in the naive conversion.
    const TransformHandle convert =
        createTransform(source.profile.get(), TYPE_CMYK_8, imageProfile_.get(), TYPE_BGR_8, nullptr);
    if (convert)
        cmsDoTransform(convert.get(), cmyk.pixels.data(), bitmap.data(), cmsUInt32Number(count));
    else
        cmykToBgr(cmyk.pixels.data(), 4, bitmap.data(), count);
    bitmap.metadata().icc = ProfileBytes;
    // WorkFormat is B,G,R,A by now although the file was CMYK, so the proof profile can take part
    // in the display transform.
    rebuildDisplayTransform();
    return bitmap;
}

} // namespace tessel
