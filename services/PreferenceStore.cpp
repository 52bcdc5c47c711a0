/*
 * Keeps the program's preferences in one shared object, fills it from the user's settings store
 * and writes it back. Load and Save derive the same key from the root and use the same value
 * names, so a name changed in one must change in the other. Stored values are filtered on the way
 * in, while Save writes the fields as they stand. An absent value under the Properties key leaves
 * its field alone, so the construction defaults show through.
 */
#include "services/PreferenceStore.h"

#include "imaging/common.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "platform/SettingsValues.h"
#include "services/UpdateCheck.h"

#include <algorithm>

namespace tessel {

namespace {

std::string PropertiesKey(std::string_view Root) {
    return std::string(Root) + "\\Properties";
}

// A home of /home/u gives "/home/u/Camera/". A runtime_error on the way gives an empty string;
// letting it out would make the constructor, and so the first call of Preferences, throw.
std::string DefaultQvFolder() {
    try {
        return WithTrailingSeparator((homeFolder() / "Camera").string());
    } catch (const std::runtime_error&) {
        return {};
    }
}

// An empty optional leaves Field as it was, which is how defaults survive a missing value.
template <class Value> void Take(std::optional<Value> Stored, Value& Field) {
    if (Stored) Field = *Stored;
}

// Empty stays empty: WithTrailingSeparator alone would turn it into "/", the root folder.
std::string KeptFolder(const std::string& Folder) {
    return Folder.empty() ? Folder : WithTrailingSeparator(Folder);
}

// A number outside 0..2 falls back to 0 and is not clamped to the nearest, so 7 gives 0, not 2.
int SaveMethodOf(int32_t Stored) {
    return Stored >= 0 && Stored <= 2 ? Stored : 0;
}

} // namespace

TPreferenceStore::TPreferenceStore() : SaveQvFolder(DefaultQvFolder()) {}

// Sets both fields together to keep them in step; assigning AutoUpdateChecked alone would leave
// the number that Save writes unchanged.
void TPreferenceStore::SetAutoUpdateChecked(bool Checked) {
    AutoUpdateChecked = Checked;
    AutoUpdateSetting = Checked ? AutoUpdateInterval : 0;
}

void TPreferenceStore::Load(std::string_view Root) {
    const SettingsStore& Store = SettingsStore::user();
    FixedSaveFolder = {};
    // The qualified name is needed: inside the class a plain HistoryLimit is this object's field,
    // not the program's limit.
    HistoryLimit = tessel::HistoryLimit.Steps;
    // Only on or off is read back; the interval comes from AutoUpdateInterval. A root without the
    // value counts as checked, and a missing root leaves both fields untouched.
    if (Store.keyExists(Root)) SetAutoUpdateChecked(readBoolean(Store, Root, "AutoUpdate").value_or(true));
    const std::string Key = PropertiesKey(Root);
    if (!Store.keyExists(Key)) return;
    Take(readBoolean(Store, Key, "UseFixSaveFolder"), FixedSaveFolder.Use);
    if (const auto Folder = Store.readString(Key, "FixSaveFolder")) FixedSaveFolder.Folder = *Folder;
    if (const auto Steps = Store.readInteger(Key, "HistoryLimit")) HistoryLimit = StoredHistoryLimit(*Steps, HistoryLimit);
    if (const auto Method = Store.readInteger(Key, "SaveMethod")) SaveMethod = SaveMethodOf(*Method);
    if (const auto Folder = Store.readString(Key, "SaveFolder")) SaveFolder = KeptFolder(*Folder);
    if (const auto Method = Store.readInteger(Key, "SaveQvMethod")) SaveQvMethod = SaveMethodOf(*Method);
    if (const auto Folder = Store.readString(Key, "SaveQvFolder")) SaveQvFolder = KeptFolder(*Folder);
    TAutoRetouchPreset& P = AutoRetouch;
    Take(readIntegerWithin(Store, Key, "BlurLarge", 5, 30), P.BlurLarge);
    Take(readIntegerWithin(Store, Key, "BlurSmall", 5, 30), P.BlurSmall);
    Take(readFloatWithin(Store, Key, "MultiplierLarge", 0.5, 2.0), P.MultiplierLarge);
    Take(readFloatWithin(Store, Key, "MultiplierSmall", 0.5, 2.0), P.MultiplierSmall);
    Take(readBoolean(Store, Key, "UseHighContrastLarge"), P.UseHighContrastLarge);
    Take(readBoolean(Store, Key, "UseHighContrastSmall"), P.UseHighContrastSmall);
    Take(readIntegerWithin(Store, Key, "ContrastOpaLarge", 0, 255), P.ContrastOpaLarge);
    Take(readIntegerWithin(Store, Key, "ContrastOpaSmall", 0, 255), P.ContrastOpaSmall);
    Take(readIntegerWithin(Store, Key, "AutoRetouchIndex", 0, 1), P.AutoRetouchIndex);
    Take(readFloatWithin(Store, Key, "AutoColorBlackClip", 0, 100), AutoColor.BlackClip);
    Take(readFloatWithin(Store, Key, "AutoColorWhiteClip", 0, 100), AutoColor.WhiteClip);
    Take(readBoolean(Store, Key, "AutoColorQuantityClip"), AutoColor.QuantityClip);
    Take(readBoolean(Store, Key, "AutoColorLimited"), AutoColor.Limited);
    Take(readFloatWithin(Store, Key, "AutoBalanceBlackClip", 0, 100), AutoBalanceBlackClip);
    Take(readFloatWithin(Store, Key, "AutoBalanceWhiteClip", 0, 100), AutoBalanceWhiteClip);
}

void TPreferenceStore::Save(std::string_view Root) const {
    SettingsStore& Store = SettingsStore::user();
    // Two try blocks, so a failure on the root's value does not stop those under Properties.
    // Within the second, the first write that throws ends the block.
    try {
        Store.writeInteger(Root, "AutoUpdate", AutoUpdateSetting);
    } catch (const std::runtime_error&) {
    }
    const std::string Key = PropertiesKey(Root);
    const TAutoRetouchPreset& P = AutoRetouch;
    try {
        Store.writeInteger(Key, "UseFixSaveFolder", FixedSaveFolder.Use ? 1 : 0);
        Store.writeString(Key, "FixSaveFolder", FixedSaveFolder.Folder.string());
        Store.writeInteger(Key, "HistoryLimit", HistoryLimit);
        Store.writeInteger(Key, "SaveMethod", SaveMethod);
        Store.writeString(Key, "SaveFolder", SaveFolder);
        Store.writeInteger(Key, "SaveQvMethod", SaveQvMethod);
        Store.writeString(Key, "SaveQvFolder", SaveQvFolder);
        Store.writeInteger(Key, "BlurLarge", P.BlurLarge);
        Store.writeInteger(Key, "BlurSmall", P.BlurSmall);
        Store.writeFloat(Key, "MultiplierLarge", P.MultiplierLarge);
        Store.writeFloat(Key, "MultiplierSmall", P.MultiplierSmall);
        Store.writeInteger(Key, "UseHighContrastLarge", P.UseHighContrastLarge ? 1 : 0);
        Store.writeInteger(Key, "UseHighContrastSmall", P.UseHighContrastSmall ? 1 : 0);
        Store.writeInteger(Key, "ContrastOpaLarge", P.ContrastOpaLarge);
        Store.writeInteger(Key, "ContrastOpaSmall", P.ContrastOpaSmall);
        Store.writeFloat(Key, "AutoBalanceBlackClip", AutoBalanceBlackClip);
        Store.writeFloat(Key, "AutoBalanceWhiteClip", AutoBalanceWhiteClip);
        Store.writeFloat(Key, "AutoColorBlackClip", AutoColor.BlackClip);
        Store.writeFloat(Key, "AutoColorWhiteClip", AutoColor.WhiteClip);
        Store.writeInteger(Key, "AutoColorQuantityClip", AutoColor.QuantityClip ? 1 : 0);
        Store.writeInteger(Key, "AutoColorLimited", AutoColor.Limited ? 1 : 0);
        Store.writeInteger(Key, "AutoRetouchIndex", P.AutoRetouchIndex);
    } catch (const std::runtime_error&) {
    }
}

// Built on the first call with the constructor's defaults; stored values show only after Load.
TPreferenceStore& Preferences() {
    static TPreferenceStore Store;
    return Store;
}

std::string WithTrailingSeparator(std::string_view Folder) {
    std::string Text(Folder);
    if (!Text.ends_with('/')) Text += '/';
    return Text;
}

// Small positive values are raised and large ones cut: 1 gives 3, 5000 gives 999, and -7 gives -1.
// Zero is tested before the clamp, which would make it 3.
int StoredHistoryLimit(int32_t Stored, int Current) {
    if (Stored < 0) return -1;
    if (Stored == 0) return Current;
    return std::clamp(Stored, 3, 999);
}

} // namespace tessel
