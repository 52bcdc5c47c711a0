/*
 * Builds the command list of the Effect page and its correction panels, and turns their controls
 * into parameters for the image operations; no pixels are touched here. A constructor creates the
 * controls, lays them out and connects them, but leaves the captions blank until ApplyLanguage
 * runs. From then on a slider writes its edit, where it has one, and PreviewWanted (ValuesChanged
 * for red-eye) announces that Params or Values is worth reading again. ResetValues and
 * ShowOpeningValues set starting values and lean on the constructor's connections to carry slider
 * moves into the edits.
 */
#include "editor/panels/EffectPanels.h"

#include "adjust/SliderEdit.h"
#include "editor/LanguageTexts.h"
#include "engine/op_repair.h"
#include "engine/slider_maps.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

// The red-eye panel's values as it opens.
constexpr int kRedEyeOpeningSize = 20;
// Both constants are slider positions. Size 20 reads as 20 + 30 = 50 in its edit, while darkness
// 25 reads as 25. The constructor starts the darkness at 18, which lasts until ResetValues writes
// this value.
constexpr int kRedEyeOpeningDarkness = 25;

QString Text(std::string_view Key, std::string_view Fallback = {}) {
    return QString::fromStdString(LanguageText(Key, Fallback));
}

// The new form goes to the end of the panel's column, so the moment of the call decides where its
// rows stand. The cast is unchecked: the panel's own layout must be a QVBoxLayout.
QFormLayout* AddForm(QWidget* Panel) {
    auto* Form = new QFormLayout;
    static_cast<QVBoxLayout*>(Panel->layout())->addLayout(Form);
    return Form;
}

QPushButton* AddListButton(QWidget* Panel, const char* Name) {
    auto* Button = new QPushButton(Panel);
    Button->setObjectName(Name);
    Button->setMinimumHeight(30);
    Panel->layout()->addWidget(Button);
    return Button;
}

void SetOkCancelTexts(QPushButton* Ok, QPushButton* Cancel) {
    Ok->setText(Text("OK_text"));
    Cancel->setText(Text("Cancel_text"));
}

// A preview is due when one of Sliders settles.
template <class TPanel> void PreviewOnRelease(TPanel* Panel, std::initializer_list<QSlider*> Sliders) {
    // The panel is passed along as the receiver next to the lambda that captures it, so it has to
    // be a live QObject that declares PreviewWanted.
    for (QSlider* Slider : Sliders)
        OnSliderSettled(Slider, Panel, [Panel] { emit Panel->PreviewWanted(); });
}

// Slider and edit kept in step: a preview is due when the slider is let go or stepped by
// the keyboard, or a value is typed into the edit.
template <class TPanel>
void PreviewOnSettle(TPanel* Panel, QSlider* Slider, QWidget* Edit, TSliderEdit* Pair) {
    // Pair is constructed before this function runs, and Qt calls slots in the order they were
    // connected. Whatever Pair connects in its constructor therefore runs before the preview
    // connections below, which matters because Params of these panels reads the edits.
    QObject::connect(Pair, &TSliderEdit::Settled, Panel, [Panel] { emit Panel->PreviewWanted(); });
    QObject::connect(Slider, &QSlider::valueChanged, Panel, [Panel, Slider, Edit] {
        // valueChanged also fires during a drag and when code sets the value, so three cases are
        // held back: a drag still under way, a slider not on screen (values written before the
        // panel shows), and a slider moved by typing, where the edit has the focus and Pair
        // reports the change instead.
        if (!Slider->isSliderDown() && Slider->isVisible() && !Edit->hasFocus()) emit Panel->PreviewWanted();
    });
}

// A -255..255 slider whose edit shows it in percent: the slider writes the edit, a typed
// percent moves the slider, and a preview is due.
template <class TPanel> void PercentPair(TPanel* Panel, QSlider* Slider, QSpinBox* Edit) {
    // The edit is written from the slider on every change, including changes made by code, so
    // setting the slider is enough to update both controls.
    QObject::connect(Slider, &QSlider::valueChanged, Edit, [Edit](int P) { Edit->setValue(PercentFromSlider(P)); });
    // editingFinished comes on Enter and on loss of focus, not on each keystroke, so half-typed
    // numbers never move the slider. The slider is set before the signal goes out, so a listener
    // finds both controls settled.
    QObject::connect(Edit, &QSpinBox::editingFinished, Panel, [Panel, Slider, Edit] {
        Slider->setValue(SliderFromPercent(Edit->value()));
        emit Panel->PreviewWanted();
    });
}

