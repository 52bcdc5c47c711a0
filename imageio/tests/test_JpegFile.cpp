/*
 * Checks the JPEG codec from both ends: pixels, ICC profiles, EXIF orientation and resolution,
 * kept markers, encoding settings and CMYK. Most tests encode a picture of flat blocks, insert or
 * patch segments in the bytes, and decode the result; colours are compared at block centres within
 * a tolerance because the coding is lossy. Orientation links many of the cases: decoding turns the
 * pixels upright and reports the source's value, so a later save has to write 1 or the picture
 * would be turned twice.
 */
#include "CodecTestImages.h"
#include "LibjpegFiles.h"

#include "imageio/JpegFile.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tessel;
using namespace tessel::codectest;

namespace {

std::vector<uint8_t> encode(const ImageBuffer& image, ImageWriteOptions options = {}) {
    return encodeJpeg(image, options);
}

ImageBuffer decode(const std::vector<uint8_t>& jpeg) {
    return decodeJpeg(jpeg.data(), jpeg.size());
}

// Width and height have to be multiples of 16; 40 would be rounded down to 2 blocks, 32 pixels.
std::vector<uint8_t> plainJpeg(int width = 32, int height = 16) {
    return encode(blockImage(width / 16, height / 16, 16));
}

std::vector<uint8_t> iccChunk(int sequence, int count, size_t payloadSize, uint8_t fill) {
    // The length is given because the name ends in a zero byte that belongs to it; a plain C
    // string would stop there. With the sequence and count bytes the header is 14 bytes long, and
    // valid sequence numbers start at 1.
    std::vector<uint8_t> chunk = bytesOf(std::string("ICC_PROFILE\0", 12));
    chunk.push_back(uint8_t(sequence));
    chunk.push_back(uint8_t(count));
    chunk.insert(chunk.end(), payloadSize, fill);
    return chunk;
}

std::vector<uint8_t> randomBytes(size_t size) {
    std::vector<uint8_t> bytes(size);
    // The fixed start value gives the same bytes on each run. The top byte of the state is taken
    // because the low bits of such a generator repeat quickly.
    uint32_t state = 12345;
    for (uint8_t& b : bytes)
        b = uint8_t((state = state * 1664525u + 1013904223u) >> 24);
    return bytes;
}

std::vector<JpegMarker> exifMarkers(const ImageBuffer& image) {
    std::vector<JpegMarker> found;
    // 0xE1 is also used for XMP, so this finds EXIF alone only in files that carry no XMP.
    for (const JpegMarker& m : image.metadata().markers)
        if (m.id == 0xE1) found.push_back(m);
    return found;
}

} // namespace

TEST(JpegFile, RoundTripKeepsSizeAndColoursAndHonoursQuality) {
    const ImageBuffer image = blockImage(4, 3, 16);
    const std::vector<uint8_t> high = encode(image, {.jpegQuality = 95});
    const std::vector<uint8_t> low = encode(image, {.jpegQuality = 10});
    EXPECT_LT(low.size(), high.size());
    const ImageBuffer back = decode(high);
    ASSERT_EQ(back.width(), 64);
    ASSERT_EQ(back.height(), 48);
    // Compare block centres: edges blur under chroma subsampling.
    for (int by = 0; by < 3; ++by)
        for (int bx = 0; bx < 4; ++bx)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(back.row(by * 16 + 8)[(bx * 16 + 8) * 3 + c],
                            image.row(by * 16 + 8)[(bx * 16 + 8) * 3 + c], 8);
    const ImageInfo info = probeJpeg(high.data(), high.size());
    EXPECT_EQ(info.format, ImageFormat::Jpeg);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 48);
    EXPECT_FALSE(info.cmyk);
}

