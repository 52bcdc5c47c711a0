// TDABLayer: the brush dabs. A dab stamps the brush square around a document point: a
// circular footprint, a weight per pixel from the brush tables, the attached selection
// as a gate, and for most dabs the stroke mask, in which the coverage of the current
// stroke accumulates. Those dabs paint from the stroke's snapshot (Base) with a strength
// computed from the coverage, so one stroke never applies more than the opacity however
// often it passes over a pixel; the caller clears the stroke mask when the stroke ends.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "imaging/dabElement.h"
#include "platform/Random.h"

namespace tessel {
namespace {

using TByteTable = std::array<uint8_t, 256>;

// Multiply strength by (R + 2G + B) >> 2 of the base pixel, and the three burn curves
// (highlights, midtones, shadows); the dodge uses their mirrored forms.
constexpr TByteTable kMultiplyStrength = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   1,   1,   1,
    1,   2,   2,   2,   3,   3,   4,   4,   5,   5,   6,   6,   7,   7,   8,   9,   9,   10,  11,  11,
    12,  13,  14,  15,  16,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  31,
    32,  33,  34,  35,  37,  38,  39,  40,  42,  43,  44,  45,  47,  48,  49,  51,  52,  54,  55,  56,
    58,  59,  61,  62,  63,  65,  66,  68,  69,  71,  72,  74,  75,  77,  78,  80,  81,  83,  84,  86,
    87,  89,  91,  92,  94,  95,  97,  98,  100, 101, 103, 104, 106, 108, 109, 111, 112, 114, 115, 117,
    118, 120, 121, 123, 124, 126, 127, 129, 130, 132, 133, 135, 136, 138, 139, 141, 142, 144, 145, 146,
    148, 149, 151, 152, 153, 155, 156, 157, 159, 160, 161, 163, 164, 165, 167, 168, 169, 170, 172, 173,
    174, 175, 177, 178, 179, 180, 181, 182, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195,
    196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 208, 209, 210, 211, 212, 213, 213,
    214, 215, 216, 216, 217, 218, 219, 219, 220, 221, 221, 222, 223, 223, 224, 225, 225, 226, 226, 227,
    228, 228, 229, 229, 230, 230, 231, 231, 232, 232, 233, 233, 234, 234, 235, 235, 236, 236, 236, 237,
    237, 237, 238, 238, 239, 239, 239, 239, 240, 240, 240, 241, 241, 241, 241, 241,
};
constexpr TByteTable kBurnHighlights = {
    0,   1,   2,   2,   3,   4,   5,   5,   6,   7,   8,   9,   10,  10,  11,  12,  13,  13,  14,  15,
    16,  17,  18,  18,  19,  20,  21,  22,  23,  23,  24,  25,  26,  26,  27,  28,  29,  30,  31,  31,
    32,  33,  34,  34,  35,  36,  37,  38,  39,  39,  40,  41,  42,  42,  43,  44,  45,  46,  47,  47,
    48,  49,  50,  50,  51,  52,  53,  54,  55,  55,  56,  57,  58,  58,  59,  60,  61,  62,  63,  63,
    64,  65,  66,  67,  68,  68,  69,  70,  71,  71,  72,  73,  74,  75,  76,  76,  77,  78,  79,  79,
    80,  81,  82,  83,  84,  84,  85,  86,  87,  87,  88,  89,  90,  91,  92,  92,  93,  94,  95,  95,
    96,  97,  98,  99,  100, 100, 101, 102, 103, 104, 105, 105, 106, 107, 108, 108, 109, 110, 111, 112,
    113, 113, 114, 115, 116, 116, 117, 118, 119, 120, 121, 121, 122, 123, 124, 124, 125, 126, 127, 128,
    129, 129, 130, 131, 132, 132, 133, 134, 135, 136, 137, 137, 138, 139, 140, 140, 141, 142, 143, 144,
    145, 145, 146, 147, 148, 149, 150, 150, 151, 152, 153, 153, 154, 155, 156, 157, 158, 158, 159, 160,
    161, 161, 162, 163, 164, 165, 166, 166, 167, 168, 169, 169, 170, 171, 172, 173, 174, 174, 175, 176,
    177, 177, 178, 179, 180, 181, 182, 182, 183, 184, 185, 186, 187, 187, 188, 189, 190, 190, 191, 192,
    193, 194, 195, 195, 196, 197, 198, 198, 199, 200, 201, 202, 203, 204, 204, 205,
};
constexpr TByteTable kBurnMidtones = {
    0,   1,   1,   2,   2,   3,   4,   4,   5,   5,   6,   7,   8,   8,   9,   10,  10,  11,  11,  12,
    13,  14,  14,  15,  15,  16,  17,  18,  18,  19,  20,  20,  21,  22,  23,  23,  24,  24,  25,  26,
    27,  28,  28,  29,  30,  30,  31,  32,  33,  33,  34,  35,  36,  37,  37,  38,  39,  40,  40,  41,
    42,  43,  44,  45,  45,  46,  47,  48,  48,  49,  50,  51,  52,  53,  53,  54,  55,  56,  57,  57,
    58,  59,  60,  61,  62,  63,  64,  65,  65,  66,  67,  68,  69,  70,  71,  71,  72,  73,  74,  75,
    76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,
    95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114,
    115, 116, 117, 118, 119, 120, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135,
    136, 138, 139, 140, 141, 142, 143, 144, 146, 147, 148, 149, 150, 151, 152, 153, 154, 156, 157, 158,
    159, 160, 162, 163, 164, 165, 166, 167, 169, 170, 171, 172, 174, 175, 176, 177, 178, 179, 181, 182,
    183, 184, 186, 187, 188, 189, 190, 192, 193, 194, 195, 197, 198, 199, 201, 202, 203, 204, 205, 207,
    208, 210, 211, 212, 213, 215, 216, 217, 219, 220, 221, 222, 224, 225, 227, 228, 229, 230, 232, 233,
    235, 236, 237, 239, 240, 241, 242, 244, 245, 247, 248, 249, 251, 252, 254, 255,
};
constexpr TByteTable kBurnShadows = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   1,   2,   3,   4,   5,   7,   8,   9,   10,  12,
    13,  14,  15,  17,  18,  19,  20,  22,  23,  24,  25,  27,  28,  29,  30,  32,  33,  34,  35,  37,
    38,  39,  40,  42,  43,  44,  45,  47,  48,  49,  50,  52,  53,  54,  55,  56,  58,  59,  60,  61,
    63,  64,  65,  66,  68,  69,  70,  71,  73,  74,  75,  76,  78,  79,  80,  81,  83,  84,  85,  86,
    88,  89,  90,  91,  93,  94,  95,  96,  98,  99,  100, 101, 103, 104, 105, 106, 107, 109, 110, 111,
    112, 114, 115, 116, 117, 119, 120, 121, 122, 124, 125, 126, 127, 129, 130, 131, 132, 134, 135, 136,
    137, 139, 140, 141, 142, 144, 145, 146, 147, 149, 150, 151, 152, 154, 155, 156, 157, 158, 160, 161,
    162, 163, 165, 166, 167, 168, 170, 171, 172, 173, 175, 176, 177, 178, 180, 181, 182, 183, 185, 186,
    187, 188, 190, 191, 192, 193, 195, 196, 197, 198, 200, 201, 202, 203, 205, 206, 207, 208, 209, 211,
    212, 213, 214, 216, 217, 218, 219, 221, 222, 223, 224, 226, 227, 228, 229, 231, 232, 233, 234, 236,
    237, 238, 239, 241, 242, 243, 244, 246, 247, 248, 249, 251, 252, 253, 254, 255,
};

