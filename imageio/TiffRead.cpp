// Reading TIFF files. 8- and 16-bit grey, RGB and CMYK in strips or tiles, chunky
// or planar, are decoded band by band straight into the buffer; every other
// layout libtiff knows (palette, bilevel, YCbCr, JPEG-in-TIFF...) goes through
// libtiff's RGBA reader.
#include "imageio/CmykPixels.h"
#include "imageio/IccBytes.h"
#include "imageio/Orientation.h"
#include "imageio/RawFile.h"
#include "imageio/TiffFile.h"
#include "imageio/TiffHandle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace tessel {

namespace {

// Files with more samples a pixel than this go to libtiff's RGBA reader.
constexpr int kMaxSamplesPerPixel = 8;
// Largest band of decoded rows (or single tile) we hold at once.
constexpr uint64_t kMaxBandBytes = uint64_t(1) << 30;

// Other stands for a model the band reader cannot convert.
enum class ColourModel { Grey, Rgb, Cmyk, Other };

// Filled once by readLayout and then only read. The sample counts and planar setting start at the
// values TIFF assumes for absent tags.
struct TiffLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitsPerSample = 1;
    uint16_t samplesPerPixel = 1;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t planar = PLANARCONFIG_CONTIG;
    int orientation = 1;
    ColourModel model = ColourModel::Other;
    bool invert = false; // min-is-white grey
    int alphaIndex = -1; // sample holding alpha, -1 when none
    bool premultiplied = false;
    bool native = false; // decoded by our band reader rather than libtiff's RGBA reader

    // Meaningful for 8 and 16 bits only: a bilevel file gives 0 and a 12-bit one gives 1.
    // bandReaderFits rejects such depths before using it.
    int bytesPerSample() const { return bitsPerSample / 8; }
    size_t pixelBytes() const { return size_t(samplesPerPixel) * bytesPerSample(); }
    size_t rowBytes() const { return size_t(width) * pixelBytes(); }
    // With a single sample, planar and chunky data are laid out alike, so such a file is treated
    // as chunky.
    bool separatePlanes() const { return planar == PLANARCONFIG_SEPARATE && samplesPerPixel > 1; }
};

int colourSamples(ColourModel model) {
    switch (model) {
    case ColourModel::Grey:
        return 1;
    case ColourModel::Rgb:
        return 3;
    case ColourModel::Cmyk:
        return 4;
    default:
        return 0;
    }
}

// Leaves alphaIndex at -1 unless the first extra sample is declared as alpha. Needs l.model and
// l.samplesPerPixel to be set already.
void readAlpha(TIFF* tif, TiffLayout& l) {
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0 || kinds == nullptr) return;
    // Extra samples come last, so with 4 samples and 1 extra the alpha is at index 3. An RGB file
    // with 4 samples that declares 2 extras gives 2, which would overlap the colours and is
    // ignored.
    const int first = int(l.samplesPerPixel) - count;
    if (first < std::max(1, colourSamples(l.model))) return;
    if (kinds[0] != EXTRASAMPLE_ASSOCALPHA && kinds[0] != EXTRASAMPLE_UNASSALPHA) return;
    l.alphaIndex = first;
    l.premultiplied = kinds[0] == EXTRASAMPLE_ASSOCALPHA;
}

// Decides whether BandReader and samplesToBgr can handle the file. The order counts: the depth is
// checked before any byte arithmetic depends on it.
bool bandReaderFits(TIFF* tif, const TiffLayout& l) {
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (l.model == ColourModel::Other || (l.bitsPerSample != 8 && l.bitsPerSample != 16)) return false;
    // Signed and floating-point samples would be misread as unsigned integers, and old-style JPEG
    // is left to the RGBA reader.
    if (sampleFormat != SAMPLEFORMAT_UINT || compression == COMPRESSION_OJPEG) return false;
    if (l.samplesPerPixel < colourSamples(l.model) || l.samplesPerPixel > kMaxSamplesPerPixel) return false;
    if (l.planar != PLANARCONFIG_CONTIG && l.planar != PLANARCONFIG_SEPARATE) return false;
    // Our buffers are sized from this figure, so libtiff's own row size must agree. A row of 100
    // RGB pixels at 16 bits is 600 bytes when chunky and 200 for each separate plane.
    const uint64_t expected = l.separatePlanes() ? uint64_t(l.width) * l.bytesPerSample() : l.rowBytes();
    return TIFFScanlineSize64(tif) == expected;
}

