/*
 * Builds the batch window in code and turns the ways to stop a run into one atomic flag. A showing
 * clears Cancelled and labels the button; the button, a close and Escape set it. Setting it stops
 * nothing here: the run has to look at the flag and end by itself.
 */
#include "services/frmBatchprogress.h"

#include "engine/core.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessel {

TBatchProgressDlg::TBatchProgressDlg(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName("BatchProgressDlg");
    setMinimumSize(367, 165);
    Texts = [](std::string_view Key) { return ReadLangText(Key); };
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    // Room for two lines of text, so that a path that wraps does not push the bars down.
    Label1->setMinimumHeight(2 * fontMetrics().height());
    rzProgressBar1 = new QProgressBar(this);
    rzProgressBar1->setObjectName("rzProgressBar1");
    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    RzProgressBar2 = new QProgressBar(this);
    RzProgressBar2->setObjectName("RzProgressBar2");
    Button1 = new QPushButton(this);
    Button1->setObjectName("Button1");
    auto* Frame = new QVBoxLayout(this);
    for (QWidget* W : std::initializer_list<QWidget*>{Label1, rzProgressBar1, Label2, RzProgressBar2})
        Frame->addWidget(W);
    Frame->addWidget(Button1, 0, Qt::AlignHCenter);
    setStyleSheet("TBatchProgressDlg { border: 1px solid palette(dark); }");
    connect(Button1, &QPushButton::clicked, this, &TBatchProgressDlg::Button1Click);
}

void TBatchProgressDlg::showEvent(QShowEvent* Event) {
    // Without this a window shown again after a cancel would start its next run as cancelled.
    Cancelled = false;
    Button1->setText(QString::fromStdString(Texts("Cancel_text")));
    QDialog::showEvent(Event);
}

// The click leaves the window open, so it can stay up while the run winds down.
void TBatchProgressDlg::Button1Click() {
    Cancelled = true;
}

void TBatchProgressDlg::closeEvent(QCloseEvent* Event) {
    Cancelled = true;
    QDialog::closeEvent(Event);
}

// Escape closes the window, and so cancels too.
void TBatchProgressDlg::reject() {
    Cancelled = true;
    QDialog::reject();
}

} // namespace tessel
