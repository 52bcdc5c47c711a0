// The uniform and gown workspace: a full-window modal editor that dresses the portrait in a
// civil-service uniform or an academic gown on the print canvas picked in the garment
// picker. The portrait is fitted under the garment by free transform and touched up with
// its stamp and its colour and levels; the garment is moved, scaled, warped, cut, erased
// and restored, stamped and adjusted. OK gives the composition on the canvas back; the
// caller resizes the document to it as one step.
#pragma once

#include "adjust/DialogTexts.h"
#include "catalogue/CatalogueFolder.h"
#include "engine/Composite.h"
#include "engine/TransformFrame.h"
#include "engine/WorkspacePreview.h"
#include "widgets/WorkspaceFrame.h"
#include "workspaces/UniformSession.h"
#include "workspaces/UniformTools.h"

#include <QDialog>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace tessel {

class TViewCanvas;
class TQvShape;
class TExtractBrushGroup;
class TFreeTransformGroup;
class TCuttingGroup;
class TBackgroundGroup;
class THistoryGroup;
class TfrmLevels;
class TfrmHueSats;
class TFrmGaussianBlur;
class TfrmAdjustColor;

inline constexpr int kUniformToolSlots = 21;
inline constexpr int kUniformSavedSlots = 18; // slots 0..17 are kept in the settings

class TFrmAddUniforms : public QDialog, public TWorkspaceBrushTools, private TWorkspaceFrameOwner {
    Q_OBJECT
public:
    // Settings live under SettingsRoot's "AddUniform" sub-key; Text gives the captions; the
    // catalogues are read from Folders.
    TFrmAddUniforms(QWidget* Parent, std::string SettingsRoot, TTextLookup Text,
                    TCatalogueFolders Folders = TCatalogueFolders::Program());
    ~TFrmAddUniforms() override;

    // ---- the caller's side ----
    void SetDocumentLayers(TDABLayer* Source, TDABLayer* Target, int GarmentSource);
    int64_t& MemoryBudget() { return FSession.MemoryBudget; }
    int32_t OutputWidth() const { return FSession.OutputWidth(); }
    int32_t OutputHeight() const { return FSession.OutputHeight(); }
    int32_t OutputDpi() const { return FSession.OutputDpi(); }
    void ApplyResult() { FSession.ApplyResult(); }
    void ReleaseWorkData();
    TUniformSession& Session() { return FSession; }
    TWorkspaceFrame* Frame = nullptr;

    // ---- the garment ----
    // The picker over the output canvas (kept when Reopen), the garment composed and placed
    // on it; false when the picker was cancelled or the garment could not be composed (the
    // fixed message shown then).
    bool PickAndComposeGarment(bool Reopen);
    void btnOpenJacketClick();
    void BtnResetClick();

    // ---- tools ----
    int CurrentTool() const { return FTool; }
    void SelectTool(int Id);
    void UpdateCurrentTool();
    void ApplyBrushSettings();
    void UpdateCirCursor();
    void ShowStampAlign(bool Shown);
    // The tools' operations.
    void ZoomAt(bool In, QPoint Doc);
    void EnterGarmentTool();
    void AlphaStroke(int Tool, QPoint Doc, bool Start);
    void EndAlphaStroke(int Tool);
    void StampStroke(bool Garment, QPoint Doc, bool Start);
    void EndStamp(bool Garment);
    void SetStampSource(bool Garment, QPoint Doc);
    void WarpClick(QPoint Doc);
    void EnterFreeTransform(int Kind);
    void PressFrame(QPoint Doc, QPoint View);
    void DragFrame(QPoint Doc);
    void ReleaseFrame();
    void EnterCut();
    void PolygonPointAt(QPoint Doc);

    // ---- free transform and the cut ----
    bool FreeTransformOn() const { return FFreeTransform; }
    void SetFreeTransform(bool On);
    void FinishFreeTransform(bool Apply, bool Ask);
    void UpdateTransformFrame(bool Render);
    void SetPolygonCut(bool On);
    void FinishPolygonCut(bool Apply);
    void UpdatePolygonOutline();

    // ---- adjustments ----
    void btnLevelClick();
    void BtnHueSatClick();
    void btnBlurClick();
    void btnColorAdjustClick();
    void btnManLevelClick();
    // The face-colour pick of the colour dialog answered from the preview's untouched copy:
    // the screen point on the preview, or the request dropped when it lies off it.
    void AnswerFacePick();

    // ---- history ----
    void Undo(int N);
    void Redo(int N);
    void GoToHistory(int Index);
    void FillHistoryList();

    void LoadSettings();
    void SaveSettings();
    void ApplyLanguage();
    const std::string& SettingsKey() const { return FSettingsKey; }

    // The brush slots by tool id.
    std::array<int, kUniformToolSlots> BrushSizes{}, BrushOpacities{}, BrushHardnesses{};

    // ---- the brush options window ----
    int ToolOptionsLayout() const override;
    QString BrushOptionsCaption() const override;
    TWorkspaceBrush BrushOptionValues() const override;
    void TakeBrushOptionValues(const TWorkspaceBrush& Values) override;
    void HideBrushOutline() override;

