// The PSD writer: 8-bit RGB, one record per layer with its channels
// PackBits-compressed, a Pascal and a Unicode name, then the merged picture.
#include "imageio/ByteOrder.h"
#include "imageio/PsdFile.h"

#include <algorithm>
#include <climits>
#include <span>

namespace tessel {

namespace {

// One channel's samples: a byte every `step` bytes from `first`, rows `stride` bytes apart.
struct PlaneSource {
    const uint8_t* first;
    size_t step;
    size_t stride;
};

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
    void raw(const uint8_t* p, size_t n) { bytes.insert(bytes.end(), p, p + n); }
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

    std::vector<uint8_t> bytes;
    // Work buffers of appendPlanes, kept from one block to the next.
    std::vector<uint8_t> packed;
    std::vector<uint16_t> lengths;
};

// PackBits: runs of three or more equal bytes as repeat packets, the rest as literals.
void packBits(const uint8_t* src, size_t n, std::vector<uint8_t>& out) {
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && src[i + run] == src[i])
            ++run;
        if (run >= 3) {
            out.push_back(uint8_t(257 - run));
            out.push_back(src[i]);
            i += run;
            continue;
        }
        size_t j = i;
        while (j < n && j - i < 128 && !(j + 2 < n && src[j] == src[j + 1] && src[j] == src[j + 2]))
            ++j;
        out.push_back(uint8_t(j - i - 1));
        out.insert(out.end(), src + i, src + j);
        i = j;
    }
}

// The planes one after another as one block of image data: compression, then PackBits
// with all row lengths first, or raw rows where PackBits would not be smaller or a
// packed row would not fit its 16-bit length. Each row is gathered once: its raw bytes
// go straight to the output while it is packed aside, and the packed block replaces
// them when it wins.
void appendPlanes(PsdBytes& out, std::span<const PlaneSource> planes, int width, int height) {
    const size_t w = size_t(width);
    const size_t rows = planes.size() * size_t(height);
    const size_t start = out.bytes.size();
    out.u16(0);
    std::vector<uint8_t> line(w);
    std::vector<uint8_t>& packed = out.packed;
    std::vector<uint16_t>& lengths = out.lengths;
    packed.clear();
    lengths.clear();
    packed.reserve(rows * (w + w / 128 + 1));
    bool fits = true;
    for (const PlaneSource& plane : planes)
        for (int y = 0; y < height; ++y) {
            const uint8_t* src = plane.first + size_t(y) * plane.stride;
            for (size_t x = 0; x < w; ++x)
                line[x] = src[x * plane.step];
            out.raw(line.data(), w);
            const size_t before = packed.size();
            packBits(line.data(), w, packed);
            const size_t length = packed.size() - before;
            fits = fits && length <= UINT16_MAX;
            lengths.push_back(uint16_t(length));
        }
    if (fits && packed.size() + rows * 2 < rows * w) {
        out.bytes.resize(start);
        out.u16(1);
        for (uint16_t length : lengths)
            out.u16(length);
        out.raw(packed.data(), packed.size());
    }
}

std::vector<PlaneSource> planesOf(const ImageBuffer& image, bool alphaFirst) {
    std::vector<PlaneSource> planes;
    if (image.hasAlpha() && alphaFirst) planes.push_back({image.alphaRow(0), 1, size_t(image.width())});
    for (int c = 2; c >= 0; --c) // red, green, blue
        planes.push_back({image.data() + c, 3, image.stride()});
    if (image.hasAlpha() && !alphaFirst) planes.push_back({image.alphaRow(0), 1, size_t(image.width())});
    return planes;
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
    const int64_t right = int64_t(layer.left) + layer.pixels.width();
    const int64_t bottom = int64_t(layer.top) + layer.pixels.height();
    if (right > INT32_MAX || bottom > INT32_MAX)
        throw ImageFileError("A layer lies outside the PSD coordinates");
}