// Gathers the tags that the decoders need. The colour model must be known before readAlpha and
// bandReaderFits run, as both depend on it.
TiffLayout readLayout(const TiffHandle& tiff) {
    TIFF* tif = tiff.get();
    TiffLayout l;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height))
        tiff.fail("The TIFF file has no image size");
    // Checked before buffers are sized from these numbers.
    if (!imageSizeAllowed(l.width, l.height))
        throw ImageFileError("The TIFF image size is invalid or too large");
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samplesPerPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric))
        tiff.fail("The TIFF file has no colour model");
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    // A value outside 1 to 8 has no meaning in TIFF and is treated as upright.
    l.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;

    uint16_t inkSet = INKSET_CMYK;
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
    switch (l.photometric) {
    case PHOTOMETRIC_MINISWHITE:
        l.invert = true;
        [[fallthrough]];
    case PHOTOMETRIC_MINISBLACK:
        l.model = ColourModel::Grey;
        break;
    case PHOTOMETRIC_RGB:
        l.model = ColourModel::Rgb;
        break;
    case PHOTOMETRIC_SEPARATED:
        // Separated files with other inks, or with fewer than four samples, stay Other; decodeTiff
        // then tries the RGBA reader and decodeTiffCmyk refuses them.
        if (inkSet == INKSET_CMYK && l.samplesPerPixel >= 4) l.model = ColourModel::Cmyk;
        break;
    default:
        break;
    }
    readAlpha(tif, l);
    l.native = bandReaderFits(tif, l);
    return l;
}

// Decodes a band of whole rows into chunky samples (each pixel's samples
// together), whatever the file's strips, tiles and planar configuration.
class BandReader {
public:
    // Keeps references to the handle and the layout, so both must outlive the reader. A band is as
    // high as one strip or tile row, which lets each be decoded once.
    BandReader(const TiffHandle& tiff, const TiffLayout& layout) : tiff_(tiff), l_(layout) {
        TIFF* tif = tiff.get();
        tiled_ = TIFFIsTiled(tif);
        uint32_t rows = 0;
        if (tiled_) {
            uint32_t tileWidth = 0;
            if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth) ||
                !TIFFGetField(tif, TIFFTAG_TILELENGTH, &rows) || tileWidth == 0 || rows == 0)
                tiff.fail("The TIFF file has invalid tiles");
            tileWidth_ = tileWidth;
            const uint64_t tileBytes = uint64_t(tileWidth) * rows * samplesPerChunk() * l_.bytesPerSample();
            // libtiff writes a whole tile into chunk_, so its own tile size must equal the size we
            // allocate.
            if (tileBytes > kMaxBandBytes || uint64_t(TIFFTileSize64(tif)) != tileBytes)
                tiff.fail("The TIFF file has invalid tiles");
            chunk_.resize(size_t(tileBytes));
        } else {
            TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
        }
        // Without a RowsPerStrip tag libtiff reports the largest 32-bit number, meaning one strip
        // for the whole image; the clamp turns that into the image height. It also cuts tiles that
        // are taller than the image.
        bandRows_ = std::clamp<uint32_t>(rows, 1, l_.height);
        if (uint64_t(bandRows_) * l_.rowBytes() > kMaxBandBytes) tiff.fail("The TIFF strips are too large");
        band_.resize(size_t(bandRows_) * l_.rowBytes());
        // Chunky strips decode straight into band_. Separate planes need this scratch space
        // because their samples must be interleaved afterwards.
        if (!tiled_ && l_.separatePlanes()) chunk_.resize(size_t(bandRows_) * l_.width * l_.bytesPerSample());
    }

    uint32_t bandRows() const { return bandRows_; }

    // Rows [y, y + rows) as chunky samples; rows is at most bandRows() and y a multiple of it.
    const uint8_t* read(uint32_t y, uint32_t rows) {
        if (tiled_)
            readTiles(y, rows);
        else
            readStrips(y, rows);
        // The same buffer is used for every band, so the pointer's contents last only until the
        // next read.
        return band_.data();
    }

