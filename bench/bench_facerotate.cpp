// One step of the face-rotate workspace on a 1600 × 1200 work copy of the portrait: the
// rotation of the face about its chin added to the warp field (the undo copy of the field
// taken first, as a drag's press takes it) and the changed area rendered from the unwarped
// copy (ours only: no other tool builds this field). The OK's full-size apply is the face
// warp's, measured by bench_warp.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchHarness.h"
#include "bench/BenchPhoto.h"
#include "workspaces/FaceRotateSession.h"

namespace {

constexpr int kW = 1600, kH = 1200;

void BM_facerotate_step_ours(benchmark::State& state) {
    const auto& photo = tessel::bench::portraitPlanes();
    auto work = std::make_unique<tessel::TDABLayer>(kW, kH);
    work->LoadPlanesResized(photo.R.data(), photo.G.data(), photo.B.data(), tessel::bench::kPhotoWidth,
                            tessel::bench::kPhotoHeight);
    auto selection = std::make_unique<tessel::TDABSelect>(kW, kH, false);
    selection->SelectAll();
    tessel::TFaceRotateSession session;
    session.Begin(std::move(work), std::move(selection));
    // The eyes of the portrait's face, a fifth of the width apart.
    session.PickEye({kW * 44 / 100, kH * 42 / 100});
    session.PickEye({kW * 56 / 100, kH * 42 / 100});
    double turn = 0.05;
    for (auto _ : state) {
        session.RotateBy(turn);
        turn = -turn;
    }
    const tessel::TRect& r = session.Display();
    if (r.Right <= r.Left || r.Bottom <= r.Top) state.SkipWithError("the step changed nothing");
    state.counters["area_px"] = double(r.Right - r.Left) * (r.Bottom - r.Top);
}

} // namespace

TESSEL_BENCH(BM_facerotate_step_ours, "facerotate_step/ours");
