/*
 * Keeps one set of sepia values, Params, in step with three slider and edit pairs, a preset list
 * and the settings store. Params is filled from the store at construction, shown by the controls
 * at each showing, and saved at destruction, whichever button closed the dialog. In between, the
 * edits lead: a settled pair, OK, a preset and the default button all end in ReadControls, which
 * copies the edits back and raises Changed. Code that sets Params itself has to call WriteControls
 * before ReadControls, or the old edit values win.
 */
#include "adjust/frmSepia.h"

#include "adjust/ClickSlider.h"
#include "adjust/DialogParts.h"
#include "adjust/PresetCombo.h"
#include "adjust/SliderEdit.h"
#include "engine/slider_maps.h"
#include "platform/SettingsValues.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessel {

namespace {

std::string SepiaKey() {
    return editionRoot() + "\\Sepia";
}

TEditMap Identity() {
    return {[](int P) { return double(P); }, [](double V) { return int(V); }, TEditMap::Leaving};
}

} // namespace

TfrmSepias::TfrmSepias(QWidget* Parent) : TParamsDialog(Parent, "frmSepias") {
    trbHue = new TClickSlider("trbHue", TSepiaParams::MinHue, TSepiaParams::MaxHue, TClickForm::A, this);
    edtHue = NewNumberEdit(this, "edtHue", TSepiaParams::MinHue, TSepiaParams::MaxHue);
    trbSat = new TClickSlider("trbSat", TSepiaParams::MinSaturation, TSepiaParams::MaxSaturation,
                              TClickForm::A, this);
    edtSat = NewNumberEdit(this, "edtSat", TSepiaParams::MinSaturation, TSepiaParams::MaxSaturation);
    trbLightness =
        new TClickSlider("trbLightness", PercentSlider.Min, PercentSlider.Max, TClickForm::B, this);
    edtLightness =
        NewNumberEdit(this, "edtLightness", TSepiaParams::MinLightness, TSepiaParams::MaxLightness);
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setPixmap(QPixmap::fromImage(HueStripImage(281, 17)));
    Image1->setScaledContents(true);
    Image1->setFixedHeight(17);

    auto* Grid = new QGridLayout;
    lblHue = AddSliderRow(Grid, "lblHue", trbHue, edtHue);
    // rowCount() is one past the last row, so the strip lands directly below the hue row only
    // because it is added before the saturation row.
    Grid->addWidget(Image1, Grid->rowCount(), 1);
    lblSat = AddSliderRow(Grid, "lblSat", trbSat, edtSat);
    lblLightness = AddSliderRow(Grid, "lblLightness", trbLightness, edtLightness);
    cmbPreset = new QComboBox(this);
    cmbPreset->setObjectName("cmbPreset");
    btnAddPreset = NewButton(this, "btnAddPreset");
    auto* PresetRow = new QHBoxLayout;
    PresetRow->addWidget(cmbPreset, 1);
    PresetRow->addWidget(btnAddPreset);
    auto* Column = new QVBoxLayout(this);
    Column->addLayout(Grid);
    Column->addLayout(PresetRow);
    btnDefault = NewButton(this, "btnDefault");
    const TDialogButtons Buttons = AddDialogButtons(this, Column, "RzBitBtn1", "RzBitBtn2", btnDefault);
    RzBitBtn1 = Buttons.OK;
    RzBitBtn2 = Buttons.Cancel;

    AddPair(new TSliderEdit(trbHue, edtHue, Identity()));
    AddPair(new TSliderEdit(trbSat, edtSat, Identity()));
    // Lightness is the one pair whose slider and edit use different scales, so both directions
    // convert. The edit and Params hold the percentage, the slider its own position.
    AddPair(new TSliderEdit(
        trbLightness, edtLightness,
        {PercentFromSlider, [](double V) { return SliderFromPercent(int(V)); }, TEditMap::Leaving}));
    // Has to follow the last AddPair: a pair added later would move its controls without updating
    // Params.
    for (TSliderEdit* Pair : Pairs())
        connect(Pair, &TSliderEdit::Settled, this, &TfrmSepias::ReadControls);
    connect(btnDefault, &QPushButton::clicked, this, &TfrmSepias::btnDefaultClick);
    // The first function takes a preset into Params, the second fills a preset from Params.
    // Neither touches the controls; the Applied handler below does that.
    Presets = new TPresetCombo(cmbPreset, btnAddPreset,
                               std::make_unique<TListPresets<TSepiaPresetList>>(
                                   SepiaPresets(),
                                   [this](const TSepiaPreset& P) {
                                       Params = {P.Hue, P.Saturation, P.Lightness};
                                   },
                                   [this](TSepiaPreset& P) {
                                       P.Hue = Params.Hue;
                                       P.Saturation = Params.Saturation;
                                       P.Lightness = Params.Lightness;
                                   }));
    connect(Presets, &TPresetCombo::Applied, this, [this] {
        // Preset values arrive in Params unchecked, so they are limited before a slider or edit
        // sees them.
        Params = Params.Clamped();
        WriteControls();
        ReadControls();
    });
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] {
        CommitTypedValues();
        ReadControls();
        accept();
    });
    WriteControls();
    // Loading changes Params alone; the controls go on showing the defaults until showEvent writes
    // them. A ReadControls before that would replace the loaded values.
    LoadSettings();
}

