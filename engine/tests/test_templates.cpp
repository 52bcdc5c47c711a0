/*
 * Checks the template writer and its readers against each other and against fixed byte offsets.
 * Most tests build small pictures, write them with WriteTemplateStream or SaveTemplateFile, and
 * then inspect the bytes, read them back through TQvTIFFGraphic, or damage a good copy and expect
 * a particular refusal. Offsets count from the very first byte, so the two letters before the TIFF
 * mark are included. The resolution the writer uses is process-wide state, which the fixture
 * resets around each test; a test that changes it must do so before it writes.
 */
#include "engine/Bmp2Tiff.h"
#include "engine/PictureFormats.h"
#include "engine/QvTIFFGraphic.h"

#include "imageio/ByteOrder.h"
#include "imageio/ImageFile.h"
#include "imageio/tests/CodecTestImages.h"
#include "platform/FileIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace tessel;
using namespace tessel::codectest;

namespace {

// The writer's resolution lives for the process: each test starts from the default and
// leaves it so.
class Templates : public ::testing::Test {
protected:
    void SetUp() override { templateResolution() = TTemplateResolution{}; }
    void TearDown() override { templateResolution() = TTemplateResolution{}; }
};

// Arguments follow the buffer's own order, blue first, while the file stores red first:
// onePixel(1, 2, 3, 4) ends up on disk as 3, 2, 1, 4. Alpha lives in a separate plane, which is
// filled with the one value.
ImageBuffer onePixel(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    ImageBuffer image(1, 1);
    image.data()[0] = b, image.data()[1] = g, image.data()[2] = r;
    image.allocateAlpha(a);
    return image;
}

// The value of `tag` in the directory at `ifd` (SHORT and LONG values inside the entry).
uint32_t field(const std::vector<uint8_t>& file, uint32_t ifd, uint16_t tag) {
    // A directory is a two-byte count followed by twelve-byte entries, each with its tag at byte 0
    // and its value or offset at byte 8. The false argument selects little-endian, matching the II
    // mark in the header.
    const uint16_t count = loadU16(&file[ifd], false);
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* e = &file[ifd + 2 + i * 12];
        if (loadU16(e, false) == tag) return loadU32(e + 8, false);
    }
    // ADD_FAILURE records the problem and lets the function go on to return a value; the fatal
    // ASSERT macros only work in functions returning void.
    ADD_FAILURE() << "no tag " << tag;
    return 0;
}

// The total of 492 adds up as a 10-byte header, two pages of 39 bytes of values plus 4 bytes of
// pixels, and two directories of 198 bytes each. The directories therefore start at 10 + 43 + 43 =
// 96.
TEST_F(Templates, OnePixelTemplateLayout) {
    const std::vector<uint8_t> file = WriteTemplateStream(onePixel(1, 2, 3, 4), onePixel(5, 6, 7, 8));
    ASSERT_EQ(file.size(), 492u);
    const uint32_t p = loadU32(&file[6], false);
    EXPECT_EQ(p, 96u);
    // The length of 6 is passed explicitly because the mark ends in a zero byte, at which a plain
    // C string would stop.
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), std::string("QvII*\0", 6));
    // Value blocks at 10 and 53, pixels right after them as R, G, B, A.
    EXPECT_EQ(loadU32(&file[10], false), 877u);
    // Numerator and denominator together give the default resolution, 877 / 10 = 87.7.
    EXPECT_EQ(loadU32(&file[14], false), 10u);
    // The text fills exactly 15 bytes with no terminating zero; the first pixel follows at 49.
    EXPECT_EQ(std::string(file.begin() + 34, file.begin() + 49), TemplateSoftwareText);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 49, file.begin() + 53), (std::vector<uint8_t>{3, 2, 1, 4}));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 92, file.begin() + 96), (std::vector<uint8_t>{7, 6, 5, 8}));
    // Two directories of sixteen entries, the first pointing at the second.
    EXPECT_EQ(loadU16(&file[p], false), 16);
    // The link to the next directory sits behind the count and the entries, at 2 + 16 * 12 = 194.
    // With its own 4 bytes a directory takes 198, so the second starts at p + 198, and its link of
    // 0 ends the chain.
    EXPECT_EQ(loadU32(&file[p + 194], false), p + 198);
    EXPECT_EQ(loadU32(&file[p + 198 + 194], false), 0u);
    EXPECT_EQ(field(file, p, 273), 49u);
    EXPECT_EQ(field(file, p + 198, 273), 92u);
    EXPECT_EQ(field(file, p + 198, 254), 1u);
    EXPECT_EQ(field(file, p, 258), 26u);
    EXPECT_EQ(field(file, p, 305), 34u);
    EXPECT_EQ(field(file, p, 296), 2u);

    // Read back and written again, it is the same file.
    TQvTIFFGraphic graphic;
    graphic.LoadFromStream(file);
    ImageBuffer thumbnail;
    ASSERT_TRUE(graphic.LoadTemplate(file, thumbnail));
    EXPECT_EQ(WriteTemplateStream(graphic.Picture(), thumbnail), file);
}

