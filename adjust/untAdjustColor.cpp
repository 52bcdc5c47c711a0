/*
 * Builds the colour balance dialog and keeps its sliders, number edits and Params in step. A
 * slider move sets its edit, whose change puts all the sliders back in line. Params take the
 * numbers only in CommitAdjustColor, which can also arm Timer1 to raise Changed for the host once
 * things are quiet. Face picking is a handshake: a click raises PickRequested, the host answers
 * with PickedColor and PickedColorReady, and a polling timer joins the two and works out the face
 * offsets. Each showing starts from cleared controls, the default target and picking switched on.
 */
#include "adjust/untAdjustColor.h"

#include "adjust/ClickSlider.h"
#include "adjust/PresetCombo.h"
#include "adjust/ViewColorPick.h"
#include "engine/slider_maps.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tessel {

namespace {

constexpr int kTickMs = 100;
// The elapsed time must exceed this, not just reach it. A commit restarts Timer1, so a tick at
// exactly 100 ms is still too early and the next one, at about 200 ms, raises Changed.
constexpr qint64 kSettleMs = 100;

// Red goes in the lowest byte: {255, 210, 188} becomes 0xBCD2FF.
TPackedColor Packed(const std::array<uint8_t, 3>& C) {
    return TPackedColor(C[0]) | TPackedColor(C[1]) << 8 | TPackedColor(C[2]) << 16;
}

// The inverse of Packed; bits above the lowest 24 are dropped.
std::array<uint8_t, 3> Unpacked(TPackedColor C) {
    return {uint8_t(C & 0xFF), uint8_t((C >> 8) & 0xFF), uint8_t((C >> 16) & 0xFF)};
}

QPushButton* NewSwatch(QWidget* Parent, const QString& Name, int Size) {
    auto* Swatch = new QPushButton(Parent);
    Swatch->setObjectName(Name);
    Swatch->setFixedSize(Size, Size);
    return Swatch;
}

} // namespace

// The position in this table matters: entry i is shown by the button named Shape(i + 3), and
// DefaultTargetSwatch picks entry 4, {231, 189, 173}. With fewer rows than SkinSwatchCount the
// rest would silently be black.
const std::array<std::array<uint8_t, 3>, TfrmAdjustColor::SkinSwatchCount> TfrmAdjustColor::SkinColors = {{
    {255, 210, 188},
    {244, 197, 180},
    {243, 193, 171},
    {226, 186, 181},
    {231, 189, 173},
    {230, 175, 150},
    {229, 169, 150},
    {207, 147, 121},
    {195, 135, 122},
    {195, 137, 108},
    {209, 159, 134},
    {144, 102, 103},
    {124, 89, 87},
    {146, 89, 59},
    {86, 56, 51},
}};

