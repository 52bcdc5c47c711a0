// The face-rotate command of the main window: the workspace over a reduced copy of the
// target, its warp carried to the photo as one step after OK.
#include "editor/dlgMain.h"
#include "editor/panels/BrushOptionsHost.h"
#include "engine/core.h"
#include "engine/op_warp.h"
#include "workspaces/frmFrotate.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>

namespace tessel {

void TForm1::BuildFaceRotate() {
    ActFRotate = mnuAdjustments->addAction(QString());
    ActFRotate->setObjectName("mnufRotate");
    ActFRotate->setEnabled(false);
    connect(ActFRotate, &QAction::triggered, this, &TForm1::ActFRotateExecute);
}

void TForm1::ActFRotateExecute() {
    if (!FDocument || FCommandBusy) return;
    RunGuarded([this] {
        LogMemo().clear();
        LogMemo().addLine("start image warping");
        TFrmFaceRotate Form(this, std::string(FEdition.SettingsRoot), [this](std::string_view Key) { return GetLanguageText(Key); });
        new TWorkspaceBrushOptions(&Form, *Form.Frame, Form);
        const int Scale = WarpScalePercent(FDocument->GetWidth(), FDocument->GetHeight());
        std::unique_ptr<TDABLayer> Work;
        std::unique_ptr<TDABSelect> Selection;
        TRect Source;
        FDocument->CopyTargetForWarp(Work, Selection, Scale, Source);
        LogMemo().addLine("import layer to filter - pass");
        Form.SetWorkLayers(std::move(Work), std::move(Selection));
        const int Kind = FDocument->FTargetKind;
        // However the workspace ends: its brush slots written and its work freed, the view
        // and this window's progress bar back.
        struct TCompletion {
            TForm1& F;
            TFrmFaceRotate& Form;
            ~TCompletion() {
                Form.FormDestroy();
                F.RedrawView(false);
                F.RestoreProgressControls();
            }
        } Completion{*this, Form};
        if (ExecWorkspace(&Form) != QDialog::Accepted) return;
        FPreparedKind = Kind;
        FDocument->PrepareHistoryEvent(Kind);
        // The work copy was warped without the photo's selection: so is the photo.
        FDocument->FSelection->SetHasSelection(false);
        ApplyFaceRotateWarp(*FDocument, Form.Session().Result(),
                            {Scale, Source.Left, Source.Top, Form.chkBicubic->isChecked()});
        RecordHistoryStep(Kind, GetLanguageText("act_FaceRotate"));
        FDocument->FModified = true;
        QApplication::processEvents();
    }, TCommandPrep::Workspace);
}

} // namespace tessel