int weight255(double w) {
    return int(std::nearbyint(w * 255.0));
}

// rnd(Opacity × w): the strength of a dab that keeps no stroke coverage.
int scaledOpacity(int Opacity, double w) {
    return int(std::nearbyint(Opacity * w));
}

int mix(int From, int To, int k) {
    return (From * (256 - k) + To * k) >> 8;
}

uint8_t roundToByte(double v) {
    return uint8_t(std::nearbyint(std::clamp(v, 0.0, 255.0)));
}

// A uniform real in [−0.5, 0.5): the dither of one pixel.
double dither() {
    return randomGenerator().nextReal() - 0.5;
}

double lumaOf(int R, int G, int B) {
    return 0.299 * R + 0.587 * G + 0.114 * B;
}

// ---- geometry ----

TRect extentOf(const TChannel& Plane) {
    return {Plane.Left(), Plane.Top(), Plane.Left() + Plane.Width(), Plane.Top() + Plane.Height()};
}

TRect intersect(const TRect& A, const TRect& B) {
    return {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
            std::min(A.Bottom, B.Bottom)};
}

TRect shifted(const TRect& Rect, int DX, int DY) {
    return {Rect.Left + DX, Rect.Top + DY, Rect.Right + DX, Rect.Bottom + DY};
}

// Where every colour plane of the layer lies.
TRect colourExtent(const TDABLayer& Layer) {
    return intersect(extentOf(Layer.R), intersect(extentOf(Layer.G), extentOf(Layer.B)));
}

