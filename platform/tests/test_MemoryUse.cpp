#include "platform/MemoryUse.h"

#include "platform/LargeBuffer.h"
#include "platform/Process.h"
#include "platform/SharedMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

using namespace tessel;

namespace {

constexpr int64_t kMB = 1 << 20;

} // namespace

// Image buffers and shared planes live in mappings of our own that the heap's figures do
// not see; the program's memory counts them while they exist and drops them when they go.
TEST(MemoryUse, OurMappingsCountWhileTheyExist) {
    struct Case {
        const char* Name;
        int64_t Bytes;
        bool Shared;
    };
    for (const Case& c :
         {Case{"large buffer", 96 * kMB, false}, Case{"odd-sized large buffer", 9 * kMB + 7, false},
          Case{"shared plane", 12 * kMB, true}}) {
        SCOPED_TRACE(c.Name);
        const TMemoryUse before = ProgramMemoryUse();
        {
            LargeArray<uint8_t> block;
            std::optional<SharedMemory> plane;
            if (c.Shared)
                plane.emplace(SharedMemory::create(sharedMemoryName("memory_use", currentProcessId()),
                                                   size_t(c.Bytes)));
            else
                block = makeLargeArray<uint8_t>(size_t(c.Bytes));
            const TMemoryUse held = ProgramMemoryUse();
            EXPECT_GE(held.InUse - before.InUse, c.Bytes);
            EXPECT_LT(held.InUse - before.InUse, c.Bytes + 3 * kMB); // rounding to whole huge pages
            EXPECT_GE(held.Obtained - before.Obtained, c.Bytes);
            EXPECT_GE(held.Obtained, held.InUse);
        }
        const TMemoryUse after = ProgramMemoryUse();
        EXPECT_LT(after.InUse - before.InUse, kMB);
        // A freed buffer of a few tens of megabytes may stay mapped for the next of its size.
        const bool mayBeKept = !c.Shared && c.Bytes <= 32 * kMB;
        EXPECT_LT(after.Obtained - before.Obtained, mayBeKept ? c.Bytes + 3 * kMB : kMB);
    }
}

// A freed large buffer stays mapped for the next one of its size (rounded to huge pages)
// that its caller writes whole, which takes its place; a zeroed one is a fresh mapping.
TEST(MemoryUse, AFreedLargeBufferIsTakenByTheNextOfItsSizeToBeOverwritten) {
    const size_t bytes = size_t(9 * kMB + 7);
    void* first = allocateLarge(bytes);
    std::memset(first, 0xAB, bytes);
    freeLarge(first);
    const TMemoryUse freed = ProgramMemoryUse();
    void* zeroed = allocateLarge(bytes);
    EXPECT_NE(zeroed, first);
    const auto* bytesOf = static_cast<const uint8_t*>(zeroed);
    EXPECT_TRUE(std::all_of(bytesOf, bytesOf + bytes, [](uint8_t b) { return b == 0; }));
    freeLarge(zeroed);
    void* overwritten = allocateLargeForOverwrite(size_t(9 * kMB + 1));
    EXPECT_TRUE(overwritten == first || overwritten == zeroed); // both were kept; the latest is taken
    EXPECT_GE(ProgramMemoryUse().InUse - freed.InUse, 9 * kMB);
    EXPECT_LE(ProgramMemoryUse().Obtained, freed.Obtained + 12 * kMB); // the zeroed one's mapping at most
    freeLarge(overwritten);
    void* other = allocateLargeForOverwrite(size_t(3 * kMB)); // another size: not one of these
    EXPECT_NE(other, first);
    EXPECT_NE(other, zeroed);
    freeLarge(other);
}

// Once a command has finished, the buffers kept for reuse go back to the system: the next
// one of their size is a fresh mapping, and the memory obtained drops by their mappings.
TEST(MemoryUse, FreedMemoryGoesBackWhenACommandEnds) {
    const size_t bytes = size_t(9 * kMB);
    void* first = allocateLargeForOverwrite(bytes);
    std::memset(first, 0xCD, bytes);
    freeLarge(first);
    const TMemoryUse kept = ProgramMemoryUse();
    ReturnFreedMemory();
    const TMemoryUse returned = ProgramMemoryUse();
    EXPECT_LE(returned.Obtained, kept.Obtained - int64_t(bytes));
    EXPECT_EQ(returned.InUse, kept.InUse);
    void* next = allocateLargeForOverwrite(bytes);
    EXPECT_GE(ProgramMemoryUse().Obtained, returned.Obtained + int64_t(bytes));
    freeLarge(next);
}
