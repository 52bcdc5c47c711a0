#include "engine/op_garment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/PolygonCut.h"
#include "engine/StampTool.h"
#include "engine/core.h"

namespace tessel {
namespace {

// A garment whose red holds its document column and whose alpha its row, so a sample
// tells where it was taken.
std::unique_ptr<TDABLayer> rampGarment(int W, int H, int Left = 0, int Top = 0) {
    auto g = std::make_unique<TDABLayer>(W, H, Left, Top);
    g->CreateAlpha();
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y) {
            g->R.Column(x)[y] = uint8_t(x + Left);
            g->G.Column(x)[y] = 77;
            g->Alpha->Column(x)[y] = uint8_t(y + Top);
        }
    return g;
}

uint8_t redAt(const TDABLayer& L, int X, int Y) {
    return L.R.GetPixel(X, Y);
}

// The same pull in the jacket's form (ranges longer than one pixel) and the uniform's
// (non-empty ranges): the profile's rise, flat top and fall, and which way content moves.
TEST(GarmentWarp, ProfileAndPullInBothForms) {
    struct TCase {
        TPoint Start;
        int EndX, Radius;
        size_t Length;    // columns in the range
        int FlatFirst;    // first index of the flat top
        int FlatEnd;      // one past its last
        int FullFrom;     // document columns with the full pull on the start row
        int FullTo;
        int Shift;        // where their content comes from: x + Shift
    };
    const TCase cases[] = {
        {{100, 100}, 150, 40, 131, 80, 100, 140, 159, -50}, // pull right
        {{150, 100}, 100, 40, 131, 80, 100, 91, 110, +50},  // a second click left pulls left
        {{120, 100}, 130, 8, 27, 16, 20, 128, 131, -10},
    };
    for (const int minSpan : {2, 1}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "from " << c.Start.X << " to " << c.EndX << " span " << minSpan);
            const TGarmentWarp warp{c.Start, c.EndX, c.Radius, minSpan};
            const std::vector<double> p = warp.Profile();
            ASSERT_EQ(p.size(), c.Length);
            const double d = std::abs(c.EndX - c.Start.X);
            EXPECT_EQ(p.front(), 0.0);
            EXPECT_EQ(p.back(), 0.0);
            EXPECT_LT(p[size_t(c.FlatFirst - 1)], d);
            for (int i = c.FlatFirst; i < c.FlatEnd; ++i)
                EXPECT_EQ(p[size_t(i)], d) << i;
            EXPECT_LT(p[size_t(c.FlatEnd) + 1], d); // the fall starts from the full pull
            for (size_t i = 1; i < size_t(c.FlatFirst); ++i)
                EXPECT_GE(p[i], p[i - 1]) << "rises " << i;
            for (size_t i = size_t(c.FlatEnd) + 1; i < p.size(); ++i)
                EXPECT_LE(p[i], p[i - 1]) << "falls " << i;

            auto garment = rampGarment(256, 220);
            const auto snapshot = CopyLayer(*garment);
            warp.Apply(*garment, *snapshot);
            for (int x = c.FullFrom; x <= c.FullTo; ++x)
                EXPECT_EQ(redAt(*garment, x, c.Start.Y), x + c.Shift) << x;
            // The band's edge rows and everything outside the range keep their pixels.
            const TRect changed = warp.ChangedRect();
            for (int x = 0; x < 256; ++x) {
                EXPECT_EQ(redAt(*garment, x, c.Start.Y - c.Radius), x);
                EXPECT_EQ(redAt(*garment, x, c.Start.Y + c.Radius), x);
                if (x <= changed.Left || x >= changed.Right) {
                    EXPECT_EQ(redAt(*garment, x, c.Start.Y), x);
                }
            }
            // Rows move only sideways: alpha (the row) and green stay.
            EXPECT_EQ(garment->Alpha->GetPixel(c.FullFrom, c.Start.Y), c.Start.Y);
            EXPECT_EQ(garment->G.GetPixel(c.FullFrom, c.Start.Y), 77);
        }
    }
}

