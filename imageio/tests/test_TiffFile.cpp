/*
 * Writes TIFF files in memory through the libtiff-based fixture or the encoder, decodes them and
 * compares pixels and metadata with values worked out beforehand. makeKind derives both the stored
 * samples and the expected B, G, R and alpha from one pattern, specOf and sampleBytes turn these
 * into a file, and expectDecodes does the comparison. Other tests use small hand-written arrays
 * for orientation, seeded random images for round trips, and patched or shortened files for
 * errors.
 */
#include "TiffFixture.h"

#include "imageio/ImageFile.h"
#include "imageio/TiffFile.h"
#include "platform/Random.h"

#include <gtest/gtest.h>

#include <string>

namespace tessel {
namespace {

using test::patchTag;
using test::TiffSpec;
using test::wideSamples;
using test::writeTiff;

constexpr uint32_t kW = 37; // odd sizes: tiles and strips end part-way
constexpr uint32_t kH = 23;

// The three channels use different slopes, so swapped channels, rows or columns change the result.
// Values wrap at 256: at x = 36, y = 22 red is 318, stored as 62.
uint8_t red(uint32_t x, uint32_t y) {
    return uint8_t(x * 7 + y * 3);
}
uint8_t green(uint32_t x, uint32_t y) {
    return uint8_t(x * 2 + y * 11 + 5);
}
uint8_t blue(uint32_t x, uint32_t y) {
    return uint8_t(255 - x * 5 - y);
}

// Every sample kind the readers know, built from the same pattern, with the
// B,G,R (and alpha) each must decode to.
struct SampleKind {
    std::string name;
    uint16_t bits;
    uint16_t samples;
    uint16_t photometric;
    std::vector<uint16_t> extra;
    std::vector<uint16_t> values; // chunky, one per sample (bits ≤ 8 stored as bytes)
    std::vector<uint8_t> expectedBgr;
    // One byte a pixel; empty means the decoded image must have no alpha at all, which
    // expectDecodes checks.
    std::vector<uint8_t> expectedAlpha;
    std::function<void(TIFF*)> tags;
};

// Walks the pixels row by row and appends to values and the expected arrays in step, so they stay
// in the same order. The format fields are set again for each pixel with the same result. A name
// that matches no branch leaves the arrays empty.
SampleKind makeKind(const std::string& name) {
    SampleKind k{name, 8, 3, PHOTOMETRIC_RGB, {}, {}, {}, {}, {}};
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            const uint8_t r = red(x, y), g = green(x, y), b = blue(x, y);
            auto pushBgr = [&](uint8_t bb, uint8_t gg, uint8_t rr) {
                k.expectedBgr.insert(k.expectedBgr.end(), {bb, gg, rr});
            };
            if (name == "rgb8" || name == "rgb16") {
                k.bits = name == "rgb8" ? 8 : 16;
                // Multiplying by 257 repeats the byte in both halves of the 16-bit value, 0x12
                // becoming 0x1212, so 255 maps to 65535 and reducing to 8 bits can give back the
                // exact original.
                const uint16_t scale = name == "rgb8" ? 1 : 257;
                k.values.insert(k.values.end(),
                                {uint16_t(r * scale), uint16_t(g * scale), uint16_t(b * scale)});
                pushBgr(b, g, r);
            } else if (name == "grey8" || name == "grey16" || name == "white8") {
                k.samples = 1;
                k.bits = name == "grey16" ? 16 : 8;
                // Min-is-white stores the inverse: grey 200 is written as 55 and must be read back
                // as 200.
                k.photometric = name == "white8" ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
                k.values.push_back(name == "grey16"   ? uint16_t(g * 257)
                                   : name == "white8" ? uint16_t(255 - g)
                                                      : g);
                pushBgr(g, g, g);
            } else if (name == "rgba") { // straight alpha
                k.samples = 4;
                k.extra = {EXTRASAMPLE_UNASSALPHA};
                k.values.insert(k.values.end(), {r, g, b, uint8_t(x * 6)});
                pushBgr(b, g, r);
                k.expectedAlpha.push_back(uint8_t(x * 6));
            } else if (name == "rgba-premultiplied") {
                // Colours multiple of 5 with alpha 255, 51 or 0 divide back exactly.
                k.samples = 4;
                k.extra = {EXTRASAMPLE_ASSOCALPHA};
                // With a = 51 a colour of 100 is stored as 100 * 51 / 255 = 20, and 20 * 255 / 51
                // is 100 again. Rounding the colours down to multiples of 5 keeps that division
                // exact.
                const uint8_t a = (x % 3 == 0) ? 255 : (x % 3 == 1) ? 51 : 0;
                const uint8_t rr = uint8_t(r / 5 * 5), gg = uint8_t(g / 5 * 5), bb = uint8_t(b / 5 * 5);
                k.values.insert(k.values.end(),
                                {uint16_t(rr * a / 255), uint16_t(gg * a / 255), uint16_t(bb * a / 255), a});
                if (a == 0)
                    pushBgr(0, 0, 0);
                else
                    pushBgr(bb, gg, rr);
                k.expectedAlpha.push_back(a);
            } else if (name == "grey-alpha") {
                k.samples = 2;
                k.photometric = PHOTOMETRIC_MINISBLACK;
                k.extra = {EXTRASAMPLE_UNASSALPHA};
                k.values.insert(k.values.end(), {g, uint8_t(y * 10)});
                pushBgr(g, g, g);
                k.expectedAlpha.push_back(uint8_t(y * 10));
            } else if (name == "cmyk8" || name == "cmyk16") {
                // K = 0 except on the last row (all black): the naive conversion is exact.
                k.samples = 4;
                k.bits = name == "cmyk8" ? 8 : 16;
                k.photometric = PHOTOMETRIC_SEPARATED;
                const uint16_t scale = name == "cmyk8" ? 1 : 257;
                // Inks are the complement of the colour, so with K = 0 a red of 200 is stored as C
                // = 55 and comes back as 200. The last row has full K over whatever C, M and Y
                // hold, and must be black.
                const bool black = y == kH - 1;
                k.values.insert(k.values.end(),
                                {uint16_t((255 - r) * scale), uint16_t((255 - g) * scale),
                                 uint16_t((255 - b) * scale), uint16_t(black ? 255 * scale : 0)});
                if (black)
                    pushBgr(0, 0, 0);
                else
                    pushBgr(b, g, r);
            } else if (name == "palette8") {
                k.samples = 1;
                k.photometric = PHOTOMETRIC_PALETTE;
                // The index wraps at 256. The 851 pixels run through that range more than three
                // times, so each palette entry is used.
                const uint8_t index = uint8_t(x + y * kW);
                k.values.push_back(index);
                pushBgr(uint8_t(index * 3), uint8_t(255 - index), index);
                k.tags = [](TIFF* tif) {
                    static std::vector<uint16_t> r(256), g(256), b(256);
                    for (int i = 0; i < 256; ++i) {
                        r[i] = uint16_t(i * 257);
                        g[i] = uint16_t((255 - i) * 257);
                        // The inner cast wraps to 8 bits before widening, to match the expected
                        // blue: index 100 gives 300, which becomes 44 and is stored as 44 * 257.
                        b[i] = uint16_t(uint8_t(i * 3) * 257);
                    }
                    TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
                };
            }
        }
    return k;
}

std::vector<uint8_t> sampleBytes(const SampleKind& k) {
    if (k.bits == 16) return wideSamples(k.values);
    return std::vector<uint8_t>(k.values.begin(), k.values.end());
}

// Describes the samples only; planar layout, strip or tile size and compression keep the fixture's
// defaults until a test sets them.
TiffSpec specOf(const SampleKind& k) {
    TiffSpec s;
    s.width = kW;
    s.height = kH;
    s.bitsPerSample = k.bits;
    s.samplesPerPixel = k.samples;
    s.photometric = k.photometric;
    s.extraSamples = k.extra;
    s.moreTags = k.tags;
    return s;
}

// A failed ASSERT here returns from this helper alone, so the calling test goes on to its next
// combination.
void expectDecodes(const std::vector<uint8_t>& file, const SampleKind& k) {
    const ImageBuffer image = decodeTiff(file.data(), file.size());
    ASSERT_EQ(image.width(), int(kW));
    ASSERT_EQ(image.height(), int(kH));
    // Comparing the buffer in one piece needs rows without padding: 37 * 23 * 3 = 2553 bytes.
    EXPECT_EQ(std::vector<uint8_t>(image.data(), image.data() + image.byteCount()), k.expectedBgr);
    ASSERT_EQ(image.hasAlpha(), !k.expectedAlpha.empty());
    if (image.hasAlpha()) {
        EXPECT_EQ(std::vector<uint8_t>(image.alphaRow(0), image.alphaRow(0) + kW * kH), k.expectedAlpha);
    }
}

TEST(TiffRead, EverySampleKindInEveryStorageLayout) {
    struct Storage {
        const char* name;
        uint16_t planar;
        // A zero here or in tile means that setting is not used, so the first entry of the table
        // stores the image as one strip.
        uint32_t rowsPerStrip;
        uint32_t tile;
    };
    // The 37 × 23 size leaves partial pieces: strips of 4 or 5 rows both end with one of 3, and
    // 16-pixel tiles form a 3 × 2 grid whose right and bottom tiles are partly padding. Separate
    // planes keep each channel in its own strips or tiles, which the reader has to interleave.
    const Storage storages[] = {{"one strip", PLANARCONFIG_CONTIG, 0, 0},
                                {"strips of 4", PLANARCONFIG_CONTIG, 4, 0},
                                {"tiles", PLANARCONFIG_CONTIG, 0, 16},
                                {"planar strips", PLANARCONFIG_SEPARATE, 5, 0},
                                {"planar tiles", PLANARCONFIG_SEPARATE, 0, 16}};
    for (const char* name : {"rgb8", "rgb16", "grey8", "grey16", "white8", "rgba", "rgba-premultiplied",
                             "grey-alpha", "cmyk8", "cmyk16", "palette8"}) {
        const SampleKind kind = makeKind(name);
        for (const Storage& storage : storages) {
            SCOPED_TRACE(std::string(name) + ", " + storage.name);
            TiffSpec spec = specOf(kind);
            spec.planar = storage.planar;
            spec.rowsPerStrip = storage.rowsPerStrip;
            spec.tileSize = storage.tile;
            expectDecodes(writeTiff(spec, sampleBytes(kind)), kind);
        }
    }
}

TEST(TiffRead, EveryLosslessCompression) {
    for (uint16_t compression :
         {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS}) {
        for (const char* name : {"rgb8", "grey16", "rgba"}) {
            SCOPED_TRACE(std::string(name) + ", compression " + std::to_string(compression));
            const SampleKind kind = makeKind(name);
            TiffSpec spec = specOf(kind);
            spec.compression = compression;
            // Rows split into 8, 8 and 7, so each codec has to start afresh at a strip and finish
            // a short one.
            spec.rowsPerStrip = 8;
            expectDecodes(writeTiff(spec, sampleBytes(kind)), kind);
        }
    }
}

TEST(TiffRead, JpegCompressedYCbCrComesOutClose) {
    const SampleKind kind = makeKind("rgb8");
    TiffSpec spec = specOf(kind);
    spec.compression = COMPRESSION_JPEG;
    spec.photometric = PHOTOMETRIC_YCBCR;
    // With libtiff's default 2 × 2 chroma subsampling a row of JPEG blocks covers 16 lines, and
    // rows per strip must be a multiple of that. The last strip holds the remaining 7.
    spec.rowsPerStrip = 16;
    spec.moreTags = [](TIFF* tif) {
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 95);
        // Makes libtiff accept RGB samples and convert them to YCbCr itself; without it the bytes
        // would be taken as YCbCr data.
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    };
    const std::vector<uint8_t> file = writeTiff(spec, sampleBytes(kind));
    const ImageBuffer image = decodeTiff(file.data(), file.size());
    ASSERT_EQ(image.width(), int(kW));
    ASSERT_EQ(image.height(), int(kH));
    double error = 0;
    for (size_t i = 0; i < image.byteCount(); ++i)
        error += std::abs(int(image.data()[i]) - kind.expectedBgr[i]);
    // The mean absolute difference per channel byte must stay below 8 levels; JPEG loss rules out
    // an exact comparison.
    EXPECT_LT(error / double(image.byteCount()), 8.0);
}

