// The undo history classes.
#include "engine/History.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/core.h"
#include "imaging/dabElement_detail.h"

namespace tessel {

namespace {

// More slots than any sensible limit; a limit read from the settings is held to it.
constexpr int kMaxHistorySlots = 1 << 16;

// Rect clipped to the box (Left, Top, Width, Height); an empty result keeps a zero size.
TRect clipToBox(const TRect& Rect, int Left, int Top, int Width, int Height) {
    // For a box 100 wide at 0, a Rect from 90 to 130 becomes 90 to 100. One from 120 to 130 first
    // gets Right 100, left of its Left, and the lines below raise it to 120, giving width 0 rather
    // than a negative size.
    TRect clipped{std::max(Rect.Left, Left), std::max(Rect.Top, Top), std::min(Rect.Right, Left + Width),
                  std::min(Rect.Bottom, Top + Height)};
    clipped.Right = std::max(clipped.Right, clipped.Left);
    clipped.Bottom = std::max(clipped.Bottom, clipped.Top);
    return clipped;
}

// Sizes a grid to the rectangle unless it already has that size.
template <class T> void fitTo(TColumnArray<T>& Grid, const TRect& R) {
    // A grid that already fits keeps its old contents, so callers must overwrite all of it.
    const int w = R.Right - R.Left, h = R.Bottom - R.Top;
    if (Grid.width() != w || Grid.height() != h) Grid.reset(w, h);
}

bool storesRGB(int PixelClass) {
    return PixelClass == kPixelRGB || PixelClass == kPixelRGBA;
}

bool storesAlpha(int PixelClass) {
    return PixelClass == kPixelRGBA || PixelClass == kPixelAlpha;
}

// Exchanges the overlap of a grid and a plane placed at document positions, column by
// column, in strips of columns on all cores.
template <class T>
void swapOverlap(TColumnArray<T>& Kept, int KeptLeft, int KeptTop, TColumnArray<T>& Plane, int PlaneLeft,
                 int PlaneTop) {
    const int x0 = std::max(KeptLeft, PlaneLeft),
              x1 = std::min(KeptLeft + Kept.width(), PlaneLeft + Plane.width());
    const int y0 = std::max(KeptTop, PlaneTop),
              y1 = std::min(KeptTop + Kept.height(), PlaneTop + Plane.height());
    // Stops before the division by rows below, which needs at least one row.
    if (y1 <= y0 || x1 <= x0) return;
    const size_t rows = size_t(y1 - y0);
    // A strip is sized to hold about 65536 elements: 1000 rows give 65 columns, and columns taller
    // than 65536 give one. Strips share no column, so they can run side by side.
    parallelStrips(size_t(x1 - x0), std::max<size_t>(1, (size_t(1) << 16) / rows),
                   [&](size_t begin, size_t end) {
                       for (int x = x0 + int(begin); x < x0 + int(end); ++x) {
                           T* kept = Kept[x - KeptLeft] + (y0 - KeptTop);
                           std::swap_ranges(kept, kept + rows, Plane[x - PlaneLeft] + (y0 - PlaneTop));
                       }
                   });
}

// The columns of a grid placed at (Left, Top) that lie inside Rect, each as its first
// element and length; nothing when they do not meet.
template <class T, class Column>
void forColumnsInside(TColumnArray<T>& Grid, int Left, int Top, const TRect& Rect, Column&& Visit) {
    // Visit returns false to stop the walk early, which zeroInside uses at the first column that
    // is not zero.
    const int x0 = std::max(Rect.Left, Left), x1 = std::min(Rect.Right, Left + Grid.width());
    const int y0 = std::max(Rect.Top, Top), y1 = std::min(Rect.Bottom, Top + Grid.height());
    if (y1 <= y0 || x1 <= x0) return;
    for (int x = x0; x < x1; ++x)
        if (!Visit(Grid[x - Left] + (y0 - Top), size_t(y1 - y0))) return;
}

// Whether the part of a grid placed at (Left, Top) inside Rect holds only zeros.
template <class T> bool zeroInside(const TColumnArray<T>& Grid, int Left, int Top, const TRect& Rect) {
    // Stays true when no column is visited, so an empty rectangle counts as blank and needs no
    // pixels.
    bool zero = true;
    // The const_cast only lets the shared column walk accept the grid; the visitor reads and does
    // not write.
    forColumnsInside(const_cast<TColumnArray<T>&>(Grid), Left, Top, Rect, [&](const T* Column, size_t Rows) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(Column);
        // Every byte of the column is ORed together and tested once at the end, so the inner loop
        // has no branch.
        unsigned char any = 0;
        for (size_t i = 0; i < Rows * sizeof(T); ++i)
            any |= bytes[i];
        zero = any == 0;
        return zero;
    });
    return zero;
}

// Zeroes the part of a grid placed at (Left, Top) inside Rect.
template <class T> void clearInside(TColumnArray<T>& Grid, int Left, int Top, const TRect& Rect) {
    forColumnsInside(Grid, Left, Top, Rect, [](T* Column, size_t Rows) {
        std::fill_n(Column, Rows, T{});
        return true;
    });
}

// A side's copy of Rect of a plane placed at (Left, Top); a rectangle of zeros is kept as
// Blank, without pixels.
template <class T>
void keepInside(TColumnArray<T>& Kept, bool& Blank, const TColumnArray<T>& Plane, int Left, int Top,
                const TRect& Rect) {
    // Blank tells "all zeros" apart from "nothing kept", since the grid is empty in both cases.
    // Code that reads Kept has to look at the flag first.
    Blank = zeroInside(Plane, Left, Top, Rect);
    if (Blank) {
        Kept = TColumnArray<T>();
        return;
    }
    fitTo(Kept, Rect);
    detail::copyOverlap(Kept, Rect.Left, Rect.Top, Plane, Left, Top);
}

// Writes a side's copy of Rect back into a plane placed at (Left, Top).
template <class T>
void restoreInside(TColumnArray<T>& Plane, int Left, int Top, const TColumnArray<T>& Kept, bool Blank,
                   const TRect& Rect) {
    if (Blank)
        clearInside(Plane, Left, Top, Rect);
    else
        detail::copyOverlap(Plane, Left, Top, Kept, Rect.Left, Rect.Top);
}

// Rect of a plane placed at (Left, Top) and a side's copy of it change places; the copy
// then holds what the plane held, Blank when that was all zeros.
template <class T>
void exchangeInside(TColumnArray<T>& Kept, bool& Blank, TColumnArray<T>& Plane, int Left, int Top,
                    const TRect& Rect) {
    // Four cases arise. Kept pixels are swapped with the plane and dropped again if zeros came
    // back. A blank copy facing a plane with content takes that content and the plane is cleared.
    // When both are zero there is nothing to do.
    if (!Blank) {
        swapOverlap(Kept, Rect.Left, Rect.Top, Plane, Left, Top);
        if (zeroInside(Kept, Rect.Left, Rect.Top, Rect)) {
            Kept = TColumnArray<T>();
            Blank = true;
        }
    } else if (!zeroInside(Plane, Left, Top, Rect)) {
        keepInside(Kept, Blank, Plane, Left, Top, Rect);
        clearInside(Plane, Left, Top, Rect);
    }
}

// Whether a side holds a hard mask: its pixels, or a blank one.
bool keepsHardMask(const TEventBufferSpace& Side) {
    // False means the side holds no hard mask at all; callers then leave the selection's hard mask
    // alone instead of clearing it.
    return Side.BlankHardMask || !Side.HardMask.empty();
}

} // namespace

