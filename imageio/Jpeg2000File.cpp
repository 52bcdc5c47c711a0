/*
 * Decodes JPEG 2000 files, boxed or bare codestreams, into the program's B,G,R image through
 * OpenJPEG. Decoder checks the declared sizes in the raw bytes, then connects OpenJPEG to them
 * through the read, skip and seek callbacks. Its readHeader has to run before decode, which fills
 * the image that readHeader returned. After that planComponents picks the colour and alpha
 * components, scaleComponent brings each to 8 bits at full size, and assemble converts the
 * colours. Probing stops after the header.
 */
#include "imageio/Jpeg2000File.h"

#include "imageio/ByteOrder.h"
#include "imageio/CmykPixels.h"
#include "imageio/IccBytes.h"
#include "imageio/MemoryStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <openjpeg.h>

namespace tessel {

namespace {

// OpenJPEG holds every decoded sample as a 32-bit integer: at most 1 GiB of them.
constexpr uint64_t kMaxSamples = uint64_t(1) << 28;
// Samples are stored as int32_t, and up to 31 bits the scaling arithmetic in scaleComponent stays
// well within 64 bits.
constexpr uint32_t kMaxPrecision = 31;

const uint8_t kJp2Signature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
const uint8_t kCodestreamStart[] = {0xFF, 0x4F, 0xFF, 0x51};

bool startsWith(const uint8_t* data, size_t size, const uint8_t* magic, size_t length) {
    return size >= length && std::memcmp(data, magic, length) == 0;
}

struct CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using ImagePtr = std::unique_ptr<opj_image_t, ImageDeleter>;

// Where the codestream starts: at once in a J2K file, in the "jp2c" box of a JP2 file.
size_t codestreamOffset(const ByteReader& file, bool jp2) {
    // A JP2 file is a chain of boxes, each with a 4-byte length, which counts the header too, and
    // a 4-byte type. With boxes of 12, 20 and 45 bytes ahead of it, "jp2c" starts at 77 and its
    // codestream at 85.
    if (!jp2) return 0;
    uint64_t pos = 0;
    while (file.has(pos, 8)) {
        uint64_t length = file.u32(pos);
        uint64_t header = 8;
        // Length 1 means that the real length follows as 64 bits, making the header 16 bytes.
        if (length == 1) {
            length = uint64_t(file.u32(pos + 8)) << 32 | file.u32(pos + 12);
            header = 16;
        } else if (length == 0) {
            // Length 0 means that the box runs to the end of the file.
            length = file.size() - pos;
        }
        // Tested before the length is checked, so image data whose box claims more bytes than the
        // file has is still found.
        if (std::memcmp(file.at(pos + 4, 4), "jp2c", 4) == 0) return size_t(pos + header);
        // A length below the header size would stall the walk: a 64-bit length of 0 would leave
        // pos where it is forever.
        if (length < header || length > file.size() - pos) break;
        pos += length;
    }
    throw ImageFileError("The JPEG 2000 file has no image data");
}

// Checks the image and tile grid of the SIZ segment before OpenJPEG allocates for them.
void checkSizeSegment(const ByteReader& file, size_t start) {
    // The codestream opens with the SOC marker (FF4F), directly followed by SIZ (FF51). The fields
    // read below sit at fixed distances from that start.
    if (file.u16(start) != 0xFF4F || file.u16(start + 2) != 0xFF51)
        throw ImageFileError("The JPEG 2000 image data does not start with its size");
    const uint64_t x1 = file.u32(start + 8), y1 = file.u32(start + 12);
    const uint64_t x0 = file.u32(start + 16), y0 = file.u32(start + 20);
    const uint64_t tileWidth = file.u32(start + 24), tileHeight = file.u32(start + 28);
    const uint64_t tileX0 = file.u32(start + 32), tileY0 = file.u32(start + 36);
    const uint16_t components = file.u16(start + 40);
    // The order comparisons come first because the subtractions are unsigned and would wrap to
    // huge sizes.
    if (x1 <= x0 || y1 <= y0 || !imageSizeAllowed(int64_t(x1 - x0), int64_t(y1 - y0)))
        throw ImageFileError("The JPEG 2000 image size is invalid or too large");
    // Zero tile sizes would divide by zero below, and a grid origin beyond the image origin could
    // make x1 - tileX0 wrap.
    if (tileWidth == 0 || tileHeight == 0 || tileX0 > x0 || tileY0 > y0)
        throw ImageFileError("The JPEG 2000 tile grid is invalid");
    // Partial tiles count as whole ones: 1000 × 600 pixels in 256 × 256 tiles from origin 0 give 4
    // × 3 = 12 tiles, so at least 168 bytes must remain.
    const uint64_t tiles =
        ((x1 - tileX0 + tileWidth - 1) / tileWidth) * ((y1 - tileY0 + tileHeight - 1) / tileHeight);
    // Every tile has a tile-part header of at least 14 bytes (SOT and SOD markers).
    if (tiles > 65535 || tiles * 14 > file.size() - start)
        throw ImageFileError("The JPEG 2000 tile grid is invalid or the file is truncated");
    if (components == 0 || components > 4)
        throw ImageFileError("JPEG 2000 images with more than four components are not supported");
}

// The stream callbacks over our bounded reader.
OPJ_SIZE_T readBytes(void* buffer, OPJ_SIZE_T count, void* user) {
    const size_t n = static_cast<MemoryReader*>(user)->read(buffer, count);
    // OpenJPEG takes -1, not 0, as the end of the data.
    return n == 0 ? OPJ_SIZE_T(-1) : n;
}

OPJ_OFF_T skipBytes(OPJ_OFF_T count, void* user) {
    auto& reader = *static_cast<MemoryReader*>(user);
    uint64_t target = 0;
    if (!resolveSeek(count, 1, reader.position(), reader.size(), target)) return -1;
    // A skip past the end stops at the end, and the distance really moved is returned: at position
    // 90 of 100, a target of 110 gives 10.
    target = std::min(target, reader.size());
    const OPJ_OFF_T skipped = OPJ_OFF_T(target) - OPJ_OFF_T(reader.position());
    reader.seek(target);
    return skipped;
}

OPJ_BOOL seekTo(OPJ_OFF_T position, void* user) {
    // The sign is tested before the cast, which would turn a negative position into a huge one.
    return position >= 0 && static_cast<MemoryReader*>(user)->seek(uint64_t(position)) ? OPJ_TRUE : OPJ_FALSE;
}

void keepFirstError(const char* message, void* user) {
    auto& error = *static_cast<std::string*>(user);
    // Later messages are dropped, leaving the one nearest the cause. Trailing line breaks go
    // because fail() puts the text in parentheses.
    if (error.empty() && message != nullptr) {
        error = message;
        while (!error.empty() && (error.back() == '\n' || error.back() == '\r'))
            error.pop_back();
    }
}

void ignoreMessage(const char*, void*) {}

// A decoder over the bytes with quiet handlers; fail() adds OpenJPEG's first error.
class Decoder {
public:
    Decoder(const uint8_t* data, size_t size) : reader_(data, size) {
        OPJ_CODEC_FORMAT format = OPJ_CODEC_UNKNOWN;
        if (startsWith(data, size, kJp2Signature, sizeof kJp2Signature))
            format = OPJ_CODEC_JP2;
        else if (startsWith(data, size, kCodestreamStart, sizeof kCodestreamStart))
            format = OPJ_CODEC_J2K;
        else
            throw ImageFileError("Not a JPEG 2000 file");
        // The sizes are checked on the raw bytes before any OpenJPEG object exists. A read past
        // the end arrives as std::out_of_range and is reported as truncation.
        try {
            const ByteReader file(data, size, true);
            checkSizeSegment(file, codestreamOffset(file, format == OPJ_CODEC_JP2));
        } catch (const std::out_of_range&) {
            throw ImageFileError("The JPEG 2000 file is truncated");
        }

        codec_.reset(opj_create_decompress(format));
        stream_.reset(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
        if (!codec_ || !stream_) throw ImageFileError("Out of memory opening a JPEG 2000 file");
        // From here OpenJPEG holds the addresses of error_ and, below, reader_, so a Decoder has
        // to stay where it was built. The handlers are set before the setup call so that its
        // errors are kept too.
        opj_set_error_handler(codec_.get(), keepFirstError, &error_);
        opj_set_warning_handler(codec_.get(), ignoreMessage, nullptr);
        opj_set_info_handler(codec_.get(), ignoreMessage, nullptr);
        // The null free function leaves reader_ owned by this object.
        opj_stream_set_user_data(stream_.get(), &reader_, nullptr);
        opj_stream_set_user_data_length(stream_.get(), reader_.size());
        opj_stream_set_read_function(stream_.get(), readBytes);
        opj_stream_set_skip_function(stream_.get(), skipBytes);
        opj_stream_set_seek_function(stream_.get(), seekTo);

        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        if (!opj_setup_decoder(codec_.get(), &parameters)) fail("Cannot set up the JPEG 2000 decoder");
    }

    // Reads the headers and checks the size before anything large is allocated.
    ImagePtr readHeader() {
        opj_image_t* raw = nullptr;
        if (!opj_read_header(stream_.get(), codec_.get(), &raw)) {
            // No ImagePtr owns raw yet, so it is released by hand before fail() throws.
            opj_image_destroy(raw);
            fail("Not a readable JPEG 2000 file");
        }
        // Ownership is taken before the check, so a throw from checkGeometry still frees the
        // image.
        ImagePtr image(raw);
        checkGeometry(*image);
        return image;
    }

    void decode(opj_image_t& image) {
        // hardware_concurrency may return 0 when the number is unknown; the maximum makes that one
        // thread.
        opj_codec_set_threads(codec_.get(), int(std::max(1u, std::thread::hardware_concurrency())));
        if (!opj_decode(codec_.get(), stream_.get(), &image) ||
            !opj_end_decompress(codec_.get(), stream_.get()))
            fail("The JPEG 2000 image data is damaged or truncated");
        // OpenJPEG has worked on the same struct since the first check, and assemble sizes its
        // buffers from these fields.
        checkGeometry(image);
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw ImageFileError(error_.empty() ? what : what + " (" + error_ + ")");
    }

private:
    void checkGeometry(const opj_image_t& image) const {
        if (image.x1 <= image.x0 || image.y1 <= image.y0 || image.numcomps == 0 || image.comps == nullptr)
            fail("The JPEG 2000 image size is invalid");
        if (!imageSizeAllowed(int64_t(image.x1) - image.x0, int64_t(image.y1) - image.y0))
            throw ImageFileError("The JPEG 2000 image size is invalid or too large");
        if (image.numcomps > 4)
            throw ImageFileError("JPEG 2000 images with more than four components are not supported");
        uint64_t samples = 0;
        for (uint32_t c = 0; c < image.numcomps; ++c) {
            const opj_image_comp_t& comp = image.comps[c];
            if (comp.dx == 0 || comp.dy == 0 || comp.prec == 0 || comp.prec > kMaxPrecision)
                throw ImageFileError("Unsupported JPEG 2000 component layout");
            // Each component's size is rounded up: 1001 columns at dx 2 make 501 samples. The
            // total can refuse an image that the pixel limit allows: 10000 × 10000 with three full
            // components is 300,000,000 samples, above 268,435,456.
            samples += (uint64_t(image.x1 - image.x0) + comp.dx - 1) / comp.dx *
                       ((uint64_t(image.y1 - image.y0) + comp.dy - 1) / comp.dy);
        }
        if (samples > kMaxSamples) throw ImageFileError("The JPEG 2000 image is too large");
    }

    // Members are destroyed in reverse order, so the stream and codec go before the reader and
    // error text they point to.
    MemoryReader reader_;
    std::string error_;
    std::unique_ptr<opj_codec_t, CodecDeleter> codec_;
    std::unique_ptr<opj_stream_t, StreamDeleter> stream_;
};

ImageInfo infoOf(const opj_image_t& image) {
    // cmyk stays false even for a four-ink file, in line with decodeCmyk, which takes only JPEG
    // and TIFF.
    return {ImageFormat::Jpeg2000, int(image.x1 - image.x0), int(image.y1 - image.y0), false};
}

enum class ColourModel { Grey, Rgb, Ycc, Cmyk };

// Which decoded components make the picture: colour ones in order, then alpha.
struct ComponentPlan {
    ColourModel model = ColourModel::Grey;
    std::vector<uint32_t> colour;
    int alpha = -1;
};

ComponentPlan planComponents(const opj_image_t& image) {
    ComponentPlan plan;
    for (uint32_t c = 0; c < image.numcomps; ++c) {
        // The first component marked as alpha is used; further marked ones are left out of both
        // lists.
        if (image.comps[c].alpha != 0 && plan.alpha < 0)
            plan.alpha = int(c);
        else if (image.comps[c].alpha == 0)
            plan.colour.push_back(c);
    }
    // Without channel definitions, a second or fourth component is taken as alpha.
    const bool cmyk = image.color_space == OPJ_CLRSPC_CMYK && plan.colour.size() == 4;
    // Four unmarked components that are not CMYK become colours 0, 1, 2 with alpha 3; two become
    // grey with alpha 1.
    if (plan.alpha < 0 && !cmyk && (plan.colour.size() == 2 || plan.colour.size() == 4)) {
        plan.alpha = int(plan.colour.back());
        plan.colour.pop_back();
    }
    if (cmyk)
        plan.model = ColourModel::Cmyk;
    else if (plan.colour.size() >= 3)
        plan.model = image.color_space == OPJ_CLRSPC_SYCC ? ColourModel::Ycc : ColourModel::Rgb;
    else if (plan.colour.empty())
        throw ImageFileError("The JPEG 2000 image has no colour component");
    // This only ever shortens the list. Two colour components beside a marked alpha, for example,
    // count as grey and the second is dropped.
    plan.colour.resize(plan.model == ColourModel::Cmyk ? 4 : plan.model == ColourModel::Grey ? 1 : 3);
    return plan;
}

// Writes one component, scaled to 8 bits and upsampled to the image grid, into
// every `stride`-th byte of `out` (width × height pixels).
void scaleComponent(const opj_image_t& image, const opj_image_comp_t& comp, uint8_t* out, size_t stride) {
    if (comp.data == nullptr || comp.w == 0 || comp.h == 0)
        throw ImageFileError("The JPEG 2000 image has no pixels");
    const uint32_t width = image.x1 - image.x0;
    const uint32_t height = image.y1 - image.y0;
    // Signed samples are shifted to start at 0: with 8 bits, -128..127 becomes 0..255.
    const int64_t offset = comp.sgnd ? int64_t(1) << (comp.prec - 1) : 0;
    const int64_t maxValue = (int64_t(1) << comp.prec) - 1;
    // Adding half of maxValue rounds to nearest: the 12-bit value 2048 gives (522240 + 2047) /
    // 4095 = 128.
    auto scale = [maxValue](int64_t s) { return uint8_t((s * 255 + maxValue / 2) / maxValue); };
    // Up to 16 bits a table serves every value.
    std::vector<uint8_t> table(comp.prec <= 16 ? size_t(maxValue) + 1 : 0);
    for (size_t s = 0; s < table.size(); ++s)
        table[s] = scale(int64_t(s));
    auto to8 = [&](int32_t v) {
        // Decoded values can overshoot the nominal range; the clamp also keeps the table index
        // valid.
        const int64_t s = std::clamp<int64_t>(int64_t(v) + offset, 0, maxValue);
        return table.empty() ? scale(s) : table[size_t(s)];
    };
    // Sample column of every image column: (x0 + x) / dx in the component's grid.
    std::vector<uint32_t> columns(width);
    // The clamp covers edges where the division rounds below the component's origin. With x0 = 5,
    // dx = 2 and comp.x0 = 3, the first four columns compute -1, 0, 0, 1 and use samples 0, 0, 0,
    // 1.
    for (uint32_t x = 0; x < width; ++x)
        columns[x] = uint32_t(
            std::clamp<int64_t>(int64_t((uint64_t(image.x0) + x) / comp.dx) - comp.x0, 0, comp.w - 1));
    for (uint32_t y = 0; y < height; ++y) {
        const int64_t row =
            std::clamp<int64_t>(int64_t((uint64_t(image.y0) + y) / comp.dy) - comp.y0, 0, comp.h - 1);
        const int32_t* src = comp.data + size_t(row) * comp.w;
        uint8_t* dst = out + size_t(y) * width * stride;
        for (uint32_t x = 0; x < width; ++x, dst += stride)
            *dst = to8(src[columns[x]]);
    }
}

uint8_t clampByte(double v) {
    // Clamped before the cast, since converting an out-of-range double to uint8_t is undefined.
    return uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0));
}

void yccPixelToBgr(const uint8_t* ycc, uint8_t* bgr) {
    // Chroma is centred on 128. Y 128, Cb 128, Cr 228 gives blue 128, green 57 and red 268, cut to
    // 255.
    const double y = ycc[0], cb = ycc[1] - 128.0, cr = ycc[2] - 128.0;
    bgr[0] = clampByte(y + 1.772 * cb);
    bgr[1] = clampByte(y - 0.344136 * cb - 0.714136 * cr);
    bgr[2] = clampByte(y + 1.402 * cr);
}

ImageBuffer assemble(const opj_image_t& decoded) {
    const ComponentPlan plan = planComponents(decoded);
    const int width = int(decoded.x1 - decoded.x0);
    const int height = int(decoded.y1 - decoded.y0);
    const size_t channels = plan.colour.size();
    const size_t pixels = size_t(width) * size_t(height);
    std::vector<uint8_t> samples(pixels * channels);
    // Each component starts at its own byte c and steps by channels, which interleaves them in
    // plan order for the loop below.
    for (size_t c = 0; c < channels; ++c)
        scaleComponent(decoded, decoded.comps[plan.colour[c]], samples.data() + c, channels);

    ImageBuffer image(width, height);
    const uint8_t* s = samples.data();
    uint8_t* bgr = image.data();
    for (size_t i = 0; i < pixels; ++i, s += channels, bgr += 3) {
        switch (plan.model) {
        case ColourModel::Grey:
            bgr[0] = bgr[1] = bgr[2] = s[0];
            break;
        case ColourModel::Rgb:
            bgr[0] = s[2], bgr[1] = s[1], bgr[2] = s[0];
            break;
        case ColourModel::Ycc:
            yccPixelToBgr(s, bgr);
            break;
        case ColourModel::Cmyk:
            cmykPixelToBgr(s, bgr);
            break;
        }
    }
    if (plan.alpha >= 0) {
        // The plane has to exist before alphaRow is asked for. Its rows are contiguous, so stride
        // 1 from row 0 fills all of it.
        image.allocateAlpha();
        scaleComponent(decoded, decoded.comps[plan.alpha], image.alphaRow(0), 1);
    }
    if (decoded.icc_profile_buf != nullptr && decoded.icc_profile_len > 0)
        image.metadata().icc = validIccProfile(decoded.icc_profile_buf, decoded.icc_profile_len);
    return image;
}

} // namespace

ImageInfo probeJpeg2000(const uint8_t* data, size_t size) {
    Decoder decoder(data, size);
    return infoOf(*decoder.readHeader());
}

ImageBuffer decodeJpeg2000(const uint8_t* data, size_t size) {
    Decoder decoder(data, size);
    // Declared after the decoder, the image is released before it, also when decode throws.
    ImagePtr image = decoder.readHeader();
    decoder.decode(*image);
    return assemble(*image);
}

} // namespace tessel
