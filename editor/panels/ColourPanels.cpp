/*
 * Builds three side panels: a list of colour commands, the levels controls and the colour balance
 * controls. In the last two the widgets hold part of the settings and member arrays the rest, and
 * Params() joins both into one clamped parameter set. Handlers of user actions change that state
 * and then emit PreviewWanted, whereas most methods meant to be called from code leave the signal
 * to their caller. Sliders and edits mirror each other through Qt signals, so the order of
 * assignments and the choice of signal decide which of the two ends up holding the value.
 */
#include "editor/panels/ColourPanels.h"

#include "adjust/AdditionalUI.h"
#include "adjust/HistogramView.h"
#include "editor/LanguageTexts.h"
#include "engine/levels_maps.h"
#include "engine/slider_maps.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tessel {

namespace {

constexpr QSize kHistogramSize(171, 103);

// Skin colours offered as targets, light to dark.
constexpr std::array<QRgb, 9> kSkinTargets{0xF6D7C3, 0xF1C8AE, 0xEBBB9C, 0xE3AD8C, 0xD99C7A,
                                           0xC98B69, 0xB77A5B, 0x9E654A, 0x85533C};

QString Text(std::string_view Key, std::string_view Fallback = {}) {
    return QString::fromStdString(LanguageText(Key, Fallback));
}

// Without Into the button goes into the panel's own layout, which must exist by then.
QPushButton* AddButton(QWidget* Panel, const char* Name, QLayout* Into = nullptr) {
    auto* Button = new QPushButton(Panel);
    Button->setObjectName(Name);
    (Into ? Into : Panel->layout())->addWidget(Button);
    return Button;
}

void Swatch(QWidget* Control, const QColor& Colour) {
    Control->setStyleSheet(QString("background-color: %1; border: 1px solid gray;").arg(Colour.name()));
}

int Round(double V) {
    return int(std::nearbyint(V));
}

// A colour swatch and the button of the tool that picks it from the photo.
TSwatch* AddPickRow(QWidget* Panel, QHBoxLayout* Row, const char* SwatchName, QToolButton*& Button,
                    const char* ButtonName, const QColor& Colour) {
    auto* Shape = new TSwatch(Panel);
    Shape->setObjectName(SwatchName);
    Shape->setFixedSize(24, 24);
    Swatch(Shape, Colour);
    Button = new QToolButton(Panel);
    Button->setObjectName(ButtonName);
    Button->setCheckable(true);
    Button->setAutoRaise(true);
    Button->setIconSize(QSize(20, 20));
    Row->addWidget(Shape);
    Row->addWidget(Button);
    return Shape;
}

// Asks for a colour starting from Current; Take gets it unless the dialog is cancelled.
void ChooseColour(QWidget* Parent, const QColor& Current, const std::function<void(const QColor&)>& Take) {
    const QColor Chosen = QColorDialog::getColor(Current, Parent);
    if (Chosen.isValid()) Take(Chosen);
}

} // namespace

// The label's own handling runs first. The button is not checked, so a press of any mouse button
// counts.
void TSwatch::mousePressEvent(QMouseEvent* Event) {
    QLabel::mousePressEvent(Event);
    emit Pressed();
}

// ---- the command list ----

TColourListPanel::TColourListPanel(QWidget* Page) : TSidePanel("PanelColorLevels", Page) {
    // Each pair carries the address of a member pointer, so the loop fills the member itself as
    // well as naming the button after it.
    for (auto [Button, Name] :
         {std::pair{&btnLevels, "btnLevels"}, std::pair{&btnAdjustColor, "btnAdjustColor"},
          std::pair{&btnAutoLevel2, "btnAutoLevel2"}, std::pair{&btnAutoColor, "btnAutoColor"},
          std::pair{&btnAutoBright, "btnAutoBright"}}) {
        *Button = AddButton(this, Name);
        (*Button)->setMinimumHeight(30);
    }
}

void TColourListPanel::ApplyLanguage() {
    btnLevels->setText(Text("btnLevels_text"));
    btnAdjustColor->setText(Text("btnAdjustColor_text"));
    btnAutoLevel2->setText(Text("act_AutoLevel"));
    btnAutoColor->setText(Text("act_AutoColor"));
    btnAutoBright->setText(Text("act_Autobalance"));
}

// ---- levels ----

