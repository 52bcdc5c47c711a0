/*
 * Turns a selection mask into outline pixels in mask coordinates (FPixels), maps these to view
 * points at a zoom (FPoints), and paints or erases them in a view bitmap. The order is build, map,
 * draw: building leaves the old points in place, and a point finds its pixel by index, so map
 * again before EraseFromView uses the points. The dash colour hangs on bit 2 of a phase that
 * starts as the sum of the coordinates, which gives diagonal bands four steps wide.
 */
#include "widgets/SelectionBorder.h"

#include "imaging/dabElement.h"

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

// Nothing is checked here: callers test X and Y with Inside first. Pixels are four bytes wide, so
// X = 3 starts at byte 12 of the row.
void PutPixel(QImage& Bitmap, int X, int Y, const uint8_t* BGR) {
    uint8_t* P = Bitmap.scanLine(Y) + 4 * X;
    P[0] = BGR[0], P[1] = BGR[1], P[2] = BGR[2];
}

bool Inside(const QImage& Bitmap, int X, int Y) {
    return X >= 0 && Y >= 0 && X < Bitmap.width() && Y < Bitmap.height();
}

} // namespace

TSelectionBorder::TSelectionBorder(int Width, int Height)
    : FWidth(std::max(Width, 0)), FHeight(std::max(Height, 0)) {
    const size_t Room = 2 * (size_t(FWidth) + size_t(FHeight));
    FPixels.reserve(Room);
    FPoints.reserve(Room);
}

// Truncating both edges makes neighbouring cells meet without a gap: at 150 % pixel 0 covers
// column 0 and pixel 1 columns 1 to 2. At 50 % pixels 0 and 1 share column 0.
TBorderCell TSelectionBorder::CellOf(int X, int Y, int Zoom) const {
    const double S = Zoom / 100.0;
    const int32_t MaxX = int32_t(std::nearbyint(S * FWidth)) - 1;
    const int32_t MaxY = int32_t(std::nearbyint(S * FHeight)) - 1;
    TBorderCell C;
    C.Left = std::min(int32_t(S * X), MaxX);
    C.Top = std::min(int32_t(S * Y), MaxY);
    C.Right = std::min(int32_t(S * (X + 1)) - 1, MaxX);
    C.Bottom = std::min(int32_t(S * (Y + 1)) - 1, MaxY);
    // Below 100 % the right edge can fall one short of the left, as for pixel 0 at 50 % (0 and
    // -1); the cell is then widened to one view pixel, so that no outline pixel is lost.
    C.Right = std::max(C.Right, C.Left);
    C.Bottom = std::max(C.Bottom, C.Top);
    return C;
}

void TSelectionBorder::BuildFromSelection(const TDABSelect& Selection) {
    FPixels.clear();
    if (!Selection.HasSelection) return;
    const int W = std::min(FWidth, Selection.Mask.Width()), H = std::min(FHeight, Selection.Mask.Height());
    const TChannel& M = Selection.Mask;
    const auto At = [&M](int X, int Y) { return M.Column(X)[Y]; };
    // The outermost rows and columns are left out because each test reads all four neighbours. A
    // flag names the side that touches the selection: with only (5, 5) selected, pixel (4, 5) gets
    // kBorderRight.
    for (int x = 1; x < W - 1; ++x)
        for (int y = 1; y < H - 1; ++y) {
            if (At(x, y) >= 128) continue;
            uint8_t Sides = 0;
            if (At(x + 1, y) >= 128) Sides |= kBorderRight;
            if (At(x, y - 1) >= 128) Sides |= kBorderTop;
            if (At(x - 1, y) >= 128) Sides |= kBorderLeft;
            if (At(x, y + 1) >= 128) Sides |= kBorderBottom;
            if (Sides) FPixels.push_back({x, y, Sides});
        }
    // At the image's edge no pixel lies outside to carry the line, so the selected pixel carries
    // it on its outward side. A selected corner is entered twice, once for each side.
    for (int y = 0; y < H; ++y) {
        if (At(0, y) > 128) FPixels.push_back({0, y, kBorderLeft});
        if (At(W - 1, y) > 128) FPixels.push_back({W - 1, y, kBorderRight});
    }
    for (int x = 0; x < W; ++x) {
        if (At(x, 0) > 128) FPixels.push_back({x, 0, kBorderTop});
        if (At(x, H - 1) > 128) FPixels.push_back({x, H - 1, kBorderBottom});
    }
}

// The side flag matters to MapEdgesToZoom alone; the cell functions fill the cell whatever it
// says. A Value outside 0..255 matches nothing.
void TSelectionBorder::BuildFromMaskValue(const TDABSelect& Selection, int Value) {
    FPixels.clear();
    if (!Selection.HasSelection) return;
    const int W = std::min(FWidth, Selection.Mask.Width()), H = std::min(FHeight, Selection.Mask.Height());
    for (int x = 0; x < W; ++x) {
        const uint8_t* Column = Selection.Mask.Column(x);
        for (int y = 0; y < H; ++y)
            if (Column[y] == Value) FPixels.push_back({x, y, kBorderTop});
    }
}

