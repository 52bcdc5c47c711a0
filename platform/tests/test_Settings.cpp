/*
 * Exercises the settings file's text format through SettingsTree and the file-backed store through
 * SettingsStore. The first two tests stay in memory: a tree is filled, serialized and parsed back,
 * or parsed from hand-written text. The fixture's tests work on a path under the test folder, and
 * several open a second store on it to show that a value comes from the file and not from the
 * writer's memory. Others put a folder or FIFO at that path, or let child processes write
 * alongside the parent. The edition root is state shared by the whole process, so the test that
 * switches it must switch it back.
 */
#include "platform/Settings.h"

#include "PlatformTestSupport.h"
#include "platform/FileIO.h"
#include "platform/Folders.h"
#include "platform/SettingsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <sys/stat.h>

using namespace tessel;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kKey = "Software\\Orvane\\Lustrix Plug-In\\Vuzazov";

class SettingsStoreTest : public ::testing::Test {
protected:
    // Members are built in order of declaration, so file must stay above store, which is
    // constructed from it. Nothing here creates the "settings" folder; tests that plant something
    // at the path by hand create it first.
    fs::path file = support::testFolder() / "settings" / "registry";
    SettingsStore store{file};

    // Gives the raw text, for checks such as the spelling of a name, which the store's case-blind
    // lookups cannot show.
    std::string fileText() const { return support::readText(file); }
};

} // namespace

// Each text serves as part of a key, as a value name and as a string value, so separators, line
// ends and comment signs must survive in all three places.
TEST(SettingsFile, AnyTextRoundTripsThroughTheFile) {
    // The entry with a zero byte passes its length, 3 + 1 + 4 = 8, because construction from a
    // plain literal would stop at the zero. The bytes C0 80 and ED A0 80 have the shape of
    // multi-byte characters, but UTF-8 forbids both.
    const std::vector<std::string> texts = {
        "",
        "plain",
        "line\nbreak\r\nand\ttab",
        "a = b = c",
        "100% sure %41",
        "[not a section]",
        ";not a comment",
        "#not a comment",
        "  edge blanks  ",
        std::string("nul\0byte", 8),
        "\xFF\xFE not UTF-8 \xC0\x80 \xED\xA0\x80",
        "Grüße 日本",
    };
    SettingsTree tree;
    for (size_t i = 0; i < texts.size(); ++i) {
        tree.set("Software\\" + texts[i] + "\\Key", texts[i], texts[i]);
        // All names also meet under one key, with their index as the value. Two names that came
        // out alike in the file would overwrite each other here.
        tree.set("Software\\Names", texts[i], int32_t(i));
    }
    const std::string text = tree.serialize();
    EXPECT_NE(text.find("Grüße 日本"), std::string::npos) << "valid UTF-8 stays readable";
    const SettingsTree back = SettingsTree::parse(text);
    EXPECT_TRUE(back.sameContent(tree)) << text;
    for (size_t i = 0; i < texts.size(); ++i) {
        const SettingsData* value = back.find("Software\\" + texts[i] + "\\Key", texts[i]);
        // Has to be an ASSERT, since the next line dereferences the pointer.
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(std::get<std::string>(*value), texts[i]);
    }
}

// A line that cannot be read is dropped alone; parsing goes on in the same section. A section
// header that cannot be read also drops the values below it, up to the next good header.
TEST(SettingsFile, UnreadableLinesAreSkippedAndTheRestKept) {
    // Line ends are mixed on purpose, CR LF and LF. 99999999999 exceeds the 32-bit maximum of
    // 2147483647, ABC is one and a half bytes of hex, and %4 lacks its second digit.
    const std::string text = "orphan = integer:1\n"
                             "[Software\\Good]\r\n"
                             "a = integer:-5\r\n"
                             "big = integer:99999999999\n"
                             "junk = integer:12abc\n"
                             "odd = binary:ABC\n"
                             "nothex = binary:zz\n"
                             "kind = float:1\n"
                             "escape = string:%4\n"
                             "no equals sign\n"
                             "b = string:first\n"
                             "B = string:last wins\n"
                             "bytes = binary:00ff7F\n"
                             "[Software\\Unterminated\n"
                             "lost = integer:1\n"
                             "[%zz]\n"
                             "lost = integer:2\n"
                             "[\\\\]\n"
                             "lost = integer:3\n"
                             "[\\Software\\\\Good\\]\n"
                             "c = string:  kept %20\n";
    const SettingsTree tree = SettingsTree::parse(text);
    EXPECT_EQ(std::get<int32_t>(*tree.find("software\\good", "A")), -5);
    EXPECT_EQ(std::get<std::string>(*tree.find("Software\\Good", "b")), "last wins");
    EXPECT_EQ(std::get<std::vector<uint8_t>>(*tree.find("Software\\Good", "bytes")),
              (std::vector<uint8_t>{0x00, 0xFF, 0x7F}));
    // This value stands under a header with surplus backslashes, which still names Software\Good.
    // Both leading blanks count as text, and at the end a plain blank and an escaped one add up to
    // two.
    EXPECT_EQ(std::get<std::string>(*tree.find("Software\\Good", "c")), "  kept  ");
    for (const char* skipped : {"big", "junk", "odd", "nothex", "kind", "escape", "orphan", "no equals sign"})
        EXPECT_EQ(tree.find("Software\\Good", skipped), nullptr) << skipped;
    EXPECT_FALSE(tree.hasKey("Software\\Unterminated"));
    const std::string again = tree.serialize();
    // Had a bad header left the previous section open, the first "lost" after it would have landed
    // in Software\Good and shown up here.
    EXPECT_EQ(again.find("lost"), std::string::npos);
    EXPECT_TRUE(SettingsTree::parse(again).sameContent(tree));
}

