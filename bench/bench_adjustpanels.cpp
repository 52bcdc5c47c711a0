// The adjustment panels on a 24-megapixel photo: the levels preview over a region as
// large as the photo against OpenCV's table look-up on the same three planes, and each
// panel's OK on the whole photo (no other tool does these jobs as they are).
#include <benchmark/benchmark.h>

#include <cmath>
#include <opencv2/core.hpp>
#include <vector>

#include "bench/BenchCv.h"
#include "engine/core.h"
#include "engine/op_blur.h"
#include "engine/op_color.h"
#include "engine/op_sharpen.h"
#include "engine/op_tone.h"
#include "platform/Random.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

using tessel::TApplyMode;
using tessel::TMyFilter;

const std::vector<uint8_t>& photoPlane(int c) {
    static const std::vector<std::vector<uint8_t>> planes = [] {
        std::vector<std::vector<uint8_t>> out(3);
        tessel::TRandom random(11);
        for (int p = 0; p < 3; ++p) {
            out[size_t(p)].resize(size_t(kWidth) * kHeight);
            for (size_t i = 0; i < out[size_t(p)].size(); ++i)
                out[size_t(p)][i] =
                    uint8_t((i % kWidth) / 30 + (i / kWidth) / 20 + p * 30 + random.nextInt(24));
        }
        return out;
    }();
    return planes[size_t(c)];
}

std::unique_ptr<TMyFilter> photoDocument() {
    return TMyFilter::CreateFromPlanes(photoPlane(0).data(), photoPlane(1).data(), photoPlane(2).data(),
                                       kWidth, kHeight, nullptr);
}

tessel::TLevelsParams levelsParams() {
    tessel::TLevelsParams levels;
    levels.Master = {20, 235, 0, 255};
    levels.Gamma = 1.2;
    return levels;
}

// The preview as the levels panel runs it: the region put back from its backup, then the
// levels on it; the region is the whole photo at 100 %.
void BM_levels_preview_ours(benchmark::State& state) {
    auto doc = photoDocument();
    doc->CreateRegion(100, tessel::TPoint{0, 0}, tessel::TRect{0, 0, kWidth, kHeight});
    doc->BeginBackup(tessel::osPreview);
    const tessel::TLevelsParams levels = levelsParams();
    for (auto _ : state)
        Apply(*doc, levels, TApplyMode::PreviewAt(1.0));
    if (doc->FRegion->W != kWidth || doc->FRegion->H != kHeight)
        state.SkipWithError("region is not the photo");
}

// The same three planes looked up in the same table from a kept copy into the shown
// planes, made before the timer.
void BM_levels_preview_peer(benchmark::State& state) {
    std::vector<cv::Mat> kept, work;
    for (int c = 0; c < 3; ++c) {
        kept.push_back(cv::Mat(kHeight, kWidth, CV_8U, const_cast<uint8_t*>(photoPlane(c).data())).clone());
        work.push_back(tessel::bench::outputMat(kHeight, kWidth, CV_8U));
    }
    const tessel::TLevelsParams levels = levelsParams();
    const auto& m = levels.Master;
    const cv::Mat table = tessel::bench::levelsLut(m.InLow, m.InHigh, m.OutLow, m.OutHigh, levels.Gamma);
    for (auto _ : state)
        for (int c = 0; c < 3; ++c)
            cv::LUT(kept[size_t(c)], table, work[size_t(c)]);
    // Ours on the same photo: the region's planes against the looked-up ones.
    auto doc = photoDocument();
    doc->CreateRegion(100, tessel::TPoint{0, 0}, tessel::TRect{0, 0, kWidth, kHeight});
    doc->BeginBackup(tessel::osPreview);
    Apply(*doc, levels, TApplyMode::PreviewAt(1.0));
    const tessel::TChannel* ours[3] = {&doc->FRegion->R, &doc->FRegion->G, &doc->FRegion->B};
    cv::Mat oursStacked(3 * kHeight, kWidth, CV_8U), peerStacked;
    for (int c = 0; c < 3; ++c)
        ours[c]->CopyToBuffer(oursStacked.ptr<uint8_t>(c * kHeight), kWidth, kHeight);
    cv::vconcat(work, peerStacked);
    tessel::bench::checkSameWork(state, oursStacked, peerStacked, {0, 0});
}

// One panel's OK: the operation on the whole photo.
template <class TParams> void panelOk(benchmark::State& state, const TParams& params) {
    auto doc = photoDocument();
    doc->SelectAll();
    for (auto _ : state)
        Apply(*doc, params, TApplyMode::Final());
}

void BM_levels_ok(benchmark::State& state) {
    panelOk(state, levelsParams());
}

void BM_color_balance_ok(benchmark::State& state) {
    tessel::TColorBalanceParams balance;
    balance.CyanRed = {10, 20, 5, -5};
    balance.Brightness = 10;
    balance.Contrast = 20;
    panelOk(state, balance);
}

void BM_unsharp_ok(benchmark::State& state) {
    tessel::TUnsharpParams unsharp;
    unsharp.Radius = 2;
    unsharp.Amount = 1;
    panelOk(state, unsharp);
}

void BM_soft_blur_ok(benchmark::State& state) {
    panelOk(state, tessel::TSoftBlurParams{});
}

void BM_shadow_highlight_ok(benchmark::State& state) {
    panelOk(state, tessel::TShadowHighlightParams{});
}

void BM_sepia_ok(benchmark::State& state) {
    auto doc = photoDocument();
    doc->SelectAll();
    for (auto _ : state)
        doc->Sepia(30, 25, 0, tessel::osOutput);
}

} // namespace

TESSEL_BENCH(BM_levels_preview_ours, "levels_preview/ours");
TESSEL_BENCH(BM_levels_preview_peer, "levels_preview/peer");
TESSEL_BENCH(BM_levels_ok, "levels_panel_ok/ours");
TESSEL_BENCH(BM_color_balance_ok, "color_balance_panel_ok/ours");
TESSEL_BENCH(BM_unsharp_ok, "unsharp_panel_ok/ours");
TESSEL_BENCH(BM_soft_blur_ok, "soft_blur_panel_ok/ours");
TESSEL_BENCH(BM_shadow_highlight_ok, "shadow_highlight_panel_ok/ours");
TESSEL_BENCH(BM_sepia_ok, "sepia_panel_ok/ours");
