/*
 * Steps zooms and brush sizes through fixed tables, places zoomed content in a view, and moves a
 * view bitmap along with its origin. MoveViewOrigin updates the origin, lets ShiftViewBitmap move
 * the pixels that stay in sight, and returns the strips the caller must paint again. The event
 * filter at the end only records mouse positions.
 */
#include "widgets/ViewSteps.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <span>

namespace tessel {

namespace {

constexpr int kZoomSteps[] = {1,  2,   3,   4,   5,   6,   8,   13,  17,  25,  33,   50,
                              67, 100, 150, 200, 300, 400, 500, 600, 700, 800, 1200, 1600};

constexpr int kBrushSizes[] = {1,  3,  5,   7,   9,   10,  15,  20,  25,  30,  35,  40,  45,  50,  60,  70,
                               80, 90, 100, 125, 150, 175, 200, 250, 300, 350, 400, 500, 600, 800, 1000};
constexpr size_t kWarpBrushSizes = 27; // the face-warp brushes stop at 400

// The entry above or below Size: with i the first entry not smaller than Size (the last
// when all are smaller), up gives entry i when Size is below it, else the next; down
// gives the entry before i. The ends stay put.
int StepInTable(std::span<const int> Table, int Size, bool Up) {
    size_t i = 0;
    while (i + 1 < Table.size() && Table[i] < Size)
        ++i;
    // For 12 in the brush table i stands at 15: up gives 15, down gives 10. For 2000 it stands at
    // the last entry: up gives 1000, down 800.
    if (Up) return Size < Table[i] ? Table[i] : Table[std::min(i + 1, Table.size() - 1)];
    return Table[i == 0 ? 0 : i - 1];
}

} // namespace

// A Zoom between entries goes to its neighbour: 90 steps up to 100 and down to 67.
int StepZoomPercent(int Zoom, bool Up) {
    if (Up) {
        for (int Step : kZoomSteps)
            if (Step > Zoom) return Step;
        return kMaxZoom;
    }
    for (auto It = std::rbegin(kZoomSteps); It != std::rend(kZoomSteps); ++It)
        if (*It < Zoom) return *It;
    return kMinZoom;
}

int StepBrushSize(int Size, bool Up) {
    return StepInTable(kBrushSizes, Size, Up);
}

int StepWarpBrushSize(int Size, bool Up) {
    return StepInTable(std::span<const int>(kBrushSizes).first(kWarpBrushSizes), Size, Up);
}

// Content smaller than the view is centred: 300 in 500 starts at 100. Otherwise the origin may
// leave at most Margin free at either end: for 1000 in 400 with a margin of 20 it stays within
// -620..20.
int ClampViewAxis(int Wanted, int64_t Zoomed, int View, int Margin) {
    if (Zoomed < View) return static_cast<int>((View - Zoomed) / 2);
    return static_cast<int>(std::max<int64_t>(std::min(Wanted, Margin), View - Zoomed - Margin));
}

QPoint ClampViewOrigin(QPoint Wanted, QSize ContentSize, int Zoom, QSize View, int Margin) {
    // The product is taken in 64 bits, since a large width times the zoom could overflow an int
    // before the division.
    return QPoint(ClampViewAxis(Wanted.x(), int64_t(ContentSize.width()) * Zoom / 100, View.width(), Margin),
                  ClampViewAxis(Wanted.y(), int64_t(ContentSize.height()) * Zoom / 100, View.height(), Margin));
}

int FitZoomPercent(QSize Content, QSize View) {
    if (Content.isEmpty() || View.isEmpty()) return 100;
    const double c = std::min(double(View.width()) / Content.width(), double(View.height()) / Content.height());
    if (c >= 1) return 100;
    // One percent less than the exact fit, so the content stays inside the view: 1000 in 500 gives
    // 49.
    return std::max(kMinZoom, int(std::trunc(c * 100)) - 1);
}

// Positive DX and DY move the picture right and down, at four bytes a pixel. The uncovered strips
// keep their old pixels.
void ShiftViewBitmap(QImage& Bitmap, int DX, int DY) {
    const int W = Bitmap.width(), H = Bitmap.height();
    if (Bitmap.isNull() || std::abs(DX) >= W || std::abs(DY) >= H) return;
    const qsizetype Stride = Bitmap.bytesPerLine();
    uchar* Bits = Bitmap.bits();
    const size_t Bytes = size_t(W - std::abs(DX)) * 4;
    const qsizetype From = std::max(0, -DX) * 4, To = std::max(0, DX) * 4;
    const auto CopyRow = [&](int Y) {
        // With DY = 0 source and target overlap in the same row, which memmove allows and memcpy
        // does not.
        std::memmove(Bits + Y * Stride + To, Bits + (Y - DY) * Stride + From, Bytes);
    };
    // Rows are copied in the order that reads each before it is overwritten: moving down by 2, row
    // H - 1 takes row H - 3 first, so the work runs from the bottom up.
    if (DY > 0) {
        for (int Y = H - 1; Y >= DY; --Y)
            CopyRow(Y);
    } else {
        for (int Y = 0; Y < H + DY; ++Y)
            CopyRow(Y);
    }
}

std::array<QRect, 2> MoveViewOrigin(QImage& Bitmap, QPoint& Origin, QPoint NewOrigin) {
    const int DX = NewOrigin.x() - Origin.x(), DY = NewOrigin.y() - Origin.y();
    if (DX == 0 && DY == 0) return {};
    Origin = NewOrigin;
    const int W = Bitmap.width(), H = Bitmap.height();
    if (std::abs(DX) >= W || std::abs(DY) >= H) return {Bitmap.rect(), QRect()}; // nothing old stays in sight
    ShiftViewBitmap(Bitmap, DX, DY);
    // With W = 100 and DX = -5 the strip is columns 95 to 99. An unmoved axis gives an empty
    // rectangle, which TViewCanvas::Invalidate would take as the whole canvas.
    return {DX < 0 ? QRect(W + DX, 0, -DX, H) : QRect(0, 0, DX, H),
            DY < 0 ? QRect(0, H + DY, W, -DY) : QRect(0, 0, W, DY)};
}

bool TPanCursorFilter::eventFilter(QObject* Watched, QEvent* Event) {
    const QEvent::Type Type = Event->type();
    if (Type == QEvent::MouseButtonPress || Type == QEvent::MouseMove || Type == QEvent::MouseButtonRelease) {
        const auto* Mouse = static_cast<QMouseEvent*>(Event);
        // Screen coordinates, so the positions stay comparable when the watched widget itself
        // moves.
        FCursor = Mouse->globalPosition().toPoint();
        if (Type == QEvent::MouseButtonPress && Mouse->button() == Qt::LeftButton) FPressed = FCursor;
    }
    return QObject::eventFilter(Watched, Event);
}

} // namespace tessel
