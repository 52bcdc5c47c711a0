/*
 * Builds the dialog that asks how batch results are saved: over the originals, under a new name,
 * or in a chosen folder. The constructor creates the controls without texts; each show fills those
 * in through ApplyLanguage. Choice reads the controls into a TBatchOutputChoice, and ShowChoice
 * sets them from given values. Each check box governs whether its text field is enabled, and that
 * has to be refreshed by hand when code, not the user, changes the box.
 */
#include "services/SaveOptionDLG.h"

#include "engine/core.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace tessel {

namespace {

// Returns the widget with its own type, so that creating, naming and storing it fit in one
// expression.
template <class W> W* named(W* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
}

} // namespace

TSaveOptionDialog::TSaveOptionDialog(QWidget* Parent) : QDialog(Parent) {
    setObjectName("SaveOptionDialog");
    setModal(true);
    setMinimumSize(617, 135);
    // All of ApplyLanguage's texts go through this function, so replacing it changes where they
    // come from at the next show.
    Texts = [](std::string_view Key) { return ReadLangText(Key); };
    // The widgets take the dialog as parent, so Qt deletes them with it.
    rbtnReplace = named(new QRadioButton(this), "rbtnReplace");
    rbtnRenameandSave = named(new QRadioButton(this), "rbtnRenameandSave");
    rbtnRenameandSave->setChecked(true);
    chkAddPrefix = named(new QCheckBox(this), "chkAddPrefix");
    chkAddPrefix->setChecked(true);
    edtPrefix = named(new QLineEdit(this), "edtPrefix");
    chkAddSuffix = named(new QCheckBox(this), "chkAddSuffix");
    edtSuffix = named(new QLineEdit(this), "edtSuffix");
    // Matches the suffix box, which starts unticked; the prefix box starts ticked, so its field
    // stays enabled.
    edtSuffix->setEnabled(false);
    rbtnSaveinNewFolder = named(new QRadioButton(this), "rbtnSaveinNewFolder");
    edttargetFolder = named(new QLineEdit(this), "edttargetFolder");
    // Where the user keeps photos, as the start of a new folder choice.
    edttargetFolder->setText(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    Button1 = named(new QPushButton(this), "Button1");
    auto* Buttons = new QDialogButtonBox(this);
    BitBtn1 = named(Buttons->addButton(QDialogButtonBox::Ok), "BitBtn1");
    BitBtn2 = named(Buttons->addButton(QDialogButtonBox::Cancel), "BitBtn2");

    // Checking one mode unchecks the others, which Choice relies on when it tests them in turn.
    auto* Modes = new QButtonGroup(this);
    for (QRadioButton* Mode : {rbtnReplace, rbtnRenameandSave, rbtnSaveinNewFolder})
        Modes->addButton(Mode);
    auto* Grid = new QGridLayout;
    Grid->addWidget(rbtnReplace, 0, 0, 1, 5);
    Grid->addWidget(rbtnRenameandSave, 1, 0);
    Grid->addWidget(chkAddPrefix, 1, 1);
    Grid->addWidget(edtPrefix, 1, 2);
    Grid->addWidget(chkAddSuffix, 1, 3);
    Grid->addWidget(edtSuffix, 1, 4);
    Grid->addWidget(rbtnSaveinNewFolder, 2, 0);
    Grid->addWidget(edttargetFolder, 2, 1, 1, 3);
    Grid->addWidget(Button1, 2, 4);
    auto* Column = new QVBoxLayout(this);
    // Column takes over Grid, which was created without a parent.
    Column->addLayout(Grid);
    Column->addWidget(Buttons);

    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, &TSaveOptionDialog::Button1Click);
    // The clicked signal answers the user only: a setChecked in code does not emit it, so
    // ShowChoice calls these two slots itself.
    connect(chkAddPrefix, &QCheckBox::clicked, this, &TSaveOptionDialog::chkAddPrefixClick);
    connect(chkAddSuffix, &QCheckBox::clicked, this, &TSaveOptionDialog::chkAddSuffixClick);
}

