// Rendering a 24-megapixel layer through a full-size warp field (bilinear and cubic
// B-spline) against cv::remap of the same displacement (INTER_LINEAR / INTER_CUBIC),
// both on every core; and through a field of the face-warping page's working size
// (27 %) carried to the full photo, as its OK button does, against enlarging the field
// with cv::resize and remapping.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/BenchCv.h"
#include "imaging/dabElement.h"
#include "platform/Random.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A photo-like layer: smooth gradients with noise.
const tessel::TDABLayer& layer() {
    static const tessel::TDABLayer l = [] {
        tessel::TDABLayer out(kWidth, kHeight);
        tessel::TRandom random(5);
        for (int x = 0; x < kWidth; ++x)
            for (int y = 0; y < kHeight; ++y) {
                out.R.Column(x)[y] = uint8_t((x / 30 + y / 20 + random.nextInt(24)) & 0xFF);
                out.G.Column(x)[y] = uint8_t((x / 17 + random.nextInt(16)) & 0xFF);
                out.B.Column(x)[y] = uint8_t((y / 13 + random.nextInt(32)) & 0xFF);
            }
        return out;
    }();
    return l;
}

// A smooth displacement of up to about 12 pixels, as a face warp makes.
double displacementX(int x, int y) {
    return 12 * std::sin(x / 400.0) * std::cos(y / 300.0);
}
double displacementY(int x, int y) {
    return 9 * std::cos(x / 350.0 + y / 500.0);
}

tessel::TDABWVector& field() {
    static tessel::TDABWVector f = [] {
        tessel::TDABWVector out(kWidth, kHeight);
        for (int x = 0; x < kWidth; ++x)
            for (int y = 0; y < kHeight; ++y) {
                out.Vectors.X[x][y] = float(displacementX(x, y));
                out.Vectors.Y[x][y] = float(displacementY(x, y));
            }
        return out;
    }();
    return f;
}

// The same displacement on the working copy that face warping makes of a 6000 × 4000
// photo (27 %), in working-copy pixels.
constexpr int kWorkWidth = 1620;
constexpr int kWorkHeight = 1080;
constexpr double kWorkScale = 0.27;

tessel::TDABWVector& workField() {
    static tessel::TDABWVector f = [] {
        tessel::TDABWVector out(kWorkWidth, kWorkHeight);
        for (int x = 0; x < kWorkWidth; ++x)
            for (int y = 0; y < kWorkHeight; ++y) {
                out.Vectors.X[x][y] =
                    float(kWorkScale * displacementX(int(x / kWorkScale), int(y / kWorkScale)));
                out.Vectors.Y[x][y] =
                    float(kWorkScale * displacementY(int(x / kWorkScale), int(y / kWorkScale)));
            }
        return out;
    }();
    return f;
}

// The layer as an interleaved B, G, R matrix and the same displacement as absolute maps.
struct TPeerInput {
    cv::Mat Image;
    cv::Mat MapX, MapY;
};
const TPeerInput& peerInput() {
    static const TPeerInput in = [] {
        TPeerInput out;
        std::vector<cv::Mat> planes;
        for (const tessel::TChannel* p : {&layer().B, &layer().G, &layer().R}) {
            cv::Mat m(kHeight, kWidth, CV_8UC1);
            p->CopyToBuffer(m.data, kWidth, kHeight);
            planes.push_back(m);
        }
        cv::merge(planes, out.Image);
        out.MapX.create(kHeight, kWidth, CV_32FC1);
        out.MapY.create(kHeight, kWidth, CV_32FC1);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                out.MapX.at<float>(y, x) = float(x + double(field().Vectors.X[x][y]));
                out.MapY.at<float>(y, x) = float(y + double(field().Vectors.Y[x][y]));
            }
        return out;
    }();
    return in;
}

// The layer a warp renders into: in the document it already holds the photo, so its
// pages are in place before the timer, as the peer's output matrices are.
tessel::TDABLayer photoTarget() {
    tessel::TDABLayer target(kWidth, kHeight);
    target.CopyOverlap(layer());
    return target;
}

void warpOurs(benchmark::State& state, int mode) {
    const tessel::TDABLayer& source = layer();
    tessel::TDABWVector& f = field();
    tessel::TDABSelect none(kWidth, kHeight, false);
    f.AttachSelection(&none);
    tessel::TDABLayer target = photoTarget();
    target.AttachSelection(&none);
    for (auto _ : state) {
        target.ApplyWarp(f, source, {0, 0, kWidth, kHeight}, 0, 0, 1, mode);
        benchmark::DoNotOptimize(target.R.Column(0));
    }
}

void BM_warp_scaled_ours(benchmark::State& state) {
    const tessel::TDABLayer& source = layer();
    tessel::TDABWVector& f = workField();
    tessel::TDABSelect none(kWorkWidth, kWorkHeight, false);
    f.AttachSelection(&none);
    tessel::TDABLayer target = photoTarget();
    tessel::TDABSelect targetNone(kWidth, kHeight, false);
    target.AttachSelection(&targetNone);
    for (auto _ : state) {
        target.ApplyWarp(f, source, {0, 0, kWidth, kHeight}, 0, 0, kWorkScale, 1);
        benchmark::DoNotOptimize(target.R.Column(0));
    }
}

