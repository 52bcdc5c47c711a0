// Adjustments, automatic corrections and the filters with previews of the document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "DocumentFixture.h"
#include "engine/core.h"
#include "engine/op_blur.h"
#include "engine/op_color.h"
#include "engine/op_repair.h"
#include "engine/op_sharpen.h"
#include "engine/op_tone.h"
#include "platform/Random.h"

namespace tessel {
namespace {

using test::LayerChecksum;
using test::MaxDifference;

// A W × H document whose pixel (x, y) has the colour Colour(x, y) (red, green, blue).
std::unique_ptr<TMyFilter> MakeDocument(int W, int H,
                                        const std::function<std::array<int, 3>(int, int)>& Colour) {
    // The planes are row-major, with pixel (x, y) at y * W + x; size_t keeps the product from
    // being computed in int. Colour must return values from 0 to 255, since the narrowing to
    // uint8_t wraps others: 256 would be stored as 0.
    std::vector<uint8_t> r(size_t(W) * H), g(r.size()), b(r.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const auto c = Colour(x, y);
            const size_t i = size_t(y) * W + x;
            r[i] = uint8_t(c[0]), g[i] = uint8_t(c[1]), b[i] = uint8_t(c[2]);
        }
    return TMyFilter::CreateFromPlanes(r.data(), g.data(), b.data(), W, H, nullptr);
}

// Grey throughout: the three channels are equal, so there is neither a tonal range to stretch nor
// a cast to remove.
std::unique_ptr<TMyFilter> FlatDocument(int W, int H, int Value) {
    return MakeDocument(W, H, [&](int, int) { return std::array<int, 3>{Value, Value, Value}; });
}

// A document whose whole view at zoom 100 is the preview region, backed up.
void OpenWholeRegion(TMyFilter& Doc) {
    // At zoom 100 a region pixel stands for one document pixel, which is what lets the tests
    // compare FRegion with a full layer. The size checks guard that. A failing ASSERT returns from
    // this helper alone, so the calling test still runs on.
    Doc.CreateRegion(100, {0, 0}, {0, 0, Doc.GetWidth(), Doc.GetHeight()});
    ASSERT_TRUE(Doc.FRegion);
    ASSERT_EQ(Doc.FRegion->W, Doc.GetWidth());
    ASSERT_EQ(Doc.FRegion->H, Doc.GetHeight());
    // The backup is taken before an adjustment runs, so a later RestoreBackup brings the region
    // back to the unadjusted pixels.
    Doc.BeginBackup(osPreview);
}

TEST(AutoCorrections, ImagesWithoutToneRangeStayUnchangedAndUnmarked) {
    // Only black and white: no level between 1 and 254 to stretch.
    auto blackWhite = MakeDocument(40, 30, [](int x, int) {
        // Columns alternate between 0 and 255, so the image has full contrast and still nothing to
        // stretch.
        const int v = x % 2 ? 255 : 0;
        return std::array<int, 3>{v, v, v};
    });
    const uint64_t before = LayerChecksum(*blackWhite->FTarget);
    blackWhite->AutoLevel();
    EXPECT_EQ(LayerChecksum(*blackWhite->FTarget), before);
    EXPECT_TRUE(RectIsEmpty(blackWhite->FHistoryRect));

    // Both clipping modes must cope with a histogram that has one occupied level, here 128. Each
    // pass gets a fresh document so that the first cannot hide a change made by the second.
    for (bool autoClip : {true, false}) {
        auto flat = FlatDocument(64, 48, 128);
        const uint64_t flatBefore = LayerChecksum(*flat->FTarget);
        flat->AutoColor(autoClip, true, 0.5, 0.5);
        flat->AutoBalance(osOutput, 5, 5);
        EXPECT_EQ(LayerChecksum(*flat->FTarget), flatBefore) << "AutoClip " << autoClip;
    }
}

TEST(AutoCorrections, AutoLevelStretchesEachChannel) {
    // The ramps cover 60 to 159, 40 to 139 and 80 to 179. Stretching them together over 40 to 179
    // would leave red at about 37 in column 0, so the limits below hold only if each channel gets
    // its own end points.
    auto doc = MakeDocument(100, 20, [](int x, int) { return std::array<int, 3>{60 + x, 40 + x, 80 + x}; });
    doc->AutoLevel();
    for (const TChannel* plane : {&doc->FTarget->R, &doc->FTarget->G, &doc->FTarget->B}) {
        EXPECT_LE(plane->Column(0)[0], 3);
        EXPECT_GE(plane->Column(99)[0], 252);
    }
    // The right and bottom edges of the rectangle are exclusive: {0, 0, 100, 20} covers the whole
    // 100 × 20 image.
    EXPECT_EQ(doc->FHistoryRect, (TRect{0, 0, 100, 20}));
}

TEST(AutoCorrections, AutoColorRemovesAColourCastAndSurvivesVeryWidePhotos) {
    // A blue-tinted grey ramp: the white and black points take the tint out.
    auto doc = MakeDocument(200, 150, [](int x, int y) {
        // x + y is at most 348, so v runs from 30 to 218 and blue reaches 230: the min never cuts
        // in and the tint is 12 levels everywhere. At the tested pixel (100, 75), v is 125 and
        // blue is 137, so at least half of the tint has to go.
        const int v = 30 + (x + y) * 190 / 350;
        return std::array<int, 3>{v, v, std::min(v + 12, 255)};
    });
    doc->AutoColor(true, false, 0.5, 0.5);
    const int x = 100, y = 75;
    EXPECT_LE(std::abs(doc->FTarget->B.Column(x)[y] - doc->FTarget->R.Column(x)[y]), 6);

    // 5000 × 2: the 500-pixel sample keeps at least one row.
    auto wide = MakeDocument(5000, 2, [](int x, int) { return std::array<int, 3>{x % 256, 100, 50}; });
    // No pixel is checked here, the two calls just have to finish. Going from 5000 columns to 500
    // divides by ten, and 2 rows divided by ten is 0 in whole numbers.
    wide->AutoColor(true, true, 0.5, 0.5);
    wide->AutoBalance(osOutput, 5, 5);
}

TEST(AutoCorrections, AutoBalanceBrightensADarkPhoto) {
    auto doc = MakeDocument(160, 120, [](int x, int y) {
        // The values stay between 10 and 79. At (80, 60) the sum is 740, which leaves 40 after the
        // modulo, so green starts at 50 there. Red lies 10 higher, a slight cast.
        const int v = 10 + (x * 7 + y * 3) % 70;
        return std::array<int, 3>{v + 10, v, v};
    });
    const int before = doc->FTarget->G.Column(80)[60];
    doc->AutoBalance(osOutput, 5, 5);
    EXPECT_GT(doc->FTarget->G.Column(80)[60], before);
}

TEST(Adjustments, DesaturateRefusesOtherLayers) {
    auto doc = FlatDocument(8, 8, 90);
    // A plain try block is used because the message matters as well as the type. FAIL leaves the
    // test body when nothing is thrown; an exception of another type passes the handler and is
    // reported by the test framework.
    try {
        doc->Desaturate(osOrig);
        FAIL() << "no exception";
    } catch (const TDocumentError& e) {
        EXPECT_STREQ(e.what(), "Desaturate: Unsupported Layer");
    }
}

TEST(Adjustments, LevelsOnTheRegionLeaveTheTargetAndMarkNothing) {
    auto doc = MakeDocument(50, 40, [](int x, int y) { return std::array<int, 3>{x * 4, y * 5, 100}; });
    OpenWholeRegion(*doc);
    const uint64_t target = LayerChecksum(*doc->FTarget), region = LayerChecksum(*doc->FRegion);
    TLevelsParams levels;
    levels.Master = {20, 230, 0, 255};
    // The preview must write to the region alone, so the target keeps its checksum and no area is
    // marked for the history.
    Apply(*doc, levels, TApplyMode::PreviewAt(1));
    EXPECT_EQ(LayerChecksum(*doc->FTarget), target);
    EXPECT_NE(LayerChecksum(*doc->FRegion), region);
    EXPECT_TRUE(RectIsEmpty(doc->FHistoryRect));
    // The region is not restored first: it has had the levels once, and the target, untouched so
    // far, now gets them once too. The two can therefore be compared pixel by pixel.
    Apply(*doc, levels, TApplyMode::Final());
    EXPECT_EQ(MaxDifference(*doc->FTarget, *doc->FRegion), 0);
}

TEST(Adjustments, PreviewsAtZoom100EqualTheResultOnTheTarget) {
    // The high key entry below captures these by reference, so they have to outlive the table.
    const TDABLayer::TLevelPoints identity, master{10, 240, 5, 250}, red{0, 230, 0, 255};
    // Each entry runs one operation with fixed parameters on the layer kind it is given, so that
    // the preview and the full run differ in nothing but the layer.
    const std::pair<const char*, std::function<void(TMyFilter&, int)>> operations[] = {
        {"colour balance",
         [](TMyFilter& D, int Kind) {
             TColorBalanceParams p;
             p.CyanRed = {20, -10, 30, -15};
             p.MagentaGreen = {0, 25, -20, 10};
             p.YellowBlue = {-30, 5, 0, 20};
             p.FaceOffset = {6, -3, 2};
             p.TargetLevel = 150;
             p.Brightness = 4;
             p.PreserveLuminosity = true;
             // Apply takes a mode instead of a layer kind, so the kind is translated here; the
             // other entries pass it straight on.
             Apply(D, p, Kind == osPreview ? TApplyMode::PreviewAt(1) : TApplyMode::Final());
         }},
        {"hue/saturation", [](TMyFilter& D, int Kind) { D.AdjustHueSaturation(40, 30, -10, Kind); }},
        {"sepia", [](TMyFilter& D, int Kind) { D.Sepia(35, 40, 5, Kind); }},
        {"high key",
         [&](TMyFilter& D, int Kind) {
             D.HighKey(250, 245, 235, 0.4, master, red, identity, identity, 1.2, Kind);
         }},
        {"automatic balance", [](TMyFilter& D, int Kind) { D.AutoBalance(Kind, 5, 5); }},
    };
    for (const auto& [name, run] : operations) {
        SCOPED_TRACE(name);
        auto preview = test::PortraitDocument();
        OpenWholeRegion(*preview);
        const uint64_t region = LayerChecksum(*preview->FRegion);
        run(*preview, osPreview);
        // Without this check an operation that does nothing would pass the comparison below.
        EXPECT_NE(LayerChecksum(*preview->FRegion), region);
        auto full = test::PortraitDocument();
        // Final() works on the current target while other entries name osOutput. The comparison
        // reads FOutput, so both have to mean the same layer.
        ASSERT_EQ(full->FTarget, full->FOutput.get());
        run(*full, osOutput);
        EXPECT_EQ(MaxDifference(*preview->FRegion, *full->FOutput), 0);
    }
}

// ---- filters ----

// A pattern mirrored left to right and top to bottom.
std::unique_ptr<TMyFilter> MirroredPattern(int W, int H) {
    return MakeDocument(W, H, [=](int x, int y) {
        // mx and my are distances to the nearer edge. With W = 200, columns 0 and 199 both give 0
        // and columns 99 and 100 both give 99, which makes the pattern symmetric.
        const int mx = std::min(x, W - 1 - x), my = std::min(y, H - 1 - y);
        // Cells 7 pixels wide and 5 high alternate between 20 and 230, giving the blur strong
        // edges right up to the borders.
        const int v = (mx / 7 + my / 5) % 2 ? 230 : 20;
        return std::array<int, 3>{v, 255 - v, (mx * 3) % 256};
    });
}

TEST(SoftFocus, BlursTheLastColumnAndRowLikeTheFirst) {
    auto doc = MirroredPattern(200, 120);
    Apply(*doc, TSoftBlurParams{30, 1.0, 100, 0, 0}, TApplyMode::Final());
    const TDABLayer& t = *doc->FTarget;
    int worst = 0;
    // Each pixel is compared with its partner across both axes, such as column 0 with column 199.
    // Green stands for the others; it holds 25 or 235 before the blur.
    for (int x = 0; x < t.W; ++x)
        for (int y = 0; y < t.H; ++y)
            worst = std::max({worst, std::abs(t.G.Column(x)[y] - t.G.Column(t.W - 1 - x)[y]),
                              std::abs(t.G.Column(x)[y] - t.G.Column(x)[t.H - 1 - y])});
    // The 10 % copy's boxes are centred on source positions 0, 10, 20, ... (as its
    // enlargement reads them), so the far edge meets its boxes at another phase than the
    // near one: a mirrored pattern comes back mirrored to within a few levels.
    EXPECT_LE(worst, 4);
}

TEST(SoftFocus, ProxyScaleAndPreviewZoom) {
    auto big = FlatDocument(500, 400, 100);
    OpenWholeRegion(*big);
    big->CreateSoftBlurProxy();
    ASSERT_TRUE(big->FSoftBlurProxy);
    // 0.707 is about the square root of one half: 500 × 400 has 200,000 pixels and the proxy about
    // 100,000. The sides round to the nearest pixel, 353.6 to 354 and 282.8 to 283.
    EXPECT_NEAR(big->FSoftBlurScale, 0.707, 0.001);
    EXPECT_EQ(big->FSoftBlurProxy->W, 354);
    EXPECT_EQ(big->FSoftBlurProxy->H, 283);

    // A 200 × 200 region is not reduced, and the zoom still scales the radius.
    auto doc = MirroredPattern(200, 200);
    OpenWholeRegion(*doc);
    doc->CreateSoftBlurProxy();
    // The saved copy is what each preview below starts from, so it is taken before the first blur
    // runs.
    doc->SaveSoftBlurProxy();
    EXPECT_EQ(doc->FSoftBlurProxy->W, 200);
    // Both the proxy and the region are put back before each run. Otherwise the blurs would add
    // up, and two previews could differ for that reason instead of their scale.
    const auto preview = [&](double Scale) {
        doc->RestoreSoftBlurProxy();
        doc->RestoreBackup();
        Apply(*doc, TSoftBlurParams{2, 1.0, 100, 0, 0}, TApplyMode::PreviewAt(Scale));
        return LayerChecksum(*doc->FRegion);
    };
    EXPECT_NE(preview(1.0), preview(3.0));
    // Repeating the same scale shows that the restores leave no trace of earlier runs. It also
    // makes the order in which the arguments are evaluated irrelevant.
    EXPECT_EQ(preview(1.0), preview(1.0));
}

TEST(Unsharp, PreviewsEqualTheFullResultAtZoom100) {
    auto doc = test::PortraitDocument();
    OpenWholeRegion(*doc);
    ASSERT_TRUE(doc->CreateBlurWorkLayer());
    // The radius and the last parameter stay fixed, so the amount is all that varies between
    // calls.
    const auto full = [&](double Amount) {
        doc->RestoreBackup();
        Apply(*doc, TUnsharpParams{3, Amount, 1}, TApplyMode::PreviewAt(1));
        return LayerChecksum(*doc->FRegion);
    };
    // The initialisers run from left to right: strong comes from the first preview after the work
    // layer was created, and weak follows with just the amount changed.
    const uint64_t strong = full(1.5), weak = full(0.5);
    // Only the amount changed: the kept blur gives the same pixels as a fresh one.
    doc->RestoreBackup();
    // Going to 0.5 and then back to 1.5 has to reproduce strong exactly, although strong was
    // computed with no earlier preview behind it.
    Apply(*doc, TUnsharpParams{3, 0.5, 1}, TApplyMode::PreviewAt(1));
    doc->RestoreBackup();
    Apply(*doc, TUnsharpParams{3, 1.5, 1}, TApplyMode::PreviewAt(1));
    EXPECT_EQ(LayerChecksum(*doc->FRegion), strong);
    EXPECT_NE(strong, weak);

    // The target has not been touched by the previews, so this is its first and only sharpening,
    // to be matched by the region's last preview.
    Apply(*doc, TUnsharpParams{3, 1.5, 1}, TApplyMode::Final());
    EXPECT_EQ(MaxDifference(*doc->FTarget, *doc->FRegion), 0);
}

// The tonal settings are constants, here and in HighlightPass, so that two calls differ in nothing
// but the amount.
TDABLayer::TToneRangePass ShadowPass(double Amount) {
    return {Amount, 0.2, 20, 30, 115, 115, 200};
}
TDABLayer::TToneRangePass HighlightPass(double Amount) {
    return {Amount, 1.11, 20, 55, 140, 140, 225};
}
TShadowHighlightParams ShadowHighlightOf(int Colour, double Shadow, double Highlight) {
    TShadowHighlightParams p;
    p.ColourCorrect = Colour;
    p.Shadow = ShadowPass(Shadow);
    p.Highlight = HighlightPass(Highlight);
    return p;
}

TEST(ShadowHighlight, BothAmountsZeroChangeAndMarkNothing) {
    auto doc = test::PortraitDocument();
    OpenWholeRegion(*doc);
    ASSERT_TRUE(doc->CreateShadowHighlightLayers());
    const uint64_t target = LayerChecksum(*doc->FTarget), region = LayerChecksum(*doc->FRegion);
    // The final run comes first, while the document has no marked area, so the empty history
    // rectangle shows that neither opening the region nor this call marked one.
    Apply(*doc, ShadowHighlightOf(0, 0, 0), TApplyMode::Final());
    EXPECT_EQ(LayerChecksum(*doc->FTarget), target);
    EXPECT_TRUE(RectIsEmpty(doc->FHistoryRect));
    Apply(*doc, ShadowHighlightOf(0, 0, 0), TApplyMode::PreviewAt(1));
    EXPECT_EQ(LayerChecksum(*doc->FRegion), region);
}

TEST(ShadowHighlight, CachedPreviewsFollowTheFullResult) {
    auto doc = test::PortraitDocument();
    OpenWholeRegion(*doc);
    ASSERT_TRUE(doc->CreateShadowHighlightLayers());
    struct Case {
        double Shadow, Highlight;
    };
    // One document serves the three cases, so each preview after the first meets what the earlier
    // ones left in the working layers. The reference is new each time and runs without a region.
    // The cases cover shadow alone, highlight alone and both together.
    for (const Case c : {Case{0.5, 0}, Case{0, 0.4}, Case{0.6, 0.3}}) {
        doc->RestoreBackup();
        Apply(*doc, ShadowHighlightOf(10, c.Shadow, c.Highlight), TApplyMode::PreviewAt(1));
        auto reference = test::PortraitDocument();
        Apply(*reference, ShadowHighlightOf(10, c.Shadow, c.Highlight), TApplyMode::Final());
        // A difference of one level is allowed here, unlike the exact match asked of the
        // adjustments and the unsharp mask.
        EXPECT_LE(MaxDifference(*doc->FRegion, *reference->FTarget), 1)
            << "shadow " << c.Shadow << " highlight " << c.Highlight;
    }
    // Only the highlight amount changed: a mix of the cached passes.
    doc->RestoreBackup();
    Apply(*doc, ShadowHighlightOf(10, 0.6, 0.3), TApplyMode::PreviewAt(1));
    auto reference = test::PortraitDocument();
    Apply(*reference, ShadowHighlightOf(10, 0.6, 0.3), TApplyMode::Final());
    EXPECT_LE(MaxDifference(*doc->FRegion, *reference->FTarget), 1);
}

} // namespace
} // namespace tessel

