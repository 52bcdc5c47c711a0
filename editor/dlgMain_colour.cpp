// Colour management settings and colour painting: the settings dialog shown whenever the
// colour manager asks for it, and the colour painting workspace over the target layer.
#include "adjust/cmsSettingDlg.h"
#include "adjust/frmColorPaint.h"
#include "editor/dlgMain.h"
#include "engine/core.h"

#include <QApplication>
#include <QMenuBar>

namespace tessel {

void TForm1::RegisterColorSettingsDialog() {
    setCMSSettingsDialog([this](TCMSDialogValues& Values) {
        TmyCMSsettingDlg Dialog(this);
        Dialog.ApplyLanguage([this](std::string_view Key) { return GetLanguageText(Key); });
        Dialog.SetValues(Values);
        if (Dialog.exec() != QDialog::Accepted) return false;
        Dialog.GetValues(Values);
        return true;
    });
}

void TForm1::BuildColorPainting() {
    frmColorPainting = new TfrmColorPainting(this, FEdition.SettingsRoot,
                                             [this](std::string_view Key) { return GetLanguageText(Key); });
    mnuAdjustments->addSeparator();
    N15 = mnuAdjustments->addAction(QString());
    N15->setObjectName("N15");
    N15->setEnabled(false);
    connect(N15, &QAction::triggered, this, &TForm1::ActColorPaintingExecute);
}

void TForm1::ApplyColorPaintingLanguage() {
    N15->setText(QString::fromStdString(GetLanguageText("Menu_ColorPainting")));
}

void TForm1::ActColorPaintingExecute() {
    if (!FDocument || FCommandBusy) return;
    TDABSelect* Selection = FDocument->GetSelection();
    const int Kind = FDocument->FTargetKind;
    FDocument->PrepareHistoryEvent(Kind);
    const TDABLayer* Snapshot = FDocument->GetHistorySnapshot();
    if (!Snapshot) {
        FDocument->CancelHistoryEvent(Kind);
        return;
    }
    // The selection does not mask the brushes of the workspace.
    const bool HadSelection = Selection->HasSelection;
    Selection->SetHasSelection(false);
    frmColorPainting->AttachLayers(Snapshot, FDocument->FTarget, Selection);
    const bool Accepted = frmColorPainting->exec() == QDialog::Accepted;
    if (!Accepted) FDocument->FTarget->CopyOverlap(*Snapshot);
    // The workspace may have painted anywhere on the layer.
    FDocument->RefreshRect(TRect{0, 0, FDocument->GetWidth(), FDocument->GetHeight()});
    if (Accepted && frmColorPainting->Changed())
        RecordHistoryStep(Kind, GetLanguageText("Act_ColorPaint"));
    else
        FDocument->CancelHistoryEvent(Kind);
    frmColorPainting->FormDestroy();
    Selection->SetHasSelection(HadSelection);
    RedrawView(false);
}

} // namespace tessel
