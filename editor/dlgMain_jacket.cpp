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

// The workspace is built once and kept; each run of the command hands it new layers and a new
// budget.
void TForm1::BuildJacketCommand() {
    const TTextLookup Text = [this](std::string_view Key) { return GetLanguageText(Key); };
    FrmaddJackets = new TFrmAddJackets(this, std::string(FEdition.SettingsRoot), Text);
    new TWorkspaceBrushOptions(FrmaddJackets, *FrmaddJackets->Frame, *FrmaddJackets);
    FrmaddJackets->ChooseJacketFile = [this] {
        // Stays empty when the library is cancelled, so an empty path means no choice was made.
        std::filesystem::path Chosen;
        ShowFailures(FrmaddJackets, [&] {
            TFormImportJacket Library(FrmaddJackets);
            if (Library.exec() == QDialog::Accepted) Chosen = Library.SelectedFile();
        });
        return Chosen;
    };
    // Added without a caption, which ApplyJacketLanguage supplies.
    actAddJacket = mnuAdjustments->addAction(QString());
    actAddJacket->setObjectName("smAddJacket");
    actAddJacket->setEnabled(false);
    connect(actAddJacket, &QAction::triggered, this, &TForm1::actAddJacketExecute);
}

void TForm1::ApplyJacketLanguage() {
    actAddJacket->setText(QString::fromStdString(GetLanguageText("Menu_Adjustments_ChangeJacket")));
}

// The dialog has three ways to end: accepted, the jacket is applied and recorded; result 4 with a
// target layer, the work moves on to the change of background; anything else, the target is
// restored from the snapshot.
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
                // The empty QSize means no fixed canvas. The recorder passed along keeps the
                // jacket's own step name, although frmXtract finishes the work.
                HandGarmentToExtract(
                    FrmaddJackets->Session(), [this] { FrmaddJackets->ReleaseWorkData(); }, Target, Selection, QSize(),
                    [this, Kind] { RecordWorkspaceStep(Kind, "act_addJacket"); });
            } else {
                RestorePreparedLayer(Kind, Target, Snapshot);
            }
        });
}

void TForm1::HandGarmentToExtract(const TGarmentSession& Garments, const std::function<void()>& ReleaseGarmentWork,
                                  TDABLayer& Target, TDABSelect& Selection, QSize FixedCanvas,
                                  const std::function<void()>& Record) {
    // The garment and the portrait as the garment workspace left them.
    const std::unique_ptr<TDABLayer> Portrait = CopyLayer(*Garments.Portrait());
    const TDABLayer* Garment = Garments.Garment();
    // A session may have no garment, and a null copy is then passed on; the portrait is copied
    // unconditionally and must exist.
    const std::unique_ptr<TDABLayer> GarmentCopy = Garment ? CopyLayer(*Garment) : nullptr;
    // The copies have to be made before this release, which may free the session's layers. It also
    // comes before the budget below is worked out, so the two workspaces need not hold their work
    // data together.
    ReleaseGarmentWork();
    const bool Fixed = !FixedCanvas.isEmpty();
    // The form gets plain pointers to local copies that end with this function, so it must not use
    // them after ReleaseWorkData below.
    frmXtract->SetDocumentLayersWithGarment(Portrait.get(), &Target, &Selection, GarmentCopy.get());
    if (Fixed) frmXtract->SetFixedCanvasSize(FixedCanvas.width(), FixedCanvas.height());
    // A fixed canvas is budgeted by its own size, not the document's: 1000 x 1500 asks for room
    // for 1,500,000 pixels at 17 bytes each. The 64-bit cast keeps the product from overflowing
    // int.
    frmXtract->MemoryBudget() =
        Fixed ? FDocument->MakeRoomForWorkspace(int64_t(FixedCanvas.width()) * FixedCanvas.height(),
                                                kHandOverBytesPerPixel)
              : WorkspaceBudget(kHandOverBytesPerPixel);
    frmXtract->DocumentFileName = CurrentFileName.string();
    // However the change of background ends, the garment is applied and recorded.
    try {
        if (ExecWorkspace(frmXtract) == QDialog::Accepted)
            ApplyWorkspaceResult([this] { frmXtract->ApplyResult(); });
        else
            frmXtract->ApplyOriginalWithGarment();
        // Runs after a cancelled dialog too, so the fixed size holds either way; the border is
        // rebuilt because the canvas has changed.
        if (Fixed) {
            FDocument->ResizeCanvas(FixedCanvas.width(), FixedCanvas.height(), 1);
            RebuildSelectionBorder();
        }
        FDocument->InvalidateTarget();
    } catch (...) {
        // A failure still releases the work data and records the step before it goes on to the
        // caller.
        frmXtract->ReleaseWorkData();
        Record();
        throw;
    }
    // Kept outside the try block: if Record threw inside it, the handler would call Record a
    // second time.
    frmXtract->ReleaseWorkData();
    Record();
}

} // namespace tessel
