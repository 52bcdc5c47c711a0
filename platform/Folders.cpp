/*
 * Works out where data, settings and temporary files live, from environment variables with
 * fallbacks to the password database and /tmp. Data paths have two layers: a user's copy under the
 * data root hides the one shipped beside the executable, and writableDataPath makes that copy when
 * a caller first wants to write. Relative paths pass checkRelative before they are joined to a
 * root. The folders of privateDataFolder and runtimeFolder pass checkPrivateFolder before they are
 * returned, while the process's own temp folder is remembered in one mutex-guarded state until
 * exit.
 */
#include "platform/Folders.h"

#include "platform/FileIO.h"
#include "platform/SystemError.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tessel {

namespace fs = std::filesystem;

namespace {

// The variable's value when it is an absolute path; relative XDG paths are to be ignored.
std::optional<fs::path> absoluteFromEnvironment(const char* variable) {
    const char* value = std::getenv(variable);
    // Unset, empty and relative values all end here, so callers have a single fallback case.
    if (!value || value[0] != '/') return std::nullopt;
    return fs::path(value);
}

fs::path xdgFolder(const char* variable, const char* underHome) {
    // The home folder is looked up only on the fallback, so a missing home does no harm while the
    // XDG variable is usable.
    if (auto folder = absoluteFromEnvironment(variable)) return *folder;
    return homeFolder() / underHome;
}

fs::path userDataRoot() {
    return xdgFolder("XDG_DATA_HOME", ".local/share") / "tessel";
}

void checkRelative(const fs::path& relative) {
    // An empty path would name the data folder itself, and joining an absolute one would discard
    // the folder in front of it. Whole parts are compared with "..": "a/../b" is refused although
    // it stays inside, while "..a" passes.
    bool escapes = relative.empty() || relative.has_root_path();
    for (const fs::path& part : relative)
        escapes = escapes || part == "..";
    if (escapes)
        throw std::invalid_argument("Not a data path inside the data folder: " + inQuotes(relative.string()));
}

bool present(const fs::path& path) {
    std::error_code error;
    // The link itself is examined, not its target, so even a dangling link counts as the user's
    // copy and hides the shipped one.
    return fs::exists(fs::symlink_status(path, error));
}

// The user's copies are the user's to change, even when the shipped ones are read-only.
void makeOwnerWritable(const fs::path& root) {
    const auto allow = [](const fs::path& path) {
        // Folders also need the execute bit to be entered. The bits are added to those already
        // there: a 0444 file becomes 0644, a 0555 folder 0755.
        const fs::perms wanted =
            fs::is_directory(path) ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write;
        fs::permissions(path, wanted, fs::perm_options::add);
    };
    // The root is opened up before the walk, and each subfolder before the iterator descends into
    // it; without owner read and execute it could not be listed.
    allow(root);
    if (fs::is_directory(root))
        for (const auto& entry : fs::recursive_directory_iterator(root))
            allow(entry.path());
}

// Copies the shipped file or folder to the user's path in one step: into a work name first,
// then renamed into place unless someone else put a copy there meanwhile.
void copyIntoPlace(const fs::path& shipped, const fs::path& user) {
    const fs::path work = siblingWorkName(user, "copy");
    std::error_code ignored;
    try {
        fs::copy(shipped, work, fs::copy_options::recursive);
        makeOwnerWritable(work);
    } catch (const fs::filesystem_error& failure) {
        fs::remove_all(work, ignored);
        throw std::runtime_error("Cannot copy " + inQuotes(shipped.string()) +
                                 " to the user's data folder: " + failure.code().message());
    }
    // RENAME_NOREPLACE makes the test for an existing target and the rename one step. A plain
    // rename could replace a copy that another process had just made and its user already changed.
    if (::renameat2(AT_FDCWD, work.c_str(), AT_FDCWD, user.c_str(), RENAME_NOREPLACE) != 0) {
        // Saved first, as the clean-up may change errno. EEXIST is no failure: the other copy
        // stays and ours is dropped.
        const int reason = errno;
        fs::remove_all(work, ignored);
        if (reason != EEXIST) throw systemError("Cannot create " + inQuotes(user.string()), reason);
    }
}

// Owner is the process that made the folder, 0 until the first one is made. A forked child
// inherits the values and recognises them as its parent's by the differing pid.
struct PrivateTemp {
    std::mutex mutex;
    fs::path folder;
    pid_t owner = 0;
};

PrivateTemp& privateTemp() {
    // Constructed before privateTempFolder registers the exit handler, hence destroyed after that
    // handler has run.
    static PrivateTemp state;
    return state;
}

void removePrivateTempFolder() {
    PrivateTemp& state = privateTemp();
    std::lock_guard lock(state.mutex);
    // The exit handler is inherited by a forked child too; the pid test keeps the child from
    // deleting the folder its parent still uses.
    if (state.folder.empty() || state.owner != ::getpid()) return;
    std::error_code error;
    fs::remove_all(state.folder, error);
    state.folder.clear();
}

// A folder of this user, not a link, that no other user may write to; Role names it in
// the messages ("The runtime folder").
void checkPrivateFolder(const fs::path& folder, std::string_view role) {
    const std::string named = std::string(role) + " " + inQuotes(folder.string());
    struct stat info {};
    // lstat does not follow a link, so a link to a folder fails the folder test below.
    if (::lstat(folder.c_str(), &info) != 0) throw systemError("Cannot use the folder " + inQuotes(folder.string()));
    if (!S_ISDIR(info.st_mode)) throw std::runtime_error(named + " is not a folder");
    if (info.st_uid != ::geteuid()) throw std::runtime_error(named + " belongs to another user");
    // Only write bits matter here: mode 0755 passes, 0775 is refused.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw std::runtime_error(named + " may be written by other users");
}

} // namespace

