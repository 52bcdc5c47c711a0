#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imaging/Inpaint.h"
#include "platform/Random.h"

namespace tessel {
namespace {

constexpr int kSize = 300;

int gradientR(int x, int) {
    return 20 + x / 2;
}
int gradientG(int, int y) {
    return 40 + y / 2;
}
int gradientB(int x, int y) {
    return 100 + (x - y) / 4;
}

// A smooth gradient whose marked pixels hold noise: they must not feed the fill.
TDABLayer gradientWithNoise(const TDABSelect& Mask) {
    TDABLayer layer(kSize, kSize);
    TRandom random(9);
    for (int x = 0; x < kSize; ++x)
        for (int y = 0; y < kSize; ++y) {
            const bool marked = Mask.Mask.GetPixel(x, y) != 0;
            layer.R.SetPixel(x, y, marked ? int(random.nextInt(256)) : gradientR(x, y));
            layer.G.SetPixel(x, y, marked ? int(random.nextInt(256)) : gradientG(x, y));
            layer.B.SetPixel(x, y, marked ? int(random.nextInt(256)) : gradientB(x, y));
        }
    return layer;
}

TDABLayer copyOf(const TDABLayer& Layer) {
    TDABLayer copy(Layer.W, Layer.H, Layer.Left, Layer.Top);
    copy.CopyOverlap(Layer);
    return copy;
}

// A spot: an ellipse, or a rectangle, marked 255.
struct TSpot {
    const char* Name;
    int CX, CY, RX, RY;
    bool Ellipse;
};

TDABSelect spotMask(const TSpot& Spot) {
    TDABSelect mask(kSize, kSize, false);
    for (int x = Spot.CX - Spot.RX; x <= Spot.CX + Spot.RX; ++x)
        for (int y = Spot.CY - Spot.RY; y <= Spot.CY + Spot.RY; ++y) {
            const double dx = double(x - Spot.CX) / Spot.RX, dy = double(y - Spot.CY) / Spot.RY;
            if (!Spot.Ellipse || dx * dx + dy * dy <= 1) mask.Mask.SetPixel(x, y, 255);
        }
    mask.SetHasSelection(true);
    return mask;
}

class InpaintSpot : public ::testing::TestWithParam<TSpot> {};

// The hole in a smooth gradient is refilled close to the gradient, and nothing outside
// the mask changes: at full size (small spots) and at reduced size with texture.
TEST_P(InpaintSpot, RefillsAGradientAndLeavesUnmarkedPixels) {
    const TSpot& spot = GetParam();
    const TDABSelect mask = spotMask(spot);
    const TDABLayer source = gradientWithNoise(mask);
    TDABLayer target = copyOf(source);
    randomGenerator().seed(1);
    TInpaint inpaint(kSize, kSize);
    inpaint.Inpaint(source, target, mask, 0, -(spot.RY * 2 + 30), 2.0, 1.0); // texture from clean gradient

    int worst = 0;
    for (int x = 0; x < kSize; ++x)
        for (int y = 0; y < kSize; ++y) {
            if (mask.Mask.GetPixel(x, y) == 0) {
                ASSERT_EQ(target.R.GetPixel(x, y), source.R.GetPixel(x, y)) << x << ", " << y;
                ASSERT_EQ(target.G.GetPixel(x, y), source.G.GetPixel(x, y)) << x << ", " << y;
                ASSERT_EQ(target.B.GetPixel(x, y), source.B.GetPixel(x, y)) << x << ", " << y;
                continue;
            }
            worst = std::max({worst, std::abs(target.R.GetPixel(x, y) - gradientR(x, y)),
                              std::abs(target.G.GetPixel(x, y) - gradientG(x, y)),
                              std::abs(target.B.GetPixel(x, y) - gradientB(x, y))});
        }
    // Shrinking to the marching grid blends some of the hole's old content into its rim.
    EXPECT_LE(worst, 10);
}

INSTANTIATE_TEST_SUITE_P(Spots, InpaintSpot,
                         ::testing::Values(TSpot{"SmallDisc", 150, 150, 6, 6, true},
                                           TSpot{"NarrowStrip", 150, 150, 60, 3, false},
                                           TSpot{"LargeEllipse", 150, 160, 50, 30, true},
                                           TSpot{"WideRectangle", 140, 150, 100, 20, false}),
                         [](const auto& info) { return info.param.Name; });

TEST(Inpaint, WorkingScaleAndMarginFollowTheSpotsSmallerSide) {
    // A 201 × 101 box spans 200 × 100: marched at 20 / 100 with a margin of 50 + Round(3).
    TSpot spot{"", 150, 150, 100, 50, false};
    const TDABSelect mask = spotMask(spot);
    const TDABLayer source = gradientWithNoise(mask);
    TDABLayer target = copyOf(source);
    TInpaint inpaint(kSize, kSize);
    inpaint.Inpaint(source, target, mask, 0, 0, 3.0, 1.0);
    EXPECT_DOUBLE_EQ(inpaint.WorkingScale(), 0.2);
    EXPECT_EQ(inpaint.ChangedRect(), (TRect{1, 47, 300, 254})); // 50 − 53 and 250 + 53 clamped to 1 .. 299

    // A box spanning 20 pixels is filled at full size, with a margin of 10 + Round(2.5) = 12.
    TSpot small{"", 100, 100, 10, 5, false};
    const TDABSelect smallMask = spotMask(small);
    TInpaint full(kSize, kSize);
    full.Inpaint(source, target, smallMask, 0, 0, 2.5, 1.0);
    EXPECT_DOUBLE_EQ(full.WorkingScale(), 1.0);
    EXPECT_EQ(full.ChangedRect(), (TRect{78, 83, 123, 118}));
}

TEST(Inpaint, AnEmptyMaskChangesNothing) {
    TDABSelect mask(kSize, kSize, false);
    const TDABLayer source = gradientWithNoise(mask);
    TDABLayer target = copyOf(source);
    TInpaint inpaint(kSize, kSize);
    inpaint.Inpaint(source, target, mask, 5, 5, 2.0, 1.0);
    const TRect changed = inpaint.ChangedRect();
    EXPECT_TRUE(changed.Right <= changed.Left || changed.Bottom <= changed.Top);
    for (int x = 0; x < kSize; x += 7)
        for (int y = 0; y < kSize; y += 7)
            EXPECT_EQ(target.R.GetPixel(x, y), source.R.GetPixel(x, y));
}

TEST(Inpaint, ATextureOffsetOffTheImageStillFillsTheWholeSpot) {
    // A bright blemish near the left edge, with the texture asked from left of the image:
    // the texture area is moved back inside rather than the working area cut short of the
    // spot (which would leave the blemish as it was).
    TSpot spot{"", 40, 150, 30, 30, true};
    const TDABSelect mask = spotMask(spot);
    TDABLayer source = gradientWithNoise(TDABSelect(kSize, kSize, false));
    for (int x = 10; x <= 70; ++x)
        for (int y = 120; y <= 180; ++y)
            if (mask.Mask.GetPixel(x, y) != 0) source.R.SetPixel(x, y, gradientR(x, y) + 40);
    TDABLayer target = copyOf(source);
    TInpaint inpaint(kSize, kSize);
    inpaint.Inpaint(source, target, mask, 200, 0, 2.0, 1.0);
    EXPECT_LE(inpaint.ChangedRect().Left, 10);
    double error = 0;
    int count = 0;
    for (int x = 10; x <= 70; ++x)
        for (int y = 120; y <= 180; ++y)
            if (mask.Mask.GetPixel(x, y) != 0) {
                error += std::abs(target.R.GetPixel(x, y) - gradientR(x, y));
                ++count;
            }
    EXPECT_LT(error / count, 8.0);
}

TEST(Inpaint, PartlyMarkedPixelsMixTheFillIntoTheSource) {
    TSpot spot{"", 150, 150, 8, 8, true};
    TDABSelect full = spotMask(spot), half = spotMask(spot);
    half.Mask.SetPixel(150, 142, 128); // the top of the disc
    const TDABLayer source = gradientWithNoise(full);
    TDABLayer filled = copyOf(source), mixed = copyOf(source);
    TInpaint(kSize, kSize).Inpaint(source, filled, full, 0, 0, 0.0, 1.0);
    TInpaint(kSize, kSize).Inpaint(source, mixed, half, 0, 0, 0.0, 1.0);
    const int s = source.R.GetPixel(150, 142), f = filled.R.GetPixel(150, 142);
    EXPECT_NEAR(mixed.R.GetPixel(150, 142), (s * 128 + f * 128) >> 8, 1);
}

// A flat grey layer with fine stripes in its left part, and a bright blemish far from
// them: the fill of the blemish is flat, and only the texture, taken from the stripes
// through the offset, can put detail into it.
struct TTextureCase {
    const char* Name;
    int Radius;    // of the blemish (a disc at (240, 150))
    bool Textured; // a working area of more than 40 pixels a side gets texture
};

void PrintTo(const TTextureCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class InpaintTexture : public ::testing::TestWithParam<TTextureCase> {};

TEST_P(InpaintTexture, ComesFromTheOffsetAreaOnlyForWorkingAreasAboveFortyPixels) {
    const TTextureCase& c = GetParam();
    const TDABSelect mask = spotMask({"", 240, 150, c.Radius, c.Radius, true});
    TDABLayer source(kSize, kSize);
    for (int x = 0; x < kSize; ++x)
        for (int y = 0; y < kSize; ++y) {
            const int v =
                mask.Mask.GetPixel(x, y) != 0 ? 250 : (x < 170 && (x / 2) % 2 ? 148 : 108 + 20 * (x >= 170));
            for (TChannel* plane : {&source.R, &source.G, &source.B})
                plane->SetPixel(x, y, v);
        }
    TDABLayer target = copyOf(source);
    TInpaint inpaint(kSize, kSize);
    // The offset moves the working area onto the stripes.
    const int workLeft = 240 - c.Radius - 60;
    inpaint.Inpaint(source, target, mask, workLeft, 0, 0.0, 1.0);
    const TRect work = inpaint.ChangedRect();
    ASSERT_GE(work.Left, 170) << "the working area must lie on the flat part";
    EXPECT_EQ(std::min(work.Right - work.Left, work.Bottom - work.Top) > 40, c.Textured);

    // Detail inside the blemish: the mean step between neighbours along the rows.
    int64_t steps = 0, count = 0;
    for (int x = 240 - c.Radius; x < 240 + c.Radius; ++x)
        for (int y = 150 - c.Radius; y <= 150 + c.Radius; ++y)
            if (mask.Mask.GetPixel(x, y) != 0 && mask.Mask.GetPixel(x + 1, y) != 0) {
                steps += std::abs(target.G.GetPixel(x + 1, y) - target.G.GetPixel(x, y));
                ++count;
            }
    ASSERT_GT(count, 0);
    const double detail = double(steps) / double(count);
    if (c.Textured) {
        EXPECT_GT(detail, 10.0) << "the stripes' detail is missing";
    } else {
        EXPECT_LT(detail, 2.0) << "a small working area got texture";
    }
}

INSTANTIATE_TEST_SUITE_P(Spots, InpaintTexture,
                         ::testing::Values(TTextureCase{"SmallBlemish", 8, false},
                                           TTextureCase{"LargeBlemish", 30, true}),
                         [](const auto& info) { return info.param.Name; });

TEST(Inpaint, TextureHighPassOverTheMarkedPixelsReachEqualsItOverTheWholeLayer) {
    // The texture is used only where the mask is marked; its high-pass is taken over the
    // marked pixels' rectangle grown by the kernel's half-width, which must give those
    // pixels the bytes of the whole layer's, also where the rectangle meets the edges.
    struct TCase {
        int w, h;
        TRect marked; // right and bottom exclusive
        double sigma;
    };
    const TCase cases[] = {{120, 90, {40, 30, 80, 60}, 8},
                           {120, 90, {0, 50, 30, 90}, 6},
                           {61, 77, {20, 0, 61, 10}, 4.5},
                           {50, 50, {10, 10, 40, 40}, 2.5}};
    for (const TCase& c : cases) {
        TDABSelect mask(c.w, c.h, 5, 3, false);
        TRandom random(uint64_t(c.w + c.h));
        for (int x = c.marked.Left; x < c.marked.Right; ++x)
            for (int y = c.marked.Top; y < c.marked.Bottom; ++y)
                mask.Mask.Column(x)[y] = uint8_t(random.nextInt(3) == 0 ? 0 : 1 + random.nextInt(255));
        mask.SetHasSelection(true);
        TDABLayer source(c.w, c.h, 5, 3);
        for (TChannel* plane : {&source.R, &source.G, &source.B})
            for (int x = 0; x < c.w; ++x)
                for (int y = 0; y < c.h; ++y)
                    plane->Column(x)[y] = uint8_t(random.nextInt(256));
        TDABLayer whole = copyOf(source), reach = copyOf(source);
        whole.AttachSelection(&mask);
        reach.AttachSelection(&mask);
        ASSERT_TRUE(whole.HighPass(source, c.sigma));
        dIntArray kernel;
        const int h = TChannel::GaussianKernel(c.sigma, kernel) / 2;
        ASSERT_TRUE(reach.HighPassRect(
            source,
            {5 + c.marked.Left - h, 3 + c.marked.Top - h, 5 + c.marked.Right + h, 3 + c.marked.Bottom + h},
            c.sigma));
        for (int x = 0; x < c.w; ++x)
            for (int y = 0; y < c.h; ++y)
                if (mask.Mask.Column(x)[y] != 0) {
                    ASSERT_EQ(reach.R.Column(x)[y], whole.R.Column(x)[y]) << x << ", " << y;
                    ASSERT_EQ(reach.G.Column(x)[y], whole.G.Column(x)[y]) << x << ", " << y;
                    ASSERT_EQ(reach.B.Column(x)[y], whole.B.Column(x)[y]) << x << ", " << y;
                }
    }
}
} // namespace
} // namespace tessel
