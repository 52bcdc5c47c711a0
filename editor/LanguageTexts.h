// The user-interface texts: "config.ini" with the chosen language and the language
// files, section "Form1", looked up by key.
#pragma once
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

} // namespace tessel
