// Named shared memory between processes (POSIX shm_open + mmap).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessel {

// "/tessel-<uid>-<pid>-<name>", or "/tessel-<uid>-<name>" when creatorPid is 0.
std::string sharedMemoryName(std::string_view name, int64_t creatorPid);

// A mapped shared memory object. Move-only; unmaps on destruction, and the process
// that created it also unlinks its name.
class SharedMemory {
public:
    // Creates a new object (exclusive, mode 0600) of size bytes, zero-filled. Throws
    // std::runtime_error when the name exists, size is 0 or the object cannot be made.
    static SharedMemory create(const std::string& fullName, size_t size);
    // Opens an existing object of this user and maps expectedSize bytes of it; never
    // creates. Throws std::runtime_error when it is missing, another user's, smaller than
    // expectedSize, or expectedSize is 0.
    static SharedMemory open(const std::string& fullName, size_t expectedSize);

    SharedMemory(SharedMemory&& other) noexcept;
    SharedMemory& operator=(SharedMemory&& other) noexcept;
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;
    ~SharedMemory();

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    const std::string& name() const { return name_; }

private:
    SharedMemory(std::string name, uint8_t* data, size_t size, bool owner);
    void release() noexcept;

    std::string name_;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool owner_ = false;
};

} // namespace tessel
