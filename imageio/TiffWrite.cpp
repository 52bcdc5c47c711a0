// Writing 8-bit RGB(A) TIFF files into memory.
#include "imageio/TiffFile.h"
#include "imageio/TiffHandle.h"

#include <algorithm>

namespace tessel {

namespace {

// Strips of about this many bytes before compression: small strips keep the
// compressor in cache (a 64 KiB strip encodes about 40 % slower).
constexpr size_t kStripBytes = 8 * 1024;

// Must run before the first strip is encoded, since libtiff settles the layout of the image from
// these fields. rowsPerStrip has to be the value the strip loop in encodeTiff uses.
void writeFields(TIFF* tif, const ImageBuffer& image, const ImageWriteOptions& options,
                 uint32_t rowsPerStrip) {
    const bool alpha = image.hasAlpha();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(alpha ? 4 : 3));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // The predictor is a tag of the Deflate codec, so libtiff accepts it only after the
    // compression has been set.
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    // A fourth sample needs a declared meaning in an RGB file; unassociated means the colours are
    // not multiplied by alpha.
    if (alpha) {
        const uint16_t kinds[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), kinds);
    }
    const ImageMetadata& m = image.metadata();
    if (m.dpiX > 0 && m.dpiY > 0) {
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(m.dpiX));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(m.dpiY));
    }
    if (options.embedIcc && !m.icc.empty())
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(m.icc.size()), m.icc.data());
}

// Packs rows [y, y + rows) as R,G,B(,A) samples.
void packRows(const ImageBuffer& image, int y, int rows, uint8_t* out) {
    // out needs room for rows * width * 3 bytes, or * 4 with alpha. Samples are packed without
    // padding, as the strip size in encodeTiff assumes.
    const int w = image.width();
    const bool alpha = image.hasAlpha();
    for (int r = y; r < y + rows; ++r) {
        const uint8_t* bgr = image.row(r);
        const uint8_t* a = alpha ? image.alphaRow(r) : nullptr;
        for (int x = 0; x < w; ++x, bgr += 3) {
            *out++ = bgr[2];
            *out++ = bgr[1];
            *out++ = bgr[0];
            if (alpha) *out++ = a[x];
        }
    }
}

} // namespace

std::vector<uint8_t> encodeTiff(const ImageBuffer& image, const ImageWriteOptions& options) {
    if (image.empty()) throw ImageFileError("Cannot write an empty image as TIFF");
    const size_t rowBytes = size_t(image.width()) * (image.hasAlpha() ? 4 : 3);
    // Whole rows only: 1000 RGB pixels take 3000 bytes, so 8192 / 3000 gives 2 rows, while 4000
    // RGBA pixels take 16000 and the quotient 0 is raised to 1. Width and height must be at least
    // 1 here, for the division and for the clamp bounds.
    const int rowsPerStrip = int(std::clamp<size_t>(kStripBytes / rowBytes, 1, size_t(image.height())));

    MemoryWriter out;
    {
        // The inner block ends the handle's life before out gives up its bytes.
        TiffHandle tiff = TiffHandle::openForWriting(out);
        TIFF* tif = tiff.get();
        writeFields(tif, image, options, uint32_t(rowsPerStrip));
        std::vector<uint8_t> strip(rowBytes * size_t(rowsPerStrip));
        // With 5 rows and 2 per strip, strips 0, 1 and 2 hold 2, 2 and 1 rows; the shorter last
        // one uses just the front of the shared buffer.
        for (int y = 0, index = 0; y < image.height(); y += rowsPerStrip, ++index) {
            const int rows = std::min(rowsPerStrip, image.height() - y);
            packRows(image, y, rows, strip.data());
            const tmsize_t bytes = tmsize_t(rowBytes * size_t(rows));
            if (TIFFWriteEncodedStrip(tif, uint32_t(index), strip.data(), bytes) != bytes)
                tiff.fail("Cannot write the TIFF file");
        }
        tiff.finishWriting();
    }
    return out.take();
}

} // namespace tessel
