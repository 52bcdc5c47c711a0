// Opening a 24-megapixel JPEG into a document and saving the document as JPEG, against
// libjpeg-turbo's djpeg and cjpeg on the same file (quality 100, the same chroma sampling).
#include "BenchPhoto.h"
#include "bench/BenchHarness.h"

#include "engine/DocumentFile.h"
#include "engine/core.h"
#include "imageio/ImageFile.h"
#include "imageio/myCMS.h"
#include "platform/FileIO.h"
#include "platform/Folders.h"
#include "platform/Process.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace {

using namespace tessel;

// Runs a libjpeg-turbo tool; false when it did not finish its job.
bool toolSucceeds(const std::vector<std::string>& argv) {
    const ProcessResult ran = runProcess(argv.front(), argv);
    return ran.exited && ran.exitCode == 0;
}

// The photo as a camera JPEG (4:2:0, which cjpeg uses too), and its decoded pixels as a
// PPM, so that cjpeg compresses what the opened document holds.
struct Inputs {
    std::filesystem::path jpeg = privateTempFolder() / "open.jpg";
    std::filesystem::path ppm = privateTempFolder() / "open.ppm";
    std::filesystem::path saved = privateTempFolder() / "saved.jpg";
    std::filesystem::path peerSaved = privateTempFolder() / "peer.jpg";

    Inputs() {
        const auto layer = bench::makePhotoLayer(false);
        ImageBuffer image(layer->W, layer->H);
        for (int y = 0; y < layer->H; ++y) {
            uint8_t* row = image.row(y);
            for (int x = 0; x < layer->W; ++x)
                row[3 * x] = layer->B.Column(x)[y], row[3 * x + 1] = layer->G.Column(x)[y],
                        row[3 * x + 2] = layer->R.Column(x)[y];
        }
        writeImageFile(image, jpeg, {.jpegQuality = 92});
        if (!toolSucceeds({"/usr/bin/djpeg", "-pnm", "-outfile", ppm.string(), jpeg.string()}))
            throw std::runtime_error("djpeg cannot decode " + jpeg.string());
    }
};

const Inputs& inputs() {
    static const Inputs made;
    return made;
}

// The same pixels, allowing for rounding: both sides decode with libjpeg-turbo.
void checkPictures(benchmark::State& state, const ImageBuffer& ours, const ImageBuffer& peer, int maxDiff,
                   double minPsnr) {
    const bool sameSize = ours.width() == peer.width() && ours.height() == peer.height();
    bench::checkSameWork(state, sameSize,
                         sameSize ? bench::compareBytes(ours.data(), peer.data(), ours.byteCount())
                                  : bench::TSameWork{},
                         {maxDiff, minPsnr});
}

std::unique_ptr<TMyFilter> openDocument(TmyCMS& cms, const std::filesystem::path& file) {
    ImageBuffer picture;
    if (!cms.LoadImageFile(file, picture)) return nullptr;
    return CreateDocumentFromPicture(picture, &picture.metadata());
}

void openOurs(benchmark::State& state) {
    const Inputs& in = inputs();
    TmyCMS cms;
    std::unique_ptr<TMyFilter> document;
    for (auto _ : state)
        document = openDocument(cms, in.jpeg);
    if (!document) {
        state.SkipWithError("not opened");
        return;
    }
    // What djpeg makes of the same file.
    const std::filesystem::path decoded = privateTempFolder() / "djpeg.bmp";
    if (!toolSucceeds({"/usr/bin/djpeg", "-bmp", "-outfile", decoded.string(), in.jpeg.string()})) {
        state.SkipWithError("djpeg failed");
        return;
    }
    checkPictures(state, DocumentPicture(*document), readImageFile(decoded), 2, 50);
}

void openPeer(benchmark::State& state) {
    const Inputs& in = inputs();
    for (auto _ : state)
        if (!toolSucceeds({"/usr/bin/djpeg", "-outfile", "/dev/null", in.jpeg.string()}))
            state.SkipWithError("djpeg failed");
}

void saveOurs(benchmark::State& state) {
    const Inputs& in = inputs();
    TmyCMS cms;
    const auto document = openDocument(cms, in.jpeg);
    if (!document) {
        state.SkipWithError("not opened");
        return;
    }
    const TSaveOptions options{.Kind = TSaveKind::Jpeg, .Source = document->GetIOParams()};
    for (auto _ : state)
        if (!WriteDocumentFile(DocumentPicture(*document), in.saved, options).Ok())
            state.SkipWithError("not saved");
    // Both files decode to the photo within quality 100's rounding.
    if (toolSucceeds({"/usr/bin/cjpeg", "-quality", "100", "-sample", "2x2", "-outfile",
                      in.peerSaved.string(), in.ppm.string()}))
        checkPictures(state, readImageFile(in.saved), readImageFile(in.peerSaved), 4, 50);
}

void savePeer(benchmark::State& state) {
    const Inputs& in = inputs();
    for (auto _ : state)
        if (!toolSucceeds({"/usr/bin/cjpeg", "-quality", "100", "-sample", "2x2", "-outfile",
                           in.peerSaved.string(), in.ppm.string()}))
            state.SkipWithError("cjpeg failed");
}

} // namespace

TESSEL_BENCH(openOurs, "open_jpeg/ours");
TESSEL_BENCH(openPeer, "open_jpeg/peer");
TESSEL_BENCH(saveOurs, "save_jpeg/ours");
TESSEL_BENCH(savePeer, "save_jpeg/peer");