    // ---- controls ----
    QWidget* Pntoolbar = nullptr;
    QToolButton *btnHand = nullptr, *btnZoom = nullptr, *btnDeleteAlpha = nullptr, *btnRecoverAlpha = nullptr,
                *btnJStamp = nullptr, *btnJacketStamp = nullptr, *btnJFreetransForm = nullptr,
                *btnWarp = nullptr, *btnCut = nullptr, *btnPFreetransform = nullptr;
    TViewCanvas* Image1 = nullptr;
    QComboBox* cmbZoom = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    TQvShape* QvShape1 = nullptr; // the transform frame or the cut's polygon
    TQvShape* RzLine1 = nullptr;  // the warp's arrow
    TQvShape* RzLine2 = nullptr;  // the polygon's rubber line
    QWidget* pnBrushOptions = nullptr;
    TExtractBrushGroup* GroupBox1 = nullptr;
    QCheckBox* chkStampAlign = nullptr;
    TFreeTransformGroup* GrpFreetransform = nullptr;
    TCuttingGroup* grpCutting = nullptr;
    TBackgroundGroup* GrpJacket = nullptr; // change garment, levels, hue/saturation, blur
    QGroupBox* GrpMan = nullptr;           // the portrait
    QPushButton *btnColorAdjust = nullptr, *btnManLevel = nullptr;
    THistoryGroup* grpHistory = nullptr;
    QPushButton *BtnReset = nullptr, *RzBitBtn1 = nullptr, *RzBitBtn2 = nullptr;
    TfrmLevels* frmLevels = nullptr;
    TfrmHueSats* frmHueSats = nullptr;
    TFrmGaussianBlur* frmGaussianBlur = nullptr;
    TfrmAdjustColor* frmAdjustColor = nullptr;
    QTimer* TmrPreview = nullptr;
    QTimer* tmrRepeatcommand = nullptr;
    QTimer* tmrColorPicker = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    void done(int Result) override;

private:
    // ---- the frame's owner ----
    QSize CanvasSize() const override {
        return FSession.HasCanvas() ? QSize(FSession.OutputWidth(), FSession.OutputHeight()) : QSize();
    }
    void PaintViewRect(const QRect& R) override;
    void ViewZoomed() override;
    void ViewScrolled() override;
    bool WorkspaceKeyDown(int Key, Qt::KeyboardModifiers Modifiers) override;
    void EnterPressed() override;
    void HeldKeysChanged() override { UpdateCurrentTool(); }
    bool BrushToolCurrent() const override;
    int BrushSize() const override;
    void SetBrushSize(int Size) override;

    void OneShotStart();
    // After a pick or Reset: the view, the garment's controls and portrait free transform.
    void GarmentTaken();
    void EnableGarmentControls();
    QToolButton* ToolButton(const TUniformTool& Tool);
    int ButtonTool() const;
    void ToolButtonClicked(int Id);
    void Image1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Keys, int X, int Y);
    void Image1MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Keys, int X, int Y);
    void Image1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Keys, int X, int Y);
    void Image1DblClick();
    void RepaintChanged();
    void RepaintAll() { Frame->RepaintAll(); }
    void HistoryCommand(const std::function<void()>& Move);
    void TmrPreviewTimer();
    void ShowGroups(QWidget* Shown);
    void trbBrushSizeChange();
    void trbBrushOpacityChange();
    void trbBrushHardnessChange();
    // Runs an adjustment dialog on the layer of Kind (4 garment, 1 portrait) over the
    // preview copies; on OK Apply records the step, and Reset clears the dialog afterwards.
    void RunPreviewDialog(QDialog& Dialog, int Kind, const std::function<void()>& Apply,
                          const std::function<void()>& Reset);
    void PaintPreview();
    void FillLevelsHistograms();
    std::string Text(std::string_view Key) const { return FText ? FText(Key) : std::string(); }

    std::string FSettingsKey;
    TTextLookup FText;
    TUniformSession FSession;
    TCatalogueFolders FFolders;
    TUniformTools FTools;
    QButtonGroup* FToolButtons = nullptr;
    TCheckerboard FChecker;
    int FTool = utNone;
    bool FMouseDown = false, FDeferredTool = false;
    QPoint FLastDab{-2147483647, -2147483647};
    bool FFitOnShow = true;
    // The warp's first point.
    std::optional<QPoint> FWarpStart;
    // The polygon cut.
    bool FPolygonMode = false;
    std::vector<TPoint> FPolygon;
    // The free transform: the frame, its reference, the drag, the preview's reference point.
    bool FFreeTransform = false;
    TTransformFrame FFrame{}, FFrameStart{};
    TFrameReference FFrameReference;
    std::optional<TFrameDrag> FDrag;
    QPoint FRepeatPoint;
    TPoint FTranslate{};
    TFrameMetrics FMetrics;
    // The adjustment previews.
    TPreviewCopies FPreview;
};

} // namespace tessel
