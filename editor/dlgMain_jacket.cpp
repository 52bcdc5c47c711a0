// The jacket command of the main window: the jacket workspace over the displayed layer,
// and on its change-background button the change of background with the jacket on top,
// each folded back into the document as one step.
#include "catalogue/LibraryChooser.h"
#include "catalogue/LibraryWindowParts.h"
#include "editor/dlgMain.h"
#include "editor/panels/BrushOptionsHost.h"
#include "engine/core.h"
#include "imaging/common.h"
#include "workspaces/FrmAddJacket.h"
#include "workspaces/frmXtract.h"

#include <QApplication>
#include <QMenu>

namespace tessel {

namespace {

// The workspaces' bytes a document pixel: the jacket workspace, and the change of
// background with the handed-over jacket.
constexpr int kJacketWorkspaceBytesPerPixel = 13;
constexpr int kHandOverBytesPerPixel = 17;

} // namespace

void TForm1::BuildJacketCommand() {
    const TTextLookup Text = [this](std::string_view Key) { return GetLanguageText(Key); };
    FrmaddJackets = new TFrmAddJackets(this, std::string(FEdition.SettingsRoot), Text);
    new TWorkspaceBrushOptions(FrmaddJackets, *FrmaddJackets->Frame, *FrmaddJackets);
    FrmaddJackets->ChooseJacketFile = [this] {
        std::filesystem::path Chosen;
        ShowFailures(FrmaddJackets, [&] {
            TFormImportJacket Library(FrmaddJackets);
            if (Library.exec() == QDialog::Accepted) Chosen = Library.SelectedFile();
        });
        return Chosen;
    };
    actAddJacket = mnuAdjustments->addAction(QString());
    actAddJacket->setObjectName("smAddJacket");
    actAddJacket->setEnabled(false);
    connect(actAddJacket, &QAction::triggered, this, &TForm1::actAddJacketExecute);
}

void TForm1::ApplyJacketLanguage() {
    actAddJacket->setText(QString::fromStdString(GetLanguageText("Menu_Adjustments_ChangeJacket")));
}

void TForm1::actAddJacketExecute() {
    RunWorkspaceCommand(
        false, [this] { FrmaddJackets->ReleaseWorkData(); },
        [this](int Kind, TDABLayer& Target, TDABSelect& Selection, TDABLayer& Snapshot) {
            FrmaddJackets->SetDocumentLayers(&Snapshot, &Target, &Selection);
            FrmaddJackets->MemoryBudget() = WorkspaceBudget(kJacketWorkspaceBytesPerPixel);
            const int Result = ExecWorkspace(FrmaddJackets);
            if (Result == QDialog::Accepted) {
                ApplyWorkspaceResult([this] { FrmaddJackets->ApplyResult(); });
                FDocument->InvalidateTarget();
                RecordWorkspaceStep(Kind, "act_addJacket");
            } else if (Result == 4 && FrmaddJackets->TargetLayer()) {
                HandJacketToExtract(Kind, Target, Selection);
            } else {
                RestorePreparedLayer(Kind, Target, Snapshot);
            }
        });
}

void TForm1::HandJacketToExtract(int Kind, TDABLayer& Target, TDABSelect& Selection) {
    // The jacket and the portrait as the jacket workspace left them.
    const std::unique_ptr<TDABLayer> Portrait = CopyLayer(*FrmaddJackets->TargetLayer());
    const TDABLayer* Jacket = FrmaddJackets->JacketLayer();
    const std::unique_ptr<TDABLayer> JacketCopy = Jacket ? CopyLayer(*Jacket) : nullptr;
    FrmaddJackets->ReleaseWorkData();
    frmXtract->SetDocumentLayersWithGarment(Portrait.get(), &Target, &Selection, JacketCopy.get());
    frmXtract->MemoryBudget() = WorkspaceBudget(kHandOverBytesPerPixel);
    frmXtract->DocumentFileName = CurrentFileName.string();
    // However the change of background ends, the jacket is applied and recorded.
    try {
        if (ExecWorkspace(frmXtract) == QDialog::Accepted)
            ApplyWorkspaceResult([this] { frmXtract->ApplyResult(); });
        else
            frmXtract->ApplyOriginalWithGarment();
        FDocument->InvalidateTarget();
    } catch (...) {
        frmXtract->ReleaseWorkData();
        RecordWorkspaceStep(Kind, "act_addJacket");
        throw;
    }
    frmXtract->ReleaseWorkData();
    RecordWorkspaceStep(Kind, "act_addJacket");
}

} // namespace tessel
