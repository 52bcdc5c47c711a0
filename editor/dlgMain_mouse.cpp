// The working view's mouse: a press starts the current tool's stroke with its history step
// prepared, moves dab it at its spacing, the release records the stroke as one step.
#include "editor/CanvasOverlays.h"
#include "editor/WindowToolContext.h"
#include "editor/dlgMain.h"
#include "editor/tools/ToolRegistry.h"
#include "engine/core.h"
#include "widgets/myshape.h"

#include <QApplication>
#include <QFrame>
#include <QTimer>

#include <algorithm>

namespace tessel {

void TForm1::BuildMouse() {
    CirCursor = new TOutlineShape(Image1, false);
    CirCursor->setObjectName("CirCursor");
    StampOrigCursor = new TOutlineShape(Image1, true);
    StampOrigCursor->setObjectName("StampOrigCursor");
    RzLine1 = new TGuideLine(Image1);
    RzLine1->setObjectName("RzLine1");
    RzBorder1 = new QFrame(Image1);
    RzBorder1->setObjectName("RzBorder1");
    RzBorder1->setAttribute(Qt::WA_TransparentForMouseEvents);
    RzBorder1->setStyleSheet("QFrame#RzBorder1 { border: 1px solid red; background: transparent; }");
    RzBorder1->hide();
    BuildTransform();
    connect(Image1, &TViewCanvas::MouseDown, this, &TForm1::Image1MouseDown);
    connect(Image1, &TViewCanvas::MouseMove, this, &TForm1::Image1MouseMove);
    connect(Image1, &TViewCanvas::MouseUp, this, &TForm1::Image1MouseUp);
    // The brush outline stands for the pointer: it shows only once the pointer has been seen
    // over the view, never at a place the pointer never was.
    connect(Image1, &TViewCanvas::MouseLeave, this, [this] {
        FPointerOverView = false;
        CirCursor->hide();
    });
    // A pan started by the press ends without a release of its own.
    connect(Image1, &TViewCanvas::EndDrag, this, [this] {
        FStrokeActive = false;
        if (FToolChangePending) UpdateCurrentTool();
    });
}

QPoint TForm1::ViewToDocument(int X, int Y) const {
    const int Zoom = std::max(FZoom, 1);
    return QPoint(static_cast<int>((int64_t(X) - FViewOffset.x()) * 100 / Zoom),
                  static_cast<int>((int64_t(Y) - FViewOffset.y()) * 100 / Zoom));
}

namespace {

// Modifier keys that went down while another window had the focus (a message box, say)
// never reached the key hook: the press that carries them tells.
void TakeHeldModifiers(TForm1& Form, Qt::KeyboardModifiers Shift) {
    bool Changed = false;
    for (auto [Modifier, Flag] :
         {std::pair{Qt::AltModifier, &TForm1::FAltDown}, std::pair{Qt::ControlModifier, &TForm1::FCtrlDown},
          std::pair{Qt::ShiftModifier, &TForm1::FShiftDown}}) {
        if (!Shift.testFlag(Modifier) || Form.*Flag) continue;
        Form.*Flag = true;
        Changed = true;
    }
    if (Changed) Form.UpdateCurrentTool();
}

} // namespace

void TForm1::ShowWorkingLayers() {
    if (FDocument->FDisplayKind != osOrig) return;
    FDocument->FDisplayKind = FSelectMode ? osOutputMarked : osOutput;
    RedrawView(false);
}

bool TForm1::BeginStroke(int Kind) {
    // A dialog or an earlier stroke still holds a step open: this press changes nothing.
    if (FDocument->IsHistoryPrepared()) return false;
    // A painting brush's stroke snapshots only the areas its dabs touch.
    const TTool* Tool = CurrentTool();
    FDocument->PrepareHistoryEvent(Kind, Tool && (Tool->Traits() & kPaintsByDabs)
                                             ? TMyFilter::TSnapshotMode::OnTouch
                                             : TMyFilter::TSnapshotMode::Whole);
    FStrokeKind = Kind;
    ShowWorkingLayers();
    return true;
}

void TForm1::RecordStroke() {
    // Only a stroke whose press prepared the step is recorded, and only when it changed
    // something: a stroke over nothing to act on leaves no step.
    if (FStrokeKind < 0 || !FDocument->IsHistoryPrepared()) return;
    if (!FDocument->PreparedStepChanges()) {
        DropStroke();
        return;
    }
    const int Kind = FStrokeKind;
    FStrokeKind = -1;
    const TTool* Tool = CurrentTool();
    RecordHistoryStep(Kind, Tool ? Tool->HistoryCaption(*FToolContext) : std::string());
}

void TForm1::DropStroke() {
    if (FStrokeKind >= 0) FDocument->CancelHistoryEvent(FStrokeKind);
    FStrokeKind = -1;
}

void TForm1::Image1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
    if (Button == Qt::RightButton) {
        // With the curves placed the right button only uncovers the photo while it is held;
        // without them it leaves eyebrow adding (and the face-width line).
        if (FEyebrowAdding && FEyebrowCurvesShown)
            QvShape1->hide();
        else
            EndEyebrowAdding(false, false);
        const TTool* Tool = CurrentTool();
        if (!(QApplication::mouseButtons() & Qt::LeftButton) && Tool &&
            (Tool->Traits() & kRefreshOnRightClick))
            UpdateCurrentTool();
        ToggleBrushOptions(X, Y);
        return;
    }
    if (Button != Qt::LeftButton || FStrokeActive || !FDocument) return;
    CloseBrushOptions();
    TakeHeldModifiers(*this, Shift);
    FStrokeActive = true;
    const QPoint P = ViewToDocument(X, Y);
    if (TTool* Tool = CurrentTool())
        Tool->Press(*FToolContext, {P, QPoint(X, Y)});
    else
        ApplyToolAt(FCurrentTool, P.x(), P.y());
}

void TForm1::Image1MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers, int X, int Y) {
    FPointerPos = QPoint(X, Y);
    FPointerOverView = true;
    if (!FDocument) return;
    const bool Held = Buttons & Qt::LeftButton;
    if (!Held) tmrrepeatCommand->stop();
    // Dabs only belong to a stroke this view started.
    const bool Painting = Held && FStrokeActive;
    if (TTool* Tool = CurrentTool())
        Tool->Drag(*FToolContext, {ViewToDocument(X, Y), QPoint(X, Y)}, Held, Painting);
}

void TForm1::Image1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
    FPointerPos = QPoint(X, Y);
    tmrrepeatCommand->stop();
    if (Button == Qt::RightButton && FEyebrowAdding && FEyebrowCurvesShown) QvShape1->show();
    if (Button == Qt::LeftButton && FStrokeActive && FDocument) FinishStroke();
    if (Button == Qt::LeftButton) FStrokeActive = false;
    if (FToolChangePending) UpdateCurrentTool();
}

void TForm1::FinishStroke() {
    if (TTool* Tool = CurrentTool()) Tool->Release(*FToolContext);
}

void TForm1::UpdateBrushCursor() {
    if (TTool* Tool = CurrentTool()) {
        Tool->PlaceOverlays(*FToolContext);
        return;
    }
    CirCursor->hide();
    RzLine1->hide();
}

} // namespace tessel
