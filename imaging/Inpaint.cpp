#include "imaging/Inpaint.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "imaging/dabElement_detail.h"

namespace tessel {
namespace {

constexpr double kUnknown = 4294967295.0; // arrival time not reached yet
constexpr int kReach = 10;                // neighbourhood radius, in working pixels
constexpr int kWorkingSide = 20;          // smaller side of the marching grid
constexpr double kSmoothSigma = 3.0;

enum TState : uint8_t { kBand = 0, kKnown = 1, kInside = 2 };

struct TBandPixel {
    int X = 0;
    int Y = 0;
    double T = 0;
};

// Neighbour order of the march.
constexpr int kSteps[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};

int roundToInt(double v) {
    return int(std::nearbyint(v));
}

// A Width × Height layer at (Left, Top) holding Source's colour where it reaches.
TDABLayer colourCopy(const TDABLayer& Source, int Width, int Height, int Left, int Top) {
    TDABLayer copy(Width, Height, Left, Top);
    detail::copyOverlap(copy.R, Source.R);
    detail::copyOverlap(copy.G, Source.G);
    detail::copyOverlap(copy.B, Source.B);
    return copy;
}

// The fast-marching grid over the working layer and mask, in plane coordinates.
class TMarch {
public:
    TMarch(TDABLayer& Work, const TChannel& Mask)
        : W(Work.R.Width()), H(Work.R.Height()), State(W, H), T(W, H), Planes{&Work.R, &Work.G, &Work.B} {
        // Marked pixels inside the grid are filled; the unmarked pixels around them are the
        // band the front starts from. Marked pixels on the grid's edge cannot be reached and
        // stay band.
        const auto masked = [&](int x, int y) { return Mask.Column(x)[y] != 0; };
        const auto inner = [&](int x, int y) { return x >= 1 && y >= 1 && x <= W - 2 && y <= H - 2; };
        for (int x = 0; x < W; ++x)
            for (int y = 0; y < H; ++y) {
                uint8_t state = kKnown;
                if (!inner(x, y))
                    state = masked(x, y) ? kBand : kKnown;
                else if (masked(x, y))
                    state = kInside;
                else if (masked(x + 1, y) || masked(x - 1, y) || masked(x, y + 1) || masked(x, y - 1))
                    state = kBand;
                State[x][y] = state;
                T[x][y] = state == kInside ? kUnknown : 0.0;
            }
        Initial = State;
        FirstBand = BandPixels();
    }

    // Arrival times of the front, marching inwards from the band.
    void ArrivalTimes() {
        March([&](int x, int y) {
            if (State[x][y] == kInside) State[x][y] = kBand;
            T[x][y] = std::min({Solve(x - 1, y, x, y - 1), Solve(x + 1, y, x, y - 1),
                                Solve(x - 1, y, x, y + 1), Solve(x + 1, y, x, y + 1)});
        });
    }

    // A light blur of the arrival times, in place over the inner grid.
    void SmoothTimes() {
        for (int x = 1; x <= W - 2; ++x)
            for (int y = 1; y <= H - 2; ++y)
                T[x][y] = 0.5 * T[x][y] +
                          0.125 * (T[x - 1][y - 1] + T[x + 1][y - 1] + T[x - 1][y + 1] + T[x + 1][y + 1]);
    }

    // The second march, over the smoothed times: each inside pixel is filled when the
    // front reaches it.
    void FillInside() {
        State = Initial;
        FirstBand = BandPixels();
        March([&](int x, int y) {
            if (State[x][y] != kInside) return;
            State[x][y] = kBand;
            Fill(x, y);
        });
    }

private:
    // Consumes the band in order of arrival: each pixel becomes known and hands its
    // unknown neighbours inside the grid's outer row and column to Reach;
    // then the band is gathered again from the grid, until none is left.
    template <class OnReach> void March(OnReach&& Reach) {
        std::vector<TBandPixel> band = FirstBand;
        while (!band.empty()) {
            for (const TBandPixel& p : band) {
                State[p.X][p.Y] = kKnown;
                for (const auto& step : kSteps) {
                    const int x = p.X + step[0], y = p.Y + step[1];
                    if (x <= 0 || y <= 0 || x >= W - 1 || y >= H - 1 || State[x][y] == kKnown) continue;
                    Reach(x, y);
                }
            }
            band = BandPixels();
        }
    }

