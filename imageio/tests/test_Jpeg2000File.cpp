/*
 * Makes JPEG 2000 files in memory with OpenJPEG's encoder and checks what decodeJpeg2000 and
 * probeJpeg2000 give back. A test describes an image as an EncodeSpec whose components compute
 * their samples from coordinates; encode() fills an OpenJPEG image from it and collects the bytes
 * through stream callbacks. Because the coding is lossless, decoded pixels can be compared with
 * the same sample functions. Where the encoder cannot produce the wanted file, the finished bytes
 * are patched: a colour box is swapped, or size fields are overwritten.
 */
#include "imageio/ImageFile.h"
#include "imageio/Jpeg2000File.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <openjpeg.h>

namespace tessel {
namespace {

// One component for the encoder: its subsampling, precision and sample function.
struct Component {
    uint32_t dx = 1;
    uint32_t dy = 1;
    uint32_t precision = 8;
    bool alpha = false;
    // Must be set, as encode() calls it for each sample and an empty std::function throws; its
    // values have to fit the precision.
    std::function<int(uint32_t x, uint32_t y)> sample; // in the component's own grid
};

struct EncodeSpec {
    uint32_t width = 0;
    uint32_t height = 0;
    OPJ_COLOR_SPACE colourSpace = OPJ_CLRSPC_SRGB;
    OPJ_CODEC_FORMAT format = OPJ_CODEC_JP2;
    std::vector<Component> components;
};

// The encoder's output: written bytes and a position it may seek back to.
struct Output {
    std::vector<uint8_t> bytes;
    size_t position = 0;
};

OPJ_SIZE_T writeOut(void* buffer, OPJ_SIZE_T size, void* user) {
    auto& out = *static_cast<Output*>(user);
    // Writes after a seek back overwrite bytes in place; only what passes the end grows the
    // vector, and a gap left by a skip is filled with zeros.
    if (out.position + size > out.bytes.size()) out.bytes.resize(out.position + size);
    std::memcpy(out.bytes.data() + out.position, buffer, size);
    out.position += size;
    return size;
}
OPJ_OFF_T skipOut(OPJ_OFF_T size, void* user) {
    auto& out = *static_cast<Output*>(user);
    out.position += size_t(size);
    return size;
}
OPJ_BOOL seekOut(OPJ_OFF_T position, void* user) {
    // Seeks are absolute, skips relative. The encoder seeks back to fill in lengths it knows only
    // after writing the data, such as that of the JP2 codestream box.
    static_cast<Output*>(user)->position = size_t(position);
    return OPJ_TRUE;
}

// Lossless JPEG 2000 made with OpenJPEG's own encoder.
std::vector<uint8_t> encode(const EncodeSpec& spec) {
    std::vector<opj_image_cmptparm_t> params(spec.components.size());
    for (size_t c = 0; c < params.size(); ++c) {
        const Component& comp = spec.components[c];
        // Zero suits the fields not set below: origin at 0, 0 and unsigned samples.
        std::memset(&params[c], 0, sizeof params[c]);
        params[c].dx = comp.dx;
        params[c].dy = comp.dy;
        // Rounded up, so that a partial cell at the edge still has a sample: 9 rows with dy 2 give
        // (9 + 1) / 2 = 5.
        params[c].w = (spec.width + comp.dx - 1) / comp.dx;
        params[c].h = (spec.height + comp.dy - 1) / comp.dy;
        params[c].prec = comp.precision;
    }
    std::unique_ptr<opj_image_t, void (*)(opj_image_t*)> image(
        opj_image_create(uint32_t(params.size()), params.data(), spec.colourSpace), opj_image_destroy);
    // The image's extent on the full-size grid has to be set by hand; opj_image_create takes only
    // the components' sizes.
    image->x1 = spec.width;
    image->y1 = spec.height;
    for (size_t c = 0; c < params.size(); ++c) {
        opj_image_comp_t& comp = image->comps[c];
        comp.alpha = spec.components[c].alpha ? 1 : 0;
        for (uint32_t y = 0; y < comp.h; ++y)
            for (uint32_t x = 0; x < comp.w; ++x)
                comp.data[y * comp.w + x] = spec.components[c].sample(x, y);
    }
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0; // lossless
    parameters.cp_disto_alloc = 1;
    parameters.numresolution = 3;
    std::unique_ptr<opj_codec_t, void (*)(opj_codec_t*)> codec(opj_create_compress(spec.format),
                                                               opj_destroy_codec);
    Output out;
    // Declared after out, so the stream is destroyed before the bytes it points to. OPJ_FALSE
    // makes it an output stream, and the null free function leaves out owned by this function.
    std::unique_ptr<opj_stream_t, void (*)(opj_stream_t*)> stream(opj_stream_create(1 << 16, OPJ_FALSE),
                                                                  opj_stream_destroy);
    opj_stream_set_user_data(stream.get(), &out, nullptr);
    opj_stream_set_write_function(stream.get(), writeOut);
    opj_stream_set_skip_function(stream.get(), skipOut);
    opj_stream_set_seek_function(stream.get(), seekOut);
    const bool ok = opj_setup_encoder(codec.get(), &parameters, image.get()) &&
                    opj_start_compress(codec.get(), image.get(), stream.get()) &&
                    opj_encode(codec.get(), stream.get()) && opj_end_compress(codec.get(), stream.get());
    if (!ok) throw std::runtime_error("fixture not encoded");
    return out.bytes;
}

Component plane(std::function<int(uint32_t, uint32_t)> sample, uint32_t precision = 8) {
    Component c;
    c.precision = precision;
    c.sample = std::move(sample);
    return c;
}

// The three channels differ in both directions, so swapped channels or axes show up: at (4, 2) red
// is 40, green 66 and blue 241.
int redAt(uint32_t x, uint32_t y) {
    return int((x * 9 + y * 2) & 255);
}
int greenAt(uint32_t x, uint32_t y) {
    return int((x * 3 + y * 7 + 40) & 255);
}
int blueAt(uint32_t x, uint32_t y) {
    // Unsigned arithmetic wraps and the mask keeps the low byte: at (63, 63) the difference is
    // -123, stored as 133.
    return int((255 - x - y * 5) & 255);
}

TEST(Jpeg2000Read, LosslessRgbAndGreyInBothContainers) {
    for (OPJ_CODEC_FORMAT format : {OPJ_CODEC_JP2, OPJ_CODEC_J2K}) {
        SCOPED_TRACE(format);
        EncodeSpec rgb{29, 17, OPJ_CLRSPC_SRGB, format, {plane(redAt), plane(greenAt), plane(blueAt)}};
        const std::vector<uint8_t> file = encode(rgb);
        const ImageInfo info = probeJpeg2000(file.data(), file.size());
        EXPECT_EQ(info.format, ImageFormat::Jpeg2000);
        EXPECT_EQ(info.width, 29);
        EXPECT_EQ(info.height, 17);
        const ImageBuffer image = decodeJpeg2000(file.data(), file.size());
        ASSERT_EQ(image.width(), 29);
        ASSERT_EQ(image.height(), 17);
        EXPECT_FALSE(image.hasAlpha());
        for (uint32_t y = 0; y < 17; ++y)
            for (uint32_t x = 0; x < 29; ++x) {
                // Decoded rows hold blue, green, red.
                const uint8_t* p = image.row(int(y)) + 3 * x;
                ASSERT_EQ(p[0], blueAt(x, y));
                ASSERT_EQ(p[1], greenAt(x, y));
                ASSERT_EQ(p[2], redAt(x, y));
            }

        EncodeSpec grey{13, 11, OPJ_CLRSPC_GRAY, format, {plane(greenAt)}};
        const std::vector<uint8_t> greyFile = encode(grey);
        const ImageBuffer greyImage = decodeJpeg2000(greyFile.data(), greyFile.size());
        for (uint32_t y = 0; y < 11; ++y)
            for (uint32_t x = 0; x < 13; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(greyImage.row(int(y))[3 * x + c], greenAt(x, y));
    }
}

TEST(Jpeg2000Read, AlphaComponentBecomesTheAlphaPlane) {
    Component alpha = plane([](uint32_t x, uint32_t) { return int(x * 20); });
    // The flag needs the JP2 container: it is stored in a channel definition box, for which a bare
    // codestream has no place.
    alpha.alpha = true;
    const EncodeSpec spec{
        12, 5, OPJ_CLRSPC_SRGB, OPJ_CODEC_JP2, {plane(redAt), plane(greenAt), plane(blueAt), alpha}};
    const std::vector<uint8_t> file = encode(spec);
    const ImageBuffer image = decodeJpeg2000(file.data(), file.size());
    ASSERT_TRUE(image.hasAlpha());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(image.alphaRow(y)[x], x * 20);
    EXPECT_EQ(image.row(2)[3 * 4 + 2], redAt(4, 2));
}

TEST(Jpeg2000Read, PrecisionIsScaledToEightBits) {
    struct Case {
        uint32_t precision;
        int value;
        uint8_t expected;
    };
    // Values scale by 255 / (2^precision - 1) with rounding: 2048 × 255 / 4095 is 127.53 and gives
    // 128, while 9 × 255 / 15 gives 153. A plain shift would turn the 9 into 144.
    const Case cases[] = {{12, 4095, 255},  {12, 2048, 128}, {12, 0, 0},
                          {16, 32896, 128}, {4, 9, 153},     {1, 1, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.precision);
        const EncodeSpec spec{4,
                              4,
                              OPJ_CLRSPC_GRAY,
                              OPJ_CODEC_J2K,
                              {plane([&](uint32_t, uint32_t) { return c.value; }, c.precision)}};
        const std::vector<uint8_t> file = encode(spec);
        const ImageBuffer image = decodeJpeg2000(file.data(), file.size());
        EXPECT_EQ(image.row(3)[9], c.expected);
    }
}

TEST(Jpeg2000Read, SubsampledChromaIsUpsampledAndConverted) {
    // sYCC with half-size chroma: grey on the left half, reddish (Cr high) on the right.
    Component cb = plane([](uint32_t, uint32_t) { return 128; });
    // x counts chroma samples here: the first four cover image columns 0 to 7.
    Component cr = plane([](uint32_t x, uint32_t) { return x < 4 ? 128 : 200; });
    cb.dx = cb.dy = cr.dx = cr.dy = 2;
    const EncodeSpec spec{
        16, 9, OPJ_CLRSPC_SYCC, OPJ_CODEC_JP2, {plane([](uint32_t, uint32_t) { return 100; }), cb, cr}};
    const std::vector<uint8_t> file = encode(spec);
    const ImageBuffer image = decodeJpeg2000(file.data(), file.size());
    ASSERT_EQ(image.width(), 16);
    ASSERT_EQ(image.height(), 9);
    for (int y = 0; y < 9; ++y) {
        // Columns 7 and 8 meet at the chroma edge, so exact values on both sides need each chroma
        // sample repeated over its pixels; smoothing would mix them.
        const uint8_t* left = image.row(y) + 3 * 7;
        EXPECT_EQ(left[0], 100);
        EXPECT_EQ(left[1], 100);
        EXPECT_EQ(left[2], 100);
        const uint8_t* right = image.row(y) + 3 * 8;
        EXPECT_EQ(right[2], 201); // 100 + 1.402 × 72
        // Green drops by about 0.714 × 72, to 49.
        EXPECT_LT(right[1], 60);
        EXPECT_EQ(right[0], 100);
    }
}

uint32_t bigEndian32(const uint8_t* p) {
    // Without the cast, a first byte of 128 or more would be shifted into the sign bit of an int.
    return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}
void putBigEndian32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}

// OpenJPEG's encoder cannot embed a profile, so the test swaps the JP2 header's
// enumerated colour box for an ICC one (method 2) by hand.
std::vector<uint8_t> withProfileColourBox(std::vector<uint8_t> jp2, const std::vector<uint8_t>& icc) {
    // A box starts with its length, header included, and a four-letter type, so adding the length
    // leads to the next one. The walk relies on the box being there and on real lengths before it,
    // not the special values 0 and 1.
    size_t header = 0;
    while (std::memcmp(jp2.data() + header + 4, "jp2h", 4) != 0)
        header += bigEndian32(jp2.data() + header);
    // jp2h is a box of boxes; its first child follows the 8-byte header.
    size_t colr = header + 8;
    while (std::memcmp(jp2.data() + colr + 4, "colr", 4) != 0)
        colr += bigEndian32(jp2.data() + colr);
    const uint32_t oldLength = bigEndian32(jp2.data() + colr);
    // Eight header bytes, then method, precedence and approximation; the last two stay zero.
    std::vector<uint8_t> box(8 + 3);
    putBigEndian32(box.data(), uint32_t(box.size() + icc.size()));
    std::memcpy(box.data() + 4, "colr", 4);
    box[8] = 2; // method: restricted ICC profile
    box.insert(box.end(), icc.begin(), icc.end());
    jp2.erase(jp2.begin() + colr, jp2.begin() + colr + oldLength);
    jp2.insert(jp2.begin() + colr, box.begin(), box.end());
    // The enclosing box has to grow too, or the boxes after it would be looked for in the wrong
    // place: for a 500-byte profile, 15 bytes out and 511 in add 496.
    putBigEndian32(jp2.data() + header, bigEndian32(jp2.data() + header) - oldLength + uint32_t(box.size()));
    return jp2;
}

TEST(Jpeg2000Read, ColourBoxProfileIsKept) {
    std::vector<uint8_t> icc(500);
    for (size_t i = 0; i < icc.size(); ++i)
        icc[i] = uint8_t(i * 13);
    // An ICC profile starts with its own length, 500 = 1 × 256 + 244, and has "acsp" at byte 36;
    // the other bytes are filler.
    icc[0] = 0, icc[1] = 0, icc[2] = 500 >> 8, icc[3] = 500 & 255;
    std::memcpy(icc.data() + 36, "acsp", 4);
    const EncodeSpec spec{
        8, 8, OPJ_CLRSPC_SRGB, OPJ_CODEC_JP2, {plane(redAt), plane(greenAt), plane(blueAt)}};
    const std::vector<uint8_t> file = withProfileColourBox(encode(spec), icc);
    EXPECT_EQ(decodeJpeg2000(file.data(), file.size()).metadata().icc, icc);
}

TEST(Jpeg2000Read, DamagedFilesThrowImageFileError) {
    const EncodeSpec spec{
        64, 64, OPJ_CLRSPC_SRGB, OPJ_CODEC_J2K, {plane(redAt), plane(greenAt), plane(blueAt)}};
    const std::vector<uint8_t> good = encode(spec);
    const EncodeSpec jp2Spec{
        64, 64, OPJ_CLRSPC_SRGB, OPJ_CODEC_JP2, {plane(redAt), plane(greenAt), plane(blueAt)}};
    const std::vector<uint8_t> goodJp2 = encode(jp2Spec);
    // The SIZ segment follows SOC: FF4F FF51 Lsiz Rsiz, then Xsiz and Ysiz (big-endian).
    // Sets SIZ fields: the image's width and height, the tiles' width and height.
    auto withSize = [&](uint32_t width, uint32_t height, uint32_t tileWidth = 64, uint32_t tileHeight = 64) {
        std::vector<uint8_t> f = good;
        // Xsiz is at byte 8, after four two-byte fields. Bytes 16 to 23 hold the image's origin
        // and stay as they are.
        putBigEndian32(f.data() + 8, width);
        putBigEndian32(f.data() + 12, height);
        putBigEndian32(f.data() + 24, tileWidth);
        putBigEndian32(f.data() + 28, tileHeight);
        return f;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The tile grids fail for different reasons. 60000 × 4 tiles of one pixel are 240,000, but
    // tile numbers have 16 bits. (2048 / 16)² is 16,384, which can be numbered, yet at 14 bytes
    // for the smallest tile part they need 229,376 bytes. A tile width of 0 leaves nothing to
    // divide by.
    const Case cases[] = {
        {"empty", {}},
        {"signature only", {0xFF, 0x4F, 0xFF, 0x51}},
        {"not JPEG 2000", std::vector<uint8_t>(64, 0x42)},
        {"codestream cut in half", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
        {"codestream cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"JP2 cut in half", std::vector<uint8_t>(goodJp2.begin(), goodJp2.begin() + goodJp2.size() / 2)},
        {"JP2 signature only", std::vector<uint8_t>(goodJp2.begin(), goodJp2.begin() + 12)},
        {"huge image", withSize(60000, 60000)},
        {"more tiles than the format numbers", withSize(60000, 4, 1, 1)},
        {"more tiles than the bytes could hold", withSize(2048, 2048, 16, 16)},
        {"tiles of no size", withSize(64, 64, 0, 64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(decodeJpeg2000(c.bytes.data(), c.bytes.size()), ImageFileError);
    }
}

} // namespace
} // namespace tessel
