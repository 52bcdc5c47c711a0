// Recolouring the regions of a portrait's region map: cloth, eyes and hair, lips, and
// all regions at once. Every recolour changes hue and saturation only: the pixel gets
// back the luma it had before.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "imaging/dabElement.h"
#include "platform/Random.h"

namespace tessel {

namespace {

using TTable = std::array<uint8_t, 256>;

constexpr int kSkin = 255, kEyes = 200, kLips = 150, kShirt = 50, kBackground = 0;

struct TRgb {
    int R = 0, G = 0, B = 0;
};

// Red sits in the lowest byte and the top byte is ignored: 0x1A26ED gives R 237, G 38, B 26.
TRgb unpackColour(uint32_t Colour) {
    return {int(Colour & 255), int((Colour >> 8) & 255), int((Colour >> 16) & 255)};
}

double luma(int R, int G, int B) {
    return 0.299 * R + 0.587 * G + 0.114 * B;
}

// (a × (256 − w) + b × w) >> 8 per channel.
TRgb mix(TRgb A, TRgb B, int W) {
    // Weight 0 returns A exactly, but 255 stops just short of B: A = 0 and B = 255 give 65025 >> 8
    // = 254. Callers that need B untouched test for 255 first. Weights above 256 can leave 0..255,
    // so the result must be clamped before it is narrowed to a byte.
    return {(A.R * (256 - W) + B.R * W) >> 8, (A.G * (256 - W) + B.G * W) >> 8,
            (A.B * (256 - W) + B.B * W) >> 8};
}

// Inclusive bounds of the labelled (non-zero) pixels; an empty map gives x0 = W, x1 = 0.
struct TLabelBox {
    // The bounds are inclusive, so Width and Height are one less than the columns and rows
    // spanned, and a single labelled column has width 0. In an empty map they are −W and −H.
    int X0, Y0, X1, Y1;
    int Width() const { return X1 - X0; }
    int Height() const { return Y1 - Y0; }
};

// Equal picks the test: true bounds the pixels that hold Value, false those that hold anything
// else. (0, false) therefore bounds all labelled pixels and (kSkin, true) the skin alone.
TLabelBox labelBox(const TChannel& Labels, int Value, bool Equal) {
    const int w = Labels.Width(), h = Labels.Height();
    TLabelBox box{w, h, 0, 0};
    for (int x = 0; x < w; ++x) {
        const uint8_t* col = Labels.Column(x);
        int first = -1, last = -1;
        for (int y = 0; y < h; ++y)
            if (Equal ? col[y] == Value : col[y] != Value) {
                if (first < 0) first = y;
                last = y;
            }
        // A column without a match must not reach the minimum below, where its first = −1 would
        // pull Y0 out of the plane.
        if (first < 0) continue;
        box.X0 = std::min(box.X0, x);
        box.X1 = std::max(box.X1, x);
        box.Y0 = std::min(box.Y0, first);
        box.Y1 = std::max(box.Y1, last);
    }
    return box;
}

// 1.5 ln(area) − 14.28, divided by Divisor, rounded; the area of an empty map is W × H.
int featherRadius(const TLabelBox& Box, double Divisor) {
    // Both sides must be non-zero, since log(0) is minus infinity and has no int value; callers
    // turn such boxes away first. A 200 × 300 box gives 1.5 × 11.00 − 14.28 = 2.22, so radius 2.
    const double area = double(Box.Width()) * double(Box.Height());
    return int(std::nearbyint((1.5 * std::log(area) - 14.28) / Divisor));
}

// A value outside 50..230 becomes 50 (low) or 230 (high).
void guardLumaRange(TDABLayer& Layer) {
    // Written as a negated "inside" test so that NaN, which fails both comparisons, also counts as
    // outside and is replaced.
    const auto outside = [](double v) { return !(v >= 50 && v <= 230); };
    if (outside(Layer.LumaLow)) Layer.LumaLow = 50;
    if (outside(Layer.LumaHigh)) Layer.LumaHigh = 230;
}

struct TSkinTables {
    TTable R{}, G{}, B{};
    TRgb At(double Y) const {
        // The luma serves as table index, so it is rounded and held to 0..255 before the three
        // lookups.
        const int i = std::clamp(int(std::nearbyint(Y)), 0, 255);
        return {R[i], G[i], B[i]};
    }
};

TSkinTables skinTables(const TDABLayer& Layer, int SkinSat, int SkinHue, int ToneShift) {
    TSkinTables t;
    Layer.BuildSkinColorTables(t.R, t.G, t.B, SkinSat, SkinHue, ToneShift);
    return t;
}

// The eyes' mixing strength from luma: Round(80 t + Offset), t rising from 0 at 50 to 1 at 150.
int eyeStrength(double Y, double Offset) {
    // Luma 100 gives t = 0.5, hence 40 + Offset. With the offsets used here, 70 and 90, the
    // strength runs over 70..150 and 90..170, so bright pixels take more of the eye colour than
    // dark ones.
    const double t = Y < 50 ? 0.0 : (Y >= 150 ? 1.0 : (Y - 50) / 100);
    return int(std::nearbyint(80 * t + Offset));
}

// The mask of the labels Low..High feathered by Radius, over the layer.
TDABSelect featheredRange(const TDABLayer& Layer, const TDABSelect& Regions, int Radius, int Low, int High) {
    // The mask gets the layer's size and position, so the layer's plane coordinates index it
    // directly.
    TDABSelect mask(Layer.W, Layer.H, Layer.Left, Layer.Top, false);
    mask.FeatherValueRange(Regions, Radius, Low, High);
    return mask;
}

// Visits columns X0..X1 − 1 and rows Y0..Y1 − 1 of the layer. A pixel is painted where
// Required (when given) is non-zero and the selection (when given) is non-zero:
// Paint(x, y, m, pixel) returns the new colour, m being Required's value (255 without).
// The new colour then gets the pixel's former luma. Steps the progress bar per column
// when asked.
template <class F>
void paintPixels(TDABLayer& Layer, int X0, int X1, int Y0, int Y1, const TChannel* Required,
                 const TChannel* Selection, bool Step, F&& Paint) {
    // Coordinates are relative to the plane, not the document. Clipping lets callers pass bounds
    // widened by a feather radius; a range left empty visits nothing and steps no progress.
    X0 = std::max(X0, 0), Y0 = std::max(Y0, 0), X1 = std::min(X1, Layer.W), Y1 = std::min(Y1, Layer.H);
    for (int x = X0; x < X1; ++x) {
        uint8_t *r = Layer.R.Column(x), *g = Layer.G.Column(x), *b = Layer.B.Column(x);
        const uint8_t* m = Required ? Required->Column(x) : nullptr;
        const uint8_t* s = Selection ? Selection->Column(x) : nullptr;
        for (int y = Y0; y < Y1; ++y) {
            const int weight = m ? m[y] : 255;
            // The selection only gates here. A partial selection value weakens the result only if
            // Paint mixes by it itself. Skipped pixels keep their exact bytes, without a round
            // trip through the luma correction.
            if (weight == 0 || (s && s[y] == 0)) continue;
            // The old colour is saved before anything is written, because both Paint and the luma
            // restoration need it. As the luma is put back, later passes that derive a strength
            // from it still work from about the original brightness.
            const TRgb own{r[y], g[y], b[y]};
            const TRgb c = Paint(x, y, weight, own);
            uint8_t nr = uint8_t(ClampByte(c.R)), ng = uint8_t(ClampByte(c.G)), nb = uint8_t(ClampByte(c.B));
            SetPixelLuminance(nr, ng, nb, luma(own.R, own.G, own.B));
            r[y] = nr, g[y] = ng, b[y] = nb;
        }
        if (Step) ProgressBar().step();
    }
}

// Position counts as well as size: only then does the same (x, y) name the same document pixel in
// both planes.
bool sameGeometry(const TDABBase& A, const TDABBase& B) {
    return A.W == B.W && A.H == B.H && A.Left == B.Left && A.Top == B.Top;
}

// The selection plane of the layer when active, of the layer's geometry; else none.
const TChannel* selectionGate(const TDABLayer& Layer) {
    // paintPixels reads this plane with the layer's x and y, so its size has to match. A plane of
    // another size is treated as no selection, and painting is then not limited by it.
    const TChannel* s = Layer.ActiveSelectionMask();
    return s && s->Width() == Layer.W && s->Height() == Layer.H ? s : nullptr;
}

// Takes plane coordinates without a bounds check; callers compare geometry first, so that a
// visited pixel of one layer exists in the other.
TRgb pixelOf(const TDABLayer& Layer, int x, int y) {
    return {Layer.R.Column(x)[y], Layer.G.Column(x)[y], Layer.B.Column(x)[y]};
}

// The measured skin luminance range: darkest (above 80) and brightest (below 230) 3 × 3
// mean luma of the skin pixels of the box inset by BoxW div 8 and BoxH div 8.
void measureSkinRange(TDABLayer& Layer, const TChannel& Labels, int X0, int X1, int Y0, int Y1) {
    // The range starts inverted so that the first mean between 80 and 230 sets both ends. Means of
    // 95, 140 and 250 end as 95 and 140; if none qualifies, 230 and 80 remain.
    Layer.LumaLow = 230;
    Layer.LumaHigh = 80;
    // X1 and Y1 are inclusive here, unlike in paintPixels. The limits keep the 3 × 3 block inside
    // the planes.
    X0 = std::max(X0, 1), Y0 = std::max(Y0, 1), X1 = std::min(X1, Layer.W - 2),
    Y1 = std::min(Y1, Layer.H - 2);
    for (int x = X0; x <= X1; ++x) {
        const uint8_t* label = Labels.Column(x);
        for (int y = Y0; y <= Y1; ++y) {
            if (label[y] != kSkin) continue;
            int sr = 0, sg = 0, sb = 0;
            for (int i = x - 1; i <= x + 1; ++i)
                for (int j = y - 1; j <= y + 1; ++j) {
                    sr += Layer.R.Column(i)[j];
                    sg += Layer.G.Column(i)[j];
                    sb += Layer.B.Column(i)[j];
                }
            // Luma is linear, so weighting the channel sums and dividing once by 9 equals
            // averaging nine lumas.
            const double a = (0.299 * sr + 0.587 * sg + 0.114 * sb) / 9;
            if (80 < a && a < Layer.LumaLow) Layer.LumaLow = a;
            if (Layer.LumaHigh < a && a < 230) Layer.LumaHigh = a;
        }
    }
}

// Six reddish colourize dabs at random skin points, the brush sized to the label box.
void tintSkin(TDABLayer& Layer, const TChannel& Labels, const TLabelBox& Box) {
    // Radius, colour and opacity are set on the layer itself and are not restored afterwards;
    // radius and colour change even when the function returns before the first dab.
    Layer.SetRadius(int(std::min(Box.Width(), Box.Height()) / 6));
    Layer.SetColor(237u | (38u << 8) | (26u << 16));
    const TLabelBox skin = labelBox(Labels, kSkin, true);
    // The strict comparisons give both nextInt calls a range of at least 1.
    if (!(skin.X1 > skin.X0 && skin.Y1 > skin.Y0) || !Layer.HasStrokeMask()) return;
    TRandom& random = randomGenerator();
    for (int dab = 0; dab < 6; ++dab) {
        int x = 0, y = 0;
        // The skin's box also holds other labels, so points are drawn until one hits skin. After
        // 101 misses the last point is used as it is.
        for (int attempt = 0; attempt <= 100; ++attempt) {
            x = skin.X0 + int(random.nextInt(skin.X1 - skin.X0));
            y = skin.Y0 + int(random.nextInt(skin.Y1 - skin.Y0));
            if (Labels.Column(x)[y] == kSkin) break;
        }
        // The opacity follows the red value currently at the point, which the skin pass and
        // earlier dabs may already have changed.
        Layer.SetOpacity(int(std::nearbyint(TDABLayer::ColorBalanceWeight(1, Layer.R.Column(x)[y]) * 10)));
        // The dab takes document coordinates, hence the added Left and Top. The stroke mask is
        // then cleared so that each dab starts without the previous one's.
        Layer.DabColorize(Layer, x + Layer.Left, y + Layer.Top);
        Layer.ClearStrokeMask();
        ProgressBar().step();
    }
}

// Repaints in a fixed order: skin and hair, the tint dabs, eyes, lips, shirt, background. Each
// pass works on the pixels the earlier ones left, so later regions cover the feathered edges of
// earlier ones. Measure adds the luminance measurement and the dabs. Mismatched geometry, or a
// label box less than two columns or rows wide, leaves the layer unchanged.
void paintAll(TDABLayer& Layer, const TDABLayer& Base, const TDABSelect& Regions, int SkinHue, int SkinSat,
              const TDABLayer::TRegionColours& Colours, bool Measure) {
    if (!sameGeometry(Layer, Regions) || !sameGeometry(Layer, Base)) return;
    const TChannel& labels = Regions.Mask;
    const TLabelBox box = labelBox(labels, 0, false);
    if (box.Width() < 1 || box.Height() < 1) return;
    int n = featherRadius(box, 1);
    const int gx0 = std::max(box.X0 - n, 0), gy0 = std::max(box.Y0 - n, 0);
    const int gx1 = std::min(box.X1 + n, Layer.W), gy1 = std::min(box.Y1 + n, Layer.H);
    const TDABSelect face = featheredRange(Layer, Regions, n, kLips, kSkin);
    // Has to come before the skin pass, which overwrites the colours being measured. The box is
    // inset by an eighth of its size on each side, leaving out the outer rim.
    if (Measure)
        measureSkinRange(Layer, labels, gx0 + box.Width() / 8, gx1 - box.Width() / 8, gy0 + box.Height() / 8,
                         gy1 - box.Height() / 8);
    ProgressBar().setTotal(Layer.W + 4 * (gx1 - gx0) + 10);
    ProgressBar().setPosition(0);
    const TSkinTables tables = skinTables(Layer, SkinSat, SkinHue, 0);
    const TChannel* selection = selectionGate(Layer);
    const TRgb hair = unpackColour(Colours.HairColour);

    // Skin and hair: skin colours inside the face, the hair colour around it.
    paintPixels(Layer, gx0, gx1, gy0, gy1, nullptr, selection, true, [&](int x, int y, int, TRgb p) {
        const int m = face.Mask.Column(x)[y];
        const TRgb t = tables.At(luma(p.R, p.G, p.B));
        // Between the extremes the feathered face mask blends the two: at m = 128 a hair red of 40
        // and a skin red of 200 give (40 × 128 + 200 × 128) >> 8 = 120.
        TRgb c = m == 255 ? t : (m == 0 ? hair : mix(hair, t, m));
        const int v = selection ? selection->Column(x)[y] : 255;
        // A partly selected pixel is blended with Base, not with the layer's current colour: v =
        // 64 keeps three quarters of Base.
        if (v != 255) c = mix(pixelOf(Base, x, y), c, v);
        return c;
    });
    if (Measure) tintSkin(Layer, labels, box);

    // Smaller regions get a narrower feather: n = 12 becomes 6 for eyes, shirt and background, and
    // 6 / 4 + 1 = 2 for the lips.
    n /= 2;
    const TRgb eye = unpackColour(Colours.EyeColour);
    const TDABSelect eyes = featheredRange(Layer, Regions, n, kEyes, kEyes);
    paintPixels(Layer, gx0, gx1, gy0, gy1, &eyes.Mask, selection, true, [&](int x, int y, int m, TRgb p) {
        const int s0 = eyeStrength(luma(p.R, p.G, p.B), 70);
        // The test for 255 keeps the full strength in the core, where (110 × 255) >> 8 would lose
        // one step. At s0 = 110 and m = 128 the weight is 55.
        TRgb c = mix(p, eye, m == 255 ? s0 : (s0 * m) >> 8);
        const int v = selection ? selection->Column(x)[y] : 255;
        // Blends with p, not Base, because the layer already holds the skin pass's result here.
        if (v != 255) c = mix(p, c, v);
        return c;
    });

    const TRgb lip = unpackColour(Colours.LipColour);
    const TDABSelect lips = featheredRange(Layer, Regions, n / 4 + 1, kLips, kLips);
    paintPixels(Layer, gx0, gx1, gy0, gy1, &lips.Mask, selection, true, [&](int, int, int m, TRgb p) {
        return mix(p, lip, m == 255 ? Colours.LipOpacity : (m * Colours.LipOpacity) >> 8);
    });

    const TRgb shirtColour = unpackColour(Colours.ShirtColour);
    const TDABSelect shirt = featheredRange(Layer, Regions, n, kShirt, kShirt);
    // Shirt and background are visited over the whole layer, as background pixels also lie outside
    // the label box.
    paintPixels(Layer, 0, Layer.W, 0, Layer.H, &shirt.Mask, selection, true, [&](int, int, int m, TRgb p) {
        return mix(p, shirtColour, m == 255 ? 255 : (m * Colours.ShirtOpacity) >> 8);
    });

    const TRgb bg = unpackColour(Colours.BgColour);
    const TDABSelect background = featheredRange(Layer, Regions, n, kBackground, kBackground);
    paintPixels(Layer, 0, Layer.W, 0, Layer.H, &background.Mask, selection, true,
                [&](int, int, int m, TRgb p) { return mix(p, bg, m); });
    ProgressBar().setPosition(Layer.W + 4 * (gx1 - gx0) + 10);
}

// The label box of a single-region operation and its feathered mask of the labels
// Low..High (radius divided by Divisor); none when the labels span one row or column.
struct TRegionMask {
    TLabelBox Box;
    TDABSelect Mask;
};

// Shared entry check of the single-region operations; on an empty result they return without
// touching the layer. A larger Divisor narrows the feather.
std::optional<TRegionMask> regionMask(const TDABLayer& Layer, const TDABSelect& Regions, double Divisor,
                                      int Low, int High) {
    if (!sameGeometry(Layer, Regions)) return std::nullopt;
    const TLabelBox box = labelBox(Regions.Mask, 0, false);
    if (box.Width() == 0 || box.Height() == 0) return std::nullopt;
    return TRegionMask{box, featheredRange(Layer, Regions, featherRadius(box, Divisor), Low, High)};
}

} // namespace

// The mask takes labels Label − 1 to Label + 1. Opacity scales the weight only where the mask is
// partial; where it is 255 the colour is mixed in at 255.
void TDABLayer::PaintClothRegion(const TDABLayer& Base, const TDABSelect& Regions, int Label, uint32_t Colour,
                                 int Opacity) {
    const auto region = regionMask(*this, Regions, 1, Label - 1, Label + 1);
    if (!region || !sameGeometry(*this, Base)) return;
    const TLabelBox& box = region->Box;
    ProgressBar().setTotal(3 * box.Width());
    ProgressBar().setPosition(0);
    const TRgb colour = unpackColour(Colour);
    paintPixels(*this, 0, W, 0, H, &region->Mask.Mask, selectionGate(*this), true,
                [&](int, int, int m, TRgb p) { return mix(p, colour, m == 255 ? 255 : (m * Opacity) >> 8); });
    ProgressBar().setPosition(3 * box.Width());
}

// Starts from the skin colour for the pixel's luma, not from the pixel itself, and applies the
// strength twice: once to form the mixed colour, once to lay it on. LumaLow and LumaHigh are
// brought into range before the tables are built.
void TDABLayer::PaintEyeHairRegion(const TDABLayer& Base, const TDABSelect& Regions, int Label,
                                   uint32_t Colour, int Strength, int SkinSat, int SkinHue, int ToneShift) {
    const auto region = regionMask(*this, Regions, 1, Label - 1, Label + 1);
    if (!region || !sameGeometry(*this, Base)) return;
    const TLabelBox& box = region->Box;
    guardLumaRange(*this);
    const TSkinTables tables = skinTables(*this, SkinSat, SkinHue, ToneShift);
    const TRgb colour = unpackColour(Colour);
    paintPixels(*this, box.X0, box.X1, box.Y0, box.Y1, &region->Mask.Mask, selectionGate(*this), false,
                [&](int x, int y, int m, TRgb p) {
                    const double luminance = luma(p.R, p.G, p.B);
                    const TRgb t = tables.At(luminance);
                    // Eyes ignore the Strength argument and take theirs from the luma. At luma 100
                    // it is 40 + 90 = 130, and m = 128 reduces it to k = 65.
                    const int s = Label == kEyes ? eyeStrength(luminance, 90) : Strength;
                    const TRgb mixed = mix(t, colour, s);
                    const int k = m == 255 ? s : (m * s) >> 8;
                    // Here the mask's edge fades into Base; otherwise it fades into the skin
                    // colour. Eye strength peaks at 170, so label 200 always takes the second way.
                    if (s >= 255 || Label == 100) return mix(pixelOf(Base, x, y), mixed, k);
                    return mix(t, mixed, k);
                });
}

// Divisor 8 keeps the lips' edge tight: a 1000 × 1000 label box gives 6.44 / 8, rounded to a
// radius of 1.
void TDABLayer::PaintLipRegion(const TDABSelect& Regions, int ToneShift, int Opacity, uint32_t Colour,
                               int SkinSat, int SkinHue) {
    const auto region = regionMask(*this, Regions, 8, kLips - 1, kLips + 1);
    if (!region) return;
    const TLabelBox& box = region->Box;
    guardLumaRange(*this);
    const TSkinTables tables = skinTables(*this, SkinSat, SkinHue, ToneShift);
    const TRgb colour = unpackColour(Colour);
    paintPixels(*this, box.X0, box.X1, box.Y0, box.Y1, &region->Mask.Mask, selectionGate(*this), false,
                [&](int, int, int m, TRgb p) {
                    const int k = m == 255 ? Opacity : (m * Opacity) >> 8;
                    // Full opacity blends with the pixel's own colour. Below that the base is the
                    // skin colour for its luma: Opacity 100 and m = 128 give k = 50, so about four
                    // fifths skin colour.
                    if (Opacity >= 255) return mix(p, colour, k);
                    return mix(tables.At(luma(p.R, p.G, p.B)), colour, k);
                });
}

// The tint dabs fall on random points, so two runs on the same input can differ.
void TDABLayer::PaintAllRegions(const TDABLayer& Base, const TDABSelect& Regions, int SkinHue, int SkinSat,
                                const TRegionColours& Colours) {
    paintAll(*this, Base, Regions, SkinHue, SkinSat, Colours, true);
}

// Leaves out the measurement and the dabs, so the tables are built with the luminance range the
// layer already holds.
void TDABLayer::PaintAllRegionsPreview(const TDABLayer& Base, const TDABSelect& Regions, int SkinHue,
                                       int SkinSat, const TRegionColours& Colours) {
    paintAll(*this, Base, Regions, SkinHue, SkinSat, Colours, false);
}

} // namespace tessel
