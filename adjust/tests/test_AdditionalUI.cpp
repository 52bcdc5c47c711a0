/*
 * Checks how the brush, sepia and colour balance preset lists read, write, name and guard their
 * files. Most tests build file text with Lines or ColourBalanceLines, pass it through ReadText or
 * a file in the fixture's folder, and compare fields, bytes or captured messages. The last test
 * differs: it works on the shared lists and on the program and user data folders, so its changes
 * outlive the fixture.
 */
#include "adjust/AdditionalUI.h"
#include "adjust/tests/FileSizeLimit.h"

#include "imaging/common.h"
#include "platform/FileIO.h"
#include "platform/Folders.h"
#include "platform/Sinks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace tessel {
namespace {

// Stands in for the reporter and keeps each message, so that a test can count them and look for
// the file's path in them.
class TCapturedMessages : public TReporter {
public:
    void showMessage(const std::string& Text) override { Messages.push_back(Text); }
    std::vector<std::string> Messages;
};

// Gives each test an empty folder named after it, so tests do not meet each other's files, and
// routes messages into a recorder that belongs to the test.
class PresetFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Folder = tempFolder() /
                 ("presets-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Files left by an earlier run would upset the tests that count or look for files.
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        setReporter(&Messages);
    }
    // The recorder is a member of the fixture, so the reporter must let go of it before the
    // fixture is destroyed.
    void TearDown() override { setReporter(nullptr); }

    fs::path Write(const std::string& Name, std::string_view Bytes) {
        const fs::path Path = Folder / Name;
        writeFileAtomically(Path, Bytes);
        return Path;
    }
    static std::string Read(const fs::path& Path) {
        const auto Bytes = readFileBytes(Path);
        return std::string(Bytes.begin(), Bytes.end());
    }
    // Loads Bytes as a file and saves the list again: the bytes written.
    template <class TList> std::string LoadAndSave(std::string_view Bytes) {
        // Both file names are reused on each call, so a test may call this repeatedly; every call
        // replaces the previous bytes.
        TList List;
        EXPECT_TRUE(List.LoadFromFile(Write("in", Bytes)));
        EXPECT_TRUE(List.SaveToFile(Folder / "out"));
        return Read(Folder / "out");
    }

    fs::path Folder;
    TCapturedMessages Messages;
};

// Lines joined with CR LF, each ended by it.
std::string Lines(const std::vector<std::string>& Each) {
    std::string Text;
    for (const std::string& Line : Each)
        Text += Line + "\r\n";
    return Text;
}

// One colour balance preset as written: 15 level values (pair 4 has no low line), the
// gamma line, and 21 further values.
std::string ColourBalanceLines(const std::string& Name, const std::string& GammaLine, int Brightness) {
    // The level values differ from one another, so a field read from the wrong line shows up as a
    // wrong number.
    std::vector<std::string> Each{Name,  "1",   "250",     "2",    "251", "3", "252",
                                  "253", "5",   "254",     "6",    "249", "7", "248",
                                  "8",   "247", GammaLine, "-128", "127", "0", std::to_string(Brightness),
                                  "-100"};
    // Runs from -50 for zone 0 to 11 * 9 - 50 = 49 for zone 11, so every zone has its own value.
    for (int Zone = 0; Zone < 12; ++Zone)
        Each.push_back(std::to_string(Zone * 9 - 50));
    for (const char* Last : {"1", "230", "190", "160"})
        Each.push_back(Last);
    return Lines(Each);
}