TfrmAdjustColor::TfrmAdjustColor(QWidget* Parent) : TParamsDialog(Parent, "frmAdjustColor") {
    // The three colour axes of the zone shown.
    auto* Axes = new QGridLayout;
    lblColorLevels = NewLabel(this, "lblColorLevels");
    Axes->addWidget(lblColorLevels, 0, 0, 1, 4);
    const char* AxisNames[3][4] = {{"trbred", "edtRed", "Cyan", "Red"},
                                   {"trbGreen", "edtGreen", "Magenta", "Green"},
                                   {"trbBlue", "edtBlue", "Yellow", "Blue"}};
    // Addresses of the member pointers, so that the loop fills the members themselves. The rows
    // here must keep the order of AxisNames.
    TClickSlider** AxisSliders[3] = {&trbred, &trbGreen, &trbBlue};
    QDoubleSpinBox** AxisEdits[3] = {&edtRed, &edtGreen, &edtBlue};
    for (int Axis = 0; Axis < 3; ++Axis) {
        *AxisSliders[Axis] =
            new TClickSlider(AxisNames[Axis][0], PercentSlider.Min, PercentSlider.Max, TClickForm::B, this);
        *AxisEdits[Axis] = NewNumberEdit(this, AxisNames[Axis][1], Params.MinShift, Params.MaxShift);
        Axes->addWidget(new QLabel(AxisNames[Axis][2], this), Axis + 1, 0, Qt::AlignRight);
        Axes->addWidget(*AxisSliders[Axis], Axis + 1, 1);
        Axes->addWidget(new QLabel(AxisNames[Axis][3], this), Axis + 1, 2);
        Axes->addWidget(*AxisEdits[Axis], Axis + 1, 3);
    }
    // The tonal zones.
    auto* Zones = new QHBoxLayout;
    lblZone = NewLabel(this, "lblZone");
    Zones->addWidget(lblZone);
    const char* ZoneNames[4] = {"RbtnNormalMode", "RbtnHighlightMode", "RbtnMidtoneMode", "RbtnShadowMode"};
    for (int Zone = 0; Zone < 4; ++Zone) {
        ZoneButtons[size_t(Zone)] = new QRadioButton(this);
        ZoneButtons[size_t(Zone)]->setObjectName(ZoneNames[Zone]);
        Zones->addWidget(ZoneButtons[size_t(Zone)]);
        // Connected to clicked, which setChecked does not emit, so the setChecked in ShowZone
        // cannot lead back here. Changing the zone only displays its stored shifts and commits
        // nothing.
        connect(ZoneButtons[size_t(Zone)], &QRadioButton::clicked, this, [this, Zone] {
            EnterPickMode(false);
            ShowZone(Zone);
        });
    }
    chkPreserve = new QCheckBox(this);
    chkPreserve->setObjectName("chkPreserve");
    // Brightness and contrast.
    trbBrightness =
        new TClickSlider("trbBrightness", PercentSlider.Min, PercentSlider.Max, TClickForm::B, this);
    trbContrast = new TClickSlider("trbContrast", PercentSlider.Min, PercentSlider.Max, TClickForm::B, this);
    edtBrightness = NewNumberEdit(this, "edtBrightness", Params.MinBrightness, Params.MaxBrightness);
    edtContrast = NewNumberEdit(this, "edtContrast", Params.MinContrast, Params.MaxContrast);
    auto* Tone = new QGridLayout;
    lblBrightness = AddSliderRow(Tone, "lblBrightness", trbBrightness, edtBrightness);
    lblContrast = AddSliderRow(Tone, "lblContrast", trbContrast, edtContrast);
    // The face colour: picked colour, target and the skin swatches.
    GroupBox2 = new QGroupBox(this);
    GroupBox2->setObjectName("GroupBox2");
    Shape1 = NewSwatch(GroupBox2, "Shape1", 26);
    Shape2 = NewSwatch(GroupBox2, "Shape2", 26);
    btnPickOrig = new QPushButton(GroupBox2);
    btnPickOrig->setObjectName("btnPickOrig");
    btnPickOrig->setCheckable(true);
    btnPickOrig->setIcon(PickerIcon());
    lblPick = NewLabel(GroupBox2, "lblPick");
    lblTarget = NewLabel(GroupBox2, "lblTarget");
    auto* Face = new QGridLayout(GroupBox2);
    Face->addWidget(lblPick, 0, 0);
    Face->addWidget(Shape1, 0, 1);
    Face->addWidget(btnPickOrig, 0, 2);
    Face->addWidget(lblTarget, 0, 3);
    Face->addWidget(Shape2, 0, 4);
    auto* Swatches = new QGridLayout;
    Swatches->setSpacing(3);
    for (int i = 0; i < SkinSwatchCount; ++i) {
        QPushButton* Swatch = NewSwatch(GroupBox2, QString("Shape%1").arg(i + 3), 17);
        PaintSwatch(Swatch, Packed(SkinColors[size_t(i)]));
        SkinSwatches[size_t(i)] = Swatch;
        // Shape3 .. Shape13 form the first row, Shape14 .. Shape17 the second.
        Swatches->addWidget(Swatch, i / 11, i % 11);
        connect(Swatch, &QPushButton::clicked, this,
                [this, i] { ChooseTarget(Packed(SkinColors[size_t(i)])); });
    }
    Face->addLayout(Swatches, 1, 0, 1, 6);

    auto* Column = new QVBoxLayout(this);
    Column->addLayout(Axes);
    Column->addLayout(Zones);
    Column->addWidget(chkPreserve);
    Column->addLayout(Tone);
    Column->addWidget(GroupBox2);
    cmbColorBalancePreset = new QComboBox(this);
    cmbColorBalancePreset->setObjectName("cmbColorBalancePreset");
    btnAddPreset = NewButton(this, "btnAddPreset");
    auto* PresetRow = new QHBoxLayout;
    PresetRow->addWidget(cmbColorBalancePreset, 1);
    PresetRow->addWidget(btnAddPreset);
    Column->addLayout(PresetRow);
    Button1 = NewButton(this, "Button1");
    const TDialogButtons Buttons = AddDialogButtons(this, Column, "RzBitBtn1", "RzBitBtn2", Button1);
    RzBitBtn1 = Buttons.OK;
    RzBitBtn2 = Buttons.Cancel;
    // Holds the dialog at its layout's size hint, so it follows the length of the captions and the
    // user cannot resize it.
    Column->setSizeConstraint(QLayout::SetFixedSize);

    // Slider i and edit i belong together, and the connections below carry only the index. Both
    // lists read the member pointers, so this must come after all ten controls exist.
    const auto Sliders5 = Sliders();
    const auto Edits5 = Edits();
    for (int i = 0; i < 5; ++i) {
        connect(Sliders5[size_t(i)], &QSlider::valueChanged, this, [this, i](int P) { SliderMoved(i, P); });
        connect(Sliders5[size_t(i)], &QSlider::sliderPressed, this, [this] { EnterPickMode(false); });
        // During a drag only the numbers follow the slider; Params take the result on release.
        connect(Sliders5[size_t(i)], &QSlider::sliderReleased, this, [this] { CommitAdjustColor(true); });
        connect(Edits5[size_t(i)], &QDoubleSpinBox::valueChanged, this, &TfrmAdjustColor::EditChanged);
        connect(Edits5[size_t(i)], &QDoubleSpinBox::editingFinished, this,
                [this] { CommitAdjustColor(true); });
    }
    // Uses clicked, so setChecked in LoadPreset and showEvent does not commit halfway through
    // their work.
    connect(chkPreserve, &QCheckBox::clicked, this, [this] {
        EnterPickMode(false);
        CommitAdjustColor(true);
    });
    connect(Shape2, &QPushButton::clicked, this, [this] {
        const QColor Chosen = QColorDialog::getColor(ColorOf(Packed(FaceTarget)), this);
        // A cancelled colour dialog returns an invalid colour, and the old target then stays.
        if (Chosen.isValid()) ChooseTarget(PackColor(Chosen));
    });
    FPick = new TViewColorPick(this);
    // PickPoint follows every reported click, but a colour is requested only while the pick button
    // is down.
    connect(FPick, &TViewColorPick::Clicked, this, [this](QPoint Global) {
        PickPoint = Global;
        if (btnPickOrig->isChecked()) PickRequested = true;
    });
    connect(btnPickOrig, &QPushButton::clicked, this, [this](bool Down) {
        EnterPickMode(Down);
        btnPickOrig->setChecked(Down);
    });
    tmrColorPicker.setInterval(kTickMs);
    connect(&tmrColorPicker, &QTimer::timeout, this, &TfrmAdjustColor::tmrColorPickerTimer);
    Timer1.setInterval(kTickMs);
    connect(&Timer1, &QTimer::timeout, this, &TfrmAdjustColor::Timer1Timer);
    connect(Button1, &QPushButton::clicked, this, [this] {
        EnterPickMode(false);
        ResetAdjustColor();
        CommitAdjustColor(true);
    });
    // Text still being typed is turned into values first, so that the commit sees it. The commit
    // does not arm Timer1, since the host takes Params on OK, and it must come before accept()
    // closes the dialog.
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] {
        EnterPickMode(false);
        for (QDoubleSpinBox* Edit : Edits())
            Edit->interpretText();
        CommitAdjustColor(false);
        accept();
    });
    // LoadPreset fills Params and the controls but does not commit; the Applied signal below does
    // that.
    Presets =
        new TPresetCombo(cmbColorBalancePreset, btnAddPreset,
                         std::make_unique<TListPresets<TColorandLevelPresetList>>(
                             ColorandLevelPresets(), [this](const TColorandLevelPreset& P) { LoadPreset(P); },
                             [this](TColorandLevelPreset& P) { StorePreset(P); }));
    connect(Presets, &TPresetCombo::Adding, this, [this] { EnterPickMode(false); });
    connect(Presets, &TPresetCombo::Applied, this, [this] { CommitAdjustColor(true); });
    // CommitAdjustColor calls restart(), which is undefined on an elapsed timer that was never
    // started.
    FLastCommit.start();
}

