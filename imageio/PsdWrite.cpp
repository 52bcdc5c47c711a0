// The PSD writer: 8-bit RGB, one record per layer with its channels
// PackBits-compressed, a Pascal and a Unicode name, then the merged picture. The planes
// are compressed in parallel, each on its own, so the bytes do not depend on the threads.
#include "imageio/ByteOrder.h"
#include "imageio/PsdFile.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <span>

#include "platform/Parallel.h"

namespace tessel {

namespace {

// One channel's samples: a byte every `step` bytes from `first`, rows `stride` bytes apart
// (a column-major plane has a step of its height and a stride of 1).
struct PlaneSource {
    const uint8_t* first;
    size_t step;
    size_t stride;
    size_t width;
    size_t height;
    bool operator==(const PlaneSource&) const = default;

    bool contiguous() const { return step == 1 && stride == width; }
    // Rows y0 .. y0 + count - 1, one after another.
    void gatherRows(size_t y0, size_t count, uint8_t* out) const {
        if (step > stride) {
            // Column by column: a column's samples of the rows lie close together.
            for (size_t x = 0; x < width; ++x) {
                const uint8_t* src = first + x * step + y0 * stride;
                for (size_t r = 0; r < count; ++r)
                    out[r * width + x] = src[r * stride];
            }
            return;
        }
        for (size_t r = 0; r < count; ++r, out += width) {
            const uint8_t* src = first + (y0 + r) * stride;
            if (step == 1) {
                std::memcpy(out, src, width);
            } else {
                for (size_t x = 0; x < width; ++x)
                    out[x] = src[x * step];
            }
        }
    }
};

// Rows gathered at a time from a plane.
constexpr size_t kBandRows = 64;

class PsdBytes {
public:
    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v) {
        bytes.push_back(uint8_t(v >> 8));
        bytes.push_back(uint8_t(v));
    }
    void u32(uint32_t v) {
        u16(uint16_t(v >> 16));
        u16(uint16_t(v));
    }
    void text(std::string_view s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
    void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }

    // Reserves a u32 length field; closeLength() fills it with the bytes written since.
    size_t openLength() {
        u32(0);
        return bytes.size();
    }
    void closeLength(size_t start) { setLength(start - 4, bytes.size() - start); }
    void setLength(size_t field, uint64_t length) {
        if (length > UINT32_MAX) throw ImageFileError("The document is too large for a PSD file");
        storeU32(&bytes[field], uint32_t(length), true);
    }

    PsdBuffer bytes;
};

constexpr uint64_t kLowBytes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The index (0..7) of the first zero byte of v in memory order, 8 when there is none.
// Borrows only reach bytes above a zero byte, so the lowest flagged byte is exact.
size_t firstZeroByte(uint64_t v) {
    static_assert(std::endian::native == std::endian::little);
    const uint64_t flags = (v - kLowBytes) & ~v & kHighBits;
    return flags ? size_t(std::countr_zero(flags)) / 8 : 8;
}

// How many bytes from src[0] on, at most `limit`, equal src[0].
size_t runLength(const uint8_t* src, size_t limit) {
    size_t run = 1;
    const uint64_t same = src[0] * kLowBytes;
    while (run + 8 <= limit) {
        const uint64_t diff = load64(src + run) ^ same;
        if (diff) return run + size_t(std::countr_zero(diff)) / 8;
        run += 8;
    }
    while (run < limit && src[run] == src[0])
        ++run;
    return run;
}

// From src[0] on, at most `limit` bytes, the first position j where src[j], src[j + 1]
// and src[j + 2] are equal with j + 2 < n; `limit` when there is none before it.
size_t literalLength(const uint8_t* src, size_t limit, size_t n) {
    size_t j = 0;
    // Whole words while the two shifted loads stay inside the row.
    while (j + 8 <= limit && j + 10 <= n) {
        const uint64_t a = load64(src + j);
        const size_t at = firstZeroByte((a ^ load64(src + j + 1)) | (a ^ load64(src + j + 2)));
        if (at < 8) return j + at;
        j += 8;
    }
    while (j < limit && !(j + 2 < n && src[j] == src[j + 1] && src[j] == src[j + 2]))
        ++j;
    return j;
}

// PackBits: runs of three or more equal bytes as repeat packets, the rest as literals.
void packBits(const uint8_t* src, size_t n, PsdBuffer& out) {
    size_t i = 0;
    while (i < n) {
        const size_t run = runLength(src + i, std::min<size_t>(n - i, 128));
        if (run >= 3) {
            out.push_back(uint8_t(257 - run));
            out.push_back(src[i]);
            i += run;
            continue;
        }
        const size_t literal = literalLength(src + i, std::min<size_t>(n - i, 128), n - i);
        out.push_back(uint8_t(literal - 1));
        out.insert(out.end(), src + i, src + i + literal);
        i += literal;
    }
}

// A plane's rows, PackBits-compressed one after another, and, when a block stores it raw,
// its raw rows.
struct EncodedPlane {
    PlaneSource source;
    PsdBuffer packed;
    std::vector<uint16_t> lengths;
    bool fits = true; // every packed row fits its 16-bit length
    PsdBuffer raw;    // the rows gathered, kept while a block stores them raw

