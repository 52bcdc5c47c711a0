/*
 * Edits a hue and a saturation shift for each of five paint regions through one shared pair of
 * sliders. Choosing a radio button loads that region's values from Adjustments into the sliders
 * and brings up its hue strip; releasing a slider writes both values back for the checked region
 * and sets Changed. Adjustments is thus updated during editing, before OK or Cancel is pressed.
 * The order of Radios() links the buttons to TPaintRegion.
 */
#include "adjust/frmAdjustPaintColor.h"

#include "imaging/common.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>

namespace tessel {

namespace {

// The width is odd, so there is an exact middle column, 88, where the strip shows the unshifted
// base hue.
constexpr int kStripWidth = 177;
constexpr int kStripHeight = 9;

// The hues a region's hue slider reaches, left to right, around the region's base colour.
QLabel* HueStrip(QWidget* Parent, const char* Name, uint8_t R, uint8_t G, uint8_t B, int Range) {
    double H, S, L;
    ByteRGBToHSL(R, G, B, H, S, L);
    QImage Strip(kStripWidth, kStripHeight, QImage::Format_RGB32);
    for (int X = 0; X < kStripWidth; ++X) {
        // Hue is a fraction of a turn and Range is in degrees. The bracket runs from -1 at column
        // 0 to 1 at column 176, so a Range of 180 covers half a turn to each side, and a Range of
        // 5 about 0.014.
        double Hue = H + Range * (2.0 * X / (kStripWidth - 1) - 1) / 360.0;
        // Wraps the hue into 0 to 1: -0.1 becomes 0.9 and 1.2 becomes 0.2.
        Hue -= std::floor(Hue);
        uint8_t NR, NG, NB;
        // A pale, very dark or very light base colour would make the hues hard to tell apart, so
        // saturation is at least 0.5 and lightness stays within 0.3 to 0.7.
        HSLToByteRGB(Hue, std::max(S, 0.5), std::clamp(L, 0.3, 0.7), NR, NG, NB);
        for (int Y = 0; Y < kStripHeight; ++Y)
            Strip.setPixel(X, Y, qRgb(NR, NG, NB));
    }
    auto* Label = new QLabel(Parent);
    Label->setObjectName(Name);
    Label->setPixmap(QPixmap::fromImage(Strip));
    Label->setFixedSize(kStripWidth, kStripHeight);
    return Label;
}

// Hue and saturation share this symmetric range; the conversion to a region's own values is left
// to the slider functions used in ShowRegion and ReadControls.
QSlider* ShiftSlider(QWidget* Parent, const char* Name) {
    auto* Slider = new QSlider(Qt::Horizontal, Parent);
    Slider->setObjectName(Name);
    Slider->setRange(-255, 255);
    Slider->setMinimumWidth(kStripWidth);
    return Slider;
}

} // namespace

TfrmAdjustPaintColors::TfrmAdjustPaintColors(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmAdjustPaintColors");
    setModal(true);
    grpHueSatAdjust = new QGroupBox("Color adjust", this);
    grpHueSatAdjust->setObjectName("grpHueSatAdjust");
    auto Radio = [this](const char* Name, const char* Caption) {
        auto* R = new QRadioButton(Caption, grpHueSatAdjust);
        R->setObjectName(Name);
        // The clicked signal comes from the user only. The setChecked call below therefore does
        // not run ShowRegion, which needs sliders and strips that are not created yet.
        connect(R, &QRadioButton::clicked, this, &TfrmAdjustPaintColors::ShowRegion);
        return R;
    };
    RbtnSkin = Radio("RbtnSkin", "Skin");
    RBtnLip = Radio("RBtnLip", "Lip");
    RBtnHair = Radio("RBtnHair", "Hair");
    RBtnShirt = Radio("RBtnShirt", "Cloth");
    rbtnBg = Radio("rbtnBg", "Background");
    RbtnSkin->setChecked(true);
    Label3 = new QLabel("Hue", grpHueSatAdjust);
    Label3->setObjectName("Label3");
    Label4 = new QLabel("Saturation", grpHueSatAdjust);
    Label4->setObjectName("Label4");
    trbHue = ShiftSlider(grpHueSatAdjust, "trbHue");
    trbSat = ShiftSlider(grpHueSatAdjust, "trbSat");
    // The presets are taken by position, so reordering ColorBrushPresets would change the strips'
    // base colours. The lip strip has its own fixed colour instead.
    const TColorBrushPreset& Skin = ColorBrushPresets[0];
    const TColorBrushPreset& Shirt = ColorBrushPresets[4];
    const TColorBrushPreset& Bg = ColorBrushPresets[5];
    ImgSkinHue = HueStrip(grpHueSatAdjust, "ImgSkinHue", Skin.R, Skin.G, Skin.B, 5);
    ImgHairHue = HueStrip(grpHueSatAdjust, "ImgHairHue", Shirt.R, Shirt.G, Shirt.B, 180);
    imgLipHue = HueStrip(grpHueSatAdjust, "imgLipHue", 237, 35, 28, 85);
    imgBgHue = HueStrip(grpHueSatAdjust, "imgBgHue", Bg.R, Bg.G, Bg.B, 180);
    // The four strips share one place under the hue slider.
    FStrips = new QStackedLayout;
    for (QLabel* Strip : {ImgSkinHue, ImgHairHue, imgLipHue, imgBgHue})
        FStrips->addWidget(Strip);

    auto* Grid = new QGridLayout(grpHueSatAdjust);
    int Row = 0;
    for (QRadioButton* R : Radios())
        Grid->addWidget(R, Row++, 0);
    Grid->addWidget(Label3, 0, 1);
    Grid->addWidget(trbHue, 1, 1);
    Grid->addLayout(FStrips, 2, 1);
    Grid->addWidget(Label4, 3, 1);
    Grid->addWidget(trbSat, 4, 1);

    auto* Buttons = new QDialogButtonBox(this);
    RzBitBtn1 = Buttons->addButton(QDialogButtonBox::Ok);
    RzBitBtn1->setObjectName("RzBitBtn1");
    RzBitBtn2 = Buttons->addButton(QDialogButtonBox::Cancel);
    RzBitBtn2->setObjectName("RzBitBtn2");
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* Column = new QVBoxLayout(this);
    Column->addWidget(grpHueSatAdjust);
    Column->addWidget(Buttons);

    // Only a release by the user stores values. The setValue calls in ShowRegion do not emit this
    // signal, so switching regions neither rewrites Adjustments nor sets Changed.
    connect(trbHue, &QSlider::sliderReleased, this, &TfrmAdjustPaintColors::ReadControls);
    connect(trbSat, &QSlider::sliderReleased, this, &TfrmAdjustPaintColors::ReadControls);
}

void TfrmAdjustPaintColors::ApplyLanguage(const TTextLookup& Lookup) {
    auto T = [&](std::string_view Key) { return QString::fromStdString(Lookup(Key)); };
    setWindowTitle(T("frmColorPaint_AdjustColor_text"));
    grpHueSatAdjust->setTitle(T("frmColorPaint_Coloradjust_text"));
    RbtnSkin->setText(T("frmColorPaint_skin_text"));
    RBtnLip->setText(T("frmColorPaint_lip_text"));
    RBtnHair->setText(T("frmColorPaint_hair_text"));
    RBtnShirt->setText(T("frmColorPaint_cloth_text"));
    rbtnBg->setText(T("frmColorPaint_background_text"));
    Label3->setText(T("frmColorPaint_Hue_text"));
    Label4->setText(T("frmColorPaint_Sat_text"));
    RzBitBtn1->setText(T("OK_text"));
    RzBitBtn2->setText(T("Cancel_text"));
}

TPaintRegion TfrmAdjustPaintColors::CheckedRegion() const {
    const auto All = Radios();
    // The button's index is cast straight to the region, so Radios() must list the buttons in the
    // order of TPaintRegion. Skin is the answer if none is checked.
    for (size_t I = 0; I < All.size(); ++I)
        if (All[I]->isChecked()) return TPaintRegion(I);
    return TPaintRegion::Skin;
}

void TfrmAdjustPaintColors::showEvent(QShowEvent* Event) {
    // With no lookup set, the captions given in the constructor stay.
    if (Text) ApplyLanguage(Text);
    JustShown = 1;
    // Cleared at each showing, so that Changed tells of edits made since then.
    Changed = 0;
    ShowRegion();
    QDialog::showEvent(Event);
}

void TfrmAdjustPaintColors::ShowRegion() {
    const TPaintRegion Region = CheckedRegion();
    trbHue->setValue(SliderFromHue(Region, RegionHue(Adjustments, Region)));
    trbSat->setValue(SliderFromSat(Region, RegionSat(Adjustments, Region)));
    // Hair and cloth are the two regions left for the last branch and share one strip, drawn from
    // the cloth preset over the full circle.
    QLabel* Strip = Region == TPaintRegion::Skin         ? ImgSkinHue
                    : Region == TPaintRegion::Lip        ? imgLipHue
                    : Region == TPaintRegion::Background ? imgBgHue
                                                         : ImgHairHue;
    FStrips->setCurrentWidget(Strip);
}

void TfrmAdjustPaintColors::ReadControls() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TPaintRegion Region = CheckedRegion();
    // RegionHue and RegionSat give access to the stored values themselves, so these assignments
    // change Adjustments. Both sliders are read whichever was released, so the untouched value is
    // also computed again from its slider position.
    RegionHue(Adjustments, Region) = HueFromSlider(Region, trbHue->value());
    RegionSat(Adjustments, Region) = SatFromSlider(Region, trbSat->value());
    Changed = 1;
    QApplication::restoreOverrideCursor();
}

} // namespace tessel
