// Building blocks shared by the plane's resamplers and filters (internal to imaging/).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "imaging/Channel.h"

namespace tessel::detail {

// Visits every (x, y) of an nx × ny grid in 64 × 64 tiles, so a transpose between
// column-major and row-major storage touches memory a cache block at a time.
template <class F> void forEachTiled(int nx, int ny, F&& f) {
    constexpr int kTile = 64;
    for (int y0 = 0; y0 < ny; y0 += kTile) {
        const int y1 = std::min(ny, y0 + kTile);
        for (int x0 = 0; x0 < nx; x0 += kTile) {
            const int x1 = std::min(nx, x0 + kTile);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    f(x, y);
        }
    }
}

// Round half to even of n / d for d > 0 (exact).
inline int64_t roundDiv(int64_t n, int64_t d) {
    int64_t q = n / d, r = n % d;
    if (r < 0) r += d, --q; // floor
    const int64_t twice = 2 * r;
    if (twice > d || (twice == d && (q & 1))) ++q;
    return q;
}

// Round half to even, as std::nearbyint under the default rounding mode, for |v| < 2^51
// (adding and removing 1.5 × 2^52 leaves no fraction bits); cheap enough for inner loops.
inline double roundEven(double v) {
    constexpr double kShift = 6755399441055744.0;
    return v >= 0 ? (v + kShift) - kShift : (v - kShift) + kShift;
}

// Exact round-half-even division for the blurs and box averages (0 ≤ n < 2^53, 0 < d <
// 2^31): a quotient that is not a half lies at least 1/(2d) from one, far beyond a
// double's error.
inline int roundQuotient(int64_t n, int64_t d) {
    return int(roundEven(double(n) / double(d)));
}

// Out[i] = Table[In[i]] for i < N; In may be Out (TableLookUp.cpp).
void lookUpRun(const uint8_t* Table, const uint8_t* In, uint8_t* Out, int N);

// A float that may be NaN or huge, truncated toward zero into a safe index range.
inline int truncIndex(double v) {
    constexpr double kLimit = 1 << 30;
    if (!(v > -kLimit)) return -(1 << 30);
    if (v > kLimit) return 1 << 30;
    return int(v);
}
inline int roundIndex(double v) {
    return truncIndex(std::nearbyint(v));
}

// Reads a plane's column at document column X over document rows [Y0, Y0 + N) as N
// contiguous bytes, 0 where the plane does not reach. A null plane reads as all 0.
class TColumnReader {
public:
    TColumnReader(const TChannel* plane, int Y0, int N)
        : plane_(plane), y0_(Y0), n_(N), scratch_(size_t(N)) {}

    const uint8_t* column(int X) {
        if (!plane_) return zeros();
        const int x = X - plane_->Left(), y = y0_ - plane_->Top();
        if (x < 0 || x >= plane_->Width()) return zeros();
        const uint8_t* col = plane_->Column(x);
        if (y >= 0 && y + n_ <= plane_->Height()) return col + y;
        std::fill(scratch_.begin(), scratch_.end(), uint8_t(0));
        const int from = std::max(0, -y), to = std::min(n_, plane_->Height() - y);
        for (int i = from; i < to; ++i)
            scratch_[size_t(i)] = col[y + i];
        return scratch_.data();
    }

private:
    const uint8_t* zeros() {
        std::fill(scratch_.begin(), scratch_.end(), uint8_t(0));
        return scratch_.data();
    }
    const TChannel* plane_;
    int y0_, n_;
    std::vector<uint8_t> scratch_;
};

// The edge-extrapolating bilinear read of TChannel's resamplers (enlarging, or shrinking
// by less than 2), one output column at a time: output (j, i) from the source plane at
// (U[j], V[i]). The rows' places are worked out once; a column first blends its two
// source columns across, once per source row it reads, then reads down that blend.
class TBilinearColumns {
public:
    static constexpr uint8_t kFarSpan = 4;
    TBilinearColumns(int SrcW, int SrcH, std::vector<float> U, std::vector<float> V);
    // The reads of TChannel::Resize from SrcW × SrcH to W × H, when it reads bilinearly:
    // that is when ResizeReadsBilinear(SrcW, W) (a step across below 2).
    static TBilinearColumns ForResize(int SrcW, int SrcH, int W, int H);
    static bool ResizeReadsBilinear(int SrcW, int W);

    int Width() const { return int(U_.size()); }
    int Height() const { return int(V_.size()); }
    // The floats of scratch Column needs.
    size_t AcrossSize() const;
    // Output column J of Src (a SrcW × SrcH plane) into Out, Height() bytes; rows whose
    // position lies past the plane keep their bytes, or become 0 with ZeroPast. Across:
    // AcrossSize() floats of scratch.
    void Column(const TPixelArray& Src, int J, uint8_t* Out, float* Across, bool ZeroPast = false) const;

private:
    int srcW_, srcH_;
    std::vector<float> U_, V_;
    int lo_ = 0, hi_ = 0;        // the run of rows whose reads lie inside the plane
    std::vector<int32_t> Y0_;    // each row's source row
    std::vector<float> FY_, GY_; // its fraction down, and 1 − that
    std::vector<int32_t> Step_;  // rows of [lo, hi) in whole groups of eight: Y0 − the group's first Y0
    std::vector<uint8_t> Span_;  // per group: its largest Step when all lie within 0..3, else kFarSpan
};

} // namespace tessel::detail
