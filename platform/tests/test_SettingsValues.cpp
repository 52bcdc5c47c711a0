/*
 * Checks the readers that turn a stored value into a usable one: absent when the kind or content
 * is unfit, otherwise clamped to the caller's range. One table of awkward values goes through the
 * float, integer and boolean readers, each row starting from an empty store. A second test uses
 * ranges without zero, where clamping has to move a stored zero as well.
 */
#include "platform/SettingsValues.h"

#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace tessel;

namespace {

constexpr std::string_view kKey = "Software\\Orvane\\Lustrix Plug-In\\Vuzazov";
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();
constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

// One row: store writes the value "V", and the three fields give what each reader must then
// return. An empty optional means the value has to read as absent, which differs from being
// clamped to 0.
struct HostileValue {
    const char* what;
    std::function<void(SettingsStore&)> store;
    std::optional<double> asFloat;    // read as a float within 0..255
    std::optional<int32_t> asInteger; // read as an integer within 0..255
    // No range applies here: an integer other than 0 is true, even the lowest one, and 0 is false
    // but present.
    std::optional<bool> asBoolean;
};

} // namespace

TEST(SettingsValues, HostileStoredValuesAreAbsentOrClamped) {
    // Infinities are absent, while finite values beyond the range are clamped: 1e300 gives 255,
    // +inf gives nothing.
    const HostileValue cases[] = {
        {"nothing stored", [](SettingsStore&) {}, {}, {}, {}},
        {"float NaN", [](SettingsStore& s) { s.writeFloat(kKey, "V", kNaN); }, {}, {}, {}},
        {"float +inf", [](SettingsStore& s) { s.writeFloat(kKey, "V", kInf); }, {}, {}, {}},
        {"float -inf", [](SettingsStore& s) { s.writeFloat(kKey, "V", -kInf); }, {}, {}, {}},
        {"float -1e300", [](SettingsStore& s) { s.writeFloat(kKey, "V", -1e300); }, 0.0, {}, {}},
        {"float 1e300", [](SettingsStore& s) { s.writeFloat(kKey, "V", 1e300); }, 255.0, {}, {}},
        {"float inside", [](SettingsStore& s) { s.writeFloat(kKey, "V", 12.5); }, 12.5, {}, {}},
        {"float denormal", [](SettingsStore& s) { s.writeFloat(kKey, "V", 4.9e-324); }, 4.9e-324, {}, {}},
        {"integer -2^31", [](SettingsStore& s) { s.writeInteger(kKey, "V", kMinInt); }, {}, 0, true},
        {"integer 2^31-1", [](SettingsStore& s) { s.writeInteger(kKey, "V", kMaxInt); }, {}, 255, true},
        {"integer inside", [](SettingsStore& s) { s.writeInteger(kKey, "V", 7); }, {}, 7, true},
        {"integer zero", [](SettingsStore& s) { s.writeInteger(kKey, "V", 0); }, {}, 0, false},
        {"string", [](SettingsStore& s) { s.writeString(kKey, "V", "100"); }, {}, {}, {}},
        {"binary of 4 bytes",
         [](SettingsStore& s) {
             // Four bytes would fill a 32-bit integer, but binary data is not read as one. The
             // nine bytes in the next row are one more than a float has.
             s.writeBinary(kKey, "V", {1, 2, 3, 4});
         },
         {},
         {},
         {}},
        {"binary of 9 bytes",
         [](SettingsStore& s) { s.writeBinary(kKey, "V", std::vector<uint8_t>(9, 0x41)); },
         {},
         {},
         {}},
        {"empty binary", [](SettingsStore& s) { s.writeBinary(kKey, "V", {}); }, {}, {}, {}},
    };
    for (const HostileValue& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = tempFolder() / "values" / "registry";
        // Without this, the value of the previous row could answer for this one.
        std::filesystem::remove(file);
        SettingsStore store(file);
        c.store(store);
        const std::optional<double> f = readFloatWithin(store, kKey, "V", 0, 255);
        EXPECT_EQ(f.has_value(), c.asFloat.has_value());
        // Presence was compared above; this guards the dereferences when only one side has a
        // value.
        if (f && c.asFloat) {
            // Exact comparison is meant: 4.9e-324, the smallest positive double, must not come
            // back as zero.
            EXPECT_EQ(*f, *c.asFloat);
        }
        EXPECT_EQ(readIntegerWithin(store, kKey, "V", 0, 255), c.asInteger);
        EXPECT_EQ(readBoolean(store, kKey, "V"), c.asBoolean);
    }
}

TEST(SettingsValues, RangesThatDoNotHoldZeroClampFromBothSides) {
    const auto file = tempFolder() / "values" / "ranges";
    SettingsStore store(file);
    store.writeInteger(kKey, "Low", -5);
    store.writeInteger(kKey, "High", 5000);
    store.writeFloat(kKey, "Tiny", 0.0);
    // -5 rises to the lower bound 1, and below 5000 falls to 1000. Absence is not the answer for
    // either, as the stored kind is right.
    EXPECT_EQ(readIntegerWithin(store, kKey, "Low", 1, 1000), std::optional<int32_t>(1));
    EXPECT_EQ(readIntegerWithin(store, kKey, "High", 1, 1000), std::optional<int32_t>(1000));
    EXPECT_EQ(readFloatWithin(store, kKey, "Tiny", 10, 50), std::optional<double>(10));
    EXPECT_EQ(readFloatWithin(store, kKey, "Low", 10, 50), std::nullopt); // an integer is no float
}
