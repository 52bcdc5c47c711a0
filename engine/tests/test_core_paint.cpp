// View painting of the document: zooms, smoothing, margins, checkerboard, overlay, mask
// output, the display colour transform, the composite and the preview region.
#include <QImage>
#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "DocumentFixture.h"
#include "engine/WorkspaceView.h"
#include "engine/core.h"
#include "imageio/myCMS.h"
#include "imageio/tests/TestProfiles.h"
#include "platform/FileIO.h"
#include "platform/Parallel.h"

namespace tessel {
namespace {

// A document whose pixel (x, y) has red 7x + 3y, green 5x + 11y, blue x ^ y (low bytes).
struct TPatternDocument {
    int W, H;
    std::vector<uint8_t> R, G, B;
    std::unique_ptr<TMyFilter> doc;
    // The planes are row-major: pixel (x, y) sits at y * W + x. They stay in the struct after the
    // document is created, so a test can ask Pixel() what the painter had to work from. A test
    // that edits the document's layer must edit these planes too, or the two drift apart.
    TPatternDocument(int Width, int Height) : W(Width), H(Height) {
        for (std::vector<uint8_t>* plane : {&R, &G, &B})
            plane->resize(size_t(W) * size_t(H));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const size_t i = size_t(y) * size_t(W) + size_t(x);
                // The sums wrap at 256, which keeps the pattern varied on wide photos: x = 300, y
                // = 0 gives 2100, stored as 52. Expected values must therefore come from the
                // stored bytes and not from the formula.
                R[i] = uint8_t(7 * x + 3 * y);
                G[i] = uint8_t(5 * x + 11 * y);
                B[i] = uint8_t(x ^ y);
            }
        doc = TMyFilter::CreateFromPlanes(R.data(), G.data(), B.data(), W, H, nullptr);
    }
    // B, G, R of document pixel (x, y).
    std::array<int, 3> Pixel(int x, int y) const {
        // There is no range check, so callers pass coordinates inside the photo. The order B, G, R
        // is that of the bytes in a 32-bit bitmap, which lets the result be compared directly with
        // ViewPixel().
        const size_t i = size_t(y) * size_t(W) + size_t(x);
        return {B[i], G[i], R[i]};
    }
};

QImage ViewBitmap(int W, int H) {
    QImage image(W, H, QImage::Format_RGB32);
    // The fill marks pixels nobody painted: in memory it reads 3, 2, 1, 255, so ViewPixel()
    // returns {3, 2, 1} where the painter left the bitmap alone.
    image.fill(0xFF010203u);
    return image;
}

std::array<int, 3> ViewPixel(const QImage& Image, int x, int y) {
    // Four bytes per pixel, of which the fourth is left out here. Tests that care about it read
    // the scan line themselves or use sameBytes().
    const uint8_t* p = Image.constScanLine(y) + 4 * x;
    return {p[0], p[1], p[2]};
}

TEST(PaintView, ZoomHundredShowsEveryPixelAsItIs) {
    TPatternDocument pattern(16, 12);
    QImage view = ViewBitmap(16, 12);
    // Smoothing is on, yet the expected pixels are the plain ones: at 100 % a view pixel covers
    // exactly one source pixel, so there is nothing to average.
    pattern.doc->PaintView(view, nullptr, 100, {0, 0}, {0, 0, 16, 12}, false, true, -1, false);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(ViewPixel(view, x, y), pattern.Pixel(x, y)) << x << "," << y;
    EXPECT_EQ(view.constScanLine(0)[3], 0xFF) << "the fourth byte is never written";
}

TEST(PaintView, MarginsAroundASmallPhotoAreGrey) {
    TPatternDocument pattern(6, 4);
    QImage view = ViewBitmap(10, 8);
    // The offset puts the 6 × 4 photo at view columns 2 to 7 and rows 3 to 6, which leaves a
    // margin on each of the four sides.
    pattern.doc->PaintView(view, nullptr, 100, {2, 3}, {0, 0, 10, 8}, false, false, -1, false);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const uint8_t* p = view.constScanLine(y) + 4 * x;
            const bool photo = x >= 2 && x < 8 && y >= 3 && y < 7;
            if (photo)
                EXPECT_EQ(ViewPixel(view, x, y), pattern.Pixel(x - 2, y - 3));
            else
                EXPECT_TRUE(p[0] == 127 && p[1] == 127 && p[2] == 127 && p[3] == 127) << x << "," << y;
        }
}

TEST(PaintView, ZoomTwoHundredRepeatsEachSourceRowAndColumn) {
    TPatternDocument pattern(8, 6);
    QImage view = ViewBitmap(16, 12);
    // The 9 is a marker: the test expects 200 or 0 everywhere, so a mask entry the painter skipped
    // would show up as 9.
    std::vector<uint8_t> mask(16 * 12, 9);
    // Channels are addressed column first, so this is pixel (3, 2). At 200 % it must appear at
    // view columns 6 and 7, rows 4 and 5. The test does not set HasSelection, and the mask output
    // is still expected to carry the value.
    pattern.doc->FSelection->Mask.Column(3)[2] = 200;
    pattern.doc->PaintView(view, mask.data(), 200, {0, 0}, {0, 0, 16, 12}, false, false, osOutput, false);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(ViewPixel(view, x, y), pattern.Pixel(x / 2, y / 2)) << x << "," << y;
            ASSERT_EQ(mask[size_t(y) * 16 + size_t(x)], x / 2 == 3 && y / 2 == 2 ? 200 : 0);
        }
}

TEST(PaintView, ZoomQuarterSmoothedAveragesEightSamplesOfTheBlock) {
    TPatternDocument pattern(16, 16);
    QImage smooth = ViewBitmap(4, 4), plain = ViewBitmap(4, 4);
    pattern.doc->PaintView(smooth, nullptr, 25, {0, 0}, {0, 0, 4, 4}, false, true, osOutput, false);
    pattern.doc->PaintView(plain, nullptr, 25, {0, 0}, {0, 0, 4, 4}, false, false, osOutput, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Block of 4 × 4 pixels: corners, edge midpoints (midpoint index (q + s) >> 1).
            const int q = 4 * x, n = 4 * y, s = q + 3, r = n + 3, mq = (q + s) >> 1, mn = (n + r) >> 1;
            // The eight samples are the four corners followed by left, top, right and bottom
            // midpoints. For x = 1 the block spans columns 4 to 7 and its midpoint is (4 + 7) >> 1
            // = 5, so the midpoint lies left of the true centre.
            const int xs[8] = {q, q, s, s, q, mq, s, mq};
            const int ys[8] = {n, r, n, r, mn, n, mn, r};
            std::array<int, 3> expected{};
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int k = 0; k < 8; ++k)
                    sum += pattern.Pixel(xs[k], ys[k])[size_t(c)];
                // The samples are summed first and divided once, with the remainder dropped.
                // Halving or averaging in stages would lose fractions and give other bytes.
                expected[size_t(c)] = sum >> 3;
            }
            EXPECT_EQ(ViewPixel(smooth, x, y), expected) << x << "," << y;
            // Without smoothing the view pixel is the top-left pixel of its block, not a middle
            // one.
            EXPECT_EQ(ViewPixel(plain, x, y), pattern.Pixel(q, n)) << x << "," << y;
        }
}

