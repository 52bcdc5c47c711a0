// The hue/saturation dialog: hue, saturation and lightness shifts. Every showing starts at
// 0, 0, 0; the caller reads Params after OK (and may poll Changed while it is open).
#pragma once
#include "adjust/DialogParts.h"
#include "engine/op_color.h"

#include <QDialog>

#include <cstdint>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace tessel {

class TClickSlider;
class TSliderEdit;

class TfrmHueSats : public TParamsDialog {
    Q_OBJECT
public:
    explicit TfrmHueSats(QWidget* Parent = nullptr);
    // Params := the three edits; Changed := 1 when SetChanged.
    void readfromUI(bool SetChanged);
    void ApplyLanguage(const TTextLookup& Text);

    THueSaturationParams Params;
    uint8_t Changed = 0; // the reader clears it
    TTextLookup Texts;   // applied at every showing

    TClickSlider* trbHue = nullptr;
    TClickSlider* trbSat = nullptr;
    TClickSlider* trbLightness = nullptr;
    QDoubleSpinBox* edtHue = nullptr;
    QDoubleSpinBox* edtSat = nullptr;
    QDoubleSpinBox* edtLightness = nullptr;
    QLabel* Label2 = nullptr;         // hue
    QLabel* Label1 = nullptr;         // saturation
    QLabel* Label3 = nullptr;         // lightness
    QPushButton* RzBitBtn1 = nullptr; // OK
    QPushButton* RzBitBtn2 = nullptr; // Cancel
    QPushButton* Button1 = nullptr;   // reset

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void SetAll(int Hue, int Saturation, int Lightness);
    void Button1Click();
    void RzBitBtn1Click();
};

} // namespace tessel
