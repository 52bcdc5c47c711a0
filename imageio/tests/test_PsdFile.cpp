/*
 * Tests the PSD reader and writer against each other and apart. Documents from sampleDocument are
 * encoded and decoded again, while fixture documents go through buildPsd to give files with other
 * modes, depths, compressions and damaged fields. Expected samples come from plane with a seed
 * tied to the channel id, so a swapped channel shows as wrong values. Failures arrive by two
 * roads: a broken layer is listed in errors and decoding goes on, whereas a broken header or
 * merged picture throws ImageFileError. The last tests compare encoded bytes and the plane forms
 * of layers.
 */
#include "CodecTestImages.h"
#include "PsdFixture.h"

#include "imageio/PsdFile.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tessel;
using namespace tessel::codectest;
using namespace tessel::psdtest;

namespace {

// One layer's expected samples per colour (red, green, blue) and alpha (empty: opaque, no plane).
struct Planes {
    std::vector<uint8_t> r, g, b, a;
};

// Planes are indexed row by row, y × w + x, while the image holds B,G,R triples, hence blue
// against px[0]. A failed ASSERT ends only this function; the calling test runs on.
void expectPixels(const ImageBuffer& image, int w, int h, const Planes& p) {
    ASSERT_EQ(image.width(), w);
    ASSERT_EQ(image.height(), h);
    ASSERT_EQ(image.hasAlpha(), !p.a.empty());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            const uint8_t* px = image.row(y) + x * 3;
            ASSERT_EQ(px[0], p.b[i]) << x << "," << y;
            ASSERT_EQ(px[1], p.g[i]) << x << "," << y;
            ASSERT_EQ(px[2], p.r[i]) << x << "," << y;
            if (!p.a.empty()) {
                ASSERT_EQ(image.alphaRow(y)[x], p.a[i]) << x << "," << y;
            }
        }
}

PsdDocument decode(const std::vector<uint8_t>& bytes) {
    return decodePsd(bytes.data(), bytes.size());
}

// Each channel's seed is its id plus 2: transparency (-1) gets 1, red 2, green 3 and blue 4, the
// seeds rgbPlanes uses for the expected result. The order of ids is the order in which the
// channels are stored. A user mask (-2) is made at the layer's size too, so a caller that wants
// another size has to replace that channel.
FixtureLayer rgbLayer(int left, int top, int w, int h, std::vector<int16_t> ids, uint16_t compression = Raw) {
    FixtureLayer l;
    l.left = left, l.top = top, l.right = left + w, l.bottom = top + h;
    for (int16_t id : ids)
        l.channels.push_back(channel(id, w, h, id + 2, compression));
    l.name = "Layer";
    return l;
}

// Has to keep the seeds of rgbLayer; changing one side alone breaks the tests that pair them.
Planes rgbPlanes(int w, int h, bool alpha) {
    return {plane(w, h, 2), plane(w, h, 3), plane(w, h, 4), alpha ? plane(w, h, 1) : std::vector<uint8_t>{}};
}

// The canvas is 6 by 5 whatever size the layers have. A test that changes the mode, depth or
// canvas and expects a merged picture must replace merged to match, since its samples are made for
// three channels of this size.
FixtureDocument rgbDocument(std::vector<FixtureLayer> layers) {
    FixtureDocument d;
    d.width = 6;
    d.height = 5;
    d.layers = std::move(layers);
    d.merged = flatMerged(3, 6, 5);
    return d;
}

// ---- Writing and reading back -----------------------------------------------------------

PsdDocument sampleDocument() {
    PsdDocument doc;
    doc.width = 40;
    doc.height = 30;
    doc.merged = patternImage(40, 30, true);
    // Resolution is 16.16 fixed point, so 300 dpi is 300 × 65536; it comes back in the merged
    // picture's metadata as dpiX 300.
    doc.resolution = PsdResolution{300u << 16, 1, 1, 300u << 16, 1, 1};
    PsdLayer opaque{"OR", 0, 0, patternImage(40, 30)};
    // Sticks out of the canvas on the left and at the bottom: x starts at -7, and 12 + 31 rows
    // reach 43 on a canvas 30 high.
    PsdLayer shifted{"SEL,true,2.5", -7, 12, patternImage(23, 31, true)};
    // The last character of the name lies outside the 16-bit range, so UTF-16 needs a surrogate
    // pair for it.
    PsdLayer unicode{"Ёлка ☃ \xF0\x9D\x84\x9E", 35, -4,
                     patternImage(300, 2, true)}; // wide rows, PackBits runs past 128
    // With one value throughout, each colour row of 300 bytes splits into packets of 128, 128 and
    // 44.
    std::fill(unicode.pixels.data(), unicode.pixels.data() + unicode.pixels.byteCount(), 9);
    PsdLayer empty{"empty", 0, 0, ImageBuffer()};
    doc.layers = {opaque, shifted, unicode, empty};
    return doc;
}

