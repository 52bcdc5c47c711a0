// Layer filters of a 24-megapixel RGB layer against OpenCV on the same pixels (each peer
// writing into an output made before the timer, and checked against ours), and our own
// timings of the filters OpenCV has no peer for. Filters that work in place start every
// sample from the photo again, copied back untimed.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "bench/BenchCv.h"
#include "bench/BenchPhoto.h"
#include "imaging/dabElement.h"

namespace {

constexpr int kWidth = tessel::bench::kPhotoWidth;
constexpr int kHeight = tessel::bench::kPhotoHeight;
const tessel::TRect kAll{0, 0, kWidth, kHeight};

const tessel::TDABLayer& photo() {
    static const auto layer = tessel::bench::makePhotoLayer(true);
    return *layer;
}

std::unique_ptr<tessel::TDABLayer> copyOfPhoto() {
    auto copy = std::make_unique<tessel::TDABLayer>(kWidth, kHeight);
    copy->CopyOverlap(photo());
    return copy;
}

// A layer's pixels as an interleaved B, G, R matrix, rows top to bottom.
cv::Mat toMat(const tessel::TDABLayer& layer) {
    cv::Mat b(kHeight, kWidth, CV_8UC1), g(kHeight, kWidth, CV_8UC1), r(kHeight, kWidth, CV_8UC1), out;
    layer.B.CopyToBuffer(b.data, kWidth, kHeight);
    layer.G.CopyToBuffer(g.data, kWidth, kHeight);
    layer.R.CopyToBuffer(r.data, kWidth, kHeight);
    cv::merge(std::vector<cv::Mat>{b, g, r}, out);
    return out;
}

const cv::Mat& photoMat() {
    static const cv::Mat m = toMat(photo());
    return m;
}

cv::Mat outputMat() {
    return tessel::bench::outputMat(kHeight, kWidth, CV_8UC3);
}

// Puts the photo back into a layer a filter changed in place, outside the timer.
void restore(benchmark::State& state, tessel::TDABLayer& layer) {
    state.PauseTiming();
    layer.CopyOverlap(photo());
    state.ResumeTiming();
}

void BM_RemoveDust_ours(benchmark::State& state) {
    const auto& source = photo();
    auto layer = copyOfPhoto();
    for (auto _ : state) {
        layer->RemoveDust(source, 2, 0);
        benchmark::DoNotOptimize(layer->R.Column(0));
    }
}

void BM_RemoveDust_peer(benchmark::State& state) {
    const cv::Mat& source = photoMat();
    cv::Mat out = outputMat();
    for (auto _ : state) {
        cv::medianBlur(source, out, 5);
        benchmark::DoNotOptimize(out.data);
    }
    // Like work, not the same output: ours picks the 9th smallest of each 5 × 5 window
    // (a dust speck is bright) and leaves the 2-pixel border as it was, OpenCV the 13th,
    // the median.
    auto ours = copyOfPhoto();
    ours->RemoveDust(photo(), 2, 0);
    const cv::Mat oursMat = toMat(*ours);
    tessel::bench::differentWork(state, tessel::bench::compareBytes(oursMat.data, out.data, out.total() * 3));
}

void BM_UnsharpMask_ours(benchmark::State& state) {
    auto layer = copyOfPhoto();
    for (auto _ : state) {
        restore(state, *layer);
        layer->UnsharpMask(0, kAll, 4, 1.0, 1.0);
        benchmark::DoNotOptimize(layer->R.Column(0));
    }
}

void BM_UnsharpMask_peer(benchmark::State& state) {
    const cv::Mat& source = photoMat();
    cv::Mat out = outputMat();
    // Ours blurs a photo this large at a reduced scale: the peer does the same.
    const double scale = tessel::TDABLayer::ReducedScale(int64_t(kWidth) * kHeight, 4);
    tessel::bench::TReducedUnsharp peer(source, scale);
    for (auto _ : state) {
        peer.run(source, scale * 4, 1.0, out);
        benchmark::DoNotOptimize(out.data);
    }
    auto ours = copyOfPhoto();
    ours->UnsharpMask(0, kAll, 4, 1.0, 1.0);
    tessel::bench::checkSameWork(state, toMat(*ours), out, {32, 45});
}

void BM_GaussianBlur20_ours(benchmark::State& state) {
    auto layer = copyOfPhoto();
    for (auto _ : state) {
        layer->GaussianBlur(photo(), 20);
        benchmark::DoNotOptimize(layer->R.Column(0));
    }
}

void BM_GaussianBlur20_peer(benchmark::State& state) {
    const cv::Mat& source = photoMat();
    cv::Mat out = outputMat();
    for (auto _ : state) {
        cv::GaussianBlur(source, out, cv::Size(0, 0), 20, 20);
        benchmark::DoNotOptimize(out.data);
    }
    // The same Gaussian, cut at 3σ as OpenCV cuts it for bytes, with integer weights where
    // OpenCV's are fixed-point: two levels apart at most. Within 3σ of the edges ours
    // renormalises what it has where OpenCV reflects: that band is left out.
    auto ours = copyOfPhoto();
    ours->GaussianBlur(photo(), 20);
    const cv::Rect inside(60, 60, kWidth - 120, kHeight - 120);
    tessel::bench::checkSameWork(state, toMat(*ours)(inside).clone(), out(inside).clone(), {2, 55});
}

void BM_SelectiveSmooth_ours(benchmark::State& state) {
    auto layer = copyOfPhoto();
    for (auto _ : state) {
        layer->SelectiveSmooth(photo(), 4, 20);
        benchmark::DoNotOptimize(layer->R.Column(0));
    }
}

void BM_FastBlur_ours(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto layer = copyOfPhoto();
        state.ResumeTiming();
        layer->FastBlur(photo(), false, 20);
        benchmark::DoNotOptimize(layer->R.Column(0));
    }
}