TLevelsPanel::TLevelsPanel(QWidget* Page) : TSidePanel("PanelLevels", Page) {
    imgLevel = new QLabel(this);
    imgLevel->setObjectName("imgLevel");
    imgLevel->setFixedSize(kHistogramSize);
    layout()->addWidget(imgLevel);
    auto* Picks = new QHBoxLayout;
    Shape4 = AddPickRow(this, Picks, "Shape4", btnPickBlack, "btnPickBlack", FPickedBlack);
    Shape5 = AddPickRow(this, Picks, "Shape5", btnPickWhite, "btnPickWhite", FPickedWhite);
    // The pick methods emit PreviewWanted themselves, so these handlers add no signal of their
    // own. A cancelled dialog changes nothing.
    connect(Shape4, &TSwatch::Pressed, this, [this] {
        ChooseColour(this, FPickedBlack, [this](const QColor& Colour) { SetBlackPointFromPick(Colour); });
    });
    connect(Shape5, &TSwatch::Pressed, this, [this] {
        ChooseColour(this, FPickedWhite, [this](const QColor& Colour) { SetWhitePointFromPick(Colour); });
    });
    Picks->addStretch();
    // The cast is unchecked: it relies on the side panel having a QVBoxLayout as its layout.
    static_cast<QVBoxLayout*>(layout())->addLayout(Picks);
    auto* Form = new QFormLayout;
    static_cast<QVBoxLayout*>(layout())->addLayout(Form);
    trbInputLow = NewSlider(this, "trbInputLow", 0, 255, 0);
    edtInputLow = NewSpinEdit(this, "edtInputLow", 0, 255, 0);
    trbInputHigh = NewSlider(this, "trbInputHigh", 0, 255, 255);
    edtInputHigh = NewSpinEdit(this, "edtInputHigh", 0, 255, 255);
    trbGamma = NewSlider(this, "trbGamma", 0, GammaSliderMax, GammaSliderMax / 2);
    edtGamma = new QDoubleSpinBox(this);
    edtGamma->setObjectName("edtGamma");
    edtGamma->setRange(TLevelsParams::MinGamma, TLevelsParams::MaxGamma);
    edtGamma->setDecimals(2);
    edtGamma->setSingleStep(0.05);
    edtGamma->setValue(1.0);
    lbInput = AddSliderRow(this, Form, "lbInput", trbInputLow, edtInputLow);
    AddSliderRow(this, Form, nullptr, trbInputHigh, edtInputHigh);
    lbGamma = AddSliderRow(this, Form, "lbGamma", trbGamma, edtGamma);
    auto* Row = new QHBoxLayout;
    btnAutolevel = AddButton(this, "btnAutolevel", Row);
    btnResetLevels = AddButton(this, "btnResetLevels", Row);
    static_cast<QVBoxLayout*>(layout())->addLayout(Row);
    AddOkCancel(this, btnOKLevels, "btnOKLevels", btnCancelLevels, "btnCancelLevels");

    // A black point comes no closer than the gap to the white point, and the reverse.
    connect(trbInputLow, &QSlider::valueChanged, this, [this](int V) {
        // A refused value is corrected by setting the slider again. That nested call sends
        // valueChanged with the corrected value, which fills the edit, and the return ends the
        // outer call before the refused value can reach it.
        if (!BlackPointAllowed(V, trbInputHigh->value()))
            return trbInputLow->setValue(trbInputHigh->value() - LevelPointGap);
        edtInputLow->setValue(V);
    });
    connect(trbInputHigh, &QSlider::valueChanged, this, [this](int V) {
        if (!WhitePointAllowed(V, trbInputLow->value()))
            return trbInputHigh->setValue(trbInputLow->value() + LevelPointGap);
        edtInputHigh->setValue(V);
    });
    connect(trbGamma, &QSlider::valueChanged, this, [this](int V) {
        // A gamma confirmed with Enter leaves the focus in the edit, so moving the slider to match
        // does not replace the typed number with one converted back from the slider position.
        // Params() reads the edit, so the typed number is the one used.
        if (!edtGamma->hasFocus()) edtGamma->setValue(GammaFromSlider(V));
    });
    connect(edtInputLow, &QSpinBox::editingFinished, this, [this] {
        // editingFinished comes on Enter or loss of focus, so half-typed numbers move nothing. A
        // black point too near the white one falls back to the slider's last accepted value.
        // Calling setValue on the edit from the slider's handler does not send this signal, so the
        // two cannot chase each other.
        if (!BlackPointAllowed(edtInputLow->value(), trbInputHigh->value()))
            edtInputLow->setValue(trbInputLow->value());
        trbInputLow->setValue(edtInputLow->value());
        emit PreviewWanted();
    });
    connect(edtInputHigh, &QSpinBox::editingFinished, this, [this] {
        if (!WhitePointAllowed(edtInputHigh->value(), trbInputLow->value()))
            edtInputHigh->setValue(trbInputHigh->value());
        trbInputHigh->setValue(edtInputHigh->value());
        emit PreviewWanted();
    });
    connect(edtGamma, &QDoubleSpinBox::editingFinished, this, [this] {
        // Only the slider follows here, as the gamma itself is taken from the edit.
        trbGamma->setValue(SliderFromGamma(edtGamma->value()));
        emit PreviewWanted();
    });
    for (QSlider* Slider : {trbInputLow, trbInputHigh, trbGamma})
        OnSliderSettled(Slider, this, [this] { emit PreviewWanted(); });
    connect(btnAutolevel, &QPushButton::clicked, this, [this] {
        ComputeAutoLevels();
        emit PreviewWanted();
    });
    connect(btnResetLevels, &QPushButton::clicked, this, [this] {
        ResetLevels();
        emit PreviewWanted();
    });
}