void TSelectionBorder::AppendCell(int PixelIndex, int Zoom) {
    const TBorderPixel& P = FPixels[size_t(PixelIndex)];
    const TBorderCell C = CellOf(P.X, P.Y, Zoom);
    for (int32_t r = C.Top; r <= C.Bottom; ++r)
        for (int32_t c = C.Left; c <= C.Right; ++c) {
            // Above 100 % a whole cell takes one colour.
            const uint8_t Phase = uint8_t(Zoom > 100 ? P.X + P.Y : c + r);
            FPoints.push_back({c, r, PixelIndex, Phase});
        }
}

// Zoom must be the one the other points were mapped at, since all points are drawn from one
// origin. A pixel added twice is kept twice.
void TSelectionBorder::AddPixel(int X, int Y, int Zoom) {
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return;
    FPixels.push_back({X, Y, kBorderTop});
    AppendCell(int(FPixels.size()) - 1, Zoom);
}

void TSelectionBorder::MapEdgesToZoom(int Zoom) {
    FPoints.clear();
    // Where two flagged sides meet, the corner gets a point from each. Both have the same phase,
    // so the second paints the same colour.
    for (size_t i = 0; i < FPixels.size(); ++i) {
        const TBorderPixel& P = FPixels[i];
        const TBorderCell C = CellOf(P.X, P.Y, Zoom);
        const auto Add = [&](int32_t X, int32_t Y) { FPoints.push_back({X, Y, int32_t(i), uint8_t(X + Y)}); };
        if (P.Sides & kBorderTop)
            for (int32_t c = C.Left; c <= C.Right; ++c)
                Add(c, C.Top);
        if (P.Sides & kBorderRight)
            for (int32_t r = C.Top; r <= C.Bottom; ++r)
                Add(C.Right, r);
        if (P.Sides & kBorderLeft)
            for (int32_t r = C.Top; r <= C.Bottom; ++r)
                Add(C.Left, r);
        if (P.Sides & kBorderBottom)
            for (int32_t c = C.Left; c <= C.Right; ++c)
                Add(c, C.Bottom);
    }
}

void TSelectionBorder::MapCellsToZoom(int Zoom) {
    FPoints.clear();
    for (size_t i = 0; i < FPixels.size(); ++i)
        AppendCell(int(i), Zoom);
}

void TSelectionBorder::AdvancePhase() {
    ++FPhase;
    // The wrap from 255 to 0 does not show: the colours repeat every 8 phases, and 256 is a
    // multiple of 8.
    for (TBorderPoint& P : FPoints)
        ++P.Phase;
}

void TSelectionBorder::SetColours(const QColor& PhaseSet, const QColor& PhaseClear) {
    FSet = {uint8_t(PhaseSet.blue()), uint8_t(PhaseSet.green()), uint8_t(PhaseSet.red())};
    FClear = {uint8_t(PhaseClear.blue()), uint8_t(PhaseClear.green()), uint8_t(PhaseClear.red())};
}

void TSelectionBorder::DrawMappedPoints(QImage& Bitmap, QPoint Origin) const {
    for (const TBorderPoint& P : FPoints) {
        const int X = Origin.x() + P.X, Y = Origin.y() + P.Y;
        if (Inside(Bitmap, X, Y)) PutPixel(Bitmap, X, Y, ColourOf(P.Phase));
    }
}

void TSelectionBorder::DrawCells(QImage& Bitmap, int Zoom, QPoint Origin) const {
    if (Zoom <= 100) {
        DrawMappedPoints(Bitmap, Origin);
        return;
    }
    for (const TBorderPixel& P : FPixels) {
        const TBorderCell C = CellOf(P.X, P.Y, Zoom);
        const int L = Origin.x() + C.Left, T = Origin.y() + C.Top;
        const int R = Origin.x() + C.Right, B = Origin.y() + C.Bottom;
        if (!Inside(Bitmap, L, T) || !Inside(Bitmap, R, B)) continue;
        // Outline pixels store no phase, so the steps taken so far are added here: pixel (2, 1)
        // has phase 3 and FClear at first, and phase 4 and FSet after one step.
        const uint8_t* Colour = ColourOf(unsigned(P.X + P.Y + FPhase));
        for (int y = T; y <= B; ++y)
            for (int x = L; x <= R; ++x)
                PutPixel(Bitmap, x, y, Colour);
    }
}

// Origin must be the one used for drawing. Above 100 % DrawCells paints from FPixels, so the
// points cover what it painted only if they were mapped as cells at the same zoom.
void TSelectionBorder::EraseFromView(QImage& Bitmap, QPoint Origin, const TDABLayer& Layer) const {
    for (const TBorderPoint& P : FPoints) {
        const int X = Origin.x() + P.X, Y = Origin.y() + P.Y;
        if (!Inside(Bitmap, X, Y)) continue;
        const TBorderPixel& Px = FPixels[size_t(P.PixelIndex)];
        // A layer of another size has no colour for the pixel: leave the view as it is.
        if (Px.X >= Layer.R.Width() || Px.Y >= Layer.R.Height()) continue;
        const uint8_t BGR[3] = {Layer.B.Column(Px.X)[Px.Y], Layer.G.Column(Px.X)[Px.Y],
                                Layer.R.Column(Px.X)[Px.Y]};
        PutPixel(Bitmap, X, Y, BGR);
    }
}

} // namespace tessel
