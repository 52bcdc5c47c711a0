// Warp rendering: layers drawn through a warp field, and the seam finish of a slim warp.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "imaging/dabElement.h"
#include "imaging/tests/LayerTestUtil.h"
#include "imaging/tests/LineCrossings.h"
#include "platform/Parallel.h"
#include "platform/Random.h"

namespace tessel {
namespace {

using test::copyOf;
using test::randomLayer;
using test::sameLayer;

// A smooth displacement of a few pixels with some noise, reaching past the borders.
void smoothField(TDABWVector& f, uint64_t seed = 3) {
    TRandom random(seed);
    for (int x = 0; x < f.Width; ++x)
        for (int y = 0; y < f.Height; ++y) {
            f.Vectors.X[x][y] = float(3.5 * std::sin(x / 5.0) * std::cos(y / 7.0) + random.nextReal() - 0.5);
            f.Vectors.Y[x][y] = float(2.5 * std::cos(x / 6.0 + y / 4.0) + random.nextReal() - 0.5);
        }
}

// A field of larger cells than the target's pixels read smoothly: the 4 × 4 cells
// around the position clamped to the field, weighted by the cubic B-spline (each of the
// four rows across first, then the rows down); nothing where the limit selection is 0 at
// the position's cell.
double splineSample(const TDABWVector& f, const TColumnArray<float>& c, double X, double Y) {
    X = std::clamp(X, 0.0, f.Width - 1.0);
    Y = std::clamp(Y, 0.0, f.Height - 1.0);
    const int ix = int(X), iy = int(Y);
    if (f.LimitSelection && f.LimitSelection->HasSelection && f.LimitSelection->Mask.GetPixel(ix, iy) == 0)
        return 0;
    double v = 0;
    for (int j = -1; j <= 2; ++j) {
        double across = 0;
        for (int i = -1; i <= 2; ++i)
            across += c[std::clamp(ix + i, 0, f.Width - 1)][std::clamp(iy + j, 0, f.Height - 1)] *
                      BSplineKernel(i - (X - ix));
        v += across * BSplineKernel(j - (Y - iy));
    }
    return v;
}

// The render straight from its definition: rows outer, pixels through GetPixel and
// SetPixel, the field sampled per pixel (no seam handling).
void referenceWarp(TDABLayer& t, const TDABWVector& f, const TDABLayer& src, const TRect& rect, int ox,
                   int oy, double scale, int mode) {
    const bool scaled = f.Width != t.W || f.Height != t.H;
    const double divisor = scaled ? scale : 1.0;
    const TChannel* sel = t.ActiveSelectionMask();
    const int lastX = t.Left + t.W - 1, lastY = t.Top + t.H - 1;
    std::vector<std::pair<const TChannel*, TChannel*>> planes{{&src.R, &t.R}, {&src.G, &t.G}, {&src.B, &t.B}};
    if (t.Alpha && src.Alpha) planes.emplace_back(src.Alpha.get(), t.Alpha.get());
    for (int y = std::max(rect.Top, t.Top); y < std::min(rect.Bottom, lastY + 1); ++y)
        for (int x = std::max(rect.Left, t.Left); x < std::min(rect.Right, lastX + 1); ++x) {
            double s = 1;
            if (sel) {
                const int m = sel->GetPixel(x, y);
                if (m == 0) continue;
                if (m < 255) s = m / 255.0;
            }
            const double fx = scaled ? scale * (x - ox) : x - ox, fy = scaled ? scale * (y - oy) : y - oy;
            const bool spline = scaled && scale < 1;
            const double dx = spline ? splineSample(f, f.Vectors.X, fx, fy) : f.SampleDX(fx, fy);
            const double dy = spline ? splineSample(f, f.Vectors.Y, fx, fy) : f.SampleDY(fx, fy);
            const double sx = x + s * (dx / divisor);
            const double sy = y + s * (dy / divisor);
            // Inside the layer the cell is the one the position lies in (left of or above
            // document 0 too), so the fraction toward the next is never negative.
            auto tap = [](double v, int first, int last, int& i, double& frac) {
                if (v > first && v < last) {
                    i = int(std::floor(v));
                    frac = v - i;
                } else {
                    i = v >= last ? last : first;
                    frac = 0;
                }
            };
            int ix, iy;
            double ffx, ffy;
            tap(sx, t.Left, lastX, ix, ffx);
            tap(sy, t.Top, lastY, iy, ffy);
            const int ix1 = std::min(ix + 1, lastX), iy1 = std::min(iy + 1, lastY);
            for (auto [from, to] : planes) {
                double v;
                if (mode == 0) {
                    v = from->GetPixel(int(std::nearbyint(sx)), int(std::nearbyint(sy)));
                } else if (mode == 2 && ix - 1 >= t.Left && ix + 2 <= lastX && iy - 1 >= t.Top &&
                           iy + 2 <= lastY) {
                    v = 0;
                    for (int i = -1; i <= 2; ++i) {
                        double column = 0;
                        for (int j = -1; j <= 2; ++j)
                            column += from->GetPixel(ix + i, iy + j) * BSplineKernel(j - ffy);
                        v += column * BSplineKernel(i - ffx);
                    }
                } else {
                    const double a =
                        from->GetPixel(ix, iy) + (from->GetPixel(ix1, iy) - from->GetPixel(ix, iy)) * ffx;
                    const double b =
                        from->GetPixel(ix, iy1) + (from->GetPixel(ix1, iy1) - from->GetPixel(ix, iy1)) * ffx;
                    v = a + (b - a) * ffy;
                }
                to->SetPixel(x, y, int(std::nearbyint(v)));
            }
        }
}

TEST(ApplyWarp, AZeroFieldCopiesInNearestAndBilinearModes) {
    for (int mode : {0, 1}) {
        TDABLayer source = randomLayer(23, 17, 0, 0, 11);
        source.CreateAlpha();
        source.Alpha->Column(3)[4] = 17;
        TDABLayer target = randomLayer(23, 17, 0, 0, 31);
        target.CreateAlpha();
        TDABWVector field(23, 17);
        TDABSelect none(23, 17, false);
        target.AttachSelection(&none);
        field.AttachSelection(&none);
        target.ApplyWarp(field, source, {0, 0, 23, 17}, 0, 0, 1, mode);
        EXPECT_TRUE(sameLayer(target, source)) << mode;
    }
}

TEST(ApplyWarp, BSplineOfAZeroFieldSmoothsByOneSixthTwoThirdsOneSixth) {
    TDABLayer source(11, 11);
    source.R.Column(5)[5] = 216;
    source.G.Column(0)[5] = 216; // too near the border for the 4 × 4 kernel
    TDABLayer target(11, 11);
    TDABWVector field(11, 11);
    target.ApplyWarp(field, source, {0, 0, 11, 11}, 0, 0, 1, 2);
    EXPECT_EQ(target.R.GetPixel(5, 5), 96); // 216 × 2/3 × 2/3
    EXPECT_EQ(target.R.GetPixel(6, 5), 24); // 216 × 1/6 × 2/3
    EXPECT_EQ(target.R.GetPixel(4, 6), 6);  // 216 × 1/6 × 1/6
    EXPECT_EQ(target.R.GetPixel(7, 5), 0);
    EXPECT_EQ(target.G.GetPixel(0, 5), 216); // bilinear at the border: a copy
}

// Each optimised path against the plain definition, on small random layers and fields.
struct TRenderCase {
    const char* Name;
    int FieldW, FieldH; // 0: the layer's size
    int OriginX, OriginY;
    double Scale;
    bool Selection, Limit, Alpha, Shifted;
};

void PrintTo(const TRenderCase& c, std::ostream* os) {
    *os << c.Name;
}

class ApplyWarpPaths : public ::testing::TestWithParam<std::tuple<TRenderCase, int>> {};

TEST_P(ApplyWarpPaths, MatchThePlainDefinition) {
    const auto& [c, mode] = GetParam();
    const int w = 37, h = 29;
    const int left = c.Shifted ? 5 : 0, top = c.Shifted ? 3 : 0;
    TDABLayer source = randomLayer(w, h, 0, 0, 5);
    TDABLayer target = randomLayer(w, h, left, top, 9);
    if (c.Alpha) {
        source.CreateAlpha();
        source.Alpha->Pixels() = test::randomPlane(w, h, 0, 0, 21).Pixels();
        target.CreateAlpha();
    }
    TDABWVector field(c.FieldW ? c.FieldW : w, c.FieldH ? c.FieldH : h);
    smoothField(field);
    TDABSelect selection(w, h, left, top, false);
    if (c.Selection) {
        selection.Mask = test::randomMask(w, h, left, top, 4);
        selection.HasSelection = true;
    }
    TDABSelect limit(field.Width, field.Height, false);
    if (c.Limit) {
        limit.Mask = test::randomMask(field.Width, field.Height, 0, 0, 6);
        limit.HasSelection = true;
    }
    target.AttachSelection(&selection);
    field.AttachSelection(&limit);
    auto expected = copyOf(target);
    expected->AttachSelection(&selection);

    const TRect rect{left + 2, top - 4, left + w + 3, top + h - 3};
    target.ApplyWarp(field, source, rect, c.OriginX, c.OriginY, c.Scale, mode);
    referenceWarp(*expected, field, source, rect, c.OriginX, c.OriginY, c.Scale, mode);
    EXPECT_TRUE(sameLayer(target, *expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyWarpPaths,
    ::testing::Combine(
        ::testing::Values(TRenderCase{"SameSize", 0, 0, 0, 0, 1, false, false, false, false},
                          TRenderCase{"SameSizeWithOrigin", 0, 0, 7, -3, 1, false, false, false, false},
                          TRenderCase{"Selection", 0, 0, 0, 0, 1, true, false, false, false},
                          TRenderCase{"LimitSelection", 0, 0, 0, 0, 1, false, true, false, false},
                          TRenderCase{"Alpha", 0, 0, 0, 0, 1, true, false, true, false},
                          TRenderCase{"ShiftedTarget", 0, 0, 2, 1, 1, true, false, false, true},
                          TRenderCase{"HalfScale", 19, 15, 1, 2, 0.5, true, true, false, false},
                          TRenderCase{"DoubleScale", 70, 60, -2, 0, 1.9, false, false, true, false}),
        ::testing::Values(0, 1, 2)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).Name) + "Mode" + std::to_string(std::get<1>(info.param));
    });

// Renders of more than 2^16 pixels, which go to the cores, at odd sizes: rows inside the
// planes are read in lanes, those at the borders one by one, and the field is read past
// its edges; each must match the plain definition whatever the worker count.
struct TLargeCase {
    const char* Name;
    int W, H, FieldW, FieldH; // field 0 × 0: the layer's size
    int OriginX, OriginY;
    double Scale;
    bool Selection, Limit, Alpha;
    int Left, Top;
};

TEST(ApplyWarp, LargeRendersMatchThePlainDefinitionOnAnyWorkerCount) {
    const TLargeCase cases[] = {
        {"same size", 301, 263, 0, 0, 0, 0, 1, false, false, false, 0, 0},
        {"same size, origin, selection, limit, alpha", 301, 263, 0, 0, 5, -7, 1, true, true, true, 0, 0},
        {"working copy", 333, 241, 91, 67, 3, 2, 0.27, false, false, false, 0, 0},
        {"working copy, selection, limit, alpha", 333, 241, 91, 67, -4, 6, 0.27, true, true, true, 0, 0},
        {"enlarged field", 257, 301, 489, 573, 0, 0, 1.9, true, false, false, 0, 0},
        {"target placed right and down", 283, 251, 0, 0, 17, 9, 1, false, false, true, 17, 9},
        {"target placed left and up", 283, 251, 0, 0, -5, -3, 1, true, false, false, -5, -3},
    };
    for (const TLargeCase& c : cases) {
        TDABLayer source = randomLayer(c.W, c.H, c.Left, c.Top, 41);
        TDABLayer start = randomLayer(c.W, c.H, c.Left, c.Top, 43);
        if (c.Alpha) {
            source.CreateAlpha();
            source.Alpha->Pixels() = test::randomPlane(c.W, c.H, c.Left, c.Top, 45).Pixels();
            start.CreateAlpha();
        }
        TDABWVector field(c.FieldW ? c.FieldW : c.W, c.FieldH ? c.FieldH : c.H);
        smoothField(field, 47);
        TDABSelect selection(c.W, c.H, c.Left, c.Top, false);
        if (c.Selection) {
            selection.Mask = test::randomMask(c.W, c.H, c.Left, c.Top, 49);
            selection.HasSelection = true;
        }
        TDABSelect limit(field.Width, field.Height, false);
        if (c.Limit) {
            limit.Mask = test::randomMask(field.Width, field.Height, 0, 0, 51);
            limit.HasSelection = true;
        }
        field.AttachSelection(&limit);
        const TRect all{c.Left, c.Top, c.Left + c.W, c.Top + c.H};
        for (const int mode : {0, 1, 2}) {
            auto expected = copyOf(start);
            expected->AttachSelection(&selection);
            referenceWarp(*expected, field, source, all, c.OriginX, c.OriginY, c.Scale, mode);
            for (const unsigned workers : {1u, 2u, 3u, 8u}) {
                const TParallelWorkersCap cap(workers);
                auto target = copyOf(start);
                target->AttachSelection(&selection);
                target->ApplyWarp(field, source, all, c.OriginX, c.OriginY, c.Scale, mode);
                EXPECT_TRUE(sameLayer(*target, *expected))
                    << c.Name << ", mode " << mode << ", " << workers << " workers";
            }
        }
    }
}

// Shifts by whole, half and quarter pixels give reads that fall on pixels and means that
// end in exactly one half, which round to even; on 1-pixel-wide and -high layers every
// read is clamped.
TEST(ApplyWarp, EvenShiftsAndThinLayersMatchThePlainDefinition) {
    struct TShift {
        float DX, DY;
    };
    const TShift shifts[] = {{0.5f, 0.5f}, {-0.25f, 0.75f}, {2, -1}, {0.5f, -0.5f}, {-1.5f, 0}};
    const std::pair<int, int> sizes[] = {{67, 45}, {1, 1}, {1, 9}, {9, 1}, {2, 2}, {5, 70}};
    for (const auto& [w, h] : sizes) {
        const TDABLayer source = randomLayer(w, h, 0, 0, 61);
        TDABSelect none(w, h, false);
        for (const TShift& shift : shifts) {
            for (const bool scaled : {false, true}) {
                // A field of half the size read at scale ½ moves by twice its vectors.
                TDABWVector field(scaled ? (w + 1) / 2 + 1 : w, scaled ? (h + 1) / 2 + 1 : h);
                for (int x = 0; x < field.Width; ++x) {
                    std::fill_n(field.Vectors.X[x], field.Height, shift.DX);
                    std::fill_n(field.Vectors.Y[x], field.Height, shift.DY);
                }
                TDABSelect fieldNone(field.Width, field.Height, false);
                field.AttachSelection(&fieldNone);
                const double scale = scaled ? 0.5 : 1;
                for (const int mode : {0, 1, 2}) {
                    TDABLayer target = randomLayer(w, h, 0, 0, 63);
                    target.AttachSelection(&none);
                    auto expected = copyOf(target);
                    expected->AttachSelection(&none);
                    target.ApplyWarp(field, source, {0, 0, w, h}, 0, 0, scale, mode);
                    referenceWarp(*expected, field, source, {0, 0, w, h}, 0, 0, scale, mode);
                    EXPECT_TRUE(sameLayer(target, *expected))
                        << w << " × " << h << ", shift " << shift.DX << ", " << shift.DY << ", scaled "
                        << scaled << ", mode " << mode;
                }
            }
        }
    }
}

TEST(ApplyWarp, TheSelectionScalesTheDisplacement) {
    TDABLayer source(20, 3);
    for (int x = 0; x < 20; ++x)
        std::fill_n(source.R.Column(x), 3, uint8_t(10 * x));
    TDABLayer target(20, 3);
    std::fill_n(target.R.Column(5), 3, uint8_t(77));
    TDABWVector field(20, 3);
    for (int x = 0; x < 20; ++x)
        std::fill_n(field.Vectors.X[x], 3, 4.0f);
    TDABSelect selection(20, 3, false);
    selection.SelectAll();
    std::fill_n(selection.Mask.Column(5), 3, uint8_t(0));
    std::fill_n(selection.Mask.Column(10), 3, uint8_t(128));
    target.AttachSelection(&selection);
    TDABSelect none(20, 3, false);
    field.AttachSelection(&none);
    target.ApplyWarp(field, source, {0, 0, 20, 3}, 0, 0, 1, 1);
    EXPECT_EQ(target.R.GetPixel(5, 1), 77);   // not selected: kept
    EXPECT_EQ(target.R.GetPixel(10, 1), 120); // 10 + 4 × 128/255 → 120.08
    EXPECT_EQ(target.R.GetPixel(12, 1), 160); // fully selected: 16
    EXPECT_EQ(target.R.GetPixel(19, 1), 190); // clamped to the last column
}

TEST(ApplyWarp, AScaledFieldIsReadThroughOriginAndScale) {
    TDABLayer source(400, 300);
    for (int x = 0; x < 400; ++x)
        for (int y = 0; y < 300; ++y) {
            source.R.Column(x)[y] = uint8_t(x);
            source.G.Column(x)[y] = uint8_t(y);
        }
    TDABLayer target(400, 300);
    // A field that varies linearly, which the spline reads exactly: (1.5, −2) at (100, 100).
    TDABWVector field(200, 200);
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 200; ++y) {
            field.Vectors.X[x][y] = float(1.5 + 0.25 * (x - 100) + 0.125 * (y - 100));
            field.Vectors.Y[x][y] = float(-2.0 - 0.125 * (x - 100) + 0.25 * (y - 100));
        }
    TDABSelect none(400, 300, false);
    target.AttachSelection(&none);
    field.AttachSelection(&none);
    target.ApplyWarp(field, source, {300, 250, 301, 251}, 100, 50, 0.5, 0);
    EXPECT_EQ(target.R.GetPixel(300, 250), uint8_t(303)); // twice the stored vector
    EXPECT_EQ(target.G.GetPixel(300, 250), 246);
    EXPECT_EQ(target.R.GetPixel(301, 250), 0); // outside the rectangle
}

TEST(ApplyWarp, TheSourceMayBeTheTarget) {
    TDABLayer layer = randomLayer(30, 20, 0, 0, 8);
    auto source = copyOf(layer);
    TDABLayer expected = randomLayer(30, 20, 0, 0, 8);
    TDABWVector field(30, 20);
    smoothField(field);
    layer.ApplyWarp(field, layer, {0, 0, 30, 20}, 0, 0, 1, 2);
    expected.ApplyWarp(field, *source, {0, 0, 30, 20}, 0, 0, 1, 2);
    EXPECT_TRUE(sameLayer(layer, expected));
}

TEST(ApplyWarp, ALargeRenderMatchesTheSameRenderInSmallPieces) {
    // 480 × 320 pixels are shared out among the cores; pieces of 120 × 80 are rendered
    // on this thread alone.
    for (const int fieldSize : {0, 130}) {
        for (const int mode : {1, 2}) {
            TDABLayer source = randomLayer(480, 320, 0, 0, 12);
            TDABWVector field(fieldSize ? fieldSize : 480, fieldSize ? fieldSize * 2 / 3 : 320);
            smoothField(field);
            const double scale = fieldSize ? 0.27 : 1;
            TDABLayer whole(480, 320), pieces(480, 320);
            whole.ApplyWarp(field, source, {0, 0, 480, 320}, 0, 0, scale, mode);
            for (int x = 0; x < 480; x += 120)
                for (int y = 0; y < 320; y += 80)
                    pieces.ApplyWarp(field, source, {x, y, x + 120, y + 80}, 0, 0, scale, mode);
            EXPECT_TRUE(sameLayer(whole, pieces)) << "field " << fieldSize << ", mode " << mode;
        }
    }
}

TEST(ApplyWarp, UnusableArgumentsChangeNothing) {
    TDABLayer source = randomLayer(10, 10, 0, 0, 1);
    TDABLayer target = randomLayer(10, 10, 0, 0, 2);
    auto before = copyOf(target);
    TDABWVector field(5, 5);
    smoothField(field);
    target.ApplyWarp(field, source, {0, 0, 10, 10}, 0, 0, 0.0, 1);
    target.ApplyWarp(field, source, {0, 0, 10, 10}, 0, 0, NAN, 1);
    target.ApplyWarp(field, source, {0, 0, 10, 10}, 0, 0, 0.5, 3);
    target.ApplyWarp(field, source, {20, 0, 30, 10}, 0, 0, 0.5, 1);
    EXPECT_TRUE(sameLayer(target, *before));

    // A field without cells moves nothing.
    const TDABWVector empty(0, 0);
    target.ApplyWarp(empty, source, {0, 0, 10, 10}, 0, 0, 0.5, 1);
    EXPECT_TRUE(sameLayer(target, source));
}

// A field of 40 × 40 read at half scale by an 80 × 80 layer, with a seam band on field
// rows 18..21 and a vertical step from −3 above row 20 to +3 below it. Target rows 35..43
// see the band; the seam line lies on row 39.
struct TSeamFixture {
    TDABLayer Source{80, 80};
    TDABLayer Target{80, 80};
    TDABWVector Field{40, 40};
    TDABSelect None{80, 80, false};
    TDABSelect FieldNone{40, 40, false};