TEST(TiffRead, BilevelGoesThroughLibtiffsReader) {
    // 1-bit min-is-black, 8 pixels a byte: 0b10110000 on every row of a 4 × 2 image.
    TiffSpec spec;
    spec.width = 4;
    spec.height = 2;
    spec.bitsPerSample = 1;
    spec.samplesPerPixel = 1;
    spec.photometric = PHOTOMETRIC_MINISBLACK;
    // Rows start on a byte boundary, so each row is one byte: 0xB0 is 1011 0000, of which the
    // first four bits are pixels and the rest padding.
    const std::vector<uint8_t> file = writeTiff(spec, {0xB0, 0xB0});
    const ImageBuffer image = decodeTiff(file.data(), file.size());
    const uint8_t expected[] = {255, 0, 255, 255};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image.row(y)[3 * x + 1], expected[x]) << x << "," << y;
}

TEST(TiffCmyk, NativePixelsAreTheFilesInks) {
    for (const char* name : {"cmyk8", "cmyk16"}) {
        SCOPED_TRACE(name);
        const SampleKind kind = makeKind(name);
        const std::vector<uint8_t> file = writeTiff(specOf(kind), sampleBytes(kind));
        const ImageInfo info = probeTiff(file.data(), file.size());
        EXPECT_TRUE(info.cmyk);
        // Unlike decodeTiff this returns the four inks interleaved without converting to RGB, so
        // they can be compared with the stored values, 16-bit ones after dividing by 257.
        const CmykImage cmyk = decodeTiffCmyk(file.data(), file.size());
        ASSERT_EQ(cmyk.width, int(kW));
        ASSERT_EQ(cmyk.height, int(kH));
        const int scale = kind.bits == 16 ? 257 : 1;
        for (size_t i = 0; i < cmyk.pixels.size(); ++i)
            ASSERT_EQ(cmyk.pixels[i], kind.values[i] / scale) << i;
    }
}