void TfrmAdjustColor::LoadPreset(const TColorandLevelPreset& Preset) {
    const auto Shift = [](int32_t V) {
        return int8_t(std::clamp<int32_t>(V, TColorBalanceParams::MinShift, TColorBalanceParams::MaxShift));
    };
    // Limits before narrowing: a stored 300 becomes 127, where a plain conversion would wrap to
    // 44.
    const auto Offset = [](int32_t V) { return int8_t(std::clamp<int32_t>(V, -128, 127)); };
    // ZoneShift holds three runs of four, one per axis, each in the order of ZoneButtons. The
    // magenta-green shift of zone 2, for example, is at 4 + 2 = 6. StorePreset writes the same
    // layout.
    for (size_t Zone = 0; Zone < 4; ++Zone) {
        Params.CyanRed[Zone] = Shift(Preset.ZoneShift[Zone]);
        Params.MagentaGreen[Zone] = Shift(Preset.ZoneShift[4 + Zone]);
        Params.YellowBlue[Zone] = Shift(Preset.ZoneShift[8 + Zone]);
    }
    Params.FaceOffset = {Offset(Preset.FaceOffsetRed), Offset(Preset.FaceOffsetGreen),
                         Offset(Preset.FaceOffsetBlue)};
    chkPreserve->setChecked(Preset.PreserveLuminosity == 1);
    // Must follow the filling of Params. If the edits kept their old numbers, the next commit
    // would write them over the preset's shifts for this zone.
    ShowZone(CurrentZone);
    const std::pair<QDoubleSpinBox*, int> Tone[] = {{edtBrightness, Shift(Preset.Brightness)},
                                                    {edtContrast, Shift(Preset.Contrast)}};
    for (const auto& [Edit, Value] : Tone)
        SetEditQuietly(Edit, Value);
    // Called directly to bring the sliders to the numbers just set.
    EditChanged();
    // Set here and not through ChooseTarget, because MatchFaceColor would replace the preset's
    // face offsets with ones matched to the face picked earlier.
    FaceTarget = {Preset.FaceTargetRed, Preset.FaceTargetGreen, Preset.FaceTargetBlue};
    Params.TargetLevel = uint8_t((FaceTarget[0] + FaceTarget[1] + FaceTarget[2]) / 3);
    PaintSwatch(Shape2, Packed(FaceTarget));
}

