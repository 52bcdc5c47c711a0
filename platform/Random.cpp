#include "platform/Random.h"

#include <algorithm>

namespace tessel {

namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Built for AVX2 and for the x86-64 baseline, the copy the processor supports chosen at
// load; both give the same words.
#define TESSEL_TWIST_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TESSEL_TWIST_CLONES
#endif

constexpr size_t kN = TMersenne64::kStateWords, kM = 156;
constexpr uint64_t kMatrix = 0xB5026F5AA96619E9ull;
constexpr uint64_t kUpper = ~uint64_t(0) << 31, kLower = ~kUpper;

inline uint64_t twistWord(uint64_t Here, uint64_t Next, uint64_t Far) {
    const uint64_t y = (Here & kUpper) | (Next & kLower);
    return Far ^ (y >> 1) ^ ((0 - (y & 1)) & kMatrix);
}

// The next state from State, tempered into Out. Each loop reads only words it has not
// written yet or wrote at least 156 words before, so the lanes take them in any order.
TESSEL_TWIST_CLONES void twistAndTemper(uint64_t* __restrict State, uint64_t* __restrict Out) {
    for (size_t i = 0; i < kN - kM; ++i)
        State[i] = twistWord(State[i], State[i + 1], State[i + kM]);
    for (size_t i = kN - kM; i < kN - 1; ++i)
        State[i] = twistWord(State[i], State[i + 1], State[i + kM - kN]);
    State[kN - 1] = twistWord(State[kN - 1], State[0], State[kM - 1]);
    for (size_t i = 0; i < kN; ++i) {
        uint64_t z = State[i];
        z ^= (z >> 29) & 0x5555555555555555ull;
        z ^= (z << 17) & 0x71D67FFFEDA60000ull;
        z ^= (z << 37) & 0xFFF7EEE000000000ull;
        Out[i] = z ^ (z >> 43);
    }
}

} // namespace

void TMersenne64::seed(uint64_t seed) {
    state_[0] = seed;
    for (size_t i = 1; i < kN; ++i)
        state_[i] = 6364136223846793005ull * (state_[i - 1] ^ (state_[i - 1] >> 62)) + i;
    next_ = kN;
}

void TMersenne64::refill() {
    twistAndTemper(state_, out_);
    next_ = 0;
}

template <class T> void TRandom::fillInts(const TIntBound& Bound, T* Out, size_t Count) {
    if (Bound.n() <= 0) {
        std::fill_n(Out, Count, 0);
        return;
    }
    const uint64_t limit = Bound.limit();
    while (Count > 0) {
        size_t ready = 0;
        const uint64_t* block = engine_.Block(ready);
        const size_t n = std::min(ready, Count);
        bool rejected = false;
        for (size_t i = 0; i < n; ++i)
            rejected |= block[i] >= limit;
        if (!rejected) {
            Bound.remainders(block, Out, n);
            engine_.Take(n);
            Out += n;
            Count -= n;
            continue;
        }
        // A value at or above the limit is drawn again: the values before it are kept and
        // the next one is taken in its place.
        size_t used = 0, written = 0;
        while (written < n && used < ready) {
            const uint64_t v = block[used++];
            if (v >= limit) continue;
            Out[written++] = T(Bound.remainder(v));
        }
        engine_.Take(used);
        Out += written;
        Count -= written;
    }
}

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

template <class T> void TIntBound::remainders(const uint64_t* V, T* Out, size_t Count) const {
    for (size_t i = 0; i < Count; ++i)
        Out[i] = T(remainder(V[i]));
}

template void TIntBound::remainders(const uint64_t*, int32_t*, size_t) const;
template void TIntBound::remainders(const uint64_t*, int64_t*, size_t) const;
template void TRandom::fillInts(const TIntBound&, int32_t*, size_t);
template void TRandom::fillInts(const TIntBound&, int64_t*, size_t);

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
