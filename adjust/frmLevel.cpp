/*
 * Edits one master set of input and output levels with gamma, and separate black and white points
 * for red, green and blue. The level and gamma pairs end in CommitLevels, which copies the
 * controls into Params and raises Changed. Channel points come from automatic levels, a colour
 * dialog or a pick, and each time the shown Histograms are rebuilt from SavedHistograms, the copy
 * taken at showing. A pick is spread over time: PickClicked notes the request, and the timer
 * applies the colour once PickedColorReady is set.
 */
#include "adjust/frmLevel.h"

#include "adjust/ClickSlider.h"
#include "adjust/LevelsControls.h"
#include "adjust/ViewColorPick.h"
#include "engine/levels_maps.h"
#include "engine/slider_maps.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessel {

namespace {

constexpr int kPickTickMs = 100;
constexpr QSize kHistogramSize(256, 103);

} // namespace

TfrmLevels::TfrmLevels(QWidget* Parent) : TParamsDialog(Parent, "frmLevels") {
    const TSliderRange Byte{0, 255};
    // Input levels with the histogram.
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    edtInputLow = NewNumberEdit(Panel1, "edtInputLow", 0, 255);
    edtInputHigh = NewNumberEdit(Panel1, "edtInputHigh", 0, 255);
    edtGamma = NewShortNumberEdit(Panel1, "edtGamma", TLevelsParams::MinGamma, TLevelsParams::MaxGamma);
    Image1 = new THistogramView("Image1", Histograms, kHistogramSize, Panel1);
    trbInputLow = new TClickSlider("trbInputLow", Byte.Min, Byte.Max, TClickForm::B, Panel1);
    trbInputHigh = new TClickSlider("trbInputHigh", Byte.Min, Byte.Max, TClickForm::B, Panel1);
    trbGamma = new TClickSlider("trbGamma", 0, GammaSliderMax, TClickForm::B, Panel1);
    Label1 = NewLabel(Panel1, "Label1");
    auto* Top = new QGridLayout(Panel1);
    auto* Edits = new QHBoxLayout;
    Edits->addWidget(Label1);
    for (QDoubleSpinBox* Edit : {edtInputLow, edtGamma, edtInputHigh})
        Edits->addWidget(Edit);
    Top->addLayout(Edits, 0, 0, 1, 2);
    Top->addWidget(Image1, 1, 1, Qt::AlignHCenter);
    Label7 = NewLabel(Panel1, "Label7");
    Label8 = NewLabel(Panel1, "Label8");
    Label3 = NewLabel(Panel1, "Label3");
    Top->addWidget(Label7, 2, 0);
    Top->addWidget(trbInputLow, 2, 1);
    Top->addWidget(Label8, 3, 0);
    Top->addWidget(trbInputHigh, 3, 1);
    Top->addWidget(Label3, 4, 0);
    Top->addWidget(trbGamma, 4, 1);

    // Output levels, the black and white points and automatic levels.
    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    edtOutputLow = NewNumberEdit(Panel2, "edtOutputLow", 0, 255);
    edtOutputHigh = NewNumberEdit(Panel2, "edtOutputHigh", 0, 255);
    trbOutputLow = new TClickSlider("trbOutputLow", Byte.Min, Byte.Max, TClickForm::B, Panel2);
    trbOutputHigh = new TClickSlider("trbOutputHigh", Byte.Min, Byte.Max, TClickForm::B, Panel2);
    Label2 = NewLabel(Panel2, "Label2");
    Label6 = NewLabel(Panel2, "Label6");
    Label9 = NewLabel(Panel2, "Label9");
    Label4 = NewLabel(Panel2, "Label4");
    Label5 = NewLabel(Panel2, "Label5");
    Shape1 = NewButton(Panel2, "Shape1");
    Shape2 = NewButton(Panel2, "Shape2");
    for (QPushButton* Swatch : {Shape1, Shape2})
        Swatch->setFixedSize(22, 22);
    btnPickBlack = NewButton(Panel2, "btnPickBlack");
    btnPickWhite = NewButton(Panel2, "btnPickWhite");
    for (QPushButton* Pick : {btnPickBlack, btnPickWhite}) {
        Pick->setCheckable(true);
        Pick->setIcon(PickerIcon());
        Pick->setFixedSize(26, 26);
    }
    btnAutolevel = NewButton(Panel2, "btnAutolevel");
    auto* Bottom = new QGridLayout(Panel2);
    auto* OutEdits = new QHBoxLayout;
    OutEdits->addWidget(Label2);
    OutEdits->addWidget(edtOutputLow);
    OutEdits->addWidget(edtOutputHigh);
    Bottom->addLayout(OutEdits, 0, 0, 1, 2);
    Bottom->addWidget(Label6, 1, 0);
    Bottom->addWidget(trbOutputLow, 1, 1);
    Bottom->addWidget(Label9, 2, 0);
    Bottom->addWidget(trbOutputHigh, 2, 1);
    auto* Points = new QHBoxLayout;
    for (QWidget* W :
         std::initializer_list<QWidget*>{Label4, Shape1, btnPickBlack, Label5, Shape2, btnPickWhite})
        Points->addWidget(W);
    Points->addStretch();
    Points->addWidget(btnAutolevel);
    Bottom->addLayout(Points, 3, 0, 1, 2);

    Panel3 = new QWidget(this);
    Panel3->setObjectName("Panel3");
    auto* ButtonsColumn = new QVBoxLayout(Panel3);
    ButtonsColumn->setContentsMargins(0, 0, 0, 0);
    Button1 = NewButton(Panel3, "Button1");
    const TDialogButtons Buttons = AddDialogButtons(this, ButtonsColumn, "RzBitBtn1", "RzBitBtn2", Button1);
    RzBitBtn1 = Buttons.OK;
    RzBitBtn2 = Buttons.Cancel;
    auto* Column = new QVBoxLayout(this);
    Column->addWidget(Panel1);
    Column->addWidget(Panel2);
    Column->addWidget(Panel3);
    // Ties the dialog to its layout's size, so it shrinks when ApplyLanguage hides Panel2.
    Column->setSizeConstraint(QLayout::SetFixedSize);

    FInput = new TLevelPointPair(trbInputLow, edtInputLow, trbInputHigh, edtInputHigh, Params.Master.InLow,
                                 Params.Master.InHigh);
    FOutput = new TLevelPointPair(trbOutputLow, edtOutputLow, trbOutputHigh, edtOutputHigh,
                                  Params.Master.OutLow, Params.Master.OutHigh);
    FGamma = new TGammaPair(trbGamma, edtGamma);
    connect(FInput, &TLevelPointPair::Settled, this, &TfrmLevels::CommitLevels);
    connect(FOutput, &TLevelPointPair::Settled, this, &TfrmLevels::CommitLevels);
    connect(FGamma, &TGammaPair::Settled, this, &TfrmLevels::CommitLevels);
    // Working any slider ends picking.
    for (QSlider* Slider : {trbInputLow, trbInputHigh, trbGamma, trbOutputLow, trbOutputHigh})
        connect(Slider, &QSlider::sliderPressed, this, [this] { EnterPickMode(false); });

    FPick = new TViewColorPick(this);
    connect(FPick, &TViewColorPick::Clicked, this, &TfrmLevels::PickClicked);
    tmrColorPicking.setInterval(kPickTickMs);
    connect(&tmrColorPicking, &QTimer::timeout, this, &TfrmLevels::tmrColorPickingTimer);
    // At most one pick button is down; pressing the one that is down releases it.
    auto* PickGroup = new QButtonGroup(this);
    // An exclusive group would not let a click release the button that is down, so the handler
    // below does the excluding itself.
    PickGroup->setExclusive(false);
    for (QPushButton* Pick : {btnPickBlack, btnPickWhite}) {
        PickGroup->addButton(Pick);
        // EnterPickMode(false) releases both buttons, while EnterPickMode(true) keeps them and
        // drops any request still waiting, so a click made for black cannot be applied as white
        // after a switch. setChecked() does not emit clicked, so this handler does not trigger
        // itself.
        connect(Pick, &QPushButton::clicked, this, [this, Pick](bool Down) {
            QPushButton* Other = Pick == btnPickBlack ? btnPickWhite : btnPickBlack;
            Other->setChecked(false);
            EnterPickMode(Down);
            Pick->setChecked(Down);
        });
    }
    connect(Shape1, &QPushButton::clicked, this, [this] { SwatchClicked(true); });
    connect(Shape2, &QPushButton::clicked, this, [this] { SwatchClicked(false); });
    connect(btnAutolevel, &QPushButton::clicked, this, [this] {
        EnterPickMode(false);
        AutoLevels();
        DrawHistograms();
        CommitLevels();
    });
    connect(Button1, &QPushButton::clicked, this, [this] {
        EnterPickMode(false);
        ResetLevels();
        CommitLevels();
    });
    connect(RzBitBtn1, &QPushButton::clicked, this, &TfrmLevels::RzBitBtn1Click);
    // Has to come after everything is built: it uses the three pairs, both swatches and the
    // histogram view.
    ResetLevels();
}

