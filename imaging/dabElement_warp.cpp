// TDABLayer's warp rendering: a layer drawn through a warp field, and the finish of a
// slim warp's seam.
#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "imaging/Channel_resample.h"
#include "imaging/Lanes.h"
#include "imaging/dabElement.h"
#include "platform/Parallel.h"

namespace tessel {

using detail::roundEven;
using detail::roundIndex;
using detail::truncIndex;

namespace {

// Edge-mask values above this mark the seam of a slim field.
constexpr double kSeamLevel = 16;

TRect intersect(const TRect& A, const TRect& B) {
    return {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
            std::min(A.Bottom, B.Bottom)};
}

bool isEmpty(const TRect& Rect) {
    return Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top;
}

// A position along one axis clamped to the cells First..Last: the cell, the next cell
// (Last at the end) and the fraction toward it. NaN takes the first cell.
struct TTap {
    int I, I1;
    double F;
};
inline TTap clampTap(double S, int First, int Last) {
    if (S >= Last) return {Last, Last, 0.0};
    if (!(S > First)) return {First, std::min(First + 1, Last), 0.0};
    int i = int(S);
    if (i > S) --i; // positions left of document 0 round down too
    return {i, i + 1, S - i};
}

// One axis of a smooth read of a field: the cell that holds the position (clamped to
// the field) and the cubic B-spline weights of the cell before it, the cell itself and
// the two after it (clamped to the field too).
struct TSplineTap {
    int Cell;
    std::array<int, 4> Cells;
    std::array<double, 4> W;
};
TSplineTap splineTap(double V, int N) {
    const double v = V > 0 ? std::min(V, double(N - 1)) : 0.0; // NaN reads the first cell
    const int cell = int(v);
    const double t = v - cell;
    TSplineTap tap{cell, {}, {}};
    for (int k = 0; k < 4; ++k) {
        tap.Cells[size_t(k)] = std::clamp(cell + k - 1, 0, N - 1);
        tap.W[size_t(k)] = BSplineKernel(k - 1 - t);
    }
    return tap;
}

using detail::TDoubles4;
using detail::TInts4;
using detail::TLongs4;

// V[i] := (Base + Step · i) + Factor[i] · (V[i] / Divisor) for i < N: a displacement and
// its selection factor turned into a position, four rows at a time. A divisor of 1 is
// left out (it changes nothing).
TESSEL_LANE_CLONES
void displaceLanes(double* V, const double* Factor, int N, int Base, int Step, double Divisor) {
    const bool divide = Divisor != 1;
    int i = 0;
    for (; i + 4 <= N; i += 4) {
        TDoubles4 v, f;
        detail::loadLanes(v, V + i);
        detail::loadLanes(f, Factor + i);
        const int b = Base + Step * i;
        const TDoubles4 at = {double(b), double(b + Step), double(b + 2 * Step), double(b + 3 * Step)};
        if (divide) v = v / Divisor;
        detail::storeLanes(V + i, TDoubles4(at + f * v));
    }
    for (; i < N; ++i)
        V[i] = double(Base + Step * i) + Factor[i] * (divide ? V[i] / Divisor : V[i]);
}

// One render column's rows as a smooth field's column mix gives them: per row the first of
// its four mixed values and their weights, and the scale the displacements are divided by.
struct TSmoothRows {
    const double* MixX;
    const double* MixY;
    const int* First;
    std::array<const double*, 4> W;
    int Rows;
    double Scale;
};

// PX, PY[i] := (X, Top + i) + Factor[i] · (the weighted sum of row i's four mixed values
// from 0, in order) / Scale, four rows at a time: each row's four values as one read,
// turned to one lane per row.
TESSEL_LANE_CLONES
void smoothPositionLanes(const TSmoothRows& S, const double* Factor, int X, int Top, double* PX, double* PY) {
    const TSmoothRows rows = S;
    const auto displacement = [&](const double* Mix, int i, TDoubles4& D) {
        TDoubles4 v0, v1, v2, v3, w;
        detail::loadLanes(v0, Mix + rows.First[i]);
        detail::loadLanes(v1, Mix + rows.First[i + 1]);
        detail::loadLanes(v2, Mix + rows.First[i + 2]);
        detail::loadLanes(v3, Mix + rows.First[i + 3]);
        const TDoubles4 even01 = __builtin_shufflevector(v0, v1, 0, 4, 2, 6);
        const TDoubles4 odd01 = __builtin_shufflevector(v0, v1, 1, 5, 3, 7);
        const TDoubles4 even23 = __builtin_shufflevector(v2, v3, 0, 4, 2, 6);
        const TDoubles4 odd23 = __builtin_shufflevector(v2, v3, 1, 5, 3, 7);
        const TDoubles4 tap[4] = {__builtin_shufflevector(even01, even23, 0, 1, 4, 5),
                                  __builtin_shufflevector(odd01, odd23, 0, 1, 4, 5),
                                  __builtin_shufflevector(even01, even23, 2, 3, 6, 7),
                                  __builtin_shufflevector(odd01, odd23, 2, 3, 6, 7)};
        D = TDoubles4{};
        for (size_t k = 0; k < 4; ++k) {
            detail::loadLanes(w, rows.W[k] + i);
            D += tap[k] * w;
        }
    };
    int i = 0;
    for (; i + 4 <= rows.Rows; i += 4) {
        TDoubles4 dx, dy, f;
        displacement(rows.MixX, i, dx);
        displacement(rows.MixY, i, dy);
        detail::loadLanes(f, Factor + i);
        const TDoubles4 x = {double(X), double(X), double(X), double(X)};
        const TDoubles4 y = {double(Top + i), double(Top + i + 1), double(Top + i + 2), double(Top + i + 3)};
        detail::storeLanes(PX + i, TDoubles4(x + f * (dx / rows.Scale)));
        detail::storeLanes(PY + i, TDoubles4(y + f * (dy / rows.Scale)));
    }
    for (; i < rows.Rows; ++i) {
        double dx = 0, dy = 0;
        for (size_t k = 0; k < 4; ++k) {
            dx += rows.MixX[rows.First[i] + int(k)] * rows.W[k][i];
            dy += rows.MixY[rows.First[i] + int(k)] * rows.W[k][i];
        }
        PX[i] = X + Factor[i] * (dx / rows.Scale);
        PY[i] = (Top + i) + Factor[i] * (dy / rows.Scale);
    }
}

// A field carried to a target larger than itself (Scale below 1), read with a cubic
// B-spline instead of bilinearly. A bilinear read changes the displacement's slope at
// every cell border, and a field that many dabs have composed varies from cell to cell;
// once a cell covers several target pixels both show as steps and speckles at the
// field's grid. The spline's slope and curvature run on across the borders and it evens
// out that cell-to-cell variation, which the working copy itself could not show. Where
// the limit selection's mask is 0 at the position's cell the field moves nothing.
//
// The rows of the rendered area are tapped once; a render column mixes the field's
// columns across first (MixColumns), then each pixel mixes four rows of that mix.
class TSmoothField {
public:
    // A column's mix of the field's columns for the field rows from the first tapped on,
    // rows above and below the field repeating its first and last.
    struct TMixedColumn {
        int Cell = 0;
        std::vector<double> X, Y;
    };