TEST(TiffCmyk, OtherColourModelsAreRefused) {
    const SampleKind kind = makeKind("rgb8");
    const std::vector<uint8_t> file = writeTiff(specOf(kind), sampleBytes(kind));
    EXPECT_FALSE(probeTiff(file.data(), file.size()).cmyk);
    EXPECT_THROW(decodeTiffCmyk(file.data(), file.size()), ImageFileError);
}

// A 3 × 2 grey image a b c / d e f stored with each orientation, and what upright is.
TEST(TiffRead, OrientationTagTurnsThePixelsUpright) {
    const std::vector<uint8_t> stored = {10, 20, 30, 40, 50, 60}; // a..f
    struct Case {
        uint16_t orientation;
        int width;
        std::vector<uint8_t> upright;
    };
    // Orientation 6 as an example: a b c / d e f turned clockwise reads d a / e b / f c, which is
    // 40 10 / 50 20 / 60 30. Values 5 to 8 swap the sides, hence width 2.
    const Case cases[] = {{1, 3, {10, 20, 30, 40, 50, 60}}, {2, 3, {30, 20, 10, 60, 50, 40}},
                          {3, 3, {60, 50, 40, 30, 20, 10}}, {4, 3, {40, 50, 60, 10, 20, 30}},
                          {5, 2, {10, 40, 20, 50, 30, 60}}, {6, 2, {40, 10, 50, 20, 60, 30}},
                          {7, 2, {60, 30, 50, 20, 40, 10}}, {8, 2, {30, 60, 20, 50, 10, 40}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        for (uint16_t photometric :
             {PHOTOMETRIC_MINISBLACK, PHOTOMETRIC_PALETTE}) { // our reader and libtiff's
            TiffSpec spec;
            spec.width = 3;
            spec.height = 2;
            spec.samplesPerPixel = 1;
            spec.photometric = photometric;
            spec.moreTags = [&](TIFF* tif) {
                TIFFSetField(tif, TIFFTAG_ORIENTATION, c.orientation);
                // Only the palette file needs a map; its ramp sends index i to grey i, so both
                // photometrics share the same expected pixels.
                if (photometric != PHOTOMETRIC_PALETTE) return;
                static std::vector<uint16_t> ramp(256);
                for (int i = 0; i < 256; ++i)
                    ramp[i] = uint16_t(i * 257);
                TIFFSetField(tif, TIFFTAG_COLORMAP, ramp.data(), ramp.data(), ramp.data());
            };
            const std::vector<uint8_t> file = writeTiff(spec, stored);
            const ImageBuffer image = decodeTiff(file.data(), file.size());
            ASSERT_EQ(image.width(), c.width);
            ASSERT_EQ(image.height(), 6 / c.width);
            // The tag's value is kept in the metadata although the pixels have already been
            // turned, so it must not be applied to them a second time.
            EXPECT_EQ(image.metadata().orientation, c.orientation);
            const ImageInfo info = probeTiff(file.data(), file.size());
            EXPECT_EQ(info.width, c.width);
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(image.data()[3 * i], c.upright[i]) << i;
        }
    }
}

TEST(TiffRead, NativeCmykIsTurnedUprightToo) {
    TiffSpec spec;
    spec.width = 3;
    spec.height = 2;
    spec.samplesPerPixel = 4;
    spec.photometric = PHOTOMETRIC_SEPARATED;
    spec.moreTags = [](TIFF* tif) { TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(6)); };
    std::vector<uint8_t> samples;
    // Only C varies, so looking at one byte in four below shows where each pixel went; the turn
    // has to move whole groups of four bytes.
    for (uint8_t v : {10, 20, 30, 40, 50, 60})
        samples.insert(samples.end(), {v, 0, 0, 0});
    const std::vector<uint8_t> file = writeTiff(spec, samples);
    const CmykImage cmyk = decodeTiffCmyk(file.data(), file.size());
    ASSERT_EQ(cmyk.width, 2);
    ASSERT_EQ(cmyk.height, 3);
    const uint8_t upright[] = {40, 10, 50, 20, 60, 30};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cmyk.pixels[4 * i], upright[i]);
    EXPECT_EQ(cmyk.metadata.orientation, 6);
}

