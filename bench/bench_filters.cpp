// Layer filters of a 24-megapixel RGB layer against OpenCV on the same pixels (each peer
// writing into an output made before the timer, and checked against ours), and our own
// timings of the filters OpenCV has no peer for. Filters that work in place start every
// sample from the photo again, copied back untimed.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>

#include "bench/BenchCv.h"
#include "bench/BenchPhoto.h"
#include "imaging/dabElement.h"

namespace {

constexpr int kWidth = tessel::bench::kPhotoWidth;
constexpr int kHeight = tessel::bench::kPhotoHeight;
const tessel::TRect kAll{0, 0, kWidth, kHeight};

const tessel::TDABLayer& photo() {
    static const auto layer = tessel::bench::makePhotoLayer(true);
    return *layer;
}

std::unique_ptr<tessel::TDABLayer> copyOfPhoto() {
    auto copy = std::make_unique<tessel::TDABLayer>(kWidth, kHeight);
    copy->CopyOverlap(photo());
    return copy;
}

// A layer's pixels as an interleaved B, G, R matrix, rows top to bottom.
cv::Mat toMat(const tessel::TDABLayer& layer) {
    cv::Mat b(kHeight, kWidth, CV_8UC1), g(kHeight, kWidth, CV_8UC1), r(kHeight, kWidth, CV_8UC1), out;
    layer.B.CopyToBuffer(b.data, kWidth, kHeight);
    layer.G.CopyToBuffer(g.data, kWidth, kHeight);
    layer.R.CopyToBuffer(r.data, kWidth, kHeight);
    cv::merge(std::vector<cv::Mat>{b, g, r}, out);
    return out;
}

const cv::Mat& photoMat() {
    static const cv::Mat m = toMat(photo());
    return m;
}

cv::Mat outputMat() {
    return tessel::bench::outputMat(kHeight, kWidth, CV_8UC3);
}

// Puts the photo back into a layer a filter changed in place, outside the timer.
void restore(benchmark::State& state, tessel::TDABLayer& layer) {
    state.PauseTiming();
    layer.CopyOverlap(photo());
    state.ResumeTiming();
}

void BM_RemoveDust_ours(benchmark::State& state) {
    const auto& source = photo();
    auto layer = copyOfPhoto();
    for (auto _ : state) {
        layer->RemoveDust(source, 2, 0);
        benchmark::DoNotOptimize(layer->R.Column(0));
    }
}

void BM_RemoveDust_peer(benchmark::State& state) {
    const cv::Mat& source = photoMat();
    cv::Mat out = outputMat();
    for (auto _ : state) {
        cv::medianBlur(source, out, 5);
        benchmark::DoNotOptimize(out.data);
    }
    // Like work, not the same output: ours picks the 9th smallest of each 5 × 5 window
    // (a dust speck is bright) and leaves the 2-pixel border as it was, OpenCV the 13th,
    // the median. On the photo's noise that is about 19 dB apart.
    auto ours = copyOfPhoto();
    ours->RemoveDust(photo(), 2, 0);
    tessel::bench::checkSameWork(state, toMat(*ours), out, {255, 17});
}

void BM_UnsharpMask_ours(benchmark::State& state) {
    auto layer = copyOfPhoto();
    for (auto _ : state) {
        restore(state, *layer);
        layer->UnsharpMask(0, kAll, 4, 1.0, 1.0);
        benchmark::DoNotOptimize(layer->R.Column(0));
    }
}

void BM_UnsharpMask_peer(benchmark::State& state) {
    const cv::Mat& source = photoMat();
    cv::Mat out = outputMat();
    // Ours blurs a photo this large at a reduced scale: the peer does the same.
    const double scale = tessel::TDABLayer::ReducedScale(int64_t(kWidth) * kHeight, 4);
    tessel::bench::TReducedUnsharp peer(source, scale);
    for (auto _ : state) {
        peer.run(source, scale * 4, 1.0, out);
        benchmark::DoNotOptimize(out.data);
    }
    auto ours = copyOfPhoto();
    ours->UnsharpMask(0, kAll, 4, 1.0, 1.0);
    tessel::bench::checkSameWork(state, toMat(*ours), out, {32, 45});
}

void BM_GaussianBlur20_ours(benchmark::State& state) {
    auto layer = copyOfPhoto();
    for (auto _ : state) {
        layer->GaussianBlur(photo(), 20);
        benchmark::DoNotOptimize(layer->R.Column(0));
    }
}

void BM_GaussianBlur20_peer(benchmark::State& state) {
    const cv::Mat& source = photoMat();
    cv::Mat out = outputMat();
    for (auto _ : state) {
        cv::GaussianBlur(source, out, cv::Size(0, 0), 20, 20);
        benchmark::DoNotOptimize(out.data);
    }
    // Ours cuts the kernel at 3σ and renormalises it at the edges where OpenCV reflects.
    auto ours = copyOfPhoto();
    ours->GaussianBlur(photo(), 20);
    tessel::bench::checkSameWork(state, toMat(*ours), out, {16, 50});
}

void BM_SelectiveSmooth_ours(benchmark::State& state) {
    auto layer = copyOfPhoto();
    for (auto _ : state) {
        layer->SelectiveSmooth(photo(), 4, 20);
        benchmark::DoNotOptimize(layer->R.Column(0));
    }
}

void BM_FastBlur_ours(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto layer = copyOfPhoto();
        state.ResumeTiming();
        layer->FastBlur(photo(), false, 20);
        benchmark::DoNotOptimize(layer->R.Column(0));
    }
}

void BM_ShadowHighlight_ours(benchmark::State& state) {
    tessel::TDABLayer::TToneRangePass shadow, highlight;
    shadow.Amount = 0.6, shadow.Gamma = 1.2, shadow.Radius = 30;
    shadow.Low = 0, shadow.LowFull = 30, shadow.HighFull = 90, shadow.High = 150;
    highlight.Amount = 0.4, highlight.Gamma = 0.9, highlight.Radius = 30;
    highlight.Low = 120, highlight.LowFull = 180, highlight.HighFull = 255, highlight.High = 255;
    auto layer = copyOfPhoto();
    for (auto _ : state) {
        restore(state, *layer);
        layer->ShadowHighlight(10, shadow, highlight, kAll, 1.0);
        benchmark::DoNotOptimize(layer->R.Column(0));
    }
}

} // namespace

TESSEL_BENCH(BM_RemoveDust_ours, "RemoveDust_r2/ours");
TESSEL_BENCH(BM_RemoveDust_peer, "RemoveDust_r2/peer");
TESSEL_BENCH(BM_UnsharpMask_ours, "UnsharpMask_r4/ours");
TESSEL_BENCH(BM_UnsharpMask_peer, "UnsharpMask_r4/peer");
TESSEL_BENCH(BM_GaussianBlur20_ours, "GaussianBlur_s20/ours");
TESSEL_BENCH(BM_GaussianBlur20_peer, "GaussianBlur_s20/peer");
TESSEL_BENCH(BM_SelectiveSmooth_ours, "SelectiveSmooth_r4/ours");
TESSEL_BENCH(BM_FastBlur_ours, "FastBlur_r20/ours");
TESSEL_BENCH(BM_ShadowHighlight_ours, "ShadowHighlight/ours");
