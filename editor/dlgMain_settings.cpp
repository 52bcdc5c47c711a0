// The main window's settings in the user's settings store.
#include "editor/dlgMain.h"

#include "imageio/myCMS.h"
#include "platform/Settings.h"

#include <QAction>
#include <QRadioButton>

#include <stdexcept>

namespace tessel {

namespace {

constexpr int kLightTypeSoft = 0;
constexpr int kLightTypeMediumSoft = 3;

std::string SlotValue(const char* Name, int Slot) {
    return Name + std::to_string(Slot);
}

} // namespace

// A value missing or of another type leaves its control or field as it is.
void TForm1::LoadSettings() {
    SettingsStore& Store = SettingsStore::user();
    const std::string& Key = FEdition.SettingsRoot;
    if (Store.keyExists(Key)) {
        if (auto Light = Store.readInteger(Key, "LightType")) {
            rbtnMediumSoftLight2->setChecked(*Light == kLightTypeMediumSoft);
            rbtnSoftLight2->setChecked(*Light != kLightTypeMediumSoft);
        }
        for (int n = 0; n < kToolSlotCount; ++n) {
            TToolSlot& Slot = FToolSlots[n];
            if (auto V = Store.readInteger(Key, SlotValue("brushSize", n))) Slot.Size = *V;
            if (auto V = Store.readInteger(Key, SlotValue("brushOpacity", n))) Slot.Opacity = *V;
            if (auto V = Store.readInteger(Key, SlotValue("brushHardness", n))) Slot.Hardness = *V;
        }
        const std::optional<int32_t> One = Store.readInteger(Key, "OneWindow");
        SetTwoWindows(One.has_value() && *One == 0);
    }
    LoadCmsSettings(Key + "\\CMS");
}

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
    auto Integer = [&](const char* Name, int32_t& Field) {
        if (auto V = Store.readInteger(Key, Name)) Field = *V;
    };
    auto Boolean = [&](const char* Name, bool& Field) {
        if (auto V = Store.readInteger(Key, Name)) Field = *V != 0;
    };
    String("WorkingICC", Properties.WorkingICC);
    String("InputICC", Properties.InputICC);
    String("CMYKICC", Properties.CMYKICC);
    String("MonitorICC", Properties.MonitorICC);
    String("ProofICC", Properties.ProofICC);
    Boolean("BPCompensation", Properties.BPCompensation);
    Boolean("UseProof", Properties.UseProof);
    Integer("Intent", Properties.Intent);
    Integer("RGBPolicies", Properties.RGBPolicies);
    Properties.ImageFormat = kPixelFormatBGRA;
    Properties.DisplayFormat = kPixelFormatBGRA;
    if (auto Embed = Store.readInteger(Key, "Embedtofile")) GlobalCMS->SetEmbedProfile(*Embed != 0);
    if (auto Enable = Store.readInteger(Key, "EnableCMS")) GlobalCMS->SetEnabled(*Enable != 0);
    GlobalCMS->SetProperties(Properties);
}

void TForm1::SaveSettings() {
    try {
        SettingsStore& Store = SettingsStore::user();
        const std::string& Key = FEdition.SettingsRoot;
        Store.writeInteger(Key, "LightType",
                           rbtnSoftLight2->isChecked() ? kLightTypeSoft : kLightTypeMediumSoft);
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
