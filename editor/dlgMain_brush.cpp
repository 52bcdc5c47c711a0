// The main window as owner of the floating brush options window (the current tool's
// values given to it and the user's changes taken back; the host polls and closes it), and
// the colour brush's presets: four built-in ones, then the user's from "color.bps".
#include "adjust/AdditionalUI.h"
#include "adjust/PaintColors.h"
#include "adjust/PresetCombo.h"
#include "editor/BrushOptions.h"
#include "editor/CanvasOverlays.h"
#include "editor/RenamePreset.h"
#include "editor/dlgMain.h"
#include "editor/panels/FaceWarpPanel.h"
#include "editor/panels/ToolsPanel.h"
#include "editor/tools/ToolRegistry.h"
#include "platform/Sinks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

// Moves brush values between the current tool and the floating options window, and runs the colour
// brush's preset list. Warp tools keep size and opacity in arrays of their own, while other tools
// use the entry of FToolSlots chosen by FCurrentSlot. Values coming back are mostly set on the
// panel's sliders, and for ordinary brushes ApplyBrushSettings follows. A user preset is loaded by
// overwriting the current slot, whereas a built-in one sets the size and lets the check boxes
// decide the rest.
constexpr int kWarpPage = 2;

} // namespace

void TForm1::ToggleBrushOptions(int X, int Y) {
    BrushOptionsHost->Toggle(X, Y);
}

void TForm1::CloseBrushOptions() {
    BrushOptionsHost->Close();
}

// Without a current tool the layout is -1.
int TForm1::CurrentBrushOptionsLayout() const {
    const TTool* Tool = CurrentTool();
    return Tool ? Tool->OptionsLayout() : -1;
}

QString TForm1::BrushOptionsCaption() const {
    // A warp tool's window names that tool.
    if (const TTool* Tool = CurrentTool(); Tool && Tool->WarpSlot() >= 0) {
        const char* Key = Tool->WarpCaptionKey();
        // A warp tool without a caption key gets an empty caption; the groups below are not tried.
        return Key ? QString::fromStdString(GetLanguageText(Key)) : QString();
    }
    // The first group not hidden gives the title, selection before brush before warp. isHidden()
    // looks at the widget's own state, so a group on a page that is not showing still counts.
    if (!FToolsPanel->grpSelOption->isHidden()) return FToolsPanel->grpSelOption->title();
    if (!FToolsPanel->grpBrushOption->isHidden()) return FToolsPanel->grpBrushOption->title();
    if (!PanelIwarp->isHidden()) return PanelIwarp->grpBrushOption_iwarp->title();
    return {};
}

// Fills the window from the current tool. A warp tool has just size and opacity to give, so the
// function returns before the tool slots are read.
void TForm1::GiveBrushOptionValues(TfrmBrushOptions& Options) const {
    const TTool* Tool = CurrentTool();
    if (const int WarpSlot = Tool ? Tool->WarpSlot() : -1; WarpSlot >= 0) {
        const size_t Slot = size_t(WarpSlot);
        Options.SetBrushSize(FWarpBrushSizes[Slot]);
        Options.SetBrushOpacity(FWarpBrushOpacities[Slot]);
        return;
    }
    // The clamp keeps the index valid when no slot is chosen: a FCurrentSlot of -1 reads slot 0.
    const TToolSlot& Values = FToolSlots[size_t(std::clamp(FCurrentSlot, 0, kToolSlotCount - 1))];
    Options.SetBrushSize(Values.Size);
    Options.SetBrushOpacity(Values.Opacity);
    Options.SetBrushHardness(Values.Hardness);
    Options.SetFeather(static_cast<int>(FToolsPanel->edtFeather->value()));
    Options.SetSigma(FPimplePosition);
}

void TForm1::HideBrushOutline() {
    CirCursor->hide();
}

