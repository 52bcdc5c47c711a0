// The Tools page's group of the eyebrow adding mode: the template, the brows' opacities,
// their colour and gamma, and the Apply and Cancel buttons.
#pragma once
#include <QColor>
#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace tessel {

class TEyebrowAddingPanel : public QGroupBox {
    Q_OBJECT
public:
    // A hidden group in the column of Page, above its closing stretch.
    explicit TEyebrowAddingPanel(QWidget* Page);
    void ApplyLanguage();
    // Shows the group as the mode starts: the brow controls wait for placed brows, the
    // colour change is off and its sliders are at their starting values.
    void Enter();
    // The controls that act on placed brows.
    void EnableBrowControls(bool Enabled);
    // The colour controls shown and enabled with the colour change, hidden without it.
    void ShowColourControls(bool Shown);
    // The colour the hue and saturation sliders give at half lightness, shown in Shape3.
    QColor EyebrowColour() const;
    void ShowEyebrowColour();
    // Both opacity sliders at Position.
    void SetOpacities(int Position);

    QComboBox* cmbEBselect = nullptr;
    QCheckBox* chkSingleOpa = nullptr;
    QSlider* trbLeftEB = nullptr;
    QSpinBox* EdtLeftEB = nullptr;
    QSlider* trbRightEB = nullptr;
    QSpinBox* edtRightEB = nullptr;
    QCheckBox* chkEBChangeColor = nullptr;
    QWidget* grpEBColor = nullptr;
    QSlider* trbEBHue = nullptr;
    QSlider* trbEBSat = nullptr;
    QSlider* trbEBGamma = nullptr;
    QLabel* Shape3 = nullptr;
    QPushButton* btnApplyEBAdding = nullptr;
    QPushButton* btnCancelEBAdding = nullptr;

private:
    QLabel *lbLeftEB = nullptr, *lbRightEB = nullptr, *lbEBHue = nullptr, *lbEBSat = nullptr,
           *lbEBGamma = nullptr;
};

} // namespace tessel
