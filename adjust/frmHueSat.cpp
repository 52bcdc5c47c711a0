/*
 * Turns three slider and edit pairs into hue, saturation and lightness shifts in Params. The edits
 * are what gets read, while the sliders have their own scale with conversions both ways. A settled
 * pair, reset and OK go through readfromUI; SetAll works the other way, from given values into
 * Params, sliders and edits.
 */
#include "adjust/frmHueSat.h"

#include "adjust/ClickSlider.h"
#include "adjust/DialogParts.h"
#include "adjust/SliderEdit.h"
#include "engine/slider_maps.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessel {

namespace {

// The hue slider spans -255..255 for -180..180 degrees.
constexpr double kHueStep = 1.416667;

int HueFromSlider(int Position) {
    return int(std::nearbyint(Position / kHueStep));
}

// Rounds to a position: 71 degrees gives 100.58 and so 101, and 180 gives 255. The slider is finer
// than a degree, so a whole hue converted to a position and back is unchanged.
int SliderFromHue(double Hue) {
    return int(std::nearbyint(Hue * kHueStep));
}

} // namespace

TfrmHueSats::TfrmHueSats(QWidget* Parent) : TParamsDialog(Parent, "frmHueSats") {
    trbHue = new TClickSlider("trbHue", PercentSlider.Min, PercentSlider.Max, TClickForm::BTrunc, this);
    trbSat = new TClickSlider("trbSat", PercentSlider.Min, PercentSlider.Max, TClickForm::B, this);
    trbLightness =
        new TClickSlider("trbLightness", PercentSlider.Min, PercentSlider.Max, TClickForm::B, this);
    edtHue = NewNumberEdit(this, "edtHue", Params.MinHue, Params.MaxHue);
    edtSat = NewNumberEdit(this, "edtSat", Params.MinSaturation, Params.MaxSaturation);
    edtLightness = NewNumberEdit(this, "edtLightness", Params.MinLightness, Params.MaxLightness);
    auto* Grid = new QGridLayout;
    Label2 = AddSliderRow(Grid, "Label2", trbHue, edtHue);
    Label1 = AddSliderRow(Grid, "Label1", trbSat, edtSat);
    Label3 = AddSliderRow(Grid, "Label3", trbLightness, edtLightness);
    auto* Column = new QVBoxLayout(this);
    Column->addLayout(Grid);
    Button1 = NewButton(this, "Button1");
    const TDialogButtons Buttons = AddDialogButtons(this, Column, "RzBitBtn1", "RzBitBtn2", Button1);
    RzBitBtn1 = Buttons.OK;
    RzBitBtn2 = Buttons.Cancel;

    AddPair(new TSliderEdit(trbHue, edtHue, {HueFromSlider, SliderFromHue}));
    const TEditMap Percent{PercentFromSlider, [](double V) { return SliderFromPercent(int(V)); },
                           TEditMap::Leaving};
    AddPair(new TSliderEdit(trbSat, edtSat, Percent));
    AddPair(new TSliderEdit(trbLightness, edtLightness, Percent));
    // Runs after the AddPair calls, so that Pairs() holds all three.
    for (TSliderEdit* Pair : Pairs())
        connect(Pair, &TSliderEdit::Settled, this, [this] { readfromUI(true); });
    connect(Button1, &QPushButton::clicked, this, &TfrmHueSats::Button1Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TfrmHueSats::RzBitBtn1Click);
}

void TfrmHueSats::readfromUI(bool SetChanged) {
    if (SetChanged) Changed = 1;
    Params = {EditInt(edtHue), EditInt(edtSat), EditInt(edtLightness)};
}

void TfrmHueSats::ApplyLanguage(const TTextLookup& Text) {
    setWindowTitle(Caption(Text, "FrmHueSat_text"));
    Label2->setText(Caption(Text, "FrmHueSat_Hue_text"));
    Label1->setText(Caption(Text, "FrmHueSat_Sat_text"));
    Label3->setText(Caption(Text, "FrmHueSat_Light_text"));
    RzBitBtn1->setText(Caption(Text, "OK_text"));
    RzBitBtn2->setText(Caption(Text, "Cancel_text"));
    Button1->setText(Caption(Text, "Reset_text"));
}

// Writes the edits after the sliders, so they end with exactly the values given, whatever a slider
// move put there.
void TfrmHueSats::SetAll(int Hue, int Saturation, int Lightness) {
    Params = {Hue, Saturation, Lightness};
    trbHue->setValue(SliderFromHue(Hue));
    trbSat->setValue(SliderFromPercent(Saturation));
    trbLightness->setValue(SliderFromPercent(Lightness));
    SetEditQuietly(edtHue, Hue);
    SetEditQuietly(edtSat, Saturation);
    SetEditQuietly(edtLightness, Lightness);
}

void TfrmHueSats::showEvent(QShowEvent* Event) {
    ApplyLanguage(Texts);
    SetAll(0, 0, 0);
    QDialog::showEvent(Event);
}

// SetAll has already zeroed Params; readfromUI(true) makes sure Changed is raised, so that a
// polling caller notices the reset.
void TfrmHueSats::Button1Click() {
    SetAll(0, 0, 0);
    readfromUI(true);
}

void TfrmHueSats::RzBitBtn1Click() {
    // What is typed counts, within each edit's range.
    CommitTypedValues();
    // Comes after the commit and before accept(), so Params holds the typed values when the caller
    // goes on.
    readfromUI(true);
    accept();
}

} // namespace tessel
