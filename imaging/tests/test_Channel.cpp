#include "imaging/Channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "PlaneTestUtil.h"
#include "platform/Parallel.h"

namespace tessel {
namespace {

using test::P;
using test::planeOf;
using test::randomPlane;
using test::rowsOf;
using test::samePlane;

// ---- Reference resamplers: plain loops, one output pixel at a time, rows outermost ----

// The edge-extrapolating bilinear read; a missing predecessor past a one-pixel edge is
// the edge pixel itself. Real float with clamped extrapolation, or double without.
template <class Real, bool Clamped> bool refBilinear(const TChannel& c, Real u, Real v, int& out) {
    const int w = c.Width(), h = c.Height();
    const int x0 = int(u), y0 = int(v);
    if (u <= -1 || v <= -1 || x0 > w - 1 || y0 > h - 1) return false;
    auto E = [](int a, int b) { return Clamped ? ClampByte(2 * a - b) : 2 * a - b; };
    auto at = [&](int x, int y) { return P(c, std::max(x, 0), std::max(y, 0)); };
    const int p00 = at(x0, y0);
    int p10, p01, p11;
    if (x0 < w - 1)
        p10 = at(x0 + 1, y0);
    else
        p10 = E(p00, at(x0 - 1, y0));
    if (y0 < h - 1)
        p01 = at(x0, y0 + 1);
    else
        p01 = E(p00, at(x0, y0 - 1));
    if (x0 < w - 1 && y0 < h - 1)
        p11 = at(x0 + 1, y0 + 1);
    else if (x0 == w - 1 && y0 < h - 1)
        p11 = E(at(x0, y0 + 1), at(x0 - 1, y0 + 1));
    else if (y0 == h - 1 && x0 < w - 1)
        p11 = E(at(x0 + 1, y0), at(x0 + 1, y0 - 1));
    else
        p11 = (p01 + p10) / 2;
    const Real fx = u - x0, fy = v - y0;
    Real top = p00 == p10 ? Real(p00) : p00 * (1 - fx) + p10 * fx;
    Real bottom = p01 == p11 ? Real(p01) : p01 * (1 - fx) + p11 * fx;
    top = std::min<Real>(255, std::max<Real>(0, top));
    bottom = std::min<Real>(255, std::max<Real>(0, bottom));
    out = int(std::nearbyint(top == bottom ? top : top * (1 - fy) + bottom * fy));
    return true;
}

// The area-weighted centred box average: output k's box along a line is a step wide and
// centred on position k (pixel centres at whole numbers), its edges placed to 1/256 of a
// pixel and clipped to the plane; each source pixel counts with the part of it inside.
std::vector<int64_t> refCuts(float start, float step, int count, int n) {
    std::vector<int64_t> cuts;
    const auto at = [n](double x) {
        return std::clamp(int64_t(std::nearbyint(x * 256)), int64_t(0), int64_t(n) * 256);
    };
    float u = start;
    for (int k = 0; k < count; ++k, u += step) {
        cuts.push_back(at(double(u) - step / 2.0 + 0.5));
        if (k == count - 1) cuts.push_back(at(double(u) + step / 2.0 + 0.5));
    }
    return cuts;
}

int64_t refOverlap(int64_t a, int64_t b, int x) {
    return std::max<int64_t>(0, std::min<int64_t>(b, (x + 1) * 256) - std::max<int64_t>(a, int64_t(x) * 256));
}

int refAreaBox(const TChannel& c, const std::vector<int64_t>& cx, const std::vector<int64_t>& cy, int j, int i) {
    int64_t sum = 0, area = 0;
    const auto last = [](int64_t cut, int n) { return std::min<int64_t>(cut / 256, n - 1); };
    for (int y = int(cy[size_t(i)] / 256); y <= last(cy[size_t(i) + 1], c.Height()); ++y)
        for (int x = int(cx[size_t(j)] / 256); x <= last(cx[size_t(j) + 1], c.Width()); ++x) {
            const int64_t weight = refOverlap(cx[size_t(j)], cx[size_t(j) + 1], x) *
                                   refOverlap(cy[size_t(i)], cy[size_t(i) + 1], y);
            sum += weight * P(c, x, y);
            area += weight;
        }
    if (area == 0) return 255;
    const int64_t q = sum / area, twice = 2 * (sum % area);
    return int(q + (twice > area || (twice == area && (q & 1))));
}

template <class Real> int refForwardBox(const TChannel& c, Real u, Real v, int i, Real sx, Real sy) {
    const int x0 = int(u), x1 = int(std::nearbyint(u + sx)) - 1;
    const int y0 = int(v), y1 = int(std::nearbyint(Real(i + 1) * sy)) - 1;
    long sum = 0, count = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            sum += c.GetPixel(x + c.Left(), y + c.Top()), ++count;
    return count == 0 ? 255 : int(std::nearbyint(double(sum) / count));
}

TChannel refResize(const TChannel& c, int W, int H) {
    TChannel out(W, H, c.Left(), c.Top());
    const float sx = float(c.Width()) / W, sy = float(c.Height()) / H;
    const auto cx = refCuts(0, sx, W, c.Width()), cy = refCuts(0, sy, H, c.Height());
    float v = 0;
    for (int i = 0; i < H; ++i, v += sy) {
        float u = 0;
        for (int j = 0; j < W; ++j, u += sx) {
            int value;
            if (sx >= 2)
                out.Column(j)[i] = uint8_t(refAreaBox(c, cx, cy, j, i));
            else if (refBilinear<float, true>(c, u, v, value))
                out.Column(j)[i] = uint8_t(value);
        }
    }
    return out;
}

TChannel refResizeToWidth(const TChannel& c, int W) {
    const float k = float(W) / c.Width();
    const int H = int(float(c.Height()) * k);
    const float s = float(c.Width()) / W;
    TChannel out(W, H);
    float v = 0;
    for (int i = 0; i < H; ++i, v += s) {
        float u = 0;
        for (int j = 0; j < W; ++j, u += s) {
            int value;
            if (k <= 1)
                out.Column(j)[i] = uint8_t(refForwardBox<float>(c, u, v, i, s, s));
            else if (refBilinear<float, true>(c, u, v, value))
                out.Column(j)[i] = uint8_t(value);
        }
    }
    return out;
}

// ---- Storage and access ----

TEST(Channel, CreateAccessAndOffsets) {
    TChannel c(3, 2, 10, 20);
    EXPECT_EQ(c.Width(), 3);
    EXPECT_EQ(c.Height(), 2);
    EXPECT_EQ(c.Corners()[kBottomRight], (TPoint{3, 2}));
    EXPECT_EQ(c.Corners()[kBottomLeft], (TPoint{0, 2}));
    c.SetPixel(10, 20, 0x1FF); // low byte
    EXPECT_EQ(c.GetPixel(10, 20), 255);
    EXPECT_EQ(c.Column(0)[0], 255);
    for (auto [x, y] : {std::pair{9, 20}, {10, 19}, {13, 20}, {10, 22}, {-100000, 5}}) {
        c.SetPixel(x, y, 7);
        EXPECT_EQ(c.GetPixel(x, y), 0);
    }
    c.SetPixel(12, 21, 9);
    EXPECT_EQ(c.Column(2)[1], 9);
    c.SetPosition(0, 0);
    EXPECT_EQ(c.GetPixel(2, 1), 9);
    c.Clear();
    EXPECT_EQ(c.GetPixel(0, 0), 0);
    EXPECT_EQ(c.GetPixel(2, 1), 0);
}

TEST(Channel, SampleBilinearAndOutsideFade) {
    const TChannel c = planeOf({{0, 100}, {100, 200}});
    EXPECT_EQ(c.Sample(0.5, 0.5), 100);
    EXPECT_EQ(c.Sample(1, 1), 200);
    EXPECT_EQ(c.Sample(1.5, 1), 100); // half outside reads 0
    const TChannel edge = planeOf({{200, 0}});
    EXPECT_EQ(edge.Sample(-0.5, 0), 100);
    EXPECT_EQ(Sample(nullptr, 3, 3), 255);
    EXPECT_EQ(Sample(&c, 0.5, 0.5), 100);
    EXPECT_EQ(c.Sample(std::nan(""), 0), 0);
    EXPECT_EQ(c.Sample(1e300, -1e300), 0);
}

TEST(Channel, AssignPixelsKeepsPositionAndCorners) {
    TChannel c(2, 2, 5, 6);
    c.Mirror(); // corners no longer the reset ones
    const auto corners = c.Corners();
    TPixelArray pixels(4, 3);
    pixels[3][2] = 42;
    c.AssignPixels(std::move(pixels));
    EXPECT_EQ(c.Width(), 4);
    EXPECT_EQ(c.Height(), 3);
    EXPECT_EQ(c.GetPixel(8, 8), 42);
    EXPECT_EQ(c.Corners(), corners);
}

TEST(Channel, BufferExchangeIsATranspose) {
    for (auto [w, h, bw, bh] : {std::array{130, 70, 130, 70},
                                {1, 65, 1, 65},
                                {200, 1, 200, 1},
                                {70, 70, 50, 90},
                                {40, 30, 64, 20}}) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h << " buffer " << bw << "x" << bh);
        std::vector<uint8_t> buffer(size_t(bw) * bh);
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = uint8_t(i * 7 + i / 3);
        TChannel c(w, h);
        c.CopyFromBuffer(buffer.data(), bw, bh);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                ASSERT_EQ(P(c, x, y), x < bw && y < bh ? buffer[size_t(y) * bw + x] : 0) << x << "," << y;
        std::vector<uint8_t> back(buffer.size(), 0xEE);
        c.CopyToBuffer(back.data(), bw, bh);
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x)
                ASSERT_EQ(back[size_t(y) * bw + x], x < w && y < h ? buffer[size_t(y) * bw + x] : 0xEE);
    }
}