namespace tessel {
namespace {

// Sizes derived from tiny photos, empty selections and empty regions stay valid.
TEST(AdjustmentSizes, TinyPhotosAndEmptySelections) {
    // One single pixel, one very narrow and one very flat photo: reducing the long side to a
    // working size would bring the short side of 2 pixels below one.
    for (const auto& size : {std::pair{1, 1}, std::pair{2, 700}, std::pair{700, 2}}) {
        auto doc = MakeDocument(size.first, size.second, [](int x, int y) {
            return std::array<int, 3>{(x * 37 + y) % 256, 90, 200};
        });
        // Success here means that the calls complete. They run one after another on the same
        // document, so each has to cope with the previous one's output.
        doc->AutoColor(true, true, 0.5, 0.5);
        doc->AutoBalance(osOutput, 5, 5);
        doc->AutoLevel();
        Apply(*doc, TSoftBlurParams{40, 0.5, 100, 10, 20}, TApplyMode::Final());
        Apply(*doc, TUnsharpParams{3, 1, 1}, TApplyMode::Final());
        OpenWholeRegion(*doc);
        doc->FRegionSelection->Deselect();
        doc->FRegionSelection->HasSelection = true; // active but empty
        // The working layers are created after the selection was emptied, so that their sizes have
        // to be found without a single selected pixel.
        EXPECT_TRUE(doc->CreateBlurWorkLayer());
        EXPECT_TRUE(doc->CreateShadowHighlightLayers());
        Apply(*doc, TUnsharpParams{3, 1, 1}, TApplyMode::PreviewAt(1));
        Apply(*doc, ShadowHighlightOf(0, 0.5, 0.5), TApplyMode::PreviewAt(1));
        doc->CreateSoftBlurProxy();
        doc->SaveSoftBlurProxy();
        Apply(*doc, TSoftBlurParams{5, 1, 100, 0, 0}, TApplyMode::PreviewAt(2));
    }
}

} // namespace
} // namespace tessel

