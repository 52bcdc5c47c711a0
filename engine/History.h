// The undo history: THistory holds the steps of one document (or of a compositing
// workspace), TEvent one step with a before and an after copy of the rectangle it
// changed, of one layer or of a selection.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/common.h"
#include "imaging/dabElement.h"

namespace tessel {

// What a step's buffers hold.
inline constexpr int kPixelSelection = 0; // the selection's mask and hard mask
inline constexpr int kPixelAlpha = 1;     // one plane: the layer's alpha
inline constexpr int kPixelRGB = 2;       // the R, G and B planes
inline constexpr int kPixelRGBA = 3;      // R, G, B and alpha
inline constexpr int kPixelNone = 4;      // position and corners only (or the whole state)

// Bytes per pixel of a step's rectangle (both sides together) that the memory budget
// reckons with: 3, 2, 6, 8 for classes 0..3, 8 for any other.
int BudgetBytesPerPixel(int PixelClass);

// Raised by the history on a misuse; what() is the fixed message.
class THistoryError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Which object a step's buffers fit.
enum class TBufferClass { None, Select, Channel, Layer };

// A layer's or selection's position and size when a side was recorded.
struct TLayerRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const TLayerRect&) const = default;
};

// One side (before or after) of a step.
struct TEventBufferSpace {
    // Column by column ([x][y]), each StoredRect's size: R, G, B for classes 2 and 3;
    // alpha in Planes[3] for classes 3 and 1; the selection mask in Planes[0] for class 0.
    std::array<TPixelArray, 4> Planes;
    TBoolArray HardMask;       // class 0, when the selection has one
    bool HasSelection = false; // class 0
    // Class 0: the mask (or the hard mask) held nothing inside StoredRect, so the side
    // keeps no pixels of it and stands for a cleared rectangle.
    bool BlankMask = false;
    bool BlankHardMask = false;
    bool HasAlpha = false;     // Planes[3] holds the alpha plane
    TLayerRect LayerRect;
    TRect StoredRect;                // the step's rectangle clipped to the layer
    std::array<TPoint, 4> Corners{}; // top-left, bottom-left, top-right, bottom-right
    uint8_t PixelClass = 0;
    std::string StateFolder; // kind 255: the folder holding this side's state
    bool BackToStep1 = false;
    // State of the caller that travels with the step (a workspace's levels).
    std::array<uint8_t, 2> CallerBytes{};
    double CallerReal = 0;
};

// A folder removed with its contents when its owner frees it: the states of one
// whole-state step.
class TOwnedFolder {
public:
    explicit TOwnedFolder(std::filesystem::path Folder) : Path(std::move(Folder)) {}
    ~TOwnedFolder();
    TOwnedFolder(const TOwnedFolder&) = delete;
    TOwnedFolder& operator=(const TOwnedFolder&) = delete;
    const std::filesystem::path Path;
};

class TEvent {
public:
    // Both sides sized to Rect. Throws THistoryError("TEvent: Unsupported Layer") for a
    // pixel class other than 0..4.
    TEvent(const TRect& Rect, std::string Caption, int PixelClass, int Kind);
    // A step that changed the layer's size: the before side sized to BeforeRect, the
    // after side and the step's rectangle to AfterRect.
    static std::unique_ptr<TEvent> CreateResized(const TRect& BeforeRect, const TRect& AfterRect,
                                                 std::string Caption, int PixelClass, int Kind);

    // Stores the layer's position, size and corners and, when the step holds pixels, the
    // planes of its class inside Rect clipped to the layer.
    void PackLayerRect(TEventBufferSpace& Side, const TRect& Rect, const TDABLayer& Layer) const;
    // Stores the selection's position, size, active flag and, inside Rect clipped to it,
    // its mask and hard mask.
    void PackSelectionRect(TEventBufferSpace& Side, const TRect& Rect, const TDABSelect& Selection) const;
    // Moves the layer back to the side's position, writes the stored pixels back (the
    // whole planes when the layer's size differs from the side's) and sets the corners.
    void UnpackLayerRect(const TEventBufferSpace& Side, TDABLayer& Layer) const;
    // Writes the stored mask (and hard mask) back and restores the active flag.
    void UnpackSelectionRect(const TEventBufferSpace& Side, TDABSelect& Selection) const;

    // A step of a layer that kept its place and size keeps the pixels of one side only: the
    // side the layer does not show. Restoring a side exchanges the layer's planes (or its
    // rectangle's pixels) with the kept ones, so the step then keeps the other side.
    // Packs the before side from BeforeLayer and only the position, size and corners of
    // the after side from Shown, the layer that shows it.
    void PackOneSide(const TDABLayer& BeforeLayer, const TDABLayer& Shown);
    bool KeepsOneSide() const { return OneSide; }
    // Restores Side (Before or After) into the layer by that exchange.
    void SwapLayerSide(TEventBufferSpace& Side, TDABLayer& Layer);
    // The same for a selection that kept its place, size and kind of masks: the before
    // side from BeforeSelection, only the flags of the after side from Shown.
    void PackSelectionOneSide(const TDABSelect& BeforeSelection, const TDABSelect& Shown);
    void SwapSelectionSide(TEventBufferSpace& Side, TDABSelect& Selection);