fs::path homeFolder() {
    if (auto home = absoluteFromEnvironment("HOME")) return *home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // A user without an entry gives result 0 with a null pointer, hence both tests. The strings of
    // the entry lie in the buffer, so the path is copied out before the buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return fs::path(found->pw_dir);
    throw std::runtime_error("Cannot find the home folder: HOME is not set");
}

fs::path programFolder() {
    // If the lambda throws, the static stays uninitialised and the next call tries again.
    static const fs::path folder = [] {
        std::error_code error;
        const fs::path exe = fs::read_symlink("/proc/self/exe", error);
        if (error) throw std::runtime_error("Cannot find the program folder: " + error.message());
        return exe.parent_path();
    }();
    return folder;
}

fs::path userDataFolder() {
    const fs::path folder = userDataRoot();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw std::runtime_error("Cannot create folder " + inQuotes(folder.string()) + ": " +
                                 error.message());
    return folder;
}

fs::path userConfigFolder() {
    return xdgFolder("XDG_CONFIG_HOME", ".config") / "tessel";
}

fs::path dataPath(const fs::path& relative) {
    checkRelative(relative);
    fs::path user = userDataRoot() / relative; // reading needs no user folder
    // The choice covers the path as a whole: a user's folder hides the shipped folder entirely,
    // and their contents are not merged.
    return present(user) ? user : programFolder() / relative;
}

fs::path writableDataPath(const fs::path& relative) {
    checkRelative(relative);
    const fs::path user = userDataFolder() / relative;
    std::error_code error;
    fs::create_directories(user.parent_path(), error);
    if (error)
        throw std::runtime_error("Cannot create folder " + inQuotes(user.parent_path().string()) + ": " +
                                 error.message());
    const fs::path shipped = programFolder() / relative;
    // When neither copy exists, the path is returned with nothing there, for the caller to create.
    if (!present(user) && present(shipped)) copyIntoPlace(shipped, user);
    return user;
}

fs::path privateDataFolder(const fs::path& relative) {
    checkRelative(relative);
    const fs::path folder = userDataFolder() / relative;
    // The mode is given at creation, so the folder is never open to others even briefly. EEXIST
    // also covers a file or a link of that name, which checkPrivateFolder rejects below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw systemError("Cannot create the folder " + inQuotes(folder.string()));
    struct stat info {};
    // Narrowed through a descriptor of the folder itself, never through a link put in its place.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        // Mode 0755 has 055 in common with 077 and is narrowed to 0700; a folder already closed to
        // others is left untouched.
        if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 077) != 0)
            ::fchmod(fd, 0700);
        ::close(fd);
    }
    checkPrivateFolder(folder, "The folder");
    return folder;
}

fs::path privateTempFolder() {
    PrivateTemp& state = privateTemp();
    std::lock_guard lock(state.mutex);
    // True on the first call and on the first call in a forked child, which gets a folder of its
    // own.
    if (state.folder.empty() || state.owner != ::getpid()) {
        // mkdtemp writes the chosen name over the six X, so the string must be writable and holds
        // the real path afterwards.
        std::string pattern = (tempFolder() / "tessel-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw systemError("Cannot create a folder in " + inQuotes(tempFolder().string()));
        // Registered once: a forked child has a nonzero owner here and already inherited the
        // handler.
        if (state.owner == 0) std::atexit(removePrivateTempFolder);
        state.folder = pattern;
        state.owner = ::getpid();
    }
    return state.folder;
}

fs::path tempFolder() {
    return absoluteFromEnvironment("TMPDIR").value_or("/tmp");
}

fs::path runtimeFolder() {
    fs::path folder;
    if (auto runtime = absoluteFromEnvironment("XDG_RUNTIME_DIR")) {
        folder = *runtime;
    } else {
        // The user id keeps the folders of different users apart in a shared temp folder. One that
        // exists already is accepted here and judged by the check below.
        folder = tempFolder() / ("tessel-" + std::to_string(::geteuid()));
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            throw systemError("Cannot create the folder " + inQuotes(folder.string()));
    }
    checkPrivateFolder(folder, "The runtime folder");
    return folder;
}

} // namespace tessel