TEST(JpegFile, IccProfileIsSplitIntoChunksAndReadBackExactly) {
    struct Case {
        size_t size;
        std::vector<size_t> markerLengths; // APP2 data lengths as written
    };
    // A marker's two-byte length counts itself, which leaves 65,533 bytes of data, and the 14-byte
    // chunk header leaves 65,519 for the profile. So 65,520 spills one byte into a second marker
    // of 15, and 70,000 leaves 4,481, written as 4,495.
    for (const Case& c :
         {Case{100, {114}}, Case{65519, {65533}}, Case{65520, {65533, 15}}, Case{70000, {65533, 4495}}}) {
        SCOPED_TRACE(c.size);
        ImageBuffer image = blockImage(1, 1, 16);
        image.metadata().icc = randomBytes(c.size);
        const std::vector<uint8_t> jpeg = encode(image);
        std::vector<size_t> lengths;
        int sequence = 0;
        for (const Segment& s : jpegSegments(jpeg)) {
            if (s.id != 0xE2) continue;
            lengths.push_back(s.data.size());
            EXPECT_EQ(s.data[12], ++sequence);
            EXPECT_EQ(s.data[13], c.markerLengths.size());
        }
        EXPECT_EQ(lengths, c.markerLengths);
        EXPECT_EQ(decode(jpeg).metadata().icc, image.metadata().icc);
        EXPECT_TRUE(decode(encode(image, {.embedIcc = false})).metadata().icc.empty());
    }
}

TEST(JpegFile, TooLargeIccProfileIsRefusedNotDropped) {
    ImageBuffer image = blockImage(1, 1, 16);
    // 255 × 65,519 = 16,707,345 bytes is the most that one-byte chunk numbers can address; this is
    // one byte more.
    image.metadata().icc.assign(255 * 65519 + 1, 7);
    EXPECT_THROW(encode(image), ImageFileError);
}

TEST(JpegFile, InconsistentIccChunksGiveNoProfile) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> chunks;
        bool valid;
    };
    // Both valid cases give the same profile, ten bytes of 1 and five of 2, since the numbers and
    // not the file order decide. A single flaw discards the whole profile. The 13-byte chunk has
    // its sequence byte but ends before the count.
    const std::vector<Case> cases = {
        {"in order", {iccChunk(1, 2, 10, 1), iccChunk(2, 2, 5, 2)}, true},
        {"out of order", {iccChunk(2, 2, 5, 2), iccChunk(1, 2, 10, 1)}, true},
        {"sequence zero", {iccChunk(0, 2, 10, 1), iccChunk(2, 2, 5, 2)}, false},
        {"sequence past count", {iccChunk(1, 2, 10, 1), iccChunk(3, 2, 5, 2)}, false},
        {"counts differ", {iccChunk(1, 2, 10, 1), iccChunk(2, 3, 5, 2)}, false},
        {"duplicate", {iccChunk(1, 2, 10, 1), iccChunk(1, 2, 5, 2)}, false},
        {"missing chunk", {iccChunk(1, 3, 10, 1), iccChunk(3, 3, 5, 2)}, false},
        {"count zero", {iccChunk(0, 0, 10, 1)}, false},
        {"header cut short", {bytesOf(std::string("ICC_PROFILE\0\1", 13))}, false},
        {"no payload", {iccChunk(1, 1, 0, 0)}, false},
    };
    const std::vector<uint8_t> plain = plainJpeg();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Segment> segments;
        for (const auto& chunk : c.chunks)
            segments.push_back({0xE2, chunk});
        // MPF shares the APP2 marker with ICC, so chunks have to be told by their name, not by the
        // marker.
        segments.push_back({0xE2, bytesOf(std::string("MPF\0other", 9))});
        const ImageBuffer image = decode(insertAfterSoi(plain, segments));
        if (c.valid) {
            std::vector<uint8_t> expected(10, 1);
            expected.insert(expected.end(), 5, 2);
            EXPECT_EQ(image.metadata().icc, expected);
        } else {
            EXPECT_TRUE(image.metadata().icc.empty());
        }
        // Other APP2 markers are kept; ICC chunks never are.
        ASSERT_EQ(image.metadata().markers.size(), 2u); // MPF and the JFIF header
        // Insertion puts the new segments ahead of the file's own JFIF header, so MPF comes first.
        EXPECT_EQ(image.metadata().markers[0].bytes, segments.back().data);
    }
}

