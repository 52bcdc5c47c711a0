// Puts the stand-in editor where an edition's plug-in looks for its editor: a folder of
// its own holding it under the edition's program name, named by the settings value
// "Path" under the edition's root.
#pragma once

#include "platform/Folders.h"
#include "platform/Settings.h"
#include "editions/Edition.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tessel {

struct TStandInEditor {
    explicit TStandInEditor(const TEditionTraits& Edition = kVuzazovEdition)
        : Folder(tempFolder() / ("editor-" + std::string(Edition.EditorProgram))) {
        // A stand-in of an earlier test in this process leaves its editor and log behind.
        std::filesystem::remove_all(Folder);
        std::filesystem::remove(Log);
        std::filesystem::create_directories(Folder);
        std::filesystem::create_symlink(programFolder() / "plugin_test_editor",
                                        Folder / Edition.EditorProgram);
        SettingsStore::user().writeString(Edition.SettingsRoot, "Path", Folder.string() + "/");
        ::setenv("TESSEL_TEST_EDITOR_LOG", Log.c_str(), 1);
        EndWith("1");
    }
    // How the editor ends: an exit code, or "crash".
    void EndWith(const char* How) { ::setenv("TESSEL_TEST_EDITOR_END", How, 1); }
    bool Ran() const { return std::filesystem::exists(Log); }

    std::filesystem::path Folder;
    std::filesystem::path Log = tempFolder() / "editor.log";
};

} // namespace tessel
