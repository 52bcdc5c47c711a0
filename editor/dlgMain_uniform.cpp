// The uniform and gown commands of the main window: the workspace dresses the photo on the
// print canvas the user picks, and the document takes that canvas, its resolution and the
// composition as one whole-state step.
#include "editor/dlgMain.h"
#include "editor/panels/BrushOptionsHost.h"
#include "engine/core.h"
#include "workspaces/FrmAddUniform.h"
#include "workspaces/frmXtract.h"

#include <QApplication>
#include <QMenu>

namespace tessel {

void TForm1::BuildUniformCommands() {
    frmAddUniform = new TFrmAddUniforms(this, std::string(FEdition.SettingsRoot),
                                        [this](std::string_view Key) { return GetLanguageText(Key); });
    new TWorkspaceBrushOptions(frmAddUniform, *frmAddUniform->Frame, *frmAddUniform);
    actAddUniform = mnuAdjustments->addAction(QString());
    actAddUniform->setObjectName("smAddUniform");
    actAddUniform->setEnabled(false);
    connect(actAddUniform, &QAction::triggered, this, &TForm1::actAddUniformExecute);
    ActaddAcadGrown = mnuAdjustments->addAction(QString());
    ActaddAcadGrown->setObjectName("smAddAcadGrown");
    ActaddAcadGrown->setEnabled(false);
    connect(ActaddAcadGrown, &QAction::triggered, this, &TForm1::ActaddAcadGrownExecute);
}

void TForm1::ApplyUniformLanguage() {
    actAddUniform->setText(QString::fromStdString(GetLanguageText("Menu_AdjustMents_addUniform")));
    ActaddAcadGrown->setText(QString::fromStdString(GetLanguageText("Menu_AdjustMents_addAcadgrown")));
}

void TForm1::actAddUniformExecute() {
    AddGarmentOnCanvas(gsUniform, "act_addUniform");
}

void TForm1::ActaddAcadGrownExecute() {
    AddGarmentOnCanvas(gsGown, "act_addacadGrown");
}

void TForm1::AddGarmentOnCanvas(int Source, std::string_view CaptionKey) {
    if (!FDocument || FCommandBusy) return;
    RunGuarded([this, Source, CaptionKey] {
        // The canvas changes its size: the step keeps the whole state. The earlier steps
        // were taken on the old canvas and go.
        FDocument->ClearHistory();
        FPreparedKind = osWholeState;
        FDocument->PrepareHistoryEvent(osWholeState);
        TDABLayer* Target = FDocument->GetDisplayedLayer();
        TDABSelect* Selection = FDocument->GetSelection();
        const TPoint Position{Target->Left, Target->Top};
        Selection->SetHasSelection(false);
        // The photo as it was: what the workspace's Reset starts from and what Cancel
        // puts back (the workspace edits the displayed layer in place).
        const std::unique_ptr<TDABLayer> Original = CopyLayer(*Target);
        bool Applied = false;
        // However the workspace ends: its work freed, the layer without the workspace's
        // alpha, the selection active when it still selects, the view fitted to the
        // document and this window's progress bar back.
        struct TCompletion {
            TForm1& F;
            TDABLayer* Target;
            TDABSelect* Selection;
            TPoint Position;
            const bool& Applied;
            ~TCompletion() {
                F.frmAddUniform->ReleaseWorkData();
                F.RefreshHistoryList();
                if (!Applied) Target->SetPosition(Position.X, Position.Y);
                Target->DropAlpha();
                TRect Bounds;
                Selection->GetBounds(Bounds);
                F.ShowPhotoSize();
                F.ResetViewForDocument();
                F.FAltDown = F.FCtrlDown = false;
                F.setEnabled(true);
                F.RestoreProgressControls();
            }
        } Completion{*this, Target, Selection, Position, Applied};
        frmAddUniform->SetDocumentLayers(Original.get(), Target, Source);
        frmAddUniform->MemoryBudget() = FDocument->FHistoryBudget;
        TMyFilter* Document = FDocument.get();
        frmAddUniform->Session().FreeDocumentMemory = [Document](int64_t KB) {
            return Document->FreeHistoryMemory(KB);
        };
        // The composition on the new canvas becomes the document's one whole-state step;
        // later retouching starts from it.
        const auto RecordComposition = [this, Target, CaptionKey, &Applied] {
            Target->DropAlpha();
            if (FDocument->FDisplayKind != osOrig) FDocument->ReplaceLayer(*Target, osOrig);
            FDocument->AddHistoryEvent(osWholeState, GetLanguageText(CaptionKey), kPixelNone);
            Applied = true;
            FDocument->FModified = true;
        };
        const int Result = ExecWorkspace(frmAddUniform);
        if (Result == QDialog::Accepted) {
            ProgressBar().setTotal(FDocument->GetWidth());
            ProgressBar().setPosition(0);
            frmAddUniform->ApplyResult();
            FDocument->ResizeCanvas(frmAddUniform->OutputWidth(), frmAddUniform->OutputHeight(), 1);
            RebuildSelectionBorder();
            FDocument->FDpi = frmAddUniform->OutputDpi();
            FDocument->InvalidateTarget();
            RecordComposition();
        } else if (Result == 4 && frmAddUniform->Session().Portrait()) {
            // The garment and the portrait go on to the change of background on the canvas
            // picked here; however that ends, the document takes the canvas, its resolution
            // and the garment.
            FDocument->FDpi = frmAddUniform->OutputDpi();
            const QSize Canvas(frmAddUniform->OutputWidth(), frmAddUniform->OutputHeight());
            HandGarmentToExtract(
                frmAddUniform->Session(), [this] { frmAddUniform->ReleaseWorkData(); }, *Target, *Selection, Canvas,
                RecordComposition);
        } else {
            Target->SetSize(Original->W, Original->H);
            Target->SetPosition(Original->Left, Original->Top);
            Target->DropAlpha();
            Target->CopyOverlap(*Original);
            FDocument->CancelHistoryEvent(osWholeState);
            FDocument->RefreshRect({0, 0, FDocument->GetWidth(), FDocument->GetHeight()});
        }
    }, TCommandPrep::Workspace);
}

} // namespace tessel
