// The batch dialog: the list of photos to process, each file's own retouch, levels,
// colour balance, automatic adjustment and rotation set while its live preview is shown,
// and how the results are saved. Created once at start; the main window shows it modally
// from its batch command and, after OK, runs Jobs() with OutputChoice().
//
// The dialog is split over frmBatchprocessing.cpp (construction, language, settings,
// life cycle), frmBatchprocessing_files.cpp (the list, the thumbnails, selection, rotation)
// and frmBatchprocessing_preview.cpp (the preview, its analyses and the stores).
#pragma once
#include "adjust/DialogTexts.h"
#include "adjust/HistogramView.h"
#include "services/BatchList.h"
#include "services/BatchPreview.h"
#include "services/BatchRun.h"

#include <QDialog>
#include <QImage>

#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QDoubleSpinBox;
class QGroupBox;
class QTimer;
class QToolBox;
class QToolButton;
class QTreeWidget;

namespace tessel {

class TBatchRetouchControls;
class TClickSlider;
class TLevelPointPair;
class TGammaPair;
class TSaveOptionDialog;
class TThumbnailGrid;
class Load2ImagelistThread;
class TBatchPreviewPicture;

class TfrmBatch : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBatch(QWidget* Parent = nullptr);
    ~TfrmBatch() override;

    // ---- what the run takes ----
    int FileCount() const { return FList.FileCount(); }
    const TBatchList& List() const { return FList; }
    // Every file with its parameters, in list order.
    std::vector<TBatchJob> Jobs() const;
    TBatchOutputChoice OutputChoice() const;

    TTextLookup Texts; // the language's texts, applied at every showing
    // The automatic colour the previews and the viewer use (the main window's).
    TAutoColorSettings AutoColor;
    TSaveOptionDialog* SaveOptions() const { return FSaveOptions; }

    // ---- operations ----
    void ApplyLanguage();
    void ReadControls(bool Refresh);
    void StoreRetouchParams(bool Refresh);
    void StoreLevels(bool Refresh);
    void StoreColorBalance(bool Refresh);
    void StoreSaveOptions(bool Refresh);
    void StoreAutoAdjust(bool Refresh);
    void ShowFileParams();
    void SelectRange(int First, int Last);
    void RemoveSelected();
    void ApplyViewMode();
    void LoadSettings();
    void SaveSettings();
    // Adds the photos of Folder, or the given files, as the buttons do after their dialogs.
    void AddFolder(const QString& Folder);
    void AddFiles(const QStringList& Files);
    // The indices the user has selected: in the grid in thumbnail mode, else in the list.
    std::vector<int> SelectedIndices() const;
    // The preview's pictures: the unadjusted copy and the adjusted one shown.
    const ImageBuffer& Backup() const { return FBackup; }
    const ImageBuffer& Shown() const { return FShown; }
    const TPreviewAdjustments& PreviewAdjustments() const { return FAdjust; }