// The passes of the shadow/highlight correction the benchmark runs.
struct TToneJob {
    tessel::TDABLayer::TToneRangePass Shadow, Highlight;
    int ColourCorrect = 10;
    TToneJob() {
        Shadow.Amount = 0.6, Shadow.Gamma = 1.2, Shadow.Radius = 30;
        Shadow.Low = 0, Shadow.LowFull = 30, Shadow.HighFull = 90, Shadow.High = 150;
        Highlight.Amount = 0.4, Highlight.Gamma = 0.9, Highlight.Radius = 30;
        Highlight.Low = 120, Highlight.LowFull = 180, Highlight.HighFull = 255, Highlight.High = 255;
    }
};

void BM_ShadowHighlight_ours(benchmark::State& state) {
    const TToneJob job;
    auto layer = copyOfPhoto();
    for (auto _ : state) {
        restore(state, *layer);
        layer->ShadowHighlight(job.ColourCorrect, job.Shadow, job.Highlight, kAll, 1.0);
        benchmark::DoNotOptimize(layer->R.Column(0));
    }
}

// The same steps in OpenCV, each pass on the result of the one before: the mean of the
// channels; each channel through the gamma curve, then through the levels that stretch the
// histogram's 0.05 % tails; the colour's saturation raised in 8-bit HLS; the inverted mean
// of that and the mean each reduced by area, blurred by the Gaussian of the pass's radius
// at the reduced scale and enlarged linearly; each channel's overlay of the inverted mean,
// mixed into the channel by the tone weight of the blurred mean, then by the pass's amount.
// Like work, not the same: ours raises the saturation through its hue tables and weighs
// the mean's blur by tone.
class TTonePeer {
public:
    explicit TTonePeer(const cv::Mat& Like) {
        for (cv::Mat* m :
             {&luma_, &mean_, &blurredLuma_, &blurredInverted_, &weightedBase_, &invWork_, &invBlur_})
            *m = tessel::bench::outputMat(Like.rows, Like.cols, CV_8U);
        sum_ = tessel::bench::outputMat(Like.rows, Like.cols, CV_16U);
        hls_ = tessel::bench::outputMat(Like.rows, Like.cols, CV_8UC3);
        for (int c = 0; c < 3; ++c) {
            work_[c] = tessel::bench::outputMat(Like.rows, Like.cols, CV_8U);
            source_[c] = tessel::bench::outputMat(Like.rows, Like.cols, CV_8U);
        }
        for (cv::Mat* m : {&low_, &high_, &overlay_, &weight_, &mixed_})
            *m = tessel::bench::outputMat(Like.rows, Like.cols, CV_32F);
        isLow_ = tessel::bench::outputMat(Like.rows, Like.cols, CV_8U);
        merged_ = tessel::bench::outputMat(Like.rows, Like.cols, CV_8UC3);
    }

