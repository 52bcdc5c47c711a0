// The colour manager over profiles made in code: policies, the display transform,
// the embedded profile bytes, the CMYK route, flags and failures.
#include "imageio/myCMS.h"

#include "TestProfiles.h"
#include "TiffFixture.h"

#include "platform/FileIO.h"
#include "platform/Sinks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace tessel {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes rgbProfile(const cmsCIExyYTRIPLE& primaries, double gamma) { return rgbProfileBytes(primaries, gamma); }

// A CMYK input profile: naive ink-to-sRGB colours whose darkest black is L* = blackL.
Bytes cmykProfile(double blackL) {
    // lcms2 takes a plain function pointer as its sampler, so the lambda below can capture
    // nothing. Its state travels in this struct through the cargo pointer.
    struct Sampler {
        cmsHTRANSFORM toLab;
        double blackL;
    };
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // Created while both profiles are open. An lcms2 transform no longer needs its profiles once
    // built, so they can be closed straight after, but the transform itself must live until
    // sampling is done.
    Sampler sampler{
        cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0), blackL};
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);

    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1); // v2 stores a bare grid as lut16
    // Just the device-to-Lab direction is written below. The profile can therefore be the source
    // of a conversion but not its target, and the failing soft-proof test depends on that.
    cmsSetDeviceClass(profile, cmsSigInputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    // Four ink channels with 9 grid points each give 9^4 = 6561 nodes, each holding three Lab
    // values.
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    auto sample = [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
        const auto* s = static_cast<const Sampler*>(cargo);
        // Ink runs from 0 to 65535, so full K makes k = 0 and forces all three colour channels to
        // 0 whatever the other inks are.
        const double k = 1.0 - in[3] / 65535.0;
        const double rgb[3] = {(1.0 - in[0] / 65535.0) * k, (1.0 - in[1] / 65535.0) * k,
                               (1.0 - in[2] / 65535.0) * k};
        cmsCIELab lab;
        cmsDoTransform(s->toLab, rgb, &lab, 1);
        // Compresses lightness into blackL..100 and leaves white in place. With blackL = 20 the
        // scale is 0.8, so L* 0 becomes 20, 50 becomes 60 and 100 stays 100. The a and b values
        // shrink by the same factor.
        const double scale = (100.0 - s->blackL) / 100.0;
        lab.L = s->blackL + lab.L * scale;
        lab.a *= scale;
        lab.b *= scale;
        cmsFloat2LabEncoded(out, &lab);
        return 1;
    };
    // Runs the lambda once per grid node. Flag 0 lets it write its results into the table. The
    // address of the local sampler is enough because the call finishes before returning.
    cmsStageSampleCLut16bit(clut, sample, &sampler, 0);
    // The pipeline owns the stage from here on, so freeing the pipeline later frees the table too
    // and the stage gets no free call of its own.
    cmsPipelineInsertStage(pipeline, cmsAT_BEGIN, clut);
    // lcms2 stores its own copy of the pipeline in the tag, which is why the pipeline still has to
    // be freed here afterwards.
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    cmsLinkTag(profile, cmsSigAToB1Tag, cmsSigAToB0Tag); // colorimetric intents use the same grid
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Test CMYK");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    cmsPipelineFree(pipeline);
    // Must come after the sampling call, since the lambda converts each node's colour through this
    // transform.
    cmsDeleteTransform(sampler.toLab);
    return saveAndCloseProfile(profile);
}

const cmsCIExyYTRIPLE kAdobeLike = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
const cmsCIExyYTRIPLE kWide = {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}};
const cmsCIExyYTRIPLE kSrgbPrimaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
// The three primaries lie close together around neutral, so saturated colours cannot survive a
// proof through this profile.
const cmsCIExyYTRIPLE kTinyGamut = {{0.35, 0.33, 1}, {0.30, 0.37, 1}, {0.29, 0.30, 1}};

// Profiles of the tests: E is embedded in images, W the working space, I the default
// input profile, T a tiny-gamut proof profile; empty bytes stand for built-in sRGB.
struct Profiles {
    Bytes embedded = rgbProfile(kAdobeLike, 2.2);
    Bytes working = rgbProfile(kWide, 1.8);
    // Same primaries as sRGB but a linear curve. Pixels read through it differ clearly from
    // built-in sRGB, so a test can tell the input profile from the fallback.
    Bytes input = rgbProfile(kSrgbPrimaries, 1.0);
    Bytes tiny = rgbProfile(kTinyGamut, 2.2);
    Bytes cmyk = cmykProfile(0);
    // Full ink ends at L* 20 instead of 0. It differs from cmyk so that results show which of the
    // two was used, and it leaves black point compensation something to correct.
    Bytes cmykDeepBlack = cmykProfile(20);
};
const Profiles& profiles() {
    // Built on first use and then shared by the tests. The returned references stay valid for the
    // whole run, which bytesOf relies on.
    static const Profiles all;
    return all;
}

