// The blur radius dialog of the compositing workspaces: one Gaussian radius 0.5..127 on a
// square-law slider. Every showing starts at 0.5.
#pragma once
#include "adjust/DialogParts.h"

#include <QDialog>

#include <cstdint>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace tessel {

class TClickSlider;
class TSliderEdit;

class TFrmGaussianBlur : public TParamsDialog {
    Q_OBJECT
public:
    explicit TFrmGaussianBlur(QWidget* Parent = nullptr);
    // Radius := the edit; Changed := 1.
    void ReadControls();
    void ApplyLanguage(const TTextLookup& Text);

    static constexpr double MinRadius = 0.5, MaxRadius = 127;
    double Radius = MinRadius;
    uint8_t Changed = 0; // the workspace that polls it clears it
    TTextLookup Texts;   // applied at every showing

    TClickSlider* trbradius = nullptr;
    QDoubleSpinBox* edtradius = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* RzBitBtn1 = nullptr; // OK
    QPushButton* RzBitBtn2 = nullptr; // Cancel

protected:
    void showEvent(QShowEvent* Event) override;
};

} // namespace tessel