    // SizeKB from the bytes the step's sides keep.
    void MeasureSize();

    TEventBufferSpace Before;
    TEventBufferSpace After;
    bool HasRect = false; // the step stores the pixels of its rectangle
    TRect Rect;
    uint8_t Kind = 0;
    int32_t SizeKB = 0;
    std::string Caption;
    TBufferClass BufferClass = TBufferClass::None;
    std::unique_ptr<TOwnedFolder> StateFolders; // kind 255: both sides' folders, removed with the step

private:
    // The planes of this step's class that a side holds: their indexes into Planes.
    std::vector<int> StoredPlanes(const TEventBufferSpace& Side) const;
    void PackLayer(TEventBufferSpace& Side, const TRect& Rect, const TDABLayer& Layer, bool Pixels) const;

    bool OneSide = false;
};

// The number of slots for a history limit: a negative limit means the unlimited
// setting (HistoryLimit.UnlimitedSteps); 0 still keeps one slot.
int HistorySlotCount(int Limit);

class THistory {
public:
    // Slots for HistoryLimit.Steps, all empty; snapshot layer and selection of
    // Width × Height at (0, 0); base caption "act_Open".
    THistory(int Width, int Height);
    ~THistory();
    THistory(const THistory&) = delete;
    THistory& operator=(const THistory&) = delete;

    int SlotCount() const { return int(Events.size()); }

    // Frees every step. Throws THistoryError("Clear History while processing!!") while
    // Busy, freeing nothing.
    void Clear();
    // Frees the oldest applied steps while their sizes add up to less than KB; returns the
    // KB freed (0 for KB ≤ 0).
    int64_t FreeOldest(int64_t KB);
    // Clear, then snapshots of the exchanged size (after a quarter turn).
    void SwapSize();
    // Snapshots of the new size, keeping the steps (after a canvas change).
    void Resize(int NewWidth, int NewHeight);

    // The snapshot of a stroke is taken as the stroke touches the layer: Layer's pixels
    // are owed to the snapshot and copied tile by tile, each before the first write to it.
    void OweSnapshot(const TDABLayer& Layer);
    // Copies the owed tiles that Area (document coordinates) touches.
    void TakeSnapshot(const TRect& Area);
    // Copies every owed tile: the snapshot is whole again.
    void CompleteSnapshot();
    // The step ended: nothing more is owed.
    void ForgetOwedSnapshot();
    // Lets go of the snapshots' pixels once a step is recorded or cancelled: a photo-sized
    // copy kept between steps would double what the photo holds. The next step makes them
    // again at the size it needs.
    void ReleaseSnapshots() noexcept;
    bool SnapshotOwed() const { return OwedFrom != nullptr; }

    // Frees the undone steps (AppliedCount .. ValidCount − 1).
    void FreeUndone();
    // Records a step as the newest applied one: the undone steps go, and when every slot
    // is taken the oldest step gives way (its caption becoming the base caption).
    void Push(std::unique_ptr<TEvent> Event);
    // Changes the number of slots to HistorySlotCount(Limit). Shrinking below the applied
    // steps keeps the newest ones. Throws THistoryError("setHistoryLimit: called while
    // processing history") while Busy.
    void setHistoryLimit(int Limit);

    std::vector<std::unique_ptr<TEvent>> Events; // slot count = history limit
    int Width = 0;
    int Height = 0;
    int ValidCount = 0;   // steps 0 .. ValidCount − 1 are valid, oldest first
    int AppliedCount = 0; // steps AppliedCount .. ValidCount − 1 are undone
    std::unique_ptr<TDABLayer> SnapshotLayer;
    std::unique_ptr<TDABSelect> SnapshotSelection;
    int PreparedKind = 0;
    bool Busy = false;
    std::string BaseCaption;
    bool BaseIsOpened = true; // the base state is the photo as opened, not a freed step's

private:
    // Frees steps 0 .. Count − 1 (Count ≤ AppliedCount), moving the rest down; the base
    // caption takes the last freed step's caption.
    void DropOldest(int Count);
    void MakeSnapshots(int NewWidth, int NewHeight);

    const TDABLayer* OwedFrom = nullptr;
    std::vector<uint8_t> Taken; // per tile of the snapshot layer, column by column
    int TilesDown = 0;
};

} // namespace tessel