TEST(PsdFile, WrittenDocumentReadsBackExactly) {
    const PsdDocument doc = sampleDocument();
    const std::vector<uint8_t> bytes = encodePsd(doc);
    const PsdDocument back = decode(bytes);
    EXPECT_TRUE(back.errors.empty());
    EXPECT_TRUE(back.warnings.empty());
    EXPECT_EQ(back.width, 40);
    EXPECT_EQ(back.height, 30);
    EXPECT_EQ(back.resolution, doc.resolution);
    EXPECT_TRUE(back.merged.samePixels(doc.merged));
    EXPECT_DOUBLE_EQ(back.merged.metadata().dpiX, 300);
    ASSERT_EQ(back.layers.size(), doc.layers.size());
    for (size_t i = 0; i < doc.layers.size(); ++i) {
        SCOPED_TRACE(doc.layers[i].name);
        EXPECT_EQ(back.layers[i].name, doc.layers[i].name);
        EXPECT_EQ(back.layers[i].left, doc.layers[i].left);
        EXPECT_EQ(back.layers[i].top, doc.layers[i].top);
        EXPECT_TRUE(back.layers[i].pixels.samePixels(doc.layers[i].pixels));
    }
}

TEST(PsdFile, FlatChannelsArePackedAndNoisyOnesStoredRaw) {
    PsdDocument flat;
    flat.width = 1000;
    flat.height = 500;
    flat.merged.resize(1000, 500);
    // Raw samples would take 1,500,000 bytes. A flat row of 1000 packs into 8 runs of 2 bytes (7 ×
    // 128 + 104), plus 2 bytes for its length, so the 1500 rows come to 27,000.
    EXPECT_LT(encodePsd(flat).size(), 30'000u);

    PsdDocument noisy = flat;
    noisy.merged = patternImage(1000, 500);
    // The multiplication scatters the values, so that neighbouring bytes hardly form runs.
    for (size_t i = 0; i < noisy.merged.byteCount(); ++i)
        noisy.merged.data()[i] = uint8_t(i * 2654435761u >> 13);
    const std::vector<uint8_t> bytes = encodePsd(noisy);
    // Without runs, PackBits adds 8 header bytes and a 2-byte length to each row of 1000, about
    // 15,000 bytes in all. A limit of 100 bytes above the samples can therefore be met only by raw
    // storage.
    EXPECT_LE(bytes.size(), 1000u * 500 * 3 + 100);
    EXPECT_TRUE(decode(bytes).merged.samePixels(noisy.merged));
}

// Each step supplies what the one before lacked, so that each throw can be put down to its own
// cause.
TEST(PsdFile, WriterRefusesWhatTheFormatCannotHold) {
    PsdDocument doc;
    EXPECT_THROW(encodePsd(doc), ImageFileError); // no canvas
    doc.width = 4, doc.height = 4;
    doc.merged = patternImage(3, 4);
    EXPECT_THROW(encodePsd(doc), ImageFileError); // merged picture off the canvas size
    doc.merged = patternImage(4, 4);
    // Left 2,147,483,646 plus width 4 gives 2,147,483,650, above the signed 32-bit limit of
    // 2,147,483,647.
    doc.layers.push_back({"far", INT32_MAX - 1, 0, patternImage(4, 4)});
    EXPECT_THROW(encodePsd(doc), ImageFileError); // right edge past 32 bits
}

// ---- Files from other writers -------------------------------------------------------------

TEST(PsdFile, RgbChannelsArePickedByIdInAnyOrder) {
    // The ids give the stored order of the channels, -1 being transparency and -2 the user mask.
    // The expected colour planes are the same in each case, so a reader that went by position
    // would fail the mixed orders.
    const struct {
        const char* what;
        std::vector<int16_t> ids;
        bool alpha;
    } cases[] = {
        {"transparency last", {0, 1, 2, -1}, true},
        {"mixed", {2, -1, 0, 1}, true},
        {"reversed without transparency", {2, 1, 0}, false},
        {"with a user mask", {-1, 0, 1, 2, -2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureLayer layer = rgbLayer(1, 1, 4, 3, c.ids);
        if (std::find(c.ids.begin(), c.ids.end(), -2) != c.ids.end()) {
            // The mask is larger than the layer: it is stored at its own size.
            layer.maskData = std::vector<uint8_t>(20, 0);
            // The rectangle is top, left, bottom, right in 4 big-endian bytes each, so bytes 11
            // and 15 are the low bytes of bottom and right. The mask is thus 8 wide and 9 high, 72
            // samples against the layer's 12. The line below may use back() because -2 stands last
            // in its id list.
            layer.maskData[11] = 9, layer.maskData[15] = 8; // bottom 9, right 8
            layer.channels.back() = channel(-2, 8, 9, 7, PackBits);
        }
        const PsdDocument doc = decode(buildPsd(rgbDocument({layer})));
        EXPECT_TRUE(doc.errors.empty());
        ASSERT_EQ(doc.layers.size(), 1u);
        expectPixels(doc.layers[0].pixels, 4, 3, rgbPlanes(4, 3, c.alpha));
    }
}

TEST(PsdFile, EveryCompressionDecodes) {
    for (uint16_t compression : {Raw, PackBits, Zip, ZipPredicted}) {
        SCOPED_TRACE(compression);
        // The layer is far wider than the 6 by 5 canvas and must come back whole, not cut to it. A
        // row of 300 samples also needs more than one PackBits packet.
        FixtureDocument d = rgbDocument({rgbLayer(0, 0, 300, 3, {-1, 0, 1, 2}, compression)});
        d.merged.compression = compression;
        const PsdDocument doc = decode(buildPsd(d));
        EXPECT_TRUE(doc.errors.empty());
        ASSERT_EQ(doc.layers.size(), 1u);
        expectPixels(doc.layers[0].pixels, 300, 3, rgbPlanes(300, 3, true));
        const std::vector<uint8_t> flat(30, 200);
        expectPixels(doc.merged, 6, 5, {flat, flat, flat, {}});
    }
}

TEST(PsdFile, SixteenBitDocumentsAreReducedToEightBits) {
    for (uint16_t compression : {Raw, PackBits, ZipPredicted}) {
        SCOPED_TRACE(compression);
        FixtureDocument d = rgbDocument({});
        d.depth = 16;
        d.width = 3, d.height = 1;
        // Samples 0, 257 × 100 and 65535 in each channel.
        const std::vector<uint8_t> row = {0x00, 0x00, 0x64, 0x64, 0xFF, 0xFF};
        // The third value counts the samples in a row, not the bytes: 3 here for 6 bytes. The
        // merged picture is stored channel by channel, so the same row goes in three times.
        d.merged = {0, compression, 3, {}};
        for (int c = 0; c < 3; ++c)
            d.merged.samples.insert(d.merged.samples.end(), row.begin(), row.end());
        FixtureLayer l;
        l.right = 2, l.bottom = 1;
        // 0x7FFF is 32767, and 32767 / 257 is just under 127.5, which gives 127. 0x0100 is 256,
        // and 256 / 257 is just under 1, which gives 1, where a division that cuts off the
        // fraction would give 0.
        for (int16_t id : {0, 1, 2})
            l.channels.push_back({id, compression, 2, {0x7F, 0xFF, 0x01, 0x00}});
        d.layers = {l};
        const PsdDocument doc = decode(buildPsd(d));
        EXPECT_TRUE(doc.errors.empty());
        const std::vector<uint8_t> expected = {0, 100, 255};
        expectPixels(doc.merged, 3, 1, {expected, expected, expected, {}});
        expectPixels(doc.layers.at(0).pixels, 2, 1, {{127, 1}, {127, 1}, {127, 1}, {}});
    }
}

// Grey has the single colour id 0, and its plane is expected in red, green and blue alike. A layer
// that lists no id -1 must come out without an alpha plane, not with one filled with 255.
TEST(PsdFile, GreyLayersTakeTheirChannelsById) {
    FixtureDocument d;
    d.mode = 1, d.channels = 1, d.width = 4, d.height = 4;
    d.merged = {0, PackBits, 4, plane(4, 4, 5)};
    FixtureLayer withAlpha;
    withAlpha.right = 3, withAlpha.bottom = 2;
    withAlpha.channels = {channel(0, 3, 2, 6, ZipPredicted), channel(-1, 3, 2, 7)}; // transparency second
    FixtureLayer background;
    background.right = 4, background.bottom = 4;
    background.channels = {channel(0, 4, 4, 8)};
    d.layers = {withAlpha, background};
    const PsdDocument doc = decode(buildPsd(d));
    EXPECT_TRUE(doc.errors.empty());
    const auto grey = [](int w, int h, int seed) { return plane(w, h, seed); };
    expectPixels(doc.layers[0].pixels, 3, 2, {grey(3, 2, 6), grey(3, 2, 6), grey(3, 2, 6), plane(3, 2, 7)});
    expectPixels(doc.layers[1].pixels, 4, 4, {grey(4, 4, 8), grey(4, 4, 8), grey(4, 4, 8), {}});
    expectPixels(doc.merged, 4, 4, {grey(4, 4, 5), grey(4, 4, 5), grey(4, 4, 5), {}});
}

// The first layer lacks blue (id 2) and gives an empty picture and one entry in errors; it must
// not keep the second from being decoded.
TEST(PsdFile, LayersWithoutTheirColourChannelsFailAlone) {
    FixtureDocument d = rgbDocument({rgbLayer(0, 0, 2, 2, {-1, 0, 1}), rgbLayer(0, 0, 2, 2, {0, 1, 2})});
    PsdDocument doc = decode(buildPsd(d));
    EXPECT_EQ(doc.errors, std::vector<std::string>{kPsdNoRgbaChannels});
    ASSERT_EQ(doc.layers.size(), 2u);
    EXPECT_TRUE(doc.layers[0].pixels.empty());
    expectPixels(doc.layers[1].pixels, 2, 2, rgbPlanes(2, 2, false));

    d.mode = 1, d.channels = 1;
    d.merged = flatMerged(1, 6, 5);
    // Id 1 cannot stand in for the missing grey id 0, even with transparency present.
    d.layers = {rgbLayer(0, 0, 2, 2, {-1, 1})};
    doc = decode(buildPsd(d));
    EXPECT_EQ(doc.errors, std::vector<std::string>{kPsdNoGreyChannels});
}

TEST(PsdFile, LayerListDetails) {
    FixtureLayer named = rgbLayer(-3, -2, 2, 2, {0, 1, 2});
    named.name = "Jacket";
    named.maskData = std::vector<uint8_t>(36, 0); // user mask and real mask
    // Lies wholly off the 6 by 5 canvas, yet has to stay in the list at its own position.
    FixtureLayer outside = rgbLayer(100, 100, 2, 2, {0, 1, 2});
    // Takes precedence over the plain name that rgbLayer sets.
    outside.unicodeName = u"Ärmel";
    FixtureDocument d = rgbDocument({named, outside, rgbLayer(0, 0, 1, 1, {0, 1, 2})});
    // The sign of the stored count is a flag about the merged picture's transparency; the number
    // of layers is the absolute value, 3 here.
    d.negativeLayerCount = true;
    d.resources = resolutionResource(300);
    const PsdDocument doc = decode(buildPsd(d));
    EXPECT_TRUE(doc.errors.empty());
    ASSERT_EQ(doc.layers.size(), 3u);
    EXPECT_EQ(doc.layers[0].name, "Jacket");
    EXPECT_EQ(doc.layers[0].left, -3);
    EXPECT_EQ(doc.layers[0].top, -2);
    EXPECT_EQ(doc.layers[1].name, "Ärmel");
    EXPECT_EQ(doc.layers[1].left, 100);
    ASSERT_TRUE(doc.resolution);
    EXPECT_EQ(doc.resolution->hRes, 300u << 16);
    EXPECT_EQ(doc.resolution->hResUnit, 1);
}

TEST(PsdFile, SectionVariants) {
    FixtureDocument d = rgbDocument({});
    d.layerSection = false;
    PsdDocument doc = decode(buildPsd(d));
    EXPECT_TRUE(doc.layers.empty());
    EXPECT_TRUE(doc.errors.empty() && doc.warnings.empty());

    d = rgbDocument({rgbLayer(0, 0, 1, 1, {0, 1, 2})});
    // Leaving out this part is worth a warning, not a failure: the layer is still read.
    d.globalMaskInfo = false;
    doc = decode(buildPsd(d));
    EXPECT_EQ(doc.warnings, std::vector<std::string>{kPsdNoMaskInfo});
    EXPECT_EQ(doc.layers.size(), 1u);
}

TEST(PsdFile, OtherColourModes) {
    // CMYK: layers give no picture; the merged picture is converted (255 stored = no ink).
    FixtureDocument cmyk = rgbDocument({rgbLayer(0, 0, 2, 2, {0, 1, 2, 3})});
    cmyk.mode = 4, cmyk.channels = 4, cmyk.width = 1, cmyk.height = 1;
    // The four samples of the one pixel are cyan, magenta, yellow and black in that order. The 0
    // for magenta takes away green and leaves red and blue at 255.
    cmyk.merged = {0, Raw, 1, {255, 0, 255, 255}}; // full magenta
    PsdDocument doc = decode(buildPsd(cmyk));
    EXPECT_TRUE(doc.errors.empty());
    ASSERT_EQ(doc.layers.size(), 1u);
    EXPECT_TRUE(doc.layers[0].pixels.empty());
    expectPixels(doc.merged, 1, 1, {{255}, {0}, {255}, {}});

    FixtureDocument indexed = rgbDocument({});
    indexed.mode = 2, indexed.channels = 1, indexed.width = 2, indexed.height = 1;
    // The palette is 256 reds, then 256 greens, then 256 blues, so entry 1 sits at 1, 257 and 513.
    // Pixel values 1 and 0 therefore give red 10, green 20, blue 30 and then black.
    indexed.colourModeData.assign(768, 0);
    indexed.colourModeData[1] = 10, indexed.colourModeData[256 + 1] = 20,
    indexed.colourModeData[512 + 1] = 30;
    indexed.merged = {0, Raw, 2, {1, 0}};
    doc = decode(buildPsd(indexed));
    expectPixels(doc.merged, 2, 1, {{10, 0}, {20, 0}, {30, 0}, {}});
}

// ---- Broken and hostile files ---------------------------------------------------------------

std::vector<uint8_t> patched(std::vector<uint8_t> bytes, size_t at, std::vector<uint8_t> with) {
    // Overwrites without changing the length, so the offsets and stored lengths around the patch
    // stay as they were. The patch must end within bytes, as nothing here makes room for more.
    std::copy(with.begin(), with.end(), bytes.begin() + long(at));
    return bytes;
}

TEST(PsdFile, HostileFilesFailWithAClearError) {
    FixtureDocument d = rgbDocument({rgbLayer(0, 0, 4, 3, {-1, 0, 1, 2}, PackBits)});
    d.merged.compression = PackBits;
    const std::vector<uint8_t> good = buildPsd(d);
    const size_t layerSection = 26 + 4 + 4 + 4; // header, empty mode data and resources, section length
    // Skips the 4-byte layer info length and the 2-byte layer count. With layerSection at 38, the
    // first record starts at 44 with top, left, bottom and right in 4 bytes each, hence record + 8
    // is bottom.
    const size_t record = layerSection + 4 + 2;
    // After the 16-byte rectangle come the channel count and the first channel's id, 2 bytes each,
    // which puts the length at 64.
    const size_t firstChannelLength = record + 16 + 2 + 2;

    // Rebuilds the file from a changed copy of d, so the builder lays out the new content afresh,
    // whereas patched alters a few bytes and leaves the rest alone.
    auto fixture = [&](auto change) {
        FixtureDocument f = d;
        change(f);
        return buildPsd(f);
    };
    // Patch offsets below 26 fall in the header: 4 is the version, 12 the channel count, 14 the
    // height and 22 the depth; 26 is the length of the mode data. In the layer, channels[1] is
    // red, since the ids start with -1, and a 4 by 2 channel holds 8 samples where the 4 by 3
    // layer needs 12.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string failure; // "layers:" + message when only the layers fail
    } cases[] = {
        {"not a PSD", bytesOf("8BPX and more bytes than the header needs"), kPsdFormatError},
        {"PSB", patched(good, 4, {0, 2}), "Cannot load image. Large documents (PSB) are not supported."},
        {"1 bit", patched(good, 22, {0, 1}),
         "Cannot load image. PSD documents with 1 or 32 bits per channel are not supported."},
        {"32 bit", patched(good, 22, {0, 32}),
         "Cannot load image. PSD documents with 1 or 32 bits per channel are not supported."},
        {"no channels", patched(good, 12, {0, 0}), kPsdFormatError},
        {"huge canvas", patched(good, 14, {0x7F, 0xFF, 0xFF, 0xFF}),
         "Cannot load image. The PSD document is too large."},
        {"mode data past the end", patched(good, 26, {0x7F, 0, 0, 0}),
         "Cannot load image. The PSD file ends before its data."},
        {"layer section past the end", patched(good, layerSection - 4, {0x7F, 0, 0, 0}),
         "Cannot load image. The PSD file ends before its data."},
        {"channel length past the section", patched(good, firstChannelLength, {0x7F, 0, 0, 0}),
         "layers:Cannot load image. The PSD file ends before its data."},
        {"bad blend signature", fixture([](FixtureDocument& f) { f.layers[0].blendSignature = "8BIX"; }),
         std::string("layers:") + kPsdBadSignature},
        {"inverted layer", patched(good, record, {0, 0, 0, 9}),
         "layers:Cannot load image. A layer of the PSD file has an invalid size."},
        {"huge layer", patched(good, record + 8, {0x7F, 0xFF, 0xFF, 0xFF}),
         "layers:Cannot load image. A layer of the PSD file is too large."},
        {"unknown compression", fixture([](FixtureDocument& f) { f.layers[0].channels[1].compression = 9; }),
         "layers:Cannot load image. The compression scheme is not supported for PSD files."},
        {"raw channel too short",
         fixture([](FixtureDocument& f) { f.layers[0].channels[1] = channel(0, 4, 2, 1); }),
         "layers:Cannot load image. The PSD file ends before its data."},
        {"corrupt ZIP",
         fixture([](FixtureDocument& f) { f.layers[0].channels[1] = channel(0, 4, 2, 1, Zip); }),
         "layers:Cannot load image. Corrupt ZIP data in the PSD file."},
        {"PackBits row too short", fixture([](FixtureDocument& f) {
             // The number of rows is right, but each unpacks to 3 samples where the layer is 4
             // wide.
             f.layers[0].channels[1] = {0, PackBits, 3, plane(3, 3, 1)};
         }),
         "layers:Cannot load image. A PackBits row of the PSD file is too short."},
        {"merged picture truncated", std::vector<uint8_t>(good.begin(), good.end() - 3),
         "Cannot load image. The PSD file ends before its data."},
        {"palette missing", fixture([](FixtureDocument& f) {
             // Mode 2 is indexed colour, which needs a 768-byte table that this document does not
             // have.
             f.mode = 2;
             f.layers.clear();
         }),
         kPsdFormatError},
        {"Lab", fixture([](FixtureDocument& f) {
             f.mode = 9;
             f.layers.clear();
         }),
         kPsdUnsupportedMode},
        {"bad resource", fixture([](FixtureDocument& f) { f.resources = bytesOf("8BIX0000000000"); }),
         std::string("layers:") + kPsdBadSignature},
    };
    // Folds three outcomes into one text: the message of a thrown error, the first layer error
    // with its prefix, or "decoded" when nothing failed, so a file accepted by mistake shows up as
    // a mismatch.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string failure;
        try {
            const PsdDocument doc = decode(c.bytes);
            failure = doc.errors.empty() ? "decoded" : "layers:" + doc.errors.front();
        } catch (const ImageFileError& e) {
            failure = e.what();
        }
        EXPECT_EQ(failure, c.failure);
    }
}

TEST(PsdFile, EveryTruncationFailsCleanly) {
    const std::vector<uint8_t> good = encodePsd(sampleDocument());
    // The step grows with the position: each length up to 64 is tried, then every second one, and
    // near 6400 about every hundredth. The headers are covered closely while the number of decodes
    // stays low.
    for (size_t size = 0; size < good.size(); size += 1 + size / 64) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + long(size));
        // The lambda is needed because default arguments do not travel with a function pointer.
        // The 17 characters are the length of the opening compared here. The merged picture comes
        // last in the file, so even a cut that leaves all layers whole has to fail.
        EXPECT_EQ(failureOf([](const uint8_t* p, size_t n) { return decodePsd(p, n); }, cut).substr(0, 17),
                  "Cannot load image")
            << size;
    }
}

