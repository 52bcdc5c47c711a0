// Where the plug-in finds the editor it starts.
#pragma once

#include "editions/Edition.h"

#include <filesystem>

namespace tessel {

// The folder in the settings value "Path" under the edition's settings root (the editor
// writes it at every start) joined with the edition's editor program. Throws
// TPluginError when the value is missing or names no executable file.
std::filesystem::path ReadEditorPath(const TEditionTraits& Edition);

} // namespace tessel