// The layer's channels (transparency first), each a block of its own; returns their lengths.
// An empty layer has three channels of only their compression word.
std::vector<size_t> appendLayerChannels(PsdBytes& out, const ImageBuffer& pixels) {
    std::vector<size_t> lengths;
    if (pixels.empty()) {
        for (int c = 0; c < 3; ++c)
            out.u16(0);
        return {2, 2, 2};
    }
    for (const PlaneSource& plane : planesOf(pixels, true)) {
        const size_t before = out.bytes.size();
        appendPlanes(out, std::span(&plane, 1), pixels.width(), pixels.height());
        lengths.push_back(out.bytes.size() - before);
    }
    return lengths;
}

// The layer's record with its channel lengths left 0; returns where those fields are.
std::vector<size_t> appendLayerRecord(PsdBytes& out, const PsdLayer& layer) {
    const ImageBuffer& p = layer.pixels;
    out.u32(uint32_t(layer.top));
    out.u32(uint32_t(layer.left));
    out.u32(uint32_t(layer.top + p.height()));
    out.u32(uint32_t(layer.left + p.width()));
    const bool alpha = p.hasAlpha();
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

} // namespace

std::vector<uint8_t> encodePsd(const PsdDocument& document) {
    if (!imageSizeAllowed(document.width, document.height))
        throw ImageFileError("Cannot save an empty image");
    const ImageBuffer& merged = document.merged;
    if (merged.width() != document.width || merged.height() != document.height)
        throw ImageFileError("The merged picture of a PSD document must cover its canvas");
    if (document.layers.size() > size_t(INT16_MAX)) throw ImageFileError("Too many layers for a PSD file");
    for (const PsdLayer& layer : document.layers)
        checkLayer(layer);

    // Room for every picture stored raw, the most any of them takes, so the output is
    // never moved while it grows.
    uint64_t room = 4096 + uint64_t(merged.width()) * uint64_t(merged.height()) * 4;
    for (const PsdLayer& layer : document.layers)
        room += 1024 + layer.name.size() * 3 +
                uint64_t(layer.pixels.width()) * uint64_t(layer.pixels.height()) * 4 + 8;
    PsdBytes out;
    out.bytes.reserve(size_t(std::min<uint64_t>(room, uint64_t(UINT32_MAX) * 2)));
    out.text("8BPS");
    out.u16(1);
    out.zeros(6);
    out.u16(merged.hasAlpha() ? 4 : 3);
    out.u32(uint32_t(document.height));
    out.u32(uint32_t(document.width));
    out.u16(8);
    out.u16(uint16_t(PsdColourMode::Rgb));
    out.u32(0); // no colour mode data

    const size_t resources = out.openLength();
    if (document.resolution) appendResolution(out, *document.resolution);
    out.closeLength(resources);

    const size_t layerAndMask = out.openLength();
    if (!document.layers.empty()) {
        const size_t layerInfo = out.openLength();
        // A negative count tells that the merged picture's first extra channel is its transparency.
        const int count = int(document.layers.size());
        out.u16(uint16_t(merged.hasAlpha() ? -count : count));
        std::vector<std::vector<size_t>> lengthFields;
        for (const PsdLayer& layer : document.layers)
            lengthFields.push_back(appendLayerRecord(out, layer));
        for (size_t i = 0; i < document.layers.size(); ++i) {
            const std::vector<size_t> lengths = appendLayerChannels(out, document.layers[i].pixels);
            for (size_t c = 0; c < lengths.size(); ++c)
                out.setLength(lengthFields[i][c], lengths[c]);
        }
        if ((out.bytes.size() - layerInfo) % 2) out.u8(0);
        out.closeLength(layerInfo);
        out.u32(0); // no global layer mask
    }
    out.closeLength(layerAndMask);

    const std::vector<PlaneSource> planes = planesOf(merged, false);
    appendPlanes(out, planes, merged.width(), merged.height());
    return std::move(out.bytes);
}

} // namespace tessel
