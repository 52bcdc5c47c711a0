// The editor's main window: the host's photo, the view, the panels and the menus.
#pragma once
#include "editions/Edition.h"
#include "editor/HostHandoff.h"
#include "editor/panels/BrushOptionsHost.h"
#include "editor/panels/EyebrowAddingPanel.h"
#include "editor/panels/HistoryPanel.h"
#include "editor/tools/Tool.h"
#include "engine/DocumentFile.h"
#include "engine/TransformFrame.h"
#include "engine/core_eyebrows.h"
#include "engine/retouch_maps.h"
#include "imaging/common.h"
#include "widgets/ViewCanvas.h"
#include "widgets/ViewSteps.h"

#include <QColor>
#include <QImage>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QAction;
class QUrl;
class QKeyEvent;
class QLineEdit;
class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QListWidget;
class QSlider;
class QSpinBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QAbstractButton;
class QComboBox;
class QFrame;
class QPlainTextEdit;
class QDragEnterEvent;
class QDropEvent;
class QMouseEvent;

namespace tessel {

class TMyFilter;
class TFrmSplashScreen;
class TDABLayer;
class TDABSelect;
class TDABWVector;
class TfrmBrushOptions;
class TPresetCombo;
class TProgressBarSink;
class TMemoLogSink;
class TSidePanel;
class TEffectListPanel;
class TUnsharpPanel;
class TSoftBlurPanel;
class TRedEyePanel;
class TDustPanel;
class TfrmMedian;
class TfrmColorPainting;
class TFrmExtract;
class TFrmAddJackets;
class TFrmFloatpicture;
class TFrmAddUniforms;
class TGarmentSession;
class TFaceWarpPanel;
class TRetouchPanel;
class TSelectionBorder;
class TfrmReprocess;
class TSepiaPanel;
class TShadowHighlightPanel;
class TColourListPanel;
class TLevelsPanel;
class TAdjustColorPanel;
struct TApplyMode;
struct TDialogCommand;
class TfrmLevels;
class TfrmAdjustColor;
class TfrmHueSats;
class TfrmSoftBlurs;
class TfrmUnsharps;
class TfrmShadowHighlights;
class TfrmSepias;
class TfrmHighkeys;

// The process exit code the plug-in reads: 0 nothing to apply, 1 planes written back,
// 5 an update installer is to be run.
inline constexpr int kExitNothing = 0;
inline constexpr int kExitApplied = 1;
inline constexpr int kExitRunInstaller = 5;
extern int ExitCode;
// Set when the user agreed to close and start a downloaded installer.
extern bool CloseAfterUpdate;

struct TToolSlot {
    uint8_t R = 255, G = 255, B = 255;
    int32_t Size = 200;
    int32_t Opacity = 255;
    int32_t Hardness = 0;
    bool operator==(const TToolSlot&) const = default;
};
// The page control's usual width range; its texts may widen it in some languages.
inline constexpr int kPagesMinWidth = 300, kPagesMaxWidth = 360;
inline constexpr int kToolSlotCount = 16;
// The pencil's tool slot, and the hardest brush the slots hold.
inline constexpr int kPencilSlot = 13;
inline constexpr int kHardestBrush = 254;
// The operation that corrects red eyes inside the selection.
inline constexpr int kRedEyeCorrectionOp = 48;
// The adjustment operations of the panels and one-step commands.
inline constexpr int kLevelsOp = 11;
inline constexpr int kOrigLevelsOp = 14; // levels through the dialog on the visible part
// The tools that pick the levels' black and white points and the face colour from the photo.
inline constexpr int kPickBlackTool = 45, kPickWhiteTool = 46, kPickOrigTool = 47;
inline constexpr int kAdjustColorOp = 18;
inline constexpr int kDesaturateOp = 19;
inline constexpr int kSoftBlurOp = 34;
inline constexpr int kUnsharpOp = 37;
inline constexpr int kShadowHighlightOp = 38;
inline constexpr int kSepiaOp = 39;
// The whole-selection operations: select all, deselect, and switching the selection on and off.
inline constexpr int kSelectAllOp = 9;
inline constexpr int kDeselectOp = 10;
inline constexpr int kReselectOp = 31;
inline constexpr int kHueSatOp = 22;
inline constexpr int kHighKeyOp = 42;
// The left toolbar's layouts: plain, retouch (the selection buttons) and face warp.
inline constexpr int kPlainToolbar = 0, kRetouchToolbar = 1, kFaceWarpToolbar = 2;
using TToolSlots = std::array<TToolSlot, kToolSlotCount>;
// The slot values a new window starts with.
TToolSlots DefaultToolSlots();

class TOutlineShape;
class TToolRegistry;
class TWindowToolContext;
class TToolsPanel;
class TPresetCombo;
struct TBrushOptionPreset;
class TGuideLine;
class TQvShape;

class TForm1 : public QMainWindow, public TBrushOptionsOwner {
    Q_OBJECT
public:
    // Planes may be absent (a window without a host, as in tests of the view alone).
    TForm1(const TEditionTraits& Edition, std::optional<THostPlanes> Planes, TFrmSplashScreen* Splash = nullptr);
    ~TForm1() override;

    TMyFilter* Document() const { return FDocument.get(); }
    const TEditionTraits& Edition() const { return FEdition; }

    // ---- settings (dlgMain_settings.cpp) ----
    void LoadSettings();
    void SaveSettings();
    void SetTwoWindows(bool Two);

    // ---- language (dlgMain_language.cpp) ----
    std::string GetLanguageText(std::string_view Key, std::string_view Fallback = {}) const;
    void CheckLanguageMenu();
    void ApplyLanguage();
    void SaveLanguageSettingNow();

    // ---- host hand-off (dlgMain_host.cpp) ----
    void LoadFromHost();

