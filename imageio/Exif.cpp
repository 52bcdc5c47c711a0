#include "imageio/Exif.h"

#include "imageio/ByteOrder.h"

#include <cmath>
#include <optional>

namespace tessel {

namespace {

constexpr uint16_t kTagOrientation = 0x0112;
constexpr uint16_t kTagXResolution = 0x011A;
constexpr uint16_t kTagYResolution = 0x011B;
constexpr uint16_t kTagResolutionUnit = 0x0128;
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
            const uint32_t offset = reader.u32(entry + 8);
            if (!reader.has(offset, 8)) continue;
            (tag == kTagXResolution ? found.xResolution : found.yResolution) = offset;
        }
    }
    return found;
}

double rationalAt(const ByteReader& reader, std::optional<size_t> offset) {
    if (!offset) return 0;
    const uint32_t den = reader.u32(*offset + 4);
    return den == 0 ? 0 : double(reader.u32(*offset)) / den;
}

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

} // namespace

ExifFields readExifFields(const uint8_t* tiff, size_t size) {
    ExifFields fields;
    const std::optional<ByteReader> reader = tiffReader(tiff, size);
    if (!reader) return fields;
    const Ifd0Entries entries = findEntries(*reader);
    if (entries.orientation) fields.orientation = reader->u16(*entries.orientation);
    const uint16_t unit = entries.resolutionUnit ? reader->u16(*entries.resolutionUnit) : kUnitInch;
    if (unit == kUnitInch || unit == kUnitCentimetre) {
        const double scale = unit == kUnitCentimetre ? 2.54 : 1.0;
        fields.dpiX = std::nearbyint(rationalAt(*reader, entries.xResolution) * scale);
        fields.dpiY = std::nearbyint(rationalAt(*reader, entries.yResolution) * scale);
    }
    return fields;
}

void updateExifFields(uint8_t* tiff, size_t size, int orientation, double dpiX, double dpiY) {
    const std::optional<ByteReader> reader = tiffReader(tiff, size);
    if (!reader) return;
    const Ifd0Entries entries = findEntries(*reader);
    const bool bigEndian = reader->bigEndian();
    if (entries.orientation) storeU16(tiff + *entries.orientation, uint16_t(orientation), bigEndian);
    if (dpiX <= 0 || dpiY <= 0 || dpiX > 1e6 || dpiY > 1e6) return;
    if (entries.xResolution) storeRational(tiff + *entries.xResolution, dpiX, bigEndian);
    if (entries.yResolution) storeRational(tiff + *entries.yResolution, dpiY, bigEndian);
    if (entries.resolutionUnit) storeU16(tiff + *entries.resolutionUnit, kUnitInch, bigEndian);
}

} // namespace tessel