TEST(JpegFile, ExifOrientationIsAppliedToThePixels) {
    // Two blocks wide and three high, so a missing swap of sides for orientations 5 to 8 shows in
    // the size: 48 × 32 instead of 32 × 48.
    const ImageBuffer upright = blockImage(2, 3, 16);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << " big-endian " << bigEndian);
            const std::vector<uint8_t> jpeg =
                insertAfterSoi(encode(storedForOrientation(upright, orientation), {.jpegQuality = 98}),
                               {{0xE1, exifBlock(orientation, bigEndian)}});
            const ImageBuffer image = decode(jpeg);
            EXPECT_EQ(image.metadata().orientation, orientation);
            ASSERT_EQ(image.width(), upright.width());
            ASSERT_EQ(image.height(), upright.height());
            for (int by = 0; by < 3; ++by)
                for (int bx = 0; bx < 2; ++bx) {
                    const int x = bx * 16 + 8, y = by * 16 + 8;
                    for (int c = 0; c < 3; ++c)
                        EXPECT_NEAR(image.row(y)[x * 3 + c], upright.row(y)[x * 3 + c], 10)
                            << bx << "," << by;
                }
            const ImageInfo info = probeJpeg(jpeg.data(), jpeg.size());
            EXPECT_EQ(info.width, upright.width());
            EXPECT_EQ(info.height, upright.height());
        }
    }
}

// Thumbnails decode JPEG files at a fraction of their size: the fewest eighths whose
// longer side still fills the box, upright, with the same colours.
TEST(JpegFile, ReducedDecodingKeepsTheLongerSideAtLeastTheBox) {
    const ImageBuffer upright = blockImage(8, 4, 32); // 256 × 128, 32-pixel blocks
    // With the long side at 256, each eighth gives 32 pixels: a box of 100 needs 4 eighths (128),
    // 33 needs 2 (64) and 200 needs 7 (224). A box of 300 gets the full 256, as the reduced
    // decoder does not enlarge.
    struct {
        int Box, Width, Height;
    } const Cases[] = {{128, 128, 64}, {100, 128, 64}, {64, 64, 32}, {33, 64, 32},
                       {32, 32, 16},   {1, 32, 16},    {200, 224, 112}, {300, 256, 128}};
    // Orientation 6 stores the picture as 128 × 256, so the longer side is the stored height.
    for (int orientation : {1, 6}) {
        const std::vector<uint8_t> jpeg =
            insertAfterSoi(encode(storedForOrientation(upright, orientation), {.jpegQuality = 98}),
                           {{0xE1, exifBlock(orientation, false)}});
        for (const auto& C : Cases) {
            SCOPED_TRACE(testing::Message() << "box " << C.Box << " orientation " << orientation);
            const ImageBuffer image = decodeJpegReduced(jpeg.data(), jpeg.size(), C.Box);
            ASSERT_EQ(image.width(), C.Width);
            ASSERT_EQ(image.height(), C.Height);
            EXPECT_EQ(image.metadata().orientation, orientation);
            for (int by = 0; by < 4; ++by)
                for (int bx = 0; bx < 8; ++bx) {
                    const int x = bx * 32 + 16, y = by * 32 + 16;
                    // Maps a block's centre to the reduced image. At a width of 32 a block is 4
                    // pixels wide, and x = 16 maps to 16 × 32 / 256 = 2, still away from its edge.
                    const int rx = x * image.width() / upright.width(), ry = y * image.height() / upright.height();
                    for (int c = 0; c < 3; ++c)
                        EXPECT_NEAR(image.row(ry)[rx * 3 + c], upright.row(y)[x * 3 + c], 12);
                }
        }
    }
    // The same through the readers' dispatch.
    const std::vector<uint8_t> jpeg = encode(upright);
    EXPECT_EQ(decodeImageReduced(jpeg.data(), jpeg.size(), {}, 64).width(), 64);
}

