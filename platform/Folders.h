// Where the program's files live: the program folder (read-only shipped data), the
// per-user data folder (everything the program writes) and temporary folders.
#pragma once

#include <filesystem>

namespace tessel {

// The folder of the running executable (/proc/self/exe), computed once.
std::filesystem::path programFolder();

// The user's home folder ($HOME, else the password database's).
std::filesystem::path homeFolder();

// ${XDG_DATA_HOME:-~/.local/share}/tessel, created on demand.
std::filesystem::path userDataFolder();

// ${XDG_CONFIG_HOME:-~/.config}/tessel, where the settings live; not created here.
std::filesystem::path userConfigFolder();

// The user's copy of a data file or folder when it exists, else the shipped one beside
// the program. `relative` must stay inside the folder (no root, no ".."): else
// std::invalid_argument.
std::filesystem::path dataPath(const std::filesystem::path& relative);

// Where to write `relative` in the user data folder. When the user has no copy yet, the
// shipped file or folder is copied there first. Creates the parent folders.
std::filesystem::path writableDataPath(const std::filesystem::path& relative);

// `relative` in the user data folder as a folder only this user may use, made with mode
// 0700 when missing and narrowed to it when it exists wider. Not a link and not another
// user's: else std::runtime_error.
std::filesystem::path privateDataFolder(const std::filesystem::path& relative);

// A private folder (mode 0700, made with mkdtemp) under the temp folder, created on
// first use and removed with its contents at process exit.
std::filesystem::path privateTempFolder();

// ${TMPDIR:-/tmp}
std::filesystem::path tempFolder();

// ${XDG_RUNTIME_DIR}, or when it is not set "<temp folder>/tessel-<uid>", created with
// mode 0700. Either must be a real folder of this user that nobody else may write to:
// else std::runtime_error (another user could otherwise put files there before us).
std::filesystem::path runtimeFolder();

} // namespace tessel
