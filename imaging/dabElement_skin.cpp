// TDABLayer: skin and red-eye selection. The operations write into the attached
// selection; without one they do nothing and return 0.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "imaging/dabElement.h"
#include "imaging/dabElement_pixels.h"
#include "imaging/dabElement_seedfill.h"

namespace tessel {

using detail::clipToLayer;
using detail::isEmpty;

namespace {

// Normalised skin chroma of a pixel.
struct TSkinChroma {
    double Cb = 0;
    double Cr = 0;
};

// The luma y is needed only to normalise the chroma, which NormalizeSkinCbCr changes in place; it
// is dropped afterwards.
TSkinChroma skinChroma(uint8_t R, uint8_t G, uint8_t B) {
    double y, cb, cr;
    ByteRGBToYCbCr(R, G, B, y, cb, cr);
    NormalizeSkinCbCr(y, cb, cr);
    return {cb, cr};
}

// Skin likelihood of normalised chroma: the table value / 256 inside the table, else 0.
double skinLikelihood(const TSkinChroma& c) {
    // The limits are tested on the unrounded chroma. The indices come from rounding afterwards, so
    // they are checked again against the table's own size before it is read.
    if (c.Cb < 69 || c.Cb > 137 || c.Cr < 132 || c.Cr > 194) return 0;
    const int cb = int(std::nearbyint(c.Cb)) - kSkinCbFirst, cr = int(std::nearbyint(c.Cr)) - kSkinCrFirst;
    if (cb < 0 || cb >= kSkinColumns || cr < 0 || cr >= kSkinRows) return 0;
    return SkinTable[cr][cb] / 256.0;
}

// One chroma histogram: 8 bins of 10 units from First, each with a count and the sum of
// the rounded samples.
class TChromaHistogram {
public:
    explicit TChromaHistogram(int First) : First_(First) {}

    // Counts the sample in its own bin and in the nearer neighbouring one.
    void add(double Value) {
        // With First 70, a sample of 87 lies at 1.7 and counts in bins 1 and 2; 83 lies at 1.3 and
        // counts in bins 1 and 0; 72 lies at 0.2 and counts in bin 0 alone. Sharing samples this
        // way keeps a cluster that straddles a bin edge from being split into two weak peaks.
        const double position = (Value - First_) / 10;
        const int bin = int(position);
        const int rounded = int(std::nearbyint(Value));
        put(bin, rounded);
        if (bin < int(std::nearbyint(position)))
            put(bin + 1, rounded);
        else if (bin > 0)
            put(bin - 1, rounded);
    }
    // The first bin with the largest count.
    int peak() const { return int(std::max_element(count_.begin(), count_.end()) - count_.begin()); }
    // Must be above zero before mean is called for the same bin, since mean divides by it. An
    // empty histogram has its peak at bin 0 with a count of 0.
    int count(int Bin) const { return count_[size_t(Bin)]; }
    // The rounded mean of the bin's samples.
    int mean(int Bin) const { return int(std::nearbyint(double(sum_[size_t(Bin)]) / count_[size_t(Bin)])); }

private:
    // The bin is not range-checked: samples must lie from First up to, but not including, First +
    // 70, so that bin + 1 is at most 7.
    void put(int Bin, int Value) {
        ++count_[size_t(Bin)];
        sum_[size_t(Bin)] += Value;
    }

