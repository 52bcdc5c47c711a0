// The photo document on a 24-megapixel photo: creating it from the host's three planes
// and writing them back, against the floor of a plain copy of the same bytes and, for
// the writing back, OpenCV's transpose of the same planes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <opencv2/core.hpp>

#include "bench/BenchHarness.h"
#include "engine/core.h"
#include "platform/Random.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr size_t kPlaneBytes = size_t(kWidth) * size_t(kHeight);

// The host's red, green and blue planes of a photo-like image.
const std::vector<uint8_t>& hostPlane(int Channel) {
    static const std::vector<std::vector<uint8_t>> planes = [] {
        std::vector<std::vector<uint8_t>> out(3, std::vector<uint8_t>(kPlaneBytes));
        tessel::TRandom random(11);
        for (int c = 0; c < 3; ++c)
            for (size_t i = 0; i < kPlaneBytes; ++i)
                out[size_t(c)][i] =
                    uint8_t((i % kWidth) / 30 + (i / kWidth) / 20 + c * 40 + random.nextInt(24));
        return out;
    }();
    return planes[size_t(Channel)];
}

void BM_create_from_planes_ours(benchmark::State& state) {
    const auto &r = hostPlane(0), &g = hostPlane(1), &b = hostPlane(2);
    for (auto _ : state) {
        auto doc =
            tessel::TMyFilter::CreateFromPlanes(r.data(), g.data(), b.data(), kWidth, kHeight, nullptr);
        benchmark::DoNotOptimize(doc->FOutput->R.Column(0));
    }
}

// Three planes written, into storage made before the timer.
std::vector<std::vector<uint8_t>> planeStorage() {
    return std::vector<std::vector<uint8_t>>(3, std::vector<uint8_t>(kPlaneBytes));
}

// What any holder of the photo must do at least: its own copy of the three planes.
void BM_create_from_planes_peer(benchmark::State& state) {
    auto copies = planeStorage();
    for (auto _ : state) {
        for (int c = 0; c < 3; ++c)
            std::memcpy(copies[size_t(c)].data(), hostPlane(c).data(), kPlaneBytes);
        benchmark::DoNotOptimize(copies[0].data());
    }
}

void BM_export_planes_ours(benchmark::State& state) {
    const auto &r = hostPlane(0), &g = hostPlane(1), &b = hostPlane(2);
    const auto doc =
        tessel::TMyFilter::CreateFromPlanes(r.data(), g.data(), b.data(), kWidth, kHeight, nullptr);
    auto out = planeStorage();
    for (auto _ : state) {
        doc->ExportPlanes(out[0].data(), out[1].data(), out[2].data(), kWidth, kHeight);
        benchmark::DoNotOptimize(out[0].data());
    }
    for (int c = 0; c < 3; ++c)
        if (out[size_t(c)] != hostPlane(c)) state.SkipWithError("the exported planes are not the photo's");
}

// The document keeps its planes column by column: writing them out row by row is a
// transpose of each plane, which OpenCV does as cv::transpose.
void BM_export_planes_peer(benchmark::State& state) {
    std::vector<cv::Mat> columns;
    for (int c = 0; c < 3; ++c)
        columns.push_back(cv::Mat(kHeight, kWidth, CV_8U, const_cast<uint8_t*>(hostPlane(c).data())).t());
    auto out = planeStorage();
    std::vector<cv::Mat> rows;
    for (auto& plane : out)
        rows.push_back(cv::Mat(kHeight, kWidth, CV_8U, plane.data()));
    for (auto _ : state) {
        for (size_t c = 0; c < 3; ++c)
            cv::transpose(columns[c], rows[c]);
        benchmark::DoNotOptimize(out[0].data());
    }
    for (int c = 0; c < 3; ++c)
        if (out[size_t(c)] != hostPlane(c)) state.SkipWithError("the peer's planes are not the photo's");
}

// The floor: the three planes' bytes copied as they lie.
void BM_export_planes_floor(benchmark::State& state) {
    auto out = planeStorage();
    for (auto _ : state) {
        for (int c = 0; c < 3; ++c)
            std::memcpy(out[size_t(c)].data(), hostPlane(c).data(), kPlaneBytes);
        benchmark::DoNotOptimize(out[0].data());
    }
}

} // namespace

TESSEL_BENCH(BM_create_from_planes_ours, "create_from_planes/ours");
TESSEL_BENCH(BM_create_from_planes_peer, "create_from_planes/floor");
TESSEL_BENCH(BM_export_planes_ours, "export_planes/ours");
TESSEL_BENCH(BM_export_planes_peer, "export_planes/peer");
TESSEL_BENCH(BM_export_planes_floor, "export_planes/floor");