TEST_F(Templates, ImageAndThumbnailReadBackWithTheirAlpha) {
    const ImageBuffer image = patternImage(37, 23, true);
    const ImageBuffer thumbnail = patternImage(96, 96, true);
    // A copy taken before writing, to prove that the writer leaves its input unchanged.
    const ImageBuffer imageBefore = image;
    const std::vector<uint8_t> file = WriteTemplateStream(image, thumbnail);
    EXPECT_TRUE(image.samePixels(imageBefore));

    TQvTIFFGraphic graphic;
    ASSERT_TRUE(TQvTIFFGraphic::CanLoadStream(file));
    graphic.LoadFromStream(file);
    EXPECT_TRUE(graphic.Picture().samePixels(image));
    EXPECT_NEAR(graphic.Properties().XResolution, 87.7, 1e-9);
    ImageBuffer read;
    ASSERT_TRUE(graphic.LoadTemplate(file, read));
    EXPECT_TRUE(read.samePixels(thumbnail));
    EXPECT_EQ(graphic.Properties().Software, TemplateSoftwareText);
}

// A buffer with no alpha plane must come back with one filled with 255, not with zeros, which
// would make the picture invisible.
TEST_F(Templates, ImagesWithoutAlphaAreWrittenOpaque) {
    const ImageBuffer image = patternImage(5, 4);
    TQvTIFFGraphic graphic;
    graphic.LoadFromStream(WriteTemplateStream(image, image));
    ImageBuffer expected = image;
    expected.allocateAlpha(255);
    EXPECT_TRUE(graphic.Picture().samePixels(expected));
}

TEST_F(Templates, ResolutionGivenOnceServesEveryLaterTemplate) {
    const ImageBuffer pixel = onePixel(0, 0, 0, 0);
    // Resolutions are passed as 16.16 fixed point. The file keeps whole units over 10000, so 300.5
    // is stored as 3000000 / 10000 = 300, and 72 as 720000.
    SetTemplateResolution(uint32_t(300.5 * 65536), 3, 72u << 16, 3);
    // The second round shows that writing a template does not use up or reset the setting.
    for (int i = 0; i < 2; ++i) {
        const std::vector<uint8_t> file = WriteTemplateStream(pixel, pixel);
        EXPECT_EQ(loadU32(&file[10], false), 3000000u);
        EXPECT_EQ(loadU32(&file[14], false), 10000u);
        EXPECT_EQ(loadU32(&file[18], false), 720000u);
        EXPECT_EQ(field(file, 96, 296), 3u);
        TQvTIFFGraphic graphic;
        graphic.LoadFromStream(file);
        // Unit 3 means per centimetre, while the property is per inch: 300 * 2.54 = 762.
        EXPECT_DOUBLE_EQ(graphic.Properties().XResolution, 300 * 2.54);
    }
}

