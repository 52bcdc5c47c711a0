#include "plugin/EditorPath.h"

#include "platform/Settings.h"
#include "platform/SystemError.h"
#include "plugin/QvPlugIn.h"

#include <unistd.h>

namespace tessel {

std::filesystem::path ReadEditorPath() {
    std::optional<std::string> Folder;
    try {
        Folder = SettingsStore::user().readString(kVuzazovRoot, "Path");
    } catch (const std::exception&) {
        // An unreadable store says as much as a missing value.
    }
    if (!Folder || Folder->empty())
        throw TPluginError("The editor's folder is not known yet: register it once with "
                           "\"tesselhost --editor FOLDER\" (FOLDER holding " +
                           std::string(kEditorProgramName) + "), as ./run.sh does");
    const std::filesystem::path Editor = std::filesystem::path(*Folder) / kEditorProgramName;
    std::error_code Error;
    if (!std::filesystem::is_regular_file(Editor, Error) || ::access(Editor.c_str(), X_OK) != 0)
        throw TPluginError("The editor " + inQuotes(Editor.string()) + " is missing or cannot be run");
    return Editor;
}

} // namespace tessel
