// The update hand-over through the real plug-in: after the editor ends with 5 the plug-in
// copies the picture back and starts the verified installer; anything else never starts.
#include "StandInEditor.h"
#include "platform/Process.h"
#include "platform/Sha256.h"
#include "platform/UpdateHandOff.h"
#include "plugin/FilterHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace tessel {
namespace {

namespace fs = std::filesystem;

const std::string kRoot(kVuzazovEdition.SettingsRoot);

// Each test starts from a 30 by 20 picture with known bytes. Image is handed to the host and
// changed by the run, Original stays untouched for a reset, and Inverted is what a finished run
// must give. Editor is declared before Host, so it is built first and destroyed last.
class PluginUpdate : public ::testing::Test {
protected:
    PluginUpdate() : Host(programFolder() / kVuzazovEdition.PlugInLibrary) {
        Original.resize(30, 20);
        // The cast keeps the low eight bits: byte 51 holds 255, and byte 52 holds 260 - 256 = 4.
        for (size_t i = 0; i < Original.byteCount(); ++i)
            Original.data()[i] = static_cast<uint8_t>(i * 5);
        Image = Original;
        Inverted = Original;
        for (size_t i = 0; i < Inverted.byteCount(); ++i)
            Inverted.data()[i] = static_cast<uint8_t>(255 - Original.data()[i]);
    }

    // An installer of Code that writes Marker when it runs, kept with its digest.
    std::string InstallerText(const fs::path& Marker) const {
        // The marker path is quoted because some cases below put spaces in its name.
        return "#!/bin/sh\necho started > \"" + Marker.string() + "\"\n";
    }
    void KeepInstaller(const std::string& Code, const fs::path& Marker) {
        const std::string Text = InstallerText(Marker);
        std::ofstream(installerPath(Code), std::ios::binary) << Text;
        // The digest is taken from the text in memory, not from the file. Binary mode above writes
        // exactly those bytes, so the two agree until a test changes the file.
        keepInstaller(Code, sha256Hex({reinterpret_cast<const uint8_t*>(Text.data()), Text.size()}));
    }
    TFilterRun Run() { return Host.Run(Image, THostRect{0, 0, 30, 20}, {}); }