TEST(GarmentWarp, RangesClampedToTheGarmentAndTheFormsSpanRule) {
    const TGarmentWarp right{{100, 100}, 150, 40, 2};
    EXPECT_EQ(right.ChangedRect(), (TRect{59, 59, 191, 141}));

    // A band wholly outside the garment changes nothing.
    auto far = rampGarment(50, 50);
    const auto farCopy = CopyLayer(*far);
    right.Apply(*far, *farCopy);
    EXPECT_EQ(far->R.Pixels(), farCopy->R.Pixels());

    // A garment one row tall inside the band: the jacket's form needs more than one row,
    // the uniform's form warps it.
    for (const int minSpan : {2, 1}) {
        auto strip = rampGarment(256, 1, 0, 100);
        const auto stripCopy = CopyLayer(*strip);
        TGarmentWarp warp = right;
        warp.MinSpan = minSpan;
        warp.Apply(*strip, *stripCopy);
        EXPECT_EQ(redAt(*strip, 150, 100), minSpan == 2 ? 150 : 100) << minSpan;
    }

    // A garment placed away from the origin samples in document coordinates.
    auto placed = rampGarment(200, 200, 40, 20);
    const auto placedCopy = CopyLayer(*placed);
    right.Apply(*placed, *placedCopy);
    EXPECT_EQ(redAt(*placed, 150, 100), 100);
}

// The pull reads every plane as TChannel::Sample does, also where the band runs past the
// garment's edges and on a garment with a noisy texture.
TEST(GarmentWarp, SamplesAsTheChannelsBilinearRead) {
    auto garment = std::make_unique<TDABLayer>(180, 90, 15, 40);
    garment->CreateAlpha();
    uint32_t seed = 7;
    for (TChannel* plane : {&garment->R, &garment->G, &garment->B, garment->Alpha.get()})
        for (int x = 0; x < plane->Width(); ++x)
            for (int y = 0; y < plane->Height(); ++y)
                plane->Column(x)[y] = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    for (const TGarmentWarp warp : {TGarmentWarp{{40, 60}, 120, 30, 1}, TGarmentWarp{{170, 100}, 20, 45, 1}}) {
        const auto snapshot = CopyLayer(*garment);
        auto warped = CopyLayer(*garment);
        warp.Apply(*warped, *snapshot);
        const std::vector<double> p = warp.Profile();
        const int lo = warp.Start.X < warp.EndX ? warp.Start.X - warp.Radius : warp.Start.X + warp.Radius;
        const int sign = warp.Start.X < warp.EndX ? -1 : 1;
        const TRect r = warp.ChangedRect();
        for (int x = std::max(r.Left + 1, 15); x < std::min(r.Right, 195); ++x)
            for (int y = std::max(r.Top + 1, 40); y < std::min(r.Bottom, 130); ++y) {
                const double w = (1 - std::cos((y - (warp.Start.Y - warp.Radius)) * 2 * std::numbers::pi / (2.0 * warp.Radius))) / 2;
                const double at = x + sign * w * p[size_t(std::abs(x - lo))];
                for (const auto plane : {&TDABLayer::R, &TDABLayer::G, &TDABLayer::B})
                    ASSERT_EQ((*warped.*plane).GetPixel(x, y), (*snapshot.*plane).Sample(at, y)) << x << "," << y;
                ASSERT_EQ(warped->Alpha->GetPixel(x, y), snapshot->Alpha->Sample(at, y)) << x << "," << y;
            }
    }
}

ImageBuffer templatePicture(int W, int H) {
    ImageBuffer picture(W, H);
    picture.allocateAlpha(200);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            picture.row(y)[3 * x + 2] = uint8_t(x); // red
    return picture;
}

TEST(JacketPlacement, PaddedWidthFittedAndOnThePortraitsBottom) {
    struct TCase {
        int TemplateW, TemplateH, PortraitW, PortraitH;
        int JacketW, JacketH, Left, Top;
    };
    const TCase cases[] = {
        {1000, 1200, 1000, 1500, 1000, 1320, 0, 180},
        {1090, 1200, 1000, 1500, 1090, 1320, 0, 180},  // within 10 %: kept
        {1120, 1200, 1000, 1500, 1000, 1179, 0, 321},  // resized to the portrait's width
        {400, 300, 1000, 1500, 1000, 825, 0, 675},     // a small template grows
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.TemplateW << " x " << c.TemplateH);
        auto jacket = JacketLayerFromPicture(templatePicture(c.TemplateW, c.TemplateH));
        const int pad = c.TemplateH / 10;
        ASSERT_EQ(jacket->H, c.TemplateH + pad);
        ASSERT_TRUE(jacket->HasAlpha());
        // The padding is transparent white, the picture keeps its pixels and alpha.
        EXPECT_EQ(jacket->Alpha->GetPixel(5, pad - 1), 0);
        EXPECT_EQ(jacket->R.GetPixel(5, pad - 1), 255);
        EXPECT_EQ(jacket->Alpha->GetPixel(5, pad), 200);
        EXPECT_EQ(jacket->R.GetPixel(5, pad), 5);
        PlaceJacket(*jacket, c.PortraitW, c.PortraitH);
        EXPECT_EQ(jacket->W, c.JacketW);
        EXPECT_EQ(jacket->H, c.JacketH);
        EXPECT_EQ(jacket->Left, c.Left);
        EXPECT_EQ(jacket->Top, c.Top);
    }
}

