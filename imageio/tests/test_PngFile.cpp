/*
 * Tests decodePng, encodePng and probePng from two sides. Pictures from patternImage go out
 * through encodePng and must come back identical, while writePng drives libpng directly to build
 * files in layouts chosen sample by sample, so the reader is judged on input the encoder had no
 * part in. Colour is compared in B,G,R order, with alpha read from rows of its own. The remaining
 * tests follow the ICC profile through the image metadata and check the messages that cut or
 * altered files give.
 */
#include "CodecTestImages.h"
#include "TestProfiles.h"

#include "imageio/PngFile.h"
#include "platform/FileIO.h"

#include <cstring>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <png.h>

using namespace tessel;
using namespace tessel::codectest;

namespace {

// A PNG as another program would write it: the given layout, raw sample rows
// (big-endian for 16 bits), an optional palette and transparency chunk.
struct PngLayout {
    int colorType;
    int bitDepth;
    bool interlaced = false;
    std::vector<png_color> palette = {};
    std::vector<uint8_t> paletteAlpha = {};
};

// libpng calls this with each block of output; the io pointer is the vector that writePng handed
// to png_set_write_fn, which has to stay alive until png_write_end returns.
void appendBytes(png_structp png, png_bytep data, size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// The height is the number of rows, but the width is not compared with them: each row must hold
// the bytes that width pixels fill in the given layout, because libpng reads that many from the
// pointer.
std::vector<uint8_t> writePng(const PngLayout& layout, int width,
                              const std::vector<std::vector<uint8_t>>& rows) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(rows.size()), layout.bitDepth, layout.colorType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency have to be set before png_write_info, which writes the chunks that
    // go ahead of the pixels.
    if (!layout.palette.empty()) png_set_PLTE(png, info, layout.palette.data(), int(layout.palette.size()));
    if (!layout.paletteAlpha.empty())
        png_set_tRNS(png, info, layout.paletteAlpha.data(), int(layout.paletteAlpha.size()), nullptr);
    png_write_info(png, info);
    // Gives 7 for Adam7 and 1 otherwise. Each pass needs all the rows again at full width, as
    // libpng picks out the pixels of that pass itself.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (const auto& row : rows)
            png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

ImageBuffer decode(const std::vector<uint8_t>& png) {
    return decodePng(png.data(), png.size());
}

// B,G,R of pixel x of row y, and its alpha (255 when the image has none).
std::array<int, 4> pixel(const ImageBuffer& image, int x, int y) {
    const uint8_t* p = image.row(y) + x * 3;
    return {p[0], p[1], p[2], image.hasAlpha() ? image.alphaRow(y)[x] : 255};
}

std::vector<uint8_t> srgbProfile() {
    return saveAndCloseProfile(cmsCreate_sRGBProfile());
}

} // namespace

TEST(PngFile, RoundTripIsExactWithAndWithoutAlpha) {
    for (const bool alpha : {false, true})
        for (const auto& [w, h] : {std::pair{1, 1}, std::pair{37, 19}}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " alpha " << alpha);
            const ImageBuffer image = patternImage(w, h, alpha);
            const std::vector<uint8_t> png = encodePng(image, {});
            EXPECT_TRUE(decode(png).samePixels(image));
            const ImageInfo info = probePng(png.data(), png.size());
            EXPECT_EQ(info.width, w);
            EXPECT_EQ(info.height, h);
        }
}

