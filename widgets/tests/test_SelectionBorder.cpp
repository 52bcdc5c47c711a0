#include "widgets/SelectionBorder.h"

#include "imaging/dabElement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>
#include <utility>

using namespace tessel;

namespace {

// A selection of W × H whose mask is Selected(x, y) (255) or 0, switched on.
template <class F> TDABSelect MaskOf(int W, int H, F&& Selected) {
    TDABSelect S(W, H, false);
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y)
            S.Mask.Column(x)[y] = Selected(x, y) ? 255 : 0;
    S.HasSelection = true;
    return S;
}

// 7 × 7 with the 3 × 3 square at (2, 2) selected except its centre.
TDABSelect RingMask() {
    return MaskOf(7, 7,
                  [](int x, int y) { return x >= 2 && x <= 4 && y >= 2 && y <= 4 && !(x == 3 && y == 3); });
}

size_t SidesCount(const TSelectionBorder& B) {
    size_t n = 0;
    for (const TBorderPixel& P : B.Pixels())
        n += size_t(std::popcount(unsigned(P.Sides)));
    return n;
}

// A layer of W × H whose colours differ from pixel to pixel.
TDABLayer PatternLayer(int W, int H) {
    TDABLayer L(W, H);
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y) {
            L.R.Column(x)[y] = uint8_t(x * 37 + y * 11 + 5);
            L.G.Column(x)[y] = uint8_t(x * 13 + y * 29 + 90);
            L.B.Column(x)[y] = uint8_t(x * 7 + y * 53 + 200);
        }
    return L;
}

// The layer shown at Zoom ≥ 100 with mask pixel (0, 0) at Origin, nearest pixel, on a
// grey view; the fourth byte of every pixel is 0x5A so a write to it shows.
QImage ViewOf(const TDABLayer& L, const TSelectionBorder& B, int Zoom, QPoint Origin, QSize Size) {
    QImage View(Size, QImage::Format_RGB32);
    View.fill(QColor(128, 128, 128));
    for (int y = 0; y < View.height(); ++y)
        for (int x = 0; x < View.width(); ++x)
            View.scanLine(y)[4 * x + 3] = 0x5A;
    for (int mx = 0; mx < L.W; ++mx)
        for (int my = 0; my < L.H; ++my) {
            const TBorderCell C = B.CellOf(mx, my, Zoom);
            for (int y = C.Top; y <= C.Bottom; ++y)
                for (int x = C.Left; x <= C.Right; ++x) {
                    const int vx = x + Origin.x(), vy = y + Origin.y();
                    if (vx < 0 || vy < 0 || vx >= View.width() || vy >= View.height()) continue;
                    uint8_t* P = View.scanLine(vy) + 4 * vx;
                    P[0] = L.B.Column(mx)[my], P[1] = L.G.Column(mx)[my], P[2] = L.R.Column(mx)[my];
                }
        }
    return View;
}

bool IsDark(const QImage& View, int x, int y) {
    const uint8_t* P = View.constScanLine(y) + 4 * x;
    return P[0] == 0 && P[1] == 0 && P[2] == 0;
}
bool IsLight(const QImage& View, int x, int y) {
    const uint8_t* P = View.constScanLine(y) + 4 * x;
    return P[0] == 255 && P[1] == 255 && P[2] == 255;
}

} // namespace

TEST(SelectionBorder, OutlinePixelsAndPointCountsOfSmallMasks) {
    struct Case {
        const char* name;
        TDABSelect mask;
        size_t pixels, sides;
        size_t cellPoints300; // MapCellsToZoom(300): nine per pixel
    };
    Case cases[] = {
        // A single selected pixel is outlined along all four image edges.
        {"1 x 1", MaskOf(1, 1, [](int, int) { return true; }), 4, 4, 36},
        // A column selected in its middle: left and right image edges of rows 1..3.
        {"1 x 5", MaskOf(1, 5, [](int, int y) { return y >= 1 && y <= 3; }), 6, 6, 54},
        // Twelve pixels around the ring (one side each) and the hole with four sides.
        {"ring", RingMask(), 13, 16, 117},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSelectionBorder B(c.mask.W, c.mask.H);
        B.BuildFromSelection(c.mask);
        EXPECT_EQ(B.Pixels().size(), c.pixels);
        EXPECT_EQ(SidesCount(B), c.sides);
        for (int zoom : {50, 100}) {
            B.MapEdgesToZoom(zoom);
            EXPECT_EQ(B.Points().size(), c.sides) << zoom;
        }
        B.MapEdgesToZoom(300);
        EXPECT_EQ(B.Points().size(), 3 * c.sides);
        B.MapCellsToZoom(300);
        EXPECT_EQ(B.Points().size(), c.cellPoints300);
        B.MapCellsToZoom(50);
        EXPECT_EQ(B.Points().size(), c.pixels);
    }
}

TEST(SelectionBorder, RingOutlineRunsOutsideTheSelectionAndInsideTheHole) {
    TSelectionBorder B(7, 7);
    B.BuildFromSelection(RingMask());
    std::set<std::pair<int, int>> at;
    for (const TBorderPixel& P : B.Pixels()) {
        at.insert({P.X, P.Y});
        if (P.X == 3 && P.Y == 3) {
            EXPECT_EQ(P.Sides, kBorderTop | kBorderRight | kBorderLeft | kBorderBottom);
        }
    }
    EXPECT_TRUE(at.count({3, 3}));
    EXPECT_TRUE(at.count({1, 2}) && at.count({5, 4}) && at.count({2, 1}) && at.count({4, 5}));
    EXPECT_FALSE(at.count({1, 1})) << "corners touch the selection only diagonally";
    EXPECT_FALSE(at.count({2, 2})) << "selected pixels carry no outline inside the image";

    // At 50 % neighbouring outline pixels share view pixels: the list holds them twice.
    B.MapEdgesToZoom(50);
    std::multiset<std::pair<int, int>> points;
    for (const TBorderPoint& P : B.Points())
        points.insert({P.X, P.Y});
    EXPECT_TRUE(
        std::any_of(points.begin(), points.end(), [&](const auto& p) { return points.count(p) > 1; }));
}

