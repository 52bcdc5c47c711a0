// The free-transform frame over the target layer (the move tool) and the rotate tool: the
// frame's drags, its preview, and the history steps that apply them.
#include "editor/WindowToolContext.h"
#include "editor/dlgMain.h"
#include "editor/tools/ToolRegistry.h"
#include "engine/core.h"
#include "widgets/ProgramCursors.h"
#include "widgets/myshape.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>

namespace tessel {

namespace {

// Turns pointer drags into a frame over the target layer or an angle about its centre, and changes
// the layer only when the result is applied. The frame is kept in document coordinates in FFrame:
// a drag moves its outline at once, while the layer's preview waits for the repeat timer or a far
// drag. Releasing a frame drag leaves the frame open until it is finished, whereas releasing the
// rotate tool applies the turn. Both paths prepare a whole-state history step before they touch
// the layer. TWindowToolContext passes the tools' calls on to the window.
constexpr int kMoveTool = 32;
constexpr int kRotateTool = 33;
// Farther than this (squared, document pixels) a drag repaints at once instead of waiting
// for the repeat timer.
constexpr int64_t kFarDrag = 2500;

// The limit is 50 pixels, inclusive: a move of 30 by 40 gives 900 + 1600 = 2500 and counts as far.
// The 64-bit differences keep the squares from overflowing.
bool FarFrom(QPoint P, QPoint Last) {
    const int64_t DX = int64_t(P.x()) - Last.x(), DY = int64_t(P.y()) - Last.y();
    return DX * DX + DY * DY >= kFarDrag;
}

TPoint ToTPoint(QPoint P) {
    return {P.x(), P.y()};
}

// Right and bottom are exclusive, so they equal the width and height.
TRect ClientRect(const QWidget* View) {
    return {0, 0, View->width(), View->height()};
}

QPoint ToQPoint(TPoint P) {
    return {P.X, P.Y};
}

// Restores the pointer and the window however the step ends.
struct TBusyWindow {
    explicit TBusyWindow(QWidget* Window) : W(Window) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        W->setEnabled(false);
    }
    ~TBusyWindow() {
        W->setEnabled(true);
        QApplication::restoreOverrideCursor();
    }
    // Override cursors stack, so a copy's destructor would pop one that it never pushed.
    TBusyWindow(const TBusyWindow&) = delete;
    TBusyWindow& operator=(const TBusyWindow&) = delete;
    QWidget* W;
};

} // namespace

void TForm1::BuildTransform() {
    QvShape1 = new TQvShape(Image1);
    QvShape1->setObjectName("QvShape1");
    QvShape1->SetPen(QPen(QColor(0, 255, 0)));
    QvShape1->SetBrush(QBrush(Qt::white, Qt::NoBrush));
    QvShape1->SetInvertingPen(true);
    QvShape1->setGeometry(Image1->rect());
    QvShape1->hide();
    // The shape covers the whole canvas from its corner, so view coordinates can go to
    // HitTestFrame unconverted.
    connect(Image1, &TViewCanvas::Resized, QvShape1, [this] { QvShape1->setGeometry(Image1->rect()); });
}

void TForm1::SetFreeTransform(bool On) {
    if (On == FFreeTransform) return;
    if (!On) {
        // Cleared first, so a nested SetFreeTransform(false) returns at once instead of finishing
        // twice.
        FFreeTransform = false;
        // A frame dragged away and back to its origin counts as unchanged and closes without a
        // question.
        const bool Changed = !(FFrame == FFrameOrigin);
        FinishFreeTransform(Changed, Changed);
        return;
    }
    if (!FDocument) return;
    FFreeTransform = true;
    FFrameDrag.reset();
    FDocument->GetTargetCorners(FFrame.TL, FFrame.BL, FFrame.TR, FFrame.BR);
    FDocument->GetTargetCenter(FFrame.C);
    // Origin and reference both come from the untouched frame: the first tells whether anything
    // changed, the second is what angle and scale are measured against.
    FFrameOrigin = FFrame;
    FFrameReference = TFrameReference::Of(FFrame);
    FFrameMetrics = {};
    QvShape1->SetShape(stLayerFrame);
    QvShape1->show();
    QvShape1->raise();
    UpdateTransformFrame(false);
}

