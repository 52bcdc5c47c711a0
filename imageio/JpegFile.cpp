#include "imageio/JpegFile.h"

#include "imageio/CmykPixels.h"
#include "imageio/Exif.h"
#include "imageio/IccChunks.h"
#include "imageio/Orientation.h"
#include "imageio/Resolution.h"

// clang-format off
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <new>
#include <span>
#include <string>

namespace tessel {

namespace {

constexpr int kExifHeaderSize = 6; // "Exif\0\0" before the TIFF structure
// A progressive file may split its data into any number of scans; past this
// count a file is hostile (each scan costs a pass over the whole image).
constexpr int kMaxScans = 1000;
constexpr JDIMENSION kRowsPerRead = 16;

bool hasPrefix(const std::vector<uint8_t>& bytes, const char* prefix, size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), prefix, length) == 0;
}

bool isExifMarker(const JpegMarker& marker) {
    return marker.id == JPEG_APP0 + 1 && hasPrefix(marker.bytes, "Exif\0\0", kExifHeaderSize);
}

// libjpeg reports errors through this manager: the message is kept and control
// jumps back to the guard that started the libjpeg call. libjpeg never exits.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool sawEnd;    // the data ran out and libjpeg went on with an end marker of its own
    bool truncated; // ... while image data was still needed
};

[[noreturn]] void jumpOnError(j_common_ptr info) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    manager->pub.format_message(info, manager->message);
    manager->truncated = manager->sawEnd;
    std::longjmp(manager->jump, 1);
}

// Corrupt entropy data is tolerated as libjpeg does, and so is a file that
// only lacks its end marker. Data that runs out while pixels still need it is
// a truncated file: the rest of the image would be invented.
void jumpOnTruncation(j_common_ptr info, int level) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    if (level >= 0) return;
    if (manager->pub.msg_code == JWRN_JPEG_EOF) manager->sawEnd = true;
    if (manager->pub.msg_code != JWRN_HIT_MARKER || !manager->sawEnd) return;
    manager->truncated = true;
    std::longjmp(manager->jump, 1);
}

void limitScans(j_common_ptr info) {
    if (!info->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= kMaxScans) return;
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    std::snprintf(manager->message, sizeof manager->message, "too many scans");
    std::longjmp(manager->jump, 1);
}

// Owns the error manager; guarded() runs libjpeg calls and turns a libjpeg error
// into an ImageFileError. The calls inside a guard hold no objects with
// destructors, so jumping out of them skips nothing.
class JpegGuard {
public:
    explicit JpegGuard(const char* failure) : failure_(failure) {
        jpeg_std_error(&manager_.pub);
        manager_.pub.error_exit = jumpOnError;
        manager_.pub.emit_message = jumpOnTruncation;
        manager_.message[0] = 0;
        manager_.sawEnd = false;
        manager_.truncated = false;
        progress_.progress_monitor = limitScans;
    }
    JpegGuard(const JpegGuard&) = delete;
    JpegGuard& operator=(const JpegGuard&) = delete;

    void attach(j_common_ptr info) {
        info->err = &manager_.pub;
        info->progress = &progress_;
    }

    template <class Calls> void guarded(Calls&& calls) {
        if (setjmp(manager_.jump)) {
            if (manager_.truncated) throw ImageFileError("Truncated JPEG file");
            throw ImageFileError(std::string(failure_) + ": " + manager_.message);
        }
        calls();
    }

private:
    JpegErrorManager manager_;
    jpeg_progress_mgr progress_{};
    const char* failure_;
};

// A libjpeg object, destroyed with its owner even when the owner's
// constructor fails part way.
template <class Info> struct JpegObject {
    Info info{};
    JpegObject() = default;
    JpegObject(const JpegObject&) = delete;
    JpegObject& operator=(const JpegObject&) = delete;
    ~JpegObject() { jpeg_destroy(reinterpret_cast<j_common_ptr>(&info)); }
};

