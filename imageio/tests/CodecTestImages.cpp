/*
 * Builds images with predictable pixels, and takes apart or assembles the JPEG and Exif bytes that
 * surround them, so that codec results can be checked against known values. Pixels come from
 * formulas or flat blocks, can be rearranged as a file with a given orientation would store them,
 * and are compared by their largest byte difference. Exif blocks made here can be wrapped as
 * segments, inserted behind the JPEG start marker, listed again and read back. The functions share
 * no state, and the parsers expect well-formed input.
 */
#include "CodecTestImages.h"

#include "imageio/ByteOrder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tessel::codectest {

ImageBuffer patternImage(int width, int height, bool alpha) {
    ImageBuffer image(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* p = image.row(y);
        for (int x = 0; x < width; ++x, p += 3) {
            // The casts wrap modulo 256. Pixel (2, 1) gets B = 14 + 3 = 17, G = 10 + 11 + 40 = 61
            // and R = (2 ^ 1) * 13 = 39; its alpha, if present, is 6 + 17 = 23.
            p[0] = uint8_t(x * 7 + y * 3);
            p[1] = uint8_t(x * 5 + y * 11 + 40);
            p[2] = uint8_t((x ^ y) * 13);
        }
    }
    if (alpha) {
        image.allocateAlpha();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.alphaRow(y)[x] = uint8_t(x * 3 + y * 17);
    }
    return image;
}

// Blocks take the colours, stored as B,G,R, in reading order and repeat after eight. With 3
// columns and side 16, pixel (20, 17) lies in block 1 * 3 + 1 = 4, which is {255, 0, 255}. side
// must be at least 1.
ImageBuffer blockImage(int columns, int rows, int side) {
    static const uint8_t colours[][3] = {{0, 0, 255},   {0, 255, 0},   {255, 0, 0},     {0, 255, 255},
                                         {255, 0, 255}, {255, 255, 0}, {255, 255, 255}, {0, 0, 0}};
    ImageBuffer image(columns * side, rows * side);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            std::memcpy(image.row(y) + x * 3, colours[(y / side * columns + x / side) % 8], 3);
    return image;
}

namespace {

// Copies pixel (fx, fy) of `from` to (x, y) of the result for every result pixel.
template <class Source> ImageBuffer remapped(const ImageBuffer& from, int width, int height, Source source) {
    ImageBuffer out(width, height);
    if (from.hasAlpha()) out.allocateAlpha();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The mapping runs from result to source, so every result pixel is filled exactly
            // once; source must return coordinates inside `from`.
            const auto [fx, fy] = source(x, y);
            std::memcpy(out.row(y) + x * 3, from.row(fy) + fx * 3, 3);
            if (from.hasAlpha()) out.alphaRow(y)[x] = from.alphaRow(fy)[fx];
        }
    return out;
}

ImageBuffer rotatedClockwise(const ImageBuffer& image) {
    // The left column, read bottom to top, becomes the top row.
    const int h = image.height();
    // A 3 x 2 image becomes 2 x 3, and its bottom-left pixel (0, 1) lands at (0, 0).
    return remapped(image, h, image.width(), [h](int x, int y) { return std::pair{y, h - 1 - x}; });
}

ImageBuffer mirroredLeftRight(const ImageBuffer& image) {
    const int w = image.width();
    return remapped(image, w, image.height(), [w](int x, int y) { return std::pair{w - 1 - x, y}; });
}

} // namespace

// Applies the inverse of the turn or mirroring a viewer performs for the orientation, so a decoder
// that honours the tag gets `upright` back. Orientation 1 and unknown values return an unchanged
// copy.
ImageBuffer storedForOrientation(const ImageBuffer& upright, int orientation) {
    const auto cw = [](const ImageBuffer& i) { return rotatedClockwise(i); };
    const auto flip = [](const ImageBuffer& i) { return mirroredLeftRight(i); };
    switch (orientation) {
    case 2:
        return flip(upright);
    case 3:
        return cw(cw(upright));
    case 4:
        return flip(cw(cw(upright)));
    case 5:
        // A quarter turn followed by a mirror swaps x and y, which is its own inverse; case 7 does
        // the same across the other diagonal.
        return flip(cw(upright));
    case 6:
        return cw(cw(cw(upright))); // the viewer turns it a quarter clockwise
    case 7:
        return flip(cw(cw(cw(upright))));
    case 8:
        return cw(upright);
    default:
        return upright;
    }
}

// Bytes are promoted to int before subtracting, so 10 against 250 gives 240 instead of wrapping.
// Images of different size throw, as no number would describe them.
int maxDifference(const ImageBuffer& a, const ImageBuffer& b) {
    if (a.width() != b.width() || a.height() != b.height()) throw std::logic_error("sizes differ");
    int worst = 0;
    for (size_t i = 0; i < a.byteCount(); ++i)
        worst = std::max(worst, std::abs(a.data()[i] - b.data()[i]));
    return worst;
}

