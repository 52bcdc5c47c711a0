// The panels of the Adjust page: the command list, levels with the photo's histograms, and
// colour balance with its skin target and presets.
#pragma once
#include "editor/panels/SidePanel.h"
#include "engine/op_color.h"
#include "imaging/common.h"

#include <QColor>

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

namespace tessel {

struct TColorandLevelPreset;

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
    // The histograms the panel shows and Auto reads.
    void SetHistograms(const THistogram& R, const THistogram& G, const THistogram& B);
    // Per-channel black and white points from the histograms; the master stays.
    void ComputeAutoLevels();
    // Everything back to the identity.
    void ResetLevels();
    TLevelsParams Params() const;

    QSlider *trbInputLow = nullptr, *trbInputHigh = nullptr, *trbGamma = nullptr;
    QSpinBox *edtInputLow = nullptr, *edtInputHigh = nullptr;
    QDoubleSpinBox* edtGamma = nullptr;
    QLabel* imgLevel = nullptr;
    QLabel *lbInput = nullptr, *lbGamma = nullptr;
    QPushButton *btnAutolevel = nullptr, *btnResetLevels = nullptr, *btnOKLevels = nullptr,
                *btnCancelLevels = nullptr;

signals:
    void PreviewWanted();

protected:
    void ResetValues() override;

private:
    void DrawLevelsHistograms();
    std::array<THistogram, 3> FHistograms{};
    std::array<TLevelsParams::TPoints, 3> FChannels{};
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
    QLabel* ShapeColor2 = nullptr;     // the skin target
    std::vector<QPushButton*> Palette; // ShapeColor3..: target skin colours
    QComboBox* cmbColorBalancePreset = nullptr;
    QPushButton* btnAddPresetAdjustColor = nullptr;
    QLabel *lbShifts = nullptr, *lbBrightness = nullptr, *lbContrast = nullptr, *lbTarget = nullptr;
    QPushButton *btnOkAdjustColor = nullptr, *btnCancelAdjustColor = nullptr;

signals:
    void PreviewWanted();

protected:
    void ResetValues() override;

private:
    void ShowZone(int Zone);
    QColor FTarget{255, 255, 255};
};

} // namespace tessel
