// What the platform tests share: the helper program, waiting for it, reading files back.
#pragma once

#include "platform/FileIO.h"
#include "platform/Folders.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace tessel::support {

inline std::string readText(const std::filesystem::path& path) {
    const auto bytes = readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// An empty folder of the running test's own in the temp folder, so that the tests of one
// program, run in one process, never see each other's files.
inline std::filesystem::path testFolder() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path folder =
        tempFolder() / (std::string(test->test_suite_name()) + "." + test->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// platform_test_child, built beside the test programs.
inline std::filesystem::path childProgram() {
    return programFolder() / "platform_test_child";
}

inline ChildProcess startChild(std::vector<std::string> args) {
    args.insert(args.begin(), "platform_test_child");
    return ChildProcess::start(childProgram(), args);
}

inline ProcessResult runChild(std::vector<std::string> args) {
    return startChild(std::move(args)).wait();
}

// True once path exists; false after ten seconds without it.
inline bool waitForFile(const std::filesystem::path& path) {
    for (int i = 0; i < 1000; ++i) {
        if (std::filesystem::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace tessel::support