TEST_F(SettingsStoreTest, MissingFileIsAnEmptyStoreAndReadsCreateNothing) {
    EXPECT_FALSE(store.readInteger(kKey, "HistoryLimit"));
    EXPECT_FALSE(store.keyExists(kKey));
    EXPECT_FALSE(fs::exists(file));
}

// The lookup also ends in a backslash, which must not make it another key. The second write
// differs from the first only in case, so it has to replace the value and not add one beside it.
TEST_F(SettingsStoreTest, KeysAndNamesMatchWhateverTheirCase) {
    store.writeInteger(std::string(kKey) + "\\Properties", "HistoryLimit", 35);
    EXPECT_EQ(store.readInteger("SOFTWARE\\orvane\\LUSTRIX plug-in\\vuzazov\\properties\\", "historylimit"),
              35);
    store.writeInteger(std::string(kKey) + "\\PROPERTIES", "HISTORYLIMIT", -1);
    EXPECT_EQ(store.readInteger(std::string(kKey) + "\\Properties", "HistoryLimit"), -1);
    EXPECT_THROW(store.writeInteger("\\\\", "HistoryLimit", 1), std::invalid_argument)
        << "a key needs a name";
    // One value, spelled as first written.
    EXPECT_NE(fileText().find("HistoryLimit = integer:-1"), std::string::npos) << fileText();
}

// No reader converts between kinds: the integer 29 is neither the text "29" nor the float 29.0.
// LTV gets three bytes, so it is binary but too short for a float.
TEST_F(SettingsStoreTest, ValueOfAnotherTypeReadsAsAbsent) {
    store.writeInteger(kKey, "Pimple", 29);
    store.writeString(kKey, "Path", "/opt/tessel/");
    store.writeBinary(kKey, "LTV", {0, '/', '1'});
    store.writeFloat(kKey, "Skin", 2.5);

    EXPECT_FALSE(store.readString(kKey, "Pimple"));
    EXPECT_FALSE(store.readBinary(kKey, "Pimple"));
    EXPECT_FALSE(store.readFloat(kKey, "Pimple"));
    EXPECT_FALSE(store.readInteger(kKey, "Path"));
    EXPECT_FALSE(store.readBinary(kKey, "Path"));
    EXPECT_FALSE(store.readFloat(kKey, "LTV")) << "a float is exactly 8 bytes";
    EXPECT_FALSE(store.readInteger(kKey, "Skin"));
    EXPECT_EQ(store.readBinary(kKey, "Skin")->size(), 8u) << "a float is a binary value";
    EXPECT_TRUE(store.valueExists(kKey, "Path"));
    EXPECT_EQ(store.readString(kKey, "Path"), "/opt/tessel/");
}

