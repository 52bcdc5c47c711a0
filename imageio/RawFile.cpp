/*
 * Opens camera raw bytes with LibRaw and answers three questions about them: can they be read, how
 * large is the picture, and what are its pixels. Each entry point builds its own RawDecoder, whose
 * constructor opens the buffer and checks the declared sizes, so the code after it works on
 * accepted dimensions. LibRaw reads from the caller's memory, which must stay alive until decoding
 * ends. Probing stops after the open; decoding goes on to unpack, develop and copy, in that order.
 * Failures become ImageFileError.
 */
#include "imageio/RawFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string>

#include <libraw/libraw.h>

namespace tessel {

namespace {

// Largest sensor we develop: LibRaw holds four 16-bit values a pixel while it works.
constexpr int64_t kMaxRawPixels = 200'000'000;
// A raw file needs some bytes for its pixels; declared sizes beyond this many
// pixels a byte are not believed (no camera compresses its data that far).
constexpr int64_t kMaxPixelsPerByte = 64;

// LibRaw's default handlers print to stderr. The failures still arrive as status codes, so these
// can stay empty.
void ignoreDataError(void*, const char*, const int) {}
void ignoreMemoryError(void*, const char*, const char*) {}

[[noreturn]] void failWith(const char* what, int code) {
    throw ImageFileError(std::string(what) + " (" + libraw_strerror(code) + ")");
}

std::unique_ptr<LibRaw> quietLibRaw() {
    auto raw = std::make_unique<LibRaw>();
    raw->set_dataerror_handler(ignoreDataError, nullptr);
    raw->set_memerror_handler(ignoreMemoryError, nullptr);
    return raw;
}

// A file LibRaw opens by its size alone no longer opens one byte shorter;
// one it knows by a signature still does.
bool openedBySizeAlone(const uint8_t* data, size_t size) {
    // A second processor is used because the caller's own still holds the opened file. The size
    // must be at least 1, or the subtraction wraps.
    return quietLibRaw()->open_buffer(const_cast<uint8_t*>(data), size - 1) != LIBRAW_SUCCESS;
}

// An opened LibRaw processor whose declared sizes have been checked.
class RawDecoder {
public:
    RawDecoder(const uint8_t* data, size_t size, RawMatch match) : raw_(quietLibRaw()) {
        const int status = raw_->open_buffer(const_cast<uint8_t*>(data), size);
        if (status != LIBRAW_SUCCESS) failWith("Not a readable camera raw file", status);
        if (match == RawMatch::Signature && openedBySizeAlone(data, size))
            throw ImageFileError("Not a camera raw file: a raw format without a signature is read only "
                                 "from a file named as one");
        const libraw_image_sizes_t& s = raw_->imgdata.sizes;
        // Widened before multiplying: 65535 x 65535 does not fit a 32-bit int.
        const int64_t rawPixels = int64_t(s.raw_width) * s.raw_height;
        // These checks come before unpack, which allocates by the declared sizes. A file of
        // 1,000,000 bytes may declare up to 64,000,000 raw pixels, so 8000 x 8000 passes and 8000
        // x 8001 is refused.
        if (!imageSizeAllowed(s.width, s.height) || !imageSizeAllowed(s.raw_width, s.raw_height) ||
            rawPixels > kMaxRawPixels || rawPixels > int64_t(size) * kMaxPixelsPerByte)
            throw ImageFileError("The camera raw image size is invalid or too large");
    }