    // Every band pixel with its time, column by column, in order of time.
    std::vector<TBandPixel> BandPixels() const {
        std::vector<TBandPixel> band;
        for (int x = 0; x < W; ++x)
            for (int y = 0; y < H; ++y)
                if (State[x][y] == kBand) band.push_back({x, y, T[x][y]});
        std::stable_sort(band.begin(), band.end(), [](const auto& a, const auto& b) { return a.T < b.T; });
        return band;
    }

    // The arrival time at the corner between pixels a and b from their known times.
    double Solve(int ax, int ay, int bx, int by) const {
        const bool aKnown = State[ax][ay] == kKnown, bKnown = State[bx][by] == kKnown;
        const double ta = T[ax][ay], tb = T[bx][by];
        if (!aKnown && !bKnown) return kUnknown;
        if (!aKnown) return tb + 1;
        if (!bKnown) return ta + 1;
        const double d = ta - tb;
        const double q = d * d <= 2 ? std::sqrt(2 - d * d) : 0.0;
        double r = (ta + tb - q) / 2;
        if (r >= ta && r >= tb) return r;
        r += q;
        return r >= ta && r >= tb ? r : kUnknown;
    }

    // One pixel from the known pixels within reach (its own row and column left out),
    // each extrapolated along its colour gradient and weighted by direction, distance
    // and arrival time.
    void Fill(int x, int y) {
        const double gradTx = (T[x + 1][y] - T[x - 1][y]) / 4, gradTy = (T[x][y + 1] - T[x][y - 1]) / 4;
        const double tHere = T[x][y];
        double sum[3] = {0, 0, 0}, weights = 0;
        bool any = false;
        const int i0 = std::max(0, x - kReach), i1 = std::min(W - 1, x + kReach);
        const int j0 = std::max(0, y - kReach), j1 = std::min(H - 1, y + kReach);
        for (int i = i0; i <= i1; ++i) {
            if (i == x) continue;
            for (int j = j0; j <= j1; ++j) {
                if (j == y || State[i][j] != kKnown) continue;
                const int rx = x - i, ry = y - j;
                if (rx * rx + ry * ry > kReach * kReach) continue;
                any = true;
                const double dst = std::sqrt(double(rx * rx + ry * ry));
                const double dir = gradTx * rx + gradTy * ry;
                const double lev = Initial[i][j] == kKnown ? 1.0 / (1.0 + std::abs(dst + tHere))
                                                           : 1.0 / (1.0 + std::abs(T[i][j] - tHere));
                const double weight = dir != 0 ? lev * std::abs(dir / dst) / (dst * dst) : lev / (dst * dst);
                if (i < 1 || j < 1 || i > W - 2 || j > H - 2 || State[i + 1][j] == kInside ||
                    State[i - 1][j] == kInside || State[i][j + 1] == kInside || State[i][j - 1] == kInside)
                    continue;
                for (int c = 0; c < 3; ++c) {
                    const TChannel& I = *Planes[c];
                    const double gradIx = (I.Column(i + 1)[j] - I.Column(i - 1)[j]) / 4.0;
                    const double gradIy = (I.Column(i)[j + 1] - I.Column(i)[j - 1]) / 4.0;
                    sum[c] += (I.Column(i)[j] + gradIx * rx + gradIy * ry) * weight;
                }
                weights += weight;
            }
        }
        if (!any || weights == 0) return;
        for (int c = 0; c < 3; ++c)
            Planes[c]->Column(x)[y] = uint8_t(std::clamp(roundToInt(sum[c] / weights), 0, 255));
    }

