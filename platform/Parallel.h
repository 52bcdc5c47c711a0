// Independent jobs spread over a few threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

namespace tessel {

namespace detail {
inline std::atomic<unsigned>& parallelWorkerLimit() {
    static std::atomic<unsigned> limit{0};
    return limit;
}

// The processor count, asked once: the library reads it from the system's files on
// every call.
inline unsigned processorCount() {
    static const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    return processors;
}

// Runs Run(Context, 0) .. Run(Context, Count - 1) on the caller's thread and up to
// Threads - 1 threads of the kept worker pool; see parallelFor.
void runParallel(size_t Count, unsigned Threads, void (*Run)(void*, size_t), void* Context);
} // namespace detail

// Caps the threads parallelFor uses (0: no cap, every processor). Results never depend
// on it; benchmarks and tests set it to compare one thread with many.
inline void setParallelWorkers(unsigned Count) {
    detail::parallelWorkerLimit() = Count;
}

// Caps the threads for as long as it lives, then lifts the cap (for tests and benchmarks
// that compare thread counts, whether they pass or fail).
class TParallelWorkersCap {
public:
    explicit TParallelWorkersCap(unsigned Count) { setParallelWorkers(Count); }
    ~TParallelWorkersCap() { setParallelWorkers(0); }
    TParallelWorkersCap(const TParallelWorkersCap&) = delete;
    TParallelWorkersCap& operator=(const TParallelWorkersCap&) = delete;
};

// The most threads parallelFor uses: the cap if one is set, else the processor count;
// at least 1.
inline unsigned parallelWorkers() {
    const unsigned limit = detail::parallelWorkerLimit();
    return limit ? limit : detail::processorCount();
}

// Runs Job(0) .. Job(Count - 1), each once, on up to parallelWorkers() threads (the
// caller's among them) and returns when all are done. The other threads come from a pool
// started on first use and kept, so a call costs microseconds, not thread starts; a call
// made from inside a job is served the same way and always progresses, because its
// caller works on it. Jobs start in the order of their index; they must not depend on
// the order in which they finish. The first exception a job throws is rethrown here,
// after the others have stopped taking jobs.
template <class F> void parallelFor(size_t Count, F&& Job) {
    const size_t threads = std::min<size_t>(parallelWorkers(), Count);
    if (threads <= 1) {
        for (size_t i = 0; i < Count; ++i)
            Job(i);
        return;
    }
    auto* job = std::addressof(Job);
    detail::runParallel(
        Count, unsigned(threads),
        [](void* context, size_t i) { (**static_cast<decltype(job)*>(context))(i); }, &job);
}

// Runs Job(Begin, End) over consecutive strips that together cover [0, Count) once,
// each at least MinStrip long (but the last), spread over parallelWorkers() threads. For
// loops whose items are independent: the result is the same however the strips fall.
template <class F> void parallelStrips(size_t Count, size_t MinStrip, F&& Job) {
    if (Count == 0) return;
    const size_t most = std::max<size_t>(1, Count / std::max<size_t>(1, MinStrip));
    const size_t strips = std::min<size_t>(most, size_t(parallelWorkers()) * 4);
    if (strips == 1) {
        Job(size_t(0), Count);
        return;
    }
    parallelFor(strips, [&](size_t s) { Job(Count * s / strips, Count * (s + 1) / strips); });
}

// Runs Job(Band, Step) for every band in [0, Bands) and step in [0, Steps): the steps of a
// band in order, one thread per band at a time, and step S of a band only once step S of
// the band before it has finished. For wavefronts, where each piece of work needs its
// left neighbour to have come as far. Bands start in order, so the band waited for is
// always running or done. An exception ends its band's waits and is rethrown as
// parallelFor rethrows.
template <class F> void parallelWavefront(size_t Bands, size_t Steps, F&& Job) {
    std::vector<std::atomic<size_t>> done(Bands);
    parallelFor(Bands, [&](size_t band) {
        try {
            for (size_t step = 0; step < Steps; ++step) {
                if (band > 0)
                    for (size_t seen; (seen = done[band - 1].load(std::memory_order_acquire)) <= step;)
                        done[band - 1].wait(seen, std::memory_order_acquire);
                Job(band, step);
                done[band].store(step + 1, std::memory_order_release);
                done[band].notify_all();
            }
        } catch (...) {
            done[band].store(Steps, std::memory_order_release);
            done[band].notify_all();
            throw;
        }
    });
}

} // namespace tessel
