// TDABLayer's warp rendering: a layer drawn through a warp field, and the finish of a
// slim warp's seam.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

#include "imaging/Channel_resample.h"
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
    struct TMixedColumn {
        int Cell = 0;
        std::vector<double> X, Y; // from the first row tapped on
    };

    TSmoothField(const TDABWVector& Field, double Scale, int OriginY, int Y0, int Y1)
        : field_(Field), limit_(Field.LimitMask()) {
        rows_.reserve(size_t(std::max(Y1 - Y0, 0)));
        for (int y = Y0; y < Y1; ++y) {
            rows_.push_back(splineTap(Scale * (y - OriginY), Field.Height));
            first_ = std::min(first_, rows_.back().Cells[0]);
            last_ = std::max(last_, rows_.back().Cells[3]);
        }
    }

    void MixColumns(double FX, TMixedColumn& Out) const {
        const TSplineTap tap = splineTap(FX, field_.Width);
        Out.Cell = tap.Cell;
        const size_t n = rows_.empty() ? 0 : size_t(last_ - first_ + 1);
        Out.X.resize(n);
        Out.Y.resize(n);
        mix(field_.Vectors.X, tap, Out.X);
        mix(field_.Vectors.Y, tap, Out.Y);
    }

    // The displacement in field units at the Row-th row of the render (0 = its first).
    void At(const TMixedColumn& Column, int Row, double& DX, double& DY) const {
        const TSplineTap& tap = rows_[size_t(Row)];
        DX = DY = 0;
        if (limit_ && limit_->GetPixel(Column.Cell, tap.Cell) == 0) return;
        for (size_t k = 0; k < 4; ++k) {
            const size_t i = size_t(tap.Cells[k] - first_);
            DX += Column.X[i] * tap.W[k];
            DY += Column.Y[i] * tap.W[k];
        }
    }

private:
    void mix(const TColumnArray<float>& Component, const TSplineTap& Tap, std::vector<double>& Out) const {
        std::array<const float*, 4> columns;
        for (size_t k = 0; k < 4; ++k)
            columns[k] = Component[Tap.Cells[k]] + first_;
        for (size_t j = 0; j < Out.size(); ++j) {
            double v = 0;
            for (size_t k = 0; k < 4; ++k)
                v += columns[k][j] * Tap.W[k];
            Out[j] = v;
        }
    }

    const TDABWVector& field_;
    const TChannel* const limit_;
    std::vector<TSplineTap> rows_;
    int first_ = INT_MAX, last_ = INT_MIN;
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

// One render of a layer through a warp field; see TDABLayer::ApplyWarp.
class TWarpRender {
public:
    TWarpRender(TDABLayer& Target, const TDABWVector& Field, const TRect& Area, int OriginX, int OriginY,
                double Scale)
        : target_(Target), field_(Field), area_(Area), originX_(OriginX), originY_(OriginY), scale_(Scale),
          scaled_(Field.Width != Target.W || Field.Height != Target.H),
          selection_(Target.ActiveSelectionMask()), limit_(Field.LimitMask()),
          lastX_(Target.Left + Target.W - 1), lastY_(Target.Top + Target.H - 1) {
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

    template <int Mode, int Count, class Planes> void run(const Planes& P) {
        // Whole columns keep every plane's reads and writes sequential. Columns are
        // independent, so batches of them are spread over the cores; between batches
        // this thread advances the progress bar, once per row of the area in all.
        const int64_t rows = area_.Bottom - area_.Top, columns = area_.Right - area_.Left;
        const int64_t batch =
            rows * columns < kParallelPixels ? columns : std::max<int64_t>(kJobColumns, columns / 32);
        int64_t stepped = 0;
        for (int64_t done = 0; done < columns;) {
            const int64_t end = std::min(columns, done + batch);
            const size_t jobs = size_t((end - done + kJobColumns - 1) / kJobColumns);
            const auto job = [&](size_t j) {
                const Planes local = P;
                TSmoothField::TMixedColumn mixed;
                const int x0 = area_.Left + int(done + int64_t(j) * kJobColumns);
                const int x1 = area_.Left + int(std::min(end, done + int64_t(j + 1) * kJobColumns));
                for (int x = x0; x < x1; ++x)
                    renderColumn<Mode, Count>(local, x, mixed);
            };
            if (jobs == 1) {
                job(0);
            } else {
                parallelFor(jobs, job);
            }
            done = end;
            for (const int64_t due = rows * done / columns; stepped < due; ++stepped)
                ProgressBar().step();
        }
    }

    template <int Mode, int Count, class Planes>
    void renderColumn(const Planes& P, int x, TSmoothField::TMixedColumn& Mixed) const {
        // Same-size field: integer field coordinates read their cell as stored.
        const float* storedX = nullptr;
        const float* storedY = nullptr;
        int cellX = 0;
        double fx = 0;
        if (!scaled_) {
            cellX = std::clamp(x - originX_, 0, field_.Width - 1);
            storedX = field_.Vectors.X[cellX];
            storedY = field_.Vectors.Y[cellX];
        } else {
            fx = scale_ * (x - originX_);
            if (smooth_) smooth_->MixColumns(fx, Mixed);
        }
        const bool seamColumn =
            !isEmpty(seam_.Box) && seam_.Box.Left + seamInset_ < x && x < seam_.Box.Right - seamInset_;
        const int seamRow = seamColumn ? seam_.Mid[size_t(x - seam_.Box.Left)] : 0;
        const TChannel* const selection = selection_;
        const TChannel* const limit = limit_;
        const int fieldLastY = field_.Height - 1, originY = originY_;

        for (int y = area_.Top; y < area_.Bottom; ++y) {
            double s = 1;
            if (selection) {
                const int m = selection->GetPixel(x, y);
                if (m == 0) continue;
                if (m < 255) s = m / 255.0;
            }
            double sx, sy;
            if (!scaled_) {
                const int cellY = std::clamp(y - originY, 0, fieldLastY);
                const bool held = limit && limit->GetPixel(cellX, cellY) == 0;
                sx = x + s * (held ? 0.0 : double(storedX[cellY]));
                sy = y + s * (held ? 0.0 : double(storedY[cellY]));
            } else {
                const double fy = scale_ * (y - originY);
                const double m = seamColumn ? field_.EdgeMaskAt(fx, fy) : 0.0;
                if (m > kSeamLevel) {
                    // On the seam the vertical displacement comes from the pixel's own side.
                    const double other = field_.SampleDY(fx, y < seamRow ? fy - 1 : fy + 1);
                    sx = x + field_.SampleDX(fx, fy) / scale_;
                    sy = y + (field_.SampleDY(fx, fy) * (255 - m) + other * m) / 255 / scale_;
                } else {
                    double dx, dy;
                    if (smooth_) {
                        smooth_->At(Mixed, y - area_.Top, dx, dy);
                    } else {
                        dx = field_.SampleDX(fx, fy);
                        dy = field_.SampleDY(fx, fy);
                    }
                    sx = x + s * (dx / scale_);
                    sy = y + s * (dy / scale_);
                }
            }
            renderPixel<Mode, Count>(P, x, y, sx, sy);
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