    // Packs the rows, gathering them once into `raw` when they are not contiguous already.
    void pack() {
        const size_t w = source.width;
        if (!source.contiguous()) raw.resize(w * source.height);
        packed.reserve(source.height * (w + w / 128 + 1));
        lengths.reserve(source.height);
        for (size_t y0 = 0; y0 < source.height; y0 += kBandRows) {
            const size_t count = std::min(kBandRows, source.height - y0);
            if (!source.contiguous()) source.gatherRows(y0, count, raw.data() + y0 * w);
            for (size_t y = y0; y < y0 + count; ++y) {
                const size_t before = packed.size();
                packBits(rawRows().data() + y * w, w, packed);
                const size_t length = packed.size() - before;
                fits = fits && length <= UINT16_MAX;
                lengths.push_back(uint16_t(length));
            }
        }
    }
    std::span<const uint8_t> rawRows() const {
        if (source.contiguous()) return {source.first, source.width * source.height};
        return raw;
    }
};

// One block of image data: its planes one after another, after the compression word;
// PackBits with all row lengths first, or raw rows where PackBits would not be smaller or
// a packed row would not fit its 16-bit length.
struct Block {
    std::vector<size_t> planes; // indices into the encoder's planes
    bool packed = false;
};

// Encodes every distinct plane once, in parallel, and lays out the blocks that use them.
class PlaneEncoder {
public:
    // A block of the given planes; returns its index.
    size_t addBlock(std::span<const PlaneSource> sources) {
        Block& block = blocks.emplace_back();
        for (const PlaneSource& source : sources) {
            const auto known = std::find_if(planes.begin(), planes.end(),
                                            [&](const EncodedPlane& p) { return p.source == source; });
            block.planes.push_back(size_t(known - planes.begin()));
            if (known == planes.end()) planes.push_back(EncodedPlane{source, {}, {}, true, {}});
        }
        return blocks.size() - 1;
    }

    void encode() {
        parallelFor(planes.size(), [&](size_t i) { planes[i].pack(); });
        std::vector<bool> rawNeeded(planes.size(), false);
        for (Block& block : blocks) {
            uint64_t rawBytes = 0, packedBytes = 0;
            bool fits = true;
            for (size_t i : block.planes) {
                const EncodedPlane& p = planes[i];
                rawBytes += uint64_t(p.source.width) * p.source.height;
                packedBytes += p.packed.size() + 2 * p.source.height;
                fits = fits && p.fits;
            }
            block.packed = fits && packedBytes < rawBytes;
            for (size_t i : block.planes)
                rawNeeded[i] = rawNeeded[i] || !block.packed;
        }
        for (size_t i = 0; i < planes.size(); ++i)
            if (!rawNeeded[i]) planes[i].raw = PsdBuffer();
    }

    // Bytes the block takes in the file, its compression word included.
    uint64_t blockSize(size_t index) const {
        const Block& block = blocks[index];
        uint64_t size = 2;
        for (size_t i : block.planes) {
            const EncodedPlane& p = planes[i];
            size += block.packed ? 2 * p.source.height + p.packed.size() : p.source.width * p.source.height;
        }
        return size;
    }

