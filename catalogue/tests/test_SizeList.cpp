/*
 * Checks how a print size becomes a canvas in pixels, and how the list of sizes is read from and
 * written to two CSV files. The first tests call the calculation alone, with good and refused
 * requests. The others write sizelist.csv and customsizelist.csv into a catalogue tree, load a
 * list from its configuration folder and look at the order, the default and the rejected rows.
 * Adding and deleting are checked both in the list in memory and in the bytes of the user's file,
 * as the two must agree even when a write fails.
 */
#include "catalogue/SizeList.h"
#include "catalogue/tests/CatalogueFixture.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

TEST(StandardDpi, SnapsTwoPlacesBelowTheFirstStandardNotBelow) {
    // The result is not the nearest standard: 467 gives 360 and 828 gives 720. Near the start of
    // the standards there is no room to step back two places, so 7, 50 and 51 all stop at 50,
    // which for 7 is above the value asked for.
    const std::pair<double, int32_t> Cases[] = {{7, 50},    {50, 50},   {51, 50},     {73, 50},
                                                {467, 360}, {828, 720}, {9600, 7200}, {100000, 8000}};
    for (const auto& [Dpi, Standard] : Cases)
        EXPECT_EQ(StandardDpi(Dpi), Standard) << Dpi;
}

TEST(CanvasSize, AutomaticResolutionFollowsThePrintSize) {
    struct Case {
        double Width, Height;
        TSizeUnit Unit;
        TCanvasSize Expected;
    };
    // The pixels are size × resolution, rounded to the nearest: 20 cm is 7.874 inches, × 200 =
    // 1574.8, so 1575; 30 cm gives 2362.2, so 2362. Small prints get a higher resolution: 2 × 3
    // inches at 720 and 4 × 6 at 360 both come to 1440 × 2160.
    const Case Cases[] = {
        {2, 3, TSizeUnit::Inch, {"s", 1440, 2160, 720}},
        {4, 6, TSizeUnit::Inch, {"s", 1440, 2160, 360}},
        {8, 10, TSizeUnit::Inch, {"s", 1600, 2000, 200}},
        {10, 15, TSizeUnit::Inch, {"s", 1500, 2250, 150}},
        {1, 1, TSizeUnit::Inch, {"s", 1600, 1600, 1600}},
        {20, 30, TSizeUnit::Centimetre, {"s", 1575, 2362, 200}},
        {1234, 567, TSizeUnit::Pixel, {"s", 1234, 567, 150}}, // pixels: 150 whatever the size
        {3, 2, TSizeUnit::Pixel, {"s", 3, 2, 150}},
    };
    for (const Case& C : Cases) {
        // 999 is a decoy: with automatic resolution on, the given value must be ignored.
        const TSizeResult Result = ComputeCanvasSize({"s", C.Width, C.Height, C.Unit, true, 999});
        EXPECT_EQ(Result.Problem, TSizeProblem::None) << C.Width << " × " << C.Height;
        EXPECT_EQ(Result.Size, C.Expected) << C.Width << " × " << C.Height;
    }
}

TEST(CanvasSize, AGivenResolutionAndTheRefusedSizes) {
    EXPECT_EQ(ComputeCanvasSize({"s", 4, 6, TSizeUnit::Inch, false, 300}).Size,
              (TCanvasSize{"s", 1200, 1800, 300}));
    // 10 cm / 2.54 × 254 = 1000 exactly. In the pixel case below, the resolution is stored but
    // scales nothing.
    EXPECT_EQ(ComputeCanvasSize({"s", 10, 15, TSizeUnit::Centimetre, false, 254}).Size,
              (TCanvasSize{"s", 1000, 1500, 254}));
    EXPECT_EQ(ComputeCanvasSize({"s", 640, 480, TSizeUnit::Pixel, false, 72}).Size,
              (TCanvasSize{"s", 640, 480, 72}));
    struct Case {
        TSizeRequest Request;
        TSizeProblem Problem;
    };
    // A side that is zero or negative is a bad side; a positive one that comes to no whole pixel
    // is TooSmall. 30000 is allowed as a side, so the last case is refused for its area alone.
    const Case Cases[] = {
        {{"s", 0, 6, TSizeUnit::Inch, true, 150}, TSizeProblem::BadWidth},
        {{"s", -1, 6, TSizeUnit::Inch, true, 150}, TSizeProblem::BadWidth},
        {{"s", 4, 0, TSizeUnit::Inch, true, 150}, TSizeProblem::BadHeight},
        {{"s", 0.1, 0.1, TSizeUnit::Inch, false, 1}, TSizeProblem::TooSmall}, // 0 pixels
        {{"s", 0.5, 6, TSizeUnit::Pixel, true, 150}, TSizeProblem::TooSmall},
        {{"s", 100, 100, TSizeUnit::Inch, false, 10000}, TSizeProblem::TooLarge}, // 10⁶ on a side
        {{"s", 65536, 10, TSizeUnit::Pixel, true, 150}, TSizeProblem::TooLarge},
        {{"s", 30000, 30000, TSizeUnit::Pixel, true, 150}, TSizeProblem::TooLarge}, // 900 megapixels
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ComputeCanvasSize(C.Request).Problem, C.Problem)
            << C.Request.Width << " × " << C.Request.Height;
    // 65535 is the longest side allowed, and 65535 × 6000, about 393 megapixels, is still within
    // the area limit.
    EXPECT_EQ(ComputeCanvasSize({"s", 65535, 6000, TSizeUnit::Pixel, true, 150}).Problem, TSizeProblem::None);
}