// The square-law sliders' edits: 0..100 on the lower 200 positions, up to EditMax above.
TEditMap SquareLawMap(int (*FromSlider)(int), double EditMin, double EditMax, TSliderRange Range) {
    // Both lambdas outlive this call, so they capture by value; capturing the limits or Range by
    // reference would leave them dangling. EditMin, EditMax and Range must be those of the edit
    // and slider being paired, since the way back from a typed value depends on them.
    return {[FromSlider](int P) { return double(FromSlider(P)); },
            [=](double V) { return SliderFromSquareLaw(V, EditMin, EditMax, Range); }};
}

} // namespace

TEffectListPanel::TEffectListPanel(QWidget* Page, bool FaceWarpEntry) : TSidePanel("PanelEffect", Page) {
    btnDust = new QPushButton(this);
    btnDust->setObjectName("btnDust");
    btnDust->setMinimumHeight(30);
    layout()->addWidget(btnDust);
    btnImageWarping = new QPushButton(this);
    btnImageWarping->setObjectName("btnImageWarping");
    btnImageWarping->setMinimumHeight(30);
    // The button is created in either case and merely hidden without the face warp entry, so
    // ApplyLanguage and outside connections can use the pointer without a null check. An
    // explicitly hidden child stays hidden when the panel itself is shown.
    btnImageWarping->setVisible(FaceWarpEntry);
    layout()->addWidget(btnImageWarping);
    btnRedEye = AddListButton(this, "btnRedEye");
    btnUnsharp = AddListButton(this, "btnUnsharp");
    btnSoftBlur = AddListButton(this, "btnSoftBlur");
    btnShadowH = AddListButton(this, "btnShadowH");
    btnSepia = AddListButton(this, "btnSepia");
    btnBlackWhite = AddListButton(this, "btnBlackWhite");
}

void TEffectListPanel::ApplyLanguage() {
    btnDust->setText(ControlText(Text("frmMedian_text")) + "  ");
    btnImageWarping->setText(Text("act_IWarp"));
    btnImageWarping->setToolTip(Text("frmIwarp_text"));
    btnRedEye->setText(Text("act_RedEye") + "  ");
    btnUnsharp->setText(Text("act_Unsharp"));
    btnSoftBlur->setText(Text("act_SoftBlur"));
    btnShadowH->setText(Text("act_ShadowHighlight"));
    btnSepia->setText(Text("act_Sepia"));
    btnBlackWhite->setText(ControlText(Text("Act_Desaturate")));
}

TUnsharpPanel::TUnsharpPanel(QWidget* Page) : TSidePanel("PanelUnsharp", Page) {
    QFormLayout* Form = AddForm(this);
    trbRadiusUnsharp =
        NewSlider(this, "trbRadiusUnsharp", UnsharpRadiusSlider.Min, UnsharpRadiusSlider.Max, 28);
    trbAmountUnsharp =
        NewSlider(this, "trbAmountUnsharp", UnsharpAmountSlider.Min, UnsharpAmountSlider.Max, 100);
    edtRadiusUnsharp = NewRealEdit(this, "edtRadiusUnsharp", UnsharpRadiusMin, UnsharpRadiusMax, 1);
    edtAmountUnsharp = NewRealEdit(this, "edtAmountUnsharp", 1, 500, 0);
    lbUnsharp2 = AddSliderRow(this, Form, "lbUnsharp2", trbRadiusUnsharp, edtRadiusUnsharp);
    lbUnsharp3 = AddSliderRow(this, Form, "lbUnsharp3", trbAmountUnsharp, edtAmountUnsharp);
    AddOkCancel(this, btnOkUnsharp, "btnOkUnsharp", btnCancelEffect1, "btnCancelEffect1");
    // The radius has its own pair of conversions, while the amount below uses the square-law map,
    // whose limits 1 and 500 repeat the range of its edit and must change together with it.
    PreviewOnSettle(this, trbRadiusUnsharp, edtRadiusUnsharp,
                    new TSliderEdit(trbRadiusUnsharp, edtRadiusUnsharp,
                                    {UnsharpRadiusFromSlider, SliderFromUnsharpRadius, TEditMap::Leaving}));
    PreviewOnSettle(this, trbAmountUnsharp, edtAmountUnsharp,
                    new TSliderEdit(trbAmountUnsharp, edtAmountUnsharp,
                                    SquareLawMap(UnsharpAmountFromSlider, 1, 500, UnsharpAmountSlider)));
    // The sliders received their starting positions before they were connected, so no signal has
    // told the edits about them. These two writes bring the edits in step for the first time.
    edtAmountUnsharp->setValue(UnsharpAmountFromSlider(trbAmountUnsharp->value()));
    edtRadiusUnsharp->setValue(UnsharpRadiusFromSlider(trbRadiusUnsharp->value()));
}