// For the layer classes this agrees with the planes the constructor sizes on two sides: three for
// RGB make 6, one for alpha makes 2, and four for RGBA, which falls to the default, make 8.
int BudgetBytesPerPixel(int PixelClass) {
    switch (PixelClass) {
    case kPixelSelection:
        return 3;
    case kPixelAlpha:
        return 2;
    case kPixelRGB:
        return 6;
    default:
        return 8;
    }
}

TOwnedFolder::~TOwnedFolder() {
    // Errors are dropped because a destructor has no caller to report them to; a folder that
    // cannot be removed stays on disk.
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
}

// ---- TEvent ----

TEvent::TEvent(const TRect& Rect, std::string Caption, int PixelClass, int Kind)
    : Rect(Rect), Kind(uint8_t(Kind)), Caption(std::move(Caption)) {
    switch (PixelClass) {
    case kPixelSelection:
        BufferClass = TBufferClass::Select;
        break;
    case kPixelAlpha:
        BufferClass = TBufferClass::Channel;
        break;
    case kPixelRGB:
    case kPixelRGBA:
        BufferClass = TBufferClass::Layer;
        break;
    case kPixelNone:
        BufferClass = TBufferClass::None;
        break;
    default:
        throw THistoryError("TEvent: Unsupported Layer");
    }
    // HasRect decides whether packing and unpacking move pixels. Without it a side carries only
    // geometry and flags.
    HasRect = PixelClass != kPixelNone || Kind == 255;
    for (TEventBufferSpace* side : {&Before, &After}) {
        side->PixelClass = uint8_t(PixelClass);
        if (storesRGB(PixelClass))
            for (int i = 0; i < 3; ++i)
                fitTo(side->Planes[i], Rect);
        if (storesAlpha(PixelClass)) fitTo(side->Planes[3], Rect);
        if (PixelClass == kPixelSelection) {
            fitTo(side->Planes[0], Rect);
            fitTo(side->HardMask, Rect);
        }
    }
}

