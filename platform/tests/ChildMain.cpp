// The second process of the platform tests: started by the tests to act on the same files,
// mappings and locks from outside the test process.
#include "platform/Folders.h"
#include "platform/InstanceLock.h"
#include "platform/Settings.h"
#include "platform/SharedMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace tessel;

namespace {

int usage() {
    std::fprintf(stderr, "usage: platform_test_child exit CODE | abort | settings FILE PREFIX COUNT |"
                         " shm NAME SIZE BYTE | lock NAME READY_FILE |"
                         " tempfolder OUT_FILE\n");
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
    } catch (const std::exception& error) {
        std::fprintf(stderr, "platform_test_child: %s\n", error.what());
        return 3;
    }
    return usage();
}
