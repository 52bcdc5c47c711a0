/*
 * Reads whole files up to a size limit and replaces files so that a reader of the target name
 * finds either the old contents or the complete new ones. The atomic-write overloads all end in
 * the one that takes pieces: it fills a uniquely named sibling, syncs, closes and checks it, runs
 * the caller's step, renames it over the target and then syncs the folder. Failures up to the
 * rename remove the sibling and pass the exception on. The rename that refuses to replace stands
 * apart and reports through an error code instead of throwing.
 */
#include "platform/FileIO.h"

#include "platform/FileDescriptor.h"
#include "platform/Sinks.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

namespace fs = std::filesystem;

namespace {

// AtomicWriteError for a failed system call: what failed, then the system's reason.
AtomicWriteError stepError(AtomicWriteStep step, std::string_view what, int error = errno) {
    return AtomicWriteError(step, systemError(what, error).what(), error);
}

// write() may take fewer bytes than it was offered, so the loop advances by what was accepted: of
// 10 bytes with 4 taken, the next call offers the remaining 6. A call interrupted by a signal is
// simply repeated.
void writeAll(int fd, const uint8_t* data, size_t size, const fs::path& path) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw stepError(AtomicWriteStep::Write, "Cannot write file " + inQuotes(path.string()));
        }
        data += n;
        size -= size_t(n);
    }
}

// Opens a new file beside target under a name no one else uses.
int createSibling(const fs::path& target, fs::path& created) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = siblingWorkName(target, "new");
        // O_EXCL makes the open fail if the name exists, even as a link, so no existing file is
        // ever opened here. Only that failure leads to another name; other errors would recur and
        // are thrown at once.
        const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST)
            throw stepError(AtomicWriteStep::Create, "Cannot create file " + inQuotes(created.string()));
    }
    throw AtomicWriteError(AtomicWriteStep::Create,
                           "Cannot create a file beside " + inQuotes(target.string()) + ": names in use",
                           EEXIST);
}

// Syncing the folder is what makes the rename itself durable, as the file's own fsync covers only
// its contents. An empty folder means the target was a bare name in the current directory.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return; // the rename has happened; a folder we cannot open just is not synced
    ::fsync(fd);
    ::close(fd);
}

} // namespace

std::error_code renameNoReplace(const fs::path& from, const fs::path& to) noexcept {
    const auto failure = [](int error) { return std::error_code(error, std::generic_category()); };
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    // These two errors mean that the flag or the call is not supported, so the fallback below
    // runs. Anything else, EEXIST included, is the final answer.
    if (errno != EINVAL && errno != ENOSYS) return failure(errno);
    struct stat info {};
    if (::lstat(from.c_str(), &info) != 0) return failure(errno);
    // Folders cannot be hard-linked, so they take the check and plain rename.
    if (S_ISDIR(info.st_mode)) {
        if (::lstat(to.c_str(), &info) == 0) return failure(EEXIST);
        return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : failure(errno);
    }
    // link() fails with EEXIST when the new name is taken, which gives the refusal to replace
    // without a separate check.
    if (::link(from.c_str(), to.c_str()) != 0) return failure(errno);
    if (::unlink(from.c_str()) != 0) {
        // Saved first because the unlink that undoes the new name may overwrite errno.
        const int error = errno;
        ::unlink(to.c_str());
        return failure(error);
    }
    return {};
}

fs::path siblingWorkName(const fs::path& target, std::string_view tag) {
    // Shared by all callers and atomic, so threads get different numbers. For target "a/x.ini",
    // tag "new" and process 41, the first name is "a/.x.ini.new-41-0".
    static std::atomic<uint64_t> counter{0};
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    return folder / ("." + target.filename().string() + "." + std::string(tag) + "-" +
                     std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)));
}

