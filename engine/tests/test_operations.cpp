// The operation units (op_*.h): parameter ranges, preview against final, the preview
// caches against fresh previews, and plain reference computations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <tuple>

#include "DocumentFixture.h"
#include "editions/Edition.h"
#include "engine/core.h"
#include "engine/op_blur.h"
#include "engine/op_color.h"
#include "engine/op_sharpen.h"
#include "engine/op_tone.h"
#include "engine/op_warp.h"

namespace tessel {
namespace {

using test::LayerChecksum;
using test::MaxDifference;
// Stored settings may hold values that are not finite. NaN fails every comparison, so a plain
// minimum and maximum cannot be relied on to bring it into range.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A portrait whose whole view at zoom 100 is the preview region, backed up.
std::unique_ptr<TMyFilter> PortraitWithRegion() {
    // The region comes first, then its backup: previews start from that backup, so tests can run
    // several on one document.
    auto doc = test::PortraitDocument();
    doc->CreateRegion(100, {0, 0}, {0, 0, doc->GetWidth(), doc->GetHeight()});
    doc->BeginBackup(osPreview);
    return doc;
}

// ---- parameters ----

TEST(OperationParams, DefaultsLieInTheirRanges) {
    EXPECT_EQ(TUnsharpParams{}.Clamped(), TUnsharpParams{});
    EXPECT_EQ(TSoftBlurParams{}.Clamped(), TSoftBlurParams{});
    // For the parameter sets with many fields only some defaults are checked, here one or more
    // from each group. A default that Clamped moved would change a photo before the user touched a
    // control.
    const TShadowHighlightParams sh = TShadowHighlightParams{}.Clamped();
    EXPECT_EQ(sh.Shadow.Amount, 0.5);
    EXPECT_EQ(sh.Highlight.Gamma, 1.11);
    EXPECT_EQ(sh.Highlight.Low, 55);
    EXPECT_EQ(TLevelsParams{}.Clamped().Gamma, 1.0);
    EXPECT_EQ(TColorBalanceParams{}.Clamped().TargetLevel, 128);
    EXPECT_EQ(TFaceWarpParams{}.Clamped().ScalePercent, 100);
    EXPECT_EQ(THueSaturationParams{}.Clamped(), THueSaturationParams{});
    EXPECT_EQ(TSepiaParams{}.Clamped(), TSepiaParams{});
    EXPECT_EQ(THighKeyParams{}.Clamped().Amount, 0.0);
    EXPECT_EQ(THueRangeParams{}.Clamped().HueWidth, THueRangeParams{}.HueWidth);
    EXPECT_EQ(THueRangeParams{}.Clamped().FuzzyWidth, THueRangeParams{}.FuzzyWidth);
}

TEST(OperationParams, DialogOperationsKeepStoredValuesInRange) {
    // Each finite value goes to the nearer end of its own range: 400 becomes 180, -300 becomes
    // -100 and 101 becomes 100.
    EXPECT_EQ((THueSaturationParams{400, -300, 101}.Clamped()), (THueSaturationParams{180, -100, 100}));
    EXPECT_EQ((TSepiaParams{-5, 250, -101}.Clamped()), (TSepiaParams{0, 100, -100}));
    THighKeyParams highKey;
    // Values that are not finite go back to the default, not to an end of the range: the infinite
    // gamma gives 1.0. A finite value that is too large, as the 9 below, stops at the maximum.
    highKey.Amount = kNaN;
    highKey.Levels.Gamma = kInf;
    const THighKeyParams k = highKey.Clamped();
    EXPECT_EQ(k.Amount, 0.0);
    EXPECT_EQ(k.Levels.Gamma, 1.0);
    highKey.Amount = 9;
    EXPECT_EQ(highKey.Clamped().Amount, THighKeyParams::MaxAmount);
    // Each field is mended by itself: the two NaN values and the infinity take their defaults,
    // while the finite -1 is only raised to 0.
    const THueRangeParams odd = THueRangeParams{kNaN, kInf, -1, kNaN}.Clamped();
    EXPECT_EQ(odd.Hue, THueRangeParams{}.Hue);
    EXPECT_EQ(odd.HueWidth, THueRangeParams{}.HueWidth);
    EXPECT_EQ(odd.FuzzyWidth, 0.0);
    EXPECT_EQ(odd.Strength, THueRangeParams{}.Strength);
    // Hue is an angle in turns, so it wraps round instead of stopping at an end: -0.25 is the same
    // hue as 0.75.
    EXPECT_EQ((THueRangeParams{-0.25, 0.1, 0.1, -0.5}.Clamped().Hue), 0.75);
    // A band of a whole turn keeps its widths: the edition's check decides.
    const THueRangeParams wide = THueRangeParams{0.5, 0.6, 0.3, -1, false}.Clamped();
    // The band covers 0.6 + 2 × 0.3 = 1.2 turns. Clamped must not shorten it, or the later check
    // on its width could never see it.
    EXPECT_EQ(wide.HueWidth, 0.6);
    EXPECT_EQ(wide.FuzzyWidth, 0.3);
    EXPECT_FALSE(wide.CheckRange);
}

TEST(OperationParams, FaceMatchOffsetsStayInTheirBytes) {
    // Grey to grey of another luma: the target recoloured to the face's luma is the face.
    EXPECT_EQ(FaceMatchOffsets({100, 100, 100}, {200, 200, 200}), (std::array<int8_t, 3>{0, 0, 0}));
    // The channels are in the order red, green, blue, so index 2 is blue.
    const auto warm = FaceMatchOffsets({200, 150, 120}, {231, 189, 173});
    EXPECT_GT(warm[2], warm[0]); // the target is bluer than the face for the same luma
    // Offsets past a signed byte are held at its ends instead of wrapping.
    EXPECT_EQ(FaceMatchOffsets({0, 255, 0}, {255, 0, 255})[1], -128);
}

// The target re-lit to the face's luma keeps its own chroma, so the offsets are the same
// shift of the target's three channels less the face.
TEST(OperationParams, FaceMatchOffsetsRelightTheTarget) {
    struct Case {
        const char* Name;
        std::array<uint8_t, 3> Face, Target;
        std::array<int8_t, 3> Offsets;
    };
    // In the second row the target less the face is 31, 39 and 53; relighting takes 38 from each
    // channel, which leaves -7, 1 and 15. In the third the differences are 151, 140 and 124, and
    // 141 comes off each.
    const Case cases[] = {
        {"same grey", {100, 100, 100}, {100, 100, 100}, {0, 0, 0}},
        {"light skin to a paler target", {200, 150, 120}, {231, 189, 173}, {-7, 1, 15}},
        {"dark skin to a light target", {90, 60, 50}, {241, 200, 174}, {10, -1, -17}},
        {"face already on target", {231, 189, 173}, {231, 189, 173}, {0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FaceMatchOffsets(c.Face, c.Target), c.Offsets) << c.Name;
}

TEST(OperationParams, ClampedBringsStoredValuesIntoRange) {
    // Run puts one stored value into one field, clamps the whole set and hands that field back as
    // a double, so fields of different types share one table. It is a plain function pointer, so
    // the lambdas in the table cannot capture anything.
    struct Case {
        const char* Name;
        double Stored, Expected;
        double (*Run)(double);
    };
    // NaN and infinity are tried on floating-point fields only, because converting them to int is
    // undefined in C++. An infinite unsharp amount gives 0.49 and not the limit of 5, so it is not
    // treated as a merely large number.
    const Case cases[] = {
        {"unsharp radius NaN", kNaN, 0.1,
         [](double V) {
             return TUnsharpParams{V, 1, 1}.Clamped().Radius;
         }},
        {"unsharp radius high", 100, 40,
         [](double V) {
             return TUnsharpParams{V, 1, 1}.Clamped().Radius;
         }},
        {"unsharp radius low", -1, 0.1,
         [](double V) {
             return TUnsharpParams{V, 1, 1}.Clamped().Radius;
         }},
        {"unsharp amount inf", kInf, 0.49,
         [](double V) {
             return TUnsharpParams{1, V, 1}.Clamped().Amount;
         }},
        {"unsharp amount high", 9, 5,
         [](double V) {
             return TUnsharpParams{1, V, 1}.Clamped().Amount;
         }},
        {"unsharp threshold", 999, 255,
         [](double V) {
             return double(TUnsharpParams{1, 1, int(V)}.Clamped().Threshold);
         }},
        {"soft radius", 0, 0.1, [](double V) { return TSoftBlurParams{V}.Clamped().Radius; }},
        {"soft opacity NaN", kNaN, 0.3,
         [](double V) {
             return TSoftBlurParams{10, V}.Clamped().Opacity;
         }},
        {"soft opacity high", 2, 1,
         [](double V) {
             return TSoftBlurParams{10, V}.Clamped().Opacity;
         }},
        {"soft softness", 0, 1,
         [](double V) {
             return double(TSoftBlurParams{10, 0.3, int(V)}.Clamped().Soft);
         }},
        {"soft brightness", 300, 100,
         [](double V) {
             return double(TSoftBlurParams{10, 0.3, 1, int(V)}.Clamped().Brightness);
         }},
        {"soft contrast", -300, -100,
         [](double V) {
             return double(TSoftBlurParams{10, 0.3, 1, 0, int(V)}.Clamped().Contrast);
         }},
        {"shadow amount", 3, 1,
         [](double V) {
             TShadowHighlightParams p;
             p.Shadow.Amount = V;
             return p.Clamped().Shadow.Amount;
         }},
        {"highlight gamma NaN", kNaN, 1.11,
         [](double V) {
             TShadowHighlightParams p;
             p.Highlight.Gamma = V;
             return p.Clamped().Highlight.Gamma;
         }},
        {"shadow radius", 900, 500,
         [](double V) {
             TShadowHighlightParams p;
             p.Shadow.Radius = V;
             return p.Clamped().Shadow.Radius;
         }},
        {"highlight tone", 300, 255,
         [](double V) {
             TShadowHighlightParams p;
             p.Highlight.High = int(V);
             return double(p.Clamped().Highlight.High);
         }},
        {"colour correction", -200, -100,
         [](double V) {
             TShadowHighlightParams p;
             p.ColourCorrect = int(V);
             return double(p.Clamped().ColourCorrect);
         }},
        {"levels gamma low", 0, 0.2,
         [](double V) {
             TLevelsParams p;
             p.Gamma = V;
             return p.Clamped().Gamma;
         }},
        {"levels gamma NaN", kNaN, 1,
         [](double V) {
             TLevelsParams p;
             p.Gamma = V;
             return p.Clamped().Gamma;
         }},
        {"balance shift", -128, -100,
         [](double V) {
             // The field is a signed byte, so -128 is the lowest value that can be stored at all,
             // and 127 in the next case the highest. Both lie outside the range of -100 to 100.
             TColorBalanceParams p;
             p.YellowBlue[3] = int8_t(V);
             return double(p.Clamped().YellowBlue[3]);
         }},
        {"balance contrast", 127, 100,
         [](double V) {
             TColorBalanceParams p;
             p.Contrast = int8_t(V);
             return double(p.Clamped().Contrast);
         }},
        {"warp scale low", 0, 1,
         [](double V) { return double(TFaceWarpParams{int(V)}.Clamped().ScalePercent); }},
        {"warp scale high", 250, 100,
         [](double V) { return double(TFaceWarpParams{int(V)}.Clamped().ScalePercent); }},
        {"warp origin", -3, 0,
         [](double V) {
             return double(TFaceWarpParams{50, int(V)}.Clamped().OriginX);
         }},
    };
    // The comparison is exact: a limit or a default has to come back as that very value, not as
    // something close to it.
    for (const Case& c : cases)
        EXPECT_EQ(c.Run(c.Stored), c.Expected) << c.Name;
}

// ---- preview against final ----

TEST(OperationModes, PreviewOverTheWholePhotoAtZoom100EqualsTheFinal) {
    // All settings here differ from their neutral values, since every operation must visibly
    // change the region for the comparison further down to mean anything.
    TColorBalanceParams balance;
    balance.CyanRed = {20, -10, 30, -15};
    balance.YellowBlue = {-30, 5, 0, 20};
    balance.Brightness = 6;
    balance.Contrast = -25;
    TLevelsParams levels;
    levels.Master = {10, 240, 5, 250};
    levels.Red = {0, 230, 0, 255};
    levels.Gamma = 1.3;
    const TUnsharpParams unsharp{2.5, 1.2, 1};
    THighKeyParams highKey;
    highKey.Levels.Master = {10, 230, 0, 255};
    highKey.Levels.Gamma = 0.7;
    highKey.Amount = 0.35;
    highKey.Tint = {128, 255, 128};
    // This band spans 0.1 + 2 × 0.1 = 0.3 of a turn, well below the whole turn that can be
    // refused.
    const THueRangeParams hueRange{0.05, 0.1, 0.1, -0.8};
    // The entries are std::function because some of the lambdas capture the settings above by
    // reference. Each one serves both modes, so preview and final cannot drift apart in their
    // parameters.
    const std::pair<const char*, std::function<void(TMyFilter&, const TApplyMode&)>> operations[] = {
        {"hue/saturation",
         [](TMyFilter& D, const TApplyMode& M) {
             Apply(D, THueSaturationParams{40, -30, 10}, M);
         }},
        {"sepia",
         [](TMyFilter& D, const TApplyMode& M) {
             Apply(D, TSepiaParams{30, 25, 10}, M);
         }},
        {"high key", [&](TMyFilter& D, const TApplyMode& M) { Apply(D, highKey, M); }},
        {"hue range", [&](TMyFilter& D, const TApplyMode& M) { Apply(D, hueRange, M); }},
        {"levels", [&](TMyFilter& D, const TApplyMode& M) { Apply(D, levels, M); }},
        {"colour balance and contrast", [&](TMyFilter& D, const TApplyMode& M) { Apply(D, balance, M); }},
        {"unsharp in one go", [&](TMyFilter& D, const TApplyMode& M) { Apply(D, unsharp, M); }},
        {"unsharp through the blur work layer",
         [&](TMyFilter& D, const TApplyMode& M) {
             // Only the preview gets the work layer. The final runs without one, so this entry
             // compares the kept-blur path with the direct one. A failed ASSERT_TRUE leaves just
             // this lambda; the region then stays unchanged and the checksum test below reports it
             // too.
             if (M.Preview) {
                 ASSERT_TRUE(D.CreateBlurWorkLayer());
             }
             Apply(D, unsharp, M);
         }},
    };
    for (const auto& [name, run] : operations) {
        SCOPED_TRACE(name);
        // Both documents are made anew for each operation, so no result or cache of an earlier one
        // can leak in.
        auto preview = PortraitWithRegion();
        const uint64_t before = LayerChecksum(*preview->FRegion);
        // Scale 1 keeps radii at their full-size values, and the region has the size of the photo,
        // so the two results can be compared pixel by pixel.
        run(*preview, TApplyMode::PreviewAt(1));
        // Without this check the test would also pass if preview and final both did nothing.
        EXPECT_NE(LayerChecksum(*preview->FRegion), before);
        auto final = test::PortraitDocument();
        // No history event is prepared here: these operations write the photo without one, unlike
        // dust removal, whose final then changes nothing.
        run(*final, TApplyMode::Final());
        EXPECT_EQ(0, MaxDifference(*preview->FRegion, *final->FTarget));
    }
}

TEST(OperationModes, EveryPreviewStartsFromTheBackup) {
    auto doc = PortraitWithRegion();
    // The soft blur's proxy is made and saved once, before its first preview. The second preview
    // runs on the same proxy, so the test also shows that a preview does not spoil it for the
    // next.
    doc->CreateSoftBlurProxy();
    doc->SaveSoftBlurProxy();
    const TSoftBlurParams soft{6, 0.8, 1, 10, 20};
    Apply(*doc, soft, TApplyMode::PreviewAt(1.5));
    // Were the second preview laid over the first, the blur and the brightness would add up and
    // the checksum would differ.
    const uint64_t once = LayerChecksum(*doc->FRegion);
    Apply(*doc, soft, TApplyMode::PreviewAt(1.5));
    EXPECT_EQ(LayerChecksum(*doc->FRegion), once);
    TLevelsParams levels;
    levels.Master = {40, 200, 0, 255};
    Apply(*doc, levels, TApplyMode::PreviewAt(1.5));
    // Identity levels after a strong preview show the region as it was.
    Apply(*doc, TLevelsParams{}, TApplyMode::PreviewAt(1.5));
    // The reference is the region of a second document, which works because PortraitDocument gives
    // the same pixels on every call.
    EXPECT_EQ(LayerChecksum(*doc->FRegion), LayerChecksum(*PortraitWithRegion()->FRegion));
}

// Levels previews read the backup in place of putting the region back first; under a
// selection (whose outside keeps the region's pixels) the region is put back. Either way a
// preview after a strong one shows the levels applied in place to the region as it was.
TEST(OperationModes, ALevelsPreviewAfterAnotherShowsWhatAFirstOneShows) {
    // The three sets cover levels shared by all channels, levels with one channel of its own, and
    // no change at all. Identity matters most: a shortcut that skipped the work would leave the
    // strong preview on screen.
    TLevelsParams strong, master, channels, identity;
    strong.Master = {60, 180, 20, 230};
    strong.Gamma = 0.5;
    master.Master = {10, 240, 5, 250};
    master.Gamma = 1.3;
    channels = master;
    channels.Blue = {0, 220, 10, 255};
    for (const auto& [selection, levels, name] :
         {std::tuple{false, master, "master levels, the whole region"},
          std::tuple{false, channels, "master and blue levels, the whole region"},
          std::tuple{false, identity, "identity levels, the whole region"},
          std::tuple{true, master, "master levels under a selection"}}) {
        SCOPED_TRACE(name);
        // Both documents must be set up alike, down to the selection, since only the strong
        // preview may set them apart.
        const auto prepared = [selection] {
            auto doc = PortraitWithRegion();
            if (selection) {
                TDABSelect& s = *doc->FRegionSelection;
                // The mask is emptied first, so that nothing outside the ellipse stays selected,
                // and the flag is set last, once the mask is complete.
                s.Mask.Clear();
                s.Mask.FillEllipse(s.W / 2, s.H / 2, s.W / 3, s.H / 4, 200);
                s.SetHasSelection(true);
            }
            return doc;
        };
        auto first = prepared(), second = prepared();
        // This overload works on a layer directly and has no preview step, so it serves as the
        // reference for what the levels alone should give.
        Apply(*first->FRegion, levels, selection); // the region in place, as the backup left it
        // The strong levels push the region far from the backup. If the next preview read the
        // region in place of the backup, or failed to put back what lies outside the selection,
        // the checksums would differ.
        Apply(*second, strong, TApplyMode::PreviewAt(1));
        Apply(*second, levels, TApplyMode::PreviewAt(1));
        EXPECT_EQ(LayerChecksum(*second->FRegion), LayerChecksum(*first->FRegion));
    }
}

// A band of 0.6 with shoulders of 0.3 spans a whole turn: the face-warping edition refuses
// it with its message and leaves the photo; the retouching edition desaturates with it.
TEST(OperationModes, AWholeTurnOfHuesIsTheEditionsCall) {
    // Running through the whole edition table holds a newly added edition to one of the two
    // behaviours as well.
    for (const TEditionTraits& Edition : kEditions) {
        auto doc = test::PortraitDocument();
        const uint64_t target = LayerChecksum(*doc->FTarget);
        // The total is 0.6 + 2 × 0.3 = 1.2 turns, above the limit of 1 named in the message. The
        // strength of -1 takes out colour, so a band that is accepted must change the photo.
        THueRangeParams band{0.5, 0.6, 0.3, -1};
        band.CheckRange = Edition.ChecksHueRange;
        // The same trait sets the flag in the parameters and picks the expected outcome, so the
        // operation itself needs no knowledge of editions.
        if (Edition.ChecksHueRange) {
            try {
                // Apply has to throw here; going on to the next line is the failure. An exception
                // of another type is not caught below and fails the test as well.
                Apply(*doc, band, TApplyMode::Final());
                ADD_FAILURE() << Edition.EditorProgram << " took a band of a whole turn";
            } catch (const std::invalid_argument& Error) {
                // The text is compared character by character, so any rewording of the message has
                // to be made here too.
                EXPECT_STREQ(Error.what(), "range of hue is too large, (Huewidth+2*fuzzyWidth must less than 1");
            }
            // A refusal may not leave a half-changed photo behind.
            EXPECT_EQ(LayerChecksum(*doc->FTarget), target);
        } else {
            Apply(*doc, band, TApplyMode::Final());
            EXPECT_NE(LayerChecksum(*doc->FTarget), target) << Edition.EditorProgram;
        }
    }
}

TEST(OperationModes, NoRegionMeansNoPreviewAndNothingChanges) {
    // This document has no CreateRegion call, so there is nothing to preview on. Each operation
    // must then return quietly: falling through to the photo would change it without a history
    // step.
    auto doc = test::PortraitDocument();
    const uint64_t target = LayerChecksum(*doc->FTarget);
    Apply(*doc, TUnsharpParams{}, TApplyMode::PreviewAt(1));
    Apply(*doc, TSoftBlurParams{}, TApplyMode::PreviewAt(1));
    Apply(*doc, TShadowHighlightParams{}, TApplyMode::PreviewAt(1));
    Apply(*doc, TLevelsParams{}, TApplyMode::PreviewAt(1));
    Apply(*doc, TColorBalanceParams{}, TApplyMode::PreviewAt(1));
    // The hue shift is set to 50 so that this call would show in the checksum if it reached the
    // photo.
    Apply(*doc, THueSaturationParams{50, 0, 0}, TApplyMode::PreviewAt(1));
    Apply(*doc, TSepiaParams{}, TApplyMode::PreviewAt(1));
    Apply(*doc, THighKeyParams{}, TApplyMode::PreviewAt(1));
    Apply(*doc, THueRangeParams{}, TApplyMode::PreviewAt(1));
    EXPECT_EQ(LayerChecksum(*doc->FTarget), target);
    // The history rectangle is checked as well as the pixels, because a preview that marked an
    // area as changed would affect a later history step.
    EXPECT_TRUE(RectIsEmpty(doc->FHistoryRect));
}

// ---- cached previews against fresh ones ----

// Each step changes some of the parameters; while the tone points stay, the cached preview
// shows exactly what a preview on freshly made work layers shows. A highlight pass kept
// from before a shadow change is not reused once the highlight comes back.
TEST(ShadowHighlightPreview, CachedStagesShowWhatAFreshPreviewShows) {
    // Each row holds the complete settings, not just the difference from the row before. Change
    // only names the step in a failure message.
    struct Step {
        const char* Change;
        double Shadow, Highlight, ShadowRadius, HighlightRadius, Scale;
        int Colour;
    };
    // The order of the rows matters, as each one meets what the earlier ones left in the cache.
    // The highlight is switched off while the shadow goes from 0.6 to 0.7; when it returns, a pass
    // kept from the time of 0.6 would show the wrong shadow underneath.
    const Step steps[] = {
        {"start", 0.5, 0.4, 20, 20, 1, 0},
        {"shadow amount", 0.8, 0.4, 20, 20, 1, 0},
        {"highlight amount", 0.8, 0.1, 20, 20, 1, 0},
        {"highlight radius", 0.8, 0.1, 20, 35, 1, 0},
        {"shadow off, highlight kept", 0, 0.1, 20, 35, 1, 0},
        {"shadow back", 0.6, 0.1, 20, 35, 1, 0},
        {"highlight off while the shadow changes", 0.7, 0, 20, 35, 1, 0},
        {"highlight back", 0.7, 0.4, 20, 35, 1, 0},
        {"colour correction", 0.7, 0.4, 20, 35, 1, -40},
        {"zoom", 0.7, 0.4, 20, 35, 0.5, -40},
        {"shadow radius", 0.7, 0.4, 50, 35, 0.5, -40},
    };
    auto cached = PortraitWithRegion();
    // The layers are made once, before the loop, so that what they keep is carried from step to
    // step. Making them inside the loop would leave no cache to test.
    ASSERT_TRUE(cached->CreateShadowHighlightLayers());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Change);
        TShadowHighlightParams p;
        p.ColourCorrect = s.Colour;
        // Only the first and third values change between steps. The tone points stay fixed,
        // because new ones take a quicker route that is not exact, and the comparison below allows
        // no difference.
        p.Shadow = {s.Shadow, 0.2, s.ShadowRadius, 20, 110, 110, 200};
        p.Highlight = {s.Highlight, 1.11, s.HighlightRadius, 55, 140, 140, 225};
        Apply(*cached, p, TApplyMode::PreviewAt(s.Scale));
        // The reference starts with new work layers, so everything in it is computed from the
        // current settings alone.
        auto fresh = PortraitWithRegion();
        ASSERT_TRUE(fresh->CreateShadowHighlightLayers());
        Apply(*fresh, p, TApplyMode::PreviewAt(s.Scale));
        EXPECT_EQ(0, MaxDifference(*cached->FRegion, *fresh->FRegion));
    }
}

// New tone points re-mix the kept overlays by the kept luminance (cheap, and close to a
// fresh pass); a new radius afterwards makes the pass anew.
TEST(ShadowHighlightPreview, NewTonePointsReMixTheKeptPass) {
    TShadowHighlightParams p;
    p.Shadow = {0.8, 0.2, 20, 0, 110, 110, 200};
    p.Highlight = {0.4, 1.11, 20, 55, 140, 140, 255};
    auto cached = PortraitWithRegion();
    ASSERT_TRUE(cached->CreateShadowHighlightLayers());
    Apply(*cached, p, TApplyMode::PreviewAt(1));
    // One tone point changes on each side, with the radii and amounts left alone, so the kept
    // passes can be mixed again instead of being made anew.
    p.Shadow.Low = 30;
    p.Highlight.High = 220;
    Apply(*cached, p, TApplyMode::PreviewAt(1));
    // The lambda captures p by reference and so uses its values at the time of the call: radius 20
    // in the first comparison, 30 in the second. It returns a document, which rules out
    // ASSERT_TRUE, as that needs a function returning void.
    const auto fresh = [&] {
        auto doc = PortraitWithRegion();
        EXPECT_TRUE(doc->CreateShadowHighlightLayers());
        Apply(*doc, p, TApplyMode::PreviewAt(1));
        return doc;
    };
    // Mixing again is an approximation, so a difference of up to 8 levels per pixel is accepted
    // here.
    EXPECT_LE(MaxDifference(*cached->FRegion, *fresh()->FRegion), 8);
    p.Shadow.Radius = p.Highlight.Radius = 30;
    Apply(*cached, p, TApplyMode::PreviewAt(1));
    // The new radius forces both passes to be made again, and no trace of the approximation may
    // remain: the result must be exact.
    EXPECT_EQ(0, MaxDifference(*cached->FRegion, *fresh()->FRegion));
}

// The kept blur depends on radius and zoom but not on the amount, which only weighs the difference
// between photo and blur.
TEST(UnsharpPreview, TheKeptBlurIsMadeAgainWhenRadiusOrZoomChange) {
    struct Step {
        double Radius, Amount, Scale;
    };
    auto cached = PortraitWithRegion();
    ASSERT_TRUE(cached->CreateBlurWorkLayer());
    // The steps change one thing at a time: the amount alone, then the radius from 2 to 4, the
    // zoom from 1 to 2, and the amount again. A blur wrongly kept over the third or fourth step
    // would show up as a difference.
    for (const Step s : {Step{2, 1, 1}, Step{2, 0.4, 1}, Step{4, 0.4, 1}, Step{4, 0.4, 2}, Step{4, 2, 2}}) {
        SCOPED_TRACE(testing::Message() << s.Radius << " " << s.Amount << " " << s.Scale);
        Apply(*cached, TUnsharpParams{s.Radius, s.Amount, 1}, TApplyMode::PreviewAt(s.Scale));
        auto fresh = PortraitWithRegion();
        ASSERT_TRUE(fresh->CreateBlurWorkLayer());
        Apply(*fresh, TUnsharpParams{s.Radius, s.Amount, 1}, TApplyMode::PreviewAt(s.Scale));
        // Exact equality is required in the steps that reuse the blur too, so reuse may save time
        // but not alter a pixel.
        EXPECT_EQ(0, MaxDifference(*cached->FRegion, *fresh->FRegion));
    }
}

// ---- plain references ----

// With no shifts the colour balance is the contrast as plain levels of every channel.
TEST(ColorBalance, ContrastIsPlainLevels) {
    for (const int contrast : {40, -30}) {
        SCOPED_TRACE(contrast);
        auto doc = test::PortraitDocument();
        // Apply changes the photo in place, so the original pixels have to be copied first to work
        // out what is expected.
        const auto before = CopyLayer(*doc->FTarget);
        TColorBalanceParams p;
        p.Contrast = int8_t(contrast);
        Apply(*doc, p, TApplyMode::Final());
        const int c = std::abs(contrast);
        // Positive contrast stretches the middle: at 40, values below 40 give 0, those from 215 up
        // give 255, and 100 becomes 60 / 175 × 255 = 87.4, so 87. Negative contrast squeezes the
        // whole range: at -30 it ends up in 30..225, and 100 becomes 100 / 255 × 195 + 30 = 106.5,
        // just under the half, so 106.
        const auto expected = [&](int v) {
            if (contrast > 0) {
                // The two ends are dealt with first, since the formula below would give negative
                // values or values above 255 for them.
                if (v < c) return 0;
                if (v >= 255 - c) return 255;
                return int(std::nearbyint(double(v - c) / (255 - 2 * c) * 255));
            }
            if (v >= 255) return 255 - c;
            return int(std::nearbyint(v / 255.0 * (255 - 2 * c) + c));
        };
        // Differing pixels are counted, so a broken formula gives one failure per contrast and not
        // one for every pixel.
        int wrong = 0;
        // Pointers to members let one loop read the same channel from both layers.
        for (const auto plane : {&TDABLayer::R, &TDABLayer::G, &TDABLayer::B})
            for (int x = 0; x < before->W; ++x)
                for (int y = 0; y < before->H; ++y)
                    wrong +=
                        ((*doc->FTarget).*plane).Column(x)[y] != expected(((*before).*plane).Column(x)[y]);
        EXPECT_EQ(wrong, 0);
    }
}

// ---- face warp ----

// A push stroke across the middle of a W × H field, without a slim seam.
std::unique_ptr<TDABWVector> PushField(int W, int H, TDABSelect& Limit) {
    // The field is given the address of Limit, so the caller has to keep that selection alive for
    // as long as the field is used.
    auto field = std::make_unique<TDABWVector>(W, H);
    field->AttachSelection(&Limit);
    field->SetOpacity(255);
    field->SetBrushRadius(8);
    // Ten dabs run from x = 20 to x = 47. Each pushes 3 pixels to the right and starts where the
    // one before it ended, the first at 17, so together they make one unbroken horizontal stroke.
    for (int x = 20; x < 50; x += 3)
        field->WarpDab(x - 3, H / 2, x, H / 2, 0);
    return field;
}

TEST(FaceWarp, APreviewOfTheWholeCopyAtFullScaleEqualsTheFinal) {
    auto doc = test::PortraitDocument();
    // The selection is cleared so that it does not limit the warp to a part of the photo.
    TDABSelect all(doc->GetWidth(), doc->GetHeight(), false);
    all.Deselect();
    const auto field = PushField(doc->GetWidth(), doc->GetHeight(), all);
    const TRect whole{0, 0, doc->GetWidth(), doc->GetHeight()};
    const TFaceWarpParams params; // 100 %, origin (0, 0), bilinear

    // The preview works on a copy, which leaves the photo untouched as the starting point for the
    // final further down.
    TDABLayer copy(doc->GetWidth(), doc->GetHeight());
    copy.CopyOverlap(*doc->FTarget);
    copy.AttachSelection(&all);
    // The warp reads from this second copy while it writes to the first. Reading and writing the
    // same layer would pick up pixels that have already been moved.
    const auto unwarped = CopyLayer(copy);
    Apply(*doc, {*field, whole, &copy, unwarped.get()}, params, TApplyMode::PreviewAt(1));
    // A stroke that moved nothing would make the last comparison pass without testing anything.
    EXPECT_NE(0, MaxDifference(copy, *unwarped));

    // The final needs a history step to write into, so the event is prepared before it.
    doc->PrepareHistoryEvent(osOutput);
    // The photo's own selection is switched off as well, to match the preview, where nothing was
    // limited. A selection left on would hold back part of the final.
    doc->FSelection->SetHasSelection(false);
    // Here only the field and the rectangle are passed, without layers, because the final takes
    // its pixels from the document itself.
    Apply(*doc, {*field, whole}, params, TApplyMode::Final());
    EXPECT_EQ(0, MaxDifference(copy, *doc->FTarget));
}

TEST(FaceWarp, AFinalWithoutAHistoryStepIsRefused) {
    // One flat plane is enough for all three channels, because the call must be refused before any
    // pixel matters.
    const std::vector<uint8_t> grey(40 * 30, 120);
    auto doc = TMyFilter::CreateWithoutHistory(grey.data(), grey.data(), grey.data(), 40, 30);
    TDABWVector field(40, 30);
    // The face warp reports a missing history step by throwing, whereas dust removal without a
    // prepared event returns and leaves the photo alone. Callers of this final therefore have to
    // be ready for a TDocumentError.
    EXPECT_THROW(Apply(*doc, {field, {0, 0, 40, 30}}, TFaceWarpParams{}, TApplyMode::Final()),
                 TDocumentError);
}

} // namespace
} // namespace tessel
