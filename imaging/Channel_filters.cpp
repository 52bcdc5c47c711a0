// TChannel filters: Gaussian kernel and the separable blurs built on it, transition
// blur, high-pass, levels, blends, tone-range mixing, morphology and ellipse fill.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "imaging/Channel.h"
#include "imaging/Channel_resample.h"
#include "imaging/Lanes.h"
#include "imaging/Transpose.h"
#include "platform/Parallel.h"

namespace tessel {

using detail::roundDiv;
using detail::roundIndex;
using detail::roundQuotient;
using detail::TColumnReader;
using detail::TInts8;
using detail::TWords16;

namespace {

// A rectangle clipped to a plane, in plane coordinates (right and bottom exclusive).
struct TClip {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
};

TClip clipToPlane(const TChannel& c, const TRect& r, int minLeft = 0, int minTop = 0) {
    const auto lo = [](int64_t v, int64_t bound) { return int(std::max<int64_t>(v, bound)); };
    const auto hi = [](int64_t v, int64_t bound) { return int(std::min<int64_t>(v, bound)); };
    return {lo(int64_t(r.Left) - c.Left(), minLeft), lo(int64_t(r.Top) - c.Top(), minTop),
            hi(int64_t(r.Right) - c.Left(), c.Width()), hi(int64_t(r.Bottom) - c.Top(), c.Height())};
}

TRect planeExtent(const TChannel& c) {
    return {c.Left(), c.Top(), c.Left() + c.Width(), c.Top() + c.Height()};
}

// Column views of a plane over document columns [X0, X0 + W) and rows [Y0, Y0 + H):
// pointers into the plane where it covers a column, otherwise into a zero-padded copy.
// A null plane has no columns (present() is false).
class TRegion {
public:
    TRegion(const TChannel* plane, int X0, int Y0, int W, int H) : plane_(plane) {
        if (!plane) return;
        cols_.resize(size_t(W));
        const int y = Y0 - plane->Top();
        const bool rowsCovered = y >= 0 && y + H <= plane->Height();
        for (int i = 0; i < W; ++i) {
            const int x = X0 + i - plane->Left();
            if (rowsCovered && x >= 0 && x < plane->Width()) {
                cols_[size_t(i)] = plane->Column(x) + y;
                continue;
            }
            if (copy_.empty()) copy_.reset(W, H);
            uint8_t* col = copy_[i];
            if (x >= 0 && x < plane->Width())
                for (int k = std::max(0, -y); k < std::min(H, plane->Height() - y); ++k)
                    col[k] = plane->Column(x)[y + k];
            cols_[size_t(i)] = col;
        }
    }
    bool present() const { return plane_ != nullptr; }
    const uint8_t* column(int i) const { return cols_[size_t(i)]; }

private:
    const TChannel* plane_;
    TPixelArray copy_;
    std::vector<const uint8_t*> cols_;
};

// Visits the pixels of Rect clipped to `dst`, column by column and top to bottom, in
// strips of columns on all cores: fn(out, x, y, v) with out dst's pixel at plane position
// (x, y) and v[k] the k-th read plane's value at the same document position (0 where it
// does not reach, -1 for a null plane). fn may read and write at its own pixel only.
template <size_t N, class F>
void forEachInRect(TChannel& dst, const TRect& rect, const std::array<const TChannel*, N>& planes, F fn) {
    const TClip c = clipToPlane(dst, rect);
    if (c.empty()) return;
    parallelStrips(size_t(c.width()), 16, [&](size_t begin, size_t end) {
        std::vector<TColumnReader> readers;
        readers.reserve(N);
        for (const TChannel* p : planes)
            readers.emplace_back(p, c.top + dst.Top(), c.height());
        std::array<const uint8_t*, N> cols{};
        std::array<int, N> v{};
        for (int x = c.left + int(begin); x < c.left + int(end); ++x) {
            for (size_t k = 0; k < N; ++k)
                cols[k] = planes[k] ? readers[k].column(x + dst.Left()) : nullptr;
            uint8_t* out = dst.Column(x);
            for (int y = c.top; y < c.bottom; ++y) {
                for (size_t k = 0; k < N; ++k)
                    v[k] = cols[k] ? cols[k][y - c.top] : -1;
                fn(out[y], x, y, v);
            }
        }
    });
    for (int x = c.left; x < c.right; ++x)
        ProgressBar().step();
}

// A weighted sum of rows laid out for 16-bit lanes: taps of equal weight at mirrored places
// (k and taps − 1 − k) share one multiplication, and the products are summed in groups
// whose sums stay within 16 bits before they are added up in 32 bits. Each 16-bit lane
// holds two neighbouring pixels, the even one in its low byte and the odd one in its high.
struct TLaneTaps {
    struct TTap {
        int first, second; // row indexes; second −1 for a single row
        uint16_t weight;
    };
    std::vector<TTap> taps;
    std::vector<int> groupEnds; // one past each group's last tap
};

// out[y] = round(Σ_k w[k] × rows[k][y] / den) for y in [0, n) in blocks of 32, with den the
// sum of the weights; returns the first y not done.
TESSEL_LANE_CLONES
int weightedLanes(const uint8_t* const* rows, const TLaneTaps& plan, float den, int n, uint8_t* out) {
    const TLaneTaps::TTap* taps = plan.taps.data();
    int y = 0;
    for (; y + 32 <= n; y += 32) {
        TInts8 e0 = {}, e1 = {}, o0 = {}, o1 = {};
        int t = 0;
        for (const int end : plan.groupEnds) {
            TWords16 even = {}, odd = {};
            for (; t < end; ++t) {
                TWords16 a;
                detail::loadLanes(a, rows[taps[t].first] + y);
                TWords16 lo = a & 0xFF, hi = a >> 8;
                if (taps[t].second >= 0) {
                    TWords16 b;
                    detail::loadLanes(b, rows[taps[t].second] + y);
                    lo += b & 0xFF;
                    hi += b >> 8;
                }
                even += lo * taps[t].weight;
                odd += hi * taps[t].weight;
            }
            TInts8 l, h;
            detail::widenWords(even, l, h);
            e0 += l;
            e1 += h;
            detail::widenWords(odd, l, h);
            o0 += l;
            o1 += h;
        }
        detail::roundQuotientLanes(den, e0, e1, o0, o1);
        detail::storeEvenOdd(out + y, e0, e1, o0, o1);
    }
    return y;
}

// out[y] = round(Σ_k w[k] × rows[k][y] / den) for y in [0, n), rounding half to even, with
// den the sum of the weights. Kernels whose den lies within the exact lane division go
// 32 rows at a time, their weights grouped (and larger ones split) so that the sums of
// TLaneTaps stay within 16 bits (at most 128 for a shared pair, 257 for a single row);
// the rest is done one row at a time.
class TWeightedRows {
public:
    TWeightedRows(const int32_t* w, int taps) : w_(w, w + taps) {
        for (int32_t v : w_)
            den_ += v;
        lanes_ = detail::quotientFitsLanes(den_);
        constexpr int kGroupWeight = 257; // 257 × 255 = 65535
        int groupWeight = 0;
        // A weight larger than a group holds goes in parts, whose products add up to the
        // same sums.
        const auto add = [&](int first, int second) {
            int32_t weight = w_[size_t(first)];
            const int rows = second >= 0 ? 2 : 1;
            if (weight < 0) lanes_ = false;
            while (lanes_ && weight > 0) {
                const int32_t part = std::min(weight, kGroupWeight / rows);
                if (groupWeight + rows * part > kGroupWeight) {
                    plan_.groupEnds.push_back(int(plan_.taps.size()));
                    groupWeight = 0;
                }
                groupWeight += rows * part;
                plan_.taps.push_back({first, second, uint16_t(part)});
                weight -= part;
            }
        };
        for (int k = 0, mirror = taps - 1; k <= mirror; ++k, --mirror) {
            if (k < mirror && w_[size_t(k)] == w_[size_t(mirror)]) {
                add(k, mirror);
            } else {
                add(k, -1);
                if (k < mirror) add(mirror, -1);
            }
        }
        plan_.groupEnds.push_back(int(plan_.taps.size()));
    }

