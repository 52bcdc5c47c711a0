// The document's colour and tone adjustments, automatic corrections, red-eye correction
// and the selection commands that go with them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/ProgressFill.h"
#include "engine/core.h"

namespace tessel {

namespace {

using TLevelPoints = TDABLayer::TLevelPoints;

// Bounds of the selection's non-zero mask; the active flag is left as it was.
TRect maskBounds(TDABSelect& Selection) {
    const bool active = Selection.HasSelection;
    TRect r;
    Selection.GetBounds(r);
    Selection.HasSelection = active;
    return r;
}

// Clamping to a billion either way before the cast keeps a huge value from overflowing int. With
// the default rounding mode, ties go to the even number, so 242.5 gives 242.
int roundToInt(double Value) {
    return int(std::nearbyint(std::clamp(Value, -1e9, 1e9)));
}

uint8_t clampByte(int Value) {
    return uint8_t(std::clamp(Value, 0, 255));
}

// ---- automatic colour ----

struct TColourCandidate {
    // A negative X marks a blank filler entry, which is what Real() tests.
    int X = -1, Y = -1;
    uint8_t R = 0, G = 0, B = 0;
    double S = 0; // brightness (R + G + B) / 3
    int Spread = 0;
    bool Real() const { return X >= 0; }
    bool SameColour(const TColourCandidate& O) const { return R == O.R && G == O.G && B == O.B; }
};

// Ten candidates ordered by brightness (Bright: descending, else ascending), spread apart
// by at least D pixels in x or y.
class TCandidateList {
public:
    TCandidateList(bool Bright, int D) : Bright(Bright), D(D) {
        // A blank holds the worst brightness for its list, 0 when bright and 255 when dark, so
        // blanks stay behind the real entries and are displaced first.
        Blank.R = Blank.G = Blank.B = Bright ? 0 : 255;
        Blank.S = Bright ? 0 : 255;
        Entries.fill(Blank);
    }

    // Walks the list from the best entry down. P is dropped if it meets its own colour or a better
    // entry close by, and takes the place of the first entry it beats. On equal brightness the
    // smaller channel spread wins.
    void Offer(const TColourCandidate& P) {
        // The test is strict, so a pixel that only ties with the last entry is turned away without
        // a walk. This also keeps pure black out of a bright list that still ends in blanks.
        if (!Beats(P.S, Entries.back().S)) return;
        for (size_t k = 0; k < Entries.size(); ++k) {
            const TColourCandidate& e = Entries[k];
            if (e.SameColour(P)) return;
            if (Beats(P.S, e.S) || (P.S == e.S && P.Spread < e.Spread)) {
                // Weaker neighbours must go before the insertion, or two entries close together
                // would remain. Entries before k need no such check, since the walk has already
                // found them not near P. What is left from k on ranks no higher than P, so the
                // order holds.
                RemoveNear(k, P);
                // Shifts the tail back by one place to free slot k; the tenth entry falls off.
                std::copy_backward(Entries.begin() + long(k), Entries.end() - 1, Entries.end());
                Entries[k] = P;
                return;
            }
            if (Near(e, P)) return;
        }
    }

    const std::array<TColourCandidate, 10>& List() const { return Entries; }

private:
    bool Beats(double S, double Other) const { return Bright ? S > Other : S < Other; }
    // Both offsets must be within D: with D = 19, an offset of (19, 19) is near and (20, 0) is
    // not. Blanks are never near anything.
    bool Near(const TColourCandidate& E, const TColourCandidate& P) const {
        return E.Real() && std::abs(E.X - P.X) <= D && std::abs(E.Y - P.Y) <= D;
    }
    void RemoveNear(size_t From, const TColourCandidate& P) {
        // remove_if keeps the survivors in order, and refilling the freed end with blanks keeps
        // the array at ten valid entries.
        auto end = std::remove_if(Entries.begin() + long(From), Entries.end(),
                                  [&](const TColourCandidate& E) { return Near(E, P); });
        std::fill(end, Entries.end(), Blank);
    }

