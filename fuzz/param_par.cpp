// The "param.par" reader of the working-state folder takes any bytes: it returns the
// parameters or throws TDocumentError. What it read must survive being written and read
// back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/core_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessel;
    TStateParams read;
    try {
        read = ParseStateParams(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const TDocumentError&) {
        return 0;
    }
    const std::string written = FormatStateParams(read);
    const TStateParams again = ParseStateParams(written);
    if (FormatStateParams(again) != written) std::abort();
    return 0;
}
