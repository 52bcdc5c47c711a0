// The undo protocol over THistory. Whole-state steps keep their before and after states
// in a folder pair of their own under the private temp folder, removed with the step.
#include "engine/HistoryRecorder.h"

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "engine/core.h"
#include "imaging/common.h"
#include "platform/Folders.h"
#include "platform/MemoryUse.h"

namespace tessel {

namespace {

// A new folder of its own under the private temp folder's "Qv", with its "B" and "A" states.
std::unique_ptr<TOwnedFolder> makeStateFolders() {
    const std::filesystem::path parent = privateTempFolder() / "Qv";
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    std::string pattern = (parent / "stepXXXXXX").string();
    if (error || !mkdtemp(pattern.data())) throw TDocumentError("Cannot create " + parent.string() + "/");
    auto folders = std::make_unique<TOwnedFolder>(pattern);
    for (const char* side : {"B", "A"})
        if (!std::filesystem::create_directory(folders->Path / side, error) || error)
            throw TDocumentError("Cannot create " + (folders->Path / side).string() + "/");
    return folders;
}

TRect clipTo(const TRect& R, int Left, int Top, int Width, int Height) {
    return {std::max(R.Left, Left), std::max(R.Top, Top), std::min(R.Right, Left + Width),
            std::min(R.Bottom, Top + Height)};
}

bool isEmpty(const TRect& R) {
    return R.Right <= R.Left || R.Bottom <= R.Top;
}

TRect unionOf(const TRect& A, const TRect& B) {
    return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
            std::max(A.Bottom, B.Bottom)};
}

// A step of the colour planes of a layer that kept its place, size and planes: it keeps
// one side (the after side is what the layer shows) and exchanges it with the layer's
// pixels on undo and redo.
bool keepsOneSide(const TDABLayer& Before, const TDABLayer& After, int PixelClass) {
    return (PixelClass == kPixelRGB || (PixelClass == kPixelRGBA && Before.HasAlpha() == After.HasAlpha())) &&
           Before.Left == After.Left && Before.Top == After.Top && Before.W == After.W && Before.H == After.H;
}

// A step of a selection that kept its place, size and kind of masks keeps one side the
// same way.
bool keepsOneSide(const TDABSelect& Before, const TDABSelect& After) {
    return Before.Left == After.Left && Before.Top == After.Top && Before.W == After.W && Before.H == After.H &&
           Before.HasHardMask() == After.HasHardMask();
}

// Whether the planes differ anywhere in Rect (document coordinates inside both).
bool planesDiffer(const TChannel& A, const TChannel& B, const TRect& Rect) {
    const size_t Rows = size_t(Rect.Bottom - Rect.Top);
    for (int x = Rect.Left; x < Rect.Right; ++x)
        if (std::memcmp(A.Column(x - A.Left()) + (Rect.Top - A.Top()), B.Column(x - B.Left()) + (Rect.Top - B.Top()),
                        Rows) != 0)
            return true;
    return false;
}

} // namespace

THistoryRecorder::~THistoryRecorder() = default;

bool THistoryRecorder::PreparedStepChanges() {
    if (!Prepared()) return false;
    THistory& history = *FHistory;
    const int Kind = history.PreparedKind;
    switch (FOwner.HistoryKindClass(Kind)) {
    case THistoryKindClass::Selection: {
        const TDABSelect& selection = *FOwner.HistorySelection(Kind);
        const TDABSelect& before = *history.SnapshotSelection;
        const TRect rect = clipTo(clipTo(FHistoryRect, selection.Left, selection.Top, selection.W, selection.H),
                                  before.Left, before.Top, before.W, before.H);
        return before.HasSelection != selection.HasSelection ||
               (!isEmpty(rect) && planesDiffer(before.Mask, selection.Mask, rect));
    }
    case THistoryKindClass::Layer: {
        const TDABLayer& layer = *FOwner.HistoryLayer(Kind);
        const TDABLayer& before = *history.SnapshotLayer;
        if (before.Left != layer.Left || before.Top != layer.Top || before.W != layer.W || before.H != layer.H ||
            before.HasAlpha() != layer.HasAlpha())
            return true;
        const TRect rect = clipTo(FHistoryRect, layer.Left, layer.Top, layer.W, layer.H);
        if (isEmpty(rect)) return false;
        history.TakeSnapshot(rect); // what the stroke did not touch is still as it was
        return planesDiffer(before.R, layer.R, rect) || planesDiffer(before.G, layer.G, rect) ||
               planesDiffer(before.B, layer.B, rect) ||
               (layer.HasAlpha() && planesDiffer(*before.Alpha, *layer.Alpha, rect));
    }
    default:
        return true;
    }
}

