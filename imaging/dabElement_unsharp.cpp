// TDABLayer local-contrast corrections: the unsharp mask and the shadow/highlight
// correction, each as a one-shot operation and as the two stages of the live preview.
// Both blur at a reduced scale when the area is large or the radius big.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "imaging/Channel_resample.h"
#include "imaging/HueSaturation.h"
#include "imaging/Lanes.h"
#include "imaging/dabElement.h"
#include "imaging/dabElement_pixels.h"

namespace tessel {

using detail::clipToLayer;
using detail::isEmpty;
using detail::layerRect;
using detail::TPlaneWindow;

double TDABLayer::ReducedScale(int64_t Pixels, double Radius) {
    double s = Pixels > 4000000   ? 0.3
               : Pixels > 2000000 ? 0.4
               : Pixels > 800000  ? 0.5
               : Pixels > 400000  ? 0.8
                                  : 1.0;
    if (Radius > 75)
        s *= 0.1;
    else if (Radius > 50)
        s *= 0.25;
    else if (Radius > 25)
        s *= 0.5;
    else if (Radius > 10)
        s *= 0.75;
    return s;
}

namespace {

// The reduced size of a side: at least one pixel.
inline int reducedSide(double Side) {
    return std::max(1, detail::truncIndex(Side));
}

// A copy of Mask over Rect, shrunk to ReducedW × ReducedH at Rect's corner; nothing
// without a mask. Shrinking a copy leaves the selection it came from as it was.
std::optional<TChannel> reducedMask(const TChannel* Mask, const TRect& Rect, int ReducedW, int ReducedH) {
    if (!Mask) return std::nullopt;
    TChannel copy(Rect.Right - Rect.Left, Rect.Bottom - Rect.Top, Rect.Left, Rect.Top);
    detail::copyOverlap(copy, *Mask);
    copy.Resize(ReducedW, ReducedH);
    return copy;
}

// Blurs every plane of the layer (alpha too) in place over the layer's rectangle.
void blurPlanesInPlace(TDABLayer& Layer, const TChannel* Mask, double Sigma) {
    const TRect all = layerRect(Layer);
    for (TChannel* plane : {&Layer.R, &Layer.G, &Layer.B, Layer.Alpha.get()})
        if (plane) plane->MaskedBlur(*plane, Mask, Sigma, all);
}

// Blurs the layer in place with its active selection as the mask; below scale 1 the
// planes are shrunk to Round(s × size) first and enlarged back.
void blurAtScale(TDABLayer& Layer, double Scale, double Sigma) {
    if (Scale >= 1) {
        blurPlanesInPlace(Layer, Layer.ActiveSelectionMask(), Sigma);
        return;
    }
    const int w = Layer.W, h = Layer.H;
    const int rw = std::max(1, detail::roundIndex(Scale * w)),
              rh = std::max(1, detail::roundIndex(Scale * h));
    const std::optional<TChannel> mask = reducedMask(Layer.ActiveSelectionMask(), layerRect(Layer), rw, rh);
    Layer.Resize(rw, rh);
    blurPlanesInPlace(Layer, mask ? &*mask : nullptr, Sigma);
    Layer.Resize(w, h);
}

} // namespace

// ---- Unsharp mask ----

namespace {

// Lanes of 32 bytes of Real for the sharpening, with their integer and byte lanes and the
// shift that rounds a value half to even into its low bits.
template <class Real> struct TSharpenLanes;
template <> struct TSharpenLanes<double> {
    typedef double TReals __attribute__((vector_size(32)));
    typedef int32_t TInts __attribute__((vector_size(16)));
    typedef uint8_t TBytes __attribute__((vector_size(4)));
    static constexpr double kShift = 6755399441055744.0; // 1.5 × 2^52
};
template <> struct TSharpenLanes<float> {
    typedef float TReals __attribute__((vector_size(32)));
    typedef int32_t TInts __attribute__((vector_size(32)));
    typedef uint8_t TBytes __attribute__((vector_size(8)));
    static constexpr float kShift = 12582912.0f; // 1.5 × 2^23
};

// The unsharp mask's sharpening of V[j] over its blurred value B[j] in lanes of Real,
// doing the same operations in the same order as the one-value arithmetic: p + Amount × d
// rounded half to even. Returns the first j not done. In doubles it is exact for
// |Amount| ≤ 2^20 (every value fits the rounding and the 32-bit lanes); in floats only for
// the amounts where it gives the table's value for every v over every b, which the table
// checks by running it on all of them.
template <class Real>
[[gnu::always_inline]] inline int sharpenInLanes(uint8_t* V, const uint8_t* B, int N, Real Amount,
                                                 int Threshold) {
    using L = TSharpenLanes<Real>;
    constexpr int kLanes = int(sizeof(typename L::TReals) / sizeof(Real));
    const typename L::TInts zero = {};
    int j = 0;
    for (; j + kLanes <= N; j += kLanes) {
        typename L::TBytes vb, bb;
        detail::loadLanes(vb, V + j);
        detail::loadLanes(bb, B + j);
        const auto v = __builtin_convertvector(vb, typename L::TInts),
                   b = __builtin_convertvector(bb, typename L::TInts);
        const auto d = v - b, p = v & 1;
        const auto x = __builtin_convertvector(p, typename L::TReals) +
                       Amount * __builtin_convertvector(d, typename L::TReals);
        auto shift = __builtin_convertvector((x + L::kShift) - L::kShift, typename L::TInts) - p;
        shift = shift < -512 ? zero - 512 : (shift > 512 ? zero + 512 : shift);
        const auto twice = d + d;
        shift = (twice < 0 ? -twice : twice) < Threshold ? zero : shift;
        auto out = v + shift;
        out = out < 0 ? zero : (out > 255 ? zero + 255 : out);
        detail::storeLanes(V + j, __builtin_convertvector(out, typename L::TBytes));
    }
    return j;
}

TESSEL_LANE_CLONES [[gnu::noinline]] int sharpenLanes(uint8_t* V, const uint8_t* B, int N, double Amount,
                                                      int Threshold) {
    return sharpenInLanes<double>(V, B, N, Amount, Threshold);
}

TESSEL_LANE_CLONES [[gnu::noinline]] int sharpenFloatLanes(uint8_t* V, const uint8_t* B, int N, float Amount,
                                                           int Threshold) {
    return sharpenInLanes<float>(V, B, N, Amount, Threshold);
}

// How the unsharp mask changes a value v over its blurred value b: d = v − b, kept as it
// is when |2d| < Threshold, else Round(v + Amount × d) clamped to 0..255; as a table of
// every v over every b, and as the same arithmetic on lanes of pixels.
class TSharpening {
public:
    TSharpening(int Threshold, double Amount) : threshold_(Threshold), amount_(Amount) {
        // Round(v + Amount × d) = (v − p) + Round(p + Amount × d) with p = v mod 2, since
        // adding an even number keeps halves rounding to even.
        std::array<std::array<int, 511>, 2> shift{};
        for (int p = 0; p < 2; ++p)
            for (int d = -255; d <= 255; ++d)
                shift[size_t(p)][size_t(d + 255)] =
                    std::abs(2 * d) < threshold_
                        ? 0
                        : std::clamp(detail::roundIndex(p + amount_ * d) - p, -512, 512);
        table_.resize(size_t(256 * 256));
        for (int v = 0; v < 256; ++v)
            for (int b = 0; b < 256; ++b)
                table_[size_t(v * 256 + b)] =
                    uint8_t(ClampByte(v + shift[size_t(v & 1)][size_t(v - b + 255)]));
        floatExact_ = floatLanesExact();
    }