TEST(PaintView, TransparentPixelsShowACheckerboardOfEightPixelCells) {
    TPatternDocument pattern(32, 24);
    pattern.doc->FOutput->CreateAlpha();
    // Alpha 0 everywhere makes the photo's colours irrelevant, so the whole view must consist of
    // the checker greys.
    std::fill_n(pattern.doc->FOutput->Alpha->Pixels().data(), pattern.doc->FOutput->Alpha->Pixels().size(),
                0);
    pattern.doc->SetCheckerZoom(100);
    QImage view = ViewBitmap(32, 24);
    pattern.doc->PaintView(view, nullptr, 100, {0, 0}, {0, 0, 32, 24}, false, false, osOutput, false);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            // A cell is white when its column and row numbers have the same parity. Pixel (9, 3)
            // is in cell (1, 0) and is grey 180; pixel (9, 9) is in cell (1, 1) and is 255.
            const int grey = ((x / 8) % 2 == (y / 8) % 2) ? 255 : 180;
            // (v × 0 + g × 256) >> 8 = g
            ASSERT_EQ(ViewPixel(view, x, y), (std::array<int, 3>{grey, grey, grey})) << x << "," << y;
        }
}

TEST(PaintView, SelectionOverlayTintsSelectedPixelsRed) {
    TPatternDocument pattern(4, 4);
    TDABSelect& selection = *pattern.doc->FSelection;
    // HardMask is indexed column first as well, so the one selected pixel is (1, 2), the one read
    // below.
    selection.HardMask[1][2] = true;
    // The overlay depends on this flag together with the mask, as referenceView() spells out;
    // setting HardMask alone would not tint the pixel.
    selection.HasSelection = true;
    QImage view = ViewBitmap(4, 4);
    pattern.doc->PaintView(view, nullptr, 100, {0, 0}, {0, 0, 4, 4}, false, false, osOutputMarked, false);
    const auto p = pattern.Pixel(1, 2);
    // Each channel keeps three quarters of its value and red gains a quarter of 255. Pixel (1, 2)
    // is blue 3, green 27, red 13, so it becomes blue 9 >> 2 = 2, green 81 >> 2 = 20 and red (39 +
    // 255) >> 2 = 73.
    EXPECT_EQ(ViewPixel(view, 1, 2),
              (std::array<int, 3>{p[0] * 3 >> 2, p[1] * 3 >> 2, (p[2] * 3 + 255) >> 2}));
    EXPECT_EQ(ViewPixel(view, 2, 2), pattern.Pixel(2, 2));
}

// The painter's row bands run on all cores: every zoom paints the bitmap and the mask
// output one thread paints, copied rows and the overlay included.
TEST(PaintView, AllCoresPaintTheOneThreadBitmap) {
    struct Case {
        int zoom;
        bool smooth;
        TPoint offset;
    };
    // The offsets cover both directions: negative ones scroll the photo's start out of the view,
    // positive ones leave a margin before it. At 25 % the photo is only about 75 × 52 view pixels,
    // so most of that view is margin.
    const Case cases[] = {{25, true, {0, 0}},    {33, true, {3, 1}},    {50, false, {0, 0}},
                          {100, false, {-7, 5}}, {150, false, {2, -3}}, {300, true, {-11, -13}}};
    TPatternDocument pattern(301, 211);
    TDABSelect& selection = *pattern.doc->FSelection;
    for (int x = 40; x < 200; ++x)
        for (int y = 30; y < 170; ++y) {
            // The remainder test punches holes into the selected rectangle, so selected and
            // unselected pixels alternate within rows and columns and a band that starts at the
            // wrong pixel would show.
            selection.HardMask[x][y] = (x * y) % 7 != 0;
            selection.Mask.Column(x)[y] = uint8_t(x + 3 * y);
        }
    selection.HasSelection = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << (c.smooth ? " smoothed" : ""));
        const int viewW = 283, viewH = 197;
        // Each call starts from a fresh bitmap and a zeroed mask, so nothing painted by an earlier
        // worker count can hide a gap. The worker setting goes back to 0 before returning, so a
        // forced count does not outlast the paint.
        const auto paint = [&](unsigned workers, std::vector<uint8_t>& mask) {
            setParallelWorkers(workers);
            QImage view = ViewBitmap(viewW, viewH);
            mask.assign(size_t(viewW) * viewH, 0);
            pattern.doc->PaintView(view, mask.data(), c.zoom, c.offset, {0, 0, viewW, viewH}, false, c.smooth,
                                   osOutputMarked, false);
            setParallelWorkers(0);
            return view;
        };
        std::vector<uint8_t> expectedMask, mask;
        const QImage expected = paint(1, expectedMask);
        for (const unsigned workers : {2u, 3u, 8u}) {
            // QImage's comparison ignores the fourth byte in this format, so only the colours are
            // checked here; the opaque-layer test below compares that byte too.
            EXPECT_EQ(paint(workers, mask), expected) << workers << " workers";
            EXPECT_EQ(mask, expectedMask) << workers << " workers";
        }
    }
}

