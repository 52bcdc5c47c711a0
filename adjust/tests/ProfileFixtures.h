// ICC profiles made in code for the profile list tests: each written to a file of a
// temporary folder with the class, colour space and description a test asks for.
#pragma once

#include <lcms2.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tessel::testing {

enum class TFixtureKind { SRGB, LinearRGB, Cmyk, Gray };

// Writes a profile of Kind with the class and description given; true when written.
inline bool WriteProfile(const std::filesystem::path& File, TFixtureKind Kind, cmsProfileClassSignature Class,
                         const char* Description) {
    cmsHPROFILE P = nullptr;
    switch (Kind) {
    case TFixtureKind::SRGB:
        P = cmsCreate_sRGBProfile();
        break;
    case TFixtureKind::LinearRGB: {
        // sRGB primaries with a linear curve: a display that shows every mid tone darker.
        cmsCIExyY White = {0.3127, 0.3290, 1.0};
        cmsCIExyYTRIPLE Primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
        cmsToneCurve* Linear = cmsBuildGamma(nullptr, 1.0);
        cmsToneCurve* Curves[3] = {Linear, Linear, Linear};
        P = cmsCreateRGBProfile(&White, &Primaries, Curves);
        cmsFreeToneCurve(Linear);
        break;
    }
    case TFixtureKind::Cmyk:
        P = cmsCreateProfilePlaceholder(nullptr);
        cmsSetColorSpace(P, cmsSigCmykData);
        cmsSetPCS(P, cmsSigLabData);
        break;
    case TFixtureKind::Gray: {
        cmsToneCurve* Curve = cmsBuildGamma(nullptr, 2.2);
        P = cmsCreateGrayProfile(cmsD50_xyY(), Curve);
        cmsFreeToneCurve(Curve);
        break;
    }
    }
    if (!P) return false;
    cmsSetDeviceClass(P, Class);
    cmsMLU* Text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(Text, "en", "US", Description);
    cmsWriteTag(P, cmsSigProfileDescriptionTag, Text);
    cmsMLUfree(Text);
    const bool Saved = cmsSaveProfileToFile(P, File.c_str());
    cmsCloseProfile(P);
    return Saved;
}

inline void WriteBytes(const std::filesystem::path& File, const std::string& Bytes) {
    std::ofstream(File, std::ios::binary) << Bytes;
}

// A fresh folder under the test's own temporary folder.
inline std::filesystem::path FreshFolder(const char* Name) {
    const char* Tmp = std::getenv("TMPDIR");
    const std::filesystem::path Folder = std::filesystem::path(Tmp && *Tmp ? Tmp : "/tmp") / Name;
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    return Folder;
}

// The fixture folder: display sRGB, input RGB (.ICM), linear display, CMYK output, gray
// colour space, an abstract RGB profile, and files that are not profiles.
inline std::filesystem::path MakeProfileFolder(const char* Name) {
    const std::filesystem::path Folder = FreshFolder(Name);
    WriteProfile(Folder / "sRGB.icc", TFixtureKind::SRGB, cmsSigDisplayClass, "Fixture sRGB");
    WriteProfile(Folder / "Scanner.ICM", TFixtureKind::SRGB, cmsSigInputClass, "Fixture scanner");
    WriteProfile(Folder / "Linear.icc", TFixtureKind::LinearRGB, cmsSigDisplayClass,
                 "Fixture linear display");
    WriteProfile(Folder / "Press.icc", TFixtureKind::Cmyk, cmsSigOutputClass, "Fixture press");
    WriteProfile(Folder / "Gray.icm", TFixtureKind::Gray, cmsSigColorSpaceClass, "Fixture gray");
    WriteProfile(Folder / "Effect.icc", TFixtureKind::SRGB, cmsSigAbstractClass, "Fixture abstract");
    WriteBytes(Folder / "Broken.icc", std::string(200, '\xA5'));
    WriteBytes(Folder / "Empty.icm", "");
    WriteProfile(Folder / "NotAProfile.txt", TFixtureKind::SRGB, cmsSigDisplayClass, "Fixture text file");
    return Folder;
}

} // namespace tessel::testing
