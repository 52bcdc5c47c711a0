/*
 * Checks the BMP codec from two sides. Pictures written by the program's own encoder must come
 * back unchanged, and files laid out byte by byte here cover the headers, depths and compressions
 * that other programs use. The hand-made files are described by a spec whose omitted fields keep
 * the defaults of a 1 × 1, 24-bit bitmap, so a case names only what matters to it. Broken files
 * must fail with an exact message, which shows that the intended check refused them and not a
 * later one.
 */
#include "CodecTestImages.h"

#include "imageio/BmpFile.h"
#include "imageio/ByteOrder.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>

using namespace tessel;
using namespace tessel::codectest;

namespace {

using Bgr = std::array<uint8_t, 3>;

// A bitmap as other programs write it; the header is laid out by its size
// (12: OS/2 core, 40: info header with masks after it, 108: V4 with masks inside).
struct BmpSpec {
    uint32_t headerSize = 40;
    // Stored as given, so zero and negative sizes reach the decoder; a negative height means top
    // row first.
    int32_t width = 1;
    int32_t height = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
    std::vector<uint32_t> masks = {};
    std::vector<Bgr> palette = {};
    // Copied behind the palette as they are: rows in file order with their padding, or the RLE
    // stream.
    std::vector<uint8_t> pixels = {};
};

std::vector<uint8_t> makeBmp(const BmpSpec& s) {
    const bool core = s.headerSize == 12;
    // Only the 40-byte header has its masks behind it. In the 108-byte header the same position,
    // byte 40, lies inside the header, so they add no length.
    const size_t masksAfter = s.headerSize == 40 ? s.masks.size() * 4 : 0;
    // Core palettes use 3 bytes per colour, the later headers 4, of which the last stays 0.
    const size_t paletteBytes = s.palette.size() * (core ? 3 : 4);
    const size_t offset = 14 + s.headerSize + masksAfter + paletteBytes;
    // Fields up to byte 36 of the header are written even when the declared size is smaller. For a
    // declared size of 20 the offset is only 34, so the buffer is kept at 54 bytes.
    std::vector<uint8_t> out(core ? offset : std::max<size_t>(offset, 14 + 40), 0); // room for every field
    out[0] = 'B', out[1] = 'M';
    storeU32(&out[2], uint32_t(offset + s.pixels.size()), false);
    storeU32(&out[10], uint32_t(offset), false);
    uint8_t* h = &out[14];
    storeU32(h, s.headerSize, false);
    if (core) {
        storeU16(h + 4, uint16_t(s.width), false);
        storeU16(h + 6, uint16_t(s.height), false);
        storeU16(h + 8, 1, false);
        storeU16(h + 10, s.bits, false);
    } else {
        storeU32(h + 4, uint32_t(s.width), false);
        storeU32(h + 8, uint32_t(s.height), false);
        storeU16(h + 12, 1, false);
        storeU16(h + 14, s.bits, false);
        storeU32(h + 16, s.compression, false);
        storeU32(h + 32, uint32_t(s.palette.size()), false);
        for (size_t i = 0; i < s.masks.size(); ++i)
            storeU32(h + 40 + i * 4, s.masks[i], false);
    }
    uint8_t* palette = h + s.headerSize + masksAfter;
    for (size_t i = 0; i < s.palette.size(); ++i)
        std::copy(s.palette[i].begin(), s.palette[i].end(), palette + i * (core ? 3 : 4));
    // Growing the vector may move it, so h and palette must not be used from here on.
    out.insert(out.end(), s.pixels.begin(), s.pixels.end());
    return out;
}

std::vector<Bgr> pixelsOf(const ImageBuffer& image) {
    std::vector<Bgr> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Colour takes 3 bytes per pixel with or without alpha, which is kept in rows of its
            // own.
            const uint8_t* p = image.row(y) + x * 3;
            pixels.push_back({p[0], p[1], p[2]});
        }
    return pixels;
}

// Index 0 is black, the colour expected where RLE data skips pixels or an index lies past the
// palette.
const std::vector<Bgr> kPalette = {{0, 0, 0}, {255, 255, 255}, {10, 20, 30}, {40, 50, 60}};

