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

TRandom& randomGenerator() {
    static TRandom generator;
    return generator;
}

} // namespace tessel
