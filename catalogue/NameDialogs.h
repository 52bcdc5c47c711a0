// The small dialogs that name library entries and manage types while doing so: creating
// a type, asking a type's new name, and giving an entry to save its name and type (or
// only a type, for a folder import).
#pragma once

#include "catalogue/LibraryFolders.h"

#include <QDialog>

#include <filesystem>
#include <optional>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace tessel {

// A dialog asking for one name: a label, the name's edit, OK (also Enter) and Cancel.
// Each showing starts with an empty edit and the captions of the current language.
class TOneNameDialog : public QDialog {
    Q_OBJECT
public:
    QLabel* Label1;
    QLineEdit* EditName;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

protected:
    TOneNameDialog(QWidget* Parent, const char* Name, const char* CaptionKey);
    void showEvent(QShowEvent* Event) override;
    // OK or Enter: the subclass checks the name and accepts.
    virtual void BtnOkClick() = 0;

private:
    const char* FCaptionKey;
};

// ---- creating a type ----

class TNamedTypeDialog : public TOneNameDialog {
    Q_OBJECT
public:
    // The type created by the last OK; empty when none was (the name was empty or taken).
    const std::string& NewTypeName() const { return FNewTypeName; }

protected:
    TNamedTypeDialog(QWidget* Parent, TLibraryKind Kind, const char* CaptionKey, const char* Name);
    void showEvent(QShowEvent* Event) override;
    void BtnOkClick() override;

private:
    std::filesystem::path FRoot;
    std::string FNewTypeName;
};

class TfrmNamedJacketTypes : public TNamedTypeDialog {
    Q_OBJECT
public:
    explicit TfrmNamedJacketTypes(QWidget* Parent = nullptr);
};

class TfrmNamedBgTypes : public TNamedTypeDialog {
    Q_OBJECT
public:
    explicit TfrmNamedBgTypes(QWidget* Parent = nullptr);
};

// ---- a type's new name ----

class TfrmRenTypes : public TOneNameDialog {
    Q_OBJECT
public:
    explicit TfrmRenTypes(QWidget* Parent = nullptr);
    // The trimmed name typed, read after OK: one that a type may take.
    const std::string& NewName() const { return FNewName; }

protected:
    void showEvent(QShowEvent* Event) override;
    void BtnOkClick() override;

private:
    std::string FNewName;
};

// ---- the type box's menu, shared by the naming dialogs and the choosers ----

// The menu of a type box with its two items, opened on a right click, both enabled only
// while the box holds a type.
struct TTypeMenu {
    QMenu* Menu;
    QAction* Rename;
    QAction* Delete;
};
TTypeMenu NewTypeMenu(QWidget* Owner, QComboBox* Types, const char* RenameName, const char* DeleteName);

// Asks the new name of Type (TfrmRenTypes) and moves its folder; a failure is shown. The
// new name, or nothing.
std::optional<std::string> AskAndRenameType(QWidget* Parent, const std::filesystem::path& Root,
                                            const std::string& Type);
// Asks before deleting the type folder Type with its entries; a failure is shown. True
// when it was deleted.
bool AskAndDeleteType(QWidget* Parent, const std::filesystem::path& Root, const std::string& Type);

// ---- an entry's name and type ----

// What the naming dialog of a library keeps between its showings.
struct TNamingMemory {
    std::string LastType;     // the type chosen when the jacket dialog last closed
    bool TypesChanged = false; // a type was created, renamed or deleted; the choosers clear it
};
TNamingMemory& NamingMemory(TLibraryKind Kind);

class TNamedEntryDialog : public QDialog {
    Q_OBJECT
public:
    // Set before showing (the file's name), read after OK (trimmed).
    std::string EntryName;
    // The type chosen; read after OK.
    std::string TypeName;

    // A caption in place of the dialog's own while not empty.
    void SetShowCaption(const QString& Text);
    // Type-only mode (a folder import): the name controls hidden.
    void SetTypeOnly(bool On);

    QLabel* Label1;
    QLineEdit* EditName;
    QLabel* Label2;
    QComboBox* CBFolder;
    QMenu* PopupType;
    QAction* PopRenType;
    QAction* PopDelType;
    QPushButton* BtnNewFolder;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

protected:
    TNamedEntryDialog(QWidget* Parent, TLibraryKind Kind, const char* CaptionKey, const char* Name);
    void showEvent(QShowEvent* Event) override;
    void done(int Result) override;

private:
    void ListTypesIntoCombo();
    void ApplyLanguage();
    void BtnNewFolderClick();
    void PopRenTypeClick();
    void PopDelTypeClick();
    void BtnOkClick();
    void CBFolderChange();

    TLibraryKind FKind;
    std::filesystem::path FRoot;
    const char* FCaptionKey;
    QString FShowCaption;
    bool FTypeOnly = false;
};

class TfrmNamedJackets : public TNamedEntryDialog {
    Q_OBJECT
public:
    explicit TfrmNamedJackets(QWidget* Parent = nullptr);
};

class TfrmNamedBgs : public TNamedEntryDialog {
    Q_OBJECT
public:
    explicit TfrmNamedBgs(QWidget* Parent = nullptr);
};

} // namespace tessel
