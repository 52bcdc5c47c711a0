/*
 * Edits two sets of levels, background and portrait, through one shared set of controls. The radio
 * buttons decide which set Chosen returns; PartChosen loads that set into the controls and
 * ReadControls writes the controls back into it. FLow and FHigh mirror the chosen set's input
 * points and have to follow each load, reset and read. Every showing begins again with a fresh
 * background set, while the portrait set is kept.
 */
#include "adjust/frmbglevel.h"

#include "adjust/ClickSlider.h"
#include "adjust/LevelsControls.h"
#include "engine/levels_maps.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tessel {

namespace {
constexpr QSize kHistogramSize(256, 103);
} // namespace

Tfrmbglevels::Tfrmbglevels(QWidget* Parent) : TParamsDialog(Parent, "frmbglevels") {
    rbtnBackground = new QRadioButton(this);
    rbtnBackground->setObjectName("rbtnBackground");
    rbtnportrait = new QRadioButton(this);
    rbtnportrait->setObjectName("rbtnportrait");
    edtInputLow = NewNumberEdit(this, "edtInputLow", 0, 255);
    edtInputHigh = NewNumberEdit(this, "edtInputHigh", 0, 255);
    edtGamma = NewShortNumberEdit(this, "edtGamma", TLevelsParams::MinGamma, TLevelsParams::MaxGamma);
    Image1 = new THistogramView("Image1", FShown, kHistogramSize, this);
    trbInputLow = new TClickSlider("trbInputLow", 0, 255, TClickForm::B, this);
    trbInputHigh = new TClickSlider("trbInputHigh", 0, 255, TClickForm::B, this);
    trbGamma = new TClickSlider("trbGamma", 0, GammaSliderMax, TClickForm::B, this);
    Label1 = NewLabel(this, "Label1");
    Label7 = NewLabel(this, "Label7");
    Label8 = NewLabel(this, "Label8");
    Label3 = NewLabel(this, "Label3");
    Button1 = NewButton(this, "Button1");

    auto* Column = new QVBoxLayout(this);
    auto* Parts = new QHBoxLayout;
    Parts->addWidget(rbtnBackground);
    Parts->addWidget(rbtnportrait);
    Parts->addStretch();
    Column->addLayout(Parts);
    auto* Edits = new QHBoxLayout;
    Edits->addWidget(Label1);
    for (QDoubleSpinBox* Edit : {edtInputLow, edtGamma, edtInputHigh})
        Edits->addWidget(Edit);
    Column->addLayout(Edits);
    Column->addWidget(Image1, 0, Qt::AlignHCenter);
    auto* Grid = new QGridLayout;
    Grid->addWidget(Label7, 0, 0);
    Grid->addWidget(trbInputLow, 0, 1);
    Grid->addWidget(Label8, 1, 0);
    Grid->addWidget(trbInputHigh, 1, 1);
    Grid->addWidget(Label3, 2, 0);
    Grid->addWidget(trbGamma, 2, 1);
    Column->addLayout(Grid);
    const TDialogButtons Buttons = AddDialogButtons(this, Column, "RzBitBtn1", "RzBitBtn2", Button1);
    RzBitBtn1 = Buttons.OK;
    RzBitBtn2 = Buttons.Cancel;
    // The dialog keeps the size its layout asks for and cannot be resized by the user.
    Column->setSizeConstraint(QLayout::SetFixedSize);

    FInput = new TLevelPointPair(trbInputLow, edtInputLow, trbInputHigh, edtInputHigh, FLow, FHigh);
    FGamma = new TGammaPair(trbGamma, edtGamma);
    connect(FInput, &TLevelPointPair::Settled, this, &Tfrmbglevels::ReadControls);
    connect(FGamma, &TGammaPair::Settled, this, &Tfrmbglevels::ReadControls);
    // Switching parts toggles both buttons, one off and one on. Acting only on the checked one
    // loads the new part once.
    for (QRadioButton* Part : {rbtnBackground, rbtnportrait})
        connect(Part, &QRadioButton::toggled, this, [this](bool Checked) {
            if (Checked) PartChosen();
        });
    connect(Button1, &QPushButton::clicked, this, [this] {
        // ResetLevels leaves both stored gammas alone; ReadControls then gives the chosen part the
        // reset control's gamma, so only the other part keeps its own.
        ResetLevels();
        ReadControls();
    });
    // OK takes what is typed first.
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] {
        FInput->CommitTyped();
        FGamma->CommitTyped();
        ReadControls();
        accept();
    });
    // Done after the connections, so that the toggle runs PartChosen and the controls start from
    // Background's values.
    rbtnBackground->setChecked(true);
}

