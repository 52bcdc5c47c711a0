// The host's tiles into the shared planes and back.
#include "plugin/QvPlugIn.h"

#include <algorithm>

namespace tessel {

namespace {

int RectWidth(const TFilterRect& Rect) {
    return Rect.right - Rect.left;
}

int RectHeight(const TFilterRect& Rect) {
    return Rect.bottom - Rect.top;
}

// Rounds up, so a partly filled last tile counts: a Length of 600 with a Tile of 256 gives 855 /
// 256 = 3, and 512 gives 2. Tile must be above 0.
int TileCount(int Length, int Tile) {
    return (Length + Tile - 1) / Tile;
}

// A host that answers advanceState without the data asked for would have us read or
// write through a null pointer or past its rows.
void CheckTileData(const void* Data, int32_t RowBytes, int64_t MinRowBytes) {
    // A row may be longer than needed, since hosts can pad, but not shorter. A negative RowBytes
    // fails here too, so the later casts to size_t are sound.
    if (!Data || RowBytes < MinRowBytes)
        throw TPluginError("The host did not deliver the tile it was asked for");
}

bool SameRect(const TFilterRect& A, const TFilterRect& B) {
    return A.top == B.top && A.left == B.left && A.bottom == B.bottom && A.right == B.right;
}

} // namespace

// Walks the filter rectangle in rows of tiles, left to right. For each tile it stores the
// rectangle in the record member Request points to (inRect or outRect), has the host advance, then
// calls Tile, which works on the record's data pointers. Both steps must be positive, or the loops
// would not move on.
template <class OnTile>
void QvPlugIn::WalkTiles(int TileWidth, int TileHeight, TFilterRect TFilterRecord::*Request, OnTile&& Tile) {
    TFilterRecord& R = *FFilterRecord;
    const TFilterRect& Filter = FFilter;
    try {
        for (int Top = Filter.top; Top < Filter.bottom; Top += TileHeight) {
            for (int Left = Filter.left; Left < Filter.right; Left += TileWidth) {
                // Edge tiles are clipped: a filter 600 wide in steps of 256 gives 0..256, 256..512
                // and 512..600. The sum is clipped as an int before it is narrowed, so 32700 + 256
                // cannot overflow int16_t.
                const TFilterRect Rect{static_cast<int16_t>(Top), static_cast<int16_t>(Left),
                                       static_cast<int16_t>(std::min<int>(Top + TileHeight, Filter.bottom)),
                                       static_cast<int16_t>(std::min<int>(Left + TileWidth, Filter.right))};
                R.*Request = Rect;
                R.maskRect = R.haveMask ? Rect : TFilterRect{};
                if (const int16_t Error = R.advanceState(&R); Error != 0) throw THostResult{Error};
                // The planes are laid out for the rectangle of the start.
                if (!SameRect(R.filterRect, FFilter))
                    throw TPluginError("The host changed the filter rectangle during the filter; "
                                       "the image is unchanged");
                Tile(Rect);
            }
            // Polled once after each row of tiles, the last one included, so a cancel can still
            // arrive when all tiles are handled.
            if (R.abortProc && R.abortProc(&R)) throw THostResult{kResultUserCancelled};
        }
    } catch (...) {
        ZeroRequests();
        throw;
    }
    ZeroRequests();
}

void QvPlugIn::CopyImageToChannels(THandoffPlanes Planes) {
    TFilterRecord& R = *FFilterRecord;
    const int TileWidth = R.inTileWidth, TileHeight = R.inTileHeight;
    // Equals the number of callbacks WalkTiles makes, so Done ends at Total: 600x300 in 256x256
    // tiles is 3 * 2 = 6.
    const int32_t Total = TileCount(RectWidth(FFilter), TileWidth) * TileCount(RectHeight(FFilter), TileHeight);
    int32_t Done = 0;
    // Planes 0 to 2 inclusive, the three interleaved bytes a pixel that SplitTile steps over.
    R.inLoPlane = 0;
    R.inHiPlane = 2;
    WalkTiles(TileWidth, TileHeight, &TFilterRecord::inRect, [&](const TFilterRect& Tile) {
        SplitTile(Planes, Tile);
        ++Done;
        if (R.progressProc) R.progressProc(&R, Done, Total);
    });
}

void QvPlugIn::CopyChannelsToImage(THandoffPlanes Planes) {
    TFilterRecord& R = *FFilterRecord;
    // A host that names no out-tile size takes them as large as its in-tiles.
    const bool OutTiles = R.outTileWidth > 0 && R.outTileHeight > 0;
    // Width and height are chosen together: if either out-tile side is not positive, both come
    // from the in-tiles.
    const int TileWidth = OutTiles ? R.outTileWidth : R.inTileWidth;
    const int TileHeight = OutTiles ? R.outTileHeight : R.inTileHeight;
    R.outLoPlane = 0;
    R.outHiPlane = 2;
    WalkTiles(TileWidth, TileHeight, &TFilterRecord::outRect,
              [&](const TFilterRect& Tile) { MergeTile(Planes, Tile); });
}

void QvPlugIn::SplitTile(THandoffPlanes Planes, const TFilterRect& Tile) {
    const TFilterRecord& R = *FFilterRecord;
    const int Width = RectWidth(Tile);
    CheckTileData(R.inData, R.inRowBytes, int64_t(Width) * 3);
    const size_t PlaneWidth = size_t(RectWidth(FFilter));
    for (int y = Tile.top; y < Tile.bottom; ++y) {
        const uint8_t* Source = R.inData + size_t(y - Tile.top) * size_t(R.inRowBytes);
        // Tiles use image coordinates, while the planes start at the filter's corner. With a
        // filter at left 100, top 50 and 600 wide, row 306 of a tile at left 356 starts at 256 *
        // 600 + 256 = 153856.
        const size_t Offset =
            size_t(y - FFilter.top) * PlaneWidth + size_t(Tile.left - FFilter.left);
        uint8_t* Red = Planes.Red + Offset;
        uint8_t* Green = Planes.Green + Offset;
        uint8_t* Blue = Planes.Blue + Offset;
        for (int x = 0; x < Width; ++x) {
            Red[x] = Source[3 * x];
            Green[x] = Source[3 * x + 1];
            Blue[x] = Source[3 * x + 2];
        }
    }
}

// The reverse of SplitTile, with the same plane offsets, except that the mask decides which pixels
// are written.
void QvPlugIn::MergeTile(THandoffPlanes Planes, const TFilterRect& Tile) {
    const TFilterRecord& R = *FFilterRecord;
    const int Width = RectWidth(Tile);
    CheckTileData(R.outData, R.outRowBytes, int64_t(Width) * 3);
    const bool Masked = R.haveMask != 0;
    // The mask has one byte a pixel, so a row needs Width bytes, not three times that.
    if (Masked) CheckTileData(R.maskData, R.maskRowBytes, Width);
    const size_t PlaneWidth = size_t(RectWidth(FFilter));
    for (int y = Tile.top; y < Tile.bottom; ++y) {
        uint8_t* Target = R.outData + size_t(y - Tile.top) * size_t(R.outRowBytes);
        // The mask tile covers the same rectangle: its row y and column x, whatever its
        // row length.
        const uint8_t* Mask = Masked ? R.maskData + size_t(y - Tile.top) * size_t(R.maskRowBytes) : nullptr;
        const size_t Offset =
            size_t(y - FFilter.top) * PlaneWidth + size_t(Tile.left - FFilter.left);
        const uint8_t* Red = Planes.Red + Offset;
        const uint8_t* Green = Planes.Green + Offset;
        const uint8_t* Blue = Planes.Blue + Offset;
        for (int x = 0; x < Width; ++x) {
            // The mask is a switch, not a blend: a value of 1 takes the plane's pixel as fully as
            // 255 does.
            if (Mask && Mask[x] == 0) continue; // unselected: the host's pixel stays
            Target[3 * x] = Red[x];
            Target[3 * x + 1] = Green[x];
            Target[3 * x + 2] = Blue[x];
        }
    }
}

} // namespace tessel
