// The main window's settings in the user's settings store.
#include "editor/dlgMain.h"
#include "editor/panels/RetouchPanel.h"
#include "editor/panels/ToolsPanel.h"

#include "imageio/myCMS.h"
#include "platform/Settings.h"
#include "platform/SettingsValues.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace tessel {

namespace {

// Keeps the window's settings between sessions: one pass reads the user's store into the retouch
// page, the tools panel and the per-tool brush slots, another writes them back. Loaded numbers go
// through the controls' own change handlers, so sliders, edits and brush follow as if the user had
// typed them. FToolsPanel and its connections from BuildTools must therefore exist before loading
// starts. Colour management has its own subkey and is loaded even when the main key is missing.
// Saving keeps the units that loading expects, percent in some values and 0 to 255 in others.
constexpr int kLightTypeSoft = 0;
constexpr int kLightTypeMediumSoft = 3;
constexpr int kMaxBrushSize = 1000;

std::string SlotValue(const char* Name, int Slot) {
    return Name + std::to_string(Slot);
}

} // namespace

// A value missing, of another type, NaN or infinite leaves its control or field as it is;
// a number outside its control's range is taken at the nearer end.
void TForm1::LoadSettings() {
    // With no main key the block below is skipped whole, so the controls, slots and window
    // arrangement stay as they were built.
    SettingsStore& Store = SettingsStore::user();
    const std::string Key(FEdition.SettingsRoot);
    if (Store.keyExists(Key)) {
        constexpr int32_t kAny = std::numeric_limits<int32_t>::max();
        // The bounds span the whole 32-bit range, so a number is judged by value alone: 3 picks
        // medium soft, and anything else, such as 7, falls back to soft.
        if (auto Light = readIntegerWithin(Store, Key, "LightType", -kAny - 1, kAny)) {
            PanelRetouch->rbtnMediumSoftLight2->setChecked(*Light == kLightTypeMediumSoft);
            PanelRetouch->rbtnSoftLight2->setChecked(*Light != kLightTypeMediumSoft);
        }
        // The retouch page's values, kept within their sliders.
        if (auto V = readFloatWithin(Store, Key, "Skin", SkinSizeMin, SkinSizeMax))
            PanelRetouch->ShowSkinSize(*V);
        // Rounding goes to the nearest whole number, with halves to the even one in the default
        // rounding mode: 2.5 becomes 2, 3.5 becomes 4.
        if (auto V = readFloatWithin(Store, Key, "SBlurRadius", SmoothnessMin, SmoothnessMax))
            PanelRetouch->ShowSmoothness(static_cast<int>(std::nearbyint(*V)));
        // The store holds a percentage, the panel takes 0 to 255. The fraction is dropped first:
        // 50.9 becomes 50, then 50 * 255 / 100.0 = 127.5, which rounds to 128.
        if (auto V = readFloatWithin(Store, Key, "ConstrastOpacity", 0, 100))
            PanelRetouch->ShowSkinSharp(static_cast<int>(std::nearbyint(static_cast<int>(*V) * 255 / 100.0)));
        // Unlike its neighbours, this box does not keep its state when the value is missing: it is
        // cleared.
        PanelRetouch->chkHighlightClip->setChecked(
            readBoolean(Store, Key, "UseHighlightclip").value_or(false));
        if (auto V = readIntegerWithin(Store, Key, "Pimple", kPimplePositionMin, kPimplePositionMax))
            FPimplePosition = *V;
        // The edits below hand their values on as the user's would; no tool slot takes them.
        const int Slot = std::exchange(FCurrentSlot, -1);
        // setValue does not emit editingFinished, so the signal is sent by hand; without it the
        // sliders and the brush would not follow the loaded number. Each handler ends up in
        // ApplyBrushSettings or marks the feather as changed.
        auto Edit = [&](const char* Name, auto* Control, double Min, double Max) {
            if (auto V = readFloatWithin(Store, Key, Name, Min, Max)) {
                // Control's pointer type picks the branch at compile time: a QDoubleSpinBox keeps
                // 12.5, an integer box gets 12.
                if constexpr (std::is_same_v<decltype(Control), QDoubleSpinBox*>)
                    Control->setValue(*V);
                else
                    Control->setValue(static_cast<int>(std::nearbyint(*V)));
                emit Control->editingFinished();
            }
        };
        Edit("Edge", FToolsPanel->edtFeather, FToolsPanel->edtFeather->minimum(),
             FToolsPanel->edtFeather->maximum());
        // The limits come from the slider, not the edit, because the edit's handler throws away a
        // number the slider cannot show.
        Edit("SelectBrush", FToolsPanel->edtSelBrushSize, FToolsPanel->trbSelBrushSize->minimum(),
             FToolsPanel->trbSelBrushSize->maximum());
        // Moving this slider also copies its size to the selection brush, overwriting
        // "SelectBrush"; slot 0's size, set after the loop, has the last word.
        Edit("BrushSize", FToolsPanel->edtBrushSize, FToolsPanel->trbBrushSize->minimum(),
             FToolsPanel->trbBrushSize->maximum());
        Edit("BrushOpacity", FToolsPanel->edtBrushOpacity, FToolsPanel->edtBrushOpacity->minimum(),
             FToolsPanel->edtBrushOpacity->maximum());
        Edit("StampOpacity", FToolsPanel->edtStampBrushOpacity, FToolsPanel->edtStampBrushOpacity->minimum(),
             FToolsPanel->edtStampBrushOpacity->maximum());
        // Slot opacities are slider positions from 0 to 255, unlike the percentages read above. A
        // value that cannot be read leaves that member of the slot alone.
        for (int n = 0; n < kToolSlotCount; ++n) {
            TToolSlot& Values = FToolSlots[size_t(n)];
            if (auto V = readIntegerWithin(Store, Key, SlotValue("brushSize", n), 0, kMaxBrushSize))
                Values.Size = *V;
            if (auto V = readIntegerWithin(Store, Key, SlotValue("brushOpacity", n), 0, 255))
                Values.Opacity = *V;
            if (auto V = readIntegerWithin(Store, Key, SlotValue("brushHardness", n), 0, 255))
                Values.Hardness = *V;
        }
        // The slots win over "SelectBrush" and "StampOpacity".
        FToolsPanel->edtSelBrushSize->setValue(FToolSlots[0].Size);
        emit FToolsPanel->edtSelBrushSize->editingFinished();
        // Position to percent in whole numbers, rounded down: 255 gives 100, 128 gives 12800 / 255
        // = 50. The signal that follows turns the percent back into a slider position.
        FToolsPanel->edtStampBrushOpacity->setValue(FToolSlots[6].Opacity * 100 / 255);
        emit FToolsPanel->edtStampBrushOpacity->editingFinished();
        // The slot comes back only after the last emitted signal; earlier, ApplyBrushSettings
        // would write the loaded control values into it.
        FCurrentSlot = Slot;
        SetTwoWindows(!readBoolean(Store, Key, "OneWindow").value_or(true));
    }
    LoadCmsSettings(Key + "\\CMS");
}

