/*
 * Looks up interface texts by key and keeps the language choice in the configuration file.
 * LanguageText selects the language file, loads it and reads one key; the button translator goes
 * through it too, with Qt's own caption as the fallback. The setting is read and saved through
 * LoadQuietly, which turns a failed load into an empty file, so callers see absent values and not
 * an exception.
 */
#include "editor/LanguageTexts.h"

#include "imaging/common.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

#include <charconv>
#include <stdexcept>
#include <string>

namespace tessel {

namespace {

constexpr std::string_view kConfigFile = "config.ini";
constexpr std::string_view kSettingSection = "Setting";
constexpr std::string_view kLanguageKey = "Language";
constexpr std::string_view kTextSection = "Form1";

IniFile LoadQuietly(const std::filesystem::path& File) {
    try {
        return IniFile::load(File);
    } catch (const std::runtime_error&) {
        return IniFile{};
    }
}

// The standard buttons' texts in Qt's themes (mnemonic markers left out) and their keys.
struct TButtonText {
    std::string_view Text, Key;
};
// Captions are compared whole and with case, after the markers are removed, so a new entry must be
// written without "&".
constexpr TButtonText kButtonTexts[] = {{"Yes", "Yes_text"},        {"No", "No_text"},
                                        {"Yes to All", "YesToAll_text"}, {"Cancel", "Cancel_text"},
                                        {"OK", "OK_text"},          {"Close", "Close_text"}};

} // namespace

// A null string tells Qt that this translator has no text, so other translators or the source text
// are used.
QString TLanguageButtonTexts::translate(const char* Context, const char* SourceText, const char*, int) const {
    if (!Context || !SourceText) return {};
    const std::string_view Theme(Context);
    if (Theme != "QPlatformTheme" && Theme != "QGnomeTheme") return {};
    std::string Text(SourceText);
    // "&Yes" becomes "Yes", which is how the table spells it.
    std::erase(Text, '&');
    for (const TButtonText& Button : kButtonTexts)
        if (Text == Button.Text) return QString::fromStdString(LanguageText(Button.Key, Button.Text));
    return {};
}

std::string LanguageText(std::string_view Key, std::string_view Fallback) {
    SelectLanguageFile();
    return LoadLanguageFile()->readString(kTextSection, Key, Fallback);
}

int ReadLanguageSetting() {
    const IniFile Config = LoadQuietly(dataPath(std::string(kConfigFile)));
    const std::optional<std::string> Value = Config.read(kSettingSection, kLanguageKey);
    if (!Value) return 0;
    if (Value->empty()) return kEnglishIndex;
    int Index = -1;
    // The whole value must be a number in range: "3" gives 3, while "3x" stops before the end and
    // "9" is too large, so both give 0.
    auto [End, Error] = std::from_chars(Value->data(), Value->data() + Value->size(), Index);
    if (Error != std::errc() || End != Value->data() + Value->size() || Index < 0 || Index >= kLanguageCount)
        return 0;
    return Index;
}

// Index is written as given; the range is checked only on reading.
void SaveLanguageSetting(int Index) {
    const std::filesystem::path File = writableDataPath(std::string(kConfigFile));
    // Loaded before the write so that the entries already in the file are carried into the save.
    IniFile Config = LoadQuietly(File);
    Config.write(kSettingSection, kLanguageKey, std::to_string(Index));
    Config.save(File);
}

} // namespace tessel