TEST(TiffRead, ResolutionUnitsBecomeDotsPerInch) {
    struct Case {
        uint16_t unit;
        float x, y;
        double dpiX, dpiY;
    };
    // Dots per centimetre are multiplied by 2.54: 100 becomes 254 and 40 becomes 101.6. Without a
    // unit the numbers give only an aspect ratio, so the expected resolution is 0.
    const Case cases[] = {{RESUNIT_INCH, 300, 150, 300, 150},
                          {RESUNIT_CENTIMETER, 100, 40, 254, 101.6},
                          {RESUNIT_NONE, 300, 300, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        TiffSpec spec;
        spec.width = 2;
        spec.height = 2;
        spec.moreTags = [&](TIFF* tif) {
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, c.unit);
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, c.x);
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, c.y);
        };
        const std::vector<uint8_t> file = writeTiff(spec, std::vector<uint8_t>(12, 0));
        const ImageBuffer image = decodeTiff(file.data(), file.size());
        EXPECT_NEAR(image.metadata().dpiX, c.dpiX, 1e-3);
        EXPECT_NEAR(image.metadata().dpiY, c.dpiY, 1e-3);
    }
}

// Bytes shaped as an ICC profile: a header declaring `size` and the "acsp" signature.
std::vector<uint8_t> fakeProfile(uint32_t size) {
    // size must be at least 40, as the signature takes bytes 36 to 39.
    std::vector<uint8_t> icc(size);
    for (uint32_t i = 0; i < size; ++i)
        icc[i] = uint8_t(i * 31 + 7);
    // ICC numbers are big-endian: 3000 is 0x0BB8, stored as 0, 0, 0x0B, 0xB8.
    icc[0] = uint8_t(size >> 24), icc[1] = uint8_t(size >> 16), icc[2] = uint8_t(size >> 8),
    icc[3] = uint8_t(size);
    std::copy_n("acsp", 4, icc.begin() + 36);
    return icc;
}

