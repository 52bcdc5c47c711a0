// What every benchmark shares: registration of each side with one thread and with all
// cores, the thread count a run asks for, and the check that both sides of a comparison
// did the same work. bench_main.cpp's reporter turns the runs into one line per
// comparison (median of the repetitions after the warm-up one, their spread, counters).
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

// How far apart two outputs of the same job are: the largest byte difference and the
// peak signal-to-noise ratio in dB (infinite when equal).
struct TSameWork {
    int maxDiff = 0;
    double psnr = 0;
};
TSameWork compareBytes(const uint8_t* ours, const uint8_t* peer, size_t count);

// What a comparison allows between its sides' outputs: the largest byte difference, and
// the lowest PSNR (for jobs whose sides round a few edge pixels their own way).
struct TAllowed {
    int maxDiff = 0;
    double minPsnr = 0;
};

// Records max_diff and psnr on the run and fails it (the summary and bench/run report the
// failure) when the outputs differ in size or by more than allowed.
void checkSameWork(benchmark::State& state, bool sameSize, const TSameWork& difference,
                   const TAllowed& allowed);

// The system's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
std::string loadAverage();

} // namespace tessel::bench

#define TESSEL_BENCH(function, name) BENCHMARK(function)->Name(name)->Apply(tessel::bench::bothThreadCounts)
