#include "platform/Process.h"

#include "platform/SystemError.h"

#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace tessel {

namespace {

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

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)), reaped_(std::exchange(other.reaped_, false)),
      result_(other.result_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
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
    std::thread([pid = pid_t(pid_)] {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    pid_ = 0;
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
        long long parent = 0;
        char state = 0;
        if (close == std::string::npos || std::sscanf(line.c_str() + close + 1, " %c %lld", &state, &parent) != 2)
            continue;
        if (parent == self && state != 'Z') children.push_back(std::stoll(line));
    }
    return children;
}

} // namespace tessel
