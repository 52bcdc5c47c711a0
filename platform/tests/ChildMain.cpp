// The second process of the platform tests: started by the tests to act on the same files,
// mappings and locks from outside the test process.
#include "platform/Folders.h"
#include "platform/InstanceLock.h"
#include "platform/Parallel.h"
#include "platform/Settings.h"
#include "platform/SharedMemory.h"

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

// Leaves no address space for a thread's stack, then checks that parallel loops still do
// every job once, all on this thread. Exit code 0 when they did.
int parallelWithoutThreads() {
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    const rlim_t room = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (2 << 20);
    const rlimit limit{room, room};
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) return 2;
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
    return 0;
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
