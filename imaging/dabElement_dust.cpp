// Sliding-window order statistic for dust removal: a 256-bin histogram per window with
// the picked value and the count of values below it, slid one row at a time down each
// column, the column starts slid one column at a time.
#include "imaging/dabElement_dust.h"

#include <array>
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

} // namespace

void pickOrderStatistic(const std::function<const uint8_t*(int)>& Column, int W, int H, int R,
                        TPixelArray& Out) {
    if (W <= 0 || H <= 0) return;
    const int n = 2 * R + 1, rank = 2 * R * R;
    std::vector<const uint8_t*> cols(size_t(W) + 2 * size_t(R));
    for (size_t i = 0; i < cols.size(); ++i)
        cols[i] = Column(int(i));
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
