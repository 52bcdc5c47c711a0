// The preference settings: what a fresh program holds, what the settings give, and what a
// confirmed dialog writes back.
#include "imaging/common.h"
#include "platform/Settings.h"
#include "services/PreferenceStore.h"
#include "services/UpdateCheck.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

// Values sit on two levels: AutoUpdate directly under the root, the others these tests touch under
// its Properties key. A test that plants or checks a raw value has to pick the right one.
const std::string kRoot(kRetouchingRoot);
const std::string kKey = kRoot + "\\Properties";

// AutoUpdateInterval and HistoryLimit are globals that outlive a test, so the constructor puts
// them back before each one. Without that, the interval of 7 set by the auto-update test could
// reach a later test in the same process.
class PreferenceStore : public ::testing::Test {
protected:
    PreferenceStore() {
        AutoUpdateInterval = 1;
        HistoryLimit = THistoryLimit{};
    }
    // Load and Save work on this same user store, which lets a test plant raw values before Load
    // and check what Save wrote.
    SettingsStore& Store = SettingsStore::user();
};

TEST_F(PreferenceStore, WithoutSettingsEveryReaderSeesTheStartValues) {
    TPreferenceStore Prefs;
    Prefs.Load(kRoot);
    const TAutoRetouchPreset& P = Prefs.AutoRetouch;
    EXPECT_EQ(P.AutoRetouchIndex, 1);
    EXPECT_EQ(P.BlurLarge, 15);
    EXPECT_EQ(P.BlurSmall, 15);
    EXPECT_EQ(P.MultiplierLarge, 1.0);
    EXPECT_EQ(P.MultiplierSmall, 1.0);
    EXPECT_TRUE(P.UseHighContrastLarge);
    EXPECT_FALSE(P.UseHighContrastSmall);
    EXPECT_EQ(P.ContrastOpaLarge, 77);
    EXPECT_EQ(P.ContrastOpaSmall, 77);
    EXPECT_EQ(Prefs.AutoColor.BlackClip, 1.0);
    EXPECT_EQ(Prefs.AutoColor.WhiteClip, 1.0);
    EXPECT_FALSE(Prefs.AutoColor.QuantityClip);
    EXPECT_TRUE(Prefs.AutoColor.Limited);
    EXPECT_EQ(Prefs.AutoBalanceBlackClip, 5.0);
    EXPECT_EQ(Prefs.AutoBalanceWhiteClip, 5.0);
    EXPECT_FALSE(Prefs.FixedSaveFolder.Use);
    EXPECT_EQ(Prefs.HistoryLimit, 20); // the program's history limit
    EXPECT_EQ(Prefs.SaveMethod, 0);
    // Only the tail is compared, as the part before it is not fixed by the test.
    EXPECT_TRUE(Prefs.SaveQvFolder.ends_with("/Camera/")) << Prefs.SaveQvFolder;
    EXPECT_TRUE(Prefs.AutoUpdateChecked);
}