// Needs a document. The metrics and FTranslate stay in members because ScrollViewTo paints its
// uncovered strips with them.
void TForm1::PaintFramePreview(int Quality) {
    FFrameMetrics = TFrameMetrics::Of(FFrame, FFrameReference);
    TPoint Centre;
    FDocument->GetTargetCenter(Centre);
    const TDABLayer* Layer = FDocument->GetDisplayedLayer();
    FTranslate = FrameTranslate(FFrame, FFrameMetrics, Centre, {Layer->Left, Layer->Top});
    FDocument->PaintTransformPreview(Image1->Bitmap(), FTranslate.X, FTranslate.Y, FFrameMetrics.Angle,
                                     FFrameMetrics.ScaleX, FFrameMetrics.ScaleY, FZoom, ToTPoint(FViewOffset),
                                     ClientRect(Image1), Quality, -1);
    Image1->Invalidate();
}

void TForm1::UpdateTransformFrame(bool Render) {
    if (!FDocument || !FFreeTransform) return;
    if (Render) PaintFramePreview(TransformPreviewQuality(FZoom));
    const TPoint Origin = ToTPoint(FViewOffset);
    // The outline is in view pixels, so it must be set again after each zoom or scroll, even when
    // the frame itself has not moved.
    const auto View = [&](TPoint P) { return ToQPoint(FramePointToView(P, FZoom, Origin)); };
    QvShape1->SetFrame(View(FFrame.TL), View(FFrame.BL), View(FFrame.TR), View(FFrame.BR), View(FFrame.C));
}

