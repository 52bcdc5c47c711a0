// What a parallel loop costs beyond its jobs: empty jobs spread over the kept threads,
// calls one after another (threads still awake) and calls on a pool gone to sleep.
// Our timings only; us_per_call is the cost of one call in microseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "bench/BenchHarness.h"
#include "platform/Parallel.h"

namespace {

void emptyCall(size_t Jobs) {
    tessel::parallelFor(Jobs, [](size_t i) { benchmark::DoNotOptimize(i); });
}

void recordPerCall(benchmark::State& state, double calls) {
    state.counters["us_per_call"] =
        benchmark::Counter(calls * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Calls made back to back, as a filter's passes follow one another.
template <size_t Jobs> void backToBack(benchmark::State& state) {
    constexpr int calls = 1000;
    emptyCall(Jobs);
    for (auto _ : state)
        for (int c = 0; c < calls; ++c)
            emptyCall(Jobs);
    recordPerCall(state, double(state.iterations()) * calls);
}

// Each call after a pause long enough for the threads to fall asleep, as when a user
// action starts a filter; only the calls are timed.
template <size_t Jobs> void afterAPause(benchmark::State& state) {
    constexpr int calls = 50;
    for (auto _ : state) {
        double seconds = 0;
        for (int c = 0; c < calls; ++c) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const auto start = std::chrono::steady_clock::now();
            emptyCall(Jobs);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        state.SetIterationTime(seconds);
    }
    recordPerCall(state, double(state.iterations()) * calls);
}

} // namespace

TESSEL_BENCH(backToBack<8>, "parallel_for_empty_8_jobs/ours");
TESSEL_BENCH(backToBack<64>, "parallel_for_empty_64_jobs/ours");
// A fixed count: the pauses, not timed, would otherwise make the run last minutes.
TESSEL_BENCH_MANUAL_TIME(afterAPause<8>, "parallel_for_empty_8_jobs_idle_pool/ours")->Iterations(4);
TESSEL_BENCH_MANUAL_TIME(afterAPause<64>, "parallel_for_empty_64_jobs_idle_pool/ours")->Iterations(4);