void THistoryRecorder::Prepare(int Kind, TSnapshotMode Mode) {
    THistory& history = *FHistory;
    if (history.Busy) throw THistoryError("PrepareHistoryEvent: Double call to this function");
    // An unknown kind, or a layer the owner does not hold, is refused before the history
    // turns busy, so the next command still works.
    const THistoryKindClass kindClass = FOwner.HistoryKindClass(Kind);
    if (kindClass == THistoryKindClass::Unknown ||
        (kindClass == THistoryKindClass::Layer && !FOwner.HistoryLayer(Kind)) ||
        (kindClass == THistoryKindClass::Selection && !FOwner.HistorySelection(Kind)))
        throw THistoryError("prepareHistoryTEvent: Unsupported Layer");
    history.Busy = true;
    history.PreparedKind = Kind;
    try {
        FOwner.HistoryPrepared(Kind);
        if (kindClass == THistoryKindClass::Selection) {
            const TDABSelect& selection = *FOwner.HistorySelection(Kind);
            const TDABSelect& snapshot = *history.SnapshotSelection;
            if (snapshot.W != selection.W || snapshot.H != selection.H)
                history.SnapshotSelection =
                    std::make_unique<TDABSelect>(selection.W, selection.H, selection.HasHardMask());
            history.SnapshotSelection->SetPosition(selection.Left, selection.Top);
            history.SnapshotSelection->CopyOverlap(selection);
            return;
        }
        if (kindClass == THistoryKindClass::WholeState) {
            FPreparedState = makeStateFolders();
            FOwner.SaveHistoryState(FPreparedState->Path / "B");
            return;
        }
        const TDABLayer& layer = *FOwner.HistoryLayer(Kind);
        if (history.SnapshotLayer->W != layer.W || history.SnapshotLayer->H != layer.H)
            history.SnapshotLayer = std::make_unique<TDABLayer>(layer.W, layer.H);
        TDABLayer& snapshot = *history.SnapshotLayer;
        snapshot.SetPosition(layer.Left, layer.Top);
        if (layer.HasAlpha() && !snapshot.HasAlpha()) snapshot.CreateAlpha();
        if (!layer.HasAlpha()) snapshot.DropAlpha();
        if (Mode == TSnapshotMode::OnTouch)
            history.OweSnapshot(layer);
        else
            snapshot.CopyOverlap(layer);
        const auto& c = layer.R.Corners();
        snapshot.SetCorners(c[kTopLeft], c[kBottomLeft], c[kTopRight], c[kBottomRight]);
    } catch (...) {
        history.Busy = false;
        history.ForgetOwedSnapshot();
        FPreparedState.reset();
        throw;
    }
}

void THistoryRecorder::Add(int Kind, const std::string& Caption, int PixelClass) {
    THistory& history = *FHistory;
    history.Busy = false;
    // Whatever happens below, the step's snapshots are let go of once it is recorded, and
    // what the command freed goes back to the system.
    struct TStepEnd {
        THistory& History;
        ~TStepEnd() {
            History.ReleaseSnapshots();
            ReturnFreedMemory();
        }
    } stepEnd{history};
    // Whatever happens below, the prepared whole state is this call's to keep or free.
    std::unique_ptr<TOwnedFolder> prepared = std::move(FPreparedState);
    if (isEmpty(FHistoryRect)) return;
    if (Kind != history.PreparedKind)
        throw THistoryError("AddHistoryEvent: Difference Layer try to record history");
    const THistoryKindClass kindClass = FOwner.HistoryKindClass(Kind);
    if (kindClass == THistoryKindClass::Unknown) throw THistoryError("addHistoryTEvent: Unsupported Layer");
    history.FreeUndone();

    if (PixelClass != kPixelNone && kindClass != THistoryKindClass::WholeState && FBudgetKB > 0) {
        const int64_t w = FHistoryRect.Right - FHistoryRect.Left, h = FHistoryRect.Bottom - FHistoryRect.Top;
        const int64_t need = (ProgramMemoryUse().InUse + w * h * BudgetBytesPerPixel(PixelClass)) / 1024;
        if (need > FBudgetKB) history.FreeOldest((need - FBudgetKB) * 105 / 100);
    }

    const TRect marked = FHistoryRect;
    FHistoryRect = TRect{};
    std::unique_ptr<TEvent> event;
    if (kindClass == THistoryKindClass::WholeState) {
        if (!prepared) throw THistoryError("addHistoryTEvent: Unsupported Layer");
        event = std::make_unique<TEvent>(TRect{0, 0, 1, 1}, Caption, kPixelNone, Kind);
        event->HasRect = true;
        event->Before.StateFolder = (prepared->Path / "B").string() + "/";
        event->After.StateFolder = (prepared->Path / "A").string() + "/";
        FOwner.SaveHistoryState(prepared->Path / "A");
        event->StateFolders = std::move(prepared);
    } else if (kindClass == THistoryKindClass::Selection) {
        const TDABSelect& selection = *FOwner.HistorySelection(Kind);
        const TRect rect = clipTo(marked, selection.Left, selection.Top, selection.W, selection.H);
        if (isEmpty(rect)) return;
        event = std::make_unique<TEvent>(rect, Caption, PixelClass, Kind);
        event->HasRect = PixelClass != kPixelNone;
        const TDABSelect& snapshot = *history.SnapshotSelection;
        if (event->HasRect && keepsOneSide(snapshot, selection)) {
            event->PackSelectionOneSide(snapshot, selection);
        } else {
            event->PackSelectionRect(event->Before, rect, snapshot);
            event->PackSelectionRect(event->After, rect, selection);
        }
    } else {
        const TDABLayer& layer = *FOwner.HistoryLayer(Kind);
        const TDABLayer& snapshot = *history.SnapshotLayer;
        // The layer may have moved or changed its size since the step was prepared: each
        // side keeps the changed area of the layer as it was then.
        const TRect before = clipTo(marked, snapshot.Left, snapshot.Top, snapshot.W, snapshot.H);
        const TRect after = clipTo(marked, layer.Left, layer.Top, layer.W, layer.H);
        if (isEmpty(before) || isEmpty(after)) return;
        history.TakeSnapshot(before); // what the stroke did not touch is still as it was
        if (before == after) {
            event = std::make_unique<TEvent>(after, Caption, PixelClass, Kind);
        } else {
            event = TEvent::CreateResized(before, after, Caption, PixelClass, Kind);
            event->Rect = unionOf(before, after);
        }
        event->HasRect = PixelClass != kPixelNone;
        if (before == after && keepsOneSide(snapshot, layer, PixelClass)) {
            event->PackOneSide(snapshot, layer);
        } else {
            event->PackLayerRect(event->Before, before, snapshot);
            event->PackLayerRect(event->After, after, layer);
        }
    }
    FOwner.StampHistorySide(event->Before, false);
    FOwner.StampHistorySide(event->After, true);
    event->MeasureSize();
    history.Push(std::move(event));
}