TfrmSepias::~TfrmSepias() {
    SaveSettings();
}

// Reads the edits rather than the sliders because they already hold Params' units, so lightness
// needs no conversion back.
void TfrmSepias::ReadControls() {
    Changed = 1;
    Params = {EditInt(edtHue), EditInt(edtSat), EditInt(edtLightness)};
}

void TfrmSepias::WriteControls() {
    trbHue->setValue(Params.Hue);
    trbSat->setValue(Params.Saturation);
    trbLightness->setValue(SliderFromPercent(Params.Lightness));
    // Each edit shows its field, also where the slider was already there.
    SetEditQuietly(edtHue, Params.Hue);
    SetEditQuietly(edtSat, Params.Saturation);
    SetEditQuietly(edtLightness, Params.Lightness);
}

void TfrmSepias::ApplyLanguage(const TTextLookup& Text) {
    setWindowTitle(Caption(Text, "menu_adjustments_Sepia"));
    lblHue->setText(Caption(Text, "FrmHueSat_Hue_text"));
    lblSat->setText(Caption(Text, "FrmHueSat_Sat_text"));
    lblLightness->setText(Caption(Text, "FrmHueSat_Light_text"));
    RzBitBtn1->setText(Caption(Text, "OK_text"));
    RzBitBtn2->setText(Caption(Text, "Cancel_text"));
    btnDefault->setText(Caption(Text, "Default_text"));
    btnAddPreset->setText(Caption(Text, "Add_color_preset_text"));
    Presets->ApplyLanguage(Text);
}

void TfrmSepias::LoadSettings() {
    const SettingsStore& Store = SettingsStore::user();
    const std::string Key = SepiaKey();
    // A read that gives no value leaves its field as it was, and each field is decided on its own:
    // with only Hue stored, saturation and lightness keep their defaults.
    Params.Hue = readIntegerWithin(Store, Key, "Hue", Params.MinHue, Params.MaxHue).value_or(Params.Hue);
    Params.Saturation =
        readIntegerWithin(Store, Key, "Saturation", Params.MinSaturation, Params.MaxSaturation)
            .value_or(Params.Saturation);
    Params.Lightness = readIntegerWithin(Store, Key, "LightChange", Params.MinLightness, Params.MaxLightness)
                           .value_or(Params.Lightness);
}

void TfrmSepias::SaveSettings() const {
    // The destructor calls this, and an exception leaving a destructor would end the program.
    try {
        SettingsStore& Store = SettingsStore::user();
        const std::string Key = SepiaKey();
        Store.writeInteger(Key, "Hue", Params.Hue);
        Store.writeInteger(Key, "Saturation", Params.Saturation);
        Store.writeInteger(Key, "LightChange", Params.Lightness);
    } catch (const std::exception&) {
        // An unwritable store keeps its old values; the dialog closes all the same.
    }
}

void TfrmSepias::showEvent(QShowEvent* Event) {
    WriteControls();
    ReadControls();
    ApplyLanguage(Texts);
    QDialog::showEvent(Event);
}

void TfrmSepias::btnDefaultClick() {
    Params = TSepiaParams{};
    // Index -1 deselects the preset, whose name would no longer match the values shown.
    cmbPreset->setCurrentIndex(-1);
    WriteControls();
    ReadControls();
}

} // namespace tessel
