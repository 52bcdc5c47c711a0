// The program's sample uniform and gown catalogue copied into a folder of the test's own,
// whose pictures a test can take away.
#pragma once

#include "platform/Folders.h"

#include <filesystem>
#include <string>

namespace tessel::test {

struct TCatalogueCopy {
    std::filesystem::path Root;
    explicit TCatalogueCopy(const std::string& Name) : Root(privateTempFolder() / Name) {
        std::filesystem::remove_all(Root);
        std::filesystem::create_directories(Root / "StoredImages");
        std::filesystem::copy(programFolder() / "Config", Root / "Config", std::filesystem::copy_options::recursive);
        std::filesystem::copy(programFolder() / "StoredImages" / "Uniform", Root / "StoredImages" / "Uniform",
                              std::filesystem::copy_options::recursive);
    }
    ~TCatalogueCopy() {
        std::error_code ignored;
        std::filesystem::remove_all(Root, ignored);
    }
    TCatalogueCopy(const TCatalogueCopy&) = delete;
    TCatalogueCopy& operator=(const TCatalogueCopy&) = delete;
    // The garment pictures gone: no garment can be composed.
    void RemovePictures() const { std::filesystem::remove_all(Root / "StoredImages" / "Uniform"); }
};

} // namespace tessel::test
