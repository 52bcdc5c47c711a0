// Saving and opening a project file of a 24-megapixel document in step 2 (original,
// output, selection and the retouch layers over the face), against libtiff writing and
// reading the same layers as the pages of one PackBits TIFF. Both sides save the way the
// program must: a new file beside the target, synced, then renamed over it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "bench/BenchHarness.h"
#include "bench/BenchPhoto.h"
#include "engine/core.h"
#include "platform/Folders.h"

namespace {

using namespace tessel;

// Both benchmarks take their file from here, so the two sides write to the same folder and differ
// only in file name.
std::filesystem::path benchFile(const char* Name) {
    return privateTempFolder() / Name;
}

// A step-2 document: the photo, a retouched output, an elliptical face selection with
// its hard mask, and high-pass and base layers over the face's box.
std::unique_ptr<TMyFilter> makeDocument() {
    // The photo goes through an interleaved bitmap because CreateFromPlanes takes one pointer for
    // each colour plane.
    const auto photo = bench::makePhotoLayer(false);
    ImageBuffer bitmap;
    photo->SaveToIEBitmap(bitmap);
    std::vector<uint8_t> r, g, b;
    SplitBitmapPlanes(bitmap, r, g, b);
    auto doc = TMyFilter::CreateFromPlanes(r.data(), g.data(), b.data(), bench::kPhotoWidth,
                                           bench::kPhotoHeight, nullptr);
    // This has to come before the layer loop below, which copies its high-pass pixels out of
    // FOutput.
    doc->FOutput = bench::makePhotoLayer(true);
    const TRect face{2000, 800, 4000, 3200};
    TDABSelect& selection = *doc->FSelection;
    const double cx = (face.Left + face.Right) / 2.0, cy = (face.Top + face.Bottom) / 2.0;
    const double rx = (face.Right - face.Left) / 2.0, ry = (face.Bottom - face.Top) / 2.0;
    for (int x = face.Left; x < face.Right; ++x)
        for (int y = face.Top; y < face.Bottom; ++y) {
            // Offsets are scaled by the half-axes, 1000 and 1200, around the centre (3000, 2000),
            // so the ellipse is the unit circle. Pixel (2000, 2000) gives dx = -1, dy = 0 and is
            // just inside; the corner (2000, 800) gives 1 + 1 = 2 and is outside.
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            const bool inside = dx * dx + dy * dy <= 1;
            // The bit mask and the byte mask must describe the same shape, so both are set from
            // one test.
            selection.HardMask[x][y] = inside;
            selection.Mask.Column(x)[y] = inside ? 255 : 0;
        }
    // The loop fills the masks directly, so the selection is marked as present separately.
    selection.SetHasSelection(true);
    selection.FeatherWidth = 6;
    // Iterating over the addresses of the two owners lets the body replace each layer and also
    // tell which one it is: FHP copies the output, FLM the original. Each is 2000 × 2400 pixels
    // placed at (2000, 800), holding plain photo pixels rather than a filter's result.
    for (auto* layer : {&doc->FHP, &doc->FLM}) {
        *layer =
            std::make_unique<TDABLayer>(face.Right - face.Left, face.Bottom - face.Top, face.Left, face.Top);
        (*layer)->CopyOverlap(layer == &doc->FHP ? *doc->FOutput : *doc->FOriginal);
    }
    doc->FStep = 2;
    doc->FBackToStep1 = true;
    return doc;
}

// Built on the first call and then shared as const, so both benchmarks save the same pixels.
const TMyFilter& document() {
    static const std::unique_ptr<TMyFilter> doc = makeDocument();
    return *doc;
}

// The document is fetched before the loop, which keeps building it out of the time. An iteration
// covers the save, the load and the release of the loaded document.
void saveOpenOurs(benchmark::State& state) {
    const TMyFilter& doc = document();
    const std::filesystem::path file = benchFile("bench-files.qvf");
    for (auto _ : state) {
        doc.SaveToFile(file);
        const auto loaded = TMyFilter::CreateFromFile(file);
        if (!loaded) throw std::runtime_error("the project did not open");
        benchmark::DoNotOptimize(loaded->FOutput->R.Column(0));
    }
    std::filesystem::remove(file);
}

// One TIFF page: interleaved R, G, B (and alpha) rows and the layer's position.
struct TPage {
    int W = 0, H = 0, Samples = 3, Left = 0, Top = 0;
    std::vector<uint8_t> Pixels;
};

// Copies the bitmap into a tightly packed page, so the caller can reuse the bitmap afterwards.
// Rows are fetched one at a time through row(), so the result doesn't depend on how the bitmap
// spaces them.
TPage pageOf(const ImageBuffer& Bitmap, int Left, int Top) {
    TPage page{Bitmap.width(), Bitmap.height(), Bitmap.hasAlpha() ? 4 : 3, Left, Top, {}};
    page.Pixels.resize(size_t(page.W) * size_t(page.H) * size_t(page.Samples));
    for (int y = 0; y < page.H; ++y) {
        const uint8_t* from = Bitmap.row(y);
        uint8_t* to = page.Pixels.data() + size_t(y) * size_t(page.W) * size_t(page.Samples);
        for (int x = 0; x < page.W; ++x, from += 3, to += page.Samples) {
            // The bitmap stores B, G, R and keeps alpha in separate rows; the page needs R, G, B
            // with alpha as the fourth byte.
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            if (page.Samples == 4) to[3] = Bitmap.alphaRow(y)[x];
        }
    }
    return page;
}

// The document's five layers as a user of libtiff would hold them.
const std::vector<TPage>& pages() {
    static const std::vector<TPage> out = [] {
        const TMyFilter& doc = document();
        std::vector<TPage> list;
        ImageBuffer bitmap;
        for (const TDABLayer* layer :
             {doc.FOriginal.get(), doc.FLM.get(), doc.FHP.get(), doc.FOutput.get()}) {
            layer->SaveToIEBitmap(bitmap);
            list.push_back(pageOf(bitmap, layer->Left, layer->Top));
        }
        // The selection covers the whole document, so its page sits at the origin.
        doc.FSelection->SaveToIEBitmap(bitmap);
        list.push_back(pageOf(bitmap, 0, 0));
        return list;
    }();
    return out;
}

constexpr uint32_t kRowsPerStrip = 64;

void writeTiff(const std::filesystem::path& File, const std::vector<TPage>& Pages) {
    // The work file shares the target's folder because a rename can't cross file systems.
    const std::filesystem::path work = File.string() + ".new";
    // The descriptor is opened here so that fsync can use it below. TIFFClose closes it along with
    // the handle.
    const int fd = ::open(work.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    TIFF* tif = fd >= 0 ? TIFFFdOpen(fd, work.c_str(), "w") : nullptr;
    if (!tif) throw std::runtime_error("cannot create the TIFF");
    uint16_t number = 0;
    for (const TPage& page : Pages) {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, number++, uint16_t(Pages.size()));
        // TIFFSetField is variadic, so the casts must give each tag exactly the type libtiff reads
        // for it.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(page.W));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(page.H));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(page.Samples));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kRowsPerStrip);
        TIFFSetField(tif, TIFFTAG_XPOSITION, float(page.Left));
        TIFFSetField(tif, TIFFTAG_YPOSITION, float(page.Top));
        if (page.Samples == 4) {
            // RGB accounts for three samples, so the fourth has to be declared: alpha that the
            // colours are not multiplied by.
            const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        const size_t rowBytes = size_t(page.W) * size_t(page.Samples);
        // The last strip holds only the rows left over. A 2400-row layer gives 37 strips of 64
        // rows, then one of 32 starting at y = 2368.
        for (uint32_t strip = 0, y = 0; y < uint32_t(page.H); ++strip, y += kRowsPerStrip) {
            const uint32_t rows = std::min<uint32_t>(kRowsPerStrip, uint32_t(page.H) - y);
            if (TIFFWriteEncodedStrip(tif, strip, const_cast<uint8_t*>(page.Pixels.data() + y * rowBytes),
                                      tmsize_t(rows * rowBytes)) < 0)
                throw std::runtime_error("cannot write a TIFF strip");
        }
        // Finishes this page; the tags set in the next round belong to a new one.
        TIFFWriteDirectory(tif);
    }
    // The order matters: the flush hands libtiff's pending data to the descriptor, fsync pushes it
    // to disk, and only then does the rename give it the target's name.
    TIFFFlush(tif);
    ::fsync(fd);
    TIFFClose(tif);
    std::filesystem::rename(work, File);
}

std::vector<TPage> readTiff(const std::filesystem::path& File) {
    TIFF* tif = TIFFOpen(File.c_str(), "r");
    if (!tif) throw std::runtime_error("cannot open the TIFF");
    std::vector<TPage> out;
    // TIFFOpen has already read the first directory, so the body runs before TIFFReadDirectory
    // moves on; that call returns 0 after the last page.
    do {
        TPage page;
        uint32_t w = 0, h = 0;
        uint16_t samples = 3;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        page.W = int(w), page.H = int(h), page.Samples = samples;
        page.Pixels.resize(size_t(w) * h * samples);
        const tmsize_t stripSize = TIFFStripSize(tif);
        uint8_t* to = page.Pixels.data();
        for (uint32_t strip = 0; strip < TIFFNumberOfStrips(tif); ++strip) {
            // stripSize is the size of a full strip, and the call returns the bytes actually
            // decoded. Advancing by that count packs the strips back to back, including a shorter
            // last one.
            const tmsize_t got = TIFFReadEncodedStrip(tif, strip, to, stripSize);
            if (got < 0) throw std::runtime_error("cannot read a TIFF strip");
            to += got;
        }
        out.push_back(std::move(page));
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return out;
}

// The pages are converted before the loop, so the time covers only libtiff's encoding, the file
// work and the decoding.
void saveOpenPeer(benchmark::State& state) {
    const std::vector<TPage>& layers = pages();
    const std::filesystem::path file = benchFile("bench-files.tif");
    for (auto _ : state) {
        writeTiff(file, layers);
        const std::vector<TPage> loaded = readTiff(file);
        benchmark::DoNotOptimize(loaded.back().Pixels.data());
    }
    std::filesystem::remove(file);
}

} // namespace

TESSEL_BENCH(saveOpenOurs, "save_open_qvf/ours");
TESSEL_BENCH(saveOpenPeer, "save_open_qvf/peer");