// Collects the compressed bytes straight into a vector: libjpeg fills a small
// buffer that is appended whenever it is full, so the output is written once.
struct VectorDestination {
    jpeg_destination_mgr pub;
    std::vector<uint8_t> bytes;
    uint8_t buffer[1 << 16];

    void append(j_compress_ptr info, size_t count) {
        bool failed = false;
        try {
            bytes.insert(bytes.end(), buffer, buffer + count);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        if (failed) ERREXIT(info, JERR_OUT_OF_MEMORY);
        pub.next_output_byte = buffer;
        pub.free_in_buffer = sizeof buffer;
    }
};

VectorDestination& destinationOf(j_compress_ptr info) {
    return *reinterpret_cast<VectorDestination*>(info->dest);
}
void startDestination(j_compress_ptr info) {
    destinationOf(info).append(info, 0);
}
boolean flushFullBuffer(j_compress_ptr info) {
    destinationOf(info).append(info, sizeof VectorDestination::buffer);
    return TRUE;
}
void flushLastBytes(j_compress_ptr info) {
    VectorDestination& destination = destinationOf(info);
    destination.append(info, sizeof destination.buffer - destination.pub.free_in_buffer);
}

class JpegDecoder {
public:
    // Reads the header and keeps every APPn marker.
    JpegDecoder(const uint8_t* data, size_t size) : guard_("Invalid JPEG file") {
        if (size < 3 || data[0] != 0xFF || data[1] != 0xD8) throw ImageFileError("Not a JPEG file");
        guard_.attach(reinterpret_cast<j_common_ptr>(&info_));
        guard_.guarded([&] {
            jpeg_create_decompress(&info_);
            guard_.attach(reinterpret_cast<j_common_ptr>(&info_));
            jpeg_mem_src(&info_, data, static_cast<unsigned long>(size));
            for (int app = 0; app < 16; ++app)
                jpeg_save_markers(&info_, JPEG_APP0 + app, 0xFFFF);
            jpeg_read_header(&info_, TRUE);
        });
    }

    int width() const { return int(info_.image_width); }
    int height() const { return int(info_.image_height); }
    bool cmyk() const { return info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK; }
    // Adobe's CMYK files store 255 for no ink.
    bool invertedCmyk() const { return cmyk() && info_.saw_Adobe_marker; }

    void checkSize() const {
        if (!imageSizeAllowed(width(), height())) throw ImageFileError("Image too large");
    }

    ImageMetadata metadata() const;