std::unique_ptr<TEvent> TEvent::CreateResized(const TRect& BeforeRect, const TRect& AfterRect,
                                              std::string Caption, int PixelClass, int Kind) {
    // The constructor sizes both sides for AfterRect, and only the grids of Before are then
    // refitted. The event's own Rect stays AfterRect, so Before has to be packed with its
    // rectangle passed explicitly.
    auto event = std::make_unique<TEvent>(AfterRect, std::move(Caption), PixelClass, Kind);
    TEventBufferSpace& before = event->Before;
    for (TPixelArray& plane : before.Planes)
        if (!plane.empty()) fitTo(plane, BeforeRect);
    if (!before.HardMask.empty()) fitTo(before.HardMask, BeforeRect);
    return event;
}

// The indexes match the R, G, B, alpha order of the pointer arrays in the pack and swap methods.
// An RGBA side of a layer without alpha gives 0, 1, 2, so nobody dereferences a missing alpha
// plane.
std::vector<int> TEvent::StoredPlanes(const TEventBufferSpace& Side) const {
    std::vector<int> planes;
    if (storesRGB(Side.PixelClass)) planes = {0, 1, 2};
    if (storesAlpha(Side.PixelClass) && Side.HasAlpha) planes.push_back(3);
    return planes;
}

void TEvent::PackLayerRect(TEventBufferSpace& Side, const TRect& Rect, const TDABLayer& Layer) const {
    PackLayer(Side, Rect, Layer, HasRect);
}