    // The block as pieces of the output: its compression word and row lengths as new
    // bytes, its rows as views of the encoded planes.
    void appendBlock(size_t index, PsdPieces& out) const {
        const Block& block = blocks[index];
        PsdBytes head;
        head.u16(block.packed ? 1 : 0);
        if (block.packed)
            for (size_t i : block.planes)
                for (uint16_t length : planes[i].lengths)
                    head.u16(length);
        out.add(std::move(head.bytes));
        for (size_t i : block.planes)
            out.add(block.packed ? std::span<const uint8_t>(planes[i].packed) : planes[i].rawRows());
    }

    // Hands the encoded rows the blocks' pieces point into over to the output.
    void keepRows(PsdPieces& out) {
        for (EncodedPlane& plane : planes) {
            out.storage.push_back(std::move(plane.packed));
            out.storage.push_back(std::move(plane.raw));
        }
    }

private:
    std::vector<EncodedPlane> planes;
    std::vector<Block> blocks;
};

int layerWidth(const PsdLayer& layer) {
    return layer.viewWidth && layer.viewHeight ? layer.viewWidth : layer.pixels.width();
}
int layerHeight(const PsdLayer& layer) {
    return layer.viewWidth && layer.viewHeight ? layer.viewHeight : layer.pixels.height();
}
bool layerHasAlpha(const PsdLayer& layer) {
    return layer.viewWidth && layer.viewHeight ? layer.alpha.first != nullptr : layer.pixels.hasAlpha();
}

// The planes red, green, blue, with the transparency first or last (or left out).
enum class AlphaAt { First, Last, None };
std::vector<PlaneSource> orderPlanes(const PlaneSource (&colour)[3], const PlaneSource* alpha,
                                     AlphaAt alphaAt) {
    std::vector<PlaneSource> planes;
    if (alpha && alphaAt == AlphaAt::First) planes.push_back(*alpha);
    planes.insert(planes.end(), colour, colour + 3);
    if (alpha && alphaAt == AlphaAt::Last) planes.push_back(*alpha);
    return planes;
}

std::vector<PlaneSource> planesOf(const ImageBuffer& image, AlphaAt alphaAt) {
    const size_t w = size_t(image.width()), h = size_t(image.height());
    const PlaneSource colour[3] = {{image.data() + 2, 3, image.stride(), w, h},
                                   {image.data() + 1, 3, image.stride(), w, h},
                                   {image.data(), 3, image.stride(), w, h}};
    const PlaneSource alpha{image.hasAlpha() ? image.alphaRow(0) : nullptr, 1, w, w, h};
    return orderPlanes(colour, image.hasAlpha() ? &alpha : nullptr, alphaAt);
}

std::vector<PlaneSource> planesOf(const PsdLayer& layer, AlphaAt alphaAt) {
    if (!(layer.viewWidth && layer.viewHeight)) return planesOf(layer.pixels, alphaAt);
    const size_t w = size_t(layer.viewWidth), h = size_t(layer.viewHeight);
    const auto source = [&](const PsdPlaneView& v) { return PlaneSource{v.first, v.xStep, v.yStep, w, h}; };
    const PlaneSource colour[3] = {source(layer.red), source(layer.green), source(layer.blue)};
    const PlaneSource alpha = source(layer.alpha);
    return orderPlanes(colour, layer.alpha.first ? &alpha : nullptr, alphaAt);
}

// Code points of UTF-8 text; malformed bytes become U+FFFD.
std::u32string codePoints(std::string_view utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t lead = uint8_t(utf8[i]);
        const int extra = lead < 0x80         ? 0
                          : (lead >> 5) == 6  ? 1
                          : (lead >> 4) == 14 ? 2
                          : (lead >> 3) == 30 ? 3
                                              : -1;
        char32_t cp = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
        bool ok = extra >= 0 && i + size_t(extra) < utf8.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const uint8_t next = uint8_t(utf8[i + size_t(k)]);
            ok = (next >> 6) == 2;
            cp = cp << 6 | (next & 0x3F);
        }
        ok = ok && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        out.push_back(ok ? cp : U'\uFFFD');
        i += ok ? size_t(extra) + 1 : 1;
    }
    return out;
}

