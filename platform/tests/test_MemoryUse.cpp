#include "platform/MemoryUse.h"

#include "platform/LargeBuffer.h"
#include "platform/Process.h"
#include "platform/SharedMemory.h"

#include <gtest/gtest.h>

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
         {Case{"large buffer", 64 * kMB, false}, Case{"odd-sized large buffer", 9 * kMB + 7, false},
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
        EXPECT_LT(after.Obtained - before.Obtained, kMB);
    }
}