private:
    // This and samplesPerChunk complement each other: a planar RGB file has 3 planes of 1 sample,
    // a chunky one has 1 plane of 3 samples.
    int planes() const { return l_.separatePlanes() ? l_.samplesPerPixel : 1; }
    int samplesPerChunk() const { return l_.separatePlanes() ? 1 : l_.samplesPerPixel; }

    void readStrips(uint32_t y, uint32_t rows) {
        TIFF* tif = tiff_.get();
        const size_t chunkRowBytes = size_t(l_.width) * samplesPerChunk() * l_.bytesPerSample();
        for (int plane = 0; plane < planes(); ++plane) {
            // As y is a multiple of the band height, it is the first row of its strip, and the
            // strip starts exactly at the band's first row.
            const uint32_t strip = TIFFComputeStrip(tif, y, uint16_t(plane));
            uint8_t* target = l_.separatePlanes() ? chunk_.data() : band_.data();
            // The last strip may be short: 1000 rows in strips of 64 leave 40 for the last.
            // Getting fewer bytes than this means that data is missing.
            const tmsize_t expected = tmsize_t(rows * chunkRowBytes);
            if (strip >= TIFFNumberOfStrips(tif) ||
                TIFFReadEncodedStrip(tif, strip, target, expected) != expected)
                tiff_.fail("The TIFF image data is damaged or truncated");
            if (l_.separatePlanes()) place(chunk_.data(), chunkRowBytes, rows, 0, l_.width, plane);
        }
    }

    void readTiles(uint32_t y, uint32_t rows) {
        TIFF* tif = tiff_.get();
        const size_t chunkRowBytes = size_t(tileWidth_) * samplesPerChunk() * l_.bytesPerSample();
        for (uint32_t x = 0; x < l_.width; x += tileWidth_) {
            // Tiles at the right edge are stored at full width and padded. With a width of 1000
            // and tiles of 256, the tile at x = 768 contributes 232 columns.
            const uint32_t columns = std::min(tileWidth_, l_.width - x);
            for (int plane = 0; plane < planes(); ++plane) {
                const uint32_t tile = TIFFComputeTile(tif, x, y, 0, uint16_t(plane));
                // A full tile is requested even at the bottom edge; place then copies just the
                // rows inside the image.
                const tmsize_t expected = tmsize_t(chunk_.size());
                if (tile >= TIFFNumberOfTiles(tif) ||
                    TIFFReadEncodedTile(tif, tile, chunk_.data(), expected) != expected)
                    tiff_.fail("The TIFF image data is damaged or truncated");
                place(chunk_.data(), chunkRowBytes, rows, x, columns, plane);
            }
        }
    }

    // Copies `rows` rows of a decoded strip or tile into the band at column x.
    void place(const uint8_t* chunk, size_t chunkRowBytes, uint32_t rows, uint32_t x, uint32_t columns,
               int plane) {
        const size_t pixelBytes = l_.pixelBytes();
        const int sampleBytes = l_.bytesPerSample();
        for (uint32_t r = 0; r < rows; ++r) {
            const uint8_t* src = chunk + r * chunkRowBytes;
            // The source advances by the chunk's row length, which for tiles can differ from the
            // length of the image row that the target advances by.
            uint8_t* dst = band_.data() + r * l_.rowBytes() + x * pixelBytes;
            if (!l_.separatePlanes()) {
                std::memcpy(dst, src, columns * pixelBytes);
                continue;
            }
            // Moves to this plane's sample within the pixel. In 8-bit RGB, plane 2 of pixel 10
            // lands at byte 10 * 3 + 2 = 32 of the row, and the loop below then steps a whole
            // pixel at a time.
            dst += size_t(plane) * sampleBytes;
            for (uint32_t c = 0; c < columns; ++c, src += sampleBytes, dst += pixelBytes)
                std::memcpy(dst, src, sampleBytes);
        }
    }

    const TiffHandle& tiff_;
    const TiffLayout& l_;
    bool tiled_ = false;
    uint32_t tileWidth_ = 0;
    uint32_t bandRows_ = 1;
    std::vector<uint8_t> band_;
    std::vector<uint8_t> chunk_;
};