// The brush tables, read as one square of side 2r + 1 whatever the fields say, so a dab
// never reads a cell outside them.
int tableRadius(const TDABBase& Brush) {
    const size_t side = std::min(Brush.DistanceTable.size(), Brush.WeightTable.size());
    return side == 0 ? -1 : int(side - 1) / 2;
}

// The footprint limit on the squared distance: a hard brush covers two thirds of its radius.
int footprintArea(const TDABBase& Brush) {
    const int r = tableRadius(Brush);
    return Brush.Hardness >= 255 ? int(std::nearbyint((0.6667 * r) * (0.6667 * r))) : r * r;
}

int fullArea(const TDABBase& Brush) {
    const int r = tableRadius(Brush);
    return r * r;
}

// The cells [I0, I1) × [J0, J1) of the brush square visited by a dab; cell [i][j] is
// document pixel (X0 + i, Y0 + j).
struct TDabSquare {
    int X0 = 0, Y0 = 0;
    int I0 = 0, I1 = 0, J0 = 0, J1 = 0;
};

TDabSquare dabSquare(const TDABBase& Brush, int X, int Y, const TRect& Clip) {
    const int r = tableRadius(Brush), side = 2 * r + 1;
    TDabSquare s;
    s.X0 = X - r;
    s.Y0 = Y - r;
    s.I0 = std::max(0, Clip.Left - s.X0);
    s.I1 = std::min(side, Clip.Right - s.X0);
    s.J0 = std::max(0, Clip.Top - s.Y0);
    s.J1 = std::min(side, Clip.Bottom - s.Y0);
    return s;
}

// ---- plane columns ----

// Column x of a plane that holds every row the dab visits, indexed by document row.
template <class Byte> class TColumn {
public:
    TColumn(Byte* Data, int Top) : Data_(Data), Top_(Top) {}
    Byte& operator[](int y) const { return Data_[y - Top_]; }

private:
    Byte* Data_;
    int Top_;
};

template <class Plane> auto columnOf(Plane& P, int x) {
    auto* data = P.Column(x - P.Left());
    return TColumn<std::remove_pointer_t<decltype(data)>>(data, P.Top());
}

// The three colour columns of a layer.
template <class Layer> auto colourColumns(Layer& L, int x) {
    return std::array{columnOf(L.R, x), columnOf(L.G, x), columnOf(L.B, x)};
}

// Column x of a plane that may not reach the visited rows: reads 0 where it does not
// reach and ignores writes there. A missing plane reads as Missing everywhere.
template <class Byte> class TClippedColumn {
public:
    template <class Plane> TClippedColumn(Plane* P, int x, uint8_t Missing = 0) : Outside_(P ? 0 : Missing) {
        if (P && unsigned(x - P->Left()) < unsigned(P->Width())) {
            Data_ = P->Column(x - P->Left());
            Top_ = P->Top();
            Height_ = unsigned(P->Height());
        }
    }
    uint8_t get(int y) const {
        const unsigned j = unsigned(y - Top_);
        return j < Height_ ? Data_[j] : Outside_;
    }
    void set(int y, int Value) const {
        const unsigned j = unsigned(y - Top_);
        if (j < Height_) Data_[j] = uint8_t(Value);
    }

private:
    Byte* Data_ = nullptr;
    int Top_ = 0;
    unsigned Height_ = 0;
    uint8_t Outside_;
};
using TReadColumn = TClippedColumn<const uint8_t>;
using TWriteColumn = TClippedColumn<uint8_t>;

// An alpha column; a layer without alpha reads as opaque.
TReadColumn alphaColumn(const TDABLayer& Layer, int x) {
    return TReadColumn(Layer.Alpha.get(), x, 255);
}

// ---- the walk ----

// Visits a dab's footprint: the cells of the square whose squared distance is at most
// Area, column by column (right to left when ReverseX), each column top to bottom
// (bottom to top when ReverseY), skipping pixels where Gate (an active selection's mask)
// is 0. PixelsOf(x) sets up column x and returns the function called as Pixel(y, w),
// w being the brush weight of the pixel.
template <class PixelsOf>
void walkFootprint(const TDABBase& Brush, const TDabSquare& Square, int Area, const TChannel* Gate,
                   PixelsOf&& pixelsOf, bool ReverseX = false, bool ReverseY = false) {
    const int columns = Square.I1 - Square.I0, rows = Square.J1 - Square.J0;
    if (columns <= 0 || rows <= 0) return;
    for (int n = 0; n < columns; ++n) {
        const int i = ReverseX ? Square.I1 - 1 - n : Square.I0 + n;
        const int x = Square.X0 + i;
        const int32_t* distance = Brush.DistanceTable[size_t(i)].data();
        const double* weight = Brush.WeightTable[size_t(i)].data();
        const TReadColumn gate(Gate, x);
        auto pixel = pixelsOf(x);
        for (int m = 0; m < rows; ++m) {
            const int j = ReverseY ? Square.J1 - 1 - m : Square.J0 + m;
            if (distance[j] > Area) continue;
            const int y = Square.Y0 + j;
            if (Gate && gate.get(y) == 0) continue;
            pixel(y, weight[j]);
        }
    }
}