    bool Bright;
    int D;
    TColourCandidate Blank;
    std::array<TColourCandidate, 10> Entries;
};

// The entry of lowest saturation among the leading entries that Keep accepts; on equal
// saturation the hue nearest 240 degrees. Null when no real entry qualifies.
template <class F>
const TColourCandidate* leastSaturated(const std::array<TColourCandidate, 10>& List, F&& Keep, double& Hue) {
    // The result points into List, so the list must outlive it. Hue is written only when an entry
    // is chosen; otherwise the caller's value stays.
    const TColourCandidate* best = nullptr;
    double bestSat = 0, bestDist = 0;
    for (const TColourCandidate& e : List) {
        // Stopping at the first refusal is enough only because the list is sorted by brightness
        // with blanks last, and Keep is expected to be a brightness threshold.
        if (!e.Real() || !Keep(e)) break;
        double h, s, v;
        ByteRGBToHSV(e.R, e.G, e.B, h, s, v);
        // Hue is circular, so a distance above 180 is taken the other way round: hue 30 is 210
        // away at first and 150 after the correction.
        double d = std::abs(240 - h);
        if (d > 180) d = 360 - d;
        if (!best || s < bestSat || (s == bestSat && d < bestDist)) {
            best = &e;
            bestSat = s, bestDist = d, Hue = h;
        }
    }
    return best;
}

// White point pulled toward pure white by its colour cast.
void limitWhiteCast(int& R, int& G, int& B) {
    // The cast c is the gap between the largest and smallest channel, and t is the part of the
    // distance to 255 that is kept. Up to 29 the colour stays as it is, and from 40 it becomes
    // pure white. At c = 35, t is 0.5 and a channel of 235 becomes 245.
    const int c = std::max({R, G, B}) - std::min({R, G, B});
    const double t = c <= 29 ? 1.0 : c <= 39 ? 1 - (c - 30) / 10.0 : 0.0;
    for (int* v : {&R, &G, &B})
        *v = roundToInt(255 - (255 - *v) * t);
}

// Black point pulled toward pure black by its colour cast; the allowed cast depends on
// its hue.
void limitBlackCast(int& R, int& G, int& B, double Hue) {
    // Casts below lo leave the point alone and casts from 2 * lo on turn it black, with a linear
    // fade between. lo falls from 16 to 8 as the hue nears 60 to 120. At hue 45, lo is 12 and hi
    // is 24, so a cast of 18 halves each channel.
    const int c = std::max({R, G, B}) - std::min({R, G, B});
    double lo;
    if (Hue <= 30 || Hue >= 150)
        lo = 16;
    else if (Hue < 60)
        lo = 16 - (Hue - 30) * 8 / 30;
    else if (Hue < 120)
        lo = 8;
    else
        lo = 8 + (Hue - 120) * 8 / 30;
    const double hi = 2 * lo;
    const double t = c < lo ? 1.0 : c < hi ? 1 - (c - lo) / (hi - lo) : 0.0;
    for (int* v : {&R, &G, &B})
        *v = roundToInt(*v * t);
}

// Percentage of the levels 1..254 that lie in [From, To].
double levelShare(const THistogram& Hist, int From, int To) {
    // Levels 0 and 255 count in neither sum. An empty histogram, or a From above To, gives 0
    // rather than a division by zero.
    double part = 0, all = 0;
    for (int i = 1; i <= 254; ++i) {
        all += Hist[size_t(i)];
        if (i >= From && i <= To) part += Hist[size_t(i)];
    }
    return all > 0 ? 100 * part / all : 0;
}

// ---- automatic balance ----

// The level range of a histogram over 1..254 trimmed of its sparse ends; false when it
// is empty.
bool trimmedRange(const THistogram& Hist, int& Low, int& High) {
    double total = 0;
    for (int i = 1; i <= 254; ++i)
        total += Hist[size_t(i)];
    if (total == 0) return false;
    // An end is trimmed while its levels are sparse and the trimmed amount is small. With a total
    // of 100000, sparse is 20 and tail is 100. If levels 1 to 9 hold 5 each and level 10 holds
    // 500, the scan stops at 10 and Low becomes 9.
    const double sparse = total * 0.0002, tail = total * 0.001;
    int i = 1;
    double acc = 0;
    while (i < 254 && Hist[size_t(i)] < sparse && acc < tail)
        acc += Hist[size_t(i + 1)], ++i;
    Low = i - 1;
    i = 254, acc = 0;
    while (i > 1 && Hist[size_t(i)] < sparse && acc < tail)
        acc += Hist[size_t(i - 1)], --i;
    High = i + 1;
    return true;
}

// The curve is continuous: 1 up to M = 32, down to 0.775 at 96, 0.85 at 112, 1 again at 128, then
// rising to about 1.22 at 255.
double balanceGamma(int M, int H1) {
    double g;
    if (M < 32)
        g = 1.0;
    else if (M < 96)
        g = 1 - (M - 32) * 0.225 / 64;
    else if (M < 112)
        g = 0.775 + 0.075 * (M - 96) / 16;
    else if (M < 128)
        g = 0.85 + 0.15 * (M - 112) / 16;
    else
        g = 1.0 + 0.22 * (M - 128) / 128;
    // A low upper limit weakens the correction by pulling gamma toward 1: 0.775 with H1 = 80
    // becomes 0.8875.
    if (H1 < 160) g = (g - 1) * H1 / 160 + 1;
    return g;
}

} // namespace

// ---- shared helpers ----

TDABLayer* TMyFilter::KindLayer(int Kind) const {
    // The preview layer can be null, so callers test the result. Every kind other than osPreview
    // means the target.
    return Kind == osPreview ? FRegion.get() : FTarget;
}

TRect TMyFilter::RegionRect() const {
    if (!FRegion) return {};
    if (FRegionSelection && FRegionSelection->HasSelection) return maskBounds(*FRegionSelection);
    return {FRegion->Left, FRegion->Top, FRegion->Left + FRegion->W, FRegion->Top + FRegion->H};
}

// The marked rectangle is also returned, so that callers can edit exactly the area they reported
// as changed.
TRect TMyFilter::MarkTargetBox() {
    TDABSelect* selection = FTarget->Selection;
    const TRect r =
        selection && selection->HasSelection
            ? maskBounds(*selection)
            : TRect{FTarget->Left, FTarget->Top, FTarget->Left + FTarget->W, FTarget->Top + FTarget->H};
    MarkChanged(r);
    return r;
}

void TMyFilter::MarkSelectionBox() {
    if (FSelection->HasSelection) {
        TRect r;
        GetSelectionBounds(r);
        MarkChanged(r);
    } else {
        MarkChanged(0, 0, FWidth, FHeight);
    }
}

// ---- hue/saturation, desaturation, sepia, high key ----

void TMyFilter::AdjustHueSaturation(int Hue, int Saturation, int Lightness, int Kind) {
    // At step 1 the adjustment goes to the output layer instead of the target. The null test below
    // covers a missing region or output.
    TDABLayer* layer = Kind == osPreview ? FRegion.get() : FStep == 1 ? FOutput.get() : FTarget;
    if (!layer) return;
    layer->AdjustHSL(Hue, Saturation, Lightness, FStep == 1);
    if (Kind == osPreview) return;
    MarkSelectionBox();
    RecomputeOutput(true);
    ClearRect(FPendingRect);
}

void TMyFilter::Desaturate(int Kind) {
    // Unlike the methods that go through KindLayer, this one rejects unknown kinds with an
    // exception instead of treating them as the target.
    if (Kind == osOutput) {
        FTarget->Desaturate(false);
        MarkSelectionBox();
    } else if (Kind == osPreview) {
        if (!FRegion) return;
        FRegion->Desaturate(false);
        MarkChanged(0, 0, FRegion->W, FRegion->H);
    } else {
        throw TDocumentError("Desaturate: Unsupported Layer");
    }
    ClearRect(FPendingRect);
}

void TMyFilter::Sepia(int Hue, int Saturation, int Lightness, int Kind) {
    TDABLayer* layer = KindLayer(Kind);
    if (!layer) return;
    const TRect rect = Kind == osPreview ? RegionRect() : MarkTargetBox();
    layer->ColorizeRect(Hue, Saturation, Lightness, rect);
}

void TMyFilter::HighKey(int ColourR, int ColourG, int ColourB, double Amount, const TLevelPoints& Master,
                        const TLevelPoints& PointsR, const TLevelPoints& PointsG, const TLevelPoints& PointsB,
                        double Gamma, int Kind) {
    TDABLayer* layer = KindLayer(Kind);
    if (!layer) return;
    const bool region = Kind == osPreview;
    const TRect rect = region ? RegionRect() : MarkTargetBox();
    const TProgressFill progress(20 * std::max(rect.Right - rect.Left, 0));
    const bool useSelection =
        region ? FRegionSelection && FRegionSelection->HasSelection : FSelection->HasSelection;
    // The channel levels run first, in place, and the master levels then work on their result, so
    // swapping the two calls could change the picture.
    layer->LevelsRGB(*layer, PointsR, PointsG, PointsB, Gamma, useSelection);
    layer->Levels(*layer, Master.InLow, Master.InHigh, Master.OutLow, Master.OutHigh, Gamma, useSelection);
    // The blend is split into five passes, each reading what the previous one left; an Amount of
    // 0.5 is applied as 0.1 per pass.
    if (Amount != 0)
        for (int pass = 0; pass < 5; ++pass)
            layer->MaskedBlend(clampByte(ColourR), clampByte(ColourG), clampByte(ColourB), *layer, rect,
                               Amount / 5);
    if (!region) RecomputeOutput(true);
}

// ---- automatic corrections ----

void TMyFilter::AutoLevel() {
    THistogram hist[3] = {};
    GetHistograms(hist[0], hist[1], hist[2], FTargetKind);
    int64_t total = 0;
    for (const THistogram& h : hist)
        for (int i = 1; i <= 254; ++i)
            total += h[size_t(i)];
    if (total == 0) return; // nothing between black and white: nothing to stretch
    // This is 0.05 percent of the average channel count: a total of 3000000 gives 500, and an end
    // scan stops once it has gathered 2000. Below a total of 6000 the threshold is 0, so nothing
    // is trimmed and the limits stay 0 and 255.
    const int64_t threshold = int64_t(double(total) * 0.0005 / 3);
    TLevelPoints points[3];
    for (int c = 0; c < 3; ++c) {
        const THistogram& h = hist[c];
        int i = 1;
        int64_t acc = 0;
        while (i < 254 && h[size_t(i)] < threshold && acc < 4 * threshold)
            ++i, acc += h[size_t(i)];
        points[c].InLow = uint8_t(i - 1);
        i = 254, acc = 0;
        while (i > 1 && h[size_t(i)] < threshold && acc < 4 * threshold)
            --i, acc += h[size_t(i)];
        points[c].InHigh = uint8_t(i + 1);
    }
    FTarget->LevelsRGB(*FTarget, points[0], points[1], points[2], 1.0, false);
    MarkChanged(0, 0, FWidth, FHeight);
    ClearRect(FPendingRect);
}

void TMyFilter::AutoColor(bool AutoClip, bool LimitCast, double BlackClip, double WhiteClip) {
    // 1. A sample with the longer side 500 (each side at least one pixel).
    const int W = FTarget->W, H = FTarget->H;
    // An empty target would divide by zero in the scaling below.
    if (W < 1 || H < 1) return;
    // A 4000 by 3000 target gives a 500 by 375 sample. The lower bound of 1 matters for long
    // strips, whose short side would round to 0.
    const int w = W > H ? 500 : std::max(1, roundToInt(500.0 * W / H));
    const int h = W > H ? std::max(1, roundToInt(500.0 * H / W)) : 500;
    TDABLayer sample(w, h);
    sample.ResampleFrom(*FTarget, {FTarget->Left, FTarget->Top, FTarget->Left + W, FTarget->Top + H});
    // The spacing grows with the shorter side: 375 gives 19 pixels. The bounds below leave out a
    // tenth at each edge, where a 500 wide sample keeps columns 50 to 449.
    const int D = std::min(w, h) / 20 + 1;
    const int x0 = w / 10, x1 = 9 * w / 10, y0 = h / 10, y1 = 9 * h / 10;
    const auto at = [&](int x, int y) {
        return std::array<int, 3>{sample.R.Column(x)[y], sample.G.Column(x)[y], sample.B.Column(x)[y]};
    };

    // 2. Histograms of the central part.
    THistogram hist[3] = {}, grey = {};
    int64_t count = 0;
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y) {
            const auto p = at(x, y);
            for (int c = 0; c < 3; ++c)
                ++hist[c][size_t(p[size_t(c)])];
            const int s = roundToInt((p[0] + p[1] + p[2]) / 3.0);
            // Near-black and near-white pixels are left out of both the grey histogram and the
            // count, so the clip percentages refer to the remaining tones only.
            if (s > 3 && s < 252) ++count, ++grey[size_t(s)];
        }

