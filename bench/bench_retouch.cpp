// The skin retouch of a 24-megapixel portrait after the Retouch page's automatic
// selection found its face (as the user clicks "Auto Select": the selection's feather
// cleared, the faces' skin selected, the page's values derived from the face's width and
// the selection feathered by them): the live preview of a 1440 × 900 view (the region
// rebuilt and retouched, as each preview does; the median of 20 previews) and the
// full-size apply. No other tool does this job: ours only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/BenchHarness.h"
#include "bench/BenchPhoto.h"
#include "editions/Edition.h"
#include "engine/core.h"
#include "engine/op_retouch.h"
#include "engine/retouch_maps.h"

namespace {

using namespace tessel;

constexpr int kWidth = bench::kPhotoWidth, kHeight = bench::kPhotoHeight;
constexpr int kViewWidth = 1440, kViewHeight = 900;

// The portrait with its face selected as "Auto Select" selects it, and the page's values
// for the face found.
struct TSelectedPortrait {
    std::unique_ptr<TMyFilter> Doc;
    TRetouchParams Params;
};

TSelectedPortrait selectedPortrait() {
    const bench::TPortraitPlanes& p = bench::portraitPlanes();
    TSelectedPortrait out{
        TMyFilter::CreateWithoutHistory(p.R.data(), p.G.data(), p.B.data(), kWidth, kHeight), {}};
    TMyFilter& doc = *out.Doc;
    doc.GetSelection()->Feather(0);
    doc.AutoSelectFacesInSelection(kRetouchingEdition.AutoFaceThreshold);
    const TFaceWidthControls derived = ControlsForFaceWidth(doc.FFWidth, TAutoRetouchPreset{});
    TRetouchControls controls;
    controls.SkinSize = derived.SkinSize;
    controls.Smoothness = derived.Smoothness;
    controls.SkinSharp = 77;
    controls.Feather = derived.Feather;
    controls.FaceWidth = doc.FFWidth;
    doc.FeatherSelection(derived.Feather);
    out.Params = RetouchParamsFromControls(controls);
    return out;
}

// The zoom at which the photo fits the view, as the window opens it.
int fitZoom() {
    const double fit = std::min(double(kViewWidth) / kWidth, double(kViewHeight) / kHeight);
    return std::max(1, int(std::min(fit * 0.985, 1.0) * 100 + 0.5));
}

void BM_retouch_preview_1440x900_ours(benchmark::State& state) {
    static const TSelectedPortrait portrait = selectedPortrait();
    TMyFilter* const doc = portrait.Doc.get();
    const TRetouchParams& params = portrait.Params;
    const int zoom = fitZoom();
    const TPoint origin{(kViewWidth - kWidth * zoom / 100) / 2, (kViewHeight - kHeight * zoom / 100) / 2};
    for (auto _ : state) {
        doc->FreeBackup();
        doc->CreateRegion(zoom, origin, {0, 0, kViewWidth, kViewHeight});
        doc->BeginBackup(osPreview);
        Apply(*doc, params, TApplyMode::PreviewAt(zoom / 100.0));
        benchmark::DoNotOptimize(doc->FRegion->R.Column(0));
    }
}

void BM_retouch_apply_full_ours(benchmark::State& state) {
    const TSelectedPortrait portrait = selectedPortrait();
    TMyFilter& doc = *portrait.Doc;
    TRect box;
    doc.GetSelectionBounds(box);
    for (auto _ : state) {
        Apply(doc, portrait.Params, TApplyMode::Final());
        benchmark::DoNotOptimize(doc.FOutput->R.Column(0));
    }
    state.counters["selection_box_percent"] =
        100.0 * (box.Right - box.Left) * (box.Bottom - box.Top) / (double(kWidth) * kHeight);
    if (doc.FFWidth == 0) state.SkipWithError("no face found");
}

} // namespace

// One preview a repetition: the first is the warm-up, the reported time the median of the
// 20 after it. One full-size apply a repetition.
TESSEL_BENCH(BM_retouch_preview_1440x900_ours, "retouch_preview_1440x900/ours")
    ->Iterations(1)
    ->Repetitions(21);
TESSEL_BENCH(BM_retouch_apply_full_ours, "retouch_apply_6000x4000/ours")->Iterations(1);