// Puts the controls, channel points and swatch colours at neutral and brings back the histograms
// saved at showing. The reset button calls CommitLevels next, to take the master levels and gamma
// into Params.
void TfrmLevels::ResetLevels() {
    FInput->Set(0, 255);
    FOutput->Set(0, 255);
    FGamma->Reset();
    Histograms = SavedHistograms;
    Params.Red = Params.Green = Params.Blue = TLevelsParams::TPoints{};
    BlackColor = 0x000000;
    WhiteColor = 0xFFFFFF;
    PaintSwatches();
    DrawHistograms();
}

// Only the master points and gamma are taken here; the channel points are written to Params by the
// methods that choose them. The sliders run 0..255, so the casts lose nothing.
void TfrmLevels::CommitLevels() {
    Changed = true;
    Params.Master = {uint8_t(trbInputLow->value()), uint8_t(trbInputHigh->value()),
                     uint8_t(trbOutputLow->value()), uint8_t(trbOutputHigh->value())};
    Params.Gamma = FGamma->Exponent();
}

void TfrmLevels::AutoLevels() {
    Histograms = SavedHistograms;
    // Works from the saved histograms and not the shown ones, so a second press starts from the
    // same data as the first.
    const auto Points = ComputeAutoLevels(SavedHistograms[0], SavedHistograms[1], SavedHistograms[2]);
    Params.Red = Points[0];
    Params.Green = Points[1];
    Params.Blue = Points[2];
    RemapFromChannels();
}

