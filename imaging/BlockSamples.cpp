/*
 * Averages eight chosen samples of each 4 × 4 block, eight blocks at a time in 16-bit lanes, then
 * the up to seven left over singly with the same integer sum, so both loops give identical means.
 */
#include "imaging/BlockSamples.h"

#include "imaging/Lanes.h"

namespace tessel {

TESSEL_LANE_CLONES void QuarterBlockMeans(const uint8_t* First, const uint8_t* Second, const uint8_t* Last,
                                          size_t Blocks, uint8_t* Means) {
    using detail::TBytes32;
    using detail::TWords16;
    // Eight blocks a step: the rows each column contributes, widened to words and summed,
    // then each block's four words added by two pair swaps.
    const TWords16 corners = {0xFFFF, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF,
                              0xFFFF, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF};
    // Second also drops row 1, leaving 3 + 3 + 2 = 8 samples a block, which makes the shift by 3
    // the division.
    const TWords16 ends = {0xFFFF, 0, 0, 0xFFFF, 0xFFFF, 0, 0, 0xFFFF,
                           0xFFFF, 0, 0, 0xFFFF, 0xFFFF, 0, 0, 0xFFFF};
    size_t b = 0;
    // Eight blocks are exactly the 32 bytes each load reads, so this bound keeps loads inside the
    // columns.
    for (; b + 8 <= Blocks; b += 8) {
        TBytes32 f, s, l;
        detail::loadLanes(f, First + 4 * b);
        detail::loadLanes(s, Second + 4 * b);
        detail::loadLanes(l, Last + 4 * b);
        TWords16 fLo, fHi, sLo, sHi, lLo, lHi;
        detail::widenBytes(f, fLo, fHi);
        detail::widenBytes(s, sLo, sHi);
        detail::widenBytes(l, lLo, lHi);
        TWords16 lo = ((fLo + lLo) & corners) + (sLo & ends);
        TWords16 hi = ((fHi + lHi) & corners) + (sHi & ends);
        lo += __builtin_shufflevector(lo, lo, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
        hi += __builtin_shufflevector(hi, hi, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
        lo += __builtin_shufflevector(lo, lo, 2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
        hi += __builtin_shufflevector(hi, hi, 2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
        // All four lanes of a block now hold its total, so its first is taken; the last eight
        // indices are filler.
        const TWords16 sums =
            __builtin_shufflevector(lo, hi, 0, 4, 8, 12, 16, 20, 24, 28, 0, 0, 0, 0, 0, 0, 0, 0);
        // A sum is at most 8 × 255 = 2040, giving 255; remainders are dropped, so 15 gives 1.
        for (int k = 0; k < 8; ++k)
            Means[b + size_t(k)] = uint8_t(sums[k] >> 3);
    }
    for (; b < Blocks; ++b) {
        const uint8_t *f = First + 4 * b, *s = Second + 4 * b, *l = Last + 4 * b;
        Means[b] = uint8_t((f[0] + f[3] + l[0] + l[3] + f[1] + s[0] + l[1] + s[3]) >> 3);
    }
}

} // namespace tessel
