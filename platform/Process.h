// Starting programs and waiting for them: posix_spawn with an argv array, never a shell.
#pragma once

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tessel {

// How a child ended: exited with exitCode, or killed by signal.
struct ProcessResult {
    bool exited = false;
    int exitCode = -1;
    int signal = 0;
};

class ChildProcess {
public:
    // Starts exe with args (args[0] is what the child sees as argv[0]) and the current
    // environment. Throws std::runtime_error when it cannot be started.
    static ChildProcess start(const std::filesystem::path& exe, const std::vector<std::string>& args);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child still running, and not detached, is killed and reaped.
    ~ChildProcess();

    int64_t pid() const { return pid_; }
    // Waits for the child to end; later calls return the same result.
    ProcessResult wait();
    // True until the child has ended (it is reaped when found ended).
    bool running();
    // Sends signal to the child if it has not been reaped yet.
    void kill(int signal = SIGKILL);
    // Lets the child run on by itself (an installer we start and leave); it is reaped in the
    // background when it ends. This object then refers to no child.
    void detach();

private:
    explicit ChildProcess(int64_t pid) : pid_(pid) {}
    void finish() noexcept;

    int64_t pid_ = 0;
    bool reaped_ = false;
    ProcessResult result_;
};

// Starts the program open at programFd (read-only, checked by the caller: what runs is what
// was checked, whatever happens to its path meanwhile) with argv {name}, the current
// environment, default signal handling and no other open files but 0, 1 and 2. It runs in
// a session of its own as the grandchild of this process, which has no child left of it
// when this returns: nothing of it stays with a host that may unload us. Throws
// std::runtime_error when it could not be started.
void launchDetached(int programFd, const std::string& name);

// Starts exe and waits for it.
ProcessResult runProcess(const std::filesystem::path& exe, const std::vector<std::string>& args);

int64_t currentProcessId();

// The ids of this process's running children (read from /proc).
std::vector<int64_t> childProcessIds();

} // namespace tessel
