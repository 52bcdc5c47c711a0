// The levels dialog of the change of background: an input black point, white point and
// gamma for the background and for the portrait, each part chosen with its radio button
// and shown over its own histograms. The caller fills the histograms and the portrait's
// values before showing it, polls Changed while it is open, and reads both parts after OK.
#pragma once
#include "adjust/DialogParts.h"
#include "adjust/HistogramView.h"
#include "engine/op_color.h"

#include <cstdint>

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tessel {

class TClickSlider;
class TGammaPair;
class TLevelPointPair;

class Tfrmbglevels : public TParamsDialog {
    Q_OBJECT
public:
    explicit Tfrmbglevels(QWidget* Parent = nullptr);

    // Both parts' points back to 0 and 255 and the controls to their neutral places; the
    // gammas and Changed stay.
    void ResetLevels();
    // The chosen part takes the controls' values (output 0 and 255); Changed := true.
    void ReadControls();
    void DrawHistogram();
    void ApplyLanguage();

    THistograms BackgroundHistograms{}, PortraitHistograms{}; // filled by the caller; entry 256 the highest
    // The parts' points (Master: input black and white, output 0 and 255) and gamma
    // exponents (1 / the gamma shown). The caller writes the portrait's before showing.
    TLevelsParams Background, Portrait;
    bool Changed = false; // the caller clears it
    TTextLookup Texts;

    QRadioButton* rbtnBackground = nullptr;
    QRadioButton* rbtnportrait = nullptr;
    THistogramView* Image1 = nullptr;
    TClickSlider* trbInputLow = nullptr;
    TClickSlider* trbInputHigh = nullptr;
    TClickSlider* trbGamma = nullptr;
    QDoubleSpinBox* edtInputLow = nullptr;
    QDoubleSpinBox* edtInputHigh = nullptr;
    QDoubleSpinBox* edtGamma = nullptr;
    QPushButton* Button1 = nullptr;   // reset
    QPushButton* RzBitBtn1 = nullptr; // OK
    QPushButton* RzBitBtn2 = nullptr; // Cancel
    QLabel* Label1 = nullptr;         // input levels
    QLabel* Label7 = nullptr;         // darken
    QLabel* Label8 = nullptr;         // brighten
    QLabel* Label3 = nullptr;         // gamma

protected:
    void showEvent(QShowEvent* Event) override;

private:
    TLevelsParams& Chosen();
    // The chosen part's values into the controls.
    void PartChosen();

    THistograms FShown{};
    // The chosen part's committed points, which the sliders keep their gap from.
    uint8_t FLow = 0, FHigh = 255;
    TLevelPointPair* FInput = nullptr;
    TGammaPair* FGamma = nullptr;
};

} // namespace tessel
