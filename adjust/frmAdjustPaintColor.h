// The paint colour dialog of the colour painting workspace: one hue and one saturation shift
// for each of five regions, the chosen region's pair on two sliders. It touches no pixels:
// the workspace polls Changed and JustShown while it is open, takes Adjustments and
// repaints its preview.
#pragma once

#include "adjust/MedianDialog.h"
#include "adjust/PaintColors.h"

#include <QDialog>

#include <array>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedLayout;

namespace tessel {

class TfrmAdjustPaintColors : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAdjustPaintColors(QWidget* Parent = nullptr);

    void ApplyLanguage(const TTextLookup& Text);
    void SetRegionAdjustments(const TRegionAdjustments& Values) { Adjustments = Values; }
    // The region whose radio button is checked.
    TPaintRegion CheckedRegion() const;

    TRegionAdjustments Adjustments;
    uint8_t Changed = 0;   // a slider was released since the reader last cleared it
    uint8_t JustShown = 0; // shown since the reader last cleared it
    TTextLookup Text;      // captions at each show; none keeps the built-in ones

    QGroupBox* grpHueSatAdjust = nullptr;
    QRadioButton* RbtnSkin = nullptr;
    QRadioButton* RBtnLip = nullptr;
    QRadioButton* RBtnHair = nullptr;
    QRadioButton* RBtnShirt = nullptr;
    QRadioButton* rbtnBg = nullptr;
    QLabel* Label3 = nullptr; // hue
    QLabel* Label4 = nullptr; // saturation
    QSlider* trbHue = nullptr;
    QSlider* trbSat = nullptr;
    QLabel* ImgSkinHue = nullptr;
    QLabel* ImgHairHue = nullptr;
    QLabel* imgLipHue = nullptr;
    QLabel* imgBgHue = nullptr;
    QPushButton* RzBitBtn1 = nullptr; // OK
    QPushButton* RzBitBtn2 = nullptr; // Cancel

public slots:
    // Both slider positions into the checked region's pair.
    void ReadControls();
    // The sliders from the checked region's pair, and that region's hue strip shown.
    void ShowRegion();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    QStackedLayout* FStrips = nullptr; // the four strips, one shown
    std::array<QRadioButton*, 5> Radios() const { return {RbtnSkin, RBtnLip, RBtnHair, RBtnShirt, rbtnBg}; }
};

} // namespace tessel
