// The INI parser takes any bytes; what it reads must write back and read the same.
#include "platform/IniFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tessel::IniFile ini =
        tessel::IniFile::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string text = ini.serialize();
    const tessel::IniFile again = tessel::IniFile::parse(text);
    if (again.serialize() != text) std::abort();
    for (const std::string& section : ini.sections())
        for (const std::string& key : ini.keys(section))
            if (again.read(section, key) != ini.read(section, key)) std::abort();
    return 0;
}
