// The import windows: a file browsed to (or dropped) is shown layer by layer, one layer
// previewed over the checkerboard, and saved as an entry of the library under a name and
// type; or a whole folder is imported into one type. One window serves both libraries:
// TFormImportLayer makes jacket templates, TFormImportBgLayer backgrounds.
#pragma once

#include "catalogue/FolderImport.h"
#include "catalogue/ImportSource.h"
#include "catalogue/LibraryFolders.h"

#include <QDialog>
#include <QImage>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <vector>

class QFileSystemModel;
class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class QTreeView;

namespace tessel {

class TNamedEntryDialog;
class TThumbnailGrid;
class TfrmDefaultLayers;

// A layer over the checkerboard at a zoom; a left click asks to zoom in, a right click to
// zoom out.
class TLayerPreview : public QWidget {
    Q_OBJECT
public:
    explicit TLayerPreview(QWidget* Parent = nullptr);
    void SetPicture(const ImageBuffer& Picture);
    QSize PictureSize() const { return FPicture.size(); }
    // Sizes the control to the picture at Percent.
    void SetZoom(double Percent);
    double Zoom() const { return FZoom; }

signals:
    void ZoomAsked(bool In);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;

private:
    QImage FPicture;
    QImage FScaled; // the picture at the zoom, below 100 %
    double FZoom = 100;
};

// What tells the two import windows apart.
struct TImportWindowKind {
    TLibraryKind Library;
    const char* Name;        // the window's object name
    const char* CaptionKey;  // its caption
    const char* FolderKey;   // btnImportFolder
    const char* LayerTabKey; // TabSheetLayer
    const char* NoFilesKey;  // a folder with nothing to import
    QStringList Mask;        // the file list's
    QSize MinimumSize;
};

class TImportLayerWindow : public QDialog, public TFolderImportHost {
    Q_OBJECT
public:
    ~TImportLayerWindow() override;

    // Loads a layered file or a picture into the window, replacing what it showed.
    void LoadSourceFile(const std::filesystem::path& Path);

    // The file shown and its layers.
    const TImportSource& Source() const { return FSource; }
    // The layer shown, -1 when none.
    int CurrentLayer() const { return FCurrentLayer; }
    // True while a folder import runs.
    bool Busy() const { return FBusy; }

    QWidget* Panel1;
    QTreeView* ShellTreeView;
    QListView* RzFileListBox;
    QPushButton* btnImportFolder;
    QScrollArea* ImageScrollBox;
    TLayerPreview* ImageEnShow;
    QTabWidget* RzPageControl;
    QWidget* TabSheetLayer;
    TThumbnailGrid* ListViewThumb;
    QPushButton* BtnSave;
    QPushButton* BtnExit;
    QStatusBar* StatusBar;
    QLabel* StatusPanels[3];

protected:
    TImportLayerWindow(QWidget* Parent, const TImportWindowKind& Kind);

    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void reject() override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

    // The folder import's questions and reports.
    std::optional<TLayerChoice> ChooseLayer(const TPSDGraphic& File, const std::filesystem::path& Path) override;
    void Progress(int Percent) override;
    std::optional<TDiskSpace> Disk() override;

private:
    void BuildControls();
    void ApplyLanguage();
    void ClearSource();
    void ShowSource();
    void ShowLayer(int Index);
    void FitZoom();
    void SetZoom(double Percent);
    void UpdateStatus();
    void ShowFolder(const std::filesystem::path& Folder);

    void ShellTreeViewChange();
    void RzFileListBoxClick();
    void ListViewThumbClick(int Row);
    void BtnSaveClick();
    void BtnExitClick();
    void btnImportFolderClick();
    void RunFolderImport(const std::filesystem::path& Folder, const std::filesystem::path& Target);

    // The progress bar over status panel 3 while a folder import runs, with its text in
    // panel 2; nothing when Percent is negative (the run has ended).
    void ImageLoadProgress(int Percent);

    std::unique_ptr<TNamedEntryDialog> NewNamingDialog();

    TImportWindowKind FKind;
    std::filesystem::path FRoot;
    TImportSource FSource;
    std::vector<TLayerThumbnails> FThumbnails;
    int FCurrentLayer = -1;
    bool FWarnLowDisk = true;
    bool FBusy = false;
    QFileSystemModel* FFolders;
    QFileSystemModel* FFiles;
    QProgressBar* FProgress = nullptr;
    std::unique_ptr<TfrmDefaultLayers> FDefaultLayers;
};

class TFormImportLayer : public TImportLayerWindow {
    Q_OBJECT
public:
    explicit TFormImportLayer(QWidget* Parent = nullptr);
};

class TFormImportBgLayer : public TImportLayerWindow {
    Q_OBJECT
public:
    explicit TFormImportBgLayer(QWidget* Parent = nullptr);
};

} // namespace tessel
