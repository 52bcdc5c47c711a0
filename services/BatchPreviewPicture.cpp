/*
 * Paints the picture centred and unscaled, and turns presses into picture pixels by subtracting
 * the same origin it is painted at.
 */
#include "services/BatchPreviewPicture.h"

#include "widgets/ProgramIcons.h"

#include <QMouseEvent>
#include <QPainter>

namespace tessel {

TBatchPreviewPicture::TBatchPreviewPicture(QWidget* Parent) : QWidget(Parent) {
    setObjectName("Image2");
    // Without tracking, moves arrive only while a button is held and the eyedropper would not
    // appear on hovering.
    setMouseTracking(true);
    setMinimumSize(64, 64);
}

void TBatchPreviewPicture::SetPicture(const QImage& Picture) {
    FPicture = Picture;
    update();
}

void TBatchPreviewPicture::SetPicking(bool On) {
    FPicking = On;
    // Switching on leaves the pointer alone until the next move.
    if (!On) unsetCursor();
}

QPoint TBatchPreviewPicture::PictureOrigin() const {
    // Negative when the picture is larger than the widget, which then shows its middle.
    return {(width() - FPicture.width()) / 2, (height() - FPicture.height()) / 2};
}

void TBatchPreviewPicture::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    Painter.fillRect(rect(), QColor(0xA0, 0xA0, 0xA4)); // medium grey
    if (!FPicture.isNull()) Painter.drawImage(PictureOrigin(), FPicture);
}

void TBatchPreviewPicture::mousePressEvent(QMouseEvent* Event) {
    if (FPicking && Event->button() == Qt::LeftButton) emit Picked(Event->position().toPoint() - PictureOrigin());
    QWidget::mousePressEvent(Event);
}

void TBatchPreviewPicture::mouseMoveEvent(QMouseEvent* Event) {
    if (FPicking) {
        const QRect Area(PictureOrigin(), FPicture.size());
        // The hot spot is at (2, 21) of the 24 × 24 pixmap.
        if (Area.contains(Event->position().toPoint()))
            setCursor(QCursor(ProgramIcon("eyedropper").pixmap(24, 24), 2, 21));
        else
            unsetCursor();
    }
    QWidget::mouseMoveEvent(Event);
}

} // namespace tessel