    TSeamFixture() {
        for (int x = 0; x < 80; ++x)
            for (int y = 0; y < 80; ++y)
                Source.R.Column(x)[y] = uint8_t(y);
        for (int x = 0; x < 40; ++x)
            for (int y = 0; y < 40; ++y)
                Field.Vectors.Y[x][y] = y < 20 ? -3.0f : 3.0f;
        Field.EdgeMask = std::make_unique<TDABSelect>(40, 40, false);
        Field.EdgeMaskWork = std::make_unique<TDABSelect>(40, 40, false);
        Field.EdgeMask->SetRadius(7);
        for (int x = 2; x < 38; ++x)
            std::fill_n(Field.EdgeMask->Mask.Column(x) + 18, 4, uint8_t(255));
        Target.AttachSelection(&None);
        Field.AttachSelection(&FieldNone);
    }
};

TEST(ApplyWarp, TheSeamTakesTheVerticalDisplacementFromItsOwnSide) {
    TSeamFixture f;
    f.Target.ApplyWarp(f.Field, f.Source, {0, 0, 80, 80}, 0, 0, 0.5, 1);
    EXPECT_EQ(f.Target.R.GetPixel(40, 39), 45); // below the seam: field row 20.5 gives +3
    EXPECT_EQ(f.Target.R.GetPixel(40, 37), 31); // above: field row 17.5 gives −3
    EXPECT_EQ(f.Target.R.GetPixel(10, 39), 39); // near the box's side: plain sampling, (−3 + 3) / 2

    f.Field.EdgeMask.reset();
    f.Field.EdgeMaskWork.reset();
    f.Target.ApplyWarp(f.Field, f.Source, {0, 0, 80, 80}, 0, 0, 0.5, 1);
    EXPECT_EQ(f.Target.R.GetPixel(40, 39), 39);
}

// A photo turned while faces are warped: the field turns with it, so warping and then
// turning gives what turning and then warping through the turned field gives, in both
// directions and for every render mode; four turns give the field back.
TEST(TurnedField, WarpsTheTurnedLayerAsTheLayerTurnedAfterItsWarp) {
    constexpr int kW = 37, kH = 23;
    const TDABLayer source = randomLayer(kW, kH);
    TDABWVector field(kW, kH);
    smoothField(field);
    for (const bool CounterClockwise : {true, false})
        for (const int mode : {0, 1}) {
            TDABLayer warped(kW, kH);
            warped.ApplyWarp(field, source, {0, 0, kW, kH}, 0, 0, 1, mode);
            warped.Rotate90(CounterClockwise);

            const auto turned = copyOf(source);
            turned->Rotate90(CounterClockwise);
            TDABWVector turnedField(kW, kH);
            turnedField.Vectors = field.Vectors;
            turnedField.Rotate90(CounterClockwise);
            ASSERT_EQ(turnedField.Width, kH);
            ASSERT_EQ(turnedField.Height, kW);
            TDABLayer expected(kH, kW);
            expected.ApplyWarp(turnedField, *turned, {0, 0, kH, kW}, 0, 0, 1, mode);
            EXPECT_TRUE(sameLayer(expected, warped)) << (CounterClockwise ? "counter-clockwise" : "clockwise")
                                                     << ", mode " << mode;
        }

    TDABWVector round(kW, kH);
    round.Vectors = field.Vectors;
    round.EdgeMask = std::make_unique<TDABSelect>(kW, kH, false);
    round.EdgeMask->Mask.SetPixel(3, 4, 200);
    for (int turn = 0; turn < 4; ++turn)
        round.Rotate90(true);
    EXPECT_EQ(round.Width, kW);
    EXPECT_EQ(round.EdgeMask->Mask.GetPixel(3, 4), 200);
    for (int x = 0; x < kW; ++x)
        for (int y = 0; y < kH; ++y) {
            ASSERT_EQ(round.Vectors.X[x][y], field.Vectors.X[x][y]);
            ASSERT_EQ(round.Vectors.Y[x][y], field.Vectors.Y[x][y]);
        }
}

// A working copy's field as the face-warping page sets it up for a 400-pixel brush: the
// whole copy selected, hardness 0, the brush's opacity.
struct TPushBrushField {
    TPushBrushField(int W, int H, int Opacity) : Field(W, H), All(W, H, true) {
        All.SelectAll();
        Field.AttachSelection(&All);
        Field.SetHardness(0);
        Field.SetBrushRadius(200);
        Field.SetOpacity(Opacity);
    }
    TDABWVector Field;
    TDABSelect All;
};

// The face-warping page works on a 27 % copy of a 6000 × 4000 photo (1620 × 1080) and its
// OK button carries the field to the photo. Four crossing push strokes of a 400-pixel
// brush at full opacity leave a field that varies from cell to cell; on a smooth
// gradient the full-size result must stay smooth along the strokes, without kinks at
// the cells' borders 3.7 pixels apart. (A bilinear read of the field gives second
// differences of up to 19 here.)
TEST(ApplyWarp, AWorkingCopysFieldWarpsTheFullPhotoSmoothly) {
    constexpr int kW = 6000, kH = 4000, kFieldW = 1620, kFieldH = 1080;
    TDABLayer source(kW, kH);
    for (int x = 0; x < kW; ++x) {
        const uint8_t v = uint8_t(std::lround(127.5 + 120 * std::sin(x / 48.0)));
        for (TChannel* plane : {&source.R, &source.G, &source.B})
            std::fill_n(plane->Column(x), kH, v);
    }
    TPushBrushField brush(kFieldW, kFieldH, 255);
    TDABWVector& field = brush.Field;
    const auto stroke = [&](int X0, int Y0, int X1, int Y1, int Dabs) {
        int px = X0, py = Y0;
        for (int i = 1; i <= Dabs; ++i) {
            const int x = X0 + (X1 - X0) * i / Dabs, y = Y0 + (Y1 - Y0) * i / Dabs;
            field.WarpDab(px, py, x, y, 0);
            px = x, py = y;
        }
    };
    stroke(700, 500, 900, 520, 20);
    stroke(720, 600, 900, 560, 15);
    stroke(650, 450, 850, 470, 25);
    stroke(800, 400, 820, 600, 20);

    TDABLayer target(kW, kH);
    TDABSelect none(kW, kH, false);
    target.AttachSelection(&none);
    const TRect strokes{1600, 700, 4100, 3100}; // what the brush reached, at full size
    target.ApplyWarp(field, source, strokes, 0, 0, 0.27, 1);
    int worst = 0;
    TPoint at{};
    for (int y = strokes.Top; y < strokes.Bottom; y += 2) {
        for (int x = strokes.Left + 1; x < strokes.Right - 1; ++x) {
            const int d = target.G.Column(x - 1)[y] - 2 * target.G.Column(x)[y] + target.G.Column(x + 1)[y];
            if (std::abs(d) > worst) worst = std::abs(d), at = {x, y};
        }
    }
    // Rounding to whole levels alone makes up to 2, and the strokes squeeze the gradient,
    // which sharpens its curvature.
    EXPECT_LE(worst, 8) << "at " << at.X << "," << at.Y;
}

// One push stroke of a 400-pixel brush at the push tool's opacity (49 %) on the working
// copy of a 6000 × 4000 photo of one-pixel lines, carried to the photo as OK does. Every
// line stays one line: in each column (row) of the pushed area each line crosses in one
// run of inked pixels, never broken into two and never missing, and its middle moves on
// smoothly from column to column, without the steps of a ragged, serrated edge.
TEST(ApplyWarp, APushKeepsOnePixelLinesWholeAtFullSize) {
    constexpr int kW = 6000, kH = 4000, kFieldW = 1620, kFieldH = 1080, kSpacing = 40;
    constexpr double kScale = 0.27; // the face-warping page's copy of such a photo
    // Ten pixels before a line on every side; the brush reaches no further.
    const TRect pushed{1890, 890, 1890 + 53 * kSpacing, 890 + 52 * kSpacing};
    for (const bool Vertical : {false, true}) {
        SCOPED_TRACE(Vertical ? "vertical lines" : "horizontal lines");
        TDABLayer source(kW, kH);
        for (TChannel* plane : {&source.R, &source.G, &source.B}) {
            for (int x = 0; x < kW; ++x) {
                uint8_t* column = plane->Column(x);
                for (int y = 0; y < kH; ++y)
                    column[y] = (Vertical ? x : y) % kSpacing == kSpacing / 2 ? 0 : 255;
            }
        }
        TPushBrushField brush(kFieldW, kFieldH, 127);
        TDABWVector& field = brush.Field;
        // Across the lines: a push of 60 working pixels in two dabs.
        const int dx = Vertical ? 30 : 0, dy = Vertical ? 0 : 30;
        for (int k = 0, x = 760, y = Vertical ? 500 : 470; k < 2; ++k, x += dx, y += dy)
            field.WarpDab(x, y, x + dx, y + dy, 0);

        TDABLayer target(kW, kH);
        TDABSelect none(kW, kH, false);
        target.AttachSelection(&none);
        target.ApplyWarp(field, source, pushed, 0, 0, kScale, 1);
        // Vertical lines are read across, as rows of the transposed picture.
        const auto ink = [&](int X, int Y) { return Vertical ? target.G.Column(Y)[X] : target.G.Column(X)[Y]; };
        const TRect area = Vertical ? TRect{pushed.Top, pushed.Left, pushed.Bottom, pushed.Right} : pushed;
        const test::TLineCrossings lines = test::LineCrossings(ink, area, (area.Bottom - area.Top) / kSpacing);
        EXPECT_EQ(lines.Breaks, 0);
        // The push bends the lines by up to half a pixel per pixel along them; a field with
        // noise in it makes steps of more than a pixel.
        EXPECT_LE(lines.Step, 0.75) << "at " << lines.At.X << "," << lines.At.Y;
        // The push did move them.
        int moved = 0;
        for (int x = pushed.Left; x < pushed.Right; ++x)
            for (int y = pushed.Top; y < pushed.Bottom; ++y)
                moved += target.G.Column(x)[y] != source.G.Column(x)[y];
        EXPECT_GT(moved, 20000);
    }
}

TEST(BlurWarpEdge, WithoutEdgeMasksNothingChanges) {
    TDABLayer layer = randomLayer(30, 30, 0, 0, 4);
    layer.SetHardness(40);
    layer.SetRadius(5);
    layer.SetOpacity(200);
    auto before = copyOf(layer);
    const doubleArray2 weights = layer.WeightTable;
    TDABWVector field(30, 30);
    layer.BlurWarpEdge(field, 0, 0, 1);
    EXPECT_TRUE(sameLayer(layer, *before));
    EXPECT_EQ(layer.Radius, 5);
    EXPECT_EQ(layer.Hardness, 40);
    EXPECT_EQ(layer.Opacity, 200);
    EXPECT_EQ(layer.WeightTable, weights);
}

TEST(BlurWarpEdge, AtScaleOneCreasesTheSeamRowAndTheRowBelowThenBlursAlongIt) {
    // Seam band on rows 20..22 of columns 10..50: the seam row is 21 and the crease
    // spares the edge mask's radius (7) at both ends of the box.
    TDABWVector field(60, 40);
    field.EdgeMask = std::make_unique<TDABSelect>(60, 40, false);
    field.EdgeMaskWork = std::make_unique<TDABSelect>(60, 40, false);
    field.EdgeMask->SetRadius(7);
    for (int x = 10; x < 51; ++x)
        std::fill_n(field.EdgeMask->Mask.Column(x) + 20, 3, uint8_t(255));
    TDABLayer layer = test::solidLayer(60, 40, 200, 150, 100);
    TDABSelect none(60, 40, false);
    layer.AttachSelection(&none);
    layer.SetRadius(4);
    layer.SetOpacity(10);
    auto expected = copyOf(layer);
    expected->AttachSelection(&none);

    randomGenerator().seed(12);
    layer.BlurWarpEdge(field, 0, 0, 1);

    randomGenerator().seed(12);
    expected->SetRadius(3);
    expected->SetOpacity(96);
    expected->SetHardness(0);
    for (int x = 18; x < 44; ++x)
        for (auto [y, factor] : {std::pair{21, 0.8}, {22, 0.9}})
            for (TChannel* plane : {&expected->R, &expected->G, &expected->B})
                plane->SetPixel(x, y, int(std::nearbyint(plane->GetPixel(x, y) * factor)));
    for (int x = 10; x < 51; ++x)
        expected->DabBlur(x, 21);
    EXPECT_TRUE(sameLayer(layer, *expected));
    EXPECT_LT(layer.R.GetPixel(30, 21), 200);
    EXPECT_EQ(layer.R.GetPixel(30, 30), 200);
    EXPECT_EQ(layer.R.GetPixel(5, 21), 200);
    EXPECT_EQ(layer.Radius, 4);
    EXPECT_EQ(layer.Opacity, 10);
}

} // namespace
} // namespace tessel
