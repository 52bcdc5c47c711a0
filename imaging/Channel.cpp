// TChannel: storage, pixel access, buffer exchange, rotations and resamplers.
#include "imaging/Channel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

#include "imaging/Bilinear.h"
#include "imaging/Channel_resample.h"
#include "imaging/Transpose.h"
#include "imaging/Lanes.h"
#include "platform/Parallel.h"

namespace tessel {

using detail::forEachTiled;
using detail::roundEven;
using detail::roundIndex;
using detail::TBytes32;
using detail::TInts8;
using detail::truncIndex;
using detail::TWords16;

TChannel::TChannel(int Width, int Height) : TChannel(Width, Height, 0, 0) {}

TChannel::TChannel(int Width, int Height, int Left, int Top)
    : Pixels_(Width, Height), Left_(Left), Top_(Top) {
    ResetCorners();
}

TChannel::TChannel(TPixelArray Pixels) : Pixels_(std::move(Pixels)) {
    ResetCorners();
}

void TChannel::ResetCorners() {
    const int w = Width(), h = Height();
    Corners_[kTopLeft] = {0, 0};
    Corners_[kBottomLeft] = {0, h};
    Corners_[kTopRight] = {w, 0};
    Corners_[kBottomRight] = {w, h};
}

void TChannel::Reshape(TPixelArray Pixels) {
    Pixels_ = std::move(Pixels);
    ResetCorners();
}

void TChannel::Clear() {
    if (!Pixels_.empty()) std::memset(Pixels_.data(), 0, Pixels_.size());
}

void TChannel::AssignPixels(TPixelArray Pixels) {
    Pixels_ = std::move(Pixels);
}

void TChannel::CopyFromBuffer(const uint8_t* Buffer, int W, int H) {
    if (!Buffer || W <= 0 || H <= 0) return;
    const size_t stride = size_t(W);
    forEachTiled(std::min(W, Width()), std::min(H, Height()),
                 [&](int x, int y) { Pixels_[x][y] = Buffer[size_t(y) * stride + size_t(x)]; });
}

void TChannel::CopyToBuffer(uint8_t* Buffer, int W, int H) const {
    if (!Buffer || W <= 0 || H <= 0) return;
    const size_t stride = size_t(W);
    forEachTiled(std::min(W, Width()), std::min(H, Height()),
                 [&](int x, int y) { Buffer[size_t(y) * stride + size_t(x)] = Pixels_[x][y]; });
}

void TChannel::SetPosition(int Left, int Top) {
    Left_ = Left;
    Top_ = Top;
}

// ---- Sample ----

int TChannel::Sample(double X, double Y) const {
    if (!std::isfinite(X) || !std::isfinite(Y)) return 0;
    return BilinearSample(X - Left_, Y - Top_,
                          [this](int x, int y) { return GetPixel(x + Left_, y + Top_); });
}

int Sample(const TChannel* Plane, double X, double Y) {
    return Plane ? Plane->Sample(X, Y) : 255;
}

// ---- Rotations ----

void TChannel::Rotate90CW() {
    const int w = Width(), h = Height();
    TPixelArray turned(h, w);
    // new(x, y) = old(y, h − 1 − x)
    forEachTiled(w, h, [&](int x, int y) { turned[h - 1 - y][x] = Pixels_[x][y]; });
    Reshape(std::move(turned));
}

void TChannel::Rotate90CCW() {
    const int w = Width(), h = Height();
    TPixelArray turned(h, w);
    // new(x, y) = old(w − 1 − y, x)
    forEachTiled(w, h, [&](int x, int y) { turned[y][w - 1 - x] = Pixels_[x][y]; });
    Reshape(std::move(turned));
}

void TChannel::Mirror() {
    const int w = Width(), h = Height();
    for (int i = 0; i < w / 2; ++i)
        std::swap_ranges(Pixels_[i], Pixels_[i] + h, Pixels_[w - 1 - i]);
    for (TPoint& corner : Corners_)
        corner.X = w - 1 - corner.X;
}

namespace {
// The rotation's 3 × 3 sharpening, v = round(0.04 × (8 × centre − neighbours) + centre)
// clamped to 0..255. (8c − n) / 25 + c never lies on a half, so with
// n = 33 × centre − neighbours + 2500 (always positive) it is floor((2n + 25) / 50) − 100;
// the table holds that for every n the bytes can give.
constexpr int kSharpenLow = 2500 - 8 * 255, kSharpenHigh = 2500 + 33 * 255;

const uint8_t* sharpenTable() {
    static const auto table = [] {
        std::array<uint8_t, kSharpenHigh - kSharpenLow + 1> t{};
        for (int n = kSharpenLow; n <= kSharpenHigh; ++n)
            t[size_t(n - kSharpenLow)] = uint8_t(ClampByte((2 * n + 25) / 50 - 100));
        return t;
    }();
    return table.data();
}

// For rows [y0, y1) of the column `mid`, the part of each pixel's sharpening sum that is
// known before its column and (without `left`) the column to its left are sharpened:
// 33 × centre − below − the right column's three, plus the table's offset, less the left
// column's three when `left` is given. Sixteen rows at a time in 16-bit lanes (no sum
// leaves 0..65535).
TESSEL_LANE_CLONES
void sharpenPartials(const uint8_t* left, const uint8_t* mid, const uint8_t* right, int y0, int y1,
                     int16_t* partial) {
    typedef uint8_t TBytes16 __attribute__((vector_size(16)));
    constexpr uint16_t kOffset = 2500 - kSharpenLow;
    // Sixteen bytes from p added to (or, with a weight, into) sum as 16-bit lanes.
    const auto add = [](TWords16& sum, const uint8_t* p, uint16_t weight) {
        TBytes16 b;
        detail::loadLanes(b, p);
        sum += __builtin_convertvector(b, TWords16) * weight;
    };
    int y = y0;
    for (; y + 16 <= y1; y += 16) {
        TWords16 sum = {}, centre = {};
        for (const uint8_t* q : {right + y - 1, right + y, right + y + 1, mid + y + 1})
            add(sum, q, 1);
        if (left)
            for (const uint8_t* q : {left + y - 1, left + y, left + y + 1})
                add(sum, q, 1);
        add(centre, mid + y, 33);
        detail::storeLanes(partial + (y - y0), TWords16(centre + kOffset - sum));
    }
    for (; y < y1; ++y) {
        int sum = right[y - 1] + right[y] + right[y + 1] + mid[y + 1];
        if (left) sum += left[y - 1] + left[y] + left[y + 1];
        partial[y - y0] = int16_t(33 * mid[y] + kOffset - sum);
    }
}

// The columns sharpened side by side: each column's pixels wait on the one above (a table
// lookup each), so a few columns run at once, each kSharpenLag rows behind the one to its
// left, whose three finished neighbours it reads from memory.
constexpr int kSharpenLanes = 4, kSharpenLag = 2;

// Sharpens the columns x0 .. x0 + n − 1 (n ≤ kSharpenLanes) over the diagonals
// u = x + y in [u0, u1), rows limited to 1 .. h − 2, in place. Everything left of x0 and
// every diagonal before u0 is finished. `partials` holds kSharpenLanes runs of `tile`.
void sharpenColumns(TPixelArray& p, int h, int x0, int n, int u0, int u1, int tile, int16_t* partials) {
    const uint8_t* table = sharpenTable();
    // Lane k: column x0 + k, rows [lo, hi); at step s it is at row s + lead.
    int lo[kSharpenLanes], hi[kSharpenLanes], lead[kSharpenLanes], above[kSharpenLanes];
    uint8_t* col[kSharpenLanes];
    const int16_t* partial[kSharpenLanes];
    int first = INT32_MAX, last = INT32_MIN, allFrom = INT32_MIN, allTo = INT32_MAX;
    for (int k = 0; k < n; ++k) {
        const int x = x0 + k;
        lo[k] = std::max(1, u0 - x);
        hi[k] = std::max(lo[k], std::min(h - 1, u1 - x));
        lead[k] = u0 - x - kSharpenLag * k;
        col[k] = p[x];
        partial[k] = partials + size_t(k) * size_t(tile);
        above[k] = lo[k] < hi[k] ? col[k][lo[k] - 1] : 0;
        sharpenPartials(k == 0 ? p[x - 1] : nullptr, p[x], p[x + 1], lo[k], hi[k],
                        partials + size_t(k) * size_t(tile));
        first = std::min(first, lo[k] - lead[k]);
        last = std::max(last, hi[k] - lead[k]);
        allFrom = std::max(allFrom, lo[k] - lead[k]);
        allTo = std::min(allTo, hi[k] - lead[k]);
    }
    const auto pixel = [&](int k, int y) {
        int sum = partial[k][y - lo[k]] - above[k];
        if (k > 0) sum -= col[k - 1][y - 1] + col[k - 1][y] + col[k - 1][y + 1];
        above[k] = table[sum];
        col[k][y] = uint8_t(above[k]);
    };
    const auto someLanes = [&](int s) {
        for (int k = 0; k < n; ++k) {
            const int y = s + lead[k];
            if (y >= lo[k] && y < hi[k]) pixel(k, y);
        }
    };
    if (n < kSharpenLanes || allFrom >= allTo) {
        for (int s = first; s < last; ++s)
            someLanes(s);
        return;
    }
    int s = first;
    for (; s < allFrom; ++s)
        someLanes(s);
    for (; s < allTo; ++s) {
#pragma GCC unroll 8
        for (int k = 0; k < kSharpenLanes; ++k)
            pixel(k, s + lead[k]);
    }
    for (; s < last; ++s)
        someLanes(s);
}

// Fills a w × h plane and sharpens its interior in place, in column order, top to bottom.
// fill(x, y0, y1) writes rows [y0, y1) of column x from nothing but its own inputs;
// prepare(x0, x1) runs before columns x0 .. x1 − 1 are first filled.
//
// A pixel (x, y) of the sharpening needs its upper neighbour and the left column's three
// finished, and its right column still unsharpened: in the coordinates (x, u = x + y)
// everything it waits for lies at x' ≤ x, u' ≤ u and everything waiting for it beyond. So
// bands of columns, cut into tiles of diagonals u and done a few columns at a time, run as
// a wavefront on all cores: a band's tile after the tile above it and after the same
// diagonals in the band to its left. The order of dependencies is the column order's, so
// the bytes are too. Each tile first fills its band's columns but the first, and the next
// band's first column, over its diagonals moved on by two (a pixel reads up to u + 2 in the
// column to its right), so the pixels are sharpened while they are still in the cache.
template <class Prepare, class Fill>
void fillAndSharpen(TPixelArray& p, int w, int h, const Prepare& prepare, const Fill& fill) {
    if (w < 3 || h < 3) {
        parallelStrips(size_t(w), 8, [&](size_t begin, size_t end) {
            prepare(int(begin), int(end));
            for (int x = int(begin); x < int(end); ++x)
                fill(x, 0, h);
        });
        return;
    }
    constexpr int kBandColumns = 128, kTileDiagonals = 512;
    const int uEnd = w + h - 3; // u runs over [2, uEnd)
    const int bands = (w - 2 + kBandColumns - 1) / kBandColumns;
    const int tiles = (uEnd - 2 + kTileDiagonals - 1) / kTileDiagonals;
    parallelWavefront(size_t(bands), size_t(tiles), [&](size_t band, size_t tile) {
        const int u0 = 2 + int(tile) * kTileDiagonals, u1 = std::min(uEnd, u0 + kTileDiagonals);
        const int x0 = 1 + int(band) * kBandColumns, x1 = std::min(w - 1, x0 + kBandColumns);
        // Filled here: columns [f0, f1), diagonals [d0, d1) (all of them at the ends).
        const int f0 = band == 0 ? 0 : x0 + 1, f1 = x1 + 1;
        const int d0 = tile == 0 ? INT32_MIN / 2 : u0 + 2;
        const int d1 = int(tile) + 1 == tiles ? INT32_MAX / 2 : u1 + 2;
        if (tile == 0) prepare(f0, f1);
        for (int x = f0; x < f1; ++x) {
            const int y0 = std::max(0, d0 - x), y1 = std::min(h, d1 - x);
            if (y0 < y1) fill(x, y0, y1);
        }
        std::vector<int16_t> partials(size_t(kSharpenLanes) * kTileDiagonals);
        for (int x = x0; x < x1; x += kSharpenLanes)
            sharpenColumns(p, h, x, std::min(kSharpenLanes, x1 - x), u0, u1, kTileDiagonals, partials.data());
    });
}

// The rows [0, n) where a condition holds that, going down, holds from some row on or up
// to some row (or everywhere or nowhere): [lo, hi), empty as lo == hi == n.
template <class Holds> std::pair<int, int> runWhere(int n, const Holds& holds) {
    if (n <= 0) return {0, 0};
    const bool first = holds(0), last = holds(n - 1);
    if (first == last) return first ? std::pair{0, n} : std::pair{n, n};
    int a = 0, b = n - 1; // holds(a) == first, holds(b) == last
    while (b - a > 1) {
        const int m = a + (b - a) / 2;
        (holds(m) == first ? a : b) = m;
    }
    return first ? std::pair{0, b} : std::pair{b, n};
}

// The rows where every one of the conditions holds, each true on one run of rows.
template <class... Holds> std::pair<int, int> runWhereAll(int n, const Holds&... holds) {
    int lo = 0, hi = n;
    for (const auto& [from, to] : {runWhere(n, holds)...}) {
        lo = std::max(lo, from);
        hi = std::min(hi, to);
    }
    return lo < hi ? std::pair{lo, hi} : std::pair{n, n};
}

// Rows [lo, hi) of one new column whose four source neighbours all lie inside the w × h
// plane `src`: the bilinear read at (A + B[row], C[row] − D), rounded half to even. Four
// rows at a time in double lanes: the same operations in the same order as one at a time.
TESSEL_LANE_CLONES
void rotateInside(const uint8_t* src, int h, double A, double D, const double* B, const double* C, int lo,
                  int hi, uint8_t* out) {
    using detail::TDoubles4;
    using detail::TInts4;
    constexpr double kShift = 6755399441055744.0; // as roundEven, for values ≥ 0
    int row = lo;
    for (; row + 4 <= hi; row += 4) {
        TDoubles4 b, c;
        detail::loadLanes(b, B + row);
        detail::loadLanes(c, C + row);
        const TDoubles4 X = A + b, Y = c - D;
        const TInts4 x0 = __builtin_convertvector(X, TInts4), y0 = __builtin_convertvector(Y, TInts4);
        const TDoubles4 fx = X - __builtin_convertvector(x0, TDoubles4);
        const TDoubles4 fy = Y - __builtin_convertvector(y0, TDoubles4);
        // Each column's two neighbours as one 16-bit read: the upper in the low byte.
        const auto pair = [&](int k, size_t column) {
            uint16_t p;
            std::memcpy(&p, src + (size_t(x0[k]) + column) * size_t(h) + size_t(y0[k]), 2);
            return int32_t(p);
        };
        const TInts4 left = {pair(0, 0), pair(1, 0), pair(2, 0), pair(3, 0)};
        const TInts4 right = {pair(0, 1), pair(1, 1), pair(2, 1), pair(3, 1)};
        TDoubles4 value;
        detail::bilinearFromPairs(left, right, fx, fy, value);
        const TInts4 v = __builtin_convertvector((value + kShift) - kShift, TInts4);
        const uint32_t bytes = uint32_t(v[0] | v[1] << 8 | v[2] << 16 | v[3] << 24);
        std::memcpy(out + row, &bytes, 4);
    }
    for (; row < hi; ++row) {
        const double X = A + B[row], Y = C[row] - D;
        const int x0 = int(X), y0 = int(Y); // X, Y ≥ 0: truncation is the floor
        const double fx = X - x0, fy = Y - y0;
        const uint8_t* c0 = src + size_t(x0) * size_t(h) + size_t(y0);
        const double p00 = c0[0], p01 = c0[1], p10 = c0[h], p11 = c0[h + 1];
        const double top = p00 + fx * (p10 - p00), bottom = p01 + fx * (p11 - p01);
        out[row] = uint8_t(int(roundEven(top + fy * (bottom - top))));
    }
}
} // namespace

void TChannel::RotateAngle(double Angle) {
    const double r = Angle * std::numbers::pi / 180, c = std::cos(r), s = std::sin(r);
    const int w = Width(), h = Height();
    const double cx = w / 2.0, cy = h / 2.0;
    Left_ = Top_ = 0;
    int minX = w, maxX = 0, minY = h, maxY = 0;
    for (TPoint& corner : Corners_) {
        const double x = corner.X, y = corner.Y;
        corner = {roundIndex(cx + (x - cx) * c - (y - cy) * s), roundIndex(cy + (x - cx) * s + (y - cy) * c)};
        minX = std::min(minX, corner.X);
        maxX = std::max(maxX, corner.X);
        minY = std::min(minY, corner.Y);
        maxY = std::max(maxY, corner.Y);
    }
    for (TPoint& corner : Corners_)
        corner = {corner.X - minX, corner.Y - minY};
    const int nw = std::max(0, maxX - minX), nh = std::max(0, maxY - minY);
    TPixelArray turned(nw, nh);

    // Source position of new pixel (i, j) = (A[i] + B[j], C[j] − D[i]), the same sums as
    // cx + (i − cx) c + (j − cy) s and cy + (j − cy) c − (i − cx) s.
    std::vector<double> B(static_cast<size_t>(nh)), C(static_cast<size_t>(nh));
    for (int row = 0; row < nh; ++row) {
        const double j = row + minY;
        B[size_t(row)] = (j - cy) * s;
        C[size_t(row)] = cy + (j - cy) * c;
    }
    const TPixelArray& src = Pixels_;
    const auto outside = [&](int x, int y) -> int {
        return unsigned(x) < unsigned(w) && unsigned(y) < unsigned(h) ? src[x][y] : 0;
    };
    // Each new column's source position (A + B[row], C[row] − D), and its runs of rows: a
    // neighbour inside the plane ([touchLo, touchHi); past it by a pixel or more all four
    // neighbours read 0 and the new pixel stays 0), all four inside ([insideLo, insideHi),
    // at touchHi when none). X and Y are monotone down a column (sums and products of
    // rounded doubles keep their order), so each condition holds on one run.
    struct TTurnColumn {
        double A = 0, D = 0;
        int touchLo = 0, touchHi = 0, insideLo = 0, insideHi = 0;
    };
    std::vector<TTurnColumn> columns(static_cast<size_t>(nw));
    const auto prepare = [&](int begin, int end) {
        for (int col = begin; col < end; ++col) {
            TTurnColumn& k = columns[size_t(col)];
            const double i = col + minX;
            k.A = cx + (i - cx) * c;
            k.D = (i - cx) * s;
            const auto X = [&](int row) { return k.A + B[size_t(row)]; };
            const auto Y = [&](int row) { return C[size_t(row)] - k.D; };
            std::tie(k.touchLo, k.touchHi) = runWhereAll(
                nh, [&](int row) { return X(row) > -1; }, [&](int row) { return Y(row) > -1; },
                [&](int row) { return X(row) < w; }, [&](int row) { return Y(row) < h; });
            std::tie(k.insideLo, k.insideHi) = runWhereAll(
                nh, [&](int row) { return X(row) >= 0; }, [&](int row) { return Y(row) >= 0; },
                [&](int row) { return X(row) < w - 1; }, [&](int row) { return Y(row) < h - 1; });
            if (k.insideLo == nh) k.insideLo = k.insideHi = k.touchHi;
        }
    };
    const auto fill = [&](int col, int y0, int y1) {
        const TTurnColumn& k = columns[size_t(col)];
        uint8_t* out = turned[col];
        const auto edge = [&](int from, int to) {
            for (int row = std::max(y0, from); row < std::min(y1, to); ++row) {
                const double X = k.A + B[size_t(row)], Y = C[size_t(row)] - k.D;
                if (std::isfinite(X) && std::isfinite(Y)) out[row] = uint8_t(BilinearSample(X, Y, outside));
            }
        };
        edge(k.touchLo, k.insideLo);
        rotateInside(src.data(), h, k.A, k.D, B.data(), C.data(), std::max(y0, k.insideLo),
                     std::min(y1, k.insideHi), out);
        edge(k.insideHi, k.touchHi);
    };
    fillAndSharpen(turned, nw, nh, prepare, fill);
    for (int col = 0; col < nw; ++col)
        ProgressBar().step();
    for (int col = 1; col < nw - 1; ++col)
        ProgressBar().step();
    Pixels_ = std::move(turned);
    Left_ = minX;
    Top_ = minY;
}

// ---- Resamplers ----

namespace {

// Boxes of a box-averaging resampler along one axis, in 1/kWhole pixel units: each box
// takes whole source pixels [From, To) and the given parts of the pixels just before and
// at To; Area is the box's weight (pixels past the plane counted in it where the
// resampler says so).
constexpr int64_t kWhole = 256;

struct TBox {
    int From = 0, To = 0;
    int Lo = 0, Hi = 0;
    int64_t LoWeight = 0, HiWeight = 0;
    int64_t Area = 0;
};

// Source positions start, start + step, ... accumulated in Real.
template <class Real> std::vector<Real> positions(Real start, Real step, int n) {
    std::vector<Real> p(size_t(std::max(n, 0)));
    Real u = start;
    for (Real& v : p) {
        v = u;
        u += step;
    }
    return p;
}

// Area-weighted centred boxes: each output's box is a step wide, centred on its source
// position (a position is a pixel's centre), so neighbouring boxes meet without
// overlapping and every source pixel they reach counts once in all, its weight split
// exactly between the boxes it lies in. Box edges are placed to 1/kWhole of a pixel and
// clipped to the plane 0..n; a box's area is its weight inside the plane.
std::vector<TBox> areaBoxes(const std::vector<float>& pos, float step, int n) {
    const size_t count = pos.size();
    const auto clipped = [&](double edge) {
        return std::clamp(int64_t(roundEven(edge * double(kWhole))), int64_t(0), int64_t(n) * kWhole);
    };
    std::vector<int64_t> cuts(count + 1);
    for (size_t k = 0; k < count; ++k)
        cuts[k] = clipped(double(pos[k]) - double(step) / 2 + 0.5);
    if (count > 0) cuts[count] = clipped(double(pos[count - 1]) + double(step) / 2 + 0.5);
    std::vector<TBox> boxes(count);
    for (size_t k = 0; k < count; ++k) {
        const int64_t a = cuts[k], b = cuts[k + 1];
        const int first = int(a / kWhole), last = int(b / kWhole); // the pixels holding the ends
        TBox& box = boxes[k];
        box.Area = b - a;
        if (first == last) { // within one pixel
            box.From = box.To = first;
            box.Lo = first;
            box.LoWeight = b - a;
            continue;
        }
        const int64_t before = kWhole - a % kWhole; // of pixel first
        box.Lo = first;
        box.LoWeight = before == kWhole ? 0 : before;
        box.From = before == kWhole ? first : first + 1;
        box.To = last;
        box.Hi = last;
        box.HiWeight = b % kWhole;
    }
    return boxes;
}

// Forward boxes: columns trunc(u) .. round(u + s) − 1, rows trunc(v) .. round((i + 1) s) − 1,
// pixels past the plane counting as 0.
TBox forwardBox(int lo, int hi, int n) {
    TBox box;
    box.From = std::clamp(lo, 0, n);
    box.To = std::max(box.From, std::clamp(hi + 1, 0, n));
    box.Area = std::max(0, hi - lo + 1) * kWhole;
    return box;
}
template <class Real> std::vector<TBox> forwardColumnBoxes(const std::vector<Real>& pos, Real step, int n) {
    std::vector<TBox> r(pos.size());
    for (size_t k = 0; k < pos.size(); ++k)
        r[k] = forwardBox(truncIndex(pos[k]), roundIndex(pos[k] + step) - 1, n);
    return r;
}
template <class Real> std::vector<TBox> forwardRowBoxes(const std::vector<Real>& pos, Real step, int n) {
    std::vector<TBox> r(pos.size());
    for (size_t k = 0; k < pos.size(); ++k)
        r[k] = forwardBox(truncIndex(pos[k]), roundIndex(Real(k + 1) * step) - 1, n);
    return r;
}

// Sums of the given source columns (at least one) for every row, 32 rows at a time:
// 16-bit sums over up to 257 columns (at most 65535), added up in 32 bits.
TESSEL_LANE_CLONES
void sumColumns(const uint8_t* const* columns, int count, int h, int32_t* sums) {
    constexpr int kWordColumns = 257;
    const int blocks = h / 32 * 32;
    for (int c0 = 0; c0 < count; c0 += kWordColumns) {
        const int c1 = std::min(count, c0 + kWordColumns);
        for (int y = 0; y < blocks; y += 32) {
            TWords16 lo = {}, hi = {};
            for (int c = c0; c < c1; ++c) {
                TBytes32 b;
                TWords16 l, u;
                detail::loadLanes(b, columns[c] + y);
                detail::widenBytes(b, l, u);
                lo += l;
                hi += u;
            }
            TInts8 part[4];
            detail::widenWords(lo, part[0], part[1]);
            detail::widenWords(hi, part[2], part[3]);
            for (int q = 0; q < 4; ++q) {
                if (c0 > 0) {
                    TInts8 before;
                    detail::loadLanes(before, sums + y + 8 * q);
                    part[q] += before;
                }
                detail::storeLanes(sums + y + 8 * q, part[q]);
            }
        }
    }
    for (int y = blocks; y < h; ++y) {
        int32_t sum = 0;
        for (int c = 0; c < count; ++c)
            sum += columns[c][y];
        sums[y] = sum;
    }
}

// Columns of bytes, contiguous each, one after another: a plane's pixels, or a row-major
// buffer read row by row as the columns of its transpose.
struct TColumnsView {
    TColumnsView(const TPixelArray& Plane) : Data(Plane.data()), W(Plane.width()), H(Plane.height()) {}
    TColumnsView(const uint8_t* Columns, int Count, int Length) : Data(Columns), W(Count), H(Length) {}
    const uint8_t* operator[](int c) const { return Data + size_t(c) * size_t(H); }
    int width() const { return W; }
    int height() const { return H; }
    const uint8_t* Data;
    int W, H;
};

typedef uint8_t TBytes16 __attribute__((vector_size(16)));

// Whether a box is a centred box of a step of exactly 2 at output k: a whole pixel 2k and
// half of each neighbour, all inside the plane.
bool halfStepBox(const TBox& b, int k, int n) {
    return b.From == 2 * k && b.To == 2 * k + 1 && b.Lo == 2 * k - 1 && b.Hi == 2 * k + 1 &&
           b.LoWeight == kWhole / 2 && b.HiWeight == kWhole / 2 && b.Lo >= 0 && b.Hi < n;
}

// The run of outputs [From, To) whose boxes are half-step boxes.
struct THalfStepRun {
    int From = 0, To = 0;
    THalfStepRun(const std::vector<TBox>& boxes, int n) {
        const int count = int(boxes.size());
        int k = 0;
        while (k < count && !halfStepBox(boxes[size_t(k)], k, n))
            ++k;
        From = k;
        while (k < count && halfStepBox(boxes[size_t(k)], k, n))
            ++k;
        To = k;
    }
};

// out[i] for i in [i0, i1) from the half-step boxes over the columns L, C, R: rows 2i − 1,
// 2i and 2i + 1 weighted 1, 2, 1 down and the columns 1, 2, 1 across (the weights of the
// area boxes in their lowest terms), the sum over 16 rounded half to even; 16 outputs at a
// time. Returns the first i not done. The columns `ahead` (those the next box adds) are
// fetched into the cache along the way: the loads wait on memory.
TESSEL_LANE_CLONES
int halfStepBoxes(const uint8_t* L, const uint8_t* C, const uint8_t* R, const uint8_t* const* ahead,
                  int aheadCount, int i0, int i1, uint8_t* out) {
    int i = i0;
    for (; i + 16 <= i1; i += 16) {
        for (int k = 0; k < aheadCount; ++k)
            __builtin_prefetch(ahead[k] + 2 * i);
        // Each 16-bit lane of a load at 2i holds rows (2i, 2i + 1), of one at 2i − 1 rows (2i − 1, 2i).
        TWords16 sum = {};
        const uint8_t* columns[3] = {L, C, R};
        for (int c = 0; c < 3; ++c) {
            TWords16 pair, before;
            detail::loadLanes(pair, columns[c] + 2 * i);
            detail::loadLanes(before, columns[c] + 2 * i - 1);
            const TWords16 down = (before & 0xFF) + ((pair & 0xFF) << 1) + (pair >> 8);
            sum += c == 1 ? down << 1 : down;
        }
        // Half to even: a remainder of 8 rounds up when the quotient is odd.
        const TWords16 v = (sum + 7 + ((sum >> 4) & 1)) >> 4;
        const TBytes32 bytes = TBytes32(v);
        const TBytes16 low = __builtin_shufflevector(bytes, bytes, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20,
                                                             22, 24, 26, 28, 30);
        detail::storeLanes(out + i, low);
    }
    return i;
}

// Out[k] = Whole[k] × kWhole + LoWeight × Lo[k] + HiWeight × Hi[k] for k < N: the weighted
// sum across a box's columns, its whole columns' sum given; in place in 32 bits where
// every such sum fits them (255 × the box's area below 2^31), otherwise into 64 bits.
TESSEL_LANE_CLONES
void weighAcross(int32_t* Whole, const uint8_t* Lo, int64_t LoWeight, const uint8_t* Hi, int64_t HiWeight, int N) {
    const int32_t wl = int32_t(LoWeight), wh = int32_t(HiWeight); // at most kWhole: the products fit
    for (int k = 0; k < N; ++k)
        Whole[k] = Whole[k] * int32_t(kWhole) + (wl * Lo[k] + wh * Hi[k]);
}
TESSEL_LANE_CLONES
void weighAcross(const int32_t* Whole, const uint8_t* Lo, int64_t LoWeight, const uint8_t* Hi, int64_t HiWeight,
                 int N, int64_t* Out) {
    const int32_t wl = int32_t(LoWeight), wh = int32_t(HiWeight);
    for (int k = 0; k < N; ++k)
        Out[k] = int64_t(Whole[k]) * kWhole + (wl * Lo[k] + wh * Hi[k]);
}

// The boxes down as runs of weights, worked out once for every column: output row i sums
// Taps source rows from First[i], row First[i] + t weighted Weights[t × n + i] (0 past its
// box); Area[i] is its area and Inverse[i] 1 / that (0 for an empty box), also as 32-bit
// lanes read them (Area32 meaningful when MaxArea fits). Rows [Y0, Y1) are the ones any
// box reads.
struct TRowWeights {
    int Taps = 1, Y0 = 0, Y1 = 0;
    std::vector<int32_t> First, Weights, Area32;
    std::vector<int64_t> Area;
    std::vector<double> Inverse;
    std::vector<float> Inverse32;
    int64_t MaxArea = 0;