TEST_F(Templates, SizesTheFormatCannotHoldAreRefused) {
    EXPECT_EQ(TemplateFileSize(1, 1, 1, 1), 492u);
    // The 88 is the header plus two value blocks, 10 + 2 * 39, and the 396 is two directories of
    // 198. Each pixel takes 4 bytes. A side of 65535 is the largest accepted.
    EXPECT_EQ(TemplateFileSize(65535, 1, 96, 96), 88u + 4 * 65535 + 4 * 96 * 96 + 396);
    // In the 40000 x 30000 case both sides are within the limit, but the pixels alone need
    // 4,800,000,000 bytes, more than 32-bit offsets can reach.
    const struct {
        int64_t w1, h1, w2, h2;
        const char* message;
    } refused[] = {
        {65536, 1, 1, 1, "A template page cannot be wider or higher than 65535 pixels"},
        {1, 1, 1, 65536, "A template page cannot be wider or higher than 65535 pixels"},
        {40000, 30000, 96, 96, "A template file cannot be larger than 4 GB"},
        {0, 5, 1, 1, "Cannot save an empty image"},
    };
    for (const auto& c : refused) {
        try {
            TemplateFileSize(c.w1, c.h1, c.w2, c.h2);
            ADD_FAILURE() << c.w1 << "x" << c.h1 << " accepted";
        } catch (const ImageFileError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_THROW(WriteTemplateStream(ImageBuffer(), onePixel(0, 0, 0, 0)), ImageFileError);
}

// LoadTemplate answers false and leaves the caller's bitmap alone when the second page is absent
// or its Software text has the wrong length. LoadFromStream needs only the first page, so it still
// reads the same bytes.
TEST_F(Templates, PagesAndTextsTheLibraryRefuses) {
    const std::vector<uint8_t> good = WriteTemplateStream(onePixel(1, 2, 3, 4), onePixel(5, 6, 7, 8));
    ImageBuffer untouched = patternImage(2, 2);

    // The thumbnail's Software text one byte longer (as with a terminating zero).
    std::vector<uint8_t> longer = good;
    // Walks the entries of the second directory, which starts at 96 + 198. Byte 4 of an entry
    // holds its value count, raised here from 15 to 16.
    for (size_t e = 96 + 198 + 2; e < 96 + 198 + 2 + 16 * 12; e += 12)
        if (loadU16(&longer[e], false) == 305) storeU32(&longer[e + 4], 16, false);
    // A single page: the image directory links to none.
    std::vector<uint8_t> single = good;
    storeU32(&single[96 + 194], 0, false);

    for (const auto* file : {&longer, &single}) {
        TQvTIFFGraphic graphic;
        ImageBuffer bitmap = untouched;
        EXPECT_FALSE(graphic.LoadTemplate(*file, bitmap));
        EXPECT_TRUE(bitmap.samePixels(untouched));
        graphic.LoadFromStream(*file);
        EXPECT_EQ(graphic.Picture().width(), 1);
    }

    EXPECT_FALSE(
        TQvTIFFGraphic::CanLoadStream(std::vector<uint8_t>(good.begin() + 2, good.end()))); // plain TIFF
    // Ten bytes are just the header, whose directory offset of 96 then points past the end.
    EXPECT_FALSE(TQvTIFFGraphic::CanLoadStream(std::vector<uint8_t>(good.begin(), good.begin() + 10)));
}

TEST_F(Templates, HostileFilesFailWithAClearError) {
    const std::vector<uint8_t> good = WriteTemplateStream(patternImage(3, 2, true), patternImage(2, 2, true));
    const uint32_t p = loadU32(&good[6], false);
    // Returns a copy of the good file with one entry's value replaced; the good bytes stay intact
    // for the next case.
    auto withField = [&](uint32_t ifd, uint16_t tag, uint32_t value) {
        std::vector<uint8_t> file = good;
        for (uint32_t e = ifd + 2; e < ifd + 2 + 16 * 12; e += 12)
            if (loadU16(&file[e], false) == tag) storeU32(&file[e + 8], value, false);
        return file;
    };
    auto withHeader = [&](uint32_t firstIfd) {
        std::vector<uint8_t> file = good;
        storeU32(&file[6], firstIfd, false);
        return file;
    };
    const std::string formatError = "Cannot load image. Invalid or unexpected TIF/TIFF image format.";
    const std::string truncated = "Cannot load image. The TIF/TIFF file ends before its data.";
    // The 3 x 2 first page needs 24 bytes of pixels, so a strip starting 4 bytes before the end,
    // or one declared as 5 bytes long, cannot supply them. A directory placed 20 bytes before the
    // end has no room for even two entries.
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        std::string failure;
    } cases[] = {
        {"IFD past the end", withHeader(uint32_t(good.size())), formatError},
        {"IFD entries past the end", withHeader(uint32_t(good.size() - 20)), truncated},
        {"strip past the end", withField(p, 273, uint32_t(good.size() - 4)), truncated},
        {"strip byte count short", withField(p, 279, 5), truncated},
        {"compressed", withField(p, 259, 5),
         "Cannot load image. The compression scheme is not supported for TIF/TIFF files."},
        {"16 bits",
         [&] {
             auto f = good;
             // Byte 26 is the low byte of the first page's first bits-per-sample value; the other
             // three channels keep theirs.
             f[26] = 16;
             return f;
         }(),
         formatError},
        {"no width", withField(p, 256, 0), formatError},
        {"no rows per strip", withField(p, 278, 0), formatError},
        {"Software text past the end", withField(p, 305, 0xFFFFFFF0), truncated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TQvTIFFGraphic graphic;
        // This text stays if loading succeeds, so a wrongly accepted file shows up as a mismatch
        // instead of passing silently.
        std::string failure = "decoded";
        try {
            graphic.LoadFromStream(c.file);
        } catch (const ImageFileError& e) {
            failure = e.what();
        }
        EXPECT_EQ(failure, c.failure);
    }
    // Every shortened file fails or reads, never more.
    for (size_t size = 0; size < good.size(); ++size) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + long(size));
        TQvTIFFGraphic graphic;
        ImageBuffer bitmap;
        try {
            // The result is ignored on purpose: false is a valid answer for a cut file, and
            // control then moves on to LoadFromStream. A size passes as soon as either call throws
            // ImageFileError.
            graphic.LoadTemplate(cut, bitmap);
            graphic.LoadFromStream(cut);
            ADD_FAILURE() << size << " bytes read";
        } catch (const ImageFileError&) {
        }
    }
}

