#include "platform/SharedMemory.h"

#include "platform/MemoryUse.h"
#include "platform/SystemError.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tessel {

namespace {

// A shared memory name is one path component after the slash, within NAME_MAX.
void checkName(const std::string& fullName) {
    const bool valid = fullName.size() > 1 && fullName.size() <= 255 && fullName[0] == '/' &&
                       fullName.find('/', 1) == std::string::npos && fullName.find('\0') == std::string::npos;
    if (!valid) throw std::runtime_error("Not a shared memory name: " + inQuotes(fullName));
}

uint8_t* mapShared(int fd, size_t size, const std::string& fullName) {
    // Every page of a plane is read or written: mapped in one go, not one fault at a time.
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (view == MAP_FAILED) throw systemError("Cannot map shared memory " + inQuotes(fullName));
    NoteMapping(int64_t(size), int64_t(size));
    return static_cast<uint8_t*>(view);
}

// Reserves the object's pages: on a memory file system ftruncate reserves nothing, and a
// write into a page that finds no room kills the writer with SIGBUS.
void reserve(int fd, size_t size, const std::string& fullName) {
    int error;
    while ((error = ::posix_fallocate(fd, 0, off_t(size))) == EINTR) {
    }
    if (error != 0)
        throw systemError("Cannot reserve " + std::to_string(size) + " bytes of shared memory " +
                              inQuotes(fullName),
                          error);
}

// Removes the name only while it still refers to the object made under it: once someone
// else removed it, the name may have been given to a new object since.
void unlinkIfStillOurs(const std::string& fullName, uint64_t inode) {
    const int fd = ::shm_open(fullName.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return;
    struct stat info {};
    const bool ours = ::fstat(fd, &info) == 0 && uint64_t(info.st_ino) == inode;
    ::close(fd);
    if (ours) ::shm_unlink(fullName.c_str());
}

} // namespace

std::string sharedMemoryName(std::string_view name, int64_t token) {
    std::string full = "/tessel-" + std::to_string(::getuid()) + "-";
    if (token != 0) full += std::to_string(token) + "-";
    return full + std::string(name);
}

int64_t unguessableToken() {
    uint64_t bits = 0;
    for (;;) {
        const ssize_t got = ::getrandom(&bits, sizeof bits, 0);
        if (got == ssize_t(sizeof bits)) break;
        if (got < 0 && errno != EINTR) throw systemError("Cannot read the system's random source");
    }
    const int64_t token = int64_t(bits >> 2); // 62 bits: positive and short enough for any reader
    return token != 0 ? token : 1;
}

SharedMemory::SharedMemory(std::string name, uint8_t* data, size_t size, bool owner, uint64_t inode)
    : name_(std::move(name)), data_(data), size_(size), owner_(owner), inode_(inode) {}

SharedMemory SharedMemory::create(const std::string& fullName, size_t size) {
    checkName(fullName);
    if (size == 0)
        throw std::runtime_error("Cannot create shared memory " + inQuotes(fullName) + " of no bytes");
    const int fd = ::shm_open(fullName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST)
        throw SharedMemoryNameTaken("The shared memory name " + inQuotes(fullName) +
                                    " is already taken by another program or user");
    if (fd < 0) throw systemError("Cannot create shared memory " + inQuotes(fullName));
    try {
        reserve(fd, size, fullName);
        struct stat info {};
        if (::fstat(fd, &info) != 0) throw systemError("Cannot create shared memory " + inQuotes(fullName));
        uint8_t* data = mapShared(fd, size, fullName);
        ::close(fd);
        return SharedMemory(fullName, data, size, true, uint64_t(info.st_ino));
    } catch (...) {
        ::close(fd);
        ::shm_unlink(fullName.c_str());
        throw;
    }
}

SharedMemory SharedMemory::open(const std::string& fullName, size_t expectedSize) {
    checkName(fullName);
    const int fd = ::shm_open(fullName.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) throw systemError("Cannot open shared memory " + inQuotes(fullName));
    try {
        struct stat info {};
        if (::fstat(fd, &info) != 0) throw systemError("Cannot open shared memory " + inQuotes(fullName));
        // Only a mapping of our own user counts: the shared folder is open to everyone.
        if (info.st_uid != ::geteuid())
            throw std::runtime_error("Shared memory " + inQuotes(fullName) + " belongs to another user");
        if (expectedSize == 0 || uint64_t(info.st_size) < expectedSize)
            throw std::runtime_error("Shared memory " + inQuotes(fullName) + " holds " +
                                     std::to_string(info.st_size) + " bytes, not the " +
                                     std::to_string(expectedSize) + " expected");
        uint8_t* data = mapShared(fd, expectedSize, fullName);
        ::close(fd);
        return SharedMemory(fullName, data, expectedSize, false, 0);
    } catch (...) {
        ::close(fd);
        throw;
    }
}

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : name_(std::move(other.name_)), data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)), owner_(std::exchange(other.owner_, false)),
      inode_(std::exchange(other.inode_, 0)) {}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
    if (this != &other) {
        release();
        name_ = std::move(other.name_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        owner_ = std::exchange(other.owner_, false);
        inode_ = std::exchange(other.inode_, 0);
    }
    return *this;
}

SharedMemory::~SharedMemory() {
    release();
}

void SharedMemory::unlinkName() noexcept {
    if (!name_.empty()) ::shm_unlink(name_.c_str());
    owner_ = false;
}

void SharedMemory::releaseResidentPages() noexcept {
    // Advice on a shared mapping only drops the page-table entries: nothing is lost.
    if (data_) ::madvise(data_, size_, MADV_DONTNEED);
}

void SharedMemory::release() noexcept {
    if (data_) {
        ::munmap(data_, size_);
        NoteMapping(-int64_t(size_), -int64_t(size_));
    }
    if (owner_) unlinkIfStillOurs(name_, inode_);
    data_ = nullptr;
    size_ = 0;
    owner_ = false;
}

} // namespace tessel
