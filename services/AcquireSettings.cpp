/*
 * Moves the scanner dialog's choices between a TAcquireSettings record and one key of the user's
 * settings store. Loading overlays the stored values on whatever the record already holds, so the
 * caller supplies the defaults, and saving writes the whole record. Both sides share the value
 * names and must stay in step.
 */
#include "services/AcquireSettings.h"

#include "platform/Settings.h"
#include "platform/SettingsValues.h"

namespace tessel {

std::string AcquireSettingsKey() {
    return editionRoot() + "\\acquire";
}

void LoadAcquireSettings(TAcquireSettings& S) {
    const SettingsStore& Store = SettingsStore::user();
    const std::string Key = AcquireSettingsKey();
    // A value that is missing or outside Min to Max leaves the field alone: a stored Dpisetting of
    // 2 does not fit 0 to 1, so the earlier choice stays.
    const auto Int = [&](const char* Name, int& Value, int Min, int Max) {
        if (auto V = readIntegerWithin(Store, Key, Name, Min, Max)) Value = *V;
    };
    const auto Bool = [&](const char* Name, bool& Value) {
        if (auto V = readBoolean(Store, Key, Name)) Value = *V;
    };
    Int("SizeOptions", S.SizeOptions, soStandard, soFree);
    // The upper bound follows the size table, so a stored index cannot point past its end.
    Int("stdsizeindex", S.StdSizeIndex, 0, int(kStandardPictureSizes.size()) - 1);
    Int("LengthUnit", S.LengthUnit, luInch, luPixel);
    for (auto [Name, Value] : {std::pair{"customwidth", &S.CustomWidth}, std::pair{"customheight", &S.CustomHeight}})
        if (auto V = readFloatWithin(Store, Key, Name, 0, TAcquireSettings::kMaxLength)) *Value = *V;
    Bool("usescannerUI", S.UseScannerUI);
    Bool("doAutolevel", S.AutoLevel);
    Int("Dpisetting", S.DpiSetting, 0, 1);
    Int("CustomDpiVal", S.CustomDpi, TAcquireSettings::kMinDpi, TAcquireSettings::kMaxDpi);
    Int("tmpFolderOptions", S.TmpFolderOptions, 0, 1);
    // The folder is taken as stored, with no check that it exists; an empty stored string also
    // replaces the field.
    if (auto V = Store.readString(Key, "customfolderpath")) S.CustomFolder = *V;
}

// The two switches are written as 1 or 0, and the loader reads them back as booleans. A
// std::exception from the store becomes false, so callers must look at the result.
bool SaveAcquireSettings(const TAcquireSettings& S) {
    try {
        SettingsStore& Store = SettingsStore::user();
        const std::string Key = AcquireSettingsKey();
        Store.writeInteger(Key, "SizeOptions", S.SizeOptions);
        Store.writeInteger(Key, "stdsizeindex", S.StdSizeIndex);
        Store.writeFloat(Key, "customwidth", S.CustomWidth);
        Store.writeFloat(Key, "customheight", S.CustomHeight);
        Store.writeInteger(Key, "LengthUnit", S.LengthUnit);
        Store.writeInteger(Key, "usescannerUI", S.UseScannerUI ? 1 : 0);
        Store.writeInteger(Key, "doAutolevel", S.AutoLevel ? 1 : 0);
        Store.writeInteger(Key, "Dpisetting", S.DpiSetting);
        Store.writeInteger(Key, "CustomDpiVal", S.CustomDpi);
        Store.writeInteger(Key, "tmpFolderOptions", S.TmpFolderOptions);
        Store.writeString(Key, "customfolderpath", S.CustomFolder);
        return true;
    } catch (const std::exception&) {
        return false; // an unwritable store keeps its old values
    }
}

} // namespace tessel
