/*
 * Checks that a layer's R, G and B planes and its optional alpha plane act as one image: they must
 * share the layer's position and size after every resize, turn, load or plane assignment tested
 * here, and pixel values must come through compositing, sampling and bitmap round trips as
 * computed. Several tests build a small layer with gradient, whose colours tell which pixel a
 * value came from, run one operation and read the planes back. Reads use layer coordinates, so the
 * first pixel is at (Left, Top), not (0, 0). expectPlanesAt is the shared check after geometry
 * changes.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "imaging/dabElement.h"

namespace tessel {
namespace {

void setRGB(TDABLayer& layer, int x, int y, int r, int g, int b) {
    layer.R.SetPixel(x, y, r);
    layer.G.SetPixel(x, y, g);
    layer.B.SetPixel(x, y, b);
}

void expectPlanesAt(const TDABLayer& layer) {
    for (const TChannel* plane :
         std::initializer_list<const TChannel*>{&layer.R, &layer.G, &layer.B, layer.Alpha.get()}) {
        // The list holds a null pointer when the layer has no alpha plane, so the same check
        // serves layers with and without alpha.
        if (!plane) continue;
        EXPECT_EQ(plane->Left(), layer.Left);
        EXPECT_EQ(plane->Top(), layer.Top);
        EXPECT_EQ(plane->Width(), layer.W);
        EXPECT_EQ(plane->Height(), layer.H);
    }
}

// A layer with a distinct colour per pixel: R = 10x + y, G = 100 + x, B = 200 − y.
TDABLayer gradient(int w, int h, int left = 0, int top = 0) {
    TDABLayer layer(w, h, left, top);
    // R passes 255 once 10x + y does, as in the 100 × 50 and 101 × 33 layers below. Those tests
    // look only at geometry; tests that compare pixel values need small sizes.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            setRGB(layer, left + x, top + y, 10 * x + y, 100 + x, 200 - y);
    return layer;
}

TEST(DABLayer, SetSizeKeepsEveryPlaneAtTheLayersPosition) {
    TDABLayer layer = gradient(4, 3, 10, 20);
    layer.CreateAlpha();
    layer.SetSize(4, 3);
    EXPECT_EQ(layer.R.GetPixel(11, 21), 11); // same size: pixels kept
    // A new size discards the content: colours restart at 0 and alpha at 255. (15, 24) is the last
    // pixel of the 6 × 5 layer at (10, 20) and lies outside the old 4 × 3 area.
    layer.SetSize(6, 5);
    expectPlanesAt(layer);
    EXPECT_EQ(layer.R.GetPixel(11, 21), 0);
    EXPECT_EQ(layer.Alpha->GetPixel(15, 24), 255);
    layer.SetPosition(-3, 7);
    expectPlanesAt(layer);
}

TEST(DABLayer, GeometryKeepsPlanesTogether) {
    TDABLayer rotated = gradient(100, 50);
    rotated.CreateAlpha();
    // The turn keeps the centre (50, 25) and swaps the sides, so the layer ends near Left 25, Top
    // −25. The tolerance of one pixel leaves room for rounding of the new box.
    rotated.RotateAngle(90);
    expectPlanesAt(rotated);
    EXPECT_NEAR(rotated.Left + rotated.W / 2.0, 50, 1.0);
    EXPECT_NEAR(rotated.Top + rotated.H / 2.0, 25, 1.0);
    EXPECT_NEAR(rotated.W, 50, 1);
    EXPECT_NEAR(rotated.H, 100, 1);

    TDABLayer resized = gradient(101, 33, 4, 5);
    // The height follows the width in proportion: 33 × 50 / 101 = 16.3, which gives 16.
    resized.ResizeToWidth(50);
    EXPECT_EQ(resized.W, 50);
    EXPECT_EQ(resized.H, 16);
    expectPlanesAt(resized);

    TDABLayer turned = gradient(3, 2, 4, 5);
    turned.Rotate90(false);
    EXPECT_EQ(turned.W, 2);
    EXPECT_EQ(turned.H, 3);
    expectPlanesAt(turned);
}

TEST(DABLayer, CompositeOverMixesByAlpha) {
    const struct {
        int front, back; // −1: the layer has no alpha plane
        int alpha;
    } cases[] = {
        {255, 255, 255}, // opaque front copies the front
        {0, -1, 255},    // transparent front over an opaque back copies the back
        {0, 0, 0},       // both transparent: back's colour, alpha 0
        {128, 128, 191}, // 128 + 127 × 128 / 255
        {-1, 0, 255},    // a front without alpha counts as opaque
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.front << " over " << c.back);
        TDABLayer front(1, 1), back(1, 1), out(1, 1);
        setRGB(front, 0, 0, 200, 0, 0);
        setRGB(back, 0, 0, 40, 0, 0);
        if (c.front >= 0) {
            front.CreateAlpha();
            front.Alpha->SetPixel(0, 0, c.front);
        }
        if (c.back >= 0) {
            back.CreateAlpha();
            back.Alpha->SetPixel(0, 0, c.back);
        }
        out.CreateAlpha();
        // The rectangle reaches far beyond the 1 × 1 layers, so the call also has to clip it to
        // the pixels that exist.
        out.CompositeOver(back, front, TRect{-5, -5, 5, 5});
        EXPECT_EQ(out.Alpha->GetPixel(0, 0), c.alpha);
        const int af = c.front < 0 ? 255 : c.front;
        // The back's weight is what the front lets through, scaled by the back's own alpha. For
        // 128 over 128 it is 127 × 128 / 255 = 63, so red becomes (200 × 128 + 40 × 63) / 191 =
        // 147. With both weights 0 there is nothing to divide by, and the back's 40 is expected.
        const int b = c.back < 0 ? 255 - af : (255 - af) * c.back / 255;
        EXPECT_EQ(out.R.GetPixel(0, 0), af + b > 0 ? (200 * af + 40 * b) / (af + b) : 40);
    }
    TDABLayer front(1, 1), back(1, 1), plain(1, 1); // no alpha anywhere: nothing to write it to
    setRGB(front, 0, 0, 9, 9, 9);
    plain.CompositeOver(back, front, TRect{0, 0, 1, 1});
    EXPECT_EQ(plain.R.GetPixel(0, 0), 9);
    EXPECT_FALSE(plain.HasAlpha());
}

TEST(DABLayer, GetColorAtAveragesTheNeighboursInside) {
    TDABLayer layer(3, 3, 10, 10);
    // Red counts 0, 10, 20 up to 80 in reading order and the other planes stay 0, so each average
    // can be worked out by hand.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            setRGB(layer, 10 + x, 10 + y, 10 * (3 * y + x), 0, 0);
    EXPECT_EQ(layer.GetColorAt(10, 10, 0), 0u);
    EXPECT_EQ(layer.GetColorAt(11, 11, 0) & 0xFF, 40u);
    // Only neighbours inside the layer enter the sum and the divisor: a corner has four (80 / 4 =
    // 20), an edge pixel six (150 / 6 = 25), the centre nine.
    EXPECT_EQ(layer.GetColorAt(10, 10, 1) & 0xFF, (0 + 10 + 30 + 40) / 4u);
    EXPECT_EQ(layer.GetColorAt(11, 10, 1) & 0xFF, (0 + 10 + 20 + 30 + 40 + 50) / 6u);
    EXPECT_EQ(layer.GetColorAt(11, 11, 1) & 0xFF, 40u);
    EXPECT_EQ(layer.GetColorAt(50, 50, 1), 0u); // nowhere near the layer
    EXPECT_EQ(layer.GetColorAt(11, 11, 2), 0u);
}

TEST(DABLayer, HistogramsSampleSparselyAndHonourAnActiveSelection) {
    TDABLayer layer(1000, 1000);
    THistogram r, g, b;
    layer.GetHistograms(r, g, b, true); // no selection attached: counts everything
    // A new layer is all 0, so every sample falls in bin 0. 500 × 500 is what counting every
    // second column and row gives, and slot 256 holds the number of samples.
    EXPECT_EQ(r[0], 500 * 500);
    EXPECT_EQ(r[256], 500 * 500);

    TDABSelect selection(1000, 1000, false);
    for (int x = 0; x < 500; ++x)
        std::fill_n(selection.Mask.Column(x), 1000, uint8_t(255));
    layer.AttachSelection(&selection);
    layer.GetHistograms(r, g, b, true);
    EXPECT_EQ(r[0], 500 * 500); // inactive selection
    // The mask was filled directly, which does not activate the selection. From here on only the
    // 500 selected columns count, 250 of them sampled; passing false as the last argument ignores
    // the selection again.
    selection.SetHasSelection(true);
    layer.GetHistograms(r, g, b, true);
    EXPECT_EQ(r[0], 250 * 500);
    layer.GetHistograms(r, g, b, false);
    EXPECT_EQ(r[0], 500 * 500);
}

TEST(DABLayer, BitmapLoadTakesTheBitmapsSizeAndAlpha) {
    QImage image(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixel(x, y, qRgba(10 * x, 20 * y, x + y, 0));
    TDABLayer layer(2, 2, 7, 8);
    layer.LoadFromBitmap(image);
    EXPECT_EQ(layer.W, 5);
    EXPECT_EQ(layer.H, 3);
    expectPlanesAt(layer);
    // Colours are packed with red in the lowest byte, the reverse of QRgb. Bitmap pixel (4, 2) has
    // red 40, green 40 and blue 6.
    EXPECT_EQ(layer.GetColorAt(7 + 4, 8 + 2, 0), 40u | 40u << 8 | 6u << 16);
    EXPECT_FALSE(layer.HasAlpha()); // all alpha bytes 0

    // One alpha byte other than 0 is enough for the whole alpha channel to count, and then the
    // zeros around it are kept as real transparency.
    image.setPixel(1, 1, qRgba(1, 2, 3, 9));
    layer.LoadFromBitmap(image);
    ASSERT_TRUE(layer.HasAlpha());
    EXPECT_EQ(layer.Alpha->GetPixel(8, 9), 9);
    EXPECT_EQ(layer.Alpha->GetPixel(7, 8), 0);

    // A format without alpha removes the plane left by the previous load. Five pixels take 15
    // bytes, but QImage pads each row to 16, so rows must be stepped by scan line and not by 3 ×
    // width.
    layer.LoadFromBitmap(image.convertToFormat(QImage::Format_RGB888));
    EXPECT_FALSE(layer.HasAlpha());
    EXPECT_EQ(layer.GetColorAt(8, 9, 0), 1u | 2u << 8 | 3u << 16);
}

TEST(DABLayer, BitmapSaveAndLoadRoundTrip) {
    TDABLayer layer = gradient(7, 4);
    QImage image;
    layer.SaveToBitmap(image);
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(3, 2), qRgb(32, 103, 198));
    layer.CreateAlpha();
    layer.Alpha->SetPixel(6, 3, 17);
    layer.SaveToBitmap(image);
    EXPECT_EQ(qAlpha(image.pixel(6, 3)), 17);
    TDABLayer back(1, 1);
    back.LoadFromBitmap(image);
    ASSERT_TRUE(back.HasAlpha());
    EXPECT_EQ(back.R.Pixels(), layer.R.Pixels());
    EXPECT_EQ(back.B.Pixels(), layer.B.Pixels());
    EXPECT_EQ(back.Alpha->Pixels(), layer.Alpha->Pixels());
}

TEST(DABLayer, IEBitmapRoundTripAndAlphaKeptWhenTheBitmapHasNone) {
    TDABLayer layer = gradient(6, 5, 3, 4);
    layer.CreateAlpha();
    layer.Alpha->SetPixel(4, 5, 33);
    ImageBuffer bitmap;
    layer.SaveToIEBitmap(bitmap);
    ASSERT_TRUE(bitmap.hasAlpha());
    // Rows store blue, green, red, so offset 2 within a pixel is red. Bitmap coordinates start at
    // 0: layer pixel (4, 5) is bitmap pixel (1, 1), where R = 10 + 1.
    EXPECT_EQ(bitmap.row(1)[3 * 1 + 2], 11); // R of pixel (1, 1)
    EXPECT_EQ(bitmap.alphaRow(1)[1], 33);

    TDABLayer back(2, 2, 3, 4);
    back.LoadFromIEBitmap(bitmap);
    expectPlanesAt(back);
    EXPECT_EQ(back.G.Pixels(), layer.G.Pixels());
    EXPECT_EQ(back.Alpha->Pixels(), layer.Alpha->Pixels());

    // Unlike LoadFromBitmap, this load leaves the layer's existing alpha in place when the bitmap
    // brings none.
    bitmap.dropAlpha();
    back.LoadFromIEBitmap(bitmap);
    ASSERT_TRUE(back.HasAlpha());
    EXPECT_EQ(back.Alpha->GetPixel(4, 5), 33);
}

TEST(DABLayer, MissingAttachmentsCountAsNone) {
    TDABLayer layer = gradient(4, 4);
    TDABLayer source = gradient(4, 4);
    layer.MaskedBlend(255, 255, 255, source, TRect{0, 0, 4, 4}, 1.0); // no selection attached
    EXPECT_GT(layer.R.GetPixel(3, 3), source.R.GetPixel(3, 3));
    layer.ClearStrokeMask();
    layer.ClearStrokeMaskRect(TRect{0, 0, 4, 4});

    TChannel stroke(4, 4);
    std::fill_n(stroke.Pixels().data(), 16, uint8_t(9));
    layer.AttachStrokeMask(&stroke);
    // Clipped to the 4 × 4 mask, the rectangle leaves columns 2 and 3 of row 0. Its bottom edge is
    // exclusive, so row 1 keeps its 9.
    layer.ClearStrokeMaskRect(TRect{2, -3, 9, 1});
    EXPECT_EQ(stroke.GetPixel(2, 0), 0);
    EXPECT_EQ(stroke.GetPixel(2, 1), 9);
    EXPECT_EQ(stroke.GetPixel(1, 0), 9);

    TDABLayer withAlpha = gradient(4, 4);
    withAlpha.CreateAlpha();
    withAlpha.ResizeBlend(8, 8, source, nullptr, 1.0); // base without alpha counts as opaque
    EXPECT_EQ(withAlpha.W, 8);
    expectPlanesAt(withAlpha);
}

TEST(DABLayer, CopyOverlapCopiesTheSharedAreaAndAdjustsAlpha) {
    TDABLayer source = gradient(3, 3, 5, 5);
    source.CreateAlpha();
    TDABLayer layer(4, 4, 6, 4);
    // The layers share columns 6 to 7 and rows 5 to 7; (6, 4) lies above the source and stays 0.
    // The alpha plane follows the source's, even when nothing overlaps, as the layer far apart
    // shows.
    layer.CopyOverlap(source);
    ASSERT_TRUE(layer.HasAlpha());
    EXPECT_EQ(layer.R.GetPixel(6, 5), source.R.GetPixel(6, 5));
    EXPECT_EQ(layer.R.GetPixel(7, 7), source.R.GetPixel(7, 7));
    EXPECT_EQ(layer.R.GetPixel(6, 4), 0);

    TDABLayer apart(2, 2, 100, 100);
    apart.CopyOverlap(source);
    EXPECT_TRUE(apart.HasAlpha());
}

TEST(DABLayer, AssignPlanesAdoptsArraysOfOneSize) {
    TDABLayer layer(2, 2, 1, 1);
    TPixelArray r(3, 2), g(3, 2), b(3, 2), a(3, 2);
    // Arrays are indexed column first, and the layer keeps its position (1, 1), so this element is
    // read back at (3, 2).
    r[2][1] = 5;
    layer.AssignPlanes(r, g, b, a);
    EXPECT_EQ(layer.W, 3);
    ASSERT_TRUE(layer.HasAlpha());
    EXPECT_EQ(layer.R.GetPixel(3, 2), 5);
    expectPlanesAt(layer);
    // The plane of a different size is refused with an exception, and the layer's width from the
    // last good call stands.
    EXPECT_THROW(layer.AssignPlanes(r, TPixelArray(2, 2), b, std::nullopt), std::invalid_argument);
    EXPECT_EQ(layer.W, 3);
}

} // namespace
} // namespace tessel
