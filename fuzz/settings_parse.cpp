// The settings file parser takes any bytes; what it reads must write back and read the same.
#include "platform/SettingsFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tessel::SettingsTree tree =
        tessel::SettingsTree::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const tessel::SettingsTree again = tessel::SettingsTree::parse(tree.serialize());
    if (!again.sameContent(tree)) std::abort();
    tree.hasKey("Software\\Orvane");
    return 0;
}
