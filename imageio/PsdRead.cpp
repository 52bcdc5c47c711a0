// The PSD reader. Every length is checked against the bytes of the section it
// lies in, and sizes are bounded by what the stored bytes can expand to before
// anything is allocated.
#include "imageio/ByteOrder.h"
#include "imageio/CmykPixels.h"
#include "imageio/PsdFile.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/Parallel.h"

namespace tessel {

namespace {

constexpr const char* kTruncated = "Cannot load image. The PSD file ends before its data.";
// Bounds both the channel count in the document header and that of each layer.
constexpr int kMaxChannels = 56;
// What one stored byte can expand to: 64 for PackBits (2 bytes give 128), about 1032 for deflate.
constexpr uint64_t kPackBitsRatio = 64;
// Slightly above the real deflate maximum, so the bound does not refuse a highly compressible but
// valid block.
constexpr uint64_t kDeflateRatio = 1040;

// Does not return, so code after a failed check can rely on the condition it tested.
[[noreturn]] void fail(const char* message) {
    throw ImageFileError(message);
}

// Reads big-endian fields from the front of a byte range; never leaves it.
class Cursor {
public:
    // The bytes are borrowed. A copy shares them but has a position of its own, which is how
    // sections are passed by value and read independently.
    Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // pos_ never exceeds size_, so this cannot wrap.
    size_t remaining() const { return size_ - pos_; }
    size_t position() const { return pos_; }
    // The count is 64 bits wide, so it is compared before any narrowing. On failure the position
    // stays where it was.
    const uint8_t* take(uint64_t n) {
        if (n > remaining()) fail(kTruncated);
        const uint8_t* p = data_ + pos_;
        pos_ += size_t(n);
        return p;
    }
    void skip(uint64_t n) { take(n); }
    // The next n bytes as a cursor of their own; this one moves past them.
    Cursor sub(uint64_t n) {
        // Reads through the returned cursor cannot pass the n bytes, even where the file
        // continues, so a wrong length inside a section stays confined to it.
        const uint8_t* p = take(n);
        return Cursor(p, size_t(n));
    }
    uint8_t u8() { return *take(1); }
    uint16_t u16() { return loadU16(take(2), true); }
    uint32_t u32() { return loadU32(take(4), true); }
    int32_t s32() { return int32_t(u32()); }
    // Moves past the four bytes whether or not they match.
    bool tagIs(const char* four) { return std::memcmp(take(4), four, 4) == 0; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

struct Header {
    int width = 0;
    int height = 0;
    int channels = 0;
    int bytesPerSample = 1;
    PsdColourMode mode = PsdColourMode::Rgb;
};

// Leaves the cursor behind the 26 fixed bytes, at the length of the colour mode data. Fields must
// be read in file order, with height before width.
Header readHeader(Cursor& in) {
    if (in.remaining() < 26) fail(kPsdFormatError);
    const uint8_t* sig = in.take(4);
    // Setting bit 0x20 turns capitals into small letters and leaves '8' (0x38) as it is, so the
    // signature matches in either case.
    for (int i = 0; i < 4; ++i)
        if ((sig[i] | 0x20) != "8bps"[i]) fail(kPsdFormatError);
    const uint16_t version = in.u16();
    if (version == 2) fail("Cannot load image. Large documents (PSB) are not supported.");
    if (version != 1) fail(kPsdFormatError);
    in.skip(6);
    Header h;
    h.channels = in.u16();
    const uint32_t height = in.u32();
    const uint32_t width = in.u32();
    const uint16_t depth = in.u16();
    const uint16_t mode = in.u16();
    if (h.channels < 1 || h.channels > kMaxChannels || width == 0 || height == 0) fail(kPsdFormatError);
    if (!imageSizeAllowed(width, height)) fail("Cannot load image. The PSD document is too large.");
    if (depth == 1 || depth == 32)
        fail("Cannot load image. PSD documents with 1 or 32 bits per channel are not supported.");
    if (depth != 8 && depth != 16) fail(kPsdFormatError);
    // Lab (9) passes here, and so can be probed, but readMergedImage refuses it when the document
    // is decoded.
    if (mode == 0 || mode == 5 || mode == 6 || mode > 9) fail(kPsdFormatError);
    h.width = int(width);
    h.height = int(height);
    h.bytesPerSample = depth / 8;
    h.mode = PsdColourMode(mode);
    return h;
}

// PackBits into exactly dstSize bytes; a row that is too short or runs over fails.
void unpackBits(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstSize) {
    size_t s = 0;
    size_t o = 0;
    while (o < dstSize) {
        if (s >= srcSize) fail("Cannot load image. A PackBits row of the PSD file is too short.");
        // A control byte of 2 copies the next 3 bytes; 0xFE, which is -2, repeats the next byte 3
        // times. -128 does neither and only uses itself up. Each round consumes at least one
        // source byte, so the loop ends.
        const int n = int8_t(src[s++]);
        if (n >= 0) {
            const size_t count = size_t(n) + 1;
            // Both sides are compared as remaining room, which cannot overflow. Source bytes left
            // over once the row is full are ignored.
            if (count > srcSize - s || count > dstSize - o) fail("Cannot load image. Corrupt PackBits data.");
            std::memcpy(dst + o, src + s, count);
            s += count;
            o += count;
        } else if (n != -128) {
            const size_t count = size_t(1 - n);
            if (s >= srcSize || count > dstSize - o) fail("Cannot load image. Corrupt PackBits data.");
            std::memset(dst + o, src[s++], count);
            o += count;
        }
    }
}

void inflateInto(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstSize) {
    // Zeroed fields make zlib use its own allocation functions.
    z_stream z{};
    if (inflateInit(&z) != Z_OK) fail("Cannot load image. The ZIP decoder could not start.");
    int status = Z_OK;
    size_t in = 0;
    size_t out = 0;
    // zlib counts in 32 bits: feed and drain in chunks.
    while (out < dstSize && status == Z_OK) {
        const uInt inChunk = uInt(std::min<size_t>(srcSize - in, 1u << 30));
        const uInt outChunk = uInt(std::min<size_t>(dstSize - out, 1u << 30));
        z.next_in = const_cast<Bytef*>(src + in);
        z.avail_in = inChunk;
        z.next_out = dst + out;
        z.avail_out = outChunk;
        status = inflate(&z, Z_NO_FLUSH);
        in += inChunk - z.avail_in;
        out += outChunk - z.avail_out;
        // zlib reports Z_BUF_ERROR when it could make no progress. That ends the loop if the
        // source is used up, and lets it go on while input remains to be fed.
        if (status == Z_BUF_ERROR && in < srcSize && z.avail_out > 0) status = Z_OK;
    }
    // Runs before the size check because fail throws and would otherwise leave zlib's state
    // allocated.
    inflateEnd(&z);
    // Success is judged by the output being full; stored bytes beyond that are ignored.
    if (out < dstSize) fail("Cannot load image. Corrupt ZIP data in the PSD file.");
}

// Undoes the ZIP "prediction": every sample after the first of a row was stored as the
// difference to the one before it (16-bit samples as big-endian values).
void undoPrediction(uint8_t* data, size_t rows, size_t width, int bytesPerSample) {
    for (size_t r = 0; r < rows; ++r) {
        uint8_t* row = data + r * width * size_t(bytesPerSample);
        if (bytesPerSample == 1) {
            for (size_t x = 1; x < width; ++x)
                row[x] = uint8_t(row[x] + row[x - 1]);
        } else {
            for (size_t x = 1; x < width; ++x)
                storeU16(row + 2 * x, uint16_t(loadU16(row + 2 * x, true) + loadU16(row + 2 * x - 2, true)),
                         true);
        }
    }
}

// Decoded samples; sized once, so their storage is not cleared before it is written.
using Samples = PsdBuffer;

// The first `rows` rows of `width` samples of a block of image data (after its compression
// word), as 8-bit samples. A PackBits block lists `tableRows` row lengths before its rows.
// With `checkOnly` the block's lengths are checked against its bytes and nothing is decoded.
Samples decodeRows(Cursor block, uint16_t compression, size_t width, size_t rows, size_t tableRows,
                   int bytesPerSample, bool checkOnly = false) {
    // tableRows must be at least rows. They differ for a merged picture with spare channels: 100
    // lines of 5 channels, of which 4 are used, give 400 rows to decode but 500 table entries to
    // step over.
    const size_t rowBytes = width * size_t(bytesPerSample);
    const uint64_t total = uint64_t(rowBytes) * rows;
    Samples out;
    switch (compression) {
    case 0: {
        const uint8_t* src = block.take(total);
        if (checkOnly) break;
        out.resize(total);
        std::memcpy(out.data(), src, total);
        break;
    }
    case 1: {
        const uint8_t* table = block.take(uint64_t(tableRows) * 2);
        uint64_t stored = 0;
        for (size_t r = 0; r < rows; ++r)
            stored += loadU16(table + 2 * r, true);
        // The lengths are summed first, so a block that is cut short fails before the output is
        // allocated and also under checkOnly.
        if (stored > block.remaining()) fail(kTruncated);
        // Ties the allocation to the stored bytes: 10 rows stored in 20 bytes may claim at most
        // (20 + 10) * 64 = 1920 bytes.
        if (total > (stored + rows) * kPackBitsRatio) fail("Cannot load image. Corrupt PackBits data.");
        if (checkOnly) break;
        out.resize(total);
        for (size_t r = 0; r < rows; ++r) {
            const uint16_t length = loadU16(table + 2 * r, true);
            // The block advances by the stored length, not by what unpackBits used, so a row with
            // spare bytes does not shift the next one.
            unpackBits(block.take(length), length, out.data() + r * rowBytes, rowBytes);
        }
        break;
    }
    case 2:
    case 3: {
        // Compressed data has no row table, so checkOnly can test only whether the remaining bytes
        // could expand this far.
        if (total > uint64_t(block.remaining()) * kDeflateRatio + 1024)
            fail("Cannot load image. Corrupt ZIP data in the PSD file.");
        if (checkOnly) break;
        out.resize(total);
        const size_t stored = block.remaining();
        // Inflating stops when the wanted rows are full, so channels stored behind them are not
        // decoded.
        inflateInto(block.take(stored), stored, out.data(), out.size());
        // Has to come before the reduction to 8 bits below, because the differences were taken
        // between full 16-bit samples.
        if (compression == 3) undoPrediction(out.data(), rows, width, bytesPerSample);
        break;
    }
    default:
        fail("Cannot load image. The compression scheme is not supported for PSD files.");
    }
    if (bytesPerSample == 2) {
        // Scales 0..65535 to 0..255 with rounding: 32767 gives 127, 32768 gives 128 and 65535
        // gives 255. It works in place because sample i is read from bytes 2i and 2i + 1, which no
        // earlier step has overwritten.
        const size_t samples = out.size() / 2;
        for (size_t i = 0; i < samples; ++i)
            out[i] = uint8_t((loadU16(&out[2 * i], true) + 128u) / 257u);
        out.resize(samples);
    }
    return out;
}

// Expects a code point that is not a surrogate, which unicodeName ensures by its replacement.
// U+20AC, for example, takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | cp >> 6));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | cp >> 12));
        out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | cp >> 18));
        out.push_back(char(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// A Pascal name's bytes, taken as Latin-1.
std::string latin1ToUtf8(const uint8_t* p, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
        appendUtf8(out, p[i]);
    return out;
}

// A 'luni' block: u32 count, then UTF-16BE code units. Unpaired surrogates become U+FFFD.
std::string unicodeName(Cursor data) {
    const uint32_t count = data.u32();
    // Checked before the string is allocated; dividing the remaining bytes avoids doubling a count
    // that could overflow.
    if (count > data.remaining() / 2) fail(kTruncated);
    std::u16string units(count, u'\0');
    for (char16_t& unit : units)
        unit = data.u16();
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        const bool high = cp >= 0xD800 && cp < 0xDC00;
        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The increment of i
        // consumes the low half, so it is not seen again as unpaired.
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00u);
        else if (cp >= 0xD800 && cp < 0xE000)
            cp = 0xFFFD;
        appendUtf8(out, cp);
    }
    return out;
}

// id and length come from the layer record; data stays empty until readLayerSection reaches the
// channel bytes, which follow the records of all layers.
struct StoredChannel {
    int id = 0;
    uint32_t length = 0;
    Cursor data{nullptr, 0};
};

// The sides are 64 bits wide because the difference of two 32-bit edges can exceed an int.
struct LayerRecord {
    PsdLayer layer;
    int64_t width = 0;
    int64_t height = 0;
    std::vector<StoredChannel> channels;
};

// Reads one record and leaves the cursor at the next. Errors thrown here give up the whole layer
// section, as decodePsd catches them only there.
LayerRecord readLayerRecord(Cursor& in) {
    LayerRecord rec;
    const int32_t top = in.s32();
    const int32_t left = in.s32();
    const int32_t bottom = in.s32();
    const int32_t right = in.s32();
    rec.layer.left = left;
    rec.layer.top = top;
    rec.width = int64_t(right) - left;
    rec.height = int64_t(bottom) - top;
    if (rec.width < 0 || rec.height < 0)
        fail("Cannot load image. A layer of the PSD file has an invalid size.");
    // A layer with one side zero is accepted whatever its other side; channelsOf then picks
    // nothing to decode for it.
    if (rec.width > 0 && rec.height > 0 && !imageSizeAllowed(rec.width, rec.height))
        fail("Cannot load image. A layer of the PSD file is too large.");
    const uint16_t channels = in.u16();
    if (channels > kMaxChannels) fail("Cannot load image. A layer of the PSD file has too many channels.");
    for (uint16_t c = 0; c < channels; ++c) {
        StoredChannel ch;
        // IDs are signed: 0xFFFF is -1, the transparency channel that channelsOf looks for.
        ch.id = int16_t(in.u16());
        ch.length = in.u32();
        rec.channels.push_back(ch);
    }
    if (!in.tagIs("8BIM")) fail(kPsdBadSignature);
    in.skip(4 + 4); // blend mode, opacity, clipping, flags, filler
    // The record's variable part gets its own cursor, so in already stands at the next record and
    // parsing below may stop early.
    Cursor extra = in.sub(in.u32());
    extra.skip(extra.u32()); // layer mask data
    extra.skip(extra.u32()); // blending ranges
    const uint8_t nameLength = extra.u8();
    rec.layer.name = latin1ToUtf8(extra.take(nameLength), nameLength);
    // The length byte and the name together fill a multiple of 4: a 5-character name takes 6 bytes
    // and 2 of padding. Padding missing at the end of the record is tolerated.
    extra.skip(std::min<size_t>((4 - (1 + nameLength) % 4) % 4, extra.remaining()));
    // Additional layer information: the Unicode name replaces the Pascal one.
    while (extra.remaining() >= 12) {
        // Signature, key and length make up the 12 bytes tested by the loop. An unknown signature
        // or an excessive length ends the search, and the name found so far is kept.
        const uint8_t* sig = extra.take(4);
        if (std::memcmp(sig, "8BIM", 4) != 0 && std::memcmp(sig, "8B64", 4) != 0) break;
        const bool luni = extra.tagIs("luni");
        const uint32_t length = extra.u32();
        if (length > extra.remaining()) break;
        Cursor data = extra.sub(length);
        if (luni) rec.layer.name = unicodeName(data);
    }
    // Some writers end names with zeros; names never carry them.
    while (!rec.layer.name.empty() && rec.layer.name.back() == '\0')
        rec.layer.name.pop_back();
    return rec;
}

// Returns the first match when an ID occurs twice, and null when it is absent. The pointer refers
// into rec.channels, which must not change while it is used.
const StoredChannel* channelById(const LayerRecord& rec, int id) {
    for (const StoredChannel& ch : rec.channels)
        if (ch.id == id) return &ch;
    return nullptr;
}

Samples decodeChannel(const StoredChannel& ch, size_t width, size_t height, int bytesPerSample) {
    // Works on a copy of the cursor, so the stored channel stays unread. A layer channel carries
    // its own compression word and, for PackBits, one table entry per line.
    Cursor data = ch.data;
    const uint16_t compression = data.u16();
    return decodeRows(data, compression, width, height, height, bytesPerSample);
}

// The channels a layer's pixels are built from, picked by ID: red, green, blue (one grey
// channel for grey documents) and the transparency when there is one.
struct LayerChannels {
    const char* error = nullptr; // why the layer cannot be composed
    bool grey = false;
    std::vector<const StoredChannel*> colour;
    const StoredChannel* alpha = nullptr;
};

// An empty colour list means that the layer gets no pixels. With error set there is something to
// report; without it, as for empty and CMYK layers, the result is silent.
LayerChannels channelsOf(const LayerRecord& rec, const Header& h) {
    LayerChannels out;
    if (rec.width == 0 || rec.height == 0) return out;
    out.grey = h.mode == PsdColourMode::Grey || h.mode == PsdColourMode::Duotone;
    if (h.mode == PsdColourMode::Cmyk) return out; // no picture for CMYK layers
    if (!out.grey && h.mode != PsdColourMode::Rgb) {
        out.error = kPsdUnsupportedMode;
        return out;
    }
    // IDs are looked up in the order 0, 1, 2, so the list is red, green, blue however the file
    // arranges its channels.
    for (int c = 0; c < (out.grey ? 1 : 3); ++c) {
        const StoredChannel* channel = channelById(rec, c);
        if (!channel) {
            out.error = out.grey ? kPsdNoGreyChannels : kPsdNoRgbaChannels;
            // Drops channels found before the missing one, so composeLayers decodes nothing for
            // this layer.
            out.colour.clear();
            return out;
        }
        out.colour.push_back(channel);
    }
    out.alpha = channelById(rec, -1);
    return out;
}

// The layer's pixels from its decoded colour planes and transparency (empty when none).
void composeLayer(LayerRecord& rec, bool grey, const std::vector<Samples>& planes, const Samples& alpha) {
    const size_t w = size_t(rec.width);
    const size_t hgt = size_t(rec.height);
    ImageBuffer& image = rec.layer.pixels;
    image.resize(int(w), int(hgt));
    const uint8_t* r = planes[0].data();
    const uint8_t* g = planes[grey ? 0 : 1].data();
    const uint8_t* b = planes[grey ? 0 : 2].data();
    uint8_t* dst = image.data();
    for (size_t i = 0, n = w * hgt; i < n; ++i, dst += 3) {
        dst[0] = b[i];
        dst[1] = g[i];
        dst[2] = r[i];
    }
    if (!alpha.empty()) {
        image.allocateAlpha();
        std::memcpy(image.alphaRow(0), alpha.data(), alpha.size());
    }
}

// Decodes every layer's channels in parallel, then builds the layers in file order. The
// outcome is the same as decoding one channel after another: a layer that cannot be
// composed adds its error, and the first channel that fails to decode, in file order,
// throws its error.
void composeLayers(std::vector<LayerRecord>& records, const Header& h, PsdLayerForm form, PsdDocument& doc) {
    // channel points into records, which must not be resized while jobs exist. samples and error
    // are the job's results, and at most one of them is set.
    struct Job {
        size_t record;
        const StoredChannel* channel;
        bool alpha;
        Samples samples;
        std::exception_ptr error;
    };
    std::vector<LayerChannels> picked;
    std::vector<Job> jobs;
    for (size_t i = 0; i < records.size(); ++i) {
        const LayerChannels& channels = picked.emplace_back(channelsOf(records[i], h));
        for (const StoredChannel* channel : channels.colour)
            jobs.push_back({i, channel, false, {}, nullptr});
        // Transparency alone gives no picture, so it is decoded only next to colour planes. It is
        // queued after them, keeping the jobs of one layer together.
        if (!channels.colour.empty() && channels.alpha)
            jobs.push_back({i, channels.alpha, true, {}, nullptr});
    }
    // Each job writes only to its own entry and reads the records, so no locking is needed.
    // Exceptions are stored in the job instead of leaving the worker.
    parallelFor(jobs.size(), [&](size_t j) {
        Job& job = jobs[j];
        const LayerRecord& rec = records[job.record];
        try {
            job.samples =
                decodeChannel(*job.channel, size_t(rec.width), size_t(rec.height), h.bytesPerSample);
        } catch (...) {
            job.error = std::current_exception();
        }
    });
    // Jobs were queued layer by layer, so a single index running through them meets each layer's
    // jobs in turn.
    size_t next = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const LayerChannels& channels = picked[i];
        if (channels.error) doc.errors.push_back(channels.error);
        std::vector<Samples> planes;
        Samples alpha;
        for (; next < jobs.size() && jobs[next].record == i; ++next) {
            // The first failure in file order is thrown, whichever thread failed first, so the
            // reported error does not depend on timing.
            if (jobs[next].error) std::rethrow_exception(jobs[next].error);
            (jobs[next].alpha ? alpha : planes.emplace_back()) = std::move(jobs[next].samples);
        }
        PsdLayer& layer = records[i].layer;
        if (!planes.empty() && form == PsdLayerForm::Planes) {
            layer.planeWidth = int(records[i].width);
            layer.planeHeight = int(records[i].height);
            layer.colourPlanes = std::move(planes);
            layer.alphaPlane = std::move(alpha);
        } else if (!planes.empty()) {
            composeLayer(records[i], channels.grey, planes, alpha);
        }
        // Layers without pixels are added too, with name and position, so indexes match the order
        // in the file.
        doc.layers.push_back(std::move(records[i].layer));
    }
}

void readLayerSection(Cursor section, const Header& h, PsdLayerForm form, PsdDocument& doc) {
    const size_t sectionLength = section.remaining();
    const uint32_t infoLength = section.u32();
    Cursor info = section.sub(infoLength);
    // sub has already ensured that the info fits, so this holds when nothing follows it.
    if (4 + uint64_t(infoLength) >= sectionLength) doc.warnings.push_back(kPsdNoMaskInfo);
    if (infoLength == 0) return;
    // The sign of the count is a flag about the merged picture's transparency and is not used
    // here. Widening to int before abs keeps -32768 valid.
    const int count = std::abs(int(int16_t(info.u16())));
    std::vector<LayerRecord> records;
    for (int i = 0; i < count; ++i)
        records.push_back(readLayerRecord(info));
    // Channel data follows the last record, in the order of the records and their channels.
    // Channels that are not used must be stepped over as well, or later ones would start at the
    // wrong byte.
    for (LayerRecord& rec : records)
        for (StoredChannel& ch : rec.channels)
            ch.data = info.sub(ch.length);
    composeLayers(records, h, form, doc);
}

void readImageResources(Cursor section, PsdDocument& doc) {
    // A damaged resource is reported in errors and ends this section only; values read before it
    // are kept.
    try {
        while (section.remaining() > 1) {
            if (!section.tagIs("8BIM")) {
                doc.errors.push_back(kPsdBadSignature);
                return;
            }
            const uint16_t id = section.u16();
            const uint8_t nameLength = section.u8();
            // The length byte and the name together take an even number of bytes: an empty name
            // skips 1, a name of 3 skips 3, a name of 4 skips 5.
            section.skip(nameLength + (nameLength % 2 == 0 ? 1 : 0));
            const uint32_t size = section.u32();
            Cursor data = section.sub(size);
            // Data of odd size is followed by a padding byte, which may be absent after the last
            // resource.
            section.skip(std::min<size_t>(size % 2, section.remaining()));
            // The six fields of the resolution take 16 bytes; a shorter resource is ignored. If
            // one is repeated, the last counts.
            if (id == 1005 && size >= 16) {
                PsdResolution r;
                r.hRes = data.u32();
                r.hResUnit = data.u16();
                r.widthUnit = data.u16();
                r.vRes = data.u32();
                r.vResUnit = data.u16();
                r.heightUnit = data.u16();
                doc.resolution = r;
            } else if (id == 1039) {
                // The profile is attached to the merged picture before its pixels are read, so it
                // is present even when only the layers are wanted.
                const uint8_t* icc = data.take(size);
                doc.merged.metadata().icc.assign(icc, icc + size);
            }
        }
    } catch (const ImageFileError& e) {
        doc.errors.push_back(e.what());
    }
}

// The value 0x00480000 is 72.0. With unit 2 it counts pixels per centimetre and is multiplied by
// 2.54; other units are taken as inches.
double dotsPerInch(uint32_t fixed, uint16_t unit) {
    const double perUnit = fixed / 65536.0;
    return unit == 2 ? perUnit * 2.54 : perUnit;
}

// The merged picture: planar channels one after another in one block of image data. With
// `checkOnly` the block is checked to be whole and not decoded.
void readMergedImage(Cursor in, const Header& h, const std::vector<uint8_t>& palette, PsdDocument& doc,
                     bool checkOnly) {
    const bool grey = h.mode == PsdColourMode::Grey || h.mode == PsdColourMode::Duotone;
    // The number of leading channels that make the picture; 0 marks a mode without a conversion,
    // such as Lab. Channels beyond these are not decoded.
    int needed = 0;
    if (grey || h.mode == PsdColourMode::Indexed)
        needed = 1;
    else if (h.mode == PsdColourMode::Rgb || h.mode == PsdColourMode::Multichannel)
        needed = h.channels >= 4 ? 4 : 3;
    else if (h.mode == PsdColourMode::Cmyk)
        needed = 4;
    if (needed == 0 || (h.mode == PsdColourMode::Multichannel && h.channels < 3)) fail(kPsdUnsupportedMode);
    // Also guarantees that the PackBits table read by decodeRows covers the rows it sums up.
    if (h.channels < needed) fail(kPsdFormatError);
    // The palette is stored as 256 reds, then 256 greens, then 256 blues, so any 8-bit index is in
    // range once 768 bytes are there.
    if (h.mode == PsdColourMode::Indexed && palette.size() < 768) fail(kPsdFormatError);

    const uint16_t compression = in.u16();
    const size_t w = size_t(h.width);
    const size_t rows = size_t(h.height);
    const Samples samples = decodeRows(in, compression, w, rows * size_t(needed), rows * size_t(h.channels),
                                       h.bytesPerSample, checkOnly);
    // The checks above, including those for the mode, therefore apply to callers that skip the
    // merged picture too.
    if (checkOnly) return;
    const size_t n = w * rows;
    const uint8_t* p[4] = {};
    // The planes lie one after another, so channel c starts c × n samples in.
    for (int c = 0; c < needed; ++c)
        p[c] = samples.data() + size_t(c) * n;

    ImageBuffer& image = doc.merged;
    image.resize(h.width, h.height);
    uint8_t* dst = image.data();
    for (size_t i = 0; i < n; ++i, dst += 3) {
        switch (h.mode) {
        case PsdColourMode::Indexed:
            dst[0] = palette[512 + p[0][i]];
            dst[1] = palette[256 + p[0][i]];
            dst[2] = palette[p[0][i]];
            break;
        case PsdColourMode::Cmyk: // stored inverted: 255 is no ink
            // Yellow determines blue, magenta green and cyan red, each scaled by the black plane.
            dst[0] = mulDiv255(p[2][i], p[3][i]);
            dst[1] = mulDiv255(p[1][i], p[3][i]);
            dst[2] = mulDiv255(p[0][i], p[3][i]);
            break;
        // RGB and multichannel documents share this branch, the latter with its first three
        // channels taken as red, green and blue.
        default:
            dst[0] = grey ? p[0][i] : p[2][i];
            dst[1] = grey ? p[0][i] : p[1][i];
            dst[2] = p[0][i];
        }
    }
    // The fourth plane is black ink in CMYK, which is already mixed in above; in the other modes
    // it becomes the alpha plane.
    if (needed == 4 && h.mode != PsdColourMode::Cmyk) {
        image.allocateAlpha();
        std::memcpy(image.alphaRow(0), p[3], n);
    }
    if (doc.resolution) {
        image.metadata().dpiX = dotsPerInch(doc.resolution->hRes, doc.resolution->hResUnit);
        image.metadata().dpiY = dotsPerInch(doc.resolution->vRes, doc.resolution->vResUnit);
    }
}

} // namespace