    void run(const uint8_t* const* rows, int n, uint8_t* out) const {
        int y = lanes_ ? weightedLanes(rows, plan_, float(den_), n, out) : 0;
        for (; y < n; ++y) {
            int64_t sum = 0;
            for (size_t k = 0; k < w_.size(); ++k)
                sum += int64_t(w_[k]) * rows[k][y];
            out[y] = uint8_t(roundQuotient(sum, den_));
        }
    }

private:
    std::vector<int32_t> w_;
    int64_t den_ = 0;
    bool lanes_ = false;
    TLaneTaps plan_;
};

} // namespace

// ---- Kernel and copies ----

int TChannel::GaussianKernel(double Sigma, dIntArray& Kernel) {
    constexpr int kMaxHalfWidth = 1 << 20;
    const int h = std::clamp(roundIndex(3 * Sigma), -kMaxHalfWidth, kMaxHalfWidth);
    const int size = 2 * h + 1;
    if (h < 1) return size;
    Kernel.assign(size_t(size), 0);
    const auto w = [&](int k) { return std::exp(-double(k) * k / (2 * Sigma * Sigma)); };
    const double c = std::min(1 / w(h), 2147483647.0);
    Kernel[size_t(h)] = int32_t(std::nearbyint(c));
    for (int k = 1; k <= h; ++k)
        Kernel[size_t(h + k)] = Kernel[size_t(h - k)] = int32_t(std::nearbyint(c * w(k)));
    return size;
}

void TChannel::MaskedCopy(const TChannel& Source, const TChannel* Mask) {
    if (&Source == this) return;
    forEachInRect<2>(*this, planeExtent(*this), {&Source, Mask}, [](uint8_t& out, int, int, const auto& v) {
        if (v[1] != 0) out = uint8_t(v[0]);
    });
}

// ---- The separable masked blur frame ----

namespace {

// Num[y] = Σk W[k] × (Mk[y] ? Sk[y] : C[y]) over the K taps, for y < N: a masked blur's
// taps, where a masked-out neighbour counts as the centre C. Eight rows at a time in 32-bit
// lanes that hold their sums across every tap (the caller keeps each sum within 32 bits),
// the rest one by one.
TESSEL_LANE_CLONES
void sumMaskedTaps(int32_t* Num, const uint8_t* const* S, const uint8_t* const* M, const uint8_t* C,
                   const int32_t* W, int K, int N) {
    int y = 0;
    for (; y + 8 <= N; y += 8) {
        detail::TBytes8 c;
        detail::loadLanes(c, C + y);
        const TInts8 vc = __builtin_convertvector(c, TInts8);
        TInts8 num = {};
        for (int k = 0; k < K; ++k) {
            detail::TBytes8 s, m;
            detail::loadLanes(s, S[k] + y);
            detail::loadLanes(m, M[k] + y);
            const TInts8 vs = __builtin_convertvector(s, TInts8), vm = __builtin_convertvector(m, TInts8);
            num += (vm != 0 ? vs : vc) * W[k];
        }
        detail::storeLanes(Num + y, num);
    }
    for (; y < N; ++y) {
        int32_t num = 0;
        for (int k = 0; k < K; ++k)
            num += W[k] * (M[k][y] ? S[k][y] : C[y]);
        Num[y] = num;
    }
}

// Per-neighbour value weights of the weighted blurs: the table for a pixel whose Source
// value is `centre`, or null for kernel weights alone.
struct TValueWeights {
    std::array<int32_t, 256> table{};
    int low = 0, high = 255; // centre values that use the table
    const int32_t* forCentre(int centre) const {
        return centre >= low && centre <= high ? table.data() : nullptr;
    }
};

// Kernel-only sums over the cut kernel: `den` is the sum of the weights used.
template <class Acc> struct TPlainSums { std::vector<Acc> num; };

class TBlurFrame {
public:
    TBlurFrame(TChannel& dst, const TChannel& src, const TChannel* mask, const dIntArray& kernel,
               const TRect& rect)
        : dst_(dst), src_(src), mask_(mask), kernel_(kernel), h_(int(kernel.size()) / 2),
          fullKernel_(kernel.data(), int(kernel.size())) {
        clip_ = clipToPlane(dst, rect);
        int64_t sum = 0;
        for (int32_t w : kernel)
            sum += w;
        narrow_ = sum <= INT32_MAX / 255 &&
                  std::all_of(kernel.begin(), kernel.end(), [](int32_t w) { return w >= 0; });
    }