// Our render of the full-size field with Mode, as an interleaved B, G, R matrix.
cv::Mat oursRendered(int Mode) {
    tessel::TDABLayer target = photoTarget();
    tessel::TDABSelect none(kWidth, kHeight, false);
    field().AttachSelection(&none);
    target.AttachSelection(&none);
    target.ApplyWarp(field(), layer(), {0, 0, kWidth, kHeight}, 0, 0, 1, Mode);
    field().AttachSelection(nullptr);
    std::vector<cv::Mat> planes;
    for (const tessel::TChannel* p : {&target.B, &target.G, &target.R}) {
        cv::Mat m(kHeight, kWidth, CV_8UC1);
        p->CopyToBuffer(m.data, kWidth, kHeight);
        planes.push_back(m);
    }
    cv::Mat out;
    cv::merge(planes, out);
    return out;
}

cv::Mat warpPeer(benchmark::State& state, int interpolation) {
    const TPeerInput& in = peerInput();
    cv::Mat out = tessel::bench::outputMat(kHeight, kWidth, CV_8UC3);
    for (auto _ : state) {
        cv::remap(in.Image, out, in.MapX, in.MapY, interpolation, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
    return out;
}

// The peer of the render at OK: the working-size displacement enlarged linearly to the
// photo and scaled to its pixels, added to each pixel's place, then the remap.
void BM_warp_scaled_bilinear_peer(benchmark::State& state) {
    const TPeerInput& in = peerInput();
    cv::Mat smallX(kWorkHeight, kWorkWidth, CV_32FC1), smallY(kWorkHeight, kWorkWidth, CV_32FC1);
    for (int y = 0; y < kWorkHeight; ++y)
        for (int x = 0; x < kWorkWidth; ++x) {
            smallX.at<float>(y, x) = workField().Vectors.X[x][y];
            smallY.at<float>(y, x) = workField().Vectors.Y[x][y];
        }
    cv::Mat gridX(kHeight, kWidth, CV_32FC1), gridY(kHeight, kWidth, CV_32FC1);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            gridX.at<float>(y, x) = float(x);
            gridY.at<float>(y, x) = float(y);
        }
    cv::Mat fullX = tessel::bench::outputMat(kHeight, kWidth, CV_32FC1);
    cv::Mat fullY = tessel::bench::outputMat(kHeight, kWidth, CV_32FC1);
    cv::Mat mapX = tessel::bench::outputMat(kHeight, kWidth, CV_32FC1);
    cv::Mat mapY = tessel::bench::outputMat(kHeight, kWidth, CV_32FC1);
    cv::Mat out = tessel::bench::outputMat(kHeight, kWidth, CV_8UC3);
    for (auto _ : state) {
        cv::resize(smallX, fullX, fullX.size(), 0, 0, cv::INTER_LINEAR);
        cv::resize(smallY, fullY, fullY.size(), 0, 0, cv::INTER_LINEAR);
        cv::scaleAdd(fullX, 1 / kWorkScale, gridX, mapX);
        cv::scaleAdd(fullY, 1 / kWorkScale, gridY, mapY);
        cv::remap(in.Image, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
    // Ours smooths the enlarged field its own way (not a linear enlargement) and reads with
    // exact weights where OpenCV uses 5-bit ones: like work, not the same.
    tessel::TDABLayer target(kWidth, kHeight);
    tessel::TDABSelect none(kWorkWidth, kWorkHeight, false), targetNone(kWidth, kHeight, false);
    workField().AttachSelection(&none);
    target.AttachSelection(&targetNone);
    target.ApplyWarp(workField(), layer(), {0, 0, kWidth, kHeight}, 0, 0, kWorkScale, 1);
    cv::Mat ours(kHeight, kWidth, CV_8UC1), peerR;
    target.R.CopyToBuffer(ours.data, kWidth, kHeight);
    cv::extractChannel(out, peerR, 2);
    tessel::bench::differentWork(state, tessel::bench::compareBytes(ours.data, peerR.data, ours.total()));
}

void BM_warp_bilinear_ours(benchmark::State& state) {
    warpOurs(state, 1);
}
// The same bilinear read of the same places: OpenCV rounds each place to 1/32 of a pixel
// where ours weighs the neighbours exactly. A place moved by at most 1/64 on each axis
// moves the value by at most 255 / 64 per axis between neighbours up to 255 levels apart
// (the photo's gradients wrap), under 8 in all, and both sides round the result: 8 levels.
void BM_warp_bilinear_peer(benchmark::State& state) {
    const cv::Mat out = warpPeer(state, cv::INTER_LINEAR);
    tessel::bench::checkSameWork(state, oursRendered(1), out, {8, 50});
}
void BM_warp_bspline_ours(benchmark::State& state) {
    warpOurs(state, 2);
}
// OpenCV has no cubic B-spline read: its cubic convolution passes through the samples
// where the B-spline smooths them. Like work, not the same.
void BM_warp_bspline_peer(benchmark::State& state) {
    const cv::Mat out = warpPeer(state, cv::INTER_CUBIC);
    const cv::Mat ours = oursRendered(2);
    tessel::bench::differentWork(state, tessel::bench::compareBytes(ours.data, out.data, ours.total() * 3));
}

} // namespace

TESSEL_BENCH(BM_warp_bilinear_ours, "warp_bilinear/ours");
TESSEL_BENCH(BM_warp_bilinear_peer, "warp_bilinear/peer");
TESSEL_BENCH(BM_warp_bspline_ours, "warp_bspline/ours");
TESSEL_BENCH(BM_warp_bspline_peer, "warp_bspline/peer");
TESSEL_BENCH(BM_warp_scaled_ours, "warp_scaled_bilinear/ours");
TESSEL_BENCH(BM_warp_scaled_bilinear_peer, "warp_scaled_bilinear/peer");