TEST_F(SettingsStoreTest, FloatsRoundTripBitExactAsEightLittleEndianBytes) {
    const double values[] = {0.1,
                             -0.0,
                             1e-310,
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::infinity(),
                             std::bit_cast<double>(0x7FF8000000000123ull)};
    for (double value : values) {
        store.writeFloat(kKey, "Edge", value);
        // A new store on the same path, so the value has to come through the file.
        const auto back = SettingsStore(file).readFloat(kKey, "Edge");
        ASSERT_TRUE(back);
        // Compares bit patterns, because a NaN is unequal to itself and -0.0 equals 0.0, which
        // would hide a lost sign.
        EXPECT_EQ(std::bit_cast<uint64_t>(*back), std::bit_cast<uint64_t>(value));
    }
    store.writeFloat(kKey, "Edge", 1.0);
    // 1.0 has the bits 3FF0000000000000; lowest byte first, that is six zeros, then F0 and 3F.
    EXPECT_EQ(store.readBinary(kKey, "Edge"), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
}

TEST_F(SettingsStoreTest, DeletingAKeyTakesItsSubKeysAndNothingElse) {
    store.writeInteger("A\\B", "v", 1);
    store.writeInteger("A\\B\\C\\D", "v", 2);
    // "A\BC" begins with the text "A\B" without being below it, so a delete that compared bare
    // prefixes would take it too.
    store.writeInteger("A\\BC", "v", 3);
    EXPECT_TRUE(store.keyExists("a\\b\\c")) << "a key between two written ones exists";
    EXPECT_TRUE(store.keyExists("A"));
    EXPECT_FALSE(store.keyExists("A\\B\\X"));

    store.deleteValue("A\\B", "V");
    EXPECT_FALSE(store.valueExists("A\\B", "v"));
    EXPECT_TRUE(store.keyExists("A\\B")) << "a key outlives its last value";

    store.deleteKey("a\\b");
    EXPECT_FALSE(store.keyExists("A\\B"));
    EXPECT_FALSE(store.keyExists("A\\B\\C\\D"));
    EXPECT_EQ(store.readInteger("A\\BC", "v"), 3);
}

// The other store reads before the value exists and after each change. If it held on to what it
// read first, it would miss the later writes.
TEST_F(SettingsStoreTest, ReadsSeeWritesOfAnotherStoreOnTheSameFile) {
    SettingsStore other(file);
    EXPECT_FALSE(other.readString(kKey, "APCV"));
    store.writeString(kKey, "APCV", "first");
    EXPECT_EQ(other.readString(kKey, "APCV"), "first");
    store.writeString(kKey, "APCV", "second");
    EXPECT_EQ(other.readString(kKey, "APCV"), "second");
    store.deleteValue(kKey, "APCV");
    EXPECT_FALSE(other.readString(kKey, "APCV"));
}

TEST_F(SettingsStoreTest, WritesKeepLinesTheyCannotRead) {
    fs::create_directories(file.parent_path());
    // One integer is readable and one has no digits. The write that follows must neither fail on
    // the second nor lose the first.
    writeFileAtomically(file, "[X]\nkept = integer:7\nbroken = integer:\n");
    store.writeInteger("X", "added", 8);
    EXPECT_EQ(store.readInteger("X", "kept"), 7);
    EXPECT_EQ(store.readInteger("X", "added"), 8);
}

// A read treats the folder as a missing file, but a write has to throw and leave it in place.
TEST_F(SettingsStoreTest, WriteRefusesToReplaceAFileItCannotRead) {
    fs::create_directories(file); // a folder where the file should be
    EXPECT_FALSE(store.readInteger(kKey, "Pimple"));
    EXPECT_THROW(store.writeInteger(kKey, "Pimple", 1), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(file));
}

// Opening a FIFO for reading normally blocks until a writer comes, so the store must not simply
// open and wait.
TEST_F(SettingsStoreTest, AFifoInPlaceOfTheFileIsReadAsMissingWithOneNotice) {
    fs::create_directories(file.parent_path());
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.readInteger(kKey, "Pimple")); // returns at once: nobody writes the FIFO
    // A second store object on the same path; the single notice expected below therefore cannot be
    // counted per object.
    EXPECT_FALSE(SettingsStore(file).keyExists(kKey));
    const std::string notices = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(notices.begin(), notices.end(), '\n'), 1) << notices;
    EXPECT_NE(notices.find("not a regular file"), std::string::npos) << notices;
    // A write makes a settings file of it.
    store.writeInteger(kKey, "Pimple", 3);
    EXPECT_EQ(store.readInteger(kKey, "Pimple"), 3);
    EXPECT_TRUE(fs::is_regular_file(file));
}

TEST(SettingsStore, UserStoreLivesInTheConfigFolder) {
    EXPECT_EQ(SettingsStore::user().file(), userConfigFolder() / "registry");
    // Needs XDG_CONFIG_HOME in the environment, since a path cannot be built from a null pointer.
    EXPECT_EQ(userConfigFolder(), fs::path(std::getenv("XDG_CONFIG_HOME")) / "tessel");
    EXPECT_EQ(editionRoot(), kVuzazovRoot);
    setEditionRoot(kRetouchingRoot);
    EXPECT_EQ(editionRoot(), kRetouchingRoot);
    // Puts the root back for the tests that run later in this process.
    setEditionRoot(kVuzazovRoot);
}

// Three writers add 150 values each to one key of one file. A writer that saved the file from an
// outdated reading would wipe out values of the others, so all 450 are looked up at the end.
TEST_F(SettingsStoreTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kCount = 150;
    ChildProcess first = support::startChild({"settings", file.string(), "first", std::to_string(kCount)});
    ChildProcess second = support::startChild({"settings", file.string(), "second", std::to_string(kCount)});
    for (int i = 0; i < kCount; ++i)
        store.writeInteger("Software\\Test\\Race", "parent" + std::to_string(i), i);
    // Both children must have ended before the values are counted.
    EXPECT_EQ(first.wait().exitCode, 0);
    EXPECT_EQ(second.wait().exitCode, 0);
    for (const char* prefix : {"first", "second", "parent"})
        for (int i = 0; i < kCount; ++i)
            ASSERT_EQ(store.readInteger("Software\\Test\\Race", prefix + std::to_string(i)), i)
                << prefix << i;
    // Only the settings file and its lock may remain; a temporary file left by a write fails the
    // test.
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        EXPECT_TRUE(entry.path() == file || entry.path().filename() == "registry.lock") << entry.path();
}