TEST(SelectionBorder, ImageEdgesNeedMoreThanHalfSelectedInnerPixelsHalfOrMore) {
    // A full 3 × 3 selection is outlined only along the image's edges.
    TSelectionBorder Full(3, 3);
    Full.BuildFromSelection(MaskOf(3, 3, [](int, int) { return true; }));
    EXPECT_EQ(Full.Pixels().size(), 12u);

    // 128 on the border is not outlined; 128 inside makes its unselected neighbour outlined.
    TDABSelect Half = MaskOf(4, 4, [](int, int) { return false; });
    Half.Mask.Column(0)[1] = 128;
    Half.Mask.Column(2)[2] = 128;
    TSelectionBorder B(4, 4);
    B.BuildFromSelection(Half);
    for (const TBorderPixel& P : B.Pixels())
        EXPECT_FALSE(P.X == 0 && P.Y == 1);
    // (1, 2) left of and (2, 1) above the inner 128, and (1, 1) beside the border's 128.
    EXPECT_EQ(B.Pixels().size(), 3u);

    Half.HasSelection = false;
    B.BuildFromSelection(Half);
    EXPECT_TRUE(B.Pixels().empty());
}

TEST(SelectionBorder, DrawingMarchesAndErasingRestoresTheViewByteForByte) {
    const TDABSelect Ring = RingMask();
    const TDABLayer Layer = PatternLayer(7, 7);
    for (int zoom : {100, 200, 300}) {
        for (QPoint origin : {QPoint(0, 0), QPoint(3, 2), QPoint(-4, -5)}) {
            SCOPED_TRACE(testing::Message() << zoom << "% at " << origin.x() << "," << origin.y());
            TSelectionBorder B(7, 7);
            B.BuildFromSelection(Ring);
            B.MapEdgesToZoom(zoom);
            const QImage Before = ViewOf(Layer, B, zoom, origin, QSize(12, 11));
            QImage View = Before;
            B.DrawMappedPoints(View, origin);
            int drawn = 0;
            for (const TBorderPoint& P : B.Points()) {
                const int x = P.X + origin.x(), y = P.Y + origin.y();
                if (x < 0 || y < 0 || x >= View.width() || y >= View.height()) continue;
                ++drawn;
                EXPECT_TRUE((P.Phase & 4) ? IsDark(View, x, y) : IsLight(View, x, y));
            }
            EXPECT_GT(drawn, 0);
            EXPECT_NE(View, Before);

            // Four steps later every dash has the other colour.
            for (int k = 0; k < 4; ++k)
                B.AdvancePhase();
            B.DrawMappedPoints(View, origin);
            for (const TBorderPoint& P : B.Points()) {
                const int x = P.X + origin.x(), y = P.Y + origin.y();
                if (x >= 0 && y >= 0 && x < View.width() && y < View.height()) {
                    EXPECT_EQ(IsDark(View, x, y), ((P.Phase - 4) & 4) == 0);
                }
            }

            B.EraseFromView(View, origin, Layer);
            EXPECT_EQ(View, Before);
            EXPECT_EQ(0, memcmp(View.constBits(), Before.constBits(), size_t(View.sizeInBytes())));
        }
    }
}

TEST(SelectionBorder, PhaseWrapsAfter256Steps) {
    TSelectionBorder B(7, 7);
    B.BuildFromSelection(RingMask());
    B.MapEdgesToZoom(200);
    const std::vector<TBorderPoint> start(B.Points().begin(), B.Points().end());
    for (int k = 0; k < 256; ++k)
        B.AdvancePhase();
    EXPECT_EQ(B.Phase(), 0);
    for (size_t i = 0; i < start.size(); ++i)
        EXPECT_EQ(B.Points()[i].Phase, start[i].Phase);
}

TEST(SelectionBorder, CellsAndAddedPixels) {
    TSelectionBorder B(4, 4);
    B.AddPixel(4, 0, 300);
    B.AddPixel(-1, 2, 300);
    EXPECT_TRUE(B.Pixels().empty()) << "pixels outside the mask are ignored";
    B.AddPixel(1, 2, 300);
    B.AddPixel(3, 3, 300);
    ASSERT_EQ(B.Points().size(), 18u);
    // Above 100 % a whole cell takes the pixel's own phase.
    EXPECT_EQ(B.Points()[0].Phase, 3);
    EXPECT_EQ(B.Points()[8].Phase, 3);

    // DrawCells skips the cell that is only partly visible (pixel (3, 3) at view 9..11).
    QImage View(11, 11, QImage::Format_RGB32);
    View.fill(QColor(1, 2, 3));
    B.DrawCells(View, 300, QPoint(0, 0));
    EXPECT_TRUE(IsLight(View, 3, 6) || IsDark(View, 3, 6));
    EXPECT_TRUE(IsLight(View, 5, 8) || IsDark(View, 5, 8));
    EXPECT_EQ(View.pixel(9, 9), QColor(1, 2, 3).rgb());
    EXPECT_EQ(View.pixel(10, 10), QColor(1, 2, 3).rgb());

    // Cells are capped at the zoomed mask's edge and never empty.
    const TBorderCell Small = B.CellOf(3, 3, 50);
    EXPECT_EQ(Small.Left, 1);
    EXPECT_EQ(Small.Right, 1);
}