// The painter's rules for a layer without alpha, pixel by pixel: grey 127 over the client
// rectangle where it reaches past the zoomed photo, then each view pixel from its source
// column q = Trunc(u), row n = Trunc(v) (the last ones at most), smoothed below 100 % by
// the mean of the block's corners (and edge midpoints below 50 %), the selected pixels of
// kind 3 tinted red.
QImage referenceView(const TPatternDocument& Pattern, const QImage& Before, int Zoom, bool Smooth,
                     TPoint Offset, bool Marked) {
    // The result starts as a copy of the bitmap before painting, because the painter leaves the
    // fourth byte of photo pixels alone and the reference has to carry it over.
    QImage view = Before.copy();
    const int W = Pattern.W, H = Pattern.H;
    const double s = Zoom / 100.0, inv = 100.0 / Zoom;
    // The photo's end is truncated after adding the offset, not before. At 33 % with offset 3 the
    // right edge is trunc(301 * 0.33 + 3) = trunc(102.33) = 102, and view column 102 already
    // belongs to the margin.
    const int right = int(std::trunc(W * s + Offset.X)), bottom = int(std::trunc(H * s + Offset.Y));
    // When no condition holds, the photo covers the complete view, so every pixel counts as
    // inside. A pixel skipped further down has therefore been turned grey already.
    const bool margin = Offset.X > 0 || Offset.Y > 0 || right < view.width() || bottom < view.height();
    const TDABSelect& selection = *Pattern.doc->FSelection;
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x) {
            uint8_t* p = view.scanLine(y) + 4 * x;
            const bool inside = x >= Offset.X && x < right && y >= Offset.Y && y < bottom;
            // With a margin, the grey goes under photo pixels too. They then overwrite only three
            // bytes, so their fourth byte ends as 127 instead of the 255 it started with.
            if (margin) p[0] = p[1] = p[2] = p[3] = 127;
            if (!inside) continue;
            const double u = (x - Offset.X) * inv;
            // q and e are the first and last source columns of the block. At 33 %, one pixel from
            // the offset, u = 3.03 and u + inv = 6.06, giving q = 3, e = 5 and m = 4. Above 100 %
            // the subtraction can give -1, which the clamp turns into 0.
            const int q = std::min(int(std::trunc(u)), W - 1),
                      e = std::clamp(int(std::trunc(u + inv)) - 1, 0, W - 1), m = (q + e) >> 1;
            // The row end is computed from y + 1, while the column end adds inv to u. In floating
            // point the two forms may round differently at a block boundary, so they should not be
            // merged into one helper.
            const int n = std::min(int(std::trunc((y - Offset.Y) * inv)), H - 1),
                      r = std::clamp(int(std::trunc((y - Offset.Y + 1) * inv)) - 1, 0, H - 1),
                      mid = (n + r) >> 1;
            for (int c = 0; c < 3; ++c) {
                const auto at = [&](int X, int Y) { return Pattern.Pixel(X, Y)[size_t(c)]; };
                int v = at(q, n);
                // The eight-sample mean applies strictly below 50 %; at 50 % itself the block is 2
                // × 2 and the four corners already are all of its pixels. From 100 % up smoothing
                // has no effect.
                if (Smooth && Zoom < 50)
                    v = (at(q, n) + at(q, r) + at(e, n) + at(e, r) + at(q, mid) + at(m, n) + at(e, mid) +
                         at(m, r)) >>
                        3;
                else if (Smooth && Zoom < 100)
                    v = (at(q, n) + at(q, r) + at(e, n) + at(e, r)) >> 2;
                p[c] = uint8_t(v);
            }
            // The tint follows the block's first pixel (q, n) alone, even where the colour is a
            // mean of several. It is applied after the averaging, so the order of the two steps
            // decides the bytes.
            if (Marked && selection.HasSelection && selection.HardMask[q][n]) {
                p[0] = uint8_t(p[0] * 3 >> 2);
                p[1] = uint8_t(p[1] * 3 >> 2);
                p[2] = uint8_t((p[2] * 3 + 255) >> 2);
            }
        }
    return view;
}

// Every byte of two bitmaps of one size, the fourth of each pixel included.
bool sameBytes(const QImage& A, const QImage& B) {
    // Bitmaps of different size or format are rejected first, since the row comparison assumes
    // equal widths and four bytes per pixel. memcmp is used because QImage's own comparison masks
    // out the fourth byte in Format_RGB32.
    if (A.size() != B.size() || A.format() != B.format()) return false;
    for (int y = 0; y < A.height(); ++y)
        if (std::memcmp(A.constScanLine(y), B.constScanLine(y), size_t(A.width()) * 4) != 0) return false;
    return true;
}

// The painter reads an opaque layer straight down its columns (below 50 %, whole 4 × 4
// blocks at a time); whatever the zoom, offset, smoothing and thread count, it paints
// every byte the pixel rules give, also after an edit repainted through the display
// rectangle.
TEST(PaintView, OpaqueLayerPaintsWhatThePixelRulesGive) {
    struct Case {
        int zoom;
        bool smooth;
        TPoint offset;
    };
    // The zooms lie on both sides of, and exactly at, the 50 % and 100 % limits where
    // referenceView() changes its rule. Offsets such as -37 make the view start in the middle of a
    // photo, others leave a margin.
    const Case cases[] = {{25, true, {0, 0}},       {25, true, {-37, -21}}, {25, false, {5, 3}},
                          {33, true, {3, 1}},       {50, true, {-9, -4}},   {50, false, {0, 0}},
                          {67, true, {-1, 2}},      {100, false, {-7, 5}},  {100, true, {0, 0}},
                          {200, false, {-13, -11}}, {300, true, {4, -3}}};
    TPatternDocument pattern(301, 211);
    TDABSelect& selection = *pattern.doc->FSelection;
    for (int x = 40; x < 200; ++x)
        for (int y = 30; y < 170; ++y)
            selection.HardMask[x][y] = (x * y) % 7 != 0;
    selection.HasSelection = true;
    const int viewW = 283, viewH = 197;
    for (const Case& c : cases)
        for (const bool marked : {false, true})
            for (const unsigned workers : {1u, 2u, 3u, 8u}) {
                SCOPED_TRACE(testing::Message()
                             << "zoom " << c.zoom << (c.smooth ? " smoothed" : "")
                             << (marked ? " marked" : "") << ", " << workers << " workers");
                setParallelWorkers(workers);
                const int kind = marked ? osOutputMarked : osOutput;
                QImage view = ViewBitmap(viewW, viewH);
                // The first paint covers the full client rectangle. The bitmap is then kept,
                // because the second paint adds only the edited part to it.
                pattern.doc->PaintView(view, nullptr, c.zoom, c.offset, {0, 0, viewW, viewH}, false, c.smooth,
                                       kind, false);
                EXPECT_TRUE(sameBytes(view, referenceView(pattern, ViewBitmap(viewW, viewH), c.zoom, c.smooth,
                                                          c.offset, marked)));
                // An edit, repainted through the display rectangle only.
                const TRect edit{60, 50, 97, 81};
                // The rectangle is half open, and at 25 % with no offset its edges cut through
                // blocks: column 96 is edited but 97 to 99 are not, and all four feed view column
                // 24. The repaint has to include such partly touched pixels.
                for (int x = edit.Left; x < edit.Right; ++x)
                    for (int y = edit.Top; y < edit.Bottom; ++y) {
                        const size_t i = size_t(y) * size_t(pattern.W) + size_t(x);
                        // The added 41 to 48 changes every red byte in the rectangle, wrapped or
                        // not. Edits pile up from case to case, which is harmless because the
                        // pattern's planes and the layer receive the same values.
                        pattern.R[i] = uint8_t(pattern.R[i] + 40 + workers);
                        pattern.B[i] = uint8_t(255 - pattern.B[i]);
                        pattern.doc->FOutput->R.Column(x)[y] = pattern.R[i];
                        pattern.doc->FOutput->B.Column(x)[y] = pattern.B[i];
                    }
                pattern.doc->SetDisplayRect(edit);
                pattern.doc->PaintView(view, nullptr, c.zoom, c.offset, {0, 0, viewW, viewH}, true, c.smooth,
                                       kind, false);
                // The reference paints the edited photo from scratch. Equality shows that the
                // partial repaint reached everything the edit affects and left the other pixels,
                // fourth byte included, as a full paint would have them.
                EXPECT_TRUE(sameBytes(view, referenceView(pattern, ViewBitmap(viewW, viewH), c.zoom, c.smooth,
                                                          c.offset, marked)));
                setParallelWorkers(0);
            }
}