class SizeList : public testing::Test {
protected:
    // Row i reads "Size i, fixed,100i,10,20": name, resolution, width, height. The name holds an
    // unquoted comma, so a row can only be read right by taking the last three fields as the
    // numbers and all before them as the name.
    std::string Rows(int Count) const {
        std::string Text;
        for (int i = 1; i <= Count; ++i)
            Text += "Size " + std::to_string(i) + ", fixed," + std::to_string(100 * i) + ",10,20\r\n";
        return Text;
    }
    // Reads the files afresh on each call, so a second Load shows what is really on disk and not
    // what an earlier list remembers.
    TSizeList Load() const { return TSizeList(Tree.Folders().Config); }

    test::TCatalogueTree Tree;
};

TEST_F(SizeList, FixedRowsThenTheUsersAndTheSeventhByDefault) {
    Tree.WriteConfig("sizelist.csv", Rows(8));
    Tree.WriteConfig("customsizelist.csv", "Mine,300,1000,1500\n");
    const TSizeList List = Load();
    ASSERT_EQ(List.Count(), 9);
    EXPECT_EQ(List.FixedSizeCount(), 8);
    EXPECT_EQ(List.UserSizeCount(), 1);
    EXPECT_EQ(List.Sizes()[0], (TCanvasSize{"Size 1, fixed", 10, 20, 100}));
    EXPECT_EQ(List.Sizes()[8], (TCanvasSize{"Mine", 1000, 1500, 300}));
    EXPECT_EQ(List.DefaultIndex(), 6);
    EXPECT_FALSE(List.IsUserSize(7));
    EXPECT_TRUE(List.IsUserSize(8));
    EXPECT_TRUE(List.BadRows().empty());
}

TEST_F(SizeList, AShortOrMissingFixedListStillGivesAUsableDefault) {
    Tree.WriteConfig("sizelist.csv", Rows(3));
    Tree.WriteConfig("customsizelist.csv", Rows(9));
    EXPECT_EQ(Load().DefaultIndex(), 2); // the last fixed row, not a user's
    // An empty fixed list is not a missing one: the nine user rows are still read, and with no
    // fixed row to prefer, the first of them is the default.
    Tree.WriteConfig("sizelist.csv", "");
    EXPECT_EQ(Load().DefaultIndex(), 0);
    std::filesystem::remove(Tree.Config("sizelist.csv"));
    const TSizeList None = Load(); // without the fixed list neither file is read
    EXPECT_EQ(None.Count(), 0);
    EXPECT_EQ(None.DefaultIndex(), -1);
    EXPECT_FALSE(None.KeepsUserSizes());
}

TEST_F(SizeList, InvalidRowsAreLeftOutAndReportedWithTheirLines) {
    Tree.WriteConfig("sizelist.csv", "Good,300,10,20\r\n"
                                     "Too few,10,20\r\n"
                                     "Not a number,300,10,2O\r\n"
                                     "\r\n"
                                     "No pixels,300,0,20\r\n"
                                     "Wide,300,65536,2\r\n"
                                     "Too many,300,30000,30000\r\n"
                                     "No dpi,0,10,20\r\n"
                                     "Also good,1,65535,1\r\n");
    const TSizeList List = Load();
    ASSERT_EQ(List.Count(), 2);
    EXPECT_EQ(List.Sizes()[1].Name, "Also good");
    std::vector<int> Lines;
    for (const TBadSizeRow& Row : List.BadRows()) {
        EXPECT_EQ(Row.File, Tree.Config("sizelist.csv"));
        Lines.push_back(Row.Line);
    }
    EXPECT_EQ(Lines, (std::vector<int>{2, 3, 5, 6, 7, 8}));
}

