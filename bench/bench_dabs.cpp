// Brush dabs and inpainting on a 24-megapixel layer: a 500-dab paint stroke of radius
// 100 (ours only), and a 200 × 200 hole filled by our inpainter and by OpenCV's Telea
// inpainting on the same working rectangle at the same reduced scale.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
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
        // A stroke across the photo, a dab every 8 pixels, then the mask cleared and the
        // photo put back, untimed.
        for (int n = 0; n < 500; ++n)
            layer->DabPaint(500 + n * 8, 1000 + n * 4, base);
        state.PauseTiming();
        layer->ClearStrokeMaskRect({0, 0, kWidth, kHeight});
        layer->CopyOverlap(base);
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

// Telea's method on the same job as ours: the working rectangle around the hole,
// reduced to the same scale, marched, enlarged back and put into the hole.
void BM_Inpaint200_peer(benchmark::State& state) {
    cv::Mat b(kHeight, kWidth, CV_8UC1), g(kHeight, kWidth, CV_8UC1), r(kHeight, kWidth, CV_8UC1), image;
    photo().B.CopyToBuffer(b.data, kWidth, kHeight);
    photo().G.CopyToBuffer(g.data, kWidth, kHeight);
    photo().R.CopyToBuffer(r.data, kWidth, kHeight);
    cv::merge(std::vector<cv::Mat>{b, g, r}, image);
    cv::Mat mask = cv::Mat::zeros(kHeight, kWidth, CV_8UC1);
    mask(cv::Rect(kHoleLeft, kHoleTop, kHole, kHole)).setTo(255);

    auto ours = copyOfPhoto();
    tessel::TInpaint inpaint(kWidth, kHeight);
    inpaint.Inpaint(photo(), *ours, holeMask(), 0, 0, 3.0, 1.0);
    const tessel::TRect changed = inpaint.ChangedRect();
    const cv::Rect work(changed.Left, changed.Top, changed.Right - changed.Left,
                        changed.Bottom - changed.Top);
    const double scale = inpaint.WorkingScale();
    const cv::Size reduced(std::max(1, int(work.width * scale)), std::max(1, int(work.height * scale)));

    cv::Mat out = image.clone(), smallImage, smallMask, filled, enlarged;
    for (auto _ : state) {
        cv::resize(image(work), smallImage, reduced, 0, 0, cv::INTER_AREA);
        cv::resize(mask(work), smallMask, reduced, 0, 0, cv::INTER_NEAREST);
        cv::inpaint(smallImage, smallMask, filled, 3, cv::INPAINT_TELEA);
        cv::resize(filled, enlarged, work.size(), 0, 0, cv::INTER_LINEAR);
        enlarged.copyTo(out(work), mask(work));
        benchmark::DoNotOptimize(out.data);
    }
    // The same pixels change; the fills differ (ours adds fine texture to its own march).
    cv::Mat oursMat, planes[3];
    for (int c = 0; c < 3; ++c) {
        planes[c].create(kHeight, kWidth, CV_8UC1);
        (c == 0 ? ours->B : c == 1 ? ours->G : ours->R).CopyToBuffer(planes[c].data, kWidth, kHeight);
    }
    cv::merge(planes, 3, oursMat);
    tessel::bench::checkSameWork(state, oursMat, out, {255, 35});
}
TESSEL_BENCH(BM_Inpaint200_peer, "inpaint_hole200/peer");

} // namespace