// Photos smaller than a block, with a last row of blocks cut short, or tall enough for
// long runs of blocks down a column, give the same bytes at the smoothed zooms.
TEST(PaintView, TinyOddAndTallPhotosPaintWhatThePixelRulesGive) {
    struct Size {
        int w, h;
    };
    // At 25 % the 1 × 1 photo ends at trunc(0.25 + 1) = 1, where the offset also begins, so no
    // photo pixel is visible and the view is all grey. The tall one is 300 rows high at that zoom,
    // far past the 40 of the view.
    for (const Size size : {Size{1, 1}, Size{5, 3}, Size{37, 70}, Size{9, 131}, Size{13, 1203}})
        for (const int zoom : {25, 50})
            for (const unsigned workers : {1u, 8u}) {
                SCOPED_TRACE(testing::Message() << size.w << " x " << size.h << " at " << zoom << " %, "
                                                << workers << " workers");
                setParallelWorkers(workers);
                TPatternDocument pattern(size.w, size.h);
                QImage view = ViewBitmap(40, 40);
                pattern.doc->PaintView(view, nullptr, zoom, {1, 0}, {0, 0, 40, 40}, false, true, osOutput,
                                       false);
                EXPECT_TRUE(
                    sameBytes(view, referenceView(pattern, ViewBitmap(40, 40), zoom, true, {1, 0}, false)));
                setParallelWorkers(0);
            }
}

TEST(PaintView, OnlyDirtyRepaintsTheDisplayRectangleAndClearsIt) {
    TPatternDocument pattern(20, 20);
    QImage view = ViewBitmap(20, 20);
    // No full paint comes first, so any pixel that differs from the fill was painted because of
    // this change rectangle.
    pattern.doc->MarkChanged(5, 5, 8, 8);
    pattern.doc->PaintView(view, nullptr, 100, {0, 0}, {0, 0, 20, 20}, true, false, osOutput, false);
    EXPECT_EQ(ViewPixel(view, 6, 6), pattern.Pixel(6, 6));
    EXPECT_EQ(ViewPixel(view, 4, 4), pattern.Pixel(4, 4)); // grown by one view pixel
    // This pixel lies beyond the one-pixel growth and still has the fill's bytes, which proves the
    // rest of the client rectangle was not repainted.
    EXPECT_EQ(ViewPixel(view, 2, 2), (std::array<int, 3>{3, 2, 1}));
    // The paint uses up the rectangle. A later dirty-only paint then starts from new changes
    // instead of repeating this one.
    EXPECT_EQ(pattern.doc->FDisplayRect, TRect{});
}

TEST(PaintView, ClientRectangleLargerThanTheBitmapIsClipped) {
    TPatternDocument pattern(40, 40);
    QImage view = ViewBitmap(10, 10);
    // The client rectangle starts before the bitmap and ends far past it, and a painter that
    // trusted it would write outside the scan lines. With offset -5 the last view pixel (9, 9)
    // shows photo pixel (14, 14).
    pattern.doc->PaintView(view, nullptr, 100, {-5, -5}, {-20, -20, 500, 500}, false, false, osOutput, false);
    EXPECT_EQ(ViewPixel(view, 9, 9), pattern.Pixel(14, 14));
}

// A display profile with other primaries, so the transform changes the colours.
class ColourManagedPaint : public ::testing::Test {
protected:
    void SetUp() override {
        const cmsCIExyYTRIPLE wide = {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}};
        const std::vector<uint8_t> bytes = rgbProfileBytes(wide, 1.8);
        const std::filesystem::path path = std::filesystem::temp_directory_path() / "monitor.icc";
        // The profile has to exist on disk before SetProperties(), because the properties carry
        // only its path.
        writeFileAtomically(path, bytes);
        cms = std::make_unique<TmyCMS>();
        TICCProfileProperties properties = cms->GetProperties();
        properties.MonitorICC = path.string();
        cms->SetProperties(properties);
        cms->SetEnabled(true);
        // GlobalCMS borrows the object the fixture owns. TearDown() clears it before the fixture
        // is destroyed, so tests without this fixture do not find a dangling pointer.
        GlobalCMS = cms.get();
    }
    void TearDown() override { GlobalCMS = nullptr; }
    std::unique_ptr<TmyCMS> cms;
};

TEST_F(ColourManagedPaint, EveryPaintedRowIsTransformedOnce) {
    // Without a transform the two views below would be equal for the wrong reason, so the test
    // stops here.
    ASSERT_TRUE(cms->HasDisplayTransform());
    TPatternDocument pattern(10, 6);
    QImage managed = ViewBitmap(20, 12), plain = ViewBitmap(20, 12);
    // At 200 % each source row fills two view rows. If the second were copied from an already
    // transformed row and transformed again, its colours would be off; that is the mistake the
    // row-by-row comparison looks for.
    pattern.doc->PaintView(managed, nullptr, 200, {0, 0}, {0, 0, 20, 12}, false, false, osOutput, true);
    pattern.doc->PaintView(plain, nullptr, 200, {0, 0}, {0, 0, 20, 12}, false, false, osOutput, false);
    bool changed = false;
    for (int y = 0; y < 12; ++y) {
        // The expected row is the unmanaged one, copied so that it can be transformed in place
        // once without touching the plain view.
        std::vector<uint8_t> row(plain.constScanLine(y), plain.constScanLine(y) + 4 * 20);
        cms->TransformPixels(row.data(), row.data(), 20);
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(ViewPixel(managed, x, y),
                      (std::array<int, 3>{row[4 * x], row[4 * x + 1], row[4 * x + 2]}))
                << x << "," << y;
            // Equal results would also come from a transform that does nothing, so at least one
            // pixel has to differ between the two views.
            changed |= ViewPixel(managed, x, y) != ViewPixel(plain, x, y);
        }
    }
    EXPECT_TRUE(changed);
}

// ---- composite, free-transform preview and region ----

