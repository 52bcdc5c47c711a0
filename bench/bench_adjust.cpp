// The document's adjustments and face auto-selection on a 24-megapixel photo, each
// against the OpenCV job a user would run instead on the same planes (the colour balance
// against its tables and the same luminosity restore in OpenCV). Shadow/highlight is timed
// as ours only: no OpenCV call does its job (a pass weighs two tone ranges).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <vector>

#include "bench/BenchCv.h"
#include "bench/BenchPhoto.h"
#include "engine/core.h"
#include "engine/op_color.h"
#include "engine/op_sharpen.h"
#include "engine/op_tone.h"
#include "imaging/ColorBalance.h"
#include "platform/Folders.h"
#include "platform/Random.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

using tessel::TMyFilter;

// Red, green and blue planes of a photo-like image, row-major.
struct TPlanes {
    std::vector<uint8_t> P[3];
};

const TPlanes& photoPlanes() {
    static const TPlanes planes = [] {
        TPlanes out;
        tessel::TRandom random(5);
        for (int c = 0; c < 3; ++c) {
            out.P[c].resize(size_t(kWidth) * kHeight);
            for (size_t i = 0; i < out.P[c].size(); ++i)
                out.P[c][i] = uint8_t((i % kWidth) / 30 + (i / kWidth) / 20 + c * 30 + random.nextInt(24));
        }
        return out;
    }();
    return planes;
}

std::unique_ptr<TMyFilter> photoDocument() {
    const TPlanes& p = photoPlanes();
    return TMyFilter::CreateFromPlanes(p.P[0].data(), p.P[1].data(), p.P[2].data(), kWidth, kHeight, nullptr);
}

// The planes for a peer.
std::vector<cv::Mat> photoMats() {
    std::vector<cv::Mat> mats;
    for (const auto& plane : photoPlanes().P)
        mats.push_back(cv::Mat(kHeight, kWidth, CV_8U, const_cast<uint8_t*>(plane.data())).clone());
    return mats;
}

cv::Mat photoBGR() {
    std::vector<cv::Mat> mats = photoMats();
    cv::Mat bgr;
    cv::merge(std::vector<cv::Mat>{mats[2], mats[1], mats[0]}, bgr);
    return bgr;
}

// Puts the photo back into the document's output outside the timer: the adjustments
// change it in place, and every sample starts from the same input.
void restoreOutput(benchmark::State& state, TMyFilter& doc) {
    state.PauseTiming();
    const TPlanes& p = photoPlanes();
    doc.FOutput->R.CopyFromBuffer(p.P[0].data(), kWidth, kHeight);
    doc.FOutput->G.CopyFromBuffer(p.P[1].data(), kWidth, kHeight);
    doc.FOutput->B.CopyFromBuffer(p.P[2].data(), kWidth, kHeight);
    state.ResumeTiming();
}

// The document's output planes stacked (red, green, blue) for a same-work check.
cv::Mat outputPlanes(const TMyFilter& doc) {
    cv::Mat stacked(3 * kHeight, kWidth, CV_8U);
    const tessel::TChannel* planes[3] = {&doc.FOutput->R, &doc.FOutput->G, &doc.FOutput->B};
    for (int c = 0; c < 3; ++c)
        planes[c]->CopyToBuffer(stacked.ptr<uint8_t>(c * kHeight), kWidth, kHeight);
    return stacked;
}

// ---- levels ----

tessel::TLevelsParams levelsParams() {
    tessel::TLevelsParams levels;
    levels.Master = {20, 235, 0, 255};
    levels.Gamma = 1.2;
    return levels;
}

void BM_levels_ours(benchmark::State& state) {
    auto doc = photoDocument();
    const tessel::TLevelsParams levels = levelsParams();
    for (auto _ : state) {
        restoreOutput(state, *doc);
        Apply(*doc, levels, tessel::TApplyMode::Final());
    }
}

// The master levels as one table.
cv::Mat levelsTable() {
    const tessel::TLevelsParams levels = levelsParams();
    const auto& m = levels.Master;
    return tessel::bench::levelsLut(m.InLow, m.InHigh, m.OutLow, m.OutHigh, levels.Gamma);
}

