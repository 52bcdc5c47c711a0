// Linked into every GoogleTest program after FreshFolders.cpp: each test starts with empty
// settings and data folders, also when the whole program runs in one process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

class TEmptyFoldersEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        for (const char* Variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* Folder = std::getenv(Variable);
            if (!Folder || Folder[0] != '/') continue;
            std::error_code Ignored;
            for (const auto& Entry : fs::directory_iterator(Folder, Ignored))
                fs::remove_all(Entry.path(), Ignored);
        }
    }
};

const bool Registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TEmptyFoldersEachTest);
    return true;
}();

} // namespace
