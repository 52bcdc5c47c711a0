// What every document view shares: the zoom and brush-size step tables, where a view's
// origin may go, and moving an origin by shifting the shown bitmap so that only the two
// uncovered strips need painting.
#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>

namespace tessel {

inline constexpr int kMinZoom = 1;
inline constexpr int kMaxZoom = 1600;

// The next zoom step (1..1600) above or below Zoom; the ends stay where they are.
int StepZoomPercent(int Zoom, bool Up);
// The next brush size up or down the step table of the painting brushes (1..1000) or of
// the face-warp brushes (1..400); sizes between two entries step to the nearer side's entry.
int StepBrushSize(int Size, bool Up);
int StepWarpBrushSize(int Size, bool Up);

// The origin of one axis: centred when the zoomed content is narrower than the view,
// otherwise as wanted but never leaving more than Margin view pixels before the content
// or after its far edge.
int ClampViewAxis(int Wanted, int64_t Zoomed, int View, int Margin = 0);
// Both axes of an origin for content of ContentSize shown at Zoom percent in View.
QPoint ClampViewOrigin(QPoint Wanted, QSize ContentSize, int Zoom, QSize View, int Margin = 0);
// The zoom that shows all of Content in View: 100 when it fits at 100 %, else one below
// the percent of the tighter side, never below 1.
int FitZoomPercent(QSize Content, QSize View);

// Moves Bitmap's pixels by (DX, DY); what leaves it is lost, what it uncovers is stale.
void ShiftViewBitmap(QImage& Bitmap, int DX, int DY);
// Makes Origin NewOrigin, shifting Bitmap with it; returns the view strips left to paint
// (empty when nothing moved, the whole bitmap when nothing old stays in sight).
std::array<QRect, 2> MoveViewOrigin(QImage& Bitmap, QPoint& Origin, QPoint NewOrigin);

// Keeps the screen positions of the pointer over a view: where the left button went down
// and where the pointer is. The canvases send no mouse signals during a drag, so a pan
// reads the positions from their events here.
class TPanCursorFilter : public QObject {
public:
    TPanCursorFilter(QObject* Parent, QPoint& Pressed, QPoint& Cursor)
        : QObject(Parent), FPressed(Pressed), FCursor(Cursor) {}
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QPoint& FPressed;
    QPoint& FCursor;
};

} // namespace tessel