// ---- The image file front end and other readers ---------------------------------------------

TEST(PsdFile, ImageFilesOpenAsTheirMergedPicture) {
    const PsdDocument doc = sampleDocument();
    const std::vector<uint8_t> bytes = encodePsd(doc);
    // Detection, probing and decoding get no hint of the format and have to find it from the bytes
    // alone.
    EXPECT_EQ(detectFormat(bytes.data(), bytes.size()), ImageFormat::Psd);
    const ImageInfo info = probeImage(bytes.data(), bytes.size());
    EXPECT_EQ(info.format, ImageFormat::Psd);
    EXPECT_EQ(info.width, 40);
    EXPECT_EQ(info.height, 30);
    EXPECT_TRUE(decodeImage(bytes.data(), bytes.size()).samePixels(doc.merged));
}

// Runs a program with its standard output going to a file, and returns that output.
std::string outputOf(const std::filesystem::path& exe, const std::vector<std::string>& args) {
    const std::filesystem::path out = std::filesystem::temp_directory_path() / "identify.txt";
    const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Keeps a copy of the real standard output, then points that descriptor at the file, for the
    // program started below to inherit.
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(file, STDOUT_FILENO);
    ::close(file);
    const ProcessResult result = runProcess(exe, args);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    // Standard output is back in place by now, so a failure message does not end up in the
    // captured file. EXPECT lets the function go on and return what was written.
    EXPECT_TRUE(result.exited && result.exitCode == 0);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PsdFile, ImageMagickListsTheWrittenLayers) {
    const std::filesystem::path identify = "/usr/bin/identify";
    if (!std::filesystem::exists(identify)) GTEST_SKIP() << "ImageMagick's identify is not installed";
    PsdDocument doc;
    doc.width = 40;
    doc.height = 30;
    doc.merged = patternImage(40, 30);
    doc.layers = {{"OR", 0, 0, patternImage(40, 30)},
                  {"HP", 5, 7, patternImage(12, 9, true)},
                  {"SEL,false,0", 20, 3, patternImage(17, 20)}};
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "layers.psd";
    const std::vector<uint8_t> bytes = encodePsd(doc);
    // The temporary stream closes at the end of this statement, so the file is complete before
    // identify opens it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    // The doubled backslash hands identify a backslash and an n, which it turns into a line break
    // itself.
    const std::string listed = outputOf(identify, {"identify", "-format", "%w %h %X %Y\\n", file.string()});
    // The first line is the merged picture; the other three are the layers in document order with
    // their offsets.
    EXPECT_EQ(listed, "40 30 +0 +0\n"
                      "40 30 +0 +0\n"
                      "12 9 +5 +7\n"
                      "17 20 +20 +3\n");
}

} // namespace

