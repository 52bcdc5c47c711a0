/*
 * Drives a colour painting session over a small photo and compares its pixels, flags and block
 * sums with copies taken along the way. TFixture builds a work layer, copies it as the source,
 * attaches both with a selection and begins the session. Brush then sets size and colour and
 * Stroke lays dabs between BeginStroke and EndStroke, so Brush has to come before Stroke. Undo,
 * Reset, PaintAll, the region labels and the preview are checked against that source or against
 * copies of the work layer. The last two tests need no session: they check tables for picking the
 * tool and the brush colour.
 */
#include "adjust/ColorPaintSession.h"
#include "engine/WorkspaceView.h"
#include "imaging/tests/LayerTestUtil.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

using test::copyOf;
using test::randomLayer;
using test::sameLayer;

// A photo, its snapshot and selection, and a session over them.
struct TFixture {
    // Work is built before the constructor body runs, which then lifts its planes into 60..187: a
    // 0 becomes 60 and a 255 becomes 60 + 127.
    TFixture() : Work(randomLayer(80, 60, 0, 0, 11)), Selection(80, 60, false) {
        // Mid tones, so that every dab and region colour shows.
        for (auto Plane : {&TDABLayer::R, &TDABLayer::G, &TDABLayer::B})
            for (int X = 0; X < 80; ++X)
                for (int Y = 0; Y < 60; ++Y)
                    (Work.*Plane).Column(X)[Y] = uint8_t(60 + (Work.*Plane).Column(X)[Y] / 2);
        // The copy is taken after the toning, so Work and Source start out equal. Tests rely on
        // this when they read "same as Source" as "unpainted".
        Source = copyOf(Work);
        Session.AttachLayers(Source.get(), &Work, &Selection);
        Session.Begin();
    }
    // The colour is worked out from A at the moment of the call. A test that changes A afterwards
    // has to call Brush again before a stroke can use the new shifts.
    void Brush(int Tool, int Size) {
        Session.SetBrush(Size, 0,
                         BrushColourOf(Tool, ComputeRegionColors(A), PackRGB(0, 0, 255), 255, false));
    }
    void Stroke(int Tool, std::initializer_list<std::pair<int, int>> Points) {
        // Undo works on what lies between BeginStroke and EndStroke as one step, however many dabs
        // there are: the two dabs of one stroke come and go together.
        Session.BeginStroke(A);
        for (auto [X, Y] : Points)
            Session.ColourDab(Tool, X, Y, false, A);
        Session.EndStroke();
    }
    // The session is given the addresses of Work, Source and Selection. They are declared before
    // it, so they are destroyed after it.
    TDABLayer Work;
    std::unique_ptr<TDABLayer> Source;
    TDABSelect Selection;
    TColorPaintSession Session;
    TRegionAdjustments A;
};

TEST(ColorPaintSession, UndoTogglesTheLastStroke) {
    TFixture F;
    F.Brush(cptColorBrush, 30);
    F.Stroke(cptColorBrush, {{20, 20}, {25, 22}});
    const auto First = copyOf(F.Work);
    EXPECT_FALSE(sameLayer(*First, *F.Source));
    F.Stroke(cptColorBrush, {{50, 40}});
    const auto Second = copyOf(F.Work);
    // The first Undo removes the second stroke and leaves the first. The next one brings the
    // second back rather than going further, so there is one step that is exchanged, not a
    // history.
    F.Session.Undo(F.A);
    EXPECT_TRUE(sameLayer(F.Work, *First));
    F.Session.Undo(F.A);
    EXPECT_TRUE(sameLayer(F.Work, *Second));
    EXPECT_EQ(F.Session.Changed, 1);
}