TEST_F(PresetFiles, SavedFilesReadBackByteForByte) {
    const std::string Brush =
        Lines({"Lips", "1", "190", "80", "90", "60", "80", "Soft ÿ name", "0", "0", "0", "0", "150", "255"});
    EXPECT_EQ(LoadAndSave<TBrushOptionPresetList>(Brush), Brush);
    const std::string Sepia = Lines({"Warm", "30", "25", "0", "Cold", "210", "10", "-40"});
    EXPECT_EQ(LoadAndSave<TSepiaPresetList>(Sepia), Sepia);
    // The writer has to reproduce the gamma form exactly: a leading blank, 14 decimals and a
    // signed four-digit exponent. The three presets cover exponents of zero, below and above, and
    // the last one also has an empty name.
    const std::string Balance = ColourBalanceLines("Skin", " 1.00000000000000E+0000", 50) +
                                ColourBalanceLines("Dark", " 2.50000000000000E-0001", -7) +
                                ColourBalanceLines("", " 3.33333333333333E+0002", 0);
    EXPECT_EQ(LoadAndSave<TColorandLevelPresetList>(Balance), Balance);
    EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(PresetFiles, ColourBalanceFieldsLandInTheirPlaces) {
    TColorandLevelPresetList List;
    ASSERT_TRUE(List.LoadFromFile(Write("colorbalance.cps", ColourBalanceLines("Skin", "2.5", 50))));
    ASSERT_EQ(List.Count(), 1);
    const TColorandLevelPreset& P = List.Items[0];
    EXPECT_EQ(P.LevelPairs[0].Low, 1);
    EXPECT_EQ(P.LevelPairs[2].High, 252);
    EXPECT_EQ(P.LevelPairs[3].Low, 0) << "pair 4 has no low line";
    // The line after pair 3's 252 goes straight to the high value of pair 4; reading it as a low
    // value would shift every later field by one.
    EXPECT_EQ(P.LevelPairs[3].High, 253);
    EXPECT_EQ(P.LevelPairs[7].High, 247);
    EXPECT_DOUBLE_EQ(P.Gamma, 2.5);
    EXPECT_EQ(P.FaceOffsetRed, -128);
    EXPECT_EQ(P.FaceOffsetGreen, 127);
    EXPECT_EQ(P.Brightness, 50);
    EXPECT_EQ(P.Contrast, -100);
    EXPECT_EQ(P.ZoneShift[0], -50);
    EXPECT_EQ(P.ZoneShift[11], 49);
    EXPECT_EQ(P.PreserveLuminosity, 1);
    EXPECT_EQ(P.FaceTargetRed, 230);
    EXPECT_EQ(P.FaceTargetBlue, 160);

    // A low value given to pair 4 is not kept, and a gamma of 1 is written in full.
    TColorandLevelPresetList Written;
    Written.Items.emplace_back().LevelPairs[3].Low = 7;
    const std::string Text = TColorandLevelPresetList::WriteText(Written.Items);
    // One preset is 38 lines: the name, 15 level values, the gamma and 21 further values. A
    // written low value for pair 4 would make it 39.
    EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), 38);
    EXPECT_NE(Text.find("\r\n 1.00000000000000E+0000\r\n"), std::string::npos);
    EXPECT_EQ(TColorandLevelPresetList::ReadText(Text).Items.at(0).LevelPairs[3].Low, 0);
}

