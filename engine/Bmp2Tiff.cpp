/*
 * Lays out a two-page template in memory and then writes it to disk in one go. The buffer gets its
 * full size from TemplateFileSize before the first byte is stored, so the size constants must
 * match what the writers put out. The header comes first, then each page's values and pixels, and
 * both directories last. writePage returns the offsets that writeIfd then records, so the pages
 * must be written before their directories. The resolution is shared by all calls through
 * templateResolution().
 */
#include "engine/Bmp2Tiff.h"

#include "imageio/ByteOrder.h"
#include "imageio/ImageFile.h"
#include "platform/FileIO.h"

#include <cstring>

namespace tessel {

namespace {

// Four bytes of "QvII", two for the number 42 and four for the first directory's offset.
constexpr uint64_t kHeaderBytes = 10;
// Four 32-bit resolution numbers (16), four 16-bit sample depths (8) and the software text (15).
constexpr uint64_t kValueBlockBytes = 39;
// The entry count, 16 entries of 12 bytes and the offset of the next directory: 198 bytes.
constexpr uint64_t kIfdBytes = 2 + 16 * 12 + 4;

enum FieldType : uint16_t { Ascii = 2, Short = 3, Long = 4, Rational = 5 };

// A fixed buffer with a write position. No method checks the space left, so the size given must
// cover everything written.
class TemplateBytes {
public:
    explicit TemplateBytes(uint64_t size) : bytes_(size_t(size)) {}

    void u16(uint16_t v) {
        storeU16(&bytes_[pos_], v, false);
        pos_ += 2;
    }
    void u32(uint32_t v) {
        storeU32(&bytes_[pos_], v, false);
        pos_ += 4;
    }
    void text(const char* s, size_t n) {
        std::memcpy(&bytes_[pos_], s, n);
        pos_ += n;
    }
    // The value always takes 32 bits. In the "II" byte order a single Short such as 800 is stored
    // as 20 03 00 00, which puts it in the first two bytes, where TIFF readers look for it.
    void entry(uint16_t tag, FieldType type, uint32_t count, uint32_t value) {
        u16(tag);
        u16(type);
        u32(count);
        u32(value);
    }
    uint8_t* reserve(size_t n) {
        uint8_t* p = &bytes_[pos_];
        pos_ += n;
        return p;
    }
    uint32_t position() const { return uint32_t(pos_); }
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
};

// Where a page's values and pixels went.
struct PageOffsets {
    uint32_t resolution = 0;
    uint32_t bitsPerSample = 0;
    uint32_t software = 0;
    uint32_t pixels = 0;
};

// The value block, then the rows top first as R, G, B, A.
PageOffsets writePage(TemplateBytes& out, const ImageBuffer& image) {
    const TTemplateResolution& res = templateResolution();
    PageOffsets at;
    // Each offset is noted just before its data is written. For the first page they come to 10,
    // 26, 34 and 49.
    at.resolution = out.position();
    out.u32(res.xNumerator);
    out.u32(res.xDenominator);
    out.u32(res.yNumerator);
    out.u32(res.yDenominator);
    at.bitsPerSample = out.position();
    for (int i = 0; i < 4; ++i)
        out.u16(8);
    at.software = out.position();
    // The length 15 is also counted in kValueBlockBytes and in the count of entry 305; change all
    // three together.
    out.text(TemplateSoftwareText, 15);
    at.pixels = out.position();
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* bgr = image.row(y);
        const uint8_t* alpha = image.hasAlpha() ? image.alphaRow(y) : nullptr;
        uint8_t* dst = out.reserve(size_t(w) * 4);
        for (int x = 0; x < w; ++x, bgr += 3, dst += 4) {
            dst[0] = bgr[2];
            dst[1] = bgr[1];
            dst[2] = bgr[0];
            dst[3] = alpha ? alpha[x] : 255;
        }
    }
    return at;
}

void writeIfd(TemplateBytes& out, const ImageBuffer& image, const PageOffsets& at, bool thumbnail,
              uint32_t next) {
    const uint32_t w = uint32_t(image.width());
    const uint32_t h = uint32_t(image.height());
    // The count must match the entries below and kIfdBytes, and TIFF wants the entries in
    // ascending order of tag.
    out.u16(16);
    out.entry(254, Long, 1, thumbnail ? 1 : 0);
    out.entry(256, Short, 1, w);
    out.entry(257, Short, 1, h);
    out.entry(258, Short, 4, at.bitsPerSample);
    out.entry(259, Short, 1, 1);
    out.entry(262, Short, 1, 2);
    out.entry(273, Long, 1, at.pixels);
    out.entry(277, Short, 1, 4);
    out.entry(278, Long, 1, h);
    // The whole page is one strip of h rows. The product fits 32 bits because TemplateFileSize has
    // already limited the whole file.
    out.entry(279, Long, 1, 4 * w * h);
    out.entry(282, Rational, 1, at.resolution);
    // The vertical fraction follows the horizontal one, which takes eight bytes.
    out.entry(283, Rational, 1, at.resolution + 8);
    out.entry(284, Short, 1, 1);
    out.entry(296, Short, 1, templateResolution().xUnit);
    out.entry(305, Ascii, 15, at.software);
    out.entry(338, Short, 1, 1);
    out.u32(next);
}

} // namespace

