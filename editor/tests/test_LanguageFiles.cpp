#include "editor/LanguageTexts.h"
#include "imaging/common.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace tessel {
namespace {

// Every key the editor's sources look up: the first argument of each text lookup.
std::set<std::string> KeysTheCodeReads() {
    const std::regex Lookup(R"re(\b(?:GetLanguageText|LanguageText|Text)\(\s*"([^"]+)")re");
    std::set<std::string> Keys;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(TESSEL_EDITOR_SOURCES)) {
        const auto Extension = Entry.path().extension();
        if (Entry.path().parent_path().filename() == "tests" || (Extension != ".cpp" && Extension != ".h"))
            continue;
        std::ifstream File(Entry.path());
        std::stringstream Text;
        Text << File.rdbuf();
        const std::string Source = Text.str();
        for (std::sregex_iterator It(Source.begin(), Source.end(), Lookup), End; It != End; ++It)
            Keys.insert((*It)[1]);
    }
    return Keys;
}

TEST(LanguageFiles, EveryFileHoldsEveryKeyTheCodeReads) {
    const std::set<std::string> Keys = KeysTheCodeReads();
    ASSERT_GT(Keys.size(), 10u);
    EXPECT_TRUE(Keys.count("Apply_To_Photoshop"));
    for (int Index = 0; Index < kLanguageCount; ++Index) {
        LanguageIndex = Index;
        SelectLanguageFile();
        const std::filesystem::path Path = programFolder() / LanguageFile;
        ASSERT_TRUE(std::filesystem::exists(Path)) << Path;
        const IniFile File = IniFile::load(Path);
        for (const std::string& Key : Keys) {
            const auto Value = File.read("Form1", Key);
            EXPECT_TRUE(Value && !Value->empty()) << LanguageFile << " lacks " << Key;
        }
    }
}

TEST(LanguageFiles, TextsFollowTheChosenLanguage) {
    LanguageIndex = kEnglishIndex;
    EXPECT_EQ(LanguageText("Menu_File"), "File");
    EXPECT_EQ(LanguageText("No_Such_Key", "Fallback"), "Fallback");
    LanguageIndex = 0;
    EXPECT_EQ(LanguageText("Menu_File"), "ไฟล์");
}

void WriteUserConfig(const std::string& Text) {
    std::ofstream(userDataFolder() / "config.ini") << Text;
}

TEST(LanguageSetting, ReadsOnlyIndexesZeroToEight) {
    struct Case {
        const char* Config;
        int Index;
    };
    const Case Cases[] = {
        {"[Setting]\nLanguage=3\n", 3},
        {"[Setting]\nLanguage=8\n", 8},
        {"[Setting]\n", 0},
        {"[Setting]\nLanguage=\n", 1},
        {"[Setting]\nLanguage=9\n", 0},
        {"[Setting]\nLanguage=-1\n", 0},
        {"[Setting]\nLanguage=2x\n", 0},
        {"[setting]\nlanguage=6\n", 6},
        {"[Setting]\nLanguage=99999999999\n", 0},
    };
    for (const Case& C : Cases) {
        WriteUserConfig(C.Config);
        EXPECT_EQ(ReadLanguageSetting(), C.Index) << C.Config;
    }
}

TEST(LanguageSetting, SavingKeepsTheShippedFileAndTheOtherLines) {
    std::filesystem::remove(userDataFolder() / "config.ini");
    const std::string Shipped = IniFile::load(programFolder() / "config.ini").serialize();
    WriteUserConfig("[Setting]\nLanguage=2\nOther=keep\n");
    SaveLanguageSetting(7);
    EXPECT_EQ(ReadLanguageSetting(), 7);
    EXPECT_EQ(IniFile::load(userDataFolder() / "config.ini").readString("Setting", "Other", ""), "keep");
    EXPECT_EQ(IniFile::load(programFolder() / "config.ini").serialize(), Shipped);
}

} // namespace
} // namespace tessel
