/*
 * Builds small DNG files in memory and checks how the raw reader and the format-detecting front
 * end treat them. Each test gets its bytes from a helper that fills a 16-bit mosaic and hands it,
 * with the camera tags, to the TIFF fixture. The probe and the decoder then run on those bytes,
 * and sizes, relative channel strength or the exception type are compared. A plain TIFF with a
 * maker tag and a few unusable inputs mark where raw detection must stop.
 */
#include "TiffFixture.h"

#include "imageio/ImageFile.h"
#include "imageio/RawFile.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

constexpr uint32_t kW = 64;
constexpr uint32_t kH = 48;

// One 16-bit sample a pixel, kW × kH.
test::TiffSpec singleSample16(uint16_t photometric) {
    test::TiffSpec spec;
    spec.width = kW;
    spec.height = kH;
    spec.bitsPerSample = 16;
    spec.samplesPerPixel = 1;
    spec.photometric = photometric;
    return spec;
}

// A minimal DNG: one 16-bit RGGB mosaic of a uniform colour (12-bit values),
// camera space equal to linear sRGB, neutral white balance.
std::vector<uint8_t> uniformDng(uint16_t r, uint16_t g, uint16_t b) {
    std::vector<uint16_t> mosaic(kW * kH);
    // Even rows alternate r and g, odd rows g and b. This must agree with the CFA pattern tag
    // below, or the colours come out swapped.
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            mosaic[y * kW + x] = (y % 2 == 0) ? (x % 2 == 0 ? r : g) : (x % 2 == 0 ? g : b);
    test::TiffSpec spec = singleSample16(PHOTOMETRIC_CFA);
    spec.moreTags = [](TIFF* tif) {
        static const uint8_t version[] = {1, 4, 0, 0};
        static const uint8_t backward[] = {1, 1, 0, 0};
        static const uint16_t repeat[] = {2, 2};
        static const uint8_t pattern[] = {0, 1, 1, 2}; // R G / G B
        // A DNG colour matrix runs from XYZ to camera space, so the XYZ to linear sRGB matrix
        // makes the camera's channels those of sRGB.
        static const float xyzToCamera[] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f,
                                            0.0415f, 0.0557f,  -0.2040f, 1.0570f};
        static const float neutral[] = {1, 1, 1};
        static const uint32_t white[] = {4095};
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(0));
        TIFFSetField(tif, TIFFTAG_MAKE, "Tessel");
        TIFFSetField(tif, TIFFTAG_MODEL, "Test Camera");
        TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
        TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, backward);
        TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Tessel Test Camera");
        TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
        // Tags of variable length take a count before the pointer; those of fixed length, such as
        // the version and the repeat size, take the pointer alone.
        TIFFSetField(tif, TIFFTAG_CFAPATTERN, uint16_t(4), pattern);
        TIFFSetField(tif, TIFFTAG_WHITELEVEL, uint16_t(1), white);
        TIFFSetField(tif, TIFFTAG_COLORMATRIX1, uint16_t(9), xyzToCamera);
        TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, uint16_t(21)); // D65
        TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, uint16_t(3), neutral);
    };
    return test::writeTiff(spec, test::wideSamples(mosaic));
}

TEST(RawRead, DngMosaicDevelopsToItsColour) {
    const std::vector<uint8_t> red = uniformDng(3500, 400, 400);
    ASSERT_TRUE(probeRaw(red.data(), red.size()));
    const ImageInfo info = probeRawImage(red.data(), red.size());
    EXPECT_EQ(info.format, ImageFormat::Raw);
    EXPECT_EQ(info.width, int(kW));
    EXPECT_EQ(info.height, int(kH));

    const ImageBuffer image = decodeRaw(red.data(), red.size());
    ASSERT_EQ(image.width(), int(kW));
    ASSERT_EQ(image.height(), int(kH));
    // Pixels are three bytes in B, G, R order, so centre[2] is red. The middle keeps clear of the
    // borders, where demosaicing has fewer neighbours.
    const uint8_t* centre = image.row(kH / 2) + 3 * (kW / 2);
    EXPECT_GT(int(centre[2]), int(centre[1]) + 80) << "red over green";
    EXPECT_GT(int(centre[2]), int(centre[0]) + 80) << "red over blue";

    const std::vector<uint8_t> grey = uniformDng(2000, 2000, 2000);
    const ImageBuffer neutral = decodeRaw(grey.data(), grey.size());
    const uint8_t* p = neutral.row(kH / 2) + 3 * (kW / 2);
    // Equal mosaic values under a neutral white balance must give nearly equal channels; 6 levels
    // of difference are tolerated.
    EXPECT_NEAR(p[0], p[1], 6);
    EXPECT_NEAR(p[2], p[1], 6);
}

TEST(RawFrontEnd, TiffStructuredRawIsDevelopedNotReadAsTiff) {
    const std::vector<uint8_t> dng = uniformDng(1000, 1000, 1000);
    EXPECT_EQ(detectFormat(dng.data(), dng.size()), ImageFormat::Raw);
    EXPECT_EQ(decodeImage(dng.data(), dng.size()).width(), int(kW));

    // A 16-bit grey TIFF from a camera maker's software is a picture, though LibRaw would take it.
    test::TiffSpec spec = singleSample16(PHOTOMETRIC_MINISBLACK);
    // The maker name alone must not tip a file towards raw: there is no DNG version and no CFA
    // data here.
    spec.moreTags = [](TIFF* tif) { TIFFSetField(tif, TIFFTAG_MAKE, "Canon"); };
    const std::vector<uint8_t> grey = test::writeTiff(spec, std::vector<uint8_t>(kW * kH * 2, 0x80));
    EXPECT_EQ(detectFormat(grey.data(), grey.size()), ImageFormat::Tiff);
}

TEST(RawRead, OtherBytesAreNotRaw) {
    const std::vector<uint8_t> dng = uniformDng(1000, 1000, 1000);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The last case keeps 16 bytes of the DNG, so the TIFF signature is there but no complete
    // directory.
    const Case cases[] = {
        {"empty", {}},
        {"text", std::vector<uint8_t>(300, 'a')},
        {"DNG header only", std::vector<uint8_t>(dng.begin(), dng.begin() + 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(probeRaw(c.bytes.data(), c.bytes.size()));
        EXPECT_THROW(decodeRaw(c.bytes.data(), c.bytes.size()), ImageFileError);
    }
}

} // namespace
} // namespace tessel
