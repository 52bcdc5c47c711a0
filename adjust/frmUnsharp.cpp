/*
 * Keeps a radius and an amount, each a slider joined to an edit, and turns them into Params. The
 * constructor builds the controls and links each pair through conversion functions. A settled
 * pair, the OK button and each showing all lead to ReadControls, which takes its values from the
 * edits, not the sliders.
 */
#include "adjust/frmUnsharp.h"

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

namespace {

constexpr double kAmountEditMax = 500;

} // namespace

TfrmUnsharps::TfrmUnsharps(QWidget* Parent) : TParamsDialog(Parent, "frmUnsharps") {
    trbRadius =
        new TClickSlider("trbRadius", UnsharpRadiusSlider.Min, UnsharpRadiusSlider.Max, TClickForm::A1, this);
    edtRadius = NewNumberEdit(this, "edtRadius", UnsharpRadiusMin, UnsharpRadiusMax, 1);
    trbAmount =
        new TClickSlider("trbAmount", UnsharpAmountSlider.Min, UnsharpAmountSlider.Max, TClickForm::A, this);
    edtAmount = NewNumberEdit(this, "edtAmount", 0, kAmountEditMax, 0, " %");
    auto* Grid = new QGridLayout;
    lblRadius = AddSliderRow(Grid, "lblRadius", trbRadius, edtRadius);
    lblAmount = AddSliderRow(Grid, "lblAmount", trbAmount, edtAmount);
    auto* Column = new QVBoxLayout(this);
    Column->addLayout(Grid);
    const TDialogButtons Buttons = AddDialogButtons(this, Column, "RzBitBtn1", "RzBitBtn2");
    RzBitBtn1 = Buttons.OK;
    RzBitBtn2 = Buttons.Cancel;

    AddPair(new TSliderEdit(trbRadius, edtRadius, {UnsharpRadiusFromSlider, SliderFromUnsharpRadius}));
    // The square law also needs the edit's range and the slider's constants, so a lambda supplies
    // them and leaves a one-argument conversion.
    AddPair(new TSliderEdit(trbAmount, edtAmount, {UnsharpAmountFromSlider, [](double V) {
                                                       return SliderFromSquareLaw(V, 0, kAmountEditMax,
                                                                                  UnsharpAmountSlider);
                                                   }}));
    for (TSliderEdit* Pair : Pairs())
        connect(Pair, &TSliderEdit::Settled, this, &TfrmUnsharps::ReadControls);
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] {
        // A number still being typed may not have settled, so it is committed before ReadControls
        // stores what OK accepts.
        CommitTypedValues();
        ReadControls();
        accept();
    });
}

void TfrmUnsharps::ReadControls() {
    Changed = 1;
    Params.Radius = edtRadius->value();
    // Percent to fraction: 50 becomes 0.5. The divisor is a double because whole-number division
    // would give 0.
    Params.Amount = EditInt(edtAmount) / 100.0;
}

void TfrmUnsharps::ApplyLanguage(const TTextLookup& Text) {
    setWindowTitle(Caption(Text, "menu_filter_unsharp"));
    lblRadius->setText(Caption(Text, "radius_text"));
    lblAmount->setText(Caption(Text, "amount_text"));
    RzBitBtn1->setText(Caption(Text, "OK_text"));
    RzBitBtn2->setText(Caption(Text, "Cancel_text"));
}

void TfrmUnsharps::showEvent(QShowEvent* Event) {
    // Radius 1.0 and 50 %: the amount's slider sits at 100, whose own value would be 51.
    trbRadius->setValue(SliderFromUnsharpRadius(1.0));
    SetEditQuietly(edtRadius, 1.0);
    trbAmount->setValue(100);
    // Set after the slider, so 50 is what stays in the edit and Params.Amount becomes 0.5.
    SetEditQuietly(edtAmount, 50);
    // Also raises Changed, so it is 1 after a showing even if the user touches nothing.
    ReadControls();
    ApplyLanguage(Texts);
    QDialog::showEvent(Event);
}

} // namespace tessel
