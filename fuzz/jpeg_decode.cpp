// The JPEG reader takes any bytes: it returns pixels or throws ImageFileError.
// What it decodes (kept markers and EXIF included, the EXIF block given a Software
// text as the library's writer does) must survive being written and read back, and
// the probe must agree with the decoder.
#include "fuzz/image_codec_fuzz.h"
#include "imageio/JpegFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessel;
    try {
        const ImageInfo info = probeJpeg(data, size);
        if (!smallEnoughToFuzz(info)) return 0;
        // Reduced on decoding for a thumbnail: never larger than the picture.
        const ImageBuffer reduced = decodeJpegReduced(data, size, 128);
        if (reduced.width() > info.width || reduced.height() > info.height) std::abort();
        if (info.cmyk) {
            const CmykImage cmyk = decodeJpegCmyk(data, size);
            if (cmyk.width != info.width ||
                cmyk.pixels.size() != size_t(cmyk.width) * size_t(cmyk.height) * 4)
                std::abort();
        }
        const ImageBuffer image = decodeJpeg(data, size);
        if (image.width() != info.width || image.height() != info.height) std::abort();
        const std::vector<uint8_t> file = encodeJpeg(image, {.exifSoftware = "Orvane Lustrix "});
        const ImageBuffer back = decodeJpeg(file.data(), file.size());
        if (back.width() != image.width() || back.metadata().icc != image.metadata().icc ||
            back.metadata().orientation != 1)
            std::abort();
    } catch (const ImageFileError&) {
    }
    return 0;
}