void TUnsharpPanel::ApplyLanguage() {
    lbUnsharp2->setText(Text("radius_text"));
    lbUnsharp3->setText(Text("amount_text"));
    SetOkCancelTexts(btnOkUnsharp, btnCancelEffect1);
}

// Reads the edits rather than the sliders, so a typed value between two slider steps is kept. The
// amount turns from percent into a fraction, for example 49 into 0.49, and Clamped has the last
// word on the ranges.
TUnsharpParams TUnsharpPanel::Params() const {
    TUnsharpParams P;
    P.Radius = edtRadiusUnsharp->value();
    P.Amount = edtAmountUnsharp->value() / 100.0;
    return P.Clamped();
}

void TUnsharpPanel::ResetValues() {
    trbRadiusUnsharp->setValue(trbRadiusUnsharp->minimum());
    trbAmountUnsharp->setValue(trbAmountUnsharp->minimum());
}

// Takes the starting values from a default-constructed parameter object, so the panel follows the
// operation's defaults without a second set of numbers.
void TUnsharpPanel::ShowOpeningValues() {
    const TUnsharpParams Opening;
    trbRadiusUnsharp->setValue(SliderFromUnsharpRadius(Opening.Radius));
    // Written after the slider, because a slider move may overwrite the edit with the value of its
    // step. It is also needed when the slider already stands there: setValue with an unchanged
    // value emits nothing.
    edtRadiusUnsharp->setValue(Opening.Radius);
    trbAmountUnsharp->setValue(SliderFromSquareLaw(Opening.Amount * 100, 1, 500, UnsharpAmountSlider));
    // The amount shows as it is, not as the nearest slider step gives it back.
    const QSignalBlocker Quiet(edtAmountUnsharp);
    // Must stay after the slider's setValue, which would otherwise replace the exact amount. The
    // blocker lasts to the end of the function, so this write sends no signal that could move the
    // slider in return.
    edtAmountUnsharp->setValue(Opening.Amount * 100);
}

TSoftBlurPanel::TSoftBlurPanel(QWidget* Page) : TSidePanel("PanelSoftBlur", Page) {
    QFormLayout* Form = AddForm(this);
    trbRadiusSoft = NewSlider(this, "trbRadiusSoft", 1, 1000, 1);
    edtRadiusSoft = NewRealEdit(this, "edtRadiusSoft", SoftRadiusMin, SoftRadiusMax, 1);
    // The opacity has no edit; its slider position is the percentage itself, and Params divides it
    // by 100.
    trbOpacitySoft = NewSlider(this, "trbOpacitySoft", 0, 100, 0);
    trbContrastSoft = NewSlider(this, "trbContrastSoft", PercentSlider.Min, PercentSlider.Max, 0);
    // The edit is limited by what the operation accepts in percent, while the slider runs on the
    // wider PercentSlider scale; PercentPair converts between the two.
    edtContrastSoft = NewSpinEdit(this, "edtContrastSoft", TSoftBlurParams::MinContrast,
                                  TSoftBlurParams::MaxContrast, 0);
    trbBrightnessSoft = NewSlider(this, "trbBrightnessSoft", PercentSlider.Min, PercentSlider.Max, 0);
    edtBrightnessSoft = NewSpinEdit(this, "edtBrightnessSoft", TSoftBlurParams::MinBrightness,
                                    TSoftBlurParams::MaxBrightness, 0);
    lbSoftBlur2 = AddSliderRow(this, Form, "lbSoftBlur2", trbRadiusSoft, edtRadiusSoft);
    lbSoftBlur3 = AddSliderRow(this, Form, "lbSoftBlur3", trbOpacitySoft);
    lbSoftBlur4 = AddSliderRow(this, Form, "lbSoftBlur4", trbContrastSoft, edtContrastSoft);
    lbSoftBlur5 = AddSliderRow(this, Form, "lbSoftBlur5", trbBrightnessSoft, edtBrightnessSoft);
    PercentPair(this, trbContrastSoft, edtContrastSoft);
    PercentPair(this, trbBrightnessSoft, edtBrightnessSoft);
    AddOkCancel(this, btnOkSoft, "btnOkSoft", btnCancelEffect3, "btnCancelEffect3");
    connect(trbRadiusSoft, &QSlider::valueChanged, edtRadiusSoft,
            [this](int P) { edtRadiusSoft->setValue(SoftRadiusFromSlider(P)); });
    // A typed radius takes effect only here, because Params reads the radius from the slider. The
    // slider must move before the signal is emitted, or the preview would still use the old
    // radius.
    connect(edtRadiusSoft, &QDoubleSpinBox::editingFinished, this, [this] {
        trbRadiusSoft->setValue(SliderFromSoftRadius(edtRadiusSoft->value()));
        emit PreviewWanted();
    });
    // Connected after the slots that write the edits. Params takes contrast and brightness from
    // those edits, so they should be up to date by the time a preview is asked for.
    PreviewOnRelease(this, {trbRadiusSoft, trbOpacitySoft, trbContrastSoft, trbBrightnessSoft});
}

