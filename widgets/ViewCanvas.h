// The canvas that shows a document: a 32-bit bitmap the size of the widget that the owner paints
// into, and the mouse reported in view pixels.
#pragma once

#include <QImage>
#include <QWidget>

namespace tessel {

class TViewCanvas : public QWidget {
    Q_OBJECT
public:
    explicit TViewCanvas(QWidget* Parent = nullptr);

    // B, G, R, A bytes per pixel, rows top to bottom; the widget's size unless the owner
    // gave it another (SetBitmapSize).
    QImage& Bitmap() { return FBitmap; }
    const QImage& Bitmap() const { return FBitmap; }

    // Shows the bitmap's pixels of Rect (all of it when Rect is empty) at the next paint.
    void Invalidate(const QRect& Rect = {});

    // From now on the bitmap keeps Size whatever the widget's size, and shows scaled to fit
    // the widget, centred, its proportions kept.
    void SetBitmapSize(QSize Size);

    // With automatic drag mode a press of the left button that moves starts a drag
    // (StartDrag), which lasts until the button is released (EndDrag); no mouse
    // signals are sent during it.
    void SetDragAutomatic(bool On) { FDragAutomatic = On; }
    bool DragAutomatic() const { return FDragAutomatic; }
    bool Dragging() const { return FDragging; }

    // With On, the second press of a left double click is only a DoubleClick.
    void SetDoubleClickApart(bool On) { FDoubleClickApart = On; }

signals:
    void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y);
    void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    // The second press of a double click with the left button (also sent as a MouseDown
    // unless SetDoubleClickApart is on).
    void DoubleClick(int X, int Y);
    void MouseLeave();
    void StartDrag();
    void EndDrag();
    // The bitmap took a new size; its pixels are to be painted again.
    void Resized();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    QImage FBitmap;
    bool FFixedSize = false;
    bool FDragAutomatic = false;
    bool FDragArmed = false; // left button pressed in automatic drag mode, not moved yet
    bool FDragging = false;
    bool FDoubleClickApart = false;
    QPoint FPressPos;
};

} // namespace tessel