void TEvent::PackLayer(TEventBufferSpace& Side, const TRect& Rect, const TDABLayer& Layer,
                       bool Pixels) const {
    // Only the part on the layer is kept: for a layer at (10, 0) of 100 × 50, the rectangle {0, 0,
    // 40, 40} is stored as {10, 0, 40, 40}.
    Side.StoredRect = clipToBox(Rect, Layer.Left, Layer.Top, Layer.W, Layer.H);
    Side.LayerRect = {Layer.Left, Layer.Top, Layer.W, Layer.H};
    // Has to be set before StoredPlanes is called, which reads it to decide about plane 3.
    Side.HasAlpha = storesAlpha(Side.PixelClass) && Layer.HasAlpha();
    Side.Corners = Layer.R.Corners();
    const std::vector<int> stored = StoredPlanes(Side);
    // Planes that will not be filled are released, so the constructor's grids neither count in
    // MeasureSize nor pass for kept pixels.
    for (int i = 0; i < 4; ++i)
        if (!Pixels || std::find(stored.begin(), stored.end(), i) == stored.end())
            Side.Planes[i] = TPixelArray();
    // The geometry, alpha flag and corners are already recorded here; PackOneSide relies on that
    // for the side whose pixels stay in the layer.
    if (!Pixels) return;
    const TChannel* sources[4] = {&Layer.R, &Layer.G, &Layer.B, Layer.Alpha.get()};
    for (int i : stored) {
        fitTo(Side.Planes[i], Side.StoredRect);
        detail::copyOverlap(Side.Planes[i], Side.StoredRect.Left, Side.StoredRect.Top, sources[i]->Pixels(),
                            Layer.Left, Layer.Top);
    }
}

void TEvent::PackSelectionRect(TEventBufferSpace& Side, const TRect& Rect,
                               const TDABSelect& Selection) const {
    Side.StoredRect = clipToBox(Rect, Selection.Left, Selection.Top, Selection.W, Selection.H);
    Side.LayerRect = {Selection.Left, Selection.Top, Selection.W, Selection.H};
    Side.HasSelection = Selection.HasSelection;
    if (!HasRect) return;
    keepInside(Side.Planes[0], Side.BlankMask, Selection.Mask.Pixels(), Selection.Left, Selection.Top,
               Side.StoredRect);
    // Cleared before the test, so a selection without a hard mask leaves both the flag and the
    // grid empty, which keepsHardMask reads as none.
    Side.BlankHardMask = false;
    if (!Selection.HasHardMask()) {
        Side.HardMask = TBoolArray();
        return;
    }
    keepInside(Side.HardMask, Side.BlankHardMask, Selection.HardMask, Selection.Left, Selection.Top,
               Side.StoredRect);
}

void TEvent::UnpackLayerRect(const TEventBufferSpace& Side, TDABLayer& Layer) const {
    // The position comes first because the copies below place the layer's planes by Layer.Left and
    // Layer.Top.
    Layer.SetPosition(Side.LayerRect.Left, Side.LayerRect.Top);
    if (HasRect) {
        const std::vector<int> stored = StoredPlanes(Side);
        if (Side.HasAlpha && !Layer.HasAlpha()) Layer.CreateAlpha();
        // A layer of another size than the side's (a step that resized it) takes the
        // side's size; the stored pixels, the whole layer for such steps, then fill it.
        if (!stored.empty()) Layer.SetSize(Side.LayerRect.Width, Side.LayerRect.Height);
        // The pointers are taken only after CreateAlpha and SetSize, since the alpha plane may not
        // have existed before.
        TChannel* targets[4] = {&Layer.R, &Layer.G, &Layer.B, Layer.Alpha.get()};
        for (int i : stored)
            detail::copyOverlap(targets[i]->Pixels(), Layer.Left, Layer.Top, Side.Planes[i],
                                Side.StoredRect.Left, Side.StoredRect.Top);
    }
    // Position and corners are restored even without HasRect, so a step that stored no pixels
    // still puts the layer back in place.
    const auto& c = Side.Corners;
    Layer.SetCorners(c[kTopLeft], c[kBottomLeft], c[kTopRight], c[kBottomRight]);
}

void TEvent::UnpackSelectionRect(const TEventBufferSpace& Side, TDABSelect& Selection) const {
    Selection.HasSelection = Side.HasSelection;
    if (!HasRect) return;
    restoreInside(Selection.Mask.Pixels(), Selection.Left, Selection.Top, Side.Planes[0], Side.BlankMask,
                  Side.StoredRect);
    // Both must have a hard mask: without one in the selection there is no target, and without one
    // in the side there is nothing to write.
    if (Selection.HasHardMask() && keepsHardMask(Side))
        restoreInside(Selection.HardMask, Selection.Left, Selection.Top, Side.HardMask, Side.BlankHardMask,
                      Side.StoredRect);
}