TEST_F(SizeList, AddingRewritesTheUserFileWholeKeepingItsUnreadableLines) {
    Tree.WriteConfig("sizelist.csv", Rows(7));
    Tree.WriteConfig("customsizelist.csv", "Mine,300,1000,1500\r\nbroken line\r\n");
    const std::filesystem::path File = Tree.Config("customsizelist.csv");
    const std::filesystem::path OldLink = Tree.Root / "old-custom.csv";
    // A second name for the same file. Writing in place would change what both names show; putting
    // a new file in its place leaves the old bytes under OldLink.
    std::filesystem::create_hard_link(File, OldLink);
    TSizeList List = Load();
    EXPECT_EQ(List.BadRows().size(), 1u);

    // Names are compared without regard to case, and against the fixed rows as well as the user's
    // own.
    EXPECT_EQ(List.Add({"mine", 4, 6, TSizeUnit::Inch, true, 150}), TSizeProblem::Duplicate);
    EXPECT_EQ(List.Add({"SIZE 1, FIXED", 4, 6, TSizeUnit::Inch, true, 150}), TSizeProblem::Duplicate);
    EXPECT_EQ(List.Add({"Small", 0.1, 0.1, TSizeUnit::Inch, false, 1}), TSizeProblem::TooSmall);
    EXPECT_EQ(List.Count(), 8);
    EXPECT_EQ(test::ReadBytes(File), "Mine,300,1000,1500\r\nbroken line\r\n");

    EXPECT_EQ(List.Add({"Post, card", 4, 6, TSizeUnit::Inch, true, 150}), TSizeProblem::None);
    ASSERT_EQ(List.Count(), 9);
    EXPECT_EQ(List.Sizes()[8], (TCanvasSize{"Post, card", 1440, 2160, 360}));
    // The new row follows the readable ones, and the unreadable line is kept after them. The comma
    // in the name is written unquoted, as the reader expects.
    EXPECT_EQ(test::ReadBytes(File), "Mine,300,1000,1500\r\nPost, card,360,1440,2160\r\nbroken line\r\n");
    EXPECT_EQ(test::ReadBytes(OldLink), "Mine,300,1000,1500\r\nbroken line\r\n"); // replaced, not changed

    EXPECT_FALSE(List.Delete(3)); // a fixed row
    // With nine sizes, 9 is one past the end. Index 7 below is the first user row, "Mine", after
    // the fixed rows 0 to 6.
    EXPECT_FALSE(List.Delete(9));
    EXPECT_TRUE(List.Delete(7));
    EXPECT_EQ(List.Count(), 8);
    EXPECT_EQ(test::ReadBytes(File), "Post, card,360,1440,2160\r\nbroken line\r\n");
    EXPECT_EQ(Load().Sizes().back().Name, "Post, card");
}

TEST_F(SizeList, AUserFileInCodePage874StaysInIt) {
    Tree.WriteConfig("sizelist.csv", Rows(7));
    // These bytes are not valid UTF-8, which marks the file as being in the code page.
    Tree.WriteConfig("customsizelist.csv", "\xA4\xB3\xD0,300,10,20\r\n"); // "คณะ"
    TSizeList List = Load();
    EXPECT_EQ(List.Sizes().back().Name, "คณะ");
    EXPECT_EQ(List.Add({"ขนาดใหม่1", 10, 20, TSizeUnit::Pixel, true, 150}), TSizeProblem::None);
    // The added name must be written in the file's own encoding, or one file would hold two. Its
    // final "1" is spelt \x31 because a plain 1 would be read as part of the \xE8 escape before
    // it.
    EXPECT_EQ(test::ReadBytes(Tree.Config("customsizelist.csv")),
              "\xA4\xB3\xD0,300,10,20\r\n\xA2\xB9\xD2\xB4\xE3\xCB\xC1\xE8\x31,150,10,20\r\n");
}

TEST_F(SizeList, AFailedWriteLeavesTheListAsItWas) {
    Tree.WriteConfig("sizelist.csv", Rows(7));
    std::filesystem::create_directories(Tree.Config("customsizelist.csv")); // a folder in its place
    TSizeList List = Load();
    EXPECT_THROW(List.Add({"New", 4, 6, TSizeUnit::Inch, true, 150}), TCatalogueError);
    // Still the seven fixed rows: a size that could not be saved must not stay in the list.
    EXPECT_EQ(List.Count(), 7);
}

} // namespace
} // namespace tessel