    explicit TRowWeights(const std::vector<TBox>& rows)
        : First(rows.size()), Area32(rows.size()), Area(rows.size()), Inverse(rows.size()),
          Inverse32(rows.size()) {
        const auto lowest = [](const TBox& b) { return b.LoWeight > 0 ? std::min(b.Lo, b.From) : b.From; };
        const auto beyond = [](const TBox& b) { return b.HiWeight > 0 ? std::max(b.Hi + 1, b.To) : b.To; };
        Y0 = INT_MAX;
        Y1 = INT_MIN;
        for (const TBox& b : rows) {
            Taps = std::max(Taps, beyond(b) - lowest(b));
            Y0 = std::min(Y0, lowest(b));
            Y1 = std::max(Y1, beyond(b));
        }
        Y1 = std::max(Y0, Y1);
        const size_t n = rows.size();
        Weights.assign(n * size_t(Taps), 0);
        for (size_t i = 0; i < n; ++i) {
            const TBox& b = rows[i];
            First[i] = lowest(b);
            const auto weigh = [&](int y, int64_t weight) { Weights[size_t(y - First[i]) * n + i] += int32_t(weight); };
            for (int y = b.From; y < b.To; ++y)
                weigh(y, kWhole);
            if (b.LoWeight > 0) weigh(b.Lo, b.LoWeight);
            if (b.HiWeight > 0) weigh(b.Hi, b.HiWeight);
            Area[i] = b.Area;
            Area32[i] = int32_t(std::min<int64_t>(b.Area, INT32_MAX));
            Inverse[i] = b.Area > 0 ? 1.0 / double(b.Area) : 0.0;
            Inverse32[i] = float(Inverse[i]);
            MaxArea = std::max(MaxArea, b.Area);
        }
    }
};

// Round half to even of Sum / Area (0 ≤ Sum, Area > 0) from an estimate of the quotient
// close enough that its whole part is the floor's or one from it: the remainder in
// integers settles the floor and the half, without branches (the half goes either way
// from one pixel to the next).
template <class Int> [[gnu::always_inline]] inline Int roundQuotientFrom(Int Sum, Int Area, double Estimate) {
    constexpr int kSign = int(sizeof(Int)) * 8 - 1;
    Int q = Int(Estimate), r = Sum - q * Area;
    const Int under = r >> kSign; // −1 when the estimate was one too many
    q += under;
    r += under & Area;
    const Int over = (Area - 1 - r) >> kSign; // −1 when it was one too few
    q -= over;
    r -= over & Area;
    const Int twice = 2 * r;
    return q + (Int(twice > Area) | (Int(twice == Area) & q & 1));
}

// Whether a column whose box across has area AreaAcross is weighed down in 32 bits:
// every weighted sum (at most 255 × the area) and 256 × every area fit them (the float
// estimate of a quotient up to 256 is then far within one of it).
bool narrowDown(const TRowWeights& down, int64_t AreaAcross) {
    return AreaAcross * down.MaxArea < (int64_t(1) << 23);
}

// Output rows [i0, i1) of a column whose box across has area AreaAcross (narrowDown), from
// its weighted sums across a[y] (source row y, read up to Taps rows past the boxes), eight
// rows at a time in 32-bit lanes: each quotient estimated in floats (well within one of
// it) and settled by its integer remainder.
TESSEL_LANE_CLONES
void boxesDownNarrow(const int32_t* a, const TRowWeights& down, int32_t AreaAcross, int i0, int i1, uint8_t* o) {
    using detail::TFloats8;
    const int n = int(down.First.size()), taps = down.Taps;
    const int32_t* first = down.First.data();
    const float inverseAcross = AreaAcross > 0 ? 1.0f / float(AreaAcross) : 0.0f;
    int i = i0;
    for (; i + 8 <= i1; i += 8) {
        TInts8 sum = {};
        for (int t = 0; t < taps; ++t) {
            const int32_t* at = a + t;
            const TInts8 v = {at[first[i]],     at[first[i + 1]], at[first[i + 2]], at[first[i + 3]],
                              at[first[i + 4]], at[first[i + 5]], at[first[i + 6]], at[first[i + 7]]};
            TInts8 w;
            detail::loadLanes(w, down.Weights.data() + size_t(t) * size_t(n) + size_t(i));
            sum += w * v;
        }
        TInts8 area;
        TFloats8 inverse;
        detail::loadLanes(area, down.Area32.data() + i);
        detail::loadLanes(inverse, down.Inverse32.data() + i);
        area *= AreaAcross;
        const TFloats8 estimate = __builtin_convertvector(sum, TFloats8) * (inverse * inverseAcross);
        TInts8 q = __builtin_convertvector(estimate, TInts8), r = sum - q * area;
        const TInts8 under = r >> 31; // −1 where the estimate was one too many
        q += under;
        r += under & area;
        const TInts8 over = (area - 1 - r) >> 31; // −1 where it was one too few
        q -= over;
        r -= over & area;
        const TInts8 twice = r + r;
        q -= (twice > area) | ((twice == area) & -(q & 1)); // comparisons give −1 where they hold
        q = area == 0 ? TInts8{} + 255 : q;
        detail::TBytes32 bytes;
        std::memcpy(&bytes, &q, sizeof bytes);
        const detail::TBytes8 low = __builtin_shufflevector(bytes, bytes, 0, 4, 8, 12, 16, 20, 24, 28);
        detail::storeLanes(o + i, low);
    }
    for (; i < i1; ++i) {
        const int32_t area = AreaAcross * down.Area32[size_t(i)];
        int32_t sum = 0;
        for (int t = 0; t < taps; ++t)
            sum += down.Weights[size_t(t) * size_t(n) + size_t(i)] * a[first[i] + t];
        const float estimate = float(sum) * (down.Inverse32[size_t(i)] * inverseAcross);
        o[i] = uint8_t(area == 0 ? 255 : roundQuotientFrom(sum, area, double(estimate)));
    }
}

// The same in 64 bits for any box, one output row at a time.
template <class Across>
void boxesDownWide(const Across* a, const TRowWeights& down, int64_t AreaAcross, int i0, int i1, uint8_t* o) {
    const int n = int(down.First.size()), taps = down.Taps;
    const double inverseAcross = AreaAcross > 0 ? 1.0 / double(AreaAcross) : 0.0;
    for (int i = i0; i < i1; ++i) {
        const int64_t area = AreaAcross * down.Area[size_t(i)];
        if (area == 0) {
            o[i] = 255;
            continue;
        }
        const Across* p = a + down.First[size_t(i)];
        int64_t sum = 0;
        for (int t = 0; t < taps; ++t)
            sum += int64_t(down.Weights[size_t(t) * size_t(n) + size_t(i)]) * p[t];
        o[i] = uint8_t(roundQuotientFrom(sum, area, double(sum) * inverseAcross * down.Inverse[size_t(i)]));
    }
}

// Box averages of src over cols[j] × rows[i] into out[j][i]: the weighted sum over the
// box divided by its area, rounded half to even; an empty box gives 255. Each output
// column weighs its box's source columns into one sum per source row, then each output
// row weighs those sums down.
void boxAverage(const TColumnsView& src, const std::vector<TBox>& cols, const std::vector<TBox>& rows,
                TPixelArray& out) {
    if (rows.empty()) return;
    const int n = int(rows.size());
    const TRowWeights down(rows);
    const int y0 = down.Y0, y1 = down.Y1, span = y1 - y0;
    const THalfStepRun halfRows(rows, src.height());
    // Strips of output columns on all cores, each with its own sums (and Taps rows of 0
    // past them, which the last boxes' weights of 0 read).
    parallelStrips(cols.size(), 8, [&](size_t begin, size_t end) {
        const size_t padded = size_t(span) + size_t(down.Taps);
        std::vector<int32_t> sums(padded);
        std::vector<uint8_t> zeros8(static_cast<size_t>(span));
        std::vector<int64_t> wide; // for boxes too wide for 32-bit sums
        std::vector<const uint8_t*> columns;
        for (size_t j = begin; j < end; ++j) {
            const TBox& c = cols[j];
            uint8_t* o = out[int(j)];
            columns.clear();
            for (int x = c.From; x < c.To; ++x)
                columns.push_back(src[x]);
            const int count = int(columns.size());
            const uint8_t* lo = c.LoWeight > 0 ? src[c.Lo] : nullptr;
            const uint8_t* hi = c.HiWeight > 0 ? src[c.Hi] : nullptr;
            // Rows [from, to) of half-step boxes straight from the columns when the box across
            // is one too; the others from the weighted sums across.
            int from = 0, to = 0;
            if (halfStepBox(c, int(j), src.width())) {
                const uint8_t* ahead[2];
                int aheadCount = 0;
                if (j + 1 < end)
                    for (int x = c.Hi + 1; x < std::min(c.Hi + 3, src.width()); ++x)
                        ahead[aheadCount++] = src[x];
                from = halfRows.From;
                to = halfStepBoxes(lo, columns[0], hi, ahead, aheadCount, from, halfRows.To, o);
            }
            const bool narrow = c.Area * 255 <= INT32_MAX;
            if (!narrow) wide.resize(padded);
            // The weighted sums across, row by row: all at once when most rows need them,
            // otherwise only the rows the other boxes read, straight from the columns.
            if (to - from < n / 2) {
                if (count > 0) {
                    for (const uint8_t*& column : columns)
                        column += y0;
                    sumColumns(columns.data(), count, span, sums.data());
                    for (const uint8_t*& column : columns)
                        column -= y0;
                } else {
                    std::fill(sums.begin(), sums.begin() + span, 0);
                }
                const uint8_t* l = lo ? lo + y0 : zeros8.data();
                const uint8_t* h = hi ? hi + y0 : zeros8.data();
                if (narrow)
                    weighAcross(sums.data(), l, c.LoWeight, h, c.HiWeight, span);
                else
                    weighAcross(sums.data(), l, c.LoWeight, h, c.HiWeight, span, wide.data());
            } else {
                for (int i = 0; i < n; ++i) {
                    if (i == from) i = to;
                    if (i >= n) break;
                    const int first = down.First[size_t(i)];
                    for (int y = first; y < std::min(y1, first + down.Taps); ++y) {
                        int64_t whole = 0;
                        for (const uint8_t* column : columns)
                            whole += column[y];
                        const int64_t v = whole * kWhole + (lo ? c.LoWeight * lo[y] : 0) +
                                          (hi ? c.HiWeight * hi[y] : 0);
                        if (narrow)
                            sums[size_t(y - y0)] = int32_t(v);
                        else
                            wide[size_t(y - y0)] = v;
                    }
                }
            }
            for (const auto& [i0, i1] : {std::pair{0, from}, std::pair{to, n}}) {
                if (narrow && narrowDown(down, c.Area))
                    boxesDownNarrow(sums.data() - y0, down, int32_t(c.Area), i0, i1, o);
                else if (narrow)
                    boxesDownWide(sums.data() - y0, down, c.Area, i0, i1, o);
                else
                    boxesDownWide(wide.data() - y0, down, c.Area, i0, i1, o);
            }
        }
    });
}

// The bilinear value between neighbours p00, p10 (the next column), p01 (the next row)
// and p11 at fractions fx across and fy down: the rows' values across (clamped), then
// the value between them.
template <class Real> [[gnu::always_inline]] inline Real bilinearAcross(int a, int b, Real fx) {
    return std::clamp(a == b ? Real(a) : Real(a) * (1 - fx) + Real(b) * fx, Real(0), Real(255));
}
template <class Real> [[gnu::always_inline]] inline int bilinearDown(Real top, Real bottom, Real fy) {
    return int(roundEven(top == bottom ? top : top * (1 - fy) + bottom * fy));
}
template <class Real>
[[gnu::always_inline]] inline int bilinearValue(int p00, int p10, int p01, int p11, Real fx, Real fy) {
    return bilinearDown(bilinearAcross(p00, p10, fx), bilinearAcross(p01, p11, fx), fy);
}

// The edge-extrapolating bilinear read at plane position (u, v) of p; false when the
// position lies beyond the plane (nothing to write). A neighbour missing past a
// one-pixel edge reads the edge pixel itself. With Clamped, extrapolated neighbours are
// clamped to 0..255 (Real float); otherwise they are 2a − b as is (Real double).
template <class Real, bool Clamped> bool edgeBilinear(const TPixelArray& p, Real u, Real v, int& result) {
    const int w = p.width(), h = p.height();
    if (!(u > -1) || !(v > -1)) return false;
    const int x0 = truncIndex(u), y0 = truncIndex(v);
    if (x0 > w - 1 || y0 > h - 1) return false;
    const auto E = [](int a, int b) { return Clamped ? ClampByte(2 * a - b) : 2 * a - b; };
    const int xp = x0 > 0 ? x0 - 1 : x0, yp = y0 > 0 ? y0 - 1 : y0; // predecessor (itself at 0)
    const bool lastCol = x0 == w - 1, lastRow = y0 == h - 1;
    const int p00 = p[x0][y0];
    const int p10 = !lastCol ? p[x0 + 1][y0] : E(p00, p[xp][y0]);
    const int p01 = !lastRow ? p[x0][y0 + 1] : E(p00, p[x0][yp]);
    int p11;
    if (!lastCol && !lastRow)
        p11 = p[x0 + 1][y0 + 1];
    else if (lastCol && !lastRow)
        p11 = E(p[x0][y0 + 1], p[xp][y0 + 1]);
    else if (!lastCol)
        p11 = E(p[x0 + 1][y0], p[x0 + 1][yp]);
    else
        p11 = (p01 + p10) / 2;
    result = bilinearValue(p00, p10, p01, p11, u - Real(x0), v - Real(y0));
    return true;
}

// Rows [From, To) of a column whose reads lie inside the plane, blended across between
// the source columns C0 and C1 (weights 1 − fx and fx) as the bilinear read does before it
// reads down: equal neighbours give their value, others the weighted sum clamped to
// 0..255. Eight rows at a time in lanes with the same operations in the same order.
TESSEL_LANE_CLONES
void blendAcross(const uint8_t* C0, const uint8_t* C1, float fx, int From, int To, float* Out) {
    using detail::TFloats8;
    const float gx = 1 - fx;
    const TFloats8 zero = {}, full = zero + 255;
    int y = From;
    for (; y + 8 <= To; y += 8) {
        detail::TBytes8 a, b;
        detail::loadLanes(a, C0 + y);
        detail::loadLanes(b, C1 + y);
        const TFloats8 p0 = __builtin_convertvector(a, TFloats8), p1 = __builtin_convertvector(b, TFloats8);
        TFloats8 v = p0 == p1 ? p0 : p0 * gx + p1 * fx;
        v = v < 0 ? zero : (full < v ? full : v);
        detail::storeLanes(Out + (y - From), v);
    }
    for (; y < To; ++y) {
        const float p0 = C0[y], p1 = C1[y];
        Out[y - From] = std::clamp(p0 == p1 ? p0 : p0 * gx + p1 * fx, 0.0f, 255.0f);
    }
}

// Rows [lo, hi) of an output column from its blend across, Across[y − First] for source row y:
// the value between rows Y0 and Y0 + 1 at the fractions GY and FY, rounded half to even.
// A group of eight rows whose source rows lie within three of its first (as an
// enlargement's do) picks its values from the five rows after that first one by its rows'
// Step from it, Span (0..3) telling how far the group reaches; other groups (Span
// kFarSpan) read each value on its own.
TESSEL_LANE_CLONES
void readDown(const float* Across, int First, const int32_t* Y0, const float* FY, const float* GY,
              const int32_t* Step, const uint8_t* Span, int lo, int hi, uint8_t* out) {
    using detail::TFloats8;
    // Adding 2^23 rounds a value of 0..255 half to even into the low bits of the sum.
    constexpr float kShift = 8388608.0f;
    const TFloats8 zero = {}; // zero + v puts v in every lane
    int i = lo;
    for (int group = 0; i + 8 <= hi; i += 8, ++group) {
        TFloats8 top, bottom;
        const float* a = Across + (Y0[i] - First);
        TInts8 d;
        detail::loadLanes(d, Step + (i - lo));
        switch (Span[group]) {
        case 0:
            top = zero + a[0];
            bottom = zero + a[1];
            break;
        case 1: {
            const TFloats8 a1 = zero + a[1];
            top = d == 0 ? zero + a[0] : a1;
            bottom = d == 0 ? a1 : zero + a[2];
            break;
        }
        case 2: {
            const TFloats8 a1 = zero + a[1], a2 = zero + a[2];
            top = d == 0 ? zero + a[0] : (d == 1 ? a1 : a2);
            bottom = d == 0 ? a1 : (d == 1 ? a2 : zero + a[3]);
            break;
        }
        case 3: {
            const TFloats8 a1 = zero + a[1], a2 = zero + a[2], a3 = zero + a[3];
            top = d == 0 ? zero + a[0] : (d == 1 ? a1 : (d == 2 ? a2 : a3));
            bottom = d == 0 ? a1 : (d == 1 ? a2 : (d == 2 ? a3 : zero + a[4]));
            break;
        }
        default:
            for (int k = 0; k < 8; ++k) {
                top[k] = Across[Y0[i + k] - First];
                bottom[k] = Across[Y0[i + k] + 1 - First];
            }
        }
        TFloats8 fy, gy;
        detail::loadLanes(fy, FY + i);
        detail::loadLanes(gy, GY + i);
        const TFloats8 v = (top == bottom ? top : top * gy + bottom * fy) + kShift;
        detail::TBytes32 bytes;
        std::memcpy(&bytes, &v, sizeof bytes);
        const detail::TBytes8 low = __builtin_shufflevector(bytes, bytes, 0, 4, 8, 12, 16, 20, 24, 28);
        detail::storeLanes(out + i, low);
    }
    for (; i < hi; ++i) {
        const float top = Across[Y0[i] - First], bottom = Across[Y0[i] + 1 - First];
        out[i] = uint8_t(int(std::nearbyint(top == bottom ? top : top * GY[i] + bottom * FY[i])));
    }
}

// The value both columns hold in every row of [From, To), or −1 where any differs: a run
// whose bilinear reads all give that value. Thirty-two rows at a time, stopping at the
// first group that differs.
int commonValue(const uint8_t* C0, const uint8_t* C1, int From, int To) {
    const uint8_t v = C0[From];
    int y = From;
    for (; y + 32 <= To; y += 32) {
        uint8_t differs = 0;
        for (int k = 0; k < 32; ++k)
            differs |= uint8_t((C0[y + k] ^ v) | (C1[y + k] ^ v));
        if (differs) return -1;
    }
    for (; y < To; ++y)
        if (C0[y] != v || C1[y] != v) return -1;
    return v;
}

// dst(j, i) from the edge-extrapolating bilinear read of src at (U[j], V[i]); positions
// past the plane leave dst unchanged, or set it to 0 with ZeroPast.
void bilinearInto(const TPixelArray& src, const detail::TBilinearColumns& columns, TPixelArray& dst,
                  bool ZeroPast = false) {
    parallelStrips(size_t(columns.Width()), 8, [&](size_t begin, size_t end) {
        std::vector<float> across(columns.AcrossSize());
        for (size_t j = begin; j < end; ++j)
            columns.Column(src, int(j), dst[int(j)], across.data(), ZeroPast);
    });
}

int scaledRound(int value, double factor) {
    return roundIndex(value * factor);
}

} // namespace

namespace detail {

TBilinearColumns::TBilinearColumns(int SrcW, int SrcH, std::vector<float> U, std::vector<float> V)
    : srcW_(SrcW), srcH_(SrcH), U_(std::move(U)), V_(std::move(V)) {
    const int h = srcH_, n = int(V_.size());
    const auto insideRow = [&](int i) { return V_[size_t(i)] > -1 && truncIndex(V_[size_t(i)]) < h - 1; };
    int lo = 0, hi = n;
    while (lo < n && !insideRow(lo))
        ++lo;
    while (hi > lo && !insideRow(hi - 1))
        --hi;
    for (int i = lo; i < hi; ++i)
        if (!insideRow(i)) lo = hi = 0; // not one run: every read takes the edge path
    lo_ = lo;
    hi_ = hi;
    Y0_.resize(size_t(n));
    FY_.resize(size_t(n));
    GY_.resize(size_t(n));
    Step_.resize(size_t(std::max(hi - lo, 0)));
    for (int i = lo; i < hi; ++i) {
        Y0_[size_t(i)] = truncIndex(V_[size_t(i)]);
        FY_[size_t(i)] = V_[size_t(i)] - float(Y0_[size_t(i)]);
        GY_[size_t(i)] = 1 - FY_[size_t(i)];
    }
    for (int i = lo; i + 8 <= hi; i += 8) {
        int32_t span = 0;
        for (int k = 0; k < 8; ++k) {
            const int32_t step = Y0_[size_t(i + k)] - Y0_[size_t(i)];
            Step_[size_t(i - lo + k)] = step;
            span = step < 0 || step > 3 || span == kFarSpan ? kFarSpan : std::max(span, step);
        }
        Span_.push_back(uint8_t(span));
    }
}

size_t TBilinearColumns::AcrossSize() const {
    // The rows read inside the plane, and four more that a group near the end may pick from.
    return hi_ > lo_ ? size_t(Y0_[size_t(hi_ - 1)] + 2 - Y0_[size_t(lo_)]) + 4 : 0;
}

void TBilinearColumns::Column(const TPixelArray& Src, int J, uint8_t* Out, float* Across,
                              bool ZeroPast) const {
    const int n = Height();
    const float u = U_[size_t(J)];
    const auto edge = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            int value;
            if (edgeBilinear<float, true>(Src, u, V_[size_t(i)], value))
                Out[i] = uint8_t(value);
            else if (ZeroPast)
                Out[i] = 0;
        }
    };
    const int x0 = truncIndex(u);
    if (!(u > -1) || x0 >= srcW_ - 1) {
        edge(0, n);
        return;
    }
    edge(0, lo_);
    if (hi_ > lo_) {
        const int first = Y0_[size_t(lo_)], end = Y0_[size_t(hi_ - 1)] + 2;
        // Between equal neighbours every read gives their value (a mask's flat parts).
        if (const int flat = commonValue(Src[x0], Src[x0 + 1], first, end); flat >= 0) {
            std::memset(Out + lo_, flat, size_t(hi_ - lo_));
        } else {
            blendAcross(Src[x0], Src[x0 + 1], u - float(x0), first, end, Across);
            std::fill(Across + (end - first), Across + AcrossSize(), 0.0f);
            readDown(Across, first, Y0_.data(), FY_.data(), GY_.data(), Step_.data(), Span_.data(), lo_,
                     hi_, Out);
        }
    }
    edge(hi_, n);
}

