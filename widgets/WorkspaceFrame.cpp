/*
 * Keeps a zoomed, scrolled view of the owner's canvas and turns pointer and key input into changes
 * to it. The zoom and offset are the shared state: a document point times zoom / 100 plus the
 * offset gives its view pixel, and the brush outlines are sized by the same zoom. Zoom changes go
 * through SetZoom, which repaints the whole view, while scrolls and pans go through ScrollViewTo,
 * which paints just the uncovered strips. Keys arrive through an application-wide event filter
 * that Shown installs and Hidden removes; the timer started and stopped there also advances a
 * running pan.
 */
#include "widgets/WorkspaceFrame.h"

#include "imaging/common.h"
#include "widgets/ProgressControls.h"
#include "widgets/ViewCanvas.h"
#include "widgets/ViewSteps.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

// The brush outline: a circle drawn over the view, letting the mouse through. Lime on a
// dark ring, seen on light and dark photos alike; dotted for a stamp's source.
class TBrushOutline : public QWidget {
public:
    TBrushOutline(QWidget* Parent, Qt::PenStyle Style) : QWidget(Parent), FStyle(Style) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter P(this);
        P.setRenderHint(QPainter::Antialiasing);
        P.setPen(QPen(QColor(0, 0, 0, 160), 3));
        // The inset of 1.5 is half the 3-pixel ring, so the stroke ends at the widget's edge and
        // is not cut off: in a 20-pixel widget the circle runs from 1.5 to 18.5.
        P.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
        P.setPen(QPen(QBrush(QColor(0, 255, 0)), 1, FStyle));
        P.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }

private:
    Qt::PenStyle FStyle;
};

} // namespace

TWorkspaceFrame::TWorkspaceFrame(QWidget* Window, TWorkspaceFrameOwner& Owner, int Margin)
    : QObject(Window), FWindow(Window), FOwner(Owner), FMargin(Margin) {
    PnImage = new QWidget(Window);
    PnImage->setObjectName("PnImage");
    Image1 = new TViewCanvas(PnImage);
    Image1->setObjectName("Image1");
    (new QVBoxLayout(PnImage))->setContentsMargins(0, 0, 0, 0);
    PnImage->layout()->addWidget(Image1);
    CirCursor = new TBrushOutline(Image1, Qt::SolidLine);
    CirCursor->setObjectName("CirCursor");
    StampOrigCursor = new TBrushOutline(Image1, Qt::DotLine);
    StampOrigCursor->setObjectName("StampOrigCursor");
    // The filter writes straight into these two members through references, so PanStep can read
    // the latest positions at any timer tick.
    Image1->installEventFilter(new TPanCursorFilter(this, FPanPressCursor, FPanCursor));
    connect(Image1, &TViewCanvas::MouseLeave, CirCursor, &QWidget::hide);
    connect(Image1, &TViewCanvas::MouseLeave, StampOrigCursor, &QWidget::hide);
    // The pan counts from the press position, not from where the drag was recognised, so the first
    // pixels of movement are not lost.
    connect(Image1, &TViewCanvas::StartDrag, this, [this] {
        if (!Image1->DragAutomatic()) return;
        FPanning = true;
        FPanStartCursor = FPanPressCursor;
        FPanStartOrigin = FOffset;
    });
    // One last step takes in the movement since the latest timer tick before the pan ends.
    connect(Image1, &TViewCanvas::EndDrag, this, [this] {
        if (!FPanning) return;
        PanStep();
        FPanning = false;
    });
    connect(Image1, &TViewCanvas::MouseDown, this,
            [this](Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
                FPointer = QPoint(X, Y);
                if (Button == Qt::RightButton && ToggleBrushOptions && !FOwner.CanvasSize().isEmpty())
                    ToggleBrushOptions(X, Y);
            });

    cmbZoom = new QComboBox(Window);
    cmbZoom->setObjectName("cmbZoom");
    cmbZoom->setEditable(true);
    // Typed zooms such as 130% must not join the list, and without a completer a typed 1 is not
    // extended to a list entry.
    cmbZoom->setInsertPolicy(QComboBox::NoInsert);
    cmbZoom->setCompleter(nullptr);
    cmbZoom->addItems({"150%", "100%", "75%", "66%", "50%", "25%", "20%"});
    // List entries already end in %, as ApplyZoomText expects; typed text goes through
    // cmbZoomExit, which adds the sign first.
    connect(cmbZoom, &QComboBox::activated, this, &TWorkspaceFrame::ApplyZoomText);
    connect(cmbZoom->lineEdit(), &QLineEdit::editingFinished, this, &TWorkspaceFrame::cmbZoomExit);

    ProgressBar1 = new QProgressBar(Window);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setTextVisible(false);
    Memo1 = new QPlainTextEdit(Window);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->hide();
    FProgressSink = std::make_unique<TProgressBarSink>(ProgressBar1);
    FLogSink = std::make_unique<TMemoLogSink>(Memo1);

    tmrUpdateUI = new QTimer(this);
    tmrUpdateUI->setObjectName("tmrUpdateUI");
    // In milliseconds, so a pan moves the view at most about 20 times a second.
    tmrUpdateUI->setInterval(50);
    connect(tmrUpdateUI, &QTimer::timeout, this, &TWorkspaceFrame::tmrUpdateUITimer);
}