template <class Bytes> Bytes readFileBytes(const fs::path& path, uint64_t maxBytes) {
    // Opening a FIFO waits for a writer unless it is opened without blocking; what the
    // path names is checked once it is open, so it cannot change in between.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) throw systemError("Cannot open file " + inQuotes(path.string()));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throw systemError("Cannot read file " + inQuotes(path.string()));
    if (!S_ISREG(info.st_mode))
        throw NotRegularFileError(
            "Cannot read file " + inQuotes(path.string()) +
            (S_ISDIR(info.st_mode) ? ": it is a folder" : ": it is not a regular file"));
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    const auto tooLarge = [&] {
        return std::runtime_error("File " + inQuotes(path.string()) + " is larger than " +
                                  std::to_string(maxBytes) + " bytes");
    };
    // Refuses by the reported size before any memory is set aside for the contents.
    if (info.st_size > 0 && uint64_t(info.st_size) > maxBytes) throw tooLarge();

    // The size is only a hint: the file may grow while we read, and some files report none.
    // The room always holds one byte more than the file claims, so its end is seen by a read
    // that returns nothing.
    constexpr size_t kChunk = 65536;
    Bytes bytes;
    bytes.resize(size_t(info.st_size > 0 ? info.st_size : 0) + 1);
    size_t have = 0;
    for (;;) {
        // A full buffer means the end has not been seen yet. A file reporting size 0 starts with 1
        // byte of room; once that is filled, the buffer grows to 1 + 65536 bytes. Checking the
        // limit here keeps a growing file from enlarging the buffer without bound.
        if (have == bytes.size()) {
            if (have > maxBytes) throw tooLarge();
            bytes.resize(have + std::max(have / 2, kChunk));
        }
        const ssize_t n = ::read(file.get(), bytes.data() + have, bytes.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw systemError("Cannot read file " + inQuotes(path.string()));
        }
        if (n == 0) break;
        have += size_t(n);
    }
    // Needed as well as the check in the loop, since the file can end past the limit while the
    // buffer still has room.
    if (have > maxBytes) throw tooLarge();
    bytes.resize(have);
    return bytes;
}

// The template's body is visible only here, so these instantiations serve the extern declarations
// in the header; another Bytes type needs its own line in both places.
template std::vector<uint8_t> readFileBytes(const fs::path&, uint64_t);
template LargeBytes readFileBytes(const fs::path&, uint64_t);

// Only NotRegularFileError becomes nullopt; other failures, such as a file that cannot be opened,
// still throw.
std::optional<std::vector<uint8_t>> readOwnFileBytes(const fs::path& path, uint64_t maxBytes) {
    try {
        return readFileBytes(path, maxBytes);
    } catch (const NotRegularFileError& e) {
        logNoticeOnce(std::string(e.what()) + "; it is read as missing");
        return std::nullopt;
    }
}

void writeFileAtomically(const fs::path& path, std::span<const uint8_t> bytes) {
    writeFileAtomically(path, std::span<const std::span<const uint8_t>>(&bytes, 1));
}

void writeFileAtomically(const fs::path& path, std::span<const uint8_t> bytes,
                         const BeforeReplaceStep& beforeReplace) {
    writeFileAtomically(path, std::span<const std::span<const uint8_t>>(&bytes, 1), beforeReplace);
}

void writeFileAtomically(const fs::path& path, std::span<const std::span<const uint8_t>> pieces,
                         const BeforeReplaceStep& beforeReplace) {
    fs::path temporary;
    // Stays outside the try block: if creation fails, there is no new file to remove.
    FileDescriptor file(createSibling(path, temporary));
    try {
        // Keep the permissions of the file being replaced.
        struct stat old {};
        if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
            ::fchmod(file.get(), old.st_mode & 07777);
        uint64_t size = 0;
        for (const std::span<const uint8_t>& piece : pieces) {
            writeAll(file.get(), piece.data(), piece.size(), temporary);
            size += piece.size();
        }
        // Must come before the rename, or a crash could leave the target name on contents that
        // never reached the disk.
        if (::fsync(file.get()) != 0)
            throw stepError(AtomicWriteStep::Write, "Cannot write file " + inQuotes(temporary.string()));
        // Closed explicitly because some file systems report a failed write only at close, and the
        // destructor would drop that result.
        if (!file.close())
            throw stepError(AtomicWriteStep::Write, "Cannot write file " + inQuotes(temporary.string()));
        // Checked by name: what is renamed is what the name holds now.
        struct stat written {};
        if (::lstat(temporary.c_str(), &written) != 0)
            throw stepError(AtomicWriteStep::Verify, "Cannot find file " + inQuotes(temporary.string()));
        if (!S_ISREG(written.st_mode) || uint64_t(written.st_size) != size)
            throw AtomicWriteError(AtomicWriteStep::Verify,
                                   "File " + inQuotes(temporary.string()) + " was not written in full", 0);
        if (beforeReplace) beforeReplace(temporary);
        if (::rename(temporary.c_str(), path.c_str()) != 0)
            throw stepError(AtomicWriteStep::Replace, "Cannot replace file " + inQuotes(path.string()));
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    // Runs only after a successful rename, outside the try block, because the temporary name no
    // longer exists.
    syncFolder(path.parent_path());
}

void writeFileAtomically(const fs::path& path, std::string_view text) {
    writeFileAtomically(path,
                        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

} // namespace tessel
