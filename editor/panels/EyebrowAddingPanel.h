// The Tools page's group of the eyebrow adding mode: the brows' opacities and their colour.
#pragma once
#include <QGroupBox>

class QCheckBox;
class QSlider;
class QSpinBox;

namespace tessel {

class TEyebrowAddingPanel : public QGroupBox {
    Q_OBJECT
public:
    // A hidden group in the column of Page, above its closing stretch.
    explicit TEyebrowAddingPanel(QWidget* Page);
    // Shows the group as the mode starts: the opacities wait for placed brows, the colour
    // change is off and its sliders are at their starting values.
    void Enter();

    QCheckBox* chkSingleOpa = nullptr;
    QSlider* trbLeftEB = nullptr;
    QSpinBox* EdtLeftEB = nullptr;
    QSlider* trbRightEB = nullptr;
    QSpinBox* edtRightEB = nullptr;
    QCheckBox* chkEBChangeColor = nullptr;
    QSlider* trbEBHue = nullptr;
    QSlider* trbEBSat = nullptr;
    QSlider* trbEBGamma = nullptr;
};

} // namespace tessel