// One table per plane, from the photo into outputs made before the timer.
void BM_levels_peer(benchmark::State& state) {
    const std::vector<cv::Mat> source = photoMats();
    const cv::Mat table = levelsTable();
    cv::Mat stacked = tessel::bench::outputMat(3 * kHeight, kWidth, CV_8U);
    std::vector<cv::Mat> out;
    for (int c = 0; c < 3; ++c)
        out.push_back(stacked.rowRange(c * kHeight, (c + 1) * kHeight));
    for (auto _ : state)
        for (int c = 0; c < 3; ++c)
            cv::LUT(source[size_t(c)], table, out[size_t(c)]);
    auto doc = photoDocument();
    Apply(*doc, levelsParams(), tessel::TApplyMode::Final());
    tessel::bench::checkSameWork(state, outputPlanes(*doc), stacked, {0, 0});
}

// ---- colour balance ----

tessel::TColorBalanceParams balanceParams() {
    tessel::TColorBalanceParams balance;
    balance.CyanRed = {10, 20, 5, -5};
    balance.MagentaGreen = {0, -10, 5, 0};
    balance.YellowBlue = {-5, 0, 10, 5};
    balance.PreserveLuminosity = true;
    return balance;
}

void BM_color_balance_ours(benchmark::State& state) {
    auto doc = photoDocument();
    doc->FSelection->HasSelection = false;
    const tessel::TColorBalanceParams balance = balanceParams();
    for (auto _ : state) {
        restoreOutput(state, *doc);
        Apply(*doc, balance, tessel::TApplyMode::Final());
    }
}

// The same job in OpenCV: each channel through the balance's table, then the luminosity
// (0.299 R + 0.587 G + 0.114 B) put back by scaling the colour, pulled towards the grey
// of that luminosity where a channel would pass 255. Ours truncates the final values,
// OpenCV rounds them: one level apart at most.
void BM_color_balance_peer(benchmark::State& state) {
    const tessel::TColorBalanceParams p = balanceParams();
    const auto tables = tessel::ColorBalanceTables(p.CyanRed, p.MagentaGreen, p.YellowBlue, 0, 0, 0,
                                                   p.TargetLevel, p.PreserveLuminosity);
    const std::array<int, 256>* channelTables[3] = {&tables.R, &tables.G, &tables.B};
    std::vector<cv::Mat> luts;
    for (const auto* t : channelTables) {
        cv::Mat lut(1, 256, CV_8U);
        for (int v = 0; v < 256; ++v)
            lut.at<uint8_t>(v) = cv::saturate_cast<uint8_t>(v + (*t)[size_t(v)]);
        luts.push_back(lut);
    }
    const std::vector<cv::Mat> source = photoMats();
    const auto floats = [] { return tessel::bench::outputMat(kHeight, kWidth, CV_32F); };
    cv::Mat stacked = tessel::bench::outputMat(3 * kHeight, kWidth, CV_8U);
    std::vector<cv::Mat> shifted, sourceF, shiftedF, out;
    for (int c = 0; c < 3; ++c) {
        shifted.push_back(tessel::bench::outputMat(kHeight, kWidth, CV_8U));
        sourceF.push_back(floats());
        shiftedF.push_back(floats());
        out.push_back(stacked.rowRange(c * kHeight, (c + 1) * kHeight));
    }
    cv::Mat y0 = floats(), y1 = floats(), k = floats(), top = floats(), room = floats(), t = floats();
    cv::Mat inGamut = tessel::bench::outputMat(kHeight, kWidth, CV_8U);
    const auto luma = [](const std::vector<cv::Mat>& rgb, cv::Mat& y) {
        cv::addWeighted(rgb[0], 0.299, rgb[1], 0.587, 0, y);
        cv::scaleAdd(rgb[2], 0.114, y, y);
    };
    for (auto _ : state) {
        for (size_t c = 0; c < 3; ++c) {
            cv::LUT(source[c], luts[c], shifted[c]);
            source[c].convertTo(sourceF[c], CV_32F);
            shifted[c].convertTo(shiftedF[c], CV_32F);
        }
        luma(sourceF, y0);
        luma(shiftedF, y1);
        cv::divide(y0, y1, k);
        for (cv::Mat& plane : shiftedF)
            cv::multiply(plane, k, plane);
        cv::max(shiftedF[0], shiftedF[1], top);
        cv::max(top, shiftedF[2], top);
        cv::subtract(cv::Scalar(255), y0, room);
        cv::subtract(top, y0, top);
        cv::divide(room, top, t);
        cv::compare(top, room, inGamut, cv::CMP_LE);
        t.setTo(1, inGamut);
        for (size_t c = 0; c < 3; ++c) {
            cv::subtract(shiftedF[c], y0, shiftedF[c]);
            cv::multiply(shiftedF[c], t, shiftedF[c]);
            cv::add(shiftedF[c], y0, shiftedF[c]);
            shiftedF[c].convertTo(out[c], CV_8U);
        }
    }
    auto doc = photoDocument();
    doc->FSelection->HasSelection = false;
    Apply(*doc, p, tessel::TApplyMode::Final());
    tessel::bench::checkSameWork(state, outputPlanes(*doc), stacked, {1, 40});
}

