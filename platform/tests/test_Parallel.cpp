#include "platform/Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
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

// Every piece runs once, after the step before it in its band and after the same step of
// the band to its left; a throwing piece neither hangs the bands waiting on it nor gets lost.
TEST(Parallel, WavefrontRunsEachPieceAfterItsLeftAndUpperNeighbours) {
    struct Case {
        size_t bands, steps;
        unsigned workers;
    };
    const Case cases[] = {{0, 5, 8}, {1, 7, 8}, {9, 1, 3}, {13, 11, 1}, {13, 11, 2}, {13, 11, 3}, {40, 6, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.bands << " bands of " << c.steps << " steps, " << c.workers << " workers");
        const WorkerCap cap(c.workers);
        std::vector<std::atomic<int>> runs(c.bands * c.steps);
        std::atomic<int> outOfOrder{0};
        const auto finished = [&](size_t band, size_t step) {
            return runs[band * c.steps + step].load() == 1;
        };
        tessel::parallelWavefront(c.bands, c.steps, [&](size_t band, size_t step) {
            // Even bands are slow, so a band not held back would overtake the one before it.
            if (band % 2 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
            if ((band > 0 && !finished(band - 1, step)) || (step > 0 && !finished(band, step - 1)))
                ++outOfOrder;
            ++runs[band * c.steps + step];
        });
        for (size_t i = 0; i < runs.size(); ++i)
            ASSERT_EQ(runs[i], 1) << "piece " << i;
        EXPECT_EQ(outOfOrder, 0);
    }
    for (unsigned workers : {1u, 2u, 8u}) {
        const WorkerCap cap(workers);
        EXPECT_THROW(tessel::parallelWavefront(6, 4,
                                               [](size_t band, size_t step) {
                                                   if (band == 2 && step == 1)
                                                       throw std::runtime_error("piece");
                                               }),
                     std::runtime_error);
    }
}
