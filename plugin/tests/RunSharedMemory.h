// Finding what a run of the plug-in left in shared memory.
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace tessel {

// The shared memory objects of this user whose names carry a run's token.
inline std::vector<std::string> SharedMemoryOfRun(const std::string& Token) {
    const std::string Prefix = "tessel-" + std::to_string(::getuid()) + "-" + Token + "-";
    std::vector<std::string> Found;
    for (const auto& Entry : std::filesystem::directory_iterator("/dev/shm"))
        if (Entry.path().filename().string().starts_with(Prefix)) Found.push_back(Entry.path().filename());
    return Found;
}

} // namespace tessel