    TSmoothField(const TDABWVector& Field, double Scale, int OriginY, int Y0, int Y1)
        : field_(Field), limit_(Field.LimitMask()) {
        const size_t rows = size_t(std::max(Y1 - Y0, 0));
        cells_.reserve(rows);
        for (std::vector<double>& w : weights_)
            w.reserve(rows);
        for (int y = Y0; y < Y1; ++y) {
            const TSplineTap tap = splineTap(Scale * (y - OriginY), Field.Height);
            cells_.push_back(tap.Cell);
            for (size_t k = 0; k < 4; ++k)
                weights_[k].push_back(tap.W[k]);
            first_ = std::min(first_, tap.Cell - 1);
            last_ = std::max(last_, tap.Cell + 2);
        }
        for (int y = 0; y < int(rows); ++y)
            cells_[size_t(y)] -= first_ + 1; // from now on the first mixed row of each tap
    }

    void MixColumns(double FX, TMixedColumn& Out) const {
        const TSplineTap tap = splineTap(FX, field_.Width);
        Out.Cell = tap.Cell;
        const size_t n = cells_.empty() ? 0 : size_t(last_ - first_ + 1);
        Out.X.resize(n);
        Out.Y.resize(n);
        mix(field_.Vectors.X, tap, Out.X);
        mix(field_.Vectors.Y, tap, Out.Y);
    }

    // The source positions of N rows of the render from its Begin-th on in column X (the
    // first at row Top): the displacement in field units divided by Scale, times Factor
    // (from the first of these rows on), added to the place.
    void Positions(const TMixedColumn& Column, int Begin, int N, int X, int Top, double Scale,
                   const double* Factor, double* PX, double* PY) const {
        if (limit_) {
            // Where the limit selection's mask is 0 at the position's cell the field moves nothing.
            for (int i = 0; i < N; ++i) {
                const int cell = cells_[size_t(Begin + i)] + first_ + 1;
                PX[i] = PY[i] = 0;
                if (limit_->GetPixel(Column.Cell, cell) != 0) mixRows(Column, Begin + i, PX[i], PY[i]);
            }
            displaceLanes(PX, Factor, N, X, 0, Scale);
            displaceLanes(PY, Factor, N, Top, 1, Scale);
            return;
        }
        const size_t b = size_t(Begin);
        const TSmoothRows lanes{
            Column.X.data(),
            Column.Y.data(),
            cells_.data() + b,
            {weights_[0].data() + b, weights_[1].data() + b, weights_[2].data() + b, weights_[3].data() + b},
            N,
            Scale};
        smoothPositionLanes(lanes, Factor, X, Top, PX, PY);
    }

private:
    // The Row-th row's four mixed values weighted, summed in order from 0.
    void mixRows(const TMixedColumn& Column, int Row, double& DX, double& DY) const {
        const size_t base = size_t(cells_[size_t(Row)]);
        double dx = 0, dy = 0;
#pragma GCC unroll 4
        for (size_t k = 0; k < 4; ++k) {
            dx += Column.X[base + k] * weights_[k][size_t(Row)];
            dy += Column.Y[base + k] * weights_[k][size_t(Row)];
        }
        DX = dx;
        DY = dy;
    }

