// The update dialog: the window of the update check. The check runs when the dialog is
// made (waiting for the server without taking the user's input); the dialog is shown only
// when it has something to offer, then downloads on the user's word and asks whether to
// close and install. It owns the check and its download: closing it stops and waits for
// the download thread, and the thread's notifications reach it only while it lives.
#pragma once
#include "adjust/DialogTexts.h"
#include "editions/Edition.h"
#include "services/UpdateCheck.h"

#include <QDialog>

#include <filesystem>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace tessel {

// What the main window acts on after the check.
struct TUpdateOutcome {
    int UpdateCheckResult = urNewest;
    bool CloseAfterUpdate = false;      // the user agreed to close and install
    bool DeletePartialDownload = false; // a download was stopped
    std::filesystem::path DownloadFilePath;
};

// Asks the user a yes-or-no question; the main window's message boxes by default.
using TConfirm = std::function<bool(QWidget* Parent, const QString& Text)>;

class TfrmAutoUpdt : public QDialog {
    Q_OBJECT
public:
    TfrmAutoUpdt(const TEditionTraits& Edition, std::unique_ptr<TUpdateChecker> Checker, TTextLookup Texts,
                 QWidget* Parent = nullptr);
    ~TfrmAutoUpdt() override;

    // The check; the dialog is then shown (modally) when there is something to offer.
    TUpdateOutcome Run();

    TConfirm Confirm;           // "Stop Dowload and Update ?" and closing to install
    TConfirm ShowError;         // "Error in file download." (the answer is ignored)
    TUpdateChecker& Checker() { return *FChecker; }

    QLabel* lblInform = nullptr;
    QProgressBar* pgbDL = nullptr;
    QComboBox* RzComboBox1 = nullptr; // the reminder: values 1, 7, 30, 0
    QPushButton* btnDl = nullptr;
    QFrame* StatusBar1 = nullptr;   // the rule over the status line
    QLabel* StatusPanel0 = nullptr; // the connection
    QLabel* StatusPanel1 = nullptr; // what the download does

    void btnDlClick();
    void RzComboBox1Change(int Index);

signals:
    // Emitted on the download thread; delivered queued to DownloadProgress on the dialog's.
    void ProgressArrived(int Download, tessel::TDownloadProgress Progress);

protected:
    void showEvent(QShowEvent* Event) override;
    void reject() override;

private:
    QString Text(std::string_view Key) const;
    // A stop of the running download, asked for first; false when the user keeps it.
    bool StopDownloadAsked();
    void DownloadProgress(int Download, const TDownloadProgress& Progress);
    // The controls for the check's state.
    void ShowState();
    // The height the texts need at the dialog's width.
    void FitHeight();

    const TEditionTraits FEdition;
    std::unique_ptr<TUpdateChecker> FChecker;
    TTextLookup FTexts;
    TUpdateOutcome FOutcome;
};

// The whole update check of the main window's timer: the dialog made, run and freed.
TUpdateOutcome RunUpdateCheck(const TEditionTraits& Edition, const std::string& OwnVersion, TTextLookup Texts,
                              QWidget* Parent);

} // namespace tessel