    // Decodes every row into dst (row y at dst + y * stride): B,G,R, or C,M,Y,K for CMYK files.
    void decodeInto(uint8_t* dst, size_t stride) {
        const int channels = cmyk() ? 4 : 3;
        info_.out_color_space = cmyk() ? JCS_CMYK : JCS_EXT_BGR;
        guard_.guarded([&] {
            jpeg_start_decompress(&info_);
            if (info_.output_components != channels || int(info_.output_width) != width() ||
                int(info_.output_height) != height())
                throw ImageFileError("Unsupported JPEG colour space");
            while (info_.output_scanline < info_.output_height) {
                JSAMPROW rows[kRowsPerRead];
                const JDIMENSION first = info_.output_scanline;
                const JDIMENSION count = std::min(kRowsPerRead, info_.output_height - first);
                for (JDIMENSION i = 0; i < count; ++i)
                    rows[i] = dst + (first + i) * stride;
                if (jpeg_read_scanlines(&info_, rows, count) == 0)
                    throw ImageFileError("Truncated JPEG file");
            }
        });
    }

private:
    JpegGuard guard_;
    JpegObject<jpeg_decompress_struct> object_;
    jpeg_decompress_struct& info_ = object_.info;
};

ImageMetadata JpegDecoder::metadata() const {
    ImageMetadata metadata;
    std::vector<std::span<const uint8_t>> iccChunks;
    for (jpeg_saved_marker_ptr marker = info_.marker_list; marker; marker = marker->next) {
        const std::span<const uint8_t> bytes(marker->data, marker->data_length);
        if (marker->marker == JPEG_APP0 + 2 && isIccChunk(bytes))
            iccChunks.push_back(bytes);
        else
            metadata.markers.push_back({uint8_t(marker->marker), {bytes.begin(), bytes.end()}});
    }
    metadata.icc = assembleIccChunks(iccChunks);

    ExifFields exif;
    const auto exifMarker = std::find_if(metadata.markers.begin(), metadata.markers.end(), isExifMarker);
    if (exifMarker != metadata.markers.end())
        exif = readExifFields(exifMarker->bytes.data() + kExifHeaderSize,
                              exifMarker->bytes.size() - kExifHeaderSize);
    metadata.orientation = exif.orientation >= 1 && exif.orientation <= 8 ? exif.orientation : 1;

    const bool jfifDensity = info_.saw_JFIF_marker && (info_.density_unit == 1 || info_.density_unit == 2) &&
                             info_.X_density > 0 && info_.Y_density > 0;
    if (jfifDensity) {
        const auto dpi = [&](double density) {
            return info_.density_unit == 2 ? dpiFromPixelsPerCentimetre(density) : density;
        };
        metadata.dpiX = dpi(info_.X_density);
        metadata.dpiY = dpi(info_.Y_density);
    } else if (exif.dpiX > 0 && exif.dpiY > 0) {
        metadata.dpiX = exif.dpiX;
        metadata.dpiY = exif.dpiY;
    }
    return metadata;
}

// Native C,M,Y,K rows as stored (not yet upright), 0 = no ink.
std::vector<uint8_t> decodeCmykRows(JpegDecoder& decoder) {
    std::vector<uint8_t> pixels(size_t(decoder.width()) * size_t(decoder.height()) * 4);
    decoder.decodeInto(pixels.data(), size_t(decoder.width()) * 4);
    if (decoder.invertedCmyk())
        for (uint8_t& value : pixels)
            value = uint8_t(255 - value);
    return pixels;
}

// Markers as the writer puts them after its own JFIF header: the JFIF and Adobe
// markers of the source describe the source's encoding and are left out; the
// EXIF block is told the pixels are upright and given the image's resolution.
std::vector<JpegMarker> markersToWrite(const ImageMetadata& metadata) {
    std::vector<JpegMarker> markers;
    for (const JpegMarker& marker : metadata.markers) {
        if (marker.id == JPEG_APP0 && hasPrefix(marker.bytes, "JFIF\0", 5)) continue;
        if (marker.id == JPEG_APP0 + 14 && hasPrefix(marker.bytes, "Adobe", 5)) continue;
        if (marker.id == JPEG_APP0 + 2 && isIccChunk(marker.bytes)) continue;
        JpegMarker& kept = markers.emplace_back(marker);
        if (isExifMarker(kept))
            updateExifFields(kept.bytes.data() + kExifHeaderSize, kept.bytes.size() - kExifHeaderSize, 1,
                             metadata.dpiX, metadata.dpiY);
    }
    return markers;
}

uint16_t jfifDensity(double dpi) {
    return uint16_t(std::clamp(std::nearbyint(dpi), 1.0, 65535.0));
}

class JpegEncoder {
public:
    JpegEncoder() : guard_("Cannot write JPEG file") {
        guard_.attach(reinterpret_cast<j_common_ptr>(&info_));
        guard_.guarded([&] {
            jpeg_create_compress(&info_);
            guard_.attach(reinterpret_cast<j_common_ptr>(&info_));
            output_.pub.init_destination = startDestination;
            output_.pub.empty_output_buffer = flushFullBuffer;
            output_.pub.term_destination = flushLastBytes;
            info_.dest = &output_.pub;
        });
    }

