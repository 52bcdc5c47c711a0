// What every benchmark shares: registration of each side with one thread and with all
// cores, the thread count a run asks for, the load average each run saw, and the check
// that both sides of a comparison did the same work. bench_main.cpp runs the sides'
// repetitions interleaved and turns them into one line per comparison (median of the
// repetitions after the warm-up one, their spread, the load, counters).
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessel::bench {

// The thread argument of the all-cores runs (the one-thread runs pass 1).
inline constexpr int kAllCores = 0;

// Registers a side (named "NAME/ours", "NAME/peer" or "NAME/floor") twice, with one thread
// and with every core, in milliseconds; before each run the thread count is applied to
// our parallel loops and, through the hook below, to the peer's library.
void bothThreadCounts(benchmark::internal::Benchmark* side);

// Called with 1 or kAllCores before each run, so a peer library follows the same count.
void setPeerThreadHook(void (*hook)(int threads));

// The system's one-minute load average now.
double loadNow();

// A side run as it is, then given the counter "load": the one-minute load average at the
// end of the repetition.
template <void (*Side)(benchmark::State&)> void withLoad(benchmark::State& state) {
    Side(state);
    state.counters["load"] = loadNow();
}

// How far apart two outputs of the same job are: the largest byte difference and the
// peak signal-to-noise ratio in dB (infinite when equal).
struct TSameWork {
    int maxDiff = 0;
    double psnr = 0;
};
TSameWork compareBytes(const uint8_t* ours, const uint8_t* peer, size_t count);

// What a comparison allows between its sides' outputs: the largest byte difference, and
// the lowest PSNR. Each bench states the bound its two sides meet when they do the same
// work by the same method.
struct TAllowed {
    int maxDiff = 0;
    double minPsnr = 0;
};

// Records max_diff and psnr on the run and fails it (the summary and bench/run report the
// failure) when the outputs differ in size or by more than allowed.
void checkSameWork(benchmark::State& state, bool sameSize, const TSameWork& difference,
                   const TAllowed& allowed);

// Marks a peer whose job is like ours but not the same (another kernel, other sample
// places): its line says "different work" and its ratio counts toward no goal. The
// differences are still recorded as max_diff and psnr.
void differentWork(benchmark::State& state, const TSameWork& difference);

// The label differentWork gives a run.
inline constexpr const char* kDifferentWork = "different work";

// The system's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
std::string loadAverage();

} // namespace tessel::bench

// A side timed by the wall clock (its threads' work included), or by the times the
// benchmark itself reports through SetIterationTime.
#define TESSEL_BENCH(function, name)                                                                         \
    BENCHMARK(tessel::bench::withLoad<function>)                                                             \
        ->Name(name)                                                                                         \
        ->Apply(tessel::bench::bothThreadCounts)                                                             \
        ->UseRealTime()
#define TESSEL_BENCH_MANUAL_TIME(function, name)                                                             \
    BENCHMARK(tessel::bench::withLoad<function>)                                                             \
        ->Name(name)                                                                                         \
        ->Apply(tessel::bench::bothThreadCounts)                                                             \
        ->UseManualTime()