// ---- Rotations ----

TEST(Channel, QuarterTurnsAndMirror) {
    const TChannel c = planeOf({{1, 2, 3}, {4, 5, 6}});
    TChannel cw = c;
    cw.Rotate90CW();
    EXPECT_EQ(rowsOf(cw), (std::vector<std::vector<int>>{{4, 1}, {5, 2}, {6, 3}}));
    EXPECT_EQ(cw.Corners()[kTopRight], (TPoint{2, 0}));
    TChannel ccw = c;
    ccw.Rotate90CCW();
    EXPECT_EQ(rowsOf(ccw), (std::vector<std::vector<int>>{{3, 6}, {2, 5}, {1, 4}}));
    cw.Rotate90CCW();
    EXPECT_TRUE(samePlane(cw, c));
    TChannel m = planeOf({{1, 2, 3, 4}});
    m.Mirror();
    EXPECT_EQ(rowsOf(m), (std::vector<std::vector<int>>{{4, 3, 2, 1}}));
    EXPECT_EQ(m.Corners()[kTopLeft].X, 3);
    EXPECT_EQ(m.Corners()[kTopRight].X, -1);
}

TEST(Channel, QuarterTurnsOfLargeAndThinPlanes) {
    for (auto [w, h] : {std::pair{1, 9}, {9, 1}, {1, 1}, {131, 67}}) {
        const TChannel c = randomPlane(w, h);
        TChannel cw = c, ccw = c;
        cw.Rotate90CW();
        ccw.Rotate90CCW();
        ASSERT_EQ(cw.Width(), h);
        ASSERT_EQ(ccw.Height(), w);
        for (int x = 0; x < h; ++x)
            for (int y = 0; y < w; ++y) {
                ASSERT_EQ(P(cw, x, y), P(c, y, h - 1 - x));
                ASSERT_EQ(P(ccw, x, y), P(c, w - 1 - y, x));
            }
        cw.Rotate90CW();
        cw.Rotate90CW();
        cw.Rotate90CW();
        EXPECT_TRUE(samePlane(cw, c));
    }
}