ImageBuffer randomImage(int width, int height, bool alpha) {
    // Reseeding makes the same size give the same image on each call. Alpha is drawn after the
    // colours, so asking for it leaves the colour bytes unchanged.
    randomGenerator().seed(42);
    ImageBuffer image(width, height);
    for (size_t i = 0; i < image.byteCount(); ++i)
        image.data()[i] = uint8_t(randomGenerator().nextInt(256));
    if (alpha) {
        image.allocateAlpha();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.alphaRow(y)[x] = uint8_t(randomGenerator().nextInt(256));
    }
    return image;
}

TEST(TiffWrite, RoundTripIsExactWithAlphaProfileAndResolution) {
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha);
        ImageBuffer image = randomImage(301, 257, alpha); // several strips, the last one short
        image.metadata().icc = fakeProfile(3000);
        image.metadata().dpiX = 300;
        image.metadata().dpiY = 72;
        const std::vector<uint8_t> file = encodeTiff(image, {});
        const ImageBuffer back = decodeTiff(file.data(), file.size());
        EXPECT_TRUE(back.samePixels(image));
        EXPECT_EQ(back.metadata().icc, image.metadata().icc);
        EXPECT_DOUBLE_EQ(back.metadata().dpiX, 300);
        EXPECT_DOUBLE_EQ(back.metadata().dpiY, 72);
        EXPECT_EQ(back.metadata().orientation, 1);
    }
}