void TSoftBlurPanel::ApplyLanguage() {
    lbSoftBlur2->setText(Text("radius_text"));
    lbSoftBlur3->setText(Text("amount_text"));
    lbSoftBlur4->setText(Text("Contrast_text"));
    lbSoftBlur5->setText(Text("Brightness_text"));
    SetOkCancelTexts(btnOkSoft, btnCancelEffect3);
}

// The sources differ on purpose of units: radius and opacity are converted from slider positions,
// such as 30 to 0.3, while contrast and brightness come from the edits because only those hold
// percent.
TSoftBlurParams TSoftBlurPanel::Params() const {
    TSoftBlurParams P;
    P.Radius = SoftRadiusFromSlider(trbRadiusSoft->value());
    P.Opacity = trbOpacitySoft->value() / 100.0;
    P.Contrast = edtContrastSoft->value();
    P.Brightness = edtBrightnessSoft->value();
    return P.Clamped();
}

void TSoftBlurPanel::ResetValues() {
    trbRadiusSoft->setValue(trbRadiusSoft->minimum());
    trbOpacitySoft->setValue(trbOpacitySoft->minimum());
    // Written directly because a slider already at its minimum emits no valueChanged. The minimum
    // position 1 gives 1 / 10.0 = 0.1, which the edit then fits to its own range.
    edtRadiusSoft->setValue(trbRadiusSoft->value() / 10.0);
}

void TSoftBlurPanel::ShowOpeningValues() {
    const TSoftBlurParams Opening;
    trbRadiusSoft->setValue(SliderFromSoftRadius(Opening.Radius));
    // Rounds instead of cutting off, since a fraction times 100 can land just below a whole
    // number: 0.29 * 100 is slightly less than 29 in a double and would become 28.
    trbOpacitySoft->setValue(int(std::lround(Opening.Opacity * 100)));
}

TDustPanel::TDustPanel(QWidget* Page) : TSidePanel("PanelDust", Page) {
    lbMedian1 = new QLabel(this);
    lbMedian1->setObjectName("lbMedian1");
    layout()->addWidget(lbMedian1);
    QFormLayout* Form = AddForm(this);
    trbRadiusDust = NewSlider(this, "trbRadiusDust", TDustParams::MinRadius, TDustParams::MaxRadius, 0);
    edtRadiusDust = NewSpinEdit(this, "edtRadiusDust", TDustParams::MinRadius, TDustParams::MaxRadius, 0);
    trbThresholdDust =
        NewSlider(this, "trbThresholdDust", TDustParams::MinThreshold, TDustParams::MaxThreshold, 0);
    // The detail edit takes any byte; its slider keeps the value within its own range.
    edtThresholdDust = NewSpinEdit(this, "edtThresholdDust", 0, 255, 0);
    lbMedian2 = AddSliderRow(this, Form, "lbMedian2", trbRadiusDust, edtRadiusDust);
    lbMedian3 = AddSliderRow(this, Form, "lbMedian3", trbThresholdDust, edtThresholdDust);
    // The pairs get no conversion map, as slider and edit count in the same units here. Settled is
    // connected straight to the panel's signal, so no slot stands between them.
    for (auto [Slider, Edit] :
         {std::pair{trbRadiusDust, edtRadiusDust}, std::pair{trbThresholdDust, edtThresholdDust}})
        connect(new TSliderEdit(Slider, Edit), &TSliderEdit::Settled, this, &TDustPanel::PreviewWanted);
    auto* Buttons = new QHBoxLayout;
    btnOkDust = new QPushButton(this);
    btnOkDust->setObjectName("btnOkDust");
    btnCancelEffect2 = new QPushButton(this);
    btnCancelEffect2->setObjectName("btnCancelEffect2");
    Buttons->addWidget(btnOkDust);
    Buttons->addWidget(btnCancelEffect2);
    static_cast<QVBoxLayout*>(layout())->addLayout(Buttons);
}

