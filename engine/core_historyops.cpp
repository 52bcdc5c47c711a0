// The document's undo operations through the shared history protocol, and the document
// as that protocol's owner: which layer or selection each kind names, the back-to-step-1
// flag and the warp field that travel with a step, and the whole state of kind 255.
#include "engine/History.h"
#include "engine/core.h"
#include "platform/MemoryUse.h"

namespace tessel {

// ---- the document as the history's owner ----

THistoryKindClass TMyFilter::HistoryKindClass(int Kind) const {
    switch (Kind) {
    case osMarked:
        return THistoryKindClass::Selection;
    case osWholeState:
        return THistoryKindClass::WholeState;
    case osOutput:
    case osOrig:
    case osBackground:
    case osJacket:
    case osHP:
    case osLM:
        return THistoryKindClass::Layer;
    default:
        return THistoryKindClass::Unknown;
    }
}

TDABLayer* TMyFilter::HistoryLayer(int Kind) const {
    if (Kind == osBackground) return FBackground.get();
    if (Kind == osJacket) return FJacket.get();
    return Kind == osPreview ? nullptr : BackupLayer(Kind);
}

TDABSelect* TMyFilter::HistorySelection(int Kind) const {
    return Kind == osMarked ? FSelection.get() : nullptr;
}

void TMyFilter::HistoryPrepared(int Kind) {
    if (Kind == osOrig) KeepUneditedCopy(); // a step of the original is about to change it
    if (FWarpField) FWarpField->Reset(); // a warp-brush stroke starts undisplaced
    FBackToStep1AtPrepare = FBackToStep1;
}

void TMyFilter::StampHistorySide(TEventBufferSpace& Side, bool After) const {
    Side.BackToStep1 = After ? FBackToStep1 : FBackToStep1AtPrepare;
}

void TMyFilter::HistoryMoveBegins() {
    ClearRect(FDisplayRect);
    FSelectionRestored = false;
}

void TMyFilter::HistoryMoveEnds() {
    ClearRect(FPendingRect);
}

void TMyFilter::HistorySideRestored(const TEvent& Event, const TEventBufferSpace& Side) {
    if (Event.Kind == osMarked) FSelectionRestored = true;
    FBackToStep1 = Side.BackToStep1;
}

void TMyFilter::MarkHistoryChanged(const TRect* Area) {
    if (Area)
        MarkChanged(*Area);
    else
        MarkChanged(0, 0, FWidth, FHeight);
    FDisplayRect = {FDisplayRect.Left - 1, FDisplayRect.Top - 1, FDisplayRect.Right + 1,
                    FDisplayRect.Bottom + 1};
}

void TMyFilter::LoadHistoryState(const std::filesystem::path& Folder) {
    // A state folder that fails its check leaves the document, and so the step, as it was.
    LoadState(Folder);
    FParamsReloaded = true;
    FStateReloaded = true;
}

// ---- the document's history commands ----

bool TMyFilter::IsHistoryPrepared() const {
    return FRecorder.Prepared();
}

bool TMyFilter::PreparedStepChanges() {
    return FRecorder.PreparedStepChanges();
}

void TMyFilter::PrepareHistoryEvent(int Kind, TSnapshotMode Mode) {
    FRecorder.Prepare(Kind, Mode);
}

void TMyFilter::AddHistoryEvent(int Kind, const std::string& Caption, int PixelClass) {
    FRecorder.Add(Kind, Caption, PixelClass);
}

void TMyFilter::CancelHistoryEvent(int Kind) {
    FRecorder.Cancel(Kind);
}

void TMyFilter::Undo(int N) {
    FRecorder.Undo(N);
}

void TMyFilter::Redo(int N) {
    FRecorder.Redo(N);
}

void TMyFilter::GoToHistory(int Index) {
    FRecorder.GoTo(Index);
}

void TMyFilter::FillHistoryList(THistoryList& List) const {
    List.Lines = FRecorder.Lines();
    List.Selected = FRecorder.SelectedLine();
}

void TMyFilter::setHistoryLimit(int N) {
    FRecorder.SetLimit(N);
}

void TMyFilter::ClearHistory() {
    FRecorder.Clear();
}

int64_t TMyFilter::FreeHistoryMemory(int64_t KB) {
    return FRecorder.FreeMemory(KB);
}

int64_t TMyFilter::MakeRoomForWorkspace(int64_t Pixels, int BytesPerPixel) {
    const int64_t need = (Pixels * BytesPerPixel + ProgramMemoryUse().InUse) / 1024;
    if (FHistoryBudget < need) FreeHistoryMemory(need - FHistoryBudget);
    return FHistoryBudget;
}

} // namespace tessel
