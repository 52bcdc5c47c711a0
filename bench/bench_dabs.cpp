// Brush dabs and inpainting on a 24-megapixel layer: a 500-dab paint stroke of radius
// 100 (ours only), and a 200 × 200 hole filled by our inpainter and by OpenCV's Telea
// inpainting with the same steps around it (the marked area found, the same working
// rectangle and reduced scale, smoothing, enlargement and texture).
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <cmath>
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

// Telea's method on the same job as ours: the marked area found in the whole mask, the
// working rectangle around it (the same margin), reduced to the same scale, marched,
// smoothed with the same Gaussian, enlarged back, given the high-pass texture of the
// working area (the same radius) and put into the hole.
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
    const double scale = inpaint.WorkingScale();
    // Ours: a margin of 10 working pixels plus the radius 3, kept off the outermost rows
    // and columns; the texture's high-pass radius 8 for working areas of 100 to 499.
    const int margin = int(std::nearbyint(10 / scale)) + 3;
    const auto workingArea = [&](const cv::Rect& marked) {
        const int left = std::max(marked.x - margin, 1), top = std::max(marked.y - margin, 1);
        const int right = std::min(marked.x + marked.width - 1 + margin, kWidth - 1);
        const int bottom = std::min(marked.y + marked.height - 1 + margin, kHeight - 1);
        return cv::Rect(left, top, right - left + 1, bottom - top + 1);
    };
    const tessel::TRect changed = inpaint.ChangedRect();
    const cv::Rect expected(changed.Left, changed.Top, changed.Right - changed.Left,
                            changed.Bottom - changed.Top);
    const cv::Size reduced(std::max(1, int(std::nearbyint(expected.width * scale))),
                           std::max(1, int(std::nearbyint(expected.height * scale))));
    constexpr double kTextureSigma = 8;

    cv::Mat out = image.clone(), smallImage, smallMask, filled, smoothed, enlarged, blurredWork, texture,
            textured;
    cv::Rect work;
    for (auto _ : state) {
        work = workingArea(cv::boundingRect(mask));
        cv::GaussianBlur(image(work), blurredWork, cv::Size(0, 0), kTextureSigma);
        cv::addWeighted(image(work), 0.5, blurredWork, -0.5, 128, texture);
        cv::resize(image(work), smallImage, reduced, 0, 0, cv::INTER_AREA);
        cv::resize(mask(work), smallMask, reduced, 0, 0, cv::INTER_NEAREST);
        cv::inpaint(smallImage, smallMask, filled, 3, cv::INPAINT_TELEA);
        cv::GaussianBlur(filled, smoothed, cv::Size(0, 0), 3.0);
        cv::resize(smoothed, enlarged, work.size(), 0, 0, cv::INTER_LINEAR);
        cv::addWeighted(enlarged, 1, texture, 2, -256, textured);
        textured.copyTo(out(work), mask(work));
        benchmark::DoNotOptimize(out.data);
    }
    if (work != expected) state.SkipWithError("the peer's working area differs from ours");
    // The same pixels change; the fills differ by a few levels (each marches its own way
    // and blurs its texture with its own kernel).
    cv::Mat oursMat, planes[3];
    for (int c = 0; c < 3; ++c) {
        planes[c].create(kHeight, kWidth, CV_8UC1);
        (c == 0 ? ours->B : c == 1 ? ours->G : ours->R).CopyToBuffer(planes[c].data, kWidth, kHeight);
    }
    cv::merge(planes, 3, oursMat);
    tessel::bench::checkSameWork(state, oursMat, out, {16, 50});
}
TESSEL_BENCH(BM_Inpaint200_peer, "inpaint_hole200/peer");

} // namespace