void TLevelsPanel::ApplyLanguage() {
    lbInput->setText(Text("Levels_Input_text"));
    lbGamma->setText(Text("Levels_Gamma_text"));
    btnAutolevel->setText(Text("Auto_text"));
    btnResetLevels->setText(Text("Reset_text"));
    btnOKLevels->setText(Text("OK_text"));
    btnCancelLevels->setText(Text("Cancel_text"));
}

void TLevelsPanel::SetHistograms(const THistogram& R, const THistogram& G, const THistogram& B) {
    // The counts are kept as given, so each later rebin starts from them and not from an already
    // remapped histogram.
    FSaved = {R, G, B};
    RebinHistograms();
}

void TLevelsPanel::ComputeAutoLevels() {
    // The qualified name is needed: inside the class the plain name finds this method, which takes
    // no arguments. The result replaces the points of all three channels, including picked ones,
    // but leaves the sliders, the gamma and the swatches alone. The preview is left to the caller.
    FChannels = tessel::ComputeAutoLevels(FSaved[0], FSaved[1], FSaved[2]);
    RebinHistograms();
}

void TLevelsPanel::SetBlackPointFromPick(const QColor& Colour) {
    SetPointsFromPick(&TLevelsParams::TPoints::InLow, Colour, FPickedBlack, Shape4);
}

void TLevelsPanel::SetWhitePointFromPick(const QColor& Colour) {
    SetPointsFromPick(&TLevelsParams::TPoints::InHigh, Colour, FPickedWhite, Shape5);
}

// Point selects the low or the high end, so one body serves both picks. Each channel takes its own
// component: a black pick of (30, 20, 10) sets InLow to 30 for red, 20 for green and 10 for blue,
// while the other end of each channel stays as it was.
void TLevelsPanel::SetPointsFromPick(uint8_t TLevelsParams::TPoints::*Point, const QColor& Colour,
                                     QColor& Picked, QLabel* Shape) {
    Picked = Colour;
    Swatch(Shape, Colour);
    FChannels[0].*Point = uint8_t(Colour.red());
    FChannels[1].*Point = uint8_t(Colour.green());
    FChannels[2].*Point = uint8_t(Colour.blue());
    RebinHistograms();
    emit PreviewWanted();
}

void TLevelsPanel::ResetLevels() {
    trbInputLow->setValue(0);
    trbInputHigh->setValue(trbInputHigh->maximum());
    trbGamma->setValue((trbGamma->maximum() - trbGamma->minimum()) / 2);
    // The slider's handler cannot be relied on for this: it skips the edit while that has the
    // focus, and it does not run at all when the slider already stands in the middle.
    edtGamma->setValue(GammaFromSlider(trbGamma->value()));
    // Default points drop whatever picks or auto levels had set. They must be in place before
    // RebinHistograms, which reads them.
    FChannels = {};
    FPickedBlack = QColor(0, 0, 0);
    FPickedWhite = QColor(255, 255, 255);
    Swatch(Shape4, FPickedBlack);
    Swatch(Shape5, FPickedWhite);
    RebinHistograms();
}