TEST(TiffWrite, ProfileOnlyWhenAskedAndResolutionOnlyWhenKnown) {
    ImageBuffer image = randomImage(5, 4, false);
    image.metadata().icc = fakeProfile(200);
    ImageWriteOptions options;
    // With default options the profile is kept, as the round trip above expects, so its absence
    // here comes from this flag.
    options.embedIcc = false;
    const std::vector<uint8_t> file = encodeTiff(image, options);
    const ImageBuffer back = decodeTiff(file.data(), file.size());
    EXPECT_TRUE(back.metadata().icc.empty());
    EXPECT_EQ(back.metadata().dpiX, 0);
    EXPECT_THROW(encodeTiff(ImageBuffer(), {}), ImageFileError);
}

TEST(TiffRead, ImplausibleProfilesAreDropped) {
    std::vector<uint8_t> noSignature = fakeProfile(300);
    noSignature[36] = 'x';
    std::vector<uint8_t> longerThanTag = fakeProfile(300);
    longerThanTag[2] = 0x10; // declares 4396 bytes
    // Each has its own flaw: a wrong signature, a declared size beyond the tag's 300 bytes, and 60
    // bytes where an ICC header alone takes 128. The decode must still succeed, only without a
    // profile.
    for (const std::vector<uint8_t>& icc : {noSignature, longerThanTag, std::vector<uint8_t>(60, 1)}) {
        TiffSpec spec;
        spec.width = 2;
        spec.height = 2;
        spec.moreTags = [&](TIFF* tif) {
            TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());
        };
        const std::vector<uint8_t> file = writeTiff(spec, std::vector<uint8_t>(12, 0));
        EXPECT_TRUE(decodeTiff(file.data(), file.size()).metadata().icc.empty());
    }
}

