// Every language key the catalogues and their windows read is in all nine language files,
// and the messages name what went wrong.
#include "catalogue/CatalogueMessages.h"
#include "imaging/common.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace tessel {
namespace {

// Collects the keys from the source text. A key is found only if it fills a whole string literal
// in a .cpp file, so one put together at run time or written in a header is not checked. The set
// drops repeats.
std::set<std::string> KeysTheCatalogueReads() {
    const std::filesystem::path Folder =
        std::filesystem::path(TESSEL_TEST_FIXTURES).parent_path().parent_path();
    // Keys are read by ReadLangText, some through tables: every literal named like a key.
    const std::regex Lookup(R"re("([A-Za-z][A-Za-z0-9_]*_text)")re");
    std::set<std::string> Keys;
    // This does not go down into subfolders, so their sources add no keys.
    for (const auto& Entry : std::filesystem::directory_iterator(Folder)) {
        if (Entry.path().extension() != ".cpp") continue;
        std::ifstream File(Entry.path());
        std::stringstream Text;
        Text << File.rdbuf();
        // The match iterator points into this string, which must therefore outlive the loop.
        const std::string Source = Text.str();
        for (std::sregex_iterator It(Source.begin(), Source.end(), Lookup), End; It != End; ++It)
            Keys.insert((*It)[1]);
    }
    return Keys;
}

TEST(CatalogueTexts, EveryLanguageFileHoldsEveryKey) {
    const std::set<std::string> Keys = KeysTheCatalogueReads();
    // Known keys, which show that the scan found the sources; with an empty set the loop below
    // would pass without checking anything.
    EXPECT_TRUE(Keys.count("Catalogue_NotANumber_text"));
    EXPECT_TRUE(Keys.count("Size_TooLarge_text"));
    EXPECT_TRUE(Keys.count("ok_text"));
    std::set<std::string> English;
    for (int Index = 0; Index < 9; ++Index) {
        // SelectLanguageFile turns this global index into the LanguageFile loaded below, so the
        // index is set first.
        LanguageIndex = Index;
        SelectLanguageFile();
        const IniFile File = IniFile::load(programFolder() / LanguageFile);
        for (const std::string& Key : Keys) {
            const auto Value = File.read("Form1", Key);
            EXPECT_TRUE(Value && !Value->empty()) << LanguageFile << " lacks " << Key;
            // Index 1 is English. A text in a later file that equals any of the English ones
            // counts as not translated; "ok_text" may stay the same.
            if (Index == 1 && Value) English.insert(*Value);
            if (Index != 1 && Value && foldCase(Key) != "ok_text") { // keys are read in any letter case
                EXPECT_FALSE(English.count(*Value)) << LanguageFile << " " << Key;
            }
        }
    }
}

TEST(CatalogueTexts, MessagesNameTheFileAndLine) {
    // The messages are compared word for word, so English is chosen here, whatever language an
    // earlier test left.
    LanguageIndex = 1;
    SelectLanguageFile();
    const std::string Text =
        CatalogueErrorText(TCatalogueError(TCatalogueProblem::NotANumber, "/data/Config/org.csv", 12, "x"));
    EXPECT_EQ(Text, "A field of this catalogue file that must hold a whole number does not.\n"
                    "/data/Config/org.csv, line 12");
    // The rows keep the order given and each has its own path, as they may come from different
    // lists.
    EXPECT_EQ(BadSizeRowsText({{"/a/sizelist.csv", 2}, {"/a/customsizelist.csv", 5}}),
              "These lines of the size lists hold no usable size and are left out:\n"
              "/a/sizelist.csv, line 2\n/a/customsizelist.csv, line 5");
    EXPECT_EQ(SizeProblemText(TSizeProblem::None), "");
    EXPECT_NE(SizeProblemText(TSizeProblem::TooSmall), SizeProblemText(TSizeProblem::TooLarge));
}

} // namespace
} // namespace tessel