// The stroke coverage and the selection weight of one column.
class TCoverage {
public:
    TCoverage(const TDABLayer& Layer, int x)
        : Stroke_(Layer.StrokeMask, x), Selection_(Layer.ActiveSelectionMask(), x, 255) {}

    // Raises the pixel's coverage s by the brush weight w. Returns the new coverage s',
    // or 0 when the pixel is to be skipped (already full, or not raised).
    int Raise(int y, double w) const {
        const int s = Stroke_.get(y);
        if (s == 255) return 0;
        const int W = weight255(w);
        const int raised = (W * 255 + s * (256 - W)) >> 8;
        if (raised == s) return 0;
        Stroke_.set(y, raised);
        return raised;
    }
    // The additive rule of the in-place dabs: the stroke adds up the strengths t it
    // applies and stops at the opacity. Returns the part of t that still fits.
    int Add(int y, int t, int Opacity, bool HasStroke) const {
        if (!HasStroke || Opacity > 254) return t;
        const int s = Stroke_.get(y);
        t = std::max(std::min(t, Opacity - s), 0);
        Stroke_.set(y, s + t);
        return t;
    }
    // k scaled by the active selection's mask where it is partial.
    int Weigh(int y, int k) const {
        const int m = Selection_.get(y);
        return m == 255 ? k : (m * k) >> 8;
    }
    // k scaled by the active selection's mask, also where it is full.
    int WeighAlways(int y, int k, bool SelectionActive) const {
        return SelectionActive ? (Selection_.get(y) * k) >> 8 : k;
    }

private:
    TWriteColumn Stroke_;
    TReadColumn Selection_;
};

// The strength a coverage s' gives a dab of the given opacity.
int coverageStrength(int Opacity, int Coverage) {
    return Coverage >= 255 ? Opacity : (Opacity * Coverage) >> 8;
}

std::array<int, 3> unpack(uint32_t Color) {
    return {int(Color & 255), int((Color >> 8) & 255), int((Color >> 16) & 255)};
}

// Mixes Base toward Colour by k, dithers, and gives the result Base's luma: the colour
// brushes change hue and saturation only.
template <class Out>
void colorizePixel(const std::array<int, 3>& Base, const std::array<int, 3>& Colour, int k, Out& Dst, int y) {
    const double d = dither();
    uint8_t c[3];
    for (int p = 0; p < 3; ++p)
        c[p] = roundToByte(mix(Base[p], Colour[p], k) + d);
    SetPixelLuminance(c[0], c[1], c[2], lumaOf(Base[0], Base[1], Base[2]));
    for (int p = 0; p < 3; ++p)
        Dst[p][y] = c[p];
}

template <class Columns> std::array<int, 3> pixelAt(const Columns& C, int y) {
    return {C[0][y], C[1][y], C[2][y]};
}

// The dabs that, with a stroke mask, paint from Base with the coverage's strength
// weighed by the selection, and without one paint from the layer itself with
// rnd(Opacity × w). NewPixel(source pixel, k) gives the pixel written; pixels whose
// strength is not positive are left.
template <class NewPixel>
void paintFromSnapshot(TDABLayer& Layer, const TDABLayer& Base, int X, int Y, NewPixel&& newPixel) {
    const bool stroke = Layer.HasStrokeMask();
    const TDABLayer& from = stroke ? Base : Layer;
    const TRect clip = intersect(colourExtent(Layer), colourExtent(from));
    walkFootprint(
        Layer, dabSquare(Layer, X, Y, clip), footprintArea(Layer), Layer.ActiveSelectionMask(), [&](int x) {
            const TCoverage cover(Layer, x);
            const auto dst = colourColumns(Layer, x);
            const auto src = colourColumns(from, x);
            return [&, cover, dst, src](int y, double w) {
                const int k = stroke ? cover.Weigh(y, coverageStrength(Layer.Opacity, cover.Raise(y, w)))
                                     : scaledOpacity(Layer.Opacity, w);
                if (k <= 0) return;
                const std::array<int, 3> out = newPixel(pixelAt(src, y), k);
                for (int p = 0; p < 3; ++p)
                    dst[p][y] = uint8_t(out[p]);
            };
        });
}

