/*
 * Reads and writes PNG through libpng, whose errors leave by longjmp and become ImageFileError in
 * guarded(). PngReader and PngWriter each own one pair of libpng structs and serve a single decode
 * or encode. Reading checks the signature, lets libpng convert the pixels to 8-bit B,G,R or
 * B,G,R,A, bounds the size before allocating, and splits alpha into its own plane. Writing joins
 * the planes again row by row into a growing vector. probePng does without libpng and looks only
 * at the header bytes.
 */
#include "imageio/PngFile.h"

#include "imageio/ByteOrder.h"
#include "imageio/Resolution.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <string>

namespace tessel {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr char kTruncated[] = "Truncated PNG file";
constexpr char kIccName[] = "ICC Profile";
// Deflate expands its input at most 1032 times (a 258-byte match in two bits).
constexpr uint64_t kMaxDeflateRatio = 1032;

// The length is tested first, so memcmp never reads past a short input.
bool hasSignature(const uint8_t* data, size_t size) {
    return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

// libpng reports errors here: the message is kept and control jumps back to
// the guard that started the libpng call.
struct PngErrorState {
    std::string failure;
    char message[256] = {};
};

// libpng requires that its error handler does not return. The message is copied because libpng may
// have built it in a local buffer that the jump abandons; the copy stops one byte short, so the
// final zero of the array remains.
[[noreturn]] void jumpOnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    std::strncpy(state->message, message, sizeof state->message - 1);
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// The calls inside a guard hold no objects with destructors, so jumping out of
// them skips nothing.
template <class Calls> void guarded(png_structp png, const PngErrorState& state, Calls&& calls) {
    // Each guard sets the jump target anew, because the target of an earlier guard lies in a
    // function that has returned. A libpng call that can raise an error therefore has to run
    // inside a guard.
    if (setjmp(png_jmpbuf(png))) {
        // Truncation is reported by its own text, without the "Invalid PNG file" prefix that other
        // failures get.
        if (std::strcmp(state.message, kTruncated) == 0) throw ImageFileError(kTruncated);
        throw ImageFileError(state.failure + ": " + state.message);
    }
    calls();
}

// The bytes are borrowed and must outlive the reader; offset never exceeds size.
struct MemorySource {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

void readFromMemory(png_structp png, png_bytep out, size_t count) {
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    // Comparing with what is left, rather than adding count to offset, cannot overflow. png_error
    // does not return, so the copy below runs only when enough bytes remain.
    if (count > source->size - source->offset) png_error(png, kTruncated);
    std::memcpy(out, source->data + source->offset, count);
    source->offset += count;
}

void appendToVector(png_structp png, png_bytep bytes, size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    try {
        out->insert(out->end(), bytes, bytes + count);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

// The output is a vector, so there is nothing to flush; passing a function keeps libpng from using
// its default, which works on a C file.
void flushNothing(png_structp) {}

class PngReader {
public:
    // libpng keeps the address of errors_, and decode hands it that of source_, which is why the
    // class cannot be copied.
    PngReader(const uint8_t* data, size_t size) : source_{data, size, 0} {
        if (!hasSignature(data, size)) throw ImageFileError("Not a PNG file");
        errors_.failure = "Invalid PNG file";
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors_, jumpOnError, ignoreWarning);
        if (png_) info_ = png_create_info_struct(png_);
        if (!png_ || !info_) {
            // The destructor does not run when a constructor throws, so the structs are released
            // here; libpng accepts null for the one that was not created.
            png_destroy_read_struct(&png_, &info_, nullptr);
            throw std::bad_alloc();
        }
    }
    ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    ImageBuffer decode() {
        png_uint_32 width = 0, height = 0;
        uint64_t storedBytes = 0; // the filtered rows deflate must produce, at least
        int channels = 0;
        guarded(png_, errors_, [&] {
            // The source and the limits have to be set before png_read_info, which already reads
            // the header and checks its size.
            png_set_read_fn(png_, &source_, readFromMemory);
            png_set_user_limits(png_, kMaxImageSide, kMaxImageSide);
            png_read_info(png_, info_);
            width = png_get_image_width(png_, info_);
            height = png_get_image_height(png_, info_);
            // Taken before the conversions below, while the row size is still that of the file: a
            // 1-bit picture 1000 pixels wide counts 125 bytes per row, not 3000.
            storedBytes = uint64_t(height) * png_get_rowbytes(png_, info_);
            png_set_expand(png_); // palette and low bit depths to 8 bits, transparency to alpha
            png_set_scale_16(png_);
            png_set_gray_to_rgb(png_);
            png_set_bgr(png_);
            // Makes png_read_image run the passes of an interlaced file, which revisit rows
            // already written.
            png_set_interlace_handling(png_);
            // Applies the requested conversions to info_; the channel count and row size read from
            // here on describe the converted rows.
            png_read_update_info(png_, info_);
            channels = png_get_channels(png_, info_);
        });
        if (!imageSizeAllowed(width, height)) throw ImageFileError("Image too large");
        // A 100-byte file can inflate to at most 103,200 bytes, so one that declares more is
        // refused before its pixels are allocated.
        if (storedBytes > kMaxDeflateRatio * source_.size)
            throw ImageFileError("Invalid PNG file: it declares more pixels than its data can hold");
        // readRows relies on this layout, since it hands libpng row pointers spaced for exactly 3
        // or 4 bytes per pixel.
        if ((channels != 3 && channels != 4) || png_get_rowbytes(png_, info_) != size_t(width) * channels)
            throw ImageFileError("Invalid PNG file: unexpected pixel layout");

        ImageBuffer image{int(width), int(height)};
        image.metadata() = metadata();
        if (channels == 3) {
            readRows(image.data(), image.stride(), image.height());
            return image;
        }
        // libpng delivers alpha interleaved while ImageBuffer keeps it as a separate plane, so
        // these pictures pass through a temporary buffer.
        std::vector<uint8_t> bgra(size_t(width) * height * 4);
        readRows(bgra.data(), size_t(width) * 4, image.height());
        image.allocateAlpha();
        const uint8_t* from = bgra.data();
        for (int y = 0; y < image.height(); ++y) {
            uint8_t* bgr = image.row(y);
            uint8_t* alpha = image.alphaRow(y);
            for (int x = 0; x < image.width(); ++x, from += 4, bgr += 3) {
                std::memcpy(bgr, from, 3);
                alpha[x] = from[3];
            }
        }
        return image;
    }

private:
    ImageMetadata metadata() const {
        ImageMetadata metadata;
        png_charp name = nullptr;
        int compression = 0;
        png_bytep profile = nullptr;
        png_uint_32 length = 0;
        // The profile belongs to info_ and goes away with the reader, hence the copy.
        if (png_get_iCCP(png_, info_, &name, &compression, &profile, &length) && profile)
            metadata.icc.assign(profile, profile + length);
        png_uint_32 x = 0, y = 0;
        int unit = 0;
        // Without the metre unit pHYs gives only a pixel aspect ratio, so the resolution is then
        // left at its default.
        if (png_get_pHYs(png_, info_, &x, &y, &unit) && unit == PNG_RESOLUTION_METER && x > 0 && y > 0) {
            metadata.dpiX = dpiFromPixelsPerMetre(x);
            metadata.dpiY = dpiFromPixelsPerMetre(y);
        }
        return metadata;
    }

    void readRows(uint8_t* dst, size_t stride, int height) {
        // The row table lives outside the guard, so it is freed normally when guarded throws.
        std::vector<png_bytep> rows(size_t(height), nullptr);
        for (int y = 0; y < height; ++y)
            rows[size_t(y)] = dst + size_t(y) * stride;
        guarded(png_, errors_, [&] { png_read_image(png_, rows.data()); });
    }

    MemorySource source_;
    PngErrorState errors_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

class PngWriter {
public:
    PngWriter() {
        errors_.failure = "Cannot write PNG file";
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors_, jumpOnError, ignoreWarning);
        if (png_) info_ = png_create_info_struct(png_);
        if (!png_ || !info_) {
            png_destroy_write_struct(&png_, &info_);
            throw std::bad_alloc();
        }
    }
    ~PngWriter() { png_destroy_write_struct(&png_, &info_); }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    std::vector<uint8_t> encode(const ImageBuffer& image, const ImageWriteOptions& options) {
        const ImageMetadata& metadata = image.metadata();
        const bool alpha = image.hasAlpha();
        const uint32_t ppmX = pixelsPerMetreFromDpi(metadata.dpiX);
        const uint32_t ppmY = pixelsPerMetreFromDpi(metadata.dpiY);
        const bool icc = options.embedIcc && !metadata.icc.empty();
        // One row of scratch space, needed only with alpha: a stride of 30 bytes (10 pixels) gives
        // 40. It is allocated outside the guard because a jump would skip its destructor.
        std::vector<uint8_t> bgra(alpha ? image.stride() / 3 * 4 : 0);
        guarded(png_, errors_, [&] {
            png_set_write_fn(png_, &output_, appendToVector, flushNothing);
            // libpng refuses some widely shipped profiles it knows to be slightly off (an early
            // sRGB profile among them); a photo carrying one must still be written.
            png_set_benign_errors(png_, 1);
            png_set_IHDR(png_, info_, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                         alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            if (icc)
                png_set_iCCP(png_, info_, kIccName, PNG_COMPRESSION_TYPE_BASE, metadata.icc.data(),
                             png_uint_32(metadata.icc.size()));
            if (ppmX > 0 && ppmY > 0) png_set_pHYs(png_, info_, ppmX, ppmY, PNG_RESOLUTION_METER);
            // Writes the chunks that precede the pixels, so the profile and the resolution have to
            // be set by now.
            png_write_info(png_, info_);
            png_set_bgr(png_);
            for (int y = 0; y < image.height(); ++y) {
                if (!alpha) {
                    png_write_row(png_, image.row(y));
                    continue;
                }
                const uint8_t* bgr = image.row(y);
                const uint8_t* a = image.alphaRow(y);
                for (int x = 0; x < image.width(); ++x) {
                    std::memcpy(&bgra[size_t(x) * 4], bgr + size_t(x) * 3, 3);
                    bgra[size_t(x) * 4 + 3] = a[x];
                }
                png_write_row(png_, bgra.data());
            }
            png_write_end(png_, info_);
        });
        // Moves the bytes out, leaving the writer with no output for a second call.
        return std::move(output_);
    }

private:
    PngErrorState errors_;
    std::vector<uint8_t> output_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

} // namespace

ImageInfo probePng(const uint8_t* data, size_t size) {
    if (!hasSignature(data, size)) throw ImageFileError("Not a PNG file");
    const ByteReader reader(data, size, true);
    // After the 8-byte signature come the chunk's length and type (8 bytes) and the 13 bytes of
    // header data, so 29 bytes suffice and the checksum is not read.
    if (!reader.has(8, 8 + 13)) throw ImageFileError(kTruncated);
    if (reader.u32(8) != 13 || std::memcmp(reader.at(12, 4), "IHDR", 4) != 0)
        throw ImageFileError("Invalid PNG file: no image header");
    const uint32_t width = reader.u32(16);
    const uint32_t height = reader.u32(20);
    // PNG limits a side to 2^31 - 1, which also keeps the conversion to int in range. The limits
    // that decode applies are not tested here.
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        throw ImageFileError("Invalid PNG file: bad image size");
    return {ImageFormat::Png, int(width), int(height), false};
}

ImageBuffer decodePng(const uint8_t* data, size_t size) {
    PngReader reader(data, size);
    return reader.decode();
}

std::vector<uint8_t> encodePng(const ImageBuffer& image, const ImageWriteOptions& options) {
    PngWriter writer;
    return writer.encode(image, options);
}

} // namespace tessel
