// The compositing commands of the main window: the change of background over the displayed
// layer and the vignette from the Filter menu, each folded back into the document as one
// step.
#include "adjust/frmFloatPic.h"
#include "catalogue/LibraryChooser.h"
#include "catalogue/LibraryWindowParts.h"
#include "editor/dlgMain.h"
#include "editor/panels/BrushOptionsHost.h"
#include "engine/PicturePlanes.h"
#include "engine/core.h"
#include "imaging/common.h"
#include "workspaces/frmXtract.h"

#include <QApplication>
#include <QMenu>
#include <QProgressBar>

namespace tessel {

// Builds the background-change and vignette windows once, then runs them over the open document on
// demand. The background change goes through RunWorkspaceCommand, which prepares the history,
// hands the target layer and its snapshot to a callback, and leaves a completion object to free
// the work and restore the window. The callback either records the result as a step or rebuilds
// the layer from the snapshot. The vignette only shows a rendered picture while its dialog is
// open, so it prepares the history and touches the layer after OK.
void TForm1::BuildCompositing() {
    const TTextLookup Text = [this](std::string_view Key) { return GetLanguageText(Key); };
    frmXtract = new TFrmExtract(this, std::string(FEdition.SettingsRoot), Text);
    frmXtract->Session().Translucent.CheckHueRange = FEdition.ChecksHueRange;
    new TWorkspaceBrushOptions(frmXtract, *frmXtract->Frame, *frmXtract);
    // The layer is exported into a buffer of its own because WritePicture takes that buffer over.
    // A failed save is reported here, and its error also goes back to the workspace as the
    // handler's result.
    frmXtract->RegisterSaveHandler([this](const std::string& FileName, int Kind, const TDABLayer& Picture) {
        ImageBuffer Buffer(Picture.W, Picture.H);
        ExportPicture(Picture, Buffer);
        const TSaveResult Result = WritePicture(std::move(Buffer), FileName, TSaveKind(Kind));
        if (!Result.Ok()) ReportSaveFailure(Result, FileName);
        return Result.Error;
    });
    frmXtract->ChooseBackgroundFile = [this](const ImageBuffer& Person) {
        return ChooseExtractBackground(Person);
    };
    frmXtract->SaveStartFolder = [this] { return SaveDialogStartFolder().string(); };
    frmFloatpicture = new TFrmFloatpicture(this, std::string(FEdition.SettingsRoot));
    frmFloatpicture->Texts = Text;

    ActExtract = mnuAdjustments->addAction(QString());
    ActExtract->setObjectName("smExtract");
    ActExtract->setEnabled(false);
    connect(ActExtract, &QAction::triggered, this, &TForm1::ActExtractExecute);
    mnuFilter->addSeparator();
    actFloatPic = mnuFilter->addAction(QString());
    actFloatPic->setObjectName("smfloatpic");
    actFloatPic->setEnabled(false);
    connect(actFloatPic, &QAction::triggered, this, &TForm1::actFloatPicExecute);
}

void TForm1::ApplyCompositingLanguage() {
    ActExtract->setText(QString::fromStdString(GetLanguageText("Menu_adjustments_ChangeBG")));
    actFloatPic->setText(QString::fromStdString(GetLanguageText("Menu_Filter_Floatpic")));
}

// Takes one entry off Qt's stack of override cursors while the dialog is open and pushes a wait
// cursor afterwards, so the stack is as deep for the caller as before. The window stays enabled on
// return.
int TForm1::ExecWorkspace(QDialog* Workspace) {
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    const int Result = Workspace->exec();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return Result;
}

// The result stays empty unless the library is accepted, so an empty name stands for a cancelled
// choice.
std::string TForm1::ChooseExtractBackground(const ImageBuffer& Person) {
    // The background library, the person tried on each background; any picture file may
    // be opened from it instead.
    std::string Chosen;
    ShowFailures(frmXtract, [&] {
        TFormImportBg Library(frmXtract);
        Library.SetPersonPreview(Person);
        if (Library.exec() == QDialog::Accepted) Chosen = Library.SelectedFile().string();
    });
    return Chosen;
}

// The workspace works with the live target and the prepared snapshot side by side. OK writes and
// records the result, any other ending rebuilds the target from the snapshot, and the release
// callback runs in both cases.
void TForm1::ActExtractExecute() {
    RunWorkspaceCommand(
        true, [this] { frmXtract->ReleaseWorkData(); },
        [this](int Kind, TDABLayer& Target, TDABSelect& Selection, TDABLayer& Snapshot) {
            frmXtract->SetDocumentLayers(&Snapshot, &Target, &Selection);
            frmXtract->MemoryBudget() = WorkspaceBudget(kExtractBytesPerPixel);
            frmXtract->DocumentFileName = CurrentFileName.string();
            if (ExecWorkspace(frmXtract) == QDialog::Accepted) {
                ApplyWorkspaceResult([this] { frmXtract->ApplyResult(); });
                FDocument->InvalidateTarget();
                RecordWorkspaceStep(Kind, "act_Extract");
            } else {
                RestorePreparedLayer(Kind, Target, Snapshot);
            }
        });
}

void TForm1::RunWorkspaceCommand(bool AtOrigin, const std::function<void()>& Release, const TWorkspaceRun& Run) {
    if (!FDocument || FCommandBusy) return;
    RunGuarded([&] {
        const int Kind = FDocument->FTargetKind;
        TDABLayer* Target = FDocument->GetDisplayedLayer();
        TDABSelect* Selection = FDocument->GetSelection();
        // Read before the layer is moved, since SetPosition replaces Left and Top. A layer at (40,
        // -10) is worked on at (0, 0), and the completion puts it back at (40, -10).
        const TPoint Position{Target->Left, Target->Top};
        if (AtOrigin) Target->SetPosition(0, 0);
        FPreparedKind = Kind;
        FDocument->PrepareHistoryEvent(Kind);
        Selection->SetHasSelection(false);
        // However the workspace ends: its work freed and the window as it was.
        struct TCompletion {
            TForm1& F;
            const std::function<void()>& Release;
            TDABLayer* Target;
            TDABSelect* Selection;
            TPoint Position;
            ~TCompletion() {
                // Being in a destructor, this also runs when Run throws. The work is released
                // first, so the redraw that follows no longer has it in memory.
                Release();
                F.CompleteWorkspaceCommand(*Target, *Selection, Position);
            }
        } Completion{*this, Release, Target, Selection, Position};
        Run(Kind, *Target, *Selection, *FDocument->GetHistorySnapshot());
    }, TCommandPrep::Workspace);
}

int64_t TForm1::WorkspaceBudget(int BytesPerPixel) {
    // The width is widened before the multiplication: 50000 by 50000 pixels make 2,500,000,000,
    // more than a 32-bit int can hold.
    return FDocument->MakeRoomForWorkspace(int64_t(FDocument->GetWidth()) * FDocument->GetHeight(), BytesPerPixel);
}

void TForm1::ApplyWorkspaceResult(const std::function<void()>& Apply) {
    ProgressBar().setTotal(FDocument->GetWidth());
    ProgressBar().setPosition(0);
    Apply();
}

void TForm1::CompleteWorkspaceCommand(TDABLayer& Target, TDABSelect& Selection, TPoint Position) {
    // The layer back at its place without the workspace's alpha, the selection active when
    // it still selects, this window's progress bar back.
    Target.SetPosition(Position.X, Position.Y);
    Target.DropAlpha();
    TRect Bounds;
    // Bounds is not read afterwards; the call is made for its effect on the selection, which
    // RunWorkspaceCommand switched off.
    Selection.GetBounds(Bounds);
    RefreshHistoryList();
    RedrawView(false);
    // A key released while the workspace had the focus sends its release there, so this window
    // could go on believing Alt or Ctrl is held.
    FAltDown = FCtrlDown = false;
    setEnabled(true);
    RestoreProgressControls();
}

void TForm1::RecordWorkspaceStep(int Kind, std::string_view CaptionKey) {
    FDocument->AddHistoryEvent(Kind, GetLanguageText(CaptionKey), kPixelRGB);
    RefreshHistoryList();
    QApplication::processEvents();
    // Add first, cancel second: the step is in the history by now, and the cancel ends the
    // preparation begun in RunWorkspaceCommand.
    FDocument->CancelHistoryEvent(Kind);
    FDocument->FModified = true;
}

void TForm1::RestorePreparedLayer(int Kind, TDABLayer& Target, const TDABLayer& Snapshot) {
    // The layer of the prepared kind as it was.
    Target.SetSize(Snapshot.W, Snapshot.H);
    Target.SetPosition(Snapshot.Left, Snapshot.Top);
    // Size and position are set first because the copy covers just the area both layers share. If
    // the workspace had shrunk an 800 by 600 layer to 400 by 300, copying alone would bring back a
    // quarter of it.
    Target.CopyOverlap(Snapshot);
    FDocument->CancelHistoryEvent(Kind);
    FDocument->RefreshRect({0, 0, FDocument->GetWidth(), FDocument->GetHeight()});
}

void TForm1::actFloatPicExecute() {
    if (!FDocument || FCommandBusy) return;
    RunGuarded([this] {
        const int W = FDocument->GetWidth(), H = FDocument->GetHeight();
        QImage Picture(W, H, QImage::Format_RGB32);
        // Changed for this one rendering at 100 percent and set back to FZoom before the dialog
        // opens, so the main view keeps its own checker size.
        FDocument->SetCheckerZoom(-1);
        FDocument->PaintView(Picture, nullptr, 100, {0, 0}, {0, 0, W, H}, false, false, osOutput, false);
        ProgressBar().step();
        FDocument->SetCheckerZoom(FZoom);
        frmFloatpicture->SetPreview(Picture.convertToFormat(QImage::Format_RGB888));
        struct TClear {
            TFrmFloatpicture* Window;
            ~TClear() { Window->ClearPreview(); }
        } Clear{frmFloatpicture};
        // Nothing has been prepared or changed in the document yet, so Cancel can simply return;
        // Clear still empties the preview.
        if (ExecWorkspace(frmFloatpicture) != QDialog::Accepted) return;
        // Each quarter is rounded down by itself: 800 by 600 gives 2400 + 150 + 200 = 2750. The
        // same expression fills the bar at the end, so the two must be changed together.
        ProgressBar().setTotal(4 * H + H / 4 + W / 4);
        ProgressBar().setPosition(0);
        QApplication::processEvents();
        const int Kind = FDocument->FTargetKind;
        FPreparedKind = Kind;
        // Has to come before ApplyVignette, which changes the displayed layer in place.
        FDocument->PrepareHistoryEvent(Kind);
        frmFloatpicture->ApplyVignette(*FDocument->GetDisplayedLayer());
        FDocument->RefreshRect({0, 0, W, H});
        FDocument->AddHistoryEvent(Kind, GetLanguageText("act_Floatpic"), kPixelRGB);
        RefreshHistoryList();
        RedrawView(false);
        QApplication::processEvents();
        ProgressBar().setPosition(4 * H + H / 4 + W / 4);
        FDocument->FModified = true;
    }, TCommandPrep::InPlace);
}

} // namespace tessel
