// Undo and redo of the document's edits: every pixel class byte-exact, strokes as one
// step, jumps, limits, whole-state steps each with their own folders, and the recovery of
// a failed prepare.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/History.h"
#include "engine/core.h"
#include "engine/tests/EditFixture.h"
#include "platform/Folders.h"
#include "platform/MemoryUse.h"
#include "platform/Parallel.h"
#include "platform/Random.h"

#include <unistd.h>

namespace tessel {
namespace {

using test::DocumentState;
using test::EditDocument;

struct TStepCase {
    const char* Name;
    int Kind;
    int PixelClass;
    std::function<void(TMyFilter&)> Edit;
};

// One step per pixel class: the edit marks what it changes, as the tools do.
const TStepCase kSteps[] = {
    {"selection brush", osMarked, kPixelSelection,
     [](TMyFilter& d) {
         d.SetBrush(6, 255, 255, 0, 0);
         d.AddSelectionDab(20, 20, false);
         d.AddSelectionDab(26, 22, false);
     }},
    {"alpha of the output", osOutput, kPixelAlpha,
     [](TMyFilter& d) {
         d.FOutput->CreateAlpha();
         d.SetBrush(5, 128, 255, 0, 1);
         d.MarkChanged(10, 10, 22, 22);
         d.FOutput->DabEraseAlpha(16, 16);
     }},
    {"paint stroke", osOutput, kPixelRGB,
     [](TMyFilter& d) {
         d.SetBrush(5, 200, 255, 0x2040F0, 1);
         for (int x = 10; x < 40; x += 3)
             d.PaintBrushDab(x, 12 + x / 4);
         d.ClearStrokeMask();
     }},
    {"paint on a layer with alpha", osOutput, kPixelRGBA,
     [](TMyFilter& d) {
         d.FOutput->CreateAlpha();
         d.SetBrush(4, 255, 255, 0x00FF00, 1);
         d.PaintBrushDab(30, 30);
         d.FOutput->DabEraseAlpha(33, 30);
         d.ClearStrokeMask();
     }},
    {"burn the original", osOrig, kPixelRGB,
     [](TMyFilter& d) {
         d.SetTarget(osOrig);
         d.SetBrush(6, 128, 200, 0, 1);
         d.BurnBrushDab(40, 20, 2);
         d.ClearStrokeMask();
     }},
};

void PrintTo(const TStepCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class StepUndo : public ::testing::TestWithParam<TStepCase> {};

TEST_P(StepUndo, UndoRestoresEveryByteAndRedoTheEdit) {
    const TStepCase& c = GetParam();
    auto doc = EditDocument();
    if (c.PixelClass == kPixelRGBA || c.PixelClass == kPixelAlpha) doc->FOutput->CreateAlpha();
    const uint64_t before = DocumentState(*doc);
    doc->PrepareHistoryEvent(c.Kind);
    c.Edit(*doc);
    doc->AddHistoryEvent(c.Kind, c.Name, c.PixelClass);
    const uint64_t after = DocumentState(*doc);
    ASSERT_NE(before, after);
    ASSERT_EQ(doc->FHistory->ValidCount, 1);
    doc->Undo(1);
    EXPECT_EQ(DocumentState(*doc), before);
    EXPECT_EQ(doc->FSelectionRestored, c.Kind == osMarked);
    doc->Redo(1);
    EXPECT_EQ(DocumentState(*doc), after);
}

INSTANTIATE_TEST_SUITE_P(PixelClasses, StepUndo, ::testing::ValuesIn(kSteps), test::CaseName{});

TEST(History, GoToHistoryAcrossMixedStepsAndTheList) {
    auto doc = EditDocument();
    std::vector<uint64_t> states{DocumentState(*doc)};
    for (const TStepCase& c : kSteps) {
        if (c.PixelClass == kPixelRGBA || c.PixelClass == kPixelAlpha) continue;
        doc->PrepareHistoryEvent(c.Kind);
        c.Edit(*doc);
        doc->AddHistoryEvent(c.Kind, c.Name, c.PixelClass);
        states.push_back(DocumentState(*doc));
    }
    ASSERT_EQ(doc->FHistory->ValidCount, 3);
    for (int index : {-1, 1, 0, 2, -1, 2}) {
        doc->GoToHistory(index);
        EXPECT_EQ(DocumentState(*doc), states[size_t(index + 1)]) << index;
    }
    doc->GoToHistory(0);
    TMyFilter::THistoryList list;
    doc->FillHistoryList(list);
    EXPECT_EQ(list.Lines.size(), 4u);
    EXPECT_EQ(list.Lines[1], "selection brush");
    EXPECT_EQ(list.Selected, 1);
    doc->Undo(5);
    EXPECT_EQ(doc->FHistory->AppliedCount, 0);
    // Recording after an undo drops the undone steps.
    doc->PrepareHistoryEvent(osOutput);
    kSteps[2].Edit(*doc);
    doc->AddHistoryEvent(osOutput, "again", kPixelRGB);
    doc->FillHistoryList(list);
    EXPECT_EQ(list.Lines.size(), 2u);
    EXPECT_EQ(list.Lines.back(), "again");
}

TEST(History, EmptyEditRecordsNothingAndKeepsRedo) {
    auto doc = EditDocument();
    doc->PrepareHistoryEvent(osOutput);
    kSteps[2].Edit(*doc);
    doc->AddHistoryEvent(osOutput, "paint", kPixelRGB);
    doc->Undo(1);
    doc->PrepareHistoryEvent(osOutput);
    doc->AddHistoryEvent(osOutput, "nothing", kPixelRGB);
    EXPECT_FALSE(doc->IsHistoryPrepared());
    EXPECT_EQ(doc->FHistory->ValidCount, 1);
    EXPECT_EQ(doc->FHistory->AppliedCount, 0);
}

// A stroke that changes nothing is told from one that does, in both snapshot modes and for
// the selection; erasing from no selection leaves no selection behind.
TEST(History, PreparedStepTellsWhetherTheStrokeChangedAnything) {
    auto doc = EditDocument(120, 80);
    doc->SetBrush(6, 255, 0, 0, 0);
    EXPECT_FALSE(doc->PreparedStepChanges()) << "nothing prepared";
    for (const auto Mode : {TMyFilter::TSnapshotMode::Whole, TMyFilter::TSnapshotMode::OnTouch}) {
        // A brush of no opacity marks its dabs changed and changes nothing.
        doc->SetBrush(10, 200, 0, 0x102030, 1);
        doc->PrepareHistoryEvent(osOutput, Mode);
        for (int x = 20; x <= 60; x += 5)
            doc->PaintBrushDab(x, 40);
        doc->ClearStrokeMask();
        EXPECT_FALSE(doc->PreparedStepChanges());
        doc->CancelHistoryEvent(osOutput);

        doc->SetBrush(10, 200, 255, 0x102030, 1);
        doc->PrepareHistoryEvent(osOutput, Mode);
        doc->PaintBrushDab(40, 40);
        doc->ClearStrokeMask();
        EXPECT_TRUE(doc->PreparedStepChanges());
        doc->CancelHistoryEvent(osOutput);
    }
    doc->PrepareHistoryEvent(osMarked);
    doc->EraseSelectionDab(30, 30);
    EXPECT_FALSE(doc->GetSelection()->HasSelection);
    EXPECT_FALSE(doc->PreparedStepChanges());
    doc->AddSelectionDab(30, 30, false);
    EXPECT_TRUE(doc->PreparedStepChanges());
    doc->AddHistoryEvent(osMarked, "select", 0);
    doc->PrepareHistoryEvent(osMarked);
    doc->AddSelectionDab(30, 30, false);
    EXPECT_FALSE(doc->PreparedStepChanges()) << "the brush over a selected area";
    doc->EraseSelectionDab(30, 30);
    EXPECT_TRUE(doc->PreparedStepChanges());
    EXPECT_TRUE(doc->GetSelection()->HasSelection);
    doc->CancelHistoryEvent(osMarked);
}

TEST(History, LimitDropsTheOldestAndKeepsItsCaptionAsBase) {
    auto doc = EditDocument();
    doc->setHistoryLimit(2);
    for (const char* caption : {"one", "two", "three"}) {
        doc->PrepareHistoryEvent(osOutput);
        kSteps[2].Edit(*doc);
        doc->AddHistoryEvent(osOutput, caption, kPixelRGB);
    }
    TMyFilter::THistoryList list;
    doc->FillHistoryList(list);
    EXPECT_EQ(list.Lines, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(list.Selected, 2);
    doc->setHistoryLimit(1);
    doc->FillHistoryList(list);
    EXPECT_EQ(list.Lines, (std::vector<std::string>{"two", "three"}));
}

TEST(History, MemoryBudgetGivesUpTheOldestAppliedSteps) {
    auto doc = EditDocument();
    const auto step = [&](const char* Caption) {
        doc->PrepareHistoryEvent(osOutput);
        kSteps[2].Edit(*doc);
        doc->AddHistoryEvent(osOutput, Caption, kPixelRGB);
    };
    step("one");
    step("two");
    // A step of the whole photo needs more than the budget and both older steps hold.
    doc->FHistoryBudget = 1;
    doc->PrepareHistoryEvent(osOutput);
    doc->MarkChanged(0, 0, doc->FWidth, doc->FHeight);
    doc->AddHistoryEvent(osOutput, "three", kPixelRGB);
    TMyFilter::THistoryList list;
    doc->FillHistoryList(list);
    EXPECT_EQ(list.Lines, (std::vector<std::string>{"two", "three"}));
    EXPECT_EQ(doc->FreeHistoryMemory(0), 0);
}

// Bytes of this process held in memory now.
int64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * int64_t(sysconf(_SC_PAGESIZE));
}

// The budget counts the photo's planes, which live in mappings of their own: full-frame
// steps past a small budget give up the oldest ones, and the process stays within the
// budget plus the document's own size. Undo still leads back to the oldest kept state.
TEST(History, FullFrameStepsPastTheBudgetFreeTheOldestAndBoundTheProcess) {
    constexpr int kW = 3000, kH = 2000;
    constexpr int64_t kRoom = int64_t(100) << 20;
    const int64_t empty = ProgramMemoryUse().InUse;
    std::unique_ptr<TMyFilter> doc;
    {
        std::vector<uint8_t> plane(size_t(kW) * kH, 0);
        doc = TMyFilter::CreateFromPlanes(plane.data(), plane.data(), plane.data(), kW, kH, nullptr);
    }
    const int64_t document = ProgramMemoryUse().InUse - empty;
    const int64_t budget = ProgramMemoryUse().InUse + kRoom;
    doc->FHistoryBudget = budget / 1024;
    constexpr int kSteps = 10;
    for (int n = 1; n <= kSteps; ++n) {
        doc->PrepareHistoryEvent(osOutput);
        for (TChannel* p : {&doc->FOutput->R, &doc->FOutput->G, &doc->FOutput->B})
            std::memset(p->Pixels().data(), n, p->Pixels().size());
        doc->MarkChanged(0, 0, kW, kH);
        doc->AddHistoryEvent(osOutput, "step " + std::to_string(n), kPixelRGB);
        EXPECT_LT(residentBytes(), budget + document) << "after step " << n;
    }
    TMyFilter::THistoryList list;
    doc->FillHistoryList(list);
    const int kept = doc->FHistory->ValidCount;
    ASSERT_GE(kept, 1);
    EXPECT_LT(kept, kSteps);
    std::vector<std::string> expected{"step " + std::to_string(kSteps - kept)};
    for (int n = kSteps - kept + 1; n <= kSteps; ++n)
        expected.push_back("step " + std::to_string(n));
    EXPECT_EQ(list.Lines, expected);

    doc->Undo(kSteps);
    for (const TChannel* p : {&doc->FOutput->R, &doc->FOutput->G, &doc->FOutput->B}) {
        EXPECT_EQ(p->GetPixel(0, 0), kSteps - kept);
        EXPECT_EQ(p->GetPixel(kW - 1, kH - 1), kSteps - kept);
    }
    doc->Redo(kSteps);
    EXPECT_EQ(doc->FOutput->B.GetPixel(kW / 2, kH / 2), kSteps);
}

// A step of a layer that kept its place and size keeps one side, of the whole layer or of
// its rectangle: undo and redo exchange it with the layer's pixels, any number of times,
// and the step counts one side's bytes.
TEST(History, LayerStepKeepsOneSideAndSwapsOnUndoAndRedo) {
    auto doc = EditDocument();
    const int w = doc->FWidth, h = doc->FHeight;
    const auto before = DocumentState(*doc);
    doc->PrepareHistoryEvent(osOutput);
    doc->FOutput->R.Clear();
    doc->FOutput->G.Clear();
    doc->MarkChanged(-4, -4, w + 4, h + 4);
    doc->AddHistoryEvent(osOutput, "whole", kPixelRGB);
    const auto after = DocumentState(*doc);
    const TEvent& whole = *doc->FHistory->Events[0];
    EXPECT_TRUE(whole.KeepsOneSide());
    EXPECT_EQ(whole.SizeKB, w * h * 3 / 1024);
    for (int round = 0; round < 3; ++round) {
        doc->Undo(1);
        EXPECT_EQ(DocumentState(*doc), before) << round;
        doc->Redo(1);
        EXPECT_EQ(DocumentState(*doc), after) << round;
    }

    doc->PrepareHistoryEvent(osOutput);
    doc->MarkChanged(5, 7, 45, 37);
    for (int x = 5; x < 45; ++x)
        for (TChannel* plane : {&doc->FOutput->R, &doc->FOutput->B})
            plane->Column(x)[7 + x % 30] = uint8_t(3 * x);
    doc->AddHistoryEvent(osOutput, "part", kPixelRGB);
    const TEvent& part = *doc->FHistory->Events[1];
    EXPECT_TRUE(part.KeepsOneSide());
    EXPECT_EQ(part.SizeKB, 40 * 30 * 3 / 1024);
}

// A selection step keeps one side the same way, and a side whose mask and hard mask are
// clear inside the step's rectangle keeps no pixels: selecting on a photo with nothing
// selected costs the history nothing until it is undone, and every undo, redo and jump
// gives back each byte of mask and hard mask.
TEST(History, SelectionStepKeepsOneSideAndAClearSideKeepsNoPixels) {
    auto doc = EditDocument();
    const int w = doc->FWidth, h = doc->FHeight;
    TDABSelect& selection = *doc->FSelection;
    ASSERT_TRUE(selection.HasHardMask());
    std::vector<uint64_t> states{DocumentState(*doc)};
    const auto step = [&](const char* Caption, const std::function<void()>& Edit) {
        doc->PrepareHistoryEvent(osMarked);
        Edit();
        doc->MarkChanged(0, 0, w, h);
        doc->AddHistoryEvent(osMarked, Caption, kPixelSelection);
        states.push_back(DocumentState(*doc));
        return doc->FHistory->Events[size_t(doc->FHistory->ValidCount - 1)].get();
    };
    const TEvent* all = step("all", [&] { doc->SelectAll(); });
    EXPECT_TRUE(all->KeepsOneSide());
    EXPECT_TRUE(all->Before.BlankMask && all->Before.BlankHardMask);
    EXPECT_EQ(all->SizeKB, 0);
    const TEvent* part = step("part", [&] {
        for (int x = 3; x < w; x += 2)
            for (int y = x % 5; y < h; y += 3) {
                selection.Mask.Column(x)[y] = uint8_t(x + y);
                selection.HardMask[x][y] = (x + y) % 2 == 0;
            }
    });
    EXPECT_TRUE(part->KeepsOneSide());
    EXPECT_EQ(part->SizeKB, w * h * 2 / 1024);
    step("none", [&] {
        selection.Mask.Clear();
        std::fill_n(selection.HardMask.data(), selection.HardMask.size(), false);
    });
    ASSERT_NE(states[0], states[1]);
    ASSERT_NE(states[2], states[3]);
    for (int round = 0; round < 2; ++round)
        for (int index : {1, -1, 2, 0, -1, 1, 2}) {
            doc->GoToHistory(index);
            EXPECT_EQ(DocumentState(*doc), states[size_t(index + 1)]) << round << " " << index;
        }
    // Undone to the start, the first step keeps the selected side; its cleared side went
    // back into the selection.
    doc->GoToHistory(-1);
    EXPECT_FALSE(all->After.Planes[0].empty());
    EXPECT_TRUE(all->Before.Planes[0].empty() && all->Before.HardMask.empty());
}

// Steps that keep one rectangle each, overlapping, of the output and of the original and
// with alpha, among a selection step: every jump through them restores every byte, also
// after the layer was moved outside the history, which the step puts back in its place.
TEST(History, OneSideRectangleStepsRestoreEveryByteAcrossJumps) {
    auto doc = EditDocument();
    doc->FOutput->CreateAlpha();
    std::vector<uint64_t> states{DocumentState(*doc)};
    const auto stroke = [&](int Kind, int PixelClass, int X, int Y, uint32_t Colour) {
        doc->SetTarget(Kind);
        doc->PrepareHistoryEvent(Kind);
        doc->SetBrush(9, 220, 255, Colour, 1);
        for (int i = 0; i < 12; ++i)
            if (Kind == osOrig)
                doc->BurnBrushDab(X + 2 * i, Y + i, 2);
            else
                doc->PaintBrushDab(X + 2 * i, Y + i);
        doc->ClearStrokeMask();
        doc->AddHistoryEvent(Kind, "stroke", PixelClass);
        EXPECT_TRUE(doc->FHistory->Events[size_t(doc->FHistory->ValidCount - 1)]->KeepsOneSide());
        states.push_back(DocumentState(*doc));
    };
    stroke(osOutput, kPixelRGBA, 10, 8, 0x2040F0);
    stroke(osOutput, kPixelRGBA, 16, 14, 0xF04020);
    doc->PrepareHistoryEvent(kSteps[0].Kind);
    kSteps[0].Edit(*doc);
    doc->AddHistoryEvent(kSteps[0].Kind, "select", kSteps[0].PixelClass);
    states.push_back(DocumentState(*doc));
    stroke(osOrig, kPixelRGB, 20, 4, 0x10E010);
    ASSERT_EQ(doc->FHistory->ValidCount, 4);
    for (int index : {-1, 3, 1, 0, 2, -1, 1, 3, 0, 3}) {
        doc->GoToHistory(index);
        EXPECT_EQ(DocumentState(*doc), states[size_t(index + 1)]) << index;
    }

    doc->GoToHistory(0);
    doc->FOutput->SetPosition(3, 2);
    doc->GoToHistory(1);
    EXPECT_EQ(DocumentState(*doc), states[2]);
    doc->GoToHistory(-1);
    EXPECT_EQ(DocumentState(*doc), states[0]);
}

// A painting stroke that leaves the snapshot to be taken as it touches the layer gives
// the same stroke, the same recorded step and the same undo and redo as one that copied
// the whole layer first, also where dabs overlap, cross tiles or read away from
// themselves; and it copies only the tiles it touched.
TEST(History, StrokeSnapshotTakenOnTouchMatchesTheWholeSnapshot) {
    struct Case {
        const char* Name;
        std::function<void(TMyFilter&, int, int)> Dab;
    };
    const Case cases[] = {
        {"paint", [](TMyFilter& d, int x, int y) { d.PaintBrushDab(x, y); }},
        {"history brush", [](TMyFilter& d, int x, int y) { d.HistoryBrushDab(x, y); }},
        {"multiply", [](TMyFilter& d, int x, int y) { d.MultiplyBrushDab(x, y); }},
        {"colour", [](TMyFilter& d, int x, int y) { d.ColorBrushDab(x, y); }},
        {"dodge", [](TMyFilter& d, int x, int y) { d.DodgeBrushDab(x, y, 2); }},
        {"burn", [](TMyFilter& d, int x, int y) { d.BurnBrushDab(x, y, 1); }},
        {"sponge", [](TMyFilter& d, int x, int y) { d.SaturateSpongeDab(x, y); }},
        {"clone stamp", [](TMyFilter& d, int x, int y) { d.CloneStampDab(x, y, 70, -9); }},
        {"clone stamp back", [](TMyFilter& d, int x, int y) { d.CloneStampDab(x, y, -70, 9); }},
    };
    constexpr int kW = 300, kH = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TMyFilter> docs[2] = {EditDocument(kW, kH), EditDocument(kW, kH)};
        const auto before = DocumentState(*docs[0]);
        for (int i = 0; i < 2; ++i) {
            TMyFilter& d = *docs[i];
            randomGenerator().seed(7); // the brushes dither: both strokes draw the same numbers
            d.SetBrush(14, 160, 128, 0x3060F0, 1);
            // The paint brush paints from the original: make it differ from the output.
            d.FOriginal->R.Clear();
            for (int round = 0; round < 2; ++round) {
                d.PrepareHistoryEvent(osOutput, i == 0 ? TMyFilter::TSnapshotMode::Whole
                                                       : TMyFilter::TSnapshotMode::OnTouch);
                for (int x = 100; x <= 180; x += 6)
                    c.Dab(d, x, 60 + x / 4);
                d.ClearStrokeMask();
                if (i == 1 && round == 0) {
                    EXPECT_TRUE(d.FHistory->SnapshotOwed());
                }
                d.AddHistoryEvent(osOutput, "stroke", kPixelRGB);
            }
        }
        EXPECT_FALSE(docs[1]->FHistory->SnapshotOwed());
        const auto painted = DocumentState(*docs[0]);
        EXPECT_NE(painted, before);
        EXPECT_EQ(DocumentState(*docs[1]), painted);
        for (auto& d : docs)
            d->Undo(2);
        EXPECT_EQ(DocumentState(*docs[1]), DocumentState(*docs[0]));
        for (auto& d : docs)
            d->Redo(1);
        EXPECT_EQ(DocumentState(*docs[1]), DocumentState(*docs[0]));
    }

    // Untouched tiles are never copied: a dab far from a corner leaves it zero in the snapshot.
    auto doc = EditDocument(kW, kH);
    doc->SetBrush(5, 255, 255, 0, 1);
    doc->PrepareHistoryEvent(osOutput, TMyFilter::TSnapshotMode::OnTouch);
    doc->PaintBrushDab(250, 150);
    EXPECT_EQ(doc->FHistory->SnapshotLayer->B.Column(0)[0], 0);
    EXPECT_EQ(doc->FHistory->SnapshotLayer->B.Column(250)[150], 90 + 250 + 150 - 256);
    // Any other reader gets the whole snapshot.
    EXPECT_EQ(doc->GetHistorySnapshot()->B.Column(0)[0], 90);
    doc->AddHistoryEvent(osOutput, "dab", kPixelRGB);
}

TEST(History, MisuseLeavesTheHistoryUsable) {
    auto doc = EditDocument();
    // Unknown kinds and layers the document lacks are refused before the history turns busy.
    for (int kind : {3, 5, 10, 200, osBackground}) {
        EXPECT_THROW(doc->PrepareHistoryEvent(kind), THistoryError) << kind;
        EXPECT_FALSE(doc->IsHistoryPrepared()) << kind;
    }
    doc->PrepareHistoryEvent(osOutput);
    EXPECT_THROW(doc->PrepareHistoryEvent(osOutput), THistoryError);
    EXPECT_THROW(doc->setHistoryLimit(5), THistoryError);
    kSteps[2].Edit(*doc);
    EXPECT_THROW(doc->AddHistoryEvent(osOrig, "wrong", kPixelRGB), THistoryError);
    EXPECT_FALSE(doc->IsHistoryPrepared());
    doc->PrepareHistoryEvent(osMarked);
    doc->MarkChanged(0, 0, 4, 4);
    EXPECT_THROW(doc->CancelHistoryEvent(osOutput), THistoryError);
    EXPECT_FALSE(doc->IsHistoryPrepared());
    doc->PrepareHistoryEvent(osOutput);
    doc->CancelHistoryEvent(osOutput);
    EXPECT_EQ(doc->FHistory->ValidCount, 0);
}

// A recorded or cancelled step lets go of the snapshots' pixels: none is kept between
// steps, and the next step of either kind makes its own at the photo's size again.
TEST(History, StepsLetGoOfTheirSnapshots) {
    auto doc = EditDocument();
    const auto letGo = [&] {
        EXPECT_EQ(doc->FHistory->SnapshotLayer->W, 0);
        EXPECT_EQ(doc->FHistory->SnapshotSelection->W, 0);
        EXPECT_EQ(doc->GetHistorySnapshot(), nullptr);
    };
    const uint64_t before = DocumentState(*doc);
    for (const TStepCase& c : {kSteps[2], kSteps[0], kSteps[2]}) {
        doc->PrepareHistoryEvent(c.Kind);
        if (c.Kind != osMarked) {
            ASSERT_NE(doc->GetHistorySnapshot(), nullptr);
            EXPECT_EQ(doc->GetHistorySnapshot()->W, doc->FWidth);
        }
        c.Edit(*doc);
        doc->AddHistoryEvent(c.Kind, c.Name, c.PixelClass);
        letGo();
    }
    doc->PrepareHistoryEvent(osOutput);
    doc->CancelHistoryEvent(osOutput);
    letGo();
    doc->Undo(3);
    EXPECT_EQ(DocumentState(*doc), before);
}

TEST(History, MoveOnlyStepRestoresPositionAndMarksEverything) {
    auto doc = EditDocument();
    doc->PrepareHistoryEvent(osOutput);
    doc->TransformTarget(7, -3, 0, 1.0001, 1);
    doc->AddHistoryEvent(osOutput, "move", kPixelNone);
    EXPECT_EQ(doc->FOutput->Left, 7);
    doc->Undo(1);
    EXPECT_EQ(doc->FOutput->Left, 0);
    EXPECT_EQ(doc->FOutput->Top, 0);
    EXPECT_EQ(doc->FDisplayRect.Left, -1);
    EXPECT_EQ(doc->FDisplayRect.Right, doc->FWidth + 1);
}

// Two whole-state steps undone one by one each bring back their own state, and a step's
// folders go when the step goes.
TEST(History, WholeStateStepsKeepTheirOwnFolders) {
    auto doc = EditDocument();
    const uint64_t s0 = DocumentState(*doc);
    const auto wholeStep = [&](int Shift, const char* Caption) {
        doc->PrepareHistoryEvent(osWholeState);
        doc->ResizeCanvas(doc->FWidth + Shift, doc->FHeight, 1);
        doc->FRetouchParams.prLR += Shift;
        doc->MarkChanged(0, 0, doc->FWidth, doc->FHeight);
        doc->AddHistoryEvent(osWholeState, Caption, kPixelNone);
        return DocumentState(*doc);
    };
    const uint64_t s1 = wholeStep(6, "first");
    const uint64_t s2 = wholeStep(10, "second");
    ASSERT_EQ(doc->FHistory->ValidCount, 2);
    const std::filesystem::path first = doc->FHistory->Events[0]->StateFolders->Path;
    ASSERT_NE(first, doc->FHistory->Events[1]->StateFolders->Path);
    doc->Undo(1);
    EXPECT_EQ(DocumentState(*doc), s1);
    EXPECT_TRUE(doc->FStateReloaded);
    doc->Undo(1);
    EXPECT_EQ(DocumentState(*doc), s0);
    doc->Redo(2);
    EXPECT_EQ(DocumentState(*doc), s2);
    EXPECT_TRUE(std::filesystem::exists(first));
    doc->ClearHistory();
    EXPECT_FALSE(std::filesystem::exists(first));
    // A cancelled whole-state step leaves no folder behind.
    doc->PrepareHistoryEvent(osWholeState);
    doc->CancelHistoryEvent(osWholeState);
    EXPECT_TRUE(std::filesystem::is_empty(privateTempFolder() / "Qv"));
}

// A whole-state step that keeps the photo's size is read back into the document's own
// planes: undo and redo give every byte back, with an alpha plane coming and going, on
// any number of workers.
TEST(History, WholeStateStepOfTheSameSizeComesBackByteExact) {
    for (const unsigned workers : {1u, 2u, 3u, 8u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        setParallelWorkers(workers);
        auto doc = EditDocument(301, 67);
        const uint64_t before = DocumentState(*doc);
        doc->PrepareHistoryEvent(osWholeState);
        doc->FOutput->CreateAlpha();
        for (int x = 0; x < doc->FWidth; ++x)
            for (int y = 0; y < doc->FHeight; ++y) {
                doc->FOutput->R.Column(x)[y] ^= uint8_t(x + y);
                doc->FOutput->Alpha->Column(x)[y] = uint8_t(x * y);
                doc->FOriginal->B.Column(x)[y] += uint8_t(3 * x);
                doc->FSelection->Mask.Column(x)[y] = uint8_t(y * 7);
                doc->FSelection->HardMask[x][y] = (x + y) % 3 == 0;
            }
        doc->FSelection->HasSelection = true; // a state folder keeps a selection active when any pixel is
        doc->FRetouchParams.prBR = 33;
        doc->MarkChanged(0, 0, doc->FWidth, doc->FHeight);
        doc->AddHistoryEvent(osWholeState, "whole", kPixelNone);
        const uint64_t after = DocumentState(*doc);
        ASSERT_NE(after, before);
        doc->Undo(1);
        EXPECT_EQ(DocumentState(*doc), before);
        EXPECT_FALSE(doc->FOutput->HasAlpha());
        doc->Redo(1);
        EXPECT_EQ(DocumentState(*doc), after);
        doc->Undo(1);
        EXPECT_EQ(DocumentState(*doc), before);
        setParallelWorkers(0);
    }
}

TEST(History, FailedWholeStatePrepareLeavesTheHistoryFree) {
    auto doc = EditDocument();
    const std::filesystem::path blocker = privateTempFolder() / "Qv";
    std::filesystem::remove_all(blocker); // left empty by earlier steps of this process
    std::ofstream(blocker) << "not a folder";
    EXPECT_THROW(doc->PrepareHistoryEvent(osWholeState), TDocumentError);
    EXPECT_FALSE(doc->IsHistoryPrepared());
    std::filesystem::remove(blocker);
    doc->PrepareHistoryEvent(osWholeState);
    doc->MarkChanged(0, 0, 1, 1);
    doc->AddHistoryEvent(osWholeState, "state", kPixelNone);
    EXPECT_EQ(doc->FHistory->ValidCount, 1);
    // A state folder gone from the disk fails the undo and keeps the step applied.
    std::filesystem::remove_all(doc->FHistory->Events[0]->StateFolders->Path / "B");
    EXPECT_ANY_THROW(doc->Undo(1));
    EXPECT_EQ(doc->FHistory->AppliedCount, 1);
}

} // namespace
} // namespace tessel