TEST(ColorPaintSession, ResetThenUndoBringsThePaintingBackAsAChange) {
    TFixture F;
    F.Brush(cptColorBrush, 30);
    F.Stroke(cptColorBrush, {{20, 20}});
    const auto Painted = copyOf(F.Work);
    EXPECT_EQ(F.Session.Changed, 1);
    F.Session.Reset(F.A);
    EXPECT_TRUE(sameLayer(F.Work, *F.Source));
    // Reset clears Changed because the work layer equals the source again. The Undo below must set
    // it once more, along with the pixels.
    EXPECT_EQ(F.Session.Changed, 0);
    F.Session.Undo(F.A);
    EXPECT_TRUE(sameLayer(F.Work, *Painted));
    // The painted pixels are back: the caller must keep them as a step.
    EXPECT_EQ(F.Session.Changed, 1);
}

TEST(ColorPaintSession, UndoExchangesTheAdjustmentsToo) {
    TFixture F;
    F.A.LmodHue = 30;
    // The state saved here holds 30. Undo swaps it with the -10 in F.A, so F.A reads 30 and the
    // saved state -10, and a second Undo swaps them back.
    F.Session.SaveUndoState(F.A);
    F.A.LmodHue = -10;
    F.Session.Undo(F.A);
    EXPECT_EQ(F.A.LmodHue, 30);
    F.Session.Undo(F.A);
    EXPECT_EQ(F.A.LmodHue, -10);
}

// The block sums the quarter-size view reads stay those of the layers as they are now,
// through strokes, undo, reset and the repaint of every region.
TEST(ColorPaintSession, KeptSumsFollowEveryChangeOfTheWorkLayer) {
    TFixture F;
    // Builds the sums from scratch from the layer's present pixels, as the reference for those the
    // session keeps up to date.
    const auto Fresh = [](const TDABLayer& Layer) {
        TQuarterSums Sums;
        Sums.Build(Layer);
        return Sums;
    };
    const auto Check = [&](const char* After) {
        SCOPED_TRACE(After);
        // A failed ASSERT leaves the lambda at once, so the comparison below never follows a null
        // pointer. The trace adds the name of the step to the failure message.
        ASSERT_NE(F.Session.SumsOf(&F.Work), nullptr);
        EXPECT_TRUE(*F.Session.SumsOf(&F.Work) == Fresh(F.Work));
        EXPECT_TRUE(*F.Session.SumsOf(F.Source.get()) == Fresh(*F.Source));
    };
    Check("the opening");
    F.Brush(cptColorBrush, 13);
    // On an 80 by 60 photo the first and last dabs reach past opposite corners, so the blocks
    // along the borders are updated from clipped dabs as well.
    F.Stroke(cptColorBrush, {{2, 3}, {21, 17}, {78, 58}});
    Check("a stroke reaching the edges");
    F.Brush(cptFaceBrush, 9);
    F.Stroke(cptFaceBrush, {{40, 30}, {45, 33}});
    Check("a second stroke");
    F.Session.Undo(F.A);
    Check("undo");
    F.Session.Undo(F.A);
    Check("redo");
    F.Session.Reset(F.A);
    Check("reset");
    F.Session.Undo(F.A);
    Check("undo of the reset");
    F.Session.SetBrush(20, 255, {});
    F.Session.RegionDab(kLabelFace, 30, 30);
    F.Session.PaintAll(F.A);
    Check("painting every region");
    // Sums are kept for the two attached layers and not for the backup. After End the work layer
    // has none either.
    EXPECT_EQ(F.Session.SumsOf(F.Session.Backup()), nullptr);
    F.Session.End();
    EXPECT_EQ(F.Session.SumsOf(&F.Work), nullptr);
}