// A sepia preset is four lines, a name and three numbers, with Lightness last. Lines missing at
// the end take defaults and are not counted as bad, whereas a line that is present but holds no
// usable number counts in BadFields and reads as 0.
TEST_F(PresetFiles, ShortAndOddFilesTakeDefaults) {
    struct Case {
        const char* What;
        std::string Bytes;
        int Count;
        int LastLightness;
        std::string LastName;
        int BadFields;
    };
    // Seven lines make one whole preset and a second without its lightness. A single empty line
    // after a whole preset already starts a nameless one. Blanks before a number and text after a
    // blank are accepted, but 4294967296, which is 2 to the power 32, and a doubled sign are bad
    // fields.
    const std::vector<Case> Cases{
        {"last preset cut short", Lines({"a", "1", "2", "3", "b", "4", "5"}), 2, 0, "b", 0},
        {"cut inside a line", "a\r\n1\r\n2\r\n3\r\nb\r\n4\r\n5\r\n6", 2, 6, "b", 0},
        {"extra empty line", Lines({"a", "1", "2", "3", ""}), 2, 0, "", 0},
        {"LF line ends and blanks", "a\n 1\n2 rest of line\n\t3\n", 1, 3, "a", 0},
        {"no number", Lines({"a", "1", "x", "3", "b", "", "5", "9"}), 2, 9, "b", 2},
        {"out of 32 bits", Lines({"a", "1", "2", "4294967296"}), 1, 0, "a", 1},
        {"signs", Lines({"a", "+1", "+-2", "-3"}), 1, -3, "a", 1},
        {"byte order mark", "\xEF\xBB\xBF" + Lines({"a", "1", "2", "3"}), 1, 3, "a", 0},
        {"empty file", "", 0, 0, "", 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        const auto Read = TSepiaPresetList::ReadText(C.Bytes);
        ASSERT_EQ(int(Read.Items.size()), C.Count);
        EXPECT_EQ(Read.BadFields, C.BadFields);
        // An empty list has no last item to look at.
        if (C.Count == 0) continue;
        EXPECT_EQ(Read.Items.back().Lightness, C.LastLightness);
        EXPECT_EQ(Read.Items.back().Name, C.LastName);
    }

    // A truncated colour balance preset keeps the record's defaults past the cut.
    const std::string Full = ColourBalanceLines("x", "2.5", 50);
    // The text ends just before the gamma line, so the name and all 15 level values are present
    // and everything from the gamma on is missing.
    const auto Cut = TColorandLevelPresetList::ReadText(Full.substr(0, Full.find("2.5")));
    ASSERT_EQ(Cut.Items.size(), 1u);
    EXPECT_EQ(Cut.Items[0].LevelPairs[7].High, 247);
    EXPECT_EQ(Cut.Items[0].Gamma, 1.0);
    EXPECT_EQ(Cut.Items[0].Brightness, 0);
    EXPECT_EQ(Cut.Items[0].FaceTargetGreen, 255);
}

TEST_F(PresetFiles, FieldValuesAreReadAsTheirTypes) {
    // Byte fields keep the low 8 bits; a gamma must be a plain positive real.
    const auto Brush = TBrushOptionPresetList::ReadText(Lines({"b", "1", "300", "-1", "256", "20", "30"}));
    ASSERT_EQ(Brush.Items.size(), 1u);
    EXPECT_EQ(Brush.Items[0].Red, 44);
    EXPECT_EQ(Brush.Items[0].Green, 255);
    EXPECT_EQ(Brush.Items[0].Blue, 0);
    EXPECT_EQ(Brush.Items[0].Hardness, 0);

    // Each of these falls back to 1.0 and counts as one bad field. 1e300 is a valid positive
    // number but still refused, so being positive and finite is not enough; a decimal comma and
    // trailing letters are refused too.
    for (const char* Gamma : {"nan", "inf", "-1", "0", "1e300", "1,5", "1.5x"}) {
        SCOPED_TRACE(Gamma);
        const auto Read = TColorandLevelPresetList::ReadText(ColourBalanceLines("g", Gamma, 0));
        EXPECT_EQ(Read.Items.at(0).Gamma, 1.0);
        EXPECT_EQ(Read.BadFields, 1);
    }
    // An exponent is allowed in a gamma: 0.5e1 is 5.
    EXPECT_DOUBLE_EQ(
        TColorandLevelPresetList::ReadText(ColourBalanceLines("g", "0.5e1", 0)).Items.at(0).Gamma, 5.0);
}

TEST_F(PresetFiles, NamesSurviveLegacyBytesAndLineBreaks) {
    // A file that is not UTF-8 is legacy 8-bit text.
    const auto Legacy = TSepiaPresetList::ReadText("Caf\xE9\r\n1\r\n2\r\n3\r\n");
    ASSERT_EQ(Legacy.Items.size(), 1u);
    EXPECT_EQ(Legacy.Items[0].Name, "Café");

    // A line break in a name cannot split a preset in two.
    std::vector<TSepiaPreset> Items(1);
    Items[0].Name = "two\r\nlines";
    Items[0].Hue = 40;
    const auto Back = TSepiaPresetList::ReadText(TSepiaPresetList::WriteText(Items));
    ASSERT_EQ(Back.Items.size(), 1u);
    // CR and LF each turn into one blank, hence two. The hue checked next shows that the lines
    // after the name have not shifted.
    EXPECT_EQ(Back.Items[0].Name, "two  lines");
    EXPECT_EQ(Back.Items[0].Hue, 40);
}

TEST_F(PresetFiles, BadFieldsAreReportedOncePerLoad) {
    TSepiaPresetList List;
    // Three fields are bad, x, y and z, in two presets, yet the load succeeds, keeps the good 3
    // and gives a single message naming the file.
    const fs::path File = Write("sepiapreset.sps", Lines({"a", "x", "y", "3", "b", "z"}));
    EXPECT_TRUE(List.LoadFromFile(File));
    ASSERT_EQ(List.Count(), 2);
    EXPECT_EQ(List.Items[0].Lightness, 3);
    ASSERT_EQ(Messages.Messages.size(), 1u);
    EXPECT_NE(Messages.Messages[0].find(File.string()), std::string::npos);
}

TEST_F(PresetFiles, AddNamesByCountAndDeleteMovesDown) {
    TBrushOptionPresetList Brushes;
    ASSERT_TRUE(Brushes.LoadFromFile(Write(
        "color.bps", Lines({"one", "0", "1", "2", "3", "4", "5", "two", "0", "1", "2", "3", "4", "5"}))));
    EXPECT_EQ(Brushes.Count(), 2);
    // Two presets are loaded, so the new one is the third and takes that number.
    EXPECT_EQ(Brushes.Add().Name, "color3");
    EXPECT_EQ(Brushes.Items[2].Size, 150);
    EXPECT_EQ(Brushes.Items[2].Opacity, 255);
    Brushes.Delete(0);
    Brushes.Delete(7); // past the end: nothing
    EXPECT_EQ(Brushes.Names(), (std::vector<std::string>{"two", "color3"}));
    // After the deletion two presets remain, so the next number is 3 again and the name occurs
    // twice.
    EXPECT_EQ(Brushes.Add().Name, "color3") << "the number is the count, not unique";

    TSepiaPresetList Sepias;
    EXPECT_EQ(Sepias.Add().Name, "sepia1");

    // The colour balance list names a new preset in the current language.
    LanguageIndex = 1;
    SelectLanguageFile();
    TColorandLevelPresetList Balances;
    const TColorandLevelPreset& Added = Balances.Add();
    // Compared with the language lookup instead of a fixed word, so the test does not depend on
    // the wording. The check for an empty name catches a lookup that finds nothing on both sides.
    EXPECT_EQ(Added.Name, TColorandLevelPresetList::GetLanguageText("NewPreset_text"));
    EXPECT_FALSE(Added.Name.empty());
    EXPECT_EQ(Added.FaceTargetRed, 255);
    EXPECT_EQ(Added.LevelPairs[5].High, 255);
}

TEST_F(PresetFiles, MissingFileLeavesTheListAsItIs) {
    TSepiaPresetList List;
    List.Add();
    // A missing file counts as a successful load: the preset added before stays and no message
    // appears.
    EXPECT_TRUE(List.LoadFromFile(Folder / "none.sps"));
    EXPECT_EQ(List.Count(), 1);
    EXPECT_TRUE(Messages.Messages.empty());
}

// A save that fails part way (here the file size limit, as a full disk would) leaves the
// old file whole and says so.
TEST_F(PresetFiles, FailedSaveLeavesTheOldFileIntact) {
    const std::string Old = Lines({"kept", "30", "25", "0"});
    const fs::path File = Write("sepiapreset.sps", Old);
    TSepiaPresetList List;
    ASSERT_TRUE(List.LoadFromFile(File));
    // Makes the list too large for the limit below: each added preset takes at least 17 bytes, a
    // name line of 8 and three number lines of 3, so 200 of them need 3400 bytes against 1000.
    for (int i = 0; i < 200; ++i)
        List.Add();

    // Starts as true, so the check below passes only if the save really ran and returned false.
    bool Saved1 = true;
    ASSERT_TRUE(test::WithFileSizeLimit(1000, [&] { Saved1 = List.SaveToFile(File); }));

    EXPECT_FALSE(Saved1);
    EXPECT_EQ(Read(File), Old);
    ASSERT_EQ(Messages.Messages.size(), 1u);
    EXPECT_NE(Messages.Messages[0].find(File.string()), std::string::npos);
    // The old file must be the only entry in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 1)
        << "no work file left";
    EXPECT_TRUE(List.SaveToFile(File)) << "the next save succeeds";
}

// A file that could not be read is not written over with the little that was in memory.
TEST_F(PresetFiles, UnreadableFileIsNotSavedOver) {
    const fs::path File = Folder / "colorbalance.cps";
    // 5 * 1,048,576 = 5,242,880 bytes on a single line, which the load refuses.
    const std::string Big(5u << 20, '7');
    writeFileAtomically(File, Big);
    TColorandLevelPresetList List;
    List.Add().Name = "before";
    EXPECT_FALSE(List.LoadFromFile(File));
    EXPECT_EQ(List.Names(), std::vector<std::string>{"before"});
    // After the failed load the list refuses to save to that same path; the file's size confirms
    // that nothing was written.
    EXPECT_FALSE(List.SaveToFile(File));
    EXPECT_EQ(fs::file_size(File), Big.size());
    // The failed load and the refused save together give two messages.
    EXPECT_EQ(Messages.Messages.size(), 2u);

    // The guard holds for the unread file only; the same list can be saved under another path.
    EXPECT_TRUE(List.SaveToFile(Folder / "elsewhere.cps"));
    // Written directly and not through the list, since the list would still refuse this path.
    writeFileAtomically(File, ColourBalanceLines("fresh", "1", 0));
    EXPECT_TRUE(List.LoadFromFile(File));
    EXPECT_TRUE(List.SaveToFile(File)) << "a later good load lifts the guard";
}

// Every panel and dialog shares one list per file: the shipped copy is read until the
// user saves one of their own, and the shipped file is never written.
TEST_F(PresetFiles, SharedListsReadShippedDefaultsAndSaveTheUsersCopy) {
    const fs::path Shipped = programFolder() / TSepiaPresetList::FileName;
    ASSERT_TRUE(fs::exists(Shipped));
    const std::string ShippedBytes = Read(Shipped);
    EXPECT_EQ(&SepiaPresets(), &SepiaPresets());
    // Holds while the user's folder has no copy of its own; one left there by an earlier run would
    // be read instead of the shipped file.
    EXPECT_EQ(SepiaPresets().Count(), int(TSepiaPresetList::ReadText(ShippedBytes).Items.size()));
    EXPECT_GT(SepiaPresets().Count(), 0);
    EXPECT_GT(BrushOptionPresets().Count(), 0);
    EXPECT_GT(ColorandLevelPresets().Count(), 0);
    EXPECT_TRUE(Messages.Messages.empty()) << "shipped files read cleanly";

    // This changes the one list that the whole process shares, so code that runs later in it also
    // sees the added preset.
    SepiaPresets().Add().Hue = 99;
    ASSERT_TRUE(SavePresets(SepiaPresets()));
    EXPECT_EQ(Read(Shipped), ShippedBytes);
    const fs::path Users = userDataFolder() / TSepiaPresetList::FileName;
    EXPECT_EQ(PresetFileToRead(TSepiaPresetList::FileName), Users);
    // A separate list reads the file back, so the check covers what reached the disk and not what
    // the shared list holds in memory.
    TSepiaPresetList Again;
    ASSERT_TRUE(Again.LoadFromFile(Users));
    EXPECT_EQ(Again.Items.back().Hue, 99);
    EXPECT_EQ(Again.Count(), SepiaPresets().Count());
}

} // namespace
} // namespace tessel