// Shifts, brightness and contrast come from Params, so a preset holds what was last committed,
// while the luminosity choice is read from its check box.
void TfrmAdjustColor::StorePreset(TColorandLevelPreset& Preset) const {
    for (size_t Zone = 0; Zone < 4; ++Zone) {
        Preset.ZoneShift[Zone] = Params.CyanRed[Zone];
        Preset.ZoneShift[4 + Zone] = Params.MagentaGreen[Zone];
        Preset.ZoneShift[8 + Zone] = Params.YellowBlue[Zone];
    }
    Preset.FaceOffsetRed = Params.FaceOffset[0];
    Preset.FaceOffsetGreen = Params.FaceOffset[1];
    Preset.FaceOffsetBlue = Params.FaceOffset[2];
    Preset.Brightness = Params.Brightness;
    Preset.Contrast = Params.Contrast;
    Preset.PreserveLuminosity = chkPreserve->isChecked() ? 1 : 0;
    // The target shown in its swatch, whether or not a face colour was picked.
    if (TargetChosen) {
        Preset.FaceTargetRed = FaceTarget[0];
        Preset.FaceTargetGreen = FaceTarget[1];
        Preset.FaceTargetBlue = FaceTarget[2];
    }
}

// The order must match Edits(), as the two are paired by index.
std::array<TClickSlider*, 5> TfrmAdjustColor::Sliders() const {
    return {trbred, trbGreen, trbBlue, trbBrightness, trbContrast};
}

std::array<QDoubleSpinBox*, 5> TfrmAdjustColor::Edits() const {
    return {edtRed, edtGreen, edtBlue, edtBrightness, edtContrast};
}