void TDustPanel::ApplyLanguage() {
    lbMedian1->setText(Text("frmMedian_text"));
    lbMedian2->setText(Text("frmMedian_radius_text"));
    lbMedian3->setText(Text("frmMedian_Threshold_text"));
    btnOkDust->setText(Text("OK_text"));
    btnCancelEffect2->setText(Text("Cancel_text"));
}

// Reads the sliders because their ranges are the operation's own limits, whereas the threshold
// edit accepts up to 255. That keeps both values in range without a call to Clamped. The order in
// the braces is radius, then threshold.
TDustParams TDustPanel::Params() const {
    return {trbRadiusDust->value(), trbThresholdDust->value()};
}

TRedEyePanel::TRedEyePanel(QWidget* Page) : TSidePanel("PanelRedeye", Page) {
    auto* Form = new QFormLayout;
    // Slider and edit differ by 30: positions 0 to 50 stand for sizes 30 to 80, so the starting
    // position 20 matches the edit's 50. Changing one range means changing the other and the
    // offset in the connection below.
    trbSelectionSize = NewSlider(this, "trbSelectionSize", 0, 50, 20);
    edtSelectionSize = NewSpinEdit(this, "edtSelectionSize", 30, 80, 50);
    trbExpand = NewSlider(this, "trbExpand", 0, 6, 1);
    edtExpand = NewSpinEdit(this, "edtExpand", 0, 255, 1);
    trbDarkness = NewSlider(this, "trbDarkness", 0, 100, 18);
    edtDarkness = NewSpinEdit(this, "edtDarkness", 0, 100, 18);
    lbAreaSize = AddSliderRow(this, Form, "lbAreaSize", trbSelectionSize, edtSelectionSize);
    lbBorder = AddSliderRow(this, Form, "lbBorder", trbExpand, edtExpand);
    lbDarkness = AddSliderRow(this, Form, "lbDarkness", trbDarkness, edtDarkness);
    chkShowSelection3 = NewCheck(this, "chkShowSelection3", false);
    btnRedeyeOK = new QPushButton(this);
    btnRedeyeOK->setObjectName("btnRedeyeOK");
    btnRedEyeClose = new QPushButton(this);
    btnRedEyeClose->setObjectName("btnRedEyeClose");
    auto* Buttons = new QHBoxLayout;
    Buttons->addWidget(btnRedeyeOK);
    Buttons->addWidget(btnRedEyeClose);
    auto* Column = static_cast<QVBoxLayout*>(layout());
    // The form was filled before it had a place in the panel; these three calls fix the order from
    // top to bottom as rows, check box, buttons.
    Column->addLayout(Form);
    Column->addWidget(chkShowSelection3);
    Column->addLayout(Buttons);
    // A slider let go, or stepped by the keyboard, shows the correction at its new value.
    for (QSlider* Slider : {trbSelectionSize, trbExpand, trbDarkness}) {
        connect(Slider, &QSlider::sliderReleased, this, &TRedEyePanel::ValuesChanged);
        // While the mouse holds the slider this stays quiet and sliderReleased reports the end of
        // the drag. The visibility test keeps values written by code before the panel is shown
        // from asking for a correction.
        connect(Slider, &QSlider::valueChanged, this, [this, Slider] {
            if (!Slider->isSliderDown() && isVisible()) emit ValuesChanged();
        });
    }
    // Each edit shows its slider's value: the area size counts from 30.
    connect(trbSelectionSize, &QSlider::valueChanged, edtSelectionSize,
            [this](int V) { edtSelectionSize->setValue(V + 30); });
    // Border and darkness need no offset, so the slider's number goes to the edit unchanged.
    connect(trbExpand, &QSlider::valueChanged, edtExpand, &QSpinBox::setValue);
    connect(trbDarkness, &QSlider::valueChanged, edtDarkness, &QSpinBox::setValue);
}

void TRedEyePanel::ApplyLanguage() {
    lbAreaSize->setText(Text("RedEye_AreaSize"));
    lbBorder->setText(Text("RedEye_Border"));
    lbDarkness->setText(Text("RedEye_Darkness"));
    chkShowSelection3->setText(Text("Show_Select_text", "Show Selection"));
    btnRedeyeOK->setText(Text("OK_text"));
    btnRedEyeClose->setText(Text("Cancel_text"));
}