bool TBilinearColumns::ResizeReadsBilinear(int SrcW, int W) {
    return float(SrcW) / float(W) < 2;
}

TBilinearColumns TBilinearColumns::ForResize(int SrcW, int SrcH, int W, int H) {
    return TBilinearColumns(SrcW, SrcH, positions(0.0f, float(SrcW) / float(W), W),
                            positions(0.0f, float(SrcH) / float(H), H));
}

} // namespace detail

TChannel TChannel::Resized(int W, int H) const {
    if (Width() <= 0 || Height() <= 0 || W < 1 || H < 1) return *this;
    // Every pixel is written: box averages everywhere, the bilinear read 0 past the plane.
    TChannel out(TPixelArray::ForOverwrite(W, H));
    ResizeInto(out);
    return out;
}

void TChannel::ResizeInto(TChannel& Out) const {
    const int w = Width(), h = Height(), W = Out.Width(), H = Out.Height();
    if (w <= 0 || h <= 0 || W < 1 || H < 1) return;
    Out.SetPosition(Left_, Top_);
    if (!detail::TBilinearColumns::ResizeReadsBilinear(w, W)) {
        const float sx = float(w) / float(W), sy = float(h) / float(H);
        const std::vector<float> U = positions(0.0f, sx, W), V = positions(0.0f, sy, H);
        boxAverage(Pixels_, areaBoxes(U, sx, w), areaBoxes(V, sy, h), Out.Pixels_);
    } else {
        bilinearInto(Pixels_, detail::TBilinearColumns::ForResize(w, h, W, H), Out.Pixels_, true);
    }
    for (int i = 0; i < H; ++i)
        ProgressBar().step();
    Out.Corners_ = Corners_;
    for (TPoint& corner : Out.Corners_)
        corner = {scaledRound(corner.X, double(W) / w), scaledRound(corner.Y, double(H) / h)};
}