// The square of a dab that copies from (x − DX, y − DY) of Source: the destination
// pixels inside this layer whose source pixel lies inside Source.
TRect offsetClip(const TDABLayer& Layer, const TDABLayer& Source, int DX, int DY) {
    const TRect source = colourExtent(Source);
    return intersect(colourExtent(Layer), intersect(source, shifted(source, DX, DY)));
}

// The in-place alpha dabs: t := rnd(Opacity × w), capped per stroke by the additive
// rule, then NewAlpha(alpha, t).
template <class NewAlpha> void alphaDab(TDABLayer& Layer, int X, int Y, NewAlpha&& newAlpha) {
    if (!Layer.Alpha) return;
    TChannel& alpha = *Layer.Alpha;
    walkFootprint(Layer, dabSquare(Layer, X, Y, extentOf(alpha)), footprintArea(Layer),
                  Layer.ActiveSelectionMask(), [&](int x) {
                      const TCoverage cover(Layer, x);
                      const auto a = columnOf(alpha, x);
                      return [&, cover, a](int y, double w) {
                          const int t = cover.Add(y, scaledOpacity(Layer.Opacity, w), Layer.Opacity,
                                                  Layer.HasStrokeMask());
                          if (t > 0) a[y] = uint8_t(newAlpha(a[y], t));
                      };
                  });
}

// A pixel moved toward its image under a tone curve by k.
auto throughCurve(const TByteTable& Curve) {
    return [&Curve](const std::array<int, 3>& v, int k) {
        return std::array{mix(v[0], Curve[size_t(v[0])], k), mix(v[1], Curve[size_t(v[1])], k),
                          mix(v[2], Curve[size_t(v[2])], k)};
    };
}

// Saturation scaled by 1 + Sign × k × 0.0015686 (at k = 255 by 0.6 or 1.4).
std::array<int, 3> scaleSaturation(const std::array<int, 3>& Pixel, int k, int Sign) {
    double h, s, l;
    RGBToHSL(Pixel[0] / 255.0, Pixel[1] / 255.0, Pixel[2] / 255.0, h, s, l);
    s = std::clamp(s * (1.0 + Sign * k * 0.0015686), 0.0, 1.0);
    double r, g, b;
    HSLToRGB(h, s, l, r, g, b);
    return {roundToByte(r * 255.0), roundToByte(g * 255.0), roundToByte(b * 255.0)};
}

// The tone curve of a burn or dodge zone (1 highlights, 2 midtones, 3 shadows); null for
// another zone.
const TByteTable* toneCurve(bool Dodge, int Zone) {
    static const std::array<TByteTable, 3> dodge = [] {
        std::array<TByteTable, 3> t{};
        for (int v = 0; v < 256; ++v) {
            t[0][size_t(v)] = uint8_t(255 - kBurnShadows[size_t(255 - v)]);
            t[1][size_t(v)] = uint8_t(ClampByte(2 * v - kBurnMidtones[size_t(v)]));
            t[2][size_t(v)] = uint8_t(255 - kBurnHighlights[size_t(255 - v)]);
        }
        return t;
    }();
    static const TByteTable* const burn[3] = {&kBurnHighlights, &kBurnMidtones, &kBurnShadows};
    if (Zone < 1 || Zone > 3) return nullptr;
    return Dodge ? &dodge[Zone - 1] : burn[Zone - 1];
}

} // namespace

// ---- restoring ----

void TDABLayer::DabRestore(int X, int Y, const TDABLayer& Base, const TDABLayer& Source) {
    TChannel* alpha = Alpha.get();
    TRect clip = intersect(colourExtent(*this), intersect(colourExtent(Base), colourExtent(Source)));
    if (alpha) clip = intersect(clip, extentOf(*alpha));
    const bool stroke = HasStrokeMask();
    walkFootprint(
        *this, dabSquare(*this, X, Y, clip), footprintArea(*this), ActiveSelectionMask(), [&](int x) {
            const TCoverage cover(*this, x);
            const auto dst = colourColumns(*this, x);
            const auto base = colourColumns(Base, x);
            const auto source = colourColumns(Source, x);
            const TWriteColumn dstAlpha(alpha, x);
            const TReadColumn baseAlpha = alphaColumn(Base, x), sourceAlpha = alphaColumn(Source, x);
            return [&, cover, dst, base, source, dstAlpha, baseAlpha, sourceAlpha](int y, double w) {
                const int k = cover.Weigh(y, stroke ? coverageStrength(Opacity, cover.Raise(y, w))
                                                    : scaledOpacity(Opacity, w));
                if (k <= 0) return;
                for (int p = 0; p < 3; ++p)
                    dst[p][y] = uint8_t(mix(base[p][y], source[p][y], k));
                if (alpha) dstAlpha.set(y, mix(baseAlpha.get(y), sourceAlpha.get(y), k));
            };
        });
}

