// The real chain: this folder's host, the plug-in libraries and the editors tesselwarp
// and tesseltouch under Qt's offscreen platform.
#include "ChildNamed.h"
#include "PrintEdition.h"
#include "RunSharedMemory.h"
#include "imageio/ImageFile.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/Settings.h"
#include "editions/Edition.h"
#include "plugin/FilterHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tessel {

namespace {

using namespace std::chrono;

// The command line of a running process, one argument an element.
std::vector<std::string> CommandLine(int64_t Pid) {
    std::ifstream In("/proc/" + std::to_string(Pid) + "/cmdline");
    std::vector<std::string> Args;
    for (std::string Arg; std::getline(In, Arg, '\0');)
        Args.push_back(Arg);
    return Args;
}

// tesselhost on the bundled portrait with the real editor, up to the moment the
// editor's main window exists; what it prints goes to Printed.
class HostSession : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // tesselhost registers this spelling; the editor replaces it with its own once its
        // main window exists.
        const std::string Folder = programFolder().string() + "/.";
        Host = ChildProcess::start("/bin/sh", {"sh", "-c", "out=$1; shift; exec \"$@\" >\"$out\" 2>&1", "sh",
                                               Printed.string(), (programFolder() / "tesselhost").string(),
                                               (programFolder() / "samples" / "portrait.png").string(),
                                               Out.string(), "--editor", Folder});
        const auto Deadline = steady_clock::now() + seconds(90);
        while (steady_clock::now() < Deadline && Host->running()) {
            std::this_thread::sleep_for(milliseconds(100));
            if (SettingsStore::user().readString(kVuzazovRoot, "Path") == programFolder().string() + "/")
                break;
        }
        Editor = ChildNamed(Host->pid(), "tesselwarp");
        ASSERT_NE(Editor, 0) << "the editor did not open";
        const std::vector<std::string> Args = CommandLine(Editor);
        ASSERT_EQ(Args.size(), 7u);
        Token = Args[4];
        ASSERT_EQ(SharedMemoryOfRun(Token), std::vector<std::string>()) << "the editor keeps no names";
    }

    // A test that failed half-way leaves no editor behind.
    void TearDown() override {
        if (Editor != 0 && ::kill(pid_t(Editor), 0) == 0) ::kill(pid_t(Editor), SIGKILL);
    }

    std::string PrintedText() const {
        std::ifstream In(Printed);
        return std::string(std::istreambuf_iterator<char>(In), {});
    }

    std::filesystem::path Printed = tempFolder() / "printed.txt", Out = tempFolder() / "out.png";
    std::optional<ChildProcess> Host;
    int64_t Editor = 0;
    std::string Token;
};

// A host killed outright leaves no planes in memory and no editor running on: the editor
// takes its parent's death as a cancel.
TEST_F(HostSession, KilledHostLeavesNoPlanesAndTheEditorEnds) {
    // The orphaned editor becomes our child, so its end can be seen and reaped.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    Host->kill(SIGKILL);
    EXPECT_EQ(Host->wait().signal, SIGKILL);
    int Status = 0;
    pid_t Done = 0;
    const auto Deadline = steady_clock::now() + seconds(30);
    while ((Done = ::waitpid(pid_t(Editor), &Status, WNOHANG)) == 0 && steady_clock::now() < Deadline)
        std::this_thread::sleep_for(milliseconds(20));
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_EQ(Done, pid_t(Editor)) << "the editor runs on without its host";
    EXPECT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0);
    EXPECT_EQ(SharedMemoryOfRun(Token), std::vector<std::string>());
    EXPECT_FALSE(std::filesystem::exists(Out));
}

// SIGTERM or SIGINT to the host ends the session as a cancel: the editor is told to end,
// the planes go, and the output is not written.
class HostSessionSignalled : public HostSession, public ::testing::WithParamInterface<int> {};

TEST_P(HostSessionSignalled, EndsTheSessionCleanly) {
    Host->kill(GetParam());
    const ProcessResult Ended = Host->wait();
    ASSERT_TRUE(Ended.exited) << "killed by signal " << Ended.signal;
    EXPECT_EQ(Ended.exitCode, 128 + GetParam());
    const std::string Text = PrintedText();
    EXPECT_NE(Text.find("result -128 (cancelled)"), std::string::npos) << Text;
    EXPECT_NE(Text.find("interrupted"), std::string::npos) << Text;
    EXPECT_EQ(::kill(pid_t(Editor), 0), -1) << "the editor runs on";
    EXPECT_EQ(SharedMemoryOfRun(Token), std::vector<std::string>());
    EXPECT_FALSE(std::filesystem::exists(Out));
}

INSTANTIATE_TEST_SUITE_P(Signals, HostSessionSignalled, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& Info) {
                             return std::string(Info.param == SIGTERM ? "Term" : "Int");
                         });

// Each edition's plug-in starts its own editor, which records its folder under its own
// edition's settings alone.
class PluginChain : public ::testing::TestWithParam<TEditionTraits> {};

TEST_P(PluginChain, EditorClosedWithoutApplyingGivesACancelAndTheImageUnchanged) {
    const TEditionTraits& Edition = GetParam();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The editor replaces this spelling of its folder with its own once its main window
    // exists; from then on it takes SIGTERM as a close.
    const std::string Waiting = programFolder().string() + "/./";
    SettingsStore::user().writeString(Edition.SettingsRoot, "Path", Waiting);
    ImageBuffer Image = readImageFile(programFolder() / "samples" / "portrait.png");
    const ImageBuffer Original = Image;

    TFilterHost Host(programFolder() / Edition.PlugInLibrary);
    TFilterRun Result;
    std::thread Run([&] { Result = Host.Run(Image, {0, 0, Image.width(), Image.height()}, {}); });
    const auto Deadline = steady_clock::now() + seconds(90);
    bool Open = false;
    while (!Open && steady_clock::now() < Deadline) {
        std::this_thread::sleep_for(milliseconds(100));
        Open = SettingsStore::user().readString(Edition.SettingsRoot, "Path") != Waiting;
    }
    const int64_t Editor = ChildNamed(::getpid(), std::string(Edition.EditorProgram));
    if (Editor) ::kill(pid_t(Editor), SIGTERM);
    Run.join();
    ASSERT_TRUE(Open) << "the editor did not open";
    EXPECT_NE(Editor, 0) << Edition.EditorProgram << " was not the editor started";
    EXPECT_EQ(Result.Result, kResultUserCancelled) << Result.Message;
    EXPECT_TRUE(Image.samePixels(Original));
    for (const TEditionTraits& Other : kEditions)
        if (Other.SettingsRoot != Edition.SettingsRoot)
            EXPECT_FALSE(SettingsStore::user().valueExists(Other.SettingsRoot, "Path")) << Other.SettingsRoot;
}

INSTANTIATE_TEST_SUITE_P(Editions, PluginChain, ::testing::ValuesIn(kEditions), EditionTestName);

} // namespace
} // namespace tessel
