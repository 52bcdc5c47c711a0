// Sliding-window order statistic for dust removal. Small windows (up to 5 × 5) run a
// comparator network over 16 rows at a time; larger ones keep a 256-bin histogram per
// window with the picked value and the count of values below it, slid one row at a time
// down each column, the column starts slid one column at a time.
#include "imaging/dabElement_dust.h"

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
// smallest (from 0) of the values in slots 0..N − 1 (N ≤ 32) in slot Output.
struct TSelectionNetwork {
    std::vector<std::pair<int, int>> Steps;
    int Output = 0;
};

// Batcher's odd-even merge sort over 32 wires with wires N..31 standing for 255, then
// cut to the comparators the output depends on. A comparator against a 255 wire either
// changes nothing or swaps the wires, so it only relabels where values live.
TSelectionNetwork selectionNetwork(int N, int Rank) {
    constexpr int kWires = 32;
    std::array<int, kWires> slot{};
    std::array<bool, kWires> constant{};
    for (int w = 0; w < kWires; ++w) {
        slot[size_t(w)] = w;
        constant[size_t(w)] = w >= N;
    }
    std::vector<std::pair<int, int>> steps;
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
                    steps.emplace_back(slot[a], slot[b]);
                }
    TSelectionNetwork network;
    network.Output = slot[size_t(Rank)];
    std::array<bool, kWires> needed{};
    needed[size_t(network.Output)] = true;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        if (needed[size_t(it->first)] || needed[size_t(it->second)]) {
            needed[size_t(it->first)] = needed[size_t(it->second)] = true;
            network.Steps.push_back(*it);
        }
    std::reverse(network.Steps.begin(), network.Steps.end());
    return network;
}

// Sixteen bytes handled as one value; min and max work lane by lane.
typedef uint8_t TBytes16 __attribute__((vector_size(16)));

template <class V> inline void runNetwork(const TSelectionNetwork& Network, V* Slots) {
    for (const auto& [lo, hi] : Network.Steps) {
        const V a = Slots[lo], b = Slots[hi];
        Slots[lo] = a < b ? a : b;
        Slots[hi] = a < b ? b : a;
    }
}

void pickBySelectionNetwork(const std::vector<const uint8_t*>& cols, int W, int H, int R, TPixelArray& Out) {
    const int n = 2 * R + 1;
    const TSelectionNetwork network = selectionNetwork(n * n, 2 * R * R);
    constexpr int kLanes = 16;
    std::array<TBytes16, 32> slots{};
    std::array<uint8_t, 32> single{};
    for (int i = 0; i < W; ++i) {
        uint8_t* out = Out[i];
        int j = 0;
        for (; j + kLanes <= H; j += kLanes) {
            for (int c = 0; c < n; ++c)
                for (int k = 0; k < n; ++k)
                    std::memcpy(&slots[size_t(c * n + k)], cols[size_t(i + c)] + j + k, kLanes);
            runNetwork(network, slots.data());
            std::memcpy(out + j, &slots[size_t(network.Output)], kLanes);
        }
        for (; j < H; ++j) {
            for (int c = 0; c < n; ++c)
                for (int k = 0; k < n; ++k)
                    single[size_t(c * n + k)] = cols[size_t(i + c)][j + k];
            runNetwork(network, single.data());
            out[j] = single[size_t(network.Output)];
        }
    }
}

} // namespace

void pickOrderStatistic(const std::function<const uint8_t*(int)>& Column, int W, int H, int R,
                        TPixelArray& Out) {
    if (W <= 0 || H <= 0) return;
    const int n = 2 * R + 1, rank = 2 * R * R;
    std::vector<const uint8_t*> cols(size_t(W) + 2 * size_t(R));
    for (size_t i = 0; i < cols.size(); ++i)
        cols[i] = Column(int(i));
    if (R <= 2) {
        pickBySelectionNetwork(cols, W, H, R, Out);
        return;
    }
    TWindowHistogram start; // the window at the top of the current column
    for (int c = 0; c < n; ++c)
        for (int k = 0; k < n; ++k)
            start.add(cols[size_t(c)][k]);
    for (int i = 0; i < W; ++i) {
        if (i > 0)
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
}

} // namespace tessel::detail