TRedEyeParams TRedEyePanel::Params() const {
    TRedEyeParams P;
    // Taken from the edit because the slider's position lacks the offset of 30: position 20 has to
    // arrive as 50.
    P.AreaSize = edtSelectionSize->value();
    P.Darkness = trbDarkness->value();
    P.Expand = edtExpand->value();
    return P.Clamped();
}

// The OK and close buttons are not in the list, so they keep working while no eye is marked. The
// list's type is spelled out because the pointers are of different classes and nothing common
// could be deduced.
void TRedEyePanel::EnableControls(bool EyeMarked) {
    for (QWidget* Control :
         std::initializer_list<QWidget*>{edtSelectionSize, trbSelectionSize, edtExpand, trbExpand,
                                         edtDarkness, trbDarkness, chkShowSelection3})
        Control->setEnabled(EyeMarked);
}

void TRedEyePanel::ResetValues() {
    // Only the slider is set; its valueChanged connection puts 50 into the edit.
    trbSelectionSize->setValue(kRedEyeOpeningSize);
    trbDarkness->setValue(kRedEyeOpeningDarkness);
}

// ---- sepia ----

TSepiaPanel::TSepiaPanel(QWidget* Page) : TSidePanel("PanelSepia", Page) {
    auto* Presets = new QHBoxLayout;
    cmbPreset_Sepia = new QComboBox(this);
    cmbPreset_Sepia->setObjectName("cmbPreset_Sepia");
    btnAddPreset_Sepia = new QPushButton(this);
    btnAddPreset_Sepia->setObjectName("btnAddPreset_Sepia");
    Presets->addWidget(cmbPreset_Sepia, 1);
    Presets->addWidget(btnAddPreset_Sepia);
    static_cast<QVBoxLayout*>(layout())->addLayout(Presets);
    QFormLayout* Form = AddForm(this);
    // The hue runs over the whole circle in both controls.
    trbHue = NewSlider(this, "trbHue", 0, 360, 0);
    edtHue = NewSpinEdit(this, "edtHue", 0, 360, 0);
    trbSat = NewSlider(this, "trbSat", 0, 100, 0);
    edtSat = NewSpinEdit(this, "edtSat", 0, 100, 0);
    trbLightness = NewSlider(this, "trbLightness", PercentSlider.Min, PercentSlider.Max, 0);
    edtLightness = NewSpinEdit(this, "edtLightness", -100, 100, 0);
    lbHue = AddSliderRow(this, Form, "lbHue", trbHue, edtHue);
    lbSat = AddSliderRow(this, Form, "lbSat", trbSat, edtSat);
    lbLightness = AddSliderRow(this, Form, "lbLightness", trbLightness, edtLightness);
    btnDefault = new QPushButton(this);
    btnDefault->setObjectName("btnDefault");
    layout()->addWidget(btnDefault);
    AddOkCancel(this, btnOK_Sepia, "btnOK_Sepia", btnCancel_Sepia, "btnCancel_Sepia");
    // A typed hue or saturation moves its slider, whose settling previews.
    for (auto [Slider, Edit] : {std::pair{trbHue, edtHue}, std::pair{trbSat, edtSat}})
        new TSliderEdit(Slider, Edit);
    // The lightness slider does not count in percent, so it needs the converting pair, unlike hue
    // and saturation, whose sliders and edits share one scale.
    PercentPair(this, trbLightness, edtLightness);
    PreviewOnRelease(this, {trbHue, trbSat, trbLightness});
    connect(btnDefault, &QPushButton::clicked, this, [this] {
        // Index -1 leaves no preset selected, as the values written next belong to none. A
        // listener to the combo box's index changes has to cope with -1.
        cmbPreset_Sepia->setCurrentIndex(-1);
        // Hue 30, saturation 25, lightness 0, in the field order of TSepiaValues.
        WriteSepiaControls({30, 25, 0});
        emit PreviewWanted();
    });
}

void TSepiaPanel::ApplyLanguage() {
    lbHue->setText(Text("Hue_text"));
    lbSat->setText(Text("Saturation_text"));
    lbLightness->setText(Text("Lightness_text"));
    btnDefault->setText(Text("Default_text"));
    btnAddPreset_Sepia->setText(Text("Add_color_preset_text"));
    SetOkCancelTexts(btnOK_Sepia, btnCancel_Sepia);
}

// Reads the edits, which makes the lightness a percentage from -100 to 100 and not a slider
// position. WriteSepiaControls takes the same units, so the result can be passed back to it.
TSepiaPanel::TSepiaValues TSepiaPanel::Values() const {
    return {edtHue->value(), edtSat->value(), edtLightness->value()};
}

