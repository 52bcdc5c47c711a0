/*
 * Parses a bitmap's headers into one BmpHeader, then picks a row decoder from its bit depth and
 * compression, and writes images back as plain 24-bit or masked 32-bit files. parseHeader runs
 * first for both probing and decoding, and the decoders rely on the combinations it has let
 * through. The decoders that read rows straight from memory also rely on decodeBmp having checked
 * the pixel range beforehand. Pixels stay in B, G, R order throughout, so palette entries and
 * direct pixels are copied without swapping. Malformed input ends in ImageFileError.
 */
#include "imageio/BmpFile.h"

#include "imageio/ByteOrder.h"
#include "imageio/Resolution.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace tessel {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;    // OS/2 1.x: 16-bit sides, 3-byte palette entries
constexpr uint32_t kInfoHeaderSize = 40;    // BITMAPINFOHEADER
constexpr uint32_t kOs2InfoHeaderSize = 64; // OS/2 2.x: its compressions 3 and 4 mean other things
constexpr uint32_t kV4HeaderSize = 108;
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;
constexpr uint32_t kSrgbColourSpace = 0x73524742; // "sRGB"
constexpr char kTruncated[] = "Truncated BMP file";

// Never returns, so parseHeader can call it in the middle of a check and go on as if the condition
// held.
[[noreturn]] void invalid(const char* why) {
    throw ImageFileError(std::string("Invalid BMP file: ") + why);
}

// One colour channel of a bit-field pixel: value = (pixel & mask) >> shift,
// scaled from 0..max to 0..255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    // Kept in 64 bits because a mask may cover all 32 bits, and value * 255 would then overflow a
    // 32-bit product.
    uint64_t max = 0;

    explicit Channel(uint32_t m = 0) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        max = m >> shift;
    }
    // Adding max / 2 rounds to nearest. With mask 0x7C00 the shift is 10 and max is 31, so a field
    // of 16 gives (4080 + 15) / 31 = 132, and 31 gives 255. An absent channel, with mask 0, reads
    // as 0.
    uint8_t operator()(uint32_t pixel) const {
        if (max == 0) return 0;
        const uint64_t value = (pixel & mask) >> shift;
        return max == 255 ? uint8_t(value) : uint8_t((value * 255 + max / 2) / max);
    }
};

// What the decoders need from the headers, with height already made positive and the row direction
// moved to topDown. A dpi of 0 means the file gave no usable resolution.
struct BmpHeader {
    uint32_t pixelOffset = 0;
    uint32_t headerSize = 0;
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitCount = 0;
    uint32_t compression = kRgb;
    std::array<uint32_t, 4> masks{}; // red, green, blue, alpha
    // Sized for the largest palette and zeroed, so an index of up to 8 bits is in range even when
    // the file declares fewer colours.
    std::array<uint8_t, 256 * 3> palette{};
    double dpiX = 0;
    double dpiY = 0;
};

// The colour table, as B,G,R triples; indices past its end read black. It
// holds the declared number of entries, or as many as fit before the pixels.
void readPalette(const ByteReader& file, BmpHeader& header, uint64_t offset, uint32_t used) {
    const size_t entrySize = header.headerSize == kCoreHeaderSize ? 3 : 4;
    // At most 256, since parseHeader calls this only for depths of up to 8 bits.
    const uint32_t capacity = 1u << header.bitCount;
    // With 4-byte entries starting at 54 and pixels at 118, there is room for (118 - 54) / 4 = 16
    // colours, a full 4-bit table. If the pixels start at or before the table, the room is 0 and
    // the palette stays black.
    const uint64_t room = header.pixelOffset > offset ? (header.pixelOffset - offset) / entrySize : 0;
    // A declared count of 0 means a full table, and one above the capacity is treated the same
    // way, which keeps the copy below inside the palette array.
    const uint32_t count = uint32_t(std::min<uint64_t>(used == 0 || used > capacity ? capacity : used, room));
    if (!file.has(offset, uint64_t(count) * entrySize)) throw ImageFileError(kTruncated);
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(&header.palette[i * 3], file.at(offset + i * entrySize, 3), 3);
}

