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
    if (!FDocument || FCommandBusy) return;
    RunGuarded([this] {
        const int Kind = FDocument->FTargetKind;
        TDABLayer* Target = FDocument->GetDisplayedLayer();
        TDABSelect* Selection = FDocument->GetSelection();
        const TPoint Position{Target->Left, Target->Top};
        FPreparedKind = Kind;
        FDocument->PrepareHistoryEvent(Kind);
        Selection->SetHasSelection(false);
        struct TCompletion {
            TForm1& F;
            TDABLayer* Target;
            TDABSelect* Selection;
            TPoint Position;
            ~TCompletion() {
                F.FrmaddJackets->ReleaseWorkData();
                F.CompleteWorkspaceCommand(*Target, *Selection, Position);
            }
        } Completion{*this, Target, Selection, Position};
        TDABLayer* Snapshot = FDocument->GetHistorySnapshot();
        FrmaddJackets->SetDocumentLayers(Snapshot, Target, Selection);
        const int64_t Pixels = int64_t(FDocument->GetWidth()) * FDocument->GetHeight();
        FrmaddJackets->MemoryBudget() = FDocument->MakeRoomForWorkspace(Pixels, kJacketWorkspaceBytesPerPixel);
        const int Result = ExecWorkspace(FrmaddJackets);
        if (Result == QDialog::Accepted) {
            ProgressBar().setTotal(FDocument->GetWidth());
            ProgressBar().setPosition(0);
            FrmaddJackets->ApplyResult();
            FDocument->InvalidateTarget();
            RecordWorkspaceStep(Kind, "act_addJacket");
        } else if (Result == 4 && FrmaddJackets->TargetLayer()) {
            HandGarmentToExtract(
                FrmaddJackets->Session(), [this] { FrmaddJackets->ReleaseWorkData(); }, *Target, *Selection, QSize(),
                [this, Kind] { RecordWorkspaceStep(Kind, "act_addJacket"); });
        } else {
            RestorePreparedLayer(Kind, *Target, *Snapshot);
        }
    }, TCommandPrep::Workspace);
}

void TForm1::HandGarmentToExtract(const TGarmentSession& Garments, const std::function<void()>& ReleaseGarmentWork,
                                  TDABLayer& Target, TDABSelect& Selection, QSize FixedCanvas,
                                  const std::function<void()>& Record) {
    // The garment and the portrait as the garment workspace left them.
    const std::unique_ptr<TDABLayer> Portrait = CopyLayer(*Garments.Portrait());
    const TDABLayer* Garment = Garments.Garment();
    const std::unique_ptr<TDABLayer> GarmentCopy = Garment ? CopyLayer(*Garment) : nullptr;
    ReleaseGarmentWork();
    const bool Fixed = !FixedCanvas.isEmpty();
    frmXtract->SetDocumentLayersWithGarment(Portrait.get(), &Target, &Selection, GarmentCopy.get());
    if (Fixed) frmXtract->SetFixedCanvasSize(FixedCanvas.width(), FixedCanvas.height());
    const int64_t Pixels = Fixed ? int64_t(FixedCanvas.width()) * FixedCanvas.height()
                                 : int64_t(FDocument->GetWidth()) * FDocument->GetHeight();
    frmXtract->MemoryBudget() = FDocument->MakeRoomForWorkspace(Pixels, kHandOverBytesPerPixel);
    frmXtract->DocumentFileName = CurrentFileName.string();
    try {
        if (ExecWorkspace(frmXtract) == QDialog::Accepted) {
            ProgressBar().setTotal(FDocument->GetWidth());
            ProgressBar().setPosition(0);
            frmXtract->ApplyResult();
        } else {
            frmXtract->ApplyOriginalWithGarment();
        }
        if (Fixed) {
            FDocument->ResizeCanvas(FixedCanvas.width(), FixedCanvas.height(), 1);
            RebuildSelectionBorder();
        }
        FDocument->InvalidateTarget();
    } catch (...) {
        frmXtract->ReleaseWorkData();
        Record();
        throw;
    }
    frmXtract->ReleaseWorkData();
    Record();
}

} // namespace tessel
