// The batch run over 24 portraits of 12 megapixels (each loaded, adjusted, its face found
// and retouched, and saved as JPEG), against the floor of the same files decoded by
// djpeg and encoded again by cjpeg (quality 100, the same chroma sampling), one file after
// another on one thread and on every core at once.
#include "bench/BenchHarness.h"

#include "imageio/ImageFile.h"
#include "imaging/common.h"
#include "platform/Folders.h"
#include "platform/Parallel.h"
#include "platform/Process.h"
#include "services/BatchRun.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <stdexcept>

namespace {

using namespace tessel;
namespace fs = std::filesystem;

constexpr int kFiles = 24;
constexpr int kSide = 3464; // 12 megapixels

bool toolSucceeds(const std::vector<std::string>& argv) {
    const ProcessResult ran = runProcess(argv.front(), argv);
    return ran.exited && ran.exitCode == 0;
}

// The shipped portrait enlarged to 12 megapixels, every other one mirrored, as camera JPEGs.
struct Shoot {
    fs::path folder = privateTempFolder() / "shoot";
    fs::path ours = privateTempFolder() / "ours";
    fs::path floor = privateTempFolder() / "floor";
    std::vector<fs::path> files;

    Shoot() {
        fs::create_directories(folder);
        fs::create_directories(ours);
        fs::create_directories(floor);
        const ImageBuffer portrait = readImageFile(programFolder() / "samples" / "portrait.png");
        const cv::Mat small(portrait.height(), portrait.width(), CV_8UC3, const_cast<uint8_t*>(portrait.data()));
        cv::Mat large, mirrored;
        cv::resize(small, large, cv::Size(kSide, kSide), 0, 0, cv::INTER_CUBIC);
        cv::flip(large, mirrored, 1);
        for (int i = 0; i < kFiles; ++i) {
            const cv::Mat& pixels = i % 2 ? mirrored : large;
            ImageBuffer picture(kSide, kSide);
            for (int y = 0; y < kSide; ++y)
                std::copy_n(pixels.ptr<uint8_t>(y), picture.stride(), picture.row(y));
            files.push_back(folder / ("portrait" + std::to_string(i) + ".jpg"));
            writeImageFile(picture, files.back(), {.jpegQuality = 92});
        }
    }
};

const Shoot& shoot() {
    static const Shoot made;
    return made;
}

void batchOurs(benchmark::State& state) {
    const Shoot& in = shoot();
    std::vector<TBatchJob> jobs;
    for (const fs::path& file : in.files)
        jobs.push_back({file, TGeneralParam{}});
    TBatchRunOptions options;
    options.Output = {kSaveToFolder, in.ours, {}, {}};
    TBatchRunSink quiet;
    const std::atomic<bool> cancel{false};
    for (auto _ : state) {
        const TBatchRunResult result = RunBatch(jobs, options, quiet, cancel);
        if (!result.Failed.empty()) state.SkipWithError("a file was not processed");
    }
    // Our first output against the floor's: the same picture but for the retouched face.
    const fs::path floorFile = in.floor / in.files.front().filename();
    if (!toolSucceeds({"/usr/bin/djpeg", "-pnm", "-outfile", (in.floor / "check.ppm").string(),
                       in.files.front().string()}) ||
        !toolSucceeds({"/usr/bin/cjpeg", "-quality", "100", "-sample", "2x2", "-outfile", floorFile.string(),
                       (in.floor / "check.ppm").string()}))
        return state.SkipWithError("djpeg or cjpeg failed");
    const ImageBuffer ours = readImageFile(in.ours / in.files.front().filename());
    const ImageBuffer floor = readImageFile(floorFile);
    const bool sameSize = ours.width() == floor.width() && ours.height() == floor.height();
    bench::checkSameWork(state, sameSize,
                         sameSize ? bench::compareBytes(ours.data(), floor.data(), ours.byteCount())
                                  : bench::TSameWork{},
                         {255, 30});
}

void batchFloor(benchmark::State& state) {
    const Shoot& in = shoot();
    for (auto _ : state) {
        std::atomic<bool> failed{false};
        parallelFor(in.files.size(), [&](size_t i) {
            const fs::path ppm = in.floor / (in.files[i].stem().string() + ".ppm");
            if (!toolSucceeds({"/usr/bin/djpeg", "-pnm", "-outfile", ppm.string(), in.files[i].string()}) ||
                !toolSucceeds({"/usr/bin/cjpeg", "-quality", "100", "-sample", "2x2", "-outfile",
                               (in.floor / in.files[i].filename()).string(), ppm.string()}))
                failed = true;
        });
        if (failed) state.SkipWithError("djpeg or cjpeg failed");
    }
}

} // namespace

// One run of the 24 files a repetition: the first is the warm-up.
TESSEL_BENCH(batchOurs, "batch_24x12mp/ours")->Iterations(1)->Repetitions(3);
TESSEL_BENCH(batchFloor, "batch_24x12mp/floor")->Iterations(1)->Repetitions(3);
