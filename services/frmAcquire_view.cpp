// The scanner dialog's view: the preview at a zoom, the hand and zoom tools, the held keys
// that switch them, and the crop frame drawn, moved, scaled and turned with the mouse.
#include "services/frmAcquire.h"

#include "widgets/ViewCanvas.h"
#include "widgets/ViewSteps.h"
#include "widgets/myshape.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPolygon>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

const QColor kViewGround(127, 127, 127);
// Within this many pixels of the frame's centre line a handle's pointer is straight.
constexpr int kStraight = 10;

// The QImage constructor used here wraps the buffer's memory without copying it, so the result
// must not outlive Picture. The stride is passed because rows may be longer than width times three
// bytes.
QImage PictureImage(const ImageBuffer& Picture) {
    return QImage(Picture.data(), Picture.width(), Picture.height(), int(Picture.stride()), QImage::Format_BGR888);
}

} // namespace

// ---- zoom and position ----

void TFrmAcquireImage::ZoomToFit() {
    // Without a picture the zoom still has to be a usable number, since SetZoom and ViewToImage
    // divide by it.
    if (FView.empty()) {
        FZoom = 100;
    } else {
        const double Fit = std::min(double(ImageEnView1->width()) / FView.width(),
                                    double(ImageEnView1->height()) / FView.height());
        // The smaller ratio makes both sides fit: a 1600 x 900 picture in an 800 x 600 view gives
        // 0.5 and 0.67, so 50 percent. Rounding down keeps the picture from overshooting the view
        // by a fraction.
        FZoom = std::clamp(int(std::floor(Fit * 100)), kMinZoom, kMaxZoom);
    }
    SetOrigin({});
    PaintView();
    PlaceFrame();
}

void TFrmAcquireImage::SetZoom(int Zoom, QPoint Anchor) {
    // The image point under Anchor stays there.
    const double X = (Anchor.x() - FOrigin.x()) * 100.0 / FZoom, Y = (Anchor.y() - FOrigin.y()) * 100.0 / FZoom;
    // X and Y had to be worked out with the old zoom before this line. From 100 to 200 percent
    // with the origin at 0 and Anchor at 200, X is 200 and the new origin is 200 - 400 = -200,
    // unless SetOrigin limits it.
    FZoom = std::clamp(Zoom, kMinZoom, kMaxZoom);
    SetOrigin({int(std::lround(Anchor.x() - X * FZoom / 100)), int(std::lround(Anchor.y() - Y * FZoom / 100))});
    PaintView();
    PlaceFrame();
}

// FOrigin is changed only through here, so it is always limited for the current zoom and view
// size. Set FZoom first, and follow with PaintView and PlaceFrame.
void TFrmAcquireImage::SetOrigin(QPoint Origin) {
    FOrigin = ClampViewOrigin(Origin, QSize(FView.width(), FView.height()), FZoom, ImageEnView1->size());
}

void TFrmAcquireImage::PaintView() {
    QImage& Bitmap = ImageEnView1->Bitmap();
    if (Bitmap.isNull()) return;
    Bitmap.fill(kViewGround);
    if (!FView.empty()) {
        QPainter Painter(&Bitmap);
        // Enlarged pixels stay sharp; reduced ones are filtered.
        Painter.setRenderHint(QPainter::SmoothPixmapTransform, FZoom <= 100);
        Painter.drawImage(QRectF(FOrigin.x(), FOrigin.y(), FView.width() * FZoom / 100.0,
                                 FView.height() * FZoom / 100.0),
                          PictureImage(FView));
    }
    ImageEnView1->Invalidate();
}

// FFrame is kept in image pixels, and this turns it into view pixels for the shape. It has to run
// after each change of zoom, origin or frame, or the shape stays behind the picture.
void TFrmAcquireImage::PlaceFrame() {
    const bool Shown = FFrameActive || FDrawing;
    DMShape1->setVisible(Shown);
    if (!Shown) return;
    const TPoint Origin{FOrigin.x(), FOrigin.y()};
    const auto View = [&](TPoint P) {
        const TPoint V = FramePointToView(P, FZoom, Origin);
        return QPoint(V.X, V.Y);
    };
    DMShape1->SetFrame(View(FFrame.TL), View(FFrame.BL), View(FFrame.TR), View(FFrame.BR), View(FFrame.C));
    DMShape1->raise();
}

// Fractions are cut toward zero: with the origin at 10 and 200 percent, view x 15 is 2.5 and
// becomes 2. The result is not limited to the picture, so points beside it give coordinates
// outside it.
TPoint TFrmAcquireImage::ViewToImage(int X, int Y) const {
    return {int(std::trunc((X - FOrigin.x()) * 100.0 / FZoom)), int(std::trunc((Y - FOrigin.y()) * 100.0 / FZoom))};
}

void TFrmAcquireImage::resizeEvent(QResizeEvent* Event) {
    QDialog::resizeEvent(Event);
    SetOrigin(FOrigin);
    PaintView();
    PlaceFrame();
}

// ---- tools and keys ----

void TFrmAcquireImage::UpdateMode(Qt::KeyboardModifiers Keys) {
    // FMode 0 works on the crop frame, 1 pans, 2 and 3 step the zoom in opposite directions. Held
    // Space overrides the checked tool button, and Alt wins over Ctrl.
    const bool Alt = Keys & Qt::AltModifier, Ctrl = Keys & Qt::ControlModifier;
    if (FSpaceDown)
        FMode = Alt ? 3 : Ctrl ? 2 : 1;
    else if (btnHand->isChecked())
        FMode = 1;
    else if (btnZoom->isChecked())
        FMode = Alt ? 3 : 2;
    else
        FMode = 0;
    ImageEnView1->setCursor(FMode == 1 ? Qt::OpenHandCursor : FMode == 0 ? Qt::ArrowCursor : Qt::CrossCursor);
}