// The Pascal name (ASCII, '?' for other characters, at most 255 bytes) padded to a
// multiple of 4, then the Unicode name as additional layer information.
void appendName(PsdBytes& out, const std::string& name) {
    const std::u32string points = codePoints(name);
    std::string pascal;
    for (char32_t cp : points)
        if (pascal.size() < 255) pascal.push_back(cp < 0x80 ? char(cp) : '?');
    out.u8(uint8_t(pascal.size()));
    out.text(pascal);
    out.zeros((4 - (1 + pascal.size()) % 4) % 4);

    std::u16string units;
    for (char32_t cp : points) {
        if (cp < 0x10000) {
            units.push_back(char16_t(cp));
        } else {
            units.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
    out.text("8BIMluni");
    const size_t start = out.openLength();
    out.u32(uint32_t(units.size()));
    for (char16_t unit : units)
        out.u16(unit);
    out.zeros((4 - (out.bytes.size() - start) % 4) % 4);
    out.closeLength(start);
}

void checkLayer(const PsdLayer& layer) {
    const int64_t right = int64_t(layer.left) + layerWidth(layer);
    const int64_t bottom = int64_t(layer.top) + layerHeight(layer);
    if (right > INT32_MAX || bottom > INT32_MAX)
        throw ImageFileError("A layer lies outside the PSD coordinates");
}

// The layer's record with its channel lengths left 0; returns where those fields are.
std::vector<size_t> appendLayerRecord(PsdBytes& out, const PsdLayer& layer) {
    out.u32(uint32_t(layer.top));
    out.u32(uint32_t(layer.left));
    out.u32(uint32_t(layer.top + layerHeight(layer)));
    out.u32(uint32_t(layer.left + layerWidth(layer)));
    const bool alpha = layerHasAlpha(layer);
    out.u16(alpha ? 4 : 3);
    std::vector<size_t> lengthFields;
    for (int id = alpha ? -1 : 0; id <= 2; ++id) { // -1 transparency, 0 red, 1 green, 2 blue
        out.u16(uint16_t(id));
        lengthFields.push_back(out.bytes.size());
        out.u32(0);
    }
    out.text("8BIMnorm");
    out.u8(255); // opacity
    out.u8(0);   // clipping: base
    out.u8(0);   // flags: visible
    out.u8(0);
    const size_t extra = out.openLength();
    out.u32(0); // no layer mask
    out.u32(0); // no blending ranges
    appendName(out, layer.name);
    out.closeLength(extra);
    return lengthFields;
}

void appendResolution(PsdBytes& out, const PsdResolution& r) {
    out.text("8BIM");
    out.u16(1005);
    out.u16(0); // empty name, padded
    out.u32(16);
    out.u32(r.hRes);
    out.u16(r.hResUnit);
    out.u16(r.widthUnit);
    out.u32(r.vRes);
    out.u16(r.vResUnit);
    out.u16(r.heightUnit);
}

// The merged picture's planes: its own, or the colour of the layer it is taken from.
std::vector<PlaneSource> mergedPlanes(const PsdDocument& document) {
    if (document.mergedLayer < 0) {
        const ImageBuffer& merged = document.merged;
        if (merged.width() != document.width || merged.height() != document.height)
            throw ImageFileError("The merged picture of a PSD document must cover its canvas");
        return planesOf(merged, AlphaAt::Last);
    }
    if (size_t(document.mergedLayer) >= document.layers.size())
        throw ImageFileError("The merged picture of a PSD document names no layer");
    const PsdLayer& layer = document.layers[size_t(document.mergedLayer)];
    if (layer.left != 0 || layer.top != 0 || layerWidth(layer) != document.width ||
        layerHeight(layer) != document.height)
        throw ImageFileError("The merged picture of a PSD document must cover its canvas");
    return planesOf(layer, AlphaAt::None);
}

} // namespace

void PsdPieces::add(PsdBuffer bytes) {
    pieces.emplace_back(bytes);
    storage.push_back(std::move(bytes));
}

void PsdPieces::add(std::span<const uint8_t> bytes) {
    pieces.push_back(bytes);
}

uint64_t PsdPieces::size() const {
    uint64_t total = 0;
    for (const std::span<const uint8_t>& piece : pieces)
        total += piece.size();
    return total;
}

PsdPieces encodePsdPieces(const PsdDocument& document) {
    if (!imageSizeAllowed(document.width, document.height))
        throw ImageFileError("Cannot save an empty image");
    if (document.layers.size() > size_t(INT16_MAX)) throw ImageFileError("Too many layers for a PSD file");
    for (const PsdLayer& layer : document.layers)
        checkLayer(layer);
    const std::vector<PlaneSource> merged = mergedPlanes(document);
    const bool mergedAlpha = merged.size() == 4;

    // Every channel is a block of its own (transparency first); the merged picture is one
    // block. A plane given twice is encoded once.
    PlaneEncoder encoder;
    std::vector<std::vector<size_t>> channelBlocks;
    for (const PsdLayer& layer : document.layers) {
        std::vector<size_t>& blocks = channelBlocks.emplace_back();
        if (layerWidth(layer) > 0 && layerHeight(layer) > 0)
            for (const PlaneSource& plane : planesOf(layer, AlphaAt::First))
                blocks.push_back(encoder.addBlock(std::span(&plane, 1)));
    }
    const size_t mergedBlock = encoder.addBlock(merged);
    encoder.encode();

    PsdBytes out;
    out.text("8BPS");
    out.u16(1);
    out.zeros(6);
    out.u16(mergedAlpha ? 4 : 3);
    out.u32(uint32_t(document.height));
    out.u32(uint32_t(document.width));
    out.u16(8);
    out.u16(uint16_t(PsdColourMode::Rgb));
    out.u32(0); // no colour mode data

    const size_t resources = out.openLength();
    if (document.resolution) appendResolution(out, *document.resolution);
    out.closeLength(resources);

    PsdPieces pieces;
    const size_t layerAndMask = out.openLength();
    if (document.layers.empty()) {
        out.closeLength(layerAndMask);
        pieces.add(std::move(out.bytes));
    } else {
        const size_t layerInfo = out.openLength();
        // A negative count tells that the merged picture's first extra channel is its transparency.
        const int count = int(document.layers.size());
        out.u16(uint16_t(mergedAlpha ? -count : count));
        uint64_t channelBytes = 0;
        for (size_t i = 0; i < document.layers.size(); ++i) {
            const std::vector<size_t> lengthFields = appendLayerRecord(out, document.layers[i]);
            for (size_t c = 0; c < lengthFields.size(); ++c) {
                // An empty layer's channels hold only their compression word.
                const uint64_t length = channelBlocks[i].empty() ? 2 : encoder.blockSize(channelBlocks[i][c]);
                out.setLength(lengthFields[c], length);
                channelBytes += length;
            }
        }
        const uint64_t infoBytes = out.bytes.size() - layerInfo + channelBytes;
        const bool pad = infoBytes % 2 != 0;
        out.setLength(layerInfo - 4, infoBytes + (pad ? 1 : 0));
        out.setLength(layerAndMask - 4, 4 + infoBytes + (pad ? 1 : 0) + 4);
        pieces.add(std::move(out.bytes));
        for (size_t i = 0; i < document.layers.size(); ++i) {
            if (channelBlocks[i].empty()) pieces.add(PsdBuffer(6, 0));
            for (size_t block : channelBlocks[i])
                encoder.appendBlock(block, pieces);
        }
        PsdBytes tail;
        if (pad) tail.u8(0);
        tail.u32(0); // no global layer mask
        pieces.add(std::move(tail.bytes));
    }
    encoder.appendBlock(mergedBlock, pieces);
    encoder.keepRows(pieces);
    return pieces;
}

std::vector<uint8_t> encodePsd(const PsdDocument& document) {
    const PsdPieces pieces = encodePsdPieces(document);
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(pieces.size()));
    for (const std::span<const uint8_t>& piece : pieces.pieces)
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
}

} // namespace tessel
