// The garment workspaces on a 6000 × 4000 garment: the horizontal garment warp at radius
// 200 against cv::remap pulling the same band by the same displacement (bilinear, 0 beyond
// the edges), and the OK merge of a jacket over the portrait, which has no peer.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "BenchPhoto.h"
#include "bench/BenchCv.h"
#include "engine/op_garment.h"
#include "imaging/dabElement.h"

namespace {

using tessel::bench::kPhotoHeight;
using tessel::bench::kPhotoWidth;

const tessel::TGarmentWarp kWarp{{2800, 2000}, 3300, 200, 2};

// The photo as a garment: its colours with a soft alpha that falls off toward the edges.
const tessel::TDABLayer& garment() {
    static const std::unique_ptr<tessel::TDABLayer> layer = [] {
        auto l = tessel::bench::makePhotoLayer(false);
        l->CreateAlpha();
        for (int x = 0; x < l->W; ++x)
            for (int y = 0; y < l->H; ++y)
                l->Alpha->Column(x)[y] = uint8_t((x * 7 + y * 3) & 0xFF);
        return l;
    }();
    return *layer;
}

const std::array<const tessel::TChannel*, 4> planesOf(const tessel::TDABLayer& L) {
    return {&L.R, &L.G, &L.B, L.Alpha.get()};
}

// The band the warp writes, in document coordinates.
cv::Rect band() {
    const int lo = kWarp.Start.X - kWarp.Radius, hi = kWarp.EndX + kWarp.Radius;
    return cv::Rect(lo, kWarp.Start.Y - kWarp.Radius, hi - lo + 1, 2 * kWarp.Radius + 1);
}

cv::Mat bandOf(const tessel::TChannel& Plane) {
    const cv::Rect r = band();
    cv::Mat out(r.height, r.width, CV_8UC1);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            out.at<uint8_t>(y, x) = Plane.GetPixel(r.x + x, r.y + y);
    return out;
}

const tessel::TDABLayer& warped() {
    static const std::unique_ptr<tessel::TDABLayer> layer = [] {
        auto l = std::make_unique<tessel::TDABLayer>(kPhotoWidth, kPhotoHeight);
        l->CopyOverlap(garment());
        kWarp.Apply(*l, garment());
        return l;
    }();
    return *layer;
}

void BM_warp_ours(benchmark::State& state) {
    const tessel::TDABLayer& snapshot = garment();
    tessel::TDABLayer layer(kPhotoWidth, kPhotoHeight);
    layer.CopyOverlap(snapshot);
    for (auto _ : state) {
        kWarp.Apply(layer, snapshot);
        benchmark::DoNotOptimize(layer.R.Column(kWarp.Start.X)[kWarp.Start.Y]);
    }
}

// The same pull as maps for cv::remap: each band pixel reads its row at the pulled column.
void BM_warp_peer(benchmark::State& state) {
    const tessel::TDABLayer& source = garment();
    std::array<cv::Mat, 4> planes;
    const auto sourcePlanes = planesOf(source);
    for (size_t p = 0; p < 4; ++p) {
        planes[p] = cv::Mat(kPhotoHeight, kPhotoWidth, CV_8UC1);
        sourcePlanes[p]->CopyToBuffer(planes[p].data, kPhotoWidth, kPhotoHeight);
    }
    const cv::Rect r = band();
    const std::vector<double> profile = kWarp.Profile();
    const int lo = kWarp.Start.X - kWarp.Radius;
    std::array<cv::Mat, 4> out;
    for (size_t p = 0; p < 4; ++p)
        out[p] = tessel::bench::outputMat(r.height, r.width, CV_8UC1);
    cv::Mat mapX(r.height, r.width, CV_32FC1), mapY(r.height, r.width, CV_32FC1);
    for (auto _ : state) {
        for (int y = 0; y < r.height; ++y) {
            const double w = (1 - std::cos(y * 2 * std::numbers::pi / (2.0 * kWarp.Radius))) / 2;
            float* mx = mapX.ptr<float>(y);
            float* my = mapY.ptr<float>(y);
            for (int x = 0; x < r.width; ++x) {
                mx[x] = float(r.x + x - w * profile[size_t(r.x + x - lo)]);
                my[x] = float(r.y + y);
            }
        }
        for (size_t p = 0; p < 4; ++p)
            cv::remap(planes[p], out[p], mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
        benchmark::DoNotOptimize(out[0].data);
    }
    const auto ours = planesOf(warped());
    int worst = 0;
    double psnr = 1e9;
    for (size_t p = 0; p < 4; ++p) {
        const cv::Mat mine = bandOf(*ours[p]);
        const tessel::bench::TSameWork d = tessel::bench::compareBytes(mine.data, out[p].data, mine.total());
        worst = std::max(worst, d.maxDiff);
        psnr = std::min(psnr, d.psnr);
    }
    // The same read of the same places along each row: OpenCV rounds each place to 1/32 of
    // a pixel where ours weighs the two neighbours exactly. A place moved by at most 1/64
    // moves the value by at most 255 / 64 between neighbours up to 255 levels apart (the
    // photo's grain), and both sides round the result: 5 levels.
    tessel::bench::checkSameWork(state, true, {worst, psnr}, {5, 50});
}

// OK of the jacket workspace: the jacket (lower three quarters, soft alpha) merged over
// the portrait.
void BM_merge_ours(benchmark::State& state) {
    const tessel::TDABLayer& jacket = garment();
    tessel::TDABLayer portrait(kPhotoWidth, kPhotoHeight);
    portrait.CopyOverlap(*tessel::bench::makePhotoLayer(true));
    for (auto _ : state) {
        portrait.CompositeOver(portrait, jacket, {0, 0, kPhotoWidth, kPhotoHeight});
        benchmark::DoNotOptimize(portrait.R.Column(10)[10]);
    }
}

} // namespace

TESSEL_BENCH(BM_warp_ours, "garment_warp/ours");
TESSEL_BENCH(BM_warp_peer, "garment_warp/peer");
TESSEL_BENCH(BM_merge_ours, "garment_merge/ours");