std::vector<Bgr> colours(std::initializer_list<int> indices) {
    std::vector<Bgr> out;
    for (int i : indices)
        out.push_back(kPalette[size_t(i)]);
    return out;
}

} // namespace

TEST(BmpFile, RoundTripIsExactForEveryRowPadding) {
    for (const bool alpha : {false, true})
        for (const int width : {1, 2, 3, 5}) {
            // At 24 bits these widths give rows of 3, 6, 9 and 15 bytes, which need 1, 2, 3 and 1
            // bytes of padding; 32-bit rows need none.
            SCOPED_TRACE(testing::Message() << "width " << width << " alpha " << alpha);
            const ImageBuffer image = patternImage(width, 3, alpha);
            const std::vector<uint8_t> bmp = encodeBmp(image, {});
            EXPECT_TRUE(decodeBmp(bmp.data(), bmp.size()).samePixels(image));
            // The bit depth is 14 bytes into the info header, which itself starts at byte 14.
            EXPECT_EQ(loadU16(&bmp[28], false), alpha ? 32 : 24);
            const ImageInfo info = probeBmp(bmp.data(), bmp.size());
            EXPECT_EQ(info.width, width);
            EXPECT_EQ(info.height, 3);
        }
}

TEST(BmpFile, EveryStoredLayoutIsRead) {
    struct Case {
        const char* name;
        BmpSpec spec;
        std::vector<Bgr> expected; // top row first
        int alphaOfFirst = -1;     // -1: no alpha plane
    };
    // Pixel data starts with the bottom row unless the height is negative. In the 5-6-5 case
    // 0x0400 has a green field of 32, and 32 × 255 / 63 rounds to 130. In the first RLE8 case the
    // run fills three pixels of the bottom row, end of line goes to the middle row, and the move
    // by 1, 1 lands on the second pixel of the top row, where the literal 1, 2, 3 is placed.
    const std::vector<Case> cases = {
        {"1-bit, row padding",
         {40, 9, 2, 1, 0, {}, {kPalette[0], kPalette[1]}, {0xAA, 0x80, 0, 0, 0xFF, 0x80, 0, 0}},
         colours({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1})},
        {"4-bit, top-down",
         {40, 3, -2, 4, 0, {}, kPalette, {0x23, 0x10, 0, 0, 0x01, 0x20, 0, 0}},
         colours({2, 3, 1, 0, 1, 2})},
        {"8-bit, index past a short palette reads black",
         {40, 2, 1, 8, 0, {}, {kPalette[0], kPalette[1], kPalette[2]}, {2, 3, 0, 0}},
         colours({2, 0})},
        {"8-bit, OS/2 core header", {12, 2, 1, 8, 0, {}, kPalette, {3, 1, 0, 0}}, colours({3, 1})},
        {"16-bit 5-5-5", {40, 2, 1, 16, 0, {}, {}, {0x00, 0x7C, 0x1F, 0x00}}, {{0, 0, 255}, {255, 0, 0}}},
        {"16-bit 5-6-5 bit fields",
         {40, 2, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, {}, {0xE0, 0x07, 0x00, 0x04}},
         {{0, 255, 0}, {0, 130, 0}}},
        {"24-bit, top-down", {40, 1, -2, 24, 0, {}, {}, {1, 2, 3, 0, 4, 5, 6, 0}}, {{1, 2, 3}, {4, 5, 6}}},
        {"32-bit plain: fourth byte unused", {40, 1, 1, 32, 0, {}, {}, {7, 8, 9, 0}}, {{7, 8, 9}}},
        {"32-bit V4 with alpha mask",
         {108, 1, 1, 32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, {}, {1, 2, 3, 4}},
         {{1, 2, 3}},
         4},
        {"RLE8: run, end of line, move, literal, end",
         {40, 4, 3, 8, 1, {}, kPalette, {3, 2, 0, 0, 0, 2, 1, 1, 0, 3, 1, 2, 3, 0, 0, 1}},
         colours({0, 1, 2, 3, 0, 0, 0, 0, 2, 2, 2, 0})},
        {"RLE8: runs past the right edge are cut",
         {40, 2, 1, 8, 1, {}, kPalette, {5, 1, 0, 1}},
         colours({1, 1})},
        {"RLE4: run and literal",
         {40, 5, 1, 4, 2, {}, kPalette, {2, 0x31, 0, 3, 0x12, 0x30, 0, 1}},
         colours({3, 1, 1, 2, 3})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bmp = makeBmp(c.spec);
        ImageBuffer image;
        // An assertion, because the checks below need a decoded image; a throw here ends the whole
        // test, not just this case.
        ASSERT_NO_THROW(image = decodeBmp(bmp.data(), bmp.size()));
        EXPECT_EQ(pixelsOf(image), c.expected);
        // Must hold before alphaRow is read, which is done only for images with alpha.
        ASSERT_EQ(image.hasAlpha(), c.alphaOfFirst >= 0);
        if (image.hasAlpha()) {
            EXPECT_EQ(image.alphaRow(0)[0], c.alphaOfFirst);
        }
    }
}

TEST(BmpFile, HostileHeadersAndDataAreRefused) {
    // Three pixels take 9 bytes and are padded to 12, so the two rows need exactly these 24 bytes.
    const BmpSpec rows{40, 3, 2, 24, 0, {}, {}, std::vector<uint8_t>(24, 9)};
    std::vector<uint8_t> cut = makeBmp(rows);
    // Leaves 11 of the 24 pixel bytes, one short of even a single row.
    cut.resize(cut.size() - 13);
    std::vector<uint8_t> offsetPastEnd = makeBmp(rows);
    storeU32(&offsetPastEnd[10], 1u << 30, false);
    std::vector<uint8_t> paletteCut = makeBmp({40, 2, 1, 8, 0, {}, kPalette, {}});
    // Byte 46 is the header's colour count. It now claims 200 entries, or 800 bytes, while the
    // file ends after 4 entries, or 16 bytes.
    storeU32(&paletteCut[46], 200, false);
    paletteCut.resize(54 + 16);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string message;
    };
    // Each entry breaks one thing. INT_MIN has no positive counterpart in an int, so it cannot
    // simply be negated as a top-down height. 60000 × 60000 is 3.6 billion pixels, more than a
    // signed 32-bit product can hold. The RLE literal announces 8 indices and brings 2, and the
    // move has one of its two distance bytes.
    const std::vector<Case> cases = {
        {"rows cut short", cut, "Truncated BMP file"},
        {"pixel offset past the end", offsetPastEnd, "Truncated BMP file"},
        {"palette past the end", paletteCut, "Truncated BMP file"},
        {"file header only", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "Truncated BMP file"},
        {"unknown header size", makeBmp({20}), "Invalid BMP file: unknown header"},
        {"zero width", makeBmp({40, 0, 1}), "Invalid BMP file: bad image size"},
        {"negative width", makeBmp({40, -4, 1}), "Invalid BMP file: bad image size"},
        {"most negative height", makeBmp({40, 1, INT_MIN}), "Invalid BMP file: bad image size"},
        {"too wide", makeBmp({40, 70000, 1}), "Image too large"},
        {"too many pixels", makeBmp({40, 60000, -60000}), "Image too large"},
        {"7 bits", makeBmp({40, 1, 1, 7}), "Invalid BMP file: unsupported bit depth or compression"},
        {"RLE8 at 4 bits", makeBmp({40, 1, 1, 4, 1, {}, kPalette}),
         "Invalid BMP file: unsupported bit depth or compression"},
        {"RLE top-down", makeBmp({40, 1, -1, 8, 1, {}, kPalette, {0, 1}}),
         "Invalid BMP file: top-down rows cannot be compressed"},
        {"RLE literal past the end", makeBmp({40, 8, 1, 8, 1, {}, kPalette, {0, 8, 1, 2}}),
         "Truncated BMP file"},
        {"RLE move past the end", makeBmp({40, 8, 1, 8, 1, {}, kPalette, {0, 2, 1}}), "Truncated BMP file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file that decodes after all yields "decoded" and so fails the comparison. Exceptions
        // other than ImageFileError are not caught by failureOf and fail the test.
        EXPECT_EQ(failureOf(decodeBmp, c.bytes), c.message);
    }
}
