// Eyebrow pictures painted along the user's curve: placement, bending, turning, bad
// markers refused, and the preview leaving the picture alone.
#include <gtest/gtest.h>

#include "imaging/dabElement.h"
#include "imaging/tests/LayerTestUtil.h"

namespace tessel {
namespace {

// A right eyebrow picture 80 × 21: a black opaque line along row 10 with green, blue and
// red markers at columns 10, 40 and 70 on it (60 pixels between green and red), the
// rest transparent.
TDABLayer linePicture() {
    TDABLayer brow(80, 21);
    brow.CreateAlpha();
    // Only row 10 is made opaque after the clear, so the marker pixels set below need no alpha of
    // their own.
    brow.Alpha->Clear();
    for (int x = 0; x < 80; ++x)
        brow.Alpha->Column(x)[10] = 255;
    const auto mark = [&](int x, int r, int g, int b) {
        brow.R.Column(x)[10] = uint8_t(r), brow.G.Column(x)[10] = uint8_t(g),
        brow.B.Column(x)[10] = uint8_t(b);
    };
    mark(10, 0, 255, 0), mark(40, 0, 0, 255), mark(70, 255, 0, 0);
    return brow;
}

// The line picture's preview stroke through S, C and E on a grey 300 × 300 target.
TDABLayer previewOnGrey(int Sx, int Sy, int Cx, int Cy, int Ex, int Ey, TRect& Rect) {
    TDABLayer target = test::solidLayer(300, 300, 200, 200, 200);
    TDABLayer brow = linePicture();
    target.PaintEyebrowStroke(brow, Sx, Sy, Cx, Cy, Ex, Ey, 255, Rect, false, false, 0, 1.0);
    return target;
}

// Red alone tells the outcome on the grey target: the black line pulls 200 down towards 0, and
// exactly 200 means the pixel was not painted.
int red(const TDABLayer& L, int x, int y) {
    return L.R.Column(x)[y];
}

TEST(EyebrowMarkers, FoundInAGoodPicture) {
    const auto markers = TDABLayer::FindEyebrowMarkers(linePicture());
    ASSERT_TRUE(markers);
    EXPECT_EQ(markers->Green, (TPoint{10, 10}));
    EXPECT_EQ(markers->Red, (TPoint{70, 10}));
    EXPECT_EQ(markers->Blue, (TPoint{40, 10}));
}

TEST(EyebrowPaint, PreviewBendsThePictureUpAtTheMiddleColumn) {
    TRect rect{-1, -1, -1, -1};
    // The ends are 60 pixels apart like the green and red markers, so the picture is drawn at
    // scale 1 and target column x shows picture column x − 90. With C at y = 90 a quadratic curve
    // peaks at (100 + 2 × 90 + 100) / 4 = 95.
    const TDABLayer target = previewOnGrey(100, 100, 130, 90, 160, 100, rect);
    // The user's curve lies 5 pixels above the chord at column 130, tapering to the ends.
    EXPECT_LT(red(target, 128, 95), 10);
    // The chord row must be bare here: the line has moved up to row 95, not been painted a second
    // time.
    EXPECT_EQ(red(target, 128, 100), 200);
    EXPECT_LT(red(target, 101, 100), 10);
    EXPECT_EQ(red(target, 101, 95), 200);
    EXPECT_LE(rect.Left, 100);
    EXPECT_GE(rect.Right, 160);
    EXPECT_LE(rect.Top, 95);
}

TEST(EyebrowPaint, FinalRenderingBendsTheSameWay) {
    TDABLayer target = test::solidLayer(300, 300, 200, 200, 200);
    TDABLayer brow = linePicture();
    TRect rect{};
    target.PaintEyebrow(brow, 100, 100, 130, 90, 160, 100, 255, rect, false, false, 0, 1.0, 0);
    // The bounds are looser than the preview's 10, which leaves room for pixels blended partly
    // with the grey.
    EXPECT_LT(red(target, 128, 95), 40);
    EXPECT_EQ(red(target, 128, 100), 200);
    EXPECT_LT(red(target, 101, 100), 100);
    EXPECT_EQ(red(target, 101, 95), 200);
}

TEST(EyebrowPaint, EndBelowStartTurnsThePictureAQuarter) {
    TRect rect{};
    // C lies on the chord, so the line is turned but not bent. Rows 105, 120 and 150 show picture
    // columns 15, 30 and 60, clear of the markers at 10, 40 and 70.
    const TDABLayer target = previewOnGrey(100, 100, 100, 130, 100, 160, rect);
    for (int y : {105, 120, 150})
        EXPECT_LT(red(target, 100, y), 10) << y;
    EXPECT_EQ(red(target, 120, 100), 200);
    EXPECT_EQ(red(target, 110, 120), 200);
    EXPECT_LE(rect.Top, 100);
    EXPECT_GE(rect.Bottom, 160);
}

TEST(EyebrowPaint, OpacityAndAlpha255KeepTwoParts) {
    TRect rect{};
    const TDABLayer target = previewOnGrey(100, 100, 130, 100, 160, 100, rect);
    // Full opacity and full alpha give the picture 254 of 256 parts: black adds nothing and the
    // grey leaves 200 × 2 = 400, shifted down to 1.
    EXPECT_EQ(red(target, 120, 100), (200 * 2) >> 8);
}

TEST(EyebrowPaint, PreviewLeavesThePictureAlone) {
    TDABLayer target = test::solidLayer(300, 300, 200, 200, 200);
    TDABLayer brow = linePicture();
    brow.SetPosition(5, 7);
    const auto before = test::copyOf(brow);
    TRect rect{};
    target.PaintEyebrowStroke(brow, 100, 100, 130, 90, 160, 100, 255, rect, false, false, 0, 1.0);
    EXPECT_EQ(brow.W, 80);
    // The call leaves the picture at (0, 0) instead of (5, 7), so the copy is moved there too
    // before the two are compared.
    EXPECT_EQ(brow.Left, 0);
    EXPECT_EQ(brow.Top, 0);
    before->SetPosition(0, 0);
    EXPECT_TRUE(test::sameLayer(brow, *before));
}

// Pictures whose markers cannot place them: nothing painted, Rect kept.
TEST(EyebrowPaint, BadMarkersAreRefused) {
    struct TCase {
        const char* Name;
        void (*Spoil)(TDABLayer&);
        // What FindEyebrowMarkers must report. Markers can be found and still be too close to
        // paint with, as in the last case.
        bool Found;
    };
    const TCase cases[] = {
        {"no red marker", [](TDABLayer& b) { b.R.Column(70)[10] = 0; }, false},
        {"green and red in one column",
         [](TDABLayer& b) {
             b.R.Column(70)[10] = 0;
             b.R.Column(10)[12] = 255, b.G.Column(10)[12] = 0, b.B.Column(10)[12] = 0;
             b.Alpha->Column(10)[12] = 255;
         },
         false},
        {"markers a column apart",
         [](TDABLayer& b) {
             b.R.Column(70)[10] = 0;
             // One column between the markers against 280 pixels between the ends would mean
             // stretching the picture 280 times, so the painting itself has to refuse.
             b.R.Column(11)[12] = 255, b.G.Column(11)[12] = 0, b.B.Column(11)[12] = 0;
             b.Alpha->Column(11)[12] = 255;
         },
         true},
    };
    for (const TCase& c : cases) {
        TDABLayer brow = linePicture();
        c.Spoil(brow);
        EXPECT_EQ(TDABLayer::FindEyebrowMarkers(brow).has_value(), c.Found) << c.Name;
        TDABLayer target = test::solidLayer(300, 300, 200, 200, 200);
        const auto untouched = test::copyOf(target);
        const auto picture = test::copyOf(brow);
        const TRect kept{1, 2, 3, 4};
        TRect rect = kept;
        target.PaintEyebrowStroke(brow, 10, 100, 150, 90, 290, 100, 255, rect, false, false, 0, 1.0);
        EXPECT_TRUE(test::sameLayer(target, *untouched)) << c.Name;
        EXPECT_EQ(rect, kept) << c.Name;
        target.PaintEyebrow(brow, 10, 100, 150, 90, 290, 100, 255, rect, false, false, 0, 1.0, 1.0);
        EXPECT_TRUE(test::sameLayer(target, *untouched)) << c.Name;
        EXPECT_TRUE(test::sameLayer(brow, *picture)) << c.Name;
        EXPECT_EQ(rect, kept) << c.Name;
    }
}

TEST(EyebrowPaint, HandlesFarOffThePhotoPaintNothing) {
    TRect rect{1, 2, 3, 4};
    // The end fits an int, but a distance of about 2 × 10⁹ cannot be squared in one, and the scale
    // would be some 33 million.
    const TDABLayer target = previewOnGrey(100, 100, 130, 90, 2000000000, 100, rect);
    EXPECT_TRUE(test::sameLayer(target, test::solidLayer(300, 300, 200, 200, 200)));
    EXPECT_EQ(rect, (TRect{1, 2, 3, 4}));
}

TEST(EyebrowPaint, RecolourKeepsTheGreyLuma) {
    TDABLayer target = test::solidLayer(300, 300, 0, 0, 0);
    TDABLayer brow = linePicture();
    // The markers keep their colours so that the picture can still be placed; the probed column
    // 120 shows picture column 30, a grey one.
    for (int x = 0; x < 80; ++x)
        if (x != 10 && x != 40 && x != 70)
            brow.R.Column(x)[10] = brow.G.Column(x)[10] = brow.B.Column(x)[10] = 128;
    brow.Alpha->Clear();
    for (int x = 0; x < 80; ++x)
        brow.Alpha->Column(x)[10] = 255;
    TRect rect{};
    target.PaintEyebrowStroke(brow, 100, 100, 130, 100, 160, 100, 255, rect, false, true, 0x0000FF, 1.0);
    const double luma = 0.299 * target.R.Column(120)[100] + 0.587 * target.G.Column(120)[100] +
                        0.114 * target.B.Column(120)[100];
    // The grey contributes 128 × 254 / 256 = 127 over black; 2 levels are allowed for rounding.
    EXPECT_NEAR(luma, 128 * 254 / 256.0, 2.0);
    // 0x0000FF has to come out reddish, so the lowest byte of the colour is red.
    EXPECT_GT(target.R.Column(120)[100], target.G.Column(120)[100]);
}

} // namespace
} // namespace tessel