cmsHPROFILE openOrSRGB(const Bytes& bytes) {
    return bytes.empty() ? cmsCreate_sRGBProfile()
                         : cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
}

// What a plain lcms2 transform between two profiles makes of `pixels`.
Bytes reference(const Bytes& from, cmsUInt32Number fromFormat, const Bytes& to, cmsUInt32Number toFormat,
                const Bytes& pixels, uint32_t intent = INTENT_PERCEPTUAL,
                uint32_t flags = cmsFLAGS_HIGHRESPRECALC | cmsFLAGS_BLACKPOINTCOMPENSATION) {
    // Serves as the independent expectation for the class under test. Results are compared byte
    // for byte, so intent and flags have to match what the manager uses; the defaults here
    // correspond to default properties.
    cmsHPROFILE in = openOrSRGB(from);
    cmsHPROFILE out = openOrSRGB(to);
    cmsHTRANSFORM transform = cmsCreateTransform(in, fromFormat, out, toFormat, intent, flags);
    // For TYPE_BGRA_8 a pixel has 3 colour channels and 1 extra of one byte each, so 24 input
    // bytes give 24 / 1 / 4 = 6 pixels.
    const size_t count = pixels.size() / T_BYTES(fromFormat) / (T_CHANNELS(fromFormat) + T_EXTRA(fromFormat));
    // One byte is reserved per output channel, so toFormat has to be an 8-bit format.
    Bytes result(count * (T_CHANNELS(toFormat) + T_EXTRA(toFormat)), 0);
    // Without a copy-alpha flag lcms2 does not write extra channels, and alpha would stay 0.
    // Copying it from the input matches an in-place transform, which keeps the old alpha. The
    // index arithmetic needs four bytes per pixel on both sides.
    if (T_EXTRA(toFormat))
        for (size_t i = 0; i < count; ++i)
            result[i * 4 + 3] = pixels[i * 4 + 3];
    cmsDoTransform(transform, pixels.data(), result.data(), cmsUInt32Number(count));
    cmsDeleteTransform(transform);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    return result;
}

// Saturated and neutral colours, B,G,R.
const Bytes kBgrPixels = {0, 0, 255, 0, 255, 0, 255, 0, 0, 128, 128, 128, 20, 60, 200, 230, 240, 250};

// Alpha 77 is neither 0 nor 255, so alpha that was cleared or reset to opaque shows up in a
// comparison. The length of bgr must be a multiple of 3.
Bytes withAlpha(const Bytes& bgr) {
    Bytes bgra;
    for (size_t i = 0; i < bgr.size(); i += 3)
        bgra.insert(bgra.end(), {bgr[i], bgr[i + 1], bgr[i + 2], 77});
    return bgra;
}

// Makes an image one row high, so the packed B,G,R bytes can be copied in one go: 18 bytes become
// 6 x 1 pixels.
ImageBuffer imageOf(const Bytes& bgr, const Bytes& icc) {
    ImageBuffer image(int(bgr.size() / 3), 1);
    std::copy(bgr.begin(), bgr.end(), image.data());
    image.metadata().icc = icc;
    return image;
}

Bytes pixelsOf(const ImageBuffer& image) {
    return Bytes(image.data(), image.data() + image.byteCount());
}

// Source and destination are the same buffer. A transform that writes nothing therefore returns
// the input unchanged, exactly like an identity conversion; a test that must tell the two apart
// needs separate buffers.
Bytes displayed(const TmyCMS& cms, Bytes bgra) {
    cms.TransformPixels(bgra.data(), bgra.data(), int32_t(bgra.size() / 4));
    return bgra;
}

// Collects messages in order instead of showing them, so tests can check both how many were
// reported and their text.
class RecordingReporter : public TReporter {
public:
    void showMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

class CmsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name is part of the path, so tests of this fixture running at the same time do
        // not share files.
        folder = std::filesystem::temp_directory_path() /
                 ("cms-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left, since TearDown would not have been
        // reached then.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const Profiles& p = profiles();
        workingPath = write("working.icc", p.working);
        inputPath = write("input.icc", p.input);
        // The file offered as default CMYK profile is the L* 20 one, while images embed the other.
        // A mix-up of default and embedded profile then changes the pixels.
        cmykPath = write("cmyk.icc", p.cmykDeepBlack);
        tinyPath = write("tiny.icc", p.tiny);
        // Longer than the 128-byte ICC header but without valid contents: the file exists and can
        // be read, yet does not open as a profile.
        garbagePath = write("garbage.icc", Bytes(300, 0x5a));
        // A well-formed profile of the wrong colour space, for settings that expect RGB. It tests
        // the colour space check rather than the parser.
        cmykAsRgbPath = write("cmyk-as-rgb.icc", p.cmyk);
        setReporter(&recorder);
    }
    void TearDown() override {
        // The reporter is global and points at a member of this fixture, so it must be unset
        // before the fixture is destroyed.
        setReporter(nullptr);
        // The dialog callback captures locals of the test body by reference, and those are already
        // gone at this point.
        setCMSSettingsDialog(nullptr);
        std::filesystem::remove_all(folder);
    }