    // Sets the pixels outside the rectangle from Source (whole columns at once).
    void copyOutside() {
        if (&src_ == &dst_) return;
        if (clip_.left == 0 && clip_.top == 0 && clip_.right == dst_.Width() && clip_.bottom == dst_.Height())
            return;
        const int dy = dst_.Top() - src_.Top();
        const int y0 = std::max(0, -dy), y1 = std::min(dst_.Height(), src_.Height() - dy);
        for (int x = 0; x < dst_.Width(); ++x) {
            const int sx = x + dst_.Left() - src_.Left();
            if (sx < 0 || sx >= src_.Width() || y1 <= y0) continue;
            std::memcpy(dst_.Column(x) + y0, src_.Column(sx) + y0 + dy, size_t(y1 - y0));
        }
    }

    // Runs both passes; finish(num, den, sourceCentre, x, y) gives the value written at
    // dst's plane position (x, y) where the mask allows (den 0 only for weighted blurs).
    // plainMean says that finish is the rounded mean, which a maskless pass computes at once.
    //
    // The passes go column by column: a column's horizontal results depend on Source
    // alone, so its vertical pass follows at once, and strips of columns run on all
    // cores. When Source is the destination, the original columns the later horizontal
    // sums still need are kept aside, and the columns go in order on this thread.
    template <class Finish> void run(const TValueWeights* weights, Finish finish, bool plainMean) {
        if (clip_.empty()) return;
        const int rw = clip_.width(), rh = clip_.height();
        const int X0 = clip_.left + dst_.Left(), Y0 = clip_.top + dst_.Top();
        const TRegion src(&src_, X0, Y0, rw, rh), mask(mask_, X0, Y0, rw, rh);
        plainDen_.assign(size_t(rh), 0);
        for (int y = 0; y < rh; ++y) {
            int lo, hi;
            cut(y, rh, lo, hi);
            for (int k = lo; k <= hi; ++k)
                plainDen_[size_t(y)] += kernel_[size_t(h_ + k)];
        }
        for (int y = 0; y < rh; ++y)
            ProgressBar().step();
        const bool inPlace = &src_ == &dst_;
        TPixelArray kept(inPlace ? h_ : 0, rh);
        const auto columns = [&](int begin, int end) {
            TScratch scratch(rh);
            for (int i = begin; i < end; ++i) {
                const auto source = [&](int c) {
                    return inPlace && c < i ? static_cast<const uint8_t*>(kept[c % h_]) : src.column(c);
                };
                horizontal(i, source, mask, weights, scratch);
                if (inPlace) std::memcpy(kept[i % h_], src.column(i), size_t(rh));
                if (plainMean && !weights && !mask.present())
                    verticalMean(i, scratch);
                else
                    vertical(i, inPlace ? kept[i % h_] : src.column(i), mask, weights, finish, scratch);
            }
        };
        if (inPlace)
            columns(0, rw);
        else
            parallelStrips(size_t(rw), 16, [&](size_t begin, size_t end) { columns(int(begin), int(end)); });
        for (int i = 0; i < rw; ++i)
            ProgressBar().step();
    }

private:
    // What one strip of columns works in: a column's horizontal results and the sums.
    struct TScratch {
        explicit TScratch(int rows)
            : across(size_t(rows)), num(size_t(rows)), den(size_t(rows)), narrow(size_t(rows)) {}
        std::vector<uint8_t> across;
        std::vector<int64_t> num, den;
        std::vector<int32_t> narrow; // the sums of a masked pass without value weights, in 32 bits
        std::vector<const uint8_t*> rowPointers, maskPointers;
    };

    // The cut kernel's range at index i of n: k in [lo, hi].
    void cut(int i, int n, int& lo, int& hi) const {
        lo = std::max(-h_, -i);
        hi = std::min(h_, n - 1 - i);
    }

    // Horizontal results of rectangle column i into o; column(c) gives Source's column c.
    template <class Column>
    void horizontal(int i, Column column, const TRegion& mask, const TValueWeights* weights,
                    TScratch& scratch) {
        const int rw = clip_.width(), rh = clip_.height();
        int lo, hi;
        cut(i, rw, lo, hi);
        const uint8_t* centre = column(i);
        std::vector<int64_t>& num = scratch.num;
        std::vector<int64_t>& den = scratch.den;
        uint8_t* o = scratch.across.data();
        if (!weights && !mask.present()) {
            std::vector<const uint8_t*>& rows = scratch.rowPointers;
            rows.clear();
            for (int k = lo; k <= hi; ++k)
                rows.push_back(column(i + k));
            if (hi - lo == 2 * h_)
                fullKernel_.run(rows.data(), rh, o);
            else
                TWeightedRows(&kernel_[size_t(h_ + lo)], hi - lo + 1).run(rows.data(), rh, o);
        } else if (!weights && narrow_) {
            std::vector<int32_t>& narrow = scratch.narrow;
            std::vector<const uint8_t*>& rows = scratch.rowPointers;
            std::vector<const uint8_t*>& masks = scratch.maskPointers;
            rows.clear();
            masks.clear();
            int64_t sum = 0;
            for (int k = lo; k <= hi; ++k) {
                sum += kernel_[size_t(h_ + k)];
                rows.push_back(column(i + k));
                masks.push_back(mask.column(i + k));
            }
            sumMaskedTaps(narrow.data(), rows.data(), masks.data(), centre, &kernel_[size_t(h_ + lo)], hi - lo + 1,
                          rh);
            for (int y = 0; y < rh; ++y)
                o[y] = uint8_t(roundQuotient(narrow[size_t(y)], sum));
        } else if (!weights) {
            std::fill(num.begin(), num.end(), 0);
            int64_t sum = 0;
            for (int k = lo; k <= hi; ++k) {
                const int64_t w = kernel_[size_t(h_ + k)];
                sum += w;
                const uint8_t* s = column(i + k);
                const uint8_t* m = mask.column(i + k);
                for (int y = 0; y < rh; ++y)
                    num[size_t(y)] += w * (m[y] ? s[y] : centre[y]);
            }
            for (int y = 0; y < rh; ++y)
                o[y] = uint8_t(roundQuotient(num[size_t(y)], sum));
        } else {
            std::fill(num.begin(), num.end(), 0);
            std::fill(den.begin(), den.end(), 0);
            for (int k = lo; k <= hi; ++k) {
                const int64_t w = kernel_[size_t(h_ + k)];
                const uint8_t* s = column(i + k);
                const uint8_t* m = mask.present() ? mask.column(i + k) : nullptr;
                for (int y = 0; y < rh; ++y) {
                    const int v = !m || m[y] ? s[y] : centre[y];
                    const int32_t* t = weights->forCentre(centre[y]);
                    const int64_t wv = t ? w * t[v] : w;
                    num[size_t(y)] += wv * v;
                    den[size_t(y)] += wv;
                }
            }
            for (int y = 0; y < rh; ++y)
                o[y] =
                    den[size_t(y)] == 0 ? centre[y] : uint8_t(roundQuotient(num[size_t(y)], den[size_t(y)]));
        }
    }

