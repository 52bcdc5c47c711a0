// The camera raw reader takes any bytes: it returns pixels or throws ImageFileError.
#include "imageio/RawFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessel;
    if (!probeRaw(data, size)) return 0;
    try {
        decodeRaw(data, size);
    } catch (const ImageFileError&) {
    }
    return 0;
}
