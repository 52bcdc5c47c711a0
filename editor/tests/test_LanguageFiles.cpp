#include "editor/LanguageTexts.h"
#include "imaging/common.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include <sys/stat.h>

namespace tessel {
namespace {

// The program's own sources (tests left out), each as one string: every folder whose code
// can look a text up.
std::vector<std::string> ProgramSources() {
    std::vector<std::string> Sources;
    for (const char* Folder : {"editor", "adjust", "engine", "imaging", "widgets", "catalogue", "workspaces",
                               "services", "editions"}) {
        const std::filesystem::path Root = std::filesystem::path(TESSEL_SOURCE_ROOT) / Folder;
        if (!std::filesystem::exists(Root)) continue;
        for (const auto& Entry : std::filesystem::recursive_directory_iterator(Root)) {
            const auto Extension = Entry.path().extension();
            const std::string Parent = Entry.path().parent_path().filename().string();
            if (Parent == "tests" || (Extension != ".cpp" && Extension != ".h")) continue;
            std::ifstream File(Entry.path());
            std::stringstream Text;
            Text << File.rdbuf();
            Sources.push_back(Text.str());
        }
    }
    return Sources;
}

std::set<std::string> Matches(const std::regex& Pattern, const std::string& Source) {
    std::set<std::string> Found;
    for (std::sregex_iterator It(Source.begin(), Source.end(), Pattern), End; It != End; ++It)
        Found.insert((*It)[1]);
    return Found;
}

// Every key the program can pass to a text lookup: the first argument of each lookup, and
// every other string literal that names a key of the English file — the tables of captions,
// hints and history steps hold keys that reach a lookup later.
std::set<std::string> KeysTheCodeReads() {
    const std::regex Lookup(R"re(\b(?:GetLanguageText|LanguageText|LanguageQText|ReadLangText|Text)\(\s*"([^"]+)")re");
    const std::regex Literal(R"re("([A-Za-z][A-Za-z0-9_]*)")re");
    LanguageIndex = kEnglishIndex;
    SelectLanguageFile();
    const IniFile English = IniFile::load(programFolder() / LanguageFile);
    std::set<std::string> Keys;
    for (const std::string& Source : ProgramSources()) {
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
    EXPECT_TRUE(Keys.count("frmBatch_caption")); // the batch dialog's, in services/
    // The library windows' keys, some only in their tables.
    EXPECT_TRUE(Keys.count("menu_File_importJacket"));
    EXPECT_TRUE(Keys.count("frmImportBg_RefreshThumb_text"));
    EXPECT_TRUE(Keys.count("frmImportJacket_MoveFile_text"));
    EXPECT_TRUE(Keys.count("frm_acquire_caption"));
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

// Keys whose text rightly reads the same in a language as in English: the product's name,
// the web address, and words that language takes over as they are.
const std::map<std::string, std::set<std::string>, std::less<>> kSameAsEnglish = {
    {"Main_Caption_text", {"*"}},
    {"website", {"*"}},
    {"OK_text", {"Japanese.lng", "Italian.lng", "Indo.lng"}},
    {"AutoUpdt_download", {"Japanese.lng", "Italian.lng", "Indo.lng"}},
    {"No_text", {"Spanish.lng", "Italian.lng"}},
    {"Menu_File", {"Italian.lng"}},
    {"tool_Zoom_hint", {"Italian.lng"}},
    {"Menu_Filter", {"Indo.lng"}},
    {"frmLevel_Gamma_text", {"Spanish.lng", "Italian.lng", "Indo.lng"}},
    {"Levels_Gamma_text", {"Spanish.lng", "Italian.lng", "Indo.lng"}},
    {"cm_text", {"*"}},
    {"pixels_text", {"Italian.lng"}},
    {"texture_text", {"Italian.lng"}},
    {"GBlur_Medium", {"Spanish.lng", "Indo.lng"}},
    {"Natural_text", {"Spanish.lng"}},
    {"frmBatch_Folder", {"Indo.lng"}},
};

// Every text of the English file is translated in the other eight: a file whose text of a
// key is the English one shows that key in English to its readers.
TEST(LanguageFiles, EveryOtherLanguageTranslatesEveryText) {
    LanguageIndex = kEnglishIndex;
    SelectLanguageFile();
    const IniFile English = IniFile::load(programFolder() / LanguageFile);
    const std::vector<std::string> Keys = English.keys("Form1");
    ASSERT_GT(Keys.size(), 100u);
    for (int Index = 0; Index < kLanguageCount; ++Index) {
        if (Index == kEnglishIndex) continue;
        LanguageIndex = Index;
        SelectLanguageFile();
        const IniFile File = IniFile::load(programFolder() / LanguageFile);
        for (const std::string& Key : Keys) {
            const auto Same = kSameAsEnglish.find(Key);
            if (Same != kSameAsEnglish.end() && (Same->second.count("*") || Same->second.count(LanguageFile)))
                continue;
            const std::string Text = File.readString("Form1", Key, "");
            EXPECT_NE(Text, English.readString("Form1", Key, "")) << LanguageFile << " leaves " << Key
                                                                   << " in English";
        }
    }
    LanguageIndex = kEnglishIndex;
}

// A history step is recorded under the text its key gives in the chosen language, never
// under a literal: the history list shows captions as they were recorded.
TEST(LanguageFiles, HistoryStepsAreRecordedUnderLookedUpCaptions) {
    const std::regex LiteralCaption(
        R"re(\b(?:AddHistoryEvent|RecordHistoryStep)\(\s*[^,()]+,\s*("[^"]*"))re");
    for (const std::string& Source : ProgramSources())
        EXPECT_EQ(Matches(LiteralCaption, Source), std::set<std::string>{});
}

TEST(LanguageFiles, TextsFollowTheChosenLanguage) {
    LanguageIndex = kEnglishIndex;
    EXPECT_EQ(LanguageText("Menu_File"), "File");
    EXPECT_EQ(LanguageText("No_Such_Key", "Fallback"), "Fallback");
    LanguageIndex = 0;
    EXPECT_EQ(LanguageText("Menu_File"), "ไฟล์");
}

// Every byte of a literal, NULs included.
template <size_t N> std::string BytesOf(const char (&Literal)[N]) {
    return std::string(Literal, N - 1);
}

// A language file that cannot be read as one counts as missing: English is used in its
// place, and the fault is noted once, however often texts are read.
TEST(LanguageFiles, AnUnusableLanguageFileGivesEnglishTexts) {
    const std::filesystem::path Copy = userDataFolder() / "Korean.lng"; // the user's copy comes first
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    const Case Cases[] = {
        {"garbage", BytesOf("\x89PNG\r\n\x1a\n\xff\xfe\x00\x81 junk")},
        {"empty", ""},
        {"UTF-16", BytesOf("\xff\xfe[\0F\0o\0r\0m\0001\0]\0\n\0M\0=\0x\0")},
        {"no texts", "[Other]\nMenu_File=x\n"},
        {"a FIFO", ""},
        {"a folder", ""},
    };
    LanguageIndex = 3;
    ASSERT_EQ(LanguageText("Menu_File"), "파일"); // the shipped Korean file reads
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::filesystem::remove_all(Copy);
        if (std::string(C.Name) == "a FIFO")
            ASSERT_EQ(::mkfifo(Copy.c_str(), 0600), 0);
        else if (std::string(C.Name) == "a folder")
            std::filesystem::create_directories(Copy);
        else
            std::ofstream(Copy, std::ios::binary) << C.Bytes;
        testing::internal::CaptureStderr();
        EXPECT_EQ(LanguageText("Menu_File"), "File");
        EXPECT_EQ(LanguageText("Menu_Help"), "Help");
        const std::string Notices = testing::internal::GetCapturedStderr();
        EXPECT_LE(std::count(Notices.begin(), Notices.end(), '\n'), 1) << Notices;
    }
    std::filesystem::remove_all(Copy);
    LanguageIndex = kEnglishIndex;
}

TEST(LanguageSetting, AFifoInPlaceOfConfigIniReadsAsMissing) {
    const std::filesystem::path Config = userDataFolder() / "config.ini";
    std::filesystem::remove(Config);
    ASSERT_EQ(::mkfifo(Config.c_str(), 0600), 0);
    EXPECT_EQ(ReadLanguageSetting(), 0); // at once, as for a file without the setting
    std::filesystem::remove(Config);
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
