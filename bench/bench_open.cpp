// Opening a 24-megapixel JPEG into a document and saving the document as JPEG, against
// libjpeg-turbo's djpeg and cjpeg on the same file (quality 100, the same chroma sampling).
#include "BenchPhoto.h"

#include "engine/DocumentFile.h"
#include "engine/core.h"
#include "imageio/ImageFile.h"
#include "imageio/myCMS.h"
#include "platform/FileIO.h"
#include "platform/Folders.h"
#include "platform/Process.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace tessel;

// The photo as a camera JPEG (4:2:0, which cjpeg uses too) and as a PPM for cjpeg.
struct Inputs {
    std::filesystem::path jpeg = privateTempFolder() / "open.jpg";
    std::filesystem::path ppm = privateTempFolder() / "open.ppm";
    std::filesystem::path saved = privateTempFolder() / "saved.jpg";
    std::filesystem::path peerSaved = privateTempFolder() / "peer.jpg";

    Inputs() {
        const auto layer = bench::makePhotoLayer(false);
        ImageBuffer image(layer->W, layer->H);
        std::string ppmBytes = "P6\n" + std::to_string(layer->W) + " " + std::to_string(layer->H) + "\n255\n";
        for (int y = 0; y < layer->H; ++y) {
            uint8_t* row = image.row(y);
            for (int x = 0; x < layer->W; ++x) {
                const uint8_t r = layer->R.Column(x)[y], g = layer->G.Column(x)[y], b = layer->B.Column(x)[y];
                row[3 * x] = b, row[3 * x + 1] = g, row[3 * x + 2] = r;
                ppmBytes += char(r), ppmBytes += char(g), ppmBytes += char(b);
            }
        }
        writeImageFile(image, jpeg, {.jpegQuality = 92});
        writeFileAtomically(ppm, ppmBytes);
    }
};

const Inputs& inputs() {
    static const Inputs made;
    return made;
}

// Runs a libjpeg-turbo tool; false when it did not finish its job.
bool toolSucceeds(const std::vector<std::string>& argv) {
    const ProcessResult ran = runProcess(argv.front(), argv);
    return ran.exited && ran.exitCode == 0;
}

std::unique_ptr<TMyFilter> openDocument(TmyCMS& cms, const std::filesystem::path& file) {
    ImageBuffer picture;
    if (!cms.LoadImageFile(file, picture)) return nullptr;
    return CreateDocumentFromPicture(picture, &picture.metadata());
}

void openOurs(benchmark::State& state) {
    const Inputs& in = inputs();
    TmyCMS cms;
    for (auto _ : state) {
        const auto document = openDocument(cms, in.jpeg);
        if (!document || document->GetWidth() != bench::kPhotoWidth) state.SkipWithError("not opened");
    }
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
    if (readImageFile(in.saved).width() != bench::kPhotoWidth) state.SkipWithError("saved file unreadable");
}

void savePeer(benchmark::State& state) {
    const Inputs& in = inputs();
    for (auto _ : state)
        if (!toolSucceeds({"/usr/bin/cjpeg", "-quality", "100", "-sample", "2x2", "-outfile",
                           in.peerSaved.string(), in.ppm.string()}))
            state.SkipWithError("cjpeg failed");
}

} // namespace

BENCHMARK(openOurs)->Name("open_jpeg/ours")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(openPeer)->Name("open_jpeg/peer")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(saveOurs)->Name("save_jpeg/ours")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(savePeer)->Name("save_jpeg/peer")->UseRealTime()->Unit(benchmark::kMillisecond);