    // ---- view, zoom and navigation (dlgMain_view.cpp) ----
    void ResetViewForDocument();
    // The whole document fitted into the view from its top-left corner.
    void FitViewToDocument();
    // The photo's size in the status bar (empty without a photo).
    void ShowPhotoSize();
    void RedrawView(bool ChangedOnly);
    void RedrawOriginalView();
    int FZoom = 100;
    QPoint FViewOffset; // view pixel at which document pixel (0, 0) lies
    void BuildView();
    void ApplyViewLanguage();
    // Zoom percent Zoom with the zoomed document point (AnchorX, AnchorY) at the view centre.
    void SetZoom(int Zoom, int AnchorX, int AnchorY);
    // Move the origin (clamped to the document, or to the face-warp work layer) and repaint
    // only what the move uncovers.
    void ScrollViewTo(int X, int Y);
    void ScrollWarpViewTo(int X, int Y);
    void ScrollShownViewTo(QPoint Origin);
    void RefreshActivePreview(bool RedrawIfNone);
    // Applies the zoom box's text; returns the zoom it gives.
    int ApplyZoomText();
    // Steps FZoom and lets tmrZoomKey show it (toolbar, zoom keys and the zoom tool).
    void StepZoomDeferred(bool Up);
    QPoint DocumentPointAtViewCentre() const;
    // The part of the picture (document or work layer pixels) the working view shows.
    QRect ShownContentRect() const;
    // F5's second view narrows the working view: the part it showed, to be kept whole at
    // its next size.
    std::optional<QRect> FKeepShown;
    // The zoom box speaks of the photo; on the face-warping page FZoom is the smaller work
    // layer's zoom, and these convert between the two.
    int PhotoZoomOf(int ViewZoom) const;
    int ViewZoomOf(int PhotoZoom) const;
    void ShowZoomInBox();
    bool WarpViewShown() const;
    QSize ViewContentSize() const;
    QPoint ClampedOrigin(QPoint Wanted) const;
    // Moves the origin and the view pixels still in sight; returns the areas left to paint.
    std::array<QRect, 2> MoveViewOrigin(QPoint Wanted);
    void PaintDocumentRect(TViewCanvas* View, const QRect& Rect, bool ChangedOnly, int Kind);
    void ToolZoomStep(bool Up);
    QPoint PanOrigin() const;
    bool FPanning = false;
    QPoint FPanStartOrigin, FPanStartCursor;
    QPoint FPanCursor, FPanPressCursor; // screen positions of the pointer over a view, of the last press
    bool FZoomAnchorSet = false;
    QPoint FZoomAnchor; // document point of a deferred zoom tool click
    QPoint FZoomCentre; // document point at the view centre before a deferred zoom step
    QComboBox* cmbZoom = nullptr;
    QCheckBox* chkNoiseFix = nullptr; // smoothing of zoomed-out views, never shown
    QToolButton* btnShowOrig = nullptr;
    QTimer* tmrUpdateUI = nullptr;
    QTimer* tmrZoomKey = nullptr;
public slots:
    void cmbZoomSelect();
    void cmbZoomExit();
    void ToolZoomInClick();
    void ToolZoomOutClick();
    void ToolZoomFitClick();
    void tmrZoomKeyTimer();
    void tmrUpdateUITimer();
    void Image1StartDrag();
    void Image2StartDrag();
    void PanFinished();
    void ViewResized();
    void btnShowOrigMouseDown();
    void btnShowOrigMouseUp();

public:
    // ---- effect and colour panels, command enabling (dlgMain_panels.cpp) ----
    void BuildEffectPanels();
    void ApplyPanelsLanguage();
    // Shows the effect panel of operation Id (0 the command list), or none for an Id without one.
    void ShowEffectPanel(int Id);
    // Shows the colour panel of operation Id (0 the command list).
    void ShowColorPanel(int Id);
    // Undo, redo, the history reset, the file commands and the rotate buttons; zoom stays enabled.
    void EnableHistoryAndFileCommands(bool Value);
    void EnableDocumentToolbar(bool Value);
    void SetEyebrowAddingMode(bool On);
    // The red-eye size, border and darkness controls work once an eye is marked.
    void UpdateRedEyeControls();
    void RefreshBrushOptionGroup() {}
    // The red-eye click tool made current as the red-eye panel opens.
    void ChooseRedEyeTool();
    // The visible part of the photo copied into the preview region and backed up.
    void BuildPreviewRegion();
    // The preview region of the visible part of the photo at the view's zoom and origin,
    // which the view remembers: a region made for another view is not shown.
    void CreateViewRegion();
    // Whether the document's preview region was made for the view as it is now.
    bool RegionFitsView() const;
    // The preview region shown in the view at its place.
    void PaintPreviewRegion();
    int FRegionZoom = 0;  // the zoom and origin of the view the preview region was made for
    QPoint FRegionOrigin;

    // ---- colour painting (dlgMain_colour.cpp) ----
    // The colour painting workspace over the target layer, recorded as one step.
    void ActColorPaintingExecute();
    void ActExtractExecute();
    void actFloatPicExecute();
    // The face-rotate workspace (dlgMain_facerotate.cpp), its warp recorded as one step.
    void BuildFaceRotate();
    void ActFRotateExecute();
    QAction* ActFRotate = nullptr; // menu item mnufRotate
    QMenu* mnuAdjustments = nullptr;
    QAction* N15 = nullptr; // colour painting
    TfrmColorPainting* frmColorPainting = nullptr;
    QAction* ActExtract = nullptr;  // the change of background (menu item smExtract)
    QAction* actFloatPic = nullptr; // the vignette (menu item smfloatpic)
    TFrmExtract* frmXtract = nullptr;
    TFrmFloatpicture* frmFloatpicture = nullptr;
    // ---- the uniform and gown workspace (dlgMain_uniform.cpp) ----
    void BuildUniformCommands();
    void ApplyUniformLanguage();
    void actAddUniformExecute();
    void ActaddAcadGrownExecute();
    // Dresses the photo in a garment of Source (0 uniform, 1 gown) on the print canvas the
    // user picks: the document takes the canvas, its resolution and the composition as one
    // whole-state step named by the text of CaptionKey.
    void AddGarmentOnCanvas(int Source, std::string_view CaptionKey);
    QAction* actAddUniform = nullptr;   // menu item smAddUniform
    QAction* ActaddAcadGrown = nullptr; // menu item smAddAcadGrown
    TFrmAddUniforms* frmAddUniform = nullptr;
    void actAddJacketExecute();
    QAction* actAddJacket = nullptr; // the jacket workspace (menu item smAddJacket)
    TFrmAddJackets* FrmaddJackets = nullptr;

    // ---- dust removal: the dust panel and the dust dialog (dlgMain_dust.cpp) ----
    void BuildDust();
    void ApplyDustLanguage();
    // Opens the dust panel on a preview region of the visible part of the photo.
    void btnDustClick();
    // Cleans the preview region from its backup with the panel's values and shows it.
    void PreviewDust();
    void btnOkDustClick();
    void btnCancelEffect2Click();
    // The dust command through the dust dialog: OK cleans the photo as one history step.
    void actMedianExecute();
    TDustPanel* PanelDust = nullptr;
    TfrmMedian* frmMedian = nullptr; // lives with the window and keeps its last values
    QMenu* mnuFilter = nullptr;
    QAction* actMedian = nullptr;

