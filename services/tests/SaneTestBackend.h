// SANE's own virtual scanner (the "test" backend of libsane1) for tests: a configuration
// folder this process writes, naming that backend only, with two devices that scan a colour
// test picture over a 200 mm square at 72 dpi. Options a test needs besides are set on the
// open device.
#pragma once

#include "imageio/ImageBuffer.h"
#include "platform/Folders.h"
#include "platform/Process.h"

#include <chrono>
#include <dlfcn.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tessel::sanetest {

// Writes the configuration into the private temporary folder and points SANE_CONFIG_DIR at it
// (without a trailing colon, so that no folder of the system's is read after it).
inline void UseTestBackend() {
    const std::filesystem::path Folder = privateTempFolder() / "sane";
    std::filesystem::create_directories(Folder);
    std::ofstream(Folder / "dll.conf") << "test\n";
    std::ofstream(Folder / "test.conf") << "number_of_devices 2\n"
                                           "mode Color\n"
                                           "depth 8\n"
                                           "test-picture \"Color pattern\"\n"
                                           "geometry_min 0.0\n"
                                           "geometry_max 200.0\n"
                                           "geometry_quant 1.0\n"
                                           "tl_x 0.0\n"
                                           "tl_y 0.0\n"
                                           "br_x 200.0\n"
                                           "br_y 200.0\n"
                                           "resolution_min 1.0\n"
                                           "resolution_max 1200.0\n"
                                           "resolution_quant 1.0\n"
                                           // Without this the backend starts at a fraction of a dpi.
                                           "resolution 72.0\n";
    ::setenv("SANE_CONFIG_DIR", Folder.c_str(), 1);
    // Held open for the whole test, so that the backend stays loaded after the library lets
    // it go and the leak checker can name what it leaves behind.
    static void* const Backend = ::dlopen(TESSEL_SANE_TEST_BACKEND, RTLD_NOW);
    (void)Backend;
}

// The path of a program found on PATH, or empty.
inline std::filesystem::path OnPath(const std::string& Name) {
    std::stringstream Path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin");
    for (std::string Dir; std::getline(Path, Dir, ':');)
        if (std::filesystem::exists(std::filesystem::path(Dir) / Name)) return std::filesystem::path(Dir) / Name;
    return {};
}

// What scanimage (sane-utils) scans with Args on the same configuration, as B, G, R: grey
// repeated, 16-bit samples by their high byte, bits black (1) or white (0).
inline ImageBuffer Scanimage(const std::vector<std::string>& Args) {
    const std::filesystem::path Exe = OnPath("scanimage");
    if (Exe.empty()) throw std::runtime_error("scanimage (sane-utils) is not installed");
    const std::filesystem::path Out = privateTempFolder() / "scanimage.pnm";
    std::vector<std::string> Argv = {"scanimage", "--format=pnm", "-o", Out.string()};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    // SANE's reading thread can hang the program that stops it (see kSettle in
    // SaneScanner.cpp), scanimage too: a run that does not end is tried again.
    bool Done = false;
    for (int Try = 0; Try < 3 && !Done; ++Try) {
        ChildProcess Child = ChildProcess::start(Exe, Argv);
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Child.running() && std::chrono::steady_clock::now() < Deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (Child.running()) continue; // killed and reaped when Child goes
        const ProcessResult Result = Child.wait();
        if (!Result.exited || Result.exitCode != 0) throw std::runtime_error("scanimage failed");
        Done = true;
    }
    if (!Done) throw std::runtime_error("scanimage did not end");
    std::ifstream In(Out, std::ios::binary);
    std::string Magic;
    In >> Magic;
    const auto Number = [&] {
        while (In >> std::ws && In.peek() == '#')
            In.ignore(1 << 20, '\n');
        int N = 0;
        In >> N;
        return N;
    };
    const int W = Number(), H = Number(), Max = Magic == "P4" ? 1 : Number();
    In.get();
    const int Channels = Magic == "P6" ? 3 : 1, Bytes = Max > 255 ? 2 : 1;
    const size_t Line = Magic == "P4" ? size_t(W + 7) / 8 : size_t(W) * Channels * Bytes;
    std::vector<uint8_t> Row(Line);
    ImageBuffer Picture(W, H);
    for (int y = 0; y < H; ++y) {
        In.read(reinterpret_cast<char*>(Row.data()), std::streamsize(Line));
        uint8_t* P = Picture.row(y);
        for (int x = 0; x < W; ++x)
            for (int k = 0; k < 3; ++k) {
                uint8_t V;
                if (Magic == "P4")
                    V = (Row[size_t(x) / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
                else
                    V = Row[(size_t(x) * Channels + size_t(Channels == 3 ? k : 0)) * Bytes]; // big-endian: high first
                P[3 * x + (Channels == 3 ? 2 - k : k)] = V;
            }
    }
    if (!In) throw std::runtime_error("scanimage wrote a short picture");
    return Picture;
}

} // namespace tessel::sanetest
