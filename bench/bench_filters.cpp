// Layer filters of a 24-megapixel RGB layer against OpenCV on the same pixels, both
// single-threaded, and our own timings of the filters OpenCV has no peer for.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>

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

// The same pixels as an interleaved B, G, R matrix, rows top to bottom.
const cv::Mat& photoMat() {
    static const cv::Mat m = [] {
        cv::Mat b(kHeight, kWidth, CV_8UC1), g(kHeight, kWidth, CV_8UC1), r(kHeight, kWidth, CV_8UC1), out;
        photo().B.CopyToBuffer(b.data, kWidth, kHeight);
        photo().G.CopyToBuffer(g.data, kWidth, kHeight);
        photo().R.CopyToBuffer(r.data, kWidth, kHeight);
        cv::merge(std::vector<cv::Mat>{b, g, r}, out);
        return out;
    }();
    return m;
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
    cv::setNumThreads(1);
    const cv::Mat& source = photoMat();
    cv::Mat out;
    for (auto _ : state) {
        cv::medianBlur(source, out, 5);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_UnsharpMask_ours(benchmark::State& state) {
    auto layer = copyOfPhoto();
    for (auto _ : state) {
        layer->UnsharpMask(0, kAll, 4, 1.0, 1.0);
        benchmark::DoNotOptimize(layer->R.Column(0));
    }
}

void BM_UnsharpMask_peer(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat& source = photoMat();
    cv::Mat blurred, out;
    for (auto _ : state) {
        cv::GaussianBlur(source, blurred, cv::Size(0, 0), 4, 4);
        cv::addWeighted(source, 2.0, blurred, -1.0, 0, out);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_GaussianBlur20_ours(benchmark::State& state) {
    auto layer = copyOfPhoto();
    for (auto _ : state) {
        layer->GaussianBlur(photo(), 20);
        benchmark::DoNotOptimize(layer->R.Column(0));
    }
}

void BM_GaussianBlur20_peer(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat& source = photoMat();
    cv::Mat out;
    for (auto _ : state) {
        cv::GaussianBlur(source, out, cv::Size(0, 0), 20, 20);
        benchmark::DoNotOptimize(out.data);
    }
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
        layer->ShadowHighlight(10, shadow, highlight, kAll, 1.0);
        benchmark::DoNotOptimize(layer->R.Column(0));
    }
}

} // namespace

BENCHMARK(BM_RemoveDust_ours)->Name("RemoveDust_r2/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveDust_peer)->Name("RemoveDust_r2/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnsharpMask_ours)->Name("UnsharpMask_r4/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnsharpMask_peer)->Name("UnsharpMask_r4/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaussianBlur20_ours)->Name("GaussianBlur_s20/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaussianBlur20_peer)->Name("GaussianBlur_s20/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectiveSmooth_ours)->Name("SelectiveSmooth_r4/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastBlur_ours)->Name("FastBlur_r20/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShadowHighlight_ours)->Name("ShadowHighlight/ours")->Unit(benchmark::kMillisecond);