TEST(Composite, NothingOpaqueShowsTheCheckerGrey) {
    TPatternDocument pattern(20, 20);
    QImage jacket(20, 20, QImage::Format_ARGB32);
    jacket.fill(Qt::transparent);
    jacket.setPixel(0, 0, qRgba(10, 20, 30, 1)); // some alpha, so the layer keeps its plane
    pattern.doc->LoadJacket(jacket);
    // The jacket is loaded with one visible pixel and all alpha is cleared only afterwards; the
    // order matters, because the plane must exist before it can be filled.
    std::fill_n(pattern.doc->FOutput->Alpha->Pixels().data(), pattern.doc->FOutput->Alpha->Pixels().size(),
                0);
    EXPECT_EQ(pattern.doc->FStep, 4);
    uint8_t pixel[3];
    pattern.doc->CompositePixel(3, 3, pixel);
    // Pixel (3, 3) lies in a white cell. The composite weighs it by 255 and not by 256 as
    // PaintView does, so white comes out as 254 here and as 255 there.
    EXPECT_EQ(pixel[0], 254); // 255 × 255 >> 8
    pattern.doc->CompositePixel(9, 3, pixel);
    EXPECT_EQ(pixel[0], 179); // 180 × 255 >> 8
}

TEST(TransformPreview, IdentityTransformPaintsWhatPaintViewPaints) {
    TPatternDocument pattern(12, 10);
    QImage preview = ViewBitmap(12, 10), view = ViewBitmap(12, 10);
    pattern.doc->PaintTransformPreview(preview, 0, 0, 0.0, 1.0, 1.0, 100, {0, 0}, {0, 0, 12, 10}, 0,
                                       osOutput);
    pattern.doc->PaintView(view, nullptr, 100, {0, 0}, {0, 0, 12, 10}, false, false, osOutput, false);
    // The comparison covers colours only, as QImage's operator leaves out the fourth byte of this
    // format.
    EXPECT_EQ(preview, view);
    // Moved right by 3: column x shows source column x − 3, the uncovered columns the checker.
    pattern.doc->PaintTransformPreview(preview, 3, 0, 0.0, 1.0, 1.0, 100, {0, 0}, {0, 0, 12, 10}, 0,
                                       osOutput);
    EXPECT_EQ(ViewPixel(preview, 5, 4), pattern.Pixel(2, 4));
    // The same bitmap is used again, so this pixel held a photo colour from the first preview.
    // Column 1 would need source column -2, so the old colour must be replaced by the first, white
    // checker cell.
    EXPECT_EQ(ViewPixel(preview, 1, 1), (std::array<int, 3>{255, 255, 255}));
}

TEST(Region, HalfZoomRegionCoversTheVisiblePhotoAtScreenSize) {
    TPatternDocument pattern(1000, 800);
    // The client rectangle is larger than the photo at 50 %, so the region is limited by the
    // photo: 1000 × 800 halved gives 500 × 400.
    pattern.doc->CreateRegion(50, {0, 0}, {0, 0, 1200, 1000});
    ASSERT_TRUE(pattern.doc->FRegion);
    EXPECT_EQ(pattern.doc->FRegion->W, 500);
    EXPECT_EQ(pattern.doc->FRegion->H, 400);
    EXPECT_TRUE(pattern.doc->FRegion->HasAlpha());
    EXPECT_EQ(pattern.doc->FRegion->Selection, pattern.doc->FRegionSelection.get());
    // Four corner samples of the 2 × 2 block, div 4.
    const int expected = (pattern.Pixel(20, 10)[2] + pattern.Pixel(20, 11)[2] + pattern.Pixel(21, 10)[2] +
                          pattern.Pixel(21, 11)[2]) /
                         4;
    EXPECT_EQ(pattern.doc->FRegion->R.GetPixel(10, 5), expected);
}

// The region's columns are built on all cores: every zoom gives the planes, alpha and
// selection one thread builds, on sizes that leave uneven strips.
TEST(Region, AllCoresBuildTheOneThreadRegion) {
    TPatternDocument pattern(301, 211);
    TDABSelect& selection = *pattern.doc->FSelection;
    for (int x = 40; x < 200; ++x)
        for (int y = 30; y < 170; ++y)
            selection.Mask.Column(x)[y] = uint8_t(x + 3 * y);
    selection.HasSelection = true;
    struct Case {
        int zoom;
        TPoint offset;
    };
    for (const Case c : {Case{17, {0, 0}}, Case{33, {3, 1}}, Case{100, {-7, 5}}, Case{250, {-11, -13}}}) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom);
        // The planes are copied out into one byte vector, colours first, then alpha and selection,
        // so a result stays valid when the next build replaces the region. Alpha is read without a
        // check, so the region must have that plane.
        const auto build = [&](unsigned workers) {
            setParallelWorkers(workers);
            pattern.doc->CreateRegion(c.zoom, c.offset, {0, 0, 283, 197});
            setParallelWorkers(0);
            const TDABLayer& region = *pattern.doc->FRegion;
            std::vector<uint8_t> bytes;
            const TChannel* planes[] = {&region.R, &region.G, &region.B, region.Alpha.get(),
                                        &pattern.doc->FRegionSelection->Mask};
            for (const TChannel* plane : planes)
                bytes.insert(bytes.end(), plane->Pixels().data(),
                             plane->Pixels().data() + plane->Pixels().size());
            return bytes;
        };
        const std::vector<uint8_t> expected = build(1);
        // Two empty vectors would compare equal for all worker counts, so the one-thread result
        // must contain something first.
        ASSERT_FALSE(expected.empty());
        for (const unsigned workers : {2u, 3u, 8u})
            EXPECT_EQ(build(workers), expected) << workers << " workers";
    }
}

TEST(Region, ColourPickReadsTheBackupWhileAPreviewChangesTheRegion) {
    TPatternDocument pattern(30, 30);
    pattern.doc->CreateRegion(100, {0, 0}, {0, 0, 30, 30});
    const uint32_t before = pattern.doc->GetRegionColorAt(10, 10);
    pattern.doc->BeginBackup(osPreview);
    // Pixel (10, 10) has red 7 * 10 + 3 * 10 = 100, so clearing the red plane does change the
    // region's colour there. While the backup exists, the pick must still return the old value.
    std::fill_n(pattern.doc->FRegion->R.Pixels().data(), pattern.doc->FRegion->R.Pixels().size(), 0);
    EXPECT_EQ(pattern.doc->GetRegionColorAt(10, 10), before);
    pattern.doc->FreeBackup();
    // The kind is reset by hand after the backup is freed. Only then does the test expect the pick
    // to come from the changed region again.
    pattern.doc->FBackupKind = -1;
    EXPECT_NE(pattern.doc->GetRegionColorAt(10, 10), before);
}

TEST(LayerCopies, ResetOutputKeepsTheLayerObjectAndItsAttachments) {
    TPatternDocument pattern(8, 8);
    TDABLayer* output = pattern.doc->FOutput.get();
    output->R.Column(1)[1] = 0;
    pattern.doc->ResetOutputFromOriginal();
    // The reset has to refill the existing object: FTarget and the plain pointer taken above refer
    // to this address, and a new layer would leave them pointing at the old one.
    EXPECT_EQ(pattern.doc->FOutput.get(), output);
    // In an 8-pixel-wide photo, index 9 is pixel (1, 1), with red 7 + 3 = 10, so the zero written
    // above is really undone.
    EXPECT_EQ(output->R.Column(1)[1], pattern.R[9]);
    EXPECT_EQ(output->StrokeMask, pattern.doc->FStrokeMask.get());
    EXPECT_EQ(pattern.doc->FTarget, output);
}

