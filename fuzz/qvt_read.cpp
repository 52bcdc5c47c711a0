// The template reader takes any bytes: both pages decode or fail with ImageFileError,
// the thumbnail read from a file (its picture page left on disk) ends as the one read
// from the bytes, and an image page written again as a template reads back the same.
#include "engine/Bmp2Tiff.h"
#include "engine/QvTIFFGraphic.h"
#include "imageio/ImageFile.h"
#include "platform/Folders.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessel;
    const std::span<const uint8_t> bytes(data, size);
    TQvTIFFGraphic graphic;
    // What a thumbnail read gives: "read" with its pixels, "refused", or the error.
    const auto outcome = [](const auto& read) {
        ImageBuffer thumbnail;
        try {
            return std::make_pair(std::string(read(thumbnail) ? "read" : "refused"), thumbnail);
        } catch (const ImageFileError& e) {
            return std::make_pair(std::string(e.what()), thumbnail);
        }
    };
    const auto fromBytes = outcome([&](ImageBuffer& t) { return graphic.LoadTemplate(bytes, t); });
    static const std::filesystem::path file = privateTempFolder() / "fuzz.qvt";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    const auto fromFile = outcome([&](ImageBuffer& t) { return TQvTIFFGraphic().LoadTemplateFile(file, t); });
    if (fromFile.first != fromBytes.first || !fromFile.second.samePixels(fromBytes.second)) std::abort();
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