    // ---- adjustment commands through their dialogs (dlgMain_dialogs.cpp) ----
    void BuildDialogCommands();
    void ApplyDialogCommandsLanguage();
    std::vector<QAction*> DialogCommands() const;
    // Shows Command's dialog over a preview of the photo; OK applies its values to the
    // photo as one history step, Cancel leaves photo and history as they were.
    void RunDialogCommand(const TDialogCommand& Command);
    // Applies the running dialog command's values when Op is its operation; false otherwise.
    bool ApplyDialogOp(int Op);
    // The dialog's values on the preview region, shown in the view.
    void PreviewDialogValues(const std::function<void(const TApplyMode&)>& Apply);
    // The target's histograms into Histograms; true when none had a count and everything
    // was selected to fill them.
    bool FillDialogHistograms(std::array<THistogram, 3>& Histograms);
    const TDialogCommand* FDialogCommand = nullptr; // the dialog command running, null when none
    TfrmLevels* frmLevels = nullptr;
    TfrmAdjustColor* frmAdjustColor = nullptr;
    TfrmHueSats* frmHueSats = nullptr;
    TfrmSoftBlurs* frmSoftBlurs = nullptr;
    TfrmUnsharps* frmUnsharps = nullptr;
    TfrmShadowHighlights* frmShadowHighlights = nullptr;
    TfrmSepias* frmSepias = nullptr;
    TfrmHighkeys* frmHighkeys = nullptr;
    QAction *actLevel = nullptr, *actOrigLevel = nullptr, *actAdjustColor = nullptr, *actHueSat = nullptr;
    QAction *actSoftBlur = nullptr, *actUnsharp = nullptr, *actShadowHighlight = nullptr, *actSepia = nullptr;
    QAction* actHighkey = nullptr;
    QTimer* tmrLevelPreview = nullptr;        // 100 ms: the whole-photo levels preview
    QTimer* tmrOrigLevelPreview = nullptr;    // 10 ms: the levels and colour balance previews
    QTimer* tmrPickingpreviewColor = nullptr; // 100 ms: colours picked from the view
public slots:
    void actLevelExecute();
    void actOrigLevelExecute();
    void actAdjustColorExecute();
    void actHueSatExecute();
    void actSoftBlurExecute();
    void actUnsharpExecute();
    void actShadowHighlightExecute();
    void actSepiaExecute();
    void actHighkeyExecute();
    void tmrLevelPreviewTimer();
    void tmrOrigLevelPreviewTimer();
    void tmrPickingpreviewColorTimer();

public:
    bool FPreviewActive = false;      // an effect or colour panel shows a live preview
    bool FEyebrowAdding = false;      // eyebrow adding mode (tool 41)
    bool FEyebrowCurvesShown = false; // the eyebrow curves are placed
    // An eye marked with the red-eye click tool: its box and its point in view and document pixels.
    struct TRedEyeMark {
        QRect Rect;
        QPoint ViewPos;
        QPoint DocPos;
    };
    std::vector<TRedEyeMark> FRedEyeMarks;

    // ---- red-eye panel (dlgMain_redeye.cpp) ----
    void ConnectRedEyePanel();
    bool RedEyePanelShown() const;
    // An eye marked at view pixel View (the red-eye click tool's press).
    void AddRedEyeMark(QPoint View);
    // Recomputes the marks' view positions from their photo positions at zoom Factor.
    void MapRedEyeMarksToView(double Factor);
    // The marks' photo points.
    std::vector<TPoint> RedEyeMarkPoints() const;
    // Shows the correction in the visible area; Detect selects the marked pupils again.
    // Nothing happens without a mark or an active selection.
    void PreviewRedEye(bool Detect);
    // The correction of the selection on the target (operation 48).
    void ApplyRedEyeCorrection();
    // Leaves the panel: marks, selection, region and backup gone, the command list shown.
    void CloseRedEyePanel();
public slots:
    void btnRedEyeClick();
    void btnRedeyeOKClick();
    void btnRedEyeCloseClick();

public:
    // ---- skin retouch page and automatic face selection (dlgMain_retouch.cpp) ----
    void BuildRetouch();
    // The controls as the engine's record, stored into the document and returned.
    TRetouchParams ReadRetouchControls();
    // The document's record shown in the controls.
    void ShowRetouchParams();
    // Readies the face finder for the document's photo in the background.
    void PrepareAutoSelect();
    // Recomputes the retouch preview of the visible area; the document stays as it is.
    void RefreshRetouchPreview();
    // Commits pending operation Op as one history step (44: the retouch at full size).
    void CommitEffect(int Op);
    // The face-width rule's values for the document's face width, shown in the controls;
    // SkinControls also sets the skin size and smoothness.
    void DeriveRetouchControls(bool SkinControls);
    // After an automatic selection: the derived values, the feather and the preview; false
    // when no face was found.
    bool ShowAutoSelection(bool SkinControls);
    // Runs Select as one selection step named by CaptionKey, the window disabled meanwhile,
    // then ShowAutoSelection; false when no face was found.
    bool RunAutoSelection(const char* CaptionKey, bool SkinControls, const std::function<void()>& Select);
    // The automatic selection inside the current selection (FromButton) or around the
    // face-width line.
    void btnSelClrRangeClick(bool FromButton);
    void btnSetFaceWidthClick();
    void ReleaseSkinTypeButtons();
    // The document's record, as an undo or redo of a whole state restored it, in the controls.
    void ShowReloadedRetouchParams();
    // The pending preview's operation id, 0 without one.
    int PendingOperation() const;
    int FRetouchFaceWidth = 0; // face width of the last automatic selection; 0 or less none
    TPoint FLineStart, FLineEnd; // the face-width line, document pixels
    QAction* ActAutoSelect = nullptr;
    QAction* actReprocess = nullptr;
    TfrmReprocess* frmReprocess = nullptr; // lives with the window
public slots:
    void btnRetouchOKClick();
    void btnCancel_RetouchClick();
    void rbtnSoftLight2Click();
    void ActAutoSelectExecute();

public:
    // The side pages' panels by the operation each opens for (0: the page's command list).
    std::map<int, TSidePanel*> FEffectPanels, FColourPanels;
    TEffectListPanel* PanelEffect = nullptr;
    TUnsharpPanel* PanelUnsharp = nullptr;
    TSoftBlurPanel* PanelSoftBlur = nullptr;
    TRedEyePanel* PanelRedeye = nullptr;
    TEyebrowAddingPanel* grpEBAdding = nullptr; // on the Tools page
    TRetouchPanel* PanelRetouch = nullptr;      // the Retouch page's controls
    TGuideLine* RzLine2 = nullptr;              // the slim guide line over the view
    QCheckBox* chkShowSelection = nullptr;      // master copy of the show-outline choice, never shown