// Checks each range with has() before reading it, so short input gives ImageFileError rather than
// the std::out_of_range that ByteReader throws. The pixel data itself is not checked here.
BmpHeader parseHeader(const uint8_t* data, size_t size) {
    const ByteReader file(data, size);
    if (size < 2 || data[0] != 'B' || data[1] != 'M') throw ImageFileError("Not a BMP file");
    // Covers the file header plus the 4-byte size field that opens the next header, the two places
    // read before that header's length is known.
    if (!file.has(0, kFileHeaderSize + 4)) throw ImageFileError(kTruncated);
    BmpHeader header;
    header.pixelOffset = file.u32(10);
    header.headerSize = file.u32(14);
    const uint32_t hs = header.headerSize;
    if (hs != kCoreHeaderSize && hs != kInfoHeaderSize && hs != 52 && hs != 56 && hs != kOs2InfoHeaderSize &&
        hs != kV4HeaderSize && hs != 124)
        invalid("unknown header");
    if (!file.has(kFileHeaderSize, hs)) throw ImageFileError(kTruncated);

    // Held in 64 bits so that negating the lowest 32-bit value is well defined. It becomes
    // 2147483648, which the limit below then refuses.
    int64_t height = 0;
    uint32_t used = 0;
    if (hs == kCoreHeaderSize) {
        header.width = file.u16(18);
        height = file.u16(20);
        header.bitCount = file.u16(24);
    } else {
        header.width = file.s32(18);
        height = file.s32(22);
        header.bitCount = file.u16(28);
        header.compression = file.u32(30);
        used = file.u32(46);
        const int32_t ppmX = file.s32(38), ppmY = file.s32(42);
        // Both values must be positive, otherwise neither is used and the resolution stays 0.
        if (ppmX > 0 && ppmY > 0) {
            header.dpiX = dpiFromPixelsPerMetre(ppmX);
            header.dpiY = dpiFromPixelsPerMetre(ppmY);
        }
    }
    header.topDown = height < 0;
    height = height < 0 ? -height : height;
    if (header.width <= 0 || height <= 0 || height > std::numeric_limits<int>::max())
        invalid("bad image size");
    header.height = int(height);

    const int bits = header.bitCount;
    const uint32_t c = header.compression;
    const bool bitFields = c == kBitFields || c == kAlphaBitFields;
    const bool valid =
        (c == kRgb && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
        (c == kRle8 && bits == 8) || (c == kRle4 && bits == 4) ||
        (bitFields && hs != kOs2InfoHeaderSize && (bits == 16 || bits == 32));
    if (!valid) invalid("unsupported bit depth or compression");
    // decodeRle fills its rows from the bottom of the picture upwards.
    if ((c == kRle8 || c == kRle4) && header.topDown) invalid("top-down rows cannot be compressed");

    uint64_t afterHeader = kFileHeaderSize + hs;
    if (bitFields) {
        // Headers longer than 40 bytes, apart from the OS/2 one, carry the masks as fields
        // starting at file offset 54. After a 40-byte header the masks follow as separate data,
        // which also starts at 54.
        const bool masksInHeader = hs > kInfoHeaderSize && hs != kOs2InfoHeaderSize;
        const uint64_t at = masksInHeader ? kFileHeaderSize + kInfoHeaderSize : afterHeader;
        // A 52-byte header has room for only three masks, so the alpha mask is read from 56 bytes
        // up or when the compression calls for it. Otherwise it stays 0, which decodeBitFieldRows
        // takes as no alpha plane.
        const int count = c == kAlphaBitFields || (masksInHeader && hs >= 56) ? 4 : 3;
        if (!file.has(at, uint64_t(count) * 4)) throw ImageFileError(kTruncated);
        for (int i = 0; i < count; ++i)
            header.masks[size_t(i)] = file.u32(at + uint64_t(i) * 4);
        if (!masksInHeader) afterHeader += uint64_t(count) * 4;
    } else if (bits == 16) {
        // Plain 16-bit pixels hold five bits per colour. Giving them masks lets them share
        // decodeBitFieldRows with the files that state their own.
        header.masks = {0x7C00, 0x03E0, 0x001F, 0};
    }
    if (bits <= 8) readPalette(file, header, afterHeader, used);
    return header;
}

// Maps a row's position in the file to its image row: in a bottom-up picture of height 4, file row
// 0 is image row 3.
uint8_t* imageRow(ImageBuffer& image, const BmpHeader& header, int fileRow) {
    return image.row(header.topDown ? fileRow : header.height - 1 - fileRow);
}

// Reads through a raw pointer without ByteReader's checks, so decodeBmp must already have verified
// the whole pixel range. The same holds for the two decoders below.
void decodeIndexedRows(const ByteReader& file, const BmpHeader& header, uint64_t stride, ImageBuffer& image) {
    const int bits = header.bitCount;
    const unsigned perByte = 8u / unsigned(bits);
    const unsigned mask = (1u << bits) - 1;
    for (int r = 0; r < header.height; ++r) {
        const uint8_t* src = file.data() + header.pixelOffset + uint64_t(r) * stride;
        uint8_t* dst = imageRow(image, header, r);
        for (int x = 0; x < header.width; ++x, dst += 3) {
            // The leftmost pixel sits in the highest bits. At 4 bits per pixel, x = 0 shifts by 4
            // and x = 1 by 0; at 1 bit, x = 0 shifts by 7.
            const unsigned shift = unsigned(bits) * (perByte - 1 - unsigned(x) % perByte);
            const unsigned index = (src[unsigned(x) / perByte] >> shift) & mask;
            std::memcpy(dst, &header.palette[index * 3], 3);
        }
    }
}

void decodeBitFieldRows(const ByteReader& file, const BmpHeader& header, uint64_t stride,
                        ImageBuffer& image) {
    const Channel red(header.masks[0]), green(header.masks[1]), blue(header.masks[2]), alpha(header.masks[3]);
    const bool hasAlpha = header.masks[3] != 0;
    if (hasAlpha) image.allocateAlpha();
    const size_t bytes = size_t(header.bitCount) / 8;
    for (int r = 0; r < header.height; ++r) {
        const uint8_t* src = file.data() + header.pixelOffset + uint64_t(r) * stride;
        const int y = header.topDown ? r : header.height - 1 - r;
        uint8_t* dst = image.row(y);
        uint8_t* a = hasAlpha ? image.alphaRow(y) : nullptr;
        for (int x = 0; x < header.width; ++x, src += bytes, dst += 3) {
            const uint32_t pixel = bytes == 4 ? loadU32(src, false) : loadU16(src, false);
            // The masks are stored red first, but the image wants blue first.
            dst[0] = blue(pixel);
            dst[1] = green(pixel);
            dst[2] = red(pixel);
            if (a) a[x] = alpha(pixel);
        }
    }
}

void decodeDirectRows(const ByteReader& file, const BmpHeader& header, uint64_t stride, ImageBuffer& image) {
    const size_t bytes = size_t(header.bitCount) / 8;
    for (int r = 0; r < header.height; ++r) {
        const uint8_t* src = file.data() + header.pixelOffset + uint64_t(r) * stride;
        uint8_t* dst = imageRow(image, header, r);
        if (bytes == 3) {
            std::memcpy(dst, src, image.stride());
            continue;
        }
        // The fourth byte of a plain 32-bit pixel is skipped, not taken as alpha.
        for (int x = 0; x < header.width; ++x, src += bytes, dst += 3)
            std::memcpy(dst, src, 3);
    }
}

// RLE8 and RLE4: runs and escapes (end of line, end of bitmap, move, literal
// bytes) over bottom-up rows. Pixels the data never reaches keep index 0; runs
// past the right edge are clipped.
std::vector<uint8_t> decodeRle(const ByteReader& file, const BmpHeader& header) {
    const int64_t w = header.width, h = header.height;
    // Zero-filled, which gives skipped pixels index 0. Row 0 here is the first row in file order,
    // the bottom of the picture.
    std::vector<uint8_t> indices(size_t(w) * size_t(h));
    const bool four = header.compression == kRle4;
    int64_t x = 0, y = 0;
    uint64_t pos = header.pixelOffset;
    // Relies on y < h, which the outer loop tests before each command. x stops at w rather than
    // wrapping, so a row is left only by an end-of-line or move command.
    const auto put = [&](unsigned index) {
        if (x < w) indices[size_t(y * w + x)] = uint8_t(index);
        x = std::min(x + 1, w);
    };
    while (y < h) {
        if (!file.has(pos, 2)) break; // data ends without an end-of-bitmap marker
        const unsigned count = file.u8(pos), value = file.u8(pos + 1);
        pos += 2;
        if (count > 0) {
            // In RLE4 one byte holds two alternating colours, high half first: count 3 with value
            // 0x12 gives 1, 2, 1.
            for (unsigned i = 0; i < count && x < w; ++i)
                put(four ? (i & 1 ? value & 15 : value >> 4) : value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (!file.has(pos, 2)) throw ImageFileError(kTruncated);
            x = std::min(x + file.u8(pos), w);
            // May carry y past the last row, in which case the loop ends before anything is
            // written there.
            y += file.u8(pos + 1);
            pos += 2;
        } else {
            // RLE4 packs two pixels per byte, rounded up: 5 pixels take 3 bytes.
            const uint64_t length = four ? (value + 1) / 2 : value;
            if (!file.has(pos, length)) throw ImageFileError(kTruncated);
            for (unsigned i = 0; i < value && x < w; ++i) {
                const unsigned byte = file.u8(pos + (four ? i / 2 : i));
                put(four ? (i & 1 ? byte & 15 : byte >> 4) : byte);
            }
            // Literal data is padded to an even length, so 3 bytes advance the position by 4.
            // Clipped pixels are still stepped over, which keeps the next command aligned.
            pos += length + (length & 1);
        }
    }
    return indices;
}

void decodeRleRows(const ByteReader& file, const BmpHeader& header, ImageBuffer& image) {
    const std::vector<uint8_t> indices = decodeRle(file, header);
    const uint8_t* index = indices.data();
    for (int r = 0; r < header.height; ++r) {
        uint8_t* dst = imageRow(image, header, r);
        for (int x = 0; x < header.width; ++x, dst += 3)
            std::memcpy(dst, &header.palette[*index++ * 3u], 3);
    }
}

} // namespace

// Succeeds on headers alone, so a file whose pixels are cut short or whose size is not allowed can
// pass here and still fail in decodeBmp.
ImageInfo probeBmp(const uint8_t* data, size_t size) {
    const BmpHeader header = parseHeader(data, size);
    return {ImageFormat::Bmp, header.width, header.height, false};
}

ImageBuffer decodeBmp(const uint8_t* data, size_t size) {
    const BmpHeader header = parseHeader(data, size);
    if (!imageSizeAllowed(header.width, header.height)) throw ImageFileError("Image too large");
    // Without this, decodeRle would take a start past the end as finished data and return a
    // picture filled with index 0.
    if (header.pixelOffset >= size) throw ImageFileError(kTruncated);
    const ByteReader file(data, size);
    const bool rle = header.compression == kRle8 || header.compression == kRle4;
    // Run-length data may skip any part of the image, so its size bounds nothing.
    if (rle && int64_t(header.width) * header.height > kMaxUnboundedImagePixels)
        throw ImageFileError("Image too large: run-length compressed BMP files are limited to " +
                             std::to_string(kMaxUnboundedImagePixels / 1'000'000) + " megapixels");
    // Rows are padded to 4 bytes. Five 24-bit pixels are 120 bits, giving a stride of 16 while the
    // last row needs only 15 bytes.
    const uint64_t stride = (uint64_t(header.width) * uint64_t(header.bitCount) + 31) / 32 * 4;
    // The last row needs only its pixels, not its padding.
    const uint64_t lastRow = (uint64_t(header.width) * uint64_t(header.bitCount) + 7) / 8;
    if (!rle && !file.has(header.pixelOffset, stride * uint64_t(header.height - 1) + lastRow))
        throw ImageFileError(kTruncated);

    // Allocated only after the size and range checks, so a short uncompressed file that declares
    // large sides fails before taking this memory.
    ImageBuffer image(header.width, header.height);
    if (rle)
        decodeRleRows(file, header, image);
    else if (header.bitCount <= 8)
        decodeIndexedRows(file, header, stride, image);
    else if (header.bitCount == 16 || header.compression != kRgb)
        decodeBitFieldRows(file, header, stride, image);
    else
        decodeDirectRows(file, header, stride, image);
    image.metadata().dpiX = header.dpiX;
    image.metadata().dpiY = header.dpiY;
    return image;
}

// Throws ImageFileError when the total does not fit the 32-bit size field. The write options have
// no effect on this format.
std::vector<uint8_t> encodeBmp(const ImageBuffer& image, const ImageWriteOptions&) {
    const bool alpha = image.hasAlpha();
    const uint32_t headerSize = alpha ? kV4HeaderSize : kInfoHeaderSize;
    const uint32_t pixelOffset = uint32_t(kFileHeaderSize) + headerSize;
    const uint64_t stride = (uint64_t(image.width()) * (alpha ? 32 : 24) + 31) / 32 * 4;
    const uint64_t fileSize = pixelOffset + stride * uint64_t(image.height());
    if (fileSize > std::numeric_limits<uint32_t>::max())
        throw ImageFileError("Image too large for a BMP file");

    // The zero fill supplies the row padding and the header fields that are not set below.
    std::vector<uint8_t> out(size_t(fileSize), 0);
    uint8_t* p = out.data();
    p[0] = 'B';
    p[1] = 'M';
    storeU32(p + 2, uint32_t(fileSize), false);
    storeU32(p + 10, pixelOffset, false);
    uint8_t* info = p + kFileHeaderSize;
    storeU32(info, headerSize, false);
    storeU32(info + 4, uint32_t(image.width()), false);
    storeU32(info + 8, uint32_t(image.height()), false); // bottom-up
    storeU16(info + 12, 1, false);
    storeU16(info + 14, alpha ? 32 : 24, false);
    // Alpha needs the bit-field form, because decodeBmp drops the fourth byte of plain 32-bit
    // pixels.
    storeU32(info + 16, alpha ? kBitFields : kRgb, false);
    storeU32(info + 20, uint32_t(stride * uint64_t(image.height())), false);
    storeU32(info + 24, pixelsPerMetreFromDpi(image.metadata().dpiX), false);
    storeU32(info + 28, pixelsPerMetreFromDpi(image.metadata().dpiY), false);
    if (alpha) {
        // Red, green, blue and alpha masks. Read as a little-endian number, the bytes B, G, R, A
        // put blue lowest and alpha highest, matching the pixels written below.
        storeU32(info + 40, 0x00FF0000, false);
        storeU32(info + 44, 0x0000FF00, false);
        storeU32(info + 48, 0x000000FF, false);
        storeU32(info + 52, 0xFF000000, false);
        storeU32(info + 56, kSrgbColourSpace, false);
    }
    for (int y = 0; y < image.height(); ++y) {
        uint8_t* dst = p + pixelOffset + uint64_t(image.height() - 1 - y) * stride;
        if (!alpha) {
            std::memcpy(dst, image.row(y), image.stride());
            continue;
        }
        const uint8_t* bgr = image.row(y);
        const uint8_t* a = image.alphaRow(y);
        for (int x = 0; x < image.width(); ++x, dst += 4, bgr += 3) {
            std::memcpy(dst, bgr, 3);
            dst[3] = a[x];
        }
    }
    return out;
}

} // namespace tessel
