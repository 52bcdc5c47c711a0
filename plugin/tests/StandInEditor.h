// Puts the stand-in editor where the plug-in looks for the editor: a folder of its own
// holding it as "tesselwarp", named by the settings value "Path".
#pragma once

#include "platform/Folders.h"
#include "platform/Settings.h"

#include <cstdlib>
#include <filesystem>

namespace tessel {

struct TStandInEditor {
    TStandInEditor() {
        // A stand-in of an earlier test in this process leaves its editor and log behind.
        std::filesystem::remove_all(Folder);
        std::filesystem::remove(Log);
        std::filesystem::create_directories(Folder);
        std::filesystem::create_symlink(programFolder() / "plugin_test_editor", Folder / "tesselwarp");
        SettingsStore::user().writeString(kVuzazovRoot, "Path", Folder.string() + "/");
        ::setenv("TESSEL_TEST_EDITOR_LOG", Log.c_str(), 1);
        EndWith("1");
    }
    // How the editor ends: an exit code, or "crash".
    void EndWith(const char* How) { ::setenv("TESSEL_TEST_EDITOR_END", How, 1); }
    bool Ran() const { return std::filesystem::exists(Log); }

    std::filesystem::path Folder = tempFolder() / "editor";
    std::filesystem::path Log = tempFolder() / "editor.log";
};

} // namespace tessel