    // BGR in place.
    void run(cv::Mat& Image, const TToneJob& Job) {
        for (const auto* pass : {&Job.Shadow, &Job.Highlight})
            if (pass->Amount != 0) runPass(Image, *pass, Job.ColourCorrect);
    }

private:
    void meanOf(const cv::Mat (&Planes)[3], cv::Mat& Out) {
        cv::add(Planes[0], Planes[1], sum_, cv::noArray(), CV_16U);
        cv::add(sum_, Planes[2], sum_, cv::noArray(), CV_16U);
        sum_.convertTo(Out, CV_8U, 1.0 / 3);
    }

    // The area reduction, Gaussian and linear enlargement of a plane.
    void blurReduced(const cv::Mat& In, double Radius, cv::Mat& Out) {
        const double s = tessel::TDABLayer::ReducedScale(int64_t(In.total()), Radius);
        const cv::Size small(std::max(1, int(std::lround(s * In.cols))),
                             std::max(1, int(std::lround(s * In.rows))));
        if (reduced_.size() != small) reduced_ = tessel::bench::outputMat(small.height, small.width, CV_8U);
        cv::resize(In, reduced_, small, 0, 0, cv::INTER_AREA);
        cv::GaussianBlur(reduced_, reduced_, cv::Size(0, 0), s * Radius);
        cv::resize(reduced_, Out, In.size(), 0, 0, cv::INTER_LINEAR);
    }

