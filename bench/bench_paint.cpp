// Colour painting at 6000 × 4000: every region of a label map repainted at once (the Paint
// command's OK), and the workspace's repaint of a 2560 × 1440 view at 25 % from the block
// sums it keeps, which has to keep up with a stroke (under 16 ms). No other tool does
// these jobs.
#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>

#include "engine/WorkspaceView.h"
#include "adjust/PaintColors.h"
#include "bench/BenchHarness.h"
#include "bench/BenchPhoto.h"

namespace {

using namespace tessel;

// Face, eyes, mouth, hair and shirt labels over a photo-sized map, the rest background.
TDABSelect PortraitLabels(int W, int H) {
    TDABSelect Labels(W, H, false);
    for (int X = 0; X < W; ++X) {
        uint8_t* Column = Labels.Mask.Column(X);
        for (int Y = 0; Y < H; ++Y) {
            const double DX = (X - W / 2.0) / W, DY = (Y - H * 0.4) / H;
            uint8_t Label = 0;
            if (Y > H * 0.8)
                Label = kLabelShirt;
            else if (DX * DX + DY * DY < 0.04)
                Label = std::abs(DY - 0.08) < 0.02 && std::abs(DX) < 0.06   ? kLabelMouth
                        : std::abs(DY + 0.05) < 0.02 && std::abs(DX) > 0.04 ? kLabelEyes
                                                                            : kLabelFace;
            else if (DX * DX + DY * DY < 0.07 && Y < H * 0.4)
                Label = kLabelHair;
            Column[Y] = Label;
        }
    }
    return Labels;
}

void BM_paint_all_regions_ours(benchmark::State& State) {
    const auto Base = bench::makePhotoLayer(false);
    const TDABSelect Labels = PortraitLabels(bench::kPhotoWidth, bench::kPhotoHeight);
    TDABLayer Work(bench::kPhotoWidth, bench::kPhotoHeight);
    TRegionAdjustments A;
    A.ShmodHue = 90;
    A.HmodSat = -30;
    A.LmodSat = 20;
    Work.CopyOverlap(*Base);
    Work.MeasureLumaRange(Labels);
    for (auto _ : State) {
        Work.CopyOverlap(*Base);
        Work.PaintAllRegions(*Base, Labels, A.SmodHue, A.SmodSat, ComputeRegionColors(A));
        benchmark::DoNotOptimize(Work.R.Column(3000)[3600]);
    }
    // The shirt must have changed colour, or the run measured nothing.
    State.counters["shirt_changed"] = Work.R.Column(3000)[3600] != Base->R.Column(3000)[3600] ||
                                      Work.B.Column(3000)[3600] != Base->B.Column(3000)[3600];
}

void BM_paint_view_25_ours(benchmark::State& State) {
    const auto Layer = bench::makePhotoLayer(false);
    const TDABSelect Labels = PortraitLabels(bench::kPhotoWidth, bench::kPhotoHeight);
    QImage View(2560, 1440, QImage::Format_RGB32);
    // The workspace keeps the layer's block sums up to date as it is painted.
    TQuarterSums Sums;
    Sums.Build(*Layer);
    TWorkspaceView Args;
    Args.Layer = Layer.get();
    Args.Canvas = QSize(Layer->W, Layer->H);
    Args.Grey = 127;
    Args.Sampling = TViewSampling::Box;
    Args.Sums = &Sums;
    Args.Overlay = TViewOverlay::Regions;
    Args.Labels = &Labels;
    Args.Zoom = 25;
    Args.Rect = View.rect();
    Args.Offset = {0, 0};
    for (auto _ : State) {
        PaintWorkspaceView(View, Args);
        benchmark::DoNotOptimize(View.constBits());
    }
    // 6000 × 4000 at 25 % is 1500 × 1000: the view's right edge shows no image.
    if (View.pixel(1400, 500) == qRgb(127, 127, 127) || View.pixel(1550, 500) != qRgb(127, 127, 127))
        State.SkipWithError("the view was not painted");
}

} // namespace

TESSEL_BENCH(BM_paint_all_regions_ours, "paint_all_regions/ours");
TESSEL_BENCH(BM_paint_view_25_ours, "paint_view_25/ours");
