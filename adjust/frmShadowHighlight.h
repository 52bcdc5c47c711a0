// The shadow and highlight dialog: the shadows' amount, radius and protection of the
// darkest tones, the highlights' likewise, the image type and a saturation correction.
// Every showing starts from the same values except the image type, which stays.
#pragma once
#include "adjust/DialogParts.h"
#include "engine/op_tone.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tessel {

class TClickSlider;
class TSliderEdit;

class TfrmShadowHighlights : public TParamsDialog {
    Q_OBJECT
public:
    explicit TfrmShadowHighlights(QWidget* Parent = nullptr);
    // Params := the controls, with the tone points of the image type; Changed := 1.
    void ReadControls();
    void ApplyLanguage(const TTextLookup& Text);
    TImageType ImageType() const;

    TShadowHighlightParams Params;
    uint8_t Changed = 0; // the caller clears it after the dialog has closed
    TTextLookup Texts;   // applied at every showing

    QGroupBox* grpShadow = nullptr;
    TClickSlider* trbAmount = nullptr;
    QDoubleSpinBox* edtAmount = nullptr;
    TClickSlider* trbRadius = nullptr;
    QDoubleSpinBox* edtRadius = nullptr;
    TClickSlider* trbGraphSd = nullptr;
    QDoubleSpinBox* edtGraphSd = nullptr;
    QGroupBox* grpHighlight = nullptr;
    TClickSlider* trbAmountHL = nullptr;
    QDoubleSpinBox* edtAmountHL = nullptr;
    TClickSlider* trbRadiusHL = nullptr;
    QDoubleSpinBox* edtRadiusHL = nullptr;
    TClickSlider* trbGraphHl = nullptr;
    QDoubleSpinBox* edtGraphHl = nullptr;
    QGroupBox* RadioAdjust = nullptr; // image type
    QRadioButton* rbPortrait = nullptr;
    QRadioButton* rbGeneral = nullptr;
    QGroupBox* grpSaturation = nullptr;
    TClickSlider* trbColorCorrect = nullptr;
    QDoubleSpinBox* edtColorCorrect = nullptr;
    QLabel* lblAmount = nullptr;
    QLabel* lblRadius = nullptr;
    QLabel* lblGraphSd = nullptr;
    QLabel* lblAmountHL = nullptr;
    QLabel* lblRadiusHL = nullptr;
    QLabel* lblGraphHl = nullptr;
    QPushButton* RzBitBtn1 = nullptr; // OK
    QPushButton* RzBitBtn2 = nullptr; // Cancel

protected:
    void showEvent(QShowEvent* Event) override;
};

} // namespace tessel
