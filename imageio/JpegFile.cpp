#include "imageio/JpegFile.h"

#include "imageio/CmykPixels.h"
#include "imageio/Exif.h"
#include "imageio/IccChunks.h"
#include "imageio/Orientation.h"
#include "imageio/Resolution.h"
#include "platform/Sinks.h"

// clang-format off
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string>

namespace tessel {

namespace {

constexpr int kExifHeaderSize = 6; // "Exif\0\0" before the TIFF structure
// A progressive file may split its data into any number of scans; past this
// count a file is hostile (each scan costs a pass over the whole image).
constexpr int kMaxScans = 500;
constexpr JDIMENSION kRowsPerRead = 16;
// APPn markers kept per file besides the ICC chunks (at most 255, by their
// numbering) and the first EXIF block: room for XMP, IPTC and the rest a
// camera or editor writes. Markers past either limit are dropped.
constexpr size_t kMaxIccChunks = 255;
constexpr size_t kMaxOtherMarkers = 256;
constexpr size_t kMaxOtherMarkerBytes = size_t(16) << 20;
// libjpeg's own working memory (a progressive image's coefficients above all).
constexpr long kMaxDecoderMemory = 1L << 30;
// Sequential Huffman data spends at least two bits on every 8 × 8 block of
// every component (a DC difference and an end of block).
constexpr uint64_t kMinBitsPerBlock = 2;

bool hasPrefix(const std::vector<uint8_t>& bytes, const char* prefix, size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), prefix, length) == 0;
}

bool isExifMarker(const JpegMarker& marker) {
    return marker.id == JPEG_APP0 + 1 && hasPrefix(marker.bytes, "Exif\0\0", kExifHeaderSize);
}

bool isJfifMarker(const JpegMarker& marker) {
    return marker.id == JPEG_APP0 && hasPrefix(marker.bytes, "JFIF\0", 5);
}

bool isAdobeMarker(const JpegMarker& marker) {
    return marker.id == JPEG_APP0 + 14 && hasPrefix(marker.bytes, "Adobe", 5);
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
    if (manager->pub.msg_code == JERR_NO_BACKING_STORE)
        std::snprintf(manager->message, sizeof manager->message,
                      "it needs more than %ld MB of memory to decode", kMaxDecoderMemory >> 20);
    else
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
    std::snprintf(manager->message, sizeof manager->message, "more than %d progressive scans", kMaxScans);
    std::longjmp(manager->jump, 1);
}

// The APPn markers of one file, collected as libjpeg reads the header: each
// is appended in constant time (libjpeg's own list walks to its end for every
// marker). JFIF and Adobe markers are also read into the fields libjpeg would
// fill from them, since this reader takes them from libjpeg.
class MarkerStore {
public:
    void add(JpegMarker&& marker) {
        if (admits(marker))
            kept_.push_back(std::move(marker));
        else
            ++dropped_;
    }
    const std::vector<JpegMarker>& kept() const { return kept_; }
    size_t dropped() const { return dropped_; }
    // Once the header is read the metadata is settled: markers between or after the
    // scans are skipped, so what the probe reports is what the decoder reports.
    void close() { closed_ = true; }
    bool closed() const { return closed_; }

private:
    // The first JFIF, Adobe and EXIF markers are always kept, as are the ICC chunks up to
    // their count; the others within their limits.
    bool admits(const JpegMarker& marker) {
        if (marker.id == JPEG_APP0 + 2 && isIccChunk(marker.bytes)) return ++iccChunks_ <= kMaxIccChunks;
        bool (*const firstKept[])(const JpegMarker&) = {isJfifMarker, isAdobeMarker, isExifMarker};
        for (size_t kind = 0; kind < std::size(firstKept); ++kind)
            if (!sawKind_[kind] && firstKept[kind](marker)) return sawKind_[kind] = true;
        if (others_ >= kMaxOtherMarkers || otherBytes_ + marker.bytes.size() > kMaxOtherMarkerBytes)
            return false;
        ++others_;
        otherBytes_ += marker.bytes.size();
        return true;
    }

    std::vector<JpegMarker> kept_;
    size_t iccChunks_ = 0;
    size_t others_ = 0;
    size_t otherBytes_ = 0;
    std::array<bool, 3> sawKind_{};
    size_t dropped_ = 0;
    bool closed_ = false;
};

