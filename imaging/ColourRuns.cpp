#include "imaging/ColourRuns.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/Channel_resample.h"
#include "imaging/Lanes.h"
#include "imaging/common.h"

namespace tessel::detail {

namespace {

typedef TLongs4 TMask4;

// Byte values as doubles divided by 255, as RGBToHSL reads them.
struct TUnitBytes {
    std::array<double, 256> V{};
    TUnitBytes() {
        for (int v = 0; v < 256; ++v)
            V[size_t(v)] = v / 255.0;
    }
};
const TUnitBytes kUnit;

// One entry per pair Max ≥ Min of bytes.
inline size_t pairIndex(int Max, int Min) {
    return size_t(Max * (Max + 1) / 2 + Min);
}
constexpr size_t kPairs = 256 * 257 / 2;

inline void maxMin(int r, int g, int b, int& mx, int& mn) {
    mx = std::max({r, g, b});
    mn = std::min({r, g, b});
}

// ---- colour balance ----

[[gnu::always_inline]] inline void bytesToLanes(const uint8_t* p, TDoubles4& v) {
    v = TDoubles4{double(p[0]), double(p[1]), double(p[2]), double(p[3])};
}

// The shifted colour (nr, ng, nb) given the old colour's luminance back: scaled by the
// ratio of the two luminances, then pulled toward the grey of the old luminance until no
// channel passes 255; black when the shifted colour has no luminance. Truncated to bytes.
void restoreLuminosity(int r, int g, int b, int& nr, int& ng, int& nb) {
    const double y0 = 0.299 * r + 0.587 * g + 0.114 * b;
    const double y1 = 0.299 * nr + 0.587 * ng + 0.114 * nb;
    if (!(y1 > 0)) {
        nr = ng = nb = 0;
        return;
    }
    const double k = y0 / y1;
    double c[3] = {k * nr, k * ng, k * nb};
    double t = 1;
    for (double v : c)
        if (v > 255) t = std::min(t, (255 - y0) / (v - y0));
    for (double& v : c)
        v = v * t + (1 - t) * y0;
    nr = ClampByte(int(c[0]));
    ng = ClampByte(int(c[1]));
    nb = ClampByte(int(c[2]));
}

// restoreLuminosity on four pixels at a time. Where the scaled colour stays within 255
// the pull leaves it as it is (t = 1: v × 1 + 0 × y0 is v), so the lanes truncate the
// scaled channels; a pixel beyond 255 or without luminance takes restoreLuminosity.
TESSEL_LANE_CLONES
void keepLuminosity(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* nr, uint8_t* ng,
                    uint8_t* nb, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        TDoubles4 r0, g0, b0, r1, g1, b1;
        bytesToLanes(r + i, r0), bytesToLanes(g + i, g0), bytesToLanes(b + i, b0);
        bytesToLanes(nr + i, r1), bytesToLanes(ng + i, g1), bytesToLanes(nb + i, b1);
        const TDoubles4 y0 = 0.299 * r0 + 0.587 * g0 + 0.114 * b0;
        const TDoubles4 y1 = 0.299 * r1 + 0.587 * g1 + 0.114 * b1;
        const TDoubles4 k = y0 / y1;
        const TDoubles4 cr = k * r1, cg = k * g1, cb = k * b1;
        const TMask4 plain = (y1 > 0) & (cr <= 255) & (cg <= 255) & (cb <= 255);
        const TInts4 tr = __builtin_convertvector(cr, TInts4), tg = __builtin_convertvector(cg, TInts4),
                     tb = __builtin_convertvector(cb, TInts4);
        for (int k4 = 0; k4 < 4; ++k4) {
            const int j = i + k4;
            if (plain[k4]) {
                nr[j] = uint8_t(tr[k4]);
                ng[j] = uint8_t(tg[k4]);
                nb[j] = uint8_t(tb[k4]);
                continue;
            }
            int vr = nr[j], vg = ng[j], vb = nb[j];
            restoreLuminosity(r[j], g[j], b[j], vr, vg, vb);
            nr[j] = uint8_t(vr), ng[j] = uint8_t(vg), nb[j] = uint8_t(vb);
        }
    }
    for (; i < n; ++i) {
        int vr = nr[i], vg = ng[i], vb = nb[i];
        restoreLuminosity(r[i], g[i], b[i], vr, vg, vb);
        nr[i] = uint8_t(vr), ng[i] = uint8_t(vg), nb[i] = uint8_t(vb);
    }
}

// ---- hue, saturation and lightness ----

typedef uint8_t TBytes4 __attribute__((vector_size(4)));

// Round half to even (as std::nearbyint) of lanes below 2^51 in size, clamped to bytes.
[[gnu::always_inline]] inline void roundToBytes(const TDoubles4& v, uint8_t* out) {
    constexpr double kShift = 6755399441055744.0;
    typedef uint8_t TBytes16 __attribute__((vector_size(16)));
    TInts4 i = __builtin_convertvector((v + kShift) - kShift, TInts4);
    i = i < 0 ? 0 : i;
    i = i > 255 ? 255 : i;
    const TBytes16 wide = TBytes16(i);
    const TBytes4 bytes = __builtin_shufflevector(wide, wide, 0, 4, 8, 12);
    std::memcpy(out, &bytes, 4);
}

// HueToRGB on lanes, × 255 and rounded to bytes: every branch computed, the one HueToRGB
// takes chosen. Wrap is the one wrap t can need: t = H + 1/3 may pass 1 (Wrap > 0),
// t = H − 1/3 may fall below 0 (Wrap < 0), t = H neither (H lies in [0, 1]).
template <int Wrap>
[[gnu::always_inline]] inline void hueToBytes(TDoubles4 t, const TDoubles4& q, const TDoubles4& p,
                                              uint8_t* out) {
    if constexpr (Wrap < 0) t = t < 0 ? t + 1 : t;
    if constexpr (Wrap > 0) t = t > 1 ? t - 1 : t;
    const TDoubles4 x = 6 * t;
    const TDoubles4 rising = p + (q - p) * x, falling = p + (q - p) * (4 - x);
    roundToBytes((x < 1 ? rising : (t < 0.5 ? q : (x < 4 ? falling : p))) * 255, out);
}

// Four pixels' channels as RGBToHSL reads them (v / 255, from the table: a divider is
// slow), their largest and smallest, and the pairIndex of their largest and smallest bytes.
[[gnu::always_inline]] inline void loadFour(const uint8_t* r, const uint8_t* g, const uint8_t* b,
                                            TDoubles4& R, TDoubles4& G, TDoubles4& B, TDoubles4& mx,
                                            TDoubles4& mn, TInts4& pair) {
    TBytes4 br, bg, bb;
    std::memcpy(&br, r, 4), std::memcpy(&bg, g, 4), std::memcpy(&bb, b, 4);
    const TInts4 ir = __builtin_convertvector(br, TInts4), ig = __builtin_convertvector(bg, TInts4),
                 ib = __builtin_convertvector(bb, TInts4);
    TInts4 top = ir > ig ? ir : ig, bottom = ir < ig ? ir : ig;
    top = ib > top ? ib : top;
    bottom = ib < bottom ? ib : bottom;
    pair = top * (top + 1) / 2 + bottom;
    const double* unit = kUnit.V.data();
    R = TDoubles4{unit[r[0]], unit[r[1]], unit[r[2]], unit[r[3]]};
    G = TDoubles4{unit[g[0]], unit[g[1]], unit[g[2]], unit[g[3]]};
    B = TDoubles4{unit[b[0]], unit[b[1]], unit[b[2]], unit[b[3]]};
    mx = R > G ? R : G, mn = R < G ? R : G;
    mx = B > mx ? B : mx;
    mn = B < mn ? B : mn;
}

// RGBToHSL's hue of four pixels, in [0, 1): the largest channel picks the difference and
// the offset, one division by the spread, then ÷ 6 and wrapped; grey pixels have hue 0.
[[gnu::always_inline]] inline void hueOfFour(const TDoubles4& R, const TDoubles4& G, const TDoubles4& B,
                                             const TDoubles4& mx, const TDoubles4& mn, TDoubles4& H) {
    const TMask4 redTop = R == mx, greenTop = ~redTop & (G == mx);
    const TDoubles4 part = (redTop ? G - B : (greenTop ? B - R : R - G)) / (mx - mn);
    H = redTop ? part : (greenTop ? 2 + part : 4 + part);
    H = H / 6;
    H = H < 0 ? H + 1 : H;
    H = mx == mn ? 0 : H;
}

// Rows [0, n) of a kernel, four at a time; a short last run goes through a copy that
// repeats its last pixel.
template <class Kernel>
[[gnu::always_inline]] inline void inFours(const Kernel& kernel, const uint8_t* r, const uint8_t* g,
                                           const uint8_t* b, uint8_t* nr, uint8_t* ng, uint8_t* nb, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4)
        kernel.four(r + i, g + i, b + i, nr + i, ng + i, nb + i);
    if (i == n) return;
    uint8_t in[3][4], out[3][4];
    for (int k = 0; k < 4; ++k) {
        const int at = std::min(i + k, n - 1);
        in[0][k] = r[at], in[1][k] = g[at], in[2][k] = b[at];
    }
    kernel.four(in[0], in[1], in[2], out[0], out[1], out[2]);
    std::copy_n(out[0], n - i, nr + i);
    std::copy_n(out[1], n - i, ng + i);
    std::copy_n(out[2], n - i, nb + i);
}