void TLevelsPanel::ResetValues() {
    ResetLevels();
}

TLevelsParams TLevelsPanel::Params() const {
    TLevelsParams P;
    P.Master.InLow = uint8_t(trbInputLow->value());
    P.Master.InHigh = uint8_t(trbInputHigh->value());
    P.Red = FChannels[0];
    P.Green = FChannels[1];
    P.Blue = FChannels[2];
    // The edit shows the reciprocal of the exponent passed on: 2.00 gives 0.5 and 1.00 stays 1.
    // The division needs MinGamma to be above zero.
    P.Gamma = 1 / edtGamma->value();
    return P.Clamped();
}

// Has to run after each change to FChannels or FSaved, or the picture shows old points. The master
// sliders and gamma play no part in it.
void TLevelsPanel::RebinHistograms() {
    for (size_t C = 0; C < 3; ++C)
        FHistograms[C] = RemapHistogram(FSaved[C], FChannels[C].InLow, FChannels[C].InHigh);
    DrawLevelsHistograms();
}

// The three channels' counts overlap in one black drawing on silver, each scaled by the
// largest count of its channel.
void TLevelsPanel::DrawLevelsHistograms() {
    QPixmap Picture(kHistogramSize);
    Picture.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter Painter(&Picture);
    Painter.setPen(Qt::black);
    // Bars stand on the bottom row, H - 1. Entry 256 of a histogram, just past the 256 levels, is
    // the largest count the bar heights are scaled by.
    const int H = kHistogramSize.height();
    for (const THistogram& Counts : FHistograms)
        for (int Level = 0; Level < 256 && Level < kHistogramSize.width(); ++Level)
            Painter.drawLine(Level, H - 1, Level, HistogramBarTop(H, Counts[size_t(Level)], Counts[256]));
    imgLevel->setPixmap(Picture);
}

// ---- colour balance ----

