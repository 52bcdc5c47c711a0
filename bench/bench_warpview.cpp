// The face-warping page of the Vuzazov edition on a 6000 × 4000 host photo, as a user meets
// it: the hand-off from the plug-in to the photo on screen (the real tesselwarp, started as
// the plug-in starts it, under the X server of DISPLAY; bench/run starts Xvfb when there is
// none), the repaint after each pointer move of a push stroke with brushes of 100 and 400
// pixels at 100 % and at 24 % (median and worst of 200 moves as counters), and OK until
// the warped photo is in the host's planes. No other tool does these jobs, so there is no
// peer.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QComboBox>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "BenchWindow.h"
#include "bench/BenchHarness.h"
#include "editor/dlgMain.h"
#include "editor/panels/FaceWarpPanel.h"
#include "editor/tests/HostPlanesFixture.h"
#include "platform/Folders.h"
#include "platform/Settings.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kMoves = 200;
// The photo of the hand-off: one colour, told apart from the splash, the window and the
// grey around the photo.
constexpr uint8_t kRed = 40, kGreen = 160, kBlue = 210;

double MsSince(Clock::time_point Begin) {
    return std::chrono::duration<double, std::milli>(Clock::now() - Begin).count();
}

std::unique_ptr<tessel::THostPlanesFixture> OneColourHost() {
    auto Host = std::make_unique<tessel::THostPlanesFixture>(kWidth, kHeight);
    const size_t Bytes = size_t(kWidth) * kHeight;
    std::memset(Host->Red.data(), kRed, Bytes);
    std::memset(Host->Green.data(), kGreen, Bytes);
    std::memset(Host->Blue.data(), kBlue, Bytes);
    return Host;
}

// The screen of DISPLAY, read a few pixels at a time.
class TScreen {
public:
    TScreen() : FConnection(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(FConnection)) return;
        const xcb_screen_t* Screen = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data;
        FRoot = Screen->root;
        FWidth = Screen->width_in_pixels;
        FHeight = Screen->height_in_pixels;
    }
    ~TScreen() { xcb_disconnect(FConnection); }
    bool Open() const { return FWidth > 0; }

    // Whether the 8 × 8 pixels at (X, Y) all show the photo's colour (within the display
    // colour transform's rounding).
    bool ShowsThePhoto(int X, int Y) const {
        xcb_get_image_reply_t* Image = xcb_get_image_reply(
            FConnection, xcb_get_image(FConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, FRoot, int16_t(X), int16_t(Y), 8, 8, ~0u),
            nullptr);
        if (!Image) return false;
        const uint8_t* Pixels = xcb_get_image_data(Image);
        const int Bytes = xcb_get_image_data_length(Image);
        bool Shown = Bytes >= 8 * 8 * 4;
        for (int i = 0; Shown && i < 8 * 8; ++i) {
            const uint8_t* P = Pixels + 4 * i; // B, G, R, unused
            Shown = std::abs(P[0] - kBlue) <= 8 && std::abs(P[1] - kGreen) <= 8 && std::abs(P[2] - kRed) <= 8;
        }
        std::free(Image);
        return Shown;
    }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

private:
    xcb_connection_t* FConnection;
    xcb_window_t FRoot = 0;
    int FWidth = 0, FHeight = 0;
};

// From the start of tesselwarp, given the host's planes as the plug-in gives them, until the
// photo shows in the working view (left of the side panel, which the photo fills at the
// zoom that fits it).
void BM_warpview_handoff_ours(benchmark::State& State) {
    tessel::OffscreenApplication(); // settings and data folders of its own, which the editor inherits
    static const TScreen Screen;
    if (!Screen.Open()) {
        State.SkipWithError("needs an X server (DISPLAY): bench/run starts Xvfb when there is none");
        return;
    }
    const std::filesystem::path Editor = tessel::programFolder() / "tesselwarp";
    const QByteArray Platform = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "xcb");
    for (auto _ : State) {
        State.PauseTiming();
        const auto Host = OneColourHost(); // the editor takes the planes' names away: new ones each time
        std::vector<std::string> Args{"0"};
        for (const std::string& A : Host->Arguments())
            Args.push_back(A);
        State.ResumeTiming();
        const Clock::time_point Begin = Clock::now();
        tessel::ChildProcess Child = tessel::ChildProcess::start(Editor, Args);
        bool Shown = false;
        while (!Shown && Child.running() && MsSince(Begin) < 60000) {
            Shown = Screen.ShowsThePhoto(Screen.Width() * 2 / 5, Screen.Height() / 2);
            if (!Shown) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        State.SetIterationTime(MsSince(Begin) / 1000);
        Child.kill(SIGTERM);
        Child.wait();
        if (!Shown) {
            State.SkipWithError("the photo never showed on the screen");
            break;
        }
    }
    qputenv("QT_QPA_PLATFORM", Platform);
}