namespace tessel {
namespace {

// Pixels of the face crop inside and outside a selected ellipse.
struct TSelectedPortrait {
    // The member initialiser runs before the constructor body, so the document exists when the
    // step and the selection are set.
    std::unique_ptr<TMyFilter> Doc = test::PortraitDocument();
    TSelectedPortrait(int Step) {
        Doc->SetStep(Step);
        test::SelectEllipse(*Doc->FSelection, 60, 60, 20, 20);
    }
    // A difference in one channel is enough, because an adjustment may leave the other two as they
    // were. Layers are addressed by column first, then by row.
    bool ChangedAt(const TDABLayer& Before, const TDABLayer& After, int X, int Y) const {
        return Before.R.Column(X)[Y] != After.R.Column(X)[Y] ||
               Before.G.Column(X)[Y] != After.G.Column(X)[Y] || Before.B.Column(X)[Y] != After.B.Column(X)[Y];
    }
};

// A colour balance of cyan in every tonal zone.
TColorBalanceParams CyanShift() {
    TColorBalanceParams p;
    p.CyanRed = {-40, -40, -40, -40};
    return p;
}

TEST(Adjustments, ColourBalanceInStepOneKeepsToTheSelection) {
    TSelectedPortrait first(1);
    // Adjustments work in place, so a copy is needed to compare with afterwards.
    const auto before = CopyLayer(*first.Doc->FTarget);
    Apply(*first.Doc, CyanShift(), TApplyMode::Final());
    // (60, 60) is the centre of the ellipse and (5, 5) lies well outside it.
    EXPECT_TRUE(first.ChangedAt(*before, *first.Doc->FTarget, 60, 60));
    EXPECT_FALSE(first.ChangedAt(*before, *first.Doc->FTarget, 5, 5));
    EXPECT_TRUE(RectIsEmpty(first.Doc->FPendingRect));
}

TEST(Adjustments, ColourBalanceInTheRetouchStepChangesTheWholeTargetAndRecomputes) {
    // A fixed seed makes whatever is drawn from the shared generator the same on each run.
    randomGenerator().seed(7);
    auto doc = test::PortraitDocument();
    test::SelectEllipse(*doc->FSelection, 60, 60, 20, 20);
    doc->SetRetouchParams(test::FaceRetouchParams(0));
    doc->SetStep(2);
    // These are the conditions that give the test its meaning: the target is now the retouch
    // layer, and a selection is still active that the adjustment could have been limited to.
    ASSERT_EQ(doc->FTarget, doc->FLM.get());
    ASSERT_TRUE(doc->FSelection->HasSelection);
    // lm refers to the live layer and shows the pixels after the adjustment, while target and
    // output below are copies from before it.
    const TDABLayer& lm = *doc->FTarget;
    const auto target = CopyLayer(lm), output = CopyLayer(*doc->FOutput);
    Apply(*doc, CyanShift(), TApplyMode::Final());
    // The corner of the retouch box lies outside the round selection.
    const auto changedAt = [](const TDABLayer& Before, const TDABLayer& After, int X, int Y) {
        return Before.G.Column(X)[Y] != After.G.Column(X)[Y];
    };
    // These positions count from the corner of the retouch box, whereas (60, 60) in the output is
    // a position in the whole photo.
    EXPECT_TRUE(changedAt(*target, lm, 0, 0));
    EXPECT_TRUE(changedAt(*target, lm, lm.W / 2, lm.H / 2));
    // The adjustment is applied to the retouch layer, so a change in the output shows that the
    // result was computed anew from it.
    EXPECT_TRUE(changedAt(*output, *doc->FOutput, 60, 60));
    EXPECT_TRUE(RectIsEmpty(doc->FPendingRect));
}

TEST(Adjustments, HueSaturationInStepOneChangesTheOutputWhateverTheTarget) {
    TSelectedPortrait p(1);
    p.Doc->SetTarget(osOrig);
    ASSERT_EQ(p.Doc->FTarget, p.Doc->FOriginal.get());
    const auto original = CopyLayer(*p.Doc->FOriginal), output = CopyLayer(*p.Doc->FOutput);
    // Both the current target and the argument name the original, and still the original must stay
    // identical while the output changes inside the selection.
    p.Doc->AdjustHueSaturation(60, 40, 0, osOrig);
    EXPECT_EQ(MaxDifference(*original, *p.Doc->FOriginal), 0);
    EXPECT_TRUE(p.ChangedAt(*output, *p.Doc->FOutput, 60, 60));
    EXPECT_FALSE(p.ChangedAt(*output, *p.Doc->FOutput, 5, 5));
}

} // namespace
} // namespace tessel

