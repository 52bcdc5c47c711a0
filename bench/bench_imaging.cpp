// Plane blurs, rotation and resizing of a 24-megapixel plane against OpenCV on the same
// pixels, each peer writing into an output made before the timer and checked against ours.
#include <benchmark/benchmark.h>

#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/BenchCv.h"
#include "imaging/Channel.h"
#include "imaging/dabElement.h"
#include "platform/Random.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A photo-like plane: smooth gradients with noise.
const tessel::TChannel& plane() {
    static const tessel::TChannel c = [] {
        tessel::TChannel p(kWidth, kHeight);
        tessel::TRandom random(7);
        for (int x = 0; x < kWidth; ++x)
            for (int y = 0; y < kHeight; ++y)
                p.Column(x)[y] = uint8_t((x / 30 + y / 20 + random.nextInt(24)) & 0xFF);
        return p;
    }();
    return c;
}

// A plane's pixels as an OpenCV matrix, rows top to bottom.
cv::Mat toMat(const tessel::TChannel& c) {
    cv::Mat out(c.Height(), c.Width(), CV_8UC1);
    c.CopyToBuffer(out.data, c.Width(), c.Height());
    return out;
}

const cv::Mat& mat() {
    static const cv::Mat m = toMat(plane());
    return m;
}

tessel::TChannel blurred(double sigma) {
    tessel::TChannel out(kWidth, kHeight);
    out.MaskedBlur(plane(), nullptr, sigma, tessel::TRect{0, 0, kWidth, kHeight});
    return out;
}

void blurOurs(benchmark::State& state, double sigma) {
    const tessel::TChannel& source = plane();
    tessel::TChannel out(kWidth, kHeight);
    for (auto _ : state) {
        out.MaskedBlur(source, nullptr, sigma, tessel::TRect{0, 0, kWidth, kHeight});
        benchmark::DoNotOptimize(out.Column(0));
    }
}

// Ours is the same Gaussian, cut at 3σ as OpenCV cuts it for bytes, with integer weights
// where OpenCV's are fixed-point: two levels apart at most. Within 3σ of the edges ours
// renormalises what it has where OpenCV reflects: that band is left out.
void blurPeer(benchmark::State& state, double sigma) {
    const cv::Mat& source = mat();
    cv::Mat out = tessel::bench::outputMat(kHeight, kWidth, CV_8UC1);
    for (auto _ : state) {
        cv::GaussianBlur(source, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REFLECT_101);
        benchmark::DoNotOptimize(out.data);
    }
    const int edge = int(std::ceil(3 * sigma));
    const cv::Rect inside(edge, edge, kWidth - 2 * edge, kHeight - 2 * edge);
    tessel::bench::checkSameWork(state, toMat(blurred(sigma))(inside).clone(), out(inside).clone(), {2, 55});
}

void BM_maskedblur_s4_ours(benchmark::State& state) {
    blurOurs(state, 4);
}
void BM_maskedblur_s4_peer(benchmark::State& state) {
    blurPeer(state, 4);
}
void BM_maskedblur_s20_ours(benchmark::State& state) {
    blurOurs(state, 20);
}
void BM_maskedblur_s20_peer(benchmark::State& state) {
    blurPeer(state, 20);
}

constexpr double kAngle = 7.5;

// Rotation works in place: every sample starts again from a fresh copy, made untimed.
void BM_rotate_ours(benchmark::State& state) {
    plane();
    for (auto _ : state) {
        state.PauseTiming();
        tessel::TChannel c = plane();
        state.ResumeTiming();
        c.RotateAngle(kAngle);
        benchmark::DoNotOptimize(c.Column(0));
    }
}

const tessel::TChannel& rotated() {
    static const tessel::TChannel c = [] {
        tessel::TChannel r = plane();
        r.RotateAngle(kAngle);
        return r;
    }();
    return c;
}

