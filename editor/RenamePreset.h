// The one-line name prompt of the preset lists.
#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessel {

class TfrmRenamePreset : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRenamePreset(QWidget* Parent = nullptr);

    QLabel* LabeledEdit1Label = nullptr;
    QLineEdit* LabeledEdit1 = nullptr;
    QPushButton* RzBitBtn1 = nullptr; // OK
    QPushButton* RzBitBtn2 = nullptr; // Cancel

protected:
    void showEvent(QShowEvent* Event) override;
};

} // namespace tessel