TEST(JpegFile, OrientationOutsideOneToEightLeavesPixelsAlone) {
    const std::vector<uint8_t> plain = encode(blockImage(2, 1, 16), {.jpegQuality = 98});
    // Values outside the range count as 1, which also leaves the stored width of 32.
    for (int orientation : {0, 9, 65535}) {
        const ImageBuffer image = decode(insertAfterSoi(plain, {{0xE1, exifBlock(orientation, false)}}));
        EXPECT_EQ(image.metadata().orientation, 1);
        EXPECT_EQ(image.width(), 32);
    }
}

TEST(JpegFile, KeptMarkersAreWrittenBackWithTheOrientationReset) {
    const std::vector<uint8_t> iptc = bytesOf("Photoshop 3.0\0 some IPTC data");
    const std::vector<uint8_t> xmp = bytesOf(std::string("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41));
    // Turned by orientation 6, the 32 × 16 picture opens as 16 × 32. The 200 is the EXIF
    // resolution, expected again after the save.
    const std::vector<uint8_t> source = insertAfterSoi(
        encode(blockImage(2, 1, 16)), {{0xE1, exifBlock(6, true, 200)}, {0xE1, xmp}, {0xED, iptc}});
    const ImageBuffer opened = decode(source);
    ASSERT_EQ(opened.metadata().orientation, 6);
    ASSERT_EQ(opened.width(), 16); // upright

    const std::vector<uint8_t> saved = encode(opened);
    // Collects the APPn markers in file order. The JFIF header read from the source must not be
    // written beside the writer's own.
    std::vector<uint8_t> ids;
    for (const Segment& s : jpegSegments(saved))
        if (s.id >= 0xE0 && s.id <= 0xEF) ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<uint8_t>{0xE0, 0xE1, 0xE1, 0xED})); // one JFIF header: the writer's own

    const ImageBuffer reopened = decode(saved);
    EXPECT_EQ(reopened.metadata().orientation, 1);
    EXPECT_EQ(reopened.width(), 16); // not turned a second time
    ASSERT_EQ(reopened.metadata().markers.size(), 4u);
    // Looks at the tag inside the carried block, because the metadata alone would also read 1 if
    // the block had been lost.
    EXPECT_EQ(exifOrientation(reopened.metadata().markers[1].bytes), 1);
    EXPECT_EQ(reopened.metadata().markers[2].bytes, xmp);
    EXPECT_EQ(reopened.metadata().markers[3].bytes, iptc);
    EXPECT_EQ(reopened.metadata().dpiX, 200);

    const ImageBuffer bare = decode(encode(opened, {.carryMarkers = false}));
    ASSERT_EQ(bare.metadata().markers.size(), 1u);
    EXPECT_EQ(bare.metadata().markers[0].id, 0xE0);
}