    int First_;
    std::array<int, 8> count_{};
    // Samples near 200 would overflow a 32-bit sum after roughly ten million of them.
    std::array<int64_t, 8> sum_{};
};

// The skin selection of SelectSkinInRect (Tolerance 15) and SelectSkinNear (20, and no
// likelihood test on a selection with a hard mask).
int selectSkin(TDABLayer& Layer, const TRect& Rect, bool UseHistogram, int& CbCentre, int& CrCentre,
               int Tolerance, bool LikelihoodWithHardMask) {
    TDABSelect* selection = Layer.Selection;
    if (!selection) return 0;
    const TRect c = clipToLayer(Rect, Layer);

    // Skin centre from a 4-pixel grid.
    TChromaHistogram cbBins(70), crBins(130);
    for (int x = c.Left; x < c.Right; x += 4) {
        const int i = x - Layer.Left;
        const uint8_t *r = Layer.R.Column(i), *g = Layer.G.Column(i), *b = Layer.B.Column(i);
        for (int y = c.Top - Layer.Top; y < c.Bottom - Layer.Top; y += 4) {
            const TSkinChroma s = skinChroma(r[y], g[y], b[y]);
            // These open ranges are also what keeps both histograms within their eight bins: each
            // position stays above 0 and below 7.
            if (s.Cb > 70 && s.Cb < 140 && s.Cr > 130 && s.Cr < 200) {
                cbBins.add(s.Cb);
                crBins.add(s.Cr);
            }
        }
    }
    // CbCentre and CrCentre are read and written. A pair of zeros on entry receives the measured
    // centre, while any other pair is left as the caller gave it. UseHistogram decides separately
    // whether this call compares pixels with the measured centre.
    double centreCb = CbCentre, centreCr = CrCentre;
    const int cbPeak = cbBins.peak(), crPeak = crBins.peak();
    if (cbBins.count(cbPeak) > 0 && crBins.count(crPeak) > 0) {
        const int cb = cbBins.mean(cbPeak), cr = crBins.mean(crPeak);
        if (CbCentre == 0 && CrCentre == 0) {
            CbCentre = cb;
            CrCentre = cr;
        }
        if (UseHistogram) {
            centreCb = cb;
            centreCr = cr;
        }
    }

    const bool hard = selection->HasHardMask();
    const bool testLikelihood = !hard || LikelihoodWithHardMask;
    const double t = Tolerance;
    int count = 0;
    for (int x = c.Left; x < c.Right; ++x) {
        const int i = x - Layer.Left, sx = x - selection->Left;
        const bool columnInside = sx >= 0 && sx < selection->W;
        // With a hard mask, pixels outside the selection are neither tested nor counted. Without
        // one they still add to the returned count, though there is no cell to mark for them.
        if (hard && !columnInside) continue;
        const uint8_t *r = Layer.R.Column(i), *g = Layer.G.Column(i), *b = Layer.B.Column(i);
        for (int y = c.Top; y < c.Bottom; ++y) {
            const int j = y - Layer.Top, sy = y - selection->Top;
            const bool inside = columnInside && sy >= 0 && sy < selection->H;
            if (hard && !inside) continue;
            // Dark pixels are dropped before the chroma conversion: a grey of 40 sums to 160 and
            // is skipped, 41 sums to 164 and goes on.
            if (r[j] + 2 * g[j] + b[j] <= 160) continue;
            const TSkinChroma s = skinChroma(r[j], g[j], b[j]);
            const double db = s.Cb - centreCb, dr = s.Cr - centreCr;
            // The test on the sum cuts two corners off the square around the centre. With a
            // tolerance of 15, offsets of 10 and 10 fail because they sum to 20, while 10 and -10
            // pass.
            if (std::abs(dr) >= t || std::abs(db) >= t || std::abs(db + dr) >= t) continue;
            // A table value of 25 gives about 0.098 and is rejected, 26 gives about 0.102 and
            // passes. Chroma outside the table scores 0 and is rejected too.
            if (testLikelihood && skinLikelihood(s) <= 0.1) continue;
            ++count;
            if (inside) detail::selectCell(*selection, sx, sy);
        }
    }
    selection->SetHasSelection(true);
    return count;
}

// Red sits at 0 on the hue circle, so the range wraps around and takes in both ends.
bool isRedHue(double H) {
    return H < 20 || H > 300;
}

} // namespace

int TDABLayer::SelectSkinInRect(const TRect& Rect, bool UseHistogram, int& CbCentre, int& CrCentre) {
    return selectSkin(*this, Rect, UseHistogram, CbCentre, CrCentre, 15, true);
}

int TDABLayer::SelectSkinNear(const TRect& Rect, bool UseHistogram, int& CbCentre, int& CrCentre) {
    return selectSkin(*this, Rect, UseHistogram, CbCentre, CrCentre, 20, false);
}

int TDABLayer::SelectRect(const TRect& Rect) {
    if (!Selection) return 0;
    const TRect c = clipToLayer(Rect, *this);
    if (isEmpty(c)) {
        Selection->SetHasSelection(true);
        return 0;
    }
    // The cells are marked only where the selection overlaps, but the returned area is that of the
    // rectangle clipped to the layer. If 40 of 100 such pixels lie in the selection, 40 are marked
    // and 100 is returned.
    const TRect s = clipToLayer(c, *Selection);
    for (int x = s.Left; x < s.Right; ++x)
        for (int y = s.Top; y < s.Bottom; ++y)
            detail::selectCell(*Selection, x - Selection->Left, y - Selection->Top);
    Selection->SetHasSelection(true);
    return (c.Right - c.Left) * (c.Bottom - c.Top);
}

int TDABLayer::SelectRedEye(int X, int Y, double MinValue, double MinSaturation) {
    if (!Selection) return 0;
    return detail::seedFill(*Selection, detail::clampSeed(*this, X, Y), [&](int x, int y) {
        const detail::TRGB c = detail::neighbourColour(*this, x, y);
        double h, s, v;
        RGBToHSV(c.R, c.G, c.B, h, s, v);
        // The upper bound on v is strict, so a colour at full value stops the fill even when its
        // hue is red.
        return isRedHue(h) && MinValue < v && v < 1 && s > MinSaturation;
    });
}

void TDABLayer::CorrectRedEye(int Darkness, double MinValue, const TRect& Rect) {
    const int rows = std::max(0, Rect.Bottom - Rect.Top);
    // The total counts the rows of the unclipped Rect, and the position jumps to it at the end, so
    // progress completes even when nothing is corrected.
    ProgressBar().setTotal(rows);
    // Outside the layer nothing can be written, and an unselected pixel keeps its colour.
    const TRect c = Selection ? clipToLayer(clipToLayer(Rect, *this), *Selection) : TRect{};
    const int d = Darkness;
    // Reduction of a soft or unselected pixel that is not red, by mask value.
    const auto softReduction = [d](int m) {
        // With a Darkness of 60, mask values 230, 180, 120 and 50 give reductions of 30, 20, 15
        // and 12.
        if (m >= 201 && m <= 253) return int(std::nearbyint(d / 2.0));
        if (m >= 151 && m <= 200) return int(std::nearbyint(d / 3.0));
        if (m >= 101 && m <= 150) return int(std::nearbyint(d / 4.0));
        if (m >= 1 && m <= 100) return int(std::nearbyint(d / 5.0));
        return 0;
    };
    const int h = c.Bottom - c.Top;
    for (int x = c.Left; x < c.Right; ++x) {
        // Each pointer is moved to row c.Top from its own plane's origin, so one y addresses the
        // same document pixel in the layer and in the mask.
        uint8_t* r = R.Column(x - Left) + (c.Top - Top);
        uint8_t* g = G.Column(x - Left) + (c.Top - Top);
        uint8_t* b = B.Column(x - Left) + (c.Top - Top);
        const uint8_t* mask = Selection->Mask.Column(x - Selection->Left) + (c.Top - Selection->Top);
        for (int y = 0; y < h; ++y) {
            const int m = mask[y];
            if (m == 0) continue;
            const int grey = (30 * r[y] + 59 * g[y] + 11 * b[y]) / 100;
            // Fully selected pixels turn grey whatever their hue. They are written directly
            // because the blend below, at m = 255, would keep 1/256 of the old colour.
            if (m == 255) {
                r[y] = g[y] = b[y] = uint8_t(ClampByte(std::max(grey - d, 0)));
                continue;
            }
            double h, s, v;
            RGBToHSV(r[y], g[y], b[y], h, s, v);
            const int k = isRedHue(h) && v > MinValue && s > 0.2 ? d : softReduction(m);
            const int target = ClampByte(std::max(grey - k, 0));
            // All three channels move towards one grey, which removes colour as well as darkening.
            // A channel of 200 with m = 128 and target 40 becomes (25600 + 5120) >> 8 = 120.
            r[y] = uint8_t((r[y] * (256 - m) + m * target) >> 8);
            g[y] = uint8_t((g[y] * (256 - m) + m * target) >> 8);
            b[y] = uint8_t((b[y] * (256 - m) + m * target) >> 8);
        }
    }
    ProgressBar().setPosition(rows);
}

int TDABLayer::GrowSelection(const TRect& Rect) {
    if (!Selection) return 0;
    TChannel& mask = Selection->Mask;
    const TRect c = clipToLayer(Rect, *Selection);
    // Four direct neighbours and one diagonal, so a lone pixel at (5, 5) also gains (6, 5), (5,
    // 4), (4, 5), (5, 6) and (6, 4). Only mask bytes are changed, not the hard mask.
    static constexpr int kSteps[5][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}, {1, -1}};
    for (int x = c.Left; x < c.Right; ++x)
        for (int y = c.Top; y < c.Bottom; ++y) {
            if (mask.GetPixel(x, y) != 255) continue;
            for (const auto& step : kSteps)
                if (mask.GetPixel(x + step[0], y + step[1]) == 0)
                    mask.SetPixel(x + step[0], y + step[1], 254);
        }
    for (int x = c.Left; x < c.Right; ++x)
        for (int y = c.Top; y < c.Bottom; ++y)
            if (mask.GetPixel(x, y) == 254) mask.SetPixel(x, y, 255);
    return 0;
}

} // namespace tessel