TAdjustColorPanel::TAdjustColorPanel(QWidget* Page) : TSidePanel("PanelAdjustColor", Page) {
    auto* Column = static_cast<QVBoxLayout*>(layout());
    auto* Presets = new QHBoxLayout;
    cmbColorBalancePreset = new QComboBox(this);
    cmbColorBalancePreset->setObjectName("cmbColorBalancePreset");
    Presets->addWidget(cmbColorBalancePreset, 1);
    btnAddPresetAdjustColor = AddButton(this, "btnAddPresetAdjustColor", Presets);
    Column->addLayout(Presets);

    auto* Zones = new QGridLayout;
    auto* ZoneGroup = new QButtonGroup(this);
    const char* ZoneNames[] = {"RbtnNormalMode", "RbtnHighlightMode", "RbtnMidtoneMode", "RbtnShadowMode"};
    // The zone number is at once the button's id in the group, its column in FShifts and its grid
    // cell: zone 3 lands in row 1, column 1. The names here and the keys in ApplyLanguage must
    // keep the same order.
    for (int Zone = 0; Zone < 4; ++Zone) {
        RbtnZone[size_t(Zone)] = new QRadioButton(this);
        RbtnZone[size_t(Zone)]->setObjectName(ZoneNames[Zone]);
        ZoneGroup->addButton(RbtnZone[size_t(Zone)], Zone);
        Zones->addWidget(RbtnZone[size_t(Zone)], Zone / 2, Zone % 2);
    }
    // Checking a button from code sends no idClicked, so ShowZone does not run for it. FZone has
    // to start at this same zone, or the first shifts would be filed under another one.
    RbtnZone[1]->setChecked(true);
    Column->addLayout(Zones);

    lbShifts = new QLabel(this);
    lbShifts->setObjectName("lbShifts");
    lbShifts->setWordWrap(true);
    Column->addWidget(lbShifts);
    auto* Form = new QFormLayout;
    Column->addLayout(Form);
    const char* ShiftNames[][2] = {{"trbred", "edtRed"}, {"trbGreen", "edtGreen"}, {"trbBlue", "edtBlue"}};
    for (size_t C = 0; C < 3; ++C) {
        trbShift[C] = NewSlider(this, ShiftNames[C][0], PercentSlider.Min, PercentSlider.Max, 0);
        edtShift[C] = NewSpinEdit(this, ShiftNames[C][1], -100, 100, 0);
        // Hidden, but still in use: these edits hold the percent shifts of the zone on show, and
        // Params() and ReadAdjustColorControls() read them instead of the sliders.
        edtShift[C]->hide();
        AddSliderRow(this, Form, nullptr, trbShift[C], edtShift[C]);
    }
    trbBrightness = NewSlider(this, "trbBrightness", PercentSlider.Min, PercentSlider.Max, 0);
    edtBrightness = NewSpinEdit(this, "edtBrightness", -100, 100, 0);
    trbContrast = NewSlider(this, "trbContrast", PercentSlider.Min, PercentSlider.Max, 0);
    edtContrast = NewSpinEdit(this, "edtContrast", -100, 100, 0);
    lbBrightness = AddSliderRow(this, Form, "lbBrightness", trbBrightness, edtBrightness);
    lbContrast = AddSliderRow(this, Form, "lbContrast", trbContrast, edtContrast);
    chkPreserve = NewCheck(this, "chkPreserve", false);
    Column->addWidget(chkPreserve);

    auto* TargetRow = new QHBoxLayout;
    ShapeColor1 = AddPickRow(this, TargetRow, "ShapeColor1", btnPickOrig, "btnPickOrig", FFace);
    lbTarget = new QLabel(this);
    lbTarget->setObjectName("lbTarget");
    ShapeColor2 = new TSwatch(this);
    ShapeColor2->setObjectName("ShapeColor2");
    ShapeColor2->setFixedSize(24, 24);
    TargetRow->addWidget(lbTarget);
    TargetRow->addWidget(ShapeColor2);
    TargetRow->addStretch();
    Column->addLayout(TargetRow);
    auto* PaletteRow = new QHBoxLayout;
    for (size_t i = 0; i < kSkinTargets.size(); ++i) {
        // Numbering starts at 3 because ShapeColor1 and ShapeColor2 are the two swatches above, so
        // the nine buttons run from ShapeColor3 to ShapeColor11.
        auto* Button = AddButton(this, ("ShapeColor" + std::to_string(i + 3)).c_str(), PaletteRow);
        Button->setFixedSize(18, 18);
        // The table's values have no alpha byte. QColor built from a QRgb ignores alpha and comes
        // out opaque.
        const QColor Colour(kSkinTargets[i]);
        Swatch(Button, Colour);
        connect(Button, &QPushButton::clicked, this, [this, Colour] {
            MatchTargetColor(Colour);
            emit PreviewWanted();
        });
        Palette.push_back(Button);
    }
    Column->addLayout(PaletteRow);
    AddOkCancel(this, btnOkAdjustColor, "btnOkAdjustColor", btnCancelAdjustColor, "btnCancelAdjustColor");
    Swatch(ShapeColor2, FTarget);
    connect(ShapeColor2, &TSwatch::Pressed, this, [this] {
        // MatchTargetColor sends no signal, unlike MatchFaceColor, so each handler that calls it
        // asks for the preview itself.
        ChooseColour(this, FTarget, [this](const QColor& Colour) {
            MatchTargetColor(Colour);
            emit PreviewWanted();
        });
    });

    // Sliders show percent in their edits; typed percent moves the sliders.
    for (size_t C = 0; C < 3; ++C) {
        // Slider and edit set each other. The exchange stops once the conversion gives back the
        // value already there, since Qt sends valueChanged only for a real change.
        connect(trbShift[C], &QSlider::valueChanged, this,
                [this, C](int P) { edtShift[C]->setValue(PercentFromSlider(P)); });
        // As valueChanged also fires for values set from code, ShowZone and LoadFrom only have to
        // write the edits and the sliders follow.
        connect(edtShift[C], &QSpinBox::valueChanged, this,
                [this, C](int V) { trbShift[C]->setValue(SliderFromPercent(V)); });
    }
    for (auto [Slider, Edit] :
         {std::pair{trbBrightness, edtBrightness}, std::pair{trbContrast, edtContrast}}) {
        connect(Slider, &QSlider::valueChanged, Edit,
                [Edit](int P) { Edit->setValue(PercentFromSlider(P)); });
        // Here only finished typing moves the slider. Code that sets brightness or contrast must
        // therefore set the slider and let the edit follow, as LoadFrom does.
        connect(Edit, &QSpinBox::editingFinished, this, [this, Slider, Edit] {
            Slider->setValue(SliderFromPercent(Edit->value()));
            emit PreviewWanted();
        });
    }
    for (QSlider* Slider : {trbShift[0], trbShift[1], trbShift[2], trbBrightness, trbContrast})
        OnSliderSettled(Slider, this, [this] { emit PreviewWanted(); });
    // clicked comes from the user alone, so setChecked in LoadFrom asks for no preview through
    // this connection.
    connect(chkPreserve, &QCheckBox::clicked, this, &TAdjustColorPanel::PreviewWanted);
    connect(ZoneGroup, &QButtonGroup::idClicked, this, &TAdjustColorPanel::ShowZone);
}

