// Every layer operation is confined by the attached selection: pixels whose mask is 0
// stay as they were; for operations that compute each pixel on its own, pixels of mask
// 255 get the unmasked result and a partial mask m mixes (old × (256 − m) + new × m) >> 8.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "imaging/dabElement.h"
#include "imaging/tests/LayerTestUtil.h"

namespace tessel {
namespace {

using test::copyOf;
using test::P;

// One entry of the table that the confinement test runs twice, once without and once with a
// selection. run has to give the same result for equal inputs, since the two outcomes are compared
// pixel by pixel.
struct TMaskedOperation {
    const char* name;
    // Runs the operation on Layer; Original is a copy of Layer taken before.
    std::function<void(TDABLayer& Layer, const TDABLayer& Original)> run;
    // When false, only two things are checked: pixels of mask 0 stay, and some pixel changes. The
    // exact mix for partial and full masks is not compared.
    bool perPixel; // the new value of a pixel depends on no other pixel's mask
};

// Second input for the operations that combine the layer with another image. It holds independent
// random pixels rather than a real blur, and is built once so that the unmasked and the masked run
// see the same data. Its size must match the 24 × 15 layers of the tests.
const TDABLayer& fixedBlurred() {
    static const TDABLayer blurred = test::randomLayer(24, 15, 0, 0, 41);
    return blurred;
}

TDABLayer::TToneRangePass shadowPass() {
    TDABLayer::TToneRangePass pass;
    pass.Amount = 0.7, pass.Gamma = 1.2, pass.Radius = 2;
    // The four tone limits rise from Low to High. ShadowHighlight gets this same pass for both of
    // its tone ranges.
    pass.Low = 0, pass.LowFull = 40, pass.HighFull = 110, pass.High = 180;
    return pass;
}

const TMaskedOperation kOperations[] = {
    {"Desaturate", [](TDABLayer& l, const TDABLayer&) { l.Desaturate(false); }, true},
    // Levels mix by the plane routine's own rule (mask 255 still weighs the old value by 1/256).
    {"Levels", [](TDABLayer& l, const TDABLayer& o) { l.Levels(o, 20, 200, 10, 240, 0.8, true); }, false},
    {"ColorBalance",
     [](TDABLayer& l, const TDABLayer&) {
         l.ApplyColorBalance({10, -30, 25, 40}, {-5, 12, 0, -20}, {30, 0, -15, 8}, 9, -4, 3, 90, 6, false,
                             true);
     },
     true},
    {"ColorBalancePreserving",
     [](TDABLayer& l, const TDABLayer&) {
         l.ApplyColorBalance({10, -30, 25, 40}, {-5, 12, 0, -20}, {30, 0, -15, 8}, 0, 0, 0, 90, 0, true,
                             true);
     },
     true},
    {"AdjustHSL", [](TDABLayer& l, const TDABLayer&) { l.AdjustHSL(40, 60, -20, true); }, true},
    {"Colorize", [](TDABLayer& l, const TDABLayer&) { l.Colorize(200, 50, 10); }, true},
    {"TintKeepLuma", [](TDABLayer& l, const TDABLayer&) { l.TintKeepLuma(30, 70, -15); }, true},
    {"DesaturateHueRange",
     [](TDABLayer& l, const TDABLayer&) { l.DesaturateHueRange(true, 0.3, 0.4, 0.1, -0.8, true); }, true},
    {"RemoveDust",
     [](TDABLayer& l, const TDABLayer& o) {
         l.RemoveDustRect(o, 2, 5, {0, 0, 24, 15});
     },
     true},
    {"ApplyUnsharp",
     [](TDABLayer& l, const TDABLayer&) {
         l.ApplyUnsharp(fixedBlurred(), 6, {0, 0, 24, 15}, 1.3);
     },
     true},
    {"GaussianBlur", [](TDABLayer& l, const TDABLayer& o) { l.GaussianBlur(o, 1.5); }, false},
    {"SoftBlur",
     [](TDABLayer& l, const TDABLayer& o) {
         l.SoftBlur(o, 40, {0, 0, 24, 15}, 1.5);
     },
     false},
    {"FastBlur", [](TDABLayer& l, const TDABLayer& o) { l.FastBlur(o, true, 6); }, false},
    {"HighPass", [](TDABLayer& l, const TDABLayer& o) { l.HighPass(o, 1.5); }, false},
    {"SelectiveSmooth", [](TDABLayer& l, const TDABLayer& o) { l.SelectiveSmooth(o, 6, 50); }, false},
    {"LinearLight",
     [](TDABLayer& l, const TDABLayer& o) { l.LinearLight(fixedBlurred(), o, o, 0.9, 0.2, true); }, false},
    {"UnsharpMask",
     [](TDABLayer& l, const TDABLayer&) {
         l.UnsharpMask(3, {0, 0, 24, 15}, 2, 1.2, 1.0);
     },
     false},
    {"ShadowHighlight",
     [](TDABLayer& l, const TDABLayer&) {
         l.ShadowHighlight(25, shadowPass(), shadowPass(), {0, 0, 24, 15}, 1.0);
     },
     false},
};

TEST(SelectionConfinesOperations, UnselectedPixelsStayAndPartialMasksMix) {
    for (const TMaskedOperation& op : kOperations) {
        SCOPED_TRACE(op.name);
        const TDABLayer original = test::randomLayer(24, 15);
        // The run without a selection supplies the value each pixel would take if fully selected;
        // the masked run is measured against it.
        auto unmasked = copyOf(original);
        op.run(*unmasked, original);

        auto masked = copyOf(original);
        auto selection = test::thirdsSelection(original, 100); // columns 0-7: 0, 8-15: 100, 16-23: 255
        // The layer gets a plain pointer, so the selection has to stay alive until the operation
        // has run.
        masked->AttachSelection(selection.get());
        op.run(*masked, original);

        bool changed = false;
        for (auto plane : {&TDABLayer::R, &TDABLayer::G, &TDABLayer::B})
            for (int x = 0; x < 24; ++x)
                for (int y = 0; y < 15; ++y) {
                    // plane is a pointer to member, so one loop reads the same channel from all
                    // three layers.
                    const int old = P(original.*plane, x, y), now = P((*masked).*plane, x, y);
                    const int fresh = P((*unmasked).*plane, x, y);
                    changed |= now != old;
                    if (x < 8) {
                        ASSERT_EQ(now, old) << x << "," << y;
                    } else if (op.perPixel && x < 16) {
                        // 156 is 256 − 100. With old 200 and fresh 40 this gives (31200 + 4000) >>
                        // 8 = 137. A failed ASSERT ends the whole test, so the operations after it
                        // in the table are not run.
                        ASSERT_EQ(now, (old * 156 + fresh * 100) >> 8) << x << "," << y;
                    } else if (op.perPixel) {
                        // Mask 255 has to give the new value exactly. Putting 255 into the mixing
                        // formula would still leave 1/256 of the old value, so full selection
                        // needs its own path.
                        ASSERT_EQ(now, fresh) << x << "," << y;
                    }
                }
        // Guards against an operation that does nothing at all, which would satisfy the checks
        // above.
        EXPECT_TRUE(changed);
    }
}

// Operations told not to use the selection change the whole layer as if none were attached.
TEST(SelectionConfinesOperations, WithoutUseSelectionTheWholeLayerChanges) {
    // The switch that ignores the selection is the last argument of ApplyColorBalance and Levels
    // but the first of DesaturateHueRange. It is false here and true in kOperations.
    const std::pair<const char*, std::function<void(TDABLayer&, const TDABLayer&)>> operations[] = {
        {"ColorBalance",
         [](TDABLayer& l, const TDABLayer&) {
             l.ApplyColorBalance({10, -30, 25, 40}, {-5, 12, 0, -20}, {30, 0, -15, 8}, 9, -4, 3, 90, 6, true,
                                 false);
         }},
        {"Levels", [](TDABLayer& l, const TDABLayer& o) { l.Levels(o, 20, 200, 10, 240, 0.8, false); }},
        {"DesaturateHueRange",
         [](TDABLayer& l, const TDABLayer&) { l.DesaturateHueRange(false, 0.3, 0.4, 0.1, -0.8, true); }},
    };
    for (const auto& [name, run] : operations) {
        SCOPED_TRACE(name);
        const TDABLayer original = test::randomLayer(24, 15);
        auto unmasked = copyOf(original);
        run(*unmasked, original);
        auto masked = copyOf(original);
        auto selection = test::thirdsSelection(original, 100);
        masked->AttachSelection(selection.get());
        run(*masked, original);
        // Both checks are needed: equality with the unmasked run shows that the selection was
        // ignored, and the difference from the original rules out that both runs left the layer
        // alone.
        EXPECT_TRUE(test::sameLayer(*masked, *unmasked));
        EXPECT_FALSE(test::sameLayer(*masked, original));
    }
}

} // namespace
} // namespace tessel
