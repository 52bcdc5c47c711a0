/*
 * Starts programs either as a child that a ChildProcess owns and reaps, or as a grandchild in its
 * own session that the caller keeps no handle to. A ChildProcess collects its child's status once,
 * through wait or running, and keeps it for later calls. A pid_ of 0 means no child and reaped_
 * means the id is no longer ours, so the methods acting on a child test both before any system
 * call. Failure to start becomes an exception; in the detached case the error number travels back
 * through a pipe.
 */
#include "platform/Process.h"

#include "platform/FileDescriptor.h"
#include "platform/SystemError.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace tessel {

namespace {

// A status from exit(3) gives exited true and exitCode 3; death by SIGKILL leaves exited false and
// exitCode -1, with signal 9.
ProcessResult resultOf(int status) {
    ProcessResult result;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

// Spawn attributes that give the child default signal handling and an empty signal mask,
// whatever the parent set for itself.
class SpawnAttributes {
public:
    SpawnAttributes() {
        posix_spawnattr_init(&attributes_);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setsigdefault(&attributes_, &all);
        // posix_spawn ignores the mask and the default set stored above unless these flags ask for
        // them.
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

} // namespace

ChildProcess ChildProcess::start(const std::filesystem::path& exe, const std::vector<std::string>& args) {
    // Empty args still need an argv[0], so the path stands in. The copy supplies writable strings
    // and must outlive argv, which points into it.
    std::vector<std::string> argvText = args.empty() ? std::vector<std::string>{exe.string()} : args;
    std::vector<char*> argv;
    for (std::string& arg : argvText)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const SpawnAttributes attributes;
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, exe.c_str(), nullptr, attributes.get(), argv.data(), environ);
    if (error != 0) throw systemError("Cannot start " + inQuotes(exe.string()), error);
    return ChildProcess(pid);
}

// The source is left with pid_ 0, so its destructor neither kills nor waits for the child now held
// here.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)), reaped_(std::exchange(other.reaped_, false)),
      result_(other.result_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    // Without this test, moving an object onto itself would kill its own child.
    if (this != &other) {
        finish();
        pid_ = std::exchange(other.pid_, 0);
        reaped_ = std::exchange(other.reaped_, false);
        result_ = other.result_;
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    finish();
}

void ChildProcess::finish() noexcept {
    if (pid_ == 0 || reaped_) return;
    kill(SIGKILL);
    wait();
}

ProcessResult ChildProcess::wait() {
    if (pid_ == 0 || reaped_) return result_;
    int status = 0;
    pid_t done;
    while ((done = ::waitpid(pid_t(pid_), &status, 0)) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    result_ = done == pid_t(pid_) ? resultOf(status) : ProcessResult{}; // ECHILD: reaped elsewhere
    return result_;
}

bool ChildProcess::running() {
    if (pid_ == 0 || reaped_) return false;
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child runs. An interrupted call says nothing about
    // the child, so it counts as running and the next call asks again.
    const pid_t done = ::waitpid(pid_t(pid_), &status, WNOHANG);
    if (done == 0 || (done < 0 && errno == EINTR)) return true;
    reaped_ = true;
    result_ = done == pid_t(pid_) ? resultOf(status) : ProcessResult{};
    return false;
}

void ChildProcess::kill(int signal) {
    // While unreaped the child's id cannot belong to anyone else.
    if (pid_ != 0 && !reaped_) ::kill(pid_t(pid_), signal);
}

void ChildProcess::detach() {
    if (pid_ == 0 || reaped_) return;
    // The thread copies the id rather than using this object, which may be gone first. pid_ is
    // cleared only once the thread exists, so if starting it throws, the child is still owned
    // here.
    std::thread([pid = pid_t(pid_)] {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    pid_ = 0;
}

namespace {

// Writes the error number into the report pipe and ends a forked process. Only calls that
// are safe after fork() in a process with threads.
[[noreturn]] void failForked(int reportFd, int error) {
    [[maybe_unused]] const ssize_t written = ::write(reportFd, &error, sizeof error);
    ::_exit(127);
}

} // namespace

void launchDetached(int programFd, const std::string& name) {
    // Everything the forked processes use is made here: after fork() only async-signal-safe
    // calls are allowed. Descriptors 10 and up, so moving them to 3 and 4 clashes with none.
    const FileDescriptor program(::fcntl(programFd, F_DUPFD_CLOEXEC, 10));
    int ends[2];
    if (program.get() < 0 || ::pipe2(ends, O_CLOEXEC) != 0) throw systemError("Cannot start " + inQuotes(name));
    FileDescriptor reading(ends[0]);
    FileDescriptor writing(::fcntl(ends[1], F_DUPFD_CLOEXEC, 10));
    ::close(ends[1]);
    if (writing.get() < 0) throw systemError("Cannot start " + inQuotes(name));
    std::string argv0 = name;
    char* argv[] = {argv0.data(), nullptr};

    const pid_t middle = ::fork();
    if (middle < 0) throw systemError("Cannot start " + inQuotes(name));
    // The middle process exits right after the second fork, so the parent can reap it at once and
    // the grandchild is left to the system to reap.
    if (middle == 0) {
        ::setsid();
        const pid_t started = ::fork();
        if (started < 0) failForked(writing.get(), errno);
        if (started > 0) ::_exit(0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // An exec resets caught signals by itself but keeps ignored ones ignored, hence the
        // explicit defaults.
        for (int signal = 1; signal < NSIG; ++signal)
            ::signal(signal, SIG_DFL);
        // The program at 3, open across exec (a script's interpreter reads it there); the
        // report pipe at 4, closed by a successful exec; nothing else of ours.
        if (::dup2(program.get(), 3) < 0 || ::dup3(writing.get(), 4, O_CLOEXEC) < 0)
            failForked(writing.get(), errno);
        ::close_range(5, ~0U, 0);
        ::fexecve(3, argv, environ);
        // The original pipe descriptor, numbered 10 or more, was closed by close_range, so a
        // failed exec reports through 4.
        failForked(4, errno);
    }
    // The parent's own write end must go before the read below, which would otherwise never see
    // the end of the pipe. A successful exec then gives 0 bytes, a failure the error number.
    writing.reset();
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    while ((got = ::read(reading.get(), &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (got > 0) throw systemError("Cannot start " + inQuotes(name), error);
}

ProcessResult runProcess(const std::filesystem::path& exe, const std::vector<std::string>& args) {
    return ChildProcess::start(exe, args).wait();
}

int64_t currentProcessId() {
    return ::getpid();
}

std::vector<int64_t> childProcessIds() {
    std::vector<int64_t> children;
    const long long self = ::getpid();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const size_t close = line.rfind(')');
        // The fields after the name hold no brackets, so the last one ends it: "42 (a) b) S 7"
        // gives state S and parent 7.
        long long parent = 0;
        char state = 0;
        if (close == std::string::npos || std::sscanf(line.c_str() + close + 1, " %c %lld", &state, &parent) != 2)
            continue;
        // A zombie has already ended and only awaits reaping, so it is left out. stoll stops at
        // the blank after the id.
        if (parent == self && state != 'Z') children.push_back(std::stoll(line));
    }
    return children;
}

} // namespace tessel