    void mix(const TColumnArray<float>& Component, const TSplineTap& Tap, std::vector<double>& Out) const {
        std::array<const float*, 4> columns;
        for (size_t k = 0; k < 4; ++k)
            columns[k] = Component[Tap.Cells[k]];
        // The field's rows first_ + lo .. first_ + hi − 1 exist; the others repeat the edges.
        const int n = int(Out.size());
        const int lo = std::clamp(-first_, 0, n), hi = std::clamp(field_.Height - first_, lo, n);
        for (int j = lo; j < hi; ++j) {
            double v = 0;
#pragma GCC unroll 4
            for (size_t k = 0; k < 4; ++k)
                v += columns[k][first_ + j] * Tap.W[k];
            Out[size_t(j)] = v;
        }
        if (lo == hi) return;
        std::fill(Out.begin(), Out.begin() + lo, Out[size_t(lo)]);
        std::fill(Out.begin() + hi, Out.end(), Out[size_t(hi - 1)]);
    }

    const TDABWVector& field_;
    const TChannel* const limit_;
    std::vector<int> cells_;                     // per row, the first of its four mixed rows
    std::array<std::vector<double>, 4> weights_; // per row, the weights of the four
    int first_ = INT_MAX, last_ = INT_MIN;       // the field rows mixed, edges repeated
};

// The seam of a slim field as target pixels see it: the box of the pixels whose probe
// (Scale·(x − OriginX), Scale·(y − OriginY)) reads an edge-mask value above the seam
// level, and per box column the seam row, smoothed.
struct TSeamLine {
    TRect Box{};
    std::vector<int> Mid;
};

TSeamLine findSeam(const TDABWVector& Field, const TRect& Scan, int OriginX, int OriginY, double Scale,
                   bool InnerProbesOnly) {
    auto probe = [&](int V, int Origin) { return Scale * (V - Origin); };
    auto usable = [&](double F, int N) { return !InnerProbesOnly || (1 < F && F < N - 2); };
    auto marked = [&](int X, int Y) {
        return Field.EdgeMaskAt(probe(X, OriginX), probe(Y, OriginY)) > kSeamLevel;
    };
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int x = Scan.Left; x < Scan.Right; ++x) {
        if (!usable(probe(x, OriginX), Field.Width)) continue;
        for (int y = Scan.Top; y < Scan.Bottom; ++y) {
            if (!usable(probe(y, OriginY), Field.Height) || !marked(x, y)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    TSeamLine seam;
    if (right < left) return seam;
    seam.Box = {left, top, right + 1, bottom + 1};

    // Middle of each column's marked rows; a column without any takes the box's middle.
    const int n = right - left + 1;
    std::vector<int>& mid = seam.Mid;
    mid.resize(size_t(n));
    for (int x = left; x <= right; ++x) {
        int first = bottom, last = top;
        for (int y = top; y <= bottom; ++y)
            if (marked(x, y)) {
                first = std::min(first, y);
                last = std::max(last, y);
            }
        mid[size_t(x - left)] = roundIndex((first + last) / 2.0);
    }
    // Running means in place, each value rounded before the next reads it.
    auto smooth = [&](int Taps, int Passes) {
        const int half = Taps / 2;
        for (int pass = 0; pass < Passes; ++pass)
            for (int j = half; j < n - half; ++j) {
                int sum = 0;
                for (int t = j - half; t <= j + half; ++t)
                    sum += mid[size_t(t)];
                mid[size_t(j)] = roundIndex(double(sum) / Taps);
            }
    };
    smooth(3, 3);
    if (n > 50) smooth(5, 2);
    if (n > 100) smooth(9, 2);
    return seam;
}

// How a render reaches the planes. Planes at the layer's own place are read and written
// through raw column-major pointers, copied into the render's locals so that stores into
// the target force no reloads; others through GetPixel and SetPixel.
struct TDirectPlanes {
    std::array<const uint8_t*, 4> From{};
    std::array<uint8_t*, 4> To{};
    ptrdiff_t Stride = 0; // the planes' height
    int Left = 0, Top = 0, Width = 0;

    uint8_t Read(int c, int X, int Y) const {
        return From[size_t(c)][ptrdiff_t(X - Left) * Stride + (Y - Top)];
    }
    uint8_t ReadOrZero(int c, int X, int Y) const {
        return unsigned(X - Left) < unsigned(Width) && unsigned(Y - Top) < unsigned(Stride) ? Read(c, X, Y)
                                                                                            : 0;
    }
    void Write(int c, int X, int Y, int V) const {
        To[size_t(c)][ptrdiff_t(X - Left) * Stride + (Y - Top)] = uint8_t(V);
    }
};

struct TCheckedPlanes {
    std::array<const TChannel*, 4> From{};
    std::array<TChannel*, 4> To{};

    uint8_t Read(int c, int X, int Y) const { return From[size_t(c)]->GetPixel(X, Y); }
    uint8_t ReadOrZero(int c, int X, int Y) const { return Read(c, X, Y); }
    void Write(int c, int X, int Y, int V) const { To[size_t(c)]->SetPixel(X, Y, V); }
};

// Renders of fewer pixels than this stay on the calling thread; otherwise jobs of this
// many columns go to the cores.
constexpr int64_t kParallelPixels = 1 << 16;
constexpr int64_t kJobColumns = 16;
// Columns are rendered in runs of this many rows, whose positions stay in the nearest cache.
constexpr int kRunRows = 512;

// What the lane kernels read of one render column: the planes at the layer's own place
// (whose bounds are the clamping bounds; below 2^31 bytes, so offsets in them fit 32-bit
// lanes), and per row the source position and whether the selection leaves the pixel
// (Keep 0).
struct TLaneColumn {
    std::array<const uint8_t*, 4> From{};
    std::array<uint8_t*, 4> To{};
    int Count = 3;
    ptrdiff_t Stride = 0; // the planes' height
    int Left = 0, Top = 0, LastX = 0, LastY = 0;
    int Column = 0;         // the rendered column
    int Row0 = 0, Rows = 0; // the first rendered row and the rows' count
    const double* X = nullptr;
    const double* Y = nullptr;
    const uint8_t* Keep = nullptr;
};

// The rows [Row, Row + 4) of a lane column, when all of them are kept and their
// positions lie strictly inside the planes (so no clamping applies and truncation is
// the floor): the taps' first cells and fractions, and the cells' offsets into the planes.
struct TLaneTaps {
    TInts4 IX, IY;
    TDoubles4 FX, FY;
    TInts4 At;
};
// The taps of four positions (x, y), when they lie strictly inside the planes.
[[gnu::always_inline]] inline bool tapsInside(const TLaneColumn& C, const TDoubles4& x, const TDoubles4& y,
                                              TLaneTaps& T) {
    const TLongs4 inside =
        (x > double(C.Left)) & (x < double(C.LastX)) & (y > double(C.Top)) & (y < double(C.LastY));
    if (!(inside[0] & inside[1] & inside[2] & inside[3])) return false;
    T.IX = __builtin_convertvector(x, TInts4);
    T.IY = __builtin_convertvector(y, TInts4);
    T.FX = x - __builtin_convertvector(T.IX, TDoubles4);
    T.FY = y - __builtin_convertvector(T.IY, TDoubles4);
    T.At = (T.IX - C.Left) * int32_t(C.Stride) + (T.IY - C.Top);
    return true;
}

[[gnu::always_inline]] inline bool insideTaps(const TLaneColumn& C, int Row, TLaneTaps& T) {
    uint32_t keep;
    std::memcpy(&keep, C.Keep + Row, 4);
    if (keep != 0x01010101u) return false;
    TDoubles4 x, y;
    detail::loadLanes(x, C.X + Row);
    detail::loadLanes(y, C.Y + Row);
    return tapsInside(C, x, y, T);
}

// Round half to even per lane, as roundEven, stored as the low bytes of four rows. The
// values are weighted means of bytes with weights of at least 0, so none lies below −½
// (rounding can take a mean of zeros a little below 0 at most), where roundEven's branch
// for values ≥ 0 gives the same integer as its other one.
[[gnu::always_inline]] inline void storeRounded(const TLaneColumn& C, int Plane, int Row,
                                                const TDoubles4& value) {
    constexpr double kShift = 6755399441055744.0;
    const TDoubles4 v = (value + kShift) - kShift;
    typedef uint8_t TBytes16 __attribute__((vector_size(16)));
    typedef uint8_t TBytes4 __attribute__((vector_size(4)));
    const TBytes16 n = TBytes16(__builtin_convertvector(v, TInts4));
    const TBytes4 bytes = __builtin_shufflevector(n, n, 0, 4, 8, 12); // each lane's low byte
    std::memcpy(C.To[size_t(Plane)] + C.Column * C.Stride + C.Row0 + Row, &bytes, 4);
}

// The bilinear reads of four rows of a lane column from their taps: the same operations
// in the same order as TWarpRender's pixel read.
//
// Each tap's two rows of a column come as one 32-bit lane, the upper row in the low byte.
// When the four taps lie in one column within eight rows of the first (as a smooth
// field's rows do), one eight-byte read of each column gives all four pairs, picked by a
// byte shuffle (bytes 8 to 15 of the shuffled vector are 0); otherwise each pair is read
// on its own.
[[gnu::always_inline]] inline void bilinearFour(const TLaneColumn& C, const TLaneTaps& t, int Row) {
    typedef uint8_t TBytes16 __attribute__((vector_size(16)));
    typedef uint64_t TWords2 __attribute__((vector_size(16)));
    const TInts4 d = t.IY - t.IY[0];
    const TInts4 near = (t.IX == t.IX[0]) & (d >= 0) & (d <= 6);
    const bool oneColumn =
        (near[0] & near[1] & near[2] & near[3]) != 0 && t.IY[0] - C.Top + 8 <= int32_t(C.Stride);
    const TBytes16 pick = TBytes16(d | ((d + 1) << 8) | 0x08080000);
    for (int c = 0; c < C.Count; ++c) {
        const uint8_t* from = C.From[size_t(c)];
        const auto pairs = [&](ptrdiff_t Column) {
            if (oneColumn) {
                uint64_t eight;
                std::memcpy(&eight, from + t.At[0] + Column, 8);
                return TInts4(__builtin_shuffle(TBytes16(TWords2{eight, 0}), pick));
            }
            const auto pair = [&](size_t k) {
                uint16_t two;
                std::memcpy(&two, from + t.At[k] + Column, 2);
                return int32_t(two);
            };
            return TInts4{pair(0), pair(1), pair(2), pair(3)};
        };
        const TInts4 left = pairs(0);
        const TInts4 right = pairs(C.Stride);
        TDoubles4 value;
        detail::bilinearFromPairs(left, right, t.FX, t.FY, value);
        storeRounded(C, c, Row, value);
    }
}

// Bilinear reads of a lane column four rows at a time, from Row on as long as the rows
// qualify (insideTaps). Returns the first row not rendered.
TESSEL_LANE_CLONES
int bilinearLanes(const TLaneColumn& Column, int Row) {
    const TLaneColumn C = Column; // a local copy, which the stores into the planes cannot change
    TLaneTaps t;
    for (; Row + 4 <= C.Rows && insideTaps(C, Row, t); Row += 4)
        bilinearFour(C, t, Row);
    return Row;
}

// A column of a same-size field that nothing holds (no selection, no limit): the
// displacements of the cells the column's rows read, from row 0 of the run at cell
// FirstCell on (cells 0 .. LastCell exist).
struct TFieldColumn {
    const float* DX;
    const float* DY;
    int FirstCell, LastCell;
};

// The bilinear reads of bilinearLanes for such a field, the positions made in the lanes as
// TWarpRender::positions makes them: (x, row) + the cell's displacement. From Row on as
// long as four rows' cells need no clamping and their positions lie inside the planes;
// returns the first row not rendered.
TESSEL_LANE_CLONES
int bilinearFieldLanes(const TLaneColumn& Column, const TFieldColumn& Field, int Row) {
    const TLaneColumn C = Column;
    const TFieldColumn F = Field;
    typedef float TFloats4 __attribute__((vector_size(16)));
    const double x = C.Left + C.Column;
    const TDoubles4 steps = {0, 1, 2, 3};
    TLaneTaps t;
    for (; Row + 4 <= C.Rows; Row += 4) {
        const int cell = F.FirstCell + Row;
        if (cell < 0 || cell + 3 > F.LastCell) break;
        TFloats4 dx, dy;
        detail::loadLanes(dx, F.DX + cell);
        detail::loadLanes(dy, F.DY + cell);
        const TDoubles4 px = x + __builtin_convertvector(dx, TDoubles4);
        const TDoubles4 py = (double(C.Top + C.Row0 + Row) + steps) + __builtin_convertvector(dy, TDoubles4);
        if (!tapsInside(C, px, py, t)) break;
        bilinearFour(C, t, Row);
    }
    return Row;
}

// BSplineKernel per lane, the same operations.
[[gnu::always_inline]] inline void bsplineKernelLanes(const TDoubles4& x, TDoubles4& k) {
    const TDoubles4 a = TDoubles4(TLongs4(x) & INT64_MAX); // |x|
    const TDoubles4 near = a * a * a / 2 - a * a + 2.0 / 3.0;
    const TDoubles4 b = 2 - a;
    const TDoubles4 far = b * b * b / 6;
    const TDoubles4 zero = {};
    k = a < 1 ? near : (a <= 2 ? far : zero);
}

// Cubic B-spline reads of a lane column four rows at a time, from Row on as long as the
// rows qualify (insideTaps, with the 4 × 4 cells inside the planes): the same operations
// in the same order as TWarpRender's pixel read. Returns the first row not rendered.
TESSEL_LANE_CLONES
int bsplineLanes(const TLaneColumn& Column, int Row) {
    const TLaneColumn C = Column; // a local copy, which the stores into the planes cannot change
    TLaneTaps t;
    for (; Row + 4 <= C.Rows && insideTaps(C, Row, t); Row += 4) {
        const TInts4 cells =
            (t.IX - 1 >= C.Left) & (t.IX + 2 <= C.LastX) & (t.IY - 1 >= C.Top) & (t.IY + 2 <= C.LastY);
        if (!(cells[0] & cells[1] & cells[2] & cells[3])) break;
        TDoubles4 kx[4], ky[4];
        for (int i = 0; i < 4; ++i) {
            bsplineKernelLanes(double(i - 1) - t.FX, kx[i]);
            bsplineKernelLanes(double(i - 1) - t.FY, ky[i]);
        }
        for (int c = 0; c < C.Count; ++c) {
            const uint8_t* from = C.From[size_t(c)];
            TDoubles4 sum = {};
            for (int i = 0; i < 4; ++i) {
                // The column's four rows as one 32-bit read, the top row in the low byte.
                const auto four = [&](size_t k) {
                    uint32_t bytes;
                    std::memcpy(&bytes, from + t.At[k] + (i - 1) * C.Stride - 1, 4);
                    return int32_t(bytes);
                };
                const TInts4 rows = {four(0), four(1), four(2), four(3)};
                TDoubles4 column = {};
                for (int j = 0; j < 4; ++j)
                    column += __builtin_convertvector((rows >> (8 * j)) & 0xFF, TDoubles4) * ky[j];
                sum += column * kx[i];
            }
            storeRounded(C, c, Row, sum);
        }
    }
    return Row;
}

// One render of a layer through a warp field; see TDABLayer::ApplyWarp.
class TWarpRender {
public:
    TWarpRender(TDABLayer& Target, const TDABWVector& Field, const TRect& Area, int OriginX, int OriginY,
                double Scale)
        : target_(Target), field_(Field), area_(Area), originX_(OriginX), originY_(OriginY), scale_(Scale),
          scaled_(Field.Width != Target.W || Field.Height != Target.H),
          selection_(Target.ActiveSelectionMask()), limit_(Field.LimitMask()),
          plainField_(!scaled_ && !selection_ && !limit_), lastX_(Target.Left + Target.W - 1),
          lastY_(Target.Top + Target.H - 1) {
        if (scaled_ && Scale < 1 && Field.Width > 0 && Field.Height > 0)
            smooth_.emplace(Field, Scale, OriginY, Area.Top, Area.Bottom);
        if (scaled_ && Field.HasEdgeMasks()) {
            seam_ = findSeam(Field, Area, OriginX, OriginY, Scale, true);
            seamInset_ = roundIndex(Field.EdgeMask->Radius / Scale);
        }
    }

    // Renders from Source's planes, alpha only when both layers have one. Source may be
    // the target: the render then reads a copy taken first.
    void Run(const TDABLayer& Source, int Mode) {
        const bool alpha = target_.Alpha && Source.Alpha;
        const int count = alpha ? 4 : 3;
        const std::array<const TChannel*, 4> from{&Source.R, &Source.G, &Source.B,
                                                  alpha ? Source.Alpha.get() : nullptr};
        const std::array<TChannel*, 4> to{&target_.R, &target_.G, &target_.B,
                                          alpha ? target_.Alpha.get() : nullptr};
        std::vector<TChannel> copies;
        copies.reserve(4); // the planes are referred to by address
        TCheckedPlanes checked;
        bool direct = true;
        for (int c = 0; c < count; ++c) {
            if (&Source == &target_) copies.push_back(*from[size_t(c)]);
            checked.From[size_t(c)] = &Source == &target_ ? &copies.back() : from[size_t(c)];
            checked.To[size_t(c)] = to[size_t(c)];
            direct = direct && atLayer(*checked.From[size_t(c)]) && atLayer(*to[size_t(c)]);
        }
        if (!direct) return run(checked, count, Mode);
        TDirectPlanes planes;
        planes.Stride = target_.H;
        planes.Left = target_.Left;
        planes.Top = target_.Top;
        planes.Width = target_.W;
        for (int c = 0; c < count; ++c) {
            planes.From[size_t(c)] = checked.From[size_t(c)]->Pixels().data();
            planes.To[size_t(c)] = to[size_t(c)]->Pixels().data();
        }
        run(planes, count, Mode);
    }

private:
    bool atLayer(const TChannel& Plane) const {
        return Plane.Left() == target_.Left && Plane.Top() == target_.Top && Plane.Width() == target_.W &&
               Plane.Height() == target_.H;
    }

    template <class Planes> void run(const Planes& P, int Count, int Mode) {
        switch (Mode * 2 + (Count == 4)) {
        case 0:
            return run<0, 3>(P);
        case 1:
            return run<0, 4>(P);
        case 2:
            return run<1, 3>(P);
        case 3:
            return run<1, 4>(P);
        case 4:
            return run<2, 3>(P);
        case 5:
            return run<2, 4>(P);
        default:
            return;
        }
    }

    // What a job keeps between its columns: the field's mix for the column, and per row of
    // a run the position read, the selection's factor and whether the selection leaves it.
    struct TColumnWork {
        explicit TColumnWork(size_t Rows) : X(Rows), Y(Rows), Factor(Rows), Keep(Rows) {}
        TSmoothField::TMixedColumn Mixed;
        std::vector<double> X, Y, Factor;
        std::vector<uint8_t> Keep;
    };

    template <int Mode, int Count, class Planes> void run(const Planes& P) {
        // Whole columns keep every plane's reads and writes sequential. Columns are
        // independent, so jobs of a few of them go to the cores; as jobs finish, this
        // thread advances the progress bar, once per row of the area in all.
        const int64_t rows = area_.Bottom - area_.Top, columns = area_.Right - area_.Left;
        const int64_t perJob = rows * columns < kParallelPixels ? columns : kJobColumns;
        const size_t jobs = size_t((columns + perJob - 1) / perJob);
        std::atomic<int64_t> finished{0};
        int64_t stepped = 0;
        const std::thread::id caller = std::this_thread::get_id();
        const auto advance = [&] {
            for (const int64_t due = rows * finished.load() / columns; stepped < due; ++stepped)
                ProgressBar().step();
        };
        const auto job = [&](size_t j) {
            const Planes local = P;
            TColumnWork work{size_t(std::min<int64_t>(rows, kRunRows))};
            const int x0 = area_.Left + int(int64_t(j) * perJob);
            const int x1 = area_.Left + int(std::min(columns, int64_t(j + 1) * perJob));
            for (int x = x0; x < x1; ++x)
                renderColumn<Mode, Count>(local, x, work);
            finished += x1 - x0;
            if (std::this_thread::get_id() == caller) advance();
        };
        if (jobs == 1) {
            job(0);
        } else {
            parallelFor(jobs, job);
        }
        advance();
    }

    // Column x in runs of rows: every row's source position first, then the reads, rows
    // inside the planes four at a time in lanes, the others one by one.
    template <int Mode, int Count, class Planes>
    void renderColumn(const Planes& P, int x, TColumnWork& W) const {
        if (smooth_) smooth_->MixColumns(scale_ * (x - originX_), W.Mixed);
        const int rows = area_.Bottom - area_.Top;
        TLaneColumn lanes;
        bool useLanes = false;
        if constexpr (Mode != 0 && std::is_same_v<Planes, TDirectPlanes>) {
            // Truncation is the floor of the positions inside only on planes at 0 or beyond.
            useLanes = P.Left >= 0 && P.Top >= 0 && int64_t(P.Width) * P.Stride < INT32_MAX;
            lanes.From = P.From;
            lanes.To = P.To;
            lanes.Count = Count;
            lanes.Stride = P.Stride;
            lanes.Left = P.Left;
            lanes.Top = P.Top;
            lanes.LastX = lastX_;
            lanes.LastY = lastY_;
            lanes.Column = x - P.Left;
            lanes.X = W.X.data();
            lanes.Y = W.Y.data();
            lanes.Keep = W.Keep.data();
        }
        if constexpr (Mode == 1 && std::is_same_v<Planes, TDirectPlanes>) {
            if (useLanes && plainField_) return renderPlainFieldColumn<Count>(P, x, lanes);
        }
        for (int begin = 0; begin < rows; begin += kRunRows) {
            const int n = std::min(rows - begin, kRunRows), top = area_.Top + begin;
            positions(x, begin, n, W);
            lanes.Row0 = top - target_.Top;
            lanes.Rows = n;
            for (int i = 0; i < n; ++i) {
                if (useLanes) {
                    i = Mode == 1 ? bilinearLanes(lanes, i) : bsplineLanes(lanes, i);
                    if (i == n) break;
                }
                if (W.Keep[size_t(i)])
                    renderPixel<Mode, Count>(P, x, top + i, W.X[size_t(i)], W.Y[size_t(i)]);
            }
        }
    }

    // A bilinear column of a same-size field that nothing holds: rows four at a time with
    // their positions made in the lanes, the others one by one with the positions that
    // positions() gives them.
    template <int Count>
    void renderPlainFieldColumn(const TDirectPlanes& P, int x, TLaneColumn& Lanes) const {
        const int cellX = std::clamp(x - originX_, 0, field_.Width - 1), lastCell = field_.Height - 1;
        const TFieldColumn column{field_.Vectors.X[cellX], field_.Vectors.Y[cellX], area_.Top - originY_,
                                  lastCell};
        Lanes.Row0 = area_.Top - target_.Top;
        Lanes.Rows = area_.Bottom - area_.Top;
        for (int i = 0; i < Lanes.Rows; ++i) {
            i = bilinearFieldLanes(Lanes, column, i);
            if (i == Lanes.Rows) break;
            const int y = area_.Top + i, cellY = std::clamp(y - originY_, 0, lastCell);
            renderPixel<1, Count>(P, x, y, double(x) + double(column.DX[cellY]),
                                  double(y) + double(column.DY[cellY]));
        }
    }

    // The source positions of the N rows of column x from the Begin-th row of the area on
    // (into W.X and W.Y from 0) and whether the selection leaves the pixel (W.Keep 0).
    void positions(int x, int Begin, int N, TColumnWork& W) const {
        const int top = area_.Top + Begin;
        double* const X = W.X.data();
        double* const Y = W.Y.data();
        double* const factor = W.Factor.data();
        uint8_t* const keep = W.Keep.data();
        // The selection's mask m scales the displacement by m / 255; 0 leaves the pixel.
        if (selection_) {
            for (int i = 0; i < N; ++i) {
                const int m = selection_->GetPixel(x, top + i);
                keep[i] = m != 0;
                factor[i] = m < 255 ? m / 255.0 : 1.0;
            }
        } else {
            std::fill_n(keep, N, uint8_t(1));
            std::fill_n(factor, N, 1.0);
        }
        // The displacement in field units.
        const double fx = scale_ * (x - originX_);
        if (!scaled_) {
            // Same-size field: integer field coordinates read their cell as stored.
            const int cellX = std::clamp(x - originX_, 0, field_.Width - 1), fieldLastY = field_.Height - 1;
            const float* storedX = field_.Vectors.X[cellX];
            const float* storedY = field_.Vectors.Y[cellX];
            for (int i = 0; i < N; ++i) {
                const int cellY = std::clamp(top + i - originY_, 0, fieldLastY);
                const bool held = limit_ && limit_->GetPixel(cellX, cellY) == 0;
                X[i] = held ? 0.0 : double(storedX[cellY]);
                Y[i] = held ? 0.0 : double(storedY[cellY]);
            }
        } else if (smooth_) {
            smooth_->Positions(W.Mixed, Begin, N, x, top, scale_, factor, X, Y);
        } else {
            for (int i = 0; i < N; ++i) {
                const double fy = scale_ * (top + i - originY_);
                X[i] = field_.SampleDX(fx, fy);
                Y[i] = field_.SampleDY(fx, fy);
            }
        }
        if (!smooth_) {
            const double divisor = scaled_ ? scale_ : 1.0;
            displaceLanes(X, factor, N, x, 0, divisor);
            displaceLanes(Y, factor, N, top, 1, divisor);
        }

        // On a slim field's seam the vertical displacement comes from the pixel's own side,
        // whatever the selection.
        if (isEmpty(seam_.Box) || !(seam_.Box.Left + seamInset_ < x && x < seam_.Box.Right - seamInset_))
            return;
        const int seamRow = seam_.Mid[size_t(x - seam_.Box.Left)];
        for (int i = 0; i < N; ++i) {
            const int y = top + i;
            const double fy = scale_ * (y - originY_);
            const double m = field_.EdgeMaskAt(fx, fy);
            if (!(m > kSeamLevel)) continue;
            const double other = field_.SampleDY(fx, y < seamRow ? fy - 1 : fy + 1);
            X[i] = x + field_.SampleDX(fx, fy) / scale_;
            Y[i] = y + (field_.SampleDY(fx, fy) * (255 - m) + other * m) / 255 / scale_;
        }
    }

    template <int Mode, int Count, class Planes>
    void renderPixel(const Planes& P, int x, int y, double sx, double sy) const {
        if constexpr (Mode == 0) {
            // Nearest pixel, unclamped: outside the source reads 0.
            const int rx = roundIndex(sx), ry = roundIndex(sy);
            for (int c = 0; c < Count; ++c)
                P.Write(c, x, y, P.ReadOrZero(c, rx, ry));
            return;
        }
        const TTap tx = clampTap(sx, target_.Left, lastX_);
        const TTap ty = clampTap(sy, target_.Top, lastY_);
        if (Mode == 2 && tx.I - 1 >= target_.Left && tx.I + 2 <= lastX_ && ty.I - 1 >= target_.Top &&
            ty.I + 2 <= lastY_) {
            double kx[4], ky[4];
            for (int i = 0; i < 4; ++i) {
                kx[i] = BSplineKernel(i - 1 - tx.F);
                ky[i] = BSplineKernel(i - 1 - ty.F);
            }
#pragma GCC unroll 4
            for (int c = 0; c < Count; ++c) {
                double sum = 0;
                for (int i = 0; i < 4; ++i) {
                    double column = 0;
                    for (int j = 0; j < 4; ++j)
                        column += P.Read(c, tx.I - 1 + i, ty.I - 1 + j) * ky[j];
                    sum += column * kx[i];
                }
                P.Write(c, x, y, int(roundEven(sum)));
            }
            return;
        }
#pragma GCC unroll 4
        for (int c = 0; c < Count; ++c) {
            const double p00 = P.Read(c, tx.I, ty.I), p10 = P.Read(c, tx.I1, ty.I);
            const double p01 = P.Read(c, tx.I, ty.I1), p11 = P.Read(c, tx.I1, ty.I1);
            const double a = p00 + (p10 - p00) * tx.F;
            const double b = p01 + (p11 - p01) * tx.F;
            P.Write(c, x, y, int(roundEven(a + (b - a) * ty.F)));
        }
    }

    TDABLayer& target_;
    const TDABWVector& field_;
    const TRect area_;
    const int originX_, originY_;
    const double scale_;
    const bool scaled_;
    const TChannel* const selection_;
    const TChannel* const limit_;
    const bool plainField_; // a same-size field whose displacements nothing holds or scales
    const int lastX_, lastY_;
    std::optional<TSmoothField> smooth_; // for a field of cells larger than the target's pixels
    TSeamLine seam_;
    int seamInset_ = 0;
};

} // namespace

void TDABLayer::ApplyWarp(const TDABWVector& Field, const TDABLayer& Source, const TRect& Rect, int OriginX,
                          int OriginY, double Scale, int Mode) {
    if (Mode < 0 || Mode > 2) return;
    const TRect area = intersect(Rect, {Left, Top, Left + W, Top + H});
    if (isEmpty(area)) return;
    // A field of another size is read through the scale, which must then be usable.
    const bool scaled = Field.Width != W || Field.Height != H;
    if (scaled && !(Scale > 0 && std::isfinite(Scale))) return;
    TWarpRender(*this, Field, area, OriginX, OriginY, Scale).Run(Source, Mode);
}

void TDABLayer::BlurWarpEdge(const TDABWVector& Field, int OriginX, int OriginY, double Scale) {
    // Scales below 1/1000 would ask for a blur brush wider than any photo.
    if (!Field.HasEdgeMasks() || !(Scale >= 1e-3 && std::isfinite(Scale))) return;
    const int h = roundIndex(2 / Scale);
    const TChannel& mask = Field.EdgeMask->Mask;
    const TRect scan{std::max(OriginX + h, Left), std::max(OriginY + h, Top),
                     std::min(OriginX + truncIndex(mask.Width() / Scale) - 1 - h, Left + W - 1) + 1,
                     std::min(OriginY + truncIndex(mask.Height() / Scale) - 1 - h, Top + H - 1) + 1};
    const TSeamLine seam = findSeam(Field, scan, OriginX, OriginY, Scale, false);
    if (isEmpty(seam.Box)) return;

    const int savedRadius = Radius, savedOpacity = Opacity, savedHardness = Hardness;
    SetRadius(h + 1);
    SetOpacity(96);
    SetHardness(0);

    // Crease: darken the seam row and the row below it (and one more on each side when
    // the field was built on a copy reduced below three quarters).
    struct TCreaseRow {
        int Offset;
        double Factor;
        bool ReducedOnly;
    };
    constexpr TCreaseRow kCrease[] = {{-1, 0.95, true}, {0, 0.8, false}, {1, 0.9, false}, {2, 0.95, true}};
    const TRect& box = seam.Box;
    const int inset = roundIndex(Field.EdgeMask->Radius / Scale);
    for (int x = box.Left + inset + 1; x < box.Right - inset; ++x) {
        for (const TCreaseRow& row : kCrease) {
            const int y = seam.Mid[size_t(x - box.Left)] + row.Offset;
            if ((row.ReducedOnly && !(Scale < 0.75)) || y < box.Top || y >= box.Bottom) continue;
            for (TChannel* plane : {&R, &G, &B})
                plane->SetPixel(x, y, roundIndex(plane->GetPixel(x, y) * row.Factor));
        }
    }
    for (int x = box.Left; x < box.Right; ++x)
        DabBlur(x, seam.Mid[size_t(x - box.Left)]);

    SetRadius(savedRadius);
    SetOpacity(savedOpacity);
    SetHardness(savedHardness);
}

} // namespace tessel