// Before gets the pixels, while After records only its place and flag, because its pixels are the
// ones Shown still holds. From then on SwapSelectionSide has to move between the two states, as
// After has no copy to unpack.
void TEvent::PackSelectionOneSide(const TDABSelect& BeforeSelection, const TDABSelect& Shown) {
    PackSelectionRect(Before, Rect, BeforeSelection);
    After.StoredRect = clipToBox(Rect, Shown.Left, Shown.Top, Shown.W, Shown.H);
    After.LayerRect = {Shown.Left, Shown.Top, Shown.W, Shown.H};
    After.HasSelection = Shown.HasSelection;
    After.Planes[0] = TPixelArray();
    After.HardMask = TBoolArray();
    OneSide = true;
}

void TEvent::SwapSelectionSide(TEventBufferSpace& Side, TDABSelect& Selection) {
    // The selection currently shows the state of the other side. Restoring Before makes After the
    // keeper of the pixels, and restoring After reverses that, so one method serves both
    // directions.
    TEventBufferSpace& shown = &Side == &Before ? After : Before;
    const TRect& kept = Side.StoredRect;
    exchangeInside(Side.Planes[0], Side.BlankMask, Selection.Mask.Pixels(), Selection.Left, Selection.Top, kept);
    if (Selection.HasHardMask() && keepsHardMask(Side)) {
        exchangeInside(Side.HardMask, Side.BlankHardMask, Selection.HardMask, Selection.Left, Selection.Top,
                       kept);
    } else {
        // A hard mask the selection lost outside the history has nowhere to go.
        Side.HardMask = TBoolArray();
        Side.BlankHardMask = false;
    }
    Selection.HasSelection = Side.HasSelection;
    // The side restored now keeps nothing; the other side keeps what the selection showed.
    Side.Planes[0].swap(shown.Planes[0]);
    Side.HardMask.swap(shown.HardMask);
    // The blank flags travel with the grids. Left behind, an all-zero mask, which has no pixels,
    // would look like an empty copy instead of zeros to restore.
    std::swap(Side.BlankMask, shown.BlankMask);
    std::swap(Side.BlankHardMask, shown.BlankHardMask);
}

// Pixels are kept for Before whatever HasRect says. After keeps the place, alpha flag and corners
// that SwapLayerSide needs to restore it later.
void TEvent::PackOneSide(const TDABLayer& BeforeLayer, const TDABLayer& Shown) {
    PackLayer(Before, Rect, BeforeLayer, true);
    PackLayer(After, Rect, Shown, false);
    OneSide = true;
}

