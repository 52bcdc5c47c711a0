// The skin retouch settings of a batch file as the batch dialog and its before/after
// viewer show them: fine or medium skin, the light, the style, the skin size multiplier,
// the smoothness and the skin sharpness (high contrast) with its amount.
#pragma once
#include "adjust/DialogTexts.h"
#include "engine/core.h"

#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace tessel {

class TClickSlider;

class TBatchRetouchControls : public QWidget {
    Q_OBJECT
public:
    // HighContrastName names the sharpness box (the dialog and the viewer spell it apart).
    TBatchRetouchControls(QWidget* Parent, const char* HighContrastName);
    void ApplyLanguage(const TTextLookup& Text);

    // The record's retouch settings into the controls, without any Changed.
    void Show(const TGeneralParam& Params);
    // The controls' settings into the record (what is typed in an edit counts).
    void Read(TGeneralParam& Params) const;

    QToolButton* btnFineSkin = nullptr;
    QToolButton* btnMediumSkin = nullptr;
    QGroupBox* grpLight = nullptr;
    QRadioButton* rbtnSoftlight = nullptr;
    QRadioButton* rbtnNormallight = nullptr;
    QRadioButton* RbtnHardLight = nullptr;
    QRadioButton* rbtnMediumSoftLight = nullptr;
    QGroupBox* grpStyle = nullptr;
    QRadioButton* rbtnNatural = nullptr;
    QRadioButton* rbtnSmooth = nullptr;
    QRadioButton* rbtnTexture = nullptr;
    QLabel* lblMultiplier = nullptr;
    TClickSlider* trbSkinMultiplier = nullptr; // 50..250: 100 × the multiplier
    QDoubleSpinBox* edtSkinMultiplier = nullptr;
    QLabel* lblSmoothness = nullptr;
    TClickSlider* trbSmoothness = nullptr; // 5..30
    QSpinBox* edtSmoothness = nullptr;
    QCheckBox* chkUseHighContrast = nullptr;
    TClickSlider* trbHighContrast = nullptr; // 1..255
    QDoubleSpinBox* edtHighContrast = nullptr; // percent 1..100

signals:
    // The user changed a setting: a button, a released slider or a left edit.
    void Changed();

private:
    void EnableHighContrast();
};

} // namespace tessel
