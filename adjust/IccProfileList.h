// The ICC profiles installed on the system: where Linux keeps them, and which of them fit a
// device class and a colour space. Reading a profile never reports anything: files that do
// not open as profiles are left out.
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

// Device classes a list asks for, as a bit set.
enum TProfileClass : uint32_t {
    pcInput = 1,      // 'scnr'
    pcDisplay = 2,    // 'mntr'
    pcColorSpace = 4, // 'spac'
    pcOutput = 8,     // 'prtr'
    pcAbstract = 16,  // 'abst'
};
inline constexpr cmsColorSpaceSignature kAnyProfileSpace = cmsColorSpaceSignature(0);

struct TProfileEntry {
    std::string Description; // at most 255 characters, then one blank
    std::string Path;        // full path
    cmsColorSpaceSignature Space = kAnyProfileSpace;
    uint32_t Class = 0; // one TProfileClass bit, 0 for a class no list knows
    bool operator==(const TProfileEntry&) const = default;
};

// The folders profiles are installed in: the user's (~/.local/share/icc, ~/.color/icc), the
// system's (/usr/share/color/icc, /usr/local/share/color/icc) and colord's store.
std::vector<std::filesystem::path> SystemProfileFolders();

// Whether a file name ends in .icc or .icm, in any case.
bool HasProfileExtension(const std::filesystem::path& File);

// The entry of the profile in File, or nothing when it does not open as a profile.
std::optional<TProfileEntry> ReadProfileEntry(const std::filesystem::path& File);

// Every profile with a profile extension directly in Folders (a folder that is missing or
// unreadable adds nothing) whose class is in ClassMask and, unless Space is
// kAnyProfileSpace, whose colour space is Space; in folder order, each folder's files by name.
std::vector<TProfileEntry> ListProfiles(const std::vector<std::filesystem::path>& Folders, uint32_t ClassMask,
                                        cmsColorSpaceSignature Space);

} // namespace tessel