// Works on a local copy of the properties: each value found replaces one field, and SetProperties
// hands the result over in one go at the end. Fields without a stored value keep what GlobalCMS
// had.
void TForm1::LoadCmsSettings(const std::string& Key) {
    SettingsStore& Store = SettingsStore::user();
    if (!Store.keyExists(Key)) {
        // First run: colour management on with its defaults, nothing asked.
        GlobalCMS->SetEnabled(true);
        GlobalCMS->ShowSettingsDialog(false);
        return;
    }
    TICCProfileProperties Properties = GlobalCMS->GetProperties();
    auto String = [&](const char* Name, std::string& Field) {
        if (auto V = Store.readString(Key, Name)) Field = *V;
    };
    auto Integer = [&](const char* Name, int32_t& Field, int32_t Min, int32_t Max) {
        if (auto V = readIntegerWithin(Store, Key, Name, Min, Max)) Field = *V;
    };
    auto Boolean = [&](const char* Name, bool& Field) {
        if (auto V = readBoolean(Store, Key, Name)) Field = *V;
    };
    String("WorkingICC", Properties.WorkingICC);
    String("InputICC", Properties.InputICC);
    String("CMYKICC", Properties.CMYKICC);
    String("MonitorICC", Properties.MonitorICC);
    String("ProofICC", Properties.ProofICC);
    Boolean("BPCompensation", Properties.BPCompensation);
    Boolean("UseProof", Properties.UseProof);
    // ICC rendering intents are numbered 0 to 3.
    Integer("Intent", Properties.Intent, 0, 3);
    Integer("RGBPolicies", Properties.RGBPolicies, kPolicyUseImageProfile, kPolicyDiscard);
    // The two pixel formats are not saved; they are set afresh on each load.
    Properties.ImageFormat = kPixelFormatBGRA;
    Properties.DisplayFormat = kPixelFormatBGRA;
    // Embedding and the on/off switch live in GlobalCMS itself, not in the properties, so they are
    // passed on separately.
    if (auto Embed = readBoolean(Store, Key, "Embedtofile")) GlobalCMS->SetEmbedProfile(*Embed);
    if (auto Enable = readBoolean(Store, Key, "EnableCMS")) GlobalCMS->SetEnabled(*Enable);
    GlobalCMS->SetProperties(Properties);
}