// ---- hue/saturation ----

void BM_hue_saturation_ours(benchmark::State& state) {
    auto doc = photoDocument();
    for (auto _ : state) {
        restoreOutput(state, *doc);
        doc->AdjustHueSaturation(10, 20, 5, tessel::osOutput);
    }
}

// The same shift through OpenCV's floating-point HLS: the photo as floats of 0..1, to
// HLS (hue in degrees), hue + 10°, lightness + 5/240 and saturation + 20/240 clamped to
// 0..1, back to B, G, R and rounded to bytes; every buffer made before the timer. Ours
// works in doubles, OpenCV in floats: a level apart where a value falls near a half.
void BM_hue_saturation_peer(benchmark::State& state) {
    const cv::Mat bgr = photoBGR();
    const auto floats = [] { return tessel::bench::outputMat(kHeight, kWidth, CV_32FC3); };
    cv::Mat unit = floats(), hls = floats(), back = floats();
    cv::Mat out = tessel::bench::outputMat(kHeight, kWidth, CV_8UC3);
    for (auto _ : state) {
        bgr.convertTo(unit, CV_32F, 1.0 / 255);
        cv::cvtColor(unit, hls, cv::COLOR_BGR2HLS);
        cv::add(hls, cv::Scalar(10, 5.0 / 240, 20.0 / 240), hls);
        // Lightness and saturation clamped; the hue wraps when it goes back to B, G, R.
        cv::min(hls, cv::Scalar(std::numeric_limits<float>::max(), 1, 1), hls);
        cv::max(hls, cv::Scalar(std::numeric_limits<float>::lowest(), 0, 0), hls);
        cv::cvtColor(hls, back, cv::COLOR_HLS2BGR);
        back.convertTo(out, CV_8U, 255);
    }
    auto doc = photoDocument();
    doc->AdjustHueSaturation(10, 20, 5, tessel::osOutput);
    std::vector<cv::Mat> planes;
    cv::split(out, planes);
    cv::Mat stacked;
    cv::vconcat(std::vector<cv::Mat>{planes[2], planes[1], planes[0]}, stacked);
    tessel::bench::checkSameWork(state, outputPlanes(*doc), stacked, {1, 50});
}

// ---- unsharp mask ----

void BM_unsharp_ours(benchmark::State& state) {
    auto doc = photoDocument();
    for (auto _ : state) {
        restoreOutput(state, *doc);
        Apply(*doc, tessel::TUnsharpParams{5, 0.8, 2}, tessel::TApplyMode::Final());
    }
}