    // Waits up to 500 times 10 ms, about five seconds, since the installer may still be starting
    // when Run returns. The last look after the loop decides the result.
    static bool Appears(const fs::path& Marker) {
        for (int i = 0; i < 500 && !fs::exists(Marker); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fs::exists(Marker);
    }

    TStandInEditor Editor{kVuzazovEdition};
    TFilterHost Host;
    ImageBuffer Original, Image, Inverted;
};

TEST_F(PluginUpdate, AfterExitCodeFiveTheVerifiedInstallerStartsAndNothingStaysWithTheHost) {
    const fs::path Marker = tempFolder() / "installer-ran";
    KeepInstaller("01020305", Marker);
    SettingsStore::user().writeString(kRoot, "APCV", "01020305");
    Editor.EndWith("5");
    const TFilterRun Result = Run();
    ASSERT_EQ(Result.Result, kResultNoError) << Result.Message;
    EXPECT_TRUE(Image.samePixels(Inverted)); // the picture came back first
    // Checked straight after Run and before waiting for the marker, so a child left with the host
    // shows up even if the installer is slow.
    EXPECT_TRUE(childProcessIds().empty());
    EXPECT_TRUE(Appears(Marker));
}

// Each case spoils one thing about an otherwise startable installer. The run must still succeed
// and bring the picture back; only the start is refused, which the missing markers show at the
// end.
TEST_F(PluginUpdate, AnInstallerThatFailsItsCheckOrIsMisnamedNeverStarts) {
    struct TCase {
        const char* Name;
        std::function<void(const fs::path& Marker)> Prepare;
    };
    const TCase Cases[] = {
        {"changed after its check",
         [&](const fs::path& Marker) {
             KeepInstaller("01020305", Marker);
             // Appending after the digest was kept leaves a script that still runs but no longer
             // matches its digest.
             std::ofstream(installerPath("01020305"), std::ios::app) << "echo more\n";
             SettingsStore::user().writeString(kRoot, "APCV", "01020305");
         }},
        {"no digest beside it",
         [&](const fs::path& Marker) {
             KeepInstaller("01020305", Marker);
             fs::remove(installerDigestPath("01020305"));
             SettingsStore::user().writeString(kRoot, "APCV", "01020305");
         }},
        {"in the temporary folder",
         [&](const fs::path& Marker) {
             // The script is executable and has a well-formed name, but it lies outside the
             // installer folder, which the loop has just emptied.
             const fs::path Loose = tempFolder() / "01020305";
             std::ofstream(Loose) << InstallerText(Marker);
             ::chmod(Loose.c_str(), 0700);
             SettingsStore::user().writeString(kRoot, "APCV", "01020305");
         }},
        {"seven digits",
         [&](const fs::path& Marker) {
             KeepInstaller("01020305", Marker);
             // File and digest are renamed together and APCV follows, so the length of the name is
             // what is left to refuse.
             fs::rename(installerPath("01020305"), installerFolder() / "0102030");
             fs::rename(installerDigestPath("01020305"), installerFolder() / "0102030.sha256");
             SettingsStore::user().writeString(kRoot, "APCV", "0102030");
         }},
        {"a path",
         [&](const fs::path& Marker) {
             KeepInstaller("01020305", Marker);
             // A good installer with its digest is in place; the value differs from its plain code
             // by the folder steps in front.
             SettingsStore::user().writeString(kRoot, "APCV", "../updates/01020305");
         }},
    };
    std::vector<fs::path> Markers;
    Editor.EndWith("5");
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // An installer left by the previous case must not be there to start in this one.
        fs::remove_all(installerFolder());
        // A marker for each case lets a failure at the end tell which case started its installer.
        Markers.push_back(tempFolder() / (std::string("ran-") + Case.Name));
        Case.Prepare(Markers.back());
        // The previous run left Image inverted; inverting it again would give Original and fail
        // the comparison below.
        Image = Original;
        const TFilterRun Result = Run();
        EXPECT_EQ(Result.Result, kResultNoError) << Result.Message;
        EXPECT_TRUE(Image.samePixels(Inverted));
    }
    // Exit code 1 starts nothing either, whatever waits.
    fs::remove_all(installerFolder());
    Markers.push_back(tempFolder() / "ran-after-1");
    KeepInstaller("01020305", Markers.back());
    SettingsStore::user().writeString(kRoot, "APCV", "01020305");
    Editor.EndWith("1");
    ASSERT_EQ(Run().Result, kResultNoError);
    // Absence can be judged only after a start has had time to show, so one wait at the end serves
    // all the markers.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (const fs::path& Marker : Markers)
        EXPECT_FALSE(fs::exists(Marker)) << Marker;
}

// A first byte of 0 in LTV, together with a code in APCV, makes the run delete the installer and
// its digest even though the editor ends with 5. LTV then takes the value for today's check.
TEST_F(PluginUpdate, AZeroFirstByteOfLtvForgetsTheWaitingInstaller) {
    const fs::path Marker = tempFolder() / "forgotten-ran";
    KeepInstaller("01020305", Marker);
    SettingsStore::user().writeString(kRoot, "APCV", "01020305");
    SettingsStore::user().writeBinary(kRoot, "LTV", {0, '/', '0', '1'});
    Editor.EndWith("5");
    ASSERT_EQ(Run().Result, kResultNoError);
    EXPECT_FALSE(fs::exists(installerPath("01020305")));
    EXPECT_FALSE(fs::exists(installerDigestPath("01020305")));
    EXPECT_EQ(SettingsStore::user().readBinary(kRoot, "LTV"), lastCheckValue(localToday()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(Marker));
    // Without "APCV" the flag is left as it is.
    SettingsStore::user().deleteValue(kRoot, "APCV");
    // The flag is set again because the first run replaced it. With no APCV to act on, the same
    // four bytes must still be there afterwards.
    SettingsStore::user().writeBinary(kRoot, "LTV", {0, '/', '0', '1'});
    ASSERT_EQ(Run().Result, kResultNoError);
    EXPECT_EQ(SettingsStore::user().readBinary(kRoot, "LTV"), std::vector<uint8_t>({0, '/', '0', '1'}));
}

} // namespace
} // namespace tessel