void TSaveOptionDialog::ApplyLanguage() {
    auto Text = [this](std::string_view Key) { return QString::fromStdString(Texts(Key)); };
    setWindowTitle(Text("frm_SaveOptions_caption"));
    rbtnReplace->setText(Text("frm_SaveOptions_Replace"));
    rbtnRenameandSave->setText(Text("frm_SaveOptions_Rename"));
    rbtnSaveinNewFolder->setText(Text("frm_SaveOptions_SaveinFolder"));
    chkAddPrefix->setText(Text("frm_SaveOptions_prefix"));
    chkAddSuffix->setText(Text("frm_SaveOptions_Suffix"));
    Button1->setText(Text("frm_SaveOptions_Browse"));
    BitBtn1->setText(Text("OK_text"));
    BitBtn2->setText(Text("Cancel_text"));
    // Every opening offers the language's own prefix.
    edtPrefix->setText(Text("frm_SaveOptions_Defaultprefix"));
}

// Texts are set before the dialog appears, so a changed language shows at the next opening.
void TSaveOptionDialog::showEvent(QShowEvent* Event) {
    ApplyLanguage();
    QDialog::showEvent(Event);
}

TBatchOutputChoice TSaveOptionDialog::Choice() const {
    TBatchOutputChoice C;
    if (rbtnReplace->isChecked())
        C.SaveMode = kSaveReplace;
    else if (rbtnRenameandSave->isChecked())
        C.SaveMode = kSaveRename;
    else if (rbtnSaveinNewFolder->isChecked())
        C.SaveMode = kSaveToFolder;
    // The folder is passed on only in its own mode, although the field keeps its text in the
    // others. Prefix and suffix follow their check boxes whatever the mode.
    if (C.SaveMode == kSaveToFolder) C.Folder = edttargetFolder->text().toStdString();
    if (chkAddPrefix->isChecked()) C.Prefix = edtPrefix->text().toStdString();
    if (chkAddSuffix->isChecked()) C.Suffix = edtSuffix->text().toStdString();
    return C;
}

void TSaveOptionDialog::ShowChoice(uint8_t Mode, const QString& Folder, const QString& Prefix,
                                   const QString& Suffix) {
    // A Mode that is none of the three leaves the current selection as it is.
    if (Mode == kSaveReplace) rbtnReplace->setChecked(true);
    if (Mode == kSaveRename) rbtnRenameandSave->setChecked(true);
    if (Mode == kSaveToFolder) rbtnSaveinNewFolder->setChecked(true);
    edttargetFolder->setText(Folder);
    edtPrefix->setText(Prefix);
    edtSuffix->setText(Suffix);
    // An empty text unticks its box: a Prefix of "" with a Suffix of "_s" leaves only the suffix
    // ticked and its field enabled.
    chkAddPrefix->setChecked(!Prefix.isEmpty());
    chkAddSuffix->setChecked(!Suffix.isEmpty());
    chkAddPrefixClick();
    chkAddSuffixClick();
}

void TSaveOptionDialog::Button1Click() {
    QFileDialog Dialog(this, rbtnSaveinNewFolder->text(), edttargetFolder->text());
    Dialog.setObjectName("RzSelectFolderDialog1");
    // Uses Qt's own dialog in place of the system's.
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    Dialog.setFileMode(QFileDialog::Directory);
    Dialog.setOption(QFileDialog::ShowDirsOnly);
    // Leaving without a choice changes neither the folder nor the mode.
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return;
    edttargetFolder->setText(Dialog.selectedFiles().constFirst());
    // Picking a folder also selects the folder mode; in another mode Choice would pass over the
    // folder.
    rbtnSaveinNewFolder->setChecked(true);
}

// Follows the box's state and does not toggle, so calling it again does no harm. A disabled field
// keeps its text for when the box is ticked again.
void TSaveOptionDialog::chkAddPrefixClick() {
    edtPrefix->setEnabled(chkAddPrefix->isChecked());
}

void TSaveOptionDialog::chkAddSuffixClick() {
    edtSuffix->setEnabled(chkAddSuffix->isChecked());
}

} // namespace tessel