// The way back from the window, in three cases: selection brush, warp tool, other brushes. The
// selection case is tested first, so a selection brush used on the warp page keeps its own size
// and feather and also sets that page's size slider.
void TForm1::TakeBrushOptionValues(const TfrmBrushOptions& Options) {
    const TTool* Tool = CurrentTool();
    if (Tool && Tool->Brush() == TBrushKind::Selection) {
        FToolsPanel->trbSelBrushSize->setValue(Options.BrushSize);
        FToolsPanel->trbFeather->setValue(Options.Feather);
        if (PageControl1->currentIndex() == kWarpPage)
            PanelIwarp->trbBrushSize_iwarp->setValue(Options.BrushSize);
        return;
    }
    if (Tool && Tool->WarpSlot() >= 0) {
        PanelIwarp->trbBrushSize_iwarp->setValue(Options.BrushSize);
        PanelIwarp->trbBrushOpacity_iwarp->setValue(Options.BrushOpacity);
        return;
    }
    FToolsPanel->trbBrushSize->setValue(Options.BrushSize);
    // A value that is not finite is ignored. Otherwise it is multiplied by ten, cut to a whole
    // number and held within the allowed positions: 1.27 gives 12 before the range is applied. The
    // inner limits of a million keep the conversion to int defined for huge values.
    if (std::isfinite(Options.Sigma))
        FPimplePosition = std::clamp(static_cast<int>(std::clamp(std::trunc(Options.Sigma * 10), -1e6, 1e6)),
                                     kPimplePositionMin, kPimplePositionMax);
    if (FCurrentSlot >= 0 && FCurrentSlot < kToolSlotCount)
        FToolSlots[size_t(FCurrentSlot)].Hardness = std::min(Options.BrushHardness, kHardestBrush);
    ((Tool && (Tool->Traits() & kStampOpacity)) ? FToolsPanel->trbStampBrushOpacity
                                                : FToolsPanel->trbBrushOpacity)
        ->setValue(Options.BrushOpacity);
    // Comes after size, hardness and opacity are set, so that the settings are applied together.
    ApplyBrushSettings();
}

// ---- the colour brush's presets ----

void TForm1::BuildColorPresets() {
    auto StorePreset = [this](TBrushOptionPreset& Preset) {
        Preset.Multiply = FToolsPanel->chkMultiplyColor->isChecked() ? 1 : 0;
        // With no valid slot only the multiply flag is stored and the other fields of the preset
        // stay as they were.
        if (FCurrentSlot < 0 || FCurrentSlot >= kToolSlotCount) return;
        const TToolSlot& Slot = FToolSlots[size_t(FCurrentSlot)];
        Preset.Red = Slot.R;
        Preset.Green = Slot.G;
        Preset.Blue = Slot.B;
        Preset.Size = Slot.Size;
        Preset.Opacity = Slot.Opacity;
        Preset.Hardness = Slot.Hardness;
    };
    // The last argument says how many leading entries are built in. User presets follow them, so a
    // combo index minus this count is the index in the stored list.
    FColorPresets = new TPresetCombo(FToolsPanel->cmbColorPreset, FToolsPanel->btnColorPreset,
                                     std::make_unique<TListPresets<TBrushOptionPresetList>>(
                                         BrushOptionPresets(),
                                         [this](const TBrushOptionPreset& Preset) {
                                             FToolsPanel->chkMultiplyColor->setChecked(true);
                                             FToolsPanel->Label3->setEnabled(true);
                                             EnableColorBrushControls();
                                             LoadColorPreset(Preset);
                                         },
                                         StorePreset),
                                     kBuiltInColorPresets);
    FToolsPanel->cmbColorPreset->setCurrentIndex(0);
    FColorPresets->Mnemonics = FEdition.PresetMenuMnemonics;
    // The caption handed in is ignored in favour of the colour brush's own prompt.
    FColorPresets->AskName = [this](const QString&, const std::string& Name) {
        return AskPresetName(this, QString::fromStdString(GetLanguageText("ColorPreset_enter_name_text")),
                             Name);
    };
    // A built-in preset chosen: its size, and the opacity pair and swatch by the check boxes.
    connect(FColorPresets, &TPresetCombo::Applied, this, [this] {
        const int Preset = FToolsPanel->cmbColorPreset->currentIndex();
        EnableColorBrushControls();
        // Just the built-in presets set the size here; a user preset brings its own through
        // LoadColorPreset.
        if (Preset >= 0 && Preset < kBuiltInColorPresets)
            FToolsPanel->trbBrushSize->setValue(ColorBrushPresets[size_t(Preset)].Size);
        ApplyBrushSettings();
    });
    connect(FColorPresets, &TPresetCombo::Added, this, [this] {
        FToolsPanel->chkAutoColorBrush->setChecked(true);
        // Called by hand because setChecked() does not emit clicked, and the preset combo has to
        // be shown before the new preset is applied.
        chkAutoColorBrushClick();
        FColorPresets->ApplyChosen();
    });
    connect(FColorPresets, &TPresetCombo::BuiltInRefused, this, [this](bool Deleting) {
        reporter().showMessage(Deleting ? GetLanguageText("cannot_del_default_CP_msg") + " : error 29"
                                        : GetLanguageText("cannot_rename_default_CP_msg") + " : error 28");
    });
    // Connected to clicked and not to toggled, so the setChecked() calls in this function do not
    // run the handlers by themselves.
    connect(FToolsPanel->chkAutoColorBrush, &QCheckBox::clicked, this, &TForm1::chkAutoColorBrushClick);
    connect(FToolsPanel->chkMultiplyColor, &QCheckBox::clicked, this, &TForm1::chkMultiplyColorClick);
}

