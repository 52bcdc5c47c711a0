// The document's skin retouch of a 2000 × 2500 face selection, the view painter of a
// 2560 × 1440 view, and the editor's window on a 24-megapixel host photo: from its creation
// to the first painted photo, and one zoom step from the toolbar and from the zoom box.
// There is no peer doing the same job, so these report our times only.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QToolButton>
#include <vector>

#include "BenchWindow.h"
#include "bench/BenchHarness.h"
#include "editor/dlgMain.h"
#include "editor/tests/HostPlanesFixture.h"
#include "engine/core.h"
#include "platform/Random.h"
#include "platform/Settings.h"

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

// Counts the times the view is painted on screen with a document open.
class TPhotoPaints : public QObject {
public:
    explicit TPhotoPaints(tessel::TForm1& Window) : FWindow(Window) {
        Window.Image1->installEventFilter(this);
    }
    int Count = 0;

    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint && FWindow.Document()) ++Count;
        return false;
    }

    // Runs the event loop until the view has been painted after the count Before.
    void WaitAfter(int Before) const {
        QElapsedTimer Waited;
        Waited.start();
        while (Count == Before && Waited.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }

private:
    tessel::TForm1& FWindow;
};

const tessel::TEditionTraits& kVuzazov = tessel::kVuzazovEdition;
const tessel::TEditionTraits& kRetouching = tessel::kRetouchingEdition;

// The window as the plug-in starts it (the Vuzazov edition opens into face warping), from
// its creation until the photo is on screen.
void BM_editor_first_paint_ours(benchmark::State& state) {
    tessel::OffscreenApplication();
    tessel::THostPlanesFixture Host(kWidth, kHeight);
    for (auto _ : state) {
        auto Window = std::make_unique<tessel::TForm1>(kVuzazov, tessel::THostPlanes::Open(Host.Params()));
        TPhotoPaints Paints(*Window);
        Window->resize(1600, 1000);
        Window->show();
        Paints.WaitAfter(0);
        state.PauseTiming();
        Window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// A window on the document view of the host photo, shown with the photo open.
struct TDocumentWindow {
    TDocumentWindow() {
        Window->resize(1600, 1000);
        Window->show();
        QElapsedTimer Waited;
        Waited.start();
        while (!Window->Document() && Waited.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QApplication& App = tessel::OffscreenApplication();
    tessel::THostPlanesFixture Host{kWidth, kHeight};
    std::unique_ptr<tessel::TForm1> Window =
        std::make_unique<tessel::TForm1>(kRetouching, tessel::THostPlanes::Open(Host.Params()));
    TPhotoPaints Paints{*Window};
};

// One step of the toolbar's zoom, alternately in and out, from the click to the view on
// screen; the button waits 100 ms before the step is shown, so held keys and quick clicks
// do not pile up.
void BM_zoom_step_ours(benchmark::State& state) {
    TDocumentWindow View;
    bool In = true;
    for (auto _ : state) {
        state.PauseTiming();
        while (View.Window->FCommandBusy || View.Window->tmrZoomKey->isActive())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const int Before = View.Paints.Count;
        state.ResumeTiming();
        (In ? View.Window->ToolZoomIn : View.Window->ToolZoomOut)->click();
        View.Paints.WaitAfter(Before);
        In = !In;
    }
}

// A zoom typed into the zoom box, alternately 25 % and 33 %, applied and on screen.
void BM_zoom_box_step_ours(benchmark::State& state) {
    TDocumentWindow View;
    bool Larger = true;
    for (auto _ : state) {
        const int Before = View.Paints.Count;
        View.Window->cmbZoom->setEditText(Larger ? "33%" : "25%");
        View.Window->ApplyZoomText();
        View.Paints.WaitAfter(Before);
        Larger = !Larger;
    }
}

} // namespace

TESSEL_BENCH(BM_editor_first_paint_ours, "editor_first_paint_6000x4000/ours")->Iterations(1);
TESSEL_BENCH(BM_zoom_step_ours, "zoom_step_toolbar/ours")->Iterations(10);
TESSEL_BENCH(BM_zoom_box_step_ours, "zoom_step_zoom_box/ours")->Iterations(10);
TESSEL_BENCH(BM_skin_retouch_ours, "skin_retouch/ours")->Iterations(1);
TESSEL_BENCH(BM_paint_view_25_ours, "paint_view_25/ours");
TESSEL_BENCH(BM_paint_view_100_ours, "paint_view_100/ours");
