// The change-background workspace without its window: its history, labels, snapping,
// cut-out, polygon cut, background fit and what OK and Cancel give back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "PortraitFixture.h"
#include "engine/core.h"
#include "platform/Random.h"
#include "workspaces/ExtractSession.h"

namespace tessel {
namespace {

using test::PaintPortraitLabels;
using test::PortraitLayer;

// The document's side of an opening: its snapshot, displayed layer and selection.
struct TOpening {
    TDABLayer Source, Target;
    TDABSelect Selection;
    TExtractSession Session;
    TOpening(int W, int H, const TDABLayer* Garment = nullptr, QSize Fixed = {})
        : Source(PortraitLayer(W, H)), Target(PortraitLayer(W, H)), Selection(W, H, true) {
        Session.SetDocumentLayers(&Source, &Target, &Selection, Garment);
        if (!Fixed.isEmpty()) Session.SetFixedCanvasSize(Fixed.width(), Fixed.height());
        Session.Begin();
    }
};

std::vector<uint8_t> Pixels(const TDABLayer& L) {
    std::vector<uint8_t> out;
    for (const TChannel* P : {static_cast<const TChannel*>(&L.R), &L.G, &L.B, static_cast<const TChannel*>(L.Alpha.get())})
        if (P)
            for (int x = 0; x < P->Width(); ++x)
                out.insert(out.end(), P->Column(x), P->Column(x) + P->Height());
    out.push_back(uint8_t(L.W));
    out.push_back(uint8_t(L.H));
    out.push_back(uint8_t(L.Left));
    out.push_back(uint8_t(L.Top));
    return out;
}

ImageBuffer SolidPicture(int W, int H, uint8_t R, uint8_t G, uint8_t B) {
    ImageBuffer picture(W, H);
    for (int y = 0; y < H; ++y) {
        uint8_t* row = picture.row(y);
        for (int x = 0; x < W; ++x) {
            row[3 * x] = B;
            row[3 * x + 1] = G;
            row[3 * x + 2] = R;
        }
    }
    return picture;
}

// A cut-out person on a background, in the background step.
void CutAndPlace(TOpening& O, const ImageBuffer& Background) {
    PaintPortraitLabels(*O.Session.Labels(), O.Source.W, O.Source.H);
    randomGenerator().seed(3);
    O.Session.CutOut();
    O.Session.SetBackground(Background);
}

TEST(ExtractHistory, FollowsTheWorkspaceProtocol) {
    TOpening O(60, 40);
    THistoryRecorder& H = O.Session.History();
    H.Prepare(ekLabels);
    EXPECT_THROW(
        try { H.Prepare(ekLabels); } catch (const THistoryError& E) {
            EXPECT_STREQ(E.what(), "PrepareHistoryEvent: Double call to this function");
            throw;
        },
        THistoryError);
    O.Session.MarkChanged(0, 0, 5, 5);
    EXPECT_THROW(H.Add(ekPerson, "x", kPixelSelection), THistoryError);
    // The sixth step drops the first, whose caption becomes the list's first line.
    O.Session.SetLabelBrush(4);
    for (int Step = 1; Step <= 6; ++Step) {
        H.Prepare(ekLabels);
        O.Session.LabelDab(kCutBody, Step * 8, 10);
        H.Add(ekLabels, "step " + std::to_string(Step), kPixelSelection);
    }
    const std::vector<std::string> Lines = H.Lines();
    ASSERT_EQ(Lines.size(), 6u);
    EXPECT_EQ(Lines[0], "step 1");
    EXPECT_EQ(Lines[5], "step 6");
    EXPECT_EQ(H.SelectedLine(), 5);
}

// A background that shrinks and moves is undone to its size, place and pixels and redone
// to the transformed ones; a move alone keeps no pixels.
TEST(ExtractHistory, ShrinkingTransformUndoneAndRedoneExactly) {
    TOpening O(80, 60);
    CutAndPlace(O, SolidPicture(80, 60, 30, 90, 150));
    TDABLayer& Bg = *O.Session.Background();
    TRandom Random(5);
    for (int x = 0; x < Bg.W; ++x)
        for (int y = 0; y < Bg.H; ++y)
            Bg.R.Column(x)[y] = uint8_t(Random.nextInt(256));
    const std::vector<uint8_t> Before = Pixels(Bg);
    O.Session.TransformKind = ekBackground;
    O.Session.TransformTargetLayer(12, 9, 0, 0.5, 0.4, "act_Freetransform");
    ASSERT_LT(Bg.W, 60);
    const std::vector<uint8_t> After = Pixels(Bg);
    O.Session.History().Undo(1);
    EXPECT_EQ(Pixels(Bg), Before);
    O.Session.History().Redo(1);
    EXPECT_EQ(Pixels(Bg), After);
    EXPECT_TRUE(O.Session.BackgroundStepMoved);

    O.Session.TransformTargetLayer(Bg.Left + 7, Bg.Top - 3, 0, 1, 1, "move");
    const std::vector<uint8_t> Moved = Pixels(Bg);
    O.Session.History().Undo(1);
    EXPECT_EQ(Pixels(Bg), After);
    O.Session.History().Redo(1);
    EXPECT_EQ(Pixels(Bg), Moved);
}

// The quarter-size composite the session keeps for the view is the one built afresh after
// every kind of change: the cut-out and a new background, brush strokes (dabs whose edges
// fall on and inside the 4-pixel blocks), undo and redo, a shrinking transform and its
// undo, an adjustment, the hair blend, the person's colours taken from the photo and put
// back, a layer hidden, Reset.
TEST(ExtractView, KeptQuarterViewFollowsEveryChange) {
    TOpening O(122, 91);
    const auto Same = [&](const std::string& After) {
        const TCompositeLayers Set = O.Session.CompositeSet();
        const TQuarterComposite& Kept = O.Session.QuarterView(Set);
        TQuarterComposite Fresh;
        Fresh.Refresh(Set, O.Session.Canvas());
        for (int Row = 0; Row < 91 / 4; ++Row)
            ASSERT_EQ(std::memcmp(Kept.Row(Row), Fresh.Row(Row), 122 / 4 * 4), 0) << After << ", block row " << Row;
    };
    Same("opened");
    ImageBuffer Noise(122, 91);
    TRandom Random(8);
    for (int y = 0; y < 91; ++y)
        for (int x = 0; x < 3 * 122; ++x)
            Noise.row(y)[x] = uint8_t(Random.nextInt(256));
    CutAndPlace(O, Noise);
    Same("cut out and placed");
    THistoryRecorder& H = O.Session.History();
    O.Session.SetPersonBrush(9, 200, 100);
    const QPoint Dabs[] = {{20, 20}, {23, 31}, {40, 44}, {61, 57}, {119, 88}};
    H.Prepare(ekPerson);
    for (const QPoint D : Dabs) {
        O.Session.EraseAlphaDab(D.x(), D.y());
        Same("erase dab at " + std::to_string(D.x()) + "," + std::to_string(D.y()));
    }
    O.Session.EndStroke();
    H.Add(ekPerson, "erase", kPixelAlpha);
    H.Prepare(ekPerson);
    for (const QPoint D : Dabs)
        O.Session.RecoverDab(D.x() + 2, D.y() - 1);
    O.Session.EndStroke();
    H.Add(ekPerson, "recover", kPixelRGBA);
    Same("recover stroke");
    H.Undo(1);
    Same("undo");
    H.Undo(1);
    Same("second undo");
    H.Redo(2);
    Same("redo");
    O.Session.TransformKind = ekBackground;
    O.Session.TransformTargetLayer(13, 6, 0, 0.6, 0.5, "shrink");
    Same("shrinking transform");
    H.Undo(1);
    Same("transform undone");
    O.Session.AdjustHueSaturation(40, 20, 0, "hue");
    Same("hue and saturation");
    O.Session.BlendHairEdge(false);
    Same("hair blend");
    const std::unique_ptr<TDABLayer> Blended = CopyLayer(*O.Session.Person());
    O.Session.RestorePersonColors();
    Same("person's colours from the photo");
    O.Session.PutPersonColors(*Blended);
    Same("person's colours put back");
    O.Session.PersonShown = false;
    Same("person hidden");
    O.Session.PersonShown = true;
    O.Session.Reset();
    Same("reset");
}

TEST(ExtractHistory, PersonLevelsTravelWithPersonSteps) {
    TOpening O(60, 40);
    CutAndPlace(O, SolidPicture(60, 40, 200, 200, 200));
    O.Session.PersonLevelsStep({20, 230, 0.8}, "levels");
    EXPECT_EQ(O.Session.PersonLevels, (TPersonLevels{20, 230, 0.8}));
    O.Session.History().Undo(1);
    EXPECT_EQ(O.Session.PersonLevels, TPersonLevels{});
    O.Session.History().Redo(1);
    EXPECT_EQ(O.Session.PersonLevels, (TPersonLevels{20, 230, 0.8}));
}

TEST(ExtractLabels, FillsDeselectAndTheWandFollowTheirRules) {
    TOpening O(50, 40);
    TExtractSession& S = O.Session;
    // A region closed by border lines fills alone.
    S.DrawBorderLine(10, 0, 10, 39);
    S.DrawBorderLine(20, 0, 20, 39);
    S.Fill(15, 20, "fill");
    EXPECT_EQ(S.Labels()->Mask.GetPixel(15, 5), kCutBody);
    EXPECT_EQ(S.Labels()->Mask.GetPixel(5, 5), kCutBackground);
    EXPECT_EQ(S.Labels()->Mask.GetPixel(30, 5), kCutBackground);
    EXPECT_TRUE(S.CutEnabled);
    // A fill on a labelled pixel changes nothing and still records a whole-canvas step.
    const int Steps = int(S.History().Lines().size());
    S.Fill(15, 20, "again");
    EXPECT_EQ(int(S.History().Lines().size()), Steps + 1);
    // Deselect clears every label; undoing it brings back the body labels.
    S.DeselectLabels("deselect");
    EXPECT_FALSE(S.CutEnabled);
    EXPECT_FALSE(S.HasBodyLabels());
    S.History().Undo(1);
    EXPECT_TRUE(S.LabelStepMoved);
    EXPECT_TRUE(S.HasBodyLabels());
    // Leaving the wand mode without marks keeps the labels.
    S.StartMagicWand();
    EXPECT_FALSE(S.FinishMagicWand());
    EXPECT_EQ(S.Labels()->Mask.GetPixel(15, 5), kCutBody);
    // The eraser only erases inside an active document selection.
    O.Selection.Deselect();
    O.Selection.Mask.SetPixel(15, 5, 255);
    O.Selection.SetHasSelection(true);
    S.SetLabelBrush(40);
    S.LabelDab(kCutBackground, 15, 20);
    EXPECT_EQ(S.Labels()->Mask.GetPixel(15, 5), kCutBackground);
    EXPECT_EQ(S.Labels()->Mask.GetPixel(16, 5), kCutBody);
}

TEST(ExtractLabels, TheWandMarksTheBackdropAndLeavesABandAroundThePerson) {
    TOpening O(120, 90);
    TExtractSession& S = O.Session;
    S.StartMagicWand();
    S.MagicWandClick(3, 3, 30, false);
    EXPECT_TRUE(S.FinishMagicWand());
    EXPECT_EQ(S.Labels()->Mask.GetPixel(3, 3), kCutBackground);
    EXPECT_EQ(S.Labels()->Mask.GetPixel(60, 40), kCutBody); // the face
    // The band (width Round(2 × 120 × 90 / 4000000) + 3 = 3) lies between.
    bool Band = false;
    for (int x = 0; x < 120 && !Band; ++x)
        Band = S.Labels()->Mask.GetPixel(x, 40) == kCutEdge;
    EXPECT_TRUE(Band);
}

TEST(ExtractLabels, LinePointsSnapToTheBorderAndToLinesUpTo300Percent) {
    TOpening O(100, 80);
    TExtractSession& S = O.Session;
    S.DrawBorderLine(50, 10, 50, 70);
    struct Case {
        QPoint Click;
        int Zoom;
        QPoint Landed;
    };
    const Case Cases[] = {
        {{3, 40}, 100, {0, 40}},   {{1, 1}, 100, {0, 0}},    {{96, 40}, 100, {99, 40}},
        {{94, 40}, 100, {94, 40}}, {{5, 79}, 100, {5, 79}},  {{47, 40}, 100, {50, 40}},
        {{44, 40}, 100, {44, 40}}, {{47, 40}, 300, {47, 40}}, {{49, 40}, 300, {50, 40}},
        {{49, 40}, 400, {49, 40}},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(S.LinePoint(C.Click, C.Zoom), C.Landed) << C.Click.x() << "," << C.Click.y() << " at " << C.Zoom;
    // An 8-connected diagonal.
    S.DrawBorderLine(0, 0, 9, 3);
    for (int x = 0; x <= 9; ++x) {
        int Count = 0;
        for (int y = 0; y <= 3; ++y)
            Count += S.Labels()->Mask.GetPixel(x, y) == kCutBorder;
        EXPECT_GE(Count, 1) << x;
    }
}

TEST(ExtractCutOut, ErosionAndSoftEdgeScaleWithTheCanvas) {
    struct Case {
        int W, H, Edge, Erosion;
        double Sigma;
    };
    for (const Case& C : {Case{1000, 1000, 50, 0, 0.8}, Case{2000, 3000, 50, 2, 1.5}, Case{2000, 3000, 120, 6, 1.5},
                          Case{4000, 6000, 50, 11, 1.5}}) {
        TCutOutParams P;
        P.EdgeTolerance = C.Edge;
        EXPECT_EQ(CutOutErosion(P, C.W, C.H), C.Erosion);
        EXPECT_DOUBLE_EQ(CutOutSigma(C.W, C.H), C.Sigma);
    }
}

TEST(ExtractCutOut, KeepsThePhotosColoursAndMattesTheHair) {
    TOpening O(200, 160);
    PaintPortraitLabels(*O.Session.Labels(), 200, 160);
    randomGenerator().seed(1);
    O.Session.CutOut();
    const TDABLayer& P = *O.Session.Person();
    for (const auto& [Out, In] : {std::pair{&P.R, &O.Source.R}, std::pair{&P.G, &O.Source.G},
                                   std::pair{&P.B, &O.Source.B}})
        for (int x = 0; x < P.W; ++x)
            ASSERT_EQ(std::memcmp(Out->Column(x), In->Column(x), size_t(P.H)), 0) << x;
    // Transparent where only background lies within 3 pixels (the soft edge reaches
    // into the pixels next to the band), a soft matte over the hair.
    const TDABSelect& Labels = *O.Session.Labels();
    const auto AllBackgroundNear = [&](int X, int Y) {
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -3; dy <= 3; ++dy)
                if (Labels.Mask.GetPixel(X + dx, Y + dy) != kCutBackground) return false;
        return true;
    };
    int Soft = 0;
    for (int x = 0; x < P.W; ++x)
        for (int y = 0; y < P.H; ++y) {
            const uint8_t A = P.Alpha->GetPixel(x, y);
            if (AllBackgroundNear(x, y)) {
                ASSERT_EQ(A, 0) << x << "," << y;
            }
            if (Labels.Mask.GetPixel(x, y) == kCutHair && A > 0 && A < 255) ++Soft;
        }
    EXPECT_EQ(P.Alpha->GetPixel(100, 70), 255);
    EXPECT_GT(Soft, 0);
}

TEST(ExtractPolygon, FarClicksAreClippedAndASinglePointCutsNothing) {
    TOpening O(200, 100);
    TExtractSession& S = O.Session;
    S.Person()->FillAlphaOpaque();
    // One point: nothing.
    EXPECT_FALSE(S.PolygonCut({{10, 10}}, 1.0, "cut"));
    // Clicks in the margin a long way out, at a low zoom: a picture of the canvas at most.
    const std::vector<TPoint> Far = {{-200000, -150000}, {60, -150000}, {60, 50}, {-200000, 50}};
    ASSERT_TRUE(S.PolygonCut(Far, 1.0, "cut"));
    EXPECT_EQ(S.Person()->Alpha->GetPixel(10, 10), 0);
    EXPECT_EQ(S.Person()->Alpha->GetPixel(150, 80), 255);
    // A polygon wholly outside the person records nothing.
    const size_t Steps = S.History().Lines().size();
    EXPECT_FALSE(S.PolygonCut({{-5000, -5000}, {-4000, -5000}, {-4000, -4000}}, 1.0, "cut"));
    EXPECT_EQ(S.History().Lines().size(), Steps);
}

TEST(ExtractBackground, FitsTheCanvasEnlargedAndCentred) {
    struct Case {
        int CW, CH, W, H;
        TBackgroundFit Fit;
    };
    const Case Cases[] = {
        {2000, 3000, 4000, 3000, {4200, 3150, -1100, -75, true}},
        {2000, 3000, 2000, 3000, {2100, 3150, -50, -75, true}},
        {1000, 1000, 1040, 1040, {1040, 1040, -20, -20, false}},
        {3, 2, 1, 1, {3, 3, 0, 0, true}},
    };
    for (const Case& C : Cases) {
        const TBackgroundFit F = FitBackground(C.CW, C.CH, C.W, C.H);
        EXPECT_EQ(F.Width, C.Fit.Width) << C.W;
        EXPECT_EQ(F.Height, C.Fit.Height) << C.W;
        EXPECT_EQ(F.Left, C.Fit.Left) << C.W;
        EXPECT_EQ(F.Top, C.Fit.Top) << C.W;
        EXPECT_EQ(F.Resized, C.Fit.Resized) << C.W;
    }
}

TEST(ExtractResult, FixedCanvasAndGarmentCancel) {
    // A garment: an opaque red square on a transparent layer.
    TDABLayer Garment(120, 100);
    Garment.CreateAlpha();
    for (int x = 0; x < 120; ++x)
        for (int y = 0; y < 100; ++y) {
            const bool In = x >= 40 && x < 60 && y >= 70 && y < 90;
            Garment.R.Column(x)[y] = 255;
            Garment.Alpha->Column(x)[y] = In ? 255 : 0;
        }
    {
        // OK on a fixed canvas larger than the photo: the picture is canvas-sized, the
        // person at its own place over the background.
        TOpening O(80, 60, &Garment, QSize(120, 100));
        EXPECT_EQ(O.Session.Canvas(), QSize(120, 100));
        CutAndPlace(O, SolidPicture(120, 100, 10, 200, 30));
        O.Session.ApplyResult();
        EXPECT_EQ(O.Target.W, 120);
        EXPECT_EQ(O.Target.H, 100);
        EXPECT_EQ(O.Target.G.GetPixel(110, 95), 200);           // the background beyond the photo
        EXPECT_EQ(O.Target.R.GetPixel(40, 30), O.Source.R.GetPixel(40, 30)); // the face
        EXPECT_EQ(O.Target.R.GetPixel(50, 80), 255);            // the garment over all
        EXPECT_EQ(O.Target.G.GetPixel(50, 80), 0);
    }
    {
        // Cancel in garment mode: the unedited photo with the garment, on the fixed canvas.
        TOpening O(80, 60, &Garment, QSize(120, 100));
        CutAndPlace(O, SolidPicture(120, 100, 10, 200, 30));
        O.Session.ApplyOriginalWithGarment();
        EXPECT_EQ(O.Target.W, 120);
        EXPECT_EQ(O.Target.R.GetPixel(5, 5), O.Source.R.GetPixel(5, 5));
        EXPECT_EQ(O.Target.G.GetPixel(50, 80), 0);
        EXPECT_EQ(O.Target.R.GetPixel(50, 80), 255);
    }
}

TEST(ExtractResult, SaveCompositeLeavesThePersonAsItWas) {
    TOpening O(60, 40);
    CutAndPlace(O, SolidPicture(60, 40, 1, 2, 3));
    const std::vector<uint8_t> Before = Pixels(*O.Session.Person());
    const size_t Steps = O.Session.History().Lines().size();
    bool Saved = false;
    O.Session.WithComposite([&](const TDABLayer& Composite) {
        Saved = true;
        EXPECT_EQ(Composite.Alpha ? Composite.Alpha->GetPixel(1, 1) : 255, 255);
        EXPECT_EQ(Composite.R.GetPixel(1, 1), 1);
    });
    EXPECT_TRUE(Saved);
    EXPECT_EQ(Pixels(*O.Session.Person()), Before);
    EXPECT_EQ(O.Session.History().Lines().size(), Steps);
    EXPECT_THROW(O.Session.WithComposite([](const TDABLayer&) { throw std::runtime_error("disk full"); }),
                 std::runtime_error);
    EXPECT_EQ(Pixels(*O.Session.Person()), Before);
    EXPECT_FALSE(O.Session.History().Prepared());
}

} // namespace
} // namespace tessel