// The three channels of HSLToRGB(H, S, L) for hues H in [0, 1] and the span (Q, P) of S and
// L, rounded to bytes. For a grey result (S = 0) the span is Q = P = L (L × (1 + 0) and
// 2L − L), and HueToRGB gives P + 0 × x = L on every branch: the bytes HSLToRGB gives grey.
[[gnu::always_inline]] inline void hslToBytes(const TDoubles4& H, const TDoubles4& Q, const TDoubles4& P,
                                              uint8_t* r, uint8_t* g, uint8_t* b) {
    hueToBytes<1>(H + 1.0 / 3.0, Q, P, r);
    hueToBytes<0>(H, Q, P, g);
    hueToBytes<-1>(H - 1.0 / 3.0, Q, P, b);
}

// The HSL shift of four pixels; saturation and lightness come in through the pair's span.
struct TShiftFour {
    const THslShiftRun::TSpan* Spans;
    double Shift;
    bool BeyondTurn; // |Shift| over a whole turn

    [[gnu::always_inline]] void four(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* nr,
                                     uint8_t* ng, uint8_t* nb) const {
        TDoubles4 R, G, B, mx, mn, H;
        TInts4 pair;
        loadFour(r, g, b, R, G, B, mx, mn, pair);
        hueOfFour(R, G, B, mx, mn, H);
        // With a shift of at most a turn one wrap brings H back into [0, 1] (it lies in
        // [0, 1) before); further turns take H − floor(H).
        H = H + Shift;
        H = H > 1 ? H - 1 : (H < 0 ? H + 1 : H);
        if (BeyondTurn) {
            // The floor from truncation (|H| < 2^31).
            const TDoubles4 whole = __builtin_convertvector(__builtin_convertvector(H, TInts4), TDoubles4);
            const TDoubles4 floorH = whole > H ? whole - 1 : whole;
            H = (H < 0) | (H > 1) ? H - floorH : H;
        }
        const TDoubles4 Q = {Spans[pair[0]].Q, Spans[pair[1]].Q, Spans[pair[2]].Q, Spans[pair[3]].Q};
        const TDoubles4 P = {Spans[pair[0]].P, Spans[pair[1]].P, Spans[pair[2]].P, Spans[pair[3]].P};
        hslToBytes(H, Q, P, nr, ng, nb);
    }
};

