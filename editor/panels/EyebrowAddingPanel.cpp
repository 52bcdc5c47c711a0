#include "editor/panels/EyebrowAddingPanel.h"

#include "editor/panels/SidePanel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tessel {

namespace {

constexpr int kOpeningHue = 15;
constexpr int kOpeningSaturation = 80; // of 255 of the slider's span

} // namespace

TEyebrowAddingPanel::TEyebrowAddingPanel(QWidget* Page) : QGroupBox(Page) {
    setObjectName("grpEBAdding");
    auto* Brows = new QFormLayout(this);
    chkSingleOpa = NewCheck(this, "chkSingleOpa", true);
    trbLeftEB = NewSlider(this, "trbLeftEB", 0, 255, 101);
    EdtLeftEB = NewSpinEdit(this, "EdtLeftEB", 0, 100, 101 * 100 / 255);
    trbRightEB = NewSlider(this, "trbRightEB", 0, 255, 101);
    edtRightEB = NewSpinEdit(this, "edtRightEB", 0, 100, 101 * 100 / 255);
    for (QSpinBox* Edit : {EdtLeftEB, edtRightEB})
        Edit->setSuffix("%");
    chkEBChangeColor = NewCheck(this, "chkEBChangeColor", false);
    trbEBHue = NewSlider(this, "trbEBHue", 0, 360, 0);
    trbEBSat = NewSlider(this, "trbEBSat", 0, 255, 128);
    trbEBGamma = NewSlider(this, "trbEBGamma", -64, 128, 0);
    Brows->addRow(chkSingleOpa);
    AddSliderRow(this, Brows, nullptr, trbLeftEB, EdtLeftEB);
    AddSliderRow(this, Brows, nullptr, trbRightEB, edtRightEB);
    Brows->addRow(chkEBChangeColor);
    for (QSlider* Slider : {trbEBHue, trbEBSat, trbEBGamma})
        Brows->addRow(Slider);
    hide();
    auto* Column = static_cast<QVBoxLayout*>(Page->layout());
    Column->insertWidget(Column->count() - 1, this);
}

void TEyebrowAddingPanel::Enter() {
    show();
    for (QWidget* Control : std::initializer_list<QWidget*>{chkSingleOpa, trbLeftEB, EdtLeftEB, trbRightEB,
                                                            edtRightEB, chkEBChangeColor})
        Control->setEnabled(false);
    chkEBChangeColor->setChecked(false);
    trbEBHue->setValue(kOpeningHue);
    trbEBSat->setValue((trbEBSat->maximum() - trbEBSat->minimum()) * kOpeningSaturation / 255);
    trbEBGamma->setValue(0);
}

} // namespace tessel
