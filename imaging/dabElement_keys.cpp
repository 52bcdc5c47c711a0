// TDABLayer: colour keys and the magic wand. Colours are judged by hue (a circular
// distance on 0..1), saturation and a lightness measure, each pixel by its 3 × 3 colour.
#include <algorithm>
#include <cmath>

#include "imaging/Lanes.h"
#include "imaging/dabElement.h"
#include "imaging/dabElement_seedfill.h"
#include "platform/Parallel.h"

namespace tessel {

using detail::neighbourColour;
using detail::TRGB;

namespace {

double hueDistance(double A, double B) {
    return std::min(std::abs(A - B), std::abs(std::min(A, B) + 1 - std::max(A, B)));
}

// 0 for grey or dark reference colours up to 1 for saturated, bright ones: hue tolerances
// are divided by it (plus 0.05), so they widen where hue means little.
double hueReliability(double Saturation, double Lightness) {
    return (Saturation <= 0.2 ? 5 * Saturation : 1) * (Lightness <= 0.33 ? 3 * Lightness : 1);
}

// Hue in 0..1, saturation, and the lightness measure (R + 2 G + B) shr 2 of a colour.
struct THSL {
    double H = 0;
    double S = 0;
    int L = 0;
};

THSL judged(const TRGB& c) {
    double h, s, v;
    RGBToHSV(c.R, c.G, c.B, h, s, v);
    return {h / 360, s, (c.R + 2 * c.G + c.B) >> 2};
}

// The rounded mean colour of the 7 × 7 block centred on the seed, clipped to the layer.
TRGB blockMean(const TDABLayer& Layer, TPoint Seed) {
    const int x0 = std::max(Seed.X - 3, Layer.Left), x1 = std::min(Seed.X + 4, Layer.Left + Layer.W);
    const int y0 = std::max(Seed.Y - 3, Layer.Top), y1 = std::min(Seed.Y + 4, Layer.Top + Layer.H);
    int r = 0, g = 0, b = 0, n = 0;
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y, ++n) {
            r += Layer.R.GetPixel(x, y);
            g += Layer.G.GetPixel(x, y);
            b += Layer.B.GetPixel(x, y);
        }
    if (n == 0) return {};
    const auto mean = [n](int Sum) { return int(std::nearbyint(double(Sum) / n)); };
    return {mean(r), mean(g), mean(b)};
}

} // namespace

namespace detail {

namespace {

// To[y] |= (the sum of the eight neighbours of mid[y]) shr 3, shifted left by Shift, for
// y in [Y0, Y1).
TESSEL_LANE_CLONES
void orNeighbourMeans(const uint8_t* __restrict Left, const uint8_t* __restrict Mid,
                      const uint8_t* __restrict Right, int Y0, int Y1, int Shift, uint32_t* __restrict To) {
    for (int y = Y0; y < Y1; ++y)
        To[y] |= uint32_t(Left[y - 1] + Left[y] + Left[y + 1] + Mid[y - 1] + Mid[y + 1] + Right[y - 1] +
                          Right[y] + Right[y + 1]) >>
                 3 << Shift;
}

} // namespace

void neighbourColumn(const TDABLayer& Layer, int X, uint32_t* To) {
    const int w = Layer.W, h = Layer.H;
    const bool inner = X > 1 && X < w - 2;
    const uint8_t *r = Layer.R.Column(X), *g = Layer.G.Column(X), *b = Layer.B.Column(X);
    for (int y = 0; y < h; ++y)
        To[y] = inner && y > 1 && y < h - 2 ? 0 : uint32_t(r[y]) | uint32_t(g[y]) << 8 | uint32_t(b[y]) << 16;
    if (!inner) return;
    // The eight neighbours' mean where the 3 × 3 block lies inside the layer.
    int shift = 0;
    for (const TChannel* plane : {&Layer.R, &Layer.G, &Layer.B}) {
        orNeighbourMeans(plane->Column(X - 1), plane->Column(X), plane->Column(X + 1), 2, h - 2, shift, To);
        shift += 8;
    }
}

TColumnArray<uint32_t> neighbourColours(const TDABLayer& Layer) {
    TColumnArray<uint32_t> out(Layer.W, Layer.H);
    parallelStrips(size_t(std::max(Layer.W, 0)), 16, [&](size_t begin, size_t end) {
        for (int x = int(begin); x < int(end); ++x)
            neighbourColumn(Layer, x, out[x]);
    });
    return out;
}

} // namespace detail

