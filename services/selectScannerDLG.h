// The scanner choice: the devices found, in their order, the first one chosen at the start.
#pragma once
#include "adjust/DialogTexts.h"

#include <QDialog>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace tessel {

class TfrmSelectScanner : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectScanner(QWidget* Parent = nullptr);
    void ApplyLanguage(const TTextLookup& Text);

    QListWidget* ListBox1 = nullptr;
    // Whether to use the scanner's own dialog: no scanner here has one, so it stays hidden
    // and off.
    QCheckBox* chkVisibleScannerDLG = nullptr;
    QPushButton* Button1 = nullptr; // select
    QPushButton* Button2 = nullptr; // cancel
    TTextLookup Texts;

protected:
    void showEvent(QShowEvent* Event) override;
};

} // namespace tessel