void TSepiaPanel::WriteSepiaControls(const TSepiaValues& V) {
    trbHue->setValue(V.Hue);
    // Slider and edit are both written, so the edit is right even when the slider already had the
    // value and stays silent.
    edtHue->setValue(V.Hue);
    trbSat->setValue(V.Saturation);
    edtSat->setValue(V.Saturation);
    // Lightness goes through the slider alone, and PercentPair fills the edit from it. The clamp
    // keeps an out-of-range value away from the conversion; hue and saturation are bounded by the
    // ranges of their controls.
    trbLightness->setValue(SliderFromPercent(std::clamp(V.Lightness, -100, 100)));
}

void TSepiaPanel::ResetValues() {
    cmbPreset_Sepia->setCurrentIndex(-1);
    // Empty braces mean zero for all three values, which differs from the 30, 25, 0 of the Default
    // button.
    WriteSepiaControls({});
}

// ---- shadow/highlight ----

TShadowHighlightPanel::TShadowHighlightPanel(QWidget* Page) : TSidePanel("PanelShadowH", Page) {
    auto* Types = new QHBoxLayout;
    auto* TypeGroup = new QButtonGroup(this);
    // The pairs hold the addresses of the member pointers, because the buttons do not exist yet:
    // the loop creates each one and stores it through its address. The group makes the two
    // exclusive and gives them one common click signal.
    for (auto [Radio, Name] :
         {std::pair{&RadioPortrait, "RadioPortrait"}, std::pair{&RadioGeneral, "RadioGeneral"}}) {
        *Radio = new QRadioButton(this);
        (*Radio)->setObjectName(Name);
        TypeGroup->addButton(*Radio);
        Types->addWidget(*Radio);
    }
    RadioPortrait->setChecked(true);
    static_cast<QVBoxLayout*>(layout())->addLayout(Types);
    QFormLayout* Form = AddForm(this);
    trbAmount = NewSlider(this, "trbAmount", 0, 100, 0);
    trbRadius = NewSlider(this, "trbRadius", ShadowRadiusSlider.Min, ShadowRadiusSlider.Max, 0);
    trbGraphSd = NewSlider(this, "trbGraphSd", 0, 100, 0);
    trbAmountHL = NewSlider(this, "trbAmountHL", 0, 100, 0);
    trbRadiusHL = NewSlider(this, "trbRadiusHL", ShadowRadiusSlider.Min, ShadowRadiusSlider.Max, 0);
    trbGraphHl = NewSlider(this, "trbGraphHl", 0, 100, 0);
    trbColorCorrect = NewSlider(this, "trbColorCorrect", TShadowHighlightParams::MinColourCorrect,
                                TShadowHighlightParams::MaxColourCorrect, 0);
    edtAmount = NewSpinEdit(this, "edtAmount", 0, 100, 0);
    edtGraphSd = NewSpinEdit(this, "edtGraphSd", 0, 100, 0);
    edtAmountHL = NewSpinEdit(this, "edtAmountHL", 0, 100, 0);
    edtGraphHl = NewSpinEdit(this, "edtGraphHl", 0, 100, 0);
    edtColorCorrect = NewSpinEdit(this, "edtColorCorrect", TShadowHighlightParams::MinColourCorrect,
                                  TShadowHighlightParams::MaxColourCorrect, 0);
    edtRadius = NewRealEdit(this, "edtRadius", 0, 500, 0);
    edtRadiusHL = NewRealEdit(this, "edtRadiusHL", 0, 500, 0);
    // One line of the form. Label is the address of the member that receives the new label, and
    // Edit is a plain QWidget so that whole-number and real edits fit the same table.
    struct TRow {
        QLabel** Label;
        const char* Name;
        QSlider* Slider;
        QWidget* Edit;
    };
    // Sliders and edits are copied in as pointers, so they must have been created above this
    // table; the labels are filled in by the loop. The order of entries is the order on screen.
    const TRow Rows[] = {{&lbAmount, "lbAmount", trbAmount, edtAmount},
                         {&lbRadius, "lbRadius", trbRadius, edtRadius},
                         {&lbGraphSd, "lbGraphSd", trbGraphSd, edtGraphSd},
                         {&lbAmountHL, "lbAmountHL", trbAmountHL, edtAmountHL},
                         {&lbRadiusHL, "lbRadiusHL", trbRadiusHL, edtRadiusHL},
                         {&lbGraphHl, "lbGraphHl", trbGraphHl, edtGraphHl},
                         {&lbColorCorrect, "lbColorCorrect", trbColorCorrect, edtColorCorrect}};
    for (const TRow& Row : Rows) {
        *Row.Label = AddSliderRow(this, Form, Row.Name, Row.Slider, Row.Edit);
        // The cast yields null for a QDoubleSpinBox, and that is what picks the square-law map for
        // the two radius rows. A further real-valued row would get the radius map as well, and an
        // edit of any other class would break the static_cast below.
        auto* Whole = qobject_cast<QSpinBox*>(Row.Edit);
        PreviewOnSettle(
            this, Row.Slider, Row.Edit,
            Whole ? new TSliderEdit(Row.Slider, Whole)
                  : new TSliderEdit(Row.Slider, static_cast<QDoubleSpinBox*>(Row.Edit),
                                    SquareLawMap(ShadowRadiusFromSlider, 0, 500, ShadowRadiusSlider)));
    }
    // buttonClicked answers to clicks and not to setChecked, so ResetValues can select Portrait
    // without asking for a preview.
    connect(TypeGroup, &QButtonGroup::buttonClicked, this, &TShadowHighlightPanel::PreviewWanted);
    AddOkCancel(this, btnOK_ShadowH, "btnOK_ShadowH", btnCancel_ShadowH, "btnCancel_ShadowH");
}

