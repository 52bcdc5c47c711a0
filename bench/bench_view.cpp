// The document's skin retouch of a 2000 × 2500 face selection and the view painter of a
// 2560 × 1440 view, on a 24-megapixel photo. There is no peer doing the same job, so
// these report our times only (bench_view --benchmark_filter=...).
#include <benchmark/benchmark.h>

#include <QImage>
#include <vector>

#include "engine/core.h"
#include "platform/Random.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

std::unique_ptr<tessel::TMyFilter> photoDocument() {
    const size_t bytes = size_t(kWidth) * size_t(kHeight);
    std::vector<uint8_t> planes[3] = {std::vector<uint8_t>(bytes), std::vector<uint8_t>(bytes),
                                      std::vector<uint8_t>(bytes)};
    tessel::TRandom random(5);
    for (int c = 0; c < 3; ++c)
        for (size_t i = 0; i < bytes; ++i)
            planes[c][i] = uint8_t((i % kWidth) / 40 + (i / kWidth) / 30 + c * 30 + random.nextInt(20));
    return tessel::TMyFilter::CreateFromPlanes(planes[0].data(), planes[1].data(), planes[2].data(), kWidth,
                                               kHeight, nullptr);
}

// An elliptic face of 2000 × 2500 pixels in the middle of the photo.
void selectFace(tessel::TDABSelect& Selection) {
    const int cx = kWidth / 2, cy = kHeight / 2;
    for (int x = cx - 1000; x < cx + 1000; ++x)
        for (int y = cy - 1250; y < cy + 1250; ++y) {
            const double dx = (x - cx) / 1000.0, dy = (y - cy) / 1250.0;
            const bool inside = dx * dx + dy * dy <= 1;
            Selection.Mask.Column(x)[y] = inside ? 255 : 0;
            Selection.HardMask[x][y] = inside;
        }
    Selection.HasSelection = true;
}

void BM_skin_retouch_ours(benchmark::State& state) {
    auto doc = photoDocument();
    selectFace(*doc->FSelection);
    tessel::TRetouchParams p;
    p.prPostCutOutR = 4.0;
    p.prLR = 12;
    p.prBWidth = 20;
    p.prBR = 10;
    p.prBThreshold = 24;
    p.prFwidth = 2000;
    p.prRwidth = 300;
    doc->SetRetouchParams(p);
    doc->SaveSelection();
    for (auto _ : state) {
        state.PauseTiming();
        doc->RestoreSelection();
        state.ResumeTiming();
        doc->RebuildRetouch();
        benchmark::DoNotOptimize(doc->FOutput->R.Column(kWidth / 2));
    }
}

void paintView(benchmark::State& state, int Zoom) {
    auto doc = photoDocument();
    QImage view(2560, 1440, QImage::Format_RGB32);
    doc->SetCheckerZoom(Zoom);
    for (auto _ : state) {
        doc->PaintView(view, nullptr, Zoom, {0, 0}, {0, 0, 2560, 1440}, false, true, -1, false);
        benchmark::DoNotOptimize(view.constBits());
    }
}

void BM_paint_view_25_ours(benchmark::State& state) {
    paintView(state, 25);
}

void BM_paint_view_100_ours(benchmark::State& state) {
    paintView(state, 100);
}

} // namespace

BENCHMARK(BM_skin_retouch_ours)->Name("skin_retouch/ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_paint_view_25_ours)->Name("paint_view_25/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_paint_view_100_ours)->Name("paint_view_100/ours")->Unit(benchmark::kMillisecond);