void TEvent::SwapLayerSide(TEventBufferSpace& Side, TDABLayer& Layer) {
    TEventBufferSpace& shown = &Side == &Before ? After : Before;
    TChannel* planes[4] = {&Layer.R, &Layer.G, &Layer.B, Layer.Alpha.get()};
    const std::vector<int> stored = StoredPlanes(Side);
    const TLayerRect& place = Side.LayerRect;
    const TRect& kept = Side.StoredRect;
    // Missing planes count as a size mismatch too, so the paths that swap in place never meet a
    // null pointer.
    const bool sameSize =
        Layer.W == place.Width && Layer.H == place.Height &&
        std::all_of(stored.begin(), stored.end(), [&](int i) { return planes[i] != nullptr; });
    // When the stored rectangle is the whole layer, grids can change owner as they are; otherwise
    // the pixels have to be exchanged inside the rectangle.
    const bool whole =
        kept == TRect{place.Left, place.Top, place.Left + place.Width, place.Top + place.Height};
    if (whole && sameSize) {
        for (int i : stored) {
            // The first swap gives the layer the kept pixels, and the next hands what the layer
            // showed to the other side. Side ends with what the other side held before.
            planes[i]->Pixels().swap(Side.Planes[i]);
            Side.Planes[i].swap(shown.Planes[i]);
        }
    } else if (whole) {
        // The layer changed its size or lost a plane outside the history: it takes the
        // kept side's size and pixels, and the step keeps what the layer showed.
        for (int i : stored)
            if (planes[i]) shown.Planes[i] = std::move(planes[i]->Pixels());
        // If the layer lost its alpha there is no plane to hand over. The flag has to fall with
        // it, or StoredPlanes would later list a plane that holds nothing.
        shown.HasAlpha = shown.HasAlpha && planes[3];
        // Stays unset for a side without alpha, which is different from passing an empty alpha
        // plane.
        std::optional<TPixelArray> alpha;
        if (Side.HasAlpha) alpha = std::move(Side.Planes[3]);
        Layer.AssignPlanes(std::move(Side.Planes[0]), std::move(Side.Planes[1]), std::move(Side.Planes[2]),
                           std::move(alpha));
    } else {
        // The layer goes back to the side's place; then the kept rectangle and the layer's
        // pixels there change places. A layer that changed its size or lost a plane outside
        // the history keeps what it showed there and takes the side's size and pixels.
        Layer.SetPosition(place.Left, place.Top);
        if (sameSize) {
            for (int i : stored)
                swapOverlap(Side.Planes[i], kept.Left, kept.Top, planes[i]->Pixels(), place.Left, place.Top);
        } else {
            // What the layer shows is copied out first, because UnpackLayerRect overwrites those
            // pixels and may resize the layer.
            std::array<TPixelArray, 4> showed;
            for (int i : stored) {
                fitTo(showed[i], kept);
                if (planes[i])
                    detail::copyOverlap(showed[i], kept.Left, kept.Top, planes[i]->Pixels(), place.Left,
                                        place.Top);
            }
            // The pointers in planes must not be used after this call, which can create the alpha
            // plane and change the layer's size.
            UnpackLayerRect(Side, Layer);
            for (int i : stored)
                Side.Planes[i] = std::move(showed[i]);
        }
        // Until here Side holds what the layer showed; the swap files it under the side it belongs
        // to.
        for (int i : stored)
            Side.Planes[i].swap(shown.Planes[i]);
    }
    // The whole-layer paths above have not moved the layer yet, so its place is set here for all
    // of them.
    Layer.SetPosition(place.Left, place.Top);
    const auto& c = Side.Corners;
    Layer.SetCorners(c[kTopLeft], c[kBottomLeft], c[kTopRight], c[kBottomRight]);
}

// Counts what is held at the moment, so released and blank grids cost nothing. It has to run after
// packing to reflect that.
void TEvent::MeasureSize() {
    int64_t bytes = 0;
    for (const TEventBufferSpace* side : {&Before, &After}) {
        for (const TPixelArray& plane : side->Planes)
            bytes += int64_t(plane.size());
        bytes += int64_t(side->HardMask.size() * sizeof(bool));
    }
    // Rounds down: 1500 bytes count as 1 KB, and anything under 1024 as 0.
    SizeKB = int32_t(bytes / 1024);
}

// ---- THistory ----

int HistorySlotCount(int Limit) {
    // A negative limit is replaced before the clamp, so the unlimited setting is capped as well. A
    // limit of 0 gives one slot, which Push needs to store its event.
    if (Limit < 0) Limit = HistoryLimit.UnlimitedSteps;
    return std::clamp(Limit, 1, kMaxHistorySlots);
}

THistory::THistory(int Width, int Height)
    : Events(size_t(HistorySlotCount(HistoryLimit.Steps))), BaseCaption(ReadLangText("act_Open")) {
    MakeSnapshots(Width, Height);
}

THistory::~THistory() = default;

void THistory::MakeSnapshots(int NewWidth, int NewHeight) {
    // The tile marks describe the old snapshot's size, so a pending copy has to be dropped before
    // the layer is replaced.
    ForgetOwedSnapshot();
    Width = NewWidth;
    Height = NewHeight;
    SnapshotLayer = std::make_unique<TDABLayer>(NewWidth, NewHeight);
    SnapshotSelection = std::make_unique<TDABSelect>(NewWidth, NewHeight, false);
}

