/*
 * Serves typed reads and writes of one settings file from a parsed tree kept in memory. A read
 * takes the store's mutex, compares the file's stamp with the cached one and parses the file again
 * only when they differ. A write goes through modify, which takes the mutex, then the lock file,
 * parses the file afresh, applies the change and replaces the file if something changed. Floats
 * travel as 8-byte binary values. The edition root at the end is separate process-wide state with
 * its own mutex.
 */
#include "platform/Settings.h"

#include "platform/FileIO.h"
#include "platform/Folders.h"
#include "platform/SettingsFile.h"
#include "platform/SystemError.h"

#include <bit>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

namespace fs = std::filesystem;

namespace {

// A settings file larger than this is not read: a store holds a few kilobytes.
constexpr uint64_t kMaxSettingsFileBytes = 64ull << 20;

// What tells one version of the file from the next; every write replaces the file, so a
// new version has a new inode or change time.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};

    // Any failure of stat, not just a missing file, gives the default stamp with exists false.
    static FileStamp of(const fs::path& file) {
        struct stat info {};
        if (::stat(file.c_str(), &info) != 0) return {};
        return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
    }
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

SettingsTree readTree(const fs::path& file) {
    std::optional<std::vector<uint8_t>> bytes;
    try {
        bytes = readOwnFileBytes(file, kMaxSettingsFileBytes);
    } catch (const std::runtime_error&) {
        // The file can vanish between the caller's look and this read. A failure on a file that is
        // still there is passed on, which makes modify refuse to write over it.
        if (!FileStamp::of(file).exists) return {}; // gone meanwhile: an empty store
        throw;
    }
    if (!bytes) return {};
    return SettingsTree::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

// An exclusive flock on "<file>.lock", held while it lives.
class WriteLock {
public:
    explicit WriteLock(const fs::path& file) {
        std::error_code error;
        fs::create_directories(file.parent_path(), error);
        // The lock sits on a separate file because a write replaces the settings file: a lock on
        // the old inode would not stop a process that opens the new one.
        const fs::path lockFile = fs::path(file).concat(".lock");
        fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) throw systemError("Cannot open lock file " + inQuotes(lockFile.string()));
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            // Saved first, since close may overwrite errno.
            const int reason = errno;
            ::close(fd_);
            throw systemError("Cannot lock " + inQuotes(lockFile.string()), reason);
        }
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    // Closing the descriptor releases the lock; the lock file itself stays in place.
    ~WriteLock() { ::close(fd_); }

private:
    int fd_ = -1;
};

// Least significant byte first, whatever the machine's byte order: 1.0 has the bits
// 0x3FF0000000000000 and gives 00 00 00 00 00 00 F0 3F.
std::vector<uint8_t> floatBytes(double value) {
    uint64_t bits = std::bit_cast<uint64_t>(value);
    std::vector<uint8_t> bytes(8);
    for (uint8_t& byte : bytes) {
        byte = uint8_t(bits);
        bits >>= 8;
    }
    return bytes;
}

std::mutex editionRootMutex;
// Guarded by editionRootMutex; editionRoot hands out a copy, so callers hold nothing that
// setEditionRoot can change.
std::string currentEditionRoot(kVuzazovRoot);

} // namespace

struct SettingsStore::State {
    // Guards the members below. current expects its caller to hold it, and the reference it
    // returns is good only while it is held.
    std::mutex mutex;
    SettingsTree tree;
    FileStamp stamp;
    bool loaded = false;

    // The tree of the file's latest version; a file that cannot be read is an empty store.
    const SettingsTree& current(const fs::path& file) {
        // Taken before the read: if the file is replaced in between, the older stamp differs at
        // the next call and the file is read again.
        const FileStamp now = FileStamp::of(file);
        if (loaded && now == stamp) return tree;
        try {
            tree = now.exists ? readTree(file) : SettingsTree();
        } catch (const std::runtime_error&) {
            tree = SettingsTree();
        }
        // Stored after a failed read too, so an unreadable version is not tried again until its
        // stamp changes.
        stamp = now;
        loaded = true;
        return tree;
    }

