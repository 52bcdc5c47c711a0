// Independent jobs spread over a few threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tessel {

namespace detail {
inline std::atomic<unsigned>& parallelWorkerLimit() {
    static std::atomic<unsigned> limit{0};
    return limit;
}
} // namespace detail

// Caps the threads parallelFor uses (0: no cap, every processor). Results never depend
// on it; benchmarks and tests set it to compare one thread with many.
inline void setParallelWorkers(unsigned Count) {
    detail::parallelWorkerLimit() = Count;
}

// The most threads parallelFor uses: the cap if one is set, else the processor count;
// at least 1.
inline unsigned parallelWorkers() {
    const unsigned limit = detail::parallelWorkerLimit();
    if (limit) return limit;
    // Asked once: the library reads it from the system's files on every call.
    static const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    return processors;
}

// Runs Job(0) .. Job(Count - 1), each once, on up to parallelWorkers() threads (the
// caller's among them) and returns when all are done. Jobs start in the order of their
// index; they must not depend on the order in which they finish. The first exception a job throws is rethrown
// here, after the others have stopped taking jobs.
template <class F> void parallelFor(size_t Count, F&& Job) {
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorLock;
    const auto work = [&] {
        for (size_t i; !failed.load() && (i = next.fetch_add(1)) < Count;) {
            try {
                Job(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(errorLock);
                if (!error) error = std::current_exception();
                failed = true;
            }
        }
    };
    const size_t helpers = std::min<size_t>(parallelWorkers(), Count) - (Count > 0 ? 1 : 0);
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    try {
        for (size_t t = 0; t < helpers; ++t)
            threads.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones started and this one do the work.
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
    if (error) std::rethrow_exception(error);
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
