// Listing a type folder: what is listed, what is cleaned away (empty files only) and what
// stays on disk unlisted; and the rebuild of background thumbnails.
#include "LibraryFixtures.h"
#include "catalogue/LibraryFolders.h"
#include "catalogue/LibraryListing.h"
#include "engine/Bmp2Tiff.h"
#include "imageio/ImageFile.h"
#include "platform/FileIO.h"

#include <gtest/gtest.h>

#include <set>

namespace tessel {
namespace {

namespace fs = std::filesystem;
using namespace librarytest;

// Gathers the names in a set, so the order in which the folder is read does not matter, and an
// entry listed twice would not show. On the way it checks that each name is the file name without
// its extension and that each thumbnail is 96 pixels wide.
std::set<std::string> ListedNames(const std::vector<TLibraryEntry>& Entries) {
    std::set<std::string> Names;
    for (const TLibraryEntry& E : Entries) {
        EXPECT_EQ(E.Name, E.Path.stem().string());
        EXPECT_EQ(E.Thumbnail.width(), 96);
        Names.insert(E.Name);
    }
    return Names;
}

TEST(JacketListing, ListsGoodTemplatesAndDeletesOnlyEmptyOnes) {
    const fs::path Type = FreshFolder("jackets");
    WriteJacket(Type / "good.qvt");
    WriteJacket(Type / "second.qvt");
    WriteBytes(Type / "empty.qvt", {});
    WriteJacket(Type / "small.qvt", 64);                               // thumbnail of another size
    WriteBytes(Type / "plain.qvt", encodeImage(Filled(4, 4, 1, 2, 3), ImageFormat::Tiff, {})); // foreign
    // Half of a good template: the file is not empty, so it must be left off the list yet stay on
    // disk, unlike empty.qvt.
    std::vector<uint8_t> Cut = readFileBytes(Type / "good.qvt");
    Cut.resize(Cut.size() / 2);
    WriteBytes(Type / "cut.qvt", Cut);                                  // unreadable
    fs::create_directories(Type / "folder.qvt");
    // The link leads to a good template, so only its being a link can keep it off the list.
    fs::create_symlink(Type / "good.qvt", Type / "link.qvt");
    WriteJacket(Type / "other.txt");

    // The listing itself deletes empty.qvt, so the checks of what is left on disk have to come
    // after this call.
    const std::vector<TLibraryEntry> Entries = ListJackets(Type);
    EXPECT_EQ(ListedNames(Entries), (std::set<std::string>{"good", "second"}));
    EXPECT_FALSE(fs::exists(Type / "empty.qvt"));
    // symlink_status looks at link.qvt itself; fs::exists on the bare path would follow the link
    // and answer for good.qvt.
    for (const char* Kept : {"small.qvt", "plain.qvt", "cut.qvt", "folder.qvt", "link.qvt", "other.txt"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(Type / Kept))) << Kept;
    for (const TLibraryEntry& E : Entries)
        EXPECT_EQ(E.Thumbnail.row(50)[0], 200); // the thumbnail page, not the picture
    EXPECT_TRUE(ListJackets(Type / "missing").empty());
}

TEST(BackgroundListing, ListsPairsAndKeepsWhatItCannotRead) {
    const fs::path Type = FreshFolder("backgrounds");
    for (const char* Name : {"a", "b", "c"})
        WriteBackground(Type / (std::string(Name) + ".qvj"));
    // WriteBackground makes the ".qvj" and its ".tmb" together, so removing the first leaves a
    // lone thumbnail.
    WriteBackground(Type / "orphan.qvj");
    fs::remove(Type / "orphan.qvj");
    WriteBackground(Type / "empty.qvj");
    WriteBytes(Type / "empty.tmb", {});
    WriteBackground(Type / "broken.qvj");
    WriteBytes(Type / "broken.tmb", {0xFF, 0xD8, 0xFF, 0xE0, 0, 2}); // a JPEG cut short
    WriteBackground(Type / "big.qvj");
    // This thumbnail is a whole JPEG, but 120 x 120: it is its size that keeps the entry off the
    // list.
    WriteBytes(Type / "big.tmb", encodeImage(Filled(120, 120, 1, 2, 3), ImageFormat::Jpeg, {}));

    EXPECT_EQ(ListedNames(ListBackgrounds(Type)), (std::set<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(fs::exists(Type / "empty.tmb"));
    EXPECT_TRUE(fs::exists(Type / "empty.qvj"));
    for (const char* Kept : {"orphan.tmb", "broken.tmb", "big.tmb"})
        EXPECT_TRUE(fs::exists(Type / Kept)) << Kept;
    for (const TLibraryEntry& E : ListBackgrounds(Type))
        EXPECT_EQ(E.Path.extension(), ".qvj");

    // Without its ".tmb" an entry is not listed until the thumbnails are rebuilt.
    fs::remove(Type / "a.tmb");
    EXPECT_EQ(ListedNames(ListBackgrounds(Type)), (std::set<std::string>{"b", "c"}));
}

TEST(BackgroundListing, RefreshRebuildsMissingThumbnailsAndRemovesOrphans) {
    const fs::path Type = FreshFolder("refresh");
    WriteBackground(Type / "a.qvj");
    WriteBackground(Type / "b.qvj");
    EXPECT_FALSE(RefreshBackgroundThumbnails(Type));

    // An empty ".qvj" goes with its ".tmb", and that alone is no change.
    WriteBackground(Type / "empty.qvj");
    WriteBytes(Type / "empty.qvj", {});
    EXPECT_FALSE(RefreshBackgroundThumbnails(Type));
    EXPECT_FALSE(fs::exists(Type / "empty.qvj"));
    EXPECT_FALSE(fs::exists(Type / "empty.tmb"));

    fs::remove(Type / "a.tmb");
    WriteBytes(Type / "orphan.tmb", {1});
    // One call does both jobs. The listing below then shows that a.tmb is back and 96 pixels wide,
    // since ListedNames checks the width.
    EXPECT_TRUE(RefreshBackgroundThumbnails(Type));
    EXPECT_FALSE(fs::exists(Type / "orphan.tmb"));
    EXPECT_EQ(ListedNames(ListBackgrounds(Type)), (std::set<std::string>{"a", "b"}));

    fs::remove(Type / "b.tmb");
    // Three bytes are not an empty file, so b.qvj is not cleaned away; with b.tmb gone it has to
    // be decoded, and the failure reaches the caller as ImageFileError.
    WriteBytes(Type / "b.qvj", {0xFF, 0xD8, 0xFF});
    EXPECT_THROW(RefreshBackgroundThumbnails(Type), ImageFileError);
}

} // namespace
} // namespace tessel