// When this changes the number, the edit's valueChanged runs EditChanged, which moves the slider
// to the place belonging to that number.
void TfrmAdjustColor::SliderMoved(int Index, int Position) {
    Edits()[size_t(Index)]->setValue(PercentFromSlider(Position));
}

void TfrmAdjustColor::EditChanged() {
    // Every slider settles on its edit's value, so a dragged slider rests where its
    // percentage puts it.
    const auto Edits5 = Edits();
    const auto Sliders5 = Sliders();
    for (size_t i = 0; i < 5; ++i) {
        // Without the blocker, setValue would run SliderMoved, which would write the slider's
        // percentage back over the number just entered.
        const QSignalBlocker Quiet(Sliders5[i]);
        Sliders5[i]->setValue(SliderFromPercent(int(Edits5[i]->value())));
    }
}

// Leaves the luminosity check box, the picked face colour and the target alone, so choosing a
// swatch afterwards matches the face again. Params.Brightness and Params.Contrast become 0 only at
// the next commit.
void TfrmAdjustColor::ResetAdjustColor() {
    for (QDoubleSpinBox* Edit : Edits())
        SetEditQuietly(Edit, 0);
    for (TClickSlider* Slider : Sliders()) {
        const QSignalBlocker Quiet(Slider);
        Slider->setValue(0);
    }
    Params.CyanRed = Params.MagentaGreen = Params.YellowBlue = {};
    Params.FaceOffset = {};
}

// Each call restarts the waiting time, so a burst of changes ends in one rise of Changed. Without
// Arm a rise still pending is dropped.
void TfrmAdjustColor::CommitAdjustColor(bool Arm) {
    FLastCommit.restart();
    if (Arm)
        Timer1.start();
    else
        Timer1.stop();
    // The three colour edits hold the shifts of CurrentZone only. They are stored only while that
    // zone's button is the checked one, so numbers of one zone are not written during a switch to
    // another.
    if (CurrentZone >= 0 && CurrentZone < 4 && ZoneButtons[size_t(CurrentZone)]->isChecked()) {
        Params.CyanRed[size_t(CurrentZone)] = int8_t(edtRed->value());
        Params.MagentaGreen[size_t(CurrentZone)] = int8_t(edtGreen->value());
        Params.YellowBlue[size_t(CurrentZone)] = int8_t(edtBlue->value());
    }
    Params.Brightness = int8_t(edtBrightness->value());
    Params.Contrast = int8_t(edtContrast->value());
    Params.PreserveLuminosity = chkPreserve->isChecked();
}

void TfrmAdjustColor::Timer1Timer() {
    // Measured on a monotonic clock: a change of the system time neither holds nor hurries it.
    if (FLastCommit.elapsed() <= kSettleMs) return;
    // Stopping the timer makes this one rise per settled change; it stays quiet until another
    // commit arms it.
    Changed = true;
    Timer1.stop();
}

// Copies from Params to the controls, the opposite way to CommitAdjustColor, so uncommitted
// numbers in the colour edits are replaced. Zone must be 0 to 3; it is used as an index unchecked.
void TfrmAdjustColor::ShowZone(int Zone) {
    CurrentZone = Zone;
    ZoneButtons[size_t(Zone)]->setChecked(true);
    const int Shifts[3] = {Params.CyanRed[size_t(Zone)], Params.MagentaGreen[size_t(Zone)],
                           Params.YellowBlue[size_t(Zone)]};
    const std::array<QDoubleSpinBox*, 3> AxisEdits = {edtRed, edtGreen, edtBlue};
    const std::array<TClickSlider*, 3> AxisSliders = {trbred, trbGreen, trbBlue};
    for (size_t Axis = 0; Axis < 3; ++Axis) {
        SetEditQuietly(AxisEdits[Axis], Shifts[Axis]);
        const QSignalBlocker Quiet(AxisSliders[Axis]);
        AxisSliders[Axis]->setValue(SliderFromPercent(Shifts[Axis]));
    }
}

// Switching off also releases the pick button, but switching on does not press it: callers that
// turn picking on check the button themselves afterwards.
void TfrmAdjustColor::EnterPickMode(bool On) {
    FPick->SetPicking(On);
    if (On)
        tmrColorPicker.start();
    else {
        tmrColorPicker.stop();
        btnPickOrig->setChecked(false);
    }
}

