/*
 * Lists the ICC profiles found in a set of folders, filtered by class and colour space, using
 * Little CMS. ListProfiles gathers and sorts the file names, ReadProfileEntry opens each file
 * through one shared quiet context, and files that cannot be read are left out without an error.
 */
#include "adjust/IccProfileList.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <system_error>

namespace tessel {

namespace {

// Profiles are read in a context of their own whose log handler says nothing, so a folder
// of broken files raises no message per file.
void SilentLog(cmsContext, cmsUInt32Number, const char*) {}

struct ContextDeleter {
    void operator()(cmsContext Context) const { cmsDeleteContext(Context); }
};
using ContextHandle = std::unique_ptr<std::remove_pointer_t<cmsContext>, ContextDeleter>;

// The context is created at the first call and kept until the program ends, so profiles can be
// opened in it at any time between.
cmsContext QuietContext() {
    static const ContextHandle Context = [] {
        cmsContext C = cmsCreateContext(nullptr, nullptr);
        cmsSetLogErrorHandlerTHR(C, SilentLog);
        return ContextHandle(C);
    }();
    return Context.get();
}

// Turns a class into a bit that ListProfiles tests against its mask; a class not listed gives 0
// and so never passes that filter.
uint32_t ClassBit(cmsProfileClassSignature Class) {
    switch (Class) {
    case cmsSigInputClass:
        return pcInput;
    case cmsSigDisplayClass:
        return pcDisplay;
    case cmsSigColorSpaceClass:
        return pcColorSpace;
    case cmsSigOutputClass:
        return pcOutput;
    case cmsSigAbstractClass:
        return pcAbstract;
    default:
        return 0;
    }
}

// Profiles are small; a file far larger than any real one is not read.
constexpr std::uintmax_t kMaxProfileFileBytes = 64u << 20;

} // namespace

std::vector<std::filesystem::path> SystemProfileFolders() {
    std::vector<std::filesystem::path> Folders;
    if (const char* Home = std::getenv("HOME"); Home && *Home) {
        Folders.emplace_back(std::filesystem::path(Home) / ".local/share/icc");
        Folders.emplace_back(std::filesystem::path(Home) / ".color/icc");
    }
    Folders.emplace_back("/usr/share/color/icc");
    Folders.emplace_back("/usr/local/share/color/icc");
    Folders.emplace_back("/var/lib/colord/icc");
    return Folders;
}

// Lower-cases first, so photo.ICM passes. The unsigned char parameter matters because tolower is
// undefined for most negative values.
bool HasProfileExtension(const std::filesystem::path& File) {
    std::string Extension = File.extension().string();
    std::transform(Extension.begin(), Extension.end(), Extension.begin(),
                   [](unsigned char C) { return char(std::tolower(C)); });
    return Extension == ".icc" || Extension == ".icm";
}

std::optional<TProfileEntry> ReadProfileEntry(const std::filesystem::path& File) {
    std::error_code Error;
    if (!std::filesystem::is_regular_file(File, Error)) return std::nullopt;
    const std::uintmax_t Size = std::filesystem::file_size(File, Error);
    if (Error || Size > kMaxProfileFileBytes) return std::nullopt;
    cmsHPROFILE Profile = cmsOpenProfileFromFileTHR(QuietContext(), File.c_str(), "r");
    if (!Profile) return std::nullopt;
    TProfileEntry Entry;
    Entry.Path = File.string();
    Entry.Space = cmsGetColorSpace(Profile);
    Entry.Class = ClassBit(cmsGetDeviceClass(Profile));
    // Starts zeroed, so a profile that yields no description ends up with just the space added
    // below.
    char Text[256] = {};
    cmsGetProfileInfoASCII(Profile, cmsInfoDescription, "en", "US", Text, sizeof Text);
    Text[255] = 0;
    Entry.Description = std::string(Text) + " ";
    // Entry holds its own copies by now. The early returns above all happen without an open
    // profile, so this is the one place that has to close it.
    cmsCloseProfile(Profile);
    return Entry;
}

// Folder order is kept and names are sorted within each folder, since directory iteration has no
// set order. A profile present in two folders is listed twice.
std::vector<TProfileEntry> ListProfiles(const std::vector<std::filesystem::path>& Folders, uint32_t ClassMask,
                                        cmsColorSpaceSignature Space) {
    std::vector<TProfileEntry> Found;
    for (const std::filesystem::path& Folder : Folders) {
        std::error_code Error;
        std::vector<std::filesystem::path> Files;
        // Passing an error code keeps a missing folder from throwing: the loop ends, and files
        // already found in that folder are still used.
        for (std::filesystem::directory_iterator It(Folder, Error), End; !Error && It != End;
             It.increment(Error))
            if (HasProfileExtension(It->path())) Files.push_back(It->path());
        std::sort(Files.begin(), Files.end());
        for (const std::filesystem::path& File : Files) {
            const std::optional<TProfileEntry> Entry = ReadProfileEntry(File);
            if (!Entry || !(Entry->Class & ClassMask)) continue;
            if (Space != kAnyProfileSpace && Entry->Space != Space) continue;
            Found.push_back(*Entry);
        }
    }
    return Found;
}

} // namespace tessel
