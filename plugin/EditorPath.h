// Where the plug-in finds the editor it starts.
#pragma once

#include <filesystem>

namespace tessel {

inline constexpr const char* kEditorProgramName = "tesselwarp";

// The folder in the settings value "Path" of the Vuzazov edition (the editor writes it
// at every start) joined with the editor's program name. Throws TPluginError when the
// value is missing or names no executable file.
std::filesystem::path ReadEditorPath();

} // namespace tessel
