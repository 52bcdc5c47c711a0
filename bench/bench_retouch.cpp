// The skin retouch of a 24-megapixel photo with a face-sized selection: the live preview of
// a 1440 × 900 view (the region rebuilt and retouched, as each preview does; the median of
// 20 previews) and the full-size apply. No other tool does this job: ours only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/BenchHarness.h"
#include "bench/BenchPhoto.h"
#include "engine/core.h"
#include "engine/op_retouch.h"
#include "engine/retouch_maps.h"

namespace {

using namespace tessel;

constexpr int kWidth = bench::kPhotoWidth, kHeight = bench::kPhotoHeight;
constexpr int kViewWidth = 1440, kViewHeight = 900;
// A face about 1200 pixels wide, its skin an ellipse in the middle of the photo.
constexpr int kFaceWidth = 1200;

std::unique_ptr<TMyFilter> makeDocument() {
    const auto layer = bench::makePhotoLayer(false);
    const size_t n = size_t(kWidth) * kHeight;
    std::vector<uint8_t> planes(3 * n);
    layer->R.CopyToBuffer(planes.data(), kWidth, kHeight);
    layer->G.CopyToBuffer(planes.data() + n, kWidth, kHeight);
    layer->B.CopyToBuffer(planes.data() + 2 * n, kWidth, kHeight);
    auto doc = TMyFilter::CreateWithoutHistory(planes.data(), planes.data() + n, planes.data() + 2 * n,
                                               kWidth, kHeight);
    TDABSelect& selection = *doc->GetSelection();
    const int cx = kWidth / 2, cy = kHeight / 2, rx = kFaceWidth / 2, ry = kFaceWidth * 2 / 3;
    for (int x = cx - rx; x <= cx + rx; ++x)
        for (int y = cy - ry; y <= cy + ry; ++y) {
            const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
            const bool inside = dx * dx + dy * dy <= 1;
            selection.Mask.Column(x)[y] = inside ? 255 : 0;
            if (selection.HasHardMask()) selection.HardMask[x][y] = inside;
        }
    selection.SetHasSelection(true);
    return doc;
}

// The Retouch page's values after an automatic selection found the face.
TRetouchParams faceParams() {
    const TFaceWidthControls derived = ControlsForFaceWidth(kFaceWidth, TAutoRetouchPreset{});
    TRetouchControls controls;
    controls.SkinSize = derived.SkinSize;
    controls.Smoothness = derived.Smoothness;
    controls.SkinSharp = 77;
    controls.Feather = derived.Feather;
    controls.FaceWidth = kFaceWidth;
    return RetouchParamsFromControls(controls);
}

// The zoom at which the photo fits the view, as the window opens it.
int fitZoom() {
    const double fit = std::min(double(kViewWidth) / kWidth, double(kViewHeight) / kHeight);
    return std::max(1, int(std::min(fit * 0.985, 1.0) * 100 + 0.5));
}

void BM_retouch_preview_1440x900_ours(benchmark::State& state) {
    static const auto doc = makeDocument();
    const TRetouchParams params = faceParams();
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
    const auto doc = makeDocument();
    const TRetouchParams params = faceParams();
    for (auto _ : state) {
        Apply(*doc, params, TApplyMode::Final());
        benchmark::DoNotOptimize(doc->FOutput->R.Column(0));
    }
}

} // namespace

// One preview a repetition: the first is the warm-up, the reported time the median of the
// 20 after it. One full-size apply a repetition.
TESSEL_BENCH(BM_retouch_preview_1440x900_ours, "retouch_preview_1440x900/ours")
    ->Iterations(1)
    ->Repetitions(21);
TESSEL_BENCH(BM_retouch_apply_full_ours, "retouch_apply_6000x4000/ours")->Iterations(1);