// A 4 × 2 face-warp layer: red 10 + 20x + y, green 100 + x, blue 200 + 10y.
struct TWarpLayerPattern {
    TDABLayer Layer{4, 2};
    TWarpLayerPattern() {
        // These planes end with the constructor, while tests read the layer later, so they rely on
        // LoadPlanes taking the values over. The largest values are red 71, green 103 and blue
        // 210, so nothing wraps.
        std::vector<uint8_t> R(8), G(8), B(8);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                const size_t i = size_t(y) * 4 + size_t(x);
                R[i] = uint8_t(10 + 20 * x + y);
                G[i] = uint8_t(100 + x);
                B[i] = uint8_t(200 + 10 * y);
            }
        Layer.LoadPlanes(R.data(), G.data(), B.data(), 4, 2);
    }
};

TEST(PaintWarpRows, ShowsTheLayerAtItsOriginAndLeavesTheRestOfTheBitmap) {
    TWarpLayerPattern Pattern;
    QImage View = ViewBitmap(7, 5);
    // The area covers view columns 2 to 5 and rows 1 and 2, exactly the layer's size at 100 %, and
    // the origin puts layer pixel (0, 0) at its corner. A frame of unpainted pixels remains around
    // it.
    PaintWarpRows(View, TWarpViewSource{Pattern.Layer, nullptr, nullptr}, 100, false, QRect(2, 1, 4, 2),
                  QPoint(2, 1));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(ViewPixel(View, x + 2, y + 1),
                      (std::array<int, 3>{200 + 10 * y, 100 + x, 10 + 20 * x + y}))
                << x << "," << y;
    EXPECT_EQ(View.pixel(0, 0), 0xFF010203u);
    EXPECT_EQ(View.pixel(6, 4), 0xFF010203u);
    // This pixel touches the area's left edge, so it catches a row that starts one column too
    // early.
    EXPECT_EQ(View.pixel(1, 1), 0xFF010203u);
}

TEST(PaintWarpRows, HalfZoomTakesTheTopLeftPixelOrTheMeanOfEachBlock) {
    TWarpLayerPattern Pattern;
    QImage Sharp = ViewBitmap(2, 1), Smooth = ViewBitmap(2, 1);
    const TWarpViewSource Source{Pattern.Layer, nullptr, nullptr};
    PaintWarpRows(Sharp, Source, 50, false, QRect(0, 0, 2, 1), QPoint(0, 0));
    PaintWarpRows(Smooth, Source, 50, true, QRect(0, 0, 2, 1), QPoint(0, 0));
    EXPECT_EQ(ViewPixel(Sharp, 1, 0), (std::array<int, 3>{200, 102, 50}));
    // Columns 2 and 3, rows 0 and 1: red (50 + 51 + 70 + 71) / 4, blue (200 + 210) / 2.
    EXPECT_EQ(ViewPixel(Smooth, 1, 0), (std::array<int, 3>{205, 102, 60}));
}

TEST(PaintWarpRows, TheMaskTintsRedAndOutsideTheSelectionIsDarkened) {
    TWarpLayerPattern Pattern;
    TChannel Mask(4, 2), Selection(4, 2);
    // The selection starts fully selected, so that only the two pixels changed below are darkened
    // and pixel 0 serves as the untouched comparison.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            Selection.SetPixel(x, y, 255);
    Mask.SetPixel(1, 0, 255);
    Selection.SetPixel(2, 0, 0);
    Selection.SetPixel(3, 0, 128);
    QImage View = ViewBitmap(4, 1);
    PaintWarpRows(View, TWarpViewSource{Pattern.Layer, &Mask, &Selection}, 100, false, QRect(0, 0, 4, 1),
                  QPoint(0, 0));
    EXPECT_EQ(ViewPixel(View, 0, 0), (std::array<int, 3>{200, 100, 10}));
    // A full mask halves the colour and adds 127 to red: 200, 101 and 30 become 100, 50 and 15 +
    // 127 = 142. The halves are truncated.
    EXPECT_EQ(ViewPixel(View, 1, 0), (std::array<int, 3>{100, 50, 15 + 127}));
    // Unselected: a quarter of each value; half selected: s = 256 - 128 * 192 / 256 = 160.
    EXPECT_EQ(ViewPixel(View, 2, 0), (std::array<int, 3>{50, 25, 12}));
    // The factor 160 / 256 gives blue 125, green 64 and red 43, each with its fraction dropped.
    EXPECT_EQ(ViewPixel(View, 3, 0), (std::array<int, 3>{200 * 160 / 256, 103 * 160 / 256, 70 * 160 / 256}));
}

// The warped photo at full size behind a work layer of a quarter of its size (Scale 0.25):
// a view pixel at the photo's own size shows its photo pixel moved by the field (read where
// the pixel lies on the work layer, in work-layer pixels); enlarged, each photo pixel is a
// block; halved, each view pixel is the mean of its 2 × 2 photo pixels (rounded half to
// even: red (42 + 43 + 52 + 53) / 4 = 47.5 gives 48, green 102.5 gives 102).
TEST(PaintWarpPhotoRows, ShowsThePhotoMovedByTheFieldAtEveryZoom) {
    // The layer lies at (100, 50), and the source below names the same origin, so the two cancel
    // out and view coordinates count from the photo's first pixel.
    TDABLayer Photo(16, 8, 100, 50); // red 10 x + y, green 100 + y, blue 7
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 8; ++y) {
            Photo.R.Column(x)[y] = uint8_t(10 * x + y);
            Photo.G.Column(x)[y] = uint8_t(100 + y);
            Photo.B.Column(x)[y] = 7;
        }
    TDABWVector Field(4, 2);
    const auto Source = [&](const TDABWVector* Moving) {
        return TWarpPhotoSource{Photo, Moving, 0.25, 100, 50, nullptr, nullptr};
    };
    const QPoint Origin(1, 2);
    struct TCase {
        int Zoom; // of the work layer: 400 shows the photo at its own size
        QPoint ViewPixel;
        std::array<int, 3> Shown; // B, G, R
    };
    // Zoom 800 doubles the photo: view offsets 10 and 11 both fall on photo column 5, and 6 and 7
    // on row 3, so two cases expect the same colour. At zoom 200, offset (2, 1) covers photo
    // columns 4 and 5, rows 2 and 3.
    for (const TCase& C : {TCase{400, {1 + 5, 2 + 3}, {7, 103, 53}}, TCase{800, {1 + 11, 2 + 7}, {7, 103, 53}},
                           TCase{800, {1 + 10, 2 + 6}, {7, 103, 53}}, TCase{200, {1 + 2, 2 + 1}, {7, 102, 48}}}) {
        QImage View = ViewBitmap(20, 12);
        PaintWarpPhotoRows(View, Source(nullptr), C.Zoom, QRect(0, 0, 20, 12), Origin);
        EXPECT_EQ(ViewPixel(View, C.ViewPixel.x(), C.ViewPixel.y()), C.Shown) << C.Zoom;
    }
    // Half a work-layer pixel right and one down: two photo pixels right, four down.
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y) {
            // Vectors are in work-layer pixels, so at scale 0.25 they count four times in the
            // photo. View offset (5, 3) then shows photo pixel (7, 7): red 77, green 107.
            Field.Vectors.X[x][y] = 0.5f;
            Field.Vectors.Y[x][y] = 1.0f;
        }
    QImage View = ViewBitmap(20, 12);
    PaintWarpPhotoRows(View, Source(&Field), 400, QRect(0, 0, 20, 12), Origin);
    EXPECT_EQ(ViewPixel(View, 1 + 5, 2 + 3), (std::array<int, 3>{7, 107, 77}));
    // Moved past the photo's edge, the edge pixel shows.
    EXPECT_EQ(ViewPixel(View, 1 + 15, 2 + 7), (std::array<int, 3>{7, 107, 157}));
}