TEST(TiffRead, ProfileOutsideTheFileIsIgnored) {
    ImageBuffer image = randomImage(4, 4, false);
    image.metadata().icc = fakeProfile(400);
    std::vector<uint8_t> file = encodeTiff(image, {});
    // The profile is too long to sit inside its directory entry, so the entry's value is an
    // offset; moving it close to 4 GiB points far past the end. Losing the profile must not cost
    // the pixels.
    ASSERT_TRUE(patchTag(file, TIFFTAG_ICCPROFILE, 0xFFFFFF00u));
    const ImageBuffer back = decodeTiff(file.data(), file.size());
    EXPECT_TRUE(back.samePixels(image));
    EXPECT_TRUE(back.metadata().icc.empty());
}

TEST(TiffRead, DamagedFilesThrowImageFileError) {
    const ImageBuffer image = randomImage(64, 64, false);
    const std::vector<uint8_t> good = encodeTiff(image, {});
    // Patches a fresh copy, so the cases do not affect each other, and fails the test if the tag
    // is missing from the file.
    auto patched = [&](uint16_t tag, uint32_t value) {
        std::vector<uint8_t> file = good;
        EXPECT_TRUE(patchTag(file, tag, value));
        return file;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"header only", {'I', 'I', 42, 0}},
        {"directory beyond the end", {'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0}},
        {"not a TIFF", std::vector<uint8_t>(100, 0x55)},
        {"cut in the pixels", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
        {"cut before the directory ends", std::vector<uint8_t>(good.begin(), good.end() - 20)},
        {"zero width", patched(TIFFTAG_IMAGEWIDTH, 0)},
        {"too wide", patched(TIFFTAG_IMAGEWIDTH, 70000)},
        {"too many pixels",
         [&] {
             // 60000 a side stays below the 70000 of the case before, so this one is about the
             // product, 3.6 billion pixels.
             std::vector<uint8_t> f = patched(TIFFTAG_IMAGEWIDTH, 60000);
             patchTag(f, TIFFTAG_IMAGELENGTH, 60000);
             return f;
         }()},
        {"strip beyond the end", patched(TIFFTAG_STRIPOFFSETS, 0x7FFFFFF0u)},
        {"eleven bits per sample", patched(TIFFTAG_BITSPERSAMPLE, 11)},
        {"unknown compression", patched(TIFFTAG_COMPRESSION, 12345)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An exception of another type fails too, so whatever goes wrong while decoding has to
        // surface as ImageFileError.
        EXPECT_THROW(decodeTiff(c.bytes.data(), c.bytes.size()), ImageFileError);
    }
}

TEST(TiffFrontEnd, FilesReachTheTiffCodec) {
    const ImageBuffer image = randomImage(6, 5, true);
    // Encoding names the format, but the calls below get only bytes and have to find the TIFF
    // codec from the content.
    const std::vector<uint8_t> file = encodeImage(image, ImageFormat::Tiff, {});
    EXPECT_EQ(detectFormat(file.data(), file.size()), ImageFormat::Tiff);
    EXPECT_EQ(probeImage(file.data(), file.size()).width, 6);
    EXPECT_TRUE(decodeImage(file.data(), file.size()).samePixels(image));

    // A second file takes the CMYK route, where the front end must pass on both the probe's flag
    // and the native inks.
    const SampleKind kind = makeKind("cmyk8");
    const std::vector<uint8_t> cmykFile = writeTiff(specOf(kind), sampleBytes(kind));
    EXPECT_TRUE(probeImage(cmykFile.data(), cmykFile.size()).cmyk);
    EXPECT_EQ(decodeCmyk(cmykFile.data(), cmykFile.size()).width, int(kW));
}

} // namespace
} // namespace tessel
