// The one-line name prompt of the preset lists.
#pragma once
#include <QDialog>

#include <optional>
#include <string>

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

// The name prompt with Caption and Name; the name typed, or nothing when cancelled.
std::optional<std::string> AskPresetName(QWidget* Parent, const std::string& Caption,
                                         const std::string& Name);

} // namespace tessel