void TChannel::Resize(int W, int H) {
    if (Width() <= 0 || Height() <= 0 || W < 1 || H < 1) return;
    *this = Resized(W, H);
}

void TChannel::LoadRowsResized(const uint8_t* Rows, int W, int H, int NewW, int NewH) {
    if (!Rows || W <= 0 || H <= 0 || NewW < 1 || NewH < 1) return;
    const float sx = float(W) / float(NewW), sy = float(H) / float(NewH);
    if (sx < 2 || sy < 2) {
        // Not reduced by half or more both ways: as Resize does it, from a full-size copy.
        Reshape(TPixelArray(W, H));
        CopyFromBuffer(Rows, W, H);
        Resize(NewW, NewH);
        return;
    }
    // The buffer's rows are the columns of its transpose: the boxes are taken across them
    // into the transpose of the result, which is the result's rows one after another.
    const std::vector<float> U = positions(0.0f, sx, NewW), V = positions(0.0f, sy, NewH);
    TPixelArray transposed(NewH, NewW);
    boxAverage(TColumnsView(Rows, H, W), areaBoxes(V, sy, H), areaBoxes(U, sx, W), transposed);
    TPixelArray out(NewW, NewH);
    TransposeBytes(transposed.data(), size_t(NewW), out.data(), size_t(NewH), NewH, NewW);
    Reshape(std::move(out));
}

