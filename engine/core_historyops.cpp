// The document's undo operations: prepare, record, cancel, undo, redo, jump, the
// history list and its limits. Whole-state steps keep their before and after states in
// a folder pair of their own under the private temp folder, removed with the step.
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "engine/History.h"
#include "engine/core.h"
#include "platform/Folders.h"
#include "platform/MemoryUse.h"

namespace tessel {

namespace {

bool isLayerKind(int Kind) {
    return Kind == osOutput || Kind == osOrig || Kind == osBackground || Kind == osJacket || Kind == osHP ||
           Kind == osLM;
}

bool isHistoryKind(int Kind) {
    return Kind == osMarked || Kind == osWholeState || isLayerKind(Kind);
}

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

// A step of the colour planes of a whole layer that kept its place, size and planes: it
// keeps one side and exchanges it with the layer's planes on undo and redo.
bool isWholeLayerStep(const TRect& Rect, const TDABLayer& Before, const TDABLayer& After, int PixelClass) {
    const TRect whole{After.Left, After.Top, After.Left + After.W, After.Top + After.H};
    return (PixelClass == kPixelRGB || (PixelClass == kPixelRGBA && Before.HasAlpha() == After.HasAlpha())) &&
           Rect == whole && Before.Left == After.Left && Before.Top == After.Top && Before.W == After.W &&
           Before.H == After.H;
}

} // namespace

TDABLayer* TMyFilter::HistoryLayer(int Kind) const {
    if (Kind == osBackground) return FBackground.get();
    if (Kind == osJacket) return FJacket.get();
    return Kind == osPreview ? nullptr : BackupLayer(Kind);
}

bool TMyFilter::IsHistoryPrepared() const {
    return FHistory && FHistory->Busy;
}

void TMyFilter::PrepareHistoryEvent(int Kind, TSnapshotMode Mode) {
    THistory& history = *FHistory;
    if (history.Busy) throw THistoryError("PrepareHistoryEvent: Double call to this function");
    // An unknown kind, or a layer the document does not hold, is refused before the
    // history turns busy, so the next command still works.
    if (!isHistoryKind(Kind) || (isLayerKind(Kind) && !HistoryLayer(Kind)))
        throw THistoryError("prepareHistoryTEvent: Unsupported Layer");
    history.Busy = true;
    history.PreparedKind = Kind;
    if (FWarpField) FWarpField->Reset(); // a warp-brush stroke starts undisplaced
    FBackToStep1AtPrepare = FBackToStep1;
    try {
        if (Kind == osMarked) {
            // Made again at the photo's size after the last step let it go.
            if (history.SnapshotSelection->W != history.Width ||
                history.SnapshotSelection->H != history.Height)
                history.SnapshotSelection =
                    std::make_unique<TDABSelect>(history.Width, history.Height, false);
            history.SnapshotSelection->CopyOverlap(*FSelection);
            return;
        }
        const TDABLayer& layer = Kind == osWholeState ? *FOutput : *HistoryLayer(Kind);
        TDABLayer& snapshot = *history.SnapshotLayer;
        if (snapshot.W != layer.W || snapshot.H != layer.H)
            history.SnapshotLayer = std::make_unique<TDABLayer>(layer.W, layer.H);
        history.SnapshotLayer->SetPosition(layer.Left, layer.Top);
        if (layer.HasAlpha() && !history.SnapshotLayer->HasAlpha()) history.SnapshotLayer->CreateAlpha();
        if (!layer.HasAlpha()) history.SnapshotLayer->DropAlpha();
        if (Mode == TSnapshotMode::OnTouch && Kind != osWholeState)
            history.OweSnapshot(layer);
        else
            history.SnapshotLayer->CopyOverlap(layer);
        const auto& c = layer.R.Corners();
        history.SnapshotLayer->SetCorners(c[kTopLeft], c[kBottomLeft], c[kTopRight], c[kBottomRight]);
        if (Kind == osWholeState) {
            FPreparedState = makeStateFolders();
            SaveState(FPreparedState->Path / "B");
        }
    } catch (...) {
        history.Busy = false;
        FPreparedState.reset();
        throw;
    }
}

void TMyFilter::AddHistoryEvent(int Kind, const std::string& Caption, int PixelClass) {
    THistory& history = *FHistory;
    history.Busy = false;
    // Whatever happens below, the step's snapshots are let go of once it is recorded.
    struct TStepEnd {
        THistory& History;
        ~TStepEnd() { History.ReleaseSnapshots(); }
    } stepEnd{history};
    // Whatever happens below, the prepared whole state is this call's to keep or free.
    std::unique_ptr<TOwnedFolder> prepared = std::move(FPreparedState);
    if (RectIsEmpty(FHistoryRect)) return;
    if (Kind != history.PreparedKind)
        throw THistoryError("AddHistoryEvent: Difference Layer try to record history");
    if (!isHistoryKind(Kind)) throw THistoryError("addHistoryTEvent: Unsupported Layer");
    history.FreeUndone();

    if (PixelClass != kPixelNone && Kind != osWholeState && FHistoryBudget > 0) {
        const int64_t w = FHistoryRect.Right - FHistoryRect.Left, h = FHistoryRect.Bottom - FHistoryRect.Top;
        const int64_t need = (ProgramMemoryUse().InUse + w * h * BudgetBytesPerPixel(PixelClass)) / 1024;
        if (need > FHistoryBudget) history.FreeOldest((need - FHistoryBudget) * 105 / 100);
    }

    TRect rect = FHistoryRect;
    if (Kind == osMarked) {
        rect = clipTo(rect, FSelection->Left, FSelection->Top, FSelection->W, FSelection->H);
    } else if (Kind != osWholeState) {
        const TDABLayer& layer = *HistoryLayer(Kind);
        rect = clipTo(rect, layer.Left, layer.Top, layer.W, layer.H);
    }
    ClearRect(FHistoryRect);
    if (Kind != osWholeState && RectIsEmpty(rect)) return;

    std::unique_ptr<TEvent> event;
    if (Kind == osWholeState) {
        if (!prepared) throw THistoryError("addHistoryTEvent: Unsupported Layer");
        event = std::make_unique<TEvent>(TRect{0, 0, 1, 1}, Caption, kPixelNone, Kind);
        event->HasRect = true;
        event->Before.StateFolder = (prepared->Path / "B").string() + "/";
        event->After.StateFolder = (prepared->Path / "A").string() + "/";
        SaveState(prepared->Path / "A");
        event->StateFolders = std::move(prepared);
    } else {
        event = std::make_unique<TEvent>(rect, Caption, PixelClass, Kind);
        event->HasRect = PixelClass != kPixelNone;
        if (Kind == osMarked) {
            event->PackSelectionRect(event->Before, rect, *history.SnapshotSelection);
            event->PackSelectionRect(event->After, rect, *FSelection);
        } else {
            const TDABLayer& layer = *HistoryLayer(Kind);
            history.TakeSnapshot(rect); // what the stroke did not touch is still as it was
            if (isWholeLayerStep(rect, *history.SnapshotLayer, layer, PixelClass)) {
                event->PackOneSide(*history.SnapshotLayer, layer);
            } else {
                event->PackLayerRect(event->Before, rect, *history.SnapshotLayer);
                event->PackLayerRect(event->After, rect, layer);
            }
        }
    }
    event->Before.BackToStep1 = FBackToStep1AtPrepare;
    event->After.BackToStep1 = FBackToStep1;
    event->MeasureSize();
    history.Push(std::move(event));
}

void TMyFilter::CancelHistoryEvent(int Kind) {
    THistory& history = *FHistory;
    history.Busy = false;
    history.ReleaseSnapshots();
    FPreparedState.reset();
    const bool marked = !RectIsEmpty(FHistoryRect);
    ClearRect(FHistoryRect);
    if (marked && Kind != history.PreparedKind)
        throw THistoryError("Cancel HistoryEvent: Difference Layer try to record history");
}

void TMyFilter::RestoreHistorySide(int Index, bool AfterSide) {
    TEvent& event = *FHistory->Events[size_t(Index)];
    TEventBufferSpace& side = AfterSide ? event.After : event.Before;
    if (event.Kind == osMarked) {
        event.UnpackSelectionRect(side, *FSelection);
        FSelectionRestored = true;
    } else if (event.Kind == osWholeState) {
        LoadState(side.StateFolder);
        FParamsReloaded = true;
        FStateReloaded = true;
    } else if (TDABLayer* layer = HistoryLayer(event.Kind)) {
        if (event.KeepsOneSide())
            event.SwapLayerSide(side, *layer);
        else
            event.UnpackLayerRect(side, *layer);
    } else {
        throw THistoryError("prepareHistoryTEvent: Unsupported Layer");
    }
    if (event.HasRect)
        MarkChanged(event.Rect);
    else
        MarkChanged(0, 0, FWidth, FHeight);
    FBackToStep1 = side.BackToStep1;
    FDisplayRect = {FDisplayRect.Left - 1, FDisplayRect.Top - 1, FDisplayRect.Right + 1,
                    FDisplayRect.Bottom + 1};
    ClearRect(FHistoryRect);
}

void TMyFilter::Undo(int N) {
    ClearRect(FDisplayRect);
    FSelectionRestored = false;
    THistory& history = *FHistory;
    for (int i = 0; i < N && history.AppliedCount > 0; ++i) {
        // A state folder that fails its check leaves the document, and so the step, as it was.
        RestoreHistorySide(history.AppliedCount - 1, false);
        --history.AppliedCount;
    }
    ClearRect(FPendingRect);
}

void TMyFilter::Redo(int N) {
    ClearRect(FDisplayRect);
    FSelectionRestored = false;
    THistory& history = *FHistory;
    for (int i = 0; i < N && history.AppliedCount < history.ValidCount; ++i) {
        RestoreHistorySide(history.AppliedCount, true);
        ++history.AppliedCount;
    }
    ClearRect(FPendingRect);
}

void TMyFilter::GoToHistory(int Index) {
    const int d = FHistory->AppliedCount - Index - 1;
    if (d > 0) Undo(d);
    if (d < 0) Redo(-d);
}

void TMyFilter::FillHistoryList(THistoryList& List) const {
    List.Lines.clear();
    // The opened state is named in the language shown now, not the one it was opened in.
    List.Lines.push_back(FHistory->BaseIsOpened ? ReadLangText("act_Open") : FHistory->BaseCaption);
    for (int i = 0; i < FHistory->ValidCount; ++i)
        List.Lines.push_back(FHistory->Events[size_t(i)]->Caption);
    List.Selected = FHistory->AppliedCount;
}

void TMyFilter::setHistoryLimit(int N) {
    if (FHistory->Busy) throw THistoryError("setHistoryLimit: called while processing history");
    if (N <= 0 || N == FHistory->SlotCount()) return;
    FHistory->setHistoryLimit(N);
}

void TMyFilter::ClearHistory() {
    FHistory->Clear();
}

int64_t TMyFilter::FreeHistoryMemory(int64_t KB) {
    return FHistory->FreeOldest(KB);
}

} // namespace tessel