// Replaces the whole current slot and then loads it into the controls. The values are listed in
// the order of the slot's members, so a change to that order must be made here too. Without a
// valid slot nothing happens.
void TForm1::LoadColorPreset(const TBrushOptionPreset& Preset) {
    if (FCurrentSlot < 0 || FCurrentSlot >= kToolSlotCount) return;
    FToolSlots[size_t(FCurrentSlot)] = {Preset.Red,  Preset.Green,   Preset.Blue,
                                        Preset.Size, Preset.Opacity, Preset.Hardness};
    LoadToolSlot(FCurrentSlot);
}

// Decides what may be edited. With a built-in preset and the auto box ticked, Shape1 is off and
// opacity depends on the multiply box; with a user preset, or the auto box cleared, both are on.
// An index of -1 counts as not being a user preset.
void TForm1::EnableColorBrushControls() {
    const bool UserPreset = FToolsPanel->cmbColorPreset->currentIndex() >= kBuiltInColorPresets;
    const bool Auto = FToolsPanel->chkAutoColorBrush->isChecked();
    const bool OpacityOn = UserPreset || !Auto || FToolsPanel->chkMultiplyColor->isChecked();
    FToolsPanel->trbBrushOpacity->setEnabled(OpacityOn);
    FToolsPanel->edtBrushOpacity->setEnabled(OpacityOn);
    FToolsPanel->Shape1->setEnabled(UserPreset || !Auto);
}

void TForm1::chkAutoColorBrushClick() {
    const int Preset = FToolsPanel->cmbColorPreset->currentIndex();
    const bool Auto = FToolsPanel->chkAutoColorBrush->isChecked();
    FToolsPanel->cmbColorPreset->setVisible(Auto);
    EnableColorBrushControls();
    // With four built-in presets, combo index 5 loads Items[1]. An index of -1 fits neither
    // branch, so the values stay as they are.
    if (Auto && Preset >= kBuiltInColorPresets) {
        LoadColorPreset(BrushOptionPresets().Items[size_t(Preset - kBuiltInColorPresets)]);
    } else if (Auto && Preset >= 0) {
        FToolsPanel->trbBrushSize->setValue(ColorBrushPresets[size_t(Preset)].Size);
    }
    ApplyBrushSettings();
    // The combo may just have appeared or gone, so the groups are laid out again at the end.
    ArrangeOptionGroups();
}

// The multiply box can switch the opacity controls on or off, so these are updated before the
// settings are applied.
void TForm1::chkMultiplyColorClick() {
    EnableColorBrushControls();
    ApplyBrushSettings();
}

} // namespace tessel