// ---- Writing from plane views, reading without the merged picture --------------------------

// The layer's planes column by column (sample (x, y) at x × height + y), as a program holding
// column-major planes passes them.
struct ColumnPlanes {
    std::vector<uint8_t> r, g, b, a;
};

// Splits rows of B,G,R into planes stored column after column: in an image 2 high, sample (1, 0)
// lands at 1 × 2 + 0 = 2. Alpha stays empty for an opaque image, and the caller goes by that when
// it sets the views.
ColumnPlanes columnsOf(const ImageBuffer& image) {
    const int w = image.width(), h = image.height();
    ColumnPlanes out;
    for (std::vector<uint8_t>* p : {&out.r, &out.g, &out.b})
        p->resize(size_t(w) * size_t(h));
    if (image.hasAlpha()) out.a.resize(size_t(w) * size_t(h));
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const size_t i = size_t(x) * size_t(h) + size_t(y);
            out.b[i] = image.row(y)[x * 3];
            out.g[i] = image.row(y)[x * 3 + 1];
            out.r[i] = image.row(y)[x * 3 + 2];
            if (image.hasAlpha()) out.a[i] = image.alphaRow(y)[x];
        }
    return out;
}

TEST(PsdFile, PlaneViewsAndAMergedLayerWriteTheSameBytes) {
    PsdDocument doc = sampleDocument();
    doc.merged = doc.layers[0].pixels; // the opaque layer covers the canvas
    const std::vector<uint8_t> expected = encodePsd(doc);

    PsdDocument viewed = doc;
    viewed.merged = ImageBuffer();
    // Names the layer that stands in for the merged picture, which is now empty. The expected
    // bytes were made with that layer's pixels as merged, so the two can match.
    viewed.mergedLayer = 0;
    std::vector<ColumnPlanes> columns;
    columns.reserve(doc.layers.size());
    for (PsdLayer& layer : viewed.layers) {
        if (layer.pixels.empty()) continue;
        const ColumnPlanes& c = columns.emplace_back(columnsOf(layer.pixels));
        const size_t h = size_t(layer.pixels.height());
        layer.viewWidth = layer.pixels.width();
        layer.viewHeight = layer.pixels.height();
        // A view is a pointer, the step to the next column and the step to the next row: h and 1
        // for column-major data. The pointers lead into columns, which must outlive both encodes.
        layer.red = {c.r.data(), h, 1};
        layer.green = {c.g.data(), h, 1};
        layer.blue = {c.b.data(), h, 1};
        if (!c.a.empty()) layer.alpha = {c.a.data(), h, 1};
        // Emptied so that the views are the only source of the samples.
        layer.pixels = ImageBuffer();
    }
    EXPECT_EQ(encodePsd(viewed), expected);

    const PsdPieces pieces = encodePsdPieces(viewed);
    std::vector<uint8_t> joined;
    for (const std::span<const uint8_t>& piece : pieces.pieces)
        joined.insert(joined.end(), piece.begin(), piece.end());
    EXPECT_EQ(joined, expected);
}

