/*
 * Tests starting, watching and killing child processes, and the lock that lets one instance hold a
 * name at a time. The children run a helper program whose first argument picks what it does. Where
 * a child must be up before the test goes on, it is given the path of a ready file and the test
 * waits for that file to appear. The lock tests use such children to show that a lock ends with
 * its process and not with the handle to it.
 */
#include "platform/Process.h"

#include "PlatformTestSupport.h"
#include "platform/Folders.h"
#include "platform/InstanceLock.h"

#include <gtest/gtest.h>

#include <signal.h>

using namespace tessel;
namespace fs = std::filesystem;

TEST(Process, ExitCodesAndSignalsAreToldApart) {
    for (int code : {0, 1, 5}) {
        const ProcessResult result = support::runChild({"exit", std::to_string(code)});
        EXPECT_TRUE(result.exited) << code;
        EXPECT_EQ(result.exitCode, code);
        EXPECT_EQ(result.signal, 0);
    }
    const ProcessResult crashed = support::runChild({"abort"});
    EXPECT_FALSE(crashed.exited);
    EXPECT_EQ(crashed.signal, SIGABRT);
}

TEST(Process, ArgumentsReachTheChildUnchangedWithoutAShell) {
    // Through a shell, the quote, semicolon and dollar would have been acted on.
    const fs::path marker = support::testFolder() / "marker";
    // The list starts with argv[0]; the "sh" after the script becomes $0, which makes the next two
    // $1 and $2. In the script, \$ inside double quotes is a plain dollar, so the marker is
    // touched only if $1 arrived as a'b; $HOME, character for character.
    const ProcessResult result =
        runProcess("/bin/sh", {"sh", "-c", "test \"$1\" = \"a'b; \\$HOME\" && touch \"$2\"", "sh",
                               "a'b; $HOME", marker.string()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_THROW(ChildProcess::start(tempFolder() / "no-such-program", {}), std::runtime_error);
}

TEST(Process, RunningChildCanBeKilled) {
    const fs::path ready = support::testFolder() / "ready";
    ChildProcess sleeper = support::startChild({"lock", "kill-test", ready.string()});
    ASSERT_TRUE(support::waitForFile(ready));
    EXPECT_TRUE(sleeper.running());
    // Without an argument, kill sends SIGKILL, as the result below shows.
    sleeper.kill();
    const ProcessResult result = sleeper.wait();
    EXPECT_FALSE(result.exited);
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_FALSE(sleeper.running());
    EXPECT_EQ(sleeper.wait().signal, SIGKILL) << "the result stays";
}

TEST(InstanceLock, OneHolderAtATimeWithinAProcess) {
    auto first = InstanceLock::tryAcquire("Pelmora-Plugin");
    ASSERT_TRUE(first);
    EXPECT_FALSE(InstanceLock::tryAcquire("Pelmora-Plugin"));
    // A lock taken inside an expectation is a temporary, released at the end of that statement.
    EXPECT_TRUE(InstanceLock::tryAcquire("Other"));
    EXPECT_TRUE(
        fs::exists(runtimeFolder() / ("tessel-" + std::to_string(::getuid()) + "-Pelmora-Plugin.lock")));
    first.reset();
    EXPECT_TRUE(InstanceLock::tryAcquire("Pelmora-Plugin"));
    // The name becomes part of the lock's file name, so one that leads to another folder is
    // refused.
    EXPECT_THROW(InstanceLock::tryAcquire("../escape"), std::invalid_argument);
}

TEST(InstanceLock, FreedWhenTheHoldingProcessIsKilled) {
    const fs::path ready = support::testFolder() / "ready";
    ChildProcess holder = support::startChild({"lock", "Pelmora-Plugin", ready.string()});
    ASSERT_TRUE(support::waitForFile(ready));
    EXPECT_FALSE(InstanceLock::tryAcquire("Pelmora-Plugin"));
    holder.kill(SIGKILL);
    // kill only sends the signal; waiting makes sure the process is gone before the lock is tried.
    // SIGKILL cannot be caught, so the holder had no chance to release it.
    EXPECT_EQ(holder.wait().signal, SIGKILL);
    EXPECT_TRUE(InstanceLock::tryAcquire("Pelmora-Plugin"));
}

TEST(InstanceLock, DetachedChildRunsOnAfterItsHandleIsGone) {
    const fs::path ready = support::testFolder() / "ready";
    int64_t pid = 0;
    {
        ChildProcess holder = support::startChild({"lock", "detached", ready.string()});
        ASSERT_TRUE(support::waitForFile(ready));
        // Taken while the handle still exists, since the pid is the one way left to end the child
        // afterwards.
        pid = holder.pid();
        holder.detach();
    }
    EXPECT_FALSE(InstanceLock::tryAcquire("detached")) << "still running, still holding";
    ::kill(pid_t(pid), SIGKILL);
    bool freed = false;
    // With no handle left to wait on, the lock is polled instead, for up to 1000 tries 10 ms
    // apart, about ten seconds.
    for (int i = 0; i < 1000 && !freed; ++i) {
        freed = InstanceLock::tryAcquire("detached").has_value();
        if (!freed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(freed);
}