TEST(UniformCanvas, PortraitPreShrinkAndCentring) {
    struct TCase {
        int W, H, CanvasW, CanvasH;
        bool Shrunk;
        int NewW, NewH, Left, Top;
    };
    const TCase cases[] = {
        {3000, 4000, 1000, 1200, true, 2500, 3333, -750, -1066},
        {4000, 3100, 1000, 1200, true, 3871, 3000, -1435, -900},  // the height reaches 2.5 times first
        {3000, 2000, 1000, 1200, false, 3000, 2000, -1000, -400}, // past 2.5 times one way: centred only
        {500, 600, 1000, 1200, false, 500, 600, 7, 9},            // fits: neither shrunk nor moved
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
        TDABLayer portrait(c.W, c.H, 7, 9);
        EXPECT_EQ(PreShrinkPortrait(portrait, c.CanvasW, c.CanvasH), c.Shrunk);
        CentrePortrait(portrait, c.CanvasW, c.CanvasH);
        EXPECT_EQ(portrait.W, c.NewW);
        EXPECT_EQ(portrait.H, c.NewH);
        EXPECT_EQ(portrait.Left, c.Left);
        EXPECT_EQ(portrait.Top, c.Top);
    }
}

TEST(UniformCanvas, GownReachesTheBottomEdge) {
    EXPECT_EQ(GownTop(100, 500, 1000), 500); // ends above the edge: moved down
    EXPECT_EQ(GownTop(500, 500, 1000), 500); // on the edge
    EXPECT_EQ(GownTop(700, 500, 1000), 700); // past it: kept
}

TEST(StampTool, SourceOffsetAndAlignedStrokes) {
    TStampTool stamp;
    EXPECT_FALSE(stamp.BeginStroke(10, 10, false)); // no source: refused
    EXPECT_FALSE(stamp.Stroking());
    stamp.SetSource(5, 6);
    ASSERT_TRUE(stamp.BeginStroke(20, 30, true));
    EXPECT_EQ(stamp.Offset(), (TPoint{15, 24}));
    stamp.EndStroke();
    // Aligned: the next stroke keeps the offset; not aligned: a new one from the source.
    ASSERT_TRUE(stamp.BeginStroke(40, 40, true));
    EXPECT_EQ(stamp.Offset(), (TPoint{15, 24}));
    ASSERT_TRUE(stamp.BeginStroke(40, 40, false));
    EXPECT_EQ(stamp.Offset(), (TPoint{35, 34}));
    // A new source with aligned strokes computes a new offset from it.
    stamp.BeginStroke(20, 30, true);
    stamp.SetSource(0, 0);
    ASSERT_TRUE(stamp.BeginStroke(8, 9, true));
    EXPECT_EQ(stamp.Offset(), (TPoint{8, 9}));
    stamp.Forget();
    EXPECT_FALSE(stamp.BeginStroke(8, 9, true));

    // A dab copies the snapshot from the source side.
    auto layer = rampGarment(100, 100);
    const auto snapshot = CopyLayer(*layer);
    layer->SetRadius(5);
    layer->SetHardness(254);
    layer->SetOpacity(255);
    stamp.SetSource(20, 50);
    ASSERT_TRUE(stamp.BeginStroke(60, 50, false));
    EXPECT_EQ(stamp.Dab(*layer, *snapshot, 60, 50, false), (TRect{55, 45, 65, 55}));
    EXPECT_LT(redAt(*layer, 60, 50), 30); // most of the way from its own 60 to the source's 20
    EXPECT_EQ(redAt(*layer, 70, 50), 70); // outside the dab
}

TEST(PolygonClose, WithinFiveViewPixelsOfTheFirstPoint) {
    const std::vector<TPoint> two{{100, 100}, {200, 100}};
    struct TCase {
        TPoint Click;
        int Zoom;
        bool Closes;
    };
    const TCase cases[] = {
        {{104, 96}, 100, true},  {{105, 100}, 100, false}, {{109, 109}, 50, true},
        {{110, 100}, 50, false}, {{101, 101}, 400, true},  {{102, 100}, 400, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ClosesPolygon(two, c.Click, c.Zoom), c.Closes) << c.Click.X << "," << c.Click.Y << " at " << c.Zoom;
    EXPECT_FALSE(ClosesPolygon({{100, 100}}, {100, 100}, 100)); // one point does not close
}

} // namespace
} // namespace tessel