void TfrmAdjustColor::ChooseTarget(TPackedColor Color) {
    PaintSwatch(Shape2, Color);
    // The target is the colour shown, whether or not a face colour has been picked yet.
    FaceTarget = Unpacked(Color);
    // The plain mean of the three channels, rounded down: {231, 189, 173} sums to 593 and gives
    // 197.
    Params.TargetLevel = uint8_t((FaceTarget[0] + FaceTarget[1] + FaceTarget[2]) / 3);
    TargetChosen = true;
    MatchFaceColor();
}

// Needs both ends, and is called when either changes, so face and target may come in any order.
// Until both are there, the offsets stay as they are.
void TfrmAdjustColor::MatchFaceColor() {
    if (!OrigPicked || !TargetChosen) return;
    Params.FaceOffset = FaceMatchOffsets(FaceOrig, FaceTarget);
    CommitAdjustColor(true);
}

void TfrmAdjustColor::tmrColorPickerTimer() {
    if (!PickedColorReady || !PickRequested) return;
    // Both flags fall together, so one click yields one pick and an old answer cannot serve the
    // next click.
    PickedColorReady = PickRequested = false;
    PaintSwatch(Shape1, PickedColor);
    FaceOrig = Unpacked(PickedColor);
    OrigPicked = true;
    MatchFaceColor();
}

void TfrmAdjustColor::ApplyLanguage(const TTextLookup& Text) {
    setWindowTitle(Caption(Text, "frmAdjusColor_text"));
    chkPreserve->setText(Caption(Text, "frmAdjusColor_preserveLum_text"));
    lblZone->setText(Caption(Text, "frmAdjusColor_lightzone_text"));
    lblColorLevels->setText(Caption(Text, "frmAdjusColor_ColorLevels_text"));
    // In the order of ZoneButtons; the first text therefore goes to RbtnNormalMode.
    const char* ZoneKeys[4] = {"LightZone_SHighlight_text", "LightZone_Highlight_text",
                               "LightZone_Midtone_text", "LightZone_Shadow_text"};
    for (size_t Zone = 0; Zone < 4; ++Zone)
        ZoneButtons[Zone]->setText(Caption(Text, ZoneKeys[Zone]));
    lblBrightness->setText(Caption(Text, "frmAdjusColor_Brightness_text"));
    lblContrast->setText(Caption(Text, "frmAdjusColor_Contrast_text"));
    GroupBox2->setTitle(Caption(Text, "frmAdjusColor_FaceAdjust_text"));
    lblPick->setText(Caption(Text, "frmAdjusColor_Faceregion_text"));
    lblTarget->setText(Caption(Text, "frmAdjusColor_FaceColor_text"));
    RzBitBtn1->setText(Caption(Text, "OK_text"));
    RzBitBtn2->setText(Caption(Text, "Cancel_text"));
    Button1->setText(Caption(Text, "Reset_text"));
    btnAddPreset->setText(Caption(Text, "Add_color_preset_text"));
    Presets->ApplyLanguage(Text);
}

void TfrmAdjustColor::showEvent(QShowEvent* Event) {
    ApplyLanguage(Texts);
    chkPreserve->setChecked(false);
    ResetAdjustColor();
    ShowZone(1);
    // Cleared before ChooseTarget below: with OrigPicked left from the last showing, it would
    // match the old face and commit, arming Timer1.
    OrigPicked = TargetChosen = PickRequested = PickedColorReady = false;
    FaceOrig = FaceTarget = {};
    PaintSwatch(Shape1, 0xFFFFFF);
    Timer1.stop();
    cmbColorBalancePreset->setCurrentIndex(-1);
    // The default target, and picking starts at once.
    ChooseTarget(Packed(SkinColors[DefaultTargetSwatch]));
    EnterPickMode(true);
    btnPickOrig->setChecked(true);
    QDialog::showEvent(Event);
}

// Runs however the dialog is closed, and stops both timers so that a hidden dialog neither polls
// for picks nor raises Changed.
void TfrmAdjustColor::hideEvent(QHideEvent* Event) {
    EnterPickMode(false);
    Timer1.stop();
    QDialog::hideEvent(Event);
}

} // namespace tessel
