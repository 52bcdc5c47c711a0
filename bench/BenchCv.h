// The OpenCV side of the benchmarks: the peer follows the run's thread count, outputs
// allocated (and their pages touched) before the timer, and same-work checks of ours
// against the peer's matrix.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/BenchHarness.h"

namespace tessel::bench {

// OpenCV with one thread, or with its default (every core) for kAllCores; in OpenCV 0
// also means one thread, hence -1.
inline void setOpenCvThreads(int threads) {
    cv::setNumThreads(threads == 1 ? 1 : -1);
}
inline const bool kOpenCvFollowsThreads = (setPeerThreadHook(setOpenCvThreads), true);

// An output written before timing, as ours writes into planes it already has.
inline cv::Mat outputMat(int rows, int cols, int type) {
    return cv::Mat(rows, cols, type, cv::Scalar::all(0));
}

// The table of a levels mapping for cv::LUT: below the input black point the output
// black, from the white point on the output white, between them the gamma curve rounded.
inline cv::Mat levelsLut(int InLow, int InHigh, int OutLow, int OutHigh, double Gamma) {
    cv::Mat table(1, 256, CV_8U);
    for (int v = 0; v < 256; ++v)
        table.at<uint8_t>(v) =
            v < InLow ? uint8_t(OutLow)
            : v >= InHigh
                ? uint8_t(OutHigh)
                : cv::saturate_cast<uint8_t>(std::nearbyint(
                      std::pow(double(v - InLow) / (InHigh - InLow), Gamma) * (OutHigh - OutLow) + OutLow));
    return table;
}

// The peer of our unsharp mask, by our method for large photos: area reduction of the
// source by Scale (sides rounded, at least 1), the Gaussian of Sigma there, linear
// enlargement back, and Source + Amount × (Source − blurred) rounded. Its buffers are
// made before the timer.
class TReducedUnsharp {
public:
    TReducedUnsharp(const cv::Mat& Like, double Scale)
        : small_(reducedMat(Like, Scale)), blurredSmall_(reducedMat(Like, Scale)),
          blurred_(outputMat(Like.rows, Like.cols, Like.type())) {}

    void run(const cv::Mat& Source, double Sigma, double Amount, cv::Mat& Out) {
        cv::resize(Source, small_, small_.size(), 0, 0, cv::INTER_AREA);
        cv::GaussianBlur(small_, blurredSmall_, cv::Size(0, 0), Sigma);
        cv::resize(blurredSmall_, blurred_, blurred_.size(), 0, 0, cv::INTER_LINEAR);
        cv::addWeighted(Source, 1 + Amount, blurred_, -Amount, 0, Out);
    }

private:
    static cv::Mat reducedMat(const cv::Mat& Like, double Scale) {
        return outputMat(std::max(1, int(std::lround(Scale * Like.rows))),
                         std::max(1, int(std::lround(Scale * Like.cols))), Like.type());
    }
    cv::Mat small_, blurredSmall_, blurred_;
};

// Same size and type, and no further apart than allowed.
inline void checkSameWork(benchmark::State& state, const cv::Mat& ours, const cv::Mat& peer,
                          const TAllowed& allowed) {
    const bool sameShape = ours.size() == peer.size() && ours.type() == peer.type() && ours.isContinuous() &&
                           peer.isContinuous();
    checkSameWork(state, sameShape,
                  sameShape ? compareBytes(ours.data, peer.data, ours.total() * ours.elemSize())
                            : TSameWork{},
                  allowed);
}

} // namespace tessel::bench
