// Colour reads and the seeded region fill shared by the red-eye fill, the magic wand and
// the colour keys (internal to imaging/).
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "imaging/dabElement.h"

namespace tessel::detail {

struct TRGB {
    int R = 0;
    int G = 0;
    int B = 0;
};

// The colour a pixel is judged by: per channel the sum of its eight neighbours shr 3
// where the whole 3 × 3 block lies at least one pixel inside the layer (two pixels from
// every edge), else the pixel's own colour. Document coordinates; 0 outside the layer.
inline TRGB neighbourColour(const TDABLayer& Layer, int X, int Y) {
    const int x = X - Layer.Left, y = Y - Layer.Top;
    if (x > 1 && x < Layer.W - 2 && y > 1 && y < Layer.H - 2) {
        TRGB sum;
        const auto add = [&](const TChannel& Plane) {
            int s = -Plane.Column(x)[y];
            for (int dx = -1; dx <= 1; ++dx) {
                const uint8_t* col = Plane.Column(x + dx) + y;
                s += col[-1] + col[0] + col[1];
            }
            return s >> 3;
        };
        sum.R = add(Layer.R);
        sum.G = add(Layer.G);
        sum.B = add(Layer.B);
        return sum;
    }
    return {Layer.R.GetPixel(X, Y), Layer.G.GetPixel(X, Y), Layer.B.GetPixel(X, Y)};
}

inline TRGB unpackColour(uint32_t Packed) {
    return {int(Packed & 255), int((Packed >> 8) & 255), int((Packed >> 16) & 255)};
}

// neighbourColour of the pixels of the layer's column X (plane coordinates), packed
// R | G << 8 | B << 16 into To[0 .. H).
void neighbourColumn(const TDABLayer& Layer, int X, uint32_t* To);
// The same for every column, indexed by plane coordinates; computed on all cores.
TColumnArray<uint32_t> neighbourColours(const TDABLayer& Layer);

// Get(Key) = Compute(Key) for keys below 2^32 − 1, remembered in a direct-mapped table of
// 2^Bits slots so that a key asked again while it holds its slot is not computed again.
template <class V, class F, int Bits = 14> class TKeyMemo {
public:
    explicit TKeyMemo(F Compute) : Compute_(std::move(Compute)), Slots_(size_t(1) << Bits) {}
    const V& Get(uint32_t Key) {
        TSlot& slot = Slots_[(Key * 2654435761u) >> (32 - Bits)];
        if (slot.Key != Key) slot.Key = Key, slot.Value = Compute_(Key);
        return slot.Value;
    }

private:
    struct TSlot {
        uint32_t Key = UINT32_MAX;
        V Value{};
    };
    F Compute_;
    std::vector<TSlot> Slots_;
};

// The click point moved in so that its 7 × 7 block fits the layer: three pixels from
// each edge, or the middle of a layer too small for that.
inline TPoint clampSeed(const TDABBase& Layer, int X, int Y) {
    const auto clampAxis = [](int V, int First, int Size) {
        const int margin = std::min(3, (Size - 1) / 2);
        return std::clamp(V, First + margin, std::max(First + margin, First + Size - 1 - margin));
    };
    return {clampAxis(X, Layer.Left, Layer.W), clampAxis(Y, Layer.Top, Layer.H)};
}

// Selects pixel (x, y) of the selection's plane: mask 255 and hard cell true.
inline void selectCell(TDABSelect& Selection, int x, int y) {
    Selection.Mask.Column(x)[y] = 255;
    if (Selection.HasHardMask()) Selection.HardMask[x][y] = true;
}

// Breadth-first fill of Selection from the seed (document coordinates) over the 4
// neighbours (+1, 0), (0, −1), (−1, 0), (0, +1). A neighbour inside the selection whose
// mask is 0 is offered to Accept(X, Y) once each time a selected pixel reaches it; an
// accepted one is selected and queued. A seed outside the selection or already selected
// does nothing. Otherwise the seed is selected, the selection made active, and when the
// accepted pixels span more than one column the selection is majority-smoothed with
// radius 1. Returns the number of accepted pixels (the seed not counted).
template <class F> int seedFill(TDABSelect& Selection, TPoint Seed, F&& Accept) {
    static constexpr int kSteps[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    const int W = Selection.W, H = Selection.H;
    const int sx = Seed.X - Selection.Left, sy = Seed.Y - Selection.Top;
    if (sx < 0 || sx >= W || sy < 0 || sy >= H || Selection.Mask.Column(sx)[sy] != 0) return 0;
    selectCell(Selection, sx, sy);
    Selection.SetHasSelection(true);
    // Every pixel is queued at most once (it is selected first), so W × H never overflows;
    // the queue's storage grows with the fill.
    TPointQueue queue(W * H);
    queue.Push(sx, sy);
    int count = 0, minX = INT_MAX, maxX = INT_MIN;
    TPoint p;
    while (!queue.IsEmpty()) {
        queue.Pop(p);
        for (const auto& step : kSteps) {
            const int x = p.X + step[0], y = p.Y + step[1];
            if (x < 0 || x >= W || y < 0 || y >= H || Selection.Mask.Column(x)[y] != 0) continue;
            if (!Accept(x + Selection.Left, y + Selection.Top)) continue;
            selectCell(Selection, x, y);
            queue.Push(x, y);
            ++count;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
        }
    }
    // The majority filter's result does not depend on the rectangle it is asked for, so
    // the bounds of the fill only decide whether it runs.
    if (minX < maxX) Selection.SmoothMajority(1);
    return count;
}

} // namespace tessel::detail