// Calls fn(y, samples) for every row with 8-bit chunky samples (16-bit ones rounded down to 8).
template <typename RowFn> void forEachRow(const TiffHandle& tiff, const TiffLayout& l, RowFn&& fn) {
    BandReader reader(tiff, l);
    // Stays empty for 8-bit files, which also serves as the test for whether narrowing is needed.
    std::vector<uint8_t> narrow(l.bytesPerSample() == 2 ? size_t(l.width) * l.samplesPerPixel : 0);
    for (uint32_t y = 0; y < l.height; y += reader.bandRows()) {
        // The last band may be shorter than the others.
        const uint32_t rows = std::min(reader.bandRows(), l.height - y);
        const uint8_t* band = reader.read(y, rows);
        for (uint32_t r = 0; r < rows; ++r) {
            const uint8_t* row = band + r * l.rowBytes();
            if (!narrow.empty()) {
                for (size_t i = 0; i < narrow.size(); ++i) {
                    uint16_t wide;
                    // Copied rather than cast, since a byte buffer should not be read through a
                    // uint16_t pointer. libtiff has already put the samples in the machine's byte
                    // order.
                    std::memcpy(&wide, row + 2 * i, 2);
                    // Rounds to the nearest value, since 65535 / 255 = 257: 128 becomes 0, 129
                    // becomes 1 and 65535 becomes 255.
                    narrow[i] = uint8_t((wide + 128u) / 257u);
                }
                row = narrow.data();
            }
            // The row points into a buffer that is reused, so fn must copy what it wants to keep.
            fn(y + r, row);
        }
    }
}

// Turns premultiplied colour back into straight colour.
void divideAlpha(uint8_t* bgr, const uint8_t* alpha, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x, bgr += 3) {
        const unsigned a = alpha[x];
        if (a == 255) continue;
        // Rounded division: colour 64 with alpha 128 gives (16320 + 64) / 128 = 128. A colour
        // larger than its alpha would exceed 255 and is capped, and alpha 0 gives black because no
        // colour can be recovered.
        for (int c = 0; c < 3; ++c)
            bgr[c] = a == 0 ? 0 : uint8_t(std::min(255u, (bgr[c] * 255u + a / 2) / a));
    }
}

// Converts one row of 8-bit chunky samples. It steps by samplesPerPixel, so extra samples are
// skipped; a null alpha means that the image has no alpha plane.
void samplesToBgr(const uint8_t* s, const TiffLayout& l, uint8_t* bgr, uint8_t* alpha) {
    const size_t spp = l.samplesPerPixel;
    const uint32_t width = l.width;
    switch (l.model) {
    case ColourModel::Grey: {
        // XOR with 0xFF turns v into 255 - v, so 0 in a min-is-white file becomes 255; XOR with 0
        // changes nothing.
        const uint8_t flip = l.invert ? 0xFF : 0;
        for (uint32_t x = 0; x < width; ++x)
            bgr[3 * x] = bgr[3 * x + 1] = bgr[3 * x + 2] = s[x * spp] ^ flip;
        break;
    }
    case ColourModel::Rgb:
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = s + x * spp;
            bgr[3 * x] = p[2];
            bgr[3 * x + 1] = p[1];
            bgr[3 * x + 2] = p[0];
        }
        break;
    // Only CMYK gets here, because bandReaderFits turns Other away.
    default:
        cmykToBgr(s, spp, bgr, width);
        break;
    }
    if (alpha == nullptr) return;
    for (uint32_t x = 0; x < width; ++x)
        alpha[x] = s[x * spp + l.alphaIndex];
    // Has to follow the colour conversion, as it works on the finished B,G,R values.
    if (l.premultiplied) divideAlpha(bgr, alpha, width);
}

ImageBuffer decodeBands(const TiffHandle& tiff, const TiffLayout& l) {
    ImageBuffer image(int(l.width), int(l.height));
    if (l.alphaIndex >= 0) image.allocateAlpha();
    forEachRow(tiff, l, [&](uint32_t y, const uint8_t* samples) {
        samplesToBgr(samples, l, image.row(int(y)), image.hasAlpha() ? image.alphaRow(int(y)) : nullptr);
    });
    return image;
}

