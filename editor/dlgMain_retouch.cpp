// The skin retouch from the main window: the Retouch page's live preview of the visible
// area, Apply as one history step and Cancel, the automatic face selection and the
// face-width line that start it, and the re-retouch strength dialog.
#include "adjust/ReprocessDialog.h"
#include "editor/LanguageTexts.h"
#include "editor/WindowToolContext.h"
#include "editor/dlgMain.h"
#include "editor/panels/HistoryPanel.h"
#include "editor/panels/RetouchPanel.h"
#include "editor/panels/ToolsPanel.h"
#include "services/PreferenceStore.h"
#include "editor/tools/ToolRegistry.h"
#include "engine/FaceSelect.h"
#include "engine/core.h"
#include "engine/op_retouch.h"
#include "platform/Sinks.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QThreadPool>
#include <QToolButton>

#include <cmath>
#include <functional>

namespace tessel {

namespace {

// The operation id of a pending retouch preview.
constexpr int kRetouchOp = 44;
// The face-width line's tool.
constexpr int kFaceWidthTool = 51;

// Qt stacks override cursors, so a nested one, such as the preview's inside RunAutoSelection,
// pairs up with its own restore. The destructor also covers early returns and exceptions.
struct TBusyCursor {
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

void TForm1::BuildRetouch() {
    connect(PanelRetouch, &TRetouchPanel::PreviewWanted, this, &TForm1::RefreshRetouchPreview);
    connect(PanelRetouch->btnPreviewRetouch, &QPushButton::clicked, this, &TForm1::RefreshRetouchPreview);
    connect(PanelRetouch->btnRetouchOK, &QPushButton::clicked, this, &TForm1::btnRetouchOKClick);
    connect(PanelRetouch->btnCancel_Retouch, &QPushButton::clicked, this, &TForm1::btnCancel_RetouchClick);
    // Both light buttons share a slot, which needs no sender because the panel is read anew. It
    // hangs on clicked, not toggled, so that ShowReloadedRetouchParams can set the buttons from
    // code without starting a preview.
    connect(PanelRetouch->rbtnSoftLight2, &QRadioButton::clicked, this, &TForm1::rbtnSoftLight2Click);
    connect(PanelRetouch->rbtnMediumSoftLight2, &QRadioButton::clicked, this, &TForm1::rbtnSoftLight2Click);
    connect(PanelRetouch->RzBitBtn1, &QPushButton::clicked, this, [this] { btnSelClrRangeClick(true); });
    ActAutoSelect = new QAction(this);
    ActAutoSelect->setObjectName("ActAutoSelect");
    connect(ActAutoSelect, &QAction::triggered, this, &TForm1::ActAutoSelectExecute);
    frmReprocess = new TfrmReprocess(this);
}

// The size is copied into the task before it starts, so the worker thread never reaches through
// FDocument.
void TForm1::PrepareAutoSelect() {
    if (!FDocument) return;
    // On a thread of its own while the photo shows, not on the first click.
    QThreadPool::globalInstance()->start(
        [W = FDocument->GetWidth(), H = FDocument->GetHeight()] { PrepareFaceDetection(W, H); });
}

// The last entry of lstTool holds the id of the operation not yet committed, as text. An empty
// list gives 0.
int TForm1::PendingOperation() const {
    return lstTool->count() > 0 ? lstTool->item(lstTool->count() - 1)->text().toInt() : 0;
}

// More than a read: the parameters are also stored in the document, where ShowRetouchParams later
// finds them. The feather and the face width come from outside the retouch panel.
TRetouchParams TForm1::ReadRetouchControls() {
    TRetouchControls Controls;
    PanelRetouch->ReadControls(Controls);
    Controls.Feather = FToolsPanel->edtFeather->value();
    Controls.FaceWidth = FRetouchFaceWidth;
    const TRetouchParams Params = RetouchParamsFromControls(Controls);
    if (FDocument) FDocument->SetRetouchParams(Params);
    return Params;
}

void TForm1::ShowRetouchParams() {
    if (!FDocument) return;
    TRetouchParams P;
    FDocument->GetRetouchParams(P);
    PanelRetouch->ShowSkinSize(P.prLR);
    FToolsPanel->edtFeather->setValue(P.prBWidth);
    // Setting the value from code does not raise editingFinished, so it is emitted by hand for
    // whatever listens to it.
    emit FToolsPanel->edtFeather->editingFinished();
    PanelRetouch->chkHighContrast->setChecked(P.prUseHContrast);
    PanelRetouch->ShowSkinSharp(P.prHCOpacity);
    FRetouchFaceWidth = P.prFwidth;
    frmReprocess->SetMaxStrength(P.prLR);
}

// The caller must have a document open. Unlike ShowRetouchParams this also sets the light,
// smoothness and skin type, but it leaves FRetouchFaceWidth alone.
void TForm1::ShowReloadedRetouchParams() {
    TRetouchParams P;
    FDocument->GetRetouchParams(P);
    const bool Medium = P.prlighttype == LightTypeMediumSoft;
    PanelRetouch->rbtnMediumSoftLight2->setChecked(Medium);
    PanelRetouch->rbtnSoftLight2->setChecked(!Medium);
    // Works the smoothness back out of the stored radius. With prBR 20 and prRwidth 200, soft
    // light gives 20 * 500 / 200 = 50; medium gives 54.5, which the default rounding takes to the
    // even 54. A zero width would divide by zero, so the control then keeps its value.
    if (P.prRwidth != 0)
        PanelRetouch->ShowSmoothness(int(std::nearbyint(double(P.prBR) * (Medium ? 545 : 500) / P.prRwidth)));
    PanelRetouch->ShowSkinSize(P.prLR);
    frmReprocess->SetMaxStrength(P.prLR);
    FToolsPanel->edtFeather->setValue(P.prBWidth);
    emit FToolsPanel->edtFeather->editingFinished();
    ReleaseSkinTypeButtons();
    // A type that is neither smooth nor texture falls through to the natural button.
    if (QAbstractButton* Type = P.prHPType == SkinTypeSmooth    ? PanelRetouch->btnSmooth
                                : P.prHPType == SkinTypeTexture ? PanelRetouch->btnTexture
                                                                : PanelRetouch->btnNatural)
        Type->setChecked(true);
    PanelRetouch->chkHighlightClip->setChecked(P.pruseHLClip);
    PanelRetouch->ShowSkinSharp(P.prHCOpacity);
    PanelRetouch->edtContrastOpacity->setText(QString::number(SkinSharpPercent(P.prHCOpacity)));
    emit PanelRetouch->edtContrastOpacity->editingFinished();
    PanelRetouch->chkHighContrast->setChecked(P.prUseHContrast);
}

void TForm1::ReleaseSkinTypeButtons() {
    PanelRetouch->ReleaseSkinTypeButtons();
}

// ---- the preview ----

void TForm1::RefreshRetouchPreview() {
    if (!FDocument) return;
    // An empty list gives 0 and restarts the output from the original. A retouch already pending
    // takes neither branch, so the output stays as it is.
    const int Pending = PendingOperation();
    if (Pending != 0 && Pending != kRetouchOp) {
        CommitEffect(Pending);
        lstTool->clear();
    } else if (Pending == 0) {
        FDocument->ResetOutputFromOriginal();
    }
    // Every preview starts from a fresh copy of the visible area.
    FDocument->FreeRegion();
    BuildPreviewRegion();
    SetSelectMode(false);
    TRect Bounds;
    FDocument->GetSelectionBounds(Bounds);
    // With nothing selected or no region, no preview is computed and no operation becomes pending;
    // only the refresh at the end runs.
    if (!RectIsEmpty(Bounds) && FDocument->FRegion) {
        {
            // The view shows the photo at its zoom and place while the preview is computed;
            // nothing else runs meanwhile, so the controls stay as they are.
            const TBusyCursor Busy;
            // repaint draws at once, where update would wait for the event loop that Apply is
            // about to hold up.
            Image1->repaint();
            // FZoom is a percentage: 50 computes the preview at a scale of 0.5.
            Apply(*FDocument, ReadRetouchControls(), TApplyMode::PreviewAt(FZoom / 100.0));
        }
        // Added once only, so repeated previews still leave a single pending entry.
        if (PendingOperation() != kRetouchOp) lstTool->addItem(QString::number(kRetouchOp));
        FPreviewActive = true;
        PanelRetouch->SetPreviewPending(true);
        FDocument->FDisplayKind = osPreview;
    }
    ApplyBrushSettings();
    // While a preview is pending the output matches no recorded step, so these commands stay off
    // until it is settled.
    EnableHistoryAndFileCommands(!FPreviewActive);
    actHandExecute();
    RedrawView(false);
}

void TForm1::rbtnSoftLight2Click() {
    if (!FDocument) return;
    // When EndEyebrowAdding returns false the preview is left as it was.
    if (!EndEyebrowAdding(true, true)) return;
    RefreshRetouchPreview();
}

// ---- commit, Apply and Cancel ----

void TForm1::CommitEffect(int Op) {
    if (!FDocument || Op != kRetouchOp) return;
    const TBusyCursor Busy;
    QCoreApplication::processEvents();
    const int Kind = FDocument->FTargetKind;
    // Preparing comes before the pixels change and recording after, so the two calls enclose the
    // whole change. Kind is read once so that both name the same target.
    FDocument->PrepareHistoryEvent(Kind);
    // The result is computed in final mode from the controls as they stand now, not taken from the
    // preview's pixels.
    Apply(*FDocument, ReadRetouchControls(), TApplyMode::Final());
    ReleaseSkinTypeButtons();
    FDocument->FModified = true;
    RecordHistoryStep(Kind, GetLanguageText("act_Retouch"));
    FDocument->FDisplayKind = osOutput;
}

void TForm1::btnRetouchOKClick() {
    if (!FDocument || lstTool->count() == 0) return;
    if (!EndEyebrowAdding(true, true)) return;
    // PendingOperation reads lstTool, so the list may be cleared only after this call.
    CommitEffect(PendingOperation());
    // The commit has just stored its parameters in the document; the controls are set again from
    // those.
    ShowRetouchParams();
    lstTool->clear();
    // On the first page the original is left alone, so the next preview with nothing pending
    // starts from it again. On other pages the result becomes the new original.
    if (PageControl1->currentIndex() != 0) FDocument->CommitOutputToOriginal();
    FDocument->FreeBackup();
    FDocument->FreeRegion();
    FPreviewActive = false;
    EnableHistoryAndFileCommands(true);
    actHandExecute();
    PanelRetouch->SetPreviewPending(false);
    FDocument->FDisplayKind = osOutput;
    RedrawView(false);
}

// Cancel works in two stages: a pending preview is taken back, then one history step is undone if
// the current row is past the first. Row 0, or -1 for no row, undoes nothing.
void TForm1::btnCancel_RetouchClick() {
    if (!FDocument) return;
    if (!EndEyebrowAdding(true, true)) return;
    if (lstTool->count() > 0) {
        lstTool->clear();
        FDocument->RestoreBackup();
        // The restored pixels are painted while the region still exists; it is freed just below.
        PaintPreviewRegion();
    }
    FDocument->FreeBackup();
    FDocument->FreeRegion();
    ShowEffectPanel(0);
    actHandExecute();
    // A step after the first is taken back, the original's pixels kept as they are.
    if (grpHistory->lstHistory->currentRow() > 0) {
        // The backup of the original spans the undo, so whatever Undo does to those pixels is put
        // back by RestoreBackup. The preview's backup had to be freed first.
        FDocument->BeginBackup(osOrig);
        FDocument->Undo(1);
        RefreshHistoryList();
        lstHistoryClick();
        FDocument->RestoreBackup();
        FDocument->FreeBackup();
    }
    FPreviewActive = false;
    actHandExecute();
    PanelRetouch->SetPreviewPending(false);
    FDocument->FDisplayKind = osOutput;
    RedrawView(false);
}

// ---- automatic face selection ----

void TForm1::DeriveRetouchControls(bool SkinControls) {
    // A width of 0 means no face was measured. The controls and FRetouchFaceWidth then keep their
    // values.
    const int Width = FDocument->FFWidth;
    if (Width == 0) return;
    FRetouchFaceWidth = Width;
    const TFaceWidthControls C = ControlsForFaceWidth(Width, Preferences().AutoRetouch);
    FToolsPanel->edtFeather->setValue(C.Feather);
    emit FToolsPanel->edtFeather->editingFinished();
    PanelRetouch->chkHighContrast->setChecked(C.HighContrast);
    PanelRetouch->edtContrastOpacity->setText(QString::number(C.ContrastPercent));
    emit PanelRetouch->edtContrastOpacity->editingFinished();
    // The menu action stops here, keeping the user's skin size and smoothness; the panel button
    // and the face-width line go on to set both.
    if (!SkinControls) return;
    PanelRetouch->ShowSkinSize(C.SkinSize);
    PanelRetouch->ShowSmoothness(C.Smoothness);
}

// The order matters: the feather control is set from the face width first, then read to feather
// the selection, and only then is the preview computed. Returns whether a face width was found.
bool TForm1::ShowAutoSelection(bool SkinControls) {
    RedrawView(false);
    DeriveRetouchControls(SkinControls);
    // In selection mode this is left to SetSelectMode(false), which RefreshRetouchPreview calls
    // and which feathers on leaving.
    if (!FSelectMode) {
        FDocument->FDisplayKind = osOutput;
        FDocument->FeatherSelection(FToolsPanel->edtFeather->value());
        FFeatherChanged = false;
    }
    RefreshRetouchPreview();
    return FDocument->FFWidth != 0;
}

// Select does the selecting between the preparing and recording of one history step. The window is
// disabled meanwhile so that no other command starts. Callers check for a document first.
bool TForm1::RunAutoSelection(const char* CaptionKey, bool SkinControls,
                              const std::function<void()>& Select) {
    const TBusyCursor Busy;
    QCoreApplication::processEvents();
    setEnabled(false);
    FDocument->PrepareHistoryEvent(osMarked);
    // The step is recorded and the window given back however the selection ends.
    struct TFinish {
        TForm1& F;
        const char* CaptionKey;
        ~TFinish() {
            F.RecordHistoryStep(osMarked, F.GetLanguageText(CaptionKey));
            F.setEnabled(true);
        }
    } Finish{*this, CaptionKey};
    Select();
    // Finish is destroyed after this call returns, so the step is recorded with the feathering
    // already done. The window is enabled next, and the cursor comes back last.
    return ShowAutoSelection(SkinControls);
}

// Serves both ways in: true searches for faces inside the current selection, false samples skin
// along the line held in FLineStart and FLineEnd.
void TForm1::btnSelClrRangeClick(bool FromButton) {
    if (!FDocument) return;
    ReleaseToolButtons();
    const bool Found = RunAutoSelection(FromButton ? "act_Autoselect" : "act_FaceWidthSelect", true, [&] {
        FDocument->GetSelection()->Feather(0);
        if (FromButton) {
            FDocument->AutoSelectFacesInSelection(FEdition.AutoFaceThreshold);
            return;
        }
        // Only the line's branch clears the old selection; the button's branch needs it as the
        // area to search.
        FDocument->ClearIsSelected();
        const TRect Sample =
            FaceWidthSampleRect(FLineStart, FLineEnd, FDocument->GetWidth(), FDocument->GetHeight());
        if (!RectIsEmpty(Sample)) {
            FDocument->SelectSkinByRect(Sample);
            return;
        }
        // A line with no width samples nothing: nothing is selected.
        FDocument->Deselect();
        FDocument->MarkChanged(0, 0, FDocument->GetWidth(), FDocument->GetHeight());
        // A width left from an earlier selection would count as a face found. Zero makes
        // ShowAutoSelection return false, which brings up the message below.
        FDocument->FFWidth = 0;
    });
    UpdateSelectionCommands();
    UpdateCurrentTool();
    if (!Found) {
        reporter().showMessage(GetLanguageText("cannot_detect_face_msg"));
        // The face-width tool is put in hand, so the user can draw the line that leads back here
        // through SelectFaceAlongLine.
        btnSetFaceWidthClick();
    }
}

void TForm1::ActAutoSelectExecute() {
    if (!FDocument) return;
    if (!EndEyebrowAdding(true, true)) return;
    // A failure only shows the message; unlike the panel button, this does not switch to the
    // face-width tool.
    if (!RunAutoSelection("act_Autoselect", false, [this] { FDocument->AutoSelectFaces(); }))
        reporter().showMessage(GetLanguageText("cannot_detect_face_msg"));
}

void TForm1::btnSetFaceWidthClick() {
    ReleaseToolButtons();
    // A half-drawn line is dropped so that the next one starts from its own first point.
    FTools->DropLineInProgress();
    if (QAbstractButton* Button = FTools->ButtonOf(kFaceWidthTool)) Button->setChecked(true);
    UpdateCurrentTool();
}

// ---- the window as the tools see it ----

void TWindowToolContext::SelectFaceAlongLine(QPoint Start, QPoint End) {
    // The ends must be stored before the call, which takes no points and reads them from the form.
    F.FLineStart = TPoint{Start.x(), Start.y()};
    F.FLineEnd = TPoint{End.x(), End.y()};
    F.btnSelClrRangeClick(false);
}

// An empty result means the dialog was cancelled, which keeps it apart from any strength chosen,
// zero included.
std::optional<double> TWindowToolContext::AskRetouchAgainStrength() {
    F.frmReprocess->ApplyLanguage([](std::string_view Key) { return LanguageText(Key); });
    if (F.frmReprocess->exec() != QDialog::Accepted) return std::nullopt;
    return F.frmReprocess->Strength;
}

} // namespace tessel