namespace tessel {
namespace {

TEST(AutoCorrections, AutoColorLimitsTheWhitePointsCast) {
    // The first patch has a spread of 35 between red and blue. Without the limit the cast vanishes
    // (at most 2); with it a part stays (10 to 30). The third patch, with a spread of 40, is a
    // stronger cast that the limit leaves nearly whole (35 to 50).
    struct Case {
        std::array<int, 3> Warm;
        bool Limit;
        int MinSpread, MaxSpread; // of the warm patch afterwards
    };
    for (const Case c : {Case{{250, 232, 215}, false, 0, 2}, Case{{250, 232, 215}, true, 10, 30},
                         Case{{250, 230, 210}, true, 35, 50}}) {
        auto doc = MakeDocument(200, 150, [&](int x, int y) {
            // The grey ramp on the left ends at 199, so the warm patch on the right, with its red
            // at 250, is the brightest area and decides the white point. The pixel read below,
            // (150, 75), lies inside it.
            const int v = 40 + (x + y) % 160;
            return x < 100 ? std::array<int, 3>{v, v, v} : c.Warm;
        });
        doc->AutoColor(false, c.Limit, 0, 0);
        const TDABLayer& t = *doc->FTarget;
        const int r = t.R.Column(150)[75], g = t.G.Column(150)[75], b = t.B.Column(150)[75];
        const int spread = std::max({r, g, b}) - std::min({r, g, b});
        EXPECT_GE(spread, c.MinSpread) << "limit " << c.Limit << " warm blue " << c.Warm[2];
        EXPECT_LE(spread, c.MaxSpread) << "limit " << c.Limit << " warm blue " << c.Warm[2];
    }
}

TEST(RedEye, GrowingTheSelectionAddsTheFiveNeighboursPerStepAndRebuildsTheHardMask) {
    auto doc = FlatDocument(20, 20, 90);
    TDABSelect& s = *doc->FSelection;
    s.Deselect();
    // Just the soft mask gets the starting pixel, and the flag is left off: growing has to bring
    // the hard mask and the flag into line by itself.
    s.Mask.Column(10)[10] = 255;
    s.HasSelection = false;
    doc->GrowRedEyeSelection({0, 0, 20, 20}, 1);
    // The pixel, its four neighbours and the one to its upper right.
    const std::vector<TPoint> grown{{10, 10}, {11, 10}, {10, 9}, {9, 10}, {10, 11}, {11, 9}};
    int selected = 0;
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y) {
            const bool inGrown = std::find(grown.begin(), grown.end(), TPoint{x, y}) != grown.end();
            EXPECT_EQ(s.Mask.Column(x)[y], inGrown ? 255 : 0) << x << "," << y;
            EXPECT_EQ(s.HardMask[x][y], inGrown) << x << "," << y;
            selected += inGrown;
        }
    // Counts the expected points met in the loop, which confirms that the list holds six distinct
    // pixels inside the image.
    EXPECT_EQ(selected, 6);
    EXPECT_TRUE(s.HasSelection);

