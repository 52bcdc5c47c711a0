// The JPEG 2000 reader takes any bytes: it returns pixels or throws ImageFileError.
#include "imageio/Jpeg2000File.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessel;
    try {
        const ImageInfo info = probeJpeg2000(data, size);
        const ImageBuffer image = decodeJpeg2000(data, size);
        if (image.width() != info.width || image.height() != info.height) std::abort();
    } catch (const ImageFileError&) {
    }
    return 0;
}
