/*
 * Lets the user choose a hue band and a strength, and shows the effect on a small strip of hues.
 * Slider moves go straight into Params through ReadSliders, while Changed is raised at a release,
 * a typed value, a pick or a showing, so an outside preview can follow at its own pace. While
 * picking is on, a press reported by FPick is stored in PickPoint and PickRequested; the colour
 * found there comes back through SetHueFromColor, which moves the hue slider.
 */
#include "adjust/frmDesaturation.h"

#include "adjust/ClickSlider.h"
#include "adjust/SliderEdit.h"
#include "adjust/ViewColorPick.h"
#include "imaging/common.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessel {

namespace {

constexpr int kPickTickMs = 200;

// Slider and edit share one scale here; int(V) drops a fraction, so 12.7 becomes position 12.
TEditMap Identity() {
    return {[](int P) { return double(P); }, [](double V) { return int(V); }, TEditMap::Leaving};
}

} // namespace

TfrmDesaturations::TfrmDesaturations(QWidget* Parent) : TParamsDialog(Parent, "frmDesaturations") {
    setWindowTitle("frmDesaturations");
    trbHue = new TClickSlider("trbHue", 0, 360, TClickForm::B, this);
    edtHue = NewNumberEdit(this, "edtHue", 0, 360);
    trbFuzzyness = new TClickSlider("trbFuzzyness", 1, 150, TClickForm::B, this);
    edtFuzzyness = NewNumberEdit(this, "edtFuzzyness", 2, 150);
    trbDesaturationStrength = new TClickSlider("trbDesaturationStrength", 1, 255, TClickForm::B, this);
    edtDesaturationStrength = NewNumberEdit(this, "edtDesaturationStrength", 1, 255);
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setFixedSize(StripWidth, StripHeight);
    btnColorPick = new QPushButton(this);
    btnColorPick->setObjectName("btnColorPick");
    btnColorPick->setCheckable(true);
    btnColorPick->setIcon(PickerIcon());
    auto* Grid = new QGridLayout;
    AddSliderRow(Grid, "lblHue", trbHue, edtHue)->setText("Hue");
    Grid->addWidget(Image1, Grid->rowCount(), 1);
    // Placing Image1 has added a row, so rowCount() - 1 names the strip's own row and the button
    // lands beside it.
    Grid->addWidget(btnColorPick, Grid->rowCount() - 1, 2);
    AddSliderRow(Grid, "lblFuzzyness", trbFuzzyness, edtFuzzyness)->setText("Fuzzyness");
    AddSliderRow(Grid, "lblStrength", trbDesaturationStrength, edtDesaturationStrength)->setText("Strength");
    auto* Column = new QVBoxLayout(this);
    Column->addLayout(Grid);
    const TDialogButtons Buttons = AddDialogButtons(this, Column, "BitBtn1", "BitBtn2");
    BitBtn1 = Buttons.OK;
    BitBtn2 = Buttons.Cancel;
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        // Committing comes before accept() because Params is read after OK, and a number still
        // being typed has to count.
        CommitTypedValues();
        accept();
    });

    for (auto [Slider, Edit] : {std::pair{trbHue, edtHue}, std::pair{trbFuzzyness, edtFuzzyness},
                                std::pair{trbDesaturationStrength, edtDesaturationStrength}}) {
        AddPair(new TSliderEdit(Slider, Edit, Identity()));
        connect(Slider, &QSlider::valueChanged, this, &TfrmDesaturations::ReadSliders);
        // Grabbing a slider ends picking, so a later press outside the dialog can't overwrite the
        // value being set by hand.
        connect(Slider, &QSlider::sliderPressed, this, [this] { SetPicking(false); });
        connect(Slider, &QSlider::sliderReleased, this, [this] {
            Changed = 1;
            RefreshStrip();
        });
        // A typed value raises Changed; the strip follows at the next release or pick.
        connect(Edit, &QDoubleSpinBox::editingFinished, this, [this] { Changed = 1; });
    }
    // These calls come after the connections, so valueChanged runs ReadSliders and Params matches
    // the sliders from the start.
    trbHue->setValue(180);
    trbFuzzyness->setValue(60);
    trbDesaturationStrength->setValue(240);

    // Full saturation at half lightness gives pure hues: x = 0 is red, x = 83 (83 / 249 = 1/3)
    // green, x = 166 blue. The last column stops just short of 1, so red isn't repeated.
    for (int x = 0; x < StripWidth; ++x) {
        uint8_t R, G, B;
        HSLToByteRGB(double(x) / StripWidth, 1, 0.5, R, G, B);
        HueStripSource.R.SetPixel(x, 0, R);
        HueStripSource.G.SetPixel(x, 0, G);
        HueStripSource.B.SetPixel(x, 0, B);
    }
    FPick = new TViewColorPick(this);
    connect(FPick, &TViewColorPick::Clicked, this, [this](QPoint Global) {
        PickPoint = Global;
        PickRequested = 1;
    });
    tmrColorpicker.setInterval(kPickTickMs);
    // A second click would uncheck the button by itself; SetPicking(true) checks it again, so
    // clicking doesn't end picking.
    connect(btnColorPick, &QPushButton::clicked, this, [this] { SetPicking(true); });
}