// The photo view computed plainly, view pixel by view pixel: each of the n × n points of
// a pixel reads the field where it lies on the work layer and the photo bilinearly where
// the field moves it (clamped at the photo's edges); their mean rounded half to even, then
// the mask's tint and the selection's shade.
void PlainWarpPhotoRows(QImage& Bitmap, const TWarpPhotoSource& S, int Zoom, const QRect& Area,
                        QPoint Origin) {
    const TDABLayer& Photo = S.Photo;
    // t is the work-layer distance of one view pixel and k the same distance in photo pixels. Zoom
    // 200 at scale 0.25 gives t = 0.5 and k = 2, so the photo is shown at half size.
    const double t = 100.0 / Zoom, k = t / S.Scale;
    // A shrunk view takes about one point per photo pixel in each direction, with four as the
    // limit: k = 4.16 would need five and gets four. At full size or enlarged, one point is
    // enough.
    const int n = k > 1 ? std::min(int(std::ceil(k)), 4) : 1;
    // Shrunk, the half is subtracted so that whole numbers mean pixel centres: with k = 2, the
    // points at 2.25 and 2.75 become 4 and 5 exactly. Otherwise the position is floored, which
    // makes each photo pixel a solid block when enlarged.
    const auto photoAt = [&](double V, int O) {
        const double P = (V - O) * k;
        return k > 1 ? P - 0.5 : std::floor(P);
    };
    // Gives two neighbouring indices and the weight of the second. For V = 2.25 that is 2, 3 and
    // 0.25. At or past either edge the weight is 0, so the edge pixel shows alone. Written as !(V
    // > 0), the test sends NaN to index 0 too, and N = 1 keeps both indices at 0.
    const auto tap = [](double V, int N, int& I, int& I1, double& F) {
        I = !(V > 0) ? 0 : V >= N - 1 ? N - 1 : int(V);
        I1 = !(V > 0) ? std::min(1, N - 1) : std::min(I + 1, N - 1);
        F = V > 0 && V < N - 1 ? V - I : 0;
    };
    const TChannel* Planes[3] = {&Photo.B, &Photo.G, &Photo.R};
    // The mask's size is used when both are given, so the selection has to be of that same size.
    // With neither, 1 keeps the clamp ranges further down valid.
    const int MarkW = S.Mask ? S.Mask->Width() : S.Selection ? S.Selection->Width() : 1;
    const int MarkH = S.Mask ? S.Mask->Height() : S.Selection ? S.Selection->Height() : 1;
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x) {
            double Sum[3] = {};
            for (int a = 0; a < n; ++a)
                for (int b = 0; b < n; ++b) {
                    double px = photoAt(x + (a + 0.5) / n, Origin.x()),
                           py = photoAt(y + (b + 0.5) / n, Origin.y());
                    if (S.Field) {
                        double DX, DY;
                        // The field is read at the point's unmoved position, scaled down to the
                        // work layer, and its answer is scaled back up before it is added.
                        // Sampling after the move would follow a different path.
                        S.Field->SampleDXY(S.Scale * px, S.Scale * py, DX, DY);
                        px += DX * (1 / S.Scale);
                        py += DY * (1 / S.Scale);
                    }
                    int x0, x1, y0, y1;
                    double fx, fy;
                    // Positions so far count from the source's origin. Adding the origin and
                    // taking off the layer's Left turns them into the layer's own columns; in
                    // TWarpPhotoScene that is a shift of 9 - 7 = 2.
                    tap(px + S.OriginX - Photo.Left, Photo.W, x0, x1, fx);
                    tap(py + S.OriginY - Photo.Top, Photo.H, y0, y1, fy);
                    for (int c = 0; c < 3; ++c) {
                        const uint8_t *c0 = Planes[c]->Column(x0), *c1 = Planes[c]->Column(x1);
                        const double top = c0[y0] + (c1[y0] - c0[y0]) * fx;
                        const double bottom = c0[y1] + (c1[y1] - c0[y1]) * fx;
                        Sum[c] += top + (bottom - top) * fy;
                    }
                }
            int v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = std::clamp(int(std::nearbyint(Sum[c] * (1.0 / (n * n)))), 0, 255);
            // Mask and selection are read once per view pixel, at its centre and without the
            // field's movement, so the marks stay in place while the photo moves under them.
            const int mx = std::clamp(int(std::trunc((x + 0.5 - Origin.x()) * t)), 0, MarkW - 1);
            const int my = std::clamp(int(std::trunc((y + 0.5 - Origin.y()) * t)), 0, MarkH - 1);
            // The values are passed in B, G, R order and changed in place. Marking comes after the
            // mean is rounded and before the display transform, so the tint is colour managed as
            // well.
            MarkWarpPixel(S.Mask, S.Selection, mx, my, v[0], v[1], v[2]);
            uint8_t* Pixel = Bitmap.scanLine(y) + 4 * x;
            for (int c = 0; c < 3; ++c)
                Pixel[c] = uint8_t(v[c]);
            Pixel[3] = 255;
        }
    // The transform runs over the finished area once, row by row. GlobalCMS is null unless the
    // colour-managed fixture has set it, so the other tests compare untransformed bytes.
    if (GlobalCMS)
        for (int y = Area.top(); y <= Area.bottom(); ++y)
            GlobalCMS->TransformPixels(Bitmap.scanLine(y) + 4 * Area.left(),
                                       Bitmap.scanLine(y) + 4 * Area.left(), Area.width());
}

