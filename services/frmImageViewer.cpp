/*
 * Loads one file of FList at a time into FDocument, paints it into the left view and renders its
 * retouched form into the right one. Showing the dialog starts tmrOneshot, whose tick calls
 * LoadAndProcess; that ends in SetZoom, which paints both views. Zooming, dragging and changed
 * settings then work on the same document, with FZoom and FOffset shared by both views. FReady is
 * true only while a loaded document exists, and the painting methods return at once without it.
 * FCurrent is a working copy: the controls change it and not the list.
 */
#include "services/frmImageViewer.h"

#include "engine/op_retouch.h"
#include "engine/retouch_maps.h"
#include "services/BatchRetouchControls.h"
#include "services/BatchRun.h"
#include "widgets/ProgramIcons.h"
#include "widgets/ViewCanvas.h"
#include "widgets/ViewSteps.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessel {

namespace {

// QRect's right() and bottom() name the last pixel inside, while the painting takes the edge after
// it. A 200 by 100 bitmap at the origin has right 199 and bottom 99 and gives {0, 0, 200, 100}.
TRect rectOf(const QRect& R) {
    return {R.left(), R.top(), R.right() + 1, R.bottom() + 1};
}

// Ties the wait cursor to a scope, so that an early return restores it too. Qt stacks override
// cursors, so the one RenderAfter sets inside LoadAndProcess undoes itself alone.
class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TImageViewDlg::TImageViewDlg(QWidget* Parent) : QDialog(Parent) {
    setObjectName("ImageViewDlg");
    setModal(true);
    Texts = [](std::string_view Key) { return ReadLangText(Key); };
    FList.reserve(100);
    ImOriginal = new TViewCanvas(this);
    ImOriginal->setObjectName("ImOriginal");
    ImPreview = new TViewCanvas(this);
    ImPreview->setObjectName("ImPreview");
    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    Label3 = new QLabel(this);
    Label3->setObjectName("Label3");
    btnZoomin = new QToolButton(this);
    btnZoomin->setObjectName("btnZoomin");
    btnZoomin->setIcon(ProgramIcon("zoom-in"));
    btnzoomOut = new QToolButton(this);
    btnzoomOut->setObjectName("btnzoomOut");
    btnzoomOut->setIcon(ProgramIcon("zoom-out"));
    cmbZoom = new QComboBox(this);
    cmbZoom->setObjectName("cmbZoom");
    cmbZoom->setEditable(true);
    // A typed percentage is applied but not added to the list.
    cmbZoom->setInsertPolicy(QComboBox::NoInsert);
    cmbZoom->addItems({"150%", "100%", "75%", "66%", "50%", "25%", "20%"});
    cmbZoom->setCurrentText("100%");
    btnPrevious = new QPushButton(this);
    btnPrevious->setObjectName("btnPrevious");
    btnNext = new QPushButton(this);
    btnNext->setObjectName("btnNext");
    pnRetouch = new TBatchRetouchControls(this, "chkUseHighcontrast");
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    BitBtn1 = new QPushButton(this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton(this);
    BitBtn2->setObjectName("BitBtn2");
    tmrOneshot = new QTimer(this);
    tmrOneshot->setObjectName("tmrOneshot");
    // Fires once per showing. The short wait lets the window appear before the long load blocks
    // the event loop.
    tmrOneshot->setSingleShot(true);
    tmrOneshot->setInterval(100);
    tmrUpdateImage = new QTimer(this);
    tmrUpdateImage->setObjectName("tmrUpdateImage");
    // Limits repainting in a drag to one scroll per 50 ms, however many mouse moves arrive.
    tmrUpdateImage->setInterval(50);

    auto* Views = new QGridLayout;
    Views->addWidget(Label2, 0, 0);
    Views->addWidget(Label3, 0, 1);
    Views->addWidget(ImOriginal, 1, 0);
    Views->addWidget(ImPreview, 1, 1);
    Views->setRowStretch(1, 1);
    auto* Tools = new QHBoxLayout;
    for (QWidget* W : std::initializer_list<QWidget*>{btnzoomOut, cmbZoom, btnZoomin})
        Tools->addWidget(W);
    Tools->addStretch();
    Tools->addWidget(btnPrevious);
    Tools->addWidget(btnNext);
    auto* Left = new QVBoxLayout;
    Left->addLayout(Tools);
    Left->addLayout(Views, 1);
    Left->addWidget(ProgressBar1);
    auto* Right = new QVBoxLayout;
    Right->addWidget(pnRetouch);
    Right->addStretch();
    auto* Buttons = new QHBoxLayout;
    Buttons->addWidget(BitBtn1);
    Buttons->addWidget(BitBtn2);
    Right->addLayout(Buttons);
    auto* Whole = new QHBoxLayout(this);
    Whole->addLayout(Left, 1);
    Whole->addLayout(Right);

    for (TViewCanvas* View : {ImOriginal, ImPreview}) {
        View->SetDragAutomatic(true);
        View->setMinimumSize(200, 200);
        // The filter is handed the two drag points that StartDrag, the timer and EndDrag work
        // from; this class itself writes FDragCursor only at the start of a drag.
        View->installEventFilter(new TPanCursorFilter(View, FDragPress, FDragCursor));
        connect(View, &TViewCanvas::StartDrag, this, &TImageViewDlg::StartDrag);
        connect(View, &TViewCanvas::EndDrag, this, &TImageViewDlg::EndDrag);
    }
    // The old offset may lie outside the range of the new size, so ScrollTo clamps it first; only
    // then is the whole view painted and the retouch rendered for it. One view's signal is enough,
    // as the code takes its size from ImOriginal.
    connect(ImOriginal, &TViewCanvas::Resized, this, [this] {
        if (FReady) ScrollTo(FOffset), PaintBefore(), RenderAfter();
    });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnNext, &QPushButton::clicked, this, &TImageViewDlg::btnNextClick);
    connect(btnPrevious, &QPushButton::clicked, this, &TImageViewDlg::btnPreviousClick);
    connect(btnZoomin, &QToolButton::clicked, this, &TImageViewDlg::btnZoominClick);
    connect(btnzoomOut, &QToolButton::clicked, this, &TImageViewDlg::btnzoomOutClick);
    connect(cmbZoom, &QComboBox::activated, this, &TImageViewDlg::cmbZoomExit);
    connect(cmbZoom->lineEdit(), &QLineEdit::editingFinished, this, &TImageViewDlg::cmbZoomExit);
    cmbZoom->lineEdit()->installEventFilter(this);
    connect(pnRetouch, &TBatchRetouchControls::Changed, this, &TImageViewDlg::ReadControls);
    connect(tmrOneshot, &QTimer::timeout, this, &TImageViewDlg::LoadAndProcess);
    connect(tmrUpdateImage, &QTimer::timeout, this, &TImageViewDlg::tmrUpdateImageTimer);
    // Runs for the dialog's whole life; its handler returns at once when nothing is dragged.
    tmrUpdateImage->start();
}

TImageViewDlg::~TImageViewDlg() {
    FreeDocument();
}

void TImageViewDlg::AddParams(const TGeneralParam& Params) {
    FList.push_back(Params);
}

int TImageViewDlg::FaceWidth() const {
    return FDocument ? FDocument->FFWidth : 0;
}

void TImageViewDlg::ApplyLanguage() {
    auto Text = [this](std::string_view Key) { return QString::fromStdString(Texts(Key)); };
    FTitlePrefix = Text("frmImageViewer_text");
    setWindowTitle(FTitlePrefix);
    Label2->setText(Text("before_text"));
    Label3->setText(Text("after_text"));
    btnPrevious->setText(Text("Previous_text"));
    btnNext->setText(Text("Next_text"));
    btnZoomin->setToolTip(Text("Zoom_In_hint"));
    btnzoomOut->setToolTip(Text("Zoom_Out_hint"));
    pnRetouch->ApplyLanguage(Texts);
    BitBtn1->setText(Text("OK_text"));
    BitBtn2->setText(Text("Cancel_text"));
}

// Starts from the first file at 100 % and leaves the loading to the timer, so AddParams must have
// been called before. The margins are a twentieth of the free screen area: 1920 by 1080 gives 96
// and 54 on either side, a window of 1728 by 972.
void TImageViewDlg::showEvent(QShowEvent* Event) {
    ApplyLanguage();
    if (QScreen* Screen = screen()) {
        const QRect Area = Screen->availableGeometry();
        setGeometry(Area.adjusted(Area.width() / 20, Area.height() / 20, -Area.width() / 20, -Area.height() / 20));
    }
    FReady = false;
    FZoom = 100;
    FOffset = {};
    FIndex = 0;
    if (!FList.empty()) FCurrent = FList.front();
    tmrOneshot->start();
    ShowParams();
    QDialog::showEvent(Event);
}

// Accepting and rejecting both end here. The pending load is stopped, as it would otherwise run
// for a closed window, and the list is emptied, so a further showing needs its files added again.
// FCurrent is kept, which lets CurrentParams be read after the dialog has closed.
void TImageViewDlg::done(int Result) {
    tmrOneshot->stop();
    FreeDocument();
    FList.clear();
    FIndex = 0;
    QDialog::done(Result);
}

QSize TImageViewDlg::ViewSize() const {
    return ImOriginal->Bitmap().size();
}

// ---- processing the file ----

void TImageViewDlg::LoadAndProcess() {
    const TBusyCursor Busy;
    FreeDocument();
    ProgressBar1->setRange(0, 5);
    ProgressBar1->setValue(0);
    setWindowTitle(FTitlePrefix + " - " + QString::fromStdString(FCurrent.FileName));
    std::optional<ImageBuffer> Picture = LoadBatchPicture(FCurrent.FileName);
    // With no picture there is no document and FReady stays false, so zooming, dragging and
    // changed settings leave these blank, framed views alone. Stepping to another file still
    // works.
    if (!Picture) {
        for (TViewCanvas* View : {ImOriginal, ImPreview}) {
            View->Bitmap().fill(Qt::white);
            // drawRect puts its right and bottom lines one pixel beyond the rectangle's size;
            // without the -1 they would fall outside the bitmap.
            QPainter(&View->Bitmap()).drawRect(View->Bitmap().rect().adjusted(0, 0, -1, -1));
            View->Invalidate();
        }
        ProgressBar1->setValue(5);
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(Texts("frmImageViewer_LoadError")));
        return;
    }
    const auto Step = [this] {
        ProgressBar1->setValue(std::min(ProgressBar1->value() + 1, ProgressBar1->maximum()));
        // Lets the bar and window repaint during the load. User input is held back, so no click
        // can start another load inside this one, and resize or timer events find FReady still
        // false.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    Step();
    TurnBatchPicture(*Picture, FCurrent.Angle);
    // The viewer's automatic colour limits the cast as the file says and never clips by quantity.
    TAutoColorSettings Colour = AutoColor;
    Colour.QuantityClip = false;
    Colour.Limited = FCurrent.LimitAutoColor;
    FDocument = AdjustedBatchDocument(*Picture, FCurrent, Colour, [] {}, [] { return false; });
    // The document is all that is used from here on, so the decoded picture's memory is given back
    // before the face search.
    Picture.reset();
    Step();
    FDocument->AutoSelectFaces();
    Step();
    // Has to come before SetZoom, which does nothing while this is false.
    FReady = true;
    // The face in the middle of the view, the whole face in sight.
    const int W = ViewSize().width(), F = FDocument->FFWidth;
    const TPoint Face = F > 0 ? FDocument->FFacePos : TPoint{FDocument->GetWidth() / 2, FDocument->GetHeight() / 2};
    // A face wider than the view is scaled to nine tenths of it. In a view 800 wide, a face of
    // 1200 gives 800 * 90 / 1200 = 60 %, so it spans 720; a face of 400 stays at 100 %. SetZoom
    // takes its centre in zoomed pixels: at 60 % an image X of 2000 becomes 1200.
    const int Z = F > W ? W * 90 / F : 100;
    SetZoom(std::max(Z, kMinZoom), int(int64_t(Z) * Face.X / 100), int(int64_t(Z) * Face.Y / 100));
    ProgressBar1->setValue(5);
}

void TImageViewDlg::FreeDocument() {
    if (!FDocument) return;
    // Cleared together with the document, so that the flag does not outlive it. Calling this with
    // nothing loaded is harmless, which lets Step, LoadAndProcess, done and the destructor all
    // call it.
    FReady = false;
    FDocument->FreeBackup();
    FDocument->FreeEyebrowLayers();
    FDocument.reset();
}

// ---- painting ----

void TImageViewDlg::PaintBefore() {
    // Paints the whole left view at the current zoom and offset and puts the same picture in the
    // right one. RenderAfter builds on this bitmap, so it has to run afterwards.
    if (!FReady) return;
    FDocument->SetCheckerZoom(FZoom);
    FDocument->PaintView(ImOriginal->Bitmap(), nullptr, FZoom, TPoint{FOffset.x(), FOffset.y()},
                         rectOf(ImOriginal->Bitmap().rect()), false, true, -1, true);
    ImOriginal->Invalidate();
    ImPreview->Bitmap() = ImOriginal->Bitmap().copy();
    ImPreview->Invalidate();
}

// Starts again from the unretouched view, so changed settings do not pile up on the last result.
// With no parameters or no selected face, the right view stays equal to the left one.
void TImageViewDlg::RenderAfter() {
    if (!FReady) return;
    const std::optional<TRetouchParams> Params = ComputeRetouchParams(FCurrent, FDocument->FFWidth);
    TRect Faces;
    FDocument->GetSelectionBounds(Faces);
    ImPreview->Bitmap() = ImOriginal->Bitmap().copy();
    if (Params && !RectIsEmpty(Faces)) {
        const TBusyCursor Busy;
        // Only the visible part is retouched, at the view's scale.
        FDocument->FreeBackup();
        // The region must exist before the backup is begun and the retouch applied, since both
        // work on it. The retouch gets the same scale as a fraction, 0.5 at 50 %, to fit its sizes
        // to the reduced pixels.
        FDocument->CreateRegion(FZoom, TPoint{FOffset.x(), FOffset.y()}, rectOf(ImPreview->Bitmap().rect()));
        FDocument->BeginBackup(osPreview);
        Apply(*FDocument, *Params, TApplyMode::PreviewAt(FZoom / 100.0));
        // The region is already at the view's scale, hence 100 here. It begins where the image
        // becomes visible: at the view's corner when the image is scrolled past it, otherwise at
        // the image's own corner. An offset of (-350, 40) thus paints it at (0, 40).
        if (FDocument->FRegion)
            FDocument->PaintView(ImPreview->Bitmap(), nullptr, 100,
                                 TPoint{std::max(0, FOffset.x()), std::max(0, FOffset.y())},
                                 rectOf(ImPreview->Bitmap().rect()), false, true, osPreview, true);
        FDocument->FreeBackup();
        FDocument->FreeRegion();
    }
    ImPreview->Invalidate();
}

// Moves the pixels already painted and paints just the strips this uncovers, which keeps dragging
// quick. The retouch is left out here; a caller that has finished moving calls RenderAfter.
void TImageViewDlg::ScrollTo(QPoint Offset) {
    if (!FReady) return;
    const QSize Content(FDocument->GetWidth(), FDocument->GetHeight());
    const QPoint Wanted = ClampViewOrigin(Offset, Content, FZoom, ViewSize());
    // FOffset is the old origin going in and the new one once the strips are returned, so the
    // painting below already uses the new place.
    for (const QRect& Strip : MoveViewOrigin(ImOriginal->Bitmap(), FOffset, Wanted))
        if (!Strip.isEmpty())
            FDocument->PaintView(ImOriginal->Bitmap(), nullptr, FZoom, TPoint{FOffset.x(), FOffset.y()},
                                 rectOf(Strip), false, true, -1, true);
    ImOriginal->Invalidate();
    // "After" shows "Before" until it is rendered again.
    ImPreview->Bitmap() = ImOriginal->Bitmap().copy();
    ImPreview->Invalidate();
}

// CX and CY are the point, in pixels of the zoomed image, to put at the view's centre. In a view
// 800 wide, a CX of 1200 gives an offset of 400 - 1200 = -800. Clamping then moves the offset
// where the image would leave its range, so near an edge the point may end up off centre.
void TImageViewDlg::SetZoom(int Zoom, int CX, int CY) {
    if (!FReady) return;
    FZoom = std::clamp(Zoom, kMinZoom, kMaxZoom);
    const QSize View = ViewSize();
    FOffset = ClampViewOrigin({View.width() / 2 - CX, View.height() / 2 - CY},
                              {FDocument->GetWidth(), FDocument->GetHeight()}, FZoom, View);
    PaintBefore();
    RenderAfter();
    cmbZoom->setCurrentText(QString::number(FZoom) + "%");
}

// The view's centre minus the offset is the centre in pixels at the old zoom; N / FZoom converts
// it to the new one. With a view 800 wide, an offset of -800 and 60 %, the centre is 1200, and at
// 120 % it becomes 2400. The product is taken in 64 bits so that large images do not overflow it.
void TImageViewDlg::ZoomKeepingCentre(int N) {
    const QSize View = ViewSize();
    const int CX = int(int64_t(N) * (View.width() / 2 - FOffset.x()) / FZoom);
    const int CY = int(int64_t(N) * (View.height() / 2 - FOffset.y()) / FZoom);
    SetZoom(N, CX, CY);
}

void TImageViewDlg::btnZoominClick() {
    ZoomKeepingCentre(StepZoomPercent(FZoom, true));
}

void TImageViewDlg::btnzoomOutClick() {
    ZoomKeepingCentre(StepZoomPercent(FZoom, false));
}

// Takes "75" and "75%" alike and pulls numbers into the zoom range. Text that is no whole number,
// an empty box included, puts the current zoom back.
void TImageViewDlg::cmbZoomExit() {
    QString Text = cmbZoom->currentText().trimmed();
    if (!Text.endsWith('%')) Text += '%';
    bool Ok = false;
    const int N = Text.chopped(1).toInt(&Ok);
    if (!Ok) {
        cmbZoom->setCurrentText(QString::number(FZoom) + "%");
        return;
    }
    const int Zoom = std::clamp(N, kMinZoom, kMaxZoom);
    cmbZoom->setCurrentText(QString::number(Zoom) + "%");
    // One choice can arrive twice, from the list and again when the box loses focus; the second
    // finds the zoom unchanged and renders nothing.
    if (Zoom != FZoom) ZoomKeepingCentre(Zoom);
}

void TImageViewDlg::keyPressEvent(QKeyEvent* Event) {
    // Typing in the zoom box is not a zoom key.
    if (!cmbZoom->hasFocus()) {
        const bool Keypad = Event->modifiers() & Qt::KeypadModifier;
        // The equals key stands for plus without Shift. Minus needs no keypad test, as both minus
        // keys give the same code.
        if (Event->key() == Qt::Key_Equal || (Keypad && Event->key() == Qt::Key_Plus)) return btnZoominClick();
        if (Event->key() == Qt::Key_Minus) return btnzoomOutClick();
    }
    QDialog::keyPressEvent(Event);
}

bool TImageViewDlg::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == cmbZoom->lineEdit() && Event->type() == QEvent::KeyPress) {
        const int Key = static_cast<QKeyEvent*>(Event)->key();
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            cmbZoomExit();
            // The key stops here. Passed on, Enter could also reach the dialog and press its
            // default button.
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// ---- dragging ----

void TImageViewDlg::StartDrag() {
    if (!FReady) return;
    FDragging = true;
    // A timer tick may come before the first mouse move; with both points equal it finds no
    // distance and the view does not jump.
    FDragCursor = FDragPress;
    FDragOffset = FOffset;
}

void TImageViewDlg::tmrUpdateImageTimer() {
    if (!FDragging) return;
    // Measured from the start of the drag and not from the last tick, so clamping at an edge adds
    // up no error: the image follows the mouse again once it comes back.
    const QPoint Wanted = FDragOffset + (FDragCursor - FDragPress);
    if (Wanted != FOffset) ScrollTo(Wanted);
}

// The mouse may have moved since the last tick, so the final place is applied here. The retouch is
// then rendered once, having been left out during the drag for speed.
void TImageViewDlg::EndDrag() {
    if (!FDragging) return;
    FDragging = false;
    const QPoint Wanted = FDragOffset + (FDragCursor - FDragPress);
    if (Wanted != FOffset) ScrollTo(Wanted);
    RenderAfter();
}

// ---- the retouch settings and the files ----

void TImageViewDlg::ReadControls() {
    // The settings go into FCurrent alone. Stepping to another file and back takes the list's
    // values again.
    pnRetouch->Read(FCurrent);
    RenderAfter();
}

void TImageViewDlg::ShowParams() {
    pnRetouch->Show(FCurrent);
}

void TImageViewDlg::Step(int Direction) {
    if (FList.empty()) return;
    btnNext->setEnabled(false);
    btnPrevious->setEnabled(false);
    const int Count = int(FList.size());
    // The remainder of a negative number is negative in C++, so Count is added and the remainder
    // taken again. With three files, going back from index 0 gives (-1 + 3) % 3 = 2, and going on
    // from 2 gives 0.
    FIndex = size_t(((int(FIndex) + Direction) % Count + Count) % Count);
    // Must be set before the load, which takes the file name, angle and adjustments from it.
    FCurrent = FList[FIndex];
    FreeDocument();
    LoadAndProcess();
    ShowParams();
    btnNext->setEnabled(true);
    btnPrevious->setEnabled(true);
}

void TImageViewDlg::btnNextClick() {
    Step(1);
}

void TImageViewDlg::btnPreviousClick() {
    Step(-1);
}

} // namespace tessel
