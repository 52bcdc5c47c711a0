#include "platform/Parallel.h"

#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Every item of [0, Count) seen once by parallelFor on the current worker cap.
bool eachItemOnce(size_t count) {
    std::vector<std::atomic<int>> seen(count);
    tessel::parallelFor(count, [&](size_t i) { ++seen[i]; });
    return std::all_of(seen.begin(), seen.end(), [](const std::atomic<int>& n) { return n == 1; });
}

// Runs Body in a forked child, which then leaves through exit() (static destructors and
// all); returns its exit code, or -1 if it did not exit normally.
int inChild(const std::function<bool()>& Body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) std::exit(Body() ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
        const tessel::TParallelWorkersCap cap(c.workers);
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
    const tessel::TParallelWorkersCap cap(1);
    EXPECT_EQ(tessel::parallelWorkers(), 1u);
    const std::thread::id caller = std::this_thread::get_id();
    tessel::parallelFor(50, [&](size_t) { EXPECT_EQ(std::this_thread::get_id(), caller); });
    tessel::setParallelWorkers(0);
    EXPECT_GE(tessel::parallelWorkers(), 1u);
}

TEST(Parallel, AJobsExceptionReachesTheCaller) {
    for (unsigned workers : {1u, 2u, 8u}) {
        const tessel::TParallelWorkersCap cap(workers);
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
        const tessel::TParallelWorkersCap cap(c.workers);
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
        const tessel::TParallelWorkersCap cap(workers);
        EXPECT_THROW(tessel::parallelWavefront(6, 4,
                                               [](size_t band, size_t step) {
                                                   if (band == 2 && step == 1)
                                                       throw std::runtime_error("piece");
                                               }),
                     std::runtime_error);
    }
}

// A call made from inside a job (a wavefront inside a parallelFor job, a parallelFor inside
// a wavefront piece) is worked on by its own caller, so it finishes however busy the
// threads are, with every piece once and in its order.
TEST(Parallel, CallsFromInsideJobsFinishWithEveryPieceOnceAndInOrder) {
    constexpr size_t outer = 6, bands = 5, steps = 4, inner = 7;
    for (unsigned workers : {2u, 3u, 8u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        const tessel::TParallelWorkersCap cap(workers);
        std::vector<std::atomic<int>> pieces(outer * bands * steps);
        std::atomic<int> outOfOrder{0};
        tessel::parallelFor(outer, [&](size_t o) {
            const auto piece = [&](size_t band, size_t step) -> std::atomic<int>& {
                return pieces[(o * bands + band) * steps + step];
            };
            tessel::parallelWavefront(bands, steps, [&](size_t band, size_t step) {
                if (band % 2 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
                if ((band > 0 && piece(band - 1, step) != 1) || (step > 0 && piece(band, step - 1) != 1))
                    ++outOfOrder;
                ++piece(band, step);
            });
        });
        EXPECT_EQ(outOfOrder, 0);
        for (size_t i = 0; i < pieces.size(); ++i)
            ASSERT_EQ(pieces[i], 1) << "piece " << i;

        std::vector<std::atomic<int>> items(bands * steps * inner);
        tessel::parallelWavefront(bands, steps, [&](size_t band, size_t step) {
            tessel::parallelFor(inner, [&](size_t i) {
                tessel::parallelStrips(3, 1, [&](size_t begin, size_t end) {
                    if (begin == 0) ++items[(band * steps + step) * inner + i];
                    EXPECT_LE(end, 3u);
                });
            });
        });
        for (size_t i = 0; i < items.size(); ++i)
            ASSERT_EQ(items[i], 1) << "item " << i;
    }
}

// Threads of the program calling at once share the kept threads without mixing up
// their jobs.
TEST(Parallel, CallersOnSeveralThreadsAtOnceEachGetTheirOwnJobsDone) {
    for (unsigned workers : {2u, 8u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        const tessel::TParallelWorkersCap cap(workers);
        std::atomic<int> wrong{0};
        std::vector<std::thread> callers;
        for (size_t t = 0; t < 4; ++t)
            callers.emplace_back([&, t] {
                for (size_t round = 0; round < 200; ++round)
                    if (!eachItemOnce(1 + (t * 37 + round) % 90)) ++wrong;
            });
        for (std::thread& caller : callers)
            caller.join();
        EXPECT_EQ(wrong, 0);
    }
}

// When a job throws, the call returns only after the jobs already running have ended,
// and no job starts after it.
TEST(Parallel, AfterAFailedCallNoJobIsRunningOrStartsLater) {
    for (unsigned workers : {2u, 3u, 8u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        const tessel::TParallelWorkersCap cap(workers);
        std::atomic<int> running{0}, started{0};
        try {
            tessel::parallelFor(200, [&](size_t i) {
                ++started;
                ++running;
                std::this_thread::sleep_for(std::chrono::microseconds(i == 3 ? 100 : 500));
                --running;
                if (i == 3) throw std::runtime_error("job 3");
            });
            ADD_FAILURE() << "the job's exception was lost";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "job 3");
        }
        EXPECT_EQ(running, 0);
        const int startedAtReturn = started;
        EXPECT_LT(startedAtReturn, 200);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(started, startedAtReturn);
    }
}

// A forked child, whose parent's threads are gone, still gets its calls done, starts its
// own threads, and leaves through exit() without hanging on threads it never had.
TEST(Parallel, AForkedChildCallsAndExitsCleanly) {
    const tessel::TParallelWorkersCap cap(8);
    ASSERT_TRUE(eachItemOnce(100)); // the parent's threads are running
    EXPECT_EQ(inChild([] { return eachItemOnce(100) && eachItemOnce(3); }), 0);
}

// With no thread to be had (a process where the system refuses them), the caller alone
// does every job.
TEST(Parallel, WhenNoThreadCanStartTheCallerDoesTheWork) {
    EXPECT_EQ(tessel::support::runChild({"parallel-without-threads"}).exitCode, 0);
}