TTemplateResolution& templateResolution() {
    static TTemplateResolution resolution;
    return resolution;
}

void SetTemplateResolution(uint32_t XRes, uint16_t XUnit, uint32_t YRes, uint16_t YUnit) {
    TTemplateResolution& r = templateResolution();
    r.given = true;
    // 300.5 arrives as 0x012C8000 and is kept as 3000000 / 10000. The largest whole part, 65535,
    // still fits 32 bits after the multiplication.
    r.xNumerator = (XRes >> 16) * 10000;
    r.xDenominator = 10000;
    r.yNumerator = (YRes >> 16) * 10000;
    r.yDenominator = 10000;
    r.xUnit = XUnit;
    r.yUnit = YUnit;
}

uint64_t TemplateFileSize(int64_t W1, int64_t H1, int64_t W2, int64_t H2) {
    // Checking the sides first also keeps the 64-bit products below from overflowing.
    for (int64_t side : {W1, H1, W2, H2}) {
        if (side <= 0) throw ImageFileError("Cannot save an empty image");
        if (side > 65535) throw ImageFileError("A template page cannot be wider or higher than 65535 pixels");
    }
    // Pages of 100 × 100 and 10 × 10 pixels take 474 + 10 + 40400 = 40884 bytes.
    const uint64_t size = 2 * (kValueBlockBytes + kIfdBytes) + kHeaderBytes + 4 * uint64_t(W1 * H1 + W2 * H2);
    if (size > UINT32_MAX) throw ImageFileError("A template file cannot be larger than 4 GB");
    return size;
}

std::vector<uint8_t> WriteTemplateStream(const ImageBuffer& Image, const ImageBuffer& Thumbnail) {
    const uint64_t size =
        TemplateFileSize(Image.width(), Image.height(), Thumbnail.width(), Thumbnail.height());
    // The directories fill the end of the file; in a file of 40884 bytes the first starts at
    // 40488.
    const uint32_t firstIfd = uint32_t(size - 2 * kIfdBytes);
    TemplateBytes out(size);
    out.text("QvII", 4);
    out.u16(42);
    out.u32(firstIfd);
    const PageOffsets image = writePage(out, Image);
    const PageOffsets thumbnail = writePage(out, Thumbnail);
    // The image's directory points to the thumbnail's, whose zero ends the chain.
    writeIfd(out, Image, image, false, firstIfd + uint32_t(kIfdBytes));
    writeIfd(out, Thumbnail, thumbnail, true, 0);
    return out.take();
}

void SaveTemplateFile(const std::filesystem::path& FileName, const ImageBuffer& Image,
                      const ImageBuffer& Thumbnail) {
    // The bytes are built before the file is touched, so images that don't fit the format leave an
    // existing file as it was.
    const std::vector<uint8_t> bytes = WriteTemplateStream(Image, Thumbnail);
    try {
        writeFileAtomically(FileName, bytes);
    } catch (const std::exception& e) {
        throw ImageFileError(e.what());
    }
}

} // namespace tessel