void TChannel::ResizeToWidth(int W) {
    const int w = Width(), h = Height();
    if (w <= 0 || h <= 0 || W < 1) return;
    const float k = float(W) / float(w);
    const int H = truncIndex(float(h) * k);
    if (H < 1) return;
    const float step = float(w) / float(W);
    const std::vector<float> U = positions(0.0f, step, W), V = positions(0.0f, step, H);
    TPixelArray out(W, H);
    if (k > 1)
        bilinearInto(Pixels_, detail::TBilinearColumns(w, h, U, V), out);
    else
        boxAverage(Pixels_, forwardColumnBoxes(U, step, w), forwardRowBoxes(V, step, h), out);
    for (int i = 0; i < H; ++i)
        ProgressBar().step();
    Pixels_ = std::move(out);
    for (TPoint& corner : Corners_)
        corner = {scaledRound(corner.X, k), scaledRound(corner.Y, k)};
}

void TChannel::ResizeCanvas(int W, int H, int Anchor) {
    W = std::max(W, 0);
    H = std::max(H, 0);
    const int dw = W - Width(), dh = H - Height();
    static constexpr int kX[9] = {1, 0, 1, 2, 2, 2, 1, 0, 0}; // 0: none, 1: half, 2: all of DW
    static constexpr int kY[9] = {1, 0, 0, 0, 1, 2, 2, 2, 1};
    const int a = std::clamp(Anchor, 0, 8);
    const auto part = [](int d, int k) { return k == 0 ? 0 : (k == 1 ? d / 2 : d); };
    const int dx = part(dw, kX[a]), dy = part(dh, kY[a]);
    TPixelArray out(W, H);
    const int y0 = std::max(0, dy), y1 = std::min(H, dy + Height());
    for (int x = std::max(0, dx); x < std::min(W, dx + Width()); ++x)
        if (y1 > y0) std::memcpy(out[x] + y0, Pixels_[x - dx] + (y0 - dy), size_t(y1 - y0));
    Reshape(std::move(out));
}

