// Colour management settings and colour painting: the settings dialog shown whenever the
// colour manager asks for it, and the colour painting workspace over the target layer.
#include "adjust/cmsSettingDlg.h"
#include "adjust/frmColorPaint.h"
#include "editor/BrushOptions.h"
#include "widgets/ProgramIcons.h"
#include "editor/dlgMain.h"
#include "editor/panels/BrushOptionsHost.h"
#include "engine/core.h"
#include "imaging/common.h"
#include "widgets/ProgressControls.h"
#include "widgets/WorkspaceFrame.h"

#include <QApplication>
#include <QGroupBox>
#include <QMenuBar>
#include <QProgressBar>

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
    frmColorPainting = new TfrmColorPainting(this, std::string(FEdition.SettingsRoot),
                                             [this](std::string_view Key) { return GetLanguageText(Key); });
    new TWorkspaceBrushOptions(frmColorPainting, *frmColorPainting->Frame, *frmColorPainting);
    frmColorPainting->SetToolIcons(ProgramIcon);
    mnuAdjustments->addSeparator();
    N15 = mnuAdjustments->addAction(QString());
    N15->setObjectName("N15");
    N15->setEnabled(false);
    connect(N15, &QAction::triggered, this, &TForm1::ActColorPaintingExecute);
}

void TForm1::ApplyColorPaintingLanguage() {
    N15->setText(QString::fromStdString(GetLanguageText("Menu_ColorPainting")));
}

void TForm1::RestoreProgressControls() {
    SetProgressControls(FProgressSink.get(), FLogSink.get());
    ProgressBar1->setValue(ProgressBar1->maximum());
}

void TForm1::ActColorPaintingExecute() {
    if (!FDocument || FCommandBusy) return;
    RunGuarded([this] {
        TDABSelect* Selection = FDocument->GetSelection();
        const int Kind = FDocument->FTargetKind;
        FPreparedKind = Kind;
        FDocument->PrepareHistoryEvent(Kind);
        const TDABLayer* Snapshot = FDocument->GetHistorySnapshot();
        // The selection does not mask the brushes of the workspace.
        const bool HadSelection = Selection->HasSelection;
        Selection->SetHasSelection(false);
        // Whatever happens inside, the workspace lets go of the layers and this window takes
        // the progress bar and log back.
        struct TAfterPainting {
            TForm1& F;
            ~TAfterPainting() {
                F.frmColorPainting->FormDestroy();
                F.RestoreProgressControls();
                QApplication::processEvents();
            }
        } After{*this};
        frmColorPainting->AttachLayers(Snapshot, FDocument->FTarget, Selection);
        const bool Accepted = ExecWorkspace(frmColorPainting) == QDialog::Accepted;
        if (!Accepted) FDocument->FTarget->CopyOverlap(*Snapshot);
        // The workspace may have painted anywhere on the layer.
        FDocument->RefreshRect(TRect{0, 0, FDocument->GetWidth(), FDocument->GetHeight()});
        Selection->SetHasSelection(HadSelection);
        if (Accepted && frmColorPainting->Changed()) {
            RecordHistoryStep(Kind, GetLanguageText("Act_ColorPaint"));
            FDocument->FModified = true;
        } else {
            FDocument->CancelHistoryEvent(Kind);
        }
        RedrawView(false);
    }, TCommandPrep::Workspace);
}

} // namespace tessel
