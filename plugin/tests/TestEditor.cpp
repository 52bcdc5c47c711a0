// Stands in for the editor in the hand-off tests: opens the planes exactly as the editor
// does, inverts every byte of them, and ends as TESSEL_TEST_EDITOR_END says: an exit
// code, or "crash". With TESSEL_TEST_EDITOR_LOG set it first writes its arguments there,
// one a line.
#include "editor/HostHandoff.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    using namespace tessel;
    const std::vector<std::string> Args(argv, argv + argc);
    if (const char* Log = std::getenv("TESSEL_TEST_EDITOR_LOG")) {
        std::ofstream Out(Log);
        for (const std::string& Arg : Args)
            Out << Arg << '\n';
    }
    const std::optional<THostParams> Params = ParseHostArguments({Args.begin() + 1, Args.end()});
    if (!Params) return 0;
    THostPlanes Planes = THostPlanes::Open(*Params);
    const size_t Size = size_t(Params->Width) * size_t(Params->Height);
    for (uint8_t* Plane : {Planes.Red(), Planes.Green(), Planes.Blue()})
        for (size_t i = 0; i < Size; ++i)
            Plane[i] = static_cast<uint8_t>(255 - Plane[i]);
    const char* End = std::getenv("TESSEL_TEST_EDITOR_END");
    const std::string How = End ? End : "1";
    // Ended by a signal as a crash ends it; SIGKILL, since a sanitizer build would turn
    // SIGSEGV into an ordinary exit code.
    if (How == "crash") std::raise(SIGKILL);
    return std::atoi(How.c_str());
}