// Copies up to `count` bytes of the current marker through the source manager;
// returns how many arrived before the data ended.
size_t readMarkerBytes(j_decompress_ptr info, uint8_t* out, size_t count) {
    jpeg_source_mgr* src = info->src;
    size_t done = 0;
    while (done < count) {
        if (src->bytes_in_buffer == 0 && !src->fill_input_buffer(info)) break;
        const size_t step = std::min(count - done, src->bytes_in_buffer);
        std::memcpy(out + done, src->next_input_byte, step);
        src->next_input_byte += step;
        src->bytes_in_buffer -= step;
        done += step;
    }
    return done;
}

void readJfifAndAdobeFields(j_decompress_ptr info, const JpegMarker& marker) {
    const std::vector<uint8_t>& b = marker.bytes;
    if (isJfifMarker(marker) && b.size() >= 14) {
        info->saw_JFIF_marker = TRUE;
        info->JFIF_major_version = b[5];
        info->JFIF_minor_version = b[6];
        info->density_unit = b[7];
        info->X_density = UINT16(b[8] << 8 | b[9]);
        info->Y_density = UINT16(b[10] << 8 | b[11]);
    } else if (isAdobeMarker(marker) && b.size() >= 12) {
        info->saw_Adobe_marker = TRUE;
        info->Adobe_transform = b[11];
    }
}

