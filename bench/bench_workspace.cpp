// The workspaces' view painter on a 1440 × 900 view over a 6000 × 4000 canvas: the cut-out
// person (soft alpha) over a new background and the checkerboard, as the change-background
// window shows them, at 25 % (the whole view zoomed out from eight samples a box, read from
// the quarter-size composite the workspace keeps up to date) and at 100 %, each painted row
// through the display colour transform. There is no peer painting this composite, so these
// report our times only; the view is repainted whole on every scroll step, so its time is
// the time a frame takes. workspace_quarter_build is the kept composite built whole (after
// a change of the layers shown); workspace_quarter_dab brings one 200-pixel dab's blocks up
// to date, as each stroke step does.
#include <benchmark/benchmark.h>

#include <QImage>

#include "bench/BenchHarness.h"
#include "engine/Composite.h"
#include "engine/WorkspaceView.h"
#include "platform/Random.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kViewW = 1440;
constexpr int kViewH = 900;

// A noisy gradient layer; with Alpha, an opaque ellipse in the middle fading to clear.
tessel::TDABLayer makeLayer(int Shift, bool Alpha) {
    tessel::TDABLayer out(kWidth, kHeight);
    tessel::TRandom random(uint64_t(11 + Shift));
    if (Alpha) out.CreateAlpha();
    for (int x = 0; x < kWidth; ++x)
        for (int y = 0; y < kHeight; ++y) {
            out.R.Column(x)[y] = uint8_t((Shift + x / 30 + random.nextInt(24)) & 0xFF);
            out.G.Column(x)[y] = uint8_t((80 + y / 20 + random.nextInt(16)) & 0xFF);
            out.B.Column(x)[y] = uint8_t((200 - Shift + random.nextInt(32)) & 0xFF);
            if (!Alpha) continue;
            const double dx = (x - kWidth / 2) / 2000.0, dy = (y - kHeight / 2) / 1800.0;
            const double d = dx * dx + dy * dy;
            out.Alpha->Column(x)[y] = uint8_t(d < 0.8 ? 255 : d > 1 ? 0 : int((1 - d) * 1275));
        }
    return out;
}

const tessel::TCompositeLayers& photoSet() {
    static const tessel::TDABLayer person = makeLayer(0, true);
    static const tessel::TDABLayer background = makeLayer(90, false);
    static const tessel::TCompositeLayers set{nullptr, &person, &background, false};
    return set;
}

void paintView(benchmark::State& state, int Zoom) {
    const tessel::TCompositeLayers& set = photoSet();
    tessel::TCheckerboard checker;
    checker.Build(kWidth, kHeight, Zoom);
    QImage bitmap(kViewW, kViewH, QImage::Format_RGB32);
    bitmap.fill(0);
    tessel::TWorkspaceView view;
    view.Composite = &set;
    view.Checker = &checker;
    view.Canvas = QSize(kWidth, kHeight);
    view.Grey = 111;
    view.Zoom = Zoom;
    // The view's top-left a little inside the canvas, as after a scroll.
    view.Offset = QPoint(-30 * Zoom / 100, -20 * Zoom / 100);
    view.Rect = bitmap.rect();
    tessel::TQuarterComposite quarter;
    quarter.Refresh(set, view.Canvas);
    view.Quarter = &quarter;
    for (auto _ : state) {
        tessel::PaintWorkspaceView(bitmap, view);
        benchmark::DoNotOptimize(bitmap.constBits());
    }
    // The kept composite must paint what sampling the layers directly paints.
    QImage direct(kViewW, kViewH, QImage::Format_RGB32);
    view.Quarter = nullptr;
    tessel::PaintWorkspaceView(direct, view);
    if (direct != bitmap) state.SkipWithError("the kept composite painted another view");
}

void BM_WorkspaceView25(benchmark::State& state) {
    paintView(state, 25);
}
TESSEL_BENCH(BM_WorkspaceView25, "workspace_view_25/ours");

void BM_WorkspaceView100(benchmark::State& state) {
    paintView(state, 100);
}
TESSEL_BENCH(BM_WorkspaceView100, "workspace_view_100/ours");

} // namespace

namespace {

void BM_QuarterBuild(benchmark::State& state) {
    const tessel::TCompositeLayers& set = photoSet();
    tessel::TQuarterComposite quarter;
    for (auto _ : state) {
        quarter.InvalidateAll();
        quarter.Refresh(set, QSize(kWidth, kHeight));
        benchmark::DoNotOptimize(quarter.Row(500));
    }
}
TESSEL_BENCH(BM_QuarterBuild, "workspace_quarter_build/ours");

void BM_QuarterDab(benchmark::State& state) {
    const tessel::TCompositeLayers& set = photoSet();
    tessel::TQuarterComposite quarter;
    quarter.Refresh(set, QSize(kWidth, kHeight));
    for (auto _ : state) {
        quarter.Invalidate({2900, 1900, 3100, 2100});
        quarter.Refresh(set, QSize(kWidth, kHeight));
        benchmark::DoNotOptimize(quarter.Row(500));
    }
}
TESSEL_BENCH(BM_QuarterDab, "workspace_quarter_dab/ours");

} // namespace
