/*
 * Asks for one line of text in a modal dialog. The constructor builds the controls without
 * captions, and showEvent fills them from the current language on each show, so Prompt has to be
 * set before the dialog appears. AskPresetName keeps that order and reads the edit once exec
 * returns.
 */
#include "editor/RenamePreset.h"

#include "editor/LanguageTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessel {

TfrmRenamePreset::TfrmRenamePreset(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmRenamePreset");
    setMinimumSize(238, 78);
    auto* Layout = new QVBoxLayout(this);
    LabeledEdit1Label = new QLabel(this);
    LabeledEdit1 = new QLineEdit(this);
    LabeledEdit1->setObjectName("LabeledEdit1");
    // The buddy gets the focus when the label's shortcut letter is pressed.
    LabeledEdit1Label->setBuddy(LabeledEdit1);
    RzBitBtn1 = new QPushButton(this);
    RzBitBtn1->setObjectName("RzBitBtn1");
    // As the default button it is pressed by Enter in the edit, which accepts the dialog.
    RzBitBtn1->setDefault(true);
    RzBitBtn2 = new QPushButton(this);
    RzBitBtn2->setObjectName("RzBitBtn2");
    connect(RzBitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(RzBitBtn1);
    Buttons->addWidget(RzBitBtn2);
    Layout->addWidget(LabeledEdit1Label);
    Layout->addWidget(LabeledEdit1);
    Layout->addLayout(Buttons);
}

void TfrmRenamePreset::showEvent(QShowEvent* Event) {
    // An empty Prompt uses two different language keys, one for the caption and one for the label;
    // a given Prompt serves for both.
    setWindowTitle(Prompt.isEmpty() ? QString::fromStdString(LanguageText("form_rename_text")) : Prompt);
    LabeledEdit1Label->setText(
        Prompt.isEmpty() ? QString::fromStdString(LanguageText("form_rename_entername_text")) : Prompt);
    RzBitBtn1->setText(QString::fromStdString(LanguageText("OK_text")));
    RzBitBtn2->setText(QString::fromStdString(LanguageText("Cancel_text")));
    QDialog::showEvent(Event);
    LabeledEdit1->setFocus();
}

std::optional<std::string> AskPresetName(QWidget* Parent, const QString& Prompt, const std::string& Name) {
    TfrmRenamePreset Dialog(Parent);
    Dialog.Prompt = Prompt;
    Dialog.LabeledEdit1->setText(QString::fromStdString(Name));
    // Escape and closing the window also end as rejected, so they return nothing just as the
    // second button does.
    if (Dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The text is returned as typed, so an accepted name may be empty or unchanged and the caller
    // has to handle both.
    return Dialog.LabeledEdit1->text().toStdString();
}

} // namespace tessel