TESSEL_LANE_CLONES
void shiftHsl(const TShiftFour& kernel, const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* nr,
              uint8_t* ng, uint8_t* nb, int n) {
    inFours(kernel, r, g, b, nr, ng, nb, n);
}

// THueSaturation's tables on four pixels: the hue index round(H × 255) picks the range;
// the saturation and lightness indexes come from the pair, the new ones from the
// range's tables, and the span of the new saturation and lightness from its table.
struct THueRangesFour {
    const THueRangesRun::TTables* Tables;

    [[gnu::always_inline]] void four(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* nr,
                                     uint8_t* ng, uint8_t* nb) const {
        constexpr double kShift = 6755399441055744.0; // round half to even, as in roundToBytes
        TDoubles4 R, G, B, mx, mn, H;
        TInts4 pair;
        loadFour(r, g, b, R, G, B, mx, mn, pair);
        hueOfFour(R, G, B, mx, mn, H);
        const TInts4 hue = __builtin_convertvector((H * 255 + kShift) - kShift, TInts4);
        TDoubles4 newHue, Q, P;
        const THueRangesRun::TTables& t = *Tables;
        for (int k = 0; k < 4; ++k) {
            const size_t range = t.Range[size_t(hue[k])];
            const auto [s, l] = t.SaturationLightness[size_t(pair[k])];
            newHue[k] = kUnit.V[t.Hue[range][size_t(hue[k])]];
            const THslShiftRun::TSpan& span =
                t.Spans[size_t(t.Saturation[range][s]) << 8 | t.Lightness[range][l]];
            Q[k] = span.Q;
            P[k] = span.P;
        }
        hslToBytes(newHue, Q, P, nr, ng, nb);
    }
};

