// Runs a piece of work under a small file size limit, as a full disk would cut a write
// short: writes past the limit fail instead of raising the signal.
#pragma once

#include <csignal>

#include <sys/resource.h>

namespace tessel::test {

// Runs Work with files limited to Bytes; false when the limit could not be set.
template <class TWork> bool WithFileSizeLimit(rlim_t Bytes, TWork&& Work) {
    rlimit Saved{};
    if (::getrlimit(RLIMIT_FSIZE, &Saved) != 0) return false;
    rlimit Small = Saved;
    Small.rlim_cur = Bytes;
    const auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &Small) != 0) {
        std::signal(SIGXFSZ, OldHandler);
        return false;
    }
    Work();
    ::setrlimit(RLIMIT_FSIZE, &Saved);
    std::signal(SIGXFSZ, OldHandler);
    return true;
}

} // namespace tessel::test
