/*
 * Builds the retouch controls and carries their state to and from a TGeneralParam. Show fills the
 * controls from a record and Read writes them back, while user actions come out as the single
 * signal Changed. Three sliders are each paired with an edit through TSliderEdit, two of them with
 * a conversion between slider steps and the shown number. The captions are filled in by
 * ApplyLanguage, not by the constructor.
 */
#include "services/BatchRetouchControls.h"

#include "adjust/ClickSlider.h"
#include "adjust/DialogParts.h"
#include "adjust/SliderEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessel {

namespace {

template <class W> W* named(W* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
}

int roundInt(double V) {
    return int(std::nearbyint(V));
}

} // namespace

TBatchRetouchControls::TBatchRetouchControls(QWidget* Parent, const char* HighContrastName) : QWidget(Parent) {
    setObjectName("pnParams");
    btnFineSkin = named(new QToolButton(this), "btnFineSkin");
    btnMediumSkin = named(new QToolButton(this), "btnMediumSkin");
    // A button group is exclusive by default, which makes the two checkable tool buttons behave
    // like radio buttons. The radio buttons below need no group: those sharing a parent box
    // exclude each other.
    auto* Skin = new QButtonGroup(this);
    for (QToolButton* B : {btnFineSkin, btnMediumSkin}) {
        B->setCheckable(true);
        B->setToolButtonStyle(Qt::ToolButtonTextOnly);
        B->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        Skin->addButton(B);
    }
    btnMediumSkin->setChecked(true);

    grpLight = named(new QGroupBox(this), "grpLight");
    rbtnSoftlight = named(new QRadioButton(grpLight), "rbtnSoftlight");
    rbtnMediumSoftLight = named(new QRadioButton(grpLight), "rbtnMediumSoftLight");
    rbtnNormallight = named(new QRadioButton(grpLight), "rbtnNormallight");
    RbtnHardLight = named(new QRadioButton(grpLight), "RbtnHardLight");
    rbtnMediumSoftLight->setChecked(true);
    auto* LightRows = new QGridLayout(grpLight);
    LightRows->addWidget(rbtnSoftlight, 0, 0);
    LightRows->addWidget(rbtnMediumSoftLight, 0, 1);
    LightRows->addWidget(rbtnNormallight, 1, 0);
    LightRows->addWidget(RbtnHardLight, 1, 1);

    grpStyle = named(new QGroupBox(this), "grpStyle");
    rbtnNatural = named(new QRadioButton(grpStyle), "rbtnNatural");
    rbtnSmooth = named(new QRadioButton(grpStyle), "rbtnSmooth");
    rbtnTexture = named(new QRadioButton(grpStyle), "rbtnTexture");
    rbtnNatural->setChecked(true);
    auto* StyleRow = new QHBoxLayout(grpStyle);
    for (QRadioButton* B : {rbtnNatural, rbtnSmooth, rbtnTexture})
        StyleRow->addWidget(B);

    trbSkinMultiplier = new TClickSlider("trbSkinMultiplier", 50, 250, TClickForm::B, this);
    edtSkinMultiplier = NewNumberEdit(this, "edtSkinMultiplier", 0.5, 2.5, 2);
    trbSmoothness = new TClickSlider("trbSmoothness", 5, 30, TClickForm::B, this);
    edtSmoothness = named(new QSpinBox(this), "edtSmoothness");
    edtSmoothness->setRange(5, 30);
    edtSmoothness->setButtonSymbols(QAbstractSpinBox::NoButtons);
    chkUseHighContrast = named(new QCheckBox(this), HighContrastName);
    trbHighContrast = new TClickSlider("trbHighContrast", 1, 255, TClickForm::B, this);
    edtHighContrast = NewNumberEdit(this, "edtHighContrast", 1, 100, 0);

    auto* Column = new QVBoxLayout(this);
    Column->setContentsMargins(0, 0, 0, 0);
    auto* SkinRow = new QHBoxLayout;
    SkinRow->addWidget(btnFineSkin);
    SkinRow->addWidget(btnMediumSkin);
    Column->addLayout(SkinRow);
    Column->addWidget(grpLight);
    Column->addWidget(grpStyle);
    auto* Sliders = new QGridLayout;
    Column->addLayout(Sliders);
    lblMultiplier = AddSliderRow(Sliders, "Label6", trbSkinMultiplier, edtSkinMultiplier);
    lblSmoothness = AddSliderRow(Sliders, "Label4", trbSmoothness, edtSmoothness);
    // Each rowCount() appends a new row. The slider's row exists once it is added, so the edit
    // uses rowCount() - 1 to land beside it.
    Sliders->addWidget(chkUseHighContrast, Sliders->rowCount(), 0, 1, 3);
    Sliders->addWidget(trbHighContrast, Sliders->rowCount(), 1);
    Sliders->addWidget(edtHighContrast, Sliders->rowCount() - 1, 2);

    // Slider step 135 shows as 1.35. The way back must round, because a product such as 1.15 × 100
    // can fall just below 115 and a plain cast would cut it to 114.
    auto* Multiplier = new TSliderEdit(trbSkinMultiplier, edtSkinMultiplier,
                                       {[](int P) { return P / 100.0; }, [](double V) { return roundInt(V * 100); },
                                        TEditMap::Leaving, true});
    auto* Smoothness = new TSliderEdit(trbSmoothness, edtSmoothness);
    // The percent is coarser than the slider: step 200 shows as 20000 / 255 = 78, and 78 typed in
    // gives 198.9, so step 199.
    auto* Sharpness = new TSliderEdit(trbHighContrast, edtHighContrast,
                                      {[](int P) { return double(P * 100 / 255); },
                                       [](double V) { return roundInt(V * 2.55); }, TEditMap::Leaving, true});
    for (TSliderEdit* Pair : {Multiplier, Smoothness, Sharpness})
        connect(Pair, &TSliderEdit::Settled, this, &TBatchRetouchControls::Changed);
    // clicked comes from the user and not from setChecked, so Show can set these buttons without
    // emitting Changed.
    for (QAbstractButton* B : std::initializer_list<QAbstractButton*>{
             btnFineSkin, btnMediumSkin, rbtnSoftlight, rbtnMediumSoftLight, rbtnNormallight, RbtnHardLight,
             rbtnNatural, rbtnSmooth, rbtnTexture})
        connect(B, &QAbstractButton::clicked, this, &TBatchRetouchControls::Changed);
    connect(chkUseHighContrast, &QCheckBox::clicked, this, [this] {
        // The slider and edit are switched before Changed goes out, so receivers find the controls
        // already consistent.
        EnableHighContrast();
        emit Changed();
    });
    // Brings the slider and edit in line with the box's initial state, which no click has
    // announced.
    EnableHighContrast();
}