// Bytes this process has read through read() and pread() so far.
uint64_t bytesReadSoFar() {
    // Linux lists this process's counters here as pairs of name and number. Where the file cannot
    // be opened the loop ends at once and the result is 0.
    std::ifstream io("/proc/self/io");
    std::string name;
    uint64_t value = 0;
    while (io >> name >> value)
        if (name == "rchar:") return value;
    return 0;
}

// The thumbnail of a template file is read from its directories and its own page: a
// 2000 x 2000 picture page (16 MB) stays on disk. What the file-level read gives or
// refuses is what the reader of the whole stream gives or refuses.
TEST_F(Templates, ThumbnailOfAFileReadsOnlyItsPage) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "thumbnail-read";
    std::filesystem::create_directories(folder);
    const ImageBuffer thumbnail = patternImage(96, 96, true);
    const std::filesystem::path big = folder / "big.qvt";
    SaveTemplateFile(big, patternImage(2000, 2000, true), thumbnail);
    TQvTIFFGraphic graphic;
    ImageBuffer read;
    const uint64_t before = bytesReadSoFar();
    ASSERT_TRUE(graphic.LoadTemplateFile(big, read));
    // The thumbnail's pixels take 96 * 96 * 4 = 36,864 bytes and the picture's 16,000,000, so the
    // bound leaves room for directories and buffering but not for the picture.
    EXPECT_LT(bytesReadSoFar() - before, 100'000u);
    EXPECT_TRUE(read.samePixels(thumbnail));

    const std::vector<uint8_t> good = WriteTemplateStream(patternImage(3, 2, true), patternImage(2, 2, true));
    std::vector<uint8_t> single = good;
    storeU32(&single[loadU32(&good[6], false) + 194], 0, false);
    std::vector<uint8_t> foreign = good; // the thumbnail's Software text changed
    // Starting at 60 skips the first page's text at 34 to 48, so the match found is the
    // thumbnail's.
    const size_t software = std::search(foreign.begin() + 60, foreign.end(), TemplateSoftwareText,
                                        TemplateSoftwareText + 15) - foreign.begin();
    foreign[software] = 'X';
    // In the good file the directories start at 128, so the 100-byte cut keeps neither of them,
    // while dropping the last 30 bytes cuts into the second.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"good", good},
        {"one page", single},
        {"foreign", foreign},
        {"empty", {}},
        {"cut in the thumbnail's pixels", std::vector<uint8_t>(good.begin(), good.begin() + 100)},
        {"cut in the directories", std::vector<uint8_t>(good.begin(), good.end() - 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = folder / "case.qvt";
        writeFileAtomically(file, c.bytes);
        // Three outcomes are told apart: a false result leaves "refused", success gives "read",
        // and an exception gives its message. Both readers must agree on the outcome and on the
        // pixels.
        std::string fromStream = "refused", fromFile = "refused";
        ImageBuffer a, b;
        try {
            if (TQvTIFFGraphic().LoadTemplate(c.bytes, a)) fromStream = "read";
        } catch (const ImageFileError& e) {
            fromStream = e.what();
        }
        try {
            if (TQvTIFFGraphic().LoadTemplateFile(file, b)) fromFile = "read";
        } catch (const ImageFileError& e) {
            fromFile = e.what();
        }
        EXPECT_EQ(fromFile, fromStream);
        EXPECT_TRUE(a.samePixels(b));
    }
    EXPECT_THROW(TQvTIFFGraphic().LoadTemplateFile(folder / "missing.qvt", read), ImageFileError);
    std::filesystem::remove_all(folder);
}

TEST_F(Templates, PicturesLoadByExtension) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const ImageBuffer image = patternImage(6, 5, true);
    SaveTemplateFile(folder / "jacket.QVT", image, patternImage(2, 2, true));
    EXPECT_TRUE(LoadPicture(folder / "jacket.QVT").samePixels(image));

    writeImageFile(patternImage(4, 4), folder / "bg.png");
    // Renaming puts an existing picture behind the .qvj name, so the load cannot fail merely
    // because the file is missing.
    std::filesystem::rename(folder / "bg.png", folder / "bg.qvj");
    EXPECT_THROW(LoadPicture(folder / "bg.qvj"), ImageFileError); // .qvj files are JPEG only
    EXPECT_THROW(LoadPicture(folder / "notes.txt"), ImageFileError);
    EXPECT_THROW(LoadPicture(folder / "missing.qvt"), ImageFileError);
    // The lookup takes the extension without its dot and accepts capitals; an unknown one gives
    // null instead of an exception.
    EXPECT_NE(pictureReaderFor("PSD"), nullptr);
    EXPECT_EQ(pictureReaderFor("xyz"), nullptr);
}

} // namespace
