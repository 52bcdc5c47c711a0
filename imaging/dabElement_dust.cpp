// Sliding-window order statistic for dust removal. Small windows run comparator networks,
// fixed when the program is compiled, over 32 rows at a time: up to 3 × 3 one network
// per window; 5 × 5 windows share their work between neighbouring windows (each column
// of five sorted once, pairs of sorted columns merged once, the four columns two
// neighbouring windows have in common merged once). Larger windows keep a 256-bin
// histogram per window with the picked value and the count of values below it, slid one
// row at a time down each column, the column starts slid one column at a time.
#include "imaging/dabElement_dust.h"

#include "imaging/Lanes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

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

// A comparator: the smaller value to slot Lo, the larger to slot Hi; a side nothing
// later reads is not written.
struct TComparator {
    uint8_t Lo = 0, Hi = 0;
    bool KeepLo = false, KeepHi = false;
};

// Comparators that leave the values of rank First..Last (from 0, smallest first) of
// their input slots in slots Output[First..Last], built when the program is compiled.
struct TSelectionNetwork {
    std::array<TComparator, 256> Steps{};
    int Count = 0;
    std::array<uint8_t, 32> Output{};
};

// Batcher's odd-even merge sort over the fewest wires (a power of two, at most 32) that
// hold Groups runs of Run wires, started from sorted runs: slots g × Run .. g × Run +
// Used − 1 hold run g's values in increasing order, its other wires stand for 255. A
// comparator against a 255 wire either changes nothing or swaps the wires, so it only
// relabels where values live. The network is then cut to the comparators ranks
// First..Last depend on, and each of those to the sides that are read later.
constexpr TSelectionNetwork selectionNetwork(int Groups, int Run, int Used, int First, int Last) {
    constexpr int kMaxWires = 32;
    int wires = 1;
    while (wires < Groups * Run)
        wires += wires;
    std::array<int, kMaxWires> slot{};
    std::array<bool, kMaxWires> constant{};
    for (int w = 0; w < wires; ++w) {
        slot[size_t(w)] = w;
        constant[size_t(w)] = w / Run >= Groups || w % Run >= Used;
    }
    std::array<std::pair<int, int>, 512> steps{};
    int count = 0;
    for (int p = Run; p < wires; p += p)
        for (int k = p; k > 0; k /= 2)
            for (int j = k % p; j + k < wires; j += 2 * k)
                for (int i = 0; i < std::min(k, wires - j - k); ++i) {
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
    std::array<bool, kMaxWires> needed{};
    for (int r = First; r <= Last; ++r) {
        network.Output[size_t(r)] = uint8_t(slot[size_t(r)]);
        needed[size_t(slot[size_t(r)])] = true;
    }
    std::array<TComparator, 512> kept{};
    int keptCount = 0;
    for (int s = count - 1; s >= 0; --s) {
        const auto [lo, hi] = steps[size_t(s)];
        if (!needed[size_t(lo)] && !needed[size_t(hi)]) continue;
        kept[size_t(keptCount++)] = {uint8_t(lo), uint8_t(hi), needed[size_t(lo)], needed[size_t(hi)]};
        needed[size_t(lo)] = needed[size_t(hi)] = true;
    }
    for (int s = 0; s < keptCount; ++s)
        network.Steps[size_t(s)] = kept[size_t(keptCount - 1 - s)];
    network.Count = keptCount;
    return network;
}

// The network of a (2R + 1)² window picking its (2R² + 1)-th smallest value.
template <int R>
constexpr TSelectionNetwork kWindowNetwork = selectionNetwork((2 * R + 1) * (2 * R + 1), 1, 1, 2 * R * R,
                                                              2 * R * R);
// Five values sorted.
constexpr TSelectionNetwork kSortFive = selectionNetwork(5, 1, 1, 0, 4);
// The nine smallest, sorted, of two sorted columns of five (slots 0..4 and 8..12).
constexpr TSelectionNetwork kMergePairs = selectionNetwork(2, 8, 5, 0, 8);
// Ranks 3..8 of the twenty values of two sorted pairs of columns, from their nine
// smallest each (slots 0..8 and 16..24).
constexpr TSelectionNetwork kMergeFours = selectionNetwork(2, 16, 9, 3, 8);

template <const TSelectionNetwork& Network, size_t S, class V>
[[gnu::always_inline]] inline void compareStep(V* slots) {
    constexpr TComparator c = Network.Steps[S];
    const V a = slots[c.Lo], b = slots[c.Hi];
    if constexpr (c.KeepLo) slots[c.Lo] = a < b ? a : b;
    if constexpr (c.KeepHi) slots[c.Hi] = a < b ? b : a;
}

// Runs the network with every slot index a constant, so the slots can live in registers.
template <const TSelectionNetwork& Network, class V, size_t... I>
[[gnu::always_inline]] inline void runNetwork([[maybe_unused]] V* slots, std::index_sequence<I...>) {
    (compareStep<Network, I>(slots), ...);
}
template <const TSelectionNetwork& Network, class V> [[gnu::always_inline]] inline void runNetwork(V* slots) {
    runNetwork<Network>(slots, std::make_index_sequence<size_t(Network.Count)>{});
}

// Rows j.. of a column: 32 rows as byte lanes, or one row.
[[gnu::always_inline]] inline void loadRows(TBytes32& v, const uint8_t* p) {
    loadLanes(v, p);
}
[[gnu::always_inline]] inline void loadRows(uint8_t& v, const uint8_t* p) {
    v = *p;
}
[[gnu::always_inline]] inline void storeRows(uint8_t* p, const TBytes32& v) {
    storeLanes(p, v);
}
[[gnu::always_inline]] inline void storeRows(uint8_t* p, uint8_t v) {
    *p = v;
}

// Out[i][j..] for the windows of the (2R + 1)-wide columns from column Begin to End, one
// network per window.
template <int R, class V>
[[gnu::always_inline]] inline void pickEachWindow(const uint8_t* const* cols, int Begin, int End, int j,
                                                  TPixelArray& Out) {
    constexpr int n = 2 * R + 1;
    for (int i = Begin; i < End; ++i) {
        V slots[n * n];
#pragma GCC unroll 32
        for (int c = 0; c < n; ++c)
#pragma GCC unroll 32
            for (int k = 0; k < n; ++k)
                loadRows(slots[c * n + k], cols[i + c] + j + k);
        runNetwork<kWindowNetwork<R>>(slots);
        storeRows(Out[i] + j, slots[kWindowNetwork<R>.Output[size_t(2 * R * R)]]);
    }
}

// The five rows j.. of a column, sorted.
template <class V> struct TSortedColumn { V Rank[5]; };
template <class V>
[[gnu::always_inline]] inline void sortColumn(const uint8_t* col, int j, TSortedColumn<V>& Out) {
    V s[5];
    // The columns are read a block of rows at a time side by side: the rows ahead are
    // asked for early.
    if constexpr (sizeof(V) > 1) __builtin_prefetch(col + j + 4 * sizeof(V));
#pragma GCC unroll 32
    for (int k = 0; k < 5; ++k)
        loadRows(s[k], col + j + k);
    runNetwork<kSortFive>(s);
#pragma GCC unroll 32
    for (int r = 0; r < 5; ++r)
        Out.Rank[r] = s[kSortFive.Output[size_t(r)]];
}

// Merges two sorted runs A and B (slots 0.. and Run..) with Network and gives its ranks
// First.. in Out.
template <const TSelectionNetwork& Network, int Run, int First, class V, size_t N, size_t M>
[[gnu::always_inline]] inline void mergeRuns(const V (&A)[N], const V (&B)[N], V (&Out)[M]) {
    V s[2 * Run];
#pragma GCC unroll 32
    for (size_t k = 0; k < N; ++k) {
        s[k] = A[k];
        s[Run + k] = B[k];
    }
    runNetwork<Network>(s);
#pragma GCC unroll 32
    for (size_t r = 0; r < M; ++r)
        Out[r] = s[Network.Output[First + r]];
}

// The nine smallest of two neighbouring sorted columns, sorted.
template <class V> struct TSortedPair { V Rank[9]; };
template <class V>
[[gnu::always_inline]] inline void mergeColumns(const TSortedColumn<V>& A, const TSortedColumn<V>& B,
                                                TSortedPair<V>& Out) {
    mergeRuns<kMergePairs, 8, 0>(A.Rank, B.Rank, Out.Rank);
}

// Ranks 3..8 of four neighbouring columns, the fewest a fifth column can need.
template <class V> struct TSortedFour { V Rank[6]; };
template <class V>
[[gnu::always_inline]] inline void mergePairs(const TSortedPair<V>& A, const TSortedPair<V>& B,
                                              TSortedFour<V>& Out) {
    mergeRuns<kMergeFours, 16, 3>(A.Rank, B.Rank, Out.Rank);
}

// The 9th smallest of four columns' twenty values and a fifth column's five: the
// smallest, over the a = 0..5 values the fifth column gives to the nine smallest, of the
// larger of the four columns' (9 − a)-th and the fifth column's a-th.
template <class V>
[[gnu::always_inline]] inline void pickWithColumn(const TSortedFour<V>& Four, const TSortedColumn<V>& Fifth,
                                                  V& pick) {
    pick = Four.Rank[5];
#pragma GCC unroll 32
    for (int a = 1; a <= 5; ++a) {
        const V x = Four.Rank[5 - a], y = Fifth.Rank[a - 1];
        const V larger = x < y ? y : x;
        pick = larger < pick ? larger : pick;
    }
}

// Out[i][j..] for the 5 × 5 windows of the columns from Begin to End, two neighbouring
// windows at a time: windows i and i + 1 share columns i + 1 .. i + 4, merged from the
// pairs (i + 1, i + 2) and (i + 3, i + 4); the pair (i + 3, i + 4) is also the first pair
// of windows i + 2 and i + 3. Sorted column s lives in column[s % 8], pair m (columns
// Begin + 2m + 1 and + 2) in pair[m % 2].
template <class V>
[[gnu::always_inline]] inline void pickFiveByFive(const uint8_t* const* cols, int Begin, int End, int j,
                                                  TPixelArray& Out) {
    TSortedColumn<V> column[8];
    TSortedPair<V> pair[2];
    const int first = std::min(End + 4, Begin + 6);
    for (int s = Begin; s < first; ++s)
        sortColumn(cols[s], j, column[s & 7]);
    mergeColumns(column[(Begin + 1) & 7], column[(Begin + 2) & 7], pair[0]);
    mergeColumns(column[(Begin + 3) & 7], column[(Begin + 4) & 7], pair[1]);
    for (int i = Begin, m = 0; i < End; i += 2, ++m) {
        TSortedFour<V> four;
        mergePairs(pair[m & 1], pair[(m + 1) & 1], four);
        V pick;
        pickWithColumn(four, column[i & 7], pick);
        storeRows(Out[i] + j, pick);
        if (i + 1 < End) {
            pickWithColumn(four, column[(i + 5) & 7], pick);
            storeRows(Out[i + 1] + j, pick);
        }
        if (i + 2 >= End) break;
        for (int s = i + 6; s < std::min(i + 8, End + 4); ++s)
            sortColumn(cols[s], j, column[s & 7]);
        mergeColumns(column[(i + 5) & 7], column[(i + 6) & 7], pair[m & 1]);
    }
}

// Out[i][j..] for the windows of columns Begin to End.
template <int R, class V>
[[gnu::always_inline]] inline void pickRows(const uint8_t* const* cols, int Begin, int End, int j,
                                            TPixelArray& Out) {
    if constexpr (R == 2)
        pickFiveByFive<V>(cols, Begin, End, j, Out);
    else
        pickEachWindow<R, V>(cols, Begin, End, j, Out);
}

// Out[i][0..H) for the windows of columns 0 to W: 32 rows at a time as byte lanes (the
// last 32 rows again where H is not a multiple of 32, rewriting the same values), one row
// at a time when the columns are shorter.
template <int R>
[[gnu::always_inline]] inline void pickByNetworks(const uint8_t* const* cols, int W, int H,
                                                  TPixelArray& Out) {
    constexpr int kLanes = 32;
    if (H < kLanes) {
        for (int j = 0; j < H; ++j)
            pickRows<R, uint8_t>(cols, 0, W, j, Out);
        return;
    }
    for (int j = 0; j < H; j += kLanes)
        pickRows<R, TBytes32>(cols, 0, W, std::min(j, H - kLanes), Out);
}

TESSEL_LANE_CLONES
void pickWindows0(const uint8_t* const* cols, int W, int H, TPixelArray& Out) {
    pickByNetworks<0>(cols, W, H, Out);
}
TESSEL_LANE_CLONES
void pickWindows1(const uint8_t* const* cols, int W, int H, TPixelArray& Out) {
    pickByNetworks<1>(cols, W, H, Out);
}
TESSEL_LANE_CLONES
void pickWindows2(const uint8_t* const* cols, int W, int H, TPixelArray& Out) {
    pickByNetworks<2>(cols, W, H, Out);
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

void pickOrderStatistic(const uint8_t* const* Columns, int W, int H, int R, TPixelArray& Out) {
    if (W <= 0 || H <= 0) return;
    if (R <= 2) {
        (R == 0 ? pickWindows0 : R == 1 ? pickWindows1 : pickWindows2)(Columns, W, H, Out);
        return;
    }
    const int n = 2 * R + 1, rank = 2 * R * R;
    TWindowHistogram start; // the window at the top of the current column
    for (int c = 0; c < n; ++c)
        for (int k = 0; k < n; ++k)
            start.add(Columns[c][k]);
    for (int i = 0; i < W; ++i) {
        if (i > 0)
            for (int k = 0; k < n; ++k) {
                start.remove(Columns[i - 1][k]);
                start.add(Columns[i + n - 1][k]);
            }
        TWindowHistogram h = start;
        uint8_t* out = Out[i];
        for (int j = 0; j < H; ++j) {
            if (j > 0)
                for (int c = i; c < i + n; ++c) {
                    h.remove(Columns[c][j - 1]);
                    h.add(Columns[c][j + n - 1]);
                }
            h.settle(rank);
            out[j] = uint8_t(h.Pick);
        }
    }
}

} // namespace tessel::detail
