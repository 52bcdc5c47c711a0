// Helpers shared by the element units (internal to imaging/).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "imaging/Channel.h"
#include "imaging/Channel_resample.h"
#include "platform/Parallel.h"

namespace tessel::detail {

// Copies the overlap of two grids placed at document positions, column by column, in
// strips of columns on all cores.
template <class T>
void copyOverlap(TColumnArray<T>& Dst, int DstLeft, int DstTop, const TColumnArray<T>& Src, int SrcLeft,
                 int SrcTop) {
    const int x0 = std::max(DstLeft, SrcLeft), x1 = std::min(DstLeft + Dst.width(), SrcLeft + Src.width());
    const int y0 = std::max(DstTop, SrcTop), y1 = std::min(DstTop + Dst.height(), SrcTop + Src.height());
    if (y1 <= y0 || x1 <= x0) return;
    const size_t columnBytes = size_t(y1 - y0) * sizeof(T);
    parallelStrips(
        size_t(x1 - x0), std::max<size_t>(1, (size_t(1) << 16) / columnBytes), [&](size_t begin, size_t end) {
            for (int x = x0 + int(begin); x < x0 + int(end); ++x)
                std::memcpy(Dst[x - DstLeft] + (y0 - DstTop), Src[x - SrcLeft] + (y0 - SrcTop), columnBytes);
        });
}

inline void copyOverlap(TChannel& Dst, const TChannel& Src) {
    copyOverlap(Dst.Pixels(), Dst.Left(), Dst.Top(), Src.Pixels(), Src.Left(), Src.Top());
}

template <class T> void fill(TColumnArray<T>& Grid, T Value) {
    std::fill_n(Grid.data(), Grid.size(), Value);
}

// An interleaved row-major W × H buffer: byte c of pixel (x, y) is at
// Data[y × RowStride + x × PixelStride + c].
struct TInterleaved {
    int W = 0;
    int H = 0;
    size_t PixelStride = 0;
    size_t RowStride = 0;
};

// Writes plane c into byte c of every pixel (a null plane leaves its byte alone; pixels a
// plane does not reach get 0), in square tiles so the columns read stay in cache.
inline void planesToInterleaved(std::initializer_list<const TChannel*> Planes, uint8_t* Data,
                                const TInterleaved& Layout) {
    size_t c = 0;
    for (const TChannel* plane : Planes) {
        if (plane) {
            const int w = std::min(Layout.W, plane->Width()), h = std::min(Layout.H, plane->Height());
            forEachTiled(Layout.W, Layout.H, [&](int x, int y) {
                Data[size_t(y) * Layout.RowStride + size_t(x) * Layout.PixelStride + c] =
                    x < w && y < h ? plane->Column(x)[y] : 0;
            });
        }
        ++c;
    }
}

// Reads byte c of every pixel into plane c (a null plane skips its byte), over the part
// of the buffer the plane holds.
inline void interleavedToPlanes(const uint8_t* Data, const TInterleaved& Layout,
                                std::initializer_list<TChannel*> Planes) {
    constexpr int kTile = 64;
    size_t c = 0;
    for (TChannel* plane : Planes) {
        const int w = plane ? std::min(Layout.W, plane->Width()) : 0;
        const int h = plane ? std::min(Layout.H, plane->Height()) : 0;
        // Bands of rows, each column's part of the band written in one run.
        for (int y0 = 0; y0 < h; y0 += kTile) {
            const int rows = std::min(h - y0, kTile);
            for (int x = 0; x < w; ++x) {
                uint8_t* to = plane->Column(x) + y0;
                const uint8_t* from =
                    Data + size_t(y0) * Layout.RowStride + size_t(x) * Layout.PixelStride + c;
                for (int r = 0; r < rows; ++r)
                    to[r] = from[size_t(r) * Layout.RowStride];
            }
        }
        ++c;
    }
}

// The index of the first non-zero byte of P[0 .. N), N when there is none; eight bytes at
// a time.
inline int firstNonZero(const uint8_t* P, int N) {
    int i = 0;
    for (uint64_t word; i + 8 <= N; i += 8) {
        std::memcpy(&word, P + i, 8);
        if (word != 0) break;
    }
    while (i < N && P[i] == 0)
        ++i;
    return i;
}

// The index of the last non-zero byte of P[0 .. N), −1 when there is none.
inline int lastNonZero(const uint8_t* P, int N) {
    int i = N;
    for (uint64_t word; i >= 8; i -= 8) {
        std::memcpy(&word, P + i - 8, 8);
        if (word != 0) break;
    }
    while (i > 0 && P[i - 1] == 0)
        --i;
    return i - 1;
}

// The bounds of the rows found in the columns of a W × H extent whose first cell lies at
// (X0, Y0): Span(x, First, Last) says whether column x (0 .. W − 1) holds any and sets the
// first and last row (0 .. H − 1). Right and bottom exclusive; with none found, Right ≤
// Left. Columns on all cores.
template <class S> TRect columnBounds(int X0, int Y0, int W, int H, S&& Span) {
    int minX = W, minY = H, maxX = -1, maxY = -1;
    std::mutex boundsLock;
    parallelStrips(size_t(std::max(W, 0)), 16, [&](size_t Begin, size_t End) {
        int x0 = W, y0 = H, x1 = -1, y1 = -1;
        for (int x = int(Begin); x < int(End); ++x) {
            int first = 0, last = 0;
            if (!Span(x, first, last)) continue;
            x0 = std::min(x0, x), x1 = x;
            y0 = std::min(y0, first), y1 = std::max(y1, last);
        }
        const std::lock_guard<std::mutex> lock(boundsLock);
        minX = std::min(minX, x0), maxX = std::max(maxX, x1);
        minY = std::min(minY, y0), maxY = std::max(maxY, y1);
    });
    return {X0 + minX, Y0 + minY, X0 + maxX + 1, Y0 + maxY + 1};
}

// columnBounds' span of the non-zero bytes of an H-byte column.
inline bool nonZeroSpan(const uint8_t* Column, int H, int& First, int& Last) {
    if (H <= 0 || (First = firstNonZero(Column, H)) == H) return false;
    Last = lastNonZero(Column, H);
    return true;
}

// To[i] := 255 where From[i] is set, 0 elsewhere, for i in [Begin, End). Cells hold 0 or
// 1, so eight at a time times 255 give eight bytes of 0 or 255 without carries.
inline void cellsToBytes(const bool* From, uint8_t* To, size_t Begin, size_t End) {
    size_t i = Begin;
    for (; i + 8 <= End; i += 8) {
        uint64_t word;
        std::memcpy(&word, From + i, 8);
        word *= 255;
        std::memcpy(To + i, &word, 8);
    }
    for (; i < End; ++i)
        To[i] = From[i] ? 255 : 0;
}

// Bytes := 255 where a cell is set, 0 elsewhere (grids of one size), in strips on all
// cores.
inline void cellsToBytes(const TBoolArray& Cells, TPixelArray& Bytes) {
    parallelStrips(Cells.size(), size_t(1) << 16,
                   [&](size_t Begin, size_t End) { cellsToBytes(Cells.data(), Bytes.data(), Begin, End); });
}

// Cells := Bytes != 0, the cells taking the bytes' size. Eight bytes at a time: the low
// seven bits of each plus 0x7F carry into its top bit when any is set, which the top
// bit itself joins.
inline void bytesToCells(const TPixelArray& Bytes, TBoolArray& Cells) {
    Cells.reset(Bytes.width(), Bytes.height());
    bool* to = Cells.data();
    const uint8_t* from = Bytes.data();
    const size_t count = Bytes.size();
    constexpr uint64_t kLow = 0x7F7F7F7F7F7F7F7FULL, kTop = 0x8080808080808080ULL;
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, from + i, 8);
        word = (((word & kLow) + kLow) | word) & kTop;
        word >>= 7;
        std::memcpy(to + i, &word, 8);
    }
    for (; i < count; ++i)
        to[i] = from[i] != 0;
}

// The hard mask as a plane of 0 / 255 at the given position.
inline TChannel cellsAsPlane(const TBoolArray& Cells, int Left, int Top) {
    TChannel plane(Cells.width(), Cells.height(), Left, Top);
    cellsToBytes(Cells, plane.Pixels());
    return plane;
}

} // namespace tessel::detail
