#include "platform/Random.h"

namespace tessel {

int64_t TRandom::nextInt(int64_t n) {
    if (n <= 0) return 0;
    const uint64_t range = uint64_t(n);
    const uint64_t limit = UINT64_MAX - UINT64_MAX % range; // largest multiple of range
    uint64_t v;
    do {
        v = engine_();
    } while (v >= limit);
    return int64_t(v % range);
}

TIntBound::TIntBound(int64_t n) {
    if (n <= 0) return;
    d_ = uint64_t(n);
    limit_ = UINT64_MAX - UINT64_MAX % d_;
    const int floorLog = 63 - __builtin_clzll(d_);
    shift_ = floorLog;
    if ((d_ & (d_ - 1)) == 0) {
        power_ = true;
        return;
    }
    // The reciprocal rounded up at 64 + floorLog bits; where that rounding is too coarse
    // one more bit is kept and the quotient finished with an add-and-halve step.
    const unsigned __int128 numerator = (unsigned __int128)1 << (64 + floorLog);
    uint64_t proposed = uint64_t(numerator / d_);
    const uint64_t rest = uint64_t(numerator % d_);
    const uint64_t e = d_ - rest;
    if (e < (uint64_t(1) << floorLog)) {
        add_ = false;
    } else {
        proposed += proposed;
        const uint64_t twiceRest = rest + rest;
        if (twiceRest >= d_ || twiceRest < rest) proposed += 1;
        add_ = true;
    }
    magic_ = proposed + 1;
}

namespace {
thread_local TRandom* scopedGenerator = nullptr;
} // namespace

TRandom& randomGenerator() {
    static TRandom generator;
    return scopedGenerator ? *scopedGenerator : generator;
}

TRandomScope::TRandomScope(TRandom& Generator) : FPrevious(scopedGenerator) {
    scopedGenerator = &Generator;
}

TRandomScope::~TRandomScope() {
    scopedGenerator = FPrevious;
}

} // namespace tessel