    // ---- one-step adjustments and rotation (dlgMain_adjust.cpp) ----
    void BuildAdjustCommands();
    void ApplyAdjustLanguage();
    std::vector<QAction*> AdjustCommands() const;
    // What a command needs of the window before it runs: nothing more; the common
    // preparation of a workspace (eyebrow adding ended with the question, the free
    // transform and the selection mode left, pending messages processed, the levels preview
    // stopped and the brush options closed); the same keeping the window enabled.
    enum class TCommandPrep { None, Workspace, InPlace };
    // Runs Command with the window disabled (unless InPlace) and the hourglass shown, after
    // the preparation; false without running it when the user cancels the eyebrows'
    // question. When it throws, a prepared history step is dropped, a panel preview put back
    // and its work freed, the window enabled, the cursor restored and the message shown;
    // false then.
    bool RunGuarded(const std::function<void()>& Command, TCommandPrep Prep = TCommandPrep::None);
    // Frees the preview region, its backup and every preview work layer, the region put
    // back first while a preview is pending.
    void FreePreviewWork();
    // Selects everything when nothing is selected; true then.
    bool SelectAllIfNone();
    // Operation on the target as one history step of Kind named by the text of Key.
    void ApplyAdjustmentStep(int Kind, const std::function<void()>& Operation, std::string_view Key);
    void RunAutoCorrection(const std::function<void()>& Correction, std::string_view Key);
    // As a command on the photo starts: eyebrow adding ends (the user asked), the free
    // transform ends and, with LeaveSelection, selection mode; false when the user keeps
    // the eyebrows, and the command then does nothing.
    bool EndModesForCommand(bool LeaveSelection);
    // The adjustment operations of ApplyToolAt; false for an Op that is none of them.
    bool ApplyAdjustmentOp(int Op);
    void RotateBy(int Turn);
    // The face-warping work layers, selection, mask and field turned with the photo, which
    // measured PhotoBefore before its turn.
    void RotateWarpLayers(bool CounterClockwise, QSize PhotoBefore);
    // The view after a change of the photo's pixels: the working layers, or the face
    // warp's work layers taken again from the photo with the warp kept.
    void ShowChangedPhoto();
    // The face warp's work layers taken again from the photo after its pixels changed; the
    // warp made so far stays.
    void RetakeWarpLayers();
    int FPreparedKind = 0; // the history kind the running command prepared
    QAction *actAutoLevel = nullptr, *actAutoColor = nullptr, *actAutoBalance = nullptr,
            *actDesaturate = nullptr;
    QAction *ActRotateCW = nullptr, *ActRotateCCW = nullptr, *ActRotate180 = nullptr;
    QAction* actRotate = nullptr; // turns by its data: 1 counter-clockwise, 2 clockwise, 3 half
public slots:
    void actAutoColorExecute();
    void actAutoLevelExecute();
    void actAutoBalanceExecute();
    void actDesaturateExecute();
    void ActRotateCWExecute();
    void ActRotateCCWExecute();
    void ActRotate180Execute();
    void actRotateExecute();

public:
    // ---- adjustment panels with live previews (dlgMain_adjustpanels.cpp) ----
    void BuildAdjustPanels();
    // Opens the panel of Op on a preview of the visible part of the photo.
    void OpenAdjustPanel(int Op);
    // The operation of the open adjustment panel, 0 when none is pending.
    int PendingPanelOp() const;
    void BuildPanelPreview(int Op);
    bool ApplyPanelOp(int Id, const TApplyMode& Mode);
    // The preview rebuilt for a moved or zoomed view.
    void RebuildPanelPreview();
    void CloseAdjustPanel(int Op);
    TColourListPanel* PanelColorLevels = nullptr;
    TLevelsPanel* PanelLevels = nullptr;
    TAdjustColorPanel* PanelAdjustColor = nullptr;
    TSepiaPanel* PanelSepia = nullptr;
    TShadowHighlightPanel* PanelShadowH = nullptr;
    // The sepia and colour balance panels' presets: choose, add, rename, delete, update.
    TPresetCombo *FSepiaPresets = nullptr, *FColorBalancePresets = nullptr;
    void BuildPickButtons();
    void BuildPanelPresets();
    void ApplyPanelPresetsLanguage();
    // A colour picked from the photo for the open levels or colour balance panel.
    void TakePickedColour(TLevelPick Pick, const QColor& Colour);
public slots:
    void PreviewAdjustPanel();
    void OkAdjustPanel();
    void CancelAdjustPanel();

public:
    // ---- history panel, status timers, update entry (dlgMain_history.cpp) ----
    void BuildHistoryPanel();
    // The column beside the view as the edition has it: the pages (the Retouch page only
    // with the retouch panel), Panel10 under them, the tool bar's height.
    QWidget* BuildColumn(QWidget* Parent);
    void ApplyHistoryLanguage();
    // Fills lstHistory from the document's history (emptied without a document); the current
    // step is the selected line. Call after every recorded step.
    void RefreshHistoryList();
    // Undo, redo and a click in lstHistory: the document goes to the state after Line's step
    // (line 0: as opened) and the window follows it.
    void MoveInHistory(int Line);
    void ReturnToStep1();
    // Whether an automatic update check is due, from "AutoUpdate" and "LTV" under the root.
    bool IsUpdateCheckDue() const;
    // Starts tmrCheckUpdate unless "AutoUpdate" is 0.
    void ScheduleUpdateCheck();
    // Set by guarded commands; cleared by TimerCheck 100 ms after it is started.
    bool FCommandBusy = false;
    THistoryPanel* grpHistory = nullptr;
    // Under the pages where the edition shows the retouch panel (else null): the zoom box
    // with its label, "View Original" and a second panel over the same history.
    QWidget* Panel10 = nullptr;
    QLabel* lblZoom = nullptr;
    QPushButton* btnShowtmp_Orig = nullptr;
    THistoryPanel* grpHistory2 = nullptr;
    QAction* actBackToStep1 = nullptr;
    QAction* actRepeatFilter = nullptr;
    QLabel* StatusPanel1 = nullptr; // memory status
    QTimer* tmrUpdateImage = nullptr;
    QTimer* tmrrepeatCommand = nullptr;
    QTimer* TimerCheck = nullptr;
    QTimer* tmrCheckUpdate = nullptr;
    bool ManualUpdateCheck = false; // the next update check was asked for by the user

public slots:
    void lstHistoryClick();
    void btnUndo2Click();
    void btnRedo2Click();
    void lstSnapShotClick();
    void btnClearClick();
    void btnResetHistoryClick();
    void actBackToStep1Execute();
    void actRepeatFilterExecute();
    void tmrUpdateImageTimer();
    void tmrrepeatCommandTimer();
    void TimerCheckTimer();
    void tmrCheckUpdateTimer();
    // The "Check update" command: a check now, whatever the interval, with its answer shown.
    void Checkforupdate1Click();

public:
    // ---- tool selection and dispatcher (dlgMain_tools.cpp) ----
    void BuildTools();
    // The editor's tools by id; a test may register a tool of its own.
    TToolRegistry& Tools() const { return *FTools; }
    // The current tool, null while none is.
    TTool* CurrentTool() const;
    // The tool the buttons, the eyebrow mode and the held keys give, made current; -1 while a
    // stroke runs (the change then waits for the release).
    int UpdateCurrentTool();
    void SelectTool(int Tool);
    void SetSelectMode(bool On);
    void ReleaseToolButtons();
    // Runs tool Op at document point (X, Y).
    void ApplyToolAt(int Op, int X, int Y);
    // The whole-selection operations of ApplyToolAt, the view redrawn; false for any other Op.
    bool ApplySelectionOp(int Op);
    void ApplyBrushSettings();
    void LoadToolSlot(int Slot);
    void ArrangeOptionGroups();
    // Presses the tool button Button alone and makes its tool current.
    void ChooseToolButton(QAbstractButton* Button);
    void ApplyToolsLanguage();
    // Shows FBrushColor on the swatch Shape1.
    void ApplyBrushSwatch();
    // The controls a document enables and closing it disables.
    std::vector<QWidget*> DocumentCommands() const;
    // Records the prepared history step of Kind under Caption and refreshes the history list.
    void RecordHistoryStep(int Kind, const std::string& Caption);
    // Removes the selection and shows the view without it.
    void DeselectAll();
    std::unique_ptr<TToolRegistry> FTools;
    std::unique_ptr<TWindowToolContext> FToolContext;
    int FCurrentTool = -1;
    int FDocumentStep = 0;
    bool FSelectMode = false;
    bool FAltDown = false, FCtrlDown = false, FSpaceDown = false, FShiftDown = false;
    bool FStrokeActive = false;
    bool FToolChangePending = false;
    bool FFeatherChanged = false;
    QPoint FLastToolPoint{kNoToolPoint, kNoToolPoint};
    // The Tools page: the tool buttons and the brush option groups.
    TToolsPanel* ToolsPanel() const { return FToolsPanel; }
    TToolsPanel* FToolsPanel = nullptr;
    QColor FBrushColor{Qt::black};
public slots:
    void actZoomExecute();
    void actHandExecute();
    void z(); // the selection brush size slider moved
    void edtSelBrushSizeChange();

public:
    // ---- the left toolbar's layouts and the selection commands (dlgMain_toolbar.cpp) ----
    void BuildToolbarLayouts();
    // 0 plain, 1 retouch (the selection buttons beside the view), 2 face warp (the warp
    // buttons; the photo does not turn under the warp).
    void SetToolbarLayout(int Layout);
    // The layout of the page shown: retouch on the Retouch page with a document, else plain.
    void SetPageToolbarLayout();
    void ShowSelectionToolButtons(bool On);
    void ShowWarpToolButtons(bool On);
    // In the retouch layout actSelect, actESelect and btnPreviewRetouch work exactly when
    // something is selected; elsewhere the selection brushes work with any document.
    void UpdateSelectionCommands();
    bool SelectionActive() const;
    QWidget* PanelToolbar1 = nullptr;
    QAction *actSelect = nullptr, *actESelect = nullptr;
    int FToolbarLayout = 0;
public slots:
    void actSelectExecute();
    void actESelectExecute();

public:
    // ---- canvas mouse (dlgMain_mouse.cpp) ----
    void BuildMouse();
    // Sizes and places the brush outline and the source circle at FPointerPos.
    void UpdateBrushCursor();
    // The document point under view pixel (X, Y).
    QPoint ViewToDocument(int X, int Y) const;
    // Prepares the stroke's history step of Kind; false (nothing prepared) while another
    // step is open.
    bool BeginStroke(int Kind);
    // Records the step the stroke's press prepared; nothing without one.
    void RecordStroke();
    // Drops the step the stroke's press prepared.
    void DropStroke();
    // A view left on the original layer (as a page change leaves it) is turned to the
    // working layers, so a stroke shows as it goes.
    void ShowWorkingLayers();
    void FinishStroke();
    QPoint FPointerPos;            // the pointer over the view (view pixels), kept by the mouse handler
    bool FPointerOverView = false; // the pointer has moved over the view and not left it
    int FStrokeKind = -1;          // history kind prepared by the stroke's press, -1 none
    TOutlineShape* CirCursor = nullptr;
    TOutlineShape* StampOrigCursor = nullptr;
    TGuideLine* RzLine1 = nullptr;
    QFrame* RzBorder1 = nullptr;
public slots:
    void Image1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void Image1MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y);
    void Image1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

public:
    // ---- free-transform frame and layer rotation (dlgMain_transform.cpp) ----
    void BuildTransform();
    // Switches the frame over the target layer on, or off through FinishFreeTransform (a
    // frame that was never changed goes without a question or a step).
    void SetFreeTransform(bool On);
    // With Render the transformed layer is painted from the frame; the frame is always
    // mapped to the view and handed to QvShape1.
    void UpdateTransformFrame(bool Render);
    // Asks (with Ask) whether to apply the frame, applies it as one history step, and
    // leaves the frame.
    void FinishFreeTransform(bool Ask, bool Apply);
    void PressLayerFrame(const TToolPoint& P);
    void DragLayerFrame(const TToolPoint& P);
    void ReleaseLayerFrame();
    // A far move runs Tool at once; a short one lets the repeat timer paint the preview
    // once the pointer rests.
    void PreviewAfterPause(int Tool, QPoint Doc);
    void PressRotateTool(const TToolPoint& P);
    void DragRotateTool(const TToolPoint& P);
    void ReleaseRotateTool();
    // The rotate tool's preview: the visible area with the target turned as a release at the
    // pointer would turn it.
    void PaintRotatePreview();
    // The angle in degrees the rotate tool gives for the pointer at view pixel View.
    double RotateToolAngle(QPoint View) const;
    // Paints the transformed layer at Quality (0 full) and keeps the measures it used.
    void PaintFramePreview(int Quality);
    TQvShape* QvShape1 = nullptr;
    bool FFreeTransform = false;
    TTransformFrame FFrame;
    TTransformFrame FFrameOrigin; // the frame as it was switched on
    TFrameReference FFrameReference;
    TFrameMetrics FFrameMetrics;
    TPoint FTranslate;
    std::optional<TFrameDrag> FFrameDrag;
    QPoint FRotatePress; // view pixel of the rotate tool's press

public:
    // ---- eyebrow templates (dlgMain_eyebrows.cpp) ----
    void BuildEyebrows();
    void ApplyEyebrowsLanguage();
    // Eyebrow adding: the tools page with the eyebrow tool current.
    void actAddEBExecute();
    // The curves of both brows placed along the line (document points), the opacities
    // reset for the template's kind.
    void PlaceEyebrowCurves(QPoint LineStart, QPoint LineEnd);
    // Loads the chosen template (a missing or damaged one ends the mode) and renders it.
    void cmbEBselectChange();
    // The curves mapped to the overlay; with Render the preview drawn again.
    void UpdateEyebrowCurves(bool Render);
    // Marks the brows' preview areas for redrawing and renders.
    void RenderBrows(bool Left, bool Right);
    // Ends eyebrow adding (and the face-width line): with Ask the user chooses to apply,
    // discard or cancel; false only when the user cancelled (the caller then stops).
    bool EndEyebrowAdding(bool Apply, bool Ask);
    // The pictures painted along the curves as the step "act_EBAdding".
    void PaintEyebrowsAsStep();
    void GrabEyebrowHandle(const TToolPoint& P);
    void DragEyebrowHandle(const TToolPoint& P);
    void ReleaseEyebrowHandle();
    void ShowEyebrowHandleCursor(QPoint View);
    // The eyebrow colour from the photo at Doc, while the colour change is on.
    void PickEyebrowColour(QPoint Doc);
    void TakeEyebrowColour(const QColor& Colour);
    TEyebrowColour EyebrowColour() const;
    std::array<TBrowHandles, 2> BrowsWithOpacities() const;
    QAction* actAddEB = nullptr;
    TBrowHandles FLeftBrow, FRightBrow;           // document points of the curves
    TBrowHandles FDragStartLeft, FDragStartRight; // the curves as the handle was grabbed
    std::pair<QPoint, QPoint> FEyebrowLine;       // the line the curves were placed along
    bool FEyebrowFourPoint = false;               // the template has upper and lower pictures
    bool FLeftBrowDirty = false, FRightBrowDirty = false;
    bool FLeftBrowSelected = false, FRightBrowSelected = false;
    TRect FLeftBrowRect{}, FRightBrowRect{}; // areas the preview last covered
    int FDragHandle = 0;                     // the grabbed handle (TQvShape::HitTestCurves), 0 none
    QPoint FDragLast;                        // the grab's document point

public:
    // ---- the brush options window's owner side (dlgMain_brush.cpp) ----
    // A right click opens the brush options window for the current tool, or closes it.
    void ToggleBrushOptions(int X, int Y);
    void CloseBrushOptions();
    int CurrentBrushOptionsLayout() const override;
    QString BrushOptionsCaption() const override;
    void GiveBrushOptionValues(TfrmBrushOptions& Options) const override;
    void TakeBrushOptionValues(const TfrmBrushOptions& Options) override;
    void HideBrushOutline() override;
    TBrushOptionsHost* BrushOptionsHost = nullptr;