    // change edits the tree and returns whether it did. If reading or writing the file throws, the
    // cached tree and stamp keep their old values.
    template <typename Change> void modify(const fs::path& file, Change change) {
        std::lock_guard guard(mutex);
        WriteLock lock(file);
        // Read afresh under the lock: another process may have written since our last look.
        SettingsTree latest = readTree(file);
        if (change(latest)) writeFileAtomically(file, latest.serialize());
        tree = std::move(latest);
        // Taken while the lock is still held, so no other writer that uses the lock can slip in a
        // newer version.
        stamp = FileStamp::of(file);
        loaded = true;
    }

    template <typename T>
    std::optional<T> read(const fs::path& file, std::string_view key, std::string_view name) {
        std::lock_guard guard(mutex);
        const SettingsData* data = current(file).find(key, name);
        if (!data || !std::holds_alternative<T>(*data)) return std::nullopt;
        // A copy, since the tree may change once the mutex is released.
        return std::get<T>(*data);
    }
};

SettingsStore::SettingsStore(fs::path file) : file_(std::move(file)), state_(std::make_unique<State>()) {}

SettingsStore::~SettingsStore() = default;

SettingsStore& SettingsStore::user() {
    static SettingsStore store(userConfigFolder() / "registry");
    return store;
}

const fs::path& SettingsStore::file() const {
    return file_;
}

std::optional<int32_t> SettingsStore::readInteger(std::string_view key, std::string_view name) const {
    return state_->read<int32_t>(file_, key, name);
}

std::optional<std::string> SettingsStore::readString(std::string_view key, std::string_view name) const {
    return state_->read<std::string>(file_, key, name);
}

std::optional<std::vector<uint8_t>> SettingsStore::readBinary(std::string_view key,
                                                              std::string_view name) const {
    return state_->read<std::vector<uint8_t>>(file_, key, name);
}

std::optional<double> SettingsStore::readFloat(std::string_view key, std::string_view name) const {
    const auto bytes = readBinary(key, name);
    if (!bytes || bytes->size() != 8) return std::nullopt;
    uint64_t bits = 0;
    // Starts at the last byte, the most significant, and works down to index 0, undoing
    // floatBytes: for 1.0 it takes 3F, then F0, then the zeros.
    for (size_t i = 8; i-- > 0;)
        bits = bits << 8 | (*bytes)[i];
    return std::bit_cast<double>(bits);
}

void SettingsStore::writeInteger(std::string_view key, std::string_view name, int32_t value) {
    state_->modify(file_, [&](SettingsTree& tree) { return tree.set(key, name, value); });
}

void SettingsStore::writeString(std::string_view key, std::string_view name, std::string_view value) {
    state_->modify(file_, [&](SettingsTree& tree) { return tree.set(key, name, std::string(value)); });
}

void SettingsStore::writeBinary(std::string_view key, std::string_view name,
                                const std::vector<uint8_t>& value) {
    state_->modify(file_, [&](SettingsTree& tree) { return tree.set(key, name, value); });
}

void SettingsStore::writeFloat(std::string_view key, std::string_view name, double value) {
    writeBinary(key, name, floatBytes(value));
}

bool SettingsStore::keyExists(std::string_view key) const {
    std::lock_guard guard(state_->mutex);
    return state_->current(file_).hasKey(key);
}

bool SettingsStore::valueExists(std::string_view key, std::string_view name) const {
    std::lock_guard guard(state_->mutex);
    return state_->current(file_).find(key, name) != nullptr;
}

void SettingsStore::deleteValue(std::string_view key, std::string_view name) {
    state_->modify(file_, [&](SettingsTree& tree) { return tree.erase(key, name); });
}

void SettingsStore::deleteKey(std::string_view key) {
    state_->modify(file_, [&](SettingsTree& tree) { return tree.eraseKey(key); });
}

std::string editionRoot() {
    std::lock_guard guard(editionRootMutex);
    return currentEditionRoot;
}

void setEditionRoot(std::string_view root) {
    std::lock_guard guard(editionRootMutex);
    currentEditionRoot = root;
}

} // namespace tessel
