// The colour balance, the hue, saturation and lightness shift and the colourising give
// the bytes of their arithmetic one pixel at a time (kept here as the reference): for
// every one of the 2^24 colours under settings across their ranges, and with selection
// mixing on layers of odd sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "imaging/ColorBalance.h"
#include "imaging/tests/LayerTestUtil.h"
#include "platform/Parallel.h"

namespace tessel::test {
namespace {

using TPixel = std::function<void(int& r, int& g, int& b)>;

// nearbyint follows the current rounding mode, by default halves to even, so 212.5 becomes 212.
// Plain truncation would differ from the expected bytes.
int roundByte(double v) {
    return ClampByte(int(std::nearbyint(v)));
}

void roundedHsl(double H, double S, double L, int& r, int& g, int& b) {
    double fr, fg, fb;
    HSLToRGB(H, S, L, fr, fg, fb);
    r = roundByte(fr * 255);
    g = roundByte(fg * 255);
    b = roundByte(fb * 255);
}

// Builds the shift tables once and captures them by value, so the returned function can be called
// for every pixel, and from several threads, without rebuilding or changing anything.
TPixel balancePixel(TDABLayer::TZoneShifts CR, TDABLayer::TZoneShifts MG, TDABLayer::TZoneShifts YB,
                    int8_t PickR, int8_t PickG, int8_t PickB, uint8_t PickLevel, int Brightness,
                    bool PreserveLuminosity) {
    const TColorBalanceTables t =
        ColorBalanceTables(CR, MG, YB, PickR, PickG, PickB, PickLevel, PreserveLuminosity);
    return [=](int& r, int& g, int& b) {
        // The tables hold offsets indexed by the old channel value, not finished values. The sum
        // is clamped before luma is measured, so y1 below describes a colour that fits in bytes.
        int nr = ClampByte(r + t.R[size_t(r)]), ng = ClampByte(g + t.G[size_t(g)]),
            nb = ClampByte(b + t.B[size_t(b)]);
        if (PreserveLuminosity) {
            const double y0 = 0.299 * r + 0.587 * g + 0.114 * b;
            const double y1 = 0.299 * nr + 0.587 * ng + 0.114 * nb;
            if (y1 > 0) {
                // Scaling all three channels by y0 / y1 brings the luma back to that of the
                // original pixel, but it can push a channel past 255.
                const double k = y0 / y1;
                double c[3] = {k * nr, k * ng, k * nb};
                double s = 1;
                // Finds the strongest pull toward the grey y0 that any channel needs to fit. With
                // y0 = 200 and v = 310, s = 55 / 110 = 0.5, and the next loop gives 310 × 0.5 +
                // 0.5 × 200 = 255. One s serves all channels, and since the luma weights add up to
                // 1, mixing with that grey keeps the luma.
                for (double v : c)
                    if (v > 255) s = std::min(s, (255 - y0) / (v - y0));
                for (double& v : c)
                    v = v * s + (1 - s) * y0;
                // These casts truncate, unlike roundByte in the HSL functions. Rounding here would
                // move the reference by a level on many colours.
                nr = ClampByte(int(c[0]));
                ng = ClampByte(int(c[1]));
                nb = ClampByte(int(c[2]));
            } else {
                // A shifted colour of pure black has no luma to scale, and dividing by y1 would
                // fail, so it stays black.
                nr = ng = nb = 0;
            }
        }
        // Brightness comes after the luma is restored. Added earlier, it would be cancelled by the
        // scaling.
        r = ClampByte(nr + Brightness);
        g = ClampByte(ng + Brightness);
        b = ClampByte(nb + Brightness);
    };
}

// Hue is in degrees, while saturation and lightness are in steps of 1/240. The colourising
// function below divides those two by 100 instead.
TPixel hslPixel(int Hue, int Saturation, int Lightness) {
    const double dh = Hue / 360.0, ds = Saturation / 240.0, dl = Lightness / 240.0;
    return [=](int& r, int& g, int& b) {
        double H, S, L;
        RGBToHSL(r / 255.0, g / 255.0, b / 255.0, H, S, L);
        H += dh;
        if (H > 1)
            H -= 1;
        else if (H < 0)
            H += 1;
        // The single step above covers shifts of up to one turn; this line takes off what is left
        // of larger ones. A shift of 1170 degrees is 3.25 turns: H = 0.5 becomes 3.75, then 2.75,
        // and subtracting the floor 2 leaves 0.75. An H of exactly 1 is kept as it is.
        if (H < 0 || H > 1) H -= std::floor(H);
        roundedHsl(H, std::clamp(S + ds, 0.0, 1.0), std::clamp(L + dl, 0.0, 1.0), r, g, b);
    };
}

// Only the pixel's lightness survives; hue and saturation are replaced by the settings. Lightness
// -100 therefore gives black for every colour, and hue 360 is passed on as 1 without wrapping.
TPixel colorizePixel(int Hue, int Saturation, int Lightness) {
    return [=](int& r, int& g, int& b) {
        double H, S, L;
        RGBToHSL(r / 255.0, g / 255.0, b / 255.0, H, S, L);
        roundedHsl(Hue / 360.0, Saturation / 100.0, std::clamp(L + Lightness / 100.0, 0.0, 1.0), r, g, b);
    };
}

// Pairs a layer operation with its reference arithmetic. Both must be built from the same
// settings, which the helper lambdas in colourCases ensure. The name is more than a label: its
// prefix tells the selection test which area the operation covers.
struct TColourCase {
    std::string name;
    std::function<void(TDABLayer&, const TRect&)> apply; // inside the rectangle and the selection
    TPixel pixel;
};

// The list is built on the first call and returned by reference afterwards. The stored functions
// capture their settings by value, because the helpers' parameters are gone by the time a test
// calls them.
const std::vector<TColourCase>& colourCases() {
    using Z = TDABLayer::TZoneShifts;
    const auto balance = [](std::string name, Z cr, Z mg, Z yb, int8_t pr, int8_t pg, int8_t pb,
                            uint8_t level, int8_t bright, bool keep) {
        return TColourCase{"ApplyColorBalance " + name,
                           [=](TDABLayer& l, const TRect&) {
                               l.ApplyColorBalance(cr, mg, yb, pr, pg, pb, level, bright, keep, true);
                           },
                           balancePixel(cr, mg, yb, pr, pg, pb, level, bright, keep)};
    };
    const auto hsl = [](int h, int s, int l) {
        return TColourCase{
            "AdjustHSL " + std::to_string(h) + " " + std::to_string(s) + " " + std::to_string(l),
            [=](TDABLayer& layer, const TRect&) { layer.AdjustHSL(h, s, l, true); }, hslPixel(h, s, l)};
    };
    const auto colorize = [](int h, int s, int l) {
        return TColourCase{"ColorizeRect " + std::to_string(h) + " " + std::to_string(s) + " " +
                               std::to_string(l),
                           [=](TDABLayer& layer, const TRect& rect) { layer.ColorizeRect(h, s, l, rect); },
                           colorizePixel(h, s, l)};
    };
    static const std::vector<TColourCase> cases = {
        balance("keeping luminosity", {10, 20, 5, -5}, {0, -10, 5, 0}, {-5, 0, 10, 5}, 0, 0, 0, 128, 3, true),
        balance("keeping luminosity, strong shifts and a pick", {100, -100, 60, 100}, {-100, 100, -40, 0},
                {100, 100, -100, -70}, 127, -128, 50, 40, -20, true),
        balance("keeping luminosity, brightest", {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, 0, 128, 100,
                true),
        balance("without keeping luminosity", {30, -20, 15, 40}, {-60, 10, 0, -30}, {5, 70, -15, 20}, -9, 4,
                0, 200, -7, false),
        hsl(0, 0, 0),
        hsl(10, 20, 5),
        hsl(180, -240, 0),
        hsl(-180, 100, -100),
        hsl(-77, 240, 240),
        hsl(3 * 360 + 90, -30, 60), // beyond a full turn
        hsl(-1000, 45, -240),
        colorize(30, 25, 0),
        colorize(0, 100, -100),
        colorize(360, 0, 100),
        colorize(213, 61, 37),
    };
    return cases;
}

// Every colour once: pixel (x, y) of the 4096 × 4096 layer is (x >> 4, (x & 15) << 4 | y >> 8, y & 255).
TDABLayer everyColour() {
    // The 12 bits of x and the 12 bits of y together form the 24 bits of a colour. Pixel (0x123,
    // 0x456) gets R = 0x12, G = 0x30 | 0x04 = 0x34 and B = 0x56.
    TDABLayer layer(4096, 4096);
    parallelFor(4096, [&](size_t x) {
        for (int y = 0; y < 4096; ++y) {
            layer.R.Column(int(x))[y] = uint8_t(x >> 4);
            layer.G.Column(int(x))[y] = uint8_t((x & 15) << 4 | size_t(y) >> 8);
            layer.B.Column(int(x))[y] = uint8_t(y & 255);
        }
    });
    return layer;
}

// The reference: Pixel on every pixel of Rect where Mask (null: everywhere) is not 0,
// mixed by the mask.
void referenceInto(TDABLayer& Layer, const TRect& Rect, const TChannel* Mask, const TPixel& Pixel) {
    // Right and Bottom are exclusive. Right must not be less than Left, or the conversion to
    // size_t would turn the negative width into a huge count. Each call writes only its own
    // column, so the calls do not overlap.
    parallelFor(size_t(Rect.Right - Rect.Left), [&](size_t i) {
        const int x = Rect.Left + int(i);
        for (int y = Rect.Top; y < Rect.Bottom; ++y) {
            const int m = Mask ? Mask->Column(x)[y] : 255;
            if (m == 0) continue;
            uint8_t* p[3] = {Layer.R.Column(x) + y, Layer.G.Column(x) + y, Layer.B.Column(x) + y};
            int c[3] = {*p[0], *p[1], *p[2]};
            Pixel(c[0], c[1], c[2]);
            // With m = 128, an old value of 200 and a new one of 100 give (200 × 128 + 100 × 128)
            // >> 8 = 150. Full selection is a separate case because the formula would leave 1/256
            // of the old value: 0 turning into 255 would end at 254.
            for (size_t k = 0; k < 3; ++k)
                *p[k] = uint8_t(m == 255 ? c[k] : (*p[k] * (256 - m) + c[k] * m) >> 8);
        }
    });
}

TEST(ColourRuns, EveryColourGetsThePixelArithmeticsBytes) {
    const TDABLayer source = everyColour();
    const TRect whole{0, 0, source.W, source.H};
    for (const TColourCase& c : colourCases()) {
        SCOPED_TRACE(c.name);
        // Both copies are made afresh for each case, so one operation never works on the output of
        // another.
        auto layer = copyOf(source), expected = copyOf(source);
        c.apply(*layer, whole);
        referenceInto(*expected, whole, nullptr, c.pixel);
        EXPECT_TRUE(sameLayer(*layer, *expected));
    }
}

TEST(ColourRuns, SelectionMixingAndRectanglesOnOddSizes) {
    struct TSize {
        int w, h;
    };
    for (const TSize size : {TSize{1, 1}, TSize{3, 5}, TSize{37, 29}, TSize{11, 300}, TSize{203, 61}})
        for (const TColourCase& c : colourCases()) {
            SCOPED_TRACE(c.name + " on " + std::to_string(size.w) + " x " + std::to_string(size.h));
            const TDABLayer source = randomLayer(size.w, size.h, 0, 0, 31);
            TDABSelect selection(size.w, size.h, 0, 0, false);
            // The mask is filled directly, so HasSelection has to be set by hand below. In the 11
            // × 300 layer, columns 0, 4 and 8 lose rows 0 to 255 and keep random values in the
            // last 44; the 1 × 1 layer ends up wholly unselected.
            selection.Mask = randomMask(size.w, size.h, 0, 0, 32);
            // Whole columns unselected too, and a run of 256 rows unselected.
            for (int x = 0; x < size.w; x += 4)
                std::fill_n(selection.Mask.Column(x), std::min(size.h, 256), uint8_t(0));
            selection.HasSelection = true;
            // A 37 × 29 layer gives columns 7 to 27 and rows 4 to 28, while at 3 × 5 the divisions
            // yield 0 and the rectangle is the whole layer.
            const TRect rect{size.w / 5, size.h / 7, size.w - size.w / 4, size.h};
            // rfind with position 0 is a test for the prefix. Only ColorizeRect is handed the
            // rectangle; the other operations ignore it, so their reference must cover the whole
            // layer.
            const bool wholeLayer = c.name.rfind("ColorizeRect", 0) != 0;
            const TRect used = wholeLayer ? TRect{0, 0, size.w, size.h} : rect;
            auto layer = copyOf(source), expected = copyOf(source);
            layer->AttachSelection(&selection);
            c.apply(*layer, rect);
            layer->AttachSelection(nullptr);
            referenceInto(*expected, used, &selection.Mask, c.pixel);
            EXPECT_TRUE(sameLayer(*layer, *expected));
        }
}

} // namespace
} // namespace tessel::test