void TChannel::ResampleFrom(const TChannel& Source, const TRect& Rect) {
    const int w = Width(), h = Height();
    if (w <= 0 || h <= 0 || Source.Width() <= 0 || Source.Height() <= 0) return;
    const float sx = float(Rect.Right - Rect.Left) / float(w), sy = float(Rect.Bottom - Rect.Top) / float(h);
    const std::vector<float> U = positions(float(Rect.Left - Source.Left()), sx, w);
    const std::vector<float> V = positions(float(Rect.Top - Source.Top()), sy, h);
    if (sx >= 2)
        boxAverage(Source.Pixels_, areaBoxes(U, sx, Source.Width()), areaBoxes(V, sy, Source.Height()), Pixels_);
    else
        bilinearInto(Source.Pixels_, detail::TBilinearColumns(Source.Width(), Source.Height(), U, V),
                     Pixels_);
    for (int i = 0; i < h; ++i)
        ProgressBar().step();
}

namespace {
// One pass of the line-fit resize along a line of n source values read by `at`, for an
// output at position u with step s; false when there is nothing to write.
template <class At> bool lineFitValue(At at, int n, float u, float s, int& result) {
    if (!(u > -1)) return false;
    const int x0 = truncIndex(u);
    if (x0 > n - 1) return false;
    if (s >= 2) {
        const int lo = std::max(0, roundIndex(u - s / 2)), hi = std::min(n - 1, roundIndex(u + s / 2));
        if (hi - lo + 1 < 2) {
            result = at(x0);
            return true;
        }
        double sc = 0, sv = 0, scv = 0, scc = 0;
        const double count = hi - lo + 1;
        for (int c = lo; c <= hi; ++c) {
            const double v = at(c);
            sc += c;
            sv += v;
            scv += c * v;
            scc += double(c) * c;
        }
        const double beta = (scv - sv * sc / count) / (scc - sc * sc / count);
        const double alpha = (sv - beta * sc) / count;
        result = ClampByte(roundIndex(alpha + beta * u));
        return true;
    }
    const int p = at(x0);
    const int q = x0 < n - 1 ? at(x0 + 1) : ClampByte(2 * p - at(x0 > 0 ? x0 - 1 : x0));
    const float f = u - float(x0);
    result = p == q ? p : ClampByte(roundIndex(p * (1 - f) + q * f));
    return true;
}
} // namespace

