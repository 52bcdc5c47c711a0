// Edge-preserving smoothing over full windows, 32 rows at a time in byte lanes: the
// selected neighbours within the threshold counted in bytes and summed in 16-bit lanes
// (at most 81 × 255), the means rounded per lane in single precision, which is exact
// for these sums and counts.
#include "imaging/dabElement_smooth.h"

#include "imaging/Lanes.h"

#include <algorithm>
#include <cstring>

namespace tessel::detail {

namespace {

// The mean of sum / count per lane, rounded half to even, for lanes of 32-bit sums below
// 2^24 and counts from 1 to 2^16 (see roundQuotientLanes); lanes whose count is 0 give
// anything.
[[gnu::always_inline]] inline void roundMeans(TInts8& sum, const TInts8& count) {
    const TFloats8 q =
        __builtin_convertvector(sum, TFloats8) / __builtin_convertvector(count, TFloats8) + 8388608.0f;
    std::memcpy(&sum, &q, sizeof sum);
    sum -= 0x4B000000;
}

} // namespace

TESSEL_LANE_CLONES
void smoothFullWindows(const TSmoothColumns& Columns, int G, int Threshold, int Begin, int End,
                       uint8_t* const Out[3]) {
    const int n = 2 * G + 1;
    const bool none = Threshold < 0;
    const uint8_t limit = uint8_t(std::clamp(Threshold, 0, 255));
    for (int j0 = Begin; j0 < End; j0 += 32) {
        const int j = std::min(j0, End - 32); // the last block again where End − Begin is not a multiple
        TBytes32 centre[3], centreMask;
        for (int c = 0; c < 3; ++c)
            loadLanes(centre[c], Columns.Plane[c][G] + j);
        loadLanes(centreMask, Columns.Mask[G] + j);
        const TBytes32 zero = {};
        const TBytes32 selected = none ? zero : TBytes32(centreMask != 0);
        TBytes32 count = {};
        TWords16 even[3] = {}, odd[3] = {};
        for (int ci = 0; ci < n; ++ci)
            for (int k = j - G; k <= j + G; ++k) {
                TBytes32 m;
                loadLanes(m, Columns.Mask[ci] + k);
                TBytes32 near = selected & TBytes32(m != 0);
                TBytes32 q[3];
#pragma GCC unroll 3
                for (int c = 0; c < 3; ++c) {
                    loadLanes(q[c], Columns.Plane[c][ci] + k);
                    const TBytes32 hi = q[c] > centre[c] ? q[c] : centre[c];
                    const TBytes32 lo = q[c] > centre[c] ? centre[c] : q[c];
                    near &= TBytes32(TBytes32(hi - lo) <= limit);
                }
                count -= near; // near is 0 or 0xFF
#pragma GCC unroll 3
                for (int c = 0; c < 3; ++c) {
                    const TWords16 w = TWords16(q[c] & near);
                    even[c] += w & 0xFF;
                    odd[c] += w >> 8;
                }
            }
        const TWords16 counts = TWords16(count);
        TInts8 countEven[2], countOdd[2];
        widenWords(counts & 0xFF, countEven[0], countEven[1]);
        widenWords(counts >> 8, countOdd[0], countOdd[1]);
        for (int c = 0; c < 3; ++c) {
            TInts8 e0, e1, o0, o1;
            widenWords(even[c], e0, e1);
            widenWords(odd[c], o0, o1);
            roundMeans(e0, countEven[0]);
            roundMeans(e1, countEven[1]);
            roundMeans(o0, countOdd[0]);
            roundMeans(o1, countOdd[1]);
            uint8_t means[32];
            storeEvenOdd(means, e0, e1, o0, o1);
            TBytes32 mean;
            loadLanes(mean, means);
            storeLanes(Out[c] + (j - Begin), TBytes32(count == 0 ? centre[c] : mean));
        }
    }
}

} // namespace tessel::detail
