// The scanner dialog: the scanner chosen, a preview of its whole glass, a crop frame in the
// chosen print size drawn, moved, scaled and turned on it, the preview mirrored, turned,
// levelled or cropped, then the framed area scanned at the resolution the print wants and
// written to a file the main window opens. The numbers are the scan rules' and the device
// work the SANE session's; this window only holds the state and shows it.
#pragma once
#include "adjust/DialogTexts.h"
#include "engine/DocumentFile.h"
#include "engine/TransformFrame.h"
#include "imageio/ImageBuffer.h"
#include "services/AcquireSettings.h"
#include "services/SaneScanner.h"
#include "services/ScanRules.h"
#include "services/ScanSteps.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class QToolButton;
class QWidget;

namespace tessel {

class TQvShape;
class TViewCanvas;

class TFrmAcquireImage : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAcquireImage(QWidget* Parent = nullptr);
    ~TFrmAcquireImage() override;

    // Clears the preview and frees the result; the main window calls it after every showing.
    void ClearScan();
    void ApplyLanguage();

    // The result, valid after the dialog was accepted.
    std::filesystem::path ScanFile;
    ImageBuffer ScanImage;
    double ScanDpi = 0;

    TTextLookup Texts; // set by the main window before showing
    // The open scanner while the dialog is shown (none before a scanner is chosen).
    TSaneDevice* Scanner() const { return FDevice.get(); }
    bool Scanning() const { return FScanning; }

    // ---- the view and its tools ----
    TViewCanvas* ImageEnView1 = nullptr;
    TQvShape* DMShape1 = nullptr; // the crop frame
    QToolButton* btnCrop = nullptr;
    QToolButton* btnHand = nullptr;
    QToolButton* btnZoom = nullptr;
    QPushButton* Button5 = nullptr; // turn clockwise
    QPushButton* Button4 = nullptr; // turn counter-clockwise
    QPushButton* btnflip = nullptr;
    QCheckBox* chkAutoLevel = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    // ---- the print size ----
    QGroupBox* grpSize = nullptr;
    QRadioButton* RbtnStandardsize = nullptr;
    QComboBox* cmbStandardsize = nullptr;
    QRadioButton* rbtnCustomSize = nullptr;
    QWidget* pnCustomSize = nullptr;
    QLabel* lblWidth = nullptr;
    QDoubleSpinBox* edtwidth = nullptr;
    QLabel* lblHeight = nullptr;
    QDoubleSpinBox* edtHeight = nullptr;
    QComboBox* cmbUnit = nullptr;
    QRadioButton* rbtnFreeSize = nullptr;
    // ---- the resolution ----
    QCheckBox* CheckBox1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* rbtnAutoDpi = nullptr;
    QRadioButton* rbtnCustomdpi = nullptr;
    QSpinBox* edtDpi = nullptr;
    // ---- where the scan is written ----
    QGroupBox* grpTempFile = nullptr;
    QRadioButton* rbtntmpfolder = nullptr;
    QRadioButton* rbtnCustomfolder = nullptr;
    QLineEdit* edtCustomtempfolder = nullptr;
    QPushButton* btnCustomFolder = nullptr;
    // ---- commands ----
    QPushButton* btnDocrop = nullptr;   // crop preview
    QPushButton* btnpreview = nullptr;  // preview scan
    QPushButton* Button3 = nullptr;     // reset
    QPushButton* btnSavefile = nullptr; // save to file
    QPushButton* BitBtn1 = nullptr;     // scan
    QPushButton* BitBtn2 = nullptr;     // cancel (the scan in progress, else the dialog)
    QTimer* Timer1 = nullptr;

    // The state the rules work on, for a look from outside.
    const TTransformFrame& Frame() const { return FFrame; }
    bool FrameActive() const { return FFrameActive; }
    const TPreviewTurn& Turn() const { return FTurn; }
    const TPictureSize& PrintSize() const { return FPrintSize; }
    double PreviewDpi() const { return FPreviewDpi; }
    const ImageBuffer& ViewImage() const { return FView; }
    int Zoom() const { return FZoom; }
    QPoint ViewOrigin() const { return FOrigin; }
    bool ResultReady() const { return FResultReady; }

public slots:
    void Timer1Timer();
    void btnpreviewClick();
    void btnDocropClick();
    void btnflipClick();
    void Button4Click();
    void Button5Click();
    void chkAutoLevelClick();
    void Button3Click();
    void BitBtn1Click();
    void btnSavefileClick();
    void BitBtn2Click();
    void btnCustomFolderClick();

protected:
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void done(int Result) override;

private:
    void BuildView(QWidget* Host);
    void BuildOptions(QWidget* Host);
    QString Text(std::string_view Key) const;
    void ShowError(const QString& Message);
    // A device failure in the user's words.
    QString ScanErrorText(const TScanError& Error) const;

