// The TIFF reader takes any bytes: it returns pixels or throws ImageFileError.
// Whatever it decodes must also survive being written and read back.
#include "imageio/TiffFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessel;
    try {
        const ImageInfo info = probeTiff(data, size);
        if (info.cmyk) {
            const CmykImage cmyk = decodeTiffCmyk(data, size);
            if (cmyk.pixels.size() != size_t(cmyk.width) * size_t(cmyk.height) * 4) std::abort();
        }
        const ImageBuffer image = decodeTiff(data, size);
        if (image.width() != info.width || image.height() != info.height) std::abort();
        const std::vector<uint8_t> file = encodeTiff(image, {});
        if (!decodeTiff(file.data(), file.size()).samePixels(image)) std::abort();
    } catch (const ImageFileError&) {
    }
    return 0;
}
