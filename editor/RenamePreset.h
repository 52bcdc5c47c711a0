// The one-line name prompt of the preset lists.
#pragma once
#include <QDialog>
#include <QString>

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
    // The caption and edit label while shown; empty for the prompt's own rename texts.
    QString Prompt;

protected:
    void showEvent(QShowEvent* Event) override;
};

// The name prompt over Parent with Prompt (empty: the prompt's own texts) and Name in the
// edit; the name typed, or nothing when cancelled.
std::optional<std::string> AskPresetName(QWidget* Parent, const QString& Prompt, const std::string& Name);

} // namespace tessel
