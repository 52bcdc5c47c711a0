// The face-warping panel of the Effect page: a grid for the warp tools' buttons, the
// slimming button, the warp brush's size and opacity, reset, "View Original", OK and
// Cancel. It keeps the brush values its controls show and reports the user's choices; the
// window does the work.
#pragma once
#include "editor/panels/SidePanel.h"

#include <optional>

class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;

namespace tessel {

// The operation that opens the face-warping panel.
inline constexpr int kFaceWarpOp = 152;

class TFaceWarpPanel : public TSidePanel {
    Q_OBJECT
public:
    explicit TFaceWarpPanel(QWidget* Page);
    // Captions of the panel's own controls; the window names the tool buttons and titles
    // the brush group after the current tool.
    void ApplyLanguage();

    // A checkable tool button named Name, laid out in the tool grid (two a row) when
    // OnPanel, else hidden.
    QToolButton* AddToolButton(const char* Name, bool OnPanel);
    // Shows the brush of a chosen tool: the size, and the opacity when the tool has one.
    // The edits follow and the change is reported even when a bar keeps its position.
    void ShowBrush(int Size, std::optional<int> Opacity);
    // The brush as the edits show it: the size edit's number (0 when it holds none) and the
    // opacity bar's position, 0..255.
    int BrushSize() const;
    int BrushOpacity() const;
    // The size edit's text taken on its exit: a whole number 1..400 moves the bar; anything
    // else leaves it, and the edit shows the bar's position again.
    void TakeSizeText();
    // The opacity edit's text taken on its exit: a percentage, "%" allowed, clamped to
    // 0..100 moves the bar to round(value × 255 / 100); anything else leaves it.
    void TakeOpacityText();

    QLabel* lbIWarp1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // slims the masked area
    QGroupBox* grpBrushOption_iwarp = nullptr;
    QLabel *lbIWarp2 = nullptr, *lbIWarp3 = nullptr;
    QSlider *trbBrushSize_iwarp = nullptr, *trbBrushOpacity_iwarp = nullptr;
    QLineEdit *edtBrushSize_iwarp = nullptr, *edtBrushOpacity_iwarp = nullptr;
    QPushButton *BtnReset = nullptr, *btnShowtmp_Orig = nullptr, *btnOK_iwarp = nullptr,
                *btnCancel_iwarp = nullptr;

signals:
    // The brush bars' positions, reported whenever the user or ShowBrush sets them.
    void BrushSizeChanged(int Position);
    void BrushOpacityChanged(int Position);
    void SlimClicked();
    void ResetClicked();
    // "View Original" held (true) and let go (false).
    void ShowOriginal(bool Held);
    void OkClicked();
    void CancelClicked();

private:
    // Shows a bar's position in its edit and reports it.
    void ReportSize();
    void ReportOpacity();

    QGridLayout* FToolGrid = nullptr;
    int FToolCells = 0;
};

} // namespace tessel
