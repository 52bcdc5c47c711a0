// The names the batch writes under each save mode, collisions included.
#include "services/BatchNames.h"

#include <gtest/gtest.h>

#include <set>

namespace tessel {
namespace {

namespace fs = std::filesystem;

// Mode is taken as a plain number, so a test can pass a bare value such as 4 as well as a named
// save mode.
TBatchOutputChoice choice(uint8_t Mode, const fs::path& Folder = {}, const std::string& Prefix = {},
                          const std::string& Suffix = {}) {
    return {Mode, Folder, Prefix, Suffix};
}

// Turns each planned output into a string, with "-" where the plan gives none, so a whole plan
// compares in one go. The callback answers from OnDisk, so a case says which files exist without
// creating them.
std::vector<std::string> plan(const std::vector<fs::path>& Sources, const TBatchOutputChoice& Choice,
                              const std::set<std::string>& OnDisk = {}) {
    std::vector<std::string> Names;
    for (const auto& Output :
         PlanBatchOutputs(Sources, Choice, [&](const fs::path& Name) { return OnDisk.count(Name.string()) > 0; }))
        Names.push_back(Output ? Output->string() : "-");
    return Names;
}

TEST(BatchNames, EachSaveModeNamesItsOutputs) {
    struct Case {
        const char* What;
        std::vector<fs::path> Sources;
        TBatchOutputChoice Choice;
        std::set<std::string> OnDisk;
        std::vector<std::string> Outputs;
    };
    // Outputs match Sources by index. In replace and folder mode the plain name is used even when
    // it is on disk, unless it is an input or already given out; numbered names also skip files on
    // disk. In the folder case /s/a.jpg gets a.jpg, /t/a.jpg passes a(1) on disk and gets a(2),
    // and /s/a.tif gets a(3). Rename mode numbers past an existing plain name too.
    const Case Cases[] = {
        {"replace: a JPEG over itself, a TIFF as a JPEG beside it",
         {"/s/a.jpg", "/s/b.tif", "/s/c.JPG", "/s/d.jpeg", "/s/e.bmp"},
         choice(kSaveReplace),
         {"/s/b.jpg"},
         {"/s/a.jpg", "/s/b.jpg", "/s/c.JPG", "/s/d.jpeg", "/s/e.jpg"}},
        {"replace: a.tif never goes over the input a.jpg, whichever comes first",
         {"/s/a.tif", "/s/a.jpg", "/s/b.jpg", "/s/b.psd"},
         choice(kSaveReplace),
         {"/s/a(1).jpg"},
         {"/s/a(2).jpg", "/s/a.jpg", "/s/b.jpg", "/s/b(1).jpg"}},
        {"replace: a file listed twice is replaced by its last entry only",
         {"/s/a.jpg", "/s/a.jpg"},
         choice(kSaveReplace),
         {},
         {"/s/a(1).jpg", "/s/a.jpg"}},
        {"rename: prefix and suffix, numbered past files on disk",
         {"/s/photo.jpg", "/s/IMG1.jpg", "/s/x.tiff"},
         choice(kSaveRename, {}, "a_", "_b"),
         {"/s/a_photo_b.jpg", "/s/a_photo_b(1).jpg"},
         {"/s/a_photo_b(2).jpg", "/s/a_IMG1_b.jpg", "/s/a_x_b.jpg"}},
        {"rename: the prefix new_ alone",
         {"/s/IMG1.jpg"},
         choice(kSaveRename, {}, "new_", ""),
         {"/s/new_IMG1.jpg"},
         {"/s/new_IMG1(1).jpg"}},
        {"rename: no prefix nor suffix never writes over the source",
         {"/s/a.jpg", "/s/a.tif"},
         choice(kSaveRename),
         {"/s/a.jpg", "/s/a.tif"},
         {"/s/a(1).jpg", "/s/a(2).jpg"}},
        {"folder: one name from two folders and two formats gives three files",
         {"/s/a.jpg", "/t/a.jpg", "/s/a.tif", "/s/b.bmp"},
         choice(kSaveToFolder, "/out"),
         {"/out/a.jpg", "/out/a(1).jpg"},
         {"/out/a.jpg", "/out/a(2).jpg", "/out/a(3).jpg", "/out/b.jpg"}},
        {"folder: the source's own folder never loses the source",
         {"/s/a.jpg"},
         choice(kSaveToFolder, "/s"),
         {"/s/a.jpg"},
         {"/s/a(1).jpg"}},
        {"no save", {"/s/a.jpg", "/s/b.jpg"}, choice(kSaveNone), {}, {"-", "-"}},
        {"no output chosen", {"/s/a.jpg"}, choice(kSaveUnchosen), {}, {"-"}},
        {"a folder that is not absolute", {"/s/a.jpg"}, choice(kSaveToFolder, "out"), {}, {"-"}},
    };
    // EXPECT lets the loop go on after a mismatch, so What is needed to tell which cases failed.
    for (const Case& C : Cases)
        EXPECT_EQ(plan(C.Sources, C.Choice, C.OnDisk), C.Outputs) << C.What;
}

TEST(BatchNames, AnOutputChoiceIsCompleteWithAModeAndAnAbsoluteFolder) {
    EXPECT_TRUE(OutputChoiceComplete(choice(kSaveReplace)));
    EXPECT_TRUE(OutputChoiceComplete(choice(kSaveRename)));
    EXPECT_TRUE(OutputChoiceComplete(choice(kSaveNone)));
    EXPECT_TRUE(OutputChoiceComplete(choice(kSaveToFolder, "/home/u/Pictures")));
    // An empty path is not absolute, so folder mode without a folder counts as incomplete, just
    // like the relative one below.
    EXPECT_FALSE(OutputChoiceComplete(choice(kSaveToFolder, "")));
    EXPECT_FALSE(OutputChoiceComplete(choice(kSaveToFolder, "Pictures")));
    EXPECT_FALSE(OutputChoiceComplete(choice(kSaveUnchosen)));
    EXPECT_FALSE(OutputChoiceComplete(choice(4)));
}

TEST(BatchNames, MakeUniqueBatchNameCountsUp) {
    // The source is a .png but the taken names end in .jpg: the extension changes before the name
    // is looked up. The plain name, (1) and (2) are taken, which leaves (3).
    const std::set<std::string> Taken{"/s/a_photo_b.jpg", "/s/a_photo_b(1).jpg", "/s/a_photo_b(2).jpg"};
    EXPECT_EQ(MakeUniqueBatchName("/s/photo.png", "a_", "_b",
                                  [&](const fs::path& N) { return Taken.count(N.string()) > 0; }),
              "/s/a_photo_b(3).jpg");
    // With nothing reported as taken, the result is the source's own path. Keeping off the source
    // is therefore up to the callback.
    EXPECT_EQ(MakeUniqueBatchName("/s/photo.jpg", "", "", [](const fs::path&) { return false; }), "/s/photo.jpg");
}

} // namespace
} // namespace tessel