// PackBits as plainly as it can be written: runs of 3 to 128 equal bytes, literals of the rest.
std::vector<uint8_t> referencePackBits(const uint8_t* src, size_t n) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < n;) {
        size_t run = 1;
        while (i + run < n && run < 128 && src[i + run] == src[i])
            ++run;
        if (run >= 3) {
            // As a signed byte this is 1 - run: 254 for a run of 3, 129 for one of 128. Four bytes
            // of 7 and one of 5 become 253, 7, 0, 5, the 0 heading a literal of one byte.
            out.push_back(uint8_t(257 - run));
            out.push_back(src[i]);
            i += run;
            continue;
        }
        size_t j = i;
        // A literal ends after 128 bytes or where three equal bytes begin; a pair stays inside it.
        // As run is below 3 here, the first byte always passes the test, so the outer loop moves
        // on by at least one byte.
        while (j < n && j - i < 128 && !(j + 2 < n && src[j] == src[j + 1] && src[j] == src[j + 2]))
            ++j;
        out.push_back(uint8_t(j - i - 1));
        out.insert(out.end(), src + i, src + j);
        i = j;
    }
    return out;
}

TEST(PsdFile, PackedRowsMatchPlainPackBits) {
    // Runs of every length from 1 to 140 with literals between, at every offset in a word,
    // across widths that end a row inside a word.
    for (const int w : {1, 2, 3, 9, 17, 130, 301}) {
        SCOPED_TRACE(w);
        PsdDocument doc;
        doc.width = w;
        doc.height = 40;
        doc.merged.resize(w, 40);
        // Seeding with the width gives each width its own picture, the same one each time the test
        // runs.
        uint32_t state = uint32_t(w);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < w;) {
                state = state * 1103515245u + 12345u;
                const int run = std::min(w - x, int(state >> 16) % 141 + 1);
                const uint8_t value = uint8_t(state >> 8) % 3;
                // Runs below 3 add k, so their bytes differ and serve as literals: value 1 and run
                // 2 give 1, 2 in the first channel. Longer runs keep one value. Adding c sets the
                // three channels apart, so a wrong channel order is noticed.
                for (int k = 0; k < run; ++k, ++x)
                    for (int c = 0; c < 3; ++c)
                        doc.merged.row(y)[x * 3 + c] = uint8_t(value + (run < 3 ? k + c : c));
            }
        const std::vector<uint8_t> bytes = encodePsd(doc);
        std::vector<uint8_t> lengths, rows;
        // The file holds red, green, blue and the image B,G,R, so c counts down. All row lengths,
        // 2 bytes each with the high byte first, stand ahead of all the packed rows.
        for (int c = 2; c >= 0; --c)
            for (int y = 0; y < 40; ++y) {
                std::vector<uint8_t> line(static_cast<size_t>(w));
                for (int x = 0; x < w; ++x)
                    line[size_t(x)] = doc.merged.row(y)[x * 3 + c];
                const std::vector<uint8_t> packed = referencePackBits(line.data(), line.size());
                lengths.push_back(uint8_t(packed.size() >> 8));
                lengths.push_back(uint8_t(packed.size()));
                rows.insert(rows.end(), packed.begin(), packed.end());
            }
        // The packed form is used only when it is smaller. A row one sample wide packs to 2 bytes
        // plus 2 for its length, against 1 raw, so such a picture has no packed block to compare.
        if (rows.size() + lengths.size() >= size_t(w) * 40 * 3) continue; // stored raw
        // The two bytes 0, 1 are the code for PackBits. The merged picture is the last part of the
        // file, so the block is compared with the file's tail.
        std::vector<uint8_t> block{0, 1};
        block.insert(block.end(), lengths.begin(), lengths.end());
        block.insert(block.end(), rows.begin(), rows.end());
        ASSERT_GE(bytes.size(), block.size());
        EXPECT_TRUE(std::equal(block.begin(), block.end(), bytes.end() - std::ptrdiff_t(block.size())));
    }
}