ImageInfo probePsd(const uint8_t* data, size_t size) {
    Cursor in(data, size);
    // Only the fixed header is read, so later damage goes unnoticed here, while a header that
    // decodePsd would refuse throws the same error.
    const Header h = readHeader(in);
    ImageInfo info;
    info.format = ImageFormat::Psd;
    info.width = h.width;
    info.height = h.height;
    info.cmyk = h.mode == PsdColourMode::Cmyk;
    return info;
}

// Walks the sections in file order: header, colour mode data, image resources, layers, merged
// picture. Each is found only by stepping over the length of the one before it.
PsdDocument decodePsd(const uint8_t* data, size_t size, bool withLayers, bool withMerged, PsdLayerForm form) {
    Cursor in(data, size);
    const Header h = readHeader(in);
    PsdDocument doc;
    doc.width = h.width;
    doc.height = h.height;
    doc.mode = h.mode;

    const uint32_t modeDataLength = in.u32();
    const uint8_t* modeData = in.take(modeDataLength);
    const std::vector<uint8_t> palette(modeData, modeData + modeDataLength);
    readImageResources(in.sub(in.u32()), doc);
    // Taken even when layers are not wanted, because the merged picture starts behind this
    // section. A length past the end of the file throws, as it lies outside the try below.
    Cursor layers = in.sub(in.u32());
    if (withLayers && layers.remaining() > 0) {
        try {
            readLayerSection(layers, h, form, doc);
        } catch (const ImageFileError& e) {
            // Layers already added are removed, so callers never see part of a damaged layer
            // section.
            doc.layers.clear();
            doc.errors.push_back(e.what());
        }
    }
    readMergedImage(in, h, palette, doc, !withMerged);
    return doc;
}

} // namespace tessel
