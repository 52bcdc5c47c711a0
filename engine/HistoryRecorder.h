// The undo protocol over THistory, shared by the document and the compositing
// workspaces: a step of one kind is prepared (its layer or selection copied into the
// snapshot), recorded under a caption with the pixels of the changed rectangle, or
// cancelled; steps are undone, redone and jumped to; the list, the step limit and the
// memory the steps keep. The owner says what each kind names and what travels with a step.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/History.h"

namespace tessel {

// What a history kind names in its owner.
enum class THistoryKindClass {
    Unknown,    // not recorded by this owner
    Layer,      // one of the owner's layers (HistoryLayer)
    Selection,  // one of the owner's selections (HistorySelection)
    WholeState, // the owner's whole state, kept in a folder pair
};

class THistoryOwner {
public:
    virtual THistoryKindClass HistoryKindClass(int Kind) const = 0;
    // The layer of a layer kind, null when the owner holds none of that kind now.
    virtual TDABLayer* HistoryLayer(int Kind) const = 0;
    // The selection of a selection kind.
    virtual TDABSelect* HistorySelection(int Kind) const = 0;
    // A step of Kind was opened (its snapshot taken).
    virtual void HistoryPrepared(int /*Kind*/) {}
    // The owner's state that travels with a step, written into the side a step records
    // (the before side when the step was prepared, the after side when it is recorded).
    virtual void StampHistorySide(TEventBufferSpace& /*Side*/, bool /*After*/) const {}
    // An undo or redo begins, ends, and restored Side of Event (after its pixels).
    virtual void HistoryMoveBegins() {}
    virtual void HistoryMoveEnds() {}
    virtual void HistorySideRestored(const TEvent& /*Event*/, const TEventBufferSpace& /*Side*/) {}
    // The area an undone or redone step changed (the whole canvas for a step without one).
    virtual void MarkHistoryChanged(const TRect* Area) = 0;
    // Kind WholeState: the whole state saved into and loaded from a folder.
    virtual void SaveHistoryState(const std::filesystem::path& /*Folder*/) {}
    virtual void LoadHistoryState(const std::filesystem::path& /*Folder*/) {}

protected:
    ~THistoryOwner() = default;
};

class THistoryRecorder {
public:
    // History may be replaced by the owner between calls. HistoryRect is the owner's
    // union of the changes since a step was prepared; BudgetKB bounds what the steps keep
    // (0 or less: no bound).
    THistoryRecorder(THistoryOwner& Owner, std::unique_ptr<THistory>& History, TRect& HistoryRect,
                     const int64_t& BudgetKB)
        : FOwner(Owner), FHistory(History), FHistoryRect(HistoryRect), FBudgetKB(BudgetKB) {}
    ~THistoryRecorder();
    THistoryRecorder(const THistoryRecorder&) = delete;
    THistoryRecorder& operator=(const THistoryRecorder&) = delete;

    // Opens a step of Kind. A layer step copies the layer into the snapshot, or with
    // OnTouch leaves its tiles to be copied as they are first written. Throws
    // THistoryError("PrepareHistoryEvent: Double call to this function") while one is
    // open, "prepareHistoryTEvent: Unsupported Layer" for a kind the owner does not hold.
    enum class TSnapshotMode { Whole, OnTouch };
    void Prepare(int Kind, TSnapshotMode Mode = TSnapshotMode::Whole);
    // Closes the open step and, when the history rectangle is not empty, records it:
    // the rectangle clipped to the layer as the step was prepared (before) and as it is
    // now (after), so a step that moved or resized the layer keeps both extents. The
    // oldest steps are freed first when the step would pass the budget.
    void Add(int Kind, const std::string& Caption, int PixelClass);
    // Closes the open step without recording it.
    void Cancel(int Kind);
    bool Prepared() const { return FHistory && FHistory->Busy; }
    // Whether the open step changed its layer or selection inside the history rectangle
    // (a whole-state step always counts as a change); false with no step open.
    bool PreparedStepChanges();

    void Undo(int N);
    void Redo(int N);
    // Undoes or redoes until Index + 1 steps are applied (−1: none).
    void GoTo(int Index);
    // The base caption ("act_Open" in the language shown while it is the opened state)
    // and each valid step's caption; Selected the line of the current state.
    std::vector<std::string> Lines() const;
    int SelectedLine() const { return FHistory->AppliedCount; }
    // Throws THistoryError("setHistoryLimit: called while processing history") while a
    // step is open; N ≤ 0 or the present slot count changes nothing.
    void SetLimit(int N);
    void Clear() { FHistory->Clear(); }
    int64_t FreeMemory(int64_t KB) { return FHistory->FreeOldest(KB); }

private:
    void RestoreSide(int Index, bool AfterSide);

    THistoryOwner& FOwner;
    std::unique_ptr<THistory>& FHistory;
    TRect& FHistoryRect;
    const int64_t& FBudgetKB;
    std::unique_ptr<TOwnedFolder> FPreparedState; // a whole-state step's folders until it is recorded
};

} // namespace tessel
