// Whole-file reading and atomic replacement of files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/LargeBuffer.h"

namespace tessel {

// What readFileBytes throws for a path that names something other than a regular file
// (a FIFO, a device, a folder). It is found without waiting on the file.
class NotRegularFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a whole file; throws std::runtime_error with a clear message when the file is
// missing or unreadable, or larger than maxBytes, NotRegularFileError when it is not a
// regular file. Bytes is std::vector<uint8_t> or, for
// large files read straight into storage that is not cleared first, LargeBytes.
using LargeBytes = std::vector<uint8_t, LargeAllocator<uint8_t>>;
template <class Bytes = std::vector<uint8_t>>
Bytes readFileBytes(const std::filesystem::path& path, uint64_t maxBytes = 1ull << 31);
extern template std::vector<uint8_t> readFileBytes(const std::filesystem::path&, uint64_t);
extern template LargeBytes readFileBytes(const std::filesystem::path&, uint64_t);

// readFileBytes for the program's own files (settings, INI files): a path that names no
// regular file counts as a missing file, nullopt, with one notice per path and reason.
std::optional<std::vector<uint8_t>> readOwnFileBytes(const std::filesystem::path& path, uint64_t maxBytes);

// The step of an atomic write at which it failed.
enum class AtomicWriteStep {
    Create,  // the new file could not be made beside the target
    Write,   // writing, syncing or closing it failed
    Verify,  // it is gone or does not hold what was written
    Replace, // it could not be renamed over the target
};

// What writeFileAtomically throws: the step and the system's error number (0 when the
// failure was not a system call's).
class AtomicWriteError : public std::runtime_error {
public:
    AtomicWriteError(AtomicWriteStep step, const std::string& message, int error)
        : std::runtime_error(message), step(step), error(error) {}
    AtomicWriteStep step;
    int error;
};

// Writes a new file in the same folder (created exclusively), flushes, fsyncs and checks
// it, then rename()s it over path, keeping the replaced file's permissions. On any
// failure the target is untouched, the new file removed, and AtomicWriteError thrown.
void writeFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);
void writeFileAtomically(const std::filesystem::path& path, std::string_view text);
// A step run on the checked new file just before it replaces the target; an exception
// from it ends the write as a failure (the target untouched) and passes on.
using BeforeReplaceStep = std::function<void(const std::filesystem::path& newFile)>;
void writeFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                         const BeforeReplaceStep& beforeReplace);
// The same for a file made of pieces written one after another.
void writeFileAtomically(const std::filesystem::path& path, std::span<const std::span<const uint8_t>> pieces,
                         const BeforeReplaceStep& beforeReplace = {});

// Renames from to to unless to exists (a file, a folder or a link), never replacing it:
// EEXIST then. Where the file system cannot refuse atomically, a file is linked to its new
// name and unlinked from its old one; a folder is checked first. The error, or none.
std::error_code renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) noexcept;

// A fresh name beside target for work in progress, ".<name>.<tag>-<pid>-<n>", never the
// same twice in this process.
std::filesystem::path siblingWorkName(const std::filesystem::path& target, std::string_view tag);

} // namespace tessel
