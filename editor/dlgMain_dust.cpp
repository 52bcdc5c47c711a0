// Dust removal from the main window: the Effect page's dust panel with its live preview,
// and the dust command through the dust dialog.
#include "adjust/MedianDialog.h"
#include "editor/LanguageTexts.h"
#include "editor/dlgMain.h"
#include "editor/panels/EffectPanels.h"
#include "engine/core.h"
#include "engine/op_repair.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace tessel {

namespace {

// A wait cursor for the life of the scope.
struct TBusyCursor {
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

// The window disabled for the life of the scope, enabled again even when an exception passes.
struct TWindowDisabled {
    explicit TWindowDisabled(QWidget& W) : Window(W) { Window.setEnabled(false); }
    ~TWindowDisabled() { Window.setEnabled(true); }
    QWidget& Window;
};

} // namespace

// Builds the parts in dependency order: mnuFilter must exist before actMedian can be added to it.
// The menu and its command start without text, which ApplyDustLanguage supplies, and the command
// starts disabled.
void TForm1::BuildDust() {
    connect(PanelEffect->btnDust, &QPushButton::clicked, this, &TForm1::btnDustClick);
    connect(PanelDust, &TDustPanel::PreviewWanted, this, &TForm1::PreviewDust);
    connect(PanelDust->btnOkDust, &QPushButton::clicked, this, &TForm1::btnOkDustClick);
    connect(PanelDust->btnCancelEffect2, &QPushButton::clicked, this, &TForm1::btnCancelEffect2Click);
    frmMedian = new TfrmMedian(this);
    mnuFilter = new QMenu(this);
    mnuFilter->setObjectName("mnuFilter");
    menuBar()->insertMenu(Help1->menuAction(), mnuFilter);
    actMedian = mnuFilter->addAction(QString());
    actMedian->setObjectName("actMedian");
    actMedian->setEnabled(false);
    connect(actMedian, &QAction::triggered, this, &TForm1::actMedianExecute);
}

void TForm1::ApplyDustLanguage() {
    PanelDust->ApplyLanguage();
    mnuFilter->setTitle(QString::fromStdString(GetLanguageText("Menu_Filter")));
    actMedian->setText(ControlText(QString::fromStdString(GetLanguageText("frmMedian_text"))));
}

// The region and the osPreview backup are made before the panel appears, because PreviewDust
// returns at once without FRegion and cancelling needs a backup to restore.
void TForm1::btnDustClick() {
    if (!FDocument) return;
    {
        const TBusyCursor Busy;
        CreateViewRegion();
        FDocument->BeginBackup(osPreview);
    }
    ShowEffectPanel(kDustOp);
}

void TForm1::PreviewDust() {
    if (!FDocument || !FDocument->FRegion) return;
    FPreviewActive = true;
    const TBusyCursor Busy;
    // FZoom is a percentage, so a view at 50 passes a factor of 0.5 and the preview works at the
    // scale shown on screen.
    Apply(*FDocument, PanelDust->Params(), TApplyMode::PreviewAt(FZoom / 100.0));
    // The entry marks that a preview has been drawn. It is added once however often the sliders
    // move, and btnCancelEffect2Click reads the count to decide whether there is anything to
    // restore.
    if (lstTool->count() == 0) lstTool->addItem(QString::number(kDustOp));
    FDocument->FDisplayKind = osPreview;
    RedrawView(false);
}

void TForm1::btnOkDustClick() {
    if (!FDocument) return;
    {
        // Declared before the cursor, so it is destroyed after it: the cursor comes back first,
        // then the window accepts input again.
        const TWindowDisabled Disabled(*this);
        const TBusyCursor Busy;
        // Read once, so that preparing and recording the history step name the same target. The
        // event is prepared before Apply changes the pixels.
        const int Kind = FDocument->FTargetKind;
        FDocument->PrepareHistoryEvent(Kind);
        // The photo is cleaned at its own size: the preview's radius was only scaled to the view.
        Apply(*FDocument, PanelDust->Params(), TApplyMode::Final());
        FDocument->FModified = true;
        RecordHistoryStep(Kind, GetLanguageText("act_Dust"));
        FDocument->FreeRegion();
        FDocument->FreeBackup();
    }
    lstTool->clear();
    ShowEffectPanel(0);
    FDocument->FDisplayKind = osOutput;
    RedrawView(false);
}

// Undoes the preview in reverse: restore from the backup, then free it, then leave the panel. An
// empty lstTool means no preview ran, so the restore is skipped, while the backup and region from
// btnDustClick are still freed.
void TForm1::btnCancelEffect2Click() {
    if (!FDocument) return;
    if (lstTool->count() > 0) {
        lstTool->clear();
        FDocument->RestoreBackup();
    }
    FDocument->FreeBackup();
    FDocument->FreeRegion();
    ShowEffectPanel(0);
    FDocument->FDisplayKind = osOutput;
    RedrawView(false);
    actHandExecute();
}

// Works without a preview, so no region or backup is made here. Other modes must end first; if
// EndModesForCommand refuses, the dialog is not shown.
void TForm1::actMedianExecute() {
    if (!FDocument || !EndModesForCommand(true)) return;
    frmMedian->ApplyLanguage([](std::string_view Key) { return LanguageText(Key); });
    if (frmMedian->exec() != QDialog::Accepted) return;
    {
        const TWindowDisabled Disabled(*this);
        const TBusyCursor Busy;
        const int Kind = FDocument->FTargetKind;
        FDocument->PrepareHistoryEvent(Kind);
        ApplyToolAt(kDustOp, 0, 0);
        RecordHistoryStep(Kind, GetLanguageText("Act_Dust"));
        FDocument->FModified = true;
    }
    // Redrawn outside the block, when the window is enabled and the cursor restored.
    RedrawView(false);
}

} // namespace tessel
