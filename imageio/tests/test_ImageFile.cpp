/*
 * Exercises the format-neutral image functions: detection by leading bytes, choice of writer by
 * file name, decoding of broken input, and reading and saving on disk. Inputs are built in memory
 * by encoding a small pattern, then cut or altered, so no sample files are needed. Failures are
 * expected as ImageFileError, and the broken inputs are checked against the start of its message.
 * The disk test works in a folder of its own, because it counts the files left behind.
 */
#include "CodecTestImages.h"

#include "imageio/ImageFile.h"
#include "platform/FileIO.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace tessel;
using namespace tessel::codectest;
namespace fs = std::filesystem;

namespace {

// The process id and the running test's name make the path, so parallel runs do not share it;
// clearing it first removes what an earlier run left. Call it only inside a test, since
// current_test_info() is null elsewhere.
fs::path freshFolder() {
    const fs::path folder =
        fs::temp_directory_path() / ("imageio-" + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

} // namespace

TEST(ImageFile, FormatIsFoundByContentAndWritersByExtension) {
    const std::vector<uint8_t> jpeg = encodeImage(patternImage(4, 4), ImageFormat::Jpeg, {});
    const std::vector<uint8_t> png = encodeImage(patternImage(4, 4), ImageFormat::Png, {});
    const std::vector<uint8_t> bmp = encodeImage(patternImage(4, 4), ImageFormat::Bmp, {});
    // TIFF appears in both byte orders, and JPEG 2000 both as a JP2 signature box and as a bare
    // codestream. The two bytes FF D8 are too few for JPEG. The empty entry may pass a null
    // pointer, so the size has to be checked before a byte is read.
    const std::vector<std::pair<std::vector<uint8_t>, ImageFormat>> contents = {
        {jpeg, ImageFormat::Jpeg},
        {png, ImageFormat::Png},
        {bmp, ImageFormat::Bmp},
        {{'I', 'I', 42, 0, 8, 0, 0, 0}, ImageFormat::Tiff},
        {{'M', 'M', 0, 42, 0, 0, 0, 8}, ImageFormat::Tiff},
        {{0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A}, ImageFormat::Jpeg2000},
        {{0xFF, 0x4F, 0xFF, 0x51}, ImageFormat::Jpeg2000},
        {{0xFF, 0xD8}, ImageFormat::Unknown},
        {{'G', 'I', 'F', '8', '9', 'a'}, ImageFormat::Unknown},
        {{}, ImageFormat::Unknown},
    };
    for (const auto& [bytes, format] : contents)
        EXPECT_EQ(detectFormat(bytes.data(), bytes.size()), format);

    // Case does not matter, but the dot does: "jpg" alone is a file name without an extension.
    const std::vector<std::pair<const char*, ImageFormat>> names = {
        {"a.jpg", ImageFormat::Jpeg},  {"a.JPEG", ImageFormat::Jpeg},   {"a.jpe", ImageFormat::Jpeg},
        {"a.png", ImageFormat::Png},   {"a.Bmp", ImageFormat::Bmp},     {"a.tif", ImageFormat::Tiff},
        {"a.TIFF", ImageFormat::Tiff}, {"a.gif", ImageFormat::Unknown}, {"jpg", ImageFormat::Unknown},
    };
    for (const auto& [name, format] : names)
        EXPECT_EQ(formatForExtension(name), format) << name;
}

TEST(ImageFile, HostileInputsFailWithAClearMessage) {
    const std::vector<uint8_t> jpeg = encodeImage(patternImage(40, 40), ImageFormat::Jpeg, {});
    const std::vector<uint8_t> png = encodeImage(patternImage(40, 40), ImageFormat::Png, {});
    const std::vector<uint8_t> bmp = encodeImage(patternImage(40, 40), ImageFormat::Bmp, {});
    const auto cut = [](const std::vector<uint8_t>& bytes, size_t keep) {
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(keep));
    };
    // A baseline frame header claiming 30000 × 30000 pixels.
    std::vector<uint8_t> hugeJpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0x75, 0x30, 0x75, 0x30, 1, 1, 0x11, 0};
    // The scan header and end marker follow with no pixel data between them, yet the expected
    // complaint is about size, not truncation.
    hugeJpeg.insert(hugeJpeg.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 0x3F, 0, 0xFF, 0xD9});

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string message; // the start of the message
    };
    // Some cuts fall on format boundaries: three bytes suffice to be taken for JPEG, and eight are
    // the whole PNG signature. PNG's closing chunk has 12 bytes, so dropping 30 reaches into the
    // chunk before it.
    const std::vector<Case> cases = {
        {"empty", {}, "File format not supported"},
        {"garbage", {1, 2, 3, 4, 5, 6, 7, 8}, "File format not supported"},
        {"JPEG start only", cut(jpeg, 3), "Truncated JPEG file"},
        {"JPEG cut in its header", cut(jpeg, 100), "Truncated JPEG file"},
        {"JPEG cut in its data", cut(jpeg, jpeg.size() - 50), "Truncated JPEG file"},
        {"JPEG too large", hugeJpeg, "Image too large"},
        {"PNG signature only", cut(png, 8), "Truncated PNG file"},
        {"PNG cut in its data", cut(png, png.size() - 30), "Truncated PNG file"},
        {"BMP magic only", cut(bmp, 2), "Truncated BMP file"},
        {"BMP cut in its rows", cut(bmp, bmp.size() - 200), "Truncated BMP file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string failure =
            failureOf([](const uint8_t* data, size_t size) { return decodeImage(data, size); }, c.bytes);
        EXPECT_EQ(failure.substr(0, c.message.size()), c.message) << failure;
        // Either outcome passes here, but an exception of another type fails the test.
        try {
            probeImage(c.bytes.data(), c.bytes.size()); // headers may still be readable
        } catch (const ImageFileError&) {
        }
    }
    EXPECT_THROW(decodeCmyk(png.data(), png.size()), ImageFileError);
}

