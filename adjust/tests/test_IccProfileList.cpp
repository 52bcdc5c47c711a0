/*
 * Lists colour profiles from folders of fixture files and checks which ones come back, in what
 * order and with what fields. ListProfiles filters by a mask of profile classes and by colour
 * space; ReadProfileEntry reads a single file and gives nothing when it cannot. The tests write
 * their own folders first, including one of damaged files, then compare the listed file names. The
 * extension test and the system folder list are checked on their own, without fixture files.
 */
#include "ProfileFixtures.h"
#include "adjust/IccProfileList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace tessel {
namespace {

using testing::MakeProfileFolder;

// Drops the folder but keeps the order, so a comparison with an expected list checks the sorting
// as well as the choice.
std::vector<std::string> FileNames(const std::vector<TProfileEntry>& Entries) {
    std::vector<std::string> Names;
    for (const TProfileEntry& E : Entries)
        Names.push_back(std::filesystem::path(E.Path).filename().string());
    return Names;
}

TEST(IccProfileList, ListsByClassAndColourSpace) {
    const auto Folder = MakeProfileFolder("profiles-by-class");
    struct Case {
        const char* What;
        uint32_t Classes;
        cmsColorSpaceSignature Space;
        std::vector<std::string> Expected; // by file name
    };
    // Both filters must let a profile through. Scanner.ICM drops out of the monitor row by its
    // class, and Press.icc out of the first row, while the any-space row still lacks Effect.icc
    // because its mask has no pcAbstract.
    const Case Cases[] = {
        {"working and RGB input",
         pcInput | pcDisplay | pcColorSpace,
         cmsSigRgbData,
         {"Linear.icc", "Scanner.ICM", "sRGB.icc"}},
        {"monitor", pcDisplay, cmsSigRgbData, {"Linear.icc", "sRGB.icc"}},
        {"CMYK input", pcInput | pcDisplay | pcColorSpace | pcOutput, cmsSigCmykData, {"Press.icc"}},
        {"proof: any space",
         pcInput | pcDisplay | pcColorSpace | pcOutput,
         kAnyProfileSpace,
         {"Gray.icm", "Linear.icc", "Press.icc", "Scanner.ICM", "sRGB.icc"}},
        {"abstract only", pcAbstract, cmsSigRgbData, {"Effect.icc"}},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(FileNames(ListProfiles({Folder}, C.Classes, C.Space)), C.Expected) << C.What;
}

TEST(IccProfileList, EntriesCarryDescriptionWithBlankAndFullPath) {
    const auto Folder = MakeProfileFolder("profiles-entries");
    const auto Entries = ListProfiles({Folder}, pcDisplay, cmsSigRgbData);
    // Stops the test before Entries[1] is read from a shorter list. Linear.icc comes first, so
    // index 1 is sRGB.icc.
    ASSERT_EQ(Entries.size(), 2u);
    EXPECT_EQ(Entries[1].Description, "Fixture sRGB ");
    EXPECT_EQ(Entries[1].Path, (Folder / "sRGB.icc").string());
    EXPECT_EQ(Entries[1].Class, uint32_t(pcDisplay));
    EXPECT_EQ(Entries[1].Space, cmsSigRgbData);
}

TEST(IccProfileList, MissingFoldersAndHostileFilesAddNothing) {
    const auto Folder = testing::FreshFolder("profiles-hostile");
    // A real profile cut short at every length through its header and tag table, and one
    // whose tag table points far past the file.
    testing::WriteProfile(Folder / "whole.bin", testing::TFixtureKind::SRGB, cmsSigDisplayClass, "whole");
    // The intact profile has the extension .bin, which keeps it out of the listing below; it
    // serves as the source of bytes for the damaged ones.
    std::ifstream In(Folder / "whole.bin", std::ios::binary);
    const std::string Whole((std::istreambuf_iterator<char>(In)), {});
    // Makes sure that even the cut at 200 really shortens the file, and that the loop below stays
    // inside the tag table's bytes.
    ASSERT_GT(Whole.size(), 200u);
    for (size_t Cut : {size_t(0), size_t(4), size_t(127), size_t(128), size_t(132), size_t(140), size_t(200)})
        testing::WriteBytes(Folder / ("cut" + std::to_string(Cut) + ".icc"), Whole.substr(0, Cut));
    std::string BadTable = Whole;
    // An ICC header takes 128 bytes and the tag count 4 more, so the 12-byte tag entries start at
    // 132. The count stays intact, while the first entries get offsets and sizes of 0x7F7F7F7F,
    // over two billion.
    for (size_t I = 132; I + 4 <= std::min<size_t>(BadTable.size(), 180); ++I)
        BadTable[I] = '\x7F';
    testing::WriteBytes(Folder / "badtable.icc", BadTable);
    std::filesystem::create_directory(Folder / "folder.icc"); // a folder named like a profile

    // With all class bits set and any colour space allowed, neither filter can hide a damaged file
    // that was wrongly accepted.
    const auto Entries = ListProfiles({Folder / "nowhere", Folder}, 0xFFFFFFFF, kAnyProfileSpace);
    for (const TProfileEntry& E : Entries) {
        const std::string Name = std::filesystem::path(E.Path).filename().string();
        // These two keep a complete header, so they may be listed but need not be. Cuts of 140
        // bytes or fewer must not appear.
        EXPECT_TRUE(Name == "cut200.icc" || Name == "badtable.icc") << "listed " << Name;
    }
    EXPECT_FALSE(ReadProfileEntry(Folder / "cut0.icc"));
    EXPECT_FALSE(ReadProfileEntry(Folder / "folder.icc"));
    EXPECT_FALSE(ReadProfileEntry(Folder / "nowhere.icc"));
}

TEST(IccProfileList, ExtensionTestIgnoresCase) {
    struct Case {
        const char* Name;
        bool Listed;
    };
    // The last extension decides, so a.icc.txt is refused, and a bare "icc" has no extension at
    // all.
    const Case Cases[] = {{"a.icc", true},      {"a.ICM", true}, {"a.IcC", true}, {"a.icm", true},
                          {"a.icc.txt", false}, {"icc", false},  {"a.ic", false}, {"a.iccx", false}};
    for (const Case& C : Cases)
        EXPECT_EQ(HasProfileExtension(C.Name), C.Listed) << C.Name;
}

TEST(IccProfileList, SystemFoldersIncludeTheUsersAndTheSystemsPlaces) {
    const auto Folders = SystemProfileFolders();
    // Looks for a folder anywhere in the list, so order and additional folders do not matter. The
    // test creates none of these folders.
    const auto Has = [&](const std::filesystem::path& P) {
        return std::find(Folders.begin(), Folders.end(), P) != Folders.end();
    };
    EXPECT_TRUE(Has("/usr/share/color/icc"));
    EXPECT_TRUE(Has("/usr/local/share/color/icc"));
    EXPECT_TRUE(Has("/var/lib/colord/icc"));
    const std::filesystem::path Home = std::getenv("HOME");
    EXPECT_TRUE(Has(Home / ".local/share/icc"));
    EXPECT_TRUE(Has(Home / ".color/icc"));
}

} // namespace
} // namespace tessel