    // 3. Tone limits.
    double lo = BlackClip * 2.55, hi = (100 - WhiteClip) * 2.55;
    if (AutoClip) {
        lo = 0, hi = 255;
        int64_t below = 0;
        // below is increased after the test, so it excludes level l itself. With 10000 counted
        // pixels and a BlackClip of 1, lo is the first level with more than 100 of them beneath
        // it.
        for (int l = 0; l < 256; below += grey[size_t(l)], ++l)
            if (double(below) > BlackClip / 100 * double(count)) {
                lo = l;
                break;
            }
        int64_t upTo = 0;
        for (int l = 0; l < 256; ++l) {
            upTo += grey[size_t(l)];
            if (double(upTo) > (100 - WhiteClip) / 100 * double(count)) {
                hi = l;
                break;
            }
        }
    }

    // 4. The darkest and brightest pixels and the candidate lists.
    TColourCandidate dark, bright;
    // Starting from the opposite extremes lets the first pixel within the limits replace them.
    dark.S = 255, bright.S = 0;
    TCandidateList brightList(true, D), darkList(false, D);
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y) {
            const auto p = at(x, y);
            TColourCandidate c{x,
                               y,
                               uint8_t(p[0]),
                               uint8_t(p[1]),
                               uint8_t(p[2]),
                               (p[0] + p[1] + p[2]) / 3.0,
                               std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]})};
            if (lo < c.S && c.S < dark.S) dark = c;
            if (c.S < hi && c.S > bright.S) bright = c;
            if (lo < c.S && c.S < hi) {
                brightList.Offer(c);
                darkList.Offer(c);
            }
        }

    // 5. The least saturated candidates near the extremes.
    double whiteHue = 0, blackHue = 60;
    // Only near-extremes compete: with a brightest value of 240, candidates must reach 235.2. The
    // black search mirrors this from 255, so a darkest value of 10 admits brightness up to 14.9.
    const TColourCandidate* white = leastSaturated(
        brightList.List(), [&](const TColourCandidate& e) { return e.S >= 0.98 * bright.S; }, whiteHue);
    const TColourCandidate* black = leastSaturated(
        darkList.List(), [&](const TColourCandidate& e) { return (255 - dark.S) * 0.98 <= 255 - e.S; },
        blackHue);
    if (!white || !black) return; // no sampled pixel between the tone limits
    int wr = white->R, wg = white->G, wb = white->B, br = black->R, bg = black->G, bb = black->B;

    // 6. Limited colour casts.
    if (LimitCast) {
        // The limits change only the copied channel values; the candidates keep the positions that
        // go into the log.
        limitWhiteCast(wr, wg, wb);
        limitBlackCast(br, bg, bb, blackHue);
    }
    // A channel whose black point does not lie below its white point cannot be stretched.
    if (br >= wr || bg >= wg || bb >= wb) return;

    // 7. Log.
    char line[160];
    // The bracketed figures show, per channel, what share of levels 1 to 254 lies at or below the
    // black point. The later white point line does the same upward.
    std::snprintf(line, sizeof line, "BP@(%d,%d)-(%d,%d,%d)[%f,%f,%f]", black->X * 2, black->Y * 2, br, bg,
                  bb, levelShare(hist[0], 1, br), levelShare(hist[1], 1, bg), levelShare(hist[2], 1, bb));
    LogMemo().addLine(line);
    std::snprintf(line, sizeof line, "WP@(%d,%d)-(%d,%d,%d)[%f,%f,%f]", white->X * 2, white->Y * 2, wr, wg,
                  wb, levelShare(hist[0], wr, 254), levelShare(hist[1], wg, 254),
                  levelShare(hist[2], wb, 254));
    LogMemo().addLine(line);

    // 8. The levels.
    FTarget->LevelsRGB(*FTarget, {uint8_t(br), uint8_t(wr), 0, 255}, {uint8_t(bg), uint8_t(wg), 0, 255},
                       {uint8_t(bb), uint8_t(wb), 0, 255}, 1.0, false);
    MarkChanged(0, 0, FWidth, FHeight);
    ClearRect(FPendingRect);
}