// A photo of odd size with detail in every plane, its work layer's field pushing some
// points past the photo's edges, a limit selection holding some cells still, a mask and
// a selection that shade the view.
struct TWarpPhotoScene {
    static constexpr double kScale = 0.27;
    TDABLayer Photo;
    TDABWVector Field;
    TDABSelect Limit;
    TChannel Mask, Selection;
    // Limit, Mask and Selection take their sizes from Field, so Field must stay declared before
    // them: members are initialised in declaration order. A 203 × 151 photo gives a 54 × 40 field,
    // and the max keeps tiny photos at one cell.
    TWarpPhotoScene(int W, int H)
        : Photo(W, H, 7, 5), Field(std::max(int(W * kScale), 1), std::max(int(H * kScale), 1)),
          Limit(Field.Width, Field.Height, false), Mask(Field.Width, Field.Height),
          Selection(Field.Width, Field.Height) {
        for (int x = 0; x < W; ++x)
            for (int y = 0; y < H; ++y) {
                Photo.R.Column(x)[y] = uint8_t(x * 37 + y * 11);
                Photo.G.Column(x)[y] = uint8_t((x * y) ^ (x + 3 * y));
                Photo.B.Column(x)[y] = uint8_t(128 + 100 * std::sin(x * 0.3) * std::cos(y * 0.2));
            }
        for (int x = 0; x < Field.Width; ++x)
            for (int y = 0; y < Field.Height; ++y) {
                // The shift reaches up to about 6.7 work-layer pixels, roughly 25 photo pixels at
                // this scale, which is what carries points near the border past the edge. The x %
                // 3 term adds jumps between neighbouring columns.
                Field.Vectors.X[x][y] = float(6 * std::sin(x * 0.4 + y * 0.1) + 0.37 * (x % 3));
                Field.Vectors.Y[x][y] = float(5 * std::cos(y * 0.3 - x * 0.2) - 0.5);
                Limit.Mask.SetPixel(x, y, (x * 7 + y * 3) % 11 == 0 ? 0 : 255);
                Mask.SetPixel(x, y, (x + y) % 5 == 0 ? 255 : 0);
                Selection.SetPixel(x, y, (x * 29 + y * 13) % 256);
            }
        Limit.HasSelection = true;
        Field.AttachSelection(&Limit);
    }
    // The result holds pointers into the scene, so the scene must outlive it. The origin (9, 4)
    // differs from the photo's own (7, 5) on purpose of the comparison: a painter that ignored
    // either would be shifted.
    TWarpPhotoSource Source(bool Moved, bool Marked) const {
        return {Photo,
                Moved ? &Field : nullptr,
                kScale,
                9,
                4,
                Marked ? &Mask : nullptr,
                Marked ? &Selection : nullptr};
    }
};

// The work-layer zooms at which the view shows the photo at 24, 27, 50, 100, 200 and 400 %.
constexpr int kPhotoViewZooms[] = {89, 101, 185, 370, 741, 1481};

void ExpectSameView(const QImage& Painted, const QImage& Plain, const std::string& Case) {
    for (int y = 0; y < Plain.height(); ++y)
        ASSERT_EQ(std::memcmp(Painted.constScanLine(y), Plain.constScanLine(y), size_t(Plain.width()) * 4), 0)
            << Case << ", row " << y;
}

TEST(PaintWarpPhotoRows, EqualsThePlainPixelByPixelViewOnAnyWorkerCount) {
    const TWarpPhotoScene Scene(203, 151);
    for (const unsigned Workers : {1u, 2u, 3u, 8u}) {
        // The cap is an object that lives for one pass of the loop, so each worker count applies
        // to all zooms and areas inside it.
        const TParallelWorkersCap Cap(Workers);
        for (const int Zoom : kPhotoViewZooms)
            for (const bool Moved : {true, false}) {
                // Marks go along with movement: the still pass has neither field nor mask nor
                // selection, and so exercises the null pointers.
                const TWarpPhotoSource Source = Scene.Source(Moved, Moved);
                // Odd areas; the second starts left of and above the photo.
                for (const auto& [Area, Origin] : {std::pair{QRect(3, 2, 171, 137), QPoint(-40, -30)},
                                                   std::pair{QRect(0, 1, 97, 63), QPoint(11, 7)}}) {
                    QImage Painted = ViewBitmap(181, 143), Plain = ViewBitmap(181, 143);
                    PaintWarpPhotoRows(Painted, Source, Zoom, Area, Origin);
                    PlainWarpPhotoRows(Plain, Source, Zoom, Area, Origin);
                    ExpectSameView(Painted, Plain,
                                   "workers " + std::to_string(Workers) + ", zoom " + std::to_string(Zoom) +
                                       (Moved ? ", moved" : ", still") + ", area at " +
                                       std::to_string(Area.left()));
                }
            }
    }
}

TEST(PaintWarpPhotoRows, EqualsThePlainViewOnPhotosOfOneOrTwoPixels) {
    // All of these sizes shrink to a field of a single cell, and a photo side of one pixel has no
    // second neighbour to blend with, so both the field and the photo are read at their limits.
    for (const auto& [W, H] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{1, 3}, std::pair{5, 2}}) {
        const TWarpPhotoScene Scene(W, H);
        for (const int Zoom : kPhotoViewZooms) {
            QImage Painted = ViewBitmap(13, 9), Plain = ViewBitmap(13, 9);
            PaintWarpPhotoRows(Painted, Scene.Source(true, true), Zoom, QRect(1, 1, 11, 7), QPoint(2, 1));
            PlainWarpPhotoRows(Plain, Scene.Source(true, true), Zoom, QRect(1, 1, 11, 7), QPoint(2, 1));
            ExpectSameView(Painted, Plain,
                           std::to_string(W) + " x " + std::to_string(H) + ", zoom " + std::to_string(Zoom));
        }
    }
}

TEST_F(ColourManagedPaint, TheWarpPhotoViewIsTransformedOnceOnAnyWorkerCount) {
    ASSERT_TRUE(cms->HasDisplayTransform());
    const TWarpPhotoScene Scene(203, 151);
    for (const unsigned Workers : {1u, 2u, 3u, 8u}) {
        const TParallelWorkersCap Cap(Workers);
        QImage Painted = ViewBitmap(181, 143), Plain = ViewBitmap(181, 143);
        // Zoom 370 is just short of full size, 99.9 %, so k is slightly above 1 and each view
        // pixel averages 2 × 2 points. The marks are left out; the comparison is about
        // transforming each row a single time however the work is split.
        PaintWarpPhotoRows(Painted, Scene.Source(true, false), 370, QRect(2, 3, 177, 139), QPoint(-40, -30));
        PlainWarpPhotoRows(Plain, Scene.Source(true, false), 370, QRect(2, 3, 177, 139), QPoint(-40, -30));
        ExpectSameView(Painted, Plain, "workers " + std::to_string(Workers));
    }
}

} // namespace
} // namespace tessel