// RotateAngle as described: Sample of the old plane, then sharpening in place in double.
TChannel refRotateAngle(const TChannel& original, double angle, int& left, int& top) {
    TChannel c = original;
    c.SetPosition(0, 0);
    const double r = angle * std::numbers::pi / 180, co = std::cos(r), si = std::sin(r);
    const double cx = c.Width() / 2.0, cy = c.Height() / 2.0;
    int minX = c.Width(), maxX = 0, minY = c.Height(), maxY = 0;
    for (TPoint p : c.Corners()) {
        const int x = int(std::nearbyint(cx + (p.X - cx) * co - (p.Y - cy) * si));
        const int y = int(std::nearbyint(cy + (p.X - cx) * si + (p.Y - cy) * co));
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
        maxY = std::max(maxY, y);
    }
    TChannel out(maxX - minX, maxY - minY);
    for (int col = 0; col < out.Width(); ++col)
        for (int row = 0; row < out.Height(); ++row) {
            const int i = col + minX, j = row + minY;
            out.Column(col)[row] =
                uint8_t(c.Sample(cx + (i - cx) * co + (j - cy) * si, cy + (j - cy) * co - (i - cx) * si));
        }
    for (int x = 1; x < out.Width() - 1; ++x)
        for (int y = 1; y < out.Height() - 1; ++y) {
            int sum = 0;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (dx || dy) sum += P(out, x + dx, y + dy);
            const int centre = P(out, x, y);
            out.Column(x)[y] = uint8_t(ClampByte(int(std::nearbyint(0.04 * (8 * centre - sum) + centre))));
        }
    left = minX;
    top = minY;
    return out;
}

// The large sizes span several of the sharpening's wavefront tiles (columns × diagonals)
// in both directions, so tiles meet on every side; the narrow ones leave the columns
// sharpened side by side short of a full set; every thread count gives the same bytes.
TEST(Channel, RotateAngleMatchesTheReference) {
    const std::pair<int, int> kSizes[] = {{13, 9}, {1, 7}, {6, 1},    {40, 25},    {2, 3},
                                          {3, 3},  {5, 4}, {4, 1100}, {301, 1207}, {1163, 97}};
    for (double angle : {0.0, 17.5, 90.0, -33.0, 180.0, 271.3, 7.5}) {
        for (auto [w, h] : kSizes) {
            const TChannel c = randomPlane(w, h, 3, 4);
            int left, top;
            const TChannel expected = refRotateAngle(c, angle, left, top);
            for (const unsigned workers : {1u, 2u, 3u, 8u}) {
                SCOPED_TRACE(::testing::Message()
                             << angle << " degrees, " << w << "x" << h << ", " << workers << " workers");
                setParallelWorkers(workers);
                TChannel rotated = c;
                rotated.RotateAngle(angle);
                setParallelWorkers(0);
                EXPECT_TRUE(samePlane(rotated, expected));
                EXPECT_EQ(rotated.Left(), left);
                EXPECT_EQ(rotated.Top(), top);
            }
        }
    }
}

