// The PNG reader takes any bytes: it returns pixels or throws ImageFileError.
// What it decodes must survive being written and read back exactly.
#include "imageio/PngFile.h"

#include <cstdint>
#include <cstdlib>

namespace {
// Larger images only cost time: every path is reached by small ones.
constexpr int64_t kMaxFuzzPixels = 1'000'000;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessel;
    try {
        const ImageInfo info = probePng(data, size);
        if (int64_t(info.width) * info.height > kMaxFuzzPixels) return 0;
        const ImageBuffer image = decodePng(data, size);
        if (image.width() != info.width || image.height() != info.height) std::abort();
        const std::vector<uint8_t> file = encodePng(image, {});
        if (!decodePng(file.data(), file.size()).samePixels(image)) std::abort();
    } catch (const ImageFileError&) {
    }
    return 0;
}