TEST(ColorPaintSession, RegionBrushesWriteTheirLabelsClippedToTheImage) {
    TFixture F;
    F.Brush(cptFaceSelect, 20);
    // A size of 20 reaches 10 pixels from the centre (2, 3). Left and top would be -8 and -7 and
    // are clipped to 0; right and bottom are exclusive, 2 + 10 + 1 = 13 and 3 + 10 + 1 = 14.
    const TRect Rect = F.Session.RegionDab(RegionBrushLabel(cptFaceSelect), 2, 3);
    EXPECT_EQ(Rect, (TRect{0, 0, 13, 14}));
    const TChannel& Labels = F.Session.Regions()->Mask;
    EXPECT_EQ(Labels.Column(2)[3], kLabelFace);
    EXPECT_EQ(Labels.Column(0)[0], kLabelFace);
    // Column 12 is exactly 10 from the centre and is still labelled; column 13 is the first one
    // outside.
    EXPECT_EQ(Labels.Column(12)[3], kLabelFace);
    EXPECT_EQ(Labels.Column(13)[3], 0);
    // Erasing is a dab like the others, with the same brush still set, whose label is 0.
    F.Session.RegionDab(RegionBrushLabel(cptEraseSelect), 2, 3);
    EXPECT_EQ(Labels.Column(2)[3], 0);
    // Region brushes leave the photo alone and change nothing of it.
    EXPECT_TRUE(sameLayer(F.Work, *F.Source));
    EXPECT_EQ(F.Session.Changed, 0);
}

TEST(ColorPaintSession, PaintAllRecolorsLabelledRegionsAsOneUndoableStep) {
    TFixture F;
    F.Brush(cptShirtSelect, 40);
    F.Session.RegionDab(kLabelShirt, 40, 45);
    // The two dabs lie 15 pixels apart and each reaches 20, so they overlap into one shirt region.
    F.Session.RegionDab(kLabelShirt, 55, 45);
    F.A.ShmodHue = 120;
    F.Session.PaintAll(F.A);
    EXPECT_EQ(F.Session.Changed, 1);
    EXPECT_EQ(F.Session.ColorsApplied, 1);
    EXPECT_FALSE(sameLayer(F.Work, *F.Source));
    // A single Undo has to clear the whole recolouring, whatever the number of dabs that marked
    // the region.
    F.Session.Undo(F.A);
    EXPECT_TRUE(sameLayer(F.Work, *F.Source));
    F.Session.Reset(F.A);
    EXPECT_EQ(F.Session.ColorsApplied, 0);
}

TEST(ColorPaintSession, EndIsSafeToRepeatAndRestoresTheStrokeMask) {
    TFixture F;
    TChannel Own(80, 60);
    // Closes the session the fixture began, so that Own can be attached while no session holds the
    // layer's stroke mask.
    F.Session.End();
    F.Work.AttachStrokeMask(&Own);
    F.Session.Begin();
    // Begin puts another mask in place of the caller's. End must give the caller's pointer back,
    // and a second End must not disturb it.
    EXPECT_NE(F.Work.StrokeMask, &Own);
    F.Session.End();
    EXPECT_EQ(F.Work.StrokeMask, &Own);
    F.Session.End();
    EXPECT_FALSE(F.Session.Active());
    // With the session ended a region dab touches nothing and returns an empty rectangle.
    EXPECT_EQ(F.Session.RegionDab(kLabelFace, 1, 1), TRect{});
    F.Session.Undo(F.A); // nothing to exchange
    EXPECT_EQ(F.Work.StrokeMask, &Own);
}