TEST(PngFile, EveryLayoutIsReadAsEightBitBgrWithAlphaWhenTransparent) {
    struct Case {
        const char* name;
        PngLayout layout;
        std::vector<std::vector<uint8_t>> rows; // two pixels per row, two rows
        std::array<int, 4> first;               // B,G,R,A of pixel (0, 0)
        std::array<int, 4> last;                // of pixel (1, 1)
        bool alpha;
    };
    // The 1-bit rows set the leftmost bit for pixel 0 (0x80) and the next for pixel 1 (0x40), so
    // both checked pixels are white. In 16 bits, 0x1234 is 4660, and 4660 / 257 rounds to 18. The
    // 4-bit palette rows 0x01 and 0x10 give index 0 to both checked pixels: red 200, green 100,
    // blue 50 come out as 50, 100, 200, with alpha 128 from the single transparency entry.
    const std::vector<Case> cases = {
        {"grey 8",
         {PNG_COLOR_TYPE_GRAY, 8},
         {{10, 20}, {30, 40}},
         {10, 10, 10, 255},
         {40, 40, 40, 255},
         false},
        {"grey 1",
         {PNG_COLOR_TYPE_GRAY, 1},
         {{0x80}, {0x40}},
         {255, 255, 255, 255},
         {255, 255, 255, 255},
         false},
        {"grey 16",
         {PNG_COLOR_TYPE_GRAY, 16},
         {{0x12, 0x34, 0, 0}, {0, 0, 0xFF, 0xFF}},
         {18, 18, 18, 255},
         {255, 255, 255, 255},
         false},
        {"grey alpha",
         {PNG_COLOR_TYPE_GRAY_ALPHA, 8},
         {{9, 100, 0, 0}, {0, 0, 7, 200}},
         {9, 9, 9, 100},
         {7, 7, 7, 200},
         true},
        {"rgb 16",
         {PNG_COLOR_TYPE_RGB, 16},
         {{0x10, 0, 0x20, 0, 0x30, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0xAB, 0xCD, 0, 0x80, 0xFF, 0xFF}},
         {0x30, 0x20, 0x10, 255},
         {255, 0, 171, 255}, // 0xABCD / 257 rounded
         false},
        {"rgba",
         {PNG_COLOR_TYPE_RGB_ALPHA, 8},
         {{1, 2, 3, 4, 0, 0, 0, 0}, {0, 0, 0, 0, 5, 6, 7, 8}},
         {3, 2, 1, 4},
         {7, 6, 5, 8},
         true},
        {"palette with transparency",
         {PNG_COLOR_TYPE_PALETTE, 4, false, {{200, 100, 50}, {1, 2, 3}}, {128}},
         {{0x01}, {0x10}},
         {50, 100, 200, 128},
         {50, 100, 200, 128},
         true},
        {"interlaced rgb",
         {PNG_COLOR_TYPE_RGB, 8, true},
         {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}},
         {3, 2, 1, 255},
         {12, 11, 10, 255},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageBuffer image = decode(writePng(c.layout, 2, c.rows));
        ASSERT_EQ(image.width(), 2);
        ASSERT_EQ(image.height(), 2);
        EXPECT_EQ(image.hasAlpha(), c.alpha);
        EXPECT_EQ(pixel(image, 0, 0), c.first);
        EXPECT_EQ(pixel(image, 1, 1), c.last);
    }
}

TEST(PngFile, IccProfileIsWrittenOnlyWhenAskedAndReadBackExactly) {
    ImageBuffer image = patternImage(8, 8);
    image.metadata().icc = srgbProfile();
    const std::vector<uint8_t> withProfile = encodePng(image, {});
    EXPECT_EQ(decode(withProfile).metadata().icc, image.metadata().icc);
    // Default options embed the profile, as the check above shows, so leaving it out takes an
    // explicit setting.
    EXPECT_TRUE(decode(encodePng(image, {.embedIcc = false})).metadata().icc.empty());
}

// The public-domain portrait of the face finder's tests carries an sRGB profile that libpng
// knows as broken; the photo is written all the same, its pixels unchanged.
TEST(PngFile, APhotoWithAProfileLibpngCallsIncorrectIsStillWritten) {
    const std::vector<uint8_t> original = readFileBytes(TESSEL_FACEFIND_FIXTURES "/astronaut.png");
    const ImageBuffer photo = decode(original);
    // Without a profile in the decoded photo, the write below would not meet the case under test.
    ASSERT_FALSE(photo.metadata().icc.empty());
    std::vector<uint8_t> written;
    ASSERT_NO_THROW(written = encodePng(photo, {}));
    const ImageBuffer back = decode(written);
    ASSERT_EQ(back.width(), photo.width());
    // Only the width × 3 colour bytes of a row are compared, so any padding after them plays no
    // part.
    for (int y = 0; y < photo.height(); ++y)
        ASSERT_EQ(std::memcmp(back.row(y), photo.row(y), size_t(photo.width()) * 3), 0) << "row " << y;
}

TEST(PngFile, DamagedFilesFailWithAClearMessage) {
    const std::vector<uint8_t> good = encodePng(patternImage(64, 64), {});
    const auto message = [](const std::vector<uint8_t>& bytes) { return failureOf(decodePng, bytes); };
    EXPECT_EQ(message({good.begin(), good.begin() + long(good.size()) / 2}), "Truncated PNG file");
    // Eight bytes are exactly the PNG signature, so the file is recognised but has no chunks.
    EXPECT_EQ(message({good.begin(), good.begin() + 8}), "Truncated PNG file");
    EXPECT_EQ(message({'G', 'I', 'F', '8'}), "Not a PNG file");
    std::vector<uint8_t> badCrc = good;
    // Before the checksum stand 8 signature bytes, 4 of length, 4 of type and 13 of data, so it
    // fills bytes 29 to 32.
    badCrc[29] ^= 0xFF; // inside the IHDR checksum
    EXPECT_EQ(message(badCrc).rfind("Invalid PNG file", 0), 0u) << message(badCrc);
}
