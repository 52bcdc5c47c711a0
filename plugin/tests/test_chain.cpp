// The real chain: this folder's host, the plug-in library and the editor tesselwarp
// under Qt's offscreen platform.
#include "ChildNamed.h"
#include "imageio/ImageFile.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "plugin/FilterHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace tessel {
namespace {

TEST(PluginChain, EditorClosedWithoutApplyingGivesACancelAndTheImageUnchanged) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The editor replaces this spelling of its folder with its own once its main window
    // exists; from then on it takes SIGTERM as a close.
    const std::string Waiting = programFolder().string() + "/./";
    SettingsStore::user().writeString(kVuzazovRoot, "Path", Waiting);
    ImageBuffer Image = readImageFile(programFolder() / "samples" / "portrait.png");
    const ImageBuffer Original = Image;

    TFilterHost Host(programFolder() / "libtesselplug.so");
    TFilterRun Result;
    std::thread Run([&] { Result = Host.Run(Image, {0, 0, Image.width(), Image.height()}, {}); });
    using namespace std::chrono;
    const auto Deadline = steady_clock::now() + seconds(90);
    bool Open = false;
    while (!Open && steady_clock::now() < Deadline) {
        std::this_thread::sleep_for(milliseconds(100));
        Open = SettingsStore::user().readString(kVuzazovRoot, "Path") != Waiting;
    }
    if (const int64_t Editor = ChildNamed(::getpid(), "tesselwarp")) ::kill(pid_t(Editor), SIGTERM);
    Run.join();
    ASSERT_TRUE(Open) << "the editor did not open";
    EXPECT_EQ(Result.Result, kResultUserCancelled) << Result.Message;
    EXPECT_TRUE(Image.samePixels(Original));
}

} // namespace
} // namespace tessel
