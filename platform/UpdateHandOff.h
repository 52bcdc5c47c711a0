// What the editor hands the plug-in about updates: a downloaded installer waiting to be
// run, kept in a folder of the user's own with its digest beside it, and the date of the
// last update check. Both sides read these through the same rules.
#pragma once

#include "platform/FileDescriptor.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// The folder of downloaded installers: "updates" in the user data folder, this user's
// only (0700). Throws std::runtime_error when it cannot be made so.
std::filesystem::path installerFolder();

// An installer is named by its version code: exactly eight digits.
bool isInstallerCode(std::string_view text);

// The installer of Code in installerFolder(), and its digest file beside it
// ("<code>.sha256"). Throws std::invalid_argument for a text that is no installer code.
std::filesystem::path installerPath(std::string_view code);
std::filesystem::path installerDigestPath(std::string_view code);

// Makes the checked download at installerPath(code) the installer waiting to run: only its
// owner may read, write and run it, and its digest (64 hexadecimal digits) is written
// beside it readable by the owner alone. Throws std::runtime_error when that fails; the
// installer and its digest are then removed.
void keepInstaller(std::string_view code, std::string_view sha256);

// The installer of Code opened for reading, when it and its digest file are this user's
// regular files (no links), the digest file is readable by the owner alone and holds 64
// hexadecimal digits, and the installer's digest is that one; else nothing. Sha256, when
// given, receives the digest.
std::optional<FileDescriptor> openVerifiedInstaller(std::string_view code, std::string* sha256 = nullptr);

// Removes the installer of Code and its digest file, if there.
void removeInstaller(std::string_view code);

// The date of the last update check ("LTV"): "0/" and the date as dd/mm/yyyy, no zero
// byte at the end.
using TDay = std::chrono::sys_days;
TDay localToday();
std::vector<uint8_t> lastCheckValue(TDay day);
// The date a value holds: two characters of any kind, then day, month and year as
// d/m/yyyy; the text ends at a zero byte or after 20 bytes. Anything else, a date that
// does not exist included, gives nothing.
std::optional<TDay> parseLastCheck(const std::vector<uint8_t>& bytes);

} // namespace tessel