    std::vector<uint8_t> encode(const ImageBuffer& image, const ImageWriteOptions& options,
                                const std::vector<JpegMarker>& markers,
                                const std::vector<std::vector<uint8_t>>& iccChunks) {
        const ImageMetadata& metadata = image.metadata();
        // Address space only: pages are touched as the data arrives.
        output_.bytes.reserve(size_t(image.width()) * size_t(image.height()) / 2 + sizeof output_.buffer);
        guard_.guarded([&] {
            info_.image_width = JDIMENSION(image.width());
            info_.image_height = JDIMENSION(image.height());
            info_.input_components = 3;
            info_.in_color_space = JCS_EXT_BGR;
            jpeg_set_defaults(&info_);
            jpeg_set_quality(&info_, std::clamp(options.jpegQuality, 1, 100), TRUE);
            if (metadata.dpiX > 0 && metadata.dpiY > 0) {
                info_.density_unit = 1;
                info_.X_density = jfifDensity(metadata.dpiX);
                info_.Y_density = jfifDensity(metadata.dpiY);
            }
            jpeg_start_compress(&info_, TRUE);
            for (const JpegMarker& marker : markers)
                jpeg_write_marker(&info_, marker.id, marker.bytes.data(), unsigned(marker.bytes.size()));
            for (const std::vector<uint8_t>& chunk : iccChunks)
                jpeg_write_marker(&info_, JPEG_APP0 + 2, chunk.data(), unsigned(chunk.size()));
            while (info_.next_scanline < info_.image_height) {
                JSAMPROW rows[kRowsPerRead];
                const JDIMENSION first = info_.next_scanline;
                const JDIMENSION count = std::min(kRowsPerRead, info_.image_height - first);
                for (JDIMENSION i = 0; i < count; ++i)
                    rows[i] = const_cast<uint8_t*>(image.row(int(first + i)));
                jpeg_write_scanlines(&info_, rows, count);
            }
            jpeg_finish_compress(&info_);
        });
        return std::move(output_.bytes);
    }

private:
    JpegGuard guard_;
    VectorDestination output_{};
    JpegObject<jpeg_compress_struct> object_;
    jpeg_compress_struct& info_ = object_.info;
};

} // namespace

ImageInfo probeJpeg(const uint8_t* data, size_t size) {
    JpegDecoder decoder(data, size);
    const bool swap = orientationSwapsSides(decoder.metadata().orientation);
    return {ImageFormat::Jpeg, swap ? decoder.height() : decoder.width(),
            swap ? decoder.width() : decoder.height(), decoder.cmyk()};
}

ImageBuffer decodeJpeg(const uint8_t* data, size_t size) {
    JpegDecoder decoder(data, size);
    decoder.checkSize();
    ImageBuffer image(decoder.width(), decoder.height());
    if (decoder.cmyk())
        cmykToBgr(decodeCmykRows(decoder).data(), 4, image.data(),
                  size_t(image.width()) * size_t(image.height()));
    else
        decoder.decodeInto(image.data(), image.stride());
    image.metadata() = decoder.metadata();
    orientImage(image, image.metadata().orientation);
    return image;
}

CmykImage decodeJpegCmyk(const uint8_t* data, size_t size) {
    JpegDecoder decoder(data, size);
    if (!decoder.cmyk()) throw ImageFileError("Not a CMYK JPEG file");
    decoder.checkSize();
    const std::vector<uint8_t> stored = decodeCmykRows(decoder);
    CmykImage image;
    image.metadata = decoder.metadata();
    const int orientation = image.metadata.orientation;
    const bool swap = orientationSwapsSides(orientation);
    image.width = swap ? decoder.height() : decoder.width();
    image.height = swap ? decoder.width() : decoder.height();
    image.pixels.resize(stored.size());
    orientPixels(stored.data(), decoder.width(), decoder.height(), 4, orientation, image.pixels.data());
    return image;
}

std::vector<uint8_t> encodeJpeg(const ImageBuffer& image, const ImageWriteOptions& options) {
    const ImageMetadata& metadata = image.metadata();
    const std::vector<JpegMarker> markers =
        options.carryMarkers ? markersToWrite(metadata) : std::vector<JpegMarker>{};
    const std::vector<std::vector<uint8_t>> iccChunks =
        options.embedIcc ? splitIccChunks(metadata.icc) : std::vector<std::vector<uint8_t>>{};
    JpegEncoder encoder;
    return encoder.encode(image, options, markers, iccChunks);
}

} // namespace tessel