// A shown warp window on Host, at the zoom that fits the photo.
std::unique_ptr<tessel::TForm1> OpenWarpWindow(const tessel::THostPlanesFixture& Host) {
    auto Window = std::make_unique<tessel::TForm1>(tessel::kVuzazovEdition,
                                                   tessel::THostPlanes::Open(Host.Params()));
    Window->resize(1600, 1000);
    Window->show();
    QElapsedTimer Waited;
    Waited.start();
    while (!Window->FWarpLayer && Waited.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return Window;
}

void SendToView(tessel::TForm1& Window, QEvent::Type Type, QPoint View) {
    const Qt::MouseButton Button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent Event(Type, QPointF(View), QPointF(Window.Image1->mapToGlobal(View)), Button, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Window.Image1, &Event);
}

void SetBrushSize(tessel::TForm1& Window, int Size) {
    Window.PanelIwarp->edtBrushSize_iwarp->setText(QString::number(Size));
    Window.PanelIwarp->TakeSizeText();
}

// A push stroke back and forth across the middle of the view at Zoom percent, 4 view pixels
// per move: the time of each move from the event to the repainted view.
template <int Size, int Zoom> void BM_warpview_stroke_ours(benchmark::State& State) {
    tessel::OffscreenApplication();
    tessel::THostPlanesFixture Host(kWidth, kHeight);
    auto Window = OpenWarpWindow(Host);
    SetBrushSize(*Window, Size);
    Window->cmbZoom->setEditText(QString::number(Zoom) + "%");
    Window->ApplyZoomText();
    const QPoint Middle(Window->Image1->width() / 2, Window->Image1->height() / 2);
    std::vector<double> Times;
    for (auto _ : State) {
        Times.clear();
        QPoint At = Middle;
        SendToView(*Window, QEvent::MouseButtonPress, At);
        for (int k = 0; k < kMoves; ++k) {
            At.rx() += (k / 25) % 2 == 0 ? 4 : -4;
            const Clock::time_point Begin = Clock::now();
            SendToView(*Window, QEvent::MouseMove, At);
            Window->Image1->repaint();
            Times.push_back(MsSince(Begin));
        }
        SendToView(*Window, QEvent::MouseButtonRelease, At);
        double Total = 0;
        for (double T : Times)
            Total += T;
        State.SetIterationTime(Total / 1000 / kMoves);
    }
    std::sort(Times.begin(), Times.end());
    State.counters["median_ms"] = Times[Times.size() / 2];
    State.counters["worst_ms"] = Times.back();
    State.counters["field_moved"] = Window->WarpFieldMoves() ? 1 : 0; // the events did warp
    Window->close();
}

// After a push stroke, from the click on OK until the warped full-size photo is in the
// host's planes and the window has closed.
void BM_warpview_ok_to_host_ours(benchmark::State& State) {
    tessel::OffscreenApplication();
    for (auto _ : State) {
        State.PauseTiming();
        tessel::THostPlanesFixture Host(kWidth, kHeight);
        auto Window = OpenWarpWindow(Host);
        SetBrushSize(*Window, 200);
        QPoint At(Window->Image1->width() / 2, Window->Image1->height() / 2);
        SendToView(*Window, QEvent::MouseButtonPress, At);
        for (int k = 0; k < 20; ++k) {
            At.rx() += 4;
            SendToView(*Window, QEvent::MouseMove, At);
        }
        SendToView(*Window, QEvent::MouseButtonRelease, At);
        tessel::ExitCode = tessel::kExitNothing;
        State.ResumeTiming();
        const Clock::time_point Begin = Clock::now();
        Window->PanelIwarp->btnOK_iwarp->click();
        State.SetIterationTime(MsSince(Begin) / 1000);
        if (tessel::ExitCode != tessel::kExitApplied || Window->isVisible()) {
            State.SkipWithError("OK did not hand the photo back");
            break;
        }
        State.PauseTiming();
        Window.reset();
        QApplication::processEvents();
        State.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_warpview_handoff_ours)
    ->Name("warpview_handoff/ours")
    ->Unit(benchmark::kMillisecond)
    ->ArgName("threads")
    ->Arg(tessel::bench::kAllCores)
    ->UseManualTime()
    ->Iterations(1);
TESSEL_BENCH_MANUAL_TIME((BM_warpview_stroke_ours<100, 100>), "warpview_stroke_size100/ours")->Iterations(1);
TESSEL_BENCH_MANUAL_TIME((BM_warpview_stroke_ours<400, 100>), "warpview_stroke_size400/ours")->Iterations(1);
TESSEL_BENCH_MANUAL_TIME((BM_warpview_stroke_ours<100, 24>), "warpview_stroke_size100_zoom24/ours")->Iterations(1);
TESSEL_BENCH_MANUAL_TIME((BM_warpview_stroke_ours<400, 24>), "warpview_stroke_size400_zoom24/ours")->Iterations(1);
TESSEL_BENCH_MANUAL_TIME(BM_warpview_ok_to_host_ours, "warpview_ok_to_host/ours")->Iterations(1);
