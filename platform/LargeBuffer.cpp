#include "platform/LargeBuffer.h"

#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace tessel {

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
} // namespace

void* allocateLarge(size_t bytes) {
    if (bytes < kHugePage) {
        void* block = std::calloc(bytes ? bytes : 1, 1);
        if (!block) throw std::bad_alloc();
        return block;
    }
    if (bytes > SIZE_MAX - kHugePage) throw std::bad_alloc();
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (!block) throw std::bad_alloc();
    madvise(block, rounded, MADV_HUGEPAGE); // advice only: failure leaves ordinary pages
    std::memset(block, 0, bytes);
    return block;
}

void freeLarge(void* block) noexcept { std::free(block); }

} // namespace tessel