void TDABLayer::DabEraseAlpha(int X, int Y) {
    alphaDab(*this, X, Y, [](int a, int t) { return ((256 - t) * a) >> 8; });
}

void TDABLayer::DabRestoreAlpha(int X, int Y) {
    alphaDab(*this, X, Y, [](int a, int t) { return mix(a, 255, t); });
}

// ---- painting ----

void TDABLayer::DabPaintDither(int X, int Y) {
    const std::array<int, 3> colour = unpack(Color);
    const bool stroke = HasStrokeMask();
    walkFootprint(*this, dabSquare(*this, X, Y, colourExtent(*this)), footprintArea(*this),
                  ActiveSelectionMask(), [&](int x) {
                      const TCoverage cover(*this, x);
                      const auto dst = colourColumns(*this, x);
                      return [&, cover, dst](int y, double w) {
                          const int t = cover.Add(y, scaledOpacity(Opacity, w), Opacity, stroke);
                          const int u = cover.Weigh(y, t);
                          if (u <= 0) return;
                          const double d = dither();
                          for (int p = 0; p < 3; ++p)
                              dst[p][y] = roundToByte(mix(dst[p][y], colour[size_t(p)], u) + d);
                      };
                  });
}

void TDABLayer::DabPaint(int X, int Y, const TDABLayer& Base) {
    // The centre wanders by up to half of r div 8 + 1, x first.
    const int spread = Radius / 8 + 1;
    X += int(std::nearbyint((randomGenerator().nextReal() - 0.5) * spread));
    Y += int(std::nearbyint((randomGenerator().nextReal() - 0.5) * spread));
    const std::array<int, 3> colour = unpack(Color);
    paintFromSnapshot(*this, Base, X, Y, [&](const std::array<int, 3>& from, int k) {
        return std::array{mix(from[0], colour[0], k), mix(from[1], colour[1], k), mix(from[2], colour[2], k)};
    });
}

void TDABLayer::DabMultiply(const TDABLayer& Base, int X, int Y) {
    const std::array<int, 3> colour = unpack(Color);
    const bool stroke = HasStrokeMask();
    const TRect clip = stroke ? intersect(colourExtent(*this), colourExtent(Base)) : colourExtent(*this);
    walkFootprint(
        *this, dabSquare(*this, X, Y, clip), footprintArea(*this), ActiveSelectionMask(), [&](int x) {
            const TCoverage cover(*this, x);
            const auto dst = colourColumns(*this, x);
            const auto base = colourColumns(stroke ? Base : *this, x);
            return [&, cover, dst, base](int y, double w) {
                if (!stroke) {
                    // Without a stroke the colour is taken away from the pixel itself.
                    const int e = scaledOpacity(Opacity, w);
                    for (int p = 0; p < 3; ++p)
                        dst[p][y] = uint8_t(std::max(0, dst[p][y] - ((colour[size_t(p)] * e) >> 8)));
                    return;
                }
                const int coverage = cover.Raise(y, w);
                if (coverage == 0) return;
                const std::array<int, 3> b = pixelAt(base, y);
                const int k = (coverageStrength(Opacity, coverage) *
                               kMultiplyStrength[size_t((b[0] + 2 * b[1] + b[2]) >> 2)]) >>
                              8;
                for (int p = 0; p < 3; ++p)
                    dst[p][y] = uint8_t(
                        (((colour[size_t(p)] * b[size_t(p)]) / 256) * k + b[size_t(p)] * (256 - k)) >> 8);
            };
        });
}

// ---- colour brushes ----

void TDABLayer::DabColorize(const TDABLayer& Base, int X, int Y) {
    const TChannel* selection = ActiveSelectionMask();
    if (!HasStrokeMask() || (selection && selection->GetPixel(X, Y) == 0)) return;
    const std::array<int, 3> colour = unpack(Color);
    const int strength = Opacity + 1;
    const TRect clip = intersect(colourExtent(*this), colourExtent(Base));
    walkFootprint(*this, dabSquare(*this, X, Y, clip), footprintArea(*this), nullptr, [&](int x) {
        const TCoverage cover(*this, x);
        const auto dst = colourColumns(*this, x);
        const auto base = colourColumns(Base, x);
        return [&, cover, dst, base](int y, double w) {
            const int k =
                cover.WeighAlways(y, coverageStrength(strength, cover.Raise(y, w)), selection != nullptr);
            if (k > 0) colorizePixel(pixelAt(base, y), colour, k, dst, y);
        };
    });
}

