/*
 * Asks for the names of types and entries and carries out changes to types. TOneNameDialog lays
 * out one edit field and its descendants decide what OK does: TNamedTypeDialog creates the folder
 * itself, while TfrmRenTypes only checks the name and leaves the renaming to AskAndRenameType.
 * TNamedEntryDialog keeps the choice in EntryName and TypeName, and has to update TypeName by hand
 * whenever code changes the combo box. NamingMemory carries the last type and a changed flag from
 * one dialog to the next.
 */
#include "catalogue/NameDialogs.h"

#include "catalogue/LibraryWindowParts.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace tessel {

namespace {

template <class T> T* named(QWidget* Parent, const char* Name) {
    auto* Widget = new T(Parent);
    Widget->setObjectName(Name);
    return Widget;
}

// OK and Cancel in a row at the bottom right of Column.
void addButtonRow(QBoxLayout* Column, QPushButton* Ok, QPushButton* Cancel) {
    auto* Row = new QHBoxLayout;
    Row->addStretch(1);
    Row->addWidget(Ok);
    Row->addWidget(Cancel);
    Column->addLayout(Row);
}

std::string typed(const QLineEdit* Edit) {
    return Edit->text().toStdString();
}

} // namespace

TOneNameDialog::TOneNameDialog(QWidget* Parent, const char* Name, const char* CaptionKey)
    : QDialog(Parent), FCaptionKey(CaptionKey) {
    setObjectName(Name);
    Label1 = named<QLabel>(this, "Label1");
    EditName = named<QLineEdit>(this, "EditName");
    BtnOk = named<QPushButton>(this, "BtnOk");
    BtnCancel = named<QPushButton>(this, "BtnCancel");
    BtnOk->setDefault(true);
    auto* Column = new QVBoxLayout(this);
    auto* Row = new QHBoxLayout;
    Row->addWidget(Label1);
    Row->addWidget(EditName, 1);
    Column->addLayout(Row);
    addButtonRow(Column, BtnOk, BtnCancel);
    EditName->setMinimumWidth(220);
    // Called through a lambda when the click comes, by which time the derived dialog exists; its
    // BtnOkClick decides whether to accept.
    connect(BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(EditName, &QLineEdit::returnPressed, this, [this] { BtnOkClick(); });
}

void TOneNameDialog::showEvent(QShowEvent* Event) {
    // A dialog shown a second time starts empty, and its texts are read again, so they follow the
    // language file current at that moment.
    EditName->clear();
    setWindowTitle(LanguageQText(FCaptionKey));
    Label1->setText(LanguageQText("TypeNameLabel_text"));
    BtnOk->setText(LanguageQText("Ok_text"));
    BtnCancel->setText(LanguageQText("Cancel_text"));
    QDialog::showEvent(Event);
    EditName->setFocus();
}

// ---- creating a type ----

TNamedTypeDialog::TNamedTypeDialog(QWidget* Parent, TLibraryKind Kind, const char* CaptionKey, const char* Name)
    : TOneNameDialog(Parent, Name, CaptionKey), FRoot(LibraryRoot(Kind)) {}

void TNamedTypeDialog::showEvent(QShowEvent* Event) {
    // Cleared on each show, so an empty value after closing means no folder was made this time.
    FNewTypeName.clear();
    TOneNameDialog::showEvent(Event);
}

// The name is taken as typed, blanks and all.
void TNamedTypeDialog::BtnOkClick() {
    const std::string Name = EditName->text().toStdString();
    try {
        // CreateType returns false for an empty name or one that exists. The dialog still closes
        // as accepted, with FNewTypeName left empty, so callers must test the name and not only
        // the result.
        if (CreateType(FRoot, Name)) FNewTypeName = Name;
    } catch (const TLibraryError& Failure) {
        if (Failure.Reason == TLibraryError::InvalidName)
            Warn(this, LanguageQText("Msg_InvalidName_text"));
        else
            ShowError(this, QString::fromStdString("Cannot create " + Name));
        return;
    }
    accept();
}

TfrmNamedJacketTypes::TfrmNamedJacketTypes(QWidget* Parent)
    : TNamedTypeDialog(Parent, TLibraryKind::Jackets, "frmNamedJacketType_text", "frmNamedJacketTypes") {}

TfrmNamedBgTypes::TfrmNamedBgTypes(QWidget* Parent)
    : TNamedTypeDialog(Parent, TLibraryKind::Backgrounds, "frmNamedBgType_text", "frmNamedBgTypes") {}

// ---- a type's new name ----

TfrmRenTypes::TfrmRenTypes(QWidget* Parent) : TOneNameDialog(Parent, "frmRenTypes", "frmRenType_text") {}

void TfrmRenTypes::showEvent(QShowEvent* Event) {
    FNewName.clear();
    TOneNameDialog::showEvent(Event);
}

void TfrmRenTypes::BtnOkClick() {
    // Blanks around the name are cut, so " Sky " gives "Sky" and blanks alone count as empty.
    const std::string Name = EditName->text().trimmed().toStdString();
    if (Name.empty()) {
        Warn(this, LanguageQText("msg_Entertypename_text"));
        return;
    }
    if (!IsValidLibraryName(Name)) {
        Warn(this, LanguageQText("Msg_InvalidName_text"));
        return;
    }
    // Nothing is renamed here; AskAndRenameType does that once the dialog has closed.
    FNewName = Name;
    accept();
}

// ---- the type box's menu ----

TTypeMenu NewTypeMenu(QWidget* Owner, QComboBox* Types, const char* RenameName, const char* DeleteName) {
    TTypeMenu Type{new QMenu(Owner), nullptr, nullptr};
    Type.Menu->setObjectName("PopupType");
    Type.Rename = Type.Menu->addAction(QString());
    Type.Rename->setObjectName(RenameName);
    Type.Delete = Type.Menu->addAction(QString());
    Type.Delete->setObjectName(DeleteName);
    Types->setContextMenuPolicy(Qt::CustomContextMenu);
    // Owner is the context object, so the connection ends with it and the copied pointers are not
    // used after their menu is gone. The position arrives relative to Types, hence mapToGlobal.
    QObject::connect(Types, &QWidget::customContextMenuRequested, Owner, [Type, Types](QPoint At) {
        Type.Rename->setEnabled(Types->count() > 0);
        Type.Delete->setEnabled(Types->count() > 0);
        Type.Menu->popup(Types->mapToGlobal(At));
    });
    return Type;
}

std::optional<std::string> AskAndRenameType(QWidget* Parent, const std::filesystem::path& Root,
                                            const std::string& Type) {
    TfrmRenTypes Rename(Parent);
    // An empty Type, as from a box without entries, ends here before a dialog is shown.
    if (Type.empty() || Rename.exec() != QDialog::Accepted) return std::nullopt;
    try {
        RenameType(Root, Type, Rename.NewName());
    } catch (const TLibraryError& Failure) {
        ShowError(Parent, LibraryFailureText(Failure, "Msg_RenameFailed_text"));
        return std::nullopt;
    }
    return Rename.NewName();
}

bool AskAndDeleteType(QWidget* Parent, const std::filesystem::path& Root, const std::string& Type) {
    // Checked before the question, so nobody is asked about a folder that is not there.
    // DeleteTypeFolder checks again, which covers a change made while the question was open.
    if (!IsValidLibraryName(Type) || !IsRegularFolder(Root / Type)) return false;
    if (!AskYesNo(Parent, LanguageQText("Msg_DeleteType_text"))) return false;
    if (DeleteTypeFolder(Root, Type)) return true;
    ShowError(Parent, QString::fromStdString("Cannot delete " + Type));
    return false;
}

// ---- an entry's name and type ----

TNamingMemory& NamingMemory(TLibraryKind Kind) {
    // One memory per library, living until the program ends. Callers get a reference, so what one
    // dialog writes the next one reads.
    static TNamingMemory Jackets, Backgrounds;
    return Kind == TLibraryKind::Jackets ? Jackets : Backgrounds;
}

// LibraryRoot runs in the initializer list and may throw, in which case no dialog comes into
// being.
TNamedEntryDialog::TNamedEntryDialog(QWidget* Parent, TLibraryKind Kind, const char* CaptionKey,
                                     const char* Name)
    : QDialog(Parent), FKind(Kind), FRoot(LibraryRoot(Kind)), FCaptionKey(CaptionKey) {
    setObjectName(Name);
    Label1 = named<QLabel>(this, "Label1");
    EditName = named<QLineEdit>(this, "EditName");
    Label2 = named<QLabel>(this, "Label2");
    CBFolder = named<QComboBox>(this, "CBFolder");
    BtnNewFolder = named<QPushButton>(this, "BtnNewFolder");
    BtnOk = named<QPushButton>(this, "BtnOk");
    BtnCancel = named<QPushButton>(this, "BtnCancel");
    BtnOk->setDefault(true);
    const TTypeMenu TypeMenu = NewTypeMenu(this, CBFolder, "PopRenType", "PopDelType");
    PopupType = TypeMenu.Menu;
    PopRenType = TypeMenu.Rename;
    PopDelType = TypeMenu.Delete;
    CBFolder->setMinimumWidth(220);

    auto* Column = new QVBoxLayout(this);
    auto* Grid = new QGridLayout;
    Grid->addWidget(Label1, 0, 0, Qt::AlignRight);
    Grid->addWidget(EditName, 0, 1, 1, 2);
    Grid->addWidget(Label2, 1, 0, Qt::AlignRight);
    Grid->addWidget(CBFolder, 1, 1);
    Grid->addWidget(BtnNewFolder, 1, 2);
    Grid->setColumnStretch(1, 1);
    Column->addLayout(Grid);
    addButtonRow(Column, BtnOk, BtnCancel);

    connect(EditName, &QLineEdit::textChanged, this,
            [this](const QString& Text) { EntryName = Text.trimmed().toStdString(); });
    connect(EditName, &QLineEdit::returnPressed, this, &TNamedEntryDialog::BtnOkClick);
    // activated comes only from the user's choice, not from setCurrentIndex or setItemText; code
    // that changes the box has to set TypeName itself.
    connect(CBFolder, &QComboBox::activated, this, &TNamedEntryDialog::CBFolderChange);
    connect(PopRenType, &QAction::triggered, this, &TNamedEntryDialog::PopRenTypeClick);
    connect(PopDelType, &QAction::triggered, this, &TNamedEntryDialog::PopDelTypeClick);
    connect(BtnNewFolder, &QPushButton::clicked, this, &TNamedEntryDialog::BtnNewFolderClick);
    connect(BtnOk, &QPushButton::clicked, this, &TNamedEntryDialog::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ListTypesIntoCombo();
}

void TNamedEntryDialog::SetShowCaption(const QString& Text) {
    // Takes effect at the next ApplyLanguage; an empty text brings back the caption of
    // FCaptionKey.
    FShowCaption = Text;
}

void TNamedEntryDialog::SetTypeOnly(bool On) {
    FTypeOnly = On;
    Label1->setVisible(!On);
    EditName->setVisible(!On);
    // Overwrites the caption whether On is true or false, so a caller's own SetShowCaption has to
    // come after SetTypeOnly.
    SetShowCaption(On ? LanguageQText("frmSelectType_text") : QString());
}

// The types of the library; the one chosen when the dialog last closed is selected again
// (jackets), else the first. Without types nothing is chosen.
void TNamedEntryDialog::ListTypesIntoCombo() {
    CBFolder->clear();
    for (const std::string& Type : ListTypes(FRoot))
        CBFolder->addItem(QString::fromStdString(Type));
    // MatchFixedString ignores case, so a remembered "sky" also finds "Sky".
    const int Last = CBFolder->findText(QString::fromStdString(NamingMemory(FKind).LastType), Qt::MatchFixedString);
    // findText gives -1 when the type is gone; the first one is then taken. In an empty box index
    // 0 selects nothing and TypeName becomes empty, which BtnOkClick refuses.
    CBFolder->setCurrentIndex(Last >= 0 ? Last : 0);
    TypeName = CBFolder->currentText().toStdString();
}

void TNamedEntryDialog::ApplyLanguage() {
    setWindowTitle(FShowCaption.isEmpty() ? LanguageQText(FCaptionKey) : FShowCaption);
    Label1->setText(LanguageQText("NameLabel_text"));
    Label2->setText(LanguageQText("TypeLabel_text"));
    BtnOk->setText(LanguageQText("Ok_text"));
    BtnCancel->setText(LanguageQText("Cancel_text"));
    BtnNewFolder->setText(LanguageQText("CreateType_text"));
    PopRenType->setText(LanguageQText("frmImportBg_RenType_text"));
    PopDelType->setText(LanguageQText("frmImportBg_DelType_text"));
}

void TNamedEntryDialog::showEvent(QShowEvent* Event) {
    // Unlike in TOneNameDialog the former name is put back, so a name typed earlier is offered
    // again.
    EditName->setText(QString::fromStdString(EntryName));
    ListTypesIntoCombo();
    ApplyLanguage();
    QDialog::showEvent(Event);
    if (!FTypeOnly) EditName->setFocus();
}

void TNamedEntryDialog::done(int Result) {
    // Both accept and reject end in done, so the type of a cancelled dialog is remembered too.
    if (FKind == TLibraryKind::Jackets) NamingMemory(FKind).LastType = TypeName;
    QDialog::done(Result);
}

void TNamedEntryDialog::CBFolderChange() {
    TypeName = CBFolder->currentText().toStdString();
}

void TNamedEntryDialog::BtnNewFolderClick() {
    std::unique_ptr<TNamedTypeDialog> Create;
    if (FKind == TLibraryKind::Jackets)
        Create = std::make_unique<TfrmNamedJacketTypes>(this);
    else
        Create = std::make_unique<TfrmNamedBgTypes>(this);
    if (Create->exec() != QDialog::Accepted) return;
    ListTypesIntoCombo();
    NamingMemory(FKind).TypesChanged = true;
    const int Created = CBFolder->findText(QString::fromStdString(Create->NewTypeName()), Qt::MatchExactly);
    // With no folder made the name is empty, and the choice ListTypesIntoCombo made stands.
    if (!Create->NewTypeName().empty() && Created >= 0) {
        CBFolder->setCurrentIndex(Created);
        TypeName = Create->NewTypeName();
    }
}

void TNamedEntryDialog::PopRenTypeClick() {
    const std::optional<std::string> NewName = AskAndRenameType(this, FRoot, CBFolder->currentText().toStdString());
    if (!NewName) return;
    // Changed in place, which keeps the selection; a new listing would fall back to the remembered
    // or first type.
    CBFolder->setItemText(CBFolder->currentIndex(), QString::fromStdString(*NewName));
    NamingMemory(FKind).TypesChanged = true;
    TypeName = *NewName;
}

void TNamedEntryDialog::PopDelTypeClick() {
    if (!AskAndDeleteType(this, FRoot, CBFolder->currentText().toStdString())) return;
    NamingMemory(FKind).TypesChanged = true;
    ListTypesIntoCombo();
}

void TNamedEntryDialog::BtnOkClick() {
    // Without an editable name only the type counts: the name and file checks below are passed
    // over.
    if (FTypeOnly || !EditName->isEnabled()) {
        if (TypeName.empty())
            Warn(this, LanguageQText("Msg_PlsSelType_text"));
        else
            accept();
        return;
    }
    if (TypeName.empty()) {
        Warn(this, LanguageQText("Msg_PlsSelType_text"));
        return;
    }
    if (EntryName.empty()) {
        Warn(this, LanguageQText("Msg_PlsSetName_text"));
        return;
    }
    if (!IsValidLibraryName(EntryName) || !IsValidLibraryName(TypeName)) {
        Warn(this, LanguageQText("Msg_InvalidName_text"));
        return;
    }
    std::error_code Error;
    // For the type "Sky" and the name "dawn" a background is looked for at Sky/dawn.qvj under
    // FRoot. symlink_status lets a broken link count as taken too. Nothing is created here, so the
    // answer holds only for this moment.
    if (std::filesystem::exists(std::filesystem::symlink_status(EntryPath(FRoot / TypeName, EntryName, FKind), Error))) {
        Warn(this, LanguageQText("Msg_FileExist_text"));
        return;
    }
    accept();
}

TfrmNamedJackets::TfrmNamedJackets(QWidget* Parent)
    : TNamedEntryDialog(Parent, TLibraryKind::Jackets, "frmNamedJacket_text", "frmNamedJackets") {}

// Differs from TfrmNamedJackets in the library kind, and with it in the extension tested and in
// not remembering the last type.
TfrmNamedBgs::TfrmNamedBgs(QWidget* Parent)
    : TNamedEntryDialog(Parent, TLibraryKind::Backgrounds, "frmNamedBg_text", "frmNamedBgs") {}

} // namespace tessel