    // V[j] sharpened over B[j] for j < N, V[j] written where M[j] is not 0 and mixed by it
    // (without M: everywhere, as it is).
    void Column(uint8_t* V, const uint8_t* B, const uint8_t* M, int N) const {
        const uint8_t* const to = table_.data();
        if (M) {
            for (int j = 0; j < N; ++j) {
                const int weight = M[j];
                if (weight == 0) continue;
                const int old = V[j];
                V[j] = detail::mixByWeight(old, to[old * 256 + B[j]], weight);
            }
            return;
        }
        int j = 0;
        if (floatExact_)
            j = sharpenFloatLanes(V, B, N, float(amount_), threshold_);
        else if (lanesExact())
            j = sharpenLanes(V, B, N, amount_, threshold_);
        for (; j < N; ++j)
            V[j] = to[V[j] * 256 + B[j]];
    }

private:
    bool lanesExact() const { return std::abs(amount_) <= double(1 << 20); }

    // Whether the float lanes give the table's value for every v over every b.
    bool floatLanesExact() const {
        if (!(std::abs(amount_) <= double(1 << 12))) return false;
        std::vector<uint8_t> v(table_.size()), b(table_.size());
        for (size_t i = 0; i < table_.size(); ++i) {
            v[i] = uint8_t(i >> 8);
            b[i] = uint8_t(i);
        }
        sharpenFloatLanes(v.data(), b.data(), int(v.size()), float(amount_), threshold_);
        return v == table_;
    }