TEST_F(PreferenceStore, WhatIsWrittenIsReadBackUnderTheSameRootOnly) {
    TPreferenceStore Written;
    // The values run in the order in which the fields are declared. Each differs from its start
    // value, and each Large from its Small, so a field left out of Save or Load, or a swapped
    // pair, shows up below.
    Written.AutoRetouch = {0, 22, 9, 1.5, 0.75, false, true, 200, 10};
    Written.AutoColor.BlackClip = 2.5;
    Written.AutoColor.WhiteClip = 0.5;
    Written.AutoColor.QuantityClip = true;
    Written.AutoColor.Limited = false;
    Written.AutoBalanceBlackClip = 3;
    Written.AutoBalanceWhiteClip = 4;
    Written.FixedSaveFolder = {true, "/photos/out"};
    Written.HistoryLimit = -1;
    Written.SaveMethod = 2;
    Written.SaveFolder = "/photos/ps/";
    Written.SaveQvMethod = 1;
    Written.SaveQvFolder = "/photos/qv/";
    // The box is set through its method because the stored number has to change with it: unchecked
    // is kept as AutoUpdate 0.
    Written.SetAutoUpdateChecked(false);
    Written.Save(kRoot);
    // These read the store directly. A name misspelt the same way in Save and Load would still
    // pass the round trip, but not this.
    EXPECT_EQ(Store.readInteger(kKey, "HistoryLimit"), -1);
    EXPECT_EQ(Store.readInteger(kRoot, "AutoUpdate"), 0);
    EXPECT_EQ(Store.readFloat(kKey, "MultiplierLarge"), 1.5);

    TPreferenceStore Read;
    Read.Load(kRoot);
    EXPECT_EQ(Read.AutoRetouch.AutoRetouchIndex, 0);
    EXPECT_EQ(Read.AutoRetouch.BlurLarge, 22);
    EXPECT_EQ(Read.AutoRetouch.BlurSmall, 9);
    EXPECT_EQ(Read.AutoRetouch.MultiplierLarge, 1.5);
    EXPECT_EQ(Read.AutoRetouch.MultiplierSmall, 0.75);
    EXPECT_FALSE(Read.AutoRetouch.UseHighContrastLarge);
    EXPECT_TRUE(Read.AutoRetouch.UseHighContrastSmall);
    EXPECT_EQ(Read.AutoRetouch.ContrastOpaLarge, 200);
    EXPECT_EQ(Read.AutoRetouch.ContrastOpaSmall, 10);
    EXPECT_EQ(Read.AutoColor.BlackClip, 2.5);
    EXPECT_EQ(Read.AutoColor.WhiteClip, 0.5);
    EXPECT_TRUE(Read.AutoColor.QuantityClip);
    EXPECT_FALSE(Read.AutoColor.Limited);
    EXPECT_EQ(Read.AutoBalanceBlackClip, 3);
    EXPECT_EQ(Read.AutoBalanceWhiteClip, 4);
    EXPECT_TRUE(Read.FixedSaveFolder.Use);
    EXPECT_EQ(Read.FixedSaveFolder.Folder, "/photos/out");
    EXPECT_EQ(Read.HistoryLimit, -1);
    EXPECT_EQ(Read.SaveMethod, 2);
    EXPECT_EQ(Read.SaveFolder, "/photos/ps/");
    EXPECT_EQ(Read.SaveQvMethod, 1);
    EXPECT_EQ(Read.SaveQvFolder, "/photos/qv/");
    EXPECT_FALSE(Read.AutoUpdateChecked);
    EXPECT_EQ(Read.AutoUpdateSetting, 0);

    // A second root must still give the start values, which shows that nothing written above is
    // shared between roots.
    TPreferenceStore Other;
    Other.Load(kVuzazovRoot);
    EXPECT_EQ(Other.AutoRetouch.BlurLarge, 15);
    EXPECT_EQ(Other.HistoryLimit, 20);
}

TEST_F(PreferenceStore, StoredValuesAreTakenWithinTheirRanges) {
    // Choices and amounts are treated differently. A choice out of range falls back to its start
    // value (SaveMethod 7 gives 0, AutoRetouchIndex 5 gives 1), while an amount moves to the
    // nearest bound (BlurLarge 99 gives 30, a clip of -3 gives 0).
    Store.writeInteger(kKey, "SaveMethod", 7);
    Store.writeInteger(kKey, "SaveQvMethod", -2);
    Store.writeInteger(kKey, "BlurLarge", 99);
    Store.writeInteger(kKey, "BlurSmall", 1);
    Store.writeFloat(kKey, "MultiplierLarge", 9.0);
    // NaN compares false with both bounds, so plain range checks would let it through. It has no
    // nearest bound either, hence the start value 1.0.
    Store.writeFloat(kKey, "MultiplierSmall", std::numeric_limits<double>::quiet_NaN());
    Store.writeInteger(kKey, "ContrastOpaLarge", 1000);
    Store.writeInteger(kKey, "AutoRetouchIndex", 5);
    Store.writeFloat(kKey, "AutoColorBlackClip", -3);
    Store.writeString(kKey, "BlurSmall", "not a number"); // a value of the wrong type counts as absent
    Store.writeString(kKey, "SaveFolder", "/photos/out");
    Store.writeString(kKey, "SaveQvFolder", "/photos/qv/");
    TPreferenceStore Prefs;
    Prefs.Load(kRoot);
    EXPECT_EQ(Prefs.SaveMethod, 0);
    EXPECT_EQ(Prefs.SaveQvMethod, 0);
    EXPECT_EQ(Prefs.AutoRetouch.BlurLarge, 30);
    EXPECT_EQ(Prefs.AutoRetouch.BlurSmall, 15);
    EXPECT_EQ(Prefs.AutoRetouch.MultiplierLarge, 2.0);
    EXPECT_EQ(Prefs.AutoRetouch.MultiplierSmall, 1.0);
    EXPECT_EQ(Prefs.AutoRetouch.ContrastOpaLarge, 255);
    EXPECT_EQ(Prefs.AutoRetouch.AutoRetouchIndex, 1);
    EXPECT_EQ(Prefs.AutoColor.BlackClip, 0);
    // Folders are kept with their separator, and written so.
    EXPECT_EQ(Prefs.SaveFolder, "/photos/out/");
    EXPECT_EQ(Prefs.SaveQvFolder, "/photos/qv/");
    // Saving writes back what Load made of the values, so the stored SaveMethod 7 becomes 0 and
    // the folder gains its separator.
    Prefs.Save(kRoot);
    EXPECT_EQ(Store.readInteger(kKey, "SaveMethod"), 0);
    EXPECT_EQ(Store.readString(kKey, "SaveFolder"), "/photos/out/");
}