// Starts from SavedHistograms each time, so repeated changes do not pile up on an already remapped
// histogram. Only the input points are used, and only the display changes.
void TfrmLevels::RemapFromChannels() {
    const TLevelsParams::TPoints* Channels[3] = {&Params.Red, &Params.Green, &Params.Blue};
    for (size_t c = 0; c < 3; ++c)
        Histograms[c] = RemapHistogram(SavedHistograms[c], Channels[c]->InLow, Channels[c]->InHigh);
}

// Red is the lowest byte, so 0x0A141E gives red 30, green 20 and blue 10. Only InLow is written,
// so white points chosen earlier stay.
void TfrmLevels::SetBlackFromColor() {
    Params.Red.InLow = uint8_t(BlackColor & 0xFF);
    Params.Green.InLow = uint8_t((BlackColor >> 8) & 0xFF);
    Params.Blue.InLow = uint8_t((BlackColor >> 16) & 0xFF);
    RemapFromChannels();
    DrawHistograms();
    CommitLevels();
}

// The counterpart for InHigh: 0xF0E6DC gives red 220, green 230 and blue 240, and the black points
// stay.
void TfrmLevels::SetWhiteFromColor() {
    Params.Red.InHigh = uint8_t(WhiteColor & 0xFF);
    Params.Green.InHigh = uint8_t((WhiteColor >> 8) & 0xFF);
    Params.Blue.InHigh = uint8_t((WhiteColor >> 16) & 0xFF);
    RemapFromChannels();
    DrawHistograms();
    CommitLevels();
}

void TfrmLevels::EnterPickMode(bool On) {
    FPick->SetPicking(On);
    if (On)
        tmrColorPicking.start();
    else {
        tmrColorPicking.stop();
        btnPickBlack->setChecked(false);
        btnPickWhite->setChecked(false);
    }
    // Cleared on entry as well as on exit, so nothing left from an earlier pick is applied in a
    // new one.
    PickBlackRequested = PickWhiteRequested = PickedColorReady = false;
}

// Only records the click, because the colour is applied later by the timer. The button that is
// down decides which point it is for; with neither down no request is made.
void TfrmLevels::PickClicked(QPoint Global) {
    PickPoint = Global;
    if (btnPickBlack->isChecked()) PickBlackRequested = true;
    if (btnPickWhite->isChecked()) PickWhiteRequested = true;
}

