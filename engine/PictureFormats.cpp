/*
 * Opens a picture file by mapping its extension to a decoding function through a fixed table. The
 * extension alone picks the function; the file's bytes are read only once one is found, and are
 * then handed over whole. Some extensions go to the general decoder, others straight to the JPEG
 * or the template reader.
 */
#include "engine/PictureFormats.h"

#include "engine/QvTIFFGraphic.h"
#include "imageio/ImageFile.h"
#include "imageio/JpegFile.h"
#include "platform/FileIO.h"
#include "platform/Text.h"

#include <array>

namespace tessel {

namespace {

// 2 × 2^30 bytes, that is 2 GiB, handed to the file read as its limit.
constexpr uint64_t kMaxPictureFileBytes = 2ull << 30;

ImageBuffer readByContent(std::span<const uint8_t> bytes) {
    return decodeImage(bytes.data(), bytes.size());
}

ImageBuffer readJpeg(std::span<const uint8_t> bytes) {
    return decodeJpeg(bytes.data(), bytes.size());
}

// Gives the template's main picture, its first page, not the thumbnail.
ImageBuffer readTemplate(std::span<const uint8_t> bytes) {
    TQvTIFFGraphic graphic;
    graphic.LoadFromStream(bytes);
    return graphic.Picture();
}

struct Registration {
    std::string_view extension;
    TPictureReader reader;
};

// In the order the formats are registered.
constexpr std::array kFormats = {
    Registration{"bmp", readByContent},  Registration{"jfif", readByContent},
    Registration{"jpg", readByContent},  Registration{"jpe", readByContent},
    Registration{"jpeg", readByContent}, Registration{"qvj", readJpeg},
    Registration{"tmb", readJpeg},       Registration{"rle", readByContent},
    Registration{"dib", readByContent},  Registration{"tiff", readByContent},
    Registration{"tif", readByContent},  Registration{"qvt", readTemplate},
    Registration{"qvi", readTemplate},   Registration{"psd", readByContent},
    Registration{"pdd", readByContent},  Registration{"png", readByContent},
};

} // namespace

TPictureReader pictureReaderFor(std::string_view extension) {
    for (const Registration& format : kFormats)
        if (equalsIgnoreCase(format.extension, extension)) return format.reader;
    return nullptr;
}

ImageBuffer LoadPicture(const std::filesystem::path& FileName) {
    std::string extension = FileName.extension().string();
    // The path's extension includes its dot: "a.JPG" gives ".JPG", looked up as "JPG". A name
    // without one stays empty and matches no table entry.
    if (!extension.empty()) extension.erase(0, 1);
    const TPictureReader reader = pictureReaderFor(extension);
    if (!reader) throw ImageFileError("Unknown picture file extension (." + extension + ")");
    std::vector<uint8_t> bytes;
    // Read failures become ImageFileError so callers handle one type; the decoder runs outside
    // this block and its exceptions pass unchanged.
    try {
        bytes = readFileBytes(FileName, kMaxPictureFileBytes);
    } catch (const std::exception& e) {
        throw ImageFileError(e.what());
    }
    return reader(bytes);
}

} // namespace tessel
