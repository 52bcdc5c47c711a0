// A named lock held by at most one process at a time: an exclusive flock on
// "<runtime folder>/tessel-<uid>-<name>.lock", in the user's private runtime folder (see
// runtimeFolder). The system frees it when the holder exits or dies.
#pragma once

#include <optional>
#include <string_view>

namespace tessel {

class InstanceLock {
public:
    // The lock when no other holder has it, else nothing. Throws std::runtime_error
    // when the runtime folder is not private or the lock file cannot be opened.
    static std::optional<InstanceLock> tryAcquire(std::string_view name);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace tessel