// Clears the ready flag before acting, so one colour is applied once. BlackColor or WhiteColor
// must already hold the picked colour by then, since the tick only paints and applies it. Pick
// mode stays on, so further clicks are accepted.
void TfrmLevels::tmrColorPickingTimer() {
    if (!PickedColorReady) return;
    PickedColorReady = false;
    if (PickBlackRequested) {
        PickBlackRequested = false;
        PaintSwatches();
        SetBlackFromColor();
    } else if (PickWhiteRequested) {
        PickWhiteRequested = false;
        PaintSwatches();
        SetWhiteFromColor();
    }
}

void TfrmLevels::PaintSwatches() {
    PaintSwatch(Shape1, BlackColor);
    PaintSwatch(Shape2, WhiteColor);
}

void TfrmLevels::SwatchClicked(bool Black) {
    TPackedColor& Color = Black ? BlackColor : WhiteColor;
    const QColor Chosen = QColorDialog::getColor(ColorOf(Color), this);
    // Cancelling the colour dialog gives an invalid colour, and the points stay as they were.
    if (!Chosen.isValid()) return;
    Color = PackColor(Chosen);
    PaintSwatches();
    if (Black)
        SetBlackFromColor();
    else
        SetWhiteFromColor();
}

// update() only queues a repaint, so several calls in one handler lead to a single painting of the
// final state.
void TfrmLevels::DrawHistograms() {
    Image1->update();
}

void TfrmLevels::ApplyLanguage(bool CompactLayout) {
    // The compact form hides the output levels, the black and white points and automatic levels,
    // leaving input levels and gamma.
    Panel2->setVisible(!CompactLayout);
    const TTextLookup& Text = Texts;
    setWindowTitle(Caption(Text, "frmLevel_text"));
    Label1->setText(Caption(Text, "frmLevel_inputLevel_text"));
    Label7->setText(Caption(Text, "frmLevel_LowInput_text"));
    Label8->setText(Caption(Text, "frmLevel_HighInput_text"));
    Label3->setText(Caption(Text, "frmLevel_Gamma_text"));
    Label2->setText(Caption(Text, "frmLevel_OutpotLevel_text"));
    Label6->setText(Caption(Text, "frmLevel_LowOutput_text"));
    Label9->setText(Caption(Text, "frmLevel_HighOutput_text"));
    Label4->setText(Caption(Text, "frmLevel_PickBlack_text"));
    btnPickBlack->setToolTip(Label4->text());
    Label5->setText(Caption(Text, "frmLevel_PickWhite_text"));
    btnPickWhite->setToolTip(Label5->text());
    btnAutolevel->setText(Caption(Text, "frmLevel_AutoLevels_text"));
    RzBitBtn1->setText(Caption(Text, "OK_text"));
    RzBitBtn2->setText(Caption(Text, "Cancel_text"));
    Button1->setText(Caption(Text, "Reset_text"));
}

void TfrmLevels::showEvent(QShowEvent* Event) {
    ApplyLanguage(Compact);
    // Compact holds for one showing and must be set again before the next compact one.
    Compact = false;
    // Histograms must be filled afresh before each showing: an earlier one may have left them
    // remapped, and this would save that as the original.
    SavedHistograms = Histograms;
    FInput->Set(0, 255);
    FOutput->Set(0, 255);
    FGamma->Reset();
    Params.Red = Params.Green = Params.Blue = TLevelsParams::TPoints{};
    BlackColor = 0x000000;
    WhiteColor = 0xFFFFFF;
    PaintSwatches();
    DrawHistograms();
    EnterPickMode(false);
    QDialog::showEvent(Event);
}

// Covers Cancel and closing as well, so the timer and the picker do not run on behind a hidden
// dialog.
void TfrmLevels::hideEvent(QHideEvent* Event) {
    EnterPickMode(false);
    QDialog::hideEvent(Event);
}

// Ends picking first, so that no late colour can alter the result, then commits typed values
// before CommitLevels reads the sliders.
void TfrmLevels::RzBitBtn1Click() {
    EnterPickMode(false);
    FInput->CommitTyped();
    FOutput->CommitTyped();
    FGamma->CommitTyped();
    CommitLevels();
    accept();
}

} // namespace tessel
