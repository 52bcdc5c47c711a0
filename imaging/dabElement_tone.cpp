// TDABLayer tone and colour operations: levels, automatic levels, colour balance by
// tonal zone, HSL shifts, colourising, tinting, hue-range desaturation and the
// luminance range of a region.
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <type_traits>

#include "imaging/Channel_resample.h"
#include "imaging/ColorBalance.h"
#include "imaging/ColourRuns.h"
#include "imaging/MonotoneCubic.h"
#include "imaging/dabElement.h"
#include "imaging/dabElement_pixels.h"

namespace tessel {

using detail::layerRect;
using detail::mixPixels;

namespace {

// mixPixels (or mixPixelRuns, for a Compute of runs) over Rect with the active selection,
// the progress bar's total set to Rect's height and reached at the end.
template <class F> void mixRectWithProgress(TDABLayer& Layer, const TRect& Rect, F&& Compute) {
    // An inverted Rect gives a total of 0 instead of a negative one.
    const int total = std::max(Rect.Bottom - Rect.Top, 0);
    ProgressBar().setTotal(total);
    ProgressBar().setPosition(0);
    // The signature of Compute picks the path: one that takes three source pointers, three
    // destination pointers and a length is handed runs of pixels, and anything else must take one
    // pixel as three int references, as the lambda in TintKeepLumaRect does.
    if constexpr (std::is_invocable_v<F, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, uint8_t*,
                                      uint8_t*, int>)
        detail::mixPixelRuns(Layer, Rect, Layer.ActiveSelectionMask(), Compute);
    else
        mixPixels(Layer, Rect, Layer.ActiveSelectionMask(), Compute);
    ProgressBar().setPosition(total);
}

} // namespace

// ---- Levels ----

void TDABLayer::Levels(const TDABLayer& Source, uint8_t InLow, uint8_t InHigh, uint8_t OutLow,
                       uint8_t OutHigh, double Gamma, bool UseSelection) {
    const TLevelPoints points{InLow, InHigh, OutLow, OutHigh};
    LevelsRGB(Source, points, points, points, Gamma, UseSelection);
}

void TDABLayer::LevelsRGB(const TDABLayer& Source, const TLevelPoints& PointsR, const TLevelPoints& PointsG,
                          const TLevelPoints& PointsB, double Gamma, bool UseSelection) {
    const TChannel* mask = UseSelection ? detail::selectionPlane(*this) : nullptr;
    // Each plane is written from the matching plane of Source with its own points. Source may be
    // this very layer, as in AutoLevels, so a plane can be its own input.
    const auto apply = [&](TChannel& plane, const TChannel& from, const TLevelPoints& p) {
        plane.Levels(from, p.InLow, p.InHigh, p.OutLow, p.OutHigh, Gamma, mask);
    };
    apply(R, Source.R, PointsR);
    apply(G, Source.G, PointsG);
    apply(B, Source.B, PointsB);
}

// Stretches the occupied tonal range to 0..255 with one pair of limits for all three channels,
// taken from their summed histograms, so the channels are not stretched apart from each other.
void TDABLayer::AutoLevels() {
    const bool active = ActiveSelectionMask() != nullptr;
    THistogram hr, hg, hb;
    GetHistograms(hr, hg, hb, active);
    int64_t total = 0;
    // Values 0 and 255 stay out of the total and of the search below, so clipped pixels neither
    // raise the threshold nor fix the limits.
    for (int v = 1; v <= 254; ++v)
        total += int64_t(hr[size_t(v)]) + hg[size_t(v)] + hb[size_t(v)];
    // A value counts as occupied only above 0.05 % of the total, truncated: 30000 samples give 15,
    // so a bin needs at least 16. Below 2000 samples the threshold is 0 and one sample is enough.
    const int64_t threshold = int64_t(double(total) * 0.0005);
    int first = -1, last = -1;
    for (int v = 1; v <= 254; ++v)
        if (int64_t(hr[size_t(v)]) + hg[size_t(v)] + hb[size_t(v)] > threshold) {
            if (first < 0) first = v;
            last = v;
        }
    // This happens only when no sample lies in 1..254: otherwise the fullest of the 254 bins holds
    // at least 1/254 of the total, which is well above the threshold.
    if (first < 0) return;
    // Since first and last lie in 1..254, the widened limits fit a byte and differ by at least 2.
    // A single occupied value of 100 gives 99..101, never an empty input range.
    Levels(*this, uint8_t(first - 1), uint8_t(last + 1), 0, 255, 1.0, active);
}

// ---- Colour balance ----

namespace {

// Tonal zone weights over the channel value: zone 0 analytic, zones 1..3 through the
// known points of the highlight, midtone and shadow curves.
struct TZoneWeights {
    std::array<std::array<double, 256>, 4> W{};