void TAdjustColorPanel::ApplyLanguage() {
    const char* ZoneKeys[] = {"Zone_VeryBright_text", "Zone_Highlight_text", "Zone_Midtone_text",
                              "Zone_Shadow_text"};
    for (size_t Zone = 0; Zone < 4; ++Zone)
        RbtnZone[Zone]->setText(Text(ZoneKeys[Zone]));
    lbShifts->setText(Text("ColorBalance_Shift_text"));
    lbBrightness->setText(Text("Brightness_text"));
    lbContrast->setText(Text("Contrast_text"));
    chkPreserve->setText(Text("Preserve_Luminosity_text"));
    lbTarget->setText(Text("Skin_Target_text"));
    btnAddPresetAdjustColor->setText(Text("Add_color_preset_text"));
    btnOkAdjustColor->setText(Text("OK_text"));
    btnCancelAdjustColor->setText(Text("Cancel_text"));
}

void TAdjustColorPanel::ShowZone(int Zone) {
    // Must come before FZone changes, because it files the edits under the old zone. With red at
    // 20 in zone 1, a click on zone 3 first stores 20 in FShifts[0][1] and then loads the edits
    // from column 3. A click on the zone already shown stores and reloads the same numbers.
    ReadAdjustColorControls();
    FZone = Zone;
    for (size_t C = 0; C < 3; ++C)
        edtShift[C]->setValue(FShifts[C][size_t(Zone)]);
}

void TAdjustColorPanel::ReadAdjustColorControls() {
    for (size_t C = 0; C < 3; ++C)
        FShifts[C][size_t(FZone)] = edtShift[C]->value();
}

TColorBalanceParams TAdjustColorPanel::Params() const {
    TColorBalanceParams P;
    // FShifts may lag behind the edits for the zone on show, since it is updated only when the
    // zone changes. This const method overlays the edits on a copy, so callers need not store them
    // first.
    std::array<std::array<int, 4>, 3> Shifts = FShifts;
    for (size_t C = 0; C < 3; ++C)
        Shifts[C][size_t(FZone)] = edtShift[C]->value();
    for (size_t Zone = 0; Zone < 4; ++Zone) {
        P.CyanRed[Zone] = int8_t(std::clamp(Shifts[0][Zone], -100, 100));
        P.MagentaGreen[Zone] = int8_t(std::clamp(Shifts[1][Zone], -100, 100));
        P.YellowBlue[Zone] = int8_t(std::clamp(Shifts[2][Zone], -100, 100));
    }
    // Offsets past a signed byte would wrap round to the other side: they stop at its ends.
    for (size_t C = 0; C < 3; ++C)
        P.FaceOffset[C] = int8_t(std::clamp(FFaceOffset[C], -128, 127));
    // The target's brightness is the plain mean of its components: (246, 215, 195) adds up to 656,
    // and a third of that, 218.67, rounds to 219.
    P.TargetLevel = uint8_t(Round((FTarget.red() + FTarget.green() + FTarget.blue()) / 3.0));
    P.Brightness = int8_t(edtBrightness->value());
    P.Contrast = int8_t(edtContrast->value());
    P.PreserveLuminosity = chkPreserve->isChecked();
    return P.Clamped();
}

// Changes the colour and its swatch but neither FTargetChosen nor the offsets. LoadFrom depends on
// this, because a preset brings its own offsets along with its target.
void TAdjustColorPanel::SetTargetColour(const QColor& Colour) {
    FTarget = Colour;
    Swatch(ShapeColor2, Colour);
}