int TWorkspaceFrameOwner::NextBrushSize(int Size, bool Up) const {
    return StepBrushSize(Size, Up);
}

// The progress controls are cleared only while they still point at this frame's sink. Another
// window may have set its own since, and that one must stay.
TWorkspaceFrame::~TWorkspaceFrame() {
    ListenToKeys(false);
    if (&ProgressBar() == FProgressSink.get()) SetProgressControls(nullptr, nullptr);
}

// ---- zoom and scrolling ----

QSize TWorkspaceFrame::ViewSize() const {
    return Image1->Bitmap().size();
}

// The wanted offset is the view centre less Anchor: with an 800 × 600 view and Anchor (500, 400)
// it is (-100, -100), before clamping.
void TWorkspaceFrame::SetZoom(int Zoom, QPoint Anchor) {
    // The new zoom must be stored first, since the clamp and the owner's painting depend on it.
    FZoom = std::clamp(Zoom, kMinZoom, kMaxZoom);
    const QSize View = ViewSize();
    FOffset = ClampViewOrigin(QPoint(View.width() / 2 - Anchor.x(), View.height() / 2 - Anchor.y()),
                              FOwner.CanvasSize(), FZoom, View, FMargin);
    // Called with the new zoom and offset in place but before the repaint, so what the owner
    // updates here is ready when PaintViewRect runs.
    FOwner.ViewZoomed();
    RepaintAll();
    cmbZoom->setEditText(QString("%1%").arg(FZoom));
    FOwner.ViewScrolled();
}

// In an 800-pixel-wide view with offset -100, the centre lies 500 pixels into the canvas at 100 %.
// At 200 % that becomes 1000, and SetZoom then wants offset 400 - 1000 = -600.
void TWorkspaceFrame::SetZoomKeepingCentre(int Zoom) {
    const QSize View = ViewSize();
    // Clamped before the ratio is taken; otherwise the anchor would be scaled for a zoom that
    // SetZoom does not use.
    const int NewZoom = std::clamp(Zoom, kMinZoom, kMaxZoom);
    // The document point under the view centre, zoomed anew.
    const double X = (View.width() / 2 - FOffset.x()) * double(NewZoom) / FZoom;
    const double Y = (View.height() / 2 - FOffset.y()) * double(NewZoom) / FZoom;
    SetZoom(NewZoom, QPoint(int(std::nearbyint(X)), int(std::nearbyint(Y))));
}

// The anchor (0, 0) needs no thought here: an axis on which the canvas is narrower than the view
// is centred by the clamp in SetZoom.
void TWorkspaceFrame::FitZoom() {
    SetZoom(FitZoomPercent(FOwner.CanvasSize(), PnImage->size()), QPoint(0, 0));
}

void TWorkspaceFrame::ScrollViewTo(QPoint Wanted) {
    const QPoint Clamped = ClampViewOrigin(Wanted, FOwner.CanvasSize(), FZoom, ViewSize(), FMargin);
    // MoveViewOrigin updates FOffset before the loop starts, so the owner paints each strip for
    // the new offset. An unmoved view gives empty strips, which are skipped.
    for (const QRect& Strip : MoveViewOrigin(Image1->Bitmap(), FOffset, Clamped))
        if (!Strip.isEmpty()) FOwner.PaintViewRect(Strip);
    // The shift moved the old pixels too, so the whole view has to be shown again, not just the
    // strips.
    Image1->Invalidate();
    FOwner.ViewScrolled();
}

