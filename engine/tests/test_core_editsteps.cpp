// Every editing operation and brush tool of the document recorded as one history step:
// the undo brings back every byte of the layers and the selection, the redo the edit. Then
// the brushes' dab spacing and the opacity cap of a whole stroke.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/History.h"
#include "engine/core.h"
#include "engine/op_warp.h"
#include "engine/tests/EditFixture.h"

namespace tessel {
namespace {

using test::DocumentState;
using test::EditDocument;

using TEdit = std::function<void(TMyFilter&)>;

struct TToolCase {
    const char* Name;
    int Kind;
    int PixelClass;
    TEdit Edit;
    TEdit Setup = nullptr; // runs before the step is prepared
};

// A stroke of several dabs across the middle of the photo, ended as the canvas ends it.
TEdit stroke(int Radius, int Opacity, int Colour, std::function<void(TMyFilter&, int, int)> Dab) {
    return [=](TMyFilter& d) {
        d.SetBrush(Radius, 200, Opacity, Colour, 1);
        for (int x = 12; x <= 44; x += 4)
            Dab(d, x, 18 + x / 4);
        d.ClearStrokeMask();
    };
}

// The output differs from the original, so that tools reading the original have work.
void paintOutput(TMyFilter& d) {
    for (int x = 0; x < d.FWidth; ++x)
        for (int y = 10; y < 40; ++y)
            d.FOutput->R.Column(x)[y] = uint8_t(255 - d.FOutput->R.Column(x)[y]);
}

// Bright specks for the dust removal.
void addDust(TMyFilter& d) {
    for (TDABLayer* l : {d.FOutput.get(), d.FOriginal.get()})
        for (int i = 0; i < 5; ++i)
            for (TChannel* p : {&l->R, &l->G, &l->B})
                p->Column(8 + 10 * i)[10 + 6 * i] = 255;
}

TDABLayer changedCopy(const TDABLayer& L, int W, int H, int Left, int Top) {
    TDABLayer copy(W, H, Left, Top);
    copy.CopyOverlap(L);
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y)
            copy.G.Column(x)[y] = uint8_t(x * 7 + y);
    return copy;
}

const TToolCase kTools[] = {
    // ---- editing operations ----
    // The canvas callers mark the target they place on the new canvas.
    {"resize canvas", osWholeState, kPixelNone,
     [](TMyFilter& d) {
         d.ResizeCanvas(71, 52, 0);
         d.InvalidateTarget();
     }},
    {"rotate target", osWholeState, kPixelNone, [](TMyFilter& d) { d.RotateTarget(30); }},
    {"transform target", osWholeState, kPixelNone,
     [](TMyFilter& d) { d.TransformTarget(3, 4, 0.3, 1.5, 0.8); }},
    {"replace output", osOutput, kPixelRGB,
     [](TMyFilter& d) { d.ReplaceLayer(changedCopy(*d.FOutput, d.FWidth, d.FHeight, 0, 0), osOutput); }},
    {"replace original", osOrig, kPixelRGB,
     [](TMyFilter& d) { d.ReplaceLayer(changedCopy(*d.FOriginal, d.FWidth, d.FHeight, 0, 0), osOrig); }},
    {"replace output by another size", osWholeState, kPixelNone,
     [](TMyFilter& d) { d.ReplaceLayer(changedCopy(*d.FOutput, 40, 30, 5, 6), osOutput); }},
    {"commit output and deselect", osWholeState, kPixelNone,
     [](TMyFilter& d) { d.CommitOutputAndDeselect(); },
     [](TMyFilter& d) {
         paintOutput(d);
         d.SetBrush(8, 255, 255, 0, 0);
         d.AddSelectionDab(30, 24, false);
     }},
    {"select all", osMarked, kPixelSelection, [](TMyFilter& d) { d.SelectAll(); }},
    {"fill selection", osMarked, kPixelSelection, [](TMyFilter& d) { d.FillSelectionAt(5, 5); },
     [](TMyFilter& d) {
         // A closed ring: the fill stays outside it.
         d.SetBrush(3, 255, 255, 0, 0);
         for (int a = 0; a < 64; ++a)
             d.AddSelectionDab(32 + int(12 * std::cos(a * 0.1)), 24 + int(12 * std::sin(a * 0.1)), false);
     }},
    {"remove dust from the output", osOutput, kPixelRGB, [](TMyFilter& d) { d.RemoveDust(2, 10, osOutput); },
     addDust},
    {"remove dust from the original", osOrig, kPixelRGB, [](TMyFilter& d) { d.RemoveDust(2, 10, osOrig); },
     addDust},
    // ---- brush tools ----
    {"paint brush", osOutput, kPixelRGB,
     stroke(5, 200, 0x2040F0, [](TMyFilter& d, int x, int y) { d.PaintBrushDab(x, y); })},
    {"paint line", osOutput, kPixelRGB,
     [](TMyFilter& d) {
         d.SetBrush(4, 255, 255, 0xFFFFFF, 1);
         d.PaintBrushLine(5, 40, 55, 10);
         d.ClearStrokeMask();
     }},
    {"history brush", osOutput, kPixelRGB,
     stroke(6, 255, 0, [](TMyFilter& d, int x, int y) { d.HistoryBrushDab(x, y); }), paintOutput},
    {"multiply brush", osOutput, kPixelRGB,
     stroke(6, 200, 0x40C080, [](TMyFilter& d, int x, int y) { d.MultiplyBrushDab(x, y); })},
    {"colour brush", osOutput, kPixelRGB,
     stroke(6, 200, 0x2080F0, [](TMyFilter& d, int x, int y) { d.ColorBrushDab(x, y); })},
    {"automatic colour brush", osOutput, kPixelRGB,
     stroke(6, 200, 0, [](TMyFilter& d, int x, int y) { d.AutoColorBrushDab(x, y); })},
    {"burn", osOutput, kPixelRGB,
     stroke(6, 200, 0, [](TMyFilter& d, int x, int y) { d.BurnBrushDab(x, y, 2); })},
    {"dodge", osOutput, kPixelRGB,
     stroke(6, 200, 0, [](TMyFilter& d, int x, int y) { d.DodgeBrushDab(x, y, 2); })},
    {"saturate sponge", osOutput, kPixelRGB,
     stroke(6, 200, 0, [](TMyFilter& d, int x, int y) { d.SaturateSpongeDab(x, y); })},
    {"desaturate sponge", osOutput, kPixelRGB,
     stroke(6, 200, 0, [](TMyFilter& d, int x, int y) { d.DesaturateSpongeDab(x, y); })},
    {"clone stamp", osOutput, kPixelRGB,
     stroke(5, 255, 0, [](TMyFilter& d, int x, int y) { d.CloneStampDab(x, y, 9, -7); }),
     [](TMyFilter& d) { d.SelectAll(); }},
    {"magic wand", osMarked, kPixelSelection,
     [](TMyFilter& d) {
         d.SetBrush(3, 255, 40, 0, 1);
         d.MagicWandAt(20, 20, 40);
     }},
    {"selection brush", osMarked, kPixelSelection,
     [](TMyFilter& d) {
         d.SetBrush(5, 255, 255, 0, 0);
         for (int x = 10; x < 50; x += 3)
             d.AddSelectionDab(x, 20, x % 2 == 0);
     }},
    {"selection eraser", osMarked, kPixelSelection,
     [](TMyFilter& d) {
         d.SetBrush(5, 255, 255, 0, 0);
         for (int x = 10; x < 50; x += 3)
             d.EraseSelectionDab(x, 20);
     },
     [](TMyFilter& d) { d.SelectAll(); }},
    {"warp brush", osOutput, kPixelRGB,
     [](TMyFilter& d) {
         d.SetBrush(8, 255, 255, 0, 1);
         for (int x = 20; x < 40; x += 2)
             d.WarpBrushDab(x - 2, 24, x, 24);
     }},
    {"face rotate warp", osOutput, kPixelRGB,
     [](TMyFilter& d) {
         TDABWVector field(32, 24);
         field.SetOpacity(255);
         field.SetBrushRadius(6);
         for (int x = 8; x < 20; x += 2)
             field.WarpDab(x - 2, 12, x, 12, 0);
         d.FSelection->HasSelection = false;
         Apply(d, {field, {0, 0, 32, 24}}, TFaceWarpParams{50}, TApplyMode::Final());
     }},
};

void PrintTo(const TToolCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class ToolStep : public ::testing::TestWithParam<TToolCase> {};

TEST_P(ToolStep, OneStepUndoneToEveryByteAndRedone) {
    const TToolCase& c = GetParam();
    auto doc = EditDocument();
    if (c.Setup) c.Setup(*doc);
    const uint64_t before = DocumentState(*doc);
    doc->PrepareHistoryEvent(c.Kind);
    c.Edit(*doc);
    doc->AddHistoryEvent(c.Kind, c.Name, c.PixelClass);
    const uint64_t after = DocumentState(*doc);
    ASSERT_NE(before, after) << "the edit changed nothing";
    ASSERT_EQ(doc->FHistory->ValidCount, 1);
    ASSERT_EQ(doc->FHistory->AppliedCount, 1);
    doc->Undo(1);
    EXPECT_EQ(DocumentState(*doc), before);
    doc->Redo(1);
    EXPECT_EQ(DocumentState(*doc), after);
    doc->Undo(1);
    EXPECT_EQ(DocumentState(*doc), before);
}

INSTANTIATE_TEST_SUITE_P(EditsAndBrushes, ToolStep, ::testing::ValuesIn(kTools), test::CaseName{});

// Jumps through a history of selection, output, original and whole-state steps, the
// canvas changing size on the way, land on each step's state byte for byte.
TEST(History, GoToHistoryAcrossEveryKindOfStep) {
    auto doc = EditDocument();
    std::vector<uint64_t> states{DocumentState(*doc)};
    for (const char* name : {"selection brush", "paint brush", "replace original", "resize canvas", "burn",
                             "magic wand", "warp brush"}) {
        const TToolCase& c = *std::find_if(std::begin(kTools), std::end(kTools),
                                           [&](const TToolCase& t) { return t.Name == std::string(name); });
        doc->PrepareHistoryEvent(c.Kind);
        c.Edit(*doc);
        doc->AddHistoryEvent(c.Kind, c.Name, c.PixelClass);
        states.push_back(DocumentState(*doc));
    }
    ASSERT_EQ(doc->FHistory->ValidCount, 7);
    for (int index : {-1, 3, 0, 6, 2, 4, -1, 6}) {
        doc->GoToHistory(index);
        EXPECT_EQ(DocumentState(*doc), states[size_t(index + 1)]) << index;
    }
}

// A warp stroke renders from the target as the stroke found it: what was painted since
// an earlier warp stroke stays, and the earlier stroke's field is not applied again.
TEST(Brushes, WarpStrokeKeepsTheEditsBeforeIt) {
    auto doc = EditDocument();
    const auto step = [&](const char* Caption, const TEdit& Edit) {
        doc->PrepareHistoryEvent(osOutput);
        Edit(*doc);
        doc->AddHistoryEvent(osOutput, Caption, kPixelRGB);
    };
    const auto warp = [](int X) {
        return [X](TMyFilter& d) {
            d.SetBrush(4, 255, 255, 0, 1);
            d.WarpBrushDab(X - 1, 24, X, 24);
        };
    };
    step("warp", warp(40));
    const int unpainted = doc->FOutput->G.Column(44)[28];
    step("paint", [](TMyFilter& d) {
        d.SetBrush(12, 255, 255, 0xFF00FF, 1);
        d.PaintBrushDab(40, 24);
        d.ClearStrokeMask();
    });
    const uint8_t painted = doc->FOutput->G.Column(44)[28];
    ASSERT_GT(unpainted - painted, 50);
    TDABLayer before(doc->FWidth, doc->FHeight);
    before.CopyOverlap(*doc->FOutput);
    step("warp again", warp(40));
    // The rim of the second stroke's square has no displacement: the paint is still there.
    EXPECT_EQ(doc->FOutput->G.Column(44)[28], painted);
    EXPECT_EQ(doc->FOutput->G.Column(36)[20], before.G.Column(36)[20]);
}

// ---- the opacity cap of a stroke ----

struct TCapCase {
    const char* Name;
    std::function<void(TMyFilter&, int, int)> Dab;
    TEdit Setup = nullptr;
};

// The automatic colour brush is left out: its strength is the coverage, whatever the
// opacity.
const TCapCase kCapped[] = {
    {"paint brush", [](TMyFilter& d, int x, int y) { d.PaintBrushDab(x, y); }},
    {"history brush", [](TMyFilter& d, int x, int y) { d.HistoryBrushDab(x, y); }, paintOutput},
    {"multiply brush", [](TMyFilter& d, int x, int y) { d.MultiplyBrushDab(x, y); }},
    {"colour brush", [](TMyFilter& d, int x, int y) { d.ColorBrushDab(x, y); }},
    {"burn", [](TMyFilter& d, int x, int y) { d.BurnBrushDab(x, y, 2); }},
    {"dodge", [](TMyFilter& d, int x, int y) { d.DodgeBrushDab(x, y, 1); }},
    {"saturate sponge", [](TMyFilter& d, int x, int y) { d.SaturateSpongeDab(x, y); }},
    {"desaturate sponge", [](TMyFilter& d, int x, int y) { d.DesaturateSpongeDab(x, y); }},
    {"clone stamp", [](TMyFilter& d, int x, int y) { d.CloneStampDab(x, y, 9, -7); },
     [](TMyFilter& d) { d.SelectAll(); }},
};

void PrintTo(const TCapCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class StrokeCap : public ::testing::TestWithParam<TCapCase> {};

// Thirty passes of one stroke, dabs overlapping, change no pixel more than a full stroke
// coverage does: two hard dabs, wider than the stroke, on the same spot.
TEST_P(StrokeCap, RepeatedPassesNeverExceedTheOpacity) {
    const TCapCase& c = GetParam();
    constexpr int kOpacity = 90, kRadius = 5, kY = 24;
    const int centres[] = {14, 39, 64, 89, 114};
    const auto makeDocument = [&] {
        auto doc = EditDocument(128, 48);
        if (c.Setup) c.Setup(*doc);
        return doc;
    };
    auto stroked = makeDocument();
    TDABLayer start(128, 48);
    start.CopyOverlap(*stroked->FOutput);
    stroked->PrepareHistoryEvent(osOutput);
    stroked->SetBrush(kRadius, 128, kOpacity, 0x30C0F0, 1);
    for (int pass = 0; pass < 30; ++pass)
        for (int x : centres)
            for (int shift : {0, -1, 1})
                c.Dab(*stroked, x + shift, kY);

    auto once = makeDocument();
    once->PrepareHistoryEvent(osOutput);
    once->SetBrush(3 * kRadius, 255, kOpacity, 0x30C0F0, 1);
    for (int x : centres)
        for (int twice = 0; twice < 2; ++twice)
            c.Dab(*once, x, kY);

    int changed = 0, worst = 0;
    for (int x = 0; x < 128; ++x)
        for (int y = 0; y < 48; ++y)
            for (const TChannel TDABLayer::*plane : {&TDABLayer::R, &TDABLayer::G, &TDABLayer::B}) {
                const int s = (start.*plane).Column(x)[y];
                const int moved = std::abs((stroked->FOutput.get()->*plane).Column(x)[y] - s);
                const int cap = std::abs((once->FOutput.get()->*plane).Column(x)[y] - s);
                changed += moved > 0;
                worst = std::max(worst, moved - cap);
            }
    EXPECT_GT(changed, 0);
    EXPECT_LE(worst, 2) << "a stroke moved a pixel beyond the brush opacity";
}

INSTANTIATE_TEST_SUITE_P(SnapshotBrushes, StrokeCap, ::testing::ValuesIn(kCapped), test::CaseName{});

// ---- the spacing of a line's dabs ----

// Dabs go where the squared distance from the last dab first exceeds (r / 2)², from the
// first point through the last; the marked area is the union of their squares.
TEST(Brushes, LineDabsKeepTheirSpacingInEveryDirection) {
    struct Case {
        int X1, Y1, X2, Y2, Radius;
        TRect Marked;
    };
    const Case cases[] = {
        // Dabs at x 110, 107, 104, 101.
        {110, 100, 100, 100, 4, {97, 96, 115, 105}},
        // Dabs at y 100, 103, 106, 109.
        {100, 100, 100, 110, 4, {96, 96, 105, 114}},
        // Every second point of the diagonal: (100, 100) .. (110, 105).
        {100, 100, 110, 105, 4, {96, 96, 115, 110}},
        // Radius 8: spacing above 4, dabs at 100, 105, 110, 115; the end point 117 is
        // too close to the last dab for one of its own.
        {100, 100, 117, 100, 8, {92, 92, 124, 109}},
        // Equal points: one ordinary dab with its jitter margin r / 16 + 1.
        {50, 50, 50, 50, 16, {32, 32, 69, 69}},
    };
    for (const Case& c : cases) {
        auto doc = EditDocument(160, 160);
        doc->SetBrush(c.Radius, 255, 255, 0xFFFFFF, 1);
        doc->PrepareHistoryEvent(osOutput);
        doc->PaintBrushLine(c.X1, c.Y1, c.X2, c.Y2);
        const TRect& r = doc->FHistoryRect;
        EXPECT_EQ((std::array{r.Left, r.Top, r.Right, r.Bottom}),
                  (std::array{c.Marked.Left, c.Marked.Top, c.Marked.Right, c.Marked.Bottom}))
            << c.X1 << "," << c.Y1 << " -> " << c.X2 << "," << c.Y2;
        doc->CancelHistoryEvent(osOutput);
    }
}

} // namespace
} // namespace tessel