// The sharpening for every centre value and every sum of the eight neighbours: a 3 × 3
// plane turned by 0 keeps its pixels and sharpens only its centre.
TEST(Channel, RotateAngleSharpensEveryCentreAndNeighbourSum) {
    for (int centre = 0; centre < 256; ++centre)
        for (int sum = 0; sum <= 8 * 255; ++sum) {
            TChannel c(3, 3);
            int left = sum;
            for (int k = 0; k < 9; ++k) {
                if (k == 4) continue;
                const int v = std::min(left, 255);
                c.Column(k / 3)[k % 3] = uint8_t(v);
                left -= v;
            }
            c.Column(1)[1] = uint8_t(centre);
            c.RotateAngle(0);
            const int expected = ClampByte(int(std::nearbyint(0.04 * (8 * centre - sum) + centre)));
            if (P(c, 1, 1) != expected) {
                ADD_FAILURE() << "centre " << centre << ", neighbours " << sum << ": " << P(c, 1, 1)
                              << " instead of " << expected;
                return;
            }
        }
}

TEST(Channel, RotateAngleByNinetyMovesTheBox) {
    TChannel c(4, 2);
    c.RotateAngle(90);
    EXPECT_EQ(c.Width(), 2);
    EXPECT_EQ(c.Height(), 4);
    EXPECT_EQ(c.Left(), 1);
    EXPECT_EQ(c.Top(), -1);
}

// ---- Resamplers ----

TEST(Channel, ResizeMatchesTheReference) {
    const std::array<int, 4> cases[] = {
        {40, 30, 20, 15},     // half: centred boxes
        {40, 30, 24, 18},     // 60 %: bilinear
        {40, 30, 97, 61},     // enlarging
        {40, 30, 7, 40},      // boxes across, enlarging down
        {1, 9, 5, 20},        // one column
        {9, 1, 20, 4},        // one row
        {1, 1, 3, 3},         // one pixel
        {13, 11, 13, 11},     // same size
        {300, 3, 100, 1},     // strong shrink
        {203, 161, 223, 145}, // 110 % across, 90 % down: long runs inside the plane
        {30, 12, 100, 41},    // enlarged 3⅓ times, as a blur at 30 % comes back
        {7, 5, 57, 41},       // enlarged 8 times, as a feathered mask comes back
        {61, 47, 203, 93},    // enlarged twice down: eight rows reach past three source rows
        {2, 2, 9, 37},        // two source rows: every read on the edge path but the first
    };
    for (const unsigned workers : {1u, 2u, 3u, 8u})
        for (const auto& [w, h, W, H] : cases) {
            SCOPED_TRACE(::testing::Message()
                         << w << "x" << h << " -> " << W << "x" << H << ", " << workers << " workers");
            const TParallelWorkersCap cap(workers);
            // Random bytes, and a mask-like plane: columns of 0, of 255 (one of them with its
            // last byte off), of 0 with one byte set in the middle, then random.
            TChannel flat = randomPlane(w, h, 2, 3);
            for (int x = 0; x < w * 3 / 4; ++x) {
                uint8_t* column = flat.Column(x);
                std::fill(column, column + h, uint8_t(x < w / 4 ? 0 : 255));
                if (x == w / 2) column[h - 1] = 254;
                if (x >= w / 2 + 1) std::fill(column, column + h, uint8_t(0));
                if (x == w * 3 / 4 - 1) column[h / 2] = 9;
            }
            for (const TChannel& c : {randomPlane(w, h, 2, 3), flat}) {
                TChannel resized = c;
                resized.Resize(W, H);
                EXPECT_TRUE(samePlane(resized, refResize(c, W, H)));
                EXPECT_EQ(resized.Left(), 2);
                EXPECT_EQ(resized.Corners()[kBottomRight], (TPoint{W, H}));
            }
        }
}