// A write that throws std::runtime_error skips all writes after it, colour management included;
// those already made are not undone here.
void TForm1::SaveSettings() {
    try {
        SettingsStore& Store = SettingsStore::user();
        const std::string Key(FEdition.SettingsRoot);
        Store.writeInteger(Key, "LightType",
                           PanelRetouch->rbtnSoftLight2->isChecked() ? kLightTypeSoft : kLightTypeMediumSoft);
        Store.writeInteger(Key, "Pimple", FPimplePosition);
        TRetouchControls Retouch;
        PanelRetouch->ReadControls(Retouch);
        Store.writeFloat(Key, "Skin", ClampSkinSize(Retouch.SkinSize));
        Store.writeFloat(Key, "SBlurRadius", ClampSmoothness(Retouch.Smoothness));
        // Stored as a percentage, the unit LoadSettings converts back to 0 to 255.
        Store.writeFloat(Key, "ConstrastOpacity", SkinSharpPercent(Retouch.SkinSharp));
        Store.writeInteger(Key, "UseHighlightclip", PanelRetouch->chkHighlightClip->isChecked() ? 1 : 0);
        // These are written as floats, even from integer edits, because loading reads them all
        // with readFloatWithin.
        Store.writeFloat(Key, "Edge", FToolsPanel->edtFeather->value());
        Store.writeFloat(Key, "SelectBrush", FToolsPanel->edtSelBrushSize->value());
        Store.writeFloat(Key, "BrushSize", FToolsPanel->edtBrushSize->value());
        Store.writeFloat(Key, "BrushOpacity", FToolsPanel->edtBrushOpacity->value());
        Store.writeFloat(Key, "StampOpacity", FToolsPanel->edtStampBrushOpacity->value());
        // Slots are saved from FToolSlots, not from the controls, which show the values of one
        // tool at a time.
        for (int n = 0; n < kToolSlotCount; ++n) {
            Store.writeInteger(Key, SlotValue("brushSize", n), FToolSlots[n].Size);
            Store.writeInteger(Key, SlotValue("brushOpacity", n), FToolSlots[n].Opacity);
            Store.writeInteger(Key, SlotValue("brushHardness", n), FToolSlots[n].Hardness);
        }
        Store.writeInteger(Key, "OneWindow", mnuOneWindow->isChecked() ? 1 : 0);
        SaveCmsSettings(Key + "\\CMS");
    } catch (const std::runtime_error&) {
        // A store that cannot be written keeps its old values; closing goes on.
    }
}

// Catches nothing itself: a failed write ends in the handler of SaveSettings, its caller.
void TForm1::SaveCmsSettings(const std::string& Key) {
    SettingsStore& Store = SettingsStore::user();
    const TICCProfileProperties Properties = GlobalCMS->GetProperties();
    Store.writeString(Key, "InputICC", Properties.InputICC);
    Store.writeString(Key, "WorkingICC", Properties.WorkingICC);
    Store.writeString(Key, "CMYKICC", Properties.CMYKICC);
    Store.writeString(Key, "MonitorICC", Properties.MonitorICC);
    Store.writeString(Key, "ProofICC", Properties.ProofICC);
    Store.writeInteger(Key, "BPCompensation", Properties.BPCompensation ? 1 : 0);
    Store.writeInteger(Key, "UseProof", Properties.UseProof ? 1 : 0);
    Store.writeInteger(Key, "Intent", Properties.Intent);
    Store.writeInteger(Key, "RGBPolicies", Properties.RGBPolicies);
    Store.writeInteger(Key, "Embedtofile", GlobalCMS->EmbedProfileEnabled() ? 1 : 0);
    Store.writeInteger(Key, "EnableCMS", GlobalCMS->Enabled() ? 1 : 0);
}

} // namespace tessel
