#include "platform/Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

// Restores the uncapped worker count when a test ends, passed or not.
struct WorkerCap {
    explicit WorkerCap(unsigned count) { tessel::setParallelWorkers(count); }
    ~WorkerCap() { tessel::setParallelWorkers(0); }
};

} // namespace

TEST(Parallel, StripsCoverEveryItemOnceWhateverTheWorkerCount) {
    struct Case {
        size_t count, minStrip;
        unsigned workers;
    };
    const Case cases[] = {{0, 1, 8},    {1, 1, 8},     {7, 1, 2},    {7, 100, 8}, {1000, 1, 1},
                          {1001, 3, 8}, {4000, 64, 2}, {4000, 0, 8}, {13, 13, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.count << " items, strips of " << c.minStrip << ", " << c.workers << " workers");
        const WorkerCap cap(c.workers);
        std::vector<std::atomic<int>> seen(c.count);
        std::atomic<size_t> shortStrips{0};
        tessel::parallelStrips(c.count, c.minStrip, [&](size_t begin, size_t end) {
            ASSERT_LT(begin, end);
            ASSERT_LE(end, c.count);
            if (end - begin < c.minStrip && end != c.count) ++shortStrips;
            for (size_t i = begin; i < end; ++i)
                ++seen[i];
        });
        for (size_t i = 0; i < c.count; ++i)
            ASSERT_EQ(seen[i], 1) << "item " << i;
        EXPECT_EQ(shortStrips, 0u);
    }
}

TEST(Parallel, CapLimitsTheThreadsAndOneMeansTheCallersOwn) {
    const WorkerCap cap(1);
    EXPECT_EQ(tessel::parallelWorkers(), 1u);
    const std::thread::id caller = std::this_thread::get_id();
    tessel::parallelFor(50, [&](size_t) { EXPECT_EQ(std::this_thread::get_id(), caller); });
    tessel::setParallelWorkers(0);
    EXPECT_GE(tessel::parallelWorkers(), 1u);
}

TEST(Parallel, AJobsExceptionReachesTheCaller) {
    for (unsigned workers : {1u, 2u, 8u}) {
        const WorkerCap cap(workers);
        EXPECT_THROW(tessel::parallelStrips(100, 1,
                                            [](size_t begin, size_t end) {
                                                if (begin <= 42 && 42 < end)
                                                    throw std::runtime_error("item 42");
                                            }),
                     std::runtime_error);
    }
}
