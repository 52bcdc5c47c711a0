/*
 * Gathers input levels, gamma, amount and a tint from paired sliders and edits into Params. A
 * settled pair, the reset button, OK and each showing lead to ReadControls, which rebuilds these
 * values from the controls and raises Changed. A showing first puts the level controls and the
 * amount at neutral, then lays the stored settings over them, and done() stores the slider
 * positions again. SavedHistograms keeps the histograms from the moment of showing for
 * ResetHighKey to restore.
 */
#include "adjust/frmHighkey.h"

#include "adjust/ClickSlider.h"
#include "adjust/LevelsControls.h"
#include "adjust/SliderEdit.h"
#include "engine/levels_maps.h"
#include "platform/SettingsValues.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessel {

namespace {

constexpr QSize kHistogramSize(261, 103);
constexpr int kHueMax = 360, kSatMax = 100, kAmountMax = 100;

// One slider step is one unit of the edit; the cast drops a fraction, so 12.7 would give position
// 12.
TEditMap Identity() {
    return {[](int P) { return double(P); }, [](double V) { return int(V); }};
}

} // namespace

TfrmHighkeys::TfrmHighkeys(QWidget* Parent) : TParamsDialog(Parent, "frmHighkeys") {
    GroupBoxLevel = new QGroupBox(this);
    GroupBoxLevel->setObjectName("GroupBoxLevel");
    Image1 = new THistogramView("Image1", Histograms, kHistogramSize, GroupBoxLevel);
    trbInputLow = new TClickSlider("trbInputLow", 0, 255, TClickForm::B, GroupBoxLevel);
    edtInputLow = NewNumberEdit(GroupBoxLevel, "edtInputLow", 0, 255);
    trbInputHigh = new TClickSlider("trbInputHigh", 0, 255, TClickForm::B, GroupBoxLevel);
    edtInputHigh = NewNumberEdit(GroupBoxLevel, "edtInputHigh", 0, 255);
    trbGamma = new TClickSlider("trbGamma", 0, GammaSliderMax, TClickForm::B, GroupBoxLevel);
    edtGamma =
        NewShortNumberEdit(GroupBoxLevel, "edtGamma", TLevelsParams::MinGamma, TLevelsParams::MaxGamma);
    trbAmount = new TClickSlider("trbAmount", 0, kAmountMax, TClickForm::A, GroupBoxLevel);
    edtAmount = NewNumberEdit(GroupBoxLevel, "edtAmount", 0, kAmountMax, 0, " %");
    auto* Levels = new QGridLayout(GroupBoxLevel);
    lblInputLevel = NewLabel(GroupBoxLevel, "lblInputLevel");
    Levels->addWidget(lblInputLevel, 0, 0);
    Levels->addWidget(Image1, 0, 1, Qt::AlignHCenter);
    lblInputLow = AddSliderRow(Levels, "lblInputLow", trbInputLow, edtInputLow);
    lblInputHigh = AddSliderRow(Levels, "lblInputHigh", trbInputHigh, edtInputHigh);
    lblGamma = AddSliderRow(Levels, "lblGamma", trbGamma, edtGamma);
    lblAmount = AddSliderRow(Levels, "lblAmount", trbAmount, edtAmount);

    GroupBoxColor = new QGroupBox(this);
    GroupBoxColor->setObjectName("GroupBoxColor");
    trbHue = new TClickSlider("trbHue", 0, kHueMax, TClickForm::B, GroupBoxColor);
    // The hue edit spans the slider's whole range, so a typed hue stays as typed.
    edtHue = NewNumberEdit(GroupBoxColor, "edtHue", 0, kHueMax);
    trbSat = new TClickSlider("trbSat", 0, kSatMax, TClickForm::B, GroupBoxColor);
    edtSat = NewNumberEdit(GroupBoxColor, "edtSat", 0, kSatMax);
    ImHuebar = new QLabel(GroupBoxColor);
    ImHuebar->setObjectName("ImHuebar");
    ImHuebar->setPixmap(QPixmap::fromImage(HueStripImage(324, 13)));
    ImHuebar->setScaledContents(true);
    ImHuebar->setFixedHeight(13);
    Shape3 = new QPushButton(GroupBoxColor);
    Shape3->setObjectName("Shape3");
    Shape3->setFixedSize(22, 22);
    Shape3->setEnabled(false);
    auto* Colour = new QGridLayout(GroupBoxColor);
    lblHue = AddSliderRow(Colour, "lblHue", trbHue, edtHue);
    // rowCount() is the next free row after hue's, so this has to stay between the two
    // AddSliderRow calls for the strip to sit between hue and saturation.
    Colour->addWidget(ImHuebar, Colour->rowCount(), 1);
    lblSat = AddSliderRow(Colour, "lblSat", trbSat, edtSat);
    Colour->addWidget(Shape3, 0, 3, 3, 1, Qt::AlignCenter);

    auto* Column = new QVBoxLayout(this);
    Column->addWidget(GroupBoxLevel);
    Column->addWidget(GroupBoxColor);
    Button1 = NewButton(this, "Button1");
    const TDialogButtons Buttons = AddDialogButtons(this, Column, "RzBitBtn1", "RzBitBtn2", Button1);
    RzBitBtn1 = Buttons.OK;
    RzBitBtn2 = Buttons.Cancel;
    Column->setSizeConstraint(QLayout::SetFixedSize);

    FInput = new TLevelPointPair(trbInputLow, edtInputLow, trbInputHigh, edtInputHigh,
                                 Params.Levels.Master.InLow, Params.Levels.Master.InHigh);
    FGamma = new TGammaPair(trbGamma, edtGamma);
    connect(FInput, &TLevelPointPair::Settled, this, &TfrmHighkeys::ReadControls);
    connect(FGamma, &TGammaPair::Settled, this, &TfrmHighkeys::ReadControls);
    for (auto [Slider, Edit] :
         {std::pair{trbAmount, edtAmount}, std::pair{trbHue, edtHue}, std::pair{trbSat, edtSat}})
        connect(AddPair(new TSliderEdit(Slider, Edit, Identity())), &TSliderEdit::Settled, this,
                &TfrmHighkeys::ReadControls);
    // ResetHighKey does not raise Changed; ReadControls does, and it takes the levels and gamma
    // from the controls just reset.
    connect(Button1, &QPushButton::clicked, this, [this] {
        ResetHighKey();
        ReadControls();
    });
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] {
        CommitTypedValues();
        // The level and gamma pairs are not registered through AddPair as the other three are, so
        // each is committed by name before the controls are read.
        FInput->CommitTyped();
        FGamma->CommitTyped();
        ReadControls();
        accept();
    });
}