TESSEL_LANE_CLONES
void hueRanges(const THueRangesFour& kernel, const uint8_t* r, const uint8_t* g, const uint8_t* b,
               uint8_t* nr, uint8_t* ng, uint8_t* nb, int n) {
    inFours(kernel, r, g, b, nr, ng, nb, n);
}

} // namespace

TBalanceRun::TBalanceRun(const TColorBalanceTables& Tables, int Brightness, bool PreserveLuminosity)
    : PreserveLuminosity_(PreserveLuminosity) {
    const std::array<int, 256>* tables[3] = {&Tables.R, &Tables.G, &Tables.B};
    for (size_t c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            Shifted_[c][size_t(v)] = uint8_t(ClampByte(v + (*tables[c])[size_t(v)]));
    for (int v = 0; v < 256; ++v)
        Bright_[size_t(v)] = uint8_t(ClampByte(v + Brightness));
}

void TBalanceRun::operator()(const uint8_t* R, const uint8_t* G, const uint8_t* B, uint8_t* NR, uint8_t* NG,
                             uint8_t* NB, int N) const {
    for (int i = 0; i < N; ++i) {
        NR[i] = Shifted_[0][R[i]];
        NG[i] = Shifted_[1][G[i]];
        NB[i] = Shifted_[2][B[i]];
    }
    if (PreserveLuminosity_) keepLuminosity(R, G, B, NR, NG, NB, N);
    for (uint8_t* out : {NR, NG, NB})
        for (int i = 0; i < N; ++i)
            out[i] = Bright_[out[i]];
}

std::array<uint8_t, 256> TBalanceRun::ChannelTable(int C) const {
    std::array<uint8_t, 256> table{};
    for (size_t v = 0; v < 256; ++v)
        table[v] = Bright_[Shifted_[size_t(C)][v]];
    return table;
}

THslShiftRun::THslShiftRun(int Hue, int Saturation, int Lightness) : Shift_(Hue / 360.0), Spans_(kPairs) {
    const double ds = Saturation / 240.0, dl = Lightness / 240.0;
    for (int mx = 0; mx < 256; ++mx)
        for (int mn = 0; mn <= mx; ++mn) {
            double H, S, L;
            RGBToHSL(kUnit.V[size_t(mx)], kUnit.V[size_t(mn)], kUnit.V[size_t(mn)], H, S, L);
            TSpan& span = Spans_[pairIndex(mx, mn)];
            HSLSpan(std::clamp(S + ds, 0.0, 1.0), std::clamp(L + dl, 0.0, 1.0), span.Q, span.P);
        }
}

void THslShiftRun::operator()(const uint8_t* R, const uint8_t* G, const uint8_t* B, uint8_t* NR, uint8_t* NG,
                              uint8_t* NB, int N) const {
    shiftHsl({Spans_.data(), Shift_, !(std::fabs(Shift_) <= 1)}, R, G, B, NR, NG, NB, N);
}

THueRangesRun::THueRangesRun(const THueSaturation& Adjustment) : Tables_(std::make_unique<TTables>()) {
    TTables& t = *Tables_;
    for (size_t range = 0; range < THueSaturation::kRanges; ++range)
        for (size_t j = 0; j < 256; ++j) {
            // A hue shift beyond a full turn leaves 0..255; such hues wrap onto the circle.
            const int n = Adjustment.HueTable[range][j];
            t.Hue[range][j] = uint8_t(n >= 0 && n <= 255 ? n : ((n % 255) + 255) % 255);
            t.Saturation[range][j] = uint8_t(Adjustment.SaturationTable[range][j]);
            t.Lightness[range][j] = uint8_t(Adjustment.LightnessTable[range][j]);
        }
    for (int v = 0; v < 256; ++v)
        t.Range[size_t(v)] = uint8_t(THueSaturation::RangeOfHue(v));
    for (int mx = 0; mx < 256; ++mx)
        for (int mn = 0; mn <= mx; ++mn) {
            double H, S, L;
            RGBToHSL(kUnit.V[size_t(mx)], kUnit.V[size_t(mn)], kUnit.V[size_t(mn)], H, S, L);
            t.SaturationLightness[pairIndex(mx, mn)] = {uint8_t(std::nearbyint(S * 255)),
                                                        uint8_t(std::nearbyint(L * 255))};
        }
    for (size_t s = 0; s < 256; ++s)
        for (size_t l = 0; l < 256; ++l) {
            THslShiftRun::TSpan& span = t.Spans[s << 8 | l];
            HSLSpan(kUnit.V[s], kUnit.V[l], span.Q, span.P);
        }
}

void THueRangesRun::operator()(const uint8_t* R, const uint8_t* G, const uint8_t* B, uint8_t* NR, uint8_t* NG,
                               uint8_t* NB, int N) const {
    hueRanges({Tables_.get()}, R, G, B, NR, NG, NB, N);
}

TColorizeRun::TColorizeRun(int Hue, int Saturation, int Lightness) : Colours_(kPairs) {
    const double h = Hue / 360.0, s = Saturation / 100.0, dl = Lightness / 100.0;
    for (int mx = 0; mx < 256; ++mx)
        for (int mn = 0; mn <= mx; ++mn) {
            double H, S, L;
            RGBToHSL(kUnit.V[size_t(mx)], kUnit.V[size_t(mn)], kUnit.V[size_t(mn)], H, S, L);
            double c[3];
            HSLToRGB(h, s, std::clamp(L + dl, 0.0, 1.0), c[0], c[1], c[2]);
            for (size_t k = 0; k < 3; ++k)
                Colours_[pairIndex(mx, mn)][k] = uint8_t(ClampByte(roundIndex(c[k] * 255)));
        }
}

void TColorizeRun::operator()(const uint8_t* R, const uint8_t* G, const uint8_t* B, uint8_t* NR, uint8_t* NG,
                              uint8_t* NB, int N) const {
    for (int i = 0; i < N; ++i) {
        int mx, mn;
        maxMin(R[i], G[i], B[i], mx, mn);
        const std::array<uint8_t, 3>& c = Colours_[pairIndex(mx, mn)];
        NR[i] = c[0];
        NG[i] = c[1];
        NB[i] = c[2];
    }
}

} // namespace tessel::detail
