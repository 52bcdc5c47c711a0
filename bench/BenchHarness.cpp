/*
 * Runs benchmarks of two sides under equal thread counts and checks that their outputs agree.
 * bothThreadCounts registers a setup step that sets our workers and, through a hook, the peer's
 * threads before a run. The result of compareBytes then goes to checkSameWork, which fails the run
 * beyond the allowed difference, or to differentWork, which only reports it.
 */
#include "bench/BenchHarness.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include "platform/Parallel.h"

namespace tessel::bench {

namespace {

// Null by constant initialisation, so a hook set while another file's globals are initialised is
// not overwritten.
void (*peerThreadHook)(int) = nullptr;

void applyThreads(const benchmark::State& state) {
    const int threads = int(state.range(0));
    setParallelWorkers(threads == 1 ? 1 : 0);
    if (peerThreadHook) peerThreadHook(threads);
}

} // namespace

void bothThreadCounts(benchmark::internal::Benchmark* side) {
    side->Unit(benchmark::kMillisecond)->ArgName("threads")->Arg(1)->Arg(kAllCores)->Setup(applyThreads);
}

void setPeerThreadHook(void (*hook)(int)) {
    peerThreadHook = hook;
}

TSameWork compareBytes(const uint8_t* ours, const uint8_t* peer, size_t count) {
    TSameWork difference;
    double squares = 0;
    for (size_t i = 0; i < count; ++i) {
        const int d = std::abs(int(ours[i]) - int(peer[i]));
        difference.maxDiff = std::max(difference.maxDiff, d);
        squares += double(d) * d;
    }
    // Equal or empty outputs give infinity, which passes any finite limit. One byte off by 5 among
    // 100 gives about 54.2 dB.
    difference.psnr = squares == 0 ? std::numeric_limits<double>::infinity()
                                   : 10 * std::log10(255.0 * 255.0 * double(count) / squares);
    return difference;
}

void checkSameWork(benchmark::State& state, bool sameSize, const TSameWork& difference,
                   const TAllowed& allowed) {
    if (state.error_occurred()) return; // the first failure stands
    if (!sameSize) {
        state.SkipWithError("the two sides' outputs differ in size");
        return;
    }
    state.counters["max_diff"] = difference.maxDiff;
    state.counters["psnr"] = difference.psnr;
    if (difference.maxDiff > allowed.maxDiff || difference.psnr < allowed.minPsnr) {
        char message[160];
        std::snprintf(message, sizeof message,
                      "the two sides' outputs differ more than allowed: max_diff=%d (allowed %d) psnr=%.1f "
                      "(allowed %.1f)",
                      difference.maxDiff, allowed.maxDiff, difference.psnr, allowed.minPsnr);
        state.SkipWithError(message);
    }
}

void differentWork(benchmark::State& state, const TSameWork& difference) {
    state.counters["max_diff"] = difference.maxDiff;
    state.counters["psnr"] = difference.psnr;
    state.SetLabel(kDifferentWork);
}

// Gives 0 where the file cannot be read.
double loadNow() {
    std::ifstream file("/proc/loadavg");
    double one = 0;
    file >> one;
    return one;
}

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

} // namespace tessel::bench
