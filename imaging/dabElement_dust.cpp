// Sliding-window order statistic for dust removal. Small windows (up to 5 × 5) run a
// comparator network, fixed when the program is compiled, over 32 rows at a time; larger ones keep a 256-bin
// histogram per window with the picked value and the count of values below it, slid one row at a time down
// each column, the column starts slid one column at a time. Strips of columns run on all cores.
#include "imaging/dabElement_dust.h"

#include "imaging/Lanes.h"
#include "platform/Parallel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace tessel::detail {

namespace {

struct TWindowHistogram {
    std::array<int32_t, 256> Count{};
    int Pick = 0;  // the picked value
    int Below = 0; // values in the window below Pick

    void add(int v) {
        ++Count[size_t(v)];
        Below += v < Pick;
    }
    void remove(int v) {
        --Count[size_t(v)];
        Below -= v < Pick;
    }
    // Moves Pick to the smallest value with more than Rank values at or below it.
    void settle(int Rank) {
        while (Below > Rank)
            Below -= Count[size_t(--Pick)];
        while (Below + Count[size_t(Pick)] <= Rank)
            Below += Count[size_t(Pick++)];
    }
};

// Comparators (min to the first slot, max to the second) that leave the Rank-th
// smallest (from 0) of the values in slots 0..N − 1 (N ≤ 32) in slot Output, built when
// the program is compiled.
struct TSelectionNetwork {
    std::array<std::pair<uint8_t, uint8_t>, 256> Steps{};
    int Count = 0;
    int Output = 0;
};

// Batcher's odd-even merge sort over 32 wires with wires N..31 standing for 255, then
// cut to the comparators the output depends on. A comparator against a 255 wire either
// changes nothing or swaps the wires, so it only relabels where values live.
constexpr TSelectionNetwork selectionNetwork(int N, int Rank) {
    constexpr int kWires = 32;
    std::array<int, kWires> slot{};
    std::array<bool, kWires> constant{};
    for (int w = 0; w < kWires; ++w) {
        slot[size_t(w)] = w;
        constant[size_t(w)] = w >= N;
    }
    std::array<std::pair<int, int>, 512> steps{};
    int count = 0;
    for (int p = 1; p < kWires; p += p)
        for (int k = p; k > 0; k /= 2)
            for (int j = k % p; j + k < kWires; j += 2 * k)
                for (int i = 0; i < std::min(k, kWires - j - k); ++i) {
                    const size_t a = size_t(i + j), b = size_t(i + j + k);
                    if ((i + j) / (2 * p) != (i + j + k) / (2 * p) || constant[b]) continue;
                    if (constant[a]) {
                        std::swap(slot[a], slot[b]);
                        std::swap(constant[a], constant[b]);
                        continue;
                    }
                    steps[size_t(count++)] = {slot[a], slot[b]};
                }
    TSelectionNetwork network;
    network.Output = slot[size_t(Rank)];
    std::array<bool, kWires> needed{};
    needed[size_t(network.Output)] = true;
    std::array<std::pair<int, int>, 512> kept{};
    int keptCount = 0;
    for (int s = count - 1; s >= 0; --s) {
        const auto [lo, hi] = steps[size_t(s)];
        if (needed[size_t(lo)] || needed[size_t(hi)]) {
            needed[size_t(lo)] = needed[size_t(hi)] = true;
            kept[size_t(keptCount++)] = {lo, hi};
        }
    }
    for (int s = 0; s < keptCount; ++s)
        network.Steps[size_t(s)] = {uint8_t(kept[size_t(keptCount - 1 - s)].first),
                                    uint8_t(kept[size_t(keptCount - 1 - s)].second)};
    network.Count = keptCount;
    return network;
}

// The network of a (2R + 1)² window picking its (2R² + 1)-th smallest value.
template <int R>
constexpr TSelectionNetwork kWindowNetwork = selectionNetwork((2 * R + 1) * (2 * R + 1), 2 * R * R);

// Runs the network with every slot index a constant, so the slots can live in registers.
template <int R, class V, size_t... I>
[[gnu::always_inline]] inline void runNetwork(V* slots, std::index_sequence<I...>) {
    constexpr const TSelectionNetwork& network = kWindowNetwork<R>;
    [[maybe_unused]] const auto step = [&](size_t s) {
        const size_t lo = network.Steps[s].first, hi = network.Steps[s].second;
        const V a = slots[lo], b = slots[hi];
        slots[lo] = a < b ? a : b;
        slots[hi] = a < b ? b : a;
    };
    (step(I), ...);
}

// Leaves the picked value of the window's (2R + 1)² slots in slots[kWindowNetwork<R>.Output].
template <int R, class V> [[gnu::always_inline]] inline void pickWindow(V* slots) {
    runNetwork<R>(slots, std::make_index_sequence<size_t(kWindowNetwork<R>.Count)>{});
}

// Out[i][j] for the windows of the (2R + 1)-wide columns from column Begin to End, 32
// rows at a time as byte lanes, the rows left over one at a time with the same network.
template <int R>
[[gnu::always_inline]] inline void pickBySelectionNetwork(const uint8_t* const* cols, int Begin, int End,
                                                          int H, TPixelArray& Out) {
    constexpr int n = 2 * R + 1;
    constexpr int kLanes = 32;
    for (int i = Begin; i < End; ++i) {
        uint8_t* out = Out[i];
        int j = 0;
        for (; j + kLanes <= H; j += kLanes) {
            detail::TBytes32 slots[n * n];
            for (int c = 0; c < n; ++c)
                for (int k = 0; k < n; ++k)
                    detail::loadLanes(slots[c * n + k], cols[i + c] + j + k);
            pickWindow<R>(slots);
            detail::storeLanes(out + j, slots[kWindowNetwork<R>.Output]);
        }
        for (; j < H; ++j) {
            uint8_t slots[n * n];
            for (int c = 0; c < n; ++c)
                for (int k = 0; k < n; ++k)
                    slots[c * n + k] = cols[i + c][j + k];
            pickWindow<R>(slots);
            out[j] = slots[kWindowNetwork<R>.Output];
        }
    }
}

TESSEL_LANE_CLONES
void pickWindows0(const uint8_t* const* cols, int Begin, int End, int H, TPixelArray& Out) {
    pickBySelectionNetwork<0>(cols, Begin, End, H, Out);
}
TESSEL_LANE_CLONES
void pickWindows1(const uint8_t* const* cols, int Begin, int End, int H, TPixelArray& Out) {
    pickBySelectionNetwork<1>(cols, Begin, End, H, Out);
}
TESSEL_LANE_CLONES
void pickWindows2(const uint8_t* const* cols, int Begin, int End, int H, TPixelArray& Out) {
    pickBySelectionNetwork<2>(cols, Begin, End, H, Out);
}

} // namespace

