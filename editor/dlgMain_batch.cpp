// TForm1: the batch command of the File menu.
#include "editor/FormTable.h"
#include "editor/dlgMain.h"
#include "services/BatchRunner.h"
#include "services/PreferenceStore.h"
#include "services/frmBatchprocessing.h"
#include "services/frmBatchprogress.h"

#include <QApplication>

namespace tessel {

// Runs a batch of photos through two long-lived forms. The user must first agree to discard
// changes, and the open document is closed before the dialog appears. Jobs run under the guard
// when the dialog is accepted with at least one file; the progress controls and view are restored
// even without a run.
void TForm1::actMultiRetouchExecute() {
    auto* Batch = FindLongLivedForm<TfrmBatch>();
    auto* Progress = FindLongLivedForm<TBatchProgressDlg>();
    if (!Batch || !Progress || !MayDiscardChanges()) return;
    if (FDocument) CloseDocument();
    const TTextLookup Text = [this](std::string_view Key) { return GetLanguageText(Key); };
    Batch->Texts = Progress->Texts = Text;
    Batch->AutoColor = Preferences().AutoColor;
    const bool Run = Batch->exec() == QDialog::Accepted && Batch->FileCount() > 0;
    if (Run)
        RunGuarded([&] { TBatchRunner(*Progress, Text, this).Run(Batch->Jobs(), {Batch->OutputChoice(), Preferences().AutoColor}); });
    RestoreProgressControls();
    RedrawView(false);
    activateWindow();
}

} // namespace tessel