    // ---- components ----
    // Right side: the group bar and OK / Cancel.
    QToolBox* RzGroupBar1 = nullptr;
    QCheckBox* chkretouch = nullptr;
    TBatchRetouchControls* pnParams = nullptr;
    QPushButton* btnPreview = nullptr;
    QPushButton* btnSetasDefault = nullptr;
    TClickSlider* trbLevelLow = nullptr;
    TClickSlider* trbLevelHigh = nullptr;
    TClickSlider* trbGamma = nullptr;
    QDoubleSpinBox* edtLevelLow = nullptr;
    QDoubleSpinBox* edtLevelHigh = nullptr;
    QDoubleSpinBox* edtGamma = nullptr;
    QLabel* lblLevelLow = nullptr;
    QLabel* lblLevelHigh = nullptr;
    QLabel* lblGamma = nullptr;
    THistogramView* Image1 = nullptr;
    std::array<QRadioButton*, 4> ZoneButtons{}; // rbtnSHighlight, RBtnHighlight, RbtnMidtones, RbtnShadow
    QComboBox* RzComboBox1 = nullptr;
    TClickSlider* trbred = nullptr;
    TClickSlider* trbgre = nullptr;
    TClickSlider* trbBlu = nullptr;
    QSpinBox* edtRed = nullptr;
    QSpinBox* edtGreen = nullptr;
    QSpinBox* edtBlue = nullptr;
    QCheckBox* chkpreserveL = nullptr;
    QGroupBox* GroupBox2 = nullptr; // the skin colour
    QToolButton* btnColorpick = nullptr;
    QPushButton* Shape7 = nullptr; // the picked skin colour
    QPushButton* Shape8 = nullptr; // the target
    std::array<QPushButton*, 14> SkinSwatches{}; // Shape9 .. Shape22
    QRadioButton* rbtnNoadjust = nullptr;
    QRadioButton* rbtnAutoLevel = nullptr;
    QRadioButton* rbtnAutoColor = nullptr;
    QCheckBox* chklimitAutoColor = nullptr; // never shown; mirrors the files' field
    QPushButton* btnRotateCWall = nullptr;
    QPushButton* btnRotateCCWAll = nullptr;
    QPushButton* btnSaveOption = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Cancel
    // Left side: the preview over the file area.
    QWidget* Panel2 = nullptr;
    TBatchPreviewPicture* Image2 = nullptr;
    QPushButton* btnOrig = nullptr;
    QTreeWidget* ListView1 = nullptr;
    TThumbnailGrid* ImageEnMView1 = nullptr;
    QToolButton* btnList = nullptr;
    QToolButton* btnThumb = nullptr;
    QToolButton* btnReport = nullptr;
    QPushButton* btnAddFolder = nullptr;
    QPushButton* btnAddFiles = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnRemoveAll = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QAction* actSelectAll = nullptr;
    QProgressBar* RzProgressBar1 = nullptr; // thumbnails loaded
    QTimer* tmrLoadImage = nullptr;

    // ---- navigation state ----
    int ShownIndex = -1;
    int PendingIndex = 0;
    int ViewMode = 0; // 0 list, 1 thumbnails, 2 report
    bool ForceReload = false;

public slots:
    void btnAddFolderClick();
    void btnAddFilesClick();
    void btnRemoveClick();
    void btnRemoveAllClick();
    void actSelectAllExecute();
    void btnResetClick();
    void btnPreviewClick();
    void btnSetasDefaultClick();
    void btnSaveOptionClick();
    void btnRotateCWallClick();
    void btnRotateCCWAllClick();
    void chkretouchClick();
    void rbtnSHighlightClick();
    void btnColorpickClick();
    void LoadPreview(); // tmrLoadImage
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent* Event) override;
    void done(int Result) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    friend class Load2ImagelistThread;
    void BuildParameterGroup(QWidget* Page);
    void BuildLevelGroup(QWidget* Page);
    void BuildColorGroup(QWidget* Page);
    void BuildOtherGroup(QWidget* Page);
    QWidget* BuildFileArea();

    // The preview (frmBatchprocessing_preview.cpp).
    void RefreshPreview();
    void RunAnalyses();
    void ResetAnalyses();
    void ShowAdjusted(bool Adjusted);
    void PickSkinAt(QPoint Picture);
    void ChooseTarget(const std::array<uint8_t, 3>& Colour);
    void ClearPreview();
    void ShowZone(int Zone);
    void ResetWorkingValues();

    // The files (frmBatchprocessing_files.cpp).
    void AppendFiles(const std::vector<std::filesystem::path>& Files);
    void RefreshFileList();
    void RestartLoadTimer();
    void StopThumbnails();
    void RotateSelected(bool Clockwise);
    void ListSelectionChanged();
    void GridSelectionChanged();
    void CopySelection(bool FromGrid);
    void ThumbnailLoaded(int Row, const QImage& Thumbnail);

    TBatchList FList;
    TGeneralParam FWorking;    // what the controls show
    TPreviewAdjustments FAdjust; // what the preview applies
    bool FSkinPicked = false;
    std::array<uint8_t, 3> FPicked{255, 255, 255}, FTarget{};
    std::string FTakenFolder; // the last folder the output choice took in mode 2
    ImageBuffer FBackup, FShown;
    THistograms FBackupHistograms{}, FShownHistograms{};
    bool FCtrlDown = false, FShiftDown = false;
    TSaveOptionDialog* FSaveOptions = nullptr;
    TLevelPointPair* FLevelPair = nullptr;
    TGammaPair* FGammaPair = nullptr;
    std::unique_ptr<Load2ImagelistThread> FLoader;
};

} // namespace tessel
