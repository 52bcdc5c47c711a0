#include "plugin/EditorPath.h"

#include "platform/Settings.h"
#include "platform/SystemError.h"
#include "plugin/QvPlugIn.h"

#include <unistd.h>

namespace tessel {

namespace {

// The host's command that records the editor's folder for this edition's plug-in;
// tesselhost loads the first edition's plug-in unless told otherwise.
std::string RegisterCommand(const TEditionTraits& Edition) {
    const std::string Plugin =
        Edition.PlugInLibrary == kEditions.front().PlugInLibrary ? "" : " --plugin " + std::string(Edition.PlugInLibrary);
    return "tesselhost" + Plugin + " --editor FOLDER";
}

} // namespace

std::filesystem::path ReadEditorPath(const TEditionTraits& Edition) {
    std::optional<std::string> Folder;
    try {
        Folder = SettingsStore::user().readString(Edition.SettingsRoot, "Path");
    } catch (const std::exception&) {
        // An unreadable store says as much as a missing value.
    }
    if (!Folder || Folder->empty())
        throw TPluginError("The editor's folder is not known yet: register it once with \"" +
                           RegisterCommand(Edition) + "\" (FOLDER holding " +
                           std::string(Edition.EditorProgram) + "), as ./run.sh does");
    const std::filesystem::path Editor = std::filesystem::path(*Folder) / Edition.EditorProgram;
    std::error_code Error;
    if (!std::filesystem::is_regular_file(Editor, Error) || ::access(Editor.c_str(), X_OK) != 0)
        throw TPluginError("The editor " + inQuotes(Editor.string()) + " is missing or cannot be run");
    return Editor;
}

} // namespace tessel