// A Software text asked of the writer goes into the EXIF block: into the source's own
// (its other fields kept, in either byte order, one there before replaced) or into a new
// one; a damaged block is replaced by one that holds it.
TEST(JpegFile, ExifSoftwareIsWrittenIntoTheBlockOrANewOne) {
    // The TIFF header in this block points to a directory at 0x00FFFFF0, far past its 14 bytes.
    const std::vector<uint8_t> damaged = bytesOf(std::string("Exif\0\0II*\0\xF0\xFF\xFF\x00", 14));
    const struct {
        const char* what;
        std::vector<Segment> segments;
        int orientation; // of the written block, 0 when it has none
        int dpi;
    } cases[] = {
        {"no EXIF", {}, 0, 0},
        {"little-endian", {{0xE1, exifBlock(6, false, 200)}}, 1, 200},
        {"big-endian", {{0xE1, exifBlock(3, true)}}, 1, 0},
        {"damaged", {{0xE1, damaged}}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageBuffer opened = decode(insertAfterSoi(encode(blockImage(2, 1, 16)), c.segments));
        // The two texts are stored differently: with its final zero "abc" is 4 bytes and fits
        // inside the EXIF field, while the longer one takes 16 and lies elsewhere in the block.
        // Its trailing space has to survive.
        for (const char* text : {"Orvane Lustrix ", "abc"}) {
            const ImageBuffer saved = decode(encode(opened, {.exifSoftware = text}));
            const std::vector<JpegMarker> exif = exifMarkers(saved);
            ASSERT_EQ(exif.size(), 1u);
            EXPECT_EQ(exifSoftware(exif[0].bytes), text);
            // Zero in the table means the written block has no orientation tag, and decoding then
            // reports 1.
            EXPECT_EQ(saved.metadata().orientation, c.orientation ? c.orientation : 1);
            if (c.orientation) {
                EXPECT_EQ(exifOrientation(exif[0].bytes), 1);
            }
            EXPECT_EQ(saved.metadata().dpiX, c.dpi);
            // Written again with another text, the block holds that one only.
            const ImageBuffer again = decode(encode(saved, {.exifSoftware = "second"}));
            // Replacing also has to cope with a change of size: "second" takes 7 bytes, too many
            // for the field that held "abc".
            ASSERT_EQ(exifMarkers(again).size(), 1u);
            EXPECT_EQ(exifSoftware(exifMarkers(again)[0].bytes), "second");
        }
    }
    // Without a text nothing is added.
    EXPECT_TRUE(exifMarkers(decode(encode(blockImage(2, 1, 16)))).empty());
}

TEST(JpegFile, QualityAndChromaSamplingAreReadBackFromTheTables) {
    const ImageBuffer image = blockImage(3, 2, 16);
    // A JPEG does not store the quality as such; it has to be worked out from the quantisation
    // tables, and exactly, for settings from 5 to 100.
    for (int quality : {5, 30, 50, 75, 90, 100})
        for (JpegSampling sampling : {JpegSampling{2, 2}, JpegSampling{2, 1}, JpegSampling{1, 1}}) {
            SCOPED_TRACE(std::to_string(quality) + " " + std::to_string(sampling.horizontal) + "x" +
                         std::to_string(sampling.vertical));
            const ImageBuffer back =
                decode(encode(image, {.jpegQuality = quality, .jpegSampling = sampling}));
            ASSERT_TRUE(back.metadata().jpegEncoding);
            EXPECT_EQ(back.metadata().jpegEncoding->quality, quality);
            EXPECT_EQ(back.metadata().jpegEncoding->sampling, sampling);
            const ImageWriteOptions again = keepJpegEncoding(back.metadata());
            EXPECT_EQ(again.jpegQuality, quality);
            EXPECT_EQ(again.jpegSampling, sampling);
        }
    // This image was never decoded from a JPEG and so has no settings to keep; the fallback is
    // quality 100 with unreduced chroma.
    const ImageWriteOptions unknown = keepJpegEncoding(image.metadata());
    EXPECT_EQ(unknown.jpegQuality, 100);
    EXPECT_EQ(unknown.jpegSampling, (JpegSampling{1, 1}));
}

TEST(JpegFile, ManyTinyMarkersOpenAtOnceKeepingWhatTheProgramNeeds) {
    // 200,000 six-byte APP4 markers (1.2 MB), then the EXIF block and an ICC
    // profile: libjpeg's own marker list would take minutes over them.
    std::vector<Segment> segments(200'000, Segment{0xE4, {'x', 'y'}});
    // The two blocks that matter come last, so a limit that kept just the first markers would lose
    // them.
    segments.push_back({0xE1, exifBlock(6, false)});
    segments.push_back({0xE2, iccChunk(1, 1, 300, 9)});
    const std::vector<uint8_t> file = insertAfterSoi(plainJpeg(32, 16), segments);
    ASSERT_GT(file.size(), 1'200'000u);

    testing::internal::CaptureStderr();
    const ImageBuffer opened = decode(file);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(opened.width(), 16); // the EXIF orientation was applied
    EXPECT_EQ(opened.metadata().orientation, 6);
    EXPECT_EQ(opened.metadata().icc, std::vector<uint8_t>(300, 9));
    const std::vector<JpegMarker>& kept = opened.metadata().markers;
    EXPECT_GT(kept.size(), 100u);
    EXPECT_LT(kept.size(), 1000u);
    // One line for the whole file, not one for each marker left out.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("APPn markers were left out"), std::string::npos) << log;

    // What was kept is written back, EXIF included.
    const ImageBuffer reopened = decode(encode(opened));
    const auto count = [](const std::vector<JpegMarker>& markers, uint8_t id) {
        return std::count_if(markers.begin(), markers.end(), [&](const JpegMarker& m) { return m.id == id; });
    };
    EXPECT_EQ(count(reopened.metadata().markers, 0xE4), count(kept, 0xE4));
    EXPECT_EQ(count(reopened.metadata().markers, 0xE1), 1);
    EXPECT_EQ(reopened.metadata().icc, opened.metadata().icc);
}

TEST(JpegFile, MarkersAfterTheFirstScanChangeNothing) {
    // An EXIF block between the image data and the end marker: the probe reads only the
    // header, so the decoder must not take the block either.
    std::vector<uint8_t> jpeg = plainJpeg(32, 16);
    const std::vector<uint8_t> exif = exifBlock(6, true);
    // The length field counts its own two bytes but not the marker, and is stored high byte first.
    const size_t length = exif.size() + 2;
    std::vector<uint8_t> segment = {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)};
    segment.insert(segment.end(), exif.begin(), exif.end());
    jpeg.insert(jpeg.end() - 2, segment.begin(), segment.end());
    const ImageInfo probed = probeJpeg(jpeg.data(), jpeg.size());
    const ImageBuffer decoded = decode(jpeg);
    EXPECT_EQ(decoded.width(), probed.width);
    EXPECT_EQ(decoded.width(), 32);
    EXPECT_EQ(decoded.metadata().orientation, 1);
}

TEST(JpegFile, ResolutionComesFromJfifDensityOrElseExif) {
    ImageBuffer image = blockImage(1, 1, 16);
    image.metadata().dpiX = 300;
    image.metadata().dpiY = 150;
    std::vector<uint8_t> jpeg = encode(image);
    EXPECT_EQ(decode(jpeg).metadata().dpiX, 300);
    EXPECT_EQ(decode(jpeg).metadata().dpiY, 150);

    // JFIF in dots per centimetre: 118 dpcm is 300 dpi.
    ASSERT_EQ(jpeg[6], 'J');
    // 118 × 2.54 is 299.7, so the reader has to round to reach 300.
    jpeg[13] = 2;
    jpeg[14] = 0, jpeg[15] = 118, jpeg[16] = 0, jpeg[17] = 118;
    EXPECT_EQ(decode(jpeg).metadata().dpiX, 300);

    // No unit in the JFIF header: EXIF resolution serves.
    jpeg[13] = 0;
    const ImageBuffer fromExif = decode(insertAfterSoi(jpeg, {{0xE1, exifBlock(1, false, 240)}}));
    EXPECT_EQ(fromExif.metadata().dpiX, 240);
    EXPECT_EQ(fromExif.metadata().dpiY, 240);
}

namespace {

// A CMYK JPEG as libjpeg writes it: values stored as given, with an Adobe
// marker when `adobe` is set.
std::vector<uint8_t> cmykJpeg(const uint8_t (&pixel)[4], bool adobe, int width = 16, int height = 8) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), pixel, pixel + 4);
    return libjpegFile(pixels.data(), width, height, {.quality = 100, .cmyk = true, .adobeMarker = adobe});
}

} // namespace

