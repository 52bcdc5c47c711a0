// Where the batch writes each processed file: over the original, beside it under a new
// name with a prefix and/or suffix, or into another folder. Shown from the batch dialog's
// "Save Options" button; the batch reads its choice.
#pragma once
#include "adjust/DialogTexts.h"
#include "services/BatchNames.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tessel {

class TSaveOptionDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSaveOptionDialog(QWidget* Parent = nullptr);
    void ApplyLanguage();

    // The mode of the checked choice (255 when none is), the folder in mode 2, the prefix
    // and suffix whose boxes are checked.
    TBatchOutputChoice Choice() const;
    // The stored choice into the controls: mode 0, 1 or 2 checks its button (another
    // leaves the buttons), the texts as given, a box checked for a text that is not empty.
    void ShowChoice(uint8_t Mode, const QString& Folder, const QString& Prefix, const QString& Suffix);

    TTextLookup Texts; // the language's texts, applied at every showing

    QRadioButton* rbtnReplace = nullptr;
    QRadioButton* rbtnRenameandSave = nullptr;
    QCheckBox* chkAddPrefix = nullptr;
    QLineEdit* edtPrefix = nullptr;
    QCheckBox* chkAddSuffix = nullptr;
    QLineEdit* edtSuffix = nullptr;
    QRadioButton* rbtnSaveinNewFolder = nullptr;
    QLineEdit* edttargetFolder = nullptr;
    QPushButton* Button1 = nullptr; // Browse...
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Cancel

public slots:
    void Button1Click();
    void chkAddPrefixClick();
    void chkAddSuffixClick();

protected:
    void showEvent(QShowEvent* Event) override;
};

} // namespace tessel