// The last character is dropped as the percent sign, so the text must end in one: a bare 75 would
// be read as 7. Empty or fractional text fails the conversion and brings the current zoom back.
void TWorkspaceFrame::ApplyZoomText() {
    QString T = cmbZoom->currentText().trimmed();
    T.chop(1);
    bool Number = false;
    const int Typed = T.trimmed().toInt(&Number);
    if (!Number) {
        cmbZoom->setEditText(QString("%1%").arg(FZoom));
        return;
    }
    const int NewZoom = std::clamp(Typed, kMinZoom, kMaxZoom);
    cmbZoom->setEditText(QString("%1%").arg(NewZoom));
    // An unchanged zoom skips the full repaint, which matters because leaving the box runs this
    // even when nothing was typed.
    if (NewZoom != FZoom) SetZoomKeepingCentre(NewZoom);
}

void TWorkspaceFrame::cmbZoomExit() {
    QString T = cmbZoom->currentText().trimmed();
    if (!T.endsWith('%')) T += '%';
    cmbZoom->setEditText(T);
    ApplyZoomText();
}

void TWorkspaceFrame::RepaintAll() {
    Repaint(QRect(QPoint(0, 0), ViewSize()));
}

void TWorkspaceFrame::Repaint(const QRect& R) {
    if (Image1->Bitmap().isNull() || FOwner.CanvasSize().isEmpty()) return;
    FOwner.PaintViewRect(R);
    Image1->Invalidate(R);
}

// Inverse of ViewPoint, cut toward zero. At 200 % with offset 100, view pixel 105 gives 2.5 and so
// 2, while 99 gives -0.5 and so 0.
QPoint TWorkspaceFrame::DocumentPoint(QPoint View) const {
    return QPoint(int(std::trunc((View.x() - FOffset.x()) * 100.0 / FZoom)),
                  int(std::trunc((View.y() - FOffset.y()) * 100.0 / FZoom)));
}

QPoint TWorkspaceFrame::ViewPoint(QPoint Document) const {
    return QPoint(int(std::nearbyint(Document.x() * FZoom / 100.0 + FOffset.x())),
                  int(std::nearbyint(Document.y() * FZoom / 100.0 + FOffset.y())));
}

// ---- hand tool ----

void TWorkspaceFrame::SetPanTool(bool On) {
    Image1->SetDragAutomatic(On);
    if (!On) FPanning = false;
}

// Each step is worked out from the start of the drag, not from the previous step, so rounding or a
// stop at the limit adds up to nothing. A start offset of -100 and a pointer moved from 300 to 340
// give -60.
void TWorkspaceFrame::PanStep() {
    const QPoint Wanted = FPanStartOrigin + (FPanCursor - FPanStartCursor);
    if (Wanted != FOffset) ScrollViewTo(Wanted);
}

// ---- brush outline ----

void TWorkspaceFrame::PlaceBrushOutline(double Diameter) {
    // A negative diameter hides the outline but leaves the view's mouse pointer as it was.
    if (Diameter < 0) {
        CirCursor->hide();
        return;
    }
    // A brush of 20 document pixels is 10 view pixels at 50 %, so its circle shows; at 40 % it is
    // 8 and the cross pointer takes over.
    const int S = std::max(1, int(std::nearbyint(Diameter * FZoom / 100)));
    Image1->setCursor(S > 8 ? Qt::BlankCursor : Qt::CrossCursor);
    CirCursor->setGeometry(FPointer.x() - S / 2, FPointer.y() - S / 2, S, S);
    CirCursor->setVisible(S > 8 && Image1->rect().contains(FPointer));
}

void TWorkspaceFrame::HideBrushOutline() {
    CirCursor->hide();
    StampOrigCursor->hide();
}

void TWorkspaceFrame::PlaceStampSourceOutline(double Diameter, QPoint Offset) {
    const int S = std::max(1, int(std::nearbyint(Diameter * FZoom / 100)));
    const QPoint At = FPointer - QPoint(int(std::nearbyint(Offset.x() * FZoom / 100)),
                                        int(std::nearbyint(Offset.y() * FZoom / 100)));
    StampOrigCursor->setGeometry(At.x() - S / 2, At.y() - S / 2, S, S);
    StampOrigCursor->setVisible(S > 8);
}

