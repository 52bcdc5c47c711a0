// The jacket and background library: listing a type of 200 starter-size jackets (only the
// directories and thumbnail pages are read; no other tool lists these files), fitting a
// 24-megapixel photo into a 96 x 96 thumbnail against OpenCV's area resize, and importing
// a 6000 x 4000 layer as a template (thumbnail, template bytes, atomic write) against a
// floor that writes the same bytes the same way.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "bench/BenchCv.h"
#include "bench/BenchHarness.h"
#include "bench/BenchPhoto.h"
#include "catalogue/LibraryListing.h"
#include "catalogue/Thumbnails.h"
#include "engine/Bmp2Tiff.h"
#include "platform/FileIO.h"
#include "platform/Folders.h"

namespace {

using namespace tessel;
namespace fs = std::filesystem;

constexpr int kListedJackets = 200;

// 200 entries in one type: hard links to the starter library's two jackets, so the files
// are real templates of the shipped size without taking 1.4 GB of disk.
const fs::path& jacketType() {
    static const fs::path folder = [] {
        const fs::path shipped = programFolder() / "StoredImages" / "Jackets" / "Suits";
        std::vector<fs::path> sources;
        for (const auto& entry : fs::directory_iterator(shipped))
            if (entry.path().extension() == ".qvt") sources.push_back(entry.path());
        if (sources.empty()) throw std::runtime_error("the starter library is not built");
        const fs::path type = fs::temp_directory_path() / "bench-library-type";
        fs::remove_all(type);
        fs::create_directories(type);
        for (int i = 0; i < kListedJackets; ++i)
            fs::create_hard_link(sources[size_t(i) % sources.size()], type / ("jacket " + std::to_string(i) + ".qvt"));
        return type;
    }();
    return folder;
}

void listOurs(benchmark::State& state) {
    size_t listed = 0;
    for (auto _ : state) {
        const std::vector<TLibraryEntry> entries = ListJackets(jacketType());
        listed = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }
    if (listed != kListedJackets) state.SkipWithError("not every jacket was listed");
    state.counters["entries"] = double(listed);
}

const ImageBuffer& photo() {
    static const ImageBuffer picture = [] {
        ImageBuffer bitmap;
        bench::makePhotoLayer(false)->SaveToIEBitmap(bitmap);
        return bitmap;
    }();
    return picture;
}

// The fitted 96 x 64 part of a thumbnail, as B, G, R rows.
cv::Mat fittedPart(const ImageBuffer& thumbnail) {
    const cv::Mat whole(thumbnail.height(), thumbnail.width(), CV_8UC3, const_cast<uint8_t*>(thumbnail.data()));
    return whole(cv::Rect(0, 16, 96, 64)).clone();
}

void fitOurs(benchmark::State& state) {
    ImageBuffer thumbnail;
    for (auto _ : state) {
        thumbnail = BlankThumbnail();
        FitThumbnail(photo(), thumbnail);
        benchmark::DoNotOptimize(thumbnail.data());
    }
    cv::Mat peer;
    cv::resize(cv::Mat(photo().height(), photo().width(), CV_8UC3, const_cast<uint8_t*>(photo().data())), peer,
               cv::Size(96, 64), 0, 0, cv::INTER_AREA);
    // Ours averages whole pixels over boxes of 62 or 63 and rounds down (65535 / 65536);
    // the area resize weighs the pixels its boxes cut by their part.
    bench::checkSameWork(state, fittedPart(thumbnail), peer, {3, 45});
}

void fitPeer(benchmark::State& state) {
    const cv::Mat source(photo().height(), photo().width(), CV_8UC3, const_cast<uint8_t*>(photo().data()));
    cv::Mat out = bench::outputMat(64, 96, CV_8UC3);
    for (auto _ : state) {
        cv::resize(source, out, cv::Size(96, 64), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(out.data);
    }
}

// A 6000 x 4000 layer with transparency, as the layered reader gives it.
const ImageBuffer& layer() {
    static const ImageBuffer picture = [] {
        ImageBuffer with = photo();
        with.allocateAlpha();
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                with.alphaRow(y)[x] = y < 1200 ? 0 : 255;
        return with;
    }();
    return picture;
}

fs::path templateTarget(const char* side) {
    return fs::temp_directory_path() / (std::string("bench-library-") + side + ".qvt");
}

void importOurs(benchmark::State& state) {
    const fs::path target = templateTarget("ours");
    for (auto _ : state) {
        ImageBuffer thumbnail = BlankThumbnail();
        FitThumbnail(layer(), thumbnail);
        CompositeOnWhite(thumbnail);
        SaveTemplateFile(target, layer(), thumbnail);
    }
    ImageBuffer thumbnail = BlankThumbnail();
    FitThumbnail(layer(), thumbnail);
    CompositeOnWhite(thumbnail);
    if (readFileBytes(target, 1ull << 32) != WriteTemplateStream(layer(), thumbnail))
        state.SkipWithError("the template written differs from the floor's bytes");
    fs::remove(target);
}

void importFloor(benchmark::State& state) {
    ImageBuffer thumbnail = BlankThumbnail();
    FitThumbnail(layer(), thumbnail);
    CompositeOnWhite(thumbnail);
    const std::vector<uint8_t> bytes = WriteTemplateStream(layer(), thumbnail);
    const fs::path target = templateTarget("floor");
    for (auto _ : state)
        writeFileAtomically(target, bytes);
    fs::remove(target);
}

} // namespace

TESSEL_BENCH(listOurs, "library_list_200_jackets/ours");
TESSEL_BENCH(fitOurs, "fit_thumbnail_6000x4000/ours");
TESSEL_BENCH(fitPeer, "fit_thumbnail_6000x4000/peer");
TESSEL_BENCH(importOurs, "import_layer_as_template/ours");
TESSEL_BENCH(importFloor, "import_layer_as_template/floor");