void TfrmHighkeys::ReadControls() {
    Changed = 1;
    TLevelsParams& Levels = Params.Levels;
    // Both sliders run 0..255, so the casts lose nothing. The output points stay at the full
    // 0..255, as the dialog has no controls for them.
    Levels.Master = {uint8_t(trbInputLow->value()), uint8_t(trbInputHigh->value()), 0, 255};
    Levels.Gamma = FGamma->Exponent();
    // Scales the percentage so that 100 gives 0.7 and 50 gives 0.35; dividing by 1000.0 keeps the
    // fraction.
    Params.Amount = EditInt(edtAmount) * 7 / 1000.0;
    Params.Tint = HighKeyTint(EditInt(edtHue), EditInt(edtSat));
    // Packs red into the lowest byte: a tint of 255, 128, 0 becomes 0x0080FF.
    PaintSwatch(Shape3, TPackedColor(Params.Tint[0]) | TPackedColor(Params.Tint[1]) << 8 |
                            TPackedColor(Params.Tint[2]) << 16);
}

void TfrmHighkeys::ResetHighKey() {
    FInput->Set(0, 255);
    FGamma->Reset();
    for (QSlider* Slider :
         {static_cast<QSlider*>(trbAmount), static_cast<QSlider*>(trbHue), static_cast<QSlider*>(trbSat)})
        Slider->setValue(0);
    // Needs an earlier showing: before one, SavedHistograms is still zeroed and would replace what
    // the host filled in.
    Histograms = SavedHistograms;
    Params.Levels.Red = Params.Levels.Green = Params.Levels.Blue = TLevelsParams::TPoints{};
    Params.Amount = 0;
    Params.Tint = {255, 255, 255};
    PaintSwatch(Shape3, 0xFFFFFF);
    Image1->update();
}

