/*
 * Lets the user choose a blur radius on a stepped slider, with the edit as its typed counterpart.
 * Radius is computed from the slider position, so a typed number counts only once the pair has
 * moved the slider. A settled pair, OK and each showing end in ReadControls, which raises Changed.
 */
#include "adjust/frmGaussianRadius.h"

#include "adjust/ClickSlider.h"
#include "adjust/DialogParts.h"
#include "adjust/SliderEdit.h"
#include "engine/slider_maps.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessel {

TFrmGaussianBlur::TFrmGaussianBlur(QWidget* Parent) : TParamsDialog(Parent, "FrmGaussianBlur") {
    trbradius = new TClickSlider("trbradius", GaussianRadiusSlider.Min, GaussianRadiusSlider.Max,
                                 TClickForm::B, this);
    edtradius = NewNumberEdit(this, "edtradius", MinRadius, MaxRadius, 1);
    auto* Grid = new QGridLayout;
    Label1 = AddSliderRow(Grid, "Label1", trbradius, edtradius);
    auto* Column = new QVBoxLayout(this);
    Column->addLayout(Grid);
    const TDialogButtons Buttons = AddDialogButtons(this, Column, "RzBitBtn1", "RzBitBtn2");
    RzBitBtn1 = Buttons.OK;
    RzBitBtn2 = Buttons.Cancel;
    // A typed radius settles on the nearest slider step, which the edit then shows.
    auto* Pair = AddPair(new TSliderEdit(
        trbradius, edtradius, {GaussianRadiusFromSlider, SliderFromGaussianRadius, TEditMap::Leaving, true}));
    connect(Pair, &TSliderEdit::Settled, this, &TFrmGaussianBlur::ReadControls);
    // The typed radius must reach the slider before ReadControls looks at it, and Radius must be
    // final before accept() lets the caller go on.
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] {
        CommitTypedValues();
        ReadControls();
        accept();
    });
}

void TFrmGaussianBlur::ReadControls() {
    Changed = 1;
    // The radius of the slider's step, of which the edit shows one decimal.
    Radius = GaussianRadiusFromSlider(trbradius->value());
}

void TFrmGaussianBlur::ApplyLanguage(const TTextLookup& Text) {
    setWindowTitle(Caption(Text, "frmGaussianRadius_text"));
    Label1->setText(Caption(Text, "radius_text"));
    RzBitBtn1->setText(Caption(Text, "Ok_text"));
    RzBitBtn2->setText(Caption(Text, "Cancel_text"));
}

void TFrmGaussianBlur::showEvent(QShowEvent* Event) {
    ApplyLanguage(Texts);
    // The slider goes first and the edit is filled from the position it took, so both show the
    // same step even if no step is exactly 0.5.
    trbradius->setValue(SliderFromGaussianRadius(MinRadius));
    SetEditQuietly(edtradius, GaussianRadiusFromSlider(trbradius->value()));
    ReadControls();
    QDialog::showEvent(Event);
}

} // namespace tessel