// libjpeg's processor of every APPn marker. The memory source only warns when its
// data ends (no jump), so the marker's bytes are never left behind by a longjmp.
boolean readAppMarker(j_decompress_ptr info) {
    auto& store = *static_cast<MarkerStore*>(info->client_data);
    uint8_t lengthBytes[2];
    if (readMarkerBytes(info, lengthBytes, 2) < 2) return TRUE;
    const size_t length = size_t(lengthBytes[0] << 8 | lengthBytes[1]);
    if (store.closed()) {
        if (length > 2) info->src->skip_input_data(info, long(length - 2));
        return TRUE;
    }
    bool outOfMemory = false;
    try {
        JpegMarker marker{uint8_t(info->unread_marker), std::vector<uint8_t>(length > 2 ? length - 2 : 0)};
        marker.bytes.resize(readMarkerBytes(info, marker.bytes.data(), marker.bytes.size()));
        readJfifAndAdobeFields(info, marker);
        store.add(std::move(marker));
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }
    if (outOfMemory) ERREXIT(info, JERR_OUT_OF_MEMORY);
    return TRUE;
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

// libjpeg's own quantisation tables for every quality 1..100 (index quality - 1):
// luminance then chrominance, in natural order.
using QuantTable = std::array<uint16_t, DCTSIZE2>;
using QualityTables = std::array<std::array<QuantTable, 2>, 100>;

const QualityTables& libjpegTables() {
    static const QualityTables tables = [] {
        QualityTables made{};
        JpegObject<jpeg_compress_struct> object;
        jpeg_error_mgr errors;
        object.info.err = jpeg_std_error(&errors); // nothing here can fail
        jpeg_create_compress(&object.info);
        object.info.in_color_space = JCS_RGB;
        object.info.input_components = 3;
        jpeg_set_defaults(&object.info);
        for (int quality = 1; quality <= 100; ++quality) {
            jpeg_set_quality(&object.info, quality, TRUE);
            for (int t = 0; t < 2; ++t)
                std::copy_n(object.info.quant_tbl_ptrs[t]->quantval, DCTSIZE2,
                            made[size_t(quality - 1)][size_t(t)].begin());
        }
        return made;
    }();
    return tables;
}

uint64_t tableDistance(const JQUANT_TBL& table, const QuantTable& reference) {
    uint64_t distance = 0;
    for (int i = 0; i < DCTSIZE2; ++i)
        distance += uint64_t(std::abs(int(table.quantval[i]) - int(reference[size_t(i)])));
    return distance;
}

// The quality whose libjpeg tables come closest to the file's (the higher one on a tie),
// and the chroma sampling of a YCbCr file.
JpegEncoding estimateEncoding(const jpeg_decompress_struct& info) {
    JpegEncoding encoding;
    const auto tableOf = [&](int component) -> const JQUANT_TBL* {
        if (component >= info.num_components) return nullptr;
        const int slot = info.comp_info[component].quant_tbl_no;
        return slot >= 0 && slot < NUM_QUANT_TBLS ? info.quant_tbl_ptrs[slot] : nullptr;
    };
    const JQUANT_TBL* luma = tableOf(0);
    const JQUANT_TBL* chroma = tableOf(1);
    if (luma) {
        uint64_t best = UINT64_MAX;
        for (int quality = 1; quality <= 100; ++quality) {
            const auto& reference = libjpegTables()[size_t(quality - 1)];
            const uint64_t distance =
                tableDistance(*luma, reference[0]) + (chroma ? tableDistance(*chroma, reference[1]) : 0);
            if (distance <= best) best = distance, encoding.quality = quality;
        }
    }
    if (info.jpeg_color_space == JCS_YCbCr && info.num_components == 3) {
        const jpeg_component_info* c = info.comp_info;
        const bool sameChroma =
            c[1].h_samp_factor == c[2].h_samp_factor && c[1].v_samp_factor == c[2].v_samp_factor;
        if (sameChroma && c[0].h_samp_factor % c[1].h_samp_factor == 0 &&
            c[0].v_samp_factor % c[1].v_samp_factor == 0)
            encoding.sampling = {c[0].h_samp_factor / c[1].h_samp_factor,
                                 c[0].v_samp_factor / c[1].v_samp_factor};
    }
    return encoding;
}

class JpegDecoder {
public:
    // Reads the header and keeps the APPn markers (as many as the limits allow).
    JpegDecoder(const uint8_t* data, size_t size) : guard_("Invalid JPEG file"), fileSize_(size) {
        if (size < 3 || data[0] != 0xFF || data[1] != 0xD8) throw ImageFileError("Not a JPEG file");
        guard_.attach(reinterpret_cast<j_common_ptr>(&info_));
        guard_.guarded([&] {
            jpeg_create_decompress(&info_);
            guard_.attach(reinterpret_cast<j_common_ptr>(&info_));
            info_.client_data = &markers_;
            info_.mem->max_memory_to_use = kMaxDecoderMemory;
            jpeg_mem_src(&info_, data, static_cast<unsigned long>(size));
            for (int app = 0; app < 16; ++app)
                jpeg_set_marker_processor(&info_, JPEG_APP0 + app, readAppMarker);
            jpeg_read_header(&info_, TRUE);
        });
        outputWidth_ = width();
        outputHeight_ = height();
        markers_.close();
        if (markers_.dropped() > 0)
            logNotice("JPEG file: " + std::to_string(markers_.dropped()) +
                      " of its APPn markers were left out (" + std::to_string(markers_.kept().size()) +
                      " kept)");
    }

    int width() const { return int(info_.image_width); }
    int height() const { return int(info_.image_height); }
    bool cmyk() const { return info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK; }
    // Adobe's CMYK files store 255 for no ink.
    bool invertedCmyk() const { return cmyk() && info_.saw_Adobe_marker; }

    // Refuses sizes no decoder should allocate, and sizes the file's data cannot
    // describe. Sequential Huffman data is bounded by the file's size; arithmetic
    // coding and progressive scans are not, so those files get a lower size limit.
    void checkSize() const {
        if (!imageSizeAllowed(width(), height())) throw ImageFileError("Image too large");
        if (info_.progressive_mode || info_.arith_code) {
            if (int64_t(width()) * height() > kMaxUnboundedImagePixels)
                throw ImageFileError(
                    "Image too large: progressive and arithmetic-coded JPEG files are limited to " +
                    std::to_string(kMaxUnboundedImagePixels / 1'000'000) + " megapixels");
            return;
        }
        uint64_t blocks = 0;
        for (int c = 0; c < info_.num_components; ++c)
            blocks += uint64_t(info_.comp_info[c].width_in_blocks) * info_.comp_info[c].height_in_blocks;
        if (blocks * kMinBitsPerBlock > uint64_t(fileSize_) * 8)
            throw ImageFileError("Invalid JPEG file: it declares more pixels than its data can hold");
    }

    ImageMetadata metadata() const;

    // From now on the decoder gives Eighths / 8 of the stored size (libjpeg-turbo's DCT
    // scaling; 1..8), each side rounded up.
    void scaleTo(int eighths) {
        info_.scale_num = unsigned(std::clamp(eighths, 1, 8));
        info_.scale_denom = 8;
        guard_.guarded([&] { jpeg_calc_output_dimensions(&info_); });
        outputWidth_ = int(info_.output_width);
        outputHeight_ = int(info_.output_height);
    }
    int outputWidth() const { return outputWidth_; }
    int outputHeight() const { return outputHeight_; }

    // Decodes every row into dst (row y at dst + y * stride): B,G,R, or C,M,Y,K for CMYK files.
    void decodeInto(uint8_t* dst, size_t stride) {
        const int channels = cmyk() ? 4 : 3;
        info_.out_color_space = cmyk() ? JCS_CMYK : JCS_EXT_BGR;
        guard_.guarded([&] {
            jpeg_start_decompress(&info_);
            if (info_.output_components != channels || int(info_.output_width) != outputWidth_ ||
                int(info_.output_height) != outputHeight_)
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
    MarkerStore markers_;
    size_t fileSize_;
    JpegObject<jpeg_decompress_struct> object_;
    jpeg_decompress_struct& info_ = object_.info;
    int outputWidth_ = 0; // the size decodeInto gives
    int outputHeight_ = 0;
};

ImageMetadata JpegDecoder::metadata() const {
    ImageMetadata metadata;
    std::vector<std::span<const uint8_t>> iccChunks;
    for (const JpegMarker& marker : markers_.kept()) {
        if (marker.id == JPEG_APP0 + 2 && isIccChunk(marker.bytes))
            iccChunks.push_back(marker.bytes);
        else
            metadata.markers.push_back(marker);
    }
    metadata.icc = assembleIccChunks(iccChunks);
    metadata.jpegEncoding = estimateEncoding(info_);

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
// EXIF block is told the pixels are upright and given the image's resolution, and
// the Software text when the options name one (a block made for it when there is none).
std::vector<JpegMarker> markersToWrite(const ImageMetadata& metadata, const ImageWriteOptions& options) {
    std::vector<JpegMarker> markers;
    bool softwareSet = options.exifSoftware.empty();
    const auto withSoftware = [&](const uint8_t* tiff, size_t size) {
        const std::vector<uint8_t> block = exifWithSoftware(tiff, size, options.exifSoftware);
        std::vector<uint8_t> bytes(kExifHeaderSize);
        std::memcpy(bytes.data(), "Exif\0\0", kExifHeaderSize);
        bytes.insert(bytes.end(), block.begin(), block.end());
        softwareSet = true;
        return bytes;
    };
    for (const JpegMarker& marker : metadata.markers) {
        if (isJfifMarker(marker) || isAdobeMarker(marker)) continue;
        if (marker.id == JPEG_APP0 + 2 && isIccChunk(marker.bytes)) continue;
        JpegMarker& kept = markers.emplace_back(marker);
        if (!isExifMarker(kept)) continue;
        if (!softwareSet)
            kept.bytes = withSoftware(kept.bytes.data() + kExifHeaderSize, kept.bytes.size() - kExifHeaderSize);
        updateExifFields(kept.bytes.data() + kExifHeaderSize, kept.bytes.size() - kExifHeaderSize, 1,
                         metadata.dpiX, metadata.dpiY);
    }
    if (!softwareSet) markers.insert(markers.begin(), JpegMarker{uint8_t(JPEG_APP0 + 1), withSoftware(nullptr, 0)});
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
            setChromaSampling(options.jpegSampling);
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
    // Luma at the given factors, both chroma components at 1 × 1. Factors libjpeg cannot
    // write (each 1..4, at most 10 blocks a unit) give 4:4:4.
    void setChromaSampling(JpegSampling sampling) {
        const bool writable = sampling.horizontal >= 1 && sampling.horizontal <= 4 &&
                              sampling.vertical >= 1 && sampling.vertical <= 4 &&
                              sampling.horizontal * sampling.vertical + 2 <= C_MAX_BLOCKS_IN_MCU;
        if (!writable) sampling = {1, 1};
        info_.comp_info[0].h_samp_factor = sampling.horizontal;
        info_.comp_info[0].v_samp_factor = sampling.vertical;
        for (int c = 1; c < 3; ++c)
            info_.comp_info[c].h_samp_factor = info_.comp_info[c].v_samp_factor = 1;
    }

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

ImageBuffer decodeJpegReduced(const uint8_t* data, size_t size, int box) {
    JpegDecoder decoder(data, size);
    if (decoder.cmyk()) return decodeJpeg(data, size);
    decoder.checkSize();
    // The fewest eighths whose longer side still fills the box.
    const int64_t longer = std::max(decoder.width(), decoder.height());
    int eighths = 1;
    while (eighths < 8 && (longer * eighths + 7) / 8 < box)
        ++eighths;
    decoder.scaleTo(eighths);
    ImageBuffer image(decoder.outputWidth(), decoder.outputHeight());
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
        options.carryMarkers ? markersToWrite(metadata, options) : std::vector<JpegMarker>{};
    const std::vector<std::vector<uint8_t>> iccChunks =
        options.embedIcc ? splitIccChunks(metadata.icc) : std::vector<std::vector<uint8_t>>{};
    JpegEncoder encoder;
    return encoder.encode(image, options, markers, iccChunks);
}

} // namespace tessel