    // The vertical pass of a maskless rounded mean of column i, straight into dst.
    void verticalMean(int i, TScratch& scratch) {
        const int rh = clip_.height();
        const bool interior = rh > 2 * h_;
        const uint8_t* t = scratch.across.data();
        uint8_t* out = dst_.Column(clip_.left + i) + clip_.top;
        if (interior) {
            std::vector<const uint8_t*>& rows = scratch.rowPointers;
            rows.clear();
            for (int k = 0; k <= 2 * h_; ++k)
                rows.push_back(t + k);
            fullKernel_.run(rows.data(), rh - 2 * h_, out + h_);
        }
        // The rows within h of an end, with the kernel cut there.
        for (int y = 0; y < rh; ++y) {
            if (interior && y == h_) y = rh - h_;
            int lo, hi;
            cut(y, rh, lo, hi);
            int64_t num = 0;
            for (int k = lo; k <= hi; ++k)
                num += int64_t(kernel_[size_t(h_ + k)]) * t[y + k];
            out[y] = uint8_t(roundQuotient(num, plainDen_[size_t(y)]));
        }
    }

    // The vertical pass of column i: s is Source's column, t the horizontal results.
    template <class Finish>
    void vertical(int i, const uint8_t* s, const TRegion& mask, const TValueWeights* weights, Finish finish,
                  TScratch& scratch) {
        const int rh = clip_.height();
        const uint8_t* t = scratch.across.data();
        std::vector<int64_t>& num = scratch.num;
        std::vector<int64_t>& den = scratch.den;
        const uint8_t* m = mask.present() ? mask.column(i) : nullptr;
        std::fill(num.begin(), num.end(), 0);
        if (!weights && m && narrow_) {
            // Rows with every tap inside the column at once; within h of an end, the cut kernel.
            const bool interior = rh > 2 * h_;
            if (interior) {
                std::vector<const uint8_t*>& rows = scratch.rowPointers;
                std::vector<const uint8_t*>& masks = scratch.maskPointers;
                rows.clear();
                masks.clear();
                for (int k = 0; k <= 2 * h_; ++k) {
                    rows.push_back(t + k);
                    masks.push_back(m + k);
                }
                sumMaskedTaps(scratch.narrow.data() + h_, rows.data(), masks.data(), t + h_, kernel_.data(),
                              2 * h_ + 1, rh - 2 * h_);
                std::copy(scratch.narrow.begin() + h_, scratch.narrow.begin() + (rh - h_), num.begin() + h_);
            }
            for (int y = 0; y < rh; ++y) {
                if (interior && y == h_) y = rh - h_;
                int lo, hi;
                cut(y, rh, lo, hi);
                for (int k = lo; k <= hi; ++k)
                    num[size_t(y)] += kernel_[size_t(h_ + k)] * (m[y + k] ? t[y + k] : t[y]);
            }
        } else if (!weights) {
            for (int k = -h_; k <= h_; ++k) {
                const int64_t w = kernel_[size_t(h_ + k)];
                const int y0 = std::max(0, -k), y1 = std::min(rh, rh - k);
                if (m) {
                    for (int y = y0; y < y1; ++y)
                        num[size_t(y)] += w * (m[y + k] ? t[y + k] : t[y]);
                } else {
                    for (int y = y0; y < y1; ++y)
                        num[size_t(y)] += w * t[y + k];
                }
            }
        } else {
            for (int y = 0; y < rh; ++y) {
                int lo, hi;
                cut(y, rh, lo, hi);
                const int32_t* table = weights->forCentre(s[y]);
                int64_t n = 0, d = 0;
                for (int k = lo; k <= hi; ++k) {
                    const int v = !m || m[y + k] ? t[y + k] : t[y];
                    const int64_t wv = int64_t(kernel_[size_t(h_ + k)]) * (table ? table[v] : 1);
                    n += wv * v;
                    d += wv;
                }
                num[size_t(y)] = n;
                den[size_t(y)] = d;
            }
        }
        const int x = clip_.left + i;
        uint8_t* out = dst_.Column(x) + clip_.top;
        for (int y = 0; y < rh; ++y) {
            const int centre = s[y];
            if (m && !m[y])
                out[y] = uint8_t(centre);
            else
                out[y] = uint8_t(finish(num[size_t(y)], weights ? den[size_t(y)] : plainDen_[size_t(y)],
                                        centre, x, clip_.top + y));
        }
    }