void TShadowHighlightPanel::ApplyLanguage() {
    RadioPortrait->setText(Text("ShadowH_Portrait_text"));
    RadioGeneral->setText(Text("ShadowH_General_text"));
    lbAmount->setText(Text("ShadowH_Shadow_text") + " " + Text("amount_text"));
    lbRadius->setText(Text("radius_text"));
    lbGraphSd->setText(Text("ShadowH_Tone_text"));
    lbAmountHL->setText(Text("ShadowH_Highlight_text") + " " + Text("amount_text"));
    lbRadiusHL->setText(Text("radius_text"));
    lbGraphHl->setText(Text("ShadowH_Tone_text"));
    lbColorCorrect->setText(Text("ShadowH_ColorCorrect_text"));
    SetOkCancelTexts(btnOK_ShadowH, btnCancel_ShadowH);
}

TShadowHighlightParams TShadowHighlightPanel::Params() const {
    TShadowHighlightParams P;
    P.ColourCorrect = edtColorCorrect->value();
    P.Shadow.Amount = edtAmount->value() / 100.0;
    P.Shadow.Radius = edtRadius->value();
    P.Highlight.Amount = edtAmountHL->value() / 100.0;
    P.Highlight.Radius = edtRadiusHL->value();
    // The image type enters the parameters only here, through the tone points. Portrait is the
    // choice whenever General is not checked.
    const auto Tones =
        ShadowHighlightTonePoints(edtGraphSd->value(), edtGraphHl->value(),
                                  RadioGeneral->isChecked() ? TImageType::General : TImageType::Portrait);
    // Tones holds four points for shadows at 0 to 3, then four for highlights at 4 to 7, each in
    // the order Low, LowFull, HighFull, High. The highlight pass thus takes its HighFull from 4 +
    // 2 = 6.
    for (auto [Pass, First] : {std::pair{&P.Shadow, 0}, std::pair{&P.Highlight, 4}}) {
        Pass->Low = Tones[size_t(First)];
        Pass->LowFull = Tones[size_t(First) + 1];
        Pass->HighFull = Tones[size_t(First) + 2];
        Pass->High = Tones[size_t(First) + 3];
    }
    return P.Clamped();
}

// The panel opens on the correction's defaults.
void TShadowHighlightPanel::ResetValues() {
    const TShadowHighlightParams Opening;
    trbAmount->setValue(int(std::lround(Opening.Shadow.Amount * 100)));
    // Only the slider is set, so the radius shown is the one belonging to the chosen slider step.
    trbRadius->setValue(SliderFromSquareLaw(Opening.Shadow.Radius, 0, 500, ShadowRadiusSlider));
    trbAmountHL->setValue(int(std::lround(Opening.Highlight.Amount * 100)));
    trbRadiusHL->setValue(SliderFromSquareLaw(Opening.Highlight.Radius, 0, 500, ShadowRadiusSlider));
    // The tone sliders hold widths, which Params turns into points, so they start from a plain 0
    // instead of a field of Opening.
    trbGraphSd->setValue(0);
    trbGraphHl->setValue(0);
    trbColorCorrect->setValue(Opening.ColourCorrect);
    RadioPortrait->setChecked(true);
}

} // namespace tessel
