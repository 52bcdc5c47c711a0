// The colour painting workspace: a full-window modal editor over the document's target
// layer. Region brushes paint a label map, colour brushes paint, the Paint button recolours
// every region at once through the paint colour dialog with a live preview, and the caller
// records the result as one step after OK.
#pragma once

#include "adjust/ColorPaintSession.h"
#include "adjust/MedianDialog.h"
#include "widgets/WorkspaceFrame.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QIcon;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class QToolButton;

namespace tessel {

class TViewCanvas;
class TfrmAdjustPaintColors;

class TfrmColorPainting : public QDialog, public TWorkspaceBrushTools, private TWorkspaceFrameOwner {
    Q_OBJECT
public:
    // Settings live under SettingsRoot's "Colorize" sub-key; Text gives the captions.
    TfrmColorPainting(QWidget* Parent, std::string SettingsRoot, TTextLookup Text);
    ~TfrmColorPainting() override;

    // The document's snapshot, its target layer and its selection, before every showing.
    void AttachLayers(const TDABLayer* Source, TDABLayer* Work, TDABSelect* Selection);
    // After every showing: settings saved, the opening's layers freed. Safe to call again.
    void FormDestroy();

    void ApplyLanguage();
    // The tool buttons that have a program icon show it beside their caption.
    void SetToolIcons(const std::function<QIcon(const char* Name)>& Icon);
    // The zoom with zoomed image point (CX, CY) at the view centre.
    void SetZoom(int NewZoom, int CX, int CY) { Frame->SetZoom(NewZoom, QPoint(CX, CY)); }
    void SelectTool(int Tool);
    void UpdateCurrentTool();
    void ApplyToolAt(int Tool, int X, int Y);
    void ApplyBrushSettings();
    void ComputeRegionColors();
    void SetLabelOverlay(bool On);
    void LoadSettings();
    void SaveSettings();

    int Zoom() const { return Frame->Zoom(); }
    QPoint ViewOffset() const { return Frame->ViewOffset(); }
    int CurrentTool() const { return FTool; }
    int ViewMode() const { return FViewMode; }
    bool LabelOverlay() const { return FOverlay; }
    uint8_t Changed() const { return FSession.Changed; }
    const TColorPaintSession& Session() const { return FSession; }

    // The brush options window for the current tool.
    int ToolOptionsLayout() const override;
    QString BrushOptionsCaption() const override;
    TWorkspaceBrush BrushOptionValues() const override;
    void TakeBrushOptionValues(const TWorkspaceBrush& Values) override;
    void HideBrushOutline() override;

    // The view, zoom box, panning, keys, brush outline, interface timer and progress bar.
    TWorkspaceFrame* Frame = nullptr;

    TRegionAdjustments Adjustments;
    TDABLayer::TRegionColours RegionColours;
    std::array<int, kColorPaintToolSlots> ToolSizes{}, ToolOpacities{}, ToolHardness{};

    QWidget* Pntoolbar = nullptr;
    QToolButton *btnHand = nullptr, *btnZoom = nullptr, *btnMSelect = nullptr, *btnFSelect = nullptr,
                *btnESelect = nullptr, *btnHSelect = nullptr, *BtnMDeselect = nullptr, *btnShSelect = nullptr,
                *btnColorBrush = nullptr, *btnFace = nullptr, *btnEyes = nullptr, *btnLip = nullptr,
                *btnHair = nullptr, *btnShirt = nullptr, *btnBg = nullptr;
    // The frame's view panel, view, zoom box, progress bar and hidden log.
    QWidget* PnImage = nullptr;
    TViewCanvas* Image1 = nullptr;
    QComboBox* cmbZoom = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label8 = nullptr; // size
    QSlider* trbBrushSize = nullptr;
    QSpinBox* edtBrushSize = nullptr;
    QLabel* Label5 = nullptr; // opacity
    QSlider* trbBrushOpacity = nullptr;
    QSpinBox* edtBrushOpacity = nullptr;
    QCheckBox* chkMultiplyColor = nullptr;
    QPushButton* Shape1 = nullptr; // the colour brush's colour
    QPushButton* Button1 = nullptr; // Paint
    QPushButton* btnUndo = nullptr;
    QPushButton* BtnReset = nullptr;
    QPushButton* btnOrigView = nullptr;
    QPushButton* RzBitBtn1 = nullptr;     // OK
    QPushButton* RzBitBtn2 = nullptr; // Cancel
    QTimer* TmrPreview = nullptr;
    TfrmAdjustPaintColors* frmAdjustPaintColors = nullptr;

public slots:
    void Button1Click();
    void ActUndo();
    void BtnResetClick();
    void actDeselect();

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    QToolButton* ToolButton(const char* Name, int Tool);
    int ButtonTool() const;
    const TDABLayer* ShownLayer() const;
    const TDABSelect* ShownLabels() const;
    void RepaintView(QRect R, bool Overlay, std::optional<TRect> Limit = std::nullopt);
    void RepaintAll() { RepaintView(QRect(QPoint(0, 0), ViewSize()), FOverlay); }
    QSize ViewSize() const { return Frame->ViewSize(); }
    // The frame's owner.
    QSize CanvasSize() const override;
    void PaintViewRect(const QRect& R) override;
    bool WorkspaceKeyDown(int Key, Qt::KeyboardModifiers Modifiers) override;
    void EnterPressed() override;
    void HeldKeysChanged() override { UpdateCurrentTool(); }
    bool BrushToolCurrent() const override;
    int BrushSize() const override;
    void SetBrushSize(int Size) override;
    void ToolButtonClicked(int Tool);
    void Image1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void Image1MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y);
    void Image1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void ViewResized();
    void TmrPreviewTimer();
    void RefreshPreview();
    void UpdateCirCursor();
    void trbBrushSizeChange();
    void trbBrushOpacityChange();
    void chkMultiplyColorClick();
    void Shape1Click();
    void btnOrigViewDown();
    void btnOrigViewUp();
    void SetPaintCaption();
    std::string Text(std::string_view Key) const { return FText ? FText(Key) : std::string(); }

    std::string FSettingsKey;
    TTextLookup FText;
    TColorPaintSession FSession;
    QButtonGroup* FTools = nullptr;
    QColor FSwatch = QColor(255, 0, 0);
    int FViewMode = 1; // 0 snapshot, 1 work layer, 2 preview
    bool FOverlay = false;
    int FTool = cptNone;
    QPoint FLastDab;
    bool FMouseDown = false, FDeferredTool = false;
    bool FAttached = false;
};

} // namespace tessel