std::vector<uint8_t> insertAfterSoi(const std::vector<uint8_t>& jpeg, const std::vector<Segment>& segments) {
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    for (const Segment& segment : segments) {
        // The length field counts its own two bytes: 300 data bytes give 302, stored high byte
        // first as 01 2E. Data may therefore hold at most 65533 bytes.
        const size_t length = segment.data.size() + 2;
        out.insert(out.end(), {0xFF, segment.id, uint8_t(length >> 8), uint8_t(length)});
        out.insert(out.end(), segment.data.begin(), segment.data.end());
    }
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

std::vector<Segment> jpegSegments(const std::vector<uint8_t>& jpeg) {
    std::vector<Segment> segments;
    size_t pos = 2;
    // Stops at the start-of-scan marker, since compressed data follows it and can no longer be
    // walked by lengths.
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] != 0xDA) {
        const size_t length = size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3];
        if (length < 2 || pos + 2 + length > jpeg.size()) throw std::runtime_error("bad segment");
        segments.push_back(
            {jpeg[pos + 1], {jpeg.begin() + long(pos) + 4, jpeg.begin() + long(pos + 2 + length)}});
        // The length leaves out the two marker bytes: a segment at 2 with length 302 has its data
        // in 6..305, and the next marker is at 306.
        pos += 2 + length;
    }
    return segments;
}

std::vector<uint8_t> exifBlock(int orientation, bool bigEndian, uint32_t dpi) {
    const int entries = dpi > 0 ? 4 : 1;
    // Header, entry count, entries and a zero next-directory offset come first. With dpi that is 8
    // + 2 + 48 + 4 = 62, and two 8-byte fractions follow at 62 and 70; without it the 26 bytes are
    // the whole block. Offsets count from the TIFF header, not from the Exif prefix.
    const uint32_t rationals = 8 + 2 + 12 * entries + 4;
    std::vector<uint8_t> tiff(rationals + (dpi > 0 ? 16 : 0), 0);
    uint8_t* t = tiff.data();
    t[0] = t[1] = bigEndian ? 'M' : 'I';
    storeU16(t + 2, 42, bigEndian);
    storeU32(t + 4, 8, bigEndian);
    storeU16(t + 8, uint16_t(entries), bigEndian);
    const auto entry = [&](int i, uint16_t tag, uint16_t type, uint32_t value) {
        uint8_t* e = t + 10 + 12 * i;
        storeU16(e, tag, bigEndian);
        storeU16(e + 2, type, bigEndian);
        storeU32(e + 4, 1, bigEndian);
        // A 16-bit value sits at the front of the 4-byte field. Big-endian orientation 6 must be
        // 00 06 00 00; written as 32 bits it would read back as 0.
        if (type == 3)
            storeU16(e + 8, uint16_t(value), bigEndian);
        else
            storeU32(e + 8, value, bigEndian);
    };
    entry(0, 0x0112, 3, uint32_t(orientation));
    if (dpi > 0) {
        entry(1, 0x011A, 5, rationals);
        entry(2, 0x011B, 5, rationals + 8);
        entry(3, 0x0128, 3, 2);
        // A fraction does not fit into an entry, which holds its offset instead; 300 dpi is stored
        // as 3000 / 10.
        for (uint32_t at : {rationals, rationals + 8}) {
            storeU32(t + at, dpi * 10, bigEndian);
            storeU32(t + at + 4, 10, bigEndian);
        }
    }
    // The explicit length keeps the two zero bytes, which a plain C string would lose.
    std::vector<uint8_t> block = bytesOf(std::string("Exif\0\0", 6));
    block.insert(block.end(), tiff.begin(), tiff.end());
    return block;
}

// The 6 added to each position skips the Exif prefix. Returns 0, which is no valid orientation,
// when the entry is missing.
int exifOrientation(const std::vector<uint8_t>& block) {
    const bool bigEndian = block.at(6) == 'M';
    const uint32_t ifd = loadU32(&block.at(6 + 4), bigEndian);
    const uint16_t count = loadU16(&block.at(6 + ifd), bigEndian);
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* e = &block.at(6 + ifd + 2 + 12 * i);
        if (loadU16(e, bigEndian) == 0x0112) return loadU16(e + 8, bigEndian);
    }
    return 0;
}

std::string exifSoftware(const std::vector<uint8_t>& block) {
    const uint8_t* tiff = block.data() + 6;
    const bool bigEndian = tiff[0] == 'M';
    const uint32_t ifd = loadU32(tiff + 4, bigEndian);
    const uint16_t count = loadU16(tiff + ifd, bigEndian);
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* e = tiff + ifd + 2 + 12 * i;
        if (loadU16(e, bigEndian) != 305) continue;
        const uint32_t length = loadU32(e + 4, bigEndian);
        // Text of up to 4 bytes, terminator included, is stored in the entry itself, longer text
        // at an offset: "abc" has length 4 and is read in place, and the terminator is cut off.
        const uint8_t* text = length <= 4 ? e + 8 : tiff + loadU32(e + 8, bigEndian);
        return std::string(reinterpret_cast<const char*>(text), length > 0 ? length - 1 : 0);
    }
    return {};
}

std::vector<uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

} // namespace tessel::codectest
