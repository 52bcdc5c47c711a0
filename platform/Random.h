// The program's one seedable random generator. Results must not depend on the
// standard library, so the mapping to integers and reals is our own.
#pragma once

#include <cstdint>
#include <random>

namespace tessel {

class TRandom {
public:
    explicit TRandom(uint64_t seed = 5489u) : engine_(seed) {}
    void seed(uint64_t seed) { engine_.seed(seed); }

    // Uniform integer in [0, n); 0 when n <= 0. Unbiased (rejection sampling).
    int64_t nextInt(int64_t n);
    // Uniform real in [0, 1) with 53 random bits.
    double nextReal() { return double(engine_() >> 11) * 0x1.0p-53; }

private:
    std::mt19937_64 engine_;
};

// The generator shared by the engine; tests fix it with randomGenerator().seed(N).
TRandom& randomGenerator();

} // namespace tessel
