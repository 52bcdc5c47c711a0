/*
 * Reads, patches and extends the first directory of the TIFF-structured block that holds Exif
 * data. tiffReader settles the byte order and findEntries turns the directory into checked
 * offsets, which serve both for reading values and for overwriting them in place. Adding the
 * software text needs more room, so that path appends a new directory to a copy and points the
 * header at it. A block that cannot be parsed gives default fields when read and is left alone
 * when patched.
 */
#include "imageio/Exif.h"

#include "imageio/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace tessel {

namespace {

constexpr uint16_t kTagOrientation = 0x0112;
constexpr uint16_t kTagXResolution = 0x011A;
constexpr uint16_t kTagYResolution = 0x011B;
constexpr uint16_t kTagResolutionUnit = 0x0128;
constexpr uint16_t kTagSoftware = 0x0131;
constexpr uint16_t kTypeAscii = 2;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeRational = 5;
constexpr uint16_t kUnitInch = 2;
constexpr uint16_t kUnitCentimetre = 3;

// Offsets of the first directory's entries that concern us; each is checked to
// lie inside the block together with the value it points at.
struct Ifd0Entries {
    std::optional<size_t> orientation;    // offset of the SHORT value
    std::optional<size_t> resolutionUnit; // offset of the SHORT value
    std::optional<size_t> xResolution;    // offset of the RATIONAL
    std::optional<size_t> yResolution;
};

// Returns a view in the block's own byte order, or nothing if the header is not TIFF. The view
// does not own the bytes, so the caller's block must outlive it. The 8-byte minimum also covers
// the directory offset that callers read at 4.
std::optional<ByteReader> tiffReader(const uint8_t* tiff, size_t size) {
    if (size < 8) return std::nullopt;
    bool bigEndian;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        bigEndian = false;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else
        return std::nullopt;
    ByteReader reader(tiff, size, bigEndian);
    if (reader.u16(2) != 42) return std::nullopt;
    return reader;
}

// Entries start 2 bytes after the directory and take 12 bytes each, so a directory at 8 has them
// at 10, 22 and so on. A directory cut short yields the entries that fit, and a repeated tag keeps
// its last usable entry.
Ifd0Entries findEntries(const ByteReader& reader) {
    Ifd0Entries found;
    const uint64_t ifd = reader.u32(4);
    if (!reader.has(ifd, 2)) return found;
    const unsigned count = reader.u16(ifd);
    for (unsigned i = 0; i < count; ++i) {
        const uint64_t entry = ifd + 2 + uint64_t(i) * 12;
        if (!reader.has(entry, 12)) break;
        const uint16_t tag = reader.u16(entry);
        const uint16_t type = reader.u16(entry + 2);
        const uint32_t n = reader.u32(entry + 4);
        if (n < 1) continue;
        if (type == kTypeShort && n <= 2) { // the value sits in the entry
            if (tag == kTagOrientation) found.orientation = entry + 8;
            if (tag == kTagResolutionUnit) found.resolutionUnit = entry + 8;
        } else if (type == kTypeRational && (tag == kTagXResolution || tag == kTagYResolution)) {
            // A rational takes 8 bytes and cannot sit in the 4-byte value field, which holds its
            // offset instead.
            const uint32_t offset = reader.u32(entry + 8);
            if (!reader.has(offset, 8)) continue;
            (tag == kTagXResolution ? found.xResolution : found.yResolution) = offset;
        }
    }
    return found;
}

// A missing entry or a zero denominator gives 0, which stands for an unknown resolution.
double rationalAt(const ByteReader& reader, std::optional<size_t> offset) {
    if (!offset) return 0;
    const uint32_t den = reader.u32(*offset + 4);
    return den == 0 ? 0 : double(reader.u32(*offset)) / den;
}

// Keeps two decimals and drops the fraction when it is whole: 72 is stored as 72/1 and 72.5 as
// 7250/100. The result fills the same 8 bytes as the old value, so nothing in the block moves.
void storeRational(uint8_t* p, double value, bool bigEndian) {
    uint32_t num = uint32_t(std::nearbyint(value * 100));
    uint32_t den = 100;
    if (num % 100 == 0) {
        num /= 100;
        den = 1;
    }
    storeU32(p, num, bigEndian);
    storeU32(p + 4, den, bigEndian);
}

// The bytes of an APP1 marker after "Exif\0\0" (its length field counts itself too).
constexpr size_t kMaxExifBlock = 65533 - 6;

// A directory entry of 12 bytes as stored.
using RawEntry = std::array<uint8_t, 12>;

void appendU16(std::vector<uint8_t>& out, uint16_t v, bool bigEndian) {
    out.resize(out.size() + 2);
    // The address is taken after the resize, which may have moved the buffer.
    storeU16(&out[out.size() - 2], v, bigEndian);
}

void appendU32(std::vector<uint8_t>& out, uint32_t v, bool bigEndian) {
    out.resize(out.size() + 4);
    storeU32(&out[out.size() - 4], v, bigEndian);
}

} // namespace