TEST(PsdFile, LayersReadWithoutTheMergedPictureWhichIsStillChecked) {
    const PsdDocument doc = sampleDocument();
    const std::vector<uint8_t> bytes = encodePsd(doc);
    // The last argument, false, leaves merged empty. Its data is still checked, which is why a
    // single byte missing at the end has to throw, not just add to errors.
    const PsdDocument back = decodePsd(bytes.data(), bytes.size(), true, false);
    EXPECT_TRUE(back.errors.empty());
    EXPECT_TRUE(back.merged.empty());
    ASSERT_EQ(back.layers.size(), doc.layers.size());
    for (size_t i = 0; i < doc.layers.size(); ++i)
        EXPECT_TRUE(back.layers[i].pixels.samePixels(doc.layers[i].pixels)) << i;
    // A merged picture cut short fails as it does when it is decoded.
    EXPECT_THROW(decodePsd(bytes.data(), bytes.size() - 1, true, false), ImageFileError);
}

TEST(PsdFile, LayersReadAsPlanesHoldTheDecodedChannels) {
    const auto asPlanes = [](const std::vector<uint8_t>& bytes) {
        return decodePsd(bytes.data(), bytes.size(), true, false, PsdLayerForm::Planes);
    };
    // This form of std::equal compares lengths too, so an empty want demands an empty plane, as
    // for the alpha of the second layer.
    const auto expectPlane = [](const PsdBuffer& got, const std::vector<uint8_t>& want) {
        EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin(), want.end()));
    };
    // RGB channels in any order, with and without transparency; a layer that cannot be
    // composed and an empty one have no planes.
    const PsdDocument rgb = asPlanes(buildPsd(rgbDocument(
        {rgbLayer(1, 2, 4, 3, {2, -1, 0, 1}, PackBits), rgbLayer(0, 0, 6, 5, {1, 0, 2}, ZipPredicted),
         rgbLayer(0, 0, 2, 2, {0, 1}), rgbLayer(0, 0, 0, 0, {})})));
    ASSERT_EQ(rgb.layers.size(), 4u);
    // The one error comes from the layer without blue; the 0 by 0 layer adds none.
    EXPECT_EQ(rgb.errors, std::vector<std::string>{kPsdNoRgbaChannels});
    for (int i = 0; i < 2; ++i) {
        const PsdLayer& layer = rgb.layers[size_t(i)];
        const int w = i == 0 ? 4 : 6, h = i == 0 ? 3 : 5;
        const Planes want = rgbPlanes(w, h, i == 0);
        EXPECT_TRUE(layer.pixels.empty());
        EXPECT_EQ(layer.planeWidth, w);
        EXPECT_EQ(layer.planeHeight, h);
        // The planes stand in the order red, green, blue, though the two layers store their
        // channels as 2, -1, 0, 1 and 1, 0, 2.
        ASSERT_EQ(layer.colourPlanes.size(), 3u);
        expectPlane(layer.colourPlanes[0], want.r);
        expectPlane(layer.colourPlanes[1], want.g);
        expectPlane(layer.colourPlanes[2], want.b);
        expectPlane(layer.alphaPlane, want.a);
    }
    EXPECT_TRUE(rgb.layers[2].colourPlanes.empty());
    EXPECT_TRUE(rgb.layers[3].colourPlanes.empty());

    // A grey layer has its one plane.
    FixtureDocument d;
    d.mode = 1, d.channels = 1, d.width = 4, d.height = 4;
    d.merged = {0, PackBits, 4, plane(4, 4, 5)};
    FixtureLayer greyLayer;
    greyLayer.right = 3, greyLayer.bottom = 2;
    // Transparency is stored first here, so taking the first channel as grey would fail.
    greyLayer.channels = {channel(-1, 3, 2, 7), channel(0, 3, 2, 6)};
    d.layers = {greyLayer};
    const PsdDocument grey = asPlanes(buildPsd(d));
    ASSERT_EQ(grey.layers.size(), 1u);
    ASSERT_EQ(grey.layers[0].colourPlanes.size(), 1u);
    expectPlane(grey.layers[0].colourPlanes[0], plane(3, 2, 6));
    expectPlane(grey.layers[0].alphaPlane, plane(3, 2, 7));
}