// libtiff's RGBA reader, band by band, in the file's own row order (our
// orientation step turns it afterwards).
ImageBuffer decodeThroughRgba(const TiffHandle& tiff, const TiffLayout& l) {
    TIFF* tif = tiff.get();
    char message[1024] = {};
    // Asks first whether libtiff can convert this layout; the message it fills in explains a
    // refusal.
    if (!TIFFRGBAImageOK(tif, message))
        throw ImageFileError(std::string("Unsupported TIFF image: ") + message);
    TIFFRGBAImage rgba{};
    if (!TIFFRGBAImageBegin(&rgba, tif, 1, message))
        throw ImageFileError(std::string("Unsupported TIFF image: ") + message);
    // Releases libtiff's image state on every way out, including the exceptions thrown below. It
    // is declared after a successful begin, so there is always something to release.
    struct End {
        TIFFRGBAImage* img;
        ~End() { TIFFRGBAImageEnd(img); }
    } end{&rgba};
    // Asking for the orientation the file already has stops libtiff from flipping rows or columns;
    // otherwise the image would be turned here and again by orientImage.
    rgba.req_orientation = rgba.orientation;

    uint32_t bandRows = 0;
    // Following the strip or tile height avoids decoding the same strip or tile for several bands.
    // A file without the tag is read as one band.
    if (!TIFFGetField(tif, TIFFIsTiled(tif) ? TIFFTAG_TILELENGTH : TIFFTAG_ROWSPERSTRIP, &bandRows))
        bandRows = l.height;
    bandRows = std::clamp<uint32_t>(bandRows, 1, l.height);
    // The raster takes 4 bytes a pixel whatever the file's own depth.
    if (uint64_t(bandRows) * l.width * 4 > kMaxBandBytes) tiff.fail("The TIFF strips are too large");
    std::vector<uint32_t> raster(size_t(bandRows) * l.width);

    ImageBuffer image(int(l.width), int(l.height));
    if (rgba.alpha != 0) image.allocateAlpha();
    for (uint32_t y = 0; y < l.height; y += bandRows) {
        const uint32_t rows = std::min(bandRows, l.height - y);
        // Selects the first row of the band; the raster is filled from its beginning each time.
        rgba.row_offset = int(y);
        rgba.col_offset = 0;
        if (!TIFFRGBAImageGet(&rgba, raster.data(), l.width, rows))
            tiff.fail("The TIFF image data is damaged or truncated");
        for (uint32_t r = 0; r < rows; ++r) {
            const uint32_t* src = raster.data() + size_t(r) * l.width;
            uint8_t* bgr = image.row(int(y + r));
            for (uint32_t x = 0; x < l.width; ++x) {
                bgr[3 * x] = uint8_t(TIFFGetB(src[x]));
                bgr[3 * x + 1] = uint8_t(TIFFGetG(src[x]));
                bgr[3 * x + 2] = uint8_t(TIFFGetR(src[x]));
            }
            if (!image.hasAlpha()) continue;
            uint8_t* alpha = image.alphaRow(int(y + r));
            for (uint32_t x = 0; x < l.width; ++x)
                alpha[x] = uint8_t(TIFFGetA(src[x]));
            divideAlpha(bgr, alpha, l.width); // the RGBA reader always premultiplies
        }
    }
    return image;
}

// Returns 0, meaning unknown, for values that are not finite, not positive or at least a million.
// For example, 100 dots a centimetre become 254 dots an inch.
double dotsPerInch(float value, double unitsPerInch) {
    const double dpi = double(value) * unitsPerInch;
    return std::isfinite(dpi) && dpi > 0 && dpi < 1e6 ? dpi : 0;
}

