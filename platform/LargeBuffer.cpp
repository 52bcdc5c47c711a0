#include "platform/LargeBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <mutex>
#include <sys/mman.h>
#include <vector>

#include "platform/MemoryUse.h"

namespace tessel {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// What freeLarge needs to know of a block, kept just before it. A small block came from
// the heap (Mapping null); a large one is the 2 MiB-aligned part of its own mapping.
struct BlockHeader {
    void* Mapping;
    size_t MappingBytes;
};
static_assert(sizeof(BlockHeader) == 16, "blocks stay 16-byte aligned");

BlockHeader* headerOf(void* block) {
    return static_cast<BlockHeader*>(block) - 1;
}

// The usable bytes of a large block: its mapping but the huge page in front.
size_t usableBytes(const BlockHeader& Header) {
    return Header.MappingBytes - kHugePage;
}

// Large blocks freed lately, kept mapped (their pages in place) for the next block of the
// same size that its caller writes whole: an image operation frees a plane and makes one
// like it, and a fresh mapping costs page faults, the kernel's zeroing and an unmapping
// that every core must hear of. A few blocks and a few tens of megabytes at most are kept;
// the oldest go first.
class TKeptBlocks {
public:
    static TKeptBlocks& instance() {
        static TKeptBlocks* const kept = new TKeptBlocks; // never freed: blocks are freed at exit too
        return *kept;
    }

    // A kept block of exactly Usable bytes, or null.
    void* take(size_t Usable) {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it)
            if (usableBytes(*headerOf(*it)) == Usable) {
                void* block = *it;
                blocks_.erase(std::next(it).base());
                bytes_ -= Usable;
                return block;
            }
        return nullptr;
    }

    // Keeps the block, giving back the oldest ones to make room; false when the block
    // alone is too large to keep.
    bool keep(void* Block) {
        const size_t usable = usableBytes(*headerOf(Block));
        if (usable > kMostBytes) return false;
        std::vector<void*> unmapped;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            while (!blocks_.empty() && (blocks_.size() >= kMostBlocks || bytes_ + usable > kMostBytes)) {
                unmapped.push_back(blocks_.front());
                bytes_ -= usableBytes(*headerOf(blocks_.front()));
                blocks_.erase(blocks_.begin());
            }
            blocks_.push_back(Block);
            bytes_ += usable;
        }
        for (void* block : unmapped)
            unmap(block);
        return true;
    }

    void release() noexcept {
        std::vector<void*> unmapped;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            unmapped.swap(blocks_);
            bytes_ = 0;
        }
        for (void* block : unmapped)
            unmap(block);
    }

    static void unmap(void* Block) {
        const BlockHeader header = *headerOf(Block);
        munmap(header.Mapping, header.MappingBytes);
        NoteMapping(0, -int64_t(header.MappingBytes));
    }

private:
    static constexpr size_t kMostBlocks = 4;
    static constexpr size_t kMostBytes = size_t(32) << 20;

    std::mutex mutex_;
    std::vector<void*> blocks_; // oldest first
    size_t bytes_ = 0;
};

// A large block of `bytes`: for a caller that writes it whole a kept one of the same
// rounded size, else a fresh mapping, which the kernel hands out zeroed page by page as it
// is touched (so a zeroed block that is written in part costs only the pages written).
void* allocateMapped(size_t bytes, bool Zeroed) {
    if (bytes > SIZE_MAX / 2 - 2 * kHugePage) throw std::bad_alloc();
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if (!Zeroed)
        if (void* kept = TKeptBlocks::instance().take(rounded)) {
            NoteMapping(int64_t(rounded), 0);
            return kept;
        }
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

void* allocateBlock(size_t bytes, bool Zeroed) {
    if (bytes >= kHugePage) return allocateMapped(bytes, Zeroed);
    void* raw =
        Zeroed ? std::calloc(1, sizeof(BlockHeader) + bytes) : std::malloc(sizeof(BlockHeader) + bytes);
    if (!raw) throw std::bad_alloc();
    BlockHeader* header = static_cast<BlockHeader*>(raw);
    *header = {nullptr, 0};
    return header + 1;
}

} // namespace

void* allocateLarge(size_t bytes) {
    return allocateBlock(bytes, true);
}

void* allocateLargeForOverwrite(size_t bytes) {
    return allocateBlock(bytes, false);
}

void freeLarge(void* block) noexcept {
    if (!block) return;
    const BlockHeader header = *headerOf(block);
    if (!header.Mapping) {
        std::free(headerOf(block));
        return;
    }
    NoteMapping(-int64_t(usableBytes(header)), 0);
    try {
        if (TKeptBlocks::instance().keep(block)) return;
    } catch (...) { // no room to note it: given back at once
    }
    TKeptBlocks::unmap(block);
}

void ReturnFreedMemory() noexcept {
    TKeptBlocks::instance().release();
    malloc_trim(0);
}

} // namespace tessel