    int W;
    int H;
    TColumnArray<uint8_t> State;
    TColumnArray<uint8_t> Initial;
    TColumnArray<double> T;
    std::vector<TBandPixel> FirstBand;
    TChannel* Planes[3];
};

// The bounds (right and bottom exclusive) of the non-zero pixels of Plane inside Rect
// (document coordinates, within the plane); Right ≤ Left when there are none.
TRect markedBounds(const TChannel& Plane, const TRect& Rect) {
    const int height = Rect.Bottom - Rect.Top;
    return detail::columnBounds(
        Rect.Left, Rect.Top, Rect.Right - Rect.Left, height, [&](int x, int& First, int& Last) {
            const uint8_t* column = Plane.Column(Rect.Left + x - Plane.Left()) + (Rect.Top - Plane.Top());
            return detail::nonZeroSpan(column, height, First, Last);
        });
}

TRect grown(const TRect& Rect, int By) {
    return {Rect.Left - By, Rect.Top - By, Rect.Right + By, Rect.Bottom + By};
}

// High-pass radius of the texture by the working area's smaller side.
double textureRadius(int Side) {
    return Side < 40 ? 4 : Side < 70 ? 6 : Side < 100 ? 7 : Side < 500 ? 8 : 10;
}

} // namespace

TInpaint::TInpaint(int Width, int Height)
    : ImageW(std::max(Width, 0)), ImageH(std::max(Height, 0)), WorkLeft(ImageW), WorkTop(ImageH) {}

void TInpaint::Inpaint(const TDABLayer& Source, TDABLayer& Target, const TDABSelect& Mask, int DX, int DY,
                       double Radius, double Strength) {
    // The area the known pixels come from: the source inside the image, less the image's
    // outermost row and column.
    int sourceLeft = INT32_MIN, sourceTop = INT32_MIN, sourceRight = INT32_MAX, sourceBottom = INT32_MAX;
    for (const TChannel* plane : {&Source.R, &Source.G, &Source.B}) {
        sourceLeft = std::max(sourceLeft, plane->Left()), sourceTop = std::max(sourceTop, plane->Top());
        sourceRight = std::min(sourceRight, plane->Left() + plane->Width() - 1);
        sourceBottom = std::min(sourceBottom, plane->Top() + plane->Height() - 1);
    }
    const int g = std::max(sourceLeft, 1), h = std::max(sourceTop, 1);
    const int f = std::min(sourceRight, ImageW - 1), c = std::min(sourceBottom, ImageH - 1);

    // Bounds of the marked pixels over the source's part of the image.
    const TChannel& mask = Mask.Mask;
    const int x0 = std::max({sourceLeft, mask.Left(), 0}), x1 = std::min(f, mask.Left() + mask.Width() - 1);
    const int y0 = std::max({sourceTop, mask.Top(), 0}), y1 = std::min(c, mask.Top() + mask.Height() - 1);
    const TRect marked = markedBounds(mask, {x0, y0, x1 + 1, y1 + 1});
    if (marked.Right <= marked.Left) return; // nothing marked
    int left = marked.Left, top = marked.Top, right = marked.Right - 1, bottom = marked.Bottom - 1;

    const int side = std::min(right - left, bottom - top);
    Scale = side > 0 ? std::min(1.0, double(kWorkingSide) / side) : 1.0;
    const double radius = std::isfinite(Radius) ? std::clamp(Radius, 0.0, 1e4) : 0.0;
    const int margin = roundToInt(kReach / Scale) + roundToInt(radius);
    left = std::max(left - margin, g), top = std::max(top - margin, h);
    right = std::min(right + margin, f), bottom = std::min(bottom + margin, c);
    const int w = right - left + 1, hgt = bottom - top + 1;
    if (w <= 0 || hgt <= 0) return;
    WorkLeft = left, WorkTop = top, WorkRight = right, WorkBottom = bottom;

    // The texture comes from the working area moved by (−DX, −DY), kept inside the
    // source's part of the image, so the working area always covers the whole spot.
    const int textureLeft = std::clamp(left - DX, g, std::max(g, f - w + 1));
    const int textureTop = std::clamp(top - DY, h, std::max(h, c - hgt + 1));

    TDABSelect workMask(w, hgt, left, top, false);
    detail::copyOverlap(workMask.Mask, mask);
    workMask.SetHasSelection(true);
    const TChannel kept = workMask.Mask;

    TDABLayer work = colourCopy(Source, w, hgt, left, top);
    work.AttachSelection(&workMask);
    TDABLayer texture = colourCopy(Source, w, hgt, textureLeft, textureTop);
    texture.SetPosition(left, top);
    texture.AttachSelection(&workMask);
    const double strength = std::isfinite(Strength) && Strength > 0 ? Strength : 1.0;
    const TDABLayer textureSource = colourCopy(texture, w, hgt, left, top);
    // The texture is used only where the working mask is marked, and the high-pass of a
    // marked pixel reads no further than its kernel reaches: over the marked pixels'
    // rectangle grown by the kernel's half-width it gives those pixels the bytes it gives
    // them over the whole layer.
    const double textureSigma = textureRadius(std::min(w, hgt)) / strength;
    dIntArray kernel;
    const int reach = TChannel::GaussianKernel(textureSigma, kernel) / 2;
    const TRect textureRect = grown(markedBounds(workMask.Mask, {left, top, left + w, top + hgt}), reach);
    const bool textured =
        std::min(w, hgt) > 40 && texture.HighPassRect(textureSource, textureRect, textureSigma);

    // March at the reduced size.
    const bool reduced = Scale != 1.0;
    if (reduced) {
        const int ww = std::max(1, roundToInt(w * Scale)), hh = std::max(1, roundToInt(hgt * Scale));
        work.Resize(ww, hh);
        workMask.Resize(ww, hh);
    }
    TMarch march(work, workMask.Mask);
    march.ArrivalTimes();
    march.SmoothTimes();
    march.FillInside();

    // Smooth the fill, bring it back to full size and give it the texture.
    const TDABLayer unblurred = colourCopy(work, work.W, work.H, left, top);
    work.GaussianBlurRect(unblurred, {left, top, left + work.W, top + work.H}, kSmoothSigma);
    if (reduced) {
        work.Resize(w, hgt);
        workMask.Resize(w, hgt);
    }
    constexpr TChannel TDABLayer::*kPlanes[3] = {&TDABLayer::R, &TDABLayer::G, &TDABLayer::B};
    if (textured) {
        for (auto plane : kPlanes)
            for (int x = 0; x < w; ++x) {
                uint8_t* to = (work.*plane).Column(x);
                const uint8_t* detail = (texture.*plane).Column(x);
                const uint8_t* marked = workMask.Mask.Column(x);
                for (int y = 0; y < hgt; ++y)
                    if (marked[y] != 0) to[y] = uint8_t(ClampByte(to[y] + 2 * detail[y] - 256));
            }
    }

    // Mix the fill into the target by the marked values; the source covers the whole
    // working area.
    for (auto plane : kPlanes) {
        TChannel& to = Target.*plane;
        const TChannel& from = Source.*plane;
        const int xa = std::max(left, to.Left()), xb = std::min(right, to.Left() + to.Width() - 1);
        const int ya = std::max(top, to.Top()), yb = std::min(bottom, to.Top() + to.Height() - 1);
        for (int x = xa; x <= xb; ++x) {
            uint8_t* target = to.Column(x - to.Left());
            const uint8_t* source = from.Column(x - from.Left());
            const uint8_t* filled = (work.*plane).Column(x - left);
            const uint8_t* marked = kept.Column(x - left);
            for (int y = ya; y <= yb; ++y) {
                const int d = marked[y - top];
                if (d != 0)
                    target[y - to.Top()] =
                        uint8_t((source[y - from.Top()] * (256 - d) + d * filled[y - top]) >> 8);
            }
        }
    }
}

} // namespace tessel