void TMyFilter::AutoBalance(int Kind, double LowTrim, double HighTrim) {
    if (Kind != osOutput && Kind != osPreview) return;
    // A preview reads the backup and writes the region, so both must exist and the backup must
    // belong to the preview.
    if (Kind == osPreview && (!FRegion || !FBackup || FBackupKind != osPreview)) return;
    // 1. Means of 4 × 4 blocks.
    const int w4 = FTarget->W / 4, h4 = FTarget->H / 4;
    THistogram combined = {}, luma = {};
    for (int i = 0; i < w4; ++i)
        for (int j = 0; j < h4; ++j) {
            int sum[3] = {0, 0, 0};
            for (int dx = 0; dx < 4; ++dx) {
                const int x = 4 * i + dx;
                for (int dy = 0; dy < 4; ++dy) {
                    const int y = 4 * j + dy;
                    sum[0] += FTarget->R.Column(x)[y];
                    sum[1] += FTarget->G.Column(x)[y];
                    sum[2] += FTarget->B.Column(x)[y];
                }
            }
            // Shifting by 4 divides the sum of 16 pixels by 16, rounding down.
            const int r = sum[0] >> 4, g = sum[1] >> 4, b = sum[2] >> 4;
            ++combined[size_t(r)], ++combined[size_t(g)], ++combined[size_t(b)];
            // Luminance is gathered only from the middle of the picture: with w4 = 100, block
            // columns 21 to 79.
            if (w4 / 5 < i && i < 4 * w4 / 5 && h4 / 5 < j && j < 4 * h4 / 5)
                ++luma[size_t(roundToInt(0.299 * r + 0.587 * g + 0.114 * b))];
        }
    // 2. Level ranges.
    int l1, h1, l2, h2;
    // The combined range sets the levels that are applied, while the luminance range serves only
    // to find the mean. Both must span more than one level, which also keeps the division by h2 -
    // l2 valid.
    if (!trimmedRange(combined, l1, h1) || !trimmedRange(luma, l2, h2) || h2 <= l2 || h1 <= l1) return;
    // 3. Mean of the trimmed luminance.
    const int a = int((h2 - l2 + 1) * LowTrim / 100 + l2);
    int b = int((1 - HighTrim / 100) * (h2 - l2) + l2);
    if (b < a) b = a + 1;
    double n = 0, weighted = 0;
    for (int v = std::max(a, 0); v < std::min(b, 256); ++v)
        n += luma[size_t(v)], weighted += double(luma[size_t(v)]) * v;
    if (n == 0) return;
    // Rescales the mean to 0 to 255 within its range: a mean of 90 between 10 and 210 gives 102,
    // for which balanceGamma returns about 0.803 if h1 is at least 160.
    const int m = roundToInt((roundToInt(weighted / n) - l2) * 255.0 / (h2 - l2));
    if (m == 0) return;
    // 4.-6. Gamma and saturation boost.
    const double gamma = balanceGamma(m, h1);
    char line[96];
    std::snprintf(line, sizeof line, "Balance m=%d level- (%d, %d, %2f)", m, l1, h1, gamma);
    LogMemo().addLine(line);
    // The boost fades from 10 at gamma 0.8 to 0 at 0.95; 0.875 gives 5.
    const int boost = gamma < 0.8 ? 10 : gamma < 0.95 ? roundToInt(10 - (gamma - 0.8) / 0.015) : 0;
    // 7. Apply.
    TDABLayer& layer = Kind == osOutput ? *FTarget : *FRegion;
    const TDABLayer& source = Kind == osOutput ? *FTarget : *FBackup;
    // One pair of limits serves all channels, unlike the separate points in AutoColor. The preview
    // starts from the backup each time, so repeated calls do not build on each other.
    layer.Levels(source, uint8_t(l1), uint8_t(std::min(h1, 255)), 0, 255, gamma, false);
    if (boost > 0) layer.AdjustHSL(0, boost, 0, true);
    if (Kind == osOutput)
        MarkChanged(0, 0, FWidth, FHeight);
    else
        MarkChanged(0, 0, FRegion->W, FRegion->H);
    ClearRect(FPendingRect);
}