void TfrmHighkeys::ApplyLanguage(const TTextLookup& Text) {
    setWindowTitle(Caption(Text, "frmHighkey_text"));
    GroupBoxLevel->setTitle(Caption(Text, "frmHighkey_GroupBoxLevel"));
    lblInputLevel->setText(Caption(Text, "frmLevel_inputLevel_text"));
    lblInputLow->setText(Caption(Text, "frmLevel_LowInput_text"));
    lblInputHigh->setText(Caption(Text, "frmLevel_HighInput_text"));
    lblGamma->setText(Caption(Text, "frmLevel_Gamma_text"));
    lblAmount->setText(Caption(Text, "amount_text"));
    GroupBoxColor->setTitle(Caption(Text, "frmColorPaint_Coloradjust_text"));
    lblHue->setText(Caption(Text, "FrmHueSat_Hue_text"));
    lblSat->setText(Caption(Text, "FrmHueSat_Sat_text"));
    RzBitBtn1->setText(Caption(Text, "OK_text"));
    RzBitBtn2->setText(Caption(Text, "Cancel_text"));
    Button1->setText(Caption(Text, "Reset_text"));
}

// Lays stored values over the controls; where Read yields nothing, the control stays as it is.
// Params is not written here, so showEvent calls ReadControls afterwards.
void TfrmHighkeys::LoadSettings() {
    const SettingsStore& Store = SettingsStore::user();
    const std::string Key = editionRoot();
    const auto Read = [&](const char* Name, int Min, int Max) {
        return readIntegerWithin(Store, Key, Name, Min, Max);
    };
    // The white point keeps its gap above the black point.
    const int High = Read("Highkey_InputHigh", LevelPointGap, 255).value_or(trbInputHigh->value());
    // High is settled first because it limits low: low may reach at most High - LevelPointGap, and
    // the same cap applies when the current slider position is the fallback.
    const int Low = Read("Highkey_InputLow", 0, High - LevelPointGap)
                        .value_or(std::min(trbInputLow->value(), High - LevelPointGap));
    FInput->Set(Low, High);
    if (auto Gamma = Read("Highkey_Gamma", 0, GammaSliderMax)) trbGamma->setValue(*Gamma);
    if (auto Amount = Read("Highkey_Amount", 0, kAmountMax)) trbAmount->setValue(*Amount);
    if (auto Hue = Read("Highkey_Hue", 0, kHueMax)) trbHue->setValue(*Hue);
    if (auto Sat = Read("Highkey_Sat", 0, kSatMax)) trbSat->setValue(*Sat);
}

// Stores slider positions, not the numbers in the edits, so Highkey_Gamma is a step in
// 0..GammaSliderMax, the range LoadSettings accepts. The writes share one try, so the first that
// throws skips those after it.
void TfrmHighkeys::SaveSettings() const {
    try {
        SettingsStore& Store = SettingsStore::user();
        const std::string Key = editionRoot();
        Store.writeInteger(Key, "Highkey_Amount", trbAmount->value());
        Store.writeInteger(Key, "Highkey_InputLow", trbInputLow->value());
        Store.writeInteger(Key, "Highkey_InputHigh", trbInputHigh->value());
        Store.writeInteger(Key, "Highkey_Gamma", trbGamma->value());
        Store.writeInteger(Key, "Highkey_Hue", trbHue->value());
        Store.writeInteger(Key, "Highkey_Sat", trbSat->value());
    } catch (const std::exception&) {
        // An unwritable store keeps its old values.
    }
}

// QDialog sends both accept() and reject() through here, so the settings are stored after Cancel
// as well as after OK.
void TfrmHighkeys::done(int Result) {
    TParamsDialog::done(Result);
    SaveSettings();
}

void TfrmHighkeys::showEvent(QShowEvent* Event) {
    ApplyLanguage(Texts);
    SavedHistograms = Histograms;
    Image1->update();
    FInput->Set(0, 255);
    FGamma->Reset();
    trbAmount->setValue(0);
    // Also clears the per-channel points, which ReadControls does not write.
    Params.Levels = TLevelsParams{};
    // Must follow the neutral values above, or they would wipe out the stored ones. Hue and
    // saturation get no neutral value here, so without a stored one they keep their last position.
    LoadSettings();
    ReadControls();
    QDialog::showEvent(Event);
}

} // namespace tessel