namespace {
constexpr int kSnapshotTile = 64;
} // namespace

// Nothing is copied yet; only the address is kept. Until CompleteSnapshot or ForgetOwedSnapshot
// runs, the layer must stay alive, and each area must go through TakeSnapshot before its pixels
// change.
void THistory::OweSnapshot(const TDABLayer& Layer) {
    OwedFrom = &Layer;
    // Rounds up so a partial tile at the edge counts: a width of 130 gives (130 + 63) / 64 = 3
    // tiles.
    const int across = (SnapshotLayer->W + kSnapshotTile - 1) / kSnapshotTile;
    TilesDown = (SnapshotLayer->H + kSnapshotTile - 1) / kSnapshotTile;
    Taken.assign(size_t(across) * size_t(TilesDown), 0);
}

void THistory::TakeSnapshot(const TRect& Area) {
    if (!OwedFrom) return;
    TDABLayer& snapshot = *SnapshotLayer;
    // Area is in document coordinates; this makes it relative to the snapshot and cuts it to the
    // size both layers share.
    const TRect local = clipToBox({Area.Left - snapshot.Left, Area.Top - snapshot.Top,
                                   Area.Right - snapshot.Left, Area.Bottom - snapshot.Top},
                                  0, 0, std::min(snapshot.W, OwedFrom->W), std::min(snapshot.H, OwedFrom->H));
    // An empty area must stop here: with Left and Right both 0, (0 - 1) / 64 is 0 in integer
    // division, and the loop would still take tile 0.
    if (local.Right <= local.Left || local.Bottom <= local.Top) return;
    const TChannel* from[4] = {&OwedFrom->R, &OwedFrom->G, &OwedFrom->B, OwedFrom->Alpha.get()};
    TChannel* to[4] = {&snapshot.R, &snapshot.G, &snapshot.B, snapshot.Alpha.get()};
    // Whole tiles are copied even when the area only touches them: columns 100 to 139 reach tiles
    // 1 and 2, so columns 64 to 191 are taken, as far as the layers extend.
    for (int tx = local.Left / kSnapshotTile; tx <= (local.Right - 1) / kSnapshotTile; ++tx)
        for (int ty = local.Top / kSnapshotTile; ty <= (local.Bottom - 1) / kSnapshotTile; ++ty) {
            // Marks are stored column by column: with TilesDown 3, tile (1, 2) has index 1 * 3 + 2
            // = 5.
            uint8_t& taken = Taken[size_t(tx) * size_t(TilesDown) + size_t(ty)];
            // A tile is taken once. By a later call the layer may already have changed there, and
            // a second copy would overwrite the earlier state in the snapshot.
            if (taken) continue;
            taken = 1;
            const int x0 = tx * kSnapshotTile,
                      x1 = std::min(x0 + kSnapshotTile, std::min(snapshot.W, OwedFrom->W));
            const int y0 = ty * kSnapshotTile;
            // Cuts the last tile to the shared height; it stays positive because ty stops at the
            // clipped area's bottom.
            const int rows = std::min(kSnapshotTile, std::min(snapshot.H, OwedFrom->H) - y0);
            for (int p = 0; p < 4; ++p) {
                // A plane that either layer lacks, in practice alpha, is skipped.
                if (!from[p] || !to[p]) continue;
                for (int x = x0; x < x1; ++x)
                    std::memcpy(to[p]->Column(x) + y0, from[p]->Column(x) + y0, size_t(rows));
            }
        }
}

void THistory::CompleteSnapshot() {
    if (!OwedFrom) return;
    const TDABLayer& snapshot = *SnapshotLayer;
    // Tiles already marked are passed over, so this copies only the rest. Afterwards the snapshot
    // no longer depends on the source layer.
    TakeSnapshot({snapshot.Left, snapshot.Top, snapshot.Left + snapshot.W, snapshot.Top + snapshot.H});
    ForgetOwedSnapshot();
}