    TChannel& dst_;
    const TChannel& src_;
    const TChannel* mask_;
    const dIntArray& kernel_;
    int h_;
    TClip clip_;
    TWeightedRows fullKernel_;
    bool narrow_ = false; // weights of 0 or more whose sums over bytes fit 32 bits
    std::vector<int64_t> plainDen_;
};

// Runs the frame: σ = 0 copies, a one-weight kernel does nothing. Returns false when
// nothing was blurred.
// An in-place blur goes in order on one thread; with more threads it blurs from a copy of
// the plane, which gives the same bytes, unless finish reads the plane as it is written.
template <class Finish>
bool runBlur(TChannel& dst, const TChannel& src, const TChannel* mask, double sigma, double kernelSigma,
             const TRect& rect, const TValueWeights* weights, Finish finish, bool plainMean = false,
             bool finishReadsSource = false) {
    if (sigma == 0) {
        dst.MaskedCopy(src, mask);
        return false;
    }
    dIntArray kernel;
    if (TChannel::GaussianKernel(kernelSigma, kernel) <= 1) return false;
    std::optional<TChannel> copy;
    if (&src == &dst && !finishReadsSource && parallelWorkers() > 1) copy.emplace(src);
    TBlurFrame frame(dst, copy ? *copy : src, mask, kernel, rect);
    frame.copyOutside();
    frame.run(weights, finish, plainMean);
    return true;
}

const auto roundedMean = [](int64_t num, int64_t den, int centre, int, int) {
    return den == 0 ? centre : roundQuotient(num, den);
};

} // namespace

void TChannel::MaskedBlur(const TChannel& Source, const TChannel* Mask, double Sigma, const TRect& Rect) {
    runBlur(*this, Source, Mask, Sigma, Sigma, Rect, nullptr, roundedMean, true);
}

void TChannel::SoftBlurRect(const TChannel& Source, const TChannel* Mask, double Sigma, int Percent,
                            const TRect& Rect) {
    TValueWeights weights;
    const double b = 1 - std::clamp(Percent, 0, 100) / 100.0;
    const double offset = std::nearbyint(255 - 255 * b);
    for (int v = 0; v < 256; ++v)
        weights.table[size_t(v)] = int32_t(v * b + offset);
    runBlur(*this, Source, Mask, Sigma, std::max(Sigma, 0.5), Rect, &weights, roundedMean);
}

void TChannel::ToneWeightedBlurRect(const TChannel& Source, const TChannel* Mask, double Sigma, uint8_t Low,
                                    uint8_t High, const TRect& Rect) {
    TValueWeights weights;
    weights.low = Low;
    weights.high = High;
    auto& wt = weights.table;
    for (int v = 0; v <= Low; ++v)
        wt[size_t(v)] = Low == 0 ? 256 : int32_t(roundDiv(256 * v, Low));
    for (int v = Low; v <= High; ++v)
        wt[size_t(v)] = 256;
    for (int v = High; v <= 255; ++v)
        wt[size_t(v)] = High == 255 ? 256 : int32_t(roundDiv(256 * (255 - v), 255 - High));
    runBlur(*this, Source, Mask, Sigma, std::max(Sigma, 0.5), Rect, &weights, roundedMean);
}

bool TChannel::HighPassRect(const TChannel& Source, const TChannel& Mask, double Sigma, const TRect& Rect) {
    return runBlur(*this, Source, &Mask, Sigma, Sigma, Rect, nullptr,
                   [](int64_t num, int64_t den, int centre, int, int) {
                       return ((centre - int(num / den)) >> 1) + 128;
                   });
}

void TChannel::HighPassReliefRect(const TChannel& Source, const TChannel& Mask, double Sigma,
                                  const TRect& Rect) {
    const int w = Width(), h = Height();
    runBlur(
        *this, Source, &Mask, Sigma, Sigma, Rect, nullptr,
        [&](int64_t num, int64_t den, int s, int x, int y) {
            const int g = roundQuotient(num, den);
            if (x < 3 || x >= w - 3 || y < 3 || y >= h - 3) return ((s - g) >> 2) + 128;
            const int X = x + Left_, Y = y + Top_;
            const int relief =
                (s >> 1) + 128 - (Source.GetPixel(X + 2, Y + 2) >> 2) - (Source.GetPixel(X - 2, Y - 2) >> 2);
            const int hp = ((s - g) >> 1) + 128;
            return (127 * relief + 80 * hp + 6144) >> 8;
        },
        false, true);
}

// ---- Transition blur ----

namespace {
// Blurs, in one line, the runs of pixels within h of a transition (a pixel and its
// predecessor not both 0 or both 255). `in` is valid at [lo − 1, hi); neighbours beyond
// [lo, hi) read the end pixels. Run pixels are written to `out`; returns the run count.
int blurTransitionRuns(const uint8_t* in, uint8_t* out, int lo, int hi, const dIntArray& kernel, int h,
                       int64_t sum) {
    const auto transition = [&](int x) {
        const int p = in[x], q = in[x - 1];
        return !((p == 0 && q == 0) || (p == 255 && q == 255));
    };
    int runs = 0;
    for (int x = lo; x < hi; ++x) {
        if (!transition(x)) continue;
        const int start = std::max(lo, x - h);
        int end = std::min(x + h, hi - 1);
        for (int t = x + 1; t < end; ++t)
            if (transition(t)) end = std::min(t + h, hi - 1);
        for (int p = start; p <= end; ++p) {
            int64_t acc = 0;
            for (int k = -h; k <= h; ++k)
                acc += int64_t(kernel[size_t(h + k)]) * in[std::clamp(p + k, lo, hi - 1)];
            out[p] = uint8_t(roundQuotient(acc, sum));
        }
        ++runs;
        x = end; // scanning resumes after the run's last pixel
    }
    return runs;
}
} // namespace

void TChannel::BlurEdges(const TRect& Rect, double Sigma) {
    dIntArray kernel;
    const int h = GaussianKernel(Sigma, kernel) / 2;
    if (h < 1) return;
    const TClip c = clipToPlane(*this, Rect, 1, 1);
    if (c.empty()) return;
    int64_t sum = 0;
    for (int32_t w : kernel)
        sum += w;
    // Horizontal pass on a row-major copy of the rectangle widened by its predecessor column.
    const int rw = c.width() + 1, rh = c.height();
    const size_t cells = size_t(rw) * size_t(rh);
    const auto rows = std::make_unique_for_overwrite<uint8_t[]>(cells);
    const auto blurred = std::make_unique_for_overwrite<uint8_t[]>(cells);
    TransposeBytesOnAllCores(Pixels_[c.left - 1] + c.top, size_t(Height()), rows.get(), size_t(rw), rw, rh);
    std::memcpy(blurred.get(), rows.get(), cells);
    // Both passes in strips on all cores: each row, then each column, stands alone.
    parallelStrips(size_t(rh), 16, [&](size_t begin, size_t end) {
        for (size_t y = begin; y < end; ++y)
            blurTransitionRuns(rows.get() + y * size_t(rw), blurred.get() + y * size_t(rw), 1, rw, kernel, h,
                               sum);
    });
    for (int y = 0; y < rh; ++y)
        ProgressBar().step();
    // V: the rectangle's columns, each the row above the rectangle then the horizontal
    // results; the vertical pass reads them and writes this plane's rows from that row on.
    const int vh = rh + 1;
    TPixelArray V = TPixelArray::ForOverwrite(c.width(), vh);
    for (int i = 0; i < c.width(); ++i)
        V[i][0] = Pixels_[c.left + i][c.top - 1];
    TransposeBytesOnAllCores(blurred.get() + 1, size_t(rw), V.data() + 1, size_t(vh), rh, rw - 1);
    std::atomic<int64_t> runs{0};
    parallelStrips(size_t(c.width()), 16, [&](size_t begin, size_t end) {
        int64_t stripRuns = 0;
        for (int i = int(begin); i < int(end); ++i)
            stripRuns += blurTransitionRuns(V[i], Pixels_[c.left + i] + c.top - 1, 1, vh, kernel, h, sum);
        runs += stripRuns;
    });
    for (int64_t r = 0; r < runs; ++r)
        ProgressBar().step();
}

// ---- Levels and blends ----

void TChannel::LevelsRect(const TChannel& Source, uint8_t InLow, uint8_t InHigh, uint8_t OutLow,
                          uint8_t OutHigh, double Gamma, const TChannel* Mask, const TRect& Rect) {
    if (InHigh - InLow == 255 && OutHigh - OutLow == 255 && Gamma == 1) return;
    // A white point at or below the black point leaves no range between them: levels below
    // the black point give the output black, all others the output white.
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        if (v < InLow)
            table[size_t(v)] = OutLow;
        else if (v < InHigh)
            table[size_t(v)] = uint8_t(ClampByte(roundIndex(
                std::pow(double(v - InLow) / (InHigh - InLow), Gamma) * (OutHigh - OutLow) + OutLow)));
        else
            table[size_t(v)] = OutHigh;
    }
    // A table look-up per pixel, mixed by the mask where there is one; column by column
    // in strips on all cores. Each pixel reads its own source value before it is written,
    // so Source may be this plane.
    const TClip c = clipToPlane(*this, Rect);
    if (c.empty()) return;
    const int n = c.height(), y0 = c.top + Top_;
    parallelStrips(size_t(c.width()), 16, [&](size_t begin, size_t end) {
        TColumnReader source(&Source, y0, n), mask(Mask, y0, n);
        for (int x = c.left + int(begin); x < c.left + int(end); ++x) {
            const uint8_t* s = source.column(x + Left_);
            uint8_t* out = Pixels_[x] + c.top;
            if (!Mask) {
                detail::lookUpRun(table.data(), s, out, n);
                continue;
            }
            const uint8_t* m = mask.column(x + Left_);
            for (int y = 0; y < n; ++y)
                if (m[y] != 0) out[y] = uint8_t((table[s[y]] * m[y] + s[y] * (256 - m[y])) >> 8);
        }
    });
    for (int x = c.left; x < c.right; ++x)
        ProgressBar().step();
}

