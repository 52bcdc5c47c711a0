// The second process of the platform tests: started by the tests to act on the same files,
// mappings and locks from outside the test process.
#include "platform/Folders.h"
#include "platform/InstanceLock.h"
#include "platform/Parallel.h"
#include "platform/Settings.h"
#include "platform/SharedMemory.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

using namespace tessel;

namespace {

int usage() {
    std::fprintf(stderr, "usage: platform_test_child exit CODE | abort | settings FILE PREFIX COUNT |"
                         " shm NAME SIZE BYTE | lock NAME READY_FILE |"
                         " tempfolder OUT_FILE | parallel-without-threads\n");
    return 64;
}

// Writes COUNT integers "PREFIX<i>" = i into the store, one write each.
int writeSettings(const char* file, const std::string& prefix, int count) {
    SettingsStore store{std::filesystem::path(file)};
    for (int i = 0; i < count; ++i)
        store.writeInteger("Software\\Test\\Race", prefix + std::to_string(i), i);
    return 0;
}

int fillSharedMemory(const std::string& name, size_t size, int byte) {
    SharedMemory memory = SharedMemory::open(name, size);
    std::memset(memory.data(), byte, memory.size());
    return 0;
}

// Holds the lock until killed; tells the parent by creating readyFile.
int holdLock(const char* name, const char* readyFile) {
    auto lock = InstanceLock::tryAcquire(name);
    if (!lock) return 2;
    std::ofstream(readyFile) << "held\n";
    for (;;)
        ::pause();
}

// Makes the private temp folder, tells its path and exits normally.
int makeTempFolder(const char* outFile) {
    std::ofstream(outFile) << privateTempFolder().string();
    return 0;
}

// Makes the system refuse to start threads in this process (clone3 is reported missing,
// so the C library falls back to clone, which fails for a thread), then checks that
// parallel loops still do every job once, all on this thread. Exit code 0 when they did.
int parallelWithoutThreads() {
    const sock_filter refuseThreads[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 7),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{sizeof refuseThreads / sizeof refuseThreads[0],
                             const_cast<sock_filter*>(refuseThreads)};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return 2;
    setParallelWorkers(8);
    const std::thread::id caller = std::this_thread::get_id();
    for (size_t count : {64, 1000}) {
        std::vector<std::atomic<int>> seen(count);
        std::atomic<int> elsewhere{0};
        parallelFor(count, [&](size_t i) {
            ++seen[i];
            if (std::this_thread::get_id() != caller) ++elsewhere;
        });
        if (elsewhere != 0) return 1;
        for (const std::atomic<int>& n : seen)
            if (n != 1) return 1;
    }
    // The refusal did hold: this thread is still the process's only one.
    const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
    return std::distance(begin(tasks), end(tasks)) == 1 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string mode = argv[1];
    try {
        if (mode == "exit" && argc == 3) return std::atoi(argv[2]);
        if (mode == "abort") std::abort();
        if (mode == "settings" && argc == 5) return writeSettings(argv[2], argv[3], std::atoi(argv[4]));
        if (mode == "shm" && argc == 5)
            return fillSharedMemory(argv[2], std::stoul(argv[3]), std::atoi(argv[4]));
        if (mode == "lock" && argc == 4) return holdLock(argv[2], argv[3]);
        if (mode == "tempfolder" && argc == 3) return makeTempFolder(argv[2]);
        if (mode == "parallel-without-threads" && argc == 2) return parallelWithoutThreads();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "platform_test_child: %s\n", error.what());
        return 3;
    }
    return usage();
}
