// Plane blurs, rotation and resizing of a 24-megapixel plane against OpenCV, both
// single-threaded.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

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

// The same pixels as an OpenCV matrix, rows top to bottom.
const cv::Mat& mat() {
    static const cv::Mat m = [] {
        cv::Mat out(kHeight, kWidth, CV_8UC1);
        plane().CopyToBuffer(out.data, kWidth, kHeight);
        return out;
    }();
    return m;
}

void blurOurs(benchmark::State& state, double sigma) {
    const tessel::TChannel& source = plane();
    tessel::TChannel out(kWidth, kHeight);
    for (auto _ : state) {
        out.MaskedBlur(source, nullptr, sigma, tessel::TRect{0, 0, kWidth, kHeight});
        benchmark::DoNotOptimize(out.Column(0));
    }
}

void blurPeer(benchmark::State& state, double sigma) {
    cv::setNumThreads(1);
    const cv::Mat& source = mat();
    cv::Mat out;
    for (auto _ : state) {
        cv::GaussianBlur(source, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REFLECT_101);
        benchmark::DoNotOptimize(out.data);
    }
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

void BM_rotate_peer(benchmark::State& state) {
    cv::setNumThreads(1);
    // The same grown canvas as ours.
    const cv::Point2f centre(kWidth / 2.0f, kHeight / 2.0f);
    cv::Mat rotation = cv::getRotationMatrix2D(centre, -kAngle, 1.0);
    const cv::Rect2f box =
        cv::RotatedRect(centre, cv::Size2f(kWidth, kHeight), float(kAngle)).boundingRect2f();
    rotation.at<double>(0, 2) += box.width / 2.0 - centre.x;
    rotation.at<double>(1, 2) += box.height / 2.0 - centre.y;
    const cv::Mat& source = mat();
    cv::Mat out;
    for (auto _ : state) {
        cv::warpAffine(source, out, rotation, box.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(out.data);
    }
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

void BM_resize_half_peer(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat& source = mat();
    cv::Mat out;
    for (auto _ : state) {
        cv::resize(source, out, cv::Size(kWidth / 2, kHeight / 2), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(out.data);
    }
}

// Feathering: a face-sized elliptical selection, hard mask and soft mask alike, feathered
// at 30 px against OpenCV's Gaussian blur of the same mask at σ = 30.
tessel::TDABSelect ellipseSelection() {
    tessel::TDABSelect s(kWidth, kHeight, true);
    s.Mask.FillEllipse(kWidth / 2, kHeight / 2, 1200, 1600, 255);
    s.ThresholdFrom(s.Mask, 0);
    s.SetHasSelection(true);
    return s;
}

void BM_feather_30_ours(benchmark::State& state) {
    tessel::TDABSelect s = ellipseSelection();
    for (auto _ : state) {
        s.Feather(30); // starts from the hard mask every time
        benchmark::DoNotOptimize(s.Mask.Column(0));
    }
}

void BM_feather_30_peer(benchmark::State& state) {
    cv::setNumThreads(1);
    const tessel::TDABSelect s = ellipseSelection();
    cv::Mat mask(kHeight, kWidth, CV_8UC1), out;
    s.Mask.CopyToBuffer(mask.data, kWidth, kHeight);
    for (auto _ : state) {
        cv::GaussianBlur(mask, out, cv::Size(0, 0), 30, 30, cv::BORDER_REFLECT_101);
        benchmark::DoNotOptimize(out.data);
    }
}

} // namespace

BENCHMARK(BM_maskedblur_s4_ours)->Name("maskedblur_s4/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_maskedblur_s4_peer)->Name("maskedblur_s4/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_maskedblur_s20_ours)->Name("maskedblur_s20/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_maskedblur_s20_peer)->Name("maskedblur_s20/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rotate_ours)->Name("rotate/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rotate_peer)->Name("rotate/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_resize_half_ours)->Name("resize_half/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_resize_half_peer)->Name("resize_half/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_feather_30_ours)->Name("feather_30/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_feather_30_peer)->Name("feather_30/peer")->Unit(benchmark::kMillisecond);
