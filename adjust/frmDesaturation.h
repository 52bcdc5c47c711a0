// The hue-range desaturation dialog of the change-background workspace: a centre hue, a
// fuzziness widening the band and a strength, with a strip of all hues showing the
// result. A hue can be picked from the workspace's picture. The workspace creates it for
// one use, follows Changed with its preview and applies Params after OK.
#pragma once
#include "adjust/DialogParts.h"
#include "engine/op_color.h"
#include "imaging/dabElement.h"

#include <QPoint>
#include <QTimer>

#include <cstdint>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace tessel {

class TClickSlider;
class TViewColorPick;

class TfrmDesaturations : public TParamsDialog {
    Q_OBJECT
public:
    explicit TfrmDesaturations(QWidget* Parent = nullptr);

    // The hue of Color (red in the low byte) becomes the centre hue; picking goes on.
    void SetHueFromColor(TPackedColor Color);
    void SetPicking(bool On);
    // The strip of all hues with the present desaturation.
    void RefreshStrip();
    void ApplyLanguage(const TTextLookup& Text);

    static constexpr int StripWidth = 249, StripHeight = 22;
    THueRangeParams Params;
    uint8_t Changed = 0;       // the workspace's preview timer clears it
    uint8_t PickRequested = 0; // a press outside the dialog while picking
    QPoint PickPoint;          // its screen point
    TDABLayer HueStripSource{StripWidth, 1}, HueStripView{StripWidth, 1};
    TTextLookup Texts; // applied at every showing

    TClickSlider* trbHue = nullptr;
    QDoubleSpinBox* edtHue = nullptr;
    TClickSlider* trbFuzzyness = nullptr;
    QDoubleSpinBox* edtFuzzyness = nullptr;
    TClickSlider* trbDesaturationStrength = nullptr;
    QDoubleSpinBox* edtDesaturationStrength = nullptr;
    QLabel* Image1 = nullptr; // the hue strip
    QPushButton* btnColorPick = nullptr;
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Cancel
    QTimer tmrColorpicker;

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    void ReadSliders();

    TViewColorPick* FPick = nullptr;
};

} // namespace tessel