// With Ask set, the user's answer replaces the Apply passed in.
void TForm1::FinishFreeTransform(bool Ask, bool Apply) {
    if (Ask)
        Apply = QMessageBox::question(this, windowTitle(),
                                      QString::fromStdString(GetLanguageText("Exit_Freetransform_text")),
                                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    bool Applied = false;
    // While another history step is prepared the frame is not applied, only closed.
    if (Apply && FDocument && !FDocument->IsHistoryPrepared()) {
        TBusyWindow Busy(this);
        // Measured afresh, since a drag may have moved FFrame after the last preview stored its
        // metrics.
        const TFrameMetrics M = TFrameMetrics::Of(FFrame, FFrameReference);
        // Snapping a tiny angle such as 0.0004 to exactly 0 lets a plain move pass the exact
        // comparison in Reshaped below.
        const double Angle = std::fabs(M.Angle) < 0.001 ? 0 : M.Angle;
        // Once turned, any corner may be the leftmost or topmost, so all four are compared.
        const int Left = std::min({FFrame.TL.X, FFrame.BL.X, FFrame.TR.X, FFrame.BR.X});
        const int Top = std::min({FFrame.TL.Y, FFrame.BL.Y, FFrame.TR.Y, FFrame.BR.Y});
        // The layer changes its size and place: the step keeps the whole state.
        const int Kind = osWholeState;
        FDocument->PrepareHistoryEvent(Kind);
        try {
            FDocument->TransformTarget(Left, Top, Angle, M.ScaleX, M.ScaleY);
            Memo1->appendPlainText(
                QString::asprintf("angle = %f , rw = %f , rh = %f", Angle, M.ScaleX, M.ScaleY));
            const bool Reshaped = Angle != 0 || M.ScaleX != 1 || M.ScaleY != 1;
            FDocument->AddHistoryEvent(Kind, GetLanguageText("act_Freetransform"), Reshaped ? 2 : 4);
            RefreshHistoryList();
            ProgressBar1->setValue(ProgressBar1->maximum());
            // Set last: a failure leaves it false, and the view is redrawn without reporting a
            // changed photo.
            Applied = true;
        } catch (const std::exception& Error) {
            FDocument->CancelHistoryEvent(Kind);
            QMessageBox::warning(this, windowTitle(), QString::fromUtf8(Error.what()));
        }
    }
    FFrameDrag.reset();
    QvShape1->hide();
    if (const QAbstractButton* Move = FTools->ButtonOf(kMoveTool); Move && Move->isChecked()) {
        FFreeTransform = false;
        actHandExecute();
    }
    if (Applied)
        ShowChangedPhoto();
    else
        RedrawView(false);
}

// ---- the move tool's frame ----

void TForm1::PressLayerFrame(const TToolPoint& P) {
    if (!FFreeTransform) SetFreeTransform(true);
    // Without a document the frame does not open, and there is nothing to drag.
    if (!FFreeTransform) return;
    FFrameDrag.emplace(FFrame, QvShape1->HitTestFrame(P.View.x(), P.View.y()), FShiftDown, ToTPoint(P.Doc));
    UpdateTransformFrame(false);
    ApplyToolAt(kMoveTool, P.Doc.x(), P.Doc.y());
}

void TForm1::DragLayerFrame(const TToolPoint& P) {
    if (!FFrameDrag) return;
    // Only the outline follows here; the layer's picture is left to PreviewAfterPause.
    if (FrameMoveCounts(ToTPoint(P.Doc), ToTPoint(FLastToolPoint)) &&
        FFrameDrag->MoveTo(ToTPoint(P.Doc), FFrame))
        UpdateTransformFrame(false);
    PreviewAfterPause(kMoveTool, P.Doc);
}

void TForm1::PreviewAfterPause(int Tool, QPoint Doc) {
    if (FarFrom(Doc, FLastToolPoint)) {
        tmrrepeatCommand->stop();
        // A running timer is left alone, since restarting it on each small move would put the
        // preview off for as long as the pointer kept moving.
        ApplyToolAt(Tool, Doc.x(), Doc.y());
    } else if (!tmrrepeatCommand->isActive()) {
        tmrrepeatCommand->start();
    }
}

void TForm1::ReleaseLayerFrame() {
    // Stopped first, so no delayed preview follows the final one painted below.
    tmrrepeatCommand->stop();
    if (!FFrameDrag) return;
    FFrameDrag.reset();
    PaintFramePreview(0);
}

// ---- the rotate tool ----

double TForm1::RotateToolAngle(QPoint View) const {
    // Callers check FDocument first. Both pointer positions are converted from view pixels with
    // the current zoom and origin.
    TPoint Centre;
    FDocument->GetTargetCenter(Centre);
    const QPoint From = ViewToDocument(FRotatePress.x(), FRotatePress.y()),
                 To = ViewToDocument(View.x(), View.y());
    return PointerTurnDegrees(Centre, ToTPoint(From), ToTPoint(To));
}

void TForm1::PressRotateTool(const TToolPoint& P) {
    FRotatePress = P.View;
    ApplyToolAt(kRotateTool, P.Doc.x(), P.Doc.y());
}

void TForm1::DragRotateTool(const TToolPoint& P) {
    PreviewAfterPause(kRotateTool, P.Doc);
}

void TForm1::PaintRotatePreview() {
    if (!FDocument) return;
    FDocument->CreateRotatedJacketRegion(FZoom, ToTPoint(FViewOffset), ClientRect(Image1),
                                         RotateToolAngle(FPointerPos));
    PaintPreviewRegion();
}

void TForm1::ReleaseRotateTool() {
    tmrrepeatCommand->stop();
    if (!FDocument || FDocument->IsHistoryPrepared()) return;
    // Measured before the layer turns, because the centre it is measured from belongs to that
    // layer.
    const double Angle = RotateToolAngle(FPointerPos);
    {
        TBusyWindow Busy(this);
        const int Kind = osWholeState; // the turned layer has another size
        FDocument->PrepareHistoryEvent(Kind);
        FDocument->RotateTarget(Angle);
        RecordHistoryStep(Kind, GetLanguageText("Menu_Adjustments_Rotate"));
        ShowChangedPhoto();
    }
    Memo1->appendPlainText(QString::asprintf("Rotate with angle %2f succeed", Angle));
}

// ---- the window as the layer tools see it ----

void TWindowToolContext::ShowFrame() {
    F.SetFreeTransform(true);
}

void TWindowToolContext::PrepareRotation() {
    // This also records the region's zoom and origin. PaintPreviewRegion shows the turned region
    // only while they match the view; otherwise it falls back to the photo.
    F.CreateViewRegion();
}

void TWindowToolContext::Press(bool Rotate, const TToolPoint& P) {
    Rotate ? F.PressRotateTool(P) : F.PressLayerFrame(P);
}

void TWindowToolContext::Drag(bool Rotate, const TToolPoint& P) {
    Rotate ? F.DragRotateTool(P) : F.DragLayerFrame(P);
}

void TWindowToolContext::Release(bool Rotate) {
    Rotate ? F.ReleaseRotateTool() : F.ReleaseLayerFrame();
}

void TWindowToolContext::Hover(QPoint View) {
    if (!F.FFreeTransform) return;
    const int Hit = F.QvShape1->HitTestFrame(View.x(), View.y());
    // Where FrameHitCursor offers no cursor, the present one stays.
    if (const auto Cursor = FrameHitCursor(Hit, View, F.QvShape1->Centre())) F.Image1->setCursor(*Cursor);
}

void TWindowToolContext::PaintPreview(bool Rotate) {
    // Both calls return early without a document, and the frame's also once the frame is closed.
    Rotate ? F.PaintRotatePreview() : F.UpdateTransformFrame(true);
}

} // namespace tessel