    std::string write(const std::string& name, const Bytes& bytes) {
        const std::filesystem::path path = folder / name;
        // The temporary stream is closed at the end of this statement, so the file is complete on
        // disk before its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }

    // Monitor, proof and CMYK profiles keep their defaults, so in tests built on this the display
    // target is sRGB.
    TICCProfileProperties configured(int32_t policy) const {
        TICCProfileProperties properties;
        properties.WorkingICC = workingPath;
        properties.InputICC = inputPath;
        properties.RGBPolicies = policy;
        return properties;
    }

    std::filesystem::path folder;
    std::string workingPath, inputPath, cmykPath, tinyPath, garbagePath, cmykAsRgbPath;
    RecordingReporter recorder;
};

TEST(CmsIntent, ListPositionsMapToIccIntents) {
    // The list order is not the ICC numbering: saturation is position 1 here but ICC intent 2, and
    // relative colorimetric is the reverse. Positions outside 0..3, tried with -1 and 4, fall back
    // to perceptual.
    const std::array<std::pair<int32_t, uint32_t>, 6> cases = {{{0, INTENT_PERCEPTUAL},
                                                                {1, INTENT_SATURATION},
                                                                {2, INTENT_RELATIVE_COLORIMETRIC},
                                                                {3, INTENT_ABSOLUTE_COLORIMETRIC},
                                                                {-1, INTENT_PERCEPTUAL},
                                                                {4, INTENT_PERCEPTUAL}}};
    for (const auto& [position, intent] : cases)
        EXPECT_EQ(iccIntentForPosition(position), intent) << position;
}

TEST_F(CmsTest, FreshObjectShowsSRGBUnchanged) {
    TmyCMS cms;
    EXPECT_TRUE(cms.Enabled());
    EXPECT_TRUE(cms.EmbedProfileEnabled());
    // A transform exists even though source and display are both sRGB; the pixels merely come out
    // the same.
    EXPECT_TRUE(cms.HasDisplayTransform());
    EXPECT_TRUE(cms.ProfileBytes.empty());
    EXPECT_EQ(displayed(cms, withAlpha(kBgrPixels)), withAlpha(kBgrPixels));
    EXPECT_TRUE(recorder.messages.empty());
}

// Which profile describes the pixels after loading, and which one they were converted from.
enum class Use { SRGB, Embedded, Working, Input, Unconverted };

// SRGB and Unconverted both give empty bytes, which openOrSRGB reads as built-in sRGB. Callers
// have to test for Unconverted first where it means that no conversion happened.
const Bytes& bytesOf(Use use) {
    static const Bytes none;
    switch (use) {
    case Use::Embedded:
        return profiles().embedded;
    case Use::Working:
        return profiles().working;
    case Use::Input:
        return profiles().input;
    default:
        return none;
    }
}

struct PolicyCase {
    int32_t policy;
    const char* embedded; // "rgb", "none", "cmyk" or "garbage"
    Use inUse;
    Use convertedFrom;
};

// Using the image profile keeps the pixels and falls back to the input profile if the embedded one
// is absent, CMYK or unreadable. Converting picks its source by the same fallback and moves the
// pixels to the working profile. Discarding keeps the pixels and just declares them to be in the
// working profile.
const PolicyCase kPolicyCases[] = {
    {kPolicyUseImageProfile, "rgb", Use::Embedded, Use::Unconverted},
    {kPolicyUseImageProfile, "none", Use::Input, Use::Unconverted},
    {kPolicyUseImageProfile, "cmyk", Use::Input, Use::Unconverted},
    {kPolicyUseImageProfile, "garbage", Use::Input, Use::Unconverted},
    {kPolicyConvert, "rgb", Use::Working, Use::Embedded},
    {kPolicyConvert, "none", Use::Working, Use::Input},
    {kPolicyConvert, "cmyk", Use::Working, Use::Input},
    {kPolicyDiscard, "rgb", Use::Working, Use::Unconverted},
    {kPolicyDiscard, "none", Use::Working, Use::Unconverted},
    {kPolicyDiscard, "cmyk", Use::Working, Use::Unconverted},
};

Bytes embeddedBytes(const std::string& kind) {
    if (kind == "rgb") return profiles().embedded;
    if (kind == "cmyk") return profiles().cmyk;
    if (kind == "garbage") return Bytes(200, 0x11);
    return {};
}

TEST_F(CmsTest, RgbPoliciesChoosePixelsProfileAndDisplay) {
    for (const PolicyCase& c : kPolicyCases) {
        SCOPED_TRACE(testing::Message() << "policy " << c.policy << ", embedded " << c.embedded);
        TmyCMS cms;
        cms.SetProperties(configured(c.policy));
        ImageBuffer image = imageOf(kBgrPixels, embeddedBytes(c.embedded));
        cms.ManageRgbImage(image, "photo.jpg");

        // Pixels change under the convert policy alone. The target is then the working profile,
        // whichever source the row names.
        const Bytes expectedPixels =
            c.convertedFrom == Use::Unconverted
                ? kBgrPixels
                : reference(bytesOf(c.convertedFrom), TYPE_BGR_8, profiles().working, TYPE_BGR_8, kBgrPixels);
        EXPECT_EQ(pixelsOf(image), expectedPixels);
        // The manager's bytes and the image's metadata must both name the profile that now
        // describes the pixels. A stale embedded profile after a conversion would make the image
        // be read wrongly later.
        EXPECT_EQ(cms.ProfileBytes, bytesOf(c.inUse));
        EXPECT_EQ(image.metadata().icc, cms.ProfileBytes);
        // After a discard the flag asks for the image profile to be opened anew on the next
        // settings change, which SettingsChangeAfterDiscardReopensTheInputProfile follows through.
        EXPECT_EQ(cms.ReopenImageProfile(), c.policy == kPolicyDiscard);

        // The display transform depends on the profile in use and not on the loaded image, so the
        // same fixed pixels can be shown in each row.
        const Bytes expectedDisplay =
            reference(bytesOf(c.inUse), TYPE_BGRA_8, {}, TYPE_BGRA_8, withAlpha(kBgrPixels));
        // Guards the next check. If the expected display equalled the input, a display transform
        // that does nothing would pass as well.
        ASSERT_NE(expectedDisplay, withAlpha(kBgrPixels));
        EXPECT_EQ(displayed(cms, withAlpha(kBgrPixels)), expectedDisplay);

        const TICCProfileProperties properties = cms.GetProperties();
        EXPECT_EQ(properties.CurrentFile, "photo.jpg");
        EXPECT_EQ(properties.ImageFormat, kPixelFormatBGR);
        EXPECT_EQ(properties.WorkFormat, kPixelFormatBGRA);
        // Holds for the garbage row too: an unreadable embedded profile is passed over silently,
        // unlike an unreadable profile file named in the settings.
        EXPECT_TRUE(recorder.messages.empty());
    }
}

TEST_F(CmsTest, WithoutProfileFilesEverythingFallsBackToSRGB) {
    TmyCMS cms;
    TICCProfileProperties properties;
    properties.RGBPolicies = kPolicyConvert;
    // A file that does not exist counts as no profile, so sRGB becomes the working space without a
    // message. The image is still converted from its embedded profile.
    properties.WorkingICC = (folder / "missing-working.icc").string();
    cms.SetProperties(properties);
    ImageBuffer image = imageOf(kBgrPixels, profiles().embedded);
    cms.ManageRgbImage(image, "photo.jpg");
    EXPECT_EQ(pixelsOf(image), reference(profiles().embedded, TYPE_BGR_8, {}, TYPE_BGR_8, kBgrPixels));
    EXPECT_TRUE(cms.ProfileBytes.empty());
    EXPECT_EQ(displayed(cms, withAlpha(kBgrPixels)), withAlpha(kBgrPixels));
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(CmsTest, DisabledLeavesPixelsAndDisplayAlone) {
    for (int32_t policy : {kPolicyUseImageProfile, kPolicyConvert, kPolicyDiscard}) {
        TmyCMS cms;
        cms.SetProperties(configured(policy));
        cms.SetEnabled(false);
        EXPECT_FALSE(cms.EmbedProfileEnabled());
        ImageBuffer image = imageOf(kBgrPixels, profiles().embedded);
        cms.ManageRgbImage(image, "photo.jpg");
        EXPECT_EQ(pixelsOf(image), kBgrPixels);
        EXPECT_EQ(image.metadata().icc, profiles().embedded);
        // An image handled while management is off keeps its own metadata, but the manager does
        // not take over the embedded profile.
        EXPECT_TRUE(cms.ProfileBytes.empty());

        Bytes source = withAlpha(kBgrPixels);
        // The filler value 9 shows that nothing was written at all. With an in-place call, an
        // untouched buffer and a plain copy would look alike.
        Bytes dest(source.size(), 9);
        cms.TransformPixels(source.data(), dest.data(), int32_t(source.size() / 4));
        EXPECT_EQ(dest, Bytes(source.size(), 9));

        // Switching on again reopens the image profile from the default input profile.
        cms.SetEnabled(true);
        // The embedded profile was not taken while management was off, so the three policies end
        // alike here, including the ones that would have chosen another profile at load time.
        EXPECT_EQ(cms.ProfileBytes, profiles().input);
        EXPECT_EQ(displayed(cms, withAlpha(kBgrPixels)),
                  reference(profiles().input, TYPE_BGRA_8, {}, TYPE_BGRA_8, withAlpha(kBgrPixels)));
    }
}

TEST_F(CmsTest, SettingsChangeKeepsTheImageProfileAndItsBytes) {
    TmyCMS cms;
    cms.SetProperties(configured(kPolicyUseImageProfile));
    ImageBuffer image = imageOf(kBgrPixels, profiles().embedded);
    cms.ManageRgbImage(image, "photo.jpg");
    const Bytes shown = displayed(cms, withAlpha(kBgrPixels));

    // Handing the object its own properties runs the settings path with no value changed. The
    // embedded profile has to survive it, although no file in the settings holds it.
    cms.SetProperties(cms.GetProperties());
    EXPECT_EQ(cms.ProfileBytes, profiles().embedded);
    EXPECT_EQ(displayed(cms, withAlpha(kBgrPixels)), shown);

    // Switching off and on must restore the same image profile as well, in contrast to an image
    // that was loaded while management was off.
    cms.SetEnabled(false);
    cms.SetEnabled(true);
    EXPECT_EQ(cms.ProfileBytes, profiles().embedded);
    EXPECT_EQ(displayed(cms, withAlpha(kBgrPixels)), shown);
}

TEST_F(CmsTest, SettingsChangeAfterDiscardReopensTheInputProfile) {
    TmyCMS cms;
    cms.SetProperties(configured(kPolicyDiscard));
    ImageBuffer image = imageOf(kBgrPixels, profiles().embedded);
    cms.ManageRgbImage(image, "photo.jpg");
    EXPECT_EQ(cms.ProfileBytes, profiles().working);

    // Unlike the test above, the profile in use does not survive. The same unchanged settings move
    // it from working to input because the image was loaded with the discard policy.
    cms.SetProperties(cms.GetProperties());
    EXPECT_EQ(cms.ProfileBytes, profiles().input);
    EXPECT_EQ(displayed(cms, withAlpha(kBgrPixels)),
              reference(profiles().input, TYPE_BGRA_8, {}, TYPE_BGRA_8, withAlpha(kBgrPixels)));
}

TEST_F(CmsTest, SoftProofAppliesOnlyWithUseProof) {
    // Pure red and pure green in B,G,R order, the colours a small gamut alters most.
    const Bytes saturated = withAlpha({0, 0, 255, 0, 255, 0});
    for (bool useProof : {false, true}) {
        TmyCMS cms;
        TICCProfileProperties properties;
        // The proof profile is set in both runs, so UseProof is the one difference between them.
        properties.ProofICC = tinyPath;
        properties.UseProof = useProof;
        cms.SetProperties(properties);
        const Bytes shown = displayed(cms, saturated);
        if (useProof) {
            // The tiny gamut pulls the saturated colours toward grey.
            for (size_t i = 0; i < shown.size(); i += 4) {
                // The alpha byte is left out of the spread. An unproofed pixel here has 255 - 0 =
                // 255, well above the limit of 200.
                const auto [low, high] = std::minmax({shown[i], shown[i + 1], shown[i + 2]});
                EXPECT_LT(high - low, 200) << "pixel " << i / 4;
            }
        } else {
            EXPECT_EQ(shown, saturated);
        }
    }
}

TEST_F(CmsTest, UnusableProfileFilesFallBackAndReportOncePerCall) {
    struct Case {
        // A pointer to member lets one loop put the bad path into whichever setting the row names.
        std::string TICCProfileProperties::*field;
        // The policy has to make the manager use the named profile: the working profile matters
        // under discard, while the input profile matters for an image without an embedded one.
        int32_t policy;
        std::string path;
        size_t messagesPerCall;
    };
    // A path that does not exist is quiet, whereas one that exists but cannot serve as an RGB
    // profile is reported. The folder itself belongs to the second kind.
    const Case cases[] = {
        {&TICCProfileProperties::InputICC, kPolicyUseImageProfile, (folder / "missing.icc").string(), 0},
        {&TICCProfileProperties::InputICC, kPolicyUseImageProfile, garbagePath, 1},
        {&TICCProfileProperties::InputICC, kPolicyUseImageProfile, cmykAsRgbPath, 1},
        {&TICCProfileProperties::InputICC, kPolicyUseImageProfile, folder.string(), 1},
        {&TICCProfileProperties::WorkingICC, kPolicyDiscard, garbagePath, 1},
        {&TICCProfileProperties::MonitorICC, kPolicyUseImageProfile, garbagePath, 1},
        {&TICCProfileProperties::MonitorICC, kPolicyUseImageProfile, cmykAsRgbPath, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TmyCMS cms;
        TICCProfileProperties properties;
        properties.RGBPolicies = c.policy;
        properties.*c.field = c.path;
        cms.SetProperties(properties);
        // Drops whatever SetProperties reported, so the counts below cover the ManageRgbImage
        // calls alone.
        recorder.messages.clear();
        // The second call shows that the failure is reported again rather than remembered: with
        // one message per call the total is 1, then 2.
        for (size_t call = 1; call <= 2; ++call) {
            ImageBuffer image = imageOf(kBgrPixels, {});
            cms.ManageRgbImage(image, "photo.jpg");
            EXPECT_EQ(recorder.messages.size(), call * c.messagesPerCall);
            EXPECT_EQ(pixelsOf(image), kBgrPixels);
        }
        for (const std::string& message : recorder.messages)
            EXPECT_EQ(message,
                      "Error in color management, program will diable color management for this setting.");
        // Empty bytes mean built-in sRGB, so each unusable file ends in the same state as having
        // no setting.
        EXPECT_TRUE(cms.ProfileBytes.empty());
        EXPECT_EQ(displayed(cms, withAlpha(kBgrPixels)), withAlpha(kBgrPixels));
    }
}

TEST_F(CmsTest, FailedTransformLeavesPixelsAndDisplayUntouched) {
    // A CMYK profile cannot be a soft-proof target here (it has no output tables):
    // the display transform fails once, and nothing is converted.
    TmyCMS cms;
    TICCProfileProperties properties;
    properties.ProofICC = cmykPath;
    properties.UseProof = true;
    cms.SetProperties(properties);
    // The message comes from SetProperties itself, which builds the display transform before any
    // image is loaded.
    EXPECT_EQ(recorder.messages.size(), 1u);
    EXPECT_FALSE(cms.HasDisplayTransform());
    EXPECT_EQ(displayed(cms, withAlpha(kBgrPixels)), withAlpha(kBgrPixels));
}

// C, M, Y, K pixels, 0 = no ink.
const Bytes kCmykPixels = {0, 0, 0,   0, 255, 0, 0, 0,   0,  255, 0,  0,
                           0, 0, 255, 0, 0,   0, 0, 255, 40, 90,  10, 30};

// kCmykPixels converted without a profile: (255 - ink) x (255 - K) / 255.
const Bytes kNaivePixels = {255, 255, 255, 255, 255, 0, 255, 0, 255, 0, 255, 255, 0, 0, 0, 216, 146, 190};

// Width follows from four bytes per pixel: the default 24 bytes give 6 x 1. Other pixels need a
// length that is a multiple of 4.
CmykImage cmykImageOf(const Bytes& icc, const Bytes& pixels = kCmykPixels) {
    CmykImage image;
    image.width = int(pixels.size() / 4);
    image.height = 1;
    image.pixels = pixels;
    image.metadata.icc = icc;
    return image;
}

TEST_F(CmsTest, CmykRouteUsesEmbeddedThenDefaultProfileThenNaiveConversion) {
    struct Case {
        const char* name;
        Bytes embedded;
        bool defaultProfile;
        const Bytes* source; // null: naive conversion
    };
    // An embedded RGB profile cannot describe CMYK pixels and is passed over for the default. The
    // naive formula is the last resort, when neither source exists.
    const Case cases[] = {
        {"embedded cmyk", profiles().cmyk, true, &profiles().cmyk},
        {"no embedded", {}, true, &profiles().cmykDeepBlack},
        {"embedded rgb", profiles().embedded, true, &profiles().cmykDeepBlack},
        {"no profile", {}, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool withWorking : {false, true}) {
            TmyCMS cms;
            TICCProfileProperties properties;
            if (withWorking) properties.WorkingICC = workingPath;
            if (c.defaultProfile) properties.CMYKICC = cmykPath;
            cms.SetProperties(properties);
            const ImageBuffer bitmap = cms.ManageCmykImage(cmykImageOf(c.embedded), "scan.tif");
            // The conditional yields a temporary copy, and binding it to a const reference keeps
            // it alive to the end of the loop body. Empty bytes stand for sRGB as the target.
            const Bytes& working = withWorking ? profiles().working : Bytes{};
            // In the naive case the last pixel, 40, 90, 10, 30, gives red 215 x 225 / 255 = 190,
            // green 165 x 225 / 255 = 146 and blue 245 x 225 / 255 = 216, stored as 216, 146, 190.
            const Bytes expected =
                c.source ? reference(*c.source, TYPE_CMYK_8, working, TYPE_BGR_8, kCmykPixels) : kNaivePixels;
            EXPECT_EQ(pixelsOf(bitmap), expected);
            // Holds for the naive rows too: without a CMYK profile the result is still labelled
            // with the working profile.
            EXPECT_EQ(cms.ProfileBytes, working);
            EXPECT_EQ(bitmap.metadata().icc, working);
            EXPECT_EQ(cms.GetProperties().ImageFormat, kPixelFormatCMYK);
            EXPECT_TRUE(recorder.messages.empty());
        }
    }
}

TEST_F(CmsTest, CmykRouteWhileDisabledConvertsNaively) {
    TmyCMS cms;
    TICCProfileProperties properties;
    properties.CMYKICC = cmykPath;
    cms.SetProperties(properties);
    cms.SetEnabled(false);
    // Both an embedded and a default CMYK profile are available here, and neither may be used
    // while management is off.
    const ImageBuffer bitmap = cms.ManageCmykImage(cmykImageOf(profiles().cmyk), "scan.tif");
    EXPECT_EQ(pixelsOf(bitmap), kNaivePixels);
    EXPECT_TRUE(bitmap.metadata().icc.empty());
    EXPECT_TRUE(cms.ProfileBytes.empty());
}

TEST_F(CmsTest, CmykPixelsNotMatchingTheSizeAreRefused) {
    TmyCMS cms;
    cms.SetProperties(configured(kPolicyUseImageProfile));
    ImageBuffer image = imageOf(kBgrPixels, profiles().embedded);
    cms.ManageRgbImage(image, "photo.jpg");
    CmykImage bad = cmykImageOf({});
    // Seven pixels would need 28 bytes but there are 24.
    bad.width += 1;
    EXPECT_THROW(cms.ManageCmykImage(bad, "bad.tif"), std::invalid_argument);
    // The refusal must come before any state changes, so the profile and file name of the earlier
    // image are still in place.
    EXPECT_EQ(cms.ProfileBytes, profiles().embedded);
    EXPECT_EQ(cms.GetProperties().CurrentFile, "photo.jpg");
}

TEST_F(CmsTest, BlackPointCompensationDeepensBlack) {
    const Bytes black = {0, 0, 0, 255};
    std::array<int, 2> level{};
    for (bool bpc : {false, true}) {
        TmyCMS cms;
        TICCProfileProperties properties;
        properties.CMYKICC = cmykPath; // darkest black L* 20
        properties.BPCompensation = bpc;
        // Relative colorimetric keeps the L* 20 black as it is unless compensation is on, so the
        // two runs differ clearly.
        properties.Intent = 2; // relative colorimetric
        cms.SetProperties(properties);
        // Black is neutral, so the first byte, blue, stands for all three channels. The bool
        // serves as the array index.
        level[bpc] = cms.ManageCmykImage(cmykImageOf({}, black), "k.tif").data()[0];
    }
    // L* 20 is about 48 in sRGB, well above 30. With compensation it is mapped down to the black
    // of the output.
    EXPECT_GT(level[false], 30);
    EXPECT_LT(level[true], 5);
}

TEST_F(CmsTest, SettingsDialogTakesValuesOnlyOnOk) {
    TmyCMS cms;
    const TICCProfileProperties before = cms.GetProperties();
    EXPECT_FALSE(cms.ShowSettingsDialog(true)); // no dialog registered: Cancel

    int shown = 0;
    bool answer = false;
    // The answer variable is captured by reference, so the same callback acts as Cancel at first
    // and as OK once the variable is set to true below.
    setCMSSettingsDialog([&](TCMSDialogValues& values) {
        ++shown;
        EXPECT_TRUE(values.enabled);
        EXPECT_TRUE(values.embedProfile);
        values.properties.WorkingICC = workingPath;
        values.properties.InputICC = inputPath;
        values.properties.MonitorICC = workingPath;
        values.properties.RGBPolicies = kPolicyDiscard;
        values.properties.Intent = 1;
        values.properties.BPCompensation = false;
        values.properties.UseProof = false;
        // The file name and work format describe the current state rather than a choice of the
        // user, so edits to them must be ignored even on OK.
        values.properties.CurrentFile = "not taken";
        values.properties.WorkFormat = kPixelFormatCMYK;
        values.embedProfile = false;
        return answer;
    });
    // With false the callback is not run at all, and the result is the same as for Cancel.
    EXPECT_FALSE(cms.ShowSettingsDialog(false));
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(cms.ShowSettingsDialog(true));
    EXPECT_EQ(shown, 1);
    // The callback has already changed its copy of the values by now; a Cancel must let none of
    // that reach the object.
    EXPECT_EQ(cms.GetProperties(), before);
    EXPECT_TRUE(cms.EmbedProfileEnabled());

    answer = true;
    EXPECT_TRUE(cms.ShowSettingsDialog(true));
    const TICCProfileProperties after = cms.GetProperties();
    EXPECT_EQ(after.WorkingICC, workingPath);
    EXPECT_EQ(after.MonitorICC, workingPath);
    EXPECT_EQ(after.RGBPolicies, kPolicyDiscard);
    EXPECT_EQ(after.Intent, 1);
    EXPECT_FALSE(after.BPCompensation);
    EXPECT_FALSE(after.UseProof);
    EXPECT_EQ(after.CurrentFile, before.CurrentFile);
    EXPECT_EQ(after.WorkFormat, before.WorkFormat);
    EXPECT_FALSE(cms.EmbedProfileEnabled());
    // The new settings are in force: the display now converts to the new monitor profile.
    EXPECT_EQ(displayed(cms, withAlpha(kBgrPixels)),
              reference({}, TYPE_BGRA_8, profiles().working, TYPE_BGRA_8, withAlpha(kBgrPixels),
                        INTENT_SATURATION, cmsFLAGS_HIGHRESPRECALC));
}

// Fills 16 x 8 pixels with four blocks of 8 x 4. The index x / 8 + 2 * (y / 4) runs from 0 to 3,
// so the first four test colours appear.
ImageBuffer blocks(const Bytes& icc, bool alpha) {
    ImageBuffer image(16, 8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            std::copy_n(&kBgrPixels[size_t((x / 8 + 2 * (y / 4)) % 6) * 3], 3, image.row(y) + x * 3);
    if (alpha) image.allocateAlpha(128);
    image.metadata().icc = icc;
    return image;
}

TEST_F(CmsTest, LoadImageFileManagesTheDecodedPixels) {
    struct Case {
        const char* name;
        bool alpha;
        int32_t policy;
        const Bytes* convertedFrom; // null: pixels as decoded
    };
    const Case cases[] = {{"photo.jpg", false, kPolicyConvert, &profiles().embedded},
                          {"photo.png", true, kPolicyUseImageProfile, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = folder / c.name;
        writeImageFile(blocks(profiles().embedded, c.alpha), file);
        const Bytes bytes = readFileBytes(file);
        // JPEG is lossy, so the expectation starts from the decoded pixels and not from the
        // colours that were written.
        const ImageBuffer decoded = decodeImage(bytes.data(), bytes.size());
        // Makes sure the profile survived writing and decoding; otherwise the policy checks below
        // would test the fallback instead.
        ASSERT_EQ(decoded.metadata().icc, profiles().embedded);

        TmyCMS cms;
        cms.SetProperties(configured(c.policy));
        ImageBuffer bitmap;
        ASSERT_TRUE(cms.LoadImageFile(file, bitmap));
        // The PNG case is written with alpha, yet the loaded bitmap has to come back without it
        // and with its colour bytes intact.
        EXPECT_FALSE(bitmap.hasAlpha());
        EXPECT_EQ(pixelsOf(bitmap), c.convertedFrom
                                        ? reference(*c.convertedFrom, TYPE_BGR_8, profiles().working,
                                                    TYPE_BGR_8, pixelsOf(decoded))
                                        : pixelsOf(decoded));
        EXPECT_EQ(cms.ProfileBytes, c.convertedFrom ? profiles().working : profiles().embedded);
        EXPECT_EQ(cms.GetProperties().CurrentFile, file.string());
    }
}

TEST_F(CmsTest, LoadImageFileFailureChangesNothing) {
    TmyCMS cms;
    cms.SetProperties(configured(kPolicyUseImageProfile));
    ImageBuffer image = imageOf(kBgrPixels, profiles().embedded);
    cms.ManageRgbImage(image, "photo.jpg");
    const Bytes shown = displayed(cms, withAlpha(kBgrPixels));
    // Starts like a JPEG and breaks off inside its first segment, so it fails while being decoded
    // rather than for an unknown type.
    const std::filesystem::path garbage = write("garbage.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J'});
    // Covers a broken file, one that does not exist and a folder. Each must return false, and the
    // output image passed in must keep its old pixels.
    for (const std::filesystem::path& file : {garbage, folder / "missing.jpg", folder})
        EXPECT_FALSE(cms.LoadImageFile(file, image)) << file;
    EXPECT_EQ(pixelsOf(image), kBgrPixels);
    EXPECT_EQ(cms.ProfileBytes, profiles().embedded);
    EXPECT_EQ(cms.GetProperties().CurrentFile, "photo.jpg");
    EXPECT_EQ(displayed(cms, withAlpha(kBgrPixels)), shown);
}

TEST_F(CmsTest, LoadImageFileTakesCmykFilesThroughTheirProfile) {
    test::TiffSpec spec;
    spec.width = uint32_t(kCmykPixels.size() / 4);
    spec.height = 1;
    spec.samplesPerPixel = 4;
    spec.photometric = PHOTOMETRIC_SEPARATED;
    spec.moreTags = [](TIFF* tif) {
        // Refers to the shared static profile, so the bytes are still there when the tag is set.
        const Bytes& icc = profiles().cmyk;
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());
    };
    const std::filesystem::path file = write("scan.tif", test::writeTiff(spec, kCmykPixels));
    for (bool enabled : {true, false}) {
        TmyCMS cms;
        TICCProfileProperties properties;
        // The default profile differs from the embedded one, so the enabled run also proves that
        // the embedded one is preferred.
        properties.CMYKICC = cmykPath;
        cms.SetProperties(properties);
        cms.SetEnabled(enabled);
        ImageBuffer bitmap;
        ASSERT_TRUE(cms.LoadImageFile(file, bitmap));
        EXPECT_EQ(pixelsOf(bitmap), enabled
                                        ? reference(profiles().cmyk, TYPE_CMYK_8, {}, TYPE_BGR_8, kCmykPixels)
                                        : kNaivePixels);
        // Empty in both runs for different reasons: with management on the result is in built-in
        // sRGB, and with it off no profile is attached.
        EXPECT_TRUE(bitmap.metadata().icc.empty());
    }
}

} // namespace
} // namespace tessel