void readMetadata(TIFF* tif, const TiffLayout& l, ImageMetadata& metadata) {
    uint32_t iccSize = 0;
    const uint8_t* icc = nullptr;
    // The profile bytes belong to libtiff, so this must run while the handle is open.
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccSize, &icc) && icc != nullptr)
        metadata.icc = validIccProfile(icc, iccSize);

    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    // Without an absolute unit the two numbers give only an aspect ratio; the factor 0 makes both
    // resolutions unknown.
    const double unitsPerInch = unit == RESUNIT_INCH ? 1.0 : unit == RESUNIT_CENTIMETER ? 2.54 : 0.0;
    float x = 0;
    float y = 0;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x)) metadata.dpiX = dotsPerInch(x, unitsPerInch);
    if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y)) metadata.dpiY = dotsPerInch(y, unitsPerInch);
    // Records the file's tag, although the callers turn the pixels upright.
    metadata.orientation = l.orientation;
}

} // namespace

// Asks LibRaw first, by signature alone, and then looks at the first directory for a reason to
// keep the file as a TIFF.
bool isCameraRawTiff(const uint8_t* data, size_t size) {
    if (!probeRaw(data, size)) return false;
    try {
        const TiffHandle tiff = TiffHandle::openForReading(data, size);
        const TiffLayout l = readLayout(tiff);
        uint32_t subfile = 0;
        TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SUBFILETYPE, &subfile);
        // Sensor data normally has a photometric value that maps to Other, and a preview is marked
        // as a reduced image or has 8 bits. A 16-bit RGB first image without that mark is a
        // finished picture and stays a TIFF.
        const bool widePicture =
            l.model != ColourModel::Other && l.bitsPerSample > 8 && !(subfile & FILETYPE_REDUCEDIMAGE);
        return !widePicture;
    } catch (const ImageFileError&) {
        return true; // LibRaw reads what libtiff does not
    }
}

ImageInfo probeTiff(const uint8_t* data, size_t size) {
    const TiffHandle tiff = TiffHandle::openForReading(data, size);
    const TiffLayout l = readLayout(tiff);
    // Orientations 5 to 8 include a quarter turn, so width and height change places.
    const bool turned = l.orientation >= 5;
    return {ImageFormat::Tiff, int(turned ? l.height : l.width), int(turned ? l.width : l.height),
            l.photometric == PHOTOMETRIC_SEPARATED};
}

ImageBuffer decodeTiff(const uint8_t* data, size_t size) {
    const TiffHandle tiff = TiffHandle::openForReading(data, size);
    const TiffLayout l = readLayout(tiff);
    // Both paths return pixels in the file's own row order, so the single orientation step below
    // serves either.
    ImageBuffer image = l.native ? decodeBands(tiff, l) : decodeThroughRgba(tiff, l);
    readMetadata(tiff.get(), l, image.metadata());
    orientImage(image, l.orientation);
    return image;
}

// Shares the layout and row reading with decodeTiff but copies the inks without converting them.
CmykImage decodeTiffCmyk(const uint8_t* data, size_t size) {
    const TiffHandle tiff = TiffHandle::openForReading(data, size);
    const TiffLayout l = readLayout(tiff);
    if (l.model != ColourModel::Cmyk) throw ImageFileError("The TIFF file is not CMYK");
    // There is no fallback here: the RGBA reader delivers RGB, from which the original inks cannot
    // be recovered.
    if (!l.native) throw ImageFileError("Unsupported CMYK TIFF layout");
    CmykImage image;
    image.width = int(l.width);
    image.height = int(l.height);
    image.pixels.resize(size_t(l.width) * l.height * 4);
    forEachRow(tiff, l, [&](uint32_t y, const uint8_t* samples) {
        uint8_t* out = image.pixels.data() + size_t(y) * l.width * 4;
        // Takes the first four samples and drops any extras, so a 5-sample pixel is read 5 bytes
        // apart and written 4 apart.
        for (uint32_t x = 0; x < l.width; ++x)
            std::memcpy(out + 4 * x, samples + x * l.samplesPerPixel, 4);
    });
    readMetadata(tiff.get(), l, image.metadata);
    if (l.orientation != 1) {
        // Turning needs a second buffer, since a pixel's new place may still hold one that has not
        // been moved.
        std::vector<uint8_t> upright(image.pixels.size());
        orientPixels(image.pixels.data(), image.width, image.height, 4, l.orientation, upright.data());
        image.pixels = std::move(upright);
        // Swapped after orientPixels, which is given the sizes as stored in the file.
        if (orientationSwapsSides(l.orientation)) std::swap(image.width, image.height);
    }
    return image;
}

} // namespace tessel
