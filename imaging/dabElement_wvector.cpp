// TDABWVector: the warp field's sampling, liquify dabs, vector brush and slim field.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "imaging/Channel_resample.h"
#include "imaging/dabElement.h"
#include "imaging/dabElement_detail.h"
#include "platform/Parallel.h"

namespace tessel {

using detail::roundIndex;
using detail::truncIndex;

namespace {

constexpr double kPi = std::numbers::pi;
// The slim seam's edge mask radius; the seam closes at most twice that many rows, and its
// margins reach at most four times as far.
constexpr int kSeamRadius = 7;
constexpr double kSeamClosing = 2 * kSeamRadius;
constexpr int kSlimMargin = 8 * kSeamRadius;

// The cell and the fraction toward the next cell of a field coordinate along an axis of
// N cells: positions below 1 take cell 0 and positions from the last cell on take the
// last cell, both without interpolation; NaN reads cell 0.
struct TAxisCell {
    int Cell;
    double Fraction;
};
TAxisCell axisCell(double V, int N) {
    if (V >= N - 1) return {N - 1, 0.0};
    if (!(V >= 1)) return {0, 0.0};
    const int cell = int(V);
    return {cell, V - cell};
}

// A displacement of the pixel at Pos limited so that Pos + V stays inside [0, N − 1];
// NaN becomes no displacement.
double insideAxis(double V, int Pos, int N) {
    if (std::isnan(V)) return 0;
    if (Pos + V < 0) return -Pos;
    if (Pos + V > N - 1) return N - 1 - Pos;
    return V;
}

// The byte a soft edge-mask update writes: values below 127 clear the pixel.
uint8_t edgeByte(double T) {
    return T < 127 ? 0 : uint8_t(std::min(255, roundIndex(T)));
}

// The probe offset of one liquify dab mode at offset (DX, DY) from the dab's centre.
struct TOffset {
    double U, V;
};
TOffset dabOffset(int Mode, int PushX, int PushY, int DX, int DY) {
    switch (Mode) {
    case 0:
        return {double(PushX), double(PushY)};
    case 1:
        return {0.1 * DX, 0.1 * DY};
    case 2:
        return {0.1 * -DX, 0.1 * -DY};
    case 3:
        return {0.1 * DY, 0.1 * -DX};
    default:
        return {0.1 * -DY, 0.1 * DX};
    }
}

// The cosine taper of a slim margin: 1 at Distance 0, 0 at half the Span. A margin of
// no width (a band on the field's first row, or a one-column band) carries no pull; its
// weight is kept finite.
double marginWeight(double Distance, double Span) {
    if (!(Span > 0)) return 1.0;
    return (std::cos(Distance * (2 * kPi) / Span) + 1) / 2;
}

} // namespace

TDABWVector::TDABWVector(int FieldWidth, int FieldHeight)
    : TDABBase(0, 0, 0, 0), Width(std::max(FieldWidth, 0)), Height(std::max(FieldHeight, 0)) {
    SmoothWeights = true;
    Vectors.X.reset(Width, Height);
    Vectors.Y.reset(Width, Height);
    FitScratch();
}

void TDABWVector::Reset() {
    detail::fill(Vectors.X, 0.0f);
    detail::fill(Vectors.Y, 0.0f);
    EdgeMask.reset();
    EdgeMaskWork.reset();
}

void TDABWVector::Rotate90(bool CounterClockwise) {
    const int w = Width, h = Height;
    TVectorArray Turned;
    Turned.X.reset(h, w);
    Turned.Y.reset(h, w);
    for (int x = 0; x < w; ++x) {
        const float* dx = Vectors.X[x];
        const float* dy = Vectors.Y[x];
        for (int y = 0; y < h; ++y) {
            if (CounterClockwise) { // (x, y) goes to (y, w - 1 - x)
                Turned.X[y][w - 1 - x] = dy[y];
                Turned.Y[y][w - 1 - x] = -dx[y];
            } else { // (x, y) goes to (h - 1 - y, x)
                Turned.X[h - 1 - y][x] = -dy[y];
                Turned.Y[h - 1 - y][x] = dx[y];
            }
        }
    }
    Vectors = std::move(Turned);
    std::swap(Width, Height);
    for (TDABSelect* Mask : {EdgeMask.get(), EdgeMaskWork.get()})
        if (Mask) Mask->Rotate90(CounterClockwise);
}

void TDABWVector::SetBrushRadius(int R) {
    // The base rebuilds the distance and the weight table on every radius change, at any
    // hardness, so a dab never reads a table of another diameter.
    SetRadius(R);
    FitScratch();
}

void TDABWVector::FitScratch() {
    if (Scratch.X.width() == Diameter && Scratch.X.height() == Diameter) return;
    Scratch.X.reset(Diameter, Diameter);
    Scratch.Y.reset(Diameter, Diameter);
}

const TChannel* TDABWVector::LimitMask() const {
    return LimitSelection && LimitSelection->HasSelection ? &LimitSelection->Mask : nullptr;
}

// ---- sampling ----

double TDABWVector::Sample(const TColumnArray<float>& Component, double X, double Y) const {
    if (Width <= 0 || Height <= 0) return 0;
    const TAxisCell ax = axisCell(X, Width), ay = axisCell(Y, Height);
    if (const TChannel* limit = LimitMask(); limit && limit->GetPixel(ax.Cell, ay.Cell) == 0) return 0;
    // A zero fraction reads no further cell, so the last column and row need no neighbour.
    const float* c0 = Component[ax.Cell];
    const float* c1 = ax.Fraction > 0 ? Component[ax.Cell + 1] : nullptr;
    auto row = [&](int y) -> double {
        const double v0 = c0[y];
        return c1 ? v0 + (c1[y] - v0) * ax.Fraction : v0;
    };
    const double a = row(ay.Cell);
    if (ay.Fraction == 0) return a;
    const double b = row(ay.Cell + 1);
    return a + (b - a) * ay.Fraction;
}

double TDABWVector::SampleDX(double X, double Y) const {
    return Sample(Vectors.X, X, Y);
}

void TDABWVector::SampleDXY(double X, double Y, double& DX, double& DY) const {
    DX = DY = 0;
    if (Width <= 0 || Height <= 0) return;
    const TAxisCell ax = axisCell(X, Width), ay = axisCell(Y, Height);
    if (const TChannel* limit = LimitMask(); limit && limit->GetPixel(ax.Cell, ay.Cell) == 0) return;
    const int x1 = ax.Fraction > 0 ? ax.Cell + 1 : ax.Cell, y1 = ay.Fraction > 0 ? ay.Cell + 1 : ay.Cell;
    // As Sample mixes them, in double precision.
    const auto mix = [&](const TColumnArray<float>& C) {
        const float *c0 = C[ax.Cell], *c1 = C[x1];
        const auto row = [&](int y) {
            const double v0 = c0[y];
            return v0 + (c1[y] - v0) * ax.Fraction;
        };
        const double a = row(ay.Cell);
        return ay.Fraction == 0 ? a : a + (row(y1) - a) * ay.Fraction;
    };
    DX = mix(Vectors.X);
    DY = mix(Vectors.Y);
}

double TDABWVector::SampleDY(double X, double Y) const {
    return Sample(Vectors.Y, X, Y);
}

double TDABWVector::EdgeMaskAt(double X, double Y) const {
    if (!EdgeMask || !(X >= 0 && Y >= 0)) return 0;
    const TChannel& mask = EdgeMask->Mask;
    const int ix = truncIndex(X), iy = truncIndex(Y);
    if (ix + 1 >= mask.Width() || iy + 1 >= mask.Height()) return 0;
    const uint8_t* c0 = mask.Column(ix);
    const uint8_t* c1 = mask.Column(ix + 1);
    const double fx = X - ix, fy = Y - iy;
    const double a = c0[iy] + (c1[iy] - c0[iy]) * fx;
    const double b = c0[iy + 1] + (c1[iy + 1] - c0[iy + 1]) * fx;
    return a + (b - a) * fy;
}

void TDABWVector::MixColumn(double X, int First, int Last, TColumnMix& Mix) const {
    Mix.First = std::clamp(First, 0, std::max(Height - 1, 0));
    const int last = std::clamp(Last, Mix.First, std::max(Height - 1, 0));
    const size_t n = Width > 0 && Height > 0 ? size_t(last - Mix.First + 1) : 0;
    Mix.X.resize(n);
    Mix.Y.resize(n);
    Mix.Moves.assign(n, 1);
    if (n == 0) return;
    const TAxisCell ax = axisCell(X, Width);
    const int x1 = ax.Fraction > 0 ? ax.Cell + 1 : ax.Cell;
    const auto across = [&](const TColumnArray<float>& C, std::vector<double>& Out) {
        const float *c0 = C[ax.Cell] + Mix.First, *c1 = C[x1] + Mix.First;
        for (size_t i = 0; i < n; ++i) {
            const double v0 = c0[i];
            Out[i] = v0 + (c1[i] - v0) * ax.Fraction;
        }
    };
    across(Vectors.X, Mix.X);
    across(Vectors.Y, Mix.Y);
    if (const TChannel* limit = LimitMask())
        for (size_t i = 0; i < n; ++i)
            Mix.Moves[i] = limit->GetPixel(ax.Cell, Mix.First + int(i)) != 0;
}

TDABWVector::TRowTap TDABWVector::RowTap(double Y) const {
    const TAxisCell ay = axisCell(Y, std::max(Height, 1));
    return {ay.Cell, ay.Fraction};
}

// ---- brushes ----

void TDABWVector::WarpDab(int PrevX, int PrevY, int X, int Y, int Mode) {
    if (Mode < 0 || Mode > 5) return;
    FitScratch();
    const int r = Radius;
    const int x0 = std::max(0, X - r), x1 = std::min(Width - 1, X + r);
    const int y0 = std::max(0, Y - r), y1 = std::min(Height - 1, Y + r);
    if (x1 < x0 || y1 < y0) return;
    const TChannel* limit = LimitMask();
    TChannel* edge = EdgeMask ? &EdgeMask->Mask : nullptr;
    TChannel* edgeWork = EdgeMaskWork ? &EdgeMaskWork->Mask : nullptr;

    // New values go to the scratch square (and the work mask) first, so every probe
    // reads the field as it was before the dab. Pixels the dab leaves keep their values
    // there too, and the whole square is copied back at the end. Each column of the square
    // is its own job: strips of columns go to the cores.
    parallelStrips(size_t(x1 - x0 + 1), 16, [&](size_t Begin, size_t End) {
        for (int x = x0 + int(Begin); x < x0 + int(End); ++x) {
            const int i = x - X + r;
            float* newX = Scratch.X[i];
            float* newY = Scratch.Y[i];
            const double* weights = WeightTable[size_t(i)].data();
            for (int y = y0; y <= y1; ++y) {
                const int j = y - Y + r;
                newX[j] = Vectors.X[x][y];
                newY[j] = Vectors.Y[x][y];
                const int m = edge ? edge->Column(x)[y] : 0;
                if (edge) edgeWork->Column(x)[y] = uint8_t(m);
                if (limit && limit->GetPixel(x, y) == 0) continue;
                const double w = weights[j];
                const double c = w > 0.01 ? w * Opacity / 255.0 : 0.0;
                if (Mode == 5) {
                    newX[j] = float(newX[j] - 0.5 * c * newX[j]);
                    newY[j] = float(newY[j] - 0.5 * c * newY[j]);
                    if (edge) edgeWork->Column(x)[y] = edgeByte(0.8 * c * (255 - m) + m);
                    continue;
                }
                if (c == 0) continue;
                const TOffset o = dabOffset(Mode, PrevX - X, PrevY - Y, x - X, y - Y);
                const double sx = std::clamp(x + c * o.U, 0.0, Width - 1.0);
                const double sy = std::clamp(y + c * o.V, 0.0, Height - 1.0);
                newX[j] = float(insideAxis(SampleDX(sx, sy) + c * o.U, x, Width));
                newY[j] = float(insideAxis(SampleDY(sx, sy) + c * o.V, y, Height));
                if (edge && sx < Width - 2 && sy < Height - 2) {
                    const int t = roundIndex(EdgeMaskAt(sx, sy));
                    edgeWork->Column(x)[y] = uint8_t(t > 240 ? 255 : std::max(t, 0));
                }
            }
        }
    });
    for (int x = x0; x <= x1; ++x) {
        const int i = x - X + r;
        const int j0 = y0 - Y + r, n = y1 - y0 + 1;
        std::copy_n(Scratch.X[i] + j0, n, Vectors.X[x] + y0);
        std::copy_n(Scratch.Y[i] + j0, n, Vectors.Y[x] + y0);
        if (edge) std::copy_n(edgeWork->Column(x) + y0, n, edge->Column(x) + y0);
    }
}

void TDABWVector::PaintVector(int X, int Y, double DX, double DY) {
    const int r = Radius;
    const int x0 = std::max(0, X - r), x1 = std::min(Width - 1, X + r);
    const int y0 = std::max(0, Y - r), y1 = std::min(Height - 1, Y + r);
    const TChannel* limit = LimitMask();
    TChannel* edge = EdgeMask ? &EdgeMask->Mask : nullptr;
    for (int x = x0; x <= x1; ++x) {
        const int i = x - X + r;
        float* vx = Vectors.X[x];
        float* vy = Vectors.Y[x];
        for (int y = y0; y <= y1; ++y) {
            const int j = y - Y + r;
            if (DistanceTable[size_t(i)][size_t(j)] > r * r) continue;
            if (limit && limit->GetPixel(x, y) == 0) continue;
            const double l = Opacity / 2550.0 * WeightTable[size_t(i)][size_t(j)];
            vx[y] = float(insideAxis(DX * l + (1 - l) * vx[y], x, Width));
            vy[y] = float(insideAxis(DY * l + (1 - l) * vy[y], y, Height));
            if (edge) {
                uint8_t& m = edge->Column(x)[y];
                m = edgeByte(2 * l * (255 - m) + m);
            }
        }
    }
}

// ---- slim field ----

void TDABWVector::BuildSlimField(const TDABSelect& Band) {
    // Band pixels count where they lie on the field.
    const TChannel& band = Band.Mask;
    const int bx0 = std::max(0, band.Left()), bx1 = std::min(Width, band.Left() + band.Width());
    const int by0 = std::max(0, band.Top()), by1 = std::min(Height, band.Top() + band.Height());
    std::vector<int> first(size_t(std::max(bx1 - bx0, 0)), -1), last(first.size(), -1);
    int boxLeft = Width, boxRight = 0, boxTop = Height, boxBottom = 0;
    for (int x = bx0; x < bx1; ++x) {
        const uint8_t* column = band.Column(x - band.Left()) - band.Top();
        for (int y = by0; y < by1; ++y) {
            if (column[y] == 0) continue;
            const size_t k = size_t(x - bx0);
            if (first[k] < 0) first[k] = y;
            last[k] = y;
        }
        if (first[size_t(x - bx0)] >= 0) {
            boxLeft = std::min(boxLeft, x);
            boxRight = x + 1;
            boxTop = std::min(boxTop, first[size_t(x - bx0)]);
            boxBottom = std::max(boxBottom, last[size_t(x - bx0)] + 1);
        }
    }

    if (boxRight <= boxLeft) return; // an empty band changes nothing
    if (!EdgeMask) {
        EdgeMask = std::make_unique<TDABSelect>(Width, Height, false);
        EdgeMaskWork = std::make_unique<TDABSelect>(Width, Height, false);
    }

    const int n = boxRight - boxLeft;
    // Margins of half the band's width, but no taller than the seam's closing needs: a wide
    // band (a torso) would otherwise stretch rows far above and below it.
    const int h = std::min(roundIndex(n / 2.0), kSlimMargin);
    // Band rows per column. A column without band pixels between two that have some is a
    // band of no height at the middle of the nearest column before it: it pulls nothing.
    std::vector<double> top(static_cast<size_t>(n)), bot(top.size());
    std::vector<bool> banded(top.size());
    double middle = (first[size_t(boxLeft - bx0)] + last[size_t(boxLeft - bx0)]) / 2.0;
    for (int k = 0; k < n; ++k) {
        const size_t b = size_t(boxLeft + k - bx0);
        banded[size_t(k)] = first[b] >= 0;
        if (first[b] >= 0) middle = (first[b] + last[b]) / 2.0;
        top[size_t(k)] = first[b] >= 0 ? first[b] : middle;
        bot[size_t(k)] = first[b] >= 0 ? last[b] : middle;
    }

    // Neighbour means of the inner columns; the end columns copy their neighbours. A band
    // of one or two columns has no inner column: each column then takes the mean of the
    // columns that exist around it, itself in place of a missing neighbour.
    const int kFirst = n >= 3 ? 1 : 0, kLast = n >= 3 ? n - 2 : n - 1;
    auto pairMean = [&](const std::vector<double>& a, int k) {
        return (a[size_t(std::max(k - 1, 0))] + a[size_t(std::min(k + 1, n - 1))]) / 2;
    };
    auto copyEnds = [&](std::vector<double>& a) {
        if (n < 3) return;
        a[0] = a[1];
        a[size_t(n - 1)] = a[size_t(n - 2)];
    };
    auto halvingPasses = [&](std::vector<double>& a) {
        for (int pass = 0; pass < 2; ++pass)
            for (int k = 1; k <= n - 2; ++k)
                a[size_t(k)] = (a[size_t(k - 1)] + a[size_t(k + 1)]) / 2;
    };
    auto meanOfThree = [&](const std::vector<double>& a, int k) {
        return (a[size_t(k - 1)] + a[size_t(k)] + a[size_t(k + 1)]) / 3;
    };

    // Seam line one fifth of the way from the band's top to its bottom.
    std::vector<double> c(static_cast<size_t>(n)), up(c.size()), down(c.size());
    for (int k = kFirst; k <= kLast; ++k)
        c[size_t(k)] = 0.2 * pairMean(bot, k) + 0.8 * pairMean(top, k);
    copyEnds(c);
    halvingPasses(c);
    for (int k = 1; k <= n - 2; ++k)
        c[size_t(k)] = meanOfThree(c, k);

    for (int k = kFirst; k <= kLast; ++k) {
        up[size_t(k)] = pairMean(top, k) - c[size_t(k)];
        down[size_t(k)] = pairMean(bot, k) - c[size_t(k)];
    }
    copyEnds(up);
    copyEnds(down);
    halvingPasses(up);
    halvingPasses(down);

    // A soft band of radius 7 along the seam.
    EdgeMask->SetHardness(0);
    EdgeMask->SetRadius(kSeamRadius);
    EdgeMask->SetOpacity(255);
    EdgeMask->Deselect();
    for (int k = 1; k <= n - 2; ++k) {
        up[size_t(k)] = meanOfThree(up, k);
        down[size_t(k)] = meanOfThree(down, k);
        EdgeMask->Dab(boxLeft + k, truncIndex(c[size_t(k)]));
    }

    // Pull the band onto the seam, tapering over a margin of h rows above and below. A
    // taper of span s turns a pull of more than s / π into a fold (rows shown twice, in
    // reverse, as stripes), and a margin cut short by the field's edge has nothing beyond
    // it to pull in: each pull is held to what its margin carries, so a tall band narrows
    // instead of folding, and a band on the first or last row pulls nothing across it.
    // The seam joins what lay above the band to what lay below it; it closes at most
    // kSeamClosing rows, which its crease and blur hide, and a taller band (a torso) is
    // narrowed by that much instead of torn across, both pulls shortened alike.
    for (int k = 0; k < n; ++k) {
        const size_t kk = size_t(k);
        const int x = boxLeft + k;
        const int y0 = std::max(int(top[kk]) - h, 0), y1 = std::min(int(bot[kk]) + h, Height);
        const double upperMiddle = (top[kk] + y0) / 2, lowerMiddle = (bot[kk] + y1) / 2;
        double pullUp = std::max(up[kk], -(top[kk] - y0) / kPi);
        double pullDown = std::min(down[kk], (y1 - bot[kk]) / kPi);
        if (const double closing = pullDown - pullUp; closing > kSeamClosing) {
            pullUp *= kSeamClosing / closing;
            pullDown *= kSeamClosing / closing;
        }
        float* column = Vectors.Y[x];
        for (int y = y0; y < y1; ++y) {
            double add;
            if (upperMiddle < y && y < lowerMiddle)
                add = y <= c[kk] ? pullUp : pullDown;
            else if (y <= upperMiddle && y <= c[kk])
                add = pullUp * marginWeight(upperMiddle - y, top[kk] - y0);
            else if (y >= lowerMiddle && y > c[kk])
                add = pullDown * marginWeight(y - bot[kk] + (y1 - bot[kk]) / 2, y1 - bot[kk]);
            else
                continue;
            column[y] = float(insideAxis(column[y] + add, y, Height));
        }
    }

    // 3 × 3 mean of both components over the box and its margins, in place.
    const int rowsFrom = boxTop - h <= 0 ? 1 : boxTop - h;
    const int rowsTo = boxBottom + h >= Height ? Height - 1 : boxBottom + h;
    for (TColumnArray<float>* component : {&Vectors.X, &Vectors.Y}) {
        TColumnArray<float>& v = *component;
        for (int x = boxLeft + 1; x <= boxRight - 2; ++x)
            for (int y = rowsFrom; y <= std::min(rowsTo, Height - 2); ++y) {
                double sum = 0;
                for (int dx = -1; dx <= 1; ++dx)
                    sum += double(v[x + dx][y - 1]) + v[x + dx][y] + v[x + dx][y + 1];
                v[x][y] = float(sum / 9);
            }
    }

    // Resample the seam's seven rows so the band closes without a step (where there is a band).
    for (int k = 0; k < n; ++k) {
        if (!banded[size_t(k)]) continue;
        const int x = boxLeft + k;
        const int seam = roundIndex(c[size_t(k)]);
        double rows[7];
        for (int i = -3; i <= 3; ++i) {
            const double w = (std::cos(i * kPi / 3) + 1) / 2;
            rows[i + 3] = SampleDY(x, seam + i + 3 * i * w) + i * w;
        }
        for (int y = std::max(seam - 3, 0); y <= std::min(seam + 3, Height - 1); ++y)
            Vectors.Y[x][y] = float(rows[y - seam + 3]);
    }
    for (int k = 0; k < n; ++k) {
        if (!banded[size_t(k)]) continue;
        const int seam = roundIndex(c[size_t(k)]), below = roundIndex(c[size_t(k)] + 1);
        if (seam >= 0 && below >= 0 && seam < Height && below < Height)
            Vectors.Y[boxLeft + k][seam] = Vectors.Y[boxLeft + k][below];
    }

    // Fade the displacement out over a tenth of the band's width on either side.
    const int q = int(0.1 * n);
    auto fadeColumn = [&](int x, int Reference, double w) {
        float* column = Vectors.Y[x];
        const float* reference = Vectors.Y[Reference];
        for (int y = rowsFrom; y < rowsTo; ++y)
            column[y] = float((1 - w) * column[y] + w * reference[y]);
        for (int y = rowsFrom + 1; y < rowsTo - 1; ++y)
            column[y] = float((double(column[y - 1]) + column[y] + column[y + 1]) / 3);
    };
    const int left = boxLeft - q - 1 <= 0 ? 1 : boxLeft - q - 1;
    if (left != boxLeft)
        for (int x = left; x <= boxLeft; ++x)
            fadeColumn(x, std::min(boxLeft + 1, boxRight - 1),
                       (std::cos(kPi * (boxLeft - x) / (boxLeft - left)) + 1) / 2);
    const int right = boxRight + q + 1 >= Width ? Width - 1 : boxRight + q + 1;
    if (right != boxRight)
        for (int x = boxRight; x <= right; ++x)
            fadeColumn(x, boxRight - 1,
                       (std::cos(kPi * (x - boxRight + 1) / (right - boxRight + 1)) + 1) / 2);
}

} // namespace tessel