    // ---- the colour brush's presets (dlgMain_brush.cpp) ----
    // The preset combo over the user's colour presets, after the built-in ones.
    void BuildColorPresets();
    void chkAutoColorBrushClick();
    void chkMultiplyColorClick();
    // A user preset's whole record into the current slot, and from there into the controls.
    void LoadColorPreset(const TBrushOptionPreset& Preset);
    // The chosen preset's rules for the opacity pair and the swatch.
    void EnableColorBrushControls();
    TPresetCombo* FColorPresets = nullptr;

public:
    // ---- keyboard, pages, views and menu commands (dlgMain_keys.cpp) ----
    void BuildKeys();
    void ApplyKeysLanguage();
    // The application-wide hook: sees every event of the application; true consumes it.
    bool ApplicationEvents1Message(QObject* Receiver, QEvent* Event);
    void HandleKeyDown(const QKeyEvent& Key, bool& Handled);
    void HandleKeyUp(const QKeyEvent& Key, bool& Handled);
    // Leaving the current page for NewIndex; a pending preview is applied, dropped or keeps the page.
    void PageControl1Changing(int NewIndex, bool& AllowChange);
    void PageControl1Change();
    void SetToolShortcuts();
    void ClearToolShortcuts();
    // The hook; a member rather than a child, so it is gone before the window's bases are.
    std::unique_ptr<QObject> ApplicationEvents1;
    QListWidget* lstTool = nullptr;             // pending operations of a panel preview, as decimal ids
    std::vector<QAction*> FToolShortcutActions; // the tools page's shortcuts, pressing tool buttons
    QAction* actReset = nullptr;                // Ctrl+R on the tools page: the history's reset
    // Whether the face-width line's button is down.
    bool FaceWidthLineChosen() const;
    QAction* MirelleHelp1 = nullptr;
    QAction* mnuGotowebsite = nullptr;
    QAction* mnuProperties = nullptr;
    QAction* Checkforupdate1 = nullptr;
    QAction* ColorSettings1 = nullptr;
    bool FUneditedShown = false; // F4 held: the view shows the unedited photo
    int FPageIndex = 0;          // the page whose state the window holds
    // Internals of the key hook, the pages and the views.
    bool FirstKeyDelivery(QObject* Receiver, QEvent* Event);
    bool HandleKeyEvent(QObject* Receiver, QEvent* Event);
    bool IsPageInput(const QObject* Receiver, int Type) const;
    void ShowUneditedView(bool Show);
    void StepBrushSizeByKey(bool Up);
    void StepZoomByKey(bool Up);
    void SetSelectionAside();
    void SizeSecondView();
    const QEvent* FLastKeyEvent = nullptr;
    int FLastKeyType = 0;
    QPointer<QObject> FLastKeyReceiver;
    QImage FViewBeforeUnedited;
    int FKindBeforeUnedited = 1;
    bool FRevertingPage = false;
    const QEvent* FPageInputEvent = nullptr; // the user's input being delivered to the page control
    // Opens Url in the user's web browser, or says in a message box where it is when none opens.
    void OpenInBrowser(const QUrl& Url);
public slots:
    void MirelleHelp1Click();
    void mnuGotowebsiteClick();
    void mnuPropertiesClick();
    // After the preferences' OK: the history length of the open document, or of the next.
    void ApplyPreferences();
    void ColorSettings1Click();
    void PageControl1Changed(int NewIndex);

public:
    // ---- face warping panel and its view painter (dlgMain_warp.cpp) ----
    void BuildWarpPanel();
    void ApplyWarpLanguage();
    // Paints Rect (view pixels) of Image from the warp layers at Zoom percent, layer pixel
    // (0, 0) at Origin; ChangedOnly limits it to the last dabs' repaint rectangle.
    void PaintWarpView(TViewCanvas* Image, int Zoom, bool MaskTint, bool Smooth, bool ChangedOnly,
                       const QRect& Rect, QPoint Origin);
    // The percentage at which a photo of Width × Height is warped.
    static int WarpScalePercent(int Width, int Height);
    // The Vuzazov edition's start: the effect page with the face-warping panel open.
    void OpenFaceWarpAtStart();
    // The start into face warping shows the photo before the document is made: the work
    // layer straight from the host's planes (made with the window), painted at the zoom
    // face warping takes; face warping then takes that layer for its own.
    void MakeHostWarpLayer();
    void PaintHostWarpLayer();
    std::unique_ptr<TDABLayer> FHostWarpLayer;
    void StartFaceWarp();
    void ApplyWarpBrushSettings();
    void UpdateWarpBrushCursor();
    void ShowWarpMask(bool On);
    // Places the slim guide line over the view while it is drawn and while the slim tool uses it.
    void PlaceSlimGuide();
    // Leaving the face-warping page: false keeps the page.
    bool LeaveFaceWarpPage();
    void CloseFaceWarp();
    void AddWarpStrokeRect(int Left, int Top, int Right, int Bottom);
    static void ResetWarpStrokeRect(TRect& Rect);
    void LoadWarpBrushSlots();
    void SaveWarpBrushSlots();
    // Carries the warp field into the document's target at full size as one history step.
    void ApplyWarpToDocument();
    void FreeWarpLayers();
    void ChooseWarpTool(const TTool& Tool);
    int* CurrentWarpSlot(std::array<int, 16>& Slots);
    void RenderWarpStroke();
    void RepaintWarpViews();
    void CentreWarpView();
    bool WarpFieldMoves() const;
    // The full-size photo the view shows where it enlarges the work layer (the target the
    // warp applies to, or the unedited photo while the original is shown); null where the
    // work layer has the photo's own size.
    const TDABLayer* WarpViewPhoto() const;
    std::unique_ptr<TDABLayer> FWarpLayer, FWarpRenderSource, FWarpOriginalLayer;
    std::unique_ptr<TDABSelect> FWarpSelection, FWarpOriginalSelection, FWarpMask;
    std::unique_ptr<TDABWVector> FWarpField;
    TRect FWarpSourceRect, FWarpStrokeRect, FWarpRepaintRect;
    QSize FWarpSize;
    int FWarpScale = 100; // percent of the photo's size the work layer has
    bool FShowWarped = true;
    bool FShowWarpMask = false;
    bool FPanelChanged = false;
    bool FModifiedBeforeWarp = false; // the photo's modified flag when face warping opened
    TPoint FSlimGuideStart, FSlimGuideEnd;
    bool FSlimGuideStarted = false, FSlimGuideSet = false;
    // The face-warping panel. Owned here so that it goes before the warp layers its handlers
    // use: an edit that loses the focus as the window goes reports in.
    std::unique_ptr<TFaceWarpPanel> PanelIwarp;
public slots:
    void btnImageWarpingClick();
    void trbBrushSize_iwarpChange(int Position);
    void trbBrushOpacity_iwarpChange(int Position);
    void BitBtn1Click();
    void BtnResetClick();
    void btnShowtmp_OrigMouseDown();
    void btnShowtmp_OrigMouseUp();
    void btnOK_iwarpClick();
    void btnCancel_iwarpClick();

public:
    // ---- opening, closing and saving documents (dlgMain_file.cpp) ----
    void BuildFileCommands();
    void ApplyFileLanguage();
    // A File menu item named Name above Quit, running Handler.
    QAction* AddFileCommand(const char* Name, void (TForm1::*Handler)());
    // Opens FileName as the document (a ".qvf" name as a project); Picture, when given,
    // stands for the file's pixels at Dpi (72 below 1). False, with error 12 shown and no
    // document left, when the picture cannot be read.
    bool OpenDocument(const std::filesystem::path& FileName, const ImageBuffer* Picture = nullptr,
                      int Dpi = -1);
    bool OpenProjectFile(const std::filesystem::path& FileName);
    // Frees the document and all that belongs to it: the window as it starts.
    void CloseDocument();
    // The window's caption and the application's title: the edition's fixed caption, or the
    // language text with the version and, when one is given, the open file's name.
    void ShowCaption(const std::filesystem::path& FileName = {});
    // Writes the document to FileName (a SaveFileName) as Kind; a failure is shown and false.
    bool SaveDocument(const std::filesystem::path& FileName, TSaveKind Kind);
    // Writes Picture as Kind to FileName with the document's metadata, profile and resolution.
    TSaveResult WritePicture(ImageBuffer Picture, const std::filesystem::path& FileName, TSaveKind Kind);
    void ReportSaveFailure(const TSaveResult& Result, const std::filesystem::path& FileName);
    // The save dialog and the save; true only when the document was saved.
    bool RunSaveAs();
    // Before unsaved changes are dropped: "Save_message_text". Yes saves (false when the
    // save is cancelled or fails), No goes on, Cancel stops (false).
    bool MayDiscardChanges();
    // Before a save: a panel operation still on preview is applied ("apply_change_yORn_dlg"
    // answered Yes) or dropped, and the panel closed.
    void SettlePendingOperation();
    // The folder Save As starts in.
    std::filesystem::path SaveDialogStartFolder() const;
    // The working state of the document saved to, and restored from, WorkingStateFolder().
    void ActSaveStateExecute();
    void actLoadStateExecute();
    // Open command: the dialog, the question, then the file.
    void OpenWithDialog();
    // The open dialog (previews of the pictures beside the list); empty when cancelled.
    QString RunOpenDialog();
    // A file dropped on the window or given to open: the question, then the file.
    void OpenDroppedFile(const QString& FileName);
    std::filesystem::path CurrentFileName; // the file the document was opened from
    QAction* Fileopen1 = nullptr;
    QAction* FileSaveAs1 = nullptr;
    QAction* actClose = nullptr;
    QAction* Acquirefromscanner1 = nullptr;
    QAction* smBatchProcessing = nullptr; // the batch command (dlgMain_batch.cpp)
public slots:
    void Fileopen1Execute();
    // Batch processing: the batch dialog, then the run over its files with the progress window.
    void actMultiRetouchExecute();
    void FileSaveAs1Execute();
    void actCloseExecute();
    // The scanner dialog; its scan opens as the document once unsaved changes are settled.
    void Acquirefromscanner1Click();
    void FormDblClick();

public:
    // ---- the jacket and background library (dlgMain_library.cpp) ----
    void BuildLibraryCommands();
    void ApplyLibraryLanguage();
    QAction* smImportJacket = nullptr;
    QAction* smImportBg = nullptr;
    QAction* smManageJacket = nullptr;
    QAction* smManageBg = nullptr;
public slots:
    void smImportJacketClick();
    void smImportBgClick();
    void smManageJacketClick();
    void smManageBgClick();

public:
    // ---- selection commands and the selection outline (dlgMain_select.cpp) ----
    void BuildSelectionCommands();
    void ApplySelectionLanguage();
    // Select all and deselect: ignored within 100 ms of the last guarded command; the
    // dispatcher's operation Op recorded as the step Caption, then Then.
    void RunSelectionCommand(const QAction* Command, int Op, const std::string& Caption,
                             const std::function<void()>& Then);
    // Leaves selection mode (the feather applied) for the hand tool; nothing outside it.
    void LeaveSelectMode();
    // A new outline when the document's size changed, rebuilt from the selection and mapped.
    void RebuildSelectionBorder();
    // Remap (after a zoom change or a rebuild) and draw when shown.
    void RefreshSelectionBorder(bool Remap);
    // Draws the outline when shown, otherwise paints the view back over it.
    void DrawOrEraseSelectionBorder(bool Remap);
    // One animation step (every tmrUpdateImage tick).
    void AnimateSelectionBorder();
    // Whether the outline is drawn: shown, a selection, and the photo (not the warp view) in sight.
    bool SelectionBorderShown() const;
    TSelectionBorder* SelectionBorder() const { return FSelectionBorder.get(); }
    // Draws the outline over the view (nothing when it is not shown), and the view's
    // pixels of the last drawing painted back.
    void DrawSelectionBorder();
    void EraseSelectionBorder();
    // The view pixels the outline's points cover now.
    QRect BorderBounds() const;
    // The selection Deselect dropped back as one step, when nothing is selected since.
    bool ReselectDeselected();
    std::unique_ptr<TDABSelect> FDeselected; // the selection the last Deselect dropped
    std::unique_ptr<TSelectionBorder> FSelectionBorder;
    bool FShowSelectionBorder = true;
    int FSelectionBorderZoom = 0; // the zoom the outline's points were mapped at
    QRect FSelectionBorderDrawn;  // the view area of the last drawing, empty when none
    QMenu* mnuSelection = nullptr;
    QAction* actSelectAll = nullptr;
    QAction* actDeselect = nullptr;
    QAction* ActReselect = nullptr;
    QAction* actApplySelect = nullptr;
public slots:
    void actSelectAllExecute();
    void actDeselectExecute();
    // Switches the selection's masking off and on (no history step); with nothing selected
    // since Deselect it brings the dropped selection back as a step.
    void ActReselectExecute();
    // Leaves selection mode, the feather applied.
    void actApplySelectExecute();
    void chkShowSelectionClick();
    // The show-outline boxes of the Retouch page and the red-eye panel.
    void chkShowSelection2Click();
    void chkShowSelection3Click();

public:
    // While Page shows, Box decides whether the outline is drawn.
    void ShowSelectionAsPageSays(const QCheckBox* Box, int Page);

public:
    // Components, named as the window's own.
    QMenu* File1 = nullptr;
    QAction* Quit1 = nullptr;
    QMenu* mnuView = nullptr;
    QAction* mnuOneWindow = nullptr;
    QAction* mnuTwoWindows = nullptr;
    QMenu* Help1 = nullptr;
    QAction* About1 = nullptr;
    QMenu* mnuLanguage = nullptr;
    QAction* mnuThai = nullptr;
    QAction* mnuEnglish = nullptr;
    QAction* mnuChinese = nullptr;
    QAction* mnuKorean = nullptr;
    QAction* mnuTaiwan = nullptr;
    QAction* mnuSpanish = nullptr;
    QAction* mnuJapanese = nullptr;
    QAction* mnuIndonesia = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* pnImage = nullptr;    // holds Image1
    TViewCanvas* Image1 = nullptr; // the edited view
    QWidget* Panel2 = nullptr;     // holds Image2 in the two-view layout
    TViewCanvas* Image2 = nullptr; // the unedited photo (two-view mode)
    // The document toolbar.
    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolOpen = nullptr;
    QToolButton* ToolSave = nullptr;
    QToolButton* ToolRotateCCW = nullptr;
    QToolButton* ToolRotateCW = nullptr;
    QToolButton* ToolZoomIn = nullptr;
    QToolButton* ToolZoomOut = nullptr;
    QToolButton* ToolZoomFit = nullptr;
    QToolButton* ToolOneWindow = nullptr;
    QToolButton* ToolTwoWindow = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr; // the engine's log lines, never shown
    QTimer* tmrOneShot = nullptr;