void TDABLayer::MagicWand(int X, int Y, int Tolerance) {
    if (!Selection) return;
    const TPoint seed = detail::clampSeed(*this, X, Y);
    const TRGB seedColour = blockMean(*this, seed);
    const THSL key = judged(seedColour);
    const double keyL = key.L / 255.0;
    const double k = hueReliability(key.S, keyL) + 0.05, t = Tolerance / 100.0;
    const double tH = 0.3 * t / k;
    const double tS = keyL < 0.33 ? 0.4 * t / k : k * 0.4 * t;
    const double tL = keyL < 0.33 ? (3 * keyL + 0.1) * 0.5 * t : 0.55 * t;
    const int tC = Tolerance + 70;

    // The reference drifts a tenth of the way toward every pixel examined.
    double refH = key.H, refS = key.S, refL = keyL;
    // Each pixel is examined once for every selected neighbour, and a backdrop repeats a
    // few colours: the 3 × 3 colours are read once on all cores, and judged once per colour.
    const TColumnArray<uint32_t> colours = detail::neighbourColours(*this);
    const auto judge = [](uint32_t Packed) { return judged(detail::unpackColour(Packed)); };
    detail::TKeyMemo<THSL, decltype(judge)> judgements(judge);
    detail::seedFill(*Selection, seed, [&](int x, int y) {
        const int px = x - Left, py = y - Top;
        const uint32_t packed = px >= 0 && px < W && py >= 0 && py < H ? colours[px][py] : 0;
        const TRGB c = detail::unpackColour(packed);
        const THSL& p = judgements.Get(packed);
        const double pL = p.L / 255.0;
        const double dH = hueDistance(p.H, refH), dS = std::abs(p.S - refS), dL = std::abs(pL - refL);
        const double eH = hueDistance(refH, key.H), eS = std::abs(refS - key.S), eL = std::abs(refL - keyL);
        refH = 0.1 * p.H + 0.9 * refH;
        refS = 0.1 * p.S + 0.9 * refS;
        refL = 0.1 * pL + 0.9 * refL;
        const int channel = std::max(
            {std::abs(c.R - seedColour.R), std::abs(c.G - seedColour.G), std::abs(c.B - seedColour.B)});
        return dH < tH && dL < tL && dS < tS && eH < 2 * tH && eL < 2 * tL && eS < 2 * tS && channel < tC;
    });
}

void TDABLayer::SelectByColor(uint8_t KeyR, uint8_t KeyG, uint8_t KeyB, int Tolerance) {
    if (!Selection) return;
    TDABSelect& selection = *Selection;
    selection.Deselect();
    double keyH, keyS, keyV;
    ByteRGBToHSV(KeyR, KeyG, KeyB, keyH, keyS, keyV);
    const THSL key{keyH / 360, keyS, (KeyR + 2 * KeyG + KeyB) >> 2};
    const double k = hueReliability(key.S, keyV) + 0.05, t = Tolerance / 100.0;
    const double tH = 0.4 * t / k;
    const double tS = keyV < 0.33 ? 0.5 * t / k : k * 0.5 * t;
    const double tL = keyV < 0.33 ? (3 * keyV + 0.1) * 0.5 * t : 0.55 * t;

    const bool hard = selection.HasHardMask();
    const int x0 = std::max(Left, selection.Left), x1 = std::min(Left + W, selection.Left + selection.W);
    const int y0 = std::max(Top, selection.Top), y1 = std::min(Top + H, selection.Top + selection.H);
    const auto accept = [&](uint32_t Packed) {
        const THSL p = judged(detail::unpackColour(Packed));
        return hueDistance(key.H, p.H) < tH && std::abs(key.L - p.L) / 255.0 < tL &&
               std::abs(key.S - p.S) < tS;
    };
    parallelStrips(size_t(std::max(x1 - x0, 0)), 16, [&](size_t begin, size_t end) {
        // A backdrop repeats a few colours: each is judged once per strip.
        detail::TKeyMemo<bool, decltype(accept)> accepts(accept);
        std::vector<uint32_t> colours(static_cast<size_t>(H));
        for (int x = x0 + int(begin); x < x0 + int(end); ++x) {
            const int sx = x - selection.Left;
            uint8_t* mask = selection.Mask.Column(sx);
            bool* cells = hard ? selection.HardMask[sx] : nullptr;
            detail::neighbourColumn(*this, x - Left, colours.data());
            for (int y = y0; y < y1; ++y) {
                const bool accepted = accepts.Get(colours[size_t(y - Top)]);
                if (cells)
                    cells[y - selection.Top] = accepted;
                else
                    mask[y - selection.Top] = accepted ? 255 : 0;
            }
        }
    });
    selection.SmoothMajority(int(std::nearbyint(double(W) * double(H) / 1000000 + 0.5)));
    selection.SetHasSelection(true);
}

void TDABLayer::AlphaFromColorKey(uint8_t KeyR, uint8_t KeyG, uint8_t KeyB, int Spread, int HueWeight,
                                  int SatWeight, int LumWeight, bool Multiply) {
    if (!HasAlpha()) CreateAlpha();
    double keyH, keyS, keyL;
    ByteRGBToHSL(KeyR, KeyG, KeyB, keyH, keyS, keyL);
    keyL = (KeyR + KeyG + KeyB) / 765.0;
    const double sigma2 = (Spread / 255.0) * (Spread / 255.0);
    const double cutoff = 12.48 * sigma2;
    for (int i = 0; i < W; ++i) {
        uint8_t* alpha = Alpha->Column(i);
        for (int j = 0; j < H; ++j) {
            const TRGB c = neighbourColour(*this, i + Left, j + Top);
            double h, s, l;
            ByteRGBToHSL(uint8_t(c.R), uint8_t(c.G), uint8_t(c.B), h, s, l);
            l = (c.R + c.G + c.B) / 765.0;
            double dH = std::abs(h - keyH);
            if (dH > 0.5) dH = 1 - dH;
            const double d = (HueWeight * dH) * (HueWeight * dH) +
                             (SatWeight * (s - keyS)) * (SatWeight * (s - keyS)) +
                             (LumWeight * (l - keyL)) * (LumWeight * (l - keyL));
            if (d >= cutoff) {
                if (!Multiply) alpha[j] = 255;
                continue;
            }
            const double keep = 1 - std::exp(-0.5 * d / sigma2);
            alpha[j] = uint8_t(std::nearbyint(keep * (Multiply ? alpha[j] : 255)));
        }
    }
}

} // namespace tessel
