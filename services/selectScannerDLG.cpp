/*
 * Offers a list to choose from and reports the choice through the dialog result: Button1 or a
 * double click accepts, Button2 rejects. The list and Texts have to be filled before the dialog is
 * shown, because showEvent picks the first row and sets the captions from them.
 */
#include "services/selectScannerDLG.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessel {

TfrmSelectScanner::TfrmSelectScanner(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmSelectScanner");
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setMinimumSize(320, 160);
    chkVisibleScannerDLG = new QCheckBox(this);
    chkVisibleScannerDLG->setObjectName("chkVisibleScannerDLG");
    chkVisibleScannerDLG->hide();
    Button1 = new QPushButton(this);
    Button1->setObjectName("Button1");
    // Enter accepts the chosen row.
    Button1->setDefault(true);
    Button2 = new QPushButton(this);
    Button2->setObjectName("Button2");
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(Button1);
    Buttons->addWidget(Button2);
    auto* Column = new QVBoxLayout(this);
    Column->addWidget(ListBox1);
    Column->addWidget(chkVisibleScannerDLG);
    Column->addLayout(Buttons);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

void TfrmSelectScanner::ApplyLanguage(const TTextLookup& Text) {
    // Texts is not set in the constructor, so it may still be empty here; the captions then stay
    // as they are.
    if (!Text) return;
    setWindowTitle(QString::fromStdString(Text("frm_SelectScan_caption")));
    Button1->setText(QString::fromStdString(Text("Select_text")));
    Button2->setText(QString::fromStdString(Text("Cancel_text")));
}

void TfrmSelectScanner::showEvent(QShowEvent* Event) {
    // An earlier choice is dropped at each showing. With an empty list there is no current row,
    // and currentRow() gives -1.
    if (ListBox1->count() > 0) ListBox1->setCurrentRow(0);
    ApplyLanguage(Texts);
    QDialog::showEvent(Event);
}

} // namespace tessel