    TZoneWeights() {
        // The curve starts at exactly 0 for v = 25, so it joins the flat part without a jump. It
        // reaches about 0.865 at 115 and almost 1 at 255.
        for (int v = 0; v < 256; ++v)
            W[0][size_t(v)] = v < 25 ? 0.0 : 1 - std::exp(-2.0 * (v - 25) * (v - 25) / (90.0 * 90.0));
        // The knots are 16 apart except the last, which is 255 so that the curve ends on the last
        // byte value.
        static constexpr double kX[] = {0,   16,  32,  48,  64,  80,  96,  112, 128,
                                        144, 160, 176, 192, 208, 224, 240, 255};
        static constexpr double kY[3][17] = {{0, 0.237, 0.624, 0.788, 0.888, 0.960, 1.002, 1.034, 1.045,
                                              1.050, 1.048, 1.029, 1.010, 0.991, 0.975, 0.959, 0.944},
                                             {0, 0.249, 0.451, 0.622, 0.760, 0.863, 0.922, 0.962, 0.952,
                                              0.929, 0.882, 0.798, 0.705, 0.568, 0.414, 0.235, 0.000},
                                             {0, 0.409, 0.807, 0.939, 0.988, 0.988, 0.969, 0.926, 0.867,
                                              0.793, 0.699, 0.607, 0.497, 0.390, 0.274, 0.151, 0.000}};
        for (int z = 0; z < 3; ++z) {
            std::vector<TCurvePoint> points;
            for (size_t k = 0; k < std::size(kX); ++k)
                points.push_back({kX[k], kY[z][k]});
            // The table length must match the 256 entries of a row of W, because the copy below
            // writes as many values as the table holds. Row z of kY lands in zone z + 1.
            const std::vector<double> table = MonotoneCubicTable(points, 256);
            std::copy(table.begin(), table.end(), W[size_t(z) + 1].begin());
        }
    }
};

// The weights are built on the first call and shared by all later ones; the language makes that
// first initialisation thread-safe.
const TZoneWeights& zoneWeights() {
    static const TZoneWeights weights;
    return weights;
}

// Scales each zone's part when a picked shift is divided among the zones in ColorBalanceTables;
// the shifts given per zone are not scaled by it.
constexpr double kZoneFactor[4] = {1.0, 0.7, 0.5, 1.0};

// The sum is formed in int, so it cannot wrap before the clamp: 100 + 60 becomes 127.
inline int8_t addSaturated(int8_t Value, int Shift) {
    return int8_t(std::clamp(Value + Shift, -128, 127));
}

inline int roundInt(double v) {
    return detail::roundIndex(v);
}

// Integer channel shifts per zone from the three colour axes.
struct TZoneChannelShifts {
    std::array<int, 4> R{}, G{}, B{};
};

// The rule of the brightest zone and the highlights: a positive shift raises its own
// channel, a negative one raises the other two.
void raiseRule(int a, int g, int b, int& R, int& G, int& B) {
    // The results are added to R, G and B, so the three axes accumulate. With a = -30, G and B
    // each gain 30 and R stays.
    if (a > 0)
        R += a;
    else
        G -= a, B -= a;
    if (g > 0)
        G += g;
    else
        R -= g, B -= g;
    if (b > 0)
        B += b;
    else
        R -= b, G -= b;
}

// Turns the three axis shifts of each zone into R, G and B shifts. With PreserveLuminosity all
// zones follow one formula; without it each zone has its own rule, and zones 1 and 3 also add a
// ninth of some shifts to each other.
TZoneChannelShifts channelShifts(const TDABLayer::TZoneShifts& CR, const TDABLayer::TZoneShifts& MG,
                                 const TDABLayer::TZoneShifts& YB, bool PreserveLuminosity) {
    TZoneChannelShifts s;
    if (PreserveLuminosity) {
        for (size_t z = 0; z < 4; ++z) {
            const int a = CR[z], g = MG[z], b = YB[z];
            // The channel's own part is truncated towards zero while the other two axes are
            // rounded together: a = 7 alone gives R = 5 and G = B = -3.
            s.R[z] = int(0.8 * a) - roundInt(0.4 * g + 0.4 * b);
            s.G[z] = int(0.8 * g) - roundInt(0.4 * a + 0.4 * b);
            s.B[z] = int(0.8 * b) - roundInt(0.4 * a + 0.4 * g);
        }
        return s;
    }
    raiseRule(CR[0], MG[0], YB[0], s.R[0], s.G[0], s.B[0]);
    {
        const int a = CR[1], g = MG[1], b = YB[1];
        raiseRule(a, g, b, s.R[1], s.G[1], s.B[1]);
        // A negative highlight shift also lowers the same two channels in zone 3 by a ninth: a =
        // -90 raises G[1] and B[1] by 90 and changes G[3] and B[3] by -10. The sums must use +=
        // because the zone 3 block below adds to the same entries.
        if (a <= 0) s.G[3] += roundInt(a / 9.0), s.B[3] += roundInt(a / 9.0);
        if (g <= 0) s.R[3] += roundInt(g / 9.0), s.B[3] += roundInt(g / 9.0);
        if (b <= 0) s.R[3] += roundInt(b / 9.0), s.G[3] += roundInt(b / 9.0);
    }
    {
        const int a = CR[3], g = MG[3], b = YB[3];
        // Zone 3 mirrors raiseRule by lowering: a negative shift lowers its own channel, a
        // positive one the other two. The positive case also raises those two in zone 1 by a
        // ninth, so a = 45 gives -45 in G[3] and B[3] and +5 in G[1] and B[1].
        if (a < 0)
            s.R[3] += a;
        else
            s.G[3] -= a, s.B[3] -= a, s.G[1] += roundInt(a / 9.0), s.B[1] += roundInt(a / 9.0);
        if (g < 0)
            s.G[3] += g;
        else
            s.R[3] -= g, s.B[3] -= g, s.R[1] += roundInt(g / 9.0), s.B[1] += roundInt(g / 9.0);
        if (b < 0)
            s.B[3] += b;
        else
            s.R[3] -= b, s.G[3] -= b, s.R[1] += roundInt(b / 9.0), s.G[1] += roundInt(b / 9.0);
    }
    {
        const int a = CR[2], g = MG[2], b = YB[2];
        // Here the whole sum is rounded once, so a = 7 alone gives R = 6, not 5 as above. Equal
        // shifts on all three axes cancel to 0. Plain assignment is enough, as no other zone's
        // rule writes to zone 2.
        s.R[2] = roundInt(0.8 * a - 0.4 * g - 0.4 * b);
        s.G[2] = roundInt(0.8 * g - 0.4 * a - 0.4 * b);
        s.B[2] = roundInt(0.8 * b - 0.4 * a - 0.4 * g);
    }
    return s;
}

// The summed per-zone lookups of one channel: Table[v] = Σ_z Round(Shift_z × W_z(v)).
std::array<int, 256> shiftTable(const std::array<int, 4>& Shift) {
    const TZoneWeights& w = zoneWeights();
    std::array<int, 256> table{};
    // Each zone's product is rounded before it is added, so the entries are whole signed shifts. A
    // shift of 40 in zone 2 alone gives 38 at v = 128, where the weight is 0.952.
    for (int v = 0; v < 256; ++v)
        for (size_t z = 0; z < 4; ++z)
            table[size_t(v)] += roundInt(Shift[z] * w.W[z][size_t(v)]);
    return table;
}

} // namespace

double TDABLayer::ColorBalanceWeight(int Zone, int Value) {
    // Arguments out of range use the nearest zone or value instead of reading past the table.
    return zoneWeights().W[size_t(std::clamp(Zone, 0, 3))][size_t(std::clamp(Value, 0, 255))];
}

TColorBalanceTables ColorBalanceTables(TDABLayer::TZoneShifts CyanRed, TDABLayer::TZoneShifts MagentaGreen,
                                       TDABLayer::TZoneShifts YellowBlue, int8_t PickR, int8_t PickG,
                                       int8_t PickB, uint8_t PickLevel, bool PreserveLuminosity) {
    // N is the sum of the scaled weights at PickLevel, which makes the shares below add up to 1.
    // At PickLevel 0 every weight is 0, so the test on N avoids 0 / 0 and the picked shift has no
    // effect.
    double N = 0;
    for (int z = 0; z < 4; ++z)
        N += kZoneFactor[z] * TDABLayer::ColorBalanceWeight(z, PickLevel);
    if (N != 0)
        for (size_t z = 0; z < 4; ++z) {
            // At PickLevel 255 the shares are about 0.60, 0.40, 0 and 0, so PickR = 50 adds 30 to
            // zone 0 and 20 to zone 1. The arrays were passed by value, so the caller's shifts
            // stay as they were.
            const double share = kZoneFactor[z] * TDABLayer::ColorBalanceWeight(int(z), PickLevel) / N;
            // The picked shift saturates instead of wrapping round and flipping direction.
            CyanRed[z] = addSaturated(CyanRed[z], roundInt(share * PickR));
            MagentaGreen[z] = addSaturated(MagentaGreen[z], roundInt(share * PickG));
            YellowBlue[z] = addSaturated(YellowBlue[z], roundInt(share * PickB));
        }
    // This must follow the loop above, because the picked shift takes part in the same zone rules
    // as the given ones.
    const TZoneChannelShifts shifts = channelShifts(CyanRed, MagentaGreen, YellowBlue, PreserveLuminosity);
    return {shiftTable(shifts.R), shiftTable(shifts.G), shiftTable(shifts.B)};
}

void TDABLayer::ApplyColorBalance(TZoneShifts CyanRed, TZoneShifts MagentaGreen, TZoneShifts YellowBlue,
                                  int8_t PickR, int8_t PickG, int8_t PickB, uint8_t PickLevel,
                                  int8_t Brightness, bool PreserveLuminosity, bool UseSelection) {
    // Without UseSelection the whole layer changes, whatever selection is attached.
    const TChannel* mask = UseSelection ? ActiveSelectionMask() : nullptr;
    const TColorBalanceTables tables = ColorBalanceTables(CyanRed, MagentaGreen, YellowBlue, PickR, PickG,
                                                          PickB, PickLevel, PreserveLuminosity);
    ProgressBar().setTotal(W);
    ProgressBar().setPosition(0);
    const detail::TBalanceRun balance(tables, Brightness, PreserveLuminosity);
    // Without the luminosity kept and without a mask each plane goes through its own table.
    if (!PreserveLuminosity && !mask) {
        R.LookUp(balance.ChannelTable(0));
        G.LookUp(balance.ChannelTable(1));
        B.LookUp(balance.ChannelTable(2));
        // Brings the bar to the total of W set above, since this path returns early.
        for (int x = 0; x < W; ++x)
            ProgressBar().step();
        return;
    }
    detail::mixPixelRuns(*this, layerRect(*this), mask, balance);
}

// ---- Hue, saturation and lightness ----

void TDABLayer::AdjustHSL(int Hue, int Saturation, int Lightness, bool UseSelection) {
    // Pixels with mask 0 are never computed, so UseSelection changes nothing.
    (void)UseSelection;
    detail::mixPixelRuns(*this, layerRect(*this), ActiveSelectionMask(),
                         detail::THslShiftRun(Hue, Saturation, Lightness));
}

void TDABLayer::Colorize(int Hue, int Saturation, int Lightness) {
    ColorizeRect(Hue, Saturation, Lightness, layerRect(*this));
}

void TDABLayer::ColorizeRect(int Hue, int Saturation, int Lightness, const TRect& Rect) {
    mixRectWithProgress(*this, Rect, detail::TColorizeRun(Hue, Saturation, Lightness));
}

void TDABLayer::TintKeepLuma(int Hue, int Saturation, int Lightness) {
    TintKeepLumaRect(Hue, Saturation, Lightness, layerRect(*this));
}

void TDABLayer::TintKeepLumaRect(int Hue, int Saturation, int Lightness, const TRect& Rect) {
    uint8_t tr, tg, tb;
    // The tint has a fixed lightness of 0.5 and is the same for the whole Rect, so it is computed
    // once here; only its luminance is set per pixel.
    HSLToByteRGB(Hue / 360.0, Saturation / 100.0, 0.5, tr, tg, tb);
    const double l = Lightness / 100.0;
    mixRectWithProgress(*this, Rect, [&](int& r, int& g, int& b) {
        const double y = 0.299 * r + 0.587 * g + 0.114 * b;
        // Lightness moves the pixel's own luminance towards 255 or 0: for y = 100, +50 gives
        // 177.5, -50 gives 50 and 0 keeps 100.
        const double target = Lightness > 0 ? y + l * (255 - y) : y * (1 + l);
        // Each pixel starts from a fresh copy of the tint, because SetPixelLuminance changes its
        // arguments in place.
        uint8_t nr = tr, ng = tg, nb = tb;
        SetPixelLuminance(nr, ng, nb, target);
        r = nr;
        g = ng;
        b = nb;
    });
}

void TDABLayer::DesaturateHueRange(bool UseSelection, double Centre, double Width, double Fuzziness,
                                   double Strength, bool CheckRange) {
    // The full span covers the plateau and both ramps. Non-finite values are refused even without
    // CheckRange, which adds only the limit that the span stays below one turn of the hue circle.
    const double Span = Width + 2 * Fuzziness;
    if (!std::isfinite(Span) || !std::isfinite(Centre) || (CheckRange && !(Span < 1)))
        throw std::invalid_argument("range of hue is too large, (Huewidth+2*fuzzyWidth must less than 1");
    // The weight is a trapezoid over the hue: it rises from A to B, is full from B to C and falls
    // from C to D.
    double A = Centre - Width / 2 - Fuzziness, B = Centre - Width / 2, C = Centre + Width / 2,
           D = C + Fuzziness;
    double wrap = 0;
    // A range that starts below 0 is moved up one turn. Centre 0.02, Width 0.1 and Fuzziness 0.05
    // give A = -0.08 and D = 0.12, which become 0.92 and 1.12 with wrap = 0.12.
    if (A < 0) {
        wrap = D;
        A += 1, B += 1, C += 1, D += 1;
    }
    if (D > 1) wrap = D - 1;
    const TChannel* mask = UseSelection ? ActiveSelectionMask() : nullptr;
    mixPixels(*this, layerRect(*this), mask, [&](int& r, int& g, int& b) {
        double H, S, L;
        RGBToHSL(r / 255.0, g / 255.0, b / 255.0, H, S, L);
        // Hues below wrap belong to the part of the range beyond 1, so they are compared one turn
        // higher: in that example H = 0.05 is tested as 1.05 and falls on the plateau.
        const double h = wrap > 0 && H < wrap ? H + 1 : H;
        double weight;
        // With Fuzziness 0, A equals B and C equals D, so neither ramp can match and nothing is
        // divided by zero. The weight carries the sign of Strength: negative values lower the
        // saturation, positive ones raise it.
        if (A < h && h < B)
            weight = Strength * (h - A) / Fuzziness;
        else if (B <= h && h < C)
            weight = Strength;
        else if (C <= h && h < D)
            weight = Strength * (D - h) / Fuzziness;
        else
            return;
        uint8_t nr, ng, nb;
        // The original H is used here, not h, which may exceed 1.
        HSLToByteRGB(H, std::clamp(S + weight, 0.0, 1.0), L, nr, ng, nb);
        r = nr;
        g = ng;
        b = nb;
    });
}

// ---- Luminance range of a region ----

void TDABLayer::MeasureLumaRange(const TDABSelect& Region) {
    // The limits start crossed, so the first mean strictly between 80 and 230 replaces both. They
    // stay at 230 and 80 when nothing qualifies, including on the early returns below.
    LumaLow = 230.0;
    LumaHigh = 80.0;
    if (W <= 0 || H <= 0) return;
    const detail::TPlaneWindow region(&Region.Mask, Left, Top, W, H);
    // The box is in document coordinates and starts inverted, so it stays empty unless a selected
    // pixel is found. Right and Bottom are exclusive, hence the + 1 below.
    TRect box{Left + W, Top + H, Left, Top};
    for (int i = 0; i < W; ++i) {
        const uint8_t* m = region.column(i);
        for (int j = 0; j < H; ++j)
            if (m[j] != 0) {
                box.Left = std::min(box.Left, Left + i);
                box.Right = std::max(box.Right, Left + i + 1);
                box.Top = std::min(box.Top, Top + j);
                box.Bottom = std::max(box.Bottom, Top + j + 1);
            }
    }
    if (detail::isEmpty(box)) return;
    // An eighth is cut from each side to keep away from the region's border: a width of 80 loses
    // 10 on each side. Sides shorter than 8 lose nothing, so the box cannot become empty.
    const int insetX = (box.Right - box.Left) / 8, insetY = (box.Bottom - box.Top) / 8;
    box = {box.Left + insetX, box.Top + insetY, box.Right - insetX, box.Bottom - insetY};
    // The 3 × 3 neighbourhoods read the planes in document coordinates, 0 outside.
    const int bw = box.Right - box.Left, bh = box.Bottom - box.Top;
    const detail::TPlaneWindow pr(&R, box.Left - 1, box.Top - 1, bw + 2, bh + 2),
        pg(&G, box.Left - 1, box.Top - 1, bw + 2, bh + 2), pb(&B, box.Left - 1, box.Top - 1, bw + 2, bh + 2);
    for (int i = 0; i < bw; ++i) {
        // The region's window is indexed from the layer's corner, so the box's document
        // coordinates are converted back here.
        const uint8_t* m = region.column(box.Left - Left + i) + (box.Top - Top);
        for (int j = 0; j < bh; ++j) {
            // Partly selected pixels helped to set the box, but only fully selected ones are
            // measured.
            if (m[j] != 255) continue;
            int sr = 0, sg = 0, sb = 0;
            // The plane windows start one pixel before the box, so columns i to i + 2 and rows j
            // to j + 2 are centred on the pixel at i, j of the box.
            for (int c = i; c < i + 3; ++c)
                for (int k = j; k < j + 3; ++k) {
                    sr += pr.column(c)[k];
                    sg += pg.column(c)[k];
                    sb += pb.column(c)[k];
                }
            // The divisor is 9 even at the layer's edge, where the outside counts as 0: a corner
            // pixel in a uniform 200 gives about 88.9.
            const double t = (0.299 * sr + 0.587 * sg + 0.114 * sb) / 9;
            // The two tests are independent, so a single mean of 150 sets both limits, while means
            // such as 60 or 240 change neither.
            if (80 < t && t < LumaLow) LumaLow = t;
            if (LumaHigh < t && t < 230) LumaHigh = t;
        }
    }
}

} // namespace tessel
