// The free transform's full-size render: a 24-megapixel layer scaled and turned as applying
// the frame does (resize, then rotation about the centre), against cv::warpAffine with
// bilinear sampling doing the same scale and turn on the same three planes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "BenchPhoto.h"
#include "imaging/dabElement.h"

namespace {

using tessel::bench::kPhotoHeight;
using tessel::bench::kPhotoWidth;

constexpr double kScaleX = 1.1, kScaleY = 0.9, kDegrees = 17.5;

const tessel::TDABLayer& photo() {
    static const std::unique_ptr<tessel::TDABLayer> layer = tessel::bench::makePhotoLayer(false);
    return *layer;
}

void BM_transform_ours(benchmark::State& state) {
    const int w = int(std::nearbyint(kScaleX * kPhotoWidth)), h = int(std::nearbyint(kScaleY * kPhotoHeight));
    for (auto _ : state) {
        state.PauseTiming();
        tessel::TDABLayer layer(kPhotoWidth, kPhotoHeight);
        layer.CopyOverlap(photo());
        state.ResumeTiming();
        layer.Resize(w, h);
        layer.RotateAngle(kDegrees);
        benchmark::DoNotOptimize(layer.R.Column(layer.W / 2)[layer.H / 2]);
        if (layer.W < w) state.SkipWithError("the turned layer lost its size");
    }
}

void BM_transform_peer(benchmark::State& state) {
    // The planes stored row by row, as OpenCV wants them.
    std::array<cv::Mat, 3> planes;
    const tessel::TDABLayer& layer = photo();
    const tessel::TChannel* channels[] = {&layer.R, &layer.G, &layer.B};
    for (int p = 0; p < 3; ++p) {
        planes[size_t(p)].create(kPhotoHeight, kPhotoWidth, CV_8UC1);
        for (int x = 0; x < kPhotoWidth; ++x) {
            const uint8_t* column = channels[p]->Column(x);
            for (int y = 0; y < kPhotoHeight; ++y)
                planes[size_t(p)].at<uint8_t>(y, x) = column[y];
        }
    }
    const double r = kDegrees * std::numbers::pi / 180, c = std::cos(r), s = std::sin(r);
    const double w = kScaleX * kPhotoWidth, h = kScaleY * kPhotoHeight;
    const cv::Size out(int(std::ceil(std::fabs(w * c) + std::fabs(h * s))),
                       int(std::ceil(std::fabs(w * s) + std::fabs(h * c))));
    // Scale about the origin, turn about the scaled centre, centre in the output.
    const double cx = w / 2, cy = h / 2;
    cv::Mat m = (cv::Mat_<double>(2, 3) << kScaleX * c, -kScaleY * s, out.width / 2.0 - (c * cx - s * cy),
                 kScaleX * s, kScaleY * c, out.height / 2.0 - (s * cx + c * cy));
    std::array<cv::Mat, 3> turned;
    for (auto _ : state) {
        for (int p = 0; p < 3; ++p)
            cv::warpAffine(planes[size_t(p)], turned[size_t(p)], m, out, cv::INTER_LINEAR,
                           cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(turned[0].data);
    }
}

} // namespace

BENCHMARK(BM_transform_ours)->Name("transform_render/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_transform_peer)->Name("transform_render/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
