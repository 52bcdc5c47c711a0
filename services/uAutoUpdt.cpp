/*
 * Checks for a newer release, offers it in a small dialog and follows its download. Run asks
 * FChecker on a second thread and opens the dialog only when there is something to offer or
 * install; its result goes back in FOutcome. While the dialog is open the checker's state decides
 * everything: a click, a notification or a close acts on FChecker, and ShowState then rewrites the
 * texts from the new state. AutoUpdateInterval links the combo box to the button, which goes ahead
 * only when the value is 1. Download notifications reach the widgets through a queued signal.
 */
#include "services/uAutoUpdt.h"

#include "adjust/DialogParts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <future>

namespace tessel {

namespace {

// The position is the combo item and the value is what goes into AutoUpdateInterval. The order
// must match the text keys in showEvent, and a fifth entry would also need the literal 4 changed
// in the loops and range checks.
constexpr int kReminders[] = {1, 7, 30, 0}; // the combo's items in order
constexpr int kProgressSteps = 1000;

// Closing the box without an answer counts as No.
bool AskYesNo(QWidget* Parent, const QString& Text) {
    return QMessageBox::question(Parent, Parent->windowTitle(), Text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void ShowWarning(QWidget* Parent, const QString& Text) {
    QMessageBox::warning(Parent, Parent->windowTitle(), Text);
}

// An interval of 30 gives item 2 and 0 gives item 3; a value missing from the table falls back to
// item 0.
int ReminderItem(int Interval) {
    for (int Item = 0; Item < 4; ++Item)
        if (kReminders[Item] == Interval) return Item;
    return 0;
}

} // namespace

TfrmAutoUpdt::TfrmAutoUpdt(const TEditionTraits& Edition, std::unique_ptr<TUpdateChecker> Checker,
                           TTextLookup Texts, QWidget* Parent)
    : QDialog(Parent), FEdition(Edition), FChecker(std::move(Checker)), FTexts(std::move(Texts)) {
    setObjectName("frmAutoUpdt");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    // Both questions and errors go through replaceable functions, so the dialog can run without
    // message boxes; these are the defaults.
    Confirm = AskYesNo;
    ShowError = [](QWidget* Owner, const QString& Text) {
        ShowWarning(Owner, Text);
        return true;
    };
    auto* Column = new QVBoxLayout(this);
    lblInform = NewLabel(this, "lblInform");
    lblInform->setWordWrap(true);
    QFont Inform = lblInform->font();
    Inform.setPixelSize(13);
    lblInform->setFont(Inform);
    pgbDL = new QProgressBar(this);
    pgbDL->setObjectName("pgbDL");
    pgbDL->setFixedHeight(17);
    pgbDL->setTextVisible(false);
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName("RzComboBox1");
    RzComboBox1->setMinimumWidth(257);
    for (int Reminder : kReminders)
        RzComboBox1->addItem(QString(), Reminder);
    btnDl = NewButton(this, "btnDl");
    btnDl->setMinimumWidth(82);
    // The status line under a rule: the connection, then what the download does, wrapped
    // where a language needs more than the dialog's width.
    StatusBar1 = new QFrame(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setFrameShape(QFrame::HLine);
    StatusBar1->setFrameShadow(QFrame::Sunken);
    StatusPanel0 = NewLabel(this, "StatusPanel0");
    StatusPanel0->setMinimumWidth(100);
    StatusPanel1 = NewLabel(this, "StatusPanel1");
    StatusPanel1->setWordWrap(true);
    auto* Status = new QHBoxLayout;
    Status->addWidget(StatusPanel0, 0, Qt::AlignTop);
    Status->addWidget(StatusPanel1, 1);
    auto* Row = new QHBoxLayout;
    Row->addWidget(RzComboBox1, 1);
    Row->addWidget(btnDl);
    Column->addWidget(lblInform);
    Column->addWidget(pgbDL);
    Column->addLayout(Row);
    Column->addWidget(StatusBar1);
    Column->addLayout(Status);
    setFixedWidth(369);
    connect(btnDl, &QPushButton::clicked, this, &TfrmAutoUpdt::btnDlClick);
    // The activated signal comes only from a user's choice, so the setCurrentIndex in showEvent
    // does not write AutoUpdateInterval back.
    connect(RzComboBox1, &QComboBox::activated, this, &TfrmAutoUpdt::RzComboBox1Change);
    // The signal is emitted on the download's thread. Queuing it makes DownloadProgress run in the
    // dialog's own thread, the only one that may touch widgets.
    connect(this, &TfrmAutoUpdt::ProgressArrived, this, &TfrmAutoUpdt::DownloadProgress, Qt::QueuedConnection);
}

TfrmAutoUpdt::~TfrmAutoUpdt() {
    // The download thread ends before anything of the dialog goes: no notification of it
    // is made after this, and those still queued go with the dialog.
    FChecker.reset();
}

QString TfrmAutoUpdt::Text(std::string_view Key) const {
    return Caption(FTexts, Key);
}

TUpdateOutcome TfrmAutoUpdt::Run() {
    // Cleared so that a second Run does not inherit the close or delete wishes of the first.
    FOutcome = {};
    ReadReminder(FEdition.SettingsRoot);
    // The server may take its time: the windows keep painting meanwhile, but take no input.
    std::future<TUpdateResult> Asked = std::async(std::launch::async, [this] { return FChecker->Check(); });
    while (Asked.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    // If Check threw on its thread, the exception comes out here.
    const TUpdateResult Result = Asked.get();
    FOutcome.DownloadFilePath = FChecker->DownloadFilePath();
    if (Result == urOffered || Result == urDownloaded) exec();
    // Read again after the dialog has closed, because what the user did there may have moved the
    // checker on since Result was taken.
    FOutcome.UpdateCheckResult = FChecker->Result();
    return FOutcome;
}

void TfrmAutoUpdt::showEvent(QShowEvent* Event) {
    setWindowTitle(Text("AutoUpdt_caption"));
    static constexpr const char* kReminderKeys[] = {"AutoUpdt_alert_interval0", "AutoUpdt_alert_interval1",
                                                    "AutoUpdt_alert_interval2", "AutoUpdt_alert_interval3"};
    for (int Item = 0; Item < 4; ++Item)
        RzComboBox1->setItemText(Item, Text(kReminderKeys[Item]));
    // Must follow the loop above, which would otherwise overwrite this text for an update that is
    // already on disk.
    if (FChecker->State() == TUpdateState::Downloaded)
        RzComboBox1->setItemText(0, Text("AutoUpdt_alert_interval4"));
    pgbDL->setRange(0, kProgressSteps);
    pgbDL->setValue(0);
    StatusPanel0->setText("Connected");
    ShowState();
    RzComboBox1->setCurrentIndex(ReminderItem(AutoUpdateInterval));
    QDialog::showEvent(Event);
}

// Derives the texts, the button's caption and the combo's lock from the checker's state alone, so
// it can be called after any change. Cancelled and Failed keep the download caption, since the
// button then starts a new attempt.
void TfrmAutoUpdt::ShowState() {
    const TUpdateState State = FChecker->State();
    const bool Downloading = State == TUpdateState::Downloading;
    RzComboBox1->setEnabled(!Downloading || !FEdition.LocksReminderWhileDownloading);
    lblInform->setStyleSheet(State == TUpdateState::Offered ? "color: blue" : "");
    QString Button = Text("AutoUpdt_download");
    switch (State) {
    case TUpdateState::Downloading: {
        QString Inform = Text("AutoUpdt_downloading");
        // The space is added only where the translated text does not already end with one.
        if (FEdition.ShowsDownloadVersion)
            Inform += (Inform.endsWith(' ') ? "" : " ") + QString("Version ") +
                      QString::fromStdString(CodeToVersion(FChecker->NewVersionCode()));
        lblInform->setText(Inform);
        Button = Text("Cancel_text");
        break;
    }
    case TUpdateState::Downloaded:
        lblInform->setText(Text("AutoUpdt_msg_Download_completed"));
        StatusPanel1->setText(Text("AutoUpdt_Download_completed"));
        Button = Text("popup_Update_text");
        break;
    case TUpdateState::Cancelled:
        lblInform->setText(Text("AutoUpdt_msg_Cancel_download"));
        StatusPanel1->setText(Text("AutoUpdt_Cancel_download"));
        break;
    case TUpdateState::Failed:
        lblInform->setText("Error in file download.");
        StatusPanel1->setText("File Error!");
        break;
    case TUpdateState::Offered:
    case TUpdateState::Idle:
        lblInform->setText(Text("AutoUpdt_msg_new_version"));
        break;
    }
    btnDl->setText(Button);
    FitHeight();
}

void TfrmAutoUpdt::FitHeight() {
    // The width stays; the height follows the lines the texts wrap into, both ways.
    layout()->activate();
    // Height for width works here because lblInform and StatusPanel1 wrap their words.
    resize(width(), layout()->totalHeightForWidth(width()));
}

void TfrmAutoUpdt::RzComboBox1Change(int Index) {
    if (Index >= 0 && Index < 4) AutoUpdateInterval = kReminders[Index];
}

// Returns false when the user lets the download go on; reject relies on that to keep the dialog
// open.
bool TfrmAutoUpdt::StopDownloadAsked() {
    if (!Confirm(this, "Stop Dowload and Update ?")) return false;
    FChecker->CancelDownload();
    // Only recorded here, for whoever receives the outcome of Run.
    FOutcome.DeletePartialDownload = true;
    pgbDL->setValue(0);
    ShowState();
    return true;
}

// The button's meaning follows the same state as its caption: stop while downloading, install when
// downloaded, otherwise start or postpone.
void TfrmAutoUpdt::btnDlClick() {
    switch (FChecker->State()) {
    case TUpdateState::Downloading:
        StopDownloadAsked();
        return;
    case TUpdateState::Downloaded:
        FChecker->WriteReminder();
        // The question is asked only for interval 1; the dialog is accepted whatever the answer.
        if (AutoUpdateInterval == 1 && Confirm(this, Text("AutoUpdt_close_and_start")))
            FOutcome.CloseAfterUpdate = true;
        accept();
        return;
    default:
        break;
    }
    FChecker->WriteReminder();
    // With 7, 30 or 0 the user has postponed: the reminder is stored and the dialog closes without
    // a download.
    if (AutoUpdateInterval != 1) {
        accept();
        return;
    }
    const bool Started = FChecker->StartDownload([this](int Download, const TDownloadProgress& Progress) {
        emit ProgressArrived(Download, Progress);
    });
    // The dialog stays open after a failed start, so the user can try again.
    if (!Started) {
        StatusPanel1->setText("File Error!");
        ShowError(this, "Error in file download.");
        return;
    }
    pgbDL->setValue(0);
    ShowState();
}

void TfrmAutoUpdt::DownloadProgress(int Download, const TDownloadProgress& Progress) {
    setWindowTitle(Text("AutoUpdt_caption"));
    // The checker's answer can differ from the notification's own state, for instance when one
    // queued before a cancel arrives after it. Speed and position are shown only if both say
    // Downloading.
    const TUpdateState State = FChecker->DownloadNotified(Download, Progress.State);
    if (State == TUpdateState::Downloading && Progress.State == TDownloadState::Downloading) {
        StatusPanel1->setText(QString::asprintf("Download speed %.2f KB/s %s", Progress.Speed,
                                                Progress.RemainingText.c_str()));
        // Unknown sizes show a busy bar; known ones in steps, whatever their size.
        pgbDL->setRange(0, Progress.Total > 0 ? kProgressSteps : 0);
        // 3,000,000 of 12,000,000 gives step 250. Multiplying first keeps whole-number division
        // from yielding 0 until the end.
        if (Progress.Total > 0) pgbDL->setValue(int(Progress.Position * kProgressSteps / Progress.Total));
    } else if (State != TUpdateState::Downloading) {
        // A download of unknown size leaves the range at 0 to 0, which would keep the bar busy
        // after the end.
        pgbDL->setRange(0, kProgressSteps);
        pgbDL->setValue(State == TUpdateState::Downloaded ? kProgressSteps : 0);
    }
    ShowState();
}

// Escape and the window's close button arrive here too, so a running download is never dropped
// without the question.
void TfrmAutoUpdt::reject() {
    if (FChecker->State() == TUpdateState::Downloading && !StopDownloadAsked()) return;
    QDialog::reject();
}

TUpdateOutcome RunUpdateCheck(const TEditionTraits& Edition, const std::string& OwnVersion, TTextLookup Texts,
                              QWidget* Parent) {
    TUpdateServer Server = TUpdateServer::Read(Edition.SettingsRoot);
    THttpsOptions Options;
    // Copied before Server is moved into the checker below.
    Options.CAFile = Server.CAFile;
    Options.UserAgent = std::string(Edition.EditorProgram) + "/" + OwnVersion;
    Options.Timeout = std::chrono::seconds(30);
    TfrmAutoUpdt Dialog(Edition,
                        std::make_unique<TUpdateChecker>(std::string(Edition.SettingsRoot), std::move(Server),
                                                         Options, OwnVersion, std::filesystem::path()),
                        std::move(Texts), Parent);
    // The outcome is returned by value; the dialog's destructor then ends the checker before the
    // caller continues.
    return Dialog.Run();
}

} // namespace tessel
