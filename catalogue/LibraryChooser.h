// The choosers: a library shown one type at a time as a grid of thumbnails, from which
// the user picks an entry (SelectedFile after OK). The same window manages the library:
// entries are renamed in place, deleted and moved to other types through the grid's menu,
// types renamed and deleted through the type box's menu, and files imported. One window
// serves both libraries: TFormImportJacket shows the jackets, TFormImportBg the
// backgrounds, with a try-on preview of the cut-out person, a rebuild of missing
// thumbnails and a button to take any picture file instead.
#pragma once

#include "catalogue/LibraryFolders.h"
#include "imageio/ImageBuffer.h"

#include <QDialog>

#include <filesystem>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace tessel {

class TThumbnailGrid;

// What tells the two choosers apart.
struct TChooserKind {
    TLibraryKind Library;
    const char* Name;         // the window's object name
    const char* CaptionKey;   // its caption
    const char* NameKey;      // Label1
    const char* TypeKey;      // Label2
    const char* SelectKey;    // btnSelect
    const char* ImportKey;    // BtnImport
    const char* DeleteKey;    // PopDelete
    const char* MoveKey;      // PopMove
    const char* RenTypeKey;   // PopRenameType
    const char* DelTypeKey;   // PopDelType
    const char* NoNameKey;    // Select without a name
    const char* NoEntryKey;   // Select with a name no entry has
    const char* ReplaceKey;   // a move onto an entry of the same name
    int MaximumHeight;
};

class TLibraryChooser : public QDialog {
    Q_OBJECT
public:
    // The entry chosen (its ".qvt" or ".qvj"), or for backgrounds any picture file opened.
    const std::filesystem::path& SelectedFile() const { return FSelectedFile; }

    // Manage mode: Text replaces the caption at the next showing, and the cancel button
    // reads "Close"; an empty Text ends it. Callers hide btnSelect meanwhile.
    void SetManageCaption(const QString& Text) { FManageCaption = Text; }

    // The type shown (its folder).
    const std::filesystem::path& CurrentTypeFolder() const { return FCurrentFolder; }

    TThumbnailGrid* ListViewThumb;
    QMenu* PopupThumb;
    QAction* PopDelete;
    QMenu* PopMove;
    QWidget* Panel1;
    QLabel* Label1;
    QLineEdit* EditFileName;
    QLabel* Label2;
    QComboBox* CBFolder;
    QMenu* PopupType;
    QAction* PopRenameType;
    QAction* PopDelType;
    QPushButton* btnSelect;
    QPushButton* btnCancel;
    QPushButton* BtnImport;

protected:
    TLibraryChooser(QWidget* Parent, const TChooserKind& Kind);

    void showEvent(QShowEvent* Event) override;
    void done(int Result) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    // The thumbnail of the selected entry; null when none is selected.
    const ImageBuffer* SelectedThumbnail() const;
    // Lists the current type again.
    void ListEntries();
    // The selection moved (also to nothing).
    virtual void SelectionChanged() {}
    // Sets the entry chosen.
    void SetSelectedFile(const std::filesystem::path& File) { FSelectedFile = File; }
    // The window's own import window, created, shown and freed.
    virtual void RunImportWindow() = 0;

    const std::filesystem::path& Root() const { return FRoot; }

private:
    void ApplyLanguage();
    void ListTypesIntoCombo();
    void BuildMoveMenu();
    void CBFolderChange();
    void EditFileNameChange(const QString& Text);
    void ListViewThumbSelected(int Row);
    void ListViewThumbMenu(int Row, QPoint At);
    void CaptionEdited(int Row, const QString& Caption);
    void btnSelectClick();
    void DeleteItem(int Row, const char* QuestionEnd);
    void MoveEntryTo(int Row, const std::string& Type);
    void PopRenameTypeClick();
    void PopDelTypeClick();
    void BtnImportClick();

    TChooserKind FKind;
    std::filesystem::path FRoot;
    std::filesystem::path FCurrentFolder;
    std::filesystem::path FSelectedFile;
    QString FManageCaption;
    // Parallel to the grid's items: each one's path and thumbnail.
    std::vector<std::filesystem::path> FPaths;
    std::vector<ImageBuffer> FThumbnails;
    int FMenuRow = -1; // the item the grid's menu was opened on
};

class TFormImportJacket : public TLibraryChooser {
    Q_OBJECT
public:
    explicit TFormImportJacket(QWidget* Parent = nullptr);

protected:
    void RunImportWindow() override;
};

class TFormImportBg : public TLibraryChooser {
    Q_OBJECT
public:
    explicit TFormImportBg(QWidget* Parent = nullptr);

    // The cut-out person to try the backgrounds on in the next showing (fitted into
    // 120 × 120); forgotten when the window closes.
    void SetPersonPreview(const ImageBuffer& Person);

    QPushButton* BtnRefreshThumb;
    QPushButton* btnOpen;
    QLabel* ImageEnPrev;

protected:
    void showEvent(QShowEvent* Event) override;
    void done(int Result) override;
    void SelectionChanged() override;
    void RunImportWindow() override;

private:
    void UpdateTryOnPreview();
    void BtnRefreshThumbClick();
    void btnOpenClick();

    ImageBuffer FPerson;
};

} // namespace tessel
