// The history panel, the window's service timers and the entry to the update check.
#include "editor/SplashDialog.h"
#include "editor/WindowToolContext.h"
#include "editor/dlgMain.h"
#include "editor/panels/HistoryPanel.h"
#include "editor/panels/RetouchPanel.h"
#include "editor/panels/ToolsPanel.h"
#include "editor/tools/ToolRegistry.h"

#include "engine/core.h"
#include "platform/MemoryUse.h"
#include "platform/Settings.h"
#include "platform/UpdateHandOff.h"
#include "services/uAutoUpdt.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

namespace tessel {

namespace {

// Ties the history panel and the step actions to the open document and sets up four of the
// window's timers. A chosen history row, undo and redo all end in MoveInHistory, which changes the
// document first and then brings the view, the list and the actions into line with it; snapshots
// take their own shorter path. BuildHistoryPanel has to run first, since it creates the panel,
// actions and timers the rest uses. An update check is only requested by starting tmrCheckUpdate;
// the timer's handler decides whether it runs and what the user is told.
constexpr int kPageRetouch = 0;
// Tab positions in PageControl1. dlgMain_keys.cpp holds the same numbers, so a new tab order has
// to reach both files.
constexpr int kPageTools = 3;

// The timer comes back stopped, and Owner, its Qt parent, deletes it. With Once false it fires
// until something stops it.
QTimer* NewTimer(QObject* Owner, const char* Name, int Interval, bool Once) {
    auto* Timer = new QTimer(Owner);
    Timer->setObjectName(Name);
    Timer->setInterval(Interval);
    Timer->setSingleShot(Once);
    return Timer;
}

} // namespace

void TForm1::BuildHistoryPanel() {
    grpHistory = new THistoryPanel(PageControl1->widget(kPageTools));
    connect(grpHistory->lstHistory, &QListWidget::currentRowChanged, this, &TForm1::lstHistoryClick);
    connect(grpHistory->lstSnapShot, &QListWidget::currentRowChanged, this, &TForm1::lstSnapShotClick);
    connect(grpHistory->btnUndo2, &QToolButton::clicked, this, &TForm1::btnUndo2Click);
    connect(grpHistory->btnRedo2, &QToolButton::clicked, this, &TForm1::btnRedo2Click);
    connect(grpHistory->btnClear, &QPushButton::clicked, this, &TForm1::btnClearClick);
    connect(grpHistory->btnResetHistory, &QPushButton::clicked, this, &TForm1::btnResetHistoryClick);

    actBackToStep1 = new QAction(this);
    actBackToStep1->setObjectName("actBackToStep1");
    actBackToStep1->setEnabled(false);
    connect(actBackToStep1, &QAction::triggered, this, &TForm1::actBackToStep1Execute);
    actRepeatFilter = new QAction(this);
    actRepeatFilter->setObjectName("actRepeatFilter");
    actRepeatFilter->setEnabled(false);
    connect(actRepeatFilter, &QAction::triggered, this, &TForm1::actRepeatFilterExecute);
    connect(PanelRetouch->btnBackToStep1, &QPushButton::clicked, actBackToStep1, &QAction::trigger);
    // The button follows the action, so MoveInHistory needs to set only the action's state.
    connect(actBackToStep1, &QAction::enabledChanged, PanelRetouch->btnBackToStep1, &QPushButton::setEnabled);
    connect(PanelRetouch->btnRepeatFilter, &QPushButton::clicked, actRepeatFilter, &QAction::trigger);

    StatusPanel1 = new QLabel(this);
    StatusPanel1->setObjectName("StatusPanel1");
    statusBar()->addWidget(StatusPanel1);

    tmrUpdateImage = NewTimer(this, "tmrUpdateImage", 200, false);
    tmrrepeatCommand = NewTimer(this, "tmrrepeatCommand", 200, false);
    TimerCheck = NewTimer(this, "TimerCheck", 100, true);
    tmrCheckUpdate = NewTimer(this, "tmrCheckUpdate", 50, true);
    connect(tmrUpdateImage, &QTimer::timeout, this, &TForm1::tmrUpdateImageTimer);
    connect(tmrrepeatCommand, &QTimer::timeout, this, &TForm1::tmrrepeatCommandTimer);
    connect(TimerCheck, &QTimer::timeout, this, &TForm1::TimerCheckTimer);
    connect(tmrCheckUpdate, &QTimer::timeout, this, &TForm1::tmrCheckUpdateTimer);
}

void TForm1::ApplyHistoryLanguage() {
    grpHistory->ApplyLanguage();
    // The step captions of the open document follow the language too.
    RefreshHistoryList();
}

void TForm1::RefreshHistoryList() {
    TMyFilter::THistoryList List;
    if (FDocument) FDocument->FillHistoryList(List);
    grpHistory->ShowSteps(List.Lines, FDocument ? List.Selected : -1);
    if (grpHistory2) grpHistory2->ShowSteps(List.Lines, FDocument ? List.Selected : -1);
}

// Undo, redo and a click in the list: the document goes to the state after Line's step
// (line 0 the state it was opened in), and the window follows it.
void TForm1::MoveInHistory(int Line) {
    // Undo on row 0 asks for -1, and redo on the last of 5 rows asks for 5; both are turned away
    // here, so the button handlers need no range check.
    if (!FDocument || Line < 0 || Line >= grpHistory->lstHistory->count()) return;
    SetFreeTransform(false);
    // A false result leaves the history where it was. The wait cursor is not set yet, so this
    // return has nothing to restore.
    if (!EndEyebrowAdding(true, true)) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QSize Before(FDocument->GetWidth(), FDocument->GetHeight());
    // Rows run one ahead of the steps: row 3 goes to step 2, and row 0 passes -1 for the opened
    // state.
    FDocument->GoToHistory(Line - 1);
    FDocument->CommitOutputToOriginal();
    RebuildSelectionBorder();
    // A whole-state step may bring back another canvas size: the view fits it again.
    if (Before != QSize(FDocument->GetWidth(), FDocument->GetHeight())) FitViewToDocument();
    // Feathering needs all three: selection mode off, a selection restored by the step, and the
    // retouch page in front.
    if (FSelectMode || !FDocument->FSelectionRestored || PageControl1->currentIndex() != kPageRetouch) {
        RedrawView(true);
    } else {
        // A selection came back on the retouch page: it is feathered as the page shows it.
        RedrawView(false);
        FDocument->FeatherSelection(FToolsPanel->edtFeather->value());
    }
    // Reads and clears the flag at once, so one reload applies the brush settings once and later
    // moves skip it.
    if (std::exchange(FDocument->FStateReloaded, false)) ApplyBrushSettings();
    RefreshHistoryList();
    ShowPhotoSize();
    actBackToStep1->setEnabled(FDocument->CanGoBackToStep1());
    QApplication::restoreOverrideCursor();
    QApplication::processEvents();
    // PageControl1Changing and SettlePendingOperation ask about unfinished work only while lstTool
    // has entries; emptying it keeps them from asking after the move.
    lstTool->clear();
}

void TForm1::lstHistoryClick() {
    MoveInHistory(grpHistory->lstHistory->currentRow());
}

void TForm1::btnUndo2Click() {
    MoveInHistory(grpHistory->lstHistory->currentRow() - 1);
}

void TForm1::btnRedo2Click() {
    MoveInHistory(grpHistory->lstHistory->currentRow() + 1);
}

void TForm1::lstSnapShotClick() {
    // Qt reports row -1 when the list loses its current item, and then there is no snapshot to
    // select.
    if (!FDocument || grpHistory->lstSnapShot->currentRow() < 0) return;
    FDocument->SelectSnapshot(grpHistory->lstSnapShot->currentRow());
    FDocument->FDisplayKind = osOutput;
    RedrawView(false);
    RefreshHistoryList();
}

void TForm1::btnClearClick() {
    if (!FDocument) return;
    FDocument->ClearHistory();
    RefreshHistoryList();
    FDocument->FreeRegion();
    FDocument->FreeBackup();
    FDocument->FreeBlurWorkLayer();
    FDocument->FreeSoftBlurProxyCopy();
    FDocument->FreeSoftBlurProxy();
    FDocument->FreeShadowHighlightLayers();
    FDocument->FreeSavedSelection();
}

void TForm1::btnResetHistoryClick() {
    const QString Question = QString::fromStdString(GetLanguageText("reset_retouch_yORn_dlg"));
    if (QMessageBox::question(this, windowTitle(), Question, QMessageBox::Yes | QMessageBox::No) ==
        QMessageBox::No)
        return;
    // The document is not rewound but built again from the host's planes. LoadFromHost also calls
    // ScheduleUpdateCheck, so a reset can start the update timer.
    CloseDocument();
    LoadFromHost();
    // LoadFromHost returns before its own refresh when there are no planes; this call covers that
    // case.
    RefreshHistoryList();
}

// The window and the document back in the selection step.
void TForm1::ReturnToStep1() {
    // Both callers test FDocument first, as it is used here unchecked. Window and document each
    // have a step to set, and the two must agree.
    SetDocumentStep(1);
    FDocument->SetStep(1);
    ApplyZoomText();
    ApplyBrushSettings();
    SetSelectMode(false);
}

void TForm1::actBackToStep1Execute() {
    if (!FDocument || !FDocument->CanGoBackToStep1()) return;
    SetEyebrowAddingMode(false);
    ReturnToStep1();
    RedrawView(false);
    // MoveInHistory feathers by the panel's value; here the slider takes the width stored in the
    // selection instead, without any fraction: 4.7 becomes 4.
    FToolsPanel->trbFeather->setValue(static_cast<int>(FDocument->GetSelection()->FeatherWidth));
    UpdateBrushCursor();
    RefreshHistoryList();
}

void TForm1::actRepeatFilterExecute() {
    if (!FDocument) return;
    SetEyebrowAddingMode(false);
    FDocument->CommitOutputAndDeselect();
    ReturnToStep1();
    RedrawView(false);
    UpdateBrushCursor();
}

void TForm1::tmrUpdateImageTimer() {
    AnimateSelectionBorder();
    // Byte counts are shown divided by 1,048,576, so 157,286,400 bytes read as 150.0.
    const TMemoryUse Memory = ProgramMemoryUse();
    constexpr double kMB = 1048576.0;
    StatusPanel1->setText(
        QString::asprintf("Memory: %.1f/%.1f MB", double(Memory.InUse) / kMB, double(Memory.Obtained) / kMB));
}

// A held button keeps the shrink, grow, swirl and slim tools working at the pointer.
void TForm1::tmrrepeatCommandTimer() {
    TTool* Tool = CurrentTool();
    // Tools that preview their drag paint it once per pause of the pointer.
    if (Tool && Tool->PausePreview(*FToolContext)) {
        // The timer repeats every 200 ms; without this stop the preview could be painted again at
        // each tick of the same pause.
        tmrrepeatCommand->stop();
        return;
    }
    if (!Tool || !(Tool->Traits() & kRepeatsWhileHeld)) {
        tmrrepeatCommand->stop();
        return;
    }
    const QPoint At = ViewToDocument(FPointerPos.x(), FPointerPos.y());
    ApplyToolAt(FCurrentTool, At.x(), At.y());
}

void TForm1::TimerCheckTimer() {
    TimerCheck->stop();
    // While the flag is set, HandleKeyEvent passes over key presses but still notes releases.
    // Clearing it lets the hot keys work again.
    FCommandBusy = false;
}

// "AutoUpdate" is the interval in days (1, 7, 30; 0 never; any other value counts as 1);
// "LTV" holds the date of the last check. A missing or unreadable date makes the check due.
bool TForm1::IsUpdateCheckDue() const {
    const SettingsStore& Store = SettingsStore::user();
    const std::string Key(FEdition.SettingsRoot);
    if (!Store.keyExists(Key)) return false;
    int Interval = Store.readInteger(Key, "AutoUpdate").value_or(1);
    if (Interval != 0 && Interval != 1 && Interval != 7 && Interval != 30) Interval = 1;
    if (Interval == 0) return false;
    const std::optional<std::vector<uint8_t>> Stored = Store.readBinary(Key, "LTV");
    const std::optional<TDay> Last = Stored ? parseLastCheck(*Stored) : std::nullopt;
    if (!Last) return true;
    // The distance counts in both directions, so a stored date ahead of the clock does not block
    // checks for good: at interval 7, 3 days ahead is not due, 10 days ahead is.
    const int Days = std::abs((localToday() - *Last).count());
    return Days != 0 && Days >= Interval;
}

void TForm1::ScheduleUpdateCheck() {
    // Only 0 is ruled out here; the date is tested when the timer fires 50 ms later.
    if (SettingsStore::user().readInteger(FEdition.SettingsRoot, "AutoUpdate").value_or(1) != 0)
        tmrCheckUpdate->start();
}

void TForm1::tmrCheckUpdateTimer() {
    tmrCheckUpdate->stop();
    if (!ManualUpdateCheck && !IsUpdateCheckDue()) return;
    const TUpdateOutcome Outcome = RunUpdateCheck(
        FEdition, FileVersionText(), [this](std::string_view Key) { return GetLanguageText(Key); }, this);
    if (Outcome.DeletePartialDownload && !Outcome.DownloadFilePath.empty()) {
        std::error_code Ignored;
        // The error_code form reports a failed removal without throwing, so the outcome below is
        // still handled.
        std::filesystem::remove(Outcome.DownloadFilePath, Ignored);
    }
    if (Outcome.CloseAfterUpdate) {
        CloseAfterUpdate = true;
        close();
        return;
    }
    // A scheduled check ends here without a message; only one the user asked for reports its
    // result.
    if (!ManualUpdateCheck) return;
    ManualUpdateCheck = false;
    const std::string Key(FEdition.SettingsRoot);
    switch (Outcome.UpdateCheckResult) {
    case urNoConnection:
        QMessageBox::information(this, windowTitle(), "No Internet Connection.");
        break;
    case urBadReply:
        QMessageBox::information(this, windowTitle(), "Cannot Find PrgCfg.crx or Wrong Format.");
        break;
    case urNewest:
        if (SettingsStore::user().valueExists(Key, "LTV"))
            SettingsStore::user().writeBinary(Key, "LTV", lastCheckValue(localToday()));
        QMessageBox::information(this, windowTitle(), "Program Already Lastest Version.");
        break;
    default:
        break;
    }
}

void TForm1::Checkforupdate1Click() {
    // The flag makes the handler skip the due test. Starting a running timer restarts it, so a
    // scheduled check still waiting and this one become a single run.
    ManualUpdateCheck = true;
    tmrCheckUpdate->start();
}

} // namespace tessel
