// The editor's colour manager over Little CMS 2: the colour-management settings,
// the profile describing the image's pixels, the display transform every painter
// applies to the rows it draws, and the profile bytes the save routines embed.
#pragma once

#include "imageio/ImageBuffer.h"
#include "imageio/ImageFile.h"

#include <lcms2.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace tessel {

// Pixel-format codes kept in the settings record.
inline constexpr int32_t kPixelFormatBGR = 1;  // TYPE_BGR_8
inline constexpr int32_t kPixelFormatBGRA = 2; // TYPE_BGRA_8
inline constexpr int32_t kPixelFormatCMYK = 3; // CMYK pixels

// What to do with an RGB image's own profile.
inline constexpr int32_t kPolicyUseImageProfile = 0; // use it as the working space
inline constexpr int32_t kPolicyConvert = 1;         // convert the image to the working space
inline constexpr int32_t kPolicyDiscard = 2;         // discard it

// The message shown when Little CMS refuses a profile or a transform.
inline constexpr const char* kCMSErrorText =
    "Error in color management, program will diable color management for this setting.";

// The colour-management settings, always copied whole.
struct TICCProfileProperties {
    std::string CurrentFile; // image file last opened through LoadImageFile
    std::string InputICC;    // default RGB input profile
    std::string CMYKICC;     // default CMYK input profile
    std::string WorkingICC;  // RGB working space
    std::string MonitorICC;
    std::string ProofICC; // output simulation
    int32_t RGBPolicies = kPolicyUseImageProfile;
    int32_t Reserved = 0;
    bool BPCompensation = true;
    bool UseProof = false;
    int32_t Intent = 0; // position in the intent list: Perceptual, Saturation, Relative, Absolute
    int32_t ImageFormat = kPixelFormatBGRA;
    int32_t DisplayFormat = kPixelFormatBGRA;
    int32_t WorkFormat = 0; // kPixelFormatCMYK leaves the proof out of the display transform

    bool operator==(const TICCProfileProperties&) const = default;
};

// ICC rendering intent for a position of the intent list; positions outside 0..3 are Perceptual.
uint32_t iccIntentForPosition(int32_t position);
// Flags of every transform: high-resolution precalculation, black-point compensation on
// request, and soft proofing whenever a proof profile takes part.
uint32_t transformFlags(bool blackPointCompensation, bool softProof);

// What the settings dialog edits. The editor registers the dialog; it returns true for OK.
struct TCMSDialogValues {
    TICCProfileProperties properties;
    bool embedProfile = true;
    bool enabled = true;
};
using TCMSSettingsDialogFn = std::function<bool(TCMSDialogValues&)>;
void setCMSSettingsDialog(TCMSSettingsDialogFn fn);

// Little CMS's error callback: tells the user once per failing call.
void CMSErrorHandler(cmsContext context, cmsUInt32Number errorCode, const char* errorText);

class TmyCMS {
public:
    TmyCMS();
    virtual ~TmyCMS();
    TmyCMS(const TmyCMS&) = delete;
    TmyCMS& operator=(const TmyCMS&) = delete;

    // Switching on rebuilds the profiles and the display transform from the settings.
    void SetEnabled(bool value);
    bool Enabled() const { return enabled_; }
    void SetEmbedProfile(bool value) { embedProfile_ = value; }
    // Whether the save routines embed ProfileBytes: colour management and embedding both on.
    bool EmbedProfileEnabled() const { return enabled_ && embedProfile_; }

    TICCProfileProperties GetProperties() const { return properties_; }
    // Stores the record; while enabled, rebuilds the display transform (and the image
    // profile when it is due to be reopened).
    void SetProperties(const TICCProfileProperties& value);

    // Converts `count` B,G,R,A pixels through the display transform (in place when
    // source == dest); does nothing while disabled or without a transform.
    void TransformPixels(const uint8_t* source, uint8_t* dest, int32_t count) const;

    // Runs the registered settings dialog when `show`; on OK takes its values and returns true.
    bool ShowSettingsDialog(bool show);

    // Decodes a file into `bitmap` (B,G,R, no alpha) applying the colour-management policy.
    // Returns false, with this object and `bitmap` unchanged, when the file cannot be read.
    bool LoadImageFile(const std::filesystem::path& fileName, ImageBuffer& bitmap);

    // The colour-managed steps of LoadImageFile once the pixels are decoded. `image`
    // carries the embedded profile in metadata().icc; on return its metadata().icc is
    // the profile describing its pixels (ProfileBytes) while colour management is on.
    void ManageRgbImage(ImageBuffer& image, const std::string& fileName);
    ImageBuffer ManageCmykImage(const CmykImage& cmyk, const std::string& fileName);

    bool ReopenImageProfile() const { return reopenImageProfile_; }
    bool HasDisplayTransform() const { return displayTransform_ != nullptr; }

    // Bytes of the profile describing the image; empty for the built-in sRGB profile.
    // The project file stores and restores them.
    std::vector<uint8_t> ProfileBytes;

private:
    struct ContextDeleter {
        void operator()(cmsContext context) const { cmsDeleteContext(context); }
    };
    struct ProfileCloser {
        void operator()(cmsHPROFILE profile) const { cmsCloseProfile(profile); }
    };
    struct TransformDeleter {
        void operator()(cmsHTRANSFORM transform) const { cmsDeleteTransform(transform); }
    };
    using ContextHandle = std::unique_ptr<std::remove_pointer_t<cmsContext>, ContextDeleter>;
    using ProfileHandle = std::unique_ptr<void, ProfileCloser>;
    using TransformHandle = std::unique_ptr<void, TransformDeleter>;

    // A profile with the bytes it was opened from (none for the built-in sRGB).
    struct OpenedProfile {
        ProfileHandle profile;
        std::vector<uint8_t> bytes;
    };

    // How lcms2 errors reach the user during the current call.
    enum class ErrorMode { Report, Reported, Quiet };
    friend void CMSErrorHandler(cmsContext, cmsUInt32Number, const char*);
    void beginCall(ErrorMode mode) { errorMode_ = mode; }
    void reportError();

    static constexpr cmsColorSpaceSignature kAnyColorSpace = cmsColorSpaceSignature(0);
    ProfileHandle openProfileBytes(std::span<const uint8_t> bytes, cmsColorSpaceSignature space,
                                   ErrorMode mode);
    OpenedProfile openEmbeddedProfile(const std::vector<uint8_t>& icc, cmsColorSpaceSignature space);
    OpenedProfile openProfileFile(const std::string& path, cmsColorSpaceSignature space);
    OpenedProfile openProfileFileOrSRGB(const std::string& path, cmsColorSpaceSignature space);
    TransformHandle createTransform(cmsHPROFILE input, cmsUInt32Number inputFormat, cmsHPROFILE output,
                                    cmsUInt32Number outputFormat, cmsHPROFILE proof);
    void useImageProfile(OpenedProfile opened);
    void forgetImageProfile();
    void rebuild();
    void rebuildDisplayTransform();

    ContextHandle context_; // declared first: released last
    ProfileHandle imageProfile_;
    ProfileHandle monitorProfile_;
    ProfileHandle proofProfile_;
    TransformHandle displayTransform_;
    TICCProfileProperties properties_;
    bool enabled_ = true;
    bool embedProfile_ = true;
    bool reopenImageProfile_ = false;
    ErrorMode errorMode_ = ErrorMode::Report;
};

// The program's colour manager, created with the main window; null until then.
extern TmyCMS* GlobalCMS;

} // namespace tessel
