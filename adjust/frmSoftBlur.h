// The soft blur dialog: radius, opacity, brightness and contrast, and the softness of the
// blur's edges, which has no control of its own. Radius, opacity and softness are
// remembered in the settings store ("SoftBlur"); brightness and contrast keep their last
// values for the program's run.
#pragma once
#include "adjust/DialogParts.h"
#include "engine/op_blur.h"

#include <QDialog>

#include <cstdint>

class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tessel {

class TClickSlider;
class TSliderEdit;

class TfrmSoftBlurs : public TParamsDialog {
    Q_OBJECT
public:
    explicit TfrmSoftBlurs(QWidget* Parent = nullptr);
    ~TfrmSoftBlurs() override;

    // Params := the controls; Changed := 1.
    void ReadControls();
    // Radius and opacity sliders := Params.
    void WriteControls();
    void ApplyLanguage(const TTextLookup& Text);
    void LoadSettings();
    void SaveSettings() const;

    TSoftBlurParams Params{3.0, 0.4, 1, 0, 0};
    uint8_t Changed = 0; // the caller clears it after the dialog has closed
    TTextLookup Texts;   // applied at every showing

    TClickSlider* trbRadius = nullptr;
    QDoubleSpinBox* edtRadius = nullptr;
    TClickSlider* trbOpacity = nullptr;
    QDoubleSpinBox* edtOpacity = nullptr;
    QGroupBox* GroupBox1 = nullptr; // brightness and contrast
    TClickSlider* trbBrightness = nullptr;
    QDoubleSpinBox* edtBrightness = nullptr;
    TClickSlider* trbContrast = nullptr;
    QDoubleSpinBox* edtContrast = nullptr;
    QLabel* lblRadius = nullptr;
    QLabel* lblOpacity = nullptr;
    QLabel* lblBrightness = nullptr;
    QLabel* lblContrast = nullptr;
    QPushButton* RzBitBtn1 = nullptr; // OK
    QPushButton* RzBitBtn2 = nullptr; // Cancel

protected:
    void showEvent(QShowEvent* Event) override;
};

} // namespace tessel