    // ---- settings and controls ----
    void LoadSettings();
    void SaveSettings();
    void ReadSize();
    void SizeChanged();
    void UnitChanged();
    void SetUnitLimits(int Unit);
    void ShowSizeChoice();
    void UpdateButtons();
    void ResultOutdated() { FResultReady = false; }

    // ---- the device ----
    bool SelectScanner();
    bool PreviewScan();
    // Runs Work on a worker thread while the dialog shows its progress and Cancel ends the
    // scan; rethrows what Work threw.
    void RunScanJob(const std::function<void()>& Work);
    // RunScanJob with its failure shown (none for a scan the user cancelled); false then.
    bool TryScanJob(const std::function<void()>& Work);
    void CloseScanner();

    // ---- the preview ----
    // The raw preview shown afresh: no turns, no crop, fitted to the view.
    void RestartPreview();
    // The view image rebuilt from the raw preview: the turn, the crop and its turn, and the
    // levels when Level and automatic levels are on.
    void RebuildView(bool Level);
    void PlaceDefaultFrame();
    // The custom print size when that is the choice (its frame's height follows it).
    const TPictureSize* CustomSize() const;
    // Turns the view image; before the crop preview the preview's turn, after it the crop's.
    void TurnView(void (TPreviewTurn::*Step)());

    // ---- the view ----
    void ZoomToFit();
    void SetZoom(int Zoom, QPoint Anchor);
    void SetOrigin(QPoint Origin);
    void PaintView();
    void PlaceFrame();
    TPoint ViewToImage(int X, int Y) const;
    // The view's mode from the tool buttons and the held keys; the pointer follows it.
    void UpdateMode(Qt::KeyboardModifiers Keys);
    void ViewMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void ViewMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y);
    void ViewMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    // Whether the view point lies inside the frame as drawn.
    bool InsideFrame(int X, int Y) const;
    // The pointer over the frame: what a press there would do.
    void FrameCursor(int X, int Y);

    // ---- the result ----
    bool BuildResult();
    std::optional<double> ChosenDpi() const;
    bool WriteResult(const std::filesystem::path& File, TSaveKind Kind);

    TAcquireSettings FSettings;
    uint64_t FMemoryUnits = 0; // physical memory in units of 2 MB
    TPictureSize FPrintSize;
    int FUnit = luInch; // the unit the size edits show

    std::unique_ptr<TSaneSession> FSession;
    std::unique_ptr<TSaneDevice> FDevice;
    TResolutionChoices FChoices;
    TScanSettings FPreviewTook; // what the device took for the preview
    TScanProgress FProgress;
    bool FScanning = false;
    bool FCancelAsked = false;

    ImageBuffer FRawPreview; // the preview as scanned
    ImageBuffer FView;       // the preview as shown
    int FPreviewWidth = 0, FPreviewHeight = 0;
    double FPreviewDpi = kPreviewDpi, FResetDpi = kPreviewDpi;
    bool FScanned = false;
    bool FCropped = false;
    bool FResultReady = false;
    TPreviewTurn FTurn, FTurn2;

    TTransformFrame FFrame{};
    bool FFrameActive = false;
    bool FDrawing = false; // a new frame follows the pointer
    TPoint FDrawStart;
    std::optional<TFrameDrag> FDrag;

    int FZoom = 100;
    QPoint FOrigin;   // view position of the image's top-left corner
    int FMode = 0;    // 0 crop, 1 hand, 2 zoom in, 3 zoom out
    bool FSpaceDown = false;
    QPoint FPanFrom;  // where the pan's pointer was last
    bool FPanning = false;
    QButtonGroup* FTools = nullptr;
    QWidget* FToolRow = nullptr;      // the view's tools and transforms
    QWidget* FOptionsPanel = nullptr; // sizes, resolution, file, commands
    TTransformFrame FFrameBeforeDraw{};
};

} // namespace tessel
