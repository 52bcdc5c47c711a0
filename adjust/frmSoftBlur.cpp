/*
 * Edits a soft blur's settings through four slider and edit pairs and keeps the result in Params,
 * which is loaded at construction and saved at destruction. At each showing radius and opacity go
 * from Params to the controls, whereas brightness and contrast are only read from theirs, so
 * setting those two in Params beforehand has no effect. The softness passes from the store through
 * Params and back without a control. Each settled pair and the OK button run ReadControls, which
 * raises Changed.
 */
#include "adjust/frmSoftBlur.h"

#include "adjust/ClickSlider.h"
#include "adjust/DialogParts.h"
#include "adjust/SliderEdit.h"
#include "engine/slider_maps.h"
#include "platform/SettingsValues.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessel {

namespace {

std::string SoftBlurKey() {
    return editionRoot() + "\\SoftBlur";
}

constexpr TSliderRange kOpacitySlider{0, 100};

} // namespace

TfrmSoftBlurs::TfrmSoftBlurs(QWidget* Parent) : TParamsDialog(Parent, "frmSoftBlurs") {
    trbRadius =
        new TClickSlider("trbRadius", SoftRadiusSlider.Min, SoftRadiusSlider.Max, TClickForm::A, this);
    edtRadius = NewNumberEdit(this, "edtRadius", SoftRadiusMin, SoftRadiusMax, 1);
    trbOpacity = new TClickSlider("trbOpacity", kOpacitySlider.Min, kOpacitySlider.Max, TClickForm::A, this);
    edtOpacity = NewNumberEdit(this, "edtOpacity", 0, 100, 0, " %");
    trbBrightness =
        new TClickSlider("trbBrightness", PercentSlider.Min, PercentSlider.Max, TClickForm::B, this);
    edtBrightness = NewNumberEdit(this, "edtBrightness", Params.MinBrightness, Params.MaxBrightness);
    trbContrast = new TClickSlider("trbContrast", PercentSlider.Min, PercentSlider.Max, TClickForm::B, this);
    edtContrast = NewNumberEdit(this, "edtContrast", Params.MinContrast, Params.MaxContrast);

    auto* Grid = new QGridLayout;
    lblRadius = AddSliderRow(Grid, "lblRadius", trbRadius, edtRadius);
    lblOpacity = AddSliderRow(Grid, "lblOpacity", trbOpacity, edtOpacity);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName("GroupBox1");
    auto* Tone = new QGridLayout(GroupBox1);
    lblBrightness = AddSliderRow(Tone, "lblBrightness", trbBrightness, edtBrightness);
    lblContrast = AddSliderRow(Tone, "lblContrast", trbContrast, edtContrast);
    auto* Column = new QVBoxLayout(this);
    Column->addLayout(Grid);
    Column->addWidget(GroupBox1);
    const TDialogButtons Buttons = AddDialogButtons(this, Column, "RzBitBtn1", "RzBitBtn2");
    RzBitBtn1 = Buttons.OK;
    RzBitBtn2 = Buttons.Cancel;

    AddPair(new TSliderEdit(trbRadius, edtRadius, {SoftRadiusFromSlider, SliderFromSoftRadius}));
    AddPair(new TSliderEdit(trbOpacity, edtOpacity,
                            {[](int P) { return double(P); }, [](double V) { return int(V); }}));
    // int(V) is applied before the conversion, so a value of 12.9 would count as 12.
    const TEditMap Percent{PercentFromSlider, [](double V) { return SliderFromPercent(int(V)); },
                           TEditMap::Leaving};
    AddPair(new TSliderEdit(trbBrightness, edtBrightness, Percent));
    AddPair(new TSliderEdit(trbContrast, edtContrast, Percent));
    for (TSliderEdit* Pair : Pairs())
        connect(Pair, &TSliderEdit::Settled, this, &TfrmSoftBlurs::ReadControls);
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] {
        // ReadControls takes radius and opacity from the sliders, so typed numbers have to be
        // committed to their pairs first.
        CommitTypedValues();
        ReadControls();
        accept();
    });
    // The sliders do not show the loaded radius and opacity until showEvent writes them.
    // ReadControls must not run before then, or it would overwrite both.
    LoadSettings();
}

TfrmSoftBlurs::~TfrmSoftBlurs() {
    SaveSettings();
}

void TfrmSoftBlurs::ReadControls() {
    Changed = 1;
    // Radius and opacity come from slider positions, 40 giving an opacity of 0.4. Brightness and
    // contrast come from the edits, whose numbers are already in Params' units.
    Params.Radius = SoftRadiusFromSlider(trbRadius->value());
    Params.Opacity = trbOpacity->value() / 100.0;
    Params.Brightness = EditInt(edtBrightness);
    Params.Contrast = EditInt(edtContrast);
}

void TfrmSoftBlurs::WriteControls() {
    // Rounds because the products can fall just short of a whole number: 0.29 * 100 is slightly
    // below 29 in double arithmetic, and int() alone would give 28.
    trbRadius->setValue(int(std::nearbyint(Params.Radius * 10)));
    trbOpacity->setValue(int(std::nearbyint(Params.Opacity * 100)));
    // The edits are filled from the slider positions, not from Params, so both show the same
    // rounded value: an opacity of 0.404 gives position 40, and the edit shows 40.
    SetEditQuietly(edtRadius, SoftRadiusFromSlider(trbRadius->value()));
    SetEditQuietly(edtOpacity, trbOpacity->value());
}

void TfrmSoftBlurs::ApplyLanguage(const TTextLookup& Text) {
    setWindowTitle(Caption(Text, "menu_filter_soft"));
    lblRadius->setText(Caption(Text, "radius_text"));
    lblOpacity->setText(Caption(Text, "amount_text"));
    lblBrightness->setText(Caption(Text, "frmAdjusColor_Brightness_text"));
    lblContrast->setText(Caption(Text, "frmAdjusColor_Contrast_text"));
    RzBitBtn1->setText(Caption(Text, "OK_text"));
    RzBitBtn2->setText(Caption(Text, "Cancel_text"));
}

void TfrmSoftBlurs::LoadSettings() {
    const SettingsStore& Store = SettingsStore::user();
    const std::string Key = SoftBlurKey();
    // Where a read gives no value the field keeps what it had, which at construction is the
    // header's 3.0, 0.4 or 1.
    Params.Radius =
        readFloatWithin(Store, Key, "Radius", Params.MinRadius, Params.MaxRadius).value_or(Params.Radius);
    Params.Opacity =
        readFloatWithin(Store, Key, "Opacity", Params.MinOpacity, Params.MaxOpacity).value_or(Params.Opacity);
    Params.Soft = readIntegerWithin(Store, Key, "Soft", Params.MinSoft, Params.MaxSoft).value_or(Params.Soft);
}

void TfrmSoftBlurs::SaveSettings() const {
    try {
        SettingsStore& Store = SettingsStore::user();
        const std::string Key = SoftBlurKey();
        Store.writeFloat(Key, "Radius", Params.Radius);
        Store.writeFloat(Key, "Opacity", Params.Opacity);
        Store.writeInteger(Key, "Soft", Params.Soft);
    } catch (const std::exception&) {
        // An unwritable store keeps its old values.
    }
}

void TfrmSoftBlurs::showEvent(QShowEvent* Event) {
    // Writing first brings the stored radius and opacity into the sliders; the other order would
    // replace them with the old positions. The read then gives Params the rounded values and the
    // current brightness and contrast.
    WriteControls();
    ReadControls();
    ApplyLanguage(Texts);
    QDialog::showEvent(Event);
}

} // namespace tessel
