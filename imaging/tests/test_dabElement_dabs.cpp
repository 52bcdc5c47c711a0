#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "PlaneTestUtil.h"
#include "imaging/dabElement.h"
#include "platform/Random.h"

namespace tessel {
namespace {

using test::samePlane;

constexpr int kSize = 48;

// A layer of portrait-like colours (warm, moderately saturated, every tone), with a
// random alpha plane.
TDABLayer randomLayer(uint64_t Seed, bool WithAlpha = true) {
    TRandom random(Seed);
    TDABLayer layer(kSize, kSize);
    if (WithAlpha) layer.CreateAlpha();
    for (int x = 0; x < kSize; ++x)
        for (int y = 0; y < kSize; ++y) {
            const int v = 30 + int(random.nextInt(170));
            layer.R.SetPixel(x, y, v + int(random.nextInt(50)));
            layer.G.SetPixel(x, y, v - 10 + int(random.nextInt(30)));
            layer.B.SetPixel(x, y, std::max(0, v - 40 + int(random.nextInt(30))));
            if (WithAlpha) layer.Alpha->SetPixel(x, y, int(random.nextInt(256)));
        }
    return layer;
}

TDABLayer copyOf(const TDABLayer& Layer) {
    TDABLayer copy(Layer.W, Layer.H, Layer.Left, Layer.Top);
    copy.CopyOverlap(Layer);
    return copy;
}

void setBrush(TDABBase& Brush, int Radius, int Hardness, int Opacity, uint32_t Color = 0x3C82E6) {
    Brush.SetHardness(Hardness);
    Brush.SetRadius(Radius);
    Brush.SetOpacity(Opacity);
    Brush.SetColor(Color);
}

void setPixel(TDABLayer& Layer, int x, int y, int r, int g, int b) {
    Layer.R.SetPixel(x, y, r);
    Layer.G.SetPixel(x, y, g);
    Layer.B.SetPixel(x, y, b);
}

std::vector<int> pixelOf(const TDABLayer& Layer, int x, int y) {
    return {Layer.R.GetPixel(x, y), Layer.G.GetPixel(x, y), Layer.B.GetPixel(x, y)};
}

::testing::AssertionResult sameLayer(const TDABLayer& A, const TDABLayer& B) {
    for (auto plane : {&TDABLayer::R, &TDABLayer::G, &TDABLayer::B})
        if (auto same = samePlane(A.*plane, B.*plane); !same) return same;
    if (A.HasAlpha() != B.HasAlpha()) return ::testing::AssertionFailure() << "alpha state differs";
    return A.HasAlpha() ? samePlane(*A.Alpha, *B.Alpha) : ::testing::AssertionSuccess();
}

// The planes a dab writes, for a layer.
std::vector<const TChannel*> paintedPlanes(const TDABLayer& Layer, bool Alpha) {
    if (Alpha) return {Layer.Alpha.get()};
    return {&Layer.R, &Layer.G, &Layer.B};
}

// One dab of each kind, at (X, Y) on Layer, with Base the stroke's snapshot, Source the
// original and Mark the heal mark.
struct TDabCase {
    std::string Name;
    std::function<void(TDABLayer& Layer, const TDABLayer& Base, const TDABLayer& Source, TDABSelect& Mark,
                       int X, int Y)>
        Apply;
    bool PaintsAlpha = false;
    int Tolerance = 0; // rounding and dither of a stroke against one dab of the same strength
};

// The in-place dabs (alpha and dithered paint) round down at every step, and a soft
// edge takes many small steps: a level each at worst. The colour brushes give the base's
// luma back, pulling chroma into gamut, and the skin brush tints a few pixels at random.
constexpr int kInPlaceSteps = 9;
constexpr int kLumaRestore = 6;
constexpr int kTint = 12;

std::vector<TDabCase> strokeDabs() {
    return {
        {"Restore", [](auto& L, auto& B, auto& S, auto&, int x, int y) { L.DabRestore(x, y, B, S); }},
        {"EraseAlpha", [](auto& L, auto&, auto&, auto&, int x, int y) { L.DabEraseAlpha(x, y); }, true,
         kInPlaceSteps},
        {"RestoreAlpha", [](auto& L, auto&, auto&, auto&, int x, int y) { L.DabRestoreAlpha(x, y); }, true,
         kInPlaceSteps},
        {"PaintDither", [](auto& L, auto&, auto&, auto&, int x, int y) { L.DabPaintDither(x, y); }, false,
         kInPlaceSteps},
        {"Paint", [](auto& L, auto& B, auto&, auto&, int x, int y) { L.DabPaint(x, y, B); }},
        {"Multiply", [](auto& L, auto& B, auto&, auto&, int x, int y) { L.DabMultiply(B, x, y); }},
        {"Colorize", [](auto& L, auto& B, auto&, auto&, int x, int y) { L.DabColorize(B, x, y); }, false,
         kLumaRestore},
        {"SkinColor", [](auto& L, auto& B, auto&, auto&, int x, int y) { L.DabSkinColor(B, x, y, 20, 0, 0); },
         false, kTint},
        {"Burn", [](auto& L, auto& B, auto&, auto&, int x, int y) { L.DabBurn(B, x, y, 2); }},
        {"Dodge", [](auto& L, auto& B, auto&, auto&, int x, int y) { L.DabDodge(B, x, y, 1); }},
        {"Desaturate", [](auto& L, auto& B, auto&, auto&, int x, int y) { L.DabDesaturate(B, x, y); }},
        {"Saturate", [](auto& L, auto& B, auto&, auto&, int x, int y) { L.DabSaturate(B, x, y); }},
        // The clone and heal brushes copy from the snapshot itself.
        {"CloneStamp",
         [](auto& L, auto& B, auto&, auto&, int x, int y) { L.DabCloneStamp(x, y, 5, -3, B, true); }},
        {"CopyOffset",
         [](auto& L, auto& B, auto&, auto& M, int x, int y) { L.DabCopyOffset(x, y, -4, 2, B, M, true); }},
    };
}

class DabStroke : public ::testing::TestWithParam<std::tuple<TDabCase, int>> {};

// A stroke of many overlapping dabs, painted from the snapshot with the coverage in the
// stroke mask, moves no pixel further than one dab at the strongest coverage does: the
// result lies between the snapshot and that dab, whatever the number of passes.
TEST_P(DabStroke, ManyDabsNeverApplyMoreThanOneDabAtFullCoverage) {
    const auto& [dab, hardness] = GetParam();
    constexpr int kOpacity = 100;
    const TDABLayer source = randomLayer(100);

    TDABLayer layer = randomLayer(1);
    const TDABLayer base = copyOf(layer);
    TChannel stroke(kSize, kSize);
    TDABSelect selection(kSize, kSize, false);
    TDABSelect mark(kSize, kSize, false);
    layer.AttachStrokeMask(&stroke);
    layer.AttachSelection(&selection);
    setBrush(layer, 6, hardness, kOpacity);
    randomGenerator().seed(7);
    TRandom positions(11);
    for (int n = 0; n < 300; ++n)
        dab.Apply(layer, base, source, mark, int(positions.nextInt(kSize)), int(positions.nextInt(kSize)));

    // One dab whose weight is 1 everywhere raises every pixel to the highest coverage.
    TDABLayer strongest = copyOf(base);
    TChannel freshStroke(kSize, kSize);
    strongest.AttachStrokeMask(&freshStroke);
    strongest.AttachSelection(&selection);
    setBrush(strongest, 40, 0, kOpacity);
    for (auto& column : strongest.WeightTable)
        std::fill(column.begin(), column.end(), 1.0);
    randomGenerator().seed(8);
    dab.Apply(strongest, base, source, mark, kSize / 2, kSize / 2);

    // How far any pixel lies outside the range from the snapshot to that dab.
    const auto painted = paintedPlanes(layer, dab.PaintsAlpha);
    const auto from = paintedPlanes(base, dab.PaintsAlpha);
    const auto limit = paintedPlanes(strongest, dab.PaintsAlpha);
    int changed = 0, worst = 0;
    std::string where;
    for (size_t p = 0; p < painted.size(); ++p)
        for (int x = 0; x < kSize; ++x)
            for (int y = 0; y < kSize; ++y) {
                const int v = painted[p]->GetPixel(x, y), b = from[p]->GetPixel(x, y),
                          l = limit[p]->GetPixel(x, y);
                changed += v != b;
                const int beyond = std::max(std::min(b, l) - v, v - std::max(b, l));
                if (beyond > worst) {
                    worst = beyond;
                    where =
                        "plane " + std::to_string(p) + " at " + std::to_string(x) + ", " + std::to_string(y);
                }
            }
    EXPECT_LE(worst, dab.Tolerance) << where;
    EXPECT_GT(changed, kSize * kSize / 4) << "the stroke painted too little to tell";
}

INSTANTIATE_TEST_SUITE_P(EveryDab, DabStroke,
                         ::testing::Combine(::testing::ValuesIn(strokeDabs()), ::testing::Values(0, 255)),
                         [](const auto& info) {
                             return std::get<0>(info.param).Name +
                                    (std::get<1>(info.param) == 255 ? "Hard" : "Soft");
                         });

std::vector<TDabCase> everyDab() {
    std::vector<TDabCase> dabs = strokeDabs();
    dabs.push_back({"Blur", [](auto& L, auto&, auto&, auto&, int x, int y) { L.DabBlur(x, y); }});
    dabs.push_back({"PlainCopyOffset", [](auto& L, auto&, auto& S, auto& M, int x, int y) {
                        L.DabCopyOffset(x, y, 3, 3, S, M, false);
                    }});
    return dabs;
}

class DabSelection : public ::testing::TestWithParam<TDabCase> {};

// Pixels outside an active selection keep their colour and alpha under every dab, also
// when a dab's centre lies inside it.
TEST_P(DabSelection, NothingChangesOutsideTheSelection) {
    const TDabCase& dab = GetParam();
    const TDABLayer source = randomLayer(100);
    TDABLayer layer = randomLayer(1);
    const TDABLayer base = copyOf(layer);
    TChannel stroke(kSize, kSize);
    TDABSelect selection(kSize, kSize, false);
    for (int x = kSize / 2; x < kSize; ++x)
        for (int y = 0; y < kSize; ++y)
            selection.Mask.SetPixel(x, y, x == kSize / 2 ? 128 : 255);
    selection.SetHasSelection(true);
    TDABSelect mark(kSize, kSize, false);
    layer.AttachStrokeMask(&stroke);
    layer.AttachSelection(&selection);
    setBrush(layer, 8, 0, 200);
    randomGenerator().seed(3);
    TRandom positions(5);
    for (int n = 0; n < 100; ++n)
        dab.Apply(layer, base, source, mark, int(positions.nextInt(kSize)), int(positions.nextInt(kSize)));

    int changedInside = 0;
    for (size_t p = 0; p < 4; ++p) {
        const TChannel* now = p < 3 ? paintedPlanes(layer, false)[p] : layer.Alpha.get();
        const TChannel* before = p < 3 ? paintedPlanes(base, false)[p] : base.Alpha.get();
        for (int x = 0; x < kSize; ++x)
            for (int y = 0; y < kSize; ++y) {
                if (x < kSize / 2)
                    ASSERT_EQ(now->GetPixel(x, y), before->GetPixel(x, y))
                        << "plane " << p << " at " << x << ", " << y;
                else
                    changedInside += now->GetPixel(x, y) != before->GetPixel(x, y);
            }
    }
    EXPECT_GT(changedInside, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryDab, DabSelection, ::testing::ValuesIn(everyDab()),
                         [](const auto& info) { return info.param.Name; });

class DabRandom : public ::testing::TestWithParam<TDabCase> {};

// Dither, jitter and tint come from the shared generator: a seed repeats a stroke exactly.
TEST_P(DabRandom, ASeedRepeatsTheStroke) {
    const TDabCase& dab = GetParam();
    const TDABLayer source = randomLayer(100);
    const TDABLayer start = randomLayer(1);
    TDABSelect selection(kSize, kSize, false);
    TDABSelect mark(kSize, kSize, false);
    const auto strokeWithSeed = [&](uint64_t seed) {
        randomGenerator().seed(seed);
        TDABLayer layer = copyOf(start);
        TChannel stroke(kSize, kSize);
        layer.AttachStrokeMask(&stroke);
        layer.AttachSelection(&selection);
        setBrush(layer, 16, 0, 150);
        for (int n = 0; n < 20; ++n)
            dab.Apply(layer, start, source, mark, 10 + n, 30 - n / 2);
        return layer;
    };
    const TDABLayer first = strokeWithSeed(42);
    EXPECT_TRUE(sameLayer(first, strokeWithSeed(42)));
    EXPECT_FALSE(sameLayer(first, strokeWithSeed(43)));
}

INSTANTIATE_TEST_SUITE_P(RandomDabs, DabRandom, ::testing::ValuesIn([] {
                             std::vector<TDabCase> dabs;
                             for (auto& dab : everyDab())
                                 if (dab.Name == "PaintDither" || dab.Name == "Paint" ||
                                     dab.Name == "Colorize" || dab.Name == "SkinColor" || dab.Name == "Blur")
                                     dabs.push_back(dab);
                             return dabs;
                         }()),
                         [](const auto& info) { return info.param.Name; });

// ---- hand-worked values ----

// A layer of one colour with a one-pixel brush of weight 1 (radius 0).
struct TOnePixel {
    TDABLayer Layer{5, 5};
    TDABLayer Base{5, 5};
    TDABLayer Source{5, 5};
    TChannel Stroke{5, 5};
    TDABSelect Selection{5, 5, false};

    TOnePixel(int Opacity) {
        Layer.AttachStrokeMask(&Stroke);
        Layer.AttachSelection(&Selection);
        setBrush(Layer, 0, 0, Opacity, 0x000000);
    }
};

TEST(DabValues, RestoreMixesBaseTowardSourceByTheCoverageOfOneDab) {
    TOnePixel p(100);
    setPixel(p.Base, 2, 2, 200, 100, 0);
    setPixel(p.Source, 2, 2, 0, 100, 200);
    p.Layer.CreateAlpha();
    p.Base.CreateAlpha();
    p.Base.Alpha->SetPixel(2, 2, 55); // the source has no alpha plane: it counts as opaque
    p.Layer.DabRestore(2, 2, p.Base, p.Source);
    // One dab of weight 1 on a cleared mask: s' = 254, k = (100 × 254) >> 8 = 99.
    EXPECT_EQ(p.Stroke.GetPixel(2, 2), 254);
    EXPECT_EQ(pixelOf(p.Layer, 2, 2), (std::vector<int>{122, 100, 77}));
    EXPECT_EQ(p.Layer.Alpha->GetPixel(2, 2), 132); // (157 × 55 + 99 × 255) >> 8

    // The second dab finds the coverage it would give and leaves the pixel.
    setPixel(p.Layer, 2, 2, 1, 2, 3);
    p.Layer.DabRestore(2, 2, p.Base, p.Source);
    EXPECT_EQ(pixelOf(p.Layer, 2, 2), (std::vector<int>{1, 2, 3}));
}

TEST(DabValues, RestoreWithoutStrokeMaskOrSelectionUsesTheWeight) {
    TDABLayer layer(5, 5), base(5, 5), source(5, 5);
    setBrush(layer, 0, 0, 100);
    setPixel(base, 2, 2, 200, 100, 0);
    setPixel(source, 2, 2, 0, 100, 200);
    layer.DabRestore(2, 2, base, source); // k = rnd(100 × 1) = 100
    EXPECT_EQ(pixelOf(layer, 2, 2), (std::vector<int>{121, 100, 78}));
}

TEST(DabValues, MultiplyScalesTheColourByTheBaseBrightness) {
    TOnePixel p(255);
    p.Layer.SetColor(128 | 255 << 8 | 0 << 16);
    setPixel(p.Base, 2, 2, 200, 200, 200);
    p.Layer.DabMultiply(p.Base, 2, 2);
    // k = ((255 × 254) >> 8) × strength[200] >> 8 = 253 × 214 >> 8 = 211.
    EXPECT_EQ(pixelOf(p.Layer, 2, 2), (std::vector<int>{117, 199, 35}));

    // Without a stroke mask the colour is taken off the layer's own pixel: e = 255.
    TDABLayer layer(5, 5);
    setBrush(layer, 0, 0, 255, 128 | 255 << 8);
    setPixel(layer, 2, 2, 200, 200, 200);
    layer.DabMultiply(layer, 2, 2);
    EXPECT_EQ(pixelOf(layer, 2, 2), (std::vector<int>{73, 0, 200}));
}

TEST(DabValues, BurnAndDodgeCurvesAtFullStrength) {
    // Without a stroke mask, k = rnd(255 × 1) = 255 on the layer's own pixels.
    TDABLayer layer(5, 5);
    setBrush(layer, 0, 0, 255);
    setPixel(layer, 2, 2, 49, 30, 0);
    layer.DabBurn(layer, 2, 2, 3); // shadows below 50 go black
    EXPECT_EQ(pixelOf(layer, 2, 2), (std::vector<int>{0, 0, 0}));
    setPixel(layer, 2, 2, 255, 255, 255);
    layer.DabDodge(layer, 2, 2, 2); // midtone dodge keeps white
    EXPECT_EQ(pixelOf(layer, 2, 2), (std::vector<int>{255, 255, 255}));
    setPixel(layer, 2, 2, 128, 128, 128);
    layer.DabBurn(layer, 2, 2, 2); // (128 + 255 × 103) >> 8
    EXPECT_EQ(pixelOf(layer, 2, 2), (std::vector<int>{103, 103, 103}));
    layer.DabBurn(layer, 2, 2, 7); // no such zone: nothing
    EXPECT_EQ(pixelOf(layer, 2, 2), (std::vector<int>{103, 103, 103}));
}

TEST(DabValues, SpongeScalesSaturationByPointSixOrOnePointFour) {
    TDABLayer layer(5, 5);
    setBrush(layer, 0, 0, 255);
    setPixel(layer, 2, 2, 153, 102, 102); // H 0, S 0.2, L 0.5
    layer.DabDesaturate(layer, 2, 2);     // S × 0.6 = 0.12: 0.62 and 0.44 of 255
    EXPECT_EQ(pixelOf(layer, 2, 2), (std::vector<int>{143, 112, 112}));
    setPixel(layer, 2, 2, 153, 102, 102);
    layer.DabSaturate(layer, 2, 2); // S × 1.4 = 0.28
    EXPECT_EQ(pixelOf(layer, 2, 2), (std::vector<int>{163, 92, 92}));
}

TEST(DabValues, AHardBrushCoversTwoThirdsOfItsRadius) {
    TDABLayer layer(31, 31), base(31, 31), source(31, 31);
    for (int x = 0; x < 31; ++x)
        for (int y = 0; y < 31; ++y)
            setPixel(source, x, y, 255, 255, 255);
    setBrush(layer, 10, 255, 255);
    for (auto& column : layer.WeightTable) // every covered pixel visibly painted
        std::fill(column.begin(), column.end(), 1.0);
    layer.DabRestore(15, 15, base, source);
    for (int x = 0; x < 31; ++x)
        for (int y = 0; y < 31; ++y) {
            const int d2 = (x - 15) * (x - 15) + (y - 15) * (y - 15);
            EXPECT_EQ(layer.R.GetPixel(x, y) != 0, d2 <= 44) << x << ", " << y; // rnd((0.6667 × 10)²) = 44
        }
}

TEST(DabValues, ColorizeNeedsAStrokeMaskAndASelectedCentre) {
    TDABLayer base = randomLayer(1, false);
    TDABSelect selection(kSize, kSize, false);
    for (int y = 0; y < kSize; ++y)
        selection.Mask.SetPixel(30, y, 255);
    selection.SetHasSelection(true);

    TDABLayer layer = copyOf(base);
    layer.AttachSelection(&selection);
    setBrush(layer, 10, 0, 255);
    layer.DabColorize(base, 30, 20); // no stroke mask
    EXPECT_TRUE(sameLayer(layer, base));

    TChannel stroke(kSize, kSize);
    layer.AttachStrokeMask(&stroke);
    layer.DabColorize(base, 27, 20); // centre outside, footprint reaching column 30
    EXPECT_TRUE(sameLayer(layer, base));
    layer.DabColorize(base, 30, 20);
    EXPECT_FALSE(sameLayer(layer, base));
}

TEST(DabValues, ColorizeKeepsTheBaseLuma) {
    TOnePixel p(255);
    p.Layer.SetColor(0xFF0000); // blue
    setPixel(p.Base, 2, 2, 150, 120, 90);
    randomGenerator().seed(1);
    p.Layer.DabColorize(p.Base, 2, 2);
    const auto v = pixelOf(p.Layer, 2, 2);
    EXPECT_GT(v[2], v[0]); // now bluish
    EXPECT_NEAR(0.299 * v[0] + 0.587 * v[1] + 0.114 * v[2], 0.299 * 150 + 0.587 * 120 + 0.114 * 90, 1.0);
}

TEST(DabValues, AlphaDabsAddUpToTheOpacityPerStroke) {
    TDABLayer layer(5, 5);
    layer.CreateAlpha();
    TChannel stroke(5, 5);
    layer.AttachStrokeMask(&stroke);
    setBrush(layer, 0, 0, 100);
    layer.DabEraseAlpha(2, 2); // t = 100: (156 × 255) >> 8
    EXPECT_EQ(layer.Alpha->GetPixel(2, 2), 155);
    layer.DabEraseAlpha(2, 2); // the stroke has used its 100
    EXPECT_EQ(layer.Alpha->GetPixel(2, 2), 155);
    EXPECT_EQ(stroke.GetPixel(2, 2), 100);
    layer.ClearStrokeMask();     // a new stroke
    layer.DabRestoreAlpha(2, 2); // (156 × 155 + 100 × 255) >> 8
    EXPECT_EQ(layer.Alpha->GetPixel(2, 2), 194);

    TDABLayer opaque(5, 5);
    setBrush(opaque, 0, 0, 100);
    opaque.DabEraseAlpha(2, 2); // no alpha plane: nothing to erase
    EXPECT_FALSE(opaque.HasAlpha());
}

TEST(DabValues, CloneStampCopiesFromTheOffsetAndNeedsOne) {
    TDABLayer source = randomLayer(4, false);
    TDABLayer layer(kSize, kSize);
    TChannel stroke(kSize, kSize);
    layer.AttachStrokeMask(&stroke);
    setBrush(layer, 0, 0, 255);
    layer.DabCloneStamp(20, 20, 0, 0, source, false);
    EXPECT_EQ(pixelOf(layer, 20, 20), (std::vector<int>{0, 0, 0}));
    layer.DabCloneStamp(20, 20, 5, -2, source, false); // k = (255 × 254) >> 8 = 253
    const auto under = pixelOf(source, 20, 20), from = pixelOf(source, 15, 22);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(pixelOf(layer, 20, 20)[size_t(p)], (under[size_t(p)] * 3 + from[size_t(p)] * 253) >> 8);
    layer.DabCloneStamp(20, 20, 30, 0, source, false); // source pixel outside the layer
    layer.DabCloneStamp(2, 2, 0, 0, source, false);
    EXPECT_EQ(pixelOf(layer, 2, 2), (std::vector<int>{0, 0, 0}));
}

TEST(DabValues, CloneStampWithinOneLayerReadsBeforeItWrites) {
    // Copying a row onto itself shifted by one: walking away from the offset reads every
    // source pixel before the dab overwrites it, like memmove.
    for (int dx : {1, -1}) {
        TDABLayer layer(20, 3);
        for (int x = 0; x < 20; ++x)
            setPixel(layer, x, 1, 10 * x, 0, 0);
        setBrush(layer, 5, 255, 255);
        for (auto& column : layer.WeightTable)
            std::fill(column.begin(), column.end(), 1.0);
        layer.DabCloneStamp(10, 1, dx, 0, layer, false); // k = 255 without a stroke mask
        for (int x = 7; x <= 13; ++x)
            EXPECT_EQ(layer.R.GetPixel(x, 1), (10 * x + 255 * 10 * (x - dx)) >> 8) << dx << " " << x;
    }
}

TEST(DabValues, CopyOffsetMarksTheHealedPixels) {
    TOnePixel p(0); // the heal copy does not use the opacity
    TDABSelect mark(5, 5, false);
    setPixel(p.Source, 2, 2, 100, 100, 100);
    setPixel(p.Source, 3, 2, 200, 0, 50);
    p.Layer.DabCopyOffset(2, 2, -1, 0, p.Source, mark, true); // k = s' = 254
    EXPECT_EQ(pixelOf(p.Layer, 2, 2), (std::vector<int>{199, 0, 50}));
    EXPECT_EQ(mark.Mask.GetPixel(2, 2), 253); // (254 × 255) >> 8

    TDABLayer plain(5, 5);
    setBrush(plain, 0, 0, 0);
    plain.DabCopyOffset(2, 2, -1, 0, p.Source, mark, false);
    EXPECT_EQ(pixelOf(plain, 2, 2), (std::vector<int>{200, 0, 50}));
}

TEST(DabValues, BlurLeavesTheTwoOuterRowsAndColumnsOfItsSquare) {
    TDABLayer layer = randomLayer(9, false);
    const TDABLayer before = copyOf(layer);
    setBrush(layer, 10, 0, 255);
    randomGenerator().seed(2);
    layer.DabBlur(3, 40); // the square is clipped at the layer's left edge
    int changed = 0;
    for (int x = 0; x < kSize; ++x)
        for (int y = 0; y < kSize; ++y) {
            const bool same = pixelOf(layer, x, y) == pixelOf(before, x, y);
            changed += !same;
            if (x < 2 || x > 11 || y < 32 || y > kSize - 3) {
                EXPECT_TRUE(same) << x << ", " << y;
            }
        }
    EXPECT_GT(changed, 20);

    TDABLayer flat(kSize, kSize);
    setBrush(flat, 10, 0, 255);
    flat.DabBlur(20, 20); // a flat area stays flat, dither included
    EXPECT_EQ(pixelOf(flat, 20, 20), (std::vector<int>{0, 0, 0}));
}

TEST(DabValues, PaintCentreWandersByLessThanItsMargin) {
    // r div 8 + 1 = 3: the centre moves by rnd of ±1.5, within the r div 16 + 1 = 2 the
    // document marks around a paint dab. A hard brush of radius 16 spans ±10.
    for (uint64_t seed = 0; seed < 20; ++seed) {
        TDABLayer layer(41, 41), base(41, 41);
        setBrush(layer, 16, 255, 255, 0xFFFFFF);
        randomGenerator().seed(seed);
        layer.DabPaint(20, 20, base);
        int minX = 99, maxX = -1, minY = 99, maxY = -1;
        for (int x = 0; x < 41; ++x)
            for (int y = 0; y < 41; ++y)
                if (layer.R.GetPixel(x, y) != 0) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
        EXPECT_EQ(maxX - minX, 20) << seed;
        EXPECT_LE(std::abs(minX - 10), 1) << seed;
        EXPECT_LE(std::abs(minY - 10), 1) << seed;
    }
}

// ---- skin colour tables ----

TEST(SkinColorTables, BrightEntriesStaySaturatedInsteadOfWrapping) {
    TDABLayer layer(1, 1);
    layer.LumaLow = 50;
    layer.LumaHigh = 230;
    std::array<uint8_t, 256> r{}, g{}, b{};
    // Saturation 100 / 240 + 0.5 + 0.2 × i / 255 passes 1 for bright entries.
    layer.BuildSkinColorTables(r, g, b, 100, 0, 0);
    for (int i = 1; i < 256; ++i) {
        const auto luma = [&](int k) {
            return 0.299 * r[size_t(k)] + 0.587 * g[size_t(k)] + 0.114 * b[size_t(k)];
        };
        EXPECT_GE(luma(i), luma(i - 1) - 1.0) << i; // lightness never falls with luma
    }
    EXPECT_EQ(r[255], 255);
    EXPECT_GT(r[255], g[255]);
    EXPECT_GT(g[255], b[255]);
}

TEST(SkinColorTables, LightnessAndHueRampBetweenTheRangeMarks) {
    // Lo 50, Hi 230: lightness 160 below 140, 200 from 200 on; hue 18 below 80, 11 from 200.
    TDABLayer layer(1, 1);
    layer.LumaLow = 50;
    layer.LumaHigh = 230;
    std::array<uint8_t, 256> r{}, g{}, b{};
    layer.BuildSkinColorTables(r, g, b, -120, 0, -1); // saturation 0: grey at the lightness
    EXPECT_EQ(r[0], 170);                             // 160 / 240 × 255
    EXPECT_EQ(r[139], 170);
    EXPECT_EQ(r[170], 191); // 180 / 240 × 255 = 191.25
    EXPECT_EQ(r[200], 212); // 200 / 240 × 255 = 212.5, to even
    EXPECT_EQ(g[255], 212);
}

TEST(SkinColorTables, SkinColorReplacesAnOutOfRangeLumaRange) {
    TDABLayer base = randomLayer(3, false);
    TDABLayer layer = copyOf(base);
    TChannel stroke(kSize, kSize);
    layer.AttachStrokeMask(&stroke);
    setBrush(layer, 4, 0, 255);
    layer.LumaLow = 20;
    layer.LumaHigh = std::nan("");
    layer.DabSkinColor(base, 10, 10, 0, 0, 0);
    EXPECT_EQ(layer.LumaLow, 100);
    EXPECT_EQ(layer.LumaHigh, 200);
    EXPECT_FALSE(sameLayer(layer, base));
}

} // namespace
} // namespace tessel