// ---- red eyes ----

void TMyFilter::CorrectRedEye(int /*Value1*/, int /*Value2*/, int Value3, double Real1, double /*Real2*/,
                              int Kind) {
    TDABLayer* layer = KindLayer(Kind);
    if (!layer) return;
    const TRect rect = Kind == osPreview ? RegionRect() : MarkTargetBox();
    layer->CorrectRedEye(Value3, Real1, rect);
}

int TMyFilter::GrowRedEyeSelection(const TRect& Rect, int Count) {
    // The work layer is temporary, but the selection attached to it is the document's own, so each
    // growth round changes FSelection and the next continues from there. Only the last round's
    // result is returned, and a Count of 0 or less returns 0.
    TDABLayer work(FWidth, FHeight);
    work.CopyOverlap(*FOriginal);
    work.AttachSelection(FSelection.get());
    int result = 0;
    for (int i = 0; i < Count; ++i)
        result = work.GrowSelection(Rect);
    FSelection->SetHasSelection(true);
    FSelection->ThresholdFrom(FSelection->Mask, 127);
    return result;
}

// ---- selection commands ----

void TMyFilter::Deselect() {
    TRect box;
    // The bounds must be read before deselecting, because they tell which area to mark afterwards.
    FSelection->GetBounds(box);
    FSelection->Deselect();
    MarkChanged(box);
    ClearRect(FPendingRect);
}

void TMyFilter::ToggleSelectionActive() {
    // Only the flag flips and the mask is left alone, so a second call brings the same selection
    // back.
    FSelection->HasSelection = !FSelection->HasSelection;
    MarkChanged(0, 0, FWidth, FHeight);
    ClearRect(FPendingRect);
}

void TMyFilter::FeatherSelection(double Radius) {
    FSelection->Feather(Radius);
}

} // namespace tessel