TEST(JpegFile, CmykIsKeptNativeOrConvertedWithoutColourManagement) {
    // Red ink-free cyan: C=0 M=255 Y=255 K=51 is a dark red (204, 0, 0).
    const uint8_t ink[4] = {0, 255, 255, 51};
    // 255 minus each ink value. Files with an Adobe marker hold CMYK inverted, so both files
    // describe the same ink and have to decode alike.
    const uint8_t inverted[4] = {255, 0, 0, 204};
    for (const bool adobe : {false, true}) {
        SCOPED_TRACE(adobe);
        const std::vector<uint8_t> jpeg = cmykJpeg(adobe ? inverted : ink, adobe);
        EXPECT_TRUE(probeJpeg(jpeg.data(), jpeg.size()).cmyk);
        const CmykImage native = decodeJpegCmyk(jpeg.data(), jpeg.size());
        ASSERT_EQ(native.width, 16);
        ASSERT_EQ(native.pixels.size(), 16u * 8 * 4);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(native.pixels[5 * 4 + c], ink[c], 2);
        const ImageBuffer rgb = decode(jpeg);
        // Blue, green, red: red is (255 - 0) × (255 - 51) / 255 = 204, while full magenta and
        // yellow take green and blue to 0.
        EXPECT_NEAR(rgb.row(3)[5 * 3 + 0], 0, 2);
        EXPECT_NEAR(rgb.row(3)[5 * 3 + 1], 0, 2);
        EXPECT_NEAR(rgb.row(3)[5 * 3 + 2], 204, 2);
    }
    // An RGB JPEG has no ink values to hand out, so the call fails rather than convert.
    const std::vector<uint8_t> rgb = plainJpeg();
    EXPECT_THROW(decodeJpegCmyk(rgb.data(), rgb.size()), ImageFileError);
}