void TChannel::ResizeLineFit(int W, int H) {
    const int w = Width(), h = Height();
    if (w <= 0 || h <= 0 || W < 1 || H < 1) return;
    const float sx = float(w) / float(W), sy = float(h) / float(H);
    const std::vector<float> U = positions(0.0f, sx, W), V = positions(0.0f, sy, H);
    // Horizontal into W × h.
    TPixelArray across(W, h);
    for (int y = 0; y < h; ++y)
        for (int j = 0; j < W; ++j) {
            int value;
            if (lineFitValue([&](int x) { return int(Pixels_[x][y]); }, w, U[size_t(j)], sx, value))
                across[j][y] = uint8_t(value);
        }
    // Vertical into the plane's own pixels, resized to W × H keeping the overlap.
    TPixelArray out(W, H);
    for (int x = 0; x < std::min(W, w); ++x)
        std::memcpy(out[x], Pixels_[x], size_t(std::min(H, h)));
    for (int x = 0; x < W; ++x) {
        const uint8_t* col = across[x];
        for (int i = 0; i < H; ++i) {
            int value;
            if (lineFitValue([&](int y) { return int(col[y]); }, h, V[size_t(i)], sy, value))
                out[x][i] = uint8_t(value);
        }
        ProgressBar().step();
    }
    Pixels_ = std::move(out);
    for (TPoint& corner : Corners_)
        corner = {scaledRound(corner.X, double(W) / w), scaledRound(corner.Y, double(H) / h)};
}