TEST_F(PreferenceStore, HistoryLimitsAreUnlimitedOrThreeToNineHundredNinetyNine) {
    struct TCase {
        int32_t Stored;
        int Limit;
    };
    // Any negative number means unlimited and becomes -1; 0 counts as not set and gives the
    // default 20; other values are held to 3..999, so 1 gives 3 and 5000 gives 999.
    for (const TCase& Case : {TCase{-1, -1}, TCase{-50, -1}, TCase{0, 20}, TCase{1, 3}, TCase{3, 3}, TCase{50, 50},
                              TCase{999, 999}, TCase{5000, 999}}) {
        Store.writeInteger(kKey, "HistoryLimit", Case.Stored);
        // A new object each round, so that no limit from the case before can pass for a loaded
        // one.
        TPreferenceStore Prefs;
        Prefs.Load(kRoot);
        EXPECT_EQ(Prefs.HistoryLimit, Case.Limit) << Case.Stored;
    }
}

TEST_F(PreferenceStore, TheAutoUpdateBoxFollowsTheSettingAndTheIntervalInForce) {
    // A missing value shows the box checked; it then gives the interval in force.
    Store.writeInteger(kKey, "BlurLarge", 15);
    // Differs from the 1 set by the fixture, so the 7 expected below can only come from the
    // interval in force at loading.
    AutoUpdateInterval = 7;
    TPreferenceStore Prefs;
    Prefs.Load(kRoot);
    EXPECT_TRUE(Prefs.AutoUpdateChecked);
    EXPECT_EQ(Prefs.AutoUpdateSetting, 7);
    Prefs.SetAutoUpdateChecked(false);
    Prefs.Save(kRoot);
    EXPECT_EQ(Store.readInteger(kRoot, "AutoUpdate"), 0);
    // Loading again into the same object must replace its state with the stored 0, even though the
    // interval in force is still 7.
    Prefs.Load(kRoot);
    EXPECT_FALSE(Prefs.AutoUpdateChecked);
    // The interval changes before the box is checked again. The stored 1 shows that checking takes
    // the current interval and not the 7 this object first loaded.
    AutoUpdateInterval = 1;
    Prefs.SetAutoUpdateChecked(true);
    Prefs.Save(kRoot);
    EXPECT_EQ(Store.readInteger(kRoot, "AutoUpdate"), 1);
}

// An existing separator is not doubled, so applying the function twice is harmless. An empty name
// becomes "/".
TEST(PreferenceFolders, OneSeparatorAtTheEnd) {
    EXPECT_EQ(WithTrailingSeparator("/photos/out"), "/photos/out/");
    EXPECT_EQ(WithTrailingSeparator("/photos/out/"), "/photos/out/");
    EXPECT_EQ(WithTrailingSeparator(""), "/");
}

} // namespace
} // namespace tessel