void TAdjustColorPanel::MatchFaceColor(const QColor& Face) {
    FFace = Face;
    Swatch(ShapeColor1, Face);
    FFacePicked = true;
    MatchIfBoth();
    // Sent even when no target has been chosen yet and the offsets are unchanged.
    emit PreviewWanted();
}

void TAdjustColorPanel::MatchTargetColor(const QColor& Target) {
    SetTargetColour(Target);
    FTargetChosen = true;
    MatchIfBoth();
}

void TAdjustColorPanel::MatchIfBoth() {
    // Offsets need two real choices. Until both are made, the existing ones stay, whether zero or
    // loaded from a preset.
    if (!FFacePicked || !FTargetChosen) return;
    const auto Offsets =
        FaceMatchOffsets({uint8_t(FFace.red()), uint8_t(FFace.green()), uint8_t(FFace.blue())},
                         {uint8_t(FTarget.red()), uint8_t(FTarget.green()), uint8_t(FTarget.blue())});
    for (size_t C = 0; C < 3; ++C)
        FFaceOffset[C] = Offsets[C];
}

void TAdjustColorPanel::StoreInto(TColorandLevelPreset& Preset) const {
    // Taken from the member and not from Params(), which limits the offsets to -128 to 127.
    Preset.FaceOffsetRed = FFaceOffset[0];
    Preset.FaceOffsetGreen = FFaceOffset[1];
    Preset.FaceOffsetBlue = FFaceOffset[2];
    Preset.Brightness = edtBrightness->value();
    Preset.Contrast = edtContrast->value();
    const TColorBalanceParams P = Params();
    // The twelve shifts lie flat, four zones for each channel in turn, at index channel * 4 +
    // zone: green in zone 3 is entry 4 + 3 = 7. LoadFrom reads them by the same formula.
    for (size_t Zone = 0; Zone < 4; ++Zone) {
        Preset.ZoneShift[Zone] = P.CyanRed[Zone];
        Preset.ZoneShift[4 + Zone] = P.MagentaGreen[Zone];
        Preset.ZoneShift[8 + Zone] = P.YellowBlue[Zone];
    }
    Preset.PreserveLuminosity = chkPreserve->isChecked() ? 1 : 0;
    // The target the swatch shows: it is what the preview and OK use.
    Preset.FaceTargetRed = uint8_t(FTarget.red());
    Preset.FaceTargetGreen = uint8_t(FTarget.green());
    Preset.FaceTargetBlue = uint8_t(FTarget.blue());
}

void TAdjustColorPanel::LoadFrom(const TColorandLevelPreset& Preset) {
    // The preset's offsets are used as stored and are not recomputed from its target colour, as
    // the face colour they came from is not read from the preset.
    FFaceOffset = {Preset.FaceOffsetRed, Preset.FaceOffsetGreen, Preset.FaceOffsetBlue};
    for (size_t Zone = 0; Zone < 4; ++Zone)
        for (size_t C = 0; C < 3; ++C)
            FShifts[C][Zone] = std::clamp(Preset.ZoneShift[C * 4 + Zone], -100, 100);
    // Only the value 1 ticks the box; any other number clears it.
    chkPreserve->setChecked(Preset.PreserveLuminosity == 1);
    trbBrightness->setValue(SliderFromPercent(std::clamp(Preset.Brightness, -100, 100)));
    trbContrast->setValue(SliderFromPercent(std::clamp(Preset.Contrast, -100, 100)));
    SetTargetColour(QColor(Preset.FaceTargetRed, Preset.FaceTargetGreen, Preset.FaceTargetBlue));
    // Comes after FShifts is filled, and shows the zone already selected. Without it the old edits
    // would override the loaded shifts of that zone in Params() and be stored over them at the
    // next zone change.
    for (size_t C = 0; C < 3; ++C)
        edtShift[C]->setValue(FShifts[C][size_t(FZone)]);
}

void TAdjustColorPanel::ResetValues() {
    // Clearing the table is not enough, because Params() takes the current zone from the edits.
    // Setting the sliders to 0 below brings those edits back to zero through valueChanged.
    FShifts = {};
    FFaceOffset = {};
    for (QSlider* Slider : {trbShift[0], trbShift[1], trbShift[2], trbBrightness, trbContrast})
        Slider->setValue(0);
    // An index of -1 leaves the combo box with no entry selected, so no preset is shown as the
    // source of the cleared values.
    cmbColorBalancePreset->setCurrentIndex(-1);
}

} // namespace tessel
