#include "platform/LargeBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

#include "platform/MemoryUse.h"

namespace tessel {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// What freeLarge needs to know of a block, kept just before it. A small block came from
// calloc (Mapping null); a large one is the 2 MiB-aligned part of its own mapping.
struct BlockHeader {
    void* Mapping;
    size_t MappingBytes;
};
static_assert(sizeof(BlockHeader) == 16, "blocks stay 16-byte aligned");

BlockHeader* headerOf(void* block) {
    return static_cast<BlockHeader*>(block) - 1;
}

} // namespace

// Large blocks are fresh anonymous mappings: the kernel hands them out zeroed, page by
// page as they are first touched, so a buffer that is filled at once is written only once
// and one that is never used costs no memory.
void* allocateLarge(size_t bytes) {
    if (bytes < kHugePage) {
        void* raw = std::calloc(1, sizeof(BlockHeader) + bytes);
        if (!raw) throw std::bad_alloc();
        BlockHeader* header = static_cast<BlockHeader*>(raw);
        *header = {nullptr, 0};
        return header + 1;
    }
    if (bytes > SIZE_MAX / 2 - 2 * kHugePage) throw std::bad_alloc();
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // One huge page in front holds the header and the slack that aligns the block.
    const size_t mappingBytes = rounded + kHugePage;
    void* mapping = mmap(nullptr, mappingBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapping);
    const uintptr_t aligned = (start + kHugePage) / kHugePage * kHugePage;
    void* block = reinterpret_cast<void*>(aligned);
    madvise(block, rounded, MADV_HUGEPAGE); // advice only: failure leaves ordinary pages
    *headerOf(block) = {mapping, mappingBytes};
    NoteMapping(int64_t(rounded), int64_t(mappingBytes));
    return block;
}

void freeLarge(void* block) noexcept {
    if (!block) return;
    const BlockHeader header = *headerOf(block);
    if (header.Mapping) {
        munmap(header.Mapping, header.MappingBytes);
        NoteMapping(-int64_t(header.MappingBytes - kHugePage), -int64_t(header.MappingBytes));
    } else {
        std::free(headerOf(block));
    }
}

} // namespace tessel