void TDABLayer::BuildSkinColorTables(TByteTable& TableR, TByteTable& TableG, TByteTable& TableB, int SkinSat,
                                     int SkinHue, int ToneShift) const {
    // A range that is not finite counts as the default one.
    const double lo = std::isfinite(LumaLow) ? std::clamp(LumaLow, -1e6, 1e6) : 100.0;
    const double hi = std::isfinite(LumaHigh) ? std::clamp(LumaHigh, -1e6, 1e6) : 200.0;
    const int mid = int(std::trunc(lo + (hi - lo) / 2));
    const int a = int(std::trunc(hi - (hi - lo) / 6));
    const int b = int(std::trunc(lo + (hi - lo) / 6));
    for (int i = 0; i < 256; ++i) {
        const double lightness = i < mid ? 160.0 : (i < a ? 160.0 + 40.0 * (i - mid) / (a - mid) : 200.0);
        const double hueStep = i < b ? 18.0 : (i < a ? 18.0 - 7.0 * (i - b) / (a - b) : 11.0);
        double hue = (hueStep + ToneShift) / 240.0 + SkinHue / 360.0;
        hue -= std::floor(hue); // hue is a turn: keep it in [0, 1)
        double saturation = SkinSat / 240.0 + 0.5 + (ToneShift < 0 ? 0.0 : 0.2 * i / 255.0);
        // Bright entries can ask for more than full saturation, which would give channels
        // beyond 0..1 and wrap as bytes.
        saturation = std::clamp(saturation, 0.0, 1.0);
        double r, g, bl;
        HSLToRGB(hue, saturation, lightness / 240.0, r, g, bl);
        TableR[size_t(i)] = roundToByte(r * 255.0);
        TableG[size_t(i)] = roundToByte(g * 255.0);
        TableB[size_t(i)] = roundToByte(bl * 255.0);
    }
}

void TDABLayer::DabSkinColor(const TDABLayer& Base, int X, int Y, int SkinSat, int SkinHue, int ToneShift) {
    const TChannel* selection = ActiveSelectionMask();
    if (!HasStrokeMask() || (selection && selection->GetPixel(X, Y) == 0)) return;
    if (!(LumaLow >= 80 && LumaLow <= 230)) LumaLow = 100;
    if (!(LumaHigh >= 80 && LumaHigh <= 230)) LumaHigh = 200;
    TByteTable tableR, tableG, tableB;
    BuildSkinColorTables(tableR, tableG, tableB, SkinSat, SkinHue, ToneShift);
    const TRect clip = intersect(colourExtent(*this), colourExtent(Base));
    walkFootprint(*this, dabSquare(*this, X, Y, clip), footprintArea(*this), nullptr, [&](int x) {
        const TCoverage cover(*this, x);
        const auto dst = colourColumns(*this, x);
        const auto base = colourColumns(Base, x);
        return [&, cover, dst, base](int y, double w) {
            // The strength is the coverage itself, weighed by the selection pixel by pixel.
            const int k = cover.WeighAlways(y, cover.Raise(y, w), selection != nullptr);
            if (k <= 0) return;
            const std::array<int, 3> b = pixelAt(base, y);
            const size_t luma = size_t(std::nearbyint(lumaOf(b[0], b[1], b[2])));
            std::array<int, 3> colour{tableR[luma], tableG[luma], tableB[luma]};
            if (randomGenerator().nextInt(10) < 3) // now and then a touch of red
                colour = {(colour[0] * 240 + 3792) >> 8, (colour[1] * 240 + 448) >> 8,
                          (colour[2] * 240 + 576) >> 8};
            colorizePixel(b, colour, k, dst, y);
        };
    });
}

// ---- blur ----

void TDABLayer::DabBlur(int X, int Y) {
    // The 5 × 5 windows stay inside the square: its outermost two columns and rows are
    // read, never written.
    const TRect extent = colourExtent(*this);
    const int r = tableRadius(*this);
    const TRect square = intersect(extent, {X - r, Y - r, X + r + 1, Y + r + 1});
    const TRect inner{square.Left + 2, square.Top + 2, square.Right - 2, square.Bottom - 2};
    walkFootprint(*this, dabSquare(*this, X, Y, inner), footprintArea(*this), ActiveSelectionMask(),
                  [&](int x) {
                      std::array<std::array<TColumn<uint8_t>, 3>, 5> window{
                          colourColumns(*this, x - 2), colourColumns(*this, x - 1), colourColumns(*this, x),
                          colourColumns(*this, x + 1), colourColumns(*this, x + 2)};
                      return [&, window](int y, double w) {
                          const double a = w * Opacity / 256.0;
                          const double d = dither();
                          for (int p = 0; p < 3; ++p) {
                              int sum = 0;
                              for (const auto& column : window)
                                  for (int v = y - 2; v <= y + 2; ++v)
                                      sum += column[size_t(p)][v];
                              uint8_t& value = window[2][size_t(p)][y];
                              value = roundToByte((1.0 - a) * value + a * (sum / 25.0) + d);
                          }
                      };
                  });
}

