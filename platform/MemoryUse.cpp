/*
 * Adds the heap's own statistics to two atomic totals of mapped bytes, which NoteMapping adjusts.
 */
#include "platform/MemoryUse.h"

#include <malloc.h>

#include <atomic>

namespace tessel {

namespace {

std::atomic<int64_t> mappedInUse{0};
std::atomic<int64_t> mappedWhole{0};

} // namespace

void NoteMapping(int64_t InUse, int64_t Mapped) noexcept {
    mappedInUse.fetch_add(InUse, std::memory_order_relaxed);
    mappedWhole.fetch_add(Mapped, std::memory_order_relaxed);
}

TMemoryUse ProgramMemoryUse() {
    const struct mallinfo2 heap = mallinfo2();
    // hblkhd counts blocks that malloc mapped separately, outside the arena, so both sums include
    // it.
    return {int64_t(heap.uordblks + heap.hblkhd) + mappedInUse.load(std::memory_order_relaxed),
            int64_t(heap.arena + heap.hblkhd) + mappedWhole.load(std::memory_order_relaxed)};
}

} // namespace tessel
