// The unsharp mask dialog: a radius on a cubic slider and an amount in percent on a
// two-segment slider. Every showing starts from radius 1.0 and amount 50 %; nothing is
// remembered. The threshold has no control and stays 0.
#pragma once
#include "adjust/DialogParts.h"
#include "engine/op_sharpen.h"

#include <QDialog>

#include <cstdint>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace tessel {

class TClickSlider;
class TSliderEdit;

class TfrmUnsharps : public TParamsDialog {
    Q_OBJECT
public:
    explicit TfrmUnsharps(QWidget* Parent = nullptr);
    // Params := the edits; Changed := 1.
    void ReadControls();
    void ApplyLanguage(const TTextLookup& Text);

    TUnsharpParams Params{1.0, 0.5, 0};
    uint8_t Changed = 0; // the caller clears it after the dialog has closed
    TTextLookup Texts;   // applied at every showing

    TClickSlider* trbRadius = nullptr;
    QDoubleSpinBox* edtRadius = nullptr;
    TClickSlider* trbAmount = nullptr;
    QDoubleSpinBox* edtAmount = nullptr;
    QLabel* lblRadius = nullptr;
    QLabel* lblAmount = nullptr;
    QPushButton* RzBitBtn1 = nullptr; // OK
    QPushButton* RzBitBtn2 = nullptr; // Cancel

protected:
    void showEvent(QShowEvent* Event) override;
};

} // namespace tessel