// Shrinking to half the height runs whole blocks of 32 rows at once; widths pick how many
// columns each box sums (85 is the most the block sums hold), and planes of 255 reach the
// largest sums.
TEST(Channel, ResizeByHalfHeightMatchesTheReference) {
    const std::array<int, 4> cases[] = {
        {300, 140, 150, 70}, // both steps exactly 2
        {301, 141, 150, 70}, // odd sizes: the steps are not 2
        {151, 200, 75, 100}, // half the height, boxes of 2..4 columns
        {168, 140, 2, 70},   // boxes of 43 and 85 columns
        {400, 140, 3, 70},   // boxes too wide for the blocks
        {2, 140, 1, 70},     // one output column
        {300, 2, 150, 1},    // one output row
    };
    for (const auto& [w, h, W, H] : cases)
        for (bool saturated : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << w << "x" << h << " -> " << W << "x" << H << " of 255 " << saturated);
            const TChannel c = saturated ? test::filledPlane(w, h, 255) : randomPlane(w, h, 0, 0, 21);
            TChannel resized = c;
            resized.Resize(W, H);
            EXPECT_TRUE(samePlane(resized, refResize(c, W, H)));
        }
}

// Every box reduction (the half-step boxes in lanes, the others weighed across in 32 or 64
// bits and down by row weights, each quotient from a reciprocal) gives the plain
// one-pixel-at-a-time box average, whatever the number of workers: odd sizes, planes one
// pixel high or wide, steps of 2, 3.7, 4.17 (24 %) and 10, planes of 255 reaching the
// largest sums, and a box too wide for 32-bit sums.
TEST(Channel, ReductionsMatchThePlainBoxAverageOnEveryWorkerCount) {
    const std::array<int, 4> cases[] = {
        {302, 202, 151, 101}, // exactly 2, odd outputs
        {301, 203, 150, 101}, // about 2
        {370, 111, 100, 30},  // 3.7
        {417, 250, 100, 60},  // 4.17: 24 %
        {1003, 97, 100, 9},   // 10
        {37, 1, 10, 1},       // one pixel high
        {2, 1, 1, 1},         // two pixels to one
        {5, 33, 2, 3},        // a column box wider than its plane's edge boxes
        {33000, 2, 1, 1},     // one box of 33000 columns: sums past 32 bits
    };
    for (const unsigned workers : {1u, 2u, 3u, 8u})
        for (const auto& [w, h, W, H] : cases)
            for (const bool saturated : {false, true}) {
                SCOPED_TRACE(::testing::Message() << w << "x" << h << " -> " << W << "x" << H << ", " << workers
                                                  << " workers" << (saturated ? ", all 255" : ""));
                const TParallelWorkersCap cap(workers);
                const TChannel c = saturated ? test::filledPlane(w, h, 255) : randomPlane(w, h, 0, 0, 17);
                const TChannel expected = refResize(c, W, H);
                TChannel resized = c;
                resized.Resize(W, H);
                EXPECT_TRUE(samePlane(resized, expected));
                std::vector<uint8_t> rows(size_t(w) * size_t(h));
                c.CopyToBuffer(rows.data(), w, h);
                TChannel loaded(1, 1);
                loaded.LoadRowsResized(rows.data(), w, h, W, H);
                EXPECT_TRUE(samePlane(loaded, expected));
                TChannel resampled(W, H);
                resampled.ResampleFrom(c, {0, 0, w, h});
                EXPECT_TRUE(samePlane(resampled, expected));
            }
}

// A reduction by a step that is not whole (the face-warping copy of a 6000 × 4000 photo is
// 27 % of it; 24 % is a view of a photo) keeps a grid of one-pixel lines even: each source
// pixel counts once in all, its weight split between the boxes it lies in, so every line
// darkens the reduced copy by the same amount, 255 / step, wherever it falls.
TEST(Channel, ReducingKeepsEveryOnePixelLineEquallyDark) {
    constexpr int kLong = 1200, kShort = 96, kSpacing = 16;
    for (const int percent : {24, 27})
        for (const bool vertical : {true, false})
            for (const bool fromRows : {false, true}) {
                SCOPED_TRACE(::testing::Message() << percent << " %, " << (vertical ? "vertical" : "horizontal")
                                                  << (fromRows ? ", from rows" : ", resized"));
                const int w = vertical ? kLong : kShort, h = vertical ? kShort : kLong;
                TChannel grid(w, h);
                for (int x = 0; x < w; ++x)
                    for (int y = 0; y < h; ++y)
                        grid.Column(x)[y] = (vertical ? x : y) % kSpacing == kSpacing / 2 ? 0 : 255;
                const int W = w * percent / 100, H = h * percent / 100;
                TChannel reduced = grid;
                if (fromRows) {
                    std::vector<uint8_t> rows(size_t(w) * size_t(h));
                    grid.CopyToBuffer(rows.data(), w, h);
                    reduced.LoadRowsResized(rows.data(), w, h, W, H);
                } else {
                    reduced.Resize(W, H);
                }
                // Each output pixel of the middle row (column) darkened by the line nearest
                // its source position.
                const int n = vertical ? W : H;
                const double step = double(kLong) / n;
                std::vector<int> darkness(kLong / kSpacing, 0);
                for (int k = 0; k < n; ++k) {
                    const int value = vertical ? P(reduced, k, H / 2) : P(reduced, W / 2, k);
                    const int line = int(std::nearbyint((k * step - kSpacing / 2) / kSpacing));
                    darkness[size_t(std::clamp(line, 0, int(darkness.size()) - 1))] += 255 - value;
                }
                // Rounding each of the one or two pixels a line falls in moves it by at most 1,
                // cuts placed to 1/256 of a pixel by a little more.
                for (size_t line = 0; line < darkness.size(); ++line)
                    EXPECT_NEAR(darkness[line], 255 / step, 1.2) << "line " << line;
            }
}

