// The window the batch run shows while it works: the file and its step, two bars, and
// Cancel. Modeless; Cancelled is read by the run's worker threads.
#pragma once
#include "adjust/DialogTexts.h"

#include <QDialog>

#include <atomic>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tessel {

class TBatchProgressDlg : public QDialog {
    Q_OBJECT
public:
    explicit TBatchProgressDlg(QWidget* Parent = nullptr);

    // False at every showing; true after Cancel or once the window is closed.
    std::atomic<bool> Cancelled{false};
    TTextLookup Texts;

    QLabel* Label1 = nullptr;              // "(i/n) path"
    QProgressBar* rzProgressBar1 = nullptr; // files
    QLabel* Label2 = nullptr;              // the step
    QProgressBar* RzProgressBar2 = nullptr; // steps of the file
    QPushButton* Button1 = nullptr;        // Cancel

public slots:
    void Button1Click();

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void reject() override;
};

} // namespace tessel