    LibRaw& operator*() { return *raw_; }
    LibRaw* operator->() { return raw_.get(); }

private:
    std::unique_ptr<LibRaw> raw_;
};

// LibRaw's flip (0, 3, 5, 6) as the EXIF orientation it stands for.
int orientationOfFlip(int flip) {
    // 3 is a half turn, 5 a quarter turn anticlockwise and 6 a quarter turn clockwise; other
    // values count as upright.
    switch (flip) {
    case 3:
        return 3;
    case 5:
        return 8;
    case 6:
        return 6;
    default:
        return 1;
    }
}

// LibRaw allocates the image itself, so it must go back through LibRaw rather than delete.
struct MemImageDeleter {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};

} // namespace

RawMatch rawMatchForName(const std::filesystem::path& name) {
    std::string ext = name.extension().string();
    // Makes "PHOTO.CRW" match ".crw". The unsigned char parameter matters because tolower is
    // undefined for negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    constexpr std::array kHeaderlessExtensions = {".raw", ".bay", ".crw"};
    // The array holds C strings, but comparing them with a std::string compares the text, not the
    // pointers.
    const bool named = std::find(kHeaderlessExtensions.begin(), kHeaderlessExtensions.end(), ext) !=
                       kHeaderlessExtensions.end();
    return named ? RawMatch::SignatureOrSize : RawMatch::Signature;
}

bool probeRaw(const uint8_t* data, size_t size, RawMatch match) {
    try {
        RawDecoder decoder(data, size, match);
        // ImageFileError means "not raw"; other exceptions, such as running out of memory, pass
        // through.
        return true;
    } catch (const ImageFileError&) {
        return false;
    }
}

ImageInfo probeRawImage(const uint8_t* data, size_t size, RawMatch match) {
    RawDecoder raw(data, size, match);
    const libraw_image_sizes_t& s = raw->imgdata.sizes;
    // Bit 4 is set in the quarter turns 5 and 6 but not in 3, so a 6000 x 4000 sensor with flip 6
    // reports 4000 x 6000.
    const bool turned = (s.flip & 4) != 0;
    return {ImageFormat::Raw, turned ? s.height : s.width, turned ? s.width : s.height, false};
}

ImageBuffer decodeRaw(const uint8_t* data, size_t size, RawMatch match) {
    RawDecoder raw(data, size, match);
    libraw_output_params_t& params = raw->imgdata.params;
    // Must be set before dcraw_process, which reads these parameters.
    params.output_bps = 8;
    params.use_camera_wb = 1;
    params.output_color = 1; // sRGB
    if (const int status = raw->unpack(); status != LIBRAW_SUCCESS)
        failWith("The camera raw data is damaged or unsupported", status);
    if (const int status = raw->dcraw_process(); status != LIBRAW_SUCCESS)
        failWith("The camera raw image cannot be developed", status);
    int status = LIBRAW_SUCCESS;
    std::unique_ptr<libraw_processed_image_t, MemImageDeleter> out(raw->dcraw_make_mem_image(&status));
    if (!out) failWith("The camera raw image cannot be developed", status);
    // The copy loops below trust width, height and colours, so the data must be long enough for
    // them: 4000 x 3000 in three colours needs 36,000,000 bytes.
    if (out->type != LIBRAW_IMAGE_BITMAP || out->bits != 8 || (out->colors != 3 && out->colors != 1) ||
        !imageSizeAllowed(out->width, out->height) ||
        uint64_t(out->data_size) < uint64_t(out->width) * out->height * out->colors)
        throw ImageFileError("The camera raw image cannot be developed");

    ImageBuffer image(out->width, out->height);
    const size_t pixels = size_t(out->width) * out->height;
    const uint8_t* src = out->data;
    uint8_t* bgr = image.data();
    if (out->colors == 3) {
        for (size_t i = 0; i < pixels; ++i, src += 3, bgr += 3)
            bgr[0] = src[2], bgr[1] = src[1], bgr[2] = src[0];
    } else {
        // A single-colour image has one byte a pixel, repeated into all three channels.
        for (size_t i = 0; i < pixels; ++i, bgr += 3)
            bgr[0] = bgr[1] = bgr[2] = src[i];
    }
    // LibRaw has already turned the pixels, so this only records how the camera was held.
    image.metadata().orientation = orientationOfFlip(raw->imgdata.sizes.flip);
    return image;
}

} // namespace tessel
