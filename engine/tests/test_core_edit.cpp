// Editing operations and brush tools of the document: canvas anchors, quarter turns of
// every layer and mask, the free transform, the workspace copy and the brushes' caps.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/History.h"
#include "engine/core.h"
#include "engine/op_warp.h"
#include "engine/tests/EditFixture.h"

namespace tessel {
namespace {

using test::DocumentState;
using test::EditDocument;

TEST(ResizeCanvas, AnchorsPlaceTheLayers) {
    struct Case {
        // Anchor 0 halves the size difference: 64 to 65 columns moves the layers by 0, 64 to 44 by
        // -10. Anchor 5 takes the whole difference on both axes, 3 only in x, 7 only in y, while 2
        // and 8 halve a single axis. An unlisted anchor such as 42 leaves them at 0, 0.
        int NewW, NewH, Anchor, DX, DY;
    };
    // From 64 × 48.
    const Case cases[] = {{65, 49, 0, 0, 0}, {65, 49, 5, 1, 1},  {44, 28, 0, -10, -10}, {70, 50, 3, 6, 0},
                          {70, 50, 8, 0, 1}, {70, 50, 42, 0, 0}, {70, 50, 7, 0, 2},     {70, 50, 2, 3, 0}};
    for (const Case& c : cases) {
        auto doc = EditDocument();
        doc->FBackToStep1 = true;
        doc->ResizeCanvas(c.NewW, c.NewH, c.Anchor);
        EXPECT_EQ(doc->FOriginal->Left, c.DX) << c.Anchor;
        EXPECT_EQ(doc->FOutput->Top, c.DY) << c.Anchor;
        // The masks, the snapshot layer and the checker have to follow the canvas too, or they
        // would keep the old size beside moved layers.
        EXPECT_EQ(doc->FSelection->W, c.NewW);
        EXPECT_EQ(doc->FStrokeMask->Height(), c.NewH);
        EXPECT_EQ(doc->FHistory->SnapshotLayer->W, c.NewW);
        EXPECT_EQ(doc->FChecker.Columns.size(), size_t(c.NewW));
        EXPECT_FALSE(doc->FBackToStep1);
    }
}

TEST(Rotate90, TurnsEveryLayerAndMaskWithThePhoto) {
    auto doc = EditDocument();
    doc->FHP = std::make_unique<TDABLayer>(10, 6, 20, 30);
    doc->FHP->R.Column(1)[2] = 200; // document (21, 32)
    doc->FRetouchMask->Mask.Column(5)[40] = 255;
    doc->FStep1MaskRect = {2, 3, 6, 5};
    doc->FStep1Mask.reset(4, 2);
    doc->FStep1Mask[0][1] = true; // document (2, 4)
    // A finished step is recorded first, so that the zero in ValidCount after the turn shows a
    // history that was emptied, not one that was never filled.
    doc->PrepareHistoryEvent(osOutput);
    doc->MarkChanged(0, 0, 4, 4);
    doc->AddHistoryEvent(osOutput, "x", kPixelRGB);
    const uint64_t before = DocumentState(*doc);
    const uint8_t corner = doc->FOutput->R.Column(63)[0];

    doc->Rotate90(false); // clockwise: (x, y) -> (H − 1 − y, x)
    EXPECT_EQ(doc->FWidth, 48);
    EXPECT_EQ(doc->FHistory->ValidCount, 0);
    EXPECT_EQ(doc->FHistory->SnapshotLayer->H, 64);
    EXPECT_EQ(doc->FOutput->R.Column(47)[63], corner);
    const TDABLayer& hp = *doc->FHP;
    // Document (21, 32) turns to (15, 21); subtracting the turned layer's own Left and Top gives
    // the index into its pixels.
    EXPECT_EQ(hp.R.Column(47 - 32 - hp.Left)[21 - hp.Top], 200);
    EXPECT_EQ(doc->FRetouchMask->Mask.Column(47 - 40)[5], 255);
    EXPECT_TRUE(doc->FStep1Mask[47 - 4 - doc->FStep1MaskRect.Left][2 - doc->FStep1MaskRect.Top]);
    // The output layer refers to the stroke mask by pointer, so after the turn it must point at
    // the mask the document owns now.
    EXPECT_EQ(doc->FOutput->StrokeMask, doc->FStrokeMask.get());

    doc->Rotate90(true);
    EXPECT_EQ(DocumentState(*doc), before);
    // While a step is open the turn is refused and changes nothing.
    doc->PrepareHistoryEvent(osOutput);
    EXPECT_THROW(doc->Rotate90(false), THistoryError);
    EXPECT_EQ(DocumentState(*doc), before);
    doc->CancelHistoryEvent(osOutput);
    for (int i = 0; i < 4; ++i)
        doc->Rotate90(false);
    EXPECT_EQ(DocumentState(*doc), before);
}

TEST(TransformTarget, NearOneScaleOnlyMoves) {
    auto doc = EditDocument();
    const TChannel red = doc->FOutput->R;
    // Over 64 columns a scale of 1.0001 adds 0.0064 of a pixel. Such a factor must not start a
    // resampling, which could alter pixels: only the position may change.
    doc->TransformTarget(5, 6, 0, 1.0001, 1);
    EXPECT_EQ(doc->FOutput->Left, 5);
    EXPECT_EQ(doc->FOutput->Top, 6);
    EXPECT_EQ(doc->FOutput->R.Pixels().width(), red.Width());
    EXPECT_TRUE(std::equal(red.Pixels().data(), red.Pixels().data() + red.Pixels().size(),
                           doc->FOutput->R.Pixels().data()));
}

TEST(CopyTargetForWarp, CopiesTheInsidePartOfTheTarget) {
    auto doc = EditDocument();
    // The output now covers x from -10 to 54 and y from 8 to 56. Cut to the 64 × 48 canvas this
    // leaves 0 to 54 and 8 to 48, so column 0 of the copy is column 10 of the layer.
    doc->FOutput->SetPosition(-10, 8);
    std::unique_ptr<TDABLayer> layer;
    std::unique_ptr<TDABSelect> selection;
    TRect source;
    doc->CopyTargetForWarp(layer, selection, 100, source);
    EXPECT_EQ(source.Left, 0);
    EXPECT_EQ(source.Top, 8);
    EXPECT_EQ(source.Right, 54);
    EXPECT_EQ(source.Bottom, 48);
    EXPECT_EQ(layer->W, 54);
    EXPECT_EQ(layer->Left, 0);
    EXPECT_EQ(layer->G.Column(0)[0], doc->FOutput->G.Column(10)[0]);
    EXPECT_TRUE(selection->HasSelection);
    EXPECT_EQ(layer->Selection, selection.get());
    // At 50 percent the 54 × 40 part shrinks to 27 × 20; the same pointers receive the new copies.
    doc->CopyTargetForWarp(layer, selection, 50, source);
    EXPECT_EQ(layer->W, 27);
    EXPECT_EQ(selection->H, 20);
}

TEST(RemoveDust, UnlistedKindChangesNothing) {
    auto doc = EditDocument();
    const uint64_t before = DocumentState(*doc);
    doc->RemoveDust(2, 10, 3);
    EXPECT_EQ(DocumentState(*doc), before);
}

TEST(Brushes, StrokeCoverageIsCappedByTheStrokeMask) {
    auto doc = EditDocument();
    doc->SetBrush(6, 255, 100, 0x0000FF, 1); // pure red
    doc->PrepareHistoryEvent(osOutput);
    const uint8_t g0 = doc->FOutput->G.Column(30)[20];
    for (int i = 0; i < 40; ++i)
        doc->PaintBrushDab(30, 20);
    const double moved = g0 - doc->FOutput->G.Column(30)[20];
    EXPECT_GT(moved, 0);
    // Red paint has no green, so full coverage would take g0 to 0. Opacity 100 allows 100/256 of
    // that way, plus 2 for rounding: a green of 128 may fall by 52 at the most, however many dabs
    // the stroke has.
    EXPECT_LE(moved, g0 * 100.0 / 256 + 2);
    doc->ClearStrokeMask();
    doc->AddHistoryEvent(osOutput, "brush", kPixelRGB);
    EXPECT_EQ(doc->FHistory->ValidCount, 1);
}

TEST(Brushes, LineDabsAreSpacedByHalfTheRadius) {
    auto doc = EditDocument(128, 128);
    doc->SetBrush(4, 255, 255, 0xFFFFFF, 1);
    doc->PaintBrushLine(100, 100, 110, 100);
    // Dabs at 100, 103, 106 and 109: the marked area ends at 109 + 4 + 1.
    EXPECT_EQ(doc->FHistoryRect.Left, 96);
    // The right edge is exclusive. The line's end at 110 is only 1 from the dab at 109 and gets no
    // dab of its own.
    EXPECT_EQ(doc->FHistoryRect.Right, 114);
    EXPECT_EQ(doc->FTarget->Hardness, 0);
}

TEST(Brushes, SelectionBrushes) {
    auto doc = EditDocument();
    doc->SetBrush(10, 255, 255, 0, 0);
    doc->FSelection->Mask.Column(0)[0] = 255; // stale mask of an inactive selection
    doc->AddSelectionDab(30, 20, true);
    EXPECT_EQ(doc->FSelection->GetRadius(), 10);
    EXPECT_EQ(doc->FSelection->Mask.Column(0)[0], 0);
    EXPECT_EQ(doc->FSelection->Mask.Column(30)[20], 255);
    EXPECT_EQ(doc->FSelection->Mask.Column(30 + 7)[20], 0); // small brush: radius 6
    EXPECT_EQ(doc->FHistoryRect.Left, 24);
    doc->EraseSelectionDab(30, 20);
    EXPECT_EQ(doc->FSelection->Mask.Column(30)[20], 0);
    // The outline starts from the brush radius of 10, not from the small dab's 6: 50 percent of 10
    // is 5, and 30 - 5 = 25.
    const TRect outline = doc->GetSelectionBrushRect(30, 20, 50);
    EXPECT_EQ(outline.Left, 25);
    // The retouch-mask brush waits for a retouch area.
    const uint64_t before = DocumentState(*doc);
    // The earlier dabs left a marked area; it is emptied so that the last check can tell whether
    // this dab marked anything.
    doc->FHistoryRect = {};
    doc->RetouchMaskDab(30, 20);
    EXPECT_EQ(DocumentState(*doc), before);
    EXPECT_EQ(doc->FHistoryRect.Right, 0);
}

TEST(Brushes, FaceRotateWarpMarksTheScaledRectangle) {
    auto doc = EditDocument(200, 200);
    doc->PrepareHistoryEvent(osOutput);
    TDABWVector field(40, 40);
    // At 50 percent, field coordinates double: 10 to 20 becomes 20 to 40. The offsets 100 and 50
    // then give 120 to 140 and 70 to 90, and the exclusive right and bottom edges lie one further.
    // The field holds no displacement, yet its area is marked.
    Apply(*doc, {field, {10, 10, 20, 20}}, TFaceWarpParams{50, 100, 50}, TApplyMode::Final());
    EXPECT_EQ(doc->FHistoryRect.Left, 120);
    EXPECT_EQ(doc->FHistoryRect.Top, 70);
    EXPECT_EQ(doc->FHistoryRect.Right, 141);
    EXPECT_EQ(doc->FHistoryRect.Bottom, 91);
}

} // namespace
} // namespace tessel