void TBatchRetouchControls::ApplyLanguage(const TTextLookup& Text) {
    btnFineSkin->setText(Caption(Text, "Auto_LPic_text"));
    btnMediumSkin->setText(Caption(Text, "Auto_SPic_text"));
    lblMultiplier->setText(Caption(Text, "form_Preference_Param_Multiplier_text"));
    lblSmoothness->setText(Caption(Text, "Selective_blur_text"));
    grpLight->setTitle(Caption(Text, "GBlur_text"));
    rbtnSoftlight->setText(Caption(Text, "GBlur_soft"));
    rbtnMediumSoftLight->setText(Caption(Text, "GBlur_medium_soft"));
    rbtnNormallight->setText(Caption(Text, "GBlur_Medium"));
    RbtnHardLight->setText(Caption(Text, "GBlur_Hard"));
    grpStyle->setTitle(Caption(Text, "Stype_text"));
    rbtnNatural->setText(Caption(Text, "Natural_text"));
    rbtnSmooth->setText(Caption(Text, "Smooth_text"));
    rbtnTexture->setText(Caption(Text, "texture_text"));
    chkUseHighContrast->setText(Caption(Text, "Enhance_Shapness_text"));
}

// Checking one button of an exclusive set releases the others, so only the wanted one is set.
void TBatchRetouchControls::Show(const TGeneralParam& P) {
    (P.MediumSkin ? btnMediumSkin : btnFineSkin)->setChecked(true);
    // Ordered by the stored LightMode, not by place on screen: medium soft is 3 although it stands
    // second. Read must use the same numbers.
    QRadioButton* Light[4] = {rbtnSoftlight, rbtnNormallight, RbtnHardLight, rbtnMediumSoftLight};
    // A stored mode above 3 shows as medium soft instead of indexing past the array; below, a
    // style above 2 shows as texture.
    Light[std::min<size_t>(P.LightMode, 3)]->setChecked(true);
    QRadioButton* Style[3] = {rbtnNatural, rbtnSmooth, rbtnTexture};
    Style[std::min<size_t>(P.SkinStyle, 2)]->setChecked(true);
    // Only the edits are silenced, until the end of this function; the sliders still signal their
    // new values.
    const QSignalBlocker Quiet1(edtSkinMultiplier), Quiet2(edtSmoothness), Quiet3(edtHighContrast);
    // A NaN or infinite multiplier has no valid conversion to int and is shown as 1.00, slider
    // step 100.
    trbSkinMultiplier->setValue(roundInt(std::isfinite(P.Multiplier) ? P.Multiplier * 100 : 100));
    trbSmoothness->setValue(P.Smoothness);
    trbHighContrast->setValue(P.HighContrastOpacity);
    chkUseHighContrast->setChecked(P.UseHighContrast);
    // setChecked emits no clicked, so the handler that normally does this has not run.
    EnableHighContrast();
}

void TBatchRetouchControls::Read(TGeneralParam& P) const {
    P.MediumSkin = !btnFineSkin->isChecked();
    // The inverse of the array in Show; hard light is what remains when none of the other three is
    // checked.
    P.LightMode = rbtnSoftlight->isChecked()         ? 0
                  : rbtnNormallight->isChecked()     ? 1
                  : rbtnMediumSoftLight->isChecked() ? 3
                                                     : 2;
    P.SkinStyle = rbtnNatural->isChecked() ? 0 : rbtnSmooth->isChecked() ? 1 : 2;
    // The multiplier and smoothness come from the edits, so a typed number counts even if the
    // slider has not followed yet.
    P.Multiplier = edtSkinMultiplier->value();
    P.Smoothness = edtSmoothness->value();
    P.UseHighContrast = chkUseHighContrast->isChecked();
    // Taken from the slider because the percent would lose steps: 200 would come back as 199. It
    // is stored even while the box is off, so the amount survives switching the option off and on.
    P.HighContrastOpacity = trbHighContrast->value();
}

void TBatchRetouchControls::EnableHighContrast() {
    trbHighContrast->setEnabled(chkUseHighContrast->isChecked());
    edtHighContrast->setEnabled(chkUseHighContrast->isChecked());
}

} // namespace tessel