// A row-major buffer made smaller in one step gives the plane that loading it whole and
// resizing gives: box averages straight from its rows when it is reduced by half or more
// both ways, the whole plane resized otherwise.
TEST(Channel, LoadRowsResizedIsLoadingThenResizing) {
    const std::array<int, 4> cases[] = {
        {400, 260, 100, 65}, // a quarter
        {403, 261, 107, 70}, // steps that are not whole
        {301, 141, 150, 70}, // about half
        {40, 30, 24, 18},    // 60 %: the whole plane resized
        {40, 30, 12, 20},    // a third across, two thirds down: the same
        {9, 1, 3, 1},        // one row
    };
    for (const auto& [w, h, W, H] : cases) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h << " -> " << W << "x" << H);
        const TChannel c = randomPlane(w, h, 0, 0, 5);
        std::vector<uint8_t> rows(size_t(w) * size_t(h));
        c.CopyToBuffer(rows.data(), w, h);
        TChannel resized = c;
        resized.Resize(W, H);
        TChannel loaded(1, 1);
        loaded.LoadRowsResized(rows.data(), w, h, W, H);
        EXPECT_TRUE(samePlane(loaded, resized));
        EXPECT_EQ(loaded.Corners()[kBottomRight], (TPoint{W, H}));
    }
}

TEST(Channel, ResizeExtrapolatesWithoutWrapping) {
    TChannel c = planeOf({{200, 250}, {200, 250}});
    c.Resize(4, 2);
    // Column 3 sits half way past the last column, whose extrapolated neighbour 2 × 250 − 200
    // clamps to 255.
    EXPECT_EQ(P(c, 2, 0), 250);
    EXPECT_EQ(P(c, 3, 0), 252); // 252.5 rounds to even
    TChannel up = planeOf({{200, 250}});
    up.Resize(8, 1);
    for (int x = 0; x < 8; ++x)
        EXPECT_GE(P(up, x, 0), 200) << x;
}

TEST(Channel, ResizeIgnoresEmptyTargetsAndSources) {
    TChannel c = randomPlane(5, 4);
    const TChannel before = c;
    c.Resize(0, 3);
    c.Resize(3, 0);
    c.Resize(-2, -2);
    EXPECT_TRUE(samePlane(c, before));
    TChannel empty(0, 0);
    empty.Resize(3, 3);
    EXPECT_EQ(empty.Width(), 0);
    c.ResizeToWidth(0);
    TChannel flat = randomPlane(100, 1);
    flat.ResizeToWidth(50); // the height would be 0
    EXPECT_EQ(flat.Width(), 100);
    EXPECT_EQ(flat.Height(), 1);
}

TEST(Channel, ResizeToWidthMatchesTheReference) {
    for (auto [w, h, W] :
         {std::array{100, 51, 50}, {40, 30, 17}, {40, 30, 91}, {1, 12, 3}, {12, 1, 30}, {30, 7, 29}}) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h << " -> " << W);
        const TChannel c = randomPlane(w, h, -4, 6);
        TChannel resized = c;
        resized.ResizeToWidth(W);
        const TChannel expected = refResizeToWidth(c, W);
        EXPECT_TRUE(samePlane(resized, expected));
    }
    TChannel c(100, 51);
    c.ResizeToWidth(50);
    EXPECT_EQ(c.Height(), 25);
}

