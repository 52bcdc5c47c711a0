// The program's message for a failed system call: what failed, then the system's reason.
#pragma once

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tessel {

inline std::runtime_error systemError(std::string_view what, int error = errno) {
    return std::runtime_error(std::string(what) + ": " + std::strerror(error));
}

// "…" around a path or name in messages.
inline std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

} // namespace tessel