bool TFrmAcquireImage::eventFilter(QObject* Watched, QEvent* Event) {
    // The dialog sees the keys before its controls do.
    if (Event->type() != QEvent::KeyPress && Event->type() != QEvent::KeyRelease) return false;
    auto* Target = qobject_cast<QWidget*>(Watched);
    // Keys for widgets outside this dialog's window pass through untouched, so Space keeps its
    // meaning there.
    if (!Target || (Target != this && !isAncestorOf(Target))) return false;
    auto* Key = static_cast<QKeyEvent*>(Event);
    if (Key->key() == Qt::Key_Space) {
        // Auto-repeat can send release and press pairs while the key is held, which would make the
        // tool flicker.
        if (!Key->isAutoRepeat()) FSpaceDown = Event->type() == QEvent::KeyPress;
        UpdateMode(Key->modifiers());
        // Space is swallowed, or it would also press whichever button has the focus.
        return true;
    }
    if (Key->key() == Qt::Key_Alt || Key->key() == Qt::Key_Control) UpdateMode(Key->modifiers());
    return false;
}

// ---- the mouse ----

void TFrmAcquireImage::ViewMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
    if (Button != Qt::LeftButton || FView.empty() || FScanning) return;
    switch (FMode) {
    case 1:
        // The move and release handlers test FPanning and not FMode, so letting go of Space in the
        // middle of a drag does not break off the pan.
        FPanning = true;
        FPanFrom = {X, Y};
        ImageEnView1->setCursor(Qt::ClosedHandCursor);
        return;
    case 2:
    case 3:
        SetZoom(StepZoomPercent(FZoom, FMode == 2), {X, Y});
        return;
    }
    if (FCropped) return;
    ReadSize();
    const TPoint P = ViewToImage(X, Y);
    // Handles are tested in view pixels, while the drag below starts from P in image pixels and so
    // does not depend on the zoom.
    const int Hit = FFrameActive ? DMShape1->HitTestFrame(X, Y) : 0;
    if (FFrameActive && (Hit != 0 || InsideFrame(X, Y))) {
        FDrag = TFrameDrag::ForCropFrame(FFrame, Hit, FPrintSize.Sized(), P);
        return;
    }
    // Outside the frame a new one is drawn from the press.
    FFrameBeforeDraw = FFrame;
    FDrawing = true;
    FDrawStart = P;
    FFrame = DrawnFrame(P, P, FPrintSize);
    PlaceFrame();
}

void TFrmAcquireImage::ViewMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers, int X, int Y) {
    if (!(Buttons & Qt::LeftButton)) {
        if (FMode == 0 && FFrameActive) FrameCursor(X, Y);
        return;
    }
    if (FPanning) {
        SetOrigin(FOrigin + QPoint(X, Y) - FPanFrom);
        // The start point moves along with the mouse, so each step adds only the latest distance.
        // When the origin has hit its limit, turning back moves the picture at once.
        FPanFrom = {X, Y};
        PaintView();
        PlaceFrame();
        return;
    }
    const TPoint P = ViewToImage(X, Y);
    if (FDrawing) {
        FFrame = DrawnFrame(FDrawStart, P, FPrintSize);
    } else if (!FDrag || !FDrag->MoveTo(P, FFrame)) {
        return;
    }
    ResultOutdated();
    PlaceFrame();
}

void TFrmAcquireImage::ViewMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
    if (Button != Qt::LeftButton) return;
    if (FPanning) {
        FPanning = false;
        UpdateMode(QApplication::keyboardModifiers());
        return;
    }
    if (!FDrawing && !FDrag) return;
    if (FDrawing) {
        // A click that drew nothing keeps the frame there was.
        if (FFrame.TL.X == FFrame.BR.X || FFrame.TL.Y == FFrame.BR.Y)
            FFrame = FFrameBeforeDraw;
        else
            FFrameActive = true;
    }
    // Cleared before PlaceFrame, which shows the shape while FDrawing is set: after an empty click
    // with no earlier frame the shape disappears again.
    FDrawing = false;
    FDrag.reset();
    PlaceFrame();
    FrameCursor(X, Y);
}

bool TFrmAcquireImage::InsideFrame(int X, int Y) const {
    const auto& C = DMShape1->Corners(); // top-left, bottom-left, top-right, bottom-right
    // Corners 0, 2, 3, 1 walk round the outline, also when the frame is turned. In stored order
    // the polygon would cross itself like a bow tie.
    return QPolygon({C[0], C[2], C[3], C[1]}).containsPoint({X, Y}, Qt::OddEvenFill);
}

void TFrmAcquireImage::FrameCursor(int X, int Y) {
    const int Hit = DMShape1->HitTestFrame(X, Y);
    Qt::CursorShape Shape;
    if (Hit == 0) {
        Shape = InsideFrame(X, Y) ? Qt::SizeAllCursor : Qt::ArrowCursor;
    } else if (Hit == 1) {
        Shape = Qt::PointingHandCursor;
    } else {
        // The pointer follows the handle's direction from the centre, so it suits a turned frame
        // too. DX 40 and DY -30 lie up and to the right and give the rising diagonal; DX 40 and DY
        // 30 give the falling one.
        const int DX = X - DMShape1->Centre().x(), DY = Y - DMShape1->Centre().y();
        if (std::abs(DX) <= kStraight)
            Shape = Qt::SizeVerCursor;
        else if (std::abs(DY) <= kStraight)
            Shape = Qt::SizeHorCursor;
        else
            Shape = (DX > 0) == (DY < 0) ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor;
    }
    ImageEnView1->setCursor(Shape);
}

} // namespace tessel
