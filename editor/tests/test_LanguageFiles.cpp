#include "editor/LanguageTexts.h"
#include "imaging/common.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

namespace tessel {
namespace {

// The editor's own sources (tests left out), each as one string.
std::vector<std::string> EditorSources() {
    std::vector<std::string> Sources;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(TESSEL_EDITOR_SOURCES)) {
        const auto Extension = Entry.path().extension();
        if (Entry.path().parent_path().filename() == "tests" || (Extension != ".cpp" && Extension != ".h"))
            continue;
        std::ifstream File(Entry.path());
        std::stringstream Text;
        Text << File.rdbuf();
        Sources.push_back(Text.str());
    }
    return Sources;
}

std::set<std::string> Matches(const std::regex& Pattern, const std::string& Source) {
    std::set<std::string> Found;
    for (std::sregex_iterator It(Source.begin(), Source.end(), Pattern), End; It != End; ++It)
        Found.insert((*It)[1]);
    return Found;
}

// Every key the editor can pass to a text lookup: the first argument of each lookup, and every
// other string literal that names a key of the English file — the tables of captions, hints
// and history steps hold keys that reach a lookup later.
std::set<std::string> KeysTheCodeReads() {
    const std::regex Lookup(R"re(\b(?:GetLanguageText|LanguageText|Text)\(\s*"([^"]+)")re");
    const std::regex Literal(R"re("([A-Za-z][A-Za-z0-9_]*)")re");
    LanguageIndex = kEnglishIndex;
    SelectLanguageFile();
    const IniFile English = IniFile::load(programFolder() / LanguageFile);
    std::set<std::string> Keys;
    for (const std::string& Source : EditorSources()) {
        Keys.merge(Matches(Lookup, Source));
        for (const std::string& Name : Matches(Literal, Source))
            if (English.read("Form1", Name)) Keys.insert(Name);
    }
    return Keys;
}

TEST(LanguageFiles, EveryFileHoldsEveryKeyTheCodeReads) {
    const std::set<std::string> Keys = KeysTheCodeReads();
    ASSERT_GT(Keys.size(), 10u);
    EXPECT_TRUE(Keys.count("Apply_To_Photoshop"));
    // Keys that only tables hold: the tool buttons' hints and the face-warping panel's captions.
    EXPECT_TRUE(Keys.count("act_Retouch2"));
    EXPECT_TRUE(Keys.count("frmIwarp_HBrush_text"));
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

// A history step is recorded under the text its key gives in the chosen language, never
// under a literal: the history list shows captions as they were recorded.
TEST(LanguageFiles, HistoryStepsAreRecordedUnderLookedUpCaptions) {
    const std::regex LiteralCaption(
        R"re(\b(?:AddHistoryEvent|RecordHistoryStep)\(\s*[^,()]+,\s*("[^"]*"))re");
    for (const std::string& Source : EditorSources())
        EXPECT_EQ(Matches(LiteralCaption, Source), std::set<std::string>{});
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