TEST(ColorPaintSession, PreviewCoversTheVisiblePartAtTheZoom) {
    TFixture F;
    // The expected size is the zoomed photo, moved by Offset, cut to View. At 25 % the photo is 20
    // by 15; an offset of -2 leaves 18 columns in view. At 200 % it is 160 by 120 and covers the
    // whole 100 by 100 view.
    struct Case {
        int Zoom;
        QPoint Offset;
        QRect View;
        QSize Size;
    };
    for (const Case& C :
         {Case{100, {0, 0}, {0, 0, 50, 40}, {50, 40}}, Case{50, {30, 10}, {0, 0, 200, 100}, {40, 30}},
          Case{200, {-20, -10}, {0, 0, 100, 100}, {100, 100}},
          Case{25, {-2, 0}, {0, 0, 300, 300}, {18, 15}}}) {
        F.Session.CreatePreviewRegion(C.Zoom, C.Offset, C.View);
        ASSERT_TRUE(F.Session.Preview());
        EXPECT_EQ(F.Session.Preview()->R.Width(), C.Size.width()) << C.Zoom;
        EXPECT_EQ(F.Session.Preview()->R.Height(), C.Size.height()) << C.Zoom;
    }
    // At 100 % the preview is the photo itself; painting it leaves the work layer alone.
    F.Session.CreatePreviewRegion(100, {0, 0}, {0, 0, 80, 60});
    EXPECT_TRUE(sameLayer(*F.Session.Preview(), *F.Source));
    F.Brush(cptFaceSelect, 30);
    F.Session.RegionDab(kLabelHair, 40, 30);
    F.Session.CreatePreviewRegion(100, {0, 0}, {0, 0, 80, 60});
    F.A.HmodHue = 90;
    F.Session.RefreshPreview(F.A);
    EXPECT_TRUE(sameLayer(F.Work, *F.Source));
    F.Session.FreePreviewRegion();
    EXPECT_FALSE(F.Session.Preview());
}

TEST(ColorPaintSession, ToolDerivation) {
    struct Case {
        TToolInputs In;
        int Current, Expected;
    };
    // The flags override the pressed button. The second alone gives the hand, with the third zoom
    // in, and with the first zoom out, even when all three are set. The third alone changes
    // nothing, and cptNone keeps the current tool.
    const Case Cases[] = {
        {{cptFaceSelect, false, false, false}, cptHand, cptFaceSelect},
        {{cptNone, false, false, false}, cptLipBrush, cptLipBrush},
        {{cptZoomIn, true, false, false}, cptZoomIn, cptZoomOut},
        {{cptColorBrush, true, false, false}, cptColorBrush, cptPicker},
        {{cptColorBrush, false, true, false}, cptColorBrush, cptHand},
        {{cptColorBrush, false, true, true}, cptColorBrush, cptZoomIn},
        {{cptColorBrush, true, true, false}, cptColorBrush, cptZoomOut},
        {{cptHand, true, true, true}, cptHand, cptZoomOut},
        {{cptShirtSelect, false, false, true}, cptHand, cptShirtSelect},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(DeriveTool(C.In, C.Current), C.Expected)
            << C.In.DownButton << " alt " << C.In.Alt << " space " << C.In.Space << " ctrl " << C.In.Ctrl;
}

TEST(ColorPaintSession, BrushColoursByTool) {
    TRegionAdjustments A;
    // A saturation shift of 40 lifts the lip opacity from 50 to 60, so the expected 30 shows that
    // the brush follows the adjustments.
    A.LmodSat = 40;
    const auto Regions = ComputeRegionColors(A);
    const uint32_t Swatch = PackRGB(1, 2, 3);
    struct Case {
        int Tool;
        bool Multiply;
        uint32_t Colour;
        int Opacity;
    };
    const Case Cases[] = {
        {cptFaceBrush, false, PackRGB(246, 201, 178), 255}, {cptEyeBrush, false, PackRGB(240, 249, 254), 51},
        {cptLipBrush, false, Regions.LipColour, 30}, // half the lip opacity of 60
        {cptHairBrush, false, Regions.HairColour, 255},     {cptShirtBrush, false, Regions.ShirtColour, 255},
        {cptBackgroundBrush, false, Regions.BgColour, 255}, {cptColorBrush, false, Swatch, 77},
        {cptLipBrush, true, Regions.LipColour, 77}, // multiplying takes the opacity bar
    };
    for (const Case& C : Cases) {
        // 77 stands for the opacity bar. Without multiplying it reaches the swatch brush, while
        // the region brushes in the table bring their own opacity.
        const TBrushColour B = BrushColourOf(C.Tool, Regions, Swatch, 77, C.Multiply);
        EXPECT_EQ(B.Colour, C.Colour) << C.Tool;
        EXPECT_EQ(B.Opacity, C.Opacity) << C.Tool;
    }
}

} // namespace
} // namespace tessel
