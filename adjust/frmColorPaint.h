// The colour painting workspace: a full-window modal editor over the document's target
// layer. Region brushes paint a label map, colour brushes paint, the Paint button recolours
// every region at once through the paint colour dialog with a live preview, and the caller
// records the result as one step after OK.
#pragma once

#include "adjust/ColorPaintSession.h"
#include "adjust/ColorPaintView.h"
#include "adjust/MedianDialog.h"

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
class TProgressBarSink;
class TMemoLogSink;

class TfrmColorPainting : public QDialog {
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
    void SetZoom(int NewZoom, int CX, int CY);
    void ScrollViewTo(int X, int Y);
    void ApplyZoomText();
    // The zoom box left or Enter pressed in it: the typed zoom applied.
    void cmbZoomExit();
    void SelectTool(int Tool);
    void UpdateCurrentTool();
    void ApplyToolAt(int Tool, int X, int Y);
    void ApplyBrushSettings();
    void ComputeRegionColors();
    void SetLabelOverlay(bool On);
    void LoadSettings();
    void SaveSettings();

    int Zoom() const { return FZoom; }
    QPoint ViewOffset() const { return FOffset; }
    int CurrentTool() const { return FTool; }
    int ViewMode() const { return FViewMode; }
    bool LabelOverlay() const { return FOverlay; }
    uint8_t Changed() const { return FSession.Changed; }
    const TColorPaintSession& Session() const { return FSession; }

    // The brush options window for the current tool: its layout (-1: the tool has none),
    // the values it starts from, and the values the user set there.
    struct TBrushValues {
        int Size, Opacity, Hardness;
    };
    int ToolOptionsLayout() const;
    TBrushValues BrushOptionValues() const;
    void TakeBrushOptionValues(const TBrushValues& Values);
    void HideBrushOutline();
    // Set by the program: a right click at view pixel (X, Y) opens the brush options window
    // or closes it; CloseBrushOptions closes it when the workspace is hidden.
    std::function<void(int X, int Y)> ToggleBrushOptions;
    std::function<void()> CloseBrushOptions;

    TRegionAdjustments Adjustments;
    TDABLayer::TRegionColours RegionColours;
    std::array<int, kColorPaintToolSlots> ToolSizes{}, ToolOpacities{}, ToolHardness{};

    QWidget* Pntoolbar = nullptr;
    QToolButton *btnHand = nullptr, *btnZoom = nullptr, *btnMSelect = nullptr, *btnFSelect = nullptr,
                *btnESelect = nullptr, *btnHSelect = nullptr, *BtnMDeselect = nullptr, *btnShSelect = nullptr,
                *btnColorBrush = nullptr, *btnFace = nullptr, *btnEyes = nullptr, *btnLip = nullptr,
                *btnHair = nullptr, *btnShirt = nullptr, *btnBg = nullptr;
    QWidget* PnImage = nullptr;
    TViewCanvas* Image1 = nullptr;
    QWidget* CirCursor = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label8 = nullptr; // size
    QSlider* trbBrushSize = nullptr;
    QSpinBox* edtBrushSize = nullptr;
    QLabel* Label5 = nullptr; // opacity
    QSlider* trbBrushOpacity = nullptr;
    QSpinBox* edtBrushOpacity = nullptr;
    QCheckBox* chkMultiplyColor = nullptr;
    QPushButton* Shape1 = nullptr; // the colour brush's colour
    QComboBox* cmbZoom = nullptr;
    QPushButton* Button1 = nullptr; // Paint
    QPushButton* btnUndo = nullptr;
    QPushButton* BtnReset = nullptr;
    QPushButton* btnOrigView = nullptr;
    QPushButton* RzBitBtn1 = nullptr;     // OK
    QPushButton* RzBitBtn2 = nullptr;     // Cancel
    QProgressBar* ProgressBar1 = nullptr; // stepped by long pixel loops while shown
    QPlainTextEdit* Memo1 = nullptr;      // hidden: receives the loops' log lines
    QTimer* tmrUpdateUI = nullptr;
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
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QToolButton* ToolButton(const char* Name, int Tool);
    int ButtonTool() const;
    const TDABLayer* ShownLayer() const;
    const TDABSelect* ShownLabels() const;
    void RepaintView(QRect R, bool Overlay, std::optional<TRect> Limit = std::nullopt);
    void RepaintAll() { RepaintView(QRect(QPoint(0, 0), ViewSize()), FOverlay); }
    QSize ViewSize() const;
    QPoint DocumentPoint(int X, int Y) const;
    void ToolButtonClicked(int Tool);
    void Image1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void Image1MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y);
    void Image1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void ViewResized();
    void PanStep();
    void PanFinished();
    void tmrUpdateUITimer();
    void TmrPreviewTimer();
    void RefreshPreview();
    void UpdateCirCursor();
    void trbBrushSizeChange();
    void trbBrushOpacityChange();
    void chkMultiplyColorClick();
    void Shape1Click();
    void btnOrigViewDown();
    void btnOrigViewUp();
    // The key-down routine; InZoomBox when the zoom box has the key.
    bool KeyDown(int Key, bool CtrlHeld, bool InZoomBox);
    bool KeyUp(int Key);
    void SetPaintCaption();
    std::string Text(std::string_view Key) const { return FText ? FText(Key) : std::string(); }

    std::string FSettingsKey;
    TTextLookup FText;
    std::unique_ptr<TProgressBarSink> FProgressSink;
    std::unique_ptr<TMemoLogSink> FLogSink;
    TColorPaintSession FSession;
    QButtonGroup* FTools = nullptr;
    QColor FSwatch = QColor(255, 0, 0);
    int FZoom = 100;
    QPoint FOffset;
    int FViewMode = 1; // 0 snapshot, 1 work layer, 2 preview
    bool FOverlay = false;
    int FTool = cptNone;
    QPoint FLastDab;
    QPoint FPointer;
    bool FMouseDown = false, FDeferredTool = false;
    bool FSpace = false, FAlt = false, FCtrl = false;
    bool FPanning = false;
    QPoint FPanPressCursor, FPanCursor, FPanStartCursor, FPanStartOrigin;
    bool FAttached = false;
};

} // namespace tessel
