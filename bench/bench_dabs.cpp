// Brush dabs and inpainting on a 24-megapixel layer: a 500-dab paint stroke of radius
// 100 (ours only), and a 200 × 200 hole filled by our inpainter and by OpenCV's Telea
// inpainting (the same method, at full size), both single-threaded.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/photo.hpp>

#include <memory>
#include <vector>

#include "bench/BenchCv.h"
#include "bench/BenchPhoto.h"
#include "imaging/Inpaint.h"
#include "imaging/dabElement.h"

namespace {

constexpr int kWidth = tessel::bench::kPhotoWidth;
constexpr int kHeight = tessel::bench::kPhotoHeight;
constexpr int kHole = 200;
constexpr int kHoleLeft = 2900;
constexpr int kHoleTop = 1900;

const tessel::TDABLayer& photo() {
    static const auto layer = tessel::bench::makePhotoLayer(false);
    return *layer;
}

std::unique_ptr<tessel::TDABLayer> copyOfPhoto() {
    auto copy = std::make_unique<tessel::TDABLayer>(kWidth, kHeight);
    copy->CopyOverlap(photo());
    return copy;
}

void BM_PaintStroke500_ours(benchmark::State& state) {
    const auto& base = photo();
    auto layer = copyOfPhoto();
    tessel::TChannel stroke(kWidth, kHeight);
    tessel::TDABSelect selection(kWidth, kHeight, false);
    layer->AttachStrokeMask(&stroke);
    layer->AttachSelection(&selection);
    layer->SetHardness(128);
    layer->SetRadius(100);
    layer->SetOpacity(128);
    layer->SetColor(0x3C82E6);
    for (auto _ : state) {
        // A stroke across the photo, a dab every 8 pixels, then the mask cleared.
        for (int n = 0; n < 500; ++n)
            layer->DabPaint(500 + n * 8, 1000 + n * 4, base);
        state.PauseTiming();
        layer->ClearStrokeMaskRect({0, 0, kWidth, kHeight});
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(layer->R.Column(kWidth / 2)[kHeight / 2]);
}
TESSEL_BENCH(BM_PaintStroke500_ours, "dabs_stroke500_r100/ours");

const tessel::TDABSelect& holeMask() {
    static const auto mask = [] {
        auto m = std::make_unique<tessel::TDABSelect>(kWidth, kHeight, false);
        for (int x = kHoleLeft; x < kHoleLeft + kHole; ++x)
            for (int y = kHoleTop; y < kHoleTop + kHole; ++y)
                m->Mask.SetPixel(x, y, 255);
        m->SetHasSelection(true);
        return m;
    }();
    return *mask;
}

void BM_Inpaint200_ours(benchmark::State& state) {
    const auto& source = photo();
    auto target = copyOfPhoto();
    for (auto _ : state) {
        tessel::TInpaint inpaint(kWidth, kHeight);
        inpaint.Inpaint(source, *target, holeMask(), 0, 0, 3.0, 1.0);
        benchmark::DoNotOptimize(target->R.Column(kHoleLeft + kHole / 2)[kHoleTop + kHole / 2]);
    }
}
TESSEL_BENCH(BM_Inpaint200_ours, "inpaint_hole200/ours");

void BM_Inpaint200_peer(benchmark::State& state) {
    cv::Mat b(kHeight, kWidth, CV_8UC1), g(kHeight, kWidth, CV_8UC1), r(kHeight, kWidth, CV_8UC1), image;
    photo().B.CopyToBuffer(b.data, kWidth, kHeight);
    photo().G.CopyToBuffer(g.data, kWidth, kHeight);
    photo().R.CopyToBuffer(r.data, kWidth, kHeight);
    cv::merge(std::vector<cv::Mat>{b, g, r}, image);
    cv::Mat mask = cv::Mat::zeros(kHeight, kWidth, CV_8UC1);
    mask(cv::Rect(kHoleLeft, kHoleTop, kHole, kHole)).setTo(255);
    cv::Mat out;
    for (auto _ : state) {
        cv::inpaint(image, mask, out, 10, cv::INPAINT_TELEA);
        benchmark::DoNotOptimize(out.data);
    }
}
TESSEL_BENCH(BM_Inpaint200_peer, "inpaint_hole200/peer");

} // namespace
