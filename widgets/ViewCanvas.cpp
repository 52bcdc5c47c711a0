/*
 * Keeps one bitmap, paints it on the widget and passes mouse events on as signals. Until a size is
 * fixed, a resize replaces the bitmap with a grey one and emits Resized, after which the owner
 * must paint it anew; with a fixed size the bitmap stays and paintEvent scales it. Mouse positions
 * are widget coordinates even when the bitmap is shown scaled.
 */
#include "widgets/ViewCanvas.h"

#include <QMouseEvent>
#include <QPainter>

namespace tessel {

namespace {
const QColor kEmptyView(127, 127, 127);
} // namespace

TViewCanvas::TViewCanvas(QWidget* Parent) : QWidget(Parent) {
    // Qt no longer clears the background, so each branch of paintEvent must cover the whole area
    // to be painted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumSize(200, 200);
}

void TViewCanvas::Invalidate(const QRect& Rect) {
    if (Rect.isEmpty())
        update();
    else
        update(Rect);
}

void TViewCanvas::SetBitmapSize(QSize Size) {
    // Set before the early return, so that asking for the present size still fixes it. An empty
    // Size fixes the bitmap as it is.
    FFixedSize = true;
    if (FBitmap.size() == Size || Size.isEmpty()) return;
    FBitmap = QImage(Size, QImage::Format_RGB32);
    FBitmap.fill(kEmptyView);
    update();
}

void TViewCanvas::paintEvent(QPaintEvent* Event) {
    QPainter Painter(this);
    if (FBitmap.isNull()) {
        Painter.fillRect(rect(), kEmptyView);
    } else if (FBitmap.size() == size()) {
        Painter.drawImage(Event->rect(), FBitmap, Event->rect());
    } else {
        // A 200 × 100 bitmap in a 400 × 400 widget is drawn 400 × 200 at (0, 100).
        const QSize Fitted = FBitmap.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect Target(QPoint((width() - Fitted.width()) / 2, (height() - Fitted.height()) / 2), Fitted);
        Painter.fillRect(rect(), kEmptyView);
        Painter.setRenderHint(QPainter::SmoothPixmapTransform);
        Painter.drawImage(Target, FBitmap);
    }
}

void TViewCanvas::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    if (FFixedSize) {
        update();
        emit Resized();
        return;
    }
    if (width() <= 0 || height() <= 0 || FBitmap.size() == size()) return;
    FBitmap = QImage(size(), QImage::Format_RGB32); // opaque: the painters write B, G, R
    FBitmap.fill(kEmptyView);
    emit Resized();
}

void TViewCanvas::mousePressEvent(QMouseEvent* Event) {
    const QPoint P = Event->position().toPoint();
    if (FDragAutomatic && Event->button() == Qt::LeftButton) {
        FDragArmed = true;
        FPressPos = P;
    }
    emit MouseDown(Event->button(), Event->modifiers(), P.x(), P.y());
}

void TViewCanvas::mouseMoveEvent(QMouseEvent* Event) {
    const QPoint P = Event->position().toPoint();
    // The distance is |dx| + |dy|: a move by (1, 1) starts the drag, one by (1, 0) does not.
    if (FDragArmed && !FDragging && (P - FPressPos).manhattanLength() >= 2) {
        FDragging = true;
        emit StartDrag();
    }
    if (FDragging) return;
    emit MouseMove(Event->buttons(), Event->modifiers(), P.x(), P.y());
}

void TViewCanvas::mouseReleaseEvent(QMouseEvent* Event) {
    const QPoint P = Event->position().toPoint();
    // Read before the flags are cleared, as it decides between EndDrag and MouseUp.
    const bool WasDragging = FDragging;
    if (Event->button() == Qt::LeftButton) {
        FDragArmed = false;
        FDragging = false;
    }
    if (WasDragging && Event->button() == Qt::LeftButton) {
        emit EndDrag();
        return;
    }
    emit MouseUp(Event->button(), Event->modifiers(), P.x(), P.y());
}

void TViewCanvas::mouseDoubleClickEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(Event);
    // The base class hands the event to mousePressEvent, which sends the MouseDown and may arm a
    // drag.
    if (!FDoubleClickApart) QWidget::mouseDoubleClickEvent(Event);
    const QPoint P = Event->position().toPoint();
    emit DoubleClick(P.x(), P.y());
}

void TViewCanvas::leaveEvent(QEvent* Event) {
    QWidget::leaveEvent(Event);
    emit MouseLeave();
}

} // namespace tessel