// The same job: each new pixel read bilinearly from the same source position as ours
// (the canvas grown to the rotated corners, rounded), then the same 3 × 3 sharpening,
// v + 0.04 × (8v − neighbours), as a filter.
void BM_rotate_peer(benchmark::State& state) {
    const double r = kAngle * CV_PI / 180, c = std::cos(r), s = std::sin(r);
    const double cx = kWidth / 2.0, cy = kHeight / 2.0;
    const double minX = rotated().Left(), minY = rotated().Top();
    const cv::Matx23d toSource(c, s, cx + (minX - cx) * c + (minY - cy) * s, //
                               -s, c, cy + (minY - cy) * c - (minX - cx) * s);
    const cv::Matx33f sharpen = cv::Matx33f(-1, -1, -1, -1, 33, -1, -1, -1, -1) * (1.0f / 25);
    const cv::Mat& source = mat();
    const cv::Size size(rotated().Width(), rotated().Height());
    cv::Mat turned = tessel::bench::outputMat(size.height, size.width, CV_8UC1);
    cv::Mat out = tessel::bench::outputMat(size.height, size.width, CV_8UC1);
    for (auto _ : state) {
        cv::warpAffine(source, turned, toSource, size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                       cv::BORDER_CONSTANT);
        cv::filter2D(turned, out, -1, sharpen, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
    // Like work, not the same: OpenCV interpolates with 5-bit weights where ours is exact,
    // and ours sharpens in place (each pixel from its finished upper and left neighbours).
    const cv::Mat ours = toMat(rotated());
    if (ours.size() != out.size()) {
        state.SkipWithError("the turned planes differ in size");
        return;
    }
    tessel::bench::differentWork(state, tessel::bench::compareBytes(ours.data, out.data, out.total()));
}

void BM_resize_half_ours(benchmark::State& state) {
    plane();
    for (auto _ : state) {
        state.PauseTiming();
        tessel::TChannel c = plane();
        state.ResumeTiming();
        c.Resize(kWidth / 2, kHeight / 2);
        benchmark::DoNotOptimize(c.Column(0));
    }
}

// The resize a user would pick to halve a photo: OpenCV's area average, from the plane into
// an output made before the timer. Like work, not the same: ours averages a centred 3 × 3
// box at every other pixel, OpenCV a 2 × 2 box.
void BM_resize_half_peer(benchmark::State& state) {
    const cv::Mat& source = mat();
    cv::Mat out = tessel::bench::outputMat(kHeight / 2, kWidth / 2, CV_8UC1);
    for (auto _ : state) {
        cv::resize(source, out, out.size(), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(out.data);
    }
    tessel::TChannel half = plane();
    half.Resize(kWidth / 2, kHeight / 2);
    const cv::Mat ours = toMat(half);
    tessel::bench::differentWork(state, tessel::bench::compareBytes(ours.data, out.data, out.total()));
}

// Feathering a face-sized elliptical selection at 30 px: ours reduces the mask to an
// eighth by box averages, blurs it with a Gaussian of σ 30 / 8 and enlarges it bilinearly.
tessel::TDABSelect ellipseSelection() {
    tessel::TDABSelect s(kWidth, kHeight, true);
    s.Mask.FillEllipse(kWidth / 2, kHeight / 2, 1200, 1600, 255);
    s.ThresholdFrom(s.Mask, 0);
    s.SetHasSelection(true);
    return s;
}

constexpr double kFeather = 30;
constexpr int kFeatherReduction = 8;

void BM_feather_30_ours(benchmark::State& state) {
    tessel::TDABSelect s = ellipseSelection();
    for (auto _ : state) {
        s.Feather(kFeather); // starts from the hard mask every time
        benchmark::DoNotOptimize(s.Mask.Column(0));
    }
}

// The same method: area reduction to an eighth, the same Gaussian, linear enlargement.
void BM_feather_30_peer(benchmark::State& state) {
    const cv::Mat hard = toMat(ellipseSelection().Mask);
    const int smallW = kWidth / kFeatherReduction, smallH = kHeight / kFeatherReduction;
    cv::Mat small = tessel::bench::outputMat(smallH, smallW, CV_8UC1);
    cv::Mat blurredSmall = tessel::bench::outputMat(smallH, smallW, CV_8UC1);
    cv::Mat out = tessel::bench::outputMat(kHeight, kWidth, CV_8UC1);
    for (auto _ : state) {
        cv::resize(hard, small, small.size(), 0, 0, cv::INTER_AREA);
        cv::GaussianBlur(small, blurredSmall, cv::Size(0, 0), kFeather / kFeatherReduction);
        cv::resize(blurredSmall, out, out.size(), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(out.data);
    }
    // The samples of the two reductions and enlargements sit half a reduced pixel apart
    // (ours from the corners, OpenCV from the centres): a level or two across the soft edge.
    tessel::TDABSelect feathered = ellipseSelection();
    feathered.Feather(kFeather);
    tessel::bench::checkSameWork(state, toMat(feathered.Mask), out, {4, 50});
}

} // namespace

TESSEL_BENCH(BM_maskedblur_s4_ours, "maskedblur_s4/ours");
TESSEL_BENCH(BM_maskedblur_s4_peer, "maskedblur_s4/peer");
TESSEL_BENCH(BM_maskedblur_s20_ours, "maskedblur_s20/ours");
TESSEL_BENCH(BM_maskedblur_s20_peer, "maskedblur_s20/peer");
TESSEL_BENCH(BM_rotate_ours, "rotate/ours");
TESSEL_BENCH(BM_rotate_peer, "rotate/peer");
TESSEL_BENCH(BM_resize_half_ours, "resize_half/ours");
TESSEL_BENCH(BM_resize_half_peer, "resize_half/peer");
TESSEL_BENCH(BM_feather_30_ours, "feather_30/ours");
TESSEL_BENCH(BM_feather_30_peer, "feather_30/peer");