void THistoryRecorder::Cancel(int Kind) {
    THistory& history = *FHistory;
    history.Busy = false;
    history.ReleaseSnapshots();
    FPreparedState.reset();
    const bool marked = !isEmpty(FHistoryRect);
    FHistoryRect = TRect{};
    if (marked && Kind != history.PreparedKind)
        throw THistoryError("Cancel HistoryEvent: Difference Layer try to record history");
}

void THistoryRecorder::RestoreSide(int Index, bool AfterSide) {
    TEvent& event = *FHistory->Events[size_t(Index)];
    TEventBufferSpace& side = AfterSide ? event.After : event.Before;
    switch (FOwner.HistoryKindClass(event.Kind)) {
    case THistoryKindClass::Selection:
        if (event.KeepsOneSide())
            event.SwapSelectionSide(side, *FOwner.HistorySelection(event.Kind));
        else
            event.UnpackSelectionRect(side, *FOwner.HistorySelection(event.Kind));
        break;
    case THistoryKindClass::WholeState:
        FOwner.LoadHistoryState(side.StateFolder);
        break;
    case THistoryKindClass::Layer:
        if (TDABLayer* layer = FOwner.HistoryLayer(event.Kind)) {
            if (event.KeepsOneSide())
                event.SwapLayerSide(side, *layer);
            else
                event.UnpackLayerRect(side, *layer);
            break;
        }
        [[fallthrough]];
    default:
        throw THistoryError("prepareHistoryTEvent: Unsupported Layer");
    }
    FOwner.HistorySideRestored(event, side);
    FOwner.MarkHistoryChanged(event.HasRect ? &event.Rect : nullptr);
    FHistoryRect = TRect{};
}

void THistoryRecorder::Undo(int N) {
    FOwner.HistoryMoveBegins();
    THistory& history = *FHistory;
    for (int i = 0; i < N && history.AppliedCount > 0; ++i) {
        // A side that fails to load leaves the owner, and so the step, as it was.
        RestoreSide(history.AppliedCount - 1, false);
        --history.AppliedCount;
    }
    FOwner.HistoryMoveEnds();
}

void THistoryRecorder::Redo(int N) {
    FOwner.HistoryMoveBegins();
    THistory& history = *FHistory;
    for (int i = 0; i < N && history.AppliedCount < history.ValidCount; ++i) {
        RestoreSide(history.AppliedCount, true);
        ++history.AppliedCount;
    }
    FOwner.HistoryMoveEnds();
}

void THistoryRecorder::GoTo(int Index) {
    const int d = FHistory->AppliedCount - Index - 1;
    if (d > 0) Undo(d);
    if (d < 0) Redo(-d);
}

std::vector<std::string> THistoryRecorder::Lines() const {
    std::vector<std::string> lines;
    // The opened state is named in the language shown now, not the one it was opened in.
    lines.push_back(FHistory->BaseIsOpened ? ReadLangText("act_Open") : FHistory->BaseCaption);
    for (int i = 0; i < FHistory->ValidCount; ++i)
        lines.push_back(FHistory->Events[size_t(i)]->Caption);
    return lines;
}

void THistoryRecorder::SetLimit(int N) {
    if (FHistory->Busy) throw THistoryError("setHistoryLimit: called while processing history");
    if (N <= 0 || N == FHistory->SlotCount()) return;
    FHistory->setHistoryLimit(N);
}

} // namespace tessel