    // Three more steps, limited to the rectangle's columns 8 .. 11: the growth stops there.
    doc->GrowRedEyeSelection({8, 0, 12, 20}, 3);
    EXPECT_EQ(s.Mask.Column(13)[10], 0);
    EXPECT_EQ(s.Mask.Column(12)[10], 254); // marked from column 11 but outside the rectangle
    // A mask value of 254 counts as selected in the hard mask, although the growth did not go on
    // from this pixel to column 13.
    EXPECT_TRUE(s.HardMask[12][10]);
    EXPECT_EQ(s.Mask.Column(10)[6], 255); // four steps up
    EXPECT_EQ(s.Mask.Column(10)[5], 0);
}

// A blue-grey photo with red discs of radius 4 at (20, 15) and (45, 15) and a red strip
// along its left edge (rows 20 to 29).
std::unique_ptr<TMyFilter> RedEyeDocument() {
    return MakeDocument(60, 40, [](int x, int y) {
        // The border belongs to the disc: (24, 15) gives 16 and is inside, (24, 16) gives 17 and
        // is not.
        const auto inDisc = [&](int cx, int cy) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= 16; };
        const bool red = inDisc(20, 15) || inDisc(45, 15) || (x < 3 && y >= 20 && y < 30);
        // Red is the lowest channel of the background and by far the highest of the discs, so the
        // two are clearly apart.
        return red ? std::array<int, 3>{210, 30, 40} : std::array<int, 3>{110, 125, 140};
    });
}

