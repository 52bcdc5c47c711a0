// One push dab of radius 100 on the face-warping page of a 6000 × 4000 host photo, from
// the mouse event on the view to the repainted view: the time per dab, with the median and
// the worst of 200 dabs as counters. No other tool does this job, so there is no peer.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <vector>

#include "BenchWindow.h"
#include "bench/BenchHarness.h"
#include "editor/dlgMain.h"
#include "editor/panels/FaceWarpPanel.h"
#include "editor/tests/HostPlanesFixture.h"
#include "engine/core.h"
#include "imaging/dabElement.h"
#include "platform/Settings.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kDabs = 200;

// A mouse event on the view at work-layer point Doc, the left button held.
void MouseOnView(tessel::TForm1& Window, QEvent::Type Type, QPoint Doc) {
    const QPoint View =
        Window.FViewOffset + QPoint(Doc.x() * Window.FZoom / 100, Doc.y() * Window.FZoom / 100);
    const Qt::MouseButton Button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent Event(Type, QPointF(View), QPointF(Window.Image1->mapToGlobal(View)), Button, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Window.Image1, &Event);
}

void BM_warpview_push_dab_ours(benchmark::State& State) {
    tessel::OffscreenApplication();
    tessel::THostPlanesFixture Host(kWidth, kHeight);
    tessel::TForm1 Window(tessel::kVuzazovEdition,
                          tessel::THostPlanes::Open(Host.Params()));
    Window.resize(1600, 1000);
    Window.show();
    QElapsedTimer Waited;
    Waited.start();
    while (!Window.FWarpLayer && Waited.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    Window.PanelIwarp->edtBrushSize_iwarp->setText("200");
    Window.PanelIwarp->TakeSizeText();

    // Dabs back and forth along a horizontal line through the middle of the work layer,
    // 60 pixels apart (more than half the radius, so every move is a dab).
    const QPoint Middle(Window.FWarpSize.width() / 2, Window.FWarpSize.height() / 2);
    std::vector<double> Times;
    for (auto _ : State) {
        Times.clear();
        QPoint At = Middle;
        MouseOnView(Window, QEvent::MouseButtonPress, At);
        for (int k = 0; k < kDabs; ++k) {
            At.rx() += (k / 10) % 2 == 0 ? 60 : -60;
            const auto Begin = std::chrono::steady_clock::now();
            MouseOnView(Window, QEvent::MouseMove, At);
            Window.Image1->repaint();
            Times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Begin).count());
        }
        MouseOnView(Window, QEvent::MouseButtonRelease, At);
        double Total = 0;
        for (double T : Times)
            Total += T;
        State.SetIterationTime(Total / 1000 / kDabs);
    }
    std::sort(Times.begin(), Times.end());
    State.counters["median_ms"] = Times[Times.size() / 2];
    State.counters["worst_ms"] = Times.back();
    State.counters["work_layer_w"] = Window.FWarpSize.width();
    State.counters["field_moved"] = Window.WarpFieldMoves() ? 1 : 0; // the events did warp
    Window.close();
}

} // namespace

TESSEL_BENCH_MANUAL_TIME(BM_warpview_push_dab_ours, "warpview_push_dab/ours")->Iterations(1);
