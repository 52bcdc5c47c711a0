// The OpenCV side of the benchmarks: the peer follows the run's thread count, outputs
// allocated (and their pages touched) before the timer, and same-work checks of ours
// against the peer's matrix.
#pragma once

#include <opencv2/core.hpp>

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
