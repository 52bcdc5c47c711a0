// Settings, profiles and the display transform of the colour manager.
#include "imageio/myCMS.h"

#include "imageio/IccChunks.h"
#include "platform/FileIO.h"
#include "platform/Sinks.h"

#include <array>
#include <new>
#include <system_error>

namespace tessel {

TmyCMS* GlobalCMS = nullptr;

namespace {

// The function-local static is built on first use, so a dialog can be registered even while other
// globals are still being initialised.
TCMSSettingsDialogFn& settingsDialog() {
    static TCMSSettingsDialogFn dialog;
    return dialog;
}

} // namespace

void setCMSSettingsDialog(TCMSSettingsDialogFn fn) {
    settingsDialog() = std::move(fn);
}

// The list order differs from the ICC numbering: position 1 is Saturation (ICC value 2) and
// position 2 is Relative Colorimetric (ICC value 1), so a position must not be passed to Little
// CMS directly.
uint32_t iccIntentForPosition(int32_t position) {
    static constexpr std::array<uint32_t, 4> kIntents = {
        INTENT_PERCEPTUAL, INTENT_SATURATION, INTENT_RELATIVE_COLORIMETRIC, INTENT_ABSOLUTE_COLORIMETRIC};
    if (position < 0 || position >= int32_t(kIntents.size())) return INTENT_PERCEPTUAL;
    return kIntents[size_t(position)];
}

// Little CMS ignores the proof profile of a proofing transform unless the soft-proofing flag is
// set.
uint32_t transformFlags(bool blackPointCompensation, bool softProof) {
    uint32_t flags = cmsFLAGS_HIGHRESPRECALC;
    if (blackPointCompensation) flags |= cmsFLAGS_BLACKPOINTCOMPENSATION;
    if (softProof) flags |= cmsFLAGS_SOFTPROOFING;
    return flags;
}

// The context's user data is the TmyCMS that created it, set in the constructor, which lets this
// plain C callback find the object whose error mode applies.
void CMSErrorHandler(cmsContext context, cmsUInt32Number errorCode, const char* errorText) {
    (void)errorCode;
    (void)errorText; // the library's own text is not shown
    if (auto* cms = static_cast<TmyCMS*>(cmsGetContextUserData(context))) cms->reportError();
}

// The handler is installed before the first SetProperties, so errors from opening the initial
// profiles already go through reportError. As enabled_ starts out true, that call also builds the
// first display transform.
TmyCMS::TmyCMS() : context_(cmsCreateContext(nullptr, this)) {
    if (!context_) throw std::bad_alloc();
    cmsSetLogErrorHandlerTHR(context_.get(), CMSErrorHandler);
    SetProperties(properties_);
}

TmyCMS::~TmyCMS() = default;

// Only Report shows the message. The mode moves to Reported before the message appears, so further
// errors stay silent until the next beginCall; Quiet never shows it.
void TmyCMS::reportError() {
    if (errorMode_ != ErrorMode::Report) return;
    errorMode_ = ErrorMode::Reported;
    reporter().showMessage(kCMSErrorText);
}

// Switching off keeps the profiles and transform, as TransformPixels tests enabled_ itself.
// Setting true twice does not rebuild a second time.
void TmyCMS::SetEnabled(bool value) {
    const bool switchedOn = value && !enabled_;
    enabled_ = value;
    if (switchedOn) rebuild();
}

// While disabled the record is just stored; SetEnabled(true) applies it later.
void TmyCMS::SetProperties(const TICCProfileProperties& value) {
    properties_ = value;
    if (enabled_) rebuild();
}

// Little CMS does not convert the fourth byte of a pixel, so dest keeps its own alpha values.
void TmyCMS::TransformPixels(const uint8_t* source, uint8_t* dest, int32_t count) const {
    if (!enabled_ || !displayTransform_ || count <= 0) return;
    cmsDoTransform(displayTransform_.get(), source, dest, cmsUInt32Number(count));
}

// The dialog edits a copy, so Cancel changes nothing. False also means that it was not requested
// or that none is registered.
bool TmyCMS::ShowSettingsDialog(bool show) {
    const TCMSSettingsDialogFn& dialog = settingsDialog();
    if (!show || !dialog) return false;
    TCMSDialogValues values{properties_, embedProfile_, enabled_};
    if (!dialog(values)) return false;
    const TICCProfileProperties& chosen = values.properties;
    // Copied field by field so that CurrentFile and the three format codes, which loading an image
    // sets, survive whatever the dialog returns for them.
    properties_.WorkingICC = chosen.WorkingICC;
    properties_.InputICC = chosen.InputICC;
    properties_.CMYKICC = chosen.CMYKICC;
    properties_.MonitorICC = chosen.MonitorICC;
    properties_.ProofICC = chosen.ProofICC;
    properties_.RGBPolicies = chosen.RGBPolicies;
    properties_.UseProof = chosen.UseProof;
    properties_.Intent = chosen.Intent;
    properties_.BPCompensation = chosen.BPCompensation;
    embedProfile_ = values.embedProfile;
    // Set before SetProperties, which rebuilds only if the new state is enabled.
    enabled_ = values.enabled;
    SetProperties(properties_);
    return true;
}

TmyCMS::ProfileHandle TmyCMS::openProfileBytes(std::span<const uint8_t> bytes, cmsColorSpaceSignature space,
                                               ErrorMode mode) {
    // The mode comes first because both the library's callback and the direct reportError calls
    // below depend on it.
    beginCall(mode);
    if (bytes.size() > kMaxIccProfileBytes) {
        reportError();
        return nullptr;
    }
    ProfileHandle profile(
        cmsOpenProfileFromMemTHR(context_.get(), bytes.data(), cmsUInt32Number(bytes.size())));
    // A readable profile of the wrong colour space is no error to Little CMS, so it is reported
    // here and treated like one that failed to open.
    if (profile && space != kAnyColorSpace && cmsGetColorSpace(profile.get()) != space) {
        reportError();
        profile.reset();
    }
    return profile;
}

// A missing, damaged or wrong-space embedded profile gives an empty result without a message, and
// the caller picks a fallback.
TmyCMS::OpenedProfile TmyCMS::openEmbeddedProfile(const std::vector<uint8_t>& icc,
                                                  cmsColorSpaceSignature space) {
    if (icc.empty()) return {};
    ProfileHandle profile = openProfileBytes(icc, space, ErrorMode::Quiet);
    if (!profile) return {};
    return {std::move(profile), icc};
}

TmyCMS::OpenedProfile TmyCMS::openProfileFile(const std::string& path, cmsColorSpaceSignature space) {
    std::error_code error;
    // An unset or missing path is no error and gives an empty result silently; an existing file
    // that cannot be read or used is reported.
    if (path.empty() || !std::filesystem::exists(path, error)) return {};
    std::vector<uint8_t> bytes;
    try {
        bytes = readFileBytes(path, kMaxIccProfileBytes);
    } catch (const std::exception&) {
        // A failed read never reaches openProfileBytes, which otherwise sets the mode, so a Quiet
        // or Reported left from an earlier call would swallow the message.
        beginCall(ErrorMode::Report);
        reportError();
        return {};
    }
    ProfileHandle profile = openProfileBytes(bytes, space, ErrorMode::Report);
    if (!profile) return {};
    return {std::move(profile), std::move(bytes)};
}

// The fallback leaves bytes empty, which is how ProfileBytes comes to be empty for built-in sRGB.
// It is an RGB profile whatever space was asked for.
TmyCMS::OpenedProfile TmyCMS::openProfileFileOrSRGB(const std::string& path, cmsColorSpaceSignature space) {
    OpenedProfile opened = openProfileFile(path, space);
    if (!opened.profile) opened.profile.reset(cmsCreate_sRGBProfileTHR(context_.get()));
    return opened;
}

TmyCMS::TransformHandle TmyCMS::createTransform(cmsHPROFILE input, cmsUInt32Number inputFormat,
                                                cmsHPROFILE output, cmsUInt32Number outputFormat,
                                                cmsHPROFILE proof) {
    // A null profile gives a null transform without a message; ManageCmykImage relies on this when
    // it finds no CMYK profile.
    if (!input || !output) return nullptr;
    beginCall(ErrorMode::Report);
    return TransformHandle(
        cmsCreateProofingTransformTHR(context_.get(), input, inputFormat, output, outputFormat, proof,
                                      iccIntentForPosition(properties_.Intent), INTENT_ABSOLUTE_COLORIMETRIC,
                                      transformFlags(properties_.BPCompensation, proof != nullptr)));
}

// Profile and bytes are replaced together, so ProfileBytes keeps describing imageProfile_.
void TmyCMS::useImageProfile(OpenedProfile opened) {
    imageProfile_ = std::move(opened.profile);
    ProfileBytes = std::move(opened.bytes);
}

// displayTransform_ stays, since a Little CMS transform does not need its profiles once created.
// The null imageProfile_ makes the next rebuild open the default input profile.
void TmyCMS::forgetImageProfile() {
    imageProfile_.reset();
    monitorProfile_.reset();
    proofProfile_.reset();
    ProfileBytes.clear();
}

void TmyCMS::rebuild() {
    // The image profile of the last opened file stays, with its bytes, unless it
    // was discarded (policy 2) or none is open.
    if (reopenImageProfile_ || !imageProfile_)
        useImageProfile(openProfileFileOrSRGB(properties_.InputICC, cmsSigRgbData));
    rebuildDisplayTransform();
}

void TmyCMS::rebuildDisplayTransform() {
    monitorProfile_ = openProfileFileOrSRGB(properties_.MonitorICC, cmsSigRgbData).profile;
    const bool proofing = properties_.UseProof && properties_.WorkFormat != kPixelFormatCMYK;
    // A proof profile may have any colour space, as output simulation often uses CMYK printer
    // profiles.
    proofProfile_ = proofing ? openProfileFileOrSRGB(properties_.ProofICC, kAnyColorSpace).profile : nullptr;
    // Dropped first, so a TransformPixels call made while an error message is up finds no
    // transform instead of one for the previous profiles.
    displayTransform_.reset();
    // The display always writes B,G,R,A so that rows convert in place.
    displayTransform_ = createTransform(imageProfile_.get(), TYPE_BGRA_8, monitorProfile_.get(), TYPE_BGRA_8,
                                        proofProfile_.get());
}

} // namespace tessel