void TChannel::LookUp(const std::array<uint8_t, 256>& Table) {
    const int h = Height();
    parallelStrips(size_t(Width()), 16, [&](size_t begin, size_t end) {
        const std::array<uint8_t, 256> table = Table; // the strip's own: stores cannot change it
        for (size_t x = begin; x < end; ++x)
            detail::lookUpRun(table.data(), Pixels_[int(x)], Pixels_[int(x)], h);
    });
}

void TChannel::Levels(const TChannel& Source, uint8_t InLow, uint8_t InHigh, uint8_t OutLow, uint8_t OutHigh,
                      double Gamma, const TChannel* Mask) {
    LevelsRect(Source, InLow, InHigh, OutLow, OutHigh, Gamma, Mask, planeExtent(*this));
}

namespace {
// Compresses detail values above 133 into 133..143.
const std::array<uint8_t, 256>& detailCurve() {
    static const std::array<uint8_t, 256> curve = [] {
        std::array<uint8_t, 256> c{};
        struct Step {
            int from, value;
        };
        static constexpr Step kSteps[] = {{134, 133}, {135, 134}, {137, 135}, {140, 136}, {144, 137},
                                          {149, 138}, {156, 139}, {165, 140}, {176, 141}, {189, 142},
                                          {204, 143}, {221, 142}, {236, 141}, {249, 140}, {256, 0}};
        for (int v = 0; v < 134; ++v)
            c[size_t(v)] = uint8_t(v);
        for (size_t s = 0; s + 1 < std::size(kSteps); ++s)
            for (int v = kSteps[s].from; v < kSteps[s + 1].from; ++v)
                c[size_t(v)] = uint8_t(kSteps[s].value);
        return c;
    }();
    return curve;
}
} // namespace

void TChannel::LinearLightRect(const TChannel& Detail, const TChannel& Base, const TChannel& Reference,
                               const TChannel& Mask, double Opacity, double Contrast, const TRect& Rect,
                               bool UseCurve) {
    const int o = ClampByte(roundIndex(Opacity * 256));
    // The contrast term for every detail value d: round((Contrast + 1) × (2d − 256)).
    std::array<int, 256> contrast{};
    for (int d = 0; d < 256; ++d) {
        const int dv = UseCurve ? detailCurve()[size_t(d)] : d;
        contrast[size_t(d)] = std::clamp(roundIndex((Contrast + 1) * (2 * dv - 256)), -1024, 1024);
    }
    // Column by column in strips on all cores; each pixel reads its own inputs before it
    // is written, so any input may be this plane.
    const TClip c = clipToPlane(*this, Rect);
    if (c.empty()) return;
    const int n = c.height(), y0 = c.top + Top_;
    parallelStrips(size_t(c.width()), 16, [&](size_t begin, size_t end) {
        TColumnReader detail(&Detail, y0, n), base(&Base, y0, n), reference(&Reference, y0, n),
            mask(&Mask, y0, n);
        for (int x = c.left + int(begin); x < c.left + int(end); ++x) {
            const int X = x + Left_;
            const uint8_t *d = detail.column(X), *b = base.column(X), *r = reference.column(X),
                          *m = mask.column(X);
            uint8_t* out = Pixels_[x] + c.top;
            for (int y = 0; y < n; ++y) {
                const int weight = m[y], ref = r[y];
                if (weight == 0) {
                    out[y] = uint8_t(ref);
                    continue;
                }
                const int l = ClampByte(b[y] + contrast[d[y]]);
                int f = (o * l + (256 - o) * b[y]) >> 8;
                if (weight != 255) f = (ref * (256 - weight) + f * weight) >> 8;
                out[y] = uint8_t(f);
            }
        }
    });
    for (int x = c.left; x < c.right; ++x)
        ProgressBar().step();
}