// ---- tone brushes ----

void TDABLayer::DabBurn(const TDABLayer& Base, int X, int Y, int Zone) {
    if (const TByteTable* curve = toneCurve(false, Zone))
        paintFromSnapshot(*this, Base, X, Y, throughCurve(*curve));
}

void TDABLayer::DabDodge(const TDABLayer& Base, int X, int Y, int Zone) {
    if (const TByteTable* curve = toneCurve(true, Zone))
        paintFromSnapshot(*this, Base, X, Y, throughCurve(*curve));
}

void TDABLayer::DabDesaturate(const TDABLayer& Base, int X, int Y) {
    paintFromSnapshot(*this, Base, X, Y,
                      [](const std::array<int, 3>& v, int k) { return scaleSaturation(v, k, -1); });
}

void TDABLayer::DabSaturate(const TDABLayer& Base, int X, int Y) {
    paintFromSnapshot(*this, Base, X, Y,
                      [](const std::array<int, 3>& v, int k) { return scaleSaturation(v, k, 1); });
}

// ---- copying from an offset ----

void TDABLayer::DabCloneStamp(int X, int Y, int DX, int DY, const TDABLayer& Source, bool UseSelection) {
    if (DX == 0 && DY == 0) return;
    TChannel* alpha = Source.Alpha ? Alpha.get() : nullptr;
    TRect clip = offsetClip(*this, Source, DX, DY);
    if (alpha) clip = intersect(clip, extentOf(*alpha));
    const bool stroke = HasStrokeMask();
    const TChannel* gate = UseSelection ? ActiveSelectionMask() : nullptr;
    // Walking away from the offset reads every source pixel before the dab writes over
    // it, so Source may be this layer.
    walkFootprint(
        *this, dabSquare(*this, X, Y, clip), footprintArea(*this), gate,
        [&](int x) {
            const TCoverage cover(*this, x);
            const auto dst = colourColumns(*this, x);
            const auto under = colourColumns(Source, x);
            const auto from = colourColumns(Source, x - DX);
            const TWriteColumn dstAlpha(alpha, x);
            const TReadColumn underAlpha(Source.Alpha.get(), x), fromAlpha(Source.Alpha.get(), x - DX);
            return [&, cover, dst, under, from, dstAlpha, underAlpha, fromAlpha](int y, double w) {
                const int k = cover.Weigh(y, stroke ? coverageStrength(Opacity, cover.Raise(y, w))
                                                    : scaledOpacity(Opacity, w));
                if (k <= 0) return;
                for (int p = 0; p < 3; ++p)
                    dst[p][y] = uint8_t(mix(under[p][y], from[p][y - DY], k));
                if (alpha) dstAlpha.set(y, mix(underAlpha.get(y), fromAlpha.get(y - DY), k));
            };
        },
        DX > 0, DY > 0);
}

void TDABLayer::DabCopyOffset(int X, int Y, int DX, int DY, const TDABLayer& Source, TDABSelect& Mark,
                              bool UseStroke) {
    const bool stroke = HasStrokeMask();
    walkFootprint(
        *this, dabSquare(*this, X, Y, offsetClip(*this, Source, DX, DY)), fullArea(*this),
        ActiveSelectionMask(),
        [&](int x) {
            const TCoverage cover(*this, x);
            const auto dst = colourColumns(*this, x);
            const auto under = colourColumns(Source, x);
            const auto from = colourColumns(Source, x - DX);
            const TWriteColumn mark(&Mark.Mask, x);
            return [&, cover, dst, under, from, mark](int y, double w) {
                if (!UseStroke) { // a plain copy
                    for (int p = 0; p < 3; ++p)
                        dst[p][y] = from[p][y - DY];
                    return;
                }
                int k = weight255(w);
                if (stroke) {
                    const int coverage = cover.Raise(y, w);
                    if (coverage < 255) k = coverage;
                }
                k = cover.Weigh(y, k);
                if (k <= 0) return;
                for (int p = 0; p < 3; ++p)
                    dst[p][y] = uint8_t(mix(under[p][y], from[p][y - DY], k));
                mark.set(y, (k * 255) >> 8);
            };
        },
        DX > 0, DY > 0);
}

} // namespace tessel
