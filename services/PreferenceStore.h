// The program's preference settings: loaded from "<root>\Properties" (and "AutoUpdate"
// under the root) when the program starts, read in place by everything they steer, and
// written back when the user confirms the preferences dialog. Values as they were at the
// start until the settings hold others.
#pragma once

#include "engine/DocumentFile.h"
#include "engine/core.h"
#include "engine/retouch_maps.h"

#include <string>
#include <string_view>

namespace tessel {

class TPreferenceStore {
public:
    TPreferenceStore();

    // How a picture is sent to the host, and to the photo-set product, with their
    // folders: 0 a temporary file, 1 the original file, 2 the folder. Kept and passed on;
    // a stored method outside 0..2 is 0, a stored folder gets its "/".
    int SaveMethod = 0;
    std::string SaveFolder; // always ends with "/"
    int SaveQvMethod = 0;
    std::string SaveQvFolder; // always ends with "/"

    // The automatic retouch's two presets and which of them it uses.
    TAutoRetouchPreset AutoRetouch;

    // The automatic colour's clips (percent) and choices, and the automatic colour
    // balance's clips.
    TAutoColorSettings AutoColor;
    double AutoBalanceBlackClip = 5.0;
    double AutoBalanceWhiteClip = 5.0;

    // Save As starts in this folder when it is used and exists.
    TFixedSaveFolder FixedSaveFolder;

    // Undo steps 3..999, or -1 for as many as the unlimited history holds.
    int HistoryLimit = 0;

    // The automatic update check box, and the "AutoUpdate" value it gives: the reminder
    // interval in force while checked, 0 when not.
    bool AutoUpdateChecked = true;
    int AutoUpdateSetting = 1;
    void SetAutoUpdateChecked(bool Checked);

    // Reads the settings under Root: every value present replaces its field, clamped to
    // its range; a missing one leaves it. The fixed folder starts unused and the history
    // limit at the program's, before the settings say otherwise.
    void Load(std::string_view Root);
    // Writes every field. A settings file that cannot be written loses the write, nothing else.
    void Save(std::string_view Root) const;
};

// The program's preferences (the main thread's).
TPreferenceStore& Preferences();

// A folder as the preferences keep it: with one "/" at its end.
std::string WithTrailingSeparator(std::string_view Folder);

// The history limit a stored value gives: a negative value the unlimited history (-1),
// other values within 3..999; 0 keeps Current.
int StoredHistoryLimit(int32_t Stored, int Current);

} // namespace tessel