TEST(ImageFile, ResolutionSurvivesEveryWriter) {
    for (const ImageFormat format : {ImageFormat::Jpeg, ImageFormat::Png, ImageFormat::Bmp})
        for (const double dpi : {0.0, 72.0, 96.0, 300.0, 1200.0}) {
            SCOPED_TRACE(testing::Message() << int(format) << " at " << dpi);
            ImageBuffer image = patternImage(8, 8);
            image.metadata().dpiX = dpi;
            // Unequal axes show a swap of X and Y. PNG and BMP store whole pixels per metre: 300
            // dpi becomes 11811, which is 299.9994 dpi, so the exact comparison needs the reader
            // to round.
            image.metadata().dpiY = dpi == 0 ? 0 : dpi / 2;
            const std::vector<uint8_t> bytes = encodeImage(image, format, {});
            const ImageBuffer back = decodeImage(bytes.data(), bytes.size());
            EXPECT_EQ(back.metadata().dpiX, image.metadata().dpiX);
            EXPECT_EQ(back.metadata().dpiY, image.metadata().dpiY);
        }
}

TEST(ImageFile, FilesAreReadAndReplacedWhole) {
    const fs::path folder = freshFolder();
    const ImageBuffer image = patternImage(21, 13, true);
    for (const char* name : {"a.png", "a.bmp"}) {
        writeImageFile(image, folder / name);
        EXPECT_TRUE(readImageFile(folder / name).samePixels(image)) << name;
    }
    // JPEG is lossy, so only the width is compared.
    writeImageFile(image, folder / "a.jpg");
    EXPECT_EQ(readImageFile(folder / "a.jpg").width(), 21);

    // A save that cannot be encoded leaves the old file as it was.
    const std::vector<uint8_t> before = readFileBytes(folder / "a.png");
    EXPECT_THROW(writeImageFile(ImageBuffer(), folder / "a.png"), ImageFileError);
    ImageBuffer tooLargeProfile = patternImage(4, 4);
    // Chunk numbers in a JPEG are one byte, and this profile needs a 256th chunk.
    tooLargeProfile.metadata().icc.assign(255 * 65519 + 1, 1);
    writeImageFile(image, folder / "b.jpg");
    const std::vector<uint8_t> jpegBefore = readFileBytes(folder / "b.jpg");
    EXPECT_THROW(writeImageFile(tooLargeProfile, folder / "b.jpg"), ImageFileError);
    EXPECT_EQ(readFileBytes(folder / "a.png"), before);
    EXPECT_EQ(readFileBytes(folder / "b.jpg"), jpegBefore);
    // The four are a.png, a.bmp, a.jpg and b.jpg; a temporary file left by a failed save would be
    // a fifth.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4); // no leftovers

    EXPECT_THROW(writeImageFile(image, folder / "a.gif"), ImageFileError);
    EXPECT_FALSE(fs::exists(folder / "a.gif"));
    EXPECT_THROW(readImageFile(folder / "missing.png"), ImageFileError);
    // Missing folders are not created; the save fails instead.
    EXPECT_THROW(writeImageFile(image, folder / "no-such-folder" / "a.png"), ImageFileError);
}
