// The free transform's full-size render: a 24-megapixel layer scaled and turned as applying
// the frame does (resize, then rotation about the centre with its sharpening), against
// OpenCV doing the same three steps on the same three planes: cv::resize, cv::warpAffine
// with bilinear sampling, and the sharpening as a filter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "BenchPhoto.h"
#include "bench/BenchCv.h"
#include "imaging/dabElement.h"

namespace {

using tessel::bench::kPhotoHeight;
using tessel::bench::kPhotoWidth;

constexpr double kScaleX = 1.1, kScaleY = 0.9, kDegrees = 17.5;

const tessel::TDABLayer& photo() {
    static const std::unique_ptr<tessel::TDABLayer> layer = tessel::bench::makePhotoLayer(false);
    return *layer;
}

// The render: resize, then the turn with its sharpening, as applying the frame does.
void render(tessel::TDABLayer& layer, int w, int h) {
    layer.Resize(w, h);
    layer.RotateAngle(kDegrees);
}

const int kWidth = int(std::nearbyint(kScaleX * kPhotoWidth)),
          kHeight = int(std::nearbyint(kScaleY * kPhotoHeight));

const tessel::TDABLayer& rendered() {
    static const std::unique_ptr<tessel::TDABLayer> layer = [] {
        auto l = std::make_unique<tessel::TDABLayer>(kPhotoWidth, kPhotoHeight);
        l->CopyOverlap(photo());
        render(*l, kWidth, kHeight);
        return l;
    }();
    return *layer;
}

void BM_transform_ours(benchmark::State& state) {
    photo();
    for (auto _ : state) {
        state.PauseTiming();
        tessel::TDABLayer layer(kPhotoWidth, kPhotoHeight);
        layer.CopyOverlap(photo());
        state.ResumeTiming();
        render(layer, kWidth, kHeight);
        benchmark::DoNotOptimize(layer.R.Column(layer.W / 2)[layer.H / 2]);
        if (layer.W < kWidth) state.SkipWithError("the turned layer lost its size");
    }
}

// A plane's pixels as an OpenCV matrix, rows top to bottom.
cv::Mat toMat(const tessel::TChannel& c) {
    cv::Mat out(c.Height(), c.Width(), CV_8UC1);
    c.CopyToBuffer(out.data, c.Width(), c.Height());
    return out;
}

// The same job on each plane: a bilinear resize to the same size, each turned pixel read
// bilinearly from the same source position as ours (the canvas grown to the turned
// corners, rounded), then the same 3 × 3 sharpening, v + 0.04 × (8v − neighbours), as a
// filter.
void BM_transform_peer(benchmark::State& state) {
    const tessel::TDABLayer& layer = photo();
    const tessel::TChannel* channels[] = {&layer.R, &layer.G, &layer.B};
    std::array<cv::Mat, 3> planes;
    for (int p = 0; p < 3; ++p)
        planes[size_t(p)] = toMat(*channels[p]);
    // The turn as the plane does it: about the resized plane's centre, onto the box of
    // its turned corners.
    tessel::TChannel box(kWidth, kHeight);
    box.RotateAngle(kDegrees);
    const double r = kDegrees * CV_PI / 180, c = std::cos(r), s = std::sin(r);
    const double cx = kWidth / 2.0, cy = kHeight / 2.0, minX = box.Left(), minY = box.Top();
    const cv::Matx23d toSource(c, s, cx + (minX - cx) * c + (minY - cy) * s, //
                               -s, c, cy + (minY - cy) * c - (minX - cx) * s);
    const cv::Matx33f sharpen = cv::Matx33f(-1, -1, -1, -1, 33, -1, -1, -1, -1) * (1.0f / 25);
    const cv::Size size(box.Width(), box.Height());
    std::array<cv::Mat, 3> resized, turned, out;
    for (size_t p = 0; p < 3; ++p) {
        resized[p] = tessel::bench::outputMat(kHeight, kWidth, CV_8UC1);
        turned[p] = tessel::bench::outputMat(size.height, size.width, CV_8UC1);
        out[p] = tessel::bench::outputMat(size.height, size.width, CV_8UC1);
    }
    for (auto _ : state) {
        for (size_t p = 0; p < 3; ++p) {
            cv::resize(planes[p], resized[p], resized[p].size(), 0, 0, cv::INTER_LINEAR);
            cv::warpAffine(resized[p], turned[p], toSource, size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                           cv::BORDER_CONSTANT);
            cv::filter2D(turned[p], out[p], -1, sharpen, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        }
        benchmark::DoNotOptimize(out[0].data);
    }
    // Like work, not the same: the resizes place their samples differently (ours from the
    // corners, OpenCV from the pixel centres), OpenCV interpolates with 5-bit weights, and
    // ours sharpens in place.
    const cv::Mat ours = toMat(rendered().R);
    if (ours.size() != out[0].size()) {
        state.SkipWithError("the rendered planes differ in size");
        return;
    }
    tessel::bench::differentWork(state, tessel::bench::compareBytes(ours.data, out[0].data, ours.total()));
}

} // namespace

TESSEL_BENCH(BM_transform_ours, "transform_render/ours");
TESSEL_BENCH(BM_transform_peer, "transform_render/peer");
