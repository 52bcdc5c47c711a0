// Named shared memory between processes (POSIX shm_open + mmap).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tessel {

// "/tessel-<uid>-<token>-<name>", or "/tessel-<uid>-<name>" when token is 0.
std::string sharedMemoryName(std::string_view name, int64_t token);

// A fresh positive token for the names of one run, from the system's random source, so
// that no other local user can guess the names and take them first.
int64_t unguessableToken();

// The name asked for already exists: someone else holds it.
class SharedMemoryNameTaken : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A mapped shared memory object. Move-only; unmaps on destruction, and the process
// that created it also unlinks its name while the name still refers to this object.
class SharedMemory {
public:
    // Creates a new object (exclusive, mode 0600) of size bytes, zero-filled, with all of
    // its memory reserved up front (a full memory file system fails here, not at the first
    // write). Throws SharedMemoryNameTaken when the name exists, std::runtime_error when
    // size is 0 or the object cannot be made.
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
    // Removes the name, so nobody can open the object any more; the mapping stays.
    void unlinkName() noexcept;
    // Lets go of this process's pages of the mapping: the object keeps its bytes, and the
    // next access maps them again from it. For a mapping read once and written much later.
    void releaseResidentPages() noexcept;

private:
    SharedMemory(std::string name, uint8_t* data, size_t size, bool owner, uint64_t inode);
    void release() noexcept;

    std::string name_;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool owner_ = false;
    uint64_t inode_ = 0; // which object the name referred to at creation
};

} // namespace tessel