void TChannel::MixByMask(const TChannel& A, const TChannel& B, const TChannel& Mask, const TRect& Rect) {
    forEachInRect<3>(*this, Rect, {&A, &B, &Mask}, [](uint8_t& out, int, int, const auto& v) {
        const int m = v[2], a = v[0], b = v[1];
        out = uint8_t(m == 0 ? b : (m == 255 ? a : (m * a + (256 - m) * b) >> 8));
    });
}

std::array<int, 256> TChannel::ToneRangeWeights(int T1, int T2, int T3, int T4) {
    T2 = std::max(T2, T1);
    T3 = std::max(T3, T2);
    T4 = std::max(T4, T3);
    std::array<int, 256> w{};
    for (int v = 0; v < 256; ++v)
        if (v <= T1) w[size_t(v)] = 1;
    for (int v = std::max(0, T1 + 1); v < std::min(256, T2); ++v)
        w[size_t(v)] = int(roundDiv(int64_t(v - T1) * 256, T2 - T1));
    for (int v = std::max(0, T2); v <= std::min(255, T3); ++v)
        w[size_t(v)] = 256;
    for (int v = std::max(0, T3 + 1); v < std::min(256, T4); ++v)
        w[size_t(v)] = int(roundDiv(int64_t(T4 - v) * 256, T4 - T3));
    for (int v = std::max(0, T4); v < 256; ++v)
        w[size_t(v)] = 1;
    if (T4 == 255) w[255] = 256;
    return w;
}

namespace {
// Overlay of the upper value `up` on the lower value `low`.
inline int overlay(int low, int up) {
    return low >= 128 ? 255 - (255 - low) * (255 - up) / 128 : (low * up) >> 7;
}

// Overlay of B on A mixed into Base by the tone weight of Key; `cache` (or null) receives
// the overlay values wherever dst is written.
void overlayToneRange(TChannel& dst, const TChannel& B, const TChannel& A, const TChannel& Base,
                      const TChannel& Key, TChannel* cache, const TChannel* Mask, int T1, int T2, int T3,
                      int T4, const TRect& Rect) {
    const std::array<int, 256> w = TChannel::ToneRangeWeights(T1, T2, T3, T4);
    const TClip c = clipToPlane(dst, Rect);
    if (c.empty()) return;
    // Column by column in strips on all cores; each pixel reads its own inputs before it
    // is written, so any input may be dst. The cache's column is written where it covers
    // the pixel, as SetPixel would.
    const int n = c.height(), y0 = c.top + dst.Top();
    parallelStrips(size_t(c.width()), 16, [&](size_t begin, size_t end) {
        TColumnReader upper(&B, y0, n), lower(&A, y0, n), base(&Base, y0, n), key(&Key, y0, n),
            mask(Mask, y0, n);
        for (int x = c.left + int(begin); x < c.left + int(end); ++x) {
            const int X = x + dst.Left();
            const uint8_t *up = upper.column(X), *low = lower.column(X), *bs = base.column(X),
                          *k = key.column(X), *m = Mask ? mask.column(X) : nullptr;
            uint8_t* out = dst.Column(x) + c.top;
            const int cx = cache ? X - cache->Left() : -1;
            uint8_t* kept = cache && cx >= 0 && cx < cache->Width() ? cache->Column(cx) : nullptr;
            const int cy = cache ? y0 - cache->Top() : 0;
            for (int y = 0; y < n; ++y) {
                const int weightOfMask = m ? m[y] : 255;
                if (weightOfMask == 0) continue;
                const int ov = overlay(low[y], up[y]);
                const int weight = w[k[y]], b = bs[y];
                const int r = ((256 - weight) * b + ov * weight) >> 8;
                out[y] =
                    uint8_t(weightOfMask == 255 ? r : ((256 - weightOfMask) * b + r * weightOfMask) >> 8);
                if (kept && unsigned(cy + y) < unsigned(cache->Height())) kept[cy + y] = uint8_t(ov);
            }
        }
    });
    for (int x = c.left; x < c.right; ++x)
        ProgressBar().step();
}
} // namespace

void TChannel::OverlayToneRangeRect(const TChannel& B, const TChannel& A, const TChannel& Base,
                                    const TChannel& Key, const TChannel* Mask, int T1, int T2, int T3, int T4,
                                    const TRect& Rect) {
    overlayToneRange(*this, B, A, Base, Key, nullptr, Mask, T1, T2, T3, T4, Rect);
}

void TChannel::OverlayToneRangeRectCached(const TChannel& B, const TChannel& A, const TChannel& Base,
                                          const TChannel& Key, TChannel& Cache, const TChannel* Mask, int T1,
                                          int T2, int T3, int T4, const TRect& Rect) {
    overlayToneRange(*this, B, A, Base, Key, &Cache, Mask, T1, T2, T3, T4, Rect);
}