    void runPass(cv::Mat& Image, const tessel::TDABLayer::TToneRangePass& Pass, int ColourCorrect) {
        cv::split(Image, source_);
        meanOf(source_, luma_);
        const cv::Mat gamma = tessel::bench::levelsLut(0, 255, 0, 255, Pass.Gamma);
        for (int c = 0; c < 3; ++c)
            cv::LUT(source_[c], gamma, work_[c]);
        // The levels that cut 0.05 % of the histogram's inner values off each end.
        cv::Mat histogram = cv::Mat::zeros(256, 1, CV_32F), one;
        const int channels[] = {0};
        const int bins[] = {256};
        const float range[] = {0, 256};
        const float* ranges[] = {range};
        for (int c = 0; c < 3; ++c) {
            cv::calcHist(&work_[c], 1, channels, cv::Mat(), one, 1, bins, ranges);
            histogram += one;
        }
        double inner = 0;
        for (int v = 1; v <= 254; ++v)
            inner += histogram.at<float>(v);
        int first = -1, last = -1;
        for (int v = 1; v <= 254; ++v)
            if (histogram.at<float>(v) > inner * 0.0005) {
                if (first < 0) first = v;
                last = v;
            }
        if (first >= 0) {
            const cv::Mat stretch = tessel::bench::levelsLut(first - 1, last + 1, 0, 255, 1.0);
            for (int c = 0; c < 3; ++c)
                cv::LUT(work_[c], stretch, work_[c]);
        }
        cv::merge(work_, 3, merged_);
        cv::cvtColor(merged_, hls_, cv::COLOR_BGR2HLS_FULL);
        cv::add(hls_, cv::Scalar(0, 0, ColourCorrect * 255.0 / 100), hls_);
        cv::cvtColor(hls_, merged_, cv::COLOR_HLS2BGR_FULL);
        cv::split(merged_, work_);
        meanOf(work_, mean_);
        cv::subtract(cv::Scalar(255), mean_, mean_);
        blurReduced(mean_, Pass.Radius, blurredInverted_);
        blurReduced(luma_, Pass.Radius, blurredLuma_);
        // The tone weight 1..256 of the blurred mean, over 256.
        const std::array<int, 256> tones =
            tessel::TChannel::ToneRangeWeights(Pass.Low, Pass.LowFull, Pass.HighFull, Pass.High);
        cv::Mat toneTable(1, 256, CV_32F);
        for (int v = 0; v < 256; ++v)
            toneTable.at<float>(v) = float(tones[size_t(v)]) / 256;
        cv::LUT(blurredLuma_, toneTable, weight_);
        cv::subtract(cv::Scalar(255), blurredInverted_, invBlur_);
        const double amount = std::nearbyint(Pass.Amount * 256) / 256;
        for (int c = 0; c < 3; ++c) {
            // Overlay: below 128 low × up / 128, else 255 − (255 − low)(255 − up) / 128.
            cv::multiply(work_[c], blurredInverted_, low_, 1.0 / 128, CV_32F);
            cv::subtract(cv::Scalar(255), work_[c], invWork_);
            cv::multiply(invWork_, invBlur_, high_, 1.0 / 128, CV_32F);
            cv::subtract(cv::Scalar(255), high_, overlay_);
            cv::compare(work_[c], 128, isLow_, cv::CMP_LT);
            low_.copyTo(overlay_, isLow_);
            source_[c].convertTo(mixed_, CV_32F);
            cv::subtract(overlay_, mixed_, overlay_);
            cv::multiply(overlay_, weight_, overlay_);
            cv::add(mixed_, overlay_, mixed_);
            mixed_.convertTo(weightedBase_, CV_8U);
            cv::addWeighted(source_[c], 1 - amount, weightedBase_, amount, 0, work_[c]);
        }
        cv::merge(work_, 3, Image);
    }

    cv::Mat luma_, mean_, sum_, hls_, merged_, blurredLuma_, blurredInverted_, weightedBase_, reduced_,
        invWork_, invBlur_;
    cv::Mat work_[3], source_[3];
    cv::Mat low_, high_, overlay_, weight_, mixed_, isLow_;
};

void BM_ShadowHighlight_peer(benchmark::State& state) {
    const TToneJob job;
    TTonePeer peer(photoMat());
    cv::Mat image = outputMat();
    for (auto _ : state) {
        state.PauseTiming();
        photoMat().copyTo(image);
        state.ResumeTiming();
        peer.run(image, job);
        benchmark::DoNotOptimize(image.data);
    }
    auto ours = copyOfPhoto();
    ours->ShadowHighlight(job.ColourCorrect, job.Shadow, job.Highlight, kAll, 1.0);
    const cv::Mat oursMat = toMat(*ours);
    tessel::bench::differentWork(state,
                                 tessel::bench::compareBytes(oursMat.data, image.data, image.total() * 3));
}

} // namespace

TESSEL_BENCH(BM_RemoveDust_ours, "RemoveDust_r2/ours");
TESSEL_BENCH(BM_RemoveDust_peer, "RemoveDust_r2/peer");
TESSEL_BENCH(BM_UnsharpMask_ours, "UnsharpMask_r4/ours");
TESSEL_BENCH(BM_UnsharpMask_peer, "UnsharpMask_r4/peer");
TESSEL_BENCH(BM_GaussianBlur20_ours, "GaussianBlur_s20/ours");
TESSEL_BENCH(BM_GaussianBlur20_peer, "GaussianBlur_s20/peer");
TESSEL_BENCH(BM_SelectiveSmooth_ours, "SelectiveSmooth_r4/ours");
TESSEL_BENCH(BM_FastBlur_ours, "FastBlur_r20/ours");
TESSEL_BENCH(BM_ShadowHighlight_ours, "ShadowHighlight/ours");
TESSEL_BENCH(BM_ShadowHighlight_peer, "ShadowHighlight/peer");
