// The panels of the Adjust page: the command list, levels with the photo's histograms, and
// colour balance with its skin target and presets.
#pragma once
#include "editor/panels/SidePanel.h"
#include "engine/op_color.h"
#include "imaging/common.h"

#include <QColor>
#include <QLabel>

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QToolButton;

namespace tessel {

struct TColorandLevelPreset;

// A colour swatch that tells when it is pressed.
class TSwatch : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void Pressed();

protected:
    void mousePressEvent(QMouseEvent* Event) override;
};

class TColourListPanel : public TSidePanel {
    Q_OBJECT
public:
    explicit TColourListPanel(QWidget* Page);
    void ApplyLanguage();
    QPushButton *btnLevels = nullptr, *btnAdjustColor = nullptr, *btnAutoLevel2 = nullptr,
                *btnAutoColor = nullptr, *btnAutoBright = nullptr;
};

// Master input points and gamma on sliders, per-channel points from Auto, the histograms
// of the photo as the panel opened.
class TLevelsPanel : public TSidePanel {
    Q_OBJECT
public:
    explicit TLevelsPanel(QWidget* Page);
    void ApplyLanguage();
    // The photo's histograms as the panel opens: Auto and the picks read them.
    void SetHistograms(const THistogram& R, const THistogram& G, const THistogram& B);
    // Per-channel black and white points from the histograms; the master stays.
    void ComputeAutoLevels();
    // Each channel's black (white) point from the picked colour's red, green and blue.
    void SetBlackPointFromPick(const QColor& Colour);
    void SetWhitePointFromPick(const QColor& Colour);
    // Everything back to the identity.
    void ResetLevels();
    TLevelsParams Params() const;
    // The histograms as drawn: the photo's spread by each channel's black and white point.
    const std::array<THistogram, 3>& ShownHistograms() const { return FHistograms; }
    QColor PickedBlack() const { return FPickedBlack; }
    QColor PickedWhite() const { return FPickedWhite; }

    QSlider *trbInputLow = nullptr, *trbInputHigh = nullptr, *trbGamma = nullptr;
    QSpinBox *edtInputLow = nullptr, *edtInputHigh = nullptr;
    QDoubleSpinBox* edtGamma = nullptr;
    QLabel* imgLevel = nullptr;
    QLabel *lbInput = nullptr, *lbGamma = nullptr;
    QPushButton *btnAutolevel = nullptr, *btnResetLevels = nullptr, *btnOKLevels = nullptr,
                *btnCancelLevels = nullptr;
    TSwatch *Shape4 = nullptr, *Shape5 = nullptr; // the picked black and white; a press chooses
    QToolButton *btnPickBlack = nullptr, *btnPickWhite = nullptr;

signals:
    void PreviewWanted();

protected:
    void ResetValues() override;

private:
    // Each channel's Point from the picked colour, shown in Shape.
    void SetPointsFromPick(uint8_t TLevelsParams::TPoints::*Point, const QColor& Colour, QColor& Picked,
                           QLabel* Shape);
    // The shown histograms re-spread from the photo's by the channels' points, and drawn.
    void RebinHistograms();
    void DrawLevelsHistograms();
    std::array<THistogram, 3> FSaved{}, FHistograms{};
    std::array<TLevelsParams::TPoints, 3> FChannels{};
    QColor FPickedBlack{0, 0, 0}, FPickedWhite{255, 255, 255};
};

// Cyan-red, magenta-green and yellow-blue shifts per tonal zone, brightness, contrast, the
// skin target that corrects the face colour, and the presets.
class TAdjustColorPanel : public TSidePanel {
    Q_OBJECT
public:
    explicit TAdjustColorPanel(QWidget* Page);
    void ApplyLanguage();
    // The shown zone's shifts, brightness, contrast and preserve read from the controls.
    void ReadAdjustColorControls();
    TColorBalanceParams Params() const;
    // The panel's values into Preset (its levels fields stay) and from it.
    void StoreInto(TColorandLevelPreset& Preset) const;
    void LoadFrom(const TColorandLevelPreset& Preset);
    void SetTargetColour(const QColor& Colour);
    QColor TargetColour() const { return FTarget; }
    // The face colour picked from the photo (the preview follows), and a skin target the
    // user chose: once both are there, the face offsets move the one to the other.
    void MatchFaceColor(const QColor& Face);
    void MatchTargetColor(const QColor& Target);
    QColor FaceColour() const { return FFace; }
    std::array<int, 3> FFaceOffset{};            // target minus face colour per channel, any size
    std::array<std::array<int, 4>, 3> FShifts{}; // cyan-red, magenta-green, yellow-blue by zone
    int FZone = 1;

    std::array<QSlider*, 3> trbShift{}; // trbred, trbGreen, trbBlue
    QSlider *trbBrightness = nullptr, *trbContrast = nullptr;
    std::array<QSpinBox*, 3> edtShift{}; // edtRed, edtGreen, edtBlue
    QSpinBox *edtBrightness = nullptr, *edtContrast = nullptr;
    std::array<QRadioButton*, 4>
        RbtnZone{}; // RbtnNormalMode, RbtnHighlightMode, RbtnMidtoneMode, RbtnShadowMode
    QCheckBox* chkPreserve = nullptr;
    TSwatch* ShapeColor2 = nullptr;    // the skin target; a press chooses
    std::vector<QPushButton*> Palette; // ShapeColor3..: target skin colours
    QComboBox* cmbColorBalancePreset = nullptr;
    QPushButton* btnAddPresetAdjustColor = nullptr;
    QLabel *lbShifts = nullptr, *lbBrightness = nullptr, *lbContrast = nullptr, *lbTarget = nullptr;
    QPushButton *btnOkAdjustColor = nullptr, *btnCancelAdjustColor = nullptr;
    QLabel* ShapeColor1 = nullptr; // the picked face colour
    QToolButton* btnPickOrig = nullptr;

signals:
    void PreviewWanted();

protected:
    void ResetValues() override;

private:
    void ShowZone(int Zone);
    void MatchIfBoth();
    QColor FTarget{255, 255, 255}, FFace{255, 255, 255};
    bool FFacePicked = false, FTargetChosen = false;
};

} // namespace tessel
