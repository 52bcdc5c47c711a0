// The user-interface texts: "config.ini" with the chosen language and the language
// files, section "Form1", looked up by key.
#pragma once
#include <QTranslator>

#include <string>
#include <string_view>

namespace tessel {

inline constexpr int kLanguageCount = 9;
inline constexpr int kEnglishIndex = 1;

// The text of Key in the current language file (LanguageIndex), or Fallback when the
// file or the key is missing. Every call reads the file anew.
std::string LanguageText(std::string_view Key, std::string_view Fallback = {});

// The language index kept in "config.ini" (user copy first, then the shipped one):
// absent → 0 (Thai), empty → 1 (English), anything but a whole number 0..8 → 0.
int ReadLanguageSetting();
// Writes Index into the user's "config.ini", section "Setting", key "Language".
void SaveLanguageSetting(int Index);

// Text as a button or a menu item is to show it: an "&" of a language text is a character
// there, not the marker of the control's shortcut letter.
inline QString ControlText(QString Text) {
    return Text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// Installed on the application, it gives the standard buttons of Qt's own dialogs (the
// message boxes' Yes, No, Cancel, OK...) their texts from the current language file.
class TLanguageButtonTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* Context, const char* SourceText, const char* Disambiguation = nullptr,
                      int N = -1) const override;
};

} // namespace tessel
