// The template reader takes any bytes: both pages decode or fail with ImageFileError,
// and an image page written again as a template reads back the same.
#include "engine/Bmp2Tiff.h"
#include "engine/QvTIFFGraphic.h"
#include "imageio/ImageFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessel;
    const std::span<const uint8_t> bytes(data, size);
    TQvTIFFGraphic graphic;
    try {
        ImageBuffer thumbnail;
        graphic.LoadTemplate(bytes, thumbnail);
    } catch (const ImageFileError&) {
    }
    try {
        graphic.LoadFromStream(bytes);
    } catch (const ImageFileError&) {
        return 0;
    }
    ImageBuffer picture = graphic.Picture();
    if (int64_t(picture.width()) * picture.height() > 1'000'000) return 0;
    if (!picture.hasAlpha()) picture.allocateAlpha(255); // written opaque
    TQvTIFFGraphic again;
    again.LoadFromStream(WriteTemplateStream(picture, picture));
    if (!again.Picture().samePixels(picture)) std::abort();
    return 0;
}
