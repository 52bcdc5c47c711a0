// The red-eye panel's work in the window: the eyes marked on the view, the live correction
// of the visible area, and OK and Cancel.
#include "editor/dlgMain.h"
#include "editor/panels/EffectPanels.h"
#include "editor/tools/ToolRegistry.h"
#include "engine/core.h"
#include "engine/op_repair.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace tessel {

namespace {

constexpr int kRetouchPage = 0;

// Busy cursor for the life of the object.
class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace

void TForm1::ConnectRedEyePanel() {
    connect(PanelEffect->btnRedEye, &QPushButton::clicked, this, &TForm1::btnRedEyeClick);
    connect(PanelRedeye->btnRedeyeOK, &QPushButton::clicked, this, &TForm1::btnRedeyeOKClick);
    connect(PanelRedeye->btnRedEyeClose, &QPushButton::clicked, this, &TForm1::btnRedEyeCloseClick);
    connect(PanelRedeye, &TRedEyePanel::ValuesChanged, this, [this] { PreviewRedEye(true); });
}

bool TForm1::RedEyePanelShown() const {
    return PanelRedeye && !PanelRedeye->isHidden();
}

void TForm1::btnRedEyeClick() {
    if (FDocument) ShowEffectPanel(kRedEyeCorrectionOp);
}

void TForm1::AddRedEyeMark(QPoint View) {
    if (!FDocument) return;
    const QRect Box = [&] {
        const TRect R = FDocument->GetSelectionBrushRect(View.x(), View.y(), FZoom);
        return QRect(QPoint(R.Left, R.Top), QPoint(R.Right, R.Bottom));
    }();
    FRedEyeMarks.push_back({Box, View, ViewToDocument(View.x(), View.y())});
    UpdateRedEyeControls();
}

void TForm1::MapRedEyeMarksToView(double Factor) {
    for (TRedEyeMark& Mark : FRedEyeMarks)
        Mark.ViewPos = QPoint(static_cast<int>(Factor * (FViewOffset.x() / Factor + Mark.DocPos.x())),
                              static_cast<int>(Factor * (FViewOffset.y() / Factor + Mark.DocPos.y())));
}

std::vector<TPoint> TForm1::RedEyeMarkPoints() const {
    // The photo point taken when the eye was clicked stays the mark's: converting the view
    // position back at every use would let the mark creep by a pixel at each zoom step.
    std::vector<TPoint> Points;
    for (const TRedEyeMark& Mark : FRedEyeMarks)
        Points.push_back({Mark.DocPos.x(), Mark.DocPos.y()});
    return Points;
}

void TForm1::PreviewRedEye(bool Detect) {
    if (!FDocument || (FRedEyeMarks.empty() && !FDocument->GetSelection()->HasSelection)) return;
    const TBusyCursor Busy;
    FPreviewActive = true;
    if (lstTool->count() == 0) lstTool->addItem(QString::number(kRedEyeCorrectionOp));
    // Leaving the selection mode feathers the selection by the brush's feather: that comes
    // before the pupils' own feather.
    SetSelectMode(false);
    if (FDocument->FBackupKind == osPreview) FDocument->RestoreBackup();
    if (Detect && !FRedEyeMarks.empty()) SelectRedEyes(*FDocument, RedEyeMarkPoints(), PanelRedeye->Params());
    chkShowSelection->setChecked(PanelRedeye->chkShowSelection3->isChecked());
    // The region takes the new selection with it.
    BuildPreviewRegion();
    Apply(*FDocument, PanelRedeye->Params(), TApplyMode::PreviewAt(FZoom / 100.0));
    PaintPreviewRegion();
}

void TForm1::ApplyRedEyeCorrection() {
    Apply(*FDocument, PanelRedeye->Params(), TApplyMode::Final());
    RedrawView(false);
    FDocument->FModified = true;
}

void TForm1::btnRedeyeOKClick() {
    if (!FDocument) return;
    {
        const TBusyCursor Busy;
        setEnabled(false);
        SetSelectMode(false);
        // The marked pupils replace the selection; without marks the active selection is
        // corrected as it is. With neither, or with every mark off the photo, nothing is.
        const bool Selected = FRedEyeMarks.empty()
                                  ? FDocument->GetSelection()->HasSelection
                                  : SelectRedEyes(*FDocument, RedEyeMarkPoints(), PanelRedeye->Params()) > 0;
        if (Selected) {
            const int Kind = FDocument->FTargetKind;
            FDocument->PrepareHistoryEvent(Kind);
            ApplyToolAt(kRedEyeCorrectionOp, 0, 0);
            if (PageControl1->currentIndex() != kRetouchPage) FDocument->CommitOutputToOriginal();
            RecordHistoryStep(Kind, GetLanguageText("act_RedEye"));
        }
        setEnabled(true);
    }
    CloseRedEyePanel();
}

void TForm1::btnRedEyeCloseClick() {
    if (FDocument && FDocument->FBackupKind == osPreview) FDocument->RestoreBackup();
    CloseRedEyePanel();
}

void TForm1::CloseRedEyePanel() {
    lstTool->clear();
    FRedEyeMarks.clear();
    chkShowSelection->setChecked(false);
    SetSelectMode(false);
    if (FDocument) {
        FDocument->FreeBackup();
        FDocument->FreeRegion();
        FDocument->Deselect();
        FDocument->FDisplayKind = osOutput;
    }
    ShowEffectPanel(0);
    actHandExecute();
    RedrawView(false);
}

} // namespace tessel