    TToolSlots FToolSlots = DefaultToolSlots();
    std::array<int, 16> FWarpBrushSizes{};
    std::array<int, 16> FWarpBrushOpacities{};
    int FCurrentSlot = 0;
    int FPimplePosition = kPimplePositionDefault; // the pimple strength slider's position

public slots:
    void tmrOneShotTimer();
    void Quit1Click();
    // Whether leaving may drop the document's unapplied changes: at once without any, else
    // after the user says Yes.
    bool MayDropChanges();
    void backtophotoshopClick();
    void About1Click();
    void mnuOneWindowClick();
    void mnuTwoWindowsClick();
    void mnuThaiClick() { ChooseLanguage(0); }
    void mnuEnglishClick() { ChooseLanguage(1); }
    void mnuChineseClick() { ChooseLanguage(2); }
    void mnuKoreanClick() { ChooseLanguage(3); }
    void mnuTaiwanClick() { ChooseLanguage(4); }
    void mnuSpanishClick() { ChooseLanguage(5); }
    void mnuJapaneseClick() { ChooseLanguage(6); }
    void mnuIndonesiaClick() { ChooseLanguage(8); }

protected:
    void showEvent(QShowEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void BuildMenus();
    void BuildToolBar();
    void BuildPanels();
    void ChooseLanguage(int Index);
    void SetDocumentStep(int Step);
    void LoadCmsSettings(const std::string& Key);
    // The colour management settings dialog, run by GlobalCMS on this window.
    void RegisterColorSettingsDialog();
    void BuildColorPainting();
    void ApplyColorPaintingLanguage();
    // ---- the compositing commands (dlgMain_compositing.cpp) ----
    void BuildCompositing();
    void ApplyCompositingLanguage();
    // Shows a workspace modally with the pointer and the window as a user needs them, and
    // gives the hourglass back afterwards; its modal result.
    int ExecWorkspace(QDialog* Workspace);
    // The background file the user chose for the change of background, given the picture of
    // the person; empty when none.
    std::string ChooseExtractBackground(const ImageBuffer& Person);
    // ProgressBar1 and Memo1 registered again after a workspace had its own, the bar full.
    void RestoreProgressControls();
    // After a workspace over Target: the layer back at Position without its alpha, the
    // selection active when it still selects, the window as it was.
    void CompleteWorkspaceCommand(TDABLayer& Target, TDABSelect& Selection, TPoint Position);
    // The workspace's result recorded as one step of Kind captioned by CaptionKey.
    void RecordWorkspaceStep(int Kind, std::string_view CaptionKey);
    // Cancelled: the layer of the prepared Kind as the snapshot holds it, the step dropped.
    void RestorePreparedLayer(int Kind, TDABLayer& Target, const TDABLayer& Snapshot);
    // A workspace command over the displayed layer (moved to the origin when AtOrigin): its
    // kind prepared and the selection set aside before Run gets them with the history
    // snapshot; however it ends, Release frees the workspace's work and the window is put back.
    using TWorkspaceRun = std::function<void(int Kind, TDABLayer& Target, TDABSelect& Selection, TDABLayer& Snapshot)>;
    void RunWorkspaceCommand(bool AtOrigin, const std::function<void()>& Release, const TWorkspaceRun& Run);
    // The room the document makes for a workspace of BytesPerPixel bytes a document pixel.
    int64_t WorkspaceBudget(int BytesPerPixel);
    // An accepted workspace's result applied by Apply, the bar counting over the width.
    void ApplyWorkspaceResult(const std::function<void()>& Apply);
    // ---- the jacket command (dlgMain_jacket.cpp) ----
    void BuildJacketCommand();
    void ApplyJacketLanguage();
    // The change of background with a garment workspace's garment over its portrait, on
    // FixedCanvas when one is given (the document then takes that canvas). Both are copied
    // before ReleaseGarmentWork frees the garment workspace's work; Record runs however the
    // change of background ends, so the garment stays applied.
    void HandGarmentToExtract(const TGarmentSession& Garments, const std::function<void()>& ReleaseGarmentWork,
                              TDABLayer& Target, TDABSelect& Selection, QSize FixedCanvas,
                              const std::function<void()>& Record);
    void SaveCmsSettings(const std::string& Key);

    TEditionTraits FEdition;
    std::optional<THostPlanes> FPlanes;
    std::unique_ptr<TMyFilter> FDocument;
    bool FShownOnce = false;
    // ProgressBar1 and Memo1 as the shared progress bar and log memo of long operations.
    std::unique_ptr<TProgressBarSink> FProgressSink;
    std::unique_ptr<TMemoLogSink> FLogSink;
};

// The zoom in percent at which a document fits a view with a small margin: never above 100,
// clamped to kMinZoom..kMaxZoom.
int FitZoom(int ViewWidth, int ViewHeight, int DocWidth, int DocHeight);

// 1 for true, else 0.
int BoolToInt(bool Value);

extern TForm1* Form1;

// A long command of the window: while it lives the shared progress bar runs over Parts, the
// hourglass shows and the window is disabled; all comes back however the command ends.
class TLongCommand {
public:
    TLongCommand(QWidget& Window, int Parts);
    ~TLongCommand();
    TLongCommand(const TLongCommand&) = delete;
    TLongCommand& operator=(const TLongCommand&) = delete;
    void Step();

private:
    QWidget& FWindow;
    int FParts;
};

} // namespace tessel
