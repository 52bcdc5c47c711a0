/*
 * Turns seven slider and edit pairs and a choice of image type into shadow and highlight
 * parameters. The controls lead: each settled pair, radio button click and OK press runs
 * ReadControls, which rebuilds the shadow, highlight and colour correction values in Params and
 * raises Changed. Nothing flows from Params back to the controls, so values a caller puts there
 * before showing are lost when showEvent resets the pairs and reads them.
 */
#include "adjust/frmShadowHighlight.h"

#include "adjust/ClickSlider.h"
#include "adjust/DialogParts.h"
#include "adjust/SliderEdit.h"
#include "engine/slider_maps.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tessel {

namespace {

constexpr TSliderRange kPercent{0, 100}, kSaturation{-100, 100};
// Serves both as the radius edits' upper limit and as the top of the curve in RadiusMap.
// ShadowRadiusFromSlider does not receive it, so changing it here alone could make the two
// directions of that map disagree.
constexpr double kRadiusEditMax = 500;

// int(V) cuts towards zero, also for negative values: a saturation of -12.7 would put the slider
// at -12, not -13.
TEditMap Identity() {
    return {[](int P) { return double(P); }, [](double V) { return int(V); }};
}

// Radius and slider position are different numbers; showEvent pairs position 120 with radius 60.
// The second function has to stay the inverse of the first, or a typed radius would move the
// slider to a different one.
TEditMap RadiusMap() {
    return {[](int P) { return double(ShadowRadiusFromSlider(P)); },
            [](double V) { return SliderFromSquareLaw(V, 0, kRadiusEditMax, ShadowRadiusSlider); }};
}

} // namespace

TfrmShadowHighlights::TfrmShadowHighlights(QWidget* Parent) : TParamsDialog(Parent, "frmShadowHighlights") {
    // Builds one row and returns its label. Slider and Edit refer to the dialog's member pointers,
    // which are null until this call fills them, so a control can be used only after its row is
    // built.
    const auto Pair = [this](QGridLayout* Grid, const char* LabelName, const char* SliderName,
                             TSliderRange Range, TClickForm Form, const char* EditName, double EditMin,
                             double EditMax, const QString& Suffix, TEditMap Map, TClickSlider*& Slider,
                             QDoubleSpinBox*& Edit) {
        Slider = new TClickSlider(SliderName, Range.Min, Range.Max, Form, this);
        Edit = NewNumberEdit(this, EditName, EditMin, EditMax, 0, Suffix);
        AddPair(new TSliderEdit(Slider, Edit, std::move(Map)));
        return AddSliderRow(Grid, LabelName, Slider, Edit);
    };
    const auto Group = [this](const char* Name) {
        auto* Box = new QGroupBox(this);
        Box->setObjectName(Name);
        return Box;
    };
    grpShadow = Group("grpShadow");
    auto* Shadow = new QGridLayout(grpShadow);
    lblAmount = Pair(Shadow, "lblAmount", "trbAmount", kPercent, TClickForm::A, "edtAmount", 0, 100, " %",
                     Identity(), trbAmount, edtAmount);
    lblRadius = Pair(Shadow, "lblRadius", "trbRadius", ShadowRadiusSlider, TClickForm::A, "edtRadius", 0,
                     kRadiusEditMax, {}, RadiusMap(), trbRadius, edtRadius);
    lblGraphSd = Pair(Shadow, "lblGraphSd", "trbGraphSd", kPercent, TClickForm::A, "edtGraphSd", 0, 100, {},
                      Identity(), trbGraphSd, edtGraphSd);
    grpHighlight = Group("grpHighlight");
    auto* Highlight = new QGridLayout(grpHighlight);
    lblAmountHL = Pair(Highlight, "lblAmountHL", "trbAmountHL", kPercent, TClickForm::A, "edtAmountHL", 0,
                       100, " %", Identity(), trbAmountHL, edtAmountHL);
    lblRadiusHL = Pair(Highlight, "lblRadiusHL", "trbRadiusHL", ShadowRadiusSlider, TClickForm::A,
                       "edtRadiusHL", 0, kRadiusEditMax, {}, RadiusMap(), trbRadiusHL, edtRadiusHL);
    lblGraphHl = Pair(Highlight, "lblGraphHl", "trbGraphHl", kPercent, TClickForm::A, "edtGraphHl", 0, 100,
                      {}, Identity(), trbGraphHl, edtGraphHl);
    RadioAdjust = Group("RadioAdjust");
    auto* Types = new QHBoxLayout(RadioAdjust);
    // Qt makes radio buttons with the same parent exclude each other, so both belong to
    // RadioAdjust. Checking one here means a type is chosen from the start; showEvent leaves the
    // choice alone.
    rbPortrait = new QRadioButton(RadioAdjust);
    rbPortrait->setObjectName("rbPortrait");
    rbPortrait->setChecked(true);
    rbGeneral = new QRadioButton(RadioAdjust);
    rbGeneral->setObjectName("rbGeneral");
    Types->addWidget(rbPortrait);
    Types->addWidget(rbGeneral);
    grpSaturation = Group("grpSaturation");
    auto* Saturation = new QGridLayout(grpSaturation);
    // The returned label is not kept: ApplyLanguage names this row through its group's title
    // instead.
    Pair(Saturation, "lblColorCorrect", "trbColorCorrect", kSaturation, TClickForm::A1, "edtColorCorrect",
         kSaturation.Min, kSaturation.Max, {}, Identity(), trbColorCorrect, edtColorCorrect);

    auto* Column = new QVBoxLayout(this);
    for (QGroupBox* Box : {grpShadow, grpHighlight, RadioAdjust, grpSaturation})
        Column->addWidget(Box);
    const TDialogButtons Buttons = AddDialogButtons(this, Column, "RzBitBtn1", "RzBitBtn2");
    RzBitBtn1 = Buttons.OK;
    RzBitBtn2 = Buttons.Cancel;

    for (TSliderEdit* P : Pairs())
        connect(P, &TSliderEdit::Settled, this, &TfrmShadowHighlights::ReadControls);
    // Uses clicked rather than toggled: a switch toggles both buttons and would run ReadControls
    // twice, while only the pressed one sends clicked.
    connect(rbPortrait, &QRadioButton::clicked, this, &TfrmShadowHighlights::ReadControls);
    connect(rbGeneral, &QRadioButton::clicked, this, &TfrmShadowHighlights::ReadControls);
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] {
        CommitTypedValues();
        ReadControls();
        accept();
    });
}