// By our method for a photo this large (see TReducedUnsharp), from the photo into outputs
// made before the timer; the threshold of 2 keeps only differences of 0, which sharpening
// leaves as they are anyway. The reductions and enlargements place their samples
// differently (ours from the corners, OpenCV from the centres), which the sharpening
// amplifies: the bound of bench_filters' unsharp mask.
void BM_unsharp_peer(benchmark::State& state) {
    const std::vector<cv::Mat> mats = photoMats();
    const double scale = tessel::TDABLayer::ReducedScale(int64_t(kWidth) * kHeight, 5);
    tessel::bench::TReducedUnsharp peer(mats[0], scale);
    cv::Mat stacked = tessel::bench::outputMat(3 * kHeight, kWidth, CV_8U);
    std::vector<cv::Mat> out;
    for (int c = 0; c < 3; ++c)
        out.push_back(stacked.rowRange(c * kHeight, (c + 1) * kHeight));
    for (auto _ : state)
        for (size_t c = 0; c < 3; ++c)
            peer.run(mats[c], scale * 5, 0.8, out[c]);
    auto doc = photoDocument();
    Apply(*doc, tessel::TUnsharpParams{5, 0.8, 2}, tessel::TApplyMode::Final());
    tessel::bench::checkSameWork(state, outputPlanes(*doc), stacked, {32, 45});
}

// ---- shadow/highlight ----

void BM_shadow_highlight_ours(benchmark::State& state) {
    auto doc = photoDocument();
    tessel::TShadowHighlightParams params;
    params.ColourCorrect = 10;
    params.Shadow = {0.5, 0.2, 30, 30, 115, 115, 200};
    params.Highlight = {0.3, 1.11, 30, 55, 140, 140, 225};
    for (auto _ : state) {
        restoreOutput(state, *doc);
        Apply(*doc, params, tessel::TApplyMode::Final());
    }
}

// ---- face auto-selection ----

void BM_face_select_ours(benchmark::State& state) {
    const tessel::bench::TPortraitPlanes& p = tessel::bench::portraitPlanes();
    auto doc = TMyFilter::CreateFromPlanes(p.R.data(), p.G.data(), p.B.data(), kWidth, kHeight, nullptr);
    for (auto _ : state) {
        doc->AutoSelectFaces();
        if (doc->FFWidth == 0) state.SkipWithError("no face found");
    }
}

// Detection alone, on the same reduced grey photo, with OpenCV's own classifier.
void BM_face_select_peer(benchmark::State& state) {
    const tessel::bench::TPortraitPlanes& p = tessel::bench::portraitPlanes();
    cv::Mat rgb[3];
    const std::vector<uint8_t>* planes[3] = {&p.R, &p.G, &p.B};
    for (int c = 0; c < 3; ++c)
        rgb[c] = cv::Mat(kHeight, kWidth, CV_8U, const_cast<uint8_t*>(planes[c]->data()));
    cv::CascadeClassifier classifier(
        (tessel::programFolder() / "HaarCascade" / "haarcascade_frontalface_alt.xml").string());
    cv::Mat bgr, small, grey;
    cv::merge(std::vector<cv::Mat>{rgb[2], rgb[1], rgb[0]}, bgr);
    for (auto _ : state) {
        cv::resize(bgr, small, cv::Size(1500, 1000), 0, 0, cv::INTER_AREA);
        cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
        std::vector<cv::Rect> faces;
        classifier.detectMultiScale(grey, faces, 1.1, 3, 0, cv::Size(40, 40));
        benchmark::DoNotOptimize(faces.data());
    }
}

} // namespace

TESSEL_BENCH(BM_levels_ours, "levels/ours");
TESSEL_BENCH(BM_levels_peer, "levels/peer");
TESSEL_BENCH(BM_color_balance_ours, "color_balance/ours");
TESSEL_BENCH(BM_color_balance_peer, "color_balance/peer");
TESSEL_BENCH(BM_hue_saturation_ours, "hue_saturation/ours");
TESSEL_BENCH(BM_hue_saturation_peer, "hue_saturation/peer");
TESSEL_BENCH(BM_unsharp_ours, "unsharp/ours");
TESSEL_BENCH(BM_unsharp_peer, "unsharp/peer");
TESSEL_BENCH(BM_shadow_highlight_ours, "shadow_highlight/ours");
TESSEL_BENCH(BM_face_select_ours, "face_select/ours");
TESSEL_BENCH(BM_face_select_peer, "face_select/peer");