void THistory::ForgetOwedSnapshot() {
    // Ends the pending copy without finishing it; tiles not yet taken keep what the snapshot held.
    OwedFrom = nullptr;
    Taken.clear();
}

void THistory::ReleaseSnapshots() noexcept {
    ForgetOwedSnapshot();
    // The method is noexcept, so an exception that left it would end the program.
    try {
        SnapshotLayer = std::make_unique<TDABLayer>(0, 0);
        SnapshotSelection = std::make_unique<TDABSelect>(0, 0, false);
    } catch (...) { // no room for the empty ones: the full ones stay
    }
}

void THistory::Clear() {
    // Checked before anything changes, so a refused call leaves the history as it was.
    if (Busy) throw THistoryError("Clear History while processing!!");
    for (auto& event : Events)
        event.reset();
    ValidCount = AppliedCount = 0;
    BaseCaption = ReadLangText("act_Open");
    BaseIsOpened = true;
}

// Count must be from 1 to AppliedCount, which the callers ensure: the line below reads event Count
// - 1, and both counters fall by Count.
void THistory::DropOldest(int Count) {
    // The caption has to be read before the move overwrites the slot. With events A to E and a
    // Count of 2, B's caption becomes the base and C moves to slot 0.
    BaseCaption = Events[size_t(Count - 1)]->Caption;
    BaseIsOpened = false;
    std::move(Events.begin() + Count, Events.end(), Events.begin());
    AppliedCount -= Count;
    ValidCount -= Count;
}

// Frees whole events until the sum reaches KB, so it may free more: sizes 60, 70 and 50 with KB
// 100 drop two events and return 130. Undone events are not touched, and the result is below KB
// when the applied ones run out.
int64_t THistory::FreeOldest(int64_t KB) {
    int64_t freed = 0;
    int count = 0;
    while (count < AppliedCount && freed < KB)
        freed += Events[size_t(count++)]->SizeKB;
    if (count > 0) DropOldest(count);
    return freed;
}

void THistory::SwapSize() {
    // Clear comes first because it throws while the history is busy, before the snapshots are
    // replaced.
    Clear();
    MakeSnapshots(Height, Width);
}

void THistory::Resize(int NewWidth, int NewHeight) {
    // Unlike SwapSize, this keeps the events and renews only the snapshots.
    MakeSnapshots(NewWidth, NewHeight);
}

void THistory::FreeUndone() {
    // The slots from AppliedCount up to ValidCount hold the undone events that could still be
    // redone; those below AppliedCount are in effect.
    for (int i = AppliedCount; i < ValidCount; ++i)
        Events[size_t(i)].reset();
    ValidCount = AppliedCount;
}

void THistory::Push(std::unique_ptr<TEvent> Event) {
    // A new step ends the chance to redo. After this the next free slot is AppliedCount, where the
    // event goes.
    FreeUndone();
    // Makes room for exactly one event: with 20 slots all applied, 20 - 20 + 1 drops the oldest
    // one.
    if (AppliedCount >= SlotCount()) DropOldest(AppliedCount - SlotCount() + 1);
    Events[size_t(AppliedCount)] = std::move(Event);
    ValidCount = ++AppliedCount;
}

void THistory::setHistoryLimit(int Limit) {
    if (Busy) throw THistoryError("setHistoryLimit: called while processing history");
    const int slots = HistorySlotCount(Limit);
    // With too few slots for the applied events, the undone ones go first and then the oldest
    // applied ones, so the latest steps survive.
    if (slots < AppliedCount) {
        FreeUndone();
        DropOldest(AppliedCount - slots);
    }
    for (int i = slots; i < SlotCount(); ++i)
        Events[size_t(i)].reset();
    Events.resize(size_t(slots));
    // Matters when the applied events fit but not all undone ones do: with 5 applied, 9 valid and
    // 7 slots, two steps can still be redone.
    ValidCount = std::min(ValidCount, slots);
}

} // namespace tessel
