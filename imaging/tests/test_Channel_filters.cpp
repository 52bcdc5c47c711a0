/*
 * Checks the TChannel byte-plane filters (blurs, high-pass, edge blur, levels, blends, tone
 * ranges, morphology, ellipse fill and table look-up) against slow per-pixel references or values
 * worked out by hand. In the reference tests the expected and actual planes start as equal copies,
 * one goes through the reference and the other through the filter, and samePlane compares them, so
 * pixels that neither may touch are checked too. Planes carry offsets: GetPixel, SetPixel and
 * rectangles use absolute coordinates, while P and Column take positions local to the plane.
 * Rectangles exclude their right and bottom edges.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "PlaneTestUtil.h"
#include "imaging/Channel.h"
#include "imaging/Channel_resample.h"
#include "platform/Parallel.h"

namespace tessel {
namespace {

using test::P;
using test::planeOf;
using test::randomMask;
using test::randomPlane;
using test::samePlane;

// The cast comes before the division; without it the integers would divide first and the fraction
// would be lost.
long double mean(int64_t num, int64_t den) {
    return (long double)num / den;
}
// nearbyint in the default rounding mode sends halves to the even neighbour, so 2.5 gives 2 and
// 3.5 gives 4. The denominator must not be zero, so callers whose weights can sum to zero test for
// that first.
int roundMean(int64_t num, int64_t den) {
    return int(std::nearbyint(mean(num, den)));
}

// ---- Reference blur frame: one pixel at a time through GetPixel, as described ----

enum class Blur { Masked, Soft, Tone, HighPass, Relief };

// One parameter set for the blur kinds. Sigma applies to each kind, percent is read just for Soft,
// and low and high just for Tone, so the test lists leave the rest at their defaults.
struct BlurCase {
    Blur kind = Blur::Masked;
    double sigma = 2;
    int percent = 50;
    int low = 60, high = 200;
};

// Two separable passes: rows of the source go into T, then columns of T go into dst. Taps outside
// the clipped rectangle are dropped from numerator and denominator alike, so the kernel is
// renormalised at the edges instead of padded. Mask and source are looked up by absolute position,
// so their offsets may differ from those of dst.
void refBlur(TChannel& dst, const TChannel& src, const TChannel* mask, const BlurCase& bc,
             const TRect& rect) {
    // Sigma zero means a plain masked copy over the whole of dst. The rectangle is not consulted
    // here, and pixels with mask 0 keep what dst held.
    if (bc.sigma == 0) {
        for (int x = dst.Left(); x < dst.Left() + dst.Width(); ++x)
            for (int y = dst.Top(); y < dst.Top() + dst.Height(); ++y)
                if (!mask || mask->GetPixel(x, y)) dst.SetPixel(x, y, src.GetPixel(x, y));
        return;
    }
    // The two value-weighted kinds raise sigma to at least 0.5, so a Soft blur asked for at 0.3
    // uses the five-tap kernel of 0.5. The other kinds can reach a one-tap kernel, and then dst is
    // left exactly as it was.
    const bool weightedKind = bc.kind == Blur::Soft || bc.kind == Blur::Tone;
    dIntArray kernel;
    if (TChannel::GaussianKernel(weightedKind ? std::max(bc.sigma, 0.5) : bc.sigma, kernel) <= 1) return;
    const int h = int(kernel.size()) / 2;
    std::function<int(int centre, int v)> weight = [](int, int) { return 1; };
    // Brighter pixels weigh more, and percent flattens the difference. At 40, b is 0.6 and the
    // offset is 102, so v = 200 weighs 222 and v = 0 weighs 102. At 100 the weight is 255 for any
    // value; at 0 it is v itself, so black weighs nothing and a sum of weights can be zero.
    if (bc.kind == Blur::Soft) {
        const double b = 1 - bc.percent / 100.0;
        weight = [b](int, int v) { return int(v * b + std::nearbyint(255 - 255 * b)); };
    } else if (bc.kind == Blur::Tone) {
        weight = [bc](int centre, int v) {
            // A centre outside low..high gives its neighbours equal weights, which is the plain
            // Gaussian. Inside it, weights ramp up to low, stay at 256 between, and ramp down to
            // 255: with 60 and 200, v = 30 weighs 128 and v = 240 weighs 70.
            if (centre < bc.low || centre > bc.high) return 1;
            // Low 0 would divide by zero at v = 0, and high 255 would do the same at v = 255 two
            // lines further down, so both ends take the full weight.
            if (v <= bc.low) return bc.low == 0 ? 256 : int(std::nearbyint(256.0 * v / bc.low));
            if (v < bc.high) return 256;
            return bc.high == 255 ? 256 : int(std::nearbyint(256.0 * (255 - v) / (255 - bc.high)));
        };
    }
    // From here on left, top, right and bottom are local to dst, with the rectangle cut to the
    // plane.
    const int left = std::max(0, rect.Left - dst.Left()), top = std::max(0, rect.Top - dst.Top());
    const int right = std::min(dst.Width(), rect.Right - dst.Left()),
              bottom = std::min(dst.Height(), rect.Bottom - dst.Top());
    // When the rectangle does not cover all of dst, the source is first copied over the whole
    // plane wherever the two overlap, without looking at the mask. Pixels outside the rectangle
    // therefore end as source, not as the old destination.
    if (!(left == 0 && top == 0 && right == dst.Width() && bottom == dst.Height()))
        for (int x = 0; x < dst.Width(); ++x)
            for (int y = 0; y < dst.Height(); ++y) {
                const int X = x + dst.Left(), Y = y + dst.Top();
                const bool inSource = X >= src.Left() && X < src.Left() + src.Width() && Y >= src.Top() &&
                                      Y < src.Top() + src.Height();
                if (inSource) dst.Column(x)[y] = src.GetPixel(X, Y);
            }
    // This comes after the copy, so an empty rectangle still yields a copy of the source.
    if (right <= left || bottom <= top) return;
    const int rw = right - left;
    // Needed when src and dst are the same plane: the vertical pass writes dst while later pixels
    // still need the unfiltered centre value.
    const TChannel source = src;                           // the passes read Source as it was
    std::vector<int> T(size_t(rw) * size_t(bottom - top)); // row-major
    auto t = [&](int x, int y) -> int& { return T[size_t(y - top) * rw + size_t(x - left)]; };
    auto selected = [&](int X, int Y) { return !mask || mask->GetPixel(X, Y) != 0; };
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const int X = x + dst.Left(), Y = y + dst.Top(), centre = source.GetPixel(X, Y);
            int64_t num = 0, den = 0;
            for (int k = -h; k <= h; ++k) {
                if (x + k < left || x + k >= right) continue;
                // A masked-out neighbour is replaced by the centre's value but keeps its tap, so
                // its own value never leaks into selected pixels. The weight is taken from the
                // replacement as well.
                const int v = selected(X + k, Y) ? source.GetPixel(X + k, Y) : centre;
                const int64_t w = int64_t(kernel[size_t(h + k)]) * weight(centre, v);
                num += w * v, den += w;
            }
            // The denominator is zero when each tap weighs nothing, as with Soft at percent 0 on a
            // black stretch; the pixel then keeps its value.
            t(x, y) = den == 0 ? centre : roundMean(num, den);
        }
    for (int x = left; x < right; ++x)
        for (int y = top; y < bottom; ++y) {
            const int X = x + dst.Left(), Y = y + dst.Top(), s = source.GetPixel(X, Y);
            // Inside the rectangle a masked-out pixel receives the source value; the old
            // destination value is not kept.
            if (!selected(X, Y)) {
                dst.SetPixel(X, Y, s);
                continue;
            }
            int64_t num = 0, den = 0;
            for (int k = -h; k <= h; ++k) {
                if (y + k < top || y + k >= bottom) continue;
                const int v = selected(X, Y + k) ? t(x, y + k) : t(x, y);
                const int64_t w = int64_t(kernel[size_t(h + k)]) * weight(s, v);
                num += w * v, den += w;
            }
            int out;
            switch (bc.kind) {
            case Blur::HighPass:
                // The mean is truncated here, not rounded, and the shift is arithmetic. For s =
                // 100 and a mean of 90 the result is 5 + 128 = 133. Differences of -255 to 255
                // land on 0 to 255, so no clamp is needed.
                out = ((s - int(num / den)) >> 1) + 128;
                break;
            case Blur::Relief: {
                const int g = roundMean(num, den);
                // The relief term reads diagonal neighbours two pixels away, so a border of three
                // pixels, counted from the plane's edge and not the rectangle's, takes the simpler
                // formula in the else branch.
                if (x >= 3 && x < dst.Width() - 3 && y >= 3 && y < dst.Height() - 3) {
                    // Source is the plane as the pass goes along (it may be dst itself).
                    const TChannel& live = &src == &dst ? dst : source;
                    // Columns are visited left to right, so in place the pixel at X - 2 may
                    // already hold filtered output while the one at X + 2 is still source.
                    // Changing the loop order would change the in-place result.
                    const int relief = (s >> 1) + 128 - (live.GetPixel(X + 2, Y + 2) >> 2) -
                                       (live.GetPixel(X - 2, Y - 2) >> 2);
                    // On flat 90 the relief is 45 + 128 - 22 - 22 = 129, and (127 × 129 + 80 × 128
                    // + 6144) >> 8 = 127, one below the plain high-pass value of 128.
                    out = (127 * relief + 80 * (((s - g) >> 1) + 128) + 6144) >> 8;
                } else {
                    out = ((s - g) >> 2) + 128;
                }
                break;
            }
            default:
                out = den == 0 ? s : roundMean(num, den);
            }
            dst.SetPixel(X, Y, out);
        }
}

// Sends a case to the filter it describes, so one test loop can drive all five kinds. HighPass and
// Relief take the mask by reference, so the mask must not be null for them.
void runBlur(TChannel& dst, const TChannel& src, const TChannel* mask, const BlurCase& bc,
             const TRect& rect) {
    switch (bc.kind) {
    case Blur::Masked:
        dst.MaskedBlur(src, mask, bc.sigma, rect);
        break;
    case Blur::Soft:
        dst.SoftBlurRect(src, mask, bc.sigma, bc.percent, rect);
        break;
    case Blur::Tone:
        dst.ToneWeightedBlurRect(src, mask, bc.sigma, uint8_t(bc.low), uint8_t(bc.high), rect);
        break;
    case Blur::HighPass:
        dst.HighPassRect(src, *mask, bc.sigma, rect);
        break;
    case Blur::Relief:
        dst.HighPassReliefRect(src, *mask, bc.sigma, rect);
        break;
    }
}

// The return value is the kernel length. The expected weights follow exp((h² - k²) / 2σ²) rounded,
// which makes the outermost weight 1: for σ = 1, h = 3 and the centre is e^4.5 ≈ 90. A length of 1
// means there is nothing to blur, and the caller's array is not written.
TEST(ChannelFilters, GaussianKernel) {
    dIntArray k;
    EXPECT_EQ(TChannel::GaussianKernel(1.0, k), 7);
    EXPECT_EQ(k, (dIntArray{1, 12, 55, 90, 55, 12, 1}));
    EXPECT_EQ(TChannel::GaussianKernel(2.0, k), 13);
    EXPECT_EQ(k, (dIntArray{1, 4, 12, 29, 55, 79, 90, 79, 55, 29, 12, 4, 1}));
    EXPECT_EQ(TChannel::GaussianKernel(0.5, k), 5);
    EXPECT_EQ(k, (dIntArray{1, 403, 2981, 403, 1}));
    dIntArray untouched;
    EXPECT_EQ(TChannel::GaussianKernel(0.1, untouched), 1);
    EXPECT_TRUE(untouched.empty());
}

// Every blur of the frame against the reference, over masks, offsets and rectangles.
TEST(ChannelFilters, BlursMatchTheReference) {
    // Source, mask and destinations have different sizes and offsets, so mixing up local and
    // absolute coordinates shows as a mismatch.
    const TChannel source = randomPlane(37, 29, -2, 3, 11);
    const TChannel mask = randomMask(40, 33, -3, 1, 12);
    // In order: the exact extent of the source, an inner part, a strip two columns wide and so
    // narrower than the kernels, one far beyond the planes that must be clipped, and an empty one.
    const TRect rects[] = {
        {-2, 3, 35, 32}, {4, 6, 20, 25}, {10, 10, 12, 30}, {-50, -50, 100, 100}, {0, 0, 0, 0}};
    // Sigma 0 takes the copy path and 0.1 the one-tap path that leaves the destination alone. Soft
    // at 0 and 100 percent are the ends of its weighting. Tone 0..255 tests both division guards,
    // and 100..100 leaves a single centre value that gets weighted neighbours.
    const BlurCase cases[] = {
        {Blur::Masked, 1.3},
        {Blur::Masked, 4.0},
        {Blur::Masked, 0.0},
        {Blur::Masked, 0.1},
        {Blur::Masked, 0.17},
        {Blur::Soft, 2.0, 0},
        {Blur::Soft, 0.3, 40},
        {Blur::Soft, 3.0, 100},
        {Blur::Tone, 2.5, 0, 60, 200},
        {Blur::Tone, 1.0, 0, 0, 255},
        {Blur::Tone, 2.0, 0, 100, 100},
        {Blur::HighPass, 1.5},
        {Blur::Relief, 2.0},
    };
    for (const BlurCase& bc : cases)
        for (const TRect& rect : rects)
            for (bool useMask : {false, true}) {
                // These two kinds have no maskless form; runBlur would dereference a null pointer.
                const bool maskRequired = bc.kind == Blur::HighPass || bc.kind == Blur::Relief;
                if (maskRequired && !useMask) continue;
                SCOPED_TRACE(::testing::Message() << "kind " << int(bc.kind) << " sigma " << bc.sigma
                                                  << " rect " << rect.Left << "," << rect.Top << ","
                                                  << rect.Right << "," << rect.Bottom << " mask " << useMask);
                const TChannel* m = useMask ? &mask : nullptr;
                TChannel expected = randomPlane(33, 27, 0, 4, 13), actual = expected;
                refBlur(expected, source, m, bc, rect);
                runBlur(actual, source, m, bc, rect);
                ASSERT_TRUE(samePlane(actual, expected));
                // In place: the destination is its own Source.
                TChannel inPlaceExpected = randomPlane(25, 21, -2, 3, 14), inPlace = inPlaceExpected;
                // The reference writes only its own plane, and inPlace was copied before this
                // call, so both runs start from the same pixels.
                refBlur(inPlaceExpected, inPlaceExpected, m, bc, rect);
                runBlur(inPlace, inPlace, m, bc, rect);
                ASSERT_TRUE(samePlane(inPlace, inPlaceExpected));
            }
}

// Larger planes, so that the 32-row blocks of the maskless blur run in both passes; a
// plane of mostly 255 reaches the largest sums the blocks hold. The sigmas give kernels
// with centre weights past what a group of a block takes (0.5, 1.2, 1.6: added in parts),
// mirrored weights summed in several groups, and kernels wider than a block.
TEST(ChannelFilters, MasklessBlurOfLargerPlanesMatchesTheReference) {
    // The 200 darker pixels fall on distinct positions, since the pair of remainders repeats only
    // after 990 steps, and their values run from 0 to 240. The rest of the plane stays at 255 to
    // keep the sums high.
    TChannel bright = test::filledPlane(90, 110, 255);
    for (int k = 0; k < 200; ++k)
        bright.Column(k * 37 % 90)[k * 53 % 110] = uint8_t(k % 7 * 40);
    const TChannel random = randomPlane(90, 110, 0, 0, 15);
    for (const TChannel* source : {&random, static_cast<const TChannel*>(&bright)})
        for (double sigma : {0.5, 1.0, 1.2, 1.6, 2.0, 4.0, 6.5, 20.0}) {
            // The first rectangle is the whole plane. The second cuts each side, which brings in
            // the copy of the source and kernels cut off inside the plane.
            for (TRect rect : {TRect{0, 0, 90, 110}, TRect{7, 3, 80, 101}}) {
                TChannel expected = randomPlane(90, 110, 0, 0, 16), actual = expected;
                refBlur(expected, *source, nullptr, BlurCase{Blur::Masked, sigma}, rect);
                actual.MaskedBlur(*source, nullptr, sigma, rect);
                ASSERT_TRUE(samePlane(actual, expected)) << sigma << (source == &bright ? " bright" : "");
            }
        }
}

// Masked blurs and high-pass on planes tall enough that the vertical pass has rows with
// every tap inside the rectangle, with a mask of random values and one of a marked block
// (as the inpainter's texture has), on any number of workers.
TEST(ChannelFilters, MaskedBlurOfLargerPlanesMatchesTheReference) {
    const TChannel source = randomPlane(90, 110, 2, -1, 17);
    // The marked block spans columns 20 to 69 and local rows 25 to 89. The plane's top is -2, so
    // those rows are 23 to 87 in absolute terms.
    TChannel block(93, 112, 0, -2);
    for (int x = 20; x < 70; ++x)
        std::fill(block.Column(x) + 25, block.Column(x) + 90, uint8_t(255));
    const TChannel random = randomMask(93, 112, 0, -2, 18);
    for (const TChannel* mask : std::array<const TChannel*, 2>{&block, &random})
        for (const BlurCase bc : {BlurCase{Blur::Masked, 2.0}, BlurCase{Blur::Masked, 8.0},
                                  BlurCase{Blur::HighPass, 4.0}, BlurCase{Blur::HighPass, 8.0}})
            for (TRect rect : {TRect{2, -1, 92, 109}, TRect{9, 3, 80, 101}}) {
                TChannel expected = randomPlane(90, 110, 2, -1, 19);
                refBlur(expected, source, mask, bc, rect);
                // One reference result serves the four worker counts, so the output may not depend
                // on how the work is split.
                for (const unsigned workers : {1u, 2u, 3u, 8u}) {
                    const TParallelWorkersCap cap(workers);
                    // Rebuilt from seed 19 each time, so each run starts with the pixels that
                    // expected had before the reference ran.
                    TChannel actual = randomPlane(90, 110, 2, -1, 19);
                    runBlur(actual, source, mask, bc, rect);
                    ASSERT_TRUE(samePlane(actual, expected))
                        << "kind " << int(bc.kind) << " sigma " << bc.sigma << ", " << workers << " workers"
                        << (mask == &block ? ", block mask" : ", random mask");
                }
            }
}

TEST(ChannelFilters, BlurOfThinRectanglesUsesTheCutKernel) {
    // Two columns wide with h = 3: each pixel is the kernel-weighted mean of the rectangle.
    TChannel c = planeOf({{10, 20, 30, 40}, {10, 20, 30, 40}});
    TChannel out = c;
    out.MaskedBlur(c, nullptr, 1.0, TRect{1, 0, 3, 2});
    // Weights 90 (self) and 55 (the other column): (90 × 20 + 55 × 30) / 145 = 23.8 → 24.
    EXPECT_EQ(P(out, 1, 0), 24);
    // The mirror case: (90 × 30 + 55 × 20) / 145 = 26.2, so 26. Both rows are equal, so the
    // vertical pass changes nothing.
    EXPECT_EQ(P(out, 2, 0), 26);
    EXPECT_EQ(P(out, 0, 0), 10); // outside the rectangle: Source
    EXPECT_EQ(P(out, 3, 1), 40);
}

// Selected pixels beside the masked-out 0 must stay at exactly 100. If the 0 were read through the
// kernel, x = 1 would lose 55 of its 213 weight and drop to about 74.
TEST(ChannelFilters, MaskedOutPixelsKeepSourceAndStandInForTheCentre) {
    TChannel source = planeOf({{100, 100, 0, 100, 100}});
    TChannel mask = planeOf({{255, 255, 0, 255, 255}});
    TChannel out(5, 1);
    out.MaskedBlur(source, &mask, 1.0, TRect{0, 0, 5, 1});
    EXPECT_EQ(P(out, 2, 0), 0);
    for (int x : {0, 1, 3, 4})
        EXPECT_EQ(P(out, x, 0), 100) << x;
}

// On a flat plane the difference is zero, leaving the mid value 128, and the relief variant
// truncates to 127. The Boolean result tells whether a blur took place: it is false for the
// one-tap kernel of sigma 0.1, and the plane is then unchanged.
TEST(ChannelFilters, HighPassValues) {
    TChannel flat = test::filledPlane(20, 20, 90);
    TChannel mask = test::filledPlane(20, 20, 255);
    TChannel out(20, 20);
    EXPECT_TRUE(out.HighPassRect(flat, mask, 2.0, TRect{0, 0, 20, 20}));
    EXPECT_EQ(P(out, 10, 10), 128);
    out.HighPassReliefRect(flat, mask, 2.0, TRect{0, 0, 20, 20});
    EXPECT_EQ(P(out, 10, 10), 127);
    TChannel spot = flat;
    spot.Column(10)[10] = 100;
    out.HighPassRect(spot, mask, 2.0, TRect{0, 0, 20, 20});
    // The blurred surround is 90 after truncation: (100 − 90) >> 1 + 128.
    EXPECT_EQ(P(out, 10, 10), 133);
    TChannel untouched = randomPlane(5, 5);
    const TChannel before = untouched;
    EXPECT_FALSE(untouched.HighPassRect(spot, mask, 0.1, TRect{0, 0, 5, 5}));
    EXPECT_TRUE(samePlane(untouched, before));
}

// ---- Transition blur ----

TChannel refBlurEdges(const TChannel& plane, const TRect& rect, double sigma) {
    // Pixels outside a vertical run keep the value from the original plane, because out starts as
    // a copy of it and not of V.
    TChannel out = plane;
    dIntArray kernel;
    const int h = TChannel::GaussianKernel(sigma, kernel) / 2;
    if (h < 1) return out;
    // The divisor is the full kernel sum, as the line filter repeats the end pixels instead of
    // dropping taps.
    int64_t S = 0;
    for (int w : kernel)
        S += w;
    // Starting at 1 keeps the look at position x - 1 inside the plane, so column 0 and row 0 are
    // never run pixels.
    const int left = std::max(1, rect.Left - plane.Left()), top = std::max(1, rect.Top - plane.Top());
    const int right = std::min(plane.Width(), rect.Right - plane.Left()),
              bottom = std::min(plane.Height(), rect.Bottom - plane.Top());
    // Two neighbours count as flat only if both are 0 or both are 255. Two equal greys, such as
    // 100 and 100, still form a transition.
    auto transition = [](int p, int q) { return !((p == 0 && q == 0) || (p == 255 && q == 255)); };
    // One line: get(i) reads position i, put(i, v) writes a run pixel.
    auto line = [&](auto get, auto put, int lo, int hi) {
        int x = lo;
        while (x < hi) {
            if (!transition(get(x), get(x - 1))) {
                ++x;
                continue;
            }
            // A run reaches h pixels to each side of its first transition. With h = 6 and a step
            // at x = 50, it is 44 to 56.
            const int start = std::max(lo, x - h);
            int end = std::min(x + h, hi - 1);
            // The bound moves while the loop runs: each further transition found inside the run
            // pushes its end to h past that transition, so nearby edges merge into one run.
            for (int t2 = x + 1; t2 < end; ++t2)
                if (transition(get(t2), get(t2 - 1))) end = std::min(t2 + h, hi - 1);
            // The reads go to the plane the pass started from and the writes to another, so
            // blurred pixels do not feed their neighbours.
            for (int p = start; p <= end; ++p) {
                int64_t acc = 0;
                for (int k = -h; k <= h; ++k)
                    acc += int64_t(kernel[size_t(h + k)]) * get(std::clamp(p + k, lo, hi - 1));
                put(p, roundMean(acc, S));
            }
            // Resuming after the run means that no pixel is written twice in a line.
            x = end + 1;
        }
    };
    TChannel V = plane;
    // The horizontal pass reads plane and writes V; the vertical pass then reads V, and so looks
    // for transitions among values that are already blurred.
    for (int y = top; y < bottom; ++y)
        line([&](int x) { return P(plane, x, y); }, [&](int x, int v) { V.Column(x)[y] = uint8_t(v); }, left,
             right);
    for (int x = left; x < right; ++x)
        line([&](int y) { return P(V, x, y); }, [&](int y, int v) { out.Column(x)[y] = uint8_t(v); }, top,
             bottom);
    return out;
}

TEST(ChannelFilters, BlurEdgesMatchesTheReference) {
    for (double sigma : {0.1, 1.0, 2.5}) {
        for (TRect rect : {TRect{0, 0, 60, 40}, TRect{5, 7, 30, 33}, TRect{-9, -9, 100, 100}}) {
            TChannel mask = randomMask(45, 38, 2, -1, 21);
            // Make flat 0 and 255 areas so runs start and stop.
            for (int x = 0; x < 45; ++x)
                for (int y = 0; y < 38; ++y)
                    if ((x / 9 + y / 7) % 3 != 2) mask.Column(x)[y] = (x / 9) % 2 ? 255 : 0;
            // The reference has to run first, because BlurEdges changes the mask in place.
            const TChannel expected = refBlurEdges(mask, rect, sigma);
            mask.BlurEdges(rect, sigma);
            EXPECT_TRUE(samePlane(mask, expected)) << sigma;
        }
    }
}

TEST(ChannelFilters, BlurEdgesTouchesOnlyPixelsNearTheEdge) {
    TChannel step(100, 10);
    for (int x = 50; x < 100; ++x)
        std::fill(step.Column(x), step.Column(x) + 10, uint8_t(255));
    const TChannel before = step;
    step.BlurEdges(TRect{0, 0, 100, 10}, 2.0); // h = 6
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 10; ++y)
            if (x < 44 || x > 56) {
                ASSERT_EQ(P(step, x, y), P(before, x, y)) << x;
            }
    // At x = 50, taps with 270 of the total weight of 450 fall on 255, which gives 153.
    EXPECT_NE(P(step, 50, 5), 255);
    for (uint8_t v : {uint8_t(0), uint8_t(255)}) {
        TChannel flat = test::filledPlane(30, 30, v);
        const TChannel same = flat;
        flat.BlurEdges(TRect{0, 0, 30, 30}, 3.0);
        EXPECT_TRUE(samePlane(flat, same));
    }
}

// ---- Levels, blends and tone ranges ----

TEST(ChannelFilters, LevelsTableAndMask) {
    const TChannel source = randomPlane(12, 10, 0, 0, 31);
    const TChannel mask = randomMask(12, 10, 0, 0, 32);
    TChannel out = randomPlane(12, 10, 0, 0, 33);
    const TChannel before = out;
    // The output plane holds different random values from the source, so a copy made for identity
    // settings would be noticed.
    out.LevelsRect(source, 0, 255, 0, 255, 1.0, nullptr, TRect{0, 0, 12, 10});
    EXPECT_TRUE(samePlane(out, before)); // identity: not even copied
    // A white point at or below the black point: below the black point the output black,
    // from the white point on the output white, and no division by the empty range.
    struct {
        uint8_t InLow, InHigh, OutLow, OutHigh;
    } const collapsed[] = {{50, 50, 0, 255}, {50, 50, 20, 230}, {200, 100, 10, 240}, {0, 0, 30, 90}};
    for (const auto& c : collapsed) {
        TChannel flat = before;
        flat.LevelsRect(source, c.InLow, c.InHigh, c.OutLow, c.OutHigh, 0.5, nullptr, TRect{0, 0, 12, 10});
        for (int x = 0; x < 12; ++x)
            for (int y = 0; y < 10; ++y)
                ASSERT_EQ(P(flat, x, y), P(source, x, y) < c.InLow ? c.OutLow : c.OutHigh)
                    << int(c.InLow) << ".." << int(c.InHigh) << " at " << x << "," << y;
    }
    out.LevelsRect(source, 20, 220, 10, 240, 0.8, &mask, TRect{2, 1, 9, 8});
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 10; ++y) {
            const int s = P(source, x, y), m = P(mask, x, y);
            const int t =
                s < 20 ? 10
                       : (s >= 220 ? 240 : int(std::nearbyint(std::pow((s - 20) / 200.0, 0.8) * 230 + 10)));
            const bool inRect = x >= 2 && x < 9 && y >= 1 && y < 8;
            // The blend is with the source, not with the old destination, which survives only at
            // mask 0 or outside the rectangle. For s = 120 the table gives 142, and mask 128 makes
            // that (142 + 120) × 128 >> 8 = 131. Mask 255 has no special case here: it leaves
            // 1/256 of the source and gives 141.
            const int expected = !inRect || m == 0 ? P(before, x, y) : (t * m + s * (256 - m)) >> 8;
            ASSERT_EQ(P(out, x, y), expected) << x << "," << y;
        }
    out.Levels(source, 0, 128, 0, 255, 1.0, nullptr);
    EXPECT_EQ(P(out, 0, 0), std::min(255, int(std::nearbyint(P(source, 0, 0) * 255 / 128.0))));
}

// Without a mask every pixel of the rectangle is its table value, those outside stay; in
// place each pixel reads its own value first. Every byte value passes through.
TEST(ChannelFilters, LevelsWithoutMaskIsTheTableInAndOutOfPlace) {
    // The 256 byte values fill the first sixteen rows, one value per pixel, so a mismatch points
    // straight to the table entry at fault.
    TChannel ramp(16, 17);
    for (int v = 0; v < 256; ++v)
        ramp.SetPixel(v % 16, v / 16, v);
    const auto table = [](int s) {
        return s < 9 ? 3 : (s >= 247 ? 250 : int(std::nearbyint(std::pow((s - 9) / 238.0, 1.7) * 247 + 3)));
    };
    const TRect rect{1, 0, 15, 17}; // columns of two words and a pixel
    // The constant 77 marks the pixels outside the rectangle in the separate destination; the
    // in-place plane must keep its ramp values there.
    TChannel from = test::filledPlane(16, 17, 77), inPlace = ramp;
    from.LevelsRect(ramp, 9, 247, 3, 250, 1.7, nullptr, rect);
    inPlace.LevelsRect(inPlace, 9, 247, 3, 250, 1.7, nullptr, rect);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 17; ++y) {
            const bool inRect = x >= 1 && x < 15;
            const int s = P(ramp, x, y);
            ASSERT_EQ(P(from, x, y), inRect ? table(s) : 77) << x << "," << y;
            ASSERT_EQ(P(inPlace, x, y), inRect ? table(s) : s) << x << "," << y;
        }
}

TEST(ChannelFilters, LinearLight) {
    const TChannel base = randomPlane(8, 8, 0, 0, 41), reference = randomPlane(8, 8, 0, 0, 42);
    const TChannel mask = randomMask(8, 8, 0, 0, 43);
    TChannel detail = test::filledPlane(8, 8, 128);
    TChannel full = test::filledPlane(8, 8, 255);
    TChannel out(8, 8);
    // Detail of 128 is neutral because 2 × 128 - 256 is 0. With a full mask the reference plane
    // plays no part, so the result is exactly the base.
    out.LinearLightRect(detail, base, reference, full, 1.0, 0.3, TRect{0, 0, 8, 8}, false);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            ASSERT_EQ(P(out, x, y), (255 * P(base, x, y) + P(base, x, y)) >> 8);
    const TChannel d = randomPlane(8, 8, 0, 0, 44);
    for (bool curve : {false, true}) {
        out.LinearLightRect(d, base, reference, mask, 0.6, 0.25, TRect{0, 0, 8, 8}, curve);
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y) {
                const int m = P(mask, x, y), ref = P(reference, x, y), b = P(base, x, y);
                int dv = P(d, x, y);
                // The curve compresses detail above 133 in steps that peak at 143 for 204 to 220
                // and then fall again: 200 becomes 142 and 255 becomes 140. Each entry of edges is
                // the first input that takes the entry of values at the same index.
                if (curve && dv > 133) {
                    const int edges[] = {134, 135, 137, 140, 144, 149, 156,
                                         165, 176, 189, 204, 221, 236, 249};
                    const int values[] = {133, 134, 135, 136, 137, 138, 139,
                                          140, 141, 142, 143, 142, 141, 140};
                    int i = 0;
                    while (i + 1 < 14 && dv >= edges[i + 1])
                        ++i;
                    dv = values[i];
                }
                int f = ref;
                if (m != 0) {
                    // For b = 100 and dv = 140, l is 100 + 30 = 130 and f is (154 × 130 + 102 ×
                    // 100) >> 8 = 118. The weight 154 is 0.6 × 256 rounded, and 102 is the
                    // remainder to 256.
                    const int l = ClampByte(b + int(std::nearbyint(1.25 * (2 * dv - 256))));
                    f = (154 * l + 102 * b) >> 8;
                    // Mask 255 must give f exactly, so it skips the blend, which would leave 1/256
                    // of the reference. With ref = 60 and f = 118, mask 128 gives 89.
                    if (m != 255) f = (ref * (256 - m) + f * m) >> 8;
                }
                ASSERT_EQ(P(out, x, y), f) << x << "," << y << " curve " << curve;
            }
    }
}

TEST(ChannelFilters, MixByMask) {
    const TChannel a = planeOf({{200, 200, 200}}), b = planeOf({{100, 100, 100}}),
                   m = planeOf({{0, 255, 128}});
    TChannel out(3, 1);
    out.MixByMask(a, b, m, TRect{0, 0, 3, 1});
    // Mask 0 gives b and 255 gives a exactly; blending with 255/256 would have given 199 instead
    // of 200. Mask 128 gives 150.
    EXPECT_EQ(test::rowsOf(out), (std::vector<std::vector<int>>{{100, 200, (128 * 200 + 128 * 100) >> 8}}));
}

TEST(ChannelFilters, ToneRangeWeights) {
    // Weights rise from the first bound to the second, stay at 256 up to the third and fall to the
    // fourth. The floor is 1, not 0, so values outside the range keep a trace of weight.
    const auto w = TChannel::ToneRangeWeights(0, 64, 128, 192);
    for (auto [v, expected] :
         {std::pair{0, 1}, {32, 128}, {100, 256}, {160, 128}, {200, 1}, {64, 256}, {192, 1}})
        EXPECT_EQ(w[size_t(v)], expected) << v;
    // Equal bounds leave a ramp of no width: the weight jumps from 1 at 49 to 256 at 50.
    const auto ends = TChannel::ToneRangeWeights(50, 50, 255, 255);
    EXPECT_EQ(ends[50], 256);
    EXPECT_EQ(ends[255], 256);
    EXPECT_EQ(ends[49], 1);
    const auto unordered = TChannel::ToneRangeWeights(100, 20, 10, 0); // made ascending: all 100
    EXPECT_EQ(unordered[100], 1);
    EXPECT_EQ(unordered[99], 1);
}

// The lower value picks the branch. Low 64 with up 200 gives 12800 >> 7 = 100; low 200 with up 200
// gives 255 - 3025 / 128 = 232. Both divisions drop the fraction, and the tests rely on that exact
// rounding.
int overlayOf(int low, int up) {
    return low >= 128 ? 255 - (255 - low) * (255 - up) / 128 : (low * up) >> 7;
}

TEST(ChannelFilters, ToneRangeOverlayAndMix) {
    const TChannel B = randomPlane(9, 7, 0, 0, 51), A = randomPlane(9, 7, 0, 0, 52),
                   base = randomPlane(9, 7, 0, 0, 53);
    const TChannel key = randomPlane(9, 7, 0, 0, 54), mask = randomMask(9, 7, 0, 0, 55);
    const auto w = TChannel::ToneRangeWeights(30, 90, 160, 220);
    const TRect rect{1, 1, 8, 6};
    // A null mask has to act like mask 255 throughout.
    for (const TChannel* m : {static_cast<const TChannel*>(nullptr), &mask}) {
        TChannel overlay = randomPlane(9, 7, 0, 0, 56), cached = overlay, mix = overlay;
        const TChannel before = overlay;
        TChannel cache(9, 7);
        overlay.OverlayToneRangeRect(B, A, base, key, m, 30, 90, 160, 220, rect);
        cached.OverlayToneRangeRectCached(B, A, base, key, cache, m, 30, 90, 160, 220, rect);
        // A cache covering only part of the rectangle keeps the overlay where it reaches.
        TChannel part(4, 3, 5, 4), partOut = before;
        partOut.OverlayToneRangeRectCached(B, A, base, key, part, m, 30, 90, 160, 220, rect);
        EXPECT_TRUE(samePlane(partOut, overlay));
        for (int x = 5; x < 9; ++x)
            for (int y = 4; y < 7; ++y) {
                // The partial cache spans columns 5 to 8 and rows 4 to 6 while the rectangle ends
                // before column 8 and row 6, so some of its pixels must stay 0.
                const bool written = x < 8 && y < 6 && (m ? P(mask, x, y) : 255) != 0;
                ASSERT_EQ(part.GetPixel(x, y), written ? overlayOf(P(A, x, y), P(B, x, y)) : 0)
                    << x << "," << y;
            }
        mix.MixToneRangeRect(B, A, key, m, 30, 90, 160, 220, rect);
        EXPECT_TRUE(samePlane(overlay, cached));
        for (int x = 0; x < 9; ++x)
            for (int y = 0; y < 7; ++y) {
                const int mv = m ? P(mask, x, y) : 255;
                const bool written = x >= 1 && x < 8 && y >= 1 && y < 6 && mv != 0;
                const int ov = overlayOf(P(A, x, y), P(B, x, y)), wt = w[P(key, x, y)];
                // The overlay is mixed with base by tone weight. A key of 60 lies halfway up the
                // 30 to 90 ramp and weighs 128, so base 100 and overlay 200 give 150. A partial
                // mask then blends that result with base again, not with the old destination.
                const int r = ((256 - wt) * P(base, x, y) + ov * wt) >> 8;
                // The mix blends B over A by the same weights; base plays no part, and a partial
                // mask falls back to A.
                const int r2 = (wt * P(B, x, y) + (256 - wt) * P(A, x, y)) >> 8;
                ASSERT_EQ(P(overlay, x, y),
                          !written ? P(before, x, y)
                                   : (mv == 255 ? r : ((256 - mv) * P(base, x, y) + r * mv) >> 8));
                // The cache holds the bare overlay value, before tone weight and mask are applied.
                ASSERT_EQ(P(cache, x, y), written ? ov : 0);
                ASSERT_EQ(P(mix, x, y), !written
                                            ? P(before, x, y)
                                            : (mv == 255 ? r2 : ((256 - mv) * P(A, x, y) + mv * r2) >> 8));
            }
    }
}

TEST(ChannelFilters, OverlayValue) {
    const TChannel source = randomPlane(6, 6, 0, 0, 61), mask = randomMask(6, 6, 0, 0, 62);
    for (const TChannel* m : {static_cast<const TChannel*>(nullptr), &mask}) {
        TChannel out = randomPlane(6, 6, 0, 0, 63);
        const TChannel before = out;
        out.OverlayValueRect(200, source, m, TRect{0, 0, 6, 6}, 0.7);
        // Opacity becomes a whole number of 256ths: 0.7 × 256 = 179.2, so 179.
        const int g = int(std::nearbyint(0.7 * 256));
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 6; ++y) {
                const int v = P(source, x, y), ov = overlayOf(v, 200);
                int expected;
                if (!m) {
                    expected = ((256 - g) * v + g * ov) >> 8;
                } else {
                    const int mv = P(mask, x, y);
                    // The mask blend comes before the opacity blend, and each truncates, so
                    // swapping them could shift results by one. For v = 100 the overlay is 156;
                    // mask 128 gives t = 128, and opacity then gives 119.
                    const int t = mv == 255 ? ov : ((256 - mv) * v + ov * mv) >> 8;
                    expected = mv == 0 ? P(before, x, y) : (g * t + (256 - g) * v) >> 8;
                }
                ASSERT_EQ(P(out, x, y), expected);
            }
    }
}

// ---- Morphology and ellipse ----

TChannel refMorphology(const TChannel& c, int R, const TChannel* label, int K, bool dilate) {
    // Scans the disc around each pixel, always reading c and writing out, so one changed pixel
    // cannot spread into the next. P is local to the plane, but the label has its own offset and
    // is therefore read by absolute position.
    TChannel out = c;
    for (int x = 0; x < c.Width(); ++x)
        for (int y = 0; y < c.Height(); ++y) {
            const int v = P(c, x, y);
            // A pixel already at the extreme cannot change, and one whose label is K is exempt.
            // Exempt pixels still count as neighbours of others.
            if (v == (dilate ? 255 : 0) || (label && label->GetPixel(x + c.Left(), y + c.Top()) == K))
                continue;
            int best = v;
            for (int dx = -R; dx <= R; ++dx)
                for (int dy = -R; dy <= R; ++dy)
                    if (dx * dx + dy * dy <= R * R && x + dx >= 0 && x + dx < c.Width() && y + dy >= 0 &&
                        y + dy < c.Height())
                        best = dilate ? std::max(best, P(c, x + dx, y + dy))
                                      : std::min(best, P(c, x + dx, y + dy));
            out.Column(x)[y] = uint8_t(best);
        }
    return out;
}

TEST(ChannelFilters, ErodeAndDilateMatchTheReference) {
    const TChannel label = randomMask(20, 20, 1, 1, 71);
    for (int R : {0, 1, 2, 4}) {
        TChannel c = randomMask(17, 13, 2, 3, 72);
        TChannel e = c, d = c, dl = c, el = c;
        e.Erode(R);
        d.Dilate(R, nullptr, 0);
        dl.Dilate(R, &label, 255);
        ErodeChannel(el, R, label, 0);
        EXPECT_TRUE(samePlane(e, refMorphology(c, R, nullptr, 0, false))) << R;
        EXPECT_TRUE(samePlane(d, refMorphology(c, R, nullptr, 0, true))) << R;
        EXPECT_TRUE(samePlane(dl, refMorphology(c, R, &label, 255, true))) << R;
        EXPECT_TRUE(samePlane(el, refMorphology(c, R, &label, 0, false))) << R;
    }
    TChannel spot = planeOf({{100, 100, 100}, {100, 255, 100}, {100, 100, 100}});
    spot.Erode(1);
    EXPECT_EQ(P(spot, 1, 1), 100);
    TChannel corner = planeOf({{50, 10, 200}, {10, 200, 200}, {200, 200, 200}});
    corner.Erode(1);
    // The corner takes the lowest of itself and the two neighbours inside the plane: min(50, 10,
    // 10) = 10.
    EXPECT_EQ(P(corner, 0, 0), 10);
    EXPECT_EQ(P(corner, 2, 2), 200);
}

// The strip-wise erosion against the plain disc scan: thin, tiny and wide planes, discs
// wider than the plane, a label plane that exempts some pixels, one and many threads.
TEST(ChannelFilters, MorphologyOfLargeDiscsMatchesThePlainScanOnEveryThreadCount) {
    struct Size {
        int W, H;
    };
    for (const Size S : {Size{1, 1}, Size{1, 40}, Size{40, 1}, Size{97, 61}, Size{130, 9}})
        for (int R : {1, 3, 7, 13, 30, 200}) {
            // The plane starts at (-3, 5) and the label two pixels further out on each side, so a
            // label read with the plane's local coordinates would pick the wrong pixels.
            const TChannel c = randomPlane(S.W, S.H, -3, 5, uint64_t(80 + R + S.W));
            const TChannel label = randomMask(S.W + 4, S.H + 4, -5, 3, uint64_t(90 + R));
            // The plain scan costs about R² per pixel, so it runs once per size and radius, and
            // the thread counts share the result.
            const TChannel erodeRef = refMorphology(c, R, &label, 0, false);
            const TChannel dilateRef = refMorphology(c, R, nullptr, 0, true);
            for (unsigned threads : {1u, 3u, 8u}) {
                TParallelWorkersCap cap(threads);
                TChannel e = c, d = c;
                ErodeChannel(e, R, label, 0);
                d.Dilate(R, nullptr, 0);
                EXPECT_TRUE(samePlane(e, erodeRef)) << S.W << "x" << S.H << " R " << R << " threads " << threads;
                EXPECT_TRUE(samePlane(d, dilateRef)) << S.W << "x" << S.H << " R " << R << " threads " << threads;
            }
        }
}

TEST(ChannelFilters, FillEllipse) {
    TChannel c(11, 7, 10, 20);
    // The centre is absolute, so it is local (5, 0), and the half of the ellipse above the plane
    // is clipped. With radii 3 and 2, the top row spans columns 2 to 8, and row 2 still holds the
    // centre column.
    c.FillEllipse(15, 20, 3, 2, 9); // centred on the top row
    EXPECT_EQ(P(c, 5, 0), 9);
    EXPECT_EQ(P(c, 2, 0), 9);
    EXPECT_EQ(P(c, 1, 0), 0);
    EXPECT_EQ(P(c, 5, 2), 9);
    EXPECT_EQ(P(c, 5, 3), 0);
    // Row 1: half-width round(3 × √(1 − 1/4)) = 3.
    EXPECT_EQ(P(c, 2, 1), 9);
    TChannel none(5, 5);
    none.FillEllipse(2, 2, 2, 0, 9); // no height: nothing
    EXPECT_EQ(P(none, 2, 2), 0);
    TChannel edge(4, 4);
    // The centre lies left of the plane, but the radius of 100 reaches past the right edge, so
    // column 3 of the centre row is filled.
    edge.FillEllipse(-10, 2, 100, 1, 5); // clipped to the plane
    EXPECT_EQ(P(edge, 3, 2), 5);
}

// The run look-up against the table read one byte at a time: every run length around the
// 64-byte blocks, runs that start off any alignment, in place and into another buffer;
// bytes past the run stay as they were.
TEST(ChannelFilters, LookUpRunGivesTheTablesBytes) {
    TRandom random(42);
    uint8_t table[256];
    for (uint8_t& t : table)
        t = uint8_t(random.nextInt(256));
    // The longest run ends at byte 202 of 300, which leaves a tail where writes past the run would
    // show.
    std::vector<uint8_t> in(300);
    for (uint8_t& v : in)
        v = uint8_t(random.nextInt(256));
    for (const bool inPlace : {false, true})
        for (int offset = 0; offset < 3; ++offset)
            for (int n = 0; n <= 200; ++n) {
                SCOPED_TRACE(::testing::Message() << n << " bytes from " << offset << (inPlace ? ", in place" : ""));
                // Out of place, the 0xCD filler marks the bytes the call must not write. In place,
                // got starts as the input itself, and the same pointer serves as source and
                // destination.
                std::vector<uint8_t> want(in), got(inPlace ? in : std::vector<uint8_t>(in.size(), 0xCD));
                if (!inPlace) want.assign(in.size(), 0xCD);
                for (int i = 0; i < n; ++i)
                    want[size_t(offset + i)] = table[in[size_t(offset + i)]];
                detail::lookUpRun(table, (inPlace ? got.data() : in.data()) + offset, got.data() + offset, n);
                ASSERT_EQ(got, want);
            }
}

} // namespace
} // namespace tessel
