// The high-key dialog: input black and white levels and a brightening gamma over the
// photo's histogram, an amount, and a light tint given as hue and saturation. It remembers
// its last settings in the edition's settings key ("Highkey_..." values) at every close.
#pragma once
#include "adjust/DialogParts.h"
#include "adjust/HistogramView.h"
#include "engine/op_color.h"

#include <cstdint>

class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tessel {

class TClickSlider;
class TGammaPair;
class TLevelPointPair;

class TfrmHighkeys : public TParamsDialog {
    Q_OBJECT
public:
    explicit TfrmHighkeys(QWidget* Parent = nullptr);

    // Params := the controls; Changed := 1.
    void ReadControls();
    // Sliders to their start, histograms as shown at opening, no tint; commits nothing.
    void ResetHighKey();
    void ApplyLanguage(const TTextLookup& Text);
    void LoadSettings();
    void SaveSettings() const;
    void done(int Result) override;

    THistograms Histograms{};      // filled by the host before showing
    THistograms SavedHistograms{}; // as they were at showing
    THighKeyParams Params;
    uint8_t Changed = 0; // the caller clears it after the dialog has closed
    TTextLookup Texts;   // applied at every showing

    QGroupBox* GroupBoxLevel = nullptr;
    THistogramView* Image1 = nullptr;
    TClickSlider* trbInputLow = nullptr;
    QDoubleSpinBox* edtInputLow = nullptr;
    TClickSlider* trbInputHigh = nullptr;
    QDoubleSpinBox* edtInputHigh = nullptr;
    TClickSlider* trbGamma = nullptr;
    QDoubleSpinBox* edtGamma = nullptr;
    TClickSlider* trbAmount = nullptr;
    QDoubleSpinBox* edtAmount = nullptr;
    QGroupBox* GroupBoxColor = nullptr;
    TClickSlider* trbHue = nullptr;
    QDoubleSpinBox* edtHue = nullptr;
    QLabel* ImHuebar = nullptr;
    TClickSlider* trbSat = nullptr;
    QDoubleSpinBox* edtSat = nullptr;
    QPushButton* Shape3 = nullptr; // the tint
    QLabel* lblInputLevel = nullptr;
    QLabel* lblInputLow = nullptr;
    QLabel* lblInputHigh = nullptr;
    QLabel* lblGamma = nullptr;
    QLabel* lblAmount = nullptr;
    QLabel* lblHue = nullptr;
    QLabel* lblSat = nullptr;
    QPushButton* Button1 = nullptr;   // reset
    QPushButton* RzBitBtn1 = nullptr; // OK
    QPushButton* RzBitBtn2 = nullptr; // Cancel

protected:
    void showEvent(QShowEvent* Event) override;

private:
    TLevelPointPair* FInput = nullptr;
    TGammaPair* FGamma = nullptr;
};

} // namespace tessel
