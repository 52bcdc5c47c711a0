// Any bytes as a file in a profile folder: read for the profile lists of the colour
// settings dialog. A file either gives an entry naming itself with a description of at
// most 255 characters and a blank, or is left out.
#include "adjust/IccProfileList.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/iccXXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern);
    }();
    const std::filesystem::path file = folder / "input.ICM";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    const auto entry = tessel::ReadProfileEntry(file);
    const auto listed = tessel::ListProfiles({folder}, 0xFFFFFFFFu, tessel::kAnyProfileSpace);
    if (entry) {
        if (entry->Path != file.string() || entry->Description.size() > 256 ||
            entry->Description.back() != ' ')
            std::abort();
        if (entry->Class != 0 && (listed.size() != 1 || listed[0] != *entry)) std::abort();
    } else if (!listed.empty()) {
        std::abort();
    }
    return 0;
}
