// The loops that run on all cores give the same bytes whatever the thread count: each
// operation is run with one worker and then with several, on odd sizes and rectangles
// that leave uneven strips.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "imaging/Channel.h"
#include "imaging/Inpaint.h"
#include "imaging/tests/LayerTestUtil.h"
#include "platform/Parallel.h"
#include "platform/Random.h"

namespace tessel::test {
namespace {

// Three tables of named lambdas feed three tests: plain planes, layers with and without a
// selection, and a layer together with the selection attached to it. Each test builds its input
// from fixed seeds, runs the operation under a cap of one worker, then repeats it from a fresh
// copy for each entry of `kWorkerCounts` and compares the bytes. No expected pictures are stored,
// so a change that alters the result equally for all worker counts still passes. A lambda must
// depend only on its arguments and on state it sets itself, or its runs can't be compared.
struct TSize {
    int w, h;
};
// Widths 1 and 5 give fewer columns than the largest worker count. 5, 37 and 203 divide evenly by
// none of 2, 3 and 8, and 64 doesn't divide by 3.
const TSize kSizes[] = {{1, 1}, {5, 3}, {37, 29}, {203, 61}, {64, 17}};
// One worker is left out because that run supplies the expected bytes.
const unsigned kWorkerCounts[] = {2, 3, 8};

// A plane operation: `out` starts as a copy of `source` (the in-place cases work on it alone).
struct TPlaneOp {
    std::string name;
    // Called once per worker count, so it must not keep anything from one call to the next. The
    // result has to end up in `out`, the only plane the test compares.
    std::function<void(TChannel& out, const TChannel& source, const TChannel& mask)> apply;
};

// An off-centre part of the plane, in plane coordinates with right and bottom exclusive: 37 x 29
// gives {7, 4, 28, 25}. The integer divisions round down to 0 on tiny planes, so 1 x 1 gives {0,
// 0, 1, 1} and the rectangle is never empty for a plane with pixels.
TRect innerRect(const TChannel& c) {
    return {c.Width() / 5, c.Height() / 7, c.Width() - c.Width() / 4, c.Height() - c.Height() / 6};
}

const std::vector<TPlaneOp>& planeOps() {
    // Built once on the first call and kept for the whole run, so the returned reference stays
    // valid while the test loops over it.
    static const std::vector<TPlaneOp> ops = {
        {"MaskedBlur, no mask, whole plane",
         [](TChannel& o, const TChannel& s, const TChannel&) {
             o.MaskedBlur(s, nullptr, 4, {0, 0, s.Width(), s.Height()});
         }},
        {"MaskedBlur, mask, rectangle",
         [](TChannel& o, const TChannel& s, const TChannel& m) { o.MaskedBlur(s, &m, 2.5, innerRect(s)); }},
        {"MaskedBlur in place",
         [](TChannel& o, const TChannel&, const TChannel& m) { o.MaskedBlur(o, &m, 3, innerRect(o)); }},
        {"SoftBlurRect", [](TChannel& o, const TChannel& s,
                            const TChannel& m) { o.SoftBlurRect(s, &m, 3, 40, innerRect(s)); }},
        {"ToneWeightedBlurRect",
         [](TChannel& o, const TChannel& s, const TChannel&) {
             o.ToneWeightedBlurRect(s, nullptr, 5, 40, 200, {0, 0, s.Width(), s.Height()});
         }},
        {"HighPassRect",
         [](TChannel& o, const TChannel& s, const TChannel& m) { o.HighPassRect(s, m, 2, innerRect(s)); }},
        {"HighPassReliefRect", [](TChannel& o, const TChannel& s,
                                  const TChannel& m) { o.HighPassReliefRect(s, m, 2, innerRect(s)); }},
        {"LevelsRect in place, mask",
         [](TChannel& o, const TChannel&, const TChannel& m) {
             // `o` is both source and destination, so a strip that read pixels another strip had
             // already written would show up as a difference between worker counts.
             o.LevelsRect(o, 20, 230, 5, 250, 1.3, &m, innerRect(o));
         }},
        {"LevelsRect from another plane, no mask",
         [](TChannel& o, const TChannel& s, const TChannel&) {
             o.LevelsRect(s, 7, 251, 30, 200, 0.7, nullptr, innerRect(o));
         }},
        {"LinearLightRect",
         [](TChannel& o, const TChannel& s, const TChannel& m) {
             o.LinearLightRect(m, s, s, m, 0.7, 0.4, innerRect(o), true);
         }},
        {"OverlayToneRangeRectCached (the cache written too)",
         [](TChannel& o, const TChannel& s, const TChannel& m) {
             // The cache is local and would be lost when the lambda returns.
             TChannel cache(o.Width(), o.Height());
             o.OverlayToneRangeRectCached(m, o, s, s, cache, &m, 10, 60, 120, 200, innerRect(o));
             // Mixing the cache into `o` makes its bytes part of the compared result. It has to
             // come after the call that fills the cache.
             o.MixByMask(o, cache, m, {0, 0, o.Width(), o.Height()});
         }},
        {"BlurEdges, small radius",
         [](TChannel& o, const TChannel&, const TChannel&) { o.BlurEdges(innerRect(o), 3); }},
        {"RotateAngle", [](TChannel& o, const TChannel&, const TChannel&) { o.RotateAngle(7.5); }},
        {"RotateAngle backwards", [](TChannel& o, const TChannel&, const TChannel&) { o.RotateAngle(-33); }},
        {"Resize to a third (boxes)",
         [](TChannel& o, const TChannel&, const TChannel&) {
             // The width goes to a third and the height to a half: 203 x 61 becomes 67 x 30.
             // `std::max` keeps a side of 1 from becoming 0. The test allows for the changed size,
             // since `samePlane` compares sizes before pixels.
             o.Resize(std::max(1, o.Width() / 3), std::max(1, o.Height() / 2));
         }},
        {"Resize up (bilinear)", [](TChannel& o, const TChannel&,
                                    const TChannel&) { o.Resize(o.Width() * 3 / 2 + 1, o.Height() + 5); }},
        {"ResizeToWidth down", [](TChannel& o, const TChannel&,
                                  const TChannel&) { o.ResizeToWidth(std::max(1, o.Width() * 2 / 5)); }},
        {"HighPassReliefRect in place",
         [](TChannel& o, const TChannel&, const TChannel& m) {
             o.HighPassReliefRect(o, m, 2, innerRect(o));
         }},
    };
    return ops;
}

TEST(AllCores, PlaneOperationsGiveTheOneThreadBytes) {
    for (const TPlaneOp& op : planeOps())
        for (const TSize size : kSizes) {
            // Names the operation and size in a failure message, as the table loop would otherwise
            // not show which entry failed.
            SCOPED_TRACE(op.name + " on " + std::to_string(size.w) + " x " + std::to_string(size.h));
            const TChannel source = randomPlane(size.w, size.h, 0, 0, 11);
            const TChannel mask = randomMask(size.w, size.h, 0, 0, 12);
            TChannel expected = source;
            {
                // The cap lasts as long as this object, so the inner braces end it before the loop
                // below sets its own.
                const TParallelWorkersCap cap(1);
                op.apply(expected, source, mask);
            }
            for (const unsigned workers : kWorkerCounts) {
                SCOPED_TRACE(std::to_string(workers) + " workers");
                const TParallelWorkersCap cap(workers);
                // A fresh copy each time, because in-place operations take their input from `out`
                // and the previous run has changed it.
                TChannel out = source;
                op.apply(out, source, mask);
                EXPECT_TRUE(samePlane(out, expected));
            }
        }
}

// A layer operation on a layer that may carry a selection; `source` is an untouched copy.
struct TLayerOp {
    std::string name;
    // Only the layer's planes and alpha are compared afterwards, so an operation that works on
    // something else must copy its result into the layer.
    std::function<void(TDABLayer& layer, const TDABLayer& source)> apply;
};

const std::vector<TLayerOp>& layerOps() {
    static const std::vector<TLayerOp> ops = {
        {"RemoveDust r2 (comparator network)",
         [](TDABLayer& l, const TDABLayer& s) { l.RemoveDust(s, 2, 0); }},
        {"RemoveDust r4 in place, threshold (histograms)",
         [](TDABLayer& l, const TDABLayer&) { l.RemoveDust(l, 4, 30); }},
        {"GaussianBlur", [](TDABLayer& l, const TDABLayer& s) { l.GaussianBlur(s, 3.5); }},
        {"CopyOverlap from a layer placed across this one's edges",
         [](TDABLayer& l, const TDABLayer&) { l.CopyOverlap(randomLayer(l.W + 2, l.H, 1, -1, 31)); }},
        {"UnsharpMask",
         [](TDABLayer& l, const TDABLayer&) {
             // On the small sizes this rectangle is inverted: 1 x 1 gives {1, 2, 0, -2}. The
             // operation therefore has to accept a right edge below the left one, with any number
             // of workers.
             l.UnsharpMask(4, {1, 2, l.W - 1, l.H - 3}, 3, 1.2, 1);
         }},
        {"ApplyColorBalance",
         [](TDABLayer& l, const TDABLayer&) {
             l.ApplyColorBalance({10, 20, 5, -5}, {0, -10, 5, 0}, {-5, 0, 10, 5}, 0, 0, 0, 128, 3, true,
                                 true);
         }},
        {"UnsharpMask at a reduced scale, whole layer",
         [](TDABLayer& l, const TDABLayer&) {
             l.UnsharpMask(3, {0, 0, l.W, l.H}, 30, 1.3, 1);
         }},
        {"UnsharpMask at a reduced scale, rectangle",
         [](TDABLayer& l, const TDABLayer&) {
             l.UnsharpMask(0, {1, 2, l.W - 1, l.H - 3}, 60, 0.8, 1);
         }},
        {"ApplyColorBalance as tables (luminosity not kept)",
         [](TDABLayer& l, const TDABLayer&) {
             l.ApplyColorBalance({30, -20, 15, 40}, {-60, 10, 0, -30}, {5, 70, -15, 20}, -9, 4, 0, 200, -7,
                                 false, true);
         }},
        {"AdjustHSL", [](TDABLayer& l, const TDABLayer&) { l.AdjustHSL(40, 30, -20, true); }},
        {"Levels in place", [](TDABLayer& l, const TDABLayer&) { l.Levels(l, 20, 235, 0, 255, 1.2, true); }},
        {"ColorizeRect",
         [](TDABLayer& l, const TDABLayer&) {
             l.ColorizeRect(200, 40, 10, {1, 2, l.W - 1, l.H});
         }},
        {"Desaturate", [](TDABLayer& l, const TDABLayer&) { l.Desaturate(true); }},
        {"Feather (reduced, blurred, enlarged)",
         [](TDABLayer& l, const TDABLayer&) {
             // This selection is separate from the one the test may attach. Its mask is the random
             // red plane put through a threshold of 128, which gives the feather many small shapes
             // to work on.
             TDABSelect selection(l.W, l.H, 0, 0, true);
             selection.Mask = l.R;
             selection.ThresholdFrom(selection.Mask, 128);
             selection.SetHasSelection(true);
             selection.Feather(12);
             // The selection ends with the lambda, so its mask is stored in the green plane, where
             // `sameLayer` compares it.
             l.G = selection.Mask;
         }},
        {"ShadowHighlight",
         [](TDABLayer& l, const TDABLayer&) {
             TDABLayer::TToneRangePass shadow, highlight;
             shadow.Amount = 0.6, shadow.Gamma = 1.2, shadow.Radius = 6;
             // The four limits rise from `Low` to `High`, here 0, 30, 90, 150. Keep that order
             // when changing them; the other passes follow it too, and equal neighbours such as
             // 255, 255 occur.
             shadow.Low = 0, shadow.LowFull = 30, shadow.HighFull = 90, shadow.High = 150;
             highlight.Amount = 0.4, highlight.Gamma = 0.9, highlight.Radius = 3;
             highlight.Low = 120, highlight.LowFull = 180, highlight.HighFull = 255, highlight.High = 255;
             l.ShadowHighlight(10, shadow, highlight, {0, 0, l.W, l.H}, 1.0);
         }},
        {"ShadowHighlight at a reduced scale (radius over 25)",
         [](TDABLayer& l, const TDABLayer&) {
             TDABLayer::TToneRangePass shadow;
             shadow.Amount = 0.7, shadow.Gamma = 0.6, shadow.Radius = 30;
             shadow.Low = 0, shadow.LowFull = 40, shadow.HighFull = 100, shadow.High = 180;
             TDABLayer::TToneRangePass none;
             // The call takes two passes; an amount of 0 stands in for the one this case doesn't
             // want.
             none.Amount = 0;
             l.ShadowHighlight(-20, shadow, none, {1, 2, l.W, l.H - 1}, 1.0);
         }},
    };
    return ops;
}

TEST(AllCores, LayerOperationsGiveTheOneThreadBytes) {
    for (const TLayerOp& op : layerOps())
        for (const bool selected : {false, true})
            for (const TSize size : kSizes) {
                SCOPED_TRACE(op.name + (selected ? ", selection" : "") + " on " + std::to_string(size.w) +
                             " x " + std::to_string(size.h));
                const TDABLayer source = randomLayer(size.w, size.h, 0, 0, 21);
                // Every run starts from its own copy of `source`, so neither the order of the runs
                // nor an earlier result can affect it.
                const auto run = [&](unsigned workers) {
                    const TParallelWorkersCap cap(workers);
                    auto layer = copyOf(source);
                    // With a width of 5 the columns hold 0, 128, 128, 255, 255. With a width of 1
                    // both limits are 0, so the single column is 255.
                    const auto selection = thirdsSelection(*layer);
                    if (selected) layer->AttachSelection(selection.get());
                    op.apply(*layer, source);
                    // The layer was given a bare pointer while the `unique_ptr` here still owns
                    // the selection. It is detached before returning because the selection is
                    // destroyed at the end of this lambda and the layer lives on.
                    layer->AttachSelection(nullptr);
                    return layer;
                };
                const auto expected = run(1);
                for (const unsigned workers : kWorkerCounts) {
                    SCOPED_TRACE(std::to_string(workers) + " workers");
                    EXPECT_TRUE(sameLayer(*run(workers), *expected));
                }
            }
}

// A portrait-like layer: a noisy blue backdrop behind a noisy orange ellipse.
TDABLayer portraitLayer(int w, int h, int left, int top) {
    TDABLayer layer(w, h, left, top);
    // One generator feeds the pixels column by column, so the picture repeats exactly for a given
    // size. Changing the loop order would change the noise.
    TRandom random(31);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            // The ellipse is centred at half the width and 0.6 of the height. For 150 x 130 that
            // is (75, 78), with half axes of 51 and 53 pixels.
            const double dx = (x - w / 2.0) / (w / 3.0 + 1), dy = (y - h * 0.6) / (h / 2.5 + 1);
            const bool sitter = dx * dx + dy * dy < 1;
            // Noise from -4 to 4. The base colours lie between 40 and 220, so the sums stay within
            // a byte and the casts below don't wrap.
            const int n = int(random.nextInt(9)) - 4;
            layer.R.Column(x)[y] = uint8_t((sitter ? 220 : 40) + n);
            layer.G.Column(x)[y] = uint8_t((sitter ? 150 : 80 + y % 7) + n);
            layer.B.Column(x)[y] = uint8_t((sitter ? 60 : 200) + n);
        }
    return layer;
}

// The cut-out's label map over the layer: person 255 (196 in one corner of it), an edge
// band 128, hair 64 above the middle, background 0.
TDABSelect cutoutLabels(const TDABLayer& layer) {
    TDABSelect labels(layer.W, layer.H, layer.Left, layer.Top, false);
    for (int x = 0; x < layer.W; ++x)
        for (int y = 0; y < layer.H; ++y) {
            // Signed distance to a circle of radius 0.35 times the shorter side, negative inside.
            // For 150 x 130 the radius is 45.5.
            const double d =
                std::hypot(x - layer.W / 2.0, y - layer.H * 0.6) - std::min(layer.W, layer.H) * 0.35;
            // The first matching case wins. At 150 x 130, pixel (75, 78) has d = -45.5 and gets
            // 255, (45, 100) has d of about -8.3 and lies in the corner, so 196, and (75, 32) has
            // d = 0.5 in the upper half, so 64. On 5 x 3 the radius is about 1, d never falls
            // below -3 and no pixel is labelled as person.
            const int label = d < -3  ? (x < layer.W / 3 && y > layer.H * 0.7 ? 196 : 255)
                              : d < 0 ? 128
                                      : (y < layer.H / 2 && d < 5 ? 64 : 0);
            labels.Mask.Column(x)[y] = uint8_t(label);
        }
    return labels;
}

// An operation writing a layer (alpha included) and the selection attached to it.
struct TSelectionOp {
    std::string name;
    // Passed to the constructor of the selection the test attaches, so it is fixed before `apply`
    // runs.
    bool hardMask;
    std::function<void(TDABLayer& layer, TDABSelect& selection)> apply;
};

const std::vector<TSelectionOp>& selectionOps() {
    // The colours given to SelectByColor are the base colours of `portraitLayer`: 40, 80, 200 for
    // the backdrop and 220, 150, 60 for the ellipse. MagicWand takes document coordinates, hence
    // the added `Left` and `Top`.
    static const std::vector<TSelectionOp> ops = {
        {"SelectByColor", false, [](TDABLayer& l, TDABSelect&) { l.SelectByColor(40, 80, 200, 40); }},
        {"SelectByColor, hard mask", true,
         [](TDABLayer& l, TDABSelect&) { l.SelectByColor(220, 150, 60, 70); }},
        {"MagicWand from a corner", false, [](TDABLayer& l, TDABSelect&) { l.MagicWand(l.Left, l.Top, 40); }},
        {"MagicWand in the middle, hard mask", true,
         [](TDABLayer& l, TDABSelect&) { l.MagicWand(l.Left + l.W / 2, l.Top + l.H * 3 / 5, 90); }},
        {"SmoothMajority r 3", false,
         [](TDABLayer&, TDABSelect& s) {
             // The new mask is created at the selection's own position, because the assignment
             // replaces the whole plane.
             s.Mask = randomMask(s.W, s.H, s.Left, s.Top, 41);
             s.SmoothMajority(3);
         }},
        {"SmoothMajority r 24, hard mask", true,
         [](TDABLayer&, TDABSelect& s) {
             s.Mask = randomMask(s.W, s.H, s.Left, s.Top, 42);
             s.ThresholdFrom(s.Mask, 100);
             s.SmoothMajority(24);
         }},
        {"ExtractAlpha", false,
         [](TDABLayer& l, TDABSelect&) {
             l.CreateAlpha();
             // The generator is shared and outlives a run. Without the reseeding, each run would
             // continue the sequence where the previous one stopped, and the worker counts would
             // not be comparable.
             randomGenerator().seed(5);
             l.ExtractAlpha(cutoutLabels(l), 50, 35);
         }},
        {"BlendHairEdge from another reference and onto itself", false,
         [](TDABLayer& l, TDABSelect&) {
             const TDABSelect labels = cutoutLabels(l);
             l.CreateAlpha();
             randomGenerator().seed(6);
             l.ExtractAlpha(labels, 50, 50);
             // Copied after ExtractAlpha so that the reference carries the extracted alpha. It
             // stays unchanged while the first blend writes `l`; the second blend then uses the
             // already blended `l` as its own reference.
             const auto reference = copyOf(l);
             const TDABLayer background = randomLayer(l.W, l.H, l.Left, l.Top, 43);
             l.BlendHairEdge(background, *reference, labels, 6, true);
             l.BlendHairEdge(background, l, labels, 3, false);
         }},
        {"Inpaint", false,
         [](TDABLayer& l, TDABSelect&) {
             TDABSelect spot(l.W, l.H, l.Left, l.Top, false);
             // The middle half of the columns and middle third of the rows: columns 9 to 26 and
             // rows 9 to 18 on 37 x 29. On 1 x 1 both ranges are empty, which leaves an active
             // selection with nothing marked.
             for (int x = l.W / 4; x < l.W * 3 / 4; ++x)
                 for (int y = l.H / 3; y < l.H * 2 / 3; ++y)
                     spot.Mask.Column(x)[y] = uint8_t(x % 3 == 0 ? 128 : 255);
             spot.SetHasSelection(true);
             // The operation reads from this copy while it writes `l`.
             const auto source = copyOf(l);
             // The right and bottom edges in document coordinates, 153 and 132 for the 150 x 130
             // layer at (3, 2).
             TInpaint inpaint(l.Left + l.W, l.Top + l.H);
             inpaint.Inpaint(*source, l, spot, 3, -2, 2.0, 1.0);
         }},
    };
    return ops;
}

TEST(AllCores, SelectionAndCutoutOperationsGiveTheOneThreadBytes) {
    // The sizes of `kSizes` plus 150 x 130, whose longer shorter side gives the ellipse and the
    // label circle more room.
    const TSize sizes[] = {{1, 1}, {5, 3}, {37, 29}, {203, 61}, {64, 17}, {150, 130}};
    for (const TSelectionOp& op : selectionOps())
        for (const TSize size : sizes) {
            SCOPED_TRACE(op.name + " on " + std::to_string(size.w) + " x " + std::to_string(size.h));
            // Placed at (3, 2) rather than at the origin, so that plane and document coordinates
            // differ in these operations.
            const TDABLayer source = portraitLayer(size.w, size.h, 3, 2);
            struct TResult {
                std::unique_ptr<TDABLayer> layer;
                std::unique_ptr<TDABSelect> selection;
            };
            const auto run = [&](unsigned workers) {
                const TParallelWorkersCap cap(workers);
                // The selection must have the size and position of the layer, so 3 and 2 here go
                // with those given to `portraitLayer`.
                TResult out{copyOf(source), std::make_unique<TDABSelect>(size.w, size.h, 3, 2, op.hardMask)};
                out.layer->AttachSelection(out.selection.get());
                op.apply(*out.layer, *out.selection);
                // Members are destroyed in reverse order, the selection before the layer, so the
                // layer must not still be attached when the result goes away.
                out.layer->AttachSelection(nullptr);
                return out;
            };
            const TResult expected = run(1);
            for (const unsigned workers : kWorkerCounts) {
                SCOPED_TRACE(std::to_string(workers) + " workers");
                const TResult result = run(workers);
                EXPECT_TRUE(sameLayer(*result.layer, *expected.layer));
                EXPECT_TRUE(samePlane(result.selection->Mask, expected.selection->Mask));
                EXPECT_TRUE(result.selection->HardMask == expected.selection->HardMask);
                // Compared separately because the flag can differ even where the mask bytes agree.
                EXPECT_EQ(result.selection->HasSelection, expected.selection->HasSelection);
            }
        }
}

} // namespace
} // namespace tessel::test