    int threshold_;
    double amount_;
    std::vector<uint8_t> table_; // the sharpened value of v over b at v × 256 + b
    bool floatExact_ = false;
};

// The planes an unsharp mask sharpens, each with the plane of its blurred values: R, G, B,
// and alpha when WithAlpha and the layer has one (a missing blurred alpha reads as opaque).
template <class Blurred> struct TSharpenedPlane {
    TChannel* Plane;
    Blurred From;
};

// Sharpens Layer's R, G, B (and alpha when WithAlpha and the layer has one) inside Rect
// from Blurred: d = v − blurred, 0 when |2d| < Threshold; Round(v + Amount × d) mixed
// by the active selection. A Blurred without alpha reads as opaque.
void sharpenFrom(TDABLayer& Layer, const TDABLayer& Blurred, int Threshold, const TRect& Rect, double Amount,
                 bool WithAlpha) {
    const TRect rect = clipToLayer(Rect, Layer);
    if (isEmpty(rect)) return;
    const TSharpening sharpening(Threshold, Amount);
    const int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top, y0 = rect.Top - Layer.Top;
    const TChannel* const maskPlane = Layer.ActiveSelectionMask();
    const TPlaneWindow mask(maskPlane, rect.Left, rect.Top, maskPlane ? w : 0, h);
    std::vector<TSharpenedPlane<TPlaneWindow>> planes;
    planes.push_back({&Layer.R, TPlaneWindow(&Blurred.R, rect.Left, rect.Top, w, h)});
    planes.push_back({&Layer.G, TPlaneWindow(&Blurred.G, rect.Left, rect.Top, w, h)});
    planes.push_back({&Layer.B, TPlaneWindow(&Blurred.B, rect.Left, rect.Top, w, h)});
    if (WithAlpha && Layer.Alpha)
        planes.push_back(
            {Layer.Alpha.get(), TPlaneWindow(Blurred.Alpha.get(), rect.Left, rect.Top, w, h, 255)});
    parallelStrips(size_t(w), 16, [&](size_t begin, size_t end) {
        for (int i = int(begin); i < int(end); ++i)
            for (const auto& plane : planes)
                sharpening.Column(plane.Plane->Column(rect.Left - Layer.Left + i) + y0, plane.From.column(i),
                                  maskPlane ? mask.column(i) : nullptr, h);
    });
    for (int i = 0; i < w; ++i)
        ProgressBar().step();
}

// A copy of Plane over Rect (0 where it does not reach), resampled to W × H as Resize does.
TChannel reducedPlane(const TChannel& Plane, const TRect& Rect, int W, int H) {
    if (Rect == TRect{Plane.Left(), Plane.Top(), Plane.Left() + Plane.Width(), Plane.Top() + Plane.Height()})
        return Plane.Resized(W, H);
    TChannel copy(Rect.Right - Rect.Left, Rect.Bottom - Rect.Top, Rect.Left, Rect.Top);
    detail::copyOverlap(copy, Plane);
    copy.Resize(W, H);
    return copy;
}

// The unsharp mask of a layer at a reduced scale, as blurAtScale and sharpenFrom do it on
// a copy of Rect, without the full-size copies: each plane of Rect is reduced straight
// from the layer and blurred there with the reduced selection, and each column is enlarged
// back (as Resize enlarges) just before it is sharpened.
void unsharpAtScale(TDABLayer& Layer, const TRect& Rect, double Scale, double Sigma, int Threshold,
                    double Amount) {
    const int w = Rect.Right - Rect.Left, h = Rect.Bottom - Rect.Top;
    const int rw = std::max(1, detail::roundIndex(Scale * w)),
              rh = std::max(1, detail::roundIndex(Scale * h));
    const TChannel* const maskPlane = Layer.ActiveSelectionMask();
    const std::optional<TChannel> reduced = reducedMask(maskPlane, Rect, rw, rh);
    const TRect small{Rect.Left, Rect.Top, Rect.Left + rw, Rect.Top + rh};
    std::vector<TSharpenedPlane<TChannel>> planes;
    for (TChannel* plane : {&Layer.R, &Layer.G, &Layer.B, Layer.Alpha.get()}) {
        if (!plane) continue;
        planes.push_back({plane, reducedPlane(*plane, Rect, rw, rh)});
        planes.back().From.MaskedBlur(planes.back().From, reduced ? &*reduced : nullptr, Sigma, small);
    }
    const detail::TBilinearColumns back = detail::TBilinearColumns::ForResize(rw, rh, w, h);
    const TSharpening sharpening(Threshold, Amount);
    const TPlaneWindow mask(maskPlane, Rect.Left, Rect.Top, maskPlane ? w : 0, h);
    const int y0 = Rect.Top - Layer.Top;
    parallelStrips(size_t(w), 16, [&](size_t begin, size_t end) {
        std::vector<float> across(back.AcrossSize());
        std::vector<uint8_t> blurred(static_cast<size_t>(h));
        for (int i = int(begin); i < int(end); ++i)
            for (const auto& plane : planes) {
                back.Column(plane.From.Pixels(), i, blurred.data(), across.data(), true);
                sharpening.Column(plane.Plane->Column(Rect.Left - Layer.Left + i) + y0, blurred.data(),
                                  maskPlane ? mask.column(i) : nullptr, h);
            }
    });
    for (int i = 0; i < w; ++i)
        ProgressBar().step();
}

} // namespace

void TDABLayer::UnsharpMask(int Threshold, const TRect& Rect, double Radius, double Amount, double Scale) {
    const TRect rect = clipToLayer(Rect, *this);
    if (isEmpty(rect)) return;
    const int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    const double r = Radius * Scale, s = ReducedScale(int64_t(w) * h, r);
    if (s < 1) {
        unsharpAtScale(*this, rect, s, std::max(s * r, 0.5), Threshold, Amount);
        return;
    }
    TDABLayer copy(w, h, rect.Left, rect.Top);
    copy.CopyOverlap(*this);
    TDABSelect selection(w, h, rect.Left, rect.Top, false);
    if (Selection) selection.CopyOverlap(*Selection);
    copy.AttachSelection(&selection);
    blurAtScale(copy, s, std::max(s * r, 0.5));
    sharpenFrom(*this, copy, Threshold, rect, Amount, true);
}

void TDABLayer::PrepareUnsharp(int Threshold, const TRect& Rect, TDABLayer& Blurred, double Radius,
                               double Amount, double Scale) {
    if (isEmpty(Rect)) return;
    const int w = Rect.Right - Rect.Left, h = Rect.Bottom - Rect.Top;
    const double r = Radius * Scale, s = ReducedScale(int64_t(w) * h, r);
    Blurred.CopyOverlap(*this);
    if (Blurred.Selection) {
        if (Selection)
            Blurred.Selection->CopyOverlap(*Selection);
        else
            Blurred.Selection->SetHasSelection(false);
    }
    blurAtScale(Blurred, s, std::max(s * r, 0.5));
    sharpenFrom(*this, Blurred, Threshold, Rect, Amount, false);
}

void TDABLayer::ApplyUnsharp(const TDABLayer& Blurred, int Threshold, const TRect& Rect, double Amount) {
    sharpenFrom(*this, Blurred, Threshold, Rect, Amount, false);
}

// ---- Shadow/highlight ----

namespace {

// Plane of Round((R + G + B) / 3) of Layer over Rect (inverted when Invert), in strips
// on all cores.
TChannel meanPlane(const TDABLayer& Layer, const TRect& Rect, bool Invert) {
    const int w = Rect.Right - Rect.Left, h = Rect.Bottom - Rect.Top;
    TChannel plane(w, h, Rect.Left, Rect.Top);
    const TPlaneWindow r(&Layer.R, Rect.Left, Rect.Top, w, h), g(&Layer.G, Rect.Left, Rect.Top, w, h),
        b(&Layer.B, Rect.Left, Rect.Top, w, h);
    parallelStrips(size_t(std::max(w, 0)), 16, [&](size_t begin, size_t end) {
        for (int i = int(begin); i < int(end); ++i) {
            uint8_t* out = plane.Column(i);
            const uint8_t *cr = r.column(i), *cg = g.column(i), *cb = b.column(i);
            for (int j = 0; j < h; ++j) {
                const int mean = (cr[j] + cg[j] + cb[j] + 1) / 3; // a third is never a half
                out[j] = uint8_t(Invert ? 255 - mean : mean);
            }
        }
    });
    return plane;
}

// Visits Work's R, G, B inside Rect column by column (in strips on all cores) with
// Source's value and the mask weight at each pixel (255 without a mask):
// Combine(work, source, m), which may touch its own pixel only.
template <class F>
void combineWithSource(TDABLayer& Work, const TDABLayer& Source, const TChannel* Mask, const TRect& Rect,
                       F&& Combine) {
    const TRect rect = clipToLayer(Rect, Work);
    if (isEmpty(rect)) return;
    const int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top, y0 = rect.Top - Work.Top;
    const TPlaneWindow mask(Mask, rect.Left, rect.Top, w, h, 255);
    const std::array<std::pair<TChannel*, const TChannel*>, 3> planes{
        {{&Work.R, &Source.R}, {&Work.G, &Source.G}, {&Work.B, &Source.B}}};
    for (const auto& plane : planes) {
        TChannel* const work = plane.first;
        const TPlaneWindow from(plane.second, rect.Left, rect.Top, w, h);
        parallelStrips(size_t(w), 16, [&](size_t begin, size_t end) {
            for (int i = int(begin); i < int(end); ++i) {
                uint8_t* v = work->Column(rect.Left - Work.Left + i) + y0;
                const uint8_t *m = mask.column(i), *s = from.column(i);
                for (int j = 0; j < h; ++j)
                    Combine(v[j], int(s[j]), int(m[j]));
            }
        });
    }
}

// Steps 1 to 8 of a pass: Work becomes the overlay of the blurred inverted luminance on
// the corrected copy, mixed over Source by the tone weight of Source's blurred luminance
// (left in Luma). With a Cache the overlay values are kept in its planes.
void toneRangePass(const TDABLayer& Source, TDABLayer& Work, const TDABLayer::TToneRangePass& Pass,
                   int ColourCorrect, const TRect& Rect, double Scale, TChannel& Luma, TDABLayer* Cache) {
    const int w = Rect.Right - Rect.Left, h = Rect.Bottom - Rect.Top;
    if (w <= 0 || h <= 0) return;
    Work.CopyOverlap(Source);
    if (Work.Selection) {
        if (Source.Selection)
            Work.Selection->CopyOverlap(*Source.Selection);
        else
            Work.Selection->SetHasSelection(false);
    }
    Luma = meanPlane(Source, Rect, false);

    const TChannel* workMask = Work.ActiveSelectionMask();
    for (TChannel* plane : {&Work.R, &Work.G, &Work.B})
        plane->Levels(*plane, 0, 255, 0, 255, Pass.Gamma, workMask);
    Work.AutoLevels();
    THueSaturation colour;
    colour.SetRange(0, 0, ColourCorrect, 0);
    colour.ApplyToPlanes(Work.R, Work.G, Work.B, Work.W, Work.H);
    TChannel inverted = meanPlane(Work, Rect, true);

    const uint8_t low = uint8_t(std::clamp(Pass.Low, 0, 255)), high = uint8_t(std::clamp(Pass.High, 0, 255));
    const double r = Pass.Radius * Scale, s = TDABLayer::ReducedScale(int64_t(w) * h, r);
    if (s != 1) {
        const int rw = reducedSide(s * w), rh = reducedSide(s * h);
        const std::optional<TChannel> mask = reducedMask(workMask, Rect, rw, rh);
        inverted.Resize(rw, rh);
        Luma.Resize(rw, rh);
        const TRect reduced{Rect.Left, Rect.Top, Rect.Left + rw, Rect.Top + rh};
        inverted.MaskedBlur(inverted, mask ? &*mask : nullptr, s * r, reduced);
        Luma.ToneWeightedBlurRect(Luma, mask ? &*mask : nullptr, s * r, low, high, reduced);
        inverted.Resize(w, h);
        Luma.Resize(w, h);
    } else {
        inverted.MaskedBlur(inverted, workMask, r, Rect);
        Luma.ToneWeightedBlurRect(Luma, workMask, r, low, high, Rect);
    }

    const TChannel* mixMask = workMask ? (Source.Selection ? &Source.Selection->Mask : workMask) : nullptr;
    const std::array<std::pair<TChannel*, const TChannel*>, 3> planes{
        {{&Work.R, &Source.R}, {&Work.G, &Source.G}, {&Work.B, &Source.B}}};
    for (size_t c = 0; c < planes.size(); ++c) {
        TChannel& out = *planes[c].first;
        const TChannel& base = *planes[c].second;
        if (Cache) {
            TChannel* cache[3] = {&Cache->R, &Cache->G, &Cache->B};
            out.OverlayToneRangeRectCached(inverted, out, base, Luma, *cache[c], mixMask, Pass.Low,
                                           Pass.LowFull, Pass.HighFull, Pass.High, Rect);
        } else {
            out.OverlayToneRangeRect(inverted, out, base, Luma, mixMask, Pass.Low, Pass.LowFull,
                                     Pass.HighFull, Pass.High, Rect);
        }
    }
    // The colour correction ran over the whole work layer; unselected pixels keep Source's.
    if (mixMask)
        combineWithSource(Work, Source, mixMask, Rect, [](uint8_t& work, int source, int m) {
            if (m == 0) work = uint8_t(source);
        });
}

} // namespace

void TDABLayer::ShadowHighlightPass(const TDABLayer& Source, TDABLayer& Work, const TToneRangePass& Pass,
                                    int ColourCorrect, const TRect& Rect, double Scale) {
    TChannel luma(0, 0);
    toneRangePass(Source, Work, Pass, ColourCorrect, Rect, Scale, luma, nullptr);
    const int64_t a = detail::roundIndex(Pass.Amount * 256);
    combineWithSource(Work, Source, nullptr, Rect, [a](uint8_t& work, int source, int) {
        work = uint8_t(ClampByte(int((source * (256 - a) + work * a) >> 8)));
    });
}

void TDABLayer::ShadowHighlight(int ColourCorrect, const TToneRangePass& Shadow,
                                const TToneRangePass& Highlight, const TRect& Rect, double Scale) {
    const TRect rect = clipToLayer(Rect, *this);
    if (isEmpty(rect)) return;
    const int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    TDABLayer work(w, h, rect.Left, rect.Top);
    TDABSelect selection(w, h, rect.Left, rect.Top, false);
    work.AttachSelection(&selection);
    for (const TToneRangePass* pass : {&Shadow, &Highlight}) {
        if (pass->Amount == 0) continue;
        ShadowHighlightPass(*this, work, *pass, ColourCorrect, rect, Scale);
        detail::copyOverlap(R, work.R);
        detail::copyOverlap(G, work.G);
        detail::copyOverlap(B, work.B);
    }
}

void TDABLayer::ShadowHighlightPreview(const TDABLayer& Source, TChannel& Luma, TDABLayer& Cache,
                                       double Scale, const TRect& Rect, const TToneRangePass& Pass,
                                       int ColourCorrect) {
    toneRangePass(Source, *this, Pass, ColourCorrect, Rect, Scale, Luma, &Cache);
}

void TDABLayer::ShadowHighlightApply(const TDABLayer& Source, const TDABLayer& Cache, const TRect& Rect,
                                     const TToneRangePass& Pass, const TChannel& Luma) {
    const TChannel* mask = ActiveSelectionMask();
    R.MixToneRangeRect(Cache.R, Source.R, Luma, mask, Pass.Low, Pass.LowFull, Pass.HighFull, Pass.High, Rect);
    G.MixToneRangeRect(Cache.G, Source.G, Luma, mask, Pass.Low, Pass.LowFull, Pass.HighFull, Pass.High, Rect);
    B.MixToneRangeRect(Cache.B, Source.B, Luma, mask, Pass.Low, Pass.LowFull, Pass.HighFull, Pass.High, Rect);
}

} // namespace tessel