TEST(JpegFile, CmykPixelsAreTurnedUprightToo) {
    const uint8_t ink[4] = {10, 20, 30, 40};
    const std::vector<uint8_t> jpeg =
        insertAfterSoi(cmykJpeg(ink, false, 16, 8), {{0xE1, exifBlock(6, false)}});
    const CmykImage native = decodeJpegCmyk(jpeg.data(), jpeg.size());
    // The picture is one flat colour, so the swapped sides are the check here, not the pixels.
    EXPECT_EQ(native.width, 8);
    EXPECT_EQ(native.height, 16);
    EXPECT_EQ(native.metadata.orientation, 6);
}

TEST(JpegFile, DamagedFilesFailWithAClearMessage) {
    const std::vector<uint8_t> good = plainJpeg(64, 64);
    // failureOf gives the exception's message, or "decoded" when nothing was thrown.
    const auto message = [](const std::vector<uint8_t>& bytes) { return failureOf(decodeJpeg, bytes); };
    EXPECT_EQ(message({good.begin(), good.begin() + long(good.size()) - 100}), "Truncated JPEG file");
    EXPECT_EQ(message({good.begin(), good.end() - 2}), "decoded"); // only the end marker missing
    EXPECT_EQ(message({'P', 'K', 3, 4}), "Not a JPEG file");
    // The first 20 bytes are the start marker (2) and the JFIF segment (18), so the file ends on a
    // segment boundary but never declares a frame.
    std::vector<uint8_t> noFrame(good.begin(), good.begin() + 20);
    noFrame.insert(noFrame.end(), {0xFF, 0xD9});
    EXPECT_EQ(message(noFrame).rfind("Invalid JPEG file", 0), 0u) << message(noFrame);
}
