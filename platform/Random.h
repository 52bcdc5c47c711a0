// The program's one seedable random generator. Results must not depend on the
// standard library, so the mapping to integers and reals is our own.
#pragma once

#include <cstdint>
#include <random>

namespace tessel {

// A bound n for many draws of TRandom::nextInt: the remainder of a 64-bit value by n
// through a multiplication by n's reciprocal instead of a division (exact for every value
// and every n ≥ 1), and the rejection limit nextInt uses.
class TIntBound {
public:
    explicit TIntBound(int64_t n);

    int64_t n() const { return int64_t(d_); }
    // The largest multiple of n that fits 64 bits: values at or above it are drawn again.
    uint64_t limit() const { return limit_; }
    // V mod n.
    uint64_t remainder(uint64_t V) const {
        uint64_t q;
        if (d_ == 0) return 0;
        if (power_) {
            q = V >> shift_;
        } else {
            const uint64_t high = uint64_t((unsigned __int128)V * magic_ >> 64);
            q = add_ ? (((V - high) >> 1) + high) >> shift_ : high >> shift_;
        }
        return V - q * d_;
    }

private:
    uint64_t d_ = 0, magic_ = 0, limit_ = 0;
    int shift_ = 0;
    bool power_ = false, add_ = false;
};

class TRandom {
public:
    explicit TRandom(uint64_t seed = 5489u) : engine_(seed) {}
    void seed(uint64_t seed) { engine_.seed(seed); }

    // Uniform integer in [0, n); 0 when n <= 0. Unbiased (rejection sampling).
    int64_t nextInt(int64_t n);
    // The same number as nextInt(Bound.n()), for loops that draw below one bound many times.
    int64_t nextInt(const TIntBound& Bound) {
        if (Bound.n() <= 0) return 0;
        uint64_t v;
        do {
            v = engine_();
        } while (v >= Bound.limit());
        return int64_t(Bound.remainder(v));
    }
    // Uniform real in [0, 1) with 53 random bits.
    double nextReal() { return double(engine_() >> 11) * 0x1.0p-53; }

private:
    std::mt19937_64 engine_;
};

// The generator the engine draws from: the one a TRandomScope gives the calling thread,
// else the one shared by the program; tests fix it with randomGenerator().seed(N).
TRandom& randomGenerator();

// While it lives, randomGenerator() gives the calling thread Generator: work that runs on
// several threads at once (the batch's files) draws each from its own sequence, the same
// whatever runs beside it. Loops that hand draws to other threads take the generator on
// the thread that starts them.
class TRandomScope {
public:
    explicit TRandomScope(TRandom& Generator);
    ~TRandomScope();
    TRandomScope(const TRandomScope&) = delete;
    TRandomScope& operator=(const TRandomScope&) = delete;

private:
    TRandom* FPrevious;
};

} // namespace tessel