TEST(Channel, ResizeCanvasAnchors) {
    const TChannel four = planeOf({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}, 7, 8);
    TChannel grown = four;
    grown.ResizeCanvas(6, 6, 0);
    EXPECT_EQ(P(grown, 1, 1), 1);
    EXPECT_EQ(P(grown, 4, 4), 16);
    EXPECT_EQ(P(grown, 0, 0), 0);
    EXPECT_EQ(grown.Left(), 7);
    TChannel cropped = four;
    cropped.ResizeCanvas(2, 2, 5);
    EXPECT_EQ(rowsOf(cropped), (std::vector<std::vector<int>>{{11, 12}, {15, 16}}));
    // Every anchor: where the old top-left pixel lands in a 7 × 6 canvas.
    const TPoint origin[9] = {{1, 1}, {0, 0}, {1, 0}, {3, 0}, {3, 1}, {3, 2}, {1, 2}, {0, 2}, {0, 1}};
    for (int anchor = 0; anchor < 9; ++anchor) {
        TChannel c = four;
        c.ResizeCanvas(7, 6, anchor);
        EXPECT_EQ(P(c, origin[anchor].X, origin[anchor].Y), 1) << anchor;
        EXPECT_EQ(P(c, origin[anchor].X + 3, origin[anchor].Y + 3), 16) << anchor;
        EXPECT_EQ(c.Corners()[kBottomRight], (TPoint{7, 6}));
    }
}

TEST(Channel, ResampleFromMatchesTheReference) {
    const TChannel source = randomPlane(60, 40, 5, -3);
    for (TRect rect :
         {TRect{10, 0, 50, 30}, TRect{20, 5, 26, 13}, TRect{5, -3, 65, 37}, TRect{60, 30, 68, 40}}) {
        for (auto [w, h] : {std::pair{8, 6}, {15, 11}, {1, 1}}) {
            SCOPED_TRACE(::testing::Message() << rect.Left << "," << rect.Top << " " << w << "x" << h);
            TChannel c = randomPlane(w, h, 0, 0, 9);
            TChannel expected = c;
            const float sx = float(rect.Right - rect.Left) / w, sy = float(rect.Bottom - rect.Top) / h;
            const auto cx = refCuts(float(rect.Left - source.Left()), sx, w, source.Width());
            const auto cy = refCuts(float(rect.Top - source.Top()), sy, h, source.Height());
            float v = float(rect.Top - source.Top());
            for (int i = 0; i < h; ++i, v += sy) {
                float u = float(rect.Left - source.Left());
                for (int j = 0; j < w; ++j, u += sx) {
                    int value;
                    if (sx >= 2)
                        expected.Column(j)[i] = uint8_t(refAreaBox(source, cx, cy, j, i));
                    else if (refBilinear<float, true>(source, u, v, value))
                        expected.Column(j)[i] = uint8_t(value);
                }
            }
            c.ResampleFrom(source, rect);
            EXPECT_TRUE(samePlane(c, expected));
        }
    }
}

// A reduced copy made straight from a whole plane is the plane copied, then resized.
TEST(Channel, ResamplingAWholePlaneIsResizingACopyOfIt) {
    for (auto [w, h, W, H] : {std::array{97, 61, 10, 6},
                              {600, 400, 60, 40},
                              {33, 7, 3, 1},
                              {1, 1, 1, 1},
                              {40, 30, 17, 13},
                              {5, 4, 12, 9}}) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h << " -> " << W << "x" << H);
        const TChannel source = randomPlane(w, h, 4, -2, 7);
        TChannel resized = source;
        resized.Resize(W, H);
        TChannel resampled(W, H);
        resampled.ResampleFrom(source, {4, -2, 4 + w, -2 + h});
        EXPECT_EQ(resampled.Pixels(), resized.Pixels());
    }
}

TEST(Channel, ResampleFromBeforeTheSourceWritesNothingThere) {
    const TChannel source = randomPlane(10, 10, 0, 0);
    TChannel c(4, 4);
    c.Column(0)[0] = 77;
    c.ResampleFrom(source, TRect{-6, -6, -2, -2}); // positions −6..−3: nothing to read
    EXPECT_EQ(P(c, 0, 0), 77);
}

TEST(Channel, ResizeLineFitFollowsARamp) {
    TChannel ramp(60, 3);
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 3; ++y)
            ramp.Column(x)[y] = uint8_t(10 + 4 * x);
    TChannel c = ramp;
    c.ResizeLineFit(20, 3); // step 3
    float u = 0;
    for (int j = 0; j < 20; ++j, u += 3.0f)
        EXPECT_EQ(P(c, j, 1), ClampByte(int(std::nearbyint(10 + 4 * u)))) << j;
    EXPECT_EQ(c.Corners()[kBottomRight], (TPoint{20, 3}));
}

// ResizeLineFit as described, both passes one pixel at a time.
int refLineFit(const std::vector<int>& line, float u, float s, bool& written) {
    const int n = int(line.size()), x0 = int(u);
    written = x0 <= n - 1;
    if (!written) return 0;
    if (s >= 2) {
        const int lo = std::max(0, int(std::nearbyint(u - s / 2))),
                  hi = std::min(n - 1, int(std::nearbyint(u + s / 2)));
        if (hi - lo + 1 < 2) return line[size_t(x0)];
        double sc = 0, sv = 0, scv = 0, scc = 0, cnt = hi - lo + 1;
        for (int c = lo; c <= hi; ++c)
            sc += c, sv += line[size_t(c)], scv += c * double(line[size_t(c)]), scc += double(c) * c;
        const double beta = (scv - sv * sc / cnt) / (scc - sc * sc / cnt), alpha = (sv - beta * sc) / cnt;
        return ClampByte(int(std::nearbyint(alpha + beta * u)));
    }
    const int p = line[size_t(x0)];
    const int q = x0 < n - 1 ? line[size_t(x0) + 1] : ClampByte(2 * p - line[size_t(std::max(x0 - 1, 0))]);
    const float f = u - x0;
    return p == q ? p : ClampByte(int(std::nearbyint(p * (1 - f) + q * f)));
}

