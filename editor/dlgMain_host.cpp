// The host's photo: building the document from the shared planes and giving it back.
#include "editor/dlgMain.h"
#include "editor/panels/RetouchPanel.h"

#include "engine/core.h"
#include "imaging/common.h"
#include "platform/PhysicalMemory.h"
#include "platform/Sinks.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>

namespace tessel {

namespace {

constexpr char kHostCaption[] = "Orvane Lustrix PlugIn";

} // namespace

void TForm1::LoadFromHost() {
    FDocument.reset();
    if (!FPlanes) return;
    // The window's steps and the document's own share the status bar's progress bar.
    TLongCommand Busy(*this, 14);
    Busy.Step();
    // The host's photo is in, whichever edition: the window says whose plug-in holds it.
    setWindowTitle(kHostCaption);

    const THostParams& Host = FPlanes->Params();
    try {
        FDocument = TMyFilter::CreateFromPlanes(FPlanes->Red(), FPlanes->Green(), FPlanes->Blue(), Host.Width,
                                                Host.Height, nullptr);
        FDocument->FHistoryBudget = HistoryBudgetKB(PhysicalMemoryBytes());
        FPlanes->ReleaseResidentPages();
    } catch (const std::exception& Error) {
        reporter().showMessage(Error.what());
    }
    Busy.Step();
    FCurrentSlot = -1;
    SetDocumentStep(FDocument ? 1 : 0);
    ShowPhotoSize();
    ResetViewForDocument();
    RefreshHistoryList();
    ScheduleUpdateCheck();
}

TLongCommand::TLongCommand(QWidget& Window, int Parts) : FWindow(Window), FParts(Parts) {
    ProgressBar().setTotal(Parts);
    ProgressBar().setPosition(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FWindow.setEnabled(false);
}

TLongCommand::~TLongCommand() {
    ProgressBar().setPosition(FParts);
    FWindow.setEnabled(true);
    QApplication::restoreOverrideCursor();
}

void TLongCommand::Step() {
    ProgressBar().step();
}

void TForm1::backtophotoshopClick() {
    if (!FDocument && FPlanes) {
        // The photo was closed: the host keeps its own, and the user hears why.
        reporter().showMessage(GetLanguageText("Apply_Photo_Closed_text"));
        close();
        return;
    }
    const bool PreviewPending = PanelRetouch->btnRetouchOK->isEnabled();
    if (!PreviewPending && (!FDocument || !FDocument->FModified)) {
        close();
        return;
    }
    if (!FPlanes || !FDocument) return;
    const THostParams& Host = FPlanes->Params();
    if (FDocument->GetWidth() != Host.Width || FDocument->GetHeight() != Host.Height) {
        // The host takes back only a photo of the size it gave; the user keeps editing.
        reporter().showMessage(GetLanguageText("Apply_Size_Changed_text"));
        return;
    }
    // A pending retouch preview goes into the photo before it is handed back.
    if (PreviewPending) btnRetouchOKClick();
    FDocument->ExportPlanes(FPlanes->Red(), FPlanes->Green(), FPlanes->Blue(), Host.Width, Host.Height);
    ExitCode = kExitApplied;
    close();
}

} // namespace tessel