TLevelsParams& Tfrmbglevels::Chosen() {
    return rbtnportrait->isChecked() ? Portrait : Background;
}

void Tfrmbglevels::ResetLevels() {
    // The committed points open to the full range before the controls move, because the sliders
    // keep their gap from them.
    FLow = 0;
    FHigh = 255;
    FInput->Set(0, 255);
    FGamma->Reset();
    for (TLevelsParams* Part : {&Background, &Portrait}) {
        const double Gamma = Part->Gamma;
        Part->Master = TLevelsParams::TPoints{};
        Part->Gamma = Gamma;
    }
    DrawHistogram();
}

void Tfrmbglevels::ReadControls() {
    Changed = true;
    TLevelsParams& Part = Chosen();
    // The sliders run from 0 to 255, so the casts to a byte lose nothing.
    Part.Master = {uint8_t(trbInputLow->value()), uint8_t(trbInputHigh->value()), 0, 255};
    Part.Gamma = FGamma->Exponent();
    // The points just stored become the ones that the next slider move is held against.
    FLow = Part.Master.InLow;
    FHigh = Part.Master.InHigh;
}

void Tfrmbglevels::PartChosen() {
    const TLevelsParams& Part = Chosen();
    FLow = Part.Master.InLow;
    FHigh = Part.Master.InHigh;
    FInput->Set(FLow, FHigh);
    // The edit shows the reciprocal of the stored exponent: 0.5 appears as 2.0. A zero or negative
    // exponent shows 1.0, which also avoids dividing by zero.
    edtGamma->setValue(Part.Gamma > 0 ? 1 / Part.Gamma : 1.0);
    // The value was set by code, so the pair is told to take it over just as OK does with typed
    // text.
    FGamma->CommitTyped();
    DrawHistogram();
}

void Tfrmbglevels::DrawHistogram() {
    // A copy, so histograms the caller changes later are not seen until this runs again.
    FShown = rbtnportrait->isChecked() ? PortraitHistograms : BackgroundHistograms;
    Image1->update();
}

void Tfrmbglevels::ApplyLanguage() {
    setWindowTitle(Caption(Texts, "frmLevel_text"));
    rbtnBackground->setText(Caption(Texts, "frmBgLevel_RadioBg_text"));
    rbtnportrait->setText(Caption(Texts, "frmBgLevel_RadioPortrait_text"));
    Label1->setText(Caption(Texts, "frmLevel_inputLevel_text"));
    Label7->setText(Caption(Texts, "frmLevel_LowInput_text"));
    Label8->setText(Caption(Texts, "frmLevel_HighInput_text"));
    Label3->setText(Caption(Texts, "frmLevel_Gamma_text"));
    RzBitBtn1->setText(Caption(Texts, "OK_text"));
    RzBitBtn2->setText(Caption(Texts, "Cancel_text"));
    Button1->setText(Caption(Texts, "Reset_text"));
}

void Tfrmbglevels::showEvent(QShowEvent* Event) {
    ApplyLanguage();
    DrawHistogram();
    // Each showing starts from the background part, reset; the portrait's values are the
    // caller's.
    Background = TLevelsParams{};
    // With the button's signal blocked, PartChosen is called by hand below. That loads the part
    // exactly once, also when the button was already checked and no toggle would come.
    const QSignalBlocker Quiet(rbtnBackground);
    rbtnBackground->setChecked(true);
    PartChosen();
    // Background is the chosen part here, so Portrait stays untouched; Changed is true after every
    // showing.
    ReadControls();
    QDialog::showEvent(Event);
}

} // namespace tessel
