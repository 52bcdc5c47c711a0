// The scanner dialog's remembered choices: the "acquire" sub-key of the edition's settings.
#pragma once

#include "services/ScanRules.h"

#include <string>

namespace tessel {

enum TSizeOption : int { soStandard = 0, soCustom = 1, soFree = 2 };

struct TAcquireSettings {
    int SizeOptions = soStandard;
    int StdSizeIndex = kDefaultStandardSize;
    double CustomWidth = 4, CustomHeight = 6;
    int LengthUnit = luInch;
    bool UseScannerUI = false; // kept as stored: no scanner here has a dialog of its own
    bool AutoLevel = false;
    int DpiSetting = 0; // 0 automatic, 1 the custom resolution
    int CustomDpi = 150;
    int TmpFolderOptions = 0;  // 0 the private temporary folder, 1 the custom folder
    std::string CustomFolder; // the user's home until one is chosen

    static constexpr int kMinDpi = 1, kMaxDpi = 9600;
    static constexpr double kMaxLength = 100000;
};

// The key of the settings: the edition's root + "\acquire".
std::string AcquireSettingsKey();

// Each stored value that exists and fits replaces the one in Settings.
void LoadAcquireSettings(TAcquireSettings& Settings);
// Writes every value; false when the store cannot be written.
bool SaveAcquireSettings(const TAcquireSettings& Settings);

} // namespace tessel
