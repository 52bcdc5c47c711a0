// The program's one seedable random generator. Results must not depend on the
// standard library, so the mapping to integers and reals is our own.
#pragma once

#include <cstddef>
#include <cstdint>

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
    // Out[i] = V[i] mod n for i < Count (int32_t for n up to 2^31, int64_t for any).
    template <class T> void remainders(const uint64_t* V, T* Out, size_t Count) const;

private:
    uint64_t d_ = 0, magic_ = 0, limit_ = 0;
    int shift_ = 0;
    bool power_ = false, add_ = false;
};

// The 64-bit Mersenne Twister (the sequence std::mt19937_64 gives for a seed), its state
// twisted a whole block at a time in vector lanes and tempered into a block of outputs.
class TMersenne64 {
public:
    static constexpr size_t kStateWords = 312;

    explicit TMersenne64(uint64_t seed = 5489u) { this->seed(seed); }
    void seed(uint64_t seed);
    uint64_t operator()() {
        if (next_ == kStateWords) refill();
        return out_[next_++];
    }
    // The outputs not taken yet of the current block (refilled first when it is used up);
    // Take(n) then counts n of them as drawn.
    const uint64_t* Block(size_t& Count) {
        if (next_ == kStateWords) refill();
        Count = kStateWords - next_;
        return out_ + next_;
    }
    void Take(size_t n) { next_ += n; }

private:
    void refill();

    uint64_t state_[kStateWords];
    uint64_t out_[kStateWords];
    size_t next_ = kStateWords;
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
    // Count numbers below Bound.n() into Out (int32_t for n up to 2^31, int64_t for any):
    // the numbers, in order, that Count calls of nextInt(Bound) give.
    template <class T> void fillInts(const TIntBound& Bound, T* Out, size_t Count);
    // Uniform real in [0, 1) with 53 random bits.
    double nextReal() { return double(engine_() >> 11) * 0x1.0p-53; }

private:
    TMersenne64 engine_;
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