void TChannel::MixToneRangeRect(const TChannel& B, const TChannel& A, const TChannel& Key,
                                const TChannel* Mask, int T1, int T2, int T3, int T4, const TRect& Rect) {
    const std::array<int, 256> w = ToneRangeWeights(T1, T2, T3, T4);
    forEachInRect<4>(*this, Rect, {&B, &A, &Key, Mask}, [&](uint8_t& out, int, int, const auto& v) {
        const int m = v[3] < 0 ? 255 : v[3];
        if (m == 0) return;
        const int weight = w[size_t(v[2])], a = v[1];
        const int r = (weight * v[0] + (256 - weight) * a) >> 8;
        out = uint8_t(m == 255 ? r : ((256 - m) * a + m * r) >> 8);
    });
}

void TChannel::OverlayValueRect(uint8_t C, const TChannel& Source, const TChannel* Mask, const TRect& Rect,
                                double Opacity) {
    const int g = std::clamp(roundIndex(Opacity * 256), -65536, 65536);
    forEachInRect<2>(*this, Rect, {&Source, Mask}, [&](uint8_t& out, int, int, const auto& p) {
        const int v = p[0], m = p[1];
        const int ov = overlay(v, C);
        if (m < 0) {
            out = uint8_t(ClampByte(((256 - g) * v + g * ov) >> 8));
            return;
        }
        if (m == 0) return;
        const int t = m == 255 ? ov : ((256 - m) * v + ov * m) >> 8;
        out = uint8_t(ClampByte((g * t + (256 - g) * v) >> 8));
    });
}

// ---- Morphology and ellipse ----

namespace {
// Lanes of Into become the extreme (min for erosion, max for dilation) of themselves and
// From, over N bytes.
TESSEL_LANE_CLONES void extremeInto(uint8_t* Into, const uint8_t* From, size_t N, bool Dilate) {
    size_t i = 0;
    for (; i + 32 <= N; i += 32) {
        detail::TBytes32 a, b;
        detail::loadLanes(a, Into + i);
        detail::loadLanes(b, From + i);
        detail::storeLanes(Into + i, Dilate ? (a > b ? a : b) : (a < b ? a : b));
    }
    for (; i < N; ++i)
        Into[i] = Dilate ? std::max(Into[i], From[i]) : std::min(Into[i], From[i]);
}

// Grey-scale erosion (Dilate false) or dilation over the disc dx² + dy² ≤ R²: pixels at
// the extreme value stay, the others take the disc's extreme within the plane; pixels
// whose Label value equals K keep their own value.
//
// The disc is the union of its columns: at column offset dx a vertical run of half-length
// reach(|dx|). Each strip of output columns keeps, for its columns and R more on either
// side, the extreme over a vertical run whose half-length grows one pixel at a time (two
// byte lanes per pixel each time), and folds in the columns at ±dx as the run reaches
// reach(dx), from dx = R down to 0. The cost per pixel grows with R, not with R².
void morphology(TChannel& plane, int R, const TChannel* Label, int K, bool dilate) {
    const int w = plane.Width(), h = plane.Height();
    if (w <= 0 || h <= 0) return;
    R = std::clamp(R, 0, std::max(w, h));
    if (R == 0) return; // the disc is the pixel itself
    // Vertical reach of the disc at each column offset dx.
    std::vector<int> reach(size_t(R) + 1);
    for (int dx = 0; dx <= R; ++dx) {
        int dy = 0;
        while (int64_t(dy + 1) * (dy + 1) + int64_t(dx) * dx <= int64_t(R) * R)
            ++dy;
        reach[size_t(dx)] = dy;
    }
    const uint8_t keep = dilate ? 255 : 0, neutral = dilate ? 0 : 255;
    const TPixelArray& src = plane.Pixels();
    TPixelArray out(w, h);
    parallelStrips(size_t(w), 32, [&](size_t First, size_t Last) {
        TColumnReader labels(Label, plane.Top(), h);
        const int x0 = int(First), x1 = int(Last);
        const int r0 = std::max(0, x0 - R), r1 = std::min(w, x1 + R);
        TPixelArray run(r1 - r0, h); // column c − r0: the extreme over rows y − r .. y + r
        for (int c = r0; c < r1; ++c)
            std::memcpy(run[c - r0], src[c], size_t(h));
        for (int x = x0; x < x1; ++x)
            std::memset(out[x], neutral, size_t(h));
        int r = 0;
        for (int d = R; d >= 0; --d) {
            for (; r < reach[size_t(d)] && r < h; ++r)
                for (int c = r0; c < r1; ++c) {
                    // Rows y take row y + r + 1 (while it exists) and row y − r − 1.
                    const size_t n = size_t(h - r - 1);
                    extremeInto(run[c - r0], src[c] + r + 1, n, dilate);
                    extremeInto(run[c - r0] + r + 1, src[c], n, dilate);
                }
            for (int x = x0; x < x1; ++x)
                for (int c : {x - d, x + d}) {
                    if (c >= 0 && c < w) extremeInto(out[x], run[c - r0], size_t(h), dilate);
                    if (d == 0) break;
                }
        }
        for (int x = x0; x < x1; ++x) {
            const uint8_t* label = Label ? labels.column(x + plane.Left()) : nullptr;
            const uint8_t* col = src[x];
            uint8_t* o = out[x];
            for (int y = 0; y < h; ++y)
                if (col[y] == keep || (label && label[y] == K)) o[y] = col[y];
        }
    });
    plane.AssignPixels(std::move(out));
}
} // namespace

void TChannel::Erode(int R) {
    morphology(*this, R, nullptr, 0, false);
}

void ErodeChannel(TChannel& Plane, int R, const TChannel& Label, int K) {
    morphology(Plane, R, &Label, K, false);
}

void TChannel::Dilate(int R, const TChannel* Label, int K) {
    morphology(*this, R, Label, K, true);
}

void TChannel::FillEllipse(int CX, int CY, int RX, int RY, int Value) {
    if (RY <= 0) return;
    const int c = CX - Left_, r = CY - Top_;
    for (int i = 0; i <= RY; ++i) {
        const double t = double(i) / RY;
        const int hw = roundIndex(RX * std::sqrt(1 - t * t));
        const int x0 = std::max(0, c - hw), x1 = std::min(Width() - 1, c + hw);
        for (int row : {r - i, r + i}) {
            if (row < 0 || row >= Height()) continue;
            for (int x = x0; x <= x1; ++x)
                Pixels_[x][row] = uint8_t(Value);
        }
    }
}

} // namespace tessel