// Turns slider positions into fractions of the hue circle. The opening values 180, 60 and 240 give
// Hue 0.5, HueWidth 0.1667, FuzzyWidth 60 / 720 + 0.0833 = 0.1666 and Strength -0.941; the minus
// sign makes the strength a reduction.
void TfrmDesaturations::ReadSliders() {
    Params.Hue = trbHue->value() / 360.0;
    Params.HueWidth = trbFuzzyness->value() / 360.0;
    Params.FuzzyWidth = trbFuzzyness->value() / 720.0 + 0.0833;
    Params.Strength = -trbDesaturationStrength->value() / 255.0;
}

void TfrmDesaturations::SetHueFromColor(TPackedColor Color) {
    // Cleared first, so one press is answered once.
    PickRequested = 0;
    double H, S, L;
    ByteRGBToHSL(uint8_t(Color & 0xFF), uint8_t((Color >> 8) & 0xFF), uint8_t((Color >> 16) & 0xFF), H, S, L);
    // Pure green has H = 1/3 and gives position 120. A changed position runs ReadSliders at once,
    // so Params is current before the strip is redrawn below.
    trbHue->setValue(int(std::nearbyint(H * 360)));
    Changed = 1;
    RefreshStrip();
}

// Keeps the button, the pick helper and the timer in the same state. setChecked doesn't emit
// clicked, so the button's handler isn't entered again.
void TfrmDesaturations::SetPicking(bool On) {
    btnColorPick->setChecked(On);
    FPick->SetPicking(On);
    if (On)
        tmrColorpicker.start();
    else
        tmrColorpicker.stop();
    // Cleared in both directions, so a press left over from before the switch isn't answered.
    PickRequested = 0;
}

void TfrmDesaturations::RefreshStrip() {
    // The desaturation works in place, so the view starts from the untouched hues again; otherwise
    // repeated refreshes would add up.
    HueStripView.R = HueStripSource.R;
    HueStripView.G = HueStripSource.G;
    HueStripView.B = HueStripSource.B;
    const THueRangeParams P = Params.Clamped();
    HueStripView.DesaturateHueRange(false, P.Hue, P.HueWidth, P.FuzzyWidth, P.Strength, P.CheckRange);
    QImage Strip(StripWidth, StripHeight, QImage::Format_RGB32);
    for (int x = 0; x < StripWidth; ++x) {
        const QRgb C =
            qRgb(HueStripView.R.GetPixel(x, 0), HueStripView.G.GetPixel(x, 0), HueStripView.B.GetPixel(x, 0));
        // The layers are one pixel high; the same colour fills the whole column.
        for (int y = 0; y < StripHeight; ++y)
            Strip.setPixel(x, y, C);
    }
    Image1->setPixmap(QPixmap::fromImage(Strip));
}

void TfrmDesaturations::ApplyLanguage(const TTextLookup& Text) {
    BitBtn1->setText(Caption(Text, "OK_text"));
    BitBtn2->setText(Caption(Text, "Cancel_text"));
}

void TfrmDesaturations::showEvent(QShowEvent* Event) {
    ApplyLanguage(Texts);
    // Raised even though nothing was touched, so the preview is drawn for the opening values too.
    Changed = 1;
    ReadSliders();
    RefreshStrip();
    QDialog::showEvent(Event);
}

void TfrmDesaturations::hideEvent(QHideEvent* Event) {
    // Stops the timer and drops a pending press, so a hidden dialog doesn't go on picking.
    SetPicking(false);
    QDialog::hideEvent(Event);
}

} // namespace tessel
