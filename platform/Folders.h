// Where the program's files live: the program folder (read-only shipped data), the
// per-user data folder (everything the program writes) and temporary folders.
#pragma once

#include <filesystem>

namespace tessel {

// The folder of the running executable (/proc/self/exe), computed once.
std::filesystem::path programFolder();

// ${XDG_DATA_HOME:-~/.local/share}/tessel, created on demand.
std::filesystem::path userDataFolder();

// The user's copy of a data file or folder when it exists, else the shipped one beside
// the program.
std::filesystem::path dataPath(const std::filesystem::path& relative);

// Where to write `relative` in the user data folder. When the user has no copy yet, the
// shipped file or folder is copied there first. Creates the parent folders.
std::filesystem::path writableDataPath(const std::filesystem::path& relative);

// A private folder (mode 0700, made with mkdtemp) under the temp folder, created on
// first use and removed with its contents at process exit.
std::filesystem::path privateTempFolder();

// ${TMPDIR:-/tmp}
std::filesystem::path tempFolder();

} // namespace tessel