ExifFields readExifFields(const uint8_t* tiff, size_t size) {
    ExifFields fields;
    const std::optional<ByteReader> reader = tiffReader(tiff, size);
    if (!reader) return fields;
    const Ifd0Entries entries = findEntries(*reader);
    if (entries.orientation) fields.orientation = reader->u16(*entries.orientation);
    // A missing unit counts as inches. Any unit other than inch or centimetre leaves both
    // resolutions at their defaults.
    const uint16_t unit = entries.resolutionUnit ? reader->u16(*entries.resolutionUnit) : kUnitInch;
    if (unit == kUnitInch || unit == kUnitCentimetre) {
        const double scale = unit == kUnitCentimetre ? 2.54 : 1.0;
        // Rounds to whole dpi: 118 pixels per centimetre times 2.54 is 299.72, stored as 300.
        fields.dpiX = std::nearbyint(rationalAt(*reader, entries.xResolution) * scale);
        fields.dpiY = std::nearbyint(rationalAt(*reader, entries.yResolution) * scale);
    }
    return fields;
}

// Overwrites only entries that already exist, so the block keeps its size and layout. The offsets
// are collected before the first write.
void updateExifFields(uint8_t* tiff, size_t size, int orientation, double dpiX, double dpiY) {
    const std::optional<ByteReader> reader = tiffReader(tiff, size);
    if (!reader) return;
    const Ifd0Entries entries = findEntries(*reader);
    const bool bigEndian = reader->bigEndian();
    if (entries.orientation) storeU16(tiff + *entries.orientation, uint16_t(orientation), bigEndian);
    // The orientation has been written by now even if the resolution is unusable. The upper limit
    // keeps the hundredfold value in storeRational within 32 bits.
    if (dpiX <= 0 || dpiY <= 0 || dpiX > 1e6 || dpiY > 1e6) return;
    if (entries.xResolution) storeRational(tiff + *entries.xResolution, dpiX, bigEndian);
    if (entries.yResolution) storeRational(tiff + *entries.yResolution, dpiY, bigEndian);
    // The values just written are per inch, so a block that used centimetres must have its unit
    // changed with them.
    if (entries.resolutionUnit) storeU16(tiff + *entries.resolutionUnit, kUnitInch, bigEndian);
}

// Leaves the old directory's bytes where they are, since values are addressed by offsets from the
// block's start and moving them would break the copied entries.
std::vector<uint8_t> exifWithSoftware(const uint8_t* tiff, size_t size, std::string_view software) {
    std::vector<uint8_t> block;
    std::vector<RawEntry> entries;
    uint32_t next = 0;
    bool bigEndian = false;
    if (const std::optional<ByteReader> reader = tiffReader(tiff, size)) {
        const uint64_t ifd = reader->u32(4);
        // The whole directory must fit, including the 4-byte link to the next one. Otherwise a
        // fresh block is started below.
        if (reader->has(ifd, 2) && reader->has(ifd + 2, uint64_t(reader->u16(ifd)) * 12 + 4)) {
            const unsigned count = reader->u16(ifd);
            for (unsigned i = 0; i < count; ++i) {
                const uint8_t* entry = reader->at(ifd + 2 + uint64_t(i) * 12, 12);
                // Drops any earlier software entry, so the result holds just the new one.
                if (loadU16(entry, reader->bigEndian()) == kTagSoftware) continue;
                std::copy_n(entry, 12, entries.emplace_back().begin());
            }
            next = reader->u32(ifd + 2 + uint64_t(count) * 12);
            bigEndian = reader->bigEndian();
            block.assign(tiff, tiff + size);
        }
    }
    if (block.empty()) {
        block = {'I', 'I', 42, 0, 0, 0, 0, 0};
        entries.clear();
    }
    if (block.size() % 2) block.push_back(0); // directories start on a word boundary
    const uint32_t ifd = uint32_t(block.size());
    // The text goes right after the new directory: its count, the entries including the new one,
    // and the link. In a fresh block with the directory at 8, that is 8 + 2 + 12 + 4 = 26.
    const uint32_t text = ifd + 2 + uint32_t(entries.size() + 1) * 12 + 4;

    RawEntry own{};
    storeU16(&own[0], kTagSoftware, bigEndian);
    storeU16(&own[2], kTypeAscii, bigEndian);
    storeU32(&own[4], uint32_t(software.size() + 1), bigEndian);
    storeU32(&own[8], text, bigEndian); // a text of up to three characters would sit here
    // Up to 4 bytes, terminator included, belong in the entry itself. Clearing the field first
    // supplies the terminator and padding.
    if (software.size() + 1 <= 4) {
        own[8] = own[9] = own[10] = own[11] = 0;
        std::copy(software.begin(), software.end(), own.begin() + 8);
    }
    const auto tagOf = [&](const RawEntry& e) { return loadU16(e.data(), bigEndian); };
    // TIFF directories are sorted by tag, so the entry is inserted at its place rather than added
    // at the end.
    entries.insert(std::upper_bound(entries.begin(), entries.end(), own,
                                    [&](const RawEntry& a, const RawEntry& b) { return tagOf(a) < tagOf(b); }),
                   own);

    appendU16(block, uint16_t(entries.size()), bigEndian);
    for (const RawEntry& e : entries)
        block.insert(block.end(), e.begin(), e.end());
    appendU32(block, next, bigEndian);
    if (software.size() + 1 > 4) {
        block.insert(block.end(), software.begin(), software.end());
        block.push_back(0);
    }
    // If the result would not fit in one marker, the input comes back unchanged, without the
    // software text.
    if (block.size() > kMaxExifBlock || entries.size() > 0xFFFF) return std::vector<uint8_t>(tiff, tiff + size);
    // The header's directory offset switches to the new directory, whose link still leads to the
    // directory that followed the old one.
    storeU32(&block[4], ifd, bigEndian);
    return block;
}

} // namespace tessel