TImageType TfrmShadowHighlights::ImageType() const {
    return rbGeneral->isChecked() ? TImageType::General : TImageType::Portrait;
}

void TfrmShadowHighlights::ReadControls() {
    Changed = 1;
    // Both sides' points come from one call: 0 to 3 go to the shadows, 4 to 7 to the highlights.
    // Changing the image type therefore refreshes both halves.
    const auto Points = ShadowHighlightTonePoints(EditInt(edtGraphSd), EditInt(edtGraphHl), ImageType());
    Params.ColourCorrect = EditInt(edtColorCorrect);
    // Values go in by position, so their order must follow the fields. Dividing by 100.0 keeps the
    // fraction: an amount of 50 becomes 0.5, where whole-number division would give 0. The second
    // value has no control and is fixed for each side.
    Params.Shadow = {EditInt(edtAmount) / 100.0,
                     0.2,
                     double(EditInt(edtRadius)),
                     Points[0],
                     Points[1],
                     Points[2],
                     Points[3]};
    Params.Highlight = {EditInt(edtAmountHL) / 100.0,
                        1.11,
                        double(EditInt(edtRadiusHL)),
                        Points[4],
                        Points[5],
                        Points[6],
                        Points[7]};
}

void TfrmShadowHighlights::ApplyLanguage(const TTextLookup& Text) {
    setWindowTitle(Caption(Text, "form_SH_text"));
    grpShadow->setTitle(Caption(Text, "form_SH_shadow_text"));
    grpHighlight->setTitle(Caption(Text, "form_SH_highlight_text"));
    RadioAdjust->setTitle(Caption(Text, "form_SH_type_text"));
    rbPortrait->setText(Caption(Text, "form_SH_Portrait_text"));
    rbGeneral->setText(Caption(Text, "form_SH_General_text"));
    grpSaturation->setTitle(Caption(Text, "form_SH_saturation_text"));
    for (QLabel* Label : {lblAmount, lblAmountHL})
        Label->setText(Caption(Text, "amount_text"));
    for (QLabel* Label : {lblRadius, lblRadiusHL})
        Label->setText(Caption(Text, "form_SH_detail_text"));
    lblGraphSd->setText(Caption(Text, "form_SH_Blackclip_text"));
    lblGraphHl->setText(Caption(Text, "form_SH_Whiteclip_text"));
    RzBitBtn1->setText(Caption(Text, "OK_text"));
    RzBitBtn2->setText(Caption(Text, "Cancel_text"));
}

void TfrmShadowHighlights::showEvent(QShowEvent* Event) {
    // Shadows 50 % at radius 60, highlights 0 % at radius 60, no protection, no saturation
    // change; the image type stays.
    const struct {
        TClickSlider* Slider;
        int Position;
        QDoubleSpinBox* Edit;
        // In the edit's units. Slider and edit are set separately, so this must equal what the
        // slider's map gives for Position.
        int Shown;
    } Starts[] = {{trbRadius, 120, edtRadius, 60},         {trbAmount, 50, edtAmount, 50},
                  {trbGraphSd, 0, edtGraphSd, 0},          {trbRadiusHL, 120, edtRadiusHL, 60},
                  {trbAmountHL, 0, edtAmountHL, 0},        {trbGraphHl, 0, edtGraphHl, 0},
                  {trbColorCorrect, 0, edtColorCorrect, 0}};
    for (const auto& Start : Starts) {
        Start.Slider->setValue(Start.Position);
        SetEditQuietly(Start.Edit, Start.Shown);
    }
    // Runs once all seven pairs are set, so that Params reflects the complete starting state. It
    // also raises Changed before the user has touched anything.
    ReadControls();
    ApplyLanguage(Texts);
    QDialog::showEvent(Event);
}

} // namespace tessel
