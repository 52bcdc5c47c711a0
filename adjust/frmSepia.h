// The sepia dialog: tint hue and saturation and a lightness change. It remembers the last
// values in the settings store ("Sepia": "Hue", "Saturation", "LightChange") and offers
// the named sepia presets.
#pragma once
#include "adjust/DialogParts.h"
#include "engine/op_color.h"

#include <QDialog>

#include <cstdint>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace tessel {

class TClickSlider;
class TPresetCombo;
class TSliderEdit;

class TfrmSepias : public TParamsDialog {
    Q_OBJECT
public:
    explicit TfrmSepias(QWidget* Parent = nullptr);
    ~TfrmSepias() override;

    // Params := the three edits; Changed := 1.
    void ReadControls();
    // The sliders (and through them the edits) := Params.
    void WriteControls();
    void ApplyLanguage(const TTextLookup& Text);
    void LoadSettings();
    void SaveSettings() const;

    TSepiaParams Params;
    uint8_t Changed = 0; // the reader clears it
    TTextLookup Texts;   // applied at every showing

    TClickSlider* trbHue = nullptr;
    QDoubleSpinBox* edtHue = nullptr;
    QLabel* Image1 = nullptr; // hue scale under the hue slider
    TClickSlider* trbSat = nullptr;
    QDoubleSpinBox* edtSat = nullptr;
    TClickSlider* trbLightness = nullptr;
    QDoubleSpinBox* edtLightness = nullptr;
    QLabel* lblHue = nullptr;
    QLabel* lblSat = nullptr;
    QLabel* lblLightness = nullptr;
    QPushButton* btnDefault = nullptr;
    QComboBox* cmbPreset = nullptr;
    QPushButton* btnAddPreset = nullptr;
    TPresetCombo* Presets = nullptr;  // the shared sepia presets
    QPushButton* RzBitBtn1 = nullptr; // OK
    QPushButton* RzBitBtn2 = nullptr; // Cancel

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void btnDefaultClick();
};

} // namespace tessel
