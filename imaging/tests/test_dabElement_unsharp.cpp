/*
 * Checks sharpening and the shadow and highlight correction of a layer against plain formulas,
 * hand-worked values and each other. Both corrections exist as a single call and as two stages for
 * a live preview: the first stage prepares a blurred copy or cached planes, the second mixes them
 * with the unchanged source, so settings of the second stage can vary without a new blur. The
 * stages must run in that order and agree with the single call to the last bit. Selections,
 * rectangles off the origin, reduced scales and different worker counts are varied because they
 * lead through different paths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "imaging/dabElement.h"
#include "imaging/tests/LayerTestUtil.h"
#include "platform/Parallel.h"

namespace tessel {
namespace {

using test::copyOf;
using test::P;
using test::randomLayer;
using test::sameLayer;
using test::solidLayer;
using TPass = TDABLayer::TToneRangePass;

TEST(ReducedScale, FollowsAreaThenRadius) {
    // The area limits belong to the smaller class: 4000000 pixels still give 0.4, one more gives
    // 0.3. A large radius lowers the scale even for a tiny layer, as 100 pixels at radius 80 show.
    const struct {
        int64_t pixels;
        double radius, scale;
    } cases[] = {
        {1000000, 12, 0.375}, {4000001, 0, 0.3},  {4000000, 0, 0.4}, {800001, 5, 0.5},
        {400001, 26, 0.4},    {400000, 51, 0.25}, {100, 80, 0.1},    {100, 10, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TDABLayer::ReducedScale(c.pixels, c.radius), c.scale) << c.pixels << " " << c.radius;
}

// Unsharp mask of a small layer (full scale) by the plain formula.
TEST(UnsharpMask, SharpensFromTheGaussianAtFullScale) {
    TDABLayer layer = randomLayer(30, 20);
    // The layer is sharpened in place, so the blur for the expected values needs the untouched
    // pixels.
    auto reference = copyOf(layer);
    const double radius = 2, amount = 1.7;
    const int threshold = 30;
    layer.UnsharpMask(threshold, {0, 0, 30, 20}, radius, amount, 1.0);
    for (auto plane : {&TDABLayer::R, &TDABLayer::G, &TDABLayer::B}) {
        TChannel blurred(30, 20);
        blurred.MaskedBlur((*reference).*plane, nullptr, radius, {0, 0, 30, 20});
        for (int x = 0; x < 30; ++x)
            for (int y = 0; y < 20; ++y) {
                const int v = P((*reference).*plane, x, y);
                int d = v - P(blurred, x, y);
                // The threshold is held against twice the difference: with 30, a difference of 14
                // (28) is dropped and one of 15 (30) is kept at its full size, not reduced by the
                // threshold.
                if (std::abs(2 * d) < threshold) d = 0;
                const int expected = std::clamp(int(std::nearbyint(v + amount * d)), 0, 255);
                ASSERT_EQ(P(layer.*plane, x, y), expected) << x << "," << y;
            }
    }
}

// Sharpening from a blurred layer, for every value over every blurred value (the
// sharpened values come from a table): the plain formula, rounded half to even, clamped
// and mixed by the selection's weight.
TEST(UnsharpMask, SharpeningEveryValueOverEveryBlurredValueIsThePlainFormula) {
    TDABLayer blurred(256, 256);
    TDABSelect selection(256, 256, false);
    for (int v = 0; v < 256; ++v)
        for (int b = 0; b < 256; ++b) {
            // Column v of the layer holds v and row b of the blurred copy holds b, so the 65536
            // pixels cover each pair of values once.
            blurred.R.SetPixel(v, b, b);
            // 7 is odd, so along each row the weights run through 0 to 255 once, both ends
            // included.
            selection.Mask.SetPixel(v, b, (v * 7 + b * 13) % 256);
        }
    // 0.5 and 2.5 produce exact halves, 0.1 and 1.0 / 3 have no exact binary form, 777.7 drives
    // most differences into the clamp, and −0.6 pulls toward the blurred value instead of away
    // from it.
    for (double amount : {0.5, 1.0, 1.7, 2.5, 5.0, 0.1, 1.0 / 3, 1.3, 777.7, -0.6})
        for (int threshold : {0, 7})
            for (bool masked : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << "amount " << amount << " threshold " << threshold << " masked " << masked);
                TDABLayer layer(256, 256);
                for (int v = 0; v < 256; ++v)
                    for (int b = 0; b < 256; ++b)
                        layer.R.SetPixel(v, b, v);
                if (masked) {
                    layer.AttachSelection(&selection);
                    selection.HasSelection = true;
                }
                layer.ApplyUnsharp(blurred, threshold, {0, 0, 256, 256}, amount);
                // Mismatches are counted and checked once per combination; 40 combinations of
                // 65536 pixels would otherwise make over 2.6 million separate checks.
                int wrong = 0;
                for (int v = 0; v < 256; ++v)
                    for (int b = 0; b < 256; ++b) {
                        const int d = std::abs(2 * (v - b)) < threshold ? 0 : v - b;
                        const int sharpened = std::clamp(int(std::nearbyint(v + amount * d)), 0, 255);
                        const int m = masked ? P(selection.Mask, v, b) : 255;
                        // Weight 255 has to be taken apart from the mix, which would fall short of
                        // the full effect: v = 0 and sharpened = 255 give 255 × 255 >> 8 = 254.
                        // Weight 0 needs no such case, as 256 × v >> 8 is v again.
                        const int expected = m == 255 ? sharpened : ((256 - m) * v + m * sharpened) >> 8;
                        wrong += P(layer.R, v, b) != expected;
                    }
                EXPECT_EQ(wrong, 0);
            }
}

TEST(UnsharpMask, ZeroAmountHighThresholdAndEmptyRectangleChangeNothing) {
    TDABLayer layer = randomLayer(20, 10);
    auto before = copyOf(layer);
    layer.UnsharpMask(0, {0, 0, 20, 10}, 3, 0.0, 1.0);
    // Twice the largest possible difference is 510, so a threshold of 511 drops every one.
    layer.UnsharpMask(511, {0, 0, 20, 10}, 3, 2.0, 1.0);
    // This rectangle has no width, and the next one lies wholly outside the 20 × 10 layer.
    layer.UnsharpMask(0, {5, 5, 5, 9}, 3, 2.0, 1.0);
    layer.UnsharpMask(0, {40, 40, 50, 50}, 3, 2.0, 1.0);
    EXPECT_TRUE(sameLayer(layer, *before));
}

TEST(UnsharpMask, SmallBoxWithLargeRadiusKeepsOnePixelAtReducedScale) {
    for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {2, 5}}) {
        TDABLayer layer = randomLayer(w, h);
        layer.CreateAlpha();
        layer.UnsharpMask(0, {0, 0, w, h}, 400, 1.0, 1.0); // scale 0.1: Round(0.3) would be 0
        EXPECT_EQ(layer.W, w);
        EXPECT_EQ(layer.H, h);
        TDABLayer blurred(w, h);
        // The blurred copy must keep the size of the box although the blur itself was made on a
        // smaller one.
        layer.PrepareUnsharp(0, {0, 0, w, h}, blurred, 400, 1.0, 1.0);
        EXPECT_EQ(blurred.W, w);
    }
}

TEST(UnsharpMask, SharpensAlphaAndReadsNothingOutsideTheLayer) {
    TDABLayer layer = randomLayer(16, 12);
    layer.CreateAlpha();
    // Random values are needed here: a flat plane equals its own blur, so sharpening would leave
    // it as it was.
    layer.Alpha->Pixels() = test::randomPlane(16, 12, 0, 0, 5).Pixels();
    auto before = copyOf(layer);
    layer.UnsharpMask(0, {-10, -10, 40, 40}, 1.5, 1.0, 1.0); // clipped to the layer
    EXPECT_FALSE(test::samePlane(*layer.Alpha, *before->Alpha));
}

// The live preview's two stages (a full-size blurred copy, then the sharpening from it) give
// what the one-shot correction gives, which at a reduced scale enlarges each column just
// before it sharpens it: on rectangles inside the layer and the whole layer, odd sizes and
// one pixel, with and without a selection, on one to eight workers.
TEST(UnsharpMask, PrepareThenApplyEqualsTheOneShotForm) {
    const struct {
        double radius, scale;
        bool selection;
    } cases[] = {{2, 1.0, false}, {2, 1.0, true},  {12, 1.0, true},
                 {8, 4.0, false}, {40, 1.0, true}, {60, 1.0, false}};
    const struct {
        int w, h;
        TRect rect;
    } places[] = {{60, 40, {5, 4, 55, 36}},
                  {61, 37, {0, 0, 61, 37}},
                  {1, 1, {0, 0, 1, 1}},
                  {1, 23, {0, 0, 1, 23}},
                  {29, 2, {3, 0, 29, 2}}};
    for (const unsigned workers : {1u, 2u, 3u, 8u})
        for (const auto& place : places)
            for (const auto& c : cases) {
                SCOPED_TRACE(::testing::Message()
                             << place.w << "x" << place.h << " radius " << c.radius << " scale " << c.scale
                             << " selection " << c.selection << ", " << workers << " workers");
                // The cap lasts as long as this object, so it needs a name and has to stand before
                // the calls it is meant to limit.
                const TParallelWorkersCap cap(workers);
                const TRect rect = place.rect;
                TDABLayer oneShot = randomLayer(place.w, place.h);
                auto selection = test::thirdsSelection(oneShot, 90);
                if (c.selection) oneShot.AttachSelection(selection.get());
                auto backup = copyOf(oneShot);
                auto twoStage = copyOf(oneShot);
                if (c.selection) twoStage->AttachSelection(selection.get());
                oneShot.UnsharpMask(4, rect, c.radius, 1.5, c.scale);

                // The blurred copy covers just the rectangle and carries its position, so both
                // stages address it in the layer's coordinates: {5, 4, 55, 36} becomes 50 × 32
                // pixels placed at (5, 4).
                TDABLayer blurred(rect.Right - rect.Left, rect.Bottom - rect.Top, rect.Left, rect.Top);
                TDABSelect blurredSelection(blurred.W, blurred.H, rect.Left, rect.Top, false);
                blurred.AttachSelection(&blurredSelection);
                // The amount differs on purpose from the 1.5 used below: it may shape only the
                // pixels shown in this stage, never the blurred copy. Radius and scale must be
                // those of the single call, since the blur depends on them.
                twoStage->PrepareUnsharp(4, rect, blurred, c.radius, 0.3, c.scale);
                // Without this the second stage would sharpen pixels that the first has already
                // sharpened.
                twoStage->CopyOverlap(*backup); // the caller restores before each stage
                twoStage->ApplyUnsharp(blurred, 4, rect, 1.5);
                EXPECT_TRUE(sameLayer(oneShot, *twoStage));
            }
}

// A flat grey layer, worked by hand: luminance 100; levels of 100 alone give 99..101,
// so the corrected copy is 128 and the inverted luminance 127; their overlay is 128,
// fully weighted at 100 by the trapezoid (0, 50, 150, 255).
TEST(ShadowHighlight, FlatGreyPassWorkedByHand) {
    const TDABLayer source = solidLayer(20, 20, 100, 100, 100);
    TDABLayer work(20, 20);
    TPass pass;
    pass.Amount = 0.5;
    // A blur of a flat layer is flat again at any radius, so the radius has no part in the
    // expected value. The corner pixel checked below must therefore match the inner one.
    pass.Radius = 3;
    pass.Low = 0, pass.LowFull = 50, pass.HighFull = 150, pass.High = 255;
    TDABLayer::ShadowHighlightPass(source, work, pass, 0, {0, 0, 20, 20}, 1.0);
    // Amount 0.5 is a weight of 128 out of 256, so the result is halfway between the old 100 and
    // the overlay's 128: 228 × 128 >> 8 = 114.
    EXPECT_EQ(P(work.R, 7, 9), (100 * 128 + 128 * 128) >> 8);
    EXPECT_EQ(P(work.B, 19, 0), 114);
}

TEST(ShadowHighlight, ZeroAmountsChangeNothingAndAZeroShadowRunsOnlyTheHighlightPass) {
    TDABLayer layer = randomLayer(30, 20);
    auto before = copyOf(layer);
    TPass off;
    off.Amount = 0;
    layer.ShadowHighlight(20, off, off, {0, 0, 30, 20}, 1.0);
    EXPECT_TRUE(sameLayer(layer, *before));

    TPass highlight;
    highlight.Amount = 0.8, highlight.Gamma = 1.3, highlight.Radius = 4;
    // With HighFull equal to High the trapezoid has no falling side, and the brightest pixels keep
    // their full weight.
    highlight.Low = 120, highlight.LowFull = 160, highlight.HighFull = 255, highlight.High = 255;
    // The first call left the layer as it was, so the copy in before is still the right source for
    // the single pass below.
    layer.ShadowHighlight(20, off, highlight, {0, 0, 30, 20}, 1.0);
    TDABLayer work(30, 20);
    TDABLayer::ShadowHighlightPass(*before, work, highlight, 20, {0, 0, 30, 20}, 1.0);
    EXPECT_TRUE(sameLayer(layer, work));
    // Rules out that the two results agree only because neither did anything.
    EXPECT_FALSE(sameLayer(layer, *before));
}

// Preview (no amount mix) then a re-mix with new inner tonal points equals a full pass
// at Amount 1 with those points.
TEST(ShadowHighlight, PreviewThenApplyEqualsThePass) {
    const struct {
        double radius;
        bool selection;
    } cases[] = {{3, false}, {3, true}, {30, true}, {60, false}};
    for (const auto& c : cases) {
        // A rectangle off the origin and smaller than the 48 × 36 source shows up a mix of source
        // coordinates with those of the 40 × 30 working layers.
        const TRect rect{4, 3, 44, 33};
        const int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
        TDABLayer source = randomLayer(48, 36);
        auto selection = test::thirdsSelection(source, 60);
        if (c.selection) source.AttachSelection(selection.get());
        TPass first;
        first.Gamma = 0.8, first.Radius = c.radius;
        first.Low = 10, first.LowFull = 40, first.HighFull = 90, first.High = 140;
        TPass second = first;
        // Only the inner points may change between preview and re-mix; new outer points would need
        // a new preview.
        second.LowFull = 70, second.HighFull = 100; // Low and High shape the kept luminance

        TDABLayer passed(w, h, rect.Left, rect.Top);
        TDABSelect passedSelection(w, h, rect.Left, rect.Top, false);
        passed.AttachSelection(&passedSelection);
        TDABLayer::ShadowHighlightPass(source, passed, second, -30, rect, 1.0);

        TDABLayer preview(w, h, rect.Left, rect.Top), cache(w, h, rect.Left, rect.Top);
        TDABSelect previewSelection(w, h, rect.Left, rect.Top, false);
        preview.AttachSelection(&previewSelection);
        // Starts empty: the preview has to give it its size and content, which the re-mix then
        // reads.
        TChannel luma(0, 0);
        preview.ShadowHighlightPreview(source, luma, cache, 1.0, rect, first, -30);
        // Needs cache and luma from the preview just before. The source is handed over separately,
        // so the previewed pixels need not be restored first.
        preview.ShadowHighlightApply(source, cache, rect, second, luma);
        EXPECT_TRUE(sameLayer(preview, passed)) << "radius " << c.radius << " selection " << c.selection;
    }
}

} // namespace
} // namespace tessel