TEST(Channel, ResizeLineFitMatchesTheReference) {
    for (auto [w, h, W, H] : {std::array{30, 20, 10, 7},
                              {30, 20, 45, 33},
                              {30, 20, 30, 20},
                              {1, 9, 4, 3},
                              {9, 1, 3, 5},
                              {25, 25, 24, 12}}) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h << " -> " << W << "x" << H);
        const TChannel c = randomPlane(w, h);
        const float sx = float(w) / W, sy = float(h) / H;
        std::vector<std::vector<int>> across(size_t(W), std::vector<int>(size_t(h), 0));
        for (int y = 0; y < h; ++y) {
            std::vector<int> row(static_cast<size_t>(w));
            for (int x = 0; x < w; ++x)
                row[size_t(x)] = P(c, x, y);
            float u = 0;
            for (int j = 0; j < W; ++j, u += sx) {
                bool written;
                const int v = refLineFit(row, u, sx, written);
                if (written) across[size_t(j)][size_t(y)] = v;
            }
        }
        TChannel expected(W, H);
        for (int x = 0; x < std::min(w, W); ++x)
            for (int y = 0; y < std::min(h, H); ++y)
                expected.Column(x)[y] = uint8_t(P(c, x, y));
        for (int x = 0; x < W; ++x) {
            float v = 0;
            for (int i = 0; i < H; ++i, v += sy) {
                bool written;
                const int value = refLineFit(across[size_t(x)], v, sy, written);
                if (written) expected.Column(x)[i] = uint8_t(value);
            }
        }
        TChannel resized = c;
        resized.ResizeLineFit(W, H);
        EXPECT_TRUE(samePlane(resized, expected));
    }
}

TEST(Channel, ResizeBlendMatchesTheReference) {
    const TChannel reference = randomPlane(50, 40, -5, -5, 3);
    const TChannel mask = test::randomMask(30, 30, 0, 0);
    for (auto [w, h, W, H] : {std::array{20, 16, 40, 32},
                              {20, 16, 97, 61},
                              {20, 16, 8, 6},
                              {20, 16, 20, 16},
                              {1, 5, 3, 9},
                              {6, 1, 13, 2}}) {
        for (const TChannel* m : {static_cast<const TChannel*>(nullptr), &mask}) {
            for (double opacity : {0.0, 0.37, 1.0}) {
                SCOPED_TRACE(::testing::Message() << w << "x" << h << " -> " << W << "x" << H << " mask "
                                                  << !!m << " opacity " << opacity);
                const TChannel c = randomPlane(w, h, 2, 1);
                const int p = ClampByte(int(std::nearbyint(opacity * 255))), q = 255 - p;
                const double sx = double(w) / W, sy = double(h) / H;
                TChannel expected(W, H);
                double v = 0;
                for (int i = 0; i < H; ++i, v += sy) {
                    double u = 0;
                    for (int j = 0; j < W; ++j, u += sx) {
                        int value;
                        if (double(W) / w > 1) {
                            if (!refBilinear<double, false>(c, u, v, value)) continue;
                        } else {
                            value = refForwardBox<double>(c, u, v, i, sx, sy);
                        }
                        const int X = j + c.Left(), Y = i + c.Top(), O = reference.GetPixel(X, Y);
                        int r = (q * O + p * value) >> 8;
                        if (m) {
                            const int mv = m->GetPixel(X, Y);
                            r = mv == 0 ? O : (O * (256 - mv) + r * mv) >> 8;
                        }
                        expected.Column(j)[i] = uint8_t(r);
                    }
                }
                // Columns in strips on all cores: the same bytes on any number of workers.
                for (unsigned workers : {1u, 3u, 8u}) {
                    TChannel blended = c;
                    setParallelWorkers(workers);
                    blended.ResizeBlend(W, H, reference, m, opacity);
                    setParallelWorkers(0);
                    EXPECT_TRUE(samePlane(blended, expected)) << workers << " workers";
                    EXPECT_EQ(blended.Left(), 2);
                    EXPECT_EQ(blended.Corners()[kBottomRight], (TPoint{w, h})); // corners unchanged
                }
            }
        }
    }
}

} // namespace
} // namespace tessel
