/*
 * Turns a name into a lock file in the runtime folder and holds an exclusive flock on it through a
 * descriptor that the InstanceLock object owns. Moving the object hands the descriptor over, and
 * destroying it releases the lock. The file itself stays on disk, so its presence does not mean
 * that the lock is held.
 */
#include "platform/InstanceLock.h"

#include "platform/Folders.h"
#include "platform/SystemError.h"

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tessel {

std::optional<InstanceLock> InstanceLock::tryAcquire(std::string_view name) {
    // A slash would change the folder, and a null character would cut the path short in open.
    if (name.empty() || name.find('/') != name.npos || name.find('\0') != name.npos)
        throw std::invalid_argument("Not a lock name: " + inQuotes(name));
    const std::filesystem::path file =
        runtimeFolder() / ("tessel-" + std::to_string(::getuid()) + "-" + std::string(name) + ".lock");
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw systemError("Cannot open lock file " + inQuotes(file.string()));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
        ::close(fd);
        throw std::runtime_error("Lock file " + inQuotes(file.string()) + " belongs to another user");
    }
    int result;
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        const int reason = errno;
        ::close(fd);
        if (reason == EWOULDBLOCK) return std::nullopt;
        throw systemError("Cannot lock " + inQuotes(file.string()), reason);
    }
    return InstanceLock(fd);
}

// -1 marks the emptied source, whose destructor then closes nothing.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_); // closing the only descriptor frees the lock
}

} // namespace tessel