void TWorkspaceFrame::HideStampSourceOutline() {
    StampOrigCursor->hide();
}

// ---- timers and showing ----

void TWorkspaceFrame::tmrUpdateUITimer() {
    // While another window is active a pan pauses and the outlines stay as they are.
    if (!FWindow->isActiveWindow()) return;
    if (FPanning) PanStep();
    // Asks for the real pointer position, so the outlines also go when no MouseLeave came.
    if (!PnImage->rect().contains(PnImage->mapFromGlobal(QCursor::pos()))) HideBrushOutline();
}

void TWorkspaceFrame::Shown() {
    SetProgressControls(FProgressSink.get(), FLogSink.get());
    tmrUpdateUI->start();
    FPanning = false;
    // Keys pressed or released while the frame was not listening are unknown, so the flags start
    // from none held.
    ClearHeldKeys();
    ListenToKeys(true);
}

void TWorkspaceFrame::Hidden() {
    if (CloseBrushOptions) CloseBrushOptions();
    tmrUpdateUI->stop();
    ListenToKeys(false);
    HideBrushOutline();
}

// ---- keys ----

void TWorkspaceFrame::ClearHeldKeys() {
    FSpace = FAlt = FCtrl = FShift = false;
}

void TWorkspaceFrame::ListenToKeys(bool On) {
    // Repeated calls change nothing, so Hidden and the destructor can both switch listening off.
    if (On == FListening) return;
    FListening = On;
    if (On)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

// Sitting on the application, this sees keys before their receiver does. Returning true keeps a
// key from the focused widget; keys pass untouched while another modal window is on top.
bool TWorkspaceFrame::eventFilter(QObject* Watched, QEvent* Event) {
    const QEvent::Type Type = Event->type();
    if ((Type != QEvent::KeyPress && Type != QEvent::KeyRelease) ||
        QApplication::activeModalWidget() != FWindow)
        return QObject::eventFilter(Watched, Event);
    auto* Key = static_cast<QKeyEvent*>(Event);
    bool Handled;
    if (Type == QEvent::KeyPress) {
        const bool InZoomBox = Watched == cmbZoom || Watched == cmbZoom->lineEdit();
        Handled = KeyDown(Key->key(), Key->modifiers(), InZoomBox);
    } else {
        Handled = KeyUp(Key->key());
    }
    if (Handled) FOwner.HeldKeysChanged();
    return Handled;
}

bool TWorkspaceFrame::KeyDown(int Key, Qt::KeyboardModifiers Modifiers, bool InZoomBox) {
    switch (Key) {
    case Qt::Key_Space:
        if (InZoomBox) return false;
        FSpace = true;
        return true;
    case Qt::Key_Alt:
        FAlt = true;
        return true;
    case Qt::Key_Control:
        FCtrl = true;
        return true;
    case Qt::Key_Shift:
        FShift = true;
        return true;
    case Qt::Key_BracketLeft:
    case Qt::Key_BracketRight:
        // Without a brush tool the bracket is not consumed and goes on to the focused widget.
        if (!FOwner.BrushToolCurrent()) return false;
        FOwner.SetBrushSize(FOwner.NextBrushSize(FOwner.BrushSize(), Key == Qt::Key_BracketRight));
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Minus:
        // The event's own modifiers are asked too, since Ctrl may have gone down before the frame
        // began listening or before ClearHeldKeys.
        if (!FCtrl && !(Modifiers & Qt::ControlModifier)) return false;
        SetZoomKeepingCentre(StepZoomPercent(FZoom, Key != Qt::Key_Minus));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (InZoomBox) {
            cmbZoomExit();
            // Losing focus may run cmbZoomExit again, which then finds the zoom already applied.
            FWindow->setFocus();
        } else {
            FOwner.EnterPressed();
        }
        return true;
    default:
        return FOwner.WorkspaceKeyDown(Key, Modifiers);
    }
}

// Only the four held keys are consumed on release; releases of all others go on to their receiver.
bool TWorkspaceFrame::KeyUp(int Key) {
    switch (Key) {
    case Qt::Key_Space:
        FSpace = false;
        return true;
    case Qt::Key_Alt:
        FAlt = false;
        return true;
    case Qt::Key_Control:
        FCtrl = false;
        return true;
    case Qt::Key_Shift:
        FShift = false;
        return true;
    default:
        return false;
    }
}

} // namespace tessel