TESSEL_LANE_CLONES
int replaceByPicked(const TDustColumn& Column, int N, int ZeroBelow, int FullFrom, uint8_t* Partial,
                    bool& AnyPartial) {
    typedef int8_t TSigned32 __attribute__((vector_size(32)));
    TSigned32 any = {};
    int y = 0;
    for (; y + 32 <= N; y += 32) {
        TBytes32 source[3], picked[3], d = {};
        for (int c = 0; c < 3; ++c) {
            loadLanes(source[c], Column.Source[c] + y);
            loadLanes(picked[c], Column.Picked[c] + y);
            const TBytes32 hi = source[c] > picked[c] ? source[c] : picked[c];
            const TBytes32 lo = source[c] > picked[c] ? picked[c] : source[c];
            const TBytes32 distance = hi - lo;
            d = distance > d ? distance : d;
        }
        // Byte compares: FullFrom and ZeroBelow lie in 0..256.
        const TSigned32 full = FullFrom > 255 ? TSigned32{} : TSigned32(d >= uint8_t(FullFrom));
        const TSigned32 some = ZeroBelow > 255 ? TSigned32{} : TSigned32(d >= uint8_t(ZeroBelow));
        const TSigned32 partial = some & ~full;
        storeLanes(Partial + y, partial);
        any |= partial;
        TBytes32 mask;
        loadLanes(mask, Column.Mask + y);
        const TWords16 m = TWords16(mask), mEven = m & 0xFF, mOdd = m >> 8;
        for (int c = 0; c < 3; ++c) {
            TBytes32 v;
            loadLanes(v, Column.V[c] + y);
            const TBytes32 t = full ? picked[c] : v;
            const TWords16 vw = TWords16(v), tw = TWords16(t);
            const TWords16 even = ((256 - mEven) * (vw & 0xFF) + mEven * (tw & 0xFF)) >> 8;
            const TWords16 odd = ((256 - mOdd) * (vw >> 8) + mOdd * (tw >> 8)) >> 8;
            const TBytes32 mixed = TBytes32(TWords16(even | (odd << 8)));
            storeLanes(Column.V[c] + y, TBytes32(mask == 255 ? t : mixed));
        }
    }
    uint64_t words[4];
    std::memcpy(words, &any, sizeof words);
    AnyPartial = (words[0] | words[1] | words[2] | words[3]) != 0;
    return y;
}

void pickOrderStatistic(const std::function<const uint8_t*(int)>& Column, int W, int H, int R,
                        TPixelArray& Out) {
    if (W <= 0 || H <= 0) return;
    const int n = 2 * R + 1, rank = 2 * R * R;
    std::vector<const uint8_t*> cols(size_t(W) + 2 * size_t(R));
    for (size_t i = 0; i < cols.size(); ++i)
        cols[i] = Column(int(i));
    // Strips of columns on all cores; each window depends on Source alone.
    if (R <= 2) {
        const auto pick = R == 0 ? pickWindows0 : R == 1 ? pickWindows1 : pickWindows2;
        parallelStrips(size_t(W), 16,
                       [&](size_t begin, size_t end) { pick(cols.data(), int(begin), int(end), H, Out); });
        return;
    }
    parallelStrips(size_t(W), 16, [&](size_t begin, size_t end) {
        TWindowHistogram start; // the window at the top of the current column
        for (int c = int(begin); c < int(begin) + n; ++c)
            for (int k = 0; k < n; ++k)
                start.add(cols[size_t(c)][k]);
        for (int i = int(begin); i < int(end); ++i) {
            if (i > int(begin))
                for (int k = 0; k < n; ++k) {
                    start.remove(cols[size_t(i - 1)][k]);
                    start.add(cols[size_t(i + n - 1)][k]);
                }
            TWindowHistogram h = start;
            uint8_t* out = Out[i];
            for (int j = 0; j < H; ++j) {
                if (j > 0)
                    for (int c = i; c < i + n; ++c) {
                        h.remove(cols[size_t(c)][j - 1]);
                        h.add(cols[size_t(c)][j + n - 1]);
                    }
                h.settle(rank);
                out[j] = uint8_t(h.Pick);
            }
        }
    });
}

} // namespace tessel::detail
