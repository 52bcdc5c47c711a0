/*
 * Pins down how IniFile reads, changes and stores its text. Parsing is lenient, skipping lines it
 * cannot use, while writing is strict and throws on text that would come back different. Lookups
 * ignore case, but names keep the spelling they first had. The file tests work in the temp folder
 * under the same name, config.ini, which must not exist when either of them starts.
 */
#include "platform/IniFile.h"

#include "platform/FileIO.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using tessel::IniFile;

TEST(IniFile, ReadsWindowsStyleFilesCaseBlind) {
    // The input opens with a UTF-8 byte order mark and ends without a line break, and neither may
    // cost an entry. The mark sits in front of a key that belongs to no section.
    const IniFile ini = IniFile::parse("\xEF\xBB\xBF"
                                       "orphan=1\r\n"
                                       "; comment\r\n"
                                       "[Form1]\r\n"
                                       "  Caption = Tessel  \r\n"
                                       "# another comment\r\n"
                                       "act_Brush=Brush=Paint\r\n"
                                       "caption=duplicate\r\n"
                                       "no equals sign\r\n"
                                       "[ form1 ]\r\n"
                                       "Extra=1\r\n"
                                       "[Broken\r\n"
                                       "lost=1\r\n"
                                       "[Language]\n"
                                       "Name=English");
    // "[ form1 ]" continues Form1 and does not open a second section, so Extra joins the earlier
    // keys. "[Broken" has no closing bracket and opens none.
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Form1", "Language"}));
    EXPECT_EQ(ini.keys("FORM1"), (std::vector<std::string>{"Caption", "act_Brush", "Extra"}));
    EXPECT_EQ(ini.read("form1", "CAPTION"), "Tessel") << "first of duplicate keys, blanks trimmed";
    // Only the first equals sign separates key from value, so the second one stays in the value.
    EXPECT_EQ(ini.read("Form1", "act_brush"), "Brush=Paint");
    EXPECT_EQ(ini.read("language", "name"), "English");
    EXPECT_FALSE(ini.read("Form1", "orphan"));
    // A key after a broken header must not slip into the section before it.
    EXPECT_FALSE(ini.read("Form1", "lost"));
    EXPECT_EQ(ini.readString("Form1", "Missing", "fallback"), "fallback");
}

TEST(IniFile, ReadsIntegersOrTheFallback) {
    // The whole text has to be a number that fits a 32-bit int: "12abc" is not read as 12, and
    // 2147483648 is one too large. Both "0x" and "$" mark hexadecimal, so "0x1F" gives 16 + 15 =
    // 31 and "$10" gives 16.
    const std::pair<const char*, int> cases[] = {
        {"42", 42},  {"-7", -7},    {"0x1F", 31},        {"$10", 16}, {"-2147483648", -2147483648},
        {"abc", -1}, {"12abc", -1}, {"99999999999", -1}, {"", -1},    {"--1", -1},
        {"+5", -1},  {"0x", -1},    {"2147483648", -1},  {"1.5", -1},
    };
    for (const auto& [text, expected] : cases) {
        IniFile ini;
        ini.write("S", "K", text);
        EXPECT_EQ(ini.readInteger("s", "k", -1), expected) << text;
    }
    EXPECT_EQ(IniFile().readInteger("S", "K", 9), 9);
}

TEST(IniFile, WritingKeepsOrderAndRefusesTextThatWouldNotReadBack) {
    IniFile ini = IniFile::parse("[Main]\nLanguage=English\nTheme=Dark\n[Other]\nA=1\n");
    // Matches the existing entry despite the case, so the value changes in place and "[Main]" and
    // "Language" keep their spelling.
    ini.write("MAIN", "language", "Thai");
    ini.write("Main", "New", "x");
    ini.write("Added", "Key", "v");
    EXPECT_EQ(ini.serialize(),
              "[Main]\nLanguage=Thai\nTheme=Dark\nNew=x\n\n[Other]\nA=1\n\n[Added]\nKey=v\n");
    // Each of these would read back as something else: "a=b" with value "v" as key "a" with value
    // "b=v", ";K" as a comment, and "two\nlines" as two separate lines.
    for (auto [section, key, value] :
         {std::tuple{"S", "K", "two\nlines"}, std::tuple{"S", "a=b", "v"}, std::tuple{"S]", "K", "v"},
          std::tuple{"S", "", "v"}, std::tuple{"S", ";K", "v"}, std::tuple{"S", "K\r", "v"}}) {
        EXPECT_THROW(ini.write(section, key, value), std::invalid_argument) << section << " " << key;
    }
    // A refused write leaves nothing behind.
    EXPECT_FALSE(ini.read("S", "K"));
}

TEST(IniFile, SavesAndLoadsAFile) {
    const auto file = tessel::tempFolder() / "config.ini";
    EXPECT_TRUE(IniFile::load(file).sections().empty()) << "a missing file is empty";
    IniFile ini;
    ini.write("Language", "File", "Thai.lng");
    ini.save(file);
    EXPECT_EQ(IniFile::load(file).read("language", "file"), "Thai.lng");
}

TEST(IniFile, AFifoOrAFolderReadsAsAMissingFileAndOtherFilesAsThemselves) {
    const auto fifo = tessel::tempFolder() / "config.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(IniFile::load(fifo).sections().empty()); // returns at once: nobody writes the FIFO
    // The low-level reader throws for the same FIFO that load treats as a missing file, so callers
    // of the two see different outcomes.
    EXPECT_THROW(tessel::readFileBytes(fifo), tessel::NotRegularFileError);
    const auto folder = tessel::tempFolder() / "Thai.lng";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(IniFile::load(folder).sections().empty());
    EXPECT_THROW(tessel::readFileBytes("/dev/null"), tessel::NotRegularFileError);
}
