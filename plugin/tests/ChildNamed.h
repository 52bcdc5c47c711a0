// Finding the editor a host started: the tests close it as a session would, by SIGTERM.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace tessel {

// The id of a running child of Parent whose program is Name, or 0.
inline int64_t ChildNamed(int64_t Parent, const std::string& Name) {
    for (const auto& Entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream Stat(Entry.path() / "stat");
        std::string Line;
        if (!std::getline(Stat, Line)) continue;
        // "pid (comm) state ppid ...": the name may hold blanks, so read around the brackets.
        const size_t Open = Line.find('('), Close = Line.rfind(')');
        if (Open == std::string::npos || Close == std::string::npos) continue;
        long long Of = 0;
        char State = 0;
        if (std::sscanf(Line.c_str() + Close + 1, " %c %lld", &State, &Of) != 2) continue;
        if (Of == Parent && Line.substr(Open + 1, Close - Open - 1) == Name) return std::stoll(Line);
    }
    return 0;
}

} // namespace tessel