void TChannel::ResizeBlend(int W, int H, const TChannel& Reference, const TChannel* Mask, double Opacity) {
    const int w = Width(), h = Height();
    if (w <= 0 || h <= 0 || W < 1 || H < 1) return;
    const int p = ClampByte(roundIndex(Opacity * 255)), q = 255 - p;
    const double sx = double(w) / W, sy = double(h) / H;
    const std::vector<double> U = positions(0.0, sx, W), V = positions(0.0, sy, H);
    const bool enlarging = double(W) / w > 1;
    TPixelArray resampled(W, H), boxes;
    if (!enlarging) {
        boxes.reset(W, H);
        boxAverage(Pixels_, forwardColumnBoxes(U, sx, w), forwardRowBoxes(V, sy, h), boxes);
    }
    // Each row's source row and fraction, and whether its reads lie inside the plane.
    std::vector<int32_t> Y0(static_cast<size_t>(H));
    std::vector<double> FY(static_cast<size_t>(H));
    std::vector<uint8_t> insideRow(static_cast<size_t>(H));
    for (size_t i = 0; i < size_t(H); ++i) {
        Y0[i] = truncIndex(V[i]);
        FY[i] = V[i] - double(Y0[i]);
        insideRow[i] = V[i] > -1 && Y0[i] < h - 1;
    }
    // Columns on all cores: each reads this plane, Reference and Mask, and writes its own.
    parallelStrips(size_t(W), 8, [&](size_t begin, size_t end) {
        detail::TColumnReader reference(&Reference, Top_, H), mask(Mask, Top_, H);
        for (int j = int(begin); j < int(end); ++j) {
            const uint8_t* o = reference.column(j + Left_);
            const uint8_t* m = Mask ? mask.column(j + Left_) : nullptr;
            uint8_t* out = resampled[j];
            const auto mix = [&](int i, int v) {
                const int O = o[i], r = (q * O + p * v) >> 8;
                out[i] = uint8_t(!m ? r : m[i] == 0 ? O : (O * (256 - m[i]) + r * m[i]) >> 8);
            };
            if (!enlarging) {
                for (int i = 0; i < H; ++i)
                    mix(i, boxes[j][i]);
                continue;
            }
            const double u = U[size_t(j)];
            const int x0 = truncIndex(u);
            const bool insideColumn = u > -1 && x0 < w - 1;
            const double fx = u - double(x0);
            // Rows reading the same source rows share the values across.
            int across = -1;
            double top = 0, bottom = 0;
            for (int i = 0; i < H; ++i) {
                int v;
                if (insideColumn && insideRow[size_t(i)]) {
                    const int y = Y0[size_t(i)];
                    if (y != across) {
                        const uint8_t *c0 = Pixels_[x0] + y, *c1 = c0 + h;
                        top = bilinearAcross(int(c0[0]), int(c1[0]), fx);
                        bottom = bilinearAcross(int(c0[1]), int(c1[1]), fx);
                        across = y;
                    }
                    v = bilinearDown(top, bottom, FY[size_t(i)]);
                } else if (!edgeBilinear<double, false>(Pixels_, u, V[size_t(i)], v)) {
                    continue;
                }
                mix(i, v);
            }
        }
    });
    for (int i = 0; i < H; ++i)
        ProgressBar().step();
    Pixels_ = std::move(resampled);
}

} // namespace tessel
