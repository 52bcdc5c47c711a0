// The vignette: where its effect lies against the ellipse drawn, at full size and on the
// fitted preview, and the strength of each.
#include <gtest/gtest.h>

#include "engine/op_vignette.h"
#include "imaging/tests/LayerTestUtil.h"

namespace tessel {
namespace {

using test::solidLayer;

// Full opacity with white drives pixels outside the ellipse to 255, far from the flat greys of the
// tests, so one pixel tells which side it lies on.
TVignetteParams WhiteOutside(const TRect& Ellipse, double Feather, int Opacity) {
    TVignetteParams P;
    P.Ellipse = Ellipse;
    P.Feather = Feather;
    P.Opacity = Opacity;
    P.Colour = {255, 255, 255};
    return P;
}

// The ellipse's edge points, just inside and just outside on each side.
struct TEdgeCase {
    // Coordinates are in the pixels of the layer under test.
    int X, Y;
    bool Inside;
};

TEST(Vignette, FullSizeEffectLiesOnTheDrawnEllipse) {
    TDABLayer L = solidLayer(3000, 2000, 100, 100, 100);
    Apply(L, WhiteOutside({1000, 600, 2000, 1400}, 0, 100), TApplyMode::Final());
    // The ellipse has its centre at (1500, 1000) and half-axes of 500 and 400. The points lie 4 or
    // 5 pixels to either side of its edge, so an ellipse off by more than that in place or size
    // fails, while the exact edge pixel is left open.
    const TEdgeCase Cases[] = {{1500, 604, true},  {1500, 595, false},  {1500, 1395, true}, {1500, 1404, false},
                               {1004, 1000, true}, {995, 1000, false},  {1995, 1000, true}, {2004, 1000, false},
                               {1500, 1000, true}, {10, 10, false},     {2999, 1999, false}};
    for (const TEdgeCase& C : Cases)
        EXPECT_EQ(L.R.GetPixel(C.X, C.Y), C.Inside ? 100 : 255) << C.X << "," << C.Y;
}

TEST(Vignette, PreviewShowsTheSameEllipseWithItsMaskTopping254) {
    TDABLayer L = solidLayer(300, 200, 100, 100, 100);
    // The rectangle is already in preview pixels, a tenth of the full-size one, and goes in
    // together with the scale 0.1.
    Apply(L, WhiteOutside({100, 60, 200, 140}, 0, 100), TApplyMode::PreviewAt(0.1));
    // Trunc(100 × 2.55) = 255 and 255 × 255 >> 8 = 254: (100 × 1 + 255 × 254) >> 8 outside.
    EXPECT_EQ(L.R.GetPixel(150, 55), (100 + 255 * 254) >> 8);
    // Inside, the grey must come through exactly, with no rounding loss from the blend.
    EXPECT_EQ(L.R.GetPixel(150, 64), 100);
    EXPECT_EQ(L.R.GetPixel(150, 135), 100);
    EXPECT_EQ(L.R.GetPixel(150, 144), (100 + 255 * 254) >> 8);
    EXPECT_EQ(L.R.GetPixel(104, 100), 100);
    EXPECT_EQ(L.R.GetPixel(95, 100), (100 + 255 * 254) >> 8);
}

TEST(Vignette, NoOpacityChangesNothingAndFeatherSoftensTheEdge) {
    TDABLayer L = solidLayer(200, 100, 60, 70, 80);
    // With opacity 0 even a wide feather must leave every sampled pixel alone, which also lets the
    // second Apply start from the same flat layer.
    Apply(L, WhiteOutside({50, 25, 150, 75}, 30, 0), TApplyMode::Final());
    for (int x = 0; x < 200; x += 7)
        for (int y = 0; y < 100; y += 7)
            ASSERT_EQ(L.G.GetPixel(x, y), 70);
    Apply(L, WhiteOutside({50, 25, 150, 75}, 6, 100), TApplyMode::Final());
    // The ellipse's left edge is at x = 50, so this pixel lies just inside it, within the feather,
    // and must be a mix of the photo's 60 and white.
    const int Edge = L.R.GetPixel(51, 50);
    EXPECT_GT(Edge, 60);
    EXPECT_LT(Edge, 255);
    EXPECT_EQ(L.R.GetPixel(100, 50), 60);
}

} // namespace
} // namespace tessel
