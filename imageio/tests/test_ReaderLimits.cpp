// Small files that declare huge images: each is refused at once, with a reason,
// where the data cannot hold what the header declares or the format bounds
// nothing; ordinary large photos still open.
#include "CodecTestImages.h"
#include "LibjpegFiles.h"

#include "imageio/BmpFile.h"
#include "imageio/ByteOrder.h"
#include "imageio/ImageFile.h"
#include "imageio/JpegFile.h"
#include "imageio/PngFile.h"
#include "imageio/RawFile.h"
#include "platform/FileIO.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

using namespace tessel;
using namespace tessel::codectest;

namespace {

// A JPEG of the image as libjpeg writes it, baseline or progressive.
std::vector<uint8_t> libjpegOf(const ImageBuffer& image, bool progressive, int quality = 90) {
    return libjpegFile(image.data(), image.width(), image.height(),
                       {.quality = quality, .progressive = progressive});
}

// Offset of the first marker `id` (0xFF id) after SOI, walking the segments.
size_t findMarker(const std::vector<uint8_t>& jpeg, uint8_t id) {
    size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
        if (jpeg[pos + 1] == id) return pos;
        pos += 2 + (size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3]);
    }
    throw std::runtime_error("marker not found");
}

// The same JPEG with the frame header declaring width × height.
std::vector<uint8_t> declaring(std::vector<uint8_t> jpeg, uint8_t frameMarker, int width, int height) {
    const size_t sof = findMarker(jpeg, frameMarker);
    storeU16(&jpeg[sof + 5], uint16_t(height), true);
    storeU16(&jpeg[sof + 7], uint16_t(width), true);
    return jpeg;
}

// A progressive JPEG whose last scan is repeated until the file has `scans` scans.
std::vector<uint8_t> withScans(const std::vector<uint8_t>& jpeg, int scans) {
    std::vector<size_t> starts;
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) starts.push_back(i);
    const std::vector<uint8_t> last(jpeg.begin() + long(starts.back()), jpeg.end() - 2);
    std::vector<uint8_t> out(jpeg.begin(), jpeg.end() - 2);
    for (int i = int(starts.size()); i < scans; ++i)
        out.insert(out.end(), last.begin(), last.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// A PNG whose header declares width × height over the data of a small image.
std::vector<uint8_t> pngDeclaring(int width, int height) {
    std::vector<uint8_t> png = encodePng(blockImage(2, 2, 8), {});
    storeU32(&png[16], uint32_t(width), true);
    storeU32(&png[20], uint32_t(height), true);
    storeU32(&png[29], uint32_t(crc32(0, &png[12], 17)), true); // "IHDR" and its 13 bytes
    return png;
}

// An 8-bit RLE bitmap of width × height holding one run and the end of the bitmap.
std::vector<uint8_t> rle8Bmp(int width, int height) {
    std::vector<uint8_t> bmp(14 + 40 + 256 * 4, 0);
    bmp[0] = 'B', bmp[1] = 'M';
    storeU32(&bmp[10], uint32_t(bmp.size()), false);
    storeU32(&bmp[14], 40, false);
    storeU32(&bmp[18], uint32_t(width), false);
    storeU32(&bmp[22], uint32_t(height), false);
    storeU16(&bmp[26], 1, false);
    storeU16(&bmp[28], 8, false);
    storeU32(&bmp[30], 1, false); // RLE8
    bmp.insert(bmp.end(), {200, 1, 0, 1});
    storeU32(&bmp[2], uint32_t(bmp.size()), false);
    return bmp;
}

ImageBuffer decodeAny(const uint8_t* data, size_t size) {
    return decodeImage(data, size);
}

ImageBuffer decodeRawByContent(const uint8_t* data, size_t size) {
    return decodeRaw(data, size);
}

ImageBuffer flatImage(int width, int height) {
    ImageBuffer image(width, height);
    std::memset(image.data(), 128, image.byteCount());
    return image;
}

} // namespace

TEST(ReaderLimits, SmallFilesDeclaringHugeImagesAreRefusedWithTheReason) {
    const ImageBuffer small = blockImage(1, 1, 16);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"baseline JPEG", declaring(libjpegOf(small, false), 0xC0, 20000, 20000),
         "Invalid JPEG file: it declares more pixels than its data can hold"},
        {"progressive JPEG", declaring(libjpegOf(small, true), 0xC2, 20000, 20000),
         "Image too large: progressive and arithmetic-coded JPEG files are limited to 100 megapixels"},
        {"PNG", pngDeclaring(20000, 20000),
         "Invalid PNG file: it declares more pixels than its data can hold"},
        {"RLE8 BMP", rle8Bmp(20000, 20000),
         "Image too large: run-length compressed BMP files are limited to 100 megapixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.bytes.size(), 2000u);
        EXPECT_EQ(failureOf(decodeAny, c.bytes), c.reason);
    }
    // Below the limit a run-length bitmap decodes; what its data leaves out is colour 0.
    const std::vector<uint8_t> fits = rle8Bmp(300, 2);
    EXPECT_EQ(decodeBmp(fits.data(), fits.size()).width(), 300);
}

TEST(ReaderLimits, ProgressiveJpegWithTooManyScansIsRefused) {
    const std::vector<uint8_t> jpeg = libjpegOf(blockImage(2, 2, 16), true);
    EXPECT_EQ(failureOf(decodeJpeg, withScans(jpeg, 400)), "decoded");
    EXPECT_EQ(failureOf(decodeJpeg, withScans(jpeg, 990)),
              "Invalid JPEG file: more than 500 progressive scans");
}

TEST(ReaderLimits, LargePhotosStillOpen) {
    // A flat 24-megapixel picture is as small as such a file gets.
    const ImageBuffer photo = flatImage(6000, 4000);
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive);
        const std::vector<uint8_t> jpeg = libjpegOf(photo, progressive, 50);
        const ImageBuffer opened = decodeImage(jpeg.data(), jpeg.size());
        EXPECT_EQ(opened.width(), 6000);
        EXPECT_EQ(opened.height(), 4000);
    }
    // Deflate packs a flat picture as tightly as it can pack anything.
    const std::vector<uint8_t> png = encodePng(flatImage(2000, 1500), {});
    EXPECT_EQ(decodeImage(png.data(), png.size()).height(), 1500);
}

TEST(ReaderLimits, HeaderlessRawIsTakenOnlyFromAFileNamedAsOne) {
    // LibRaw knows a headerless camera format by this file size alone.
    const std::vector<uint8_t> zeros(5'869'568, 0);
    ASSERT_TRUE(probeRaw(zeros.data(), zeros.size(), RawMatch::SignatureOrSize));
    EXPECT_FALSE(probeRaw(zeros.data(), zeros.size()));
    EXPECT_EQ(detectFormat(zeros.data(), zeros.size()), ImageFormat::Unknown);
    EXPECT_EQ(failureOf(decodeRawByContent, zeros).rfind("Not a camera raw file", 0), 0u);
    for (const char* name : {"photo.jpg", "data.dat", "noextension"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path file = std::filesystem::temp_directory_path() / name;
        writeFileAtomically(file, zeros);
        EXPECT_THROW(readImageFile(file), ImageFileError);
    }
    EXPECT_EQ(detectFormat(zeros.data(), zeros.size(), "shot.RAW"), ImageFormat::Raw);
}
