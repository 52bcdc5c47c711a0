/*
 * Checks the layer filters on small synthetic layers, from hand-worked pixels for desaturating,
 * blurring, high pass and linear light to whole-layer comparisons for selective smoothing and dust
 * removal. For those two, a slow per-pixel loop states the rule, and the filter must give an
 * identical layer across the radii, thresholds, masks and, in several tests, worker counts and
 * in-place calls listed. The smoothing rule draws from the shared random generator, so both sides
 * are seeded alike and must consume the same number of draws. The worker count and the progress
 * sink are global settings, and a test that changes one sets it back before it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "imaging/dabElement.h"
#include "imaging/dabElement_dust.h"
#include "imaging/tests/LayerTestUtil.h"
#include "platform/Parallel.h"

namespace tessel {
namespace {

using test::copyOf;
using test::P;
using test::randomLayer;
using test::sameLayer;
using test::samePlane;
using test::solidLayer;

TEST(LayerFilters, DesaturateUsesIntegerGreyAndMixesByTheMask) {
    TDABLayer layer = solidLayer(3, 1, 200, 100, 50);
    TDABSelect selection(3, 1, false);
    // One column each for no effect, a half mix and full effect.
    selection.Mask = test::planeOf({{0, 128, 255}});
    layer.Desaturate(false);
    EXPECT_EQ(P(layer.R, 0, 0), 124); // 12450 div 100
    EXPECT_EQ(P(layer.B, 2, 0), 124);

    TDABLayer masked = solidLayer(3, 1, 200, 100, 50);
    masked.AttachSelection(&selection);
    // The layer was given the selection's address, so a flag set after attaching still counts.
    selection.HasSelection = true;
    masked.Desaturate(true);
    // The middle column mixes as ((256 - 128) * v + 128 * grey) >> 8: for red, (25600 + 15872) >>
    // 8 = 162. Mask 255 has to give the grey itself; the same formula would leave blue at (50 +
    // 255 * 124) >> 8 = 123.
    const int expected[3][3] = {{200, 100, 50}, {162, 112, 87}, {124, 124, 124}};
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(P(masked.R, x, 0), expected[x][0]);
        EXPECT_EQ(P(masked.G, x, 0), expected[x][1]);
        EXPECT_EQ(P(masked.B, x, 0), expected[x][2]);
    }
    // An inactive selection masks nothing.
    TDABLayer inactive = solidLayer(3, 1, 200, 100, 50);
    selection.HasSelection = false;
    inactive.AttachSelection(&selection);
    inactive.Desaturate(false);
    EXPECT_TRUE(sameLayer(inactive, layer));
}

TEST(LayerFilters, GaussianBlurRectBlursEachPlaneAndReadsAMissingSourceAlphaAsOpaque) {
    const TDABLayer source = randomLayer(20, 12);
    TDABLayer layer(20, 12);
    layer.CreateAlpha();
    // Alpha starts at 0, so the 255 expected below can come only from the blur call.
    layer.Alpha->Clear();
    const TRect rect{2, 1, 15, 10};
    layer.GaussianBlurRect(source, rect, 1.5);
    TChannel expected(20, 12);
    expected.MaskedBlur(source.G, nullptr, 1.5, rect);
    EXPECT_TRUE(samePlane(layer.G, expected));
    // The whole plane is compared, so alpha outside the rectangle has to become 255 as well.
    EXPECT_TRUE(samePlane(*layer.Alpha, test::filledPlane(20, 12, 255)));

    auto withAlpha = copyOf(source);
    withAlpha->CreateAlpha();
    withAlpha->Alpha->Pixels() = test::randomPlane(20, 12, 0, 0, 9).Pixels();
    layer.GaussianBlurRect(*withAlpha, rect, 1.5);
    expected.MaskedBlur(*withAlpha->Alpha, nullptr, 1.5, rect);
    EXPECT_TRUE(samePlane(*layer.Alpha, expected));
}

// Counts the parts a routine announces.
struct TRecordingProgress : TProgressSink {
    int total = 0;
    // Overwrites instead of adding, so total holds the last announcement.
    void setTotal(int parts) override { total = parts; }
};

TEST(LayerFilters, FastBlurWorksAtTheReducedScaleOfItsRadius) {
    TRecordingProgress progress;
    SetProgressControls(&progress, nullptr);
    TDABLayer layer = solidLayer(2000, 1000, 90, 120, 150);
    layer.FastBlur(layer, false, 45); // 2 megapixels, radius above 30: a quarter
    // The sink is a local object, so it is detached before it goes out of scope and later filters
    // cannot report to it.
    SetProgressControls(nullptr, nullptr);
    // A quarter of 2000 x 1000 is 500 x 250, which is where the 500 and 250 come from; the sum is
    // 6750. A different reduction factor changes the total, and that is how the chosen scale is
    // observed.
    EXPECT_EQ(progress.total, 3 * 250 + 3 * 1000 + 6 * 500);
    EXPECT_EQ(layer.W, 2000);
    EXPECT_EQ(layer.H, 1000);
    EXPECT_EQ(P(layer.G, 1234, 567), 120); // a flat layer stays flat

    TDABLayer unchanged = randomLayer(30, 20);
    auto before = copyOf(unchanged);
    unchanged.FastBlur(*before, false, 0);
    EXPECT_TRUE(sameLayer(unchanged, *before));
}

TEST(LayerFilters, FastBlurOfTinyLayersKeepsTheirSize) {
    for (auto [w, h] : {std::pair{1, 1}, {2, 1}, {1, 2}, {3, 1}, {1, 3}, {2, 2}, {3, 3}, {3, 2}}) {
        // The radii lie on both sides of 30, and the sides of 1 to 3 pixels are shorter than a
        // reduction by four. The size therefore cannot be recovered by multiplying a reduced side,
        // since 3 div 4 is already 0.
        for (int radius : {1, 5, 29, 45, 200}) {
            TDABLayer layer = randomLayer(w, h);
            layer.CreateAlpha();
            auto source = copyOf(layer);
            TDABSelect selection(w, h, false);
            selection.SelectAll();
            layer.AttachSelection(&selection);
            layer.FastBlur(*source, true, radius);
            EXPECT_EQ(layer.W, w);
            EXPECT_EQ(layer.H, h);
            EXPECT_EQ(layer.R.Width(), w);
            EXPECT_EQ(layer.Alpha->Height(), h);
        }
    }
}

TEST(LayerFilters, HighPassReportsASingleTapKernelAndWorksWithoutASelection) {
    const TDABLayer source = solidLayer(12, 8, 70, 80, 90);
    TDABLayer layer = solidLayer(12, 8, 1, 2, 3);
    // A kernel of one tap would subtract the source from itself, so the call returns false and the
    // layer keeps its old 2 and 3.
    EXPECT_FALSE(layer.HighPass(source, 0.1));
    EXPECT_EQ(P(layer.G, 5, 5), 2);
    EXPECT_EQ(P(layer.B, 5, 5), 3);
    EXPECT_TRUE(layer.HighPass(source, 1.0)); // no selection attached: every pixel
    // In a flat source each pixel equals its blurred value, so the difference is zero and lands on
    // the neutral level 128.
    for (const TChannel* plane : {&layer.R, &layer.G, &layer.B})
        EXPECT_TRUE(samePlane(*plane, test::filledPlane(12, 8, 128)));
}

TEST(LayerFilters, LinearLightTakesTheBackdropWhereTheMaskIsZero) {
    const TDABLayer detail = solidLayer(9, 3, 128, 128, 128);
    const TDABLayer base = randomLayer(9, 3, 0, 0, 3);
    const TDABLayer backdrop = randomLayer(9, 3, 0, 0, 5);
    TDABLayer layer(9, 3);
    layer.LinearLight(detail, base, backdrop, 1.0, 0.0, false);
    // Detail 128 reproduces Base mixed by the opacity factor 255/256.
    EXPECT_EQ(P(layer.R, 4, 1), (255 * P(base.R, 4, 1) + P(base.R, 4, 1)) >> 8);
    auto selection = test::thirdsSelection(layer);
    selection->HasSelection = false; // used whether or not active
    layer.AttachSelection(selection.get());
    layer.LinearLight(detail, base, backdrop, 1.0, 0.0, false);
    EXPECT_EQ(P(layer.B, 1, 2), P(backdrop.B, 1, 2));
}

// ---- edge-preserving smoothing against a plain loop ----

struct TSmoothCase {
    // The threshold is inclusive and applies to each channel separately; the rectangle excludes
    // its Right column and Bottom row.
    int radius, threshold;
    TRect rect;
};

// The plain reading of the smoothing rule, random draws in the same order.
void smoothReference(TDABLayer& out, const TDABLayer& src, const TChannel* mask, int r, int t,
                     const TRect& rect) {
    // Without a mask each pixel counts as fully selected.
    const auto m = [&](int x, int y) { return mask ? mask->GetPixel(x, y) : 255; };
    for (int x = std::max(rect.Left, out.Left); x < std::min(rect.Right, out.Left + out.W); ++x)
        for (int y = std::max(rect.Top, out.Top); y < std::min(rect.Bottom, out.Top + out.H); ++y) {
            const TChannel* s[3] = {&src.R, &src.G, &src.B};
            TChannel* o[3] = {&out.R, &out.G, &out.B};
            int64_t sum[3] = {0, 0, 0}, n = 0;
            if (m(x, y) != 0) {
                // The window's half width shrinks near the rectangle's edges so that it stays
                // inside the rectangle. It is measured from the rectangle, not the layer: with
                // Left -5 and radius 6, the pixel at x = 0 can still get g = 5, and GetPixel is
                // then asked for x = -5.
                const int g =
                    std::min({r, x - rect.Left, rect.Right - 1 - x, y - rect.Top, rect.Bottom - 1 - y});
                const auto visit = [&](int qx, int qy) {
                    // A neighbour counts only if it is selected and close to the centre in all
                    // three channels; one channel over the threshold rejects it for the other two
                    // as well.
                    if (m(qx, qy) == 0) return;
                    for (int c = 0; c < 3; ++c)
                        if (std::abs(s[c]->GetPixel(qx, qy) - s[c]->GetPixel(x, y)) > t) return;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += s[c]->GetPixel(qx, qy);
                    ++n;
                };
                // Up to g = 4 the whole window is read, at most 9 x 9 = 81 pixels. The centre
                // always matches itself here, so n is at least 1.
                if (g <= 4) {
                    for (int qx = x - g; qx <= x + g; ++qx)
                        for (int qy = y - g; qy <= y + g; ++qy)
                            visit(qx, qy);
                } else {
                    // Larger windows are sampled 4 * r times, with r and not the reduced g. Draws
                    // are made even when the neighbour is then rejected, and a repeated position
                    // counts again. A centre with mask 0 never gets here and draws nothing, so
                    // skipping or adding a draw would shift the offsets of all later pixels.
                    for (int k = 0; k < 4 * r; ++k) {
                        // The horizontal offset is drawn before the vertical one, and the range is
                        // lopsided: g = 5 gives -5 to 4.
                        const int dx = int(randomGenerator().nextInt(2 * g)) - g;
                        const int dy = int(randomGenerator().nextInt(2 * g)) - g;
                        visit(x + dx, y + dy);
                    }
                }
            }
            // With n = 0 the source pixel is copied: either the centre is masked out, or no
            // sampled neighbour qualified, as the centre itself need not be drawn. In the default
            // rounding mode nearbyint takes ties to the even value, so a mean of 2.5 becomes 2.
            for (int c = 0; c < 3; ++c)
                o[c]->SetPixel(
                    x, y, n > 0 ? int(std::nearbyint(double(sum[c]) / double(n))) : s[c]->GetPixel(x, y));
        }
}

// Smooths Source (with Selection attached, when given) on Workers workers and by the
// plain loop, each from the same seed: the same layer, and the generator left in the
// same state.
void expectSmoothAsThePlainLoop(const TDABLayer& Source, TDABSelect* Selection, const TSmoothCase& c,
                                unsigned Workers) {
    TDABLayer ours(Source.W, Source.H), reference(Source.W, Source.H);
    if (Selection) ours.AttachSelection(Selection);
    randomGenerator().seed(11);
    setParallelWorkers(Workers);
    ours.SelectiveSmoothRect(Source, c.radius, c.threshold, c.rect);
    setParallelWorkers(0);
    // One more draw is taken before reseeding as a fingerprint of the generator's state; it
    // differs, almost surely, if the filter used more or fewer draws than the loop.
    const int64_t oursNext = randomGenerator().nextInt(1000000);
    randomGenerator().seed(11);
    smoothReference(reference, Source, Selection ? &Selection->Mask : nullptr, c.radius, c.threshold, c.rect);
    EXPECT_TRUE(sameLayer(ours, reference));
    EXPECT_EQ(oursNext, randomGenerator().nextInt(1000000));
}

// The random offsets are drawn ahead in pixel order and used by several threads: the
// result and the generator's state afterwards are the plain loop's for any thread count.
TEST(LayerFilters, SelectiveSmoothMatchesAPlainLoop) {
    // Radii up to 4 never draw at random, while 6, 7 and 9 do in the middle of their rectangles.
    // The three columns of {10, 0, 13, 20} hold g to at most 1 despite radius 5, and the one-pixel
    // case has g = 0 and returns the source pixel.
    const TSmoothCase cases[] = {
        {2, 40, {0, 0, 30, 20}},  {4, 255, {3, 2, 25, 18}}, {7, 60, {0, 0, 30, 20}},
        {6, 90, {-5, 4, 40, 16}}, {5, 30, {10, 0, 13, 20}}, // a rectangle narrower than the window
        {9, 50, {1, 0, 29, 19}},  {8, 70, {12, 7, 13, 8}}, // one pixel
    };
    for (const TSmoothCase& c : cases)
        for (bool masked : {false, true})
            for (unsigned workers : {1u, 2u, 3u, 8u}) {
                SCOPED_TRACE(::testing::Message()
                             << "radius " << c.radius << " masked " << masked << " workers " << workers);
                const TDABLayer source = randomLayer(30, 20);
                auto selection = test::thirdsSelection(source, 77);
                selection->HasSelection = false; // the plane is used whether or not active
                expectSmoothAsThePlainLoop(source, masked ? selection.get() : nullptr, c, workers);
            }
}

// Columns of 32 rows and more: the windows wholly inside the rectangle and too small
// for random draws go through the lanes (the last rows again where the run is not a
// multiple of 32), the others as before; nearly flat layers put many neighbours within
// the threshold, up to the whole 9 × 9 window of bright pixels.
TEST(LayerFilters, SelectiveSmoothOfTallLayersMatchesAPlainLoop) {
    // Radius 0 copies the source and threshold 0 averages equal colours only. Radius 5 mixes full
    // windows near the edges with random draws further in. In the last case rows 12 to 40 have
    // their whole window inside, which makes the 29.
    const TSmoothCase cases[] =
        {
            {4, 255, {0, 0, 23, 90}}, {4, 12, {2, 5, 21, 83}},   {1, 0, {0, 0, 23, 90}},
            {0, 30, {3, 0, 20, 90}},  {3, 40, {-4, -6, 30, 95}}, {5, 60, {0, 0, 23, 90}},
            {2, 9, {0, 10, 23, 43}}, // 33 rows, 29 of them inside
        };
    for (const TSmoothCase& c : cases)
        for (int spread : {256, 6})
            for (bool masked : {false, true})
                for (unsigned workers : {1u, 3u}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "radius " << c.radius << " threshold " << c.threshold << " spread "
                                 << spread << " masked " << masked << " workers " << workers);
                    TDABLayer source = randomLayer(23, 90);
                    // Spread 6 maps the values to 250 to 255, so a full window can sum to as much
                    // as 81 * 255 = 20655, far beyond a byte. Spread 256 merely inverts the random
                    // values.
                    for (TChannel* plane : {&source.R, &source.G, &source.B})
                        for (int x = 0; x < 23; ++x)
                            for (int y = 0; y < 90; ++y)
                                plane->Column(x)[y] = uint8_t(255 - plane->Column(x)[y] % spread);
                    auto selection = test::thirdsSelection(source, 77);
                    expectSmoothAsThePlainLoop(source, masked ? selection.get() : nullptr, c, workers);
                }
}

TEST(LayerFilters, SelectiveSmoothWithThresholdZeroKeepsALonePixel) {
    TDABLayer source = solidLayer(9, 9, 10, 20, 30);
    // Only red differs, which is enough to keep the pixel apart from its neighbours in all
    // channels.
    source.R.SetPixel(4, 4, 200);
    TDABLayer layer(9, 9);
    layer.SelectiveSmooth(source, 3, 0);
    EXPECT_EQ(P(layer.R, 4, 4), 200);
    // Averaging the bright pixel into a 3 x 3 window would give (8 * 10 + 200) / 9, about 31, so
    // 10 shows that it was left out.
    EXPECT_EQ(P(layer.R, 3, 4), 10);
}

// ---- dust removal against a plain loop ----

void removeDustReference(TDABLayer& out, const TDABLayer& src, const TChannel* mask, int r, int t,
                         const TRect& rect) {
    // The rectangle is clipped to the layer for the pixels written, but the windows below are not
    // clipped to either, so GetPixel is also asked for positions beyond the edge.
    for (int x = std::max(rect.Left, out.Left); x < std::min(rect.Right, out.Left + out.W); ++x)
        for (int y = std::max(rect.Top, out.Top); y < std::min(rect.Bottom, out.Top + out.H); ++y) {
            const TChannel* s[3] = {&src.R, &src.G, &src.B};
            TChannel* o[3] = {&out.R, &out.G, &out.B};
            int picked[3];
            int d = 0;
            for (int c = 0; c < 3; ++c) {
                std::vector<int> window;
                for (int qx = x - r; qx <= x + r; ++qx)
                    for (int qy = y - r; qy <= y + r; ++qy)
                        window.push_back(s[c]->GetPixel(qx, qy));
                std::sort(window.begin(), window.end());
                // The pick lies below the median: index 2 of 9 for radius 1, 8 of 25 for radius 2.
                // Radius 0 picks the pixel itself.
                picked[c] = window[size_t(2 * r * r)];
                // The largest difference of the three channels decides, so all of them are
                // replaced with the same weight.
                d = std::max(d, std::abs(s[c]->GetPixel(x, y) - picked[c]));
            }
            // A threshold below 1 replaces fully. Otherwise the weight grows smoothly from 0 at d
            // = t: with t = 20, d = 30 gives 1 - exp(-0.5), about 0.39. The cast to double keeps
            // the quotient from being an integer division.
            const double k = t < 1 ? 1.0 : (d < t ? 0.0 : 1 - std::exp(-double(d - t) * (d - t) / 200));
            const int m = mask ? mask->GetPixel(x, y) : 255;
            if (k == 0 || m == 0) continue;
            for (int c = 0; c < 3; ++c) {
                // The mix starts from the layer's own pixel, while the difference was measured in
                // the source; the two differ when another layer is cleaned from.
                const int v = o[c]->GetPixel(x, y);
                // Above 0.98 the pick is taken unmixed, which begins 28 levels over the threshold:
                // 1 - exp(-784 / 200) is about 0.9802.
                const int n = k > 0.98 ? picked[c] : int(std::nearbyint(v * (1 - k) + picked[c] * k));
                // Mask 255 is taken apart because the shift formula would fall short: v = 0 and n
                // = 100 would give 25500 >> 8 = 99.
                o[c]->SetPixel(x, y, m == 255 ? n : ((256 - m) * v + m * n) >> 8);
            }
        }
}

TEST(LayerFilters, RemoveDustMatchesAPlainLoop) {
    const struct {
        int radius, threshold;
        TRect rect;
    } cases[] = {
        {1, 0, {0, 0, 23, 17}},  {1, 20, {1, 1, 22, 16}}, {2, 0, {-3, -2, 30, 20}}, {2, 35, {2, 2, 21, 15}},
        {3, 10, {0, 0, 23, 17}}, {5, 0, {4, 3, 19, 14}},  {0, 0, {0, 0, 23, 17}},
    };
    for (const auto& c : cases)
        for (bool masked : {false, true}) {
            const TDABLayer source = randomLayer(23, 17, 3, 2, 21);
            TDABLayer ours = randomLayer(23, 17, 3, 2, 31);
            auto reference = copyOf(ours);
            auto selection = test::thirdsSelection(ours, 100);
            if (masked) ours.AttachSelection(selection.get());
            // The cases are written relative to the layer's corner, while the filter takes
            // document coordinates; the layer sits at (3, 2), so both edges of each pair move by
            // that much.
            const TRect rect{c.rect.Left + 3, c.rect.Top + 2, c.rect.Right + 3, c.rect.Bottom + 2};
            ours.RemoveDustRect(source, c.radius, c.threshold, rect);
            removeDustReference(*reference, source, masked ? &selection->Mask : nullptr, c.radius,
                                c.threshold, rect);
            EXPECT_TRUE(sameLayer(ours, *reference)) << "radius " << c.radius << " masked " << masked;
        }
}

// Rectangles of 32 rows and more go through the byte lanes: the windows in blocks, the
// replacement by whole blocks with the partly weighted pixels finished one by one. Also
// one-column rectangles and a layer cleaned from itself.
TEST(LayerFilters, RemoveDustOfTallRectanglesMatchesAPlainLoop) {
    const struct {
        int radius, threshold;
        TRect rect;
    } cases[] = {
        {2, 0, {0, 0, 31, 75}}, {2, 20, {2, 2, 29, 73}}, {1, 8, {0, 0, 31, 75}},
        {0, 0, {0, 0, 31, 75}}, {2, 0, {5, 0, 6, 75}},   {1, 30, {0, 3, 31, 4}},
    };
    for (const auto& c : cases)
        for (bool masked : {false, true})
            for (bool inPlace : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "radius " << c.radius << " threshold " << c.threshold
                                                  << " masked " << masked << " in place " << inPlace);
                const TDABLayer other = randomLayer(31, 75, 0, 0, 22);
                TDABLayer ours = randomLayer(31, 75, 0, 0, 32);
                auto reference = copyOf(ours);
                const TDABLayer& source = inPlace ? ours : other;
                // In place, source is the very layer being written, so its pixels are saved before
                // the filter runs. The loop then reads the saved ones, and a filter that picked
                // from already cleaned pixels would not match it.
                const auto sourceCopy = copyOf(source);
                auto selection = test::thirdsSelection(ours, 100);
                if (masked) ours.AttachSelection(selection.get());
                ours.RemoveDustRect(source, c.radius, c.threshold, c.rect);
                removeDustReference(*reference, *sourceCopy, masked ? &selection->Mask : nullptr, c.radius,
                                    c.threshold, c.rect);
                EXPECT_TRUE(sameLayer(ours, *reference));
            }
}

// The order statistic alone, every window against sorting it: the networks (the 5 × 5
// one sharing sorted columns and merged pairs between neighbouring windows, so widths of
// either parity), their last 32 rows taken again where the height is not a multiple of
// 32, rows one at a time below 32, and the histograms; values from three levels (ties
// everywhere) and from all 256.
TEST(LayerFilters, DustOrderStatisticIsTheSortedWindowsPick) {
    const struct {
        int w, h;
    } sizes[] = {{1, 1}, {2, 31}, {3, 32}, {4, 33}, {5, 64}, {6, 70}, {7, 5}, {10, 45}};
    std::mt19937 random(5);
    for (int r = 0; r <= 3; ++r)
        for (const auto& size : sizes)
            for (int levels : {3, 256}) {
                SCOPED_TRACE(::testing::Message() << "radius " << r << " size " << size.w << " x " << size.h
                                                  << " levels " << levels);
                const int n = 2 * r + 1;
                // The border of r on each side gives each output pixel a full window, so the
                // window of picked[i][j] starts at grid column i, row j and is centred on (i + r,
                // j + r).
                TPixelArray grid(size.w + 2 * r, size.h + 2 * r);
                // Three levels give 0, 127 and 254, and 256 levels give each byte value. The
                // generator runs on from case to case, so reordering the cases changes their data.
                for (size_t k = 0; k < grid.size(); ++k)
                    grid.data()[k] = uint8_t(random() % unsigned(levels) * (255 / (levels - 1)));
                std::vector<const uint8_t*> columns;
                for (int i = 0; i < grid.width(); ++i)
                    columns.push_back(grid[i]);
                TPixelArray picked(size.w, size.h);
                detail::pickOrderStatistic(columns.data(), size.w, size.h, r, picked);
                int wrong = 0;
                for (int i = 0; i < size.w; ++i)
                    for (int j = 0; j < size.h; ++j) {
                        std::vector<uint8_t> window;
                        for (int c = i; c < i + n; ++c)
                            for (int k = j; k < j + n; ++k)
                                window.push_back(grid[c][k]);
                        std::sort(window.begin(), window.end());
                        // Mismatches are counted so that a broken network reports one failure per
                        // case instead of one per pixel.
                        wrong += picked[i][j] != window[size_t(2 * r * r)];
                    }
                EXPECT_EQ(wrong, 0);
            }
}

// Layers wider than the columns picked at a time, on one worker and on several.
TEST(LayerFilters, RemoveDustOfWideLayersMatchesAPlainLoop) {
    for (unsigned workers : {1u, 3u})
        for (bool inPlace : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "workers " << workers << " in place " << inPlace);
            const TDABLayer other = randomLayer(101, 40, 0, 0, 23);
            TDABLayer ours = randomLayer(101, 40, 0, 0, 33);
            auto reference = copyOf(ours);
            const TDABLayer& source = inPlace ? ours : other;
            const auto sourceCopy = copyOf(source);
            setParallelWorkers(workers);
            ours.RemoveDust(source, 2, 12);
            setParallelWorkers(0);
            // RemoveDust without a rectangle leaves a border as wide as the radius, so for radius
            // 2 the loop gets 101 x 40 shrunk by 2 on each side.
            removeDustReference(*reference, *sourceCopy, nullptr, 2, 12, {2, 2, 99, 38});
            EXPECT_TRUE(sameLayer(ours, *reference));
        }
}

TEST(LayerFilters, RemoveDustPicksTheThirdSmallestOfNineAndSkipsNarrowLayers) {
    TDABLayer source = test::solidLayer(3, 3, 0, 0, 0);
    source.R = test::planeOf({{9, 1, 7}, {3, 250, 5}, {8, 2, 6}});
    TDABLayer layer(3, 3);
    // With radius 1 the inset rectangle of a 3 x 3 layer is just its centre, and threshold 0
    // replaces that pixel fully.
    layer.RemoveDust(source, 1, 0);
    EXPECT_EQ(P(layer.R, 1, 1), 3); // 1, 2, 3, ... of the nine

    TDABLayer narrow = randomLayer(5, 40);
    auto before = copyOf(narrow);
    // Five columns inset by 3 on each side would run from 3 to 2.
    narrow.RemoveDust(*before, 3, 0); // the inset rectangle is empty
    EXPECT_TRUE(sameLayer(narrow, *before));
}

} // namespace
} // namespace tessel