TEST(RedEye, AreaSizeGivesTheSizeFactorAndStoredValuesAreClamped) {
    TRedEyeParams p;
    // Both checks fit a factor of 1.1 minus a hundredth of AreaSize: 1.1 - 0.3 = 0.8 and 1.1 - 0.8
    // = 0.3. A larger area thus gives a smaller factor.
    p.AreaSize = 30;
    EXPECT_DOUBLE_EQ(p.SizeFactor(), 0.8);
    p.AreaSize = 80;
    EXPECT_DOUBLE_EQ(p.SizeFactor(), 0.3);
    EXPECT_EQ(TRedEyeParams{}.Clamped(), TRedEyeParams{});
    // 5 rises to 30, 400 falls to 100 and -3 rises to 0. Comparisons with NaN are false, so a
    // plain clamp could let it through; it has to be replaced by 0.34, or the equality below could
    // not hold.
    const TRedEyeParams wild{5, 400, -3, std::numeric_limits<double>::quiet_NaN()};
    EXPECT_EQ(wild.Clamped(), (TRedEyeParams{30, 100, 0, 0.34}));
}

TEST(RedEye, SelectingTheMarkedEyesSelectsTheirPupilsOnlyAndSkipsMarksOffThePhoto) {
    auto doc = RedEyeDocument();
    TRedEyeParams p;
    p.Expand = 0;
    // The photo is 60 × 40, so x = 60 is one past the last column. (-2, 25) lies beside the red
    // strip: moved to the nearest edge pixel it would select the strip. One mark of the four
    // counts.
    EXPECT_EQ(SelectRedEyes(*doc, {{20, 15}, {-2, 25}, {60, 15}, {30, -1}}, p), 1);
    const TDABSelect& s = *doc->FSelection;
    EXPECT_TRUE(s.HasSelection);
    EXPECT_EQ(s.Mask.Column(20)[15], 255);
    // Three pixels from the centre is still inside the radius of 4; the loose bound leaves room
    // for a soft edge.
    EXPECT_GT(s.Mask.Column(17)[15], 127);
    EXPECT_EQ(s.Mask.Column(45)[15], 0); // the other eye was not marked
    EXPECT_EQ(s.Mask.Column(0)[25], 0);  // nor was the red edge beside the photo
    EXPECT_EQ(s.Mask.Column(30)[15], 0);

    // Only marks beside the photo: nothing is selected.
    EXPECT_EQ(SelectRedEyes(*doc, {{-2, 25}, {0, 40}}, p), 0);
    EXPECT_FALSE(doc->FSelection->HasSelection);
    EXPECT_EQ(doc->FSelection->Mask.Column(0)[25], 0);
}

TEST(RedEye, CorrectionDarkensTheSelectedPupilInPreviewAndFinalAlike) {
    auto doc = RedEyeDocument();
    // The eye is selected before the region is opened, so the selection is already in place when
    // the preview is set up.
    SelectRedEyes(*doc, {{20, 15}}, TRedEyeParams{});
    OpenWholeRegion(*doc);
    Apply(*doc, TRedEyeParams{}, TApplyMode::PreviewAt(1));
    const int previewRed = doc->FRegion->R.Column(20)[15];
    EXPECT_LT(previewRed, 100);
    EXPECT_EQ(doc->FTarget->R.Column(20)[15], 210); // the preview leaves the photo alone
    Apply(*doc, TRedEyeParams{}, TApplyMode::Final());
    // At zoom 100 the final red value has to equal the previewed one exactly.
    EXPECT_EQ(doc->FTarget->R.Column(20)[15], previewRed);
    // The second eye was not marked and keeps its red of 210; (5, 35) is plain background and
    // keeps 110.
    EXPECT_EQ(doc->FTarget->R.Column(45)[15], 210);
    EXPECT_EQ(doc->FTarget->R.Column(5)[35], 110);
}

} // namespace
} // namespace tessel
