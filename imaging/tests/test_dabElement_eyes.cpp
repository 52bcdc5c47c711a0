#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "imaging/dabElement.h"
#include "imaging/tests/PaintedLayerTestUtil.h"

namespace tessel {
namespace {

using test::paintedLayer;
using test::TColour;

constexpr TColour kSkin{224, 172, 140};
constexpr TColour kDark{20, 15, 15};
constexpr TColour kLips{180, 60, 80};

struct TDisc {
    int X, Y, R;
    bool contains(int x, int y) const { return (x - X) * (x - X) + (y - Y) * (y - Y) <= R * R; }
};

// Skin with dark discs, placed at (Left, Top).
TDABLayer faceWithDiscs(int w, int h, const std::vector<TDisc>& Discs, int left = 0, int top = 0) {
    return paintedLayer(
        w, h,
        [&](int x, int y) {
            for (const TDisc& d : Discs)
                if (d.contains(x, y)) return kDark;
            return kSkin;
        },
        left, top);
}

TEST(FindEyes, FindsTwoDarkBlobsOnTheFirstPass) {
    // Box 200 × 80 at (50, 30); eyes at 25 % and 75 % across, mid-height.
    const TRect box{50, 30, 250, 110};
    TDABLayer layer = faceWithDiscs(300, 200, {{100, 70, 8}, {200, 70, 8}});
    TPoint e1, e2;
    layer.FindEyes(box, e1, e2);
    EXPECT_EQ(e1, (TPoint{100, 70}));
    EXPECT_EQ(e2, (TPoint{200, 70}));
}

TEST(FindEyes, MirrorsASingleEyeAcrossTheBoxMiddle) {
    const TRect box{0, 0, 200, 80};
    TDABLayer layer = faceWithDiscs(200, 80, {{60, 40, 8}});
    TPoint e1, e2;
    layer.FindEyes(box, e1, e2);
    EXPECT_EQ(e1, (TPoint{60, 40}));
    EXPECT_EQ(e2, (TPoint{140, 40}));
}

TEST(FindEyes, TiltedPairFallsBackToTheLooserPass) {
    // 35 degrees off the horizontal fails the check; the second pass stands anyway.
    const int dx = 80, dy = int(std::lround(80 * std::tan(35 * M_PI / 180)));
    TDABLayer layer = faceWithDiscs(200, 160, {{60, 40, 7}, {60 + dx, 40 + dy, 7}});
    TPoint e1, e2;
    layer.FindEyes({0, 0, 200, 160}, e1, e2);
    EXPECT_EQ(e1, (TPoint{60, 40}));
    EXPECT_EQ(e2, (TPoint{60 + dx, 40 + dy}));
}

TEST(FindEyes, NothingDarkLeavesBothFarOutside) {
    TDABLayer layer = faceWithDiscs(100, 60, {});
    TPoint e1, e2;
    layer.FindEyes({10, 5, 90, 55}, e1, e2);
    EXPECT_EQ(e1, (TPoint{-1000, -1000}));
    EXPECT_EQ(e2, (TPoint{10 + 90 + 1000, -1000}));
    layer.FindEyes({50, 5, 40, 55}, e1, e2); // inverted box
    EXPECT_EQ(e1.Y, -1000);
    EXPECT_EQ(e2.Y, -1000);
}

TEST(FindEyes, ManyBlobsDoNotRefillTheLastLabel) {
    // 300 specks in the left part, scanned before one large dark blob at the right:
    // every blob after the 255th must be filled once, not once per pixel.
    std::vector<TDisc> discs;
    for (int i = 0; i < 300; ++i)
        discs.push_back({3 + 7 * (i / 40), 3 + 7 * (i % 40), 0});
    discs.push_back({450, 145, 100});
    TDABLayer layer = faceWithDiscs(600, 290, discs);
    TPoint e1, e2;
    layer.FindEyes({0, 0, 600, 290}, e1, e2);
    // The large blob is the only candidate near the right target.
    EXPECT_EQ(e2, (TPoint{450, 145}));
}

// ---- mouth ----

// Skin with lips in rows 150..157 between columns LipsLeft and LipsRight (exclusive);
// with SelectSkin the skin pixels are selected.
TDABLayer mouthLayer(int LipsLeft, int LipsRight, TDABSelect& Skin, bool SelectSkin) {
    TDABLayer layer = paintedLayer(200, 200, [&](int x, int y) {
        return y >= 150 && y < 158 && x >= LipsLeft && x < LipsRight ? kLips : kSkin;
    });
    for (int x = 0; x < 200 && SelectSkin; ++x)
        for (int y = 0; y < 200; ++y)
            if (layer.R.Column(x)[y] == kSkin.R) Skin.Mask.Column(x)[y] = 255;
    Skin.SetHasSelection(true);
    layer.AttachSelection(&Skin);
    return layer;
}

const TRect kMouthBox{30, 120, 170, 200};

TEST(FindMouth, FollowsTheEyesBisectorDownToTheLips) {
    struct Case {
        const char* Name;
        int LipsLeft, LipsRight;
        TPoint E1, E2;
        int MinX, MaxX;
    };
    const Case cases[] = {
        {"level eyes: straight down the middle", 70, 130, {60, 80}, {141, 80}, 100, 100},
        // The bisector of (60, 70) and (140, 90) runs through (100, 80) with slope −4 and
        // crosses the lip rows near x = 82; the lips lie only there.
        {"tilted eyes", 76, 88, {60, 70}, {140, 90}, 80, 83},
        {"eyes above one another: the midpoint column", 0, 200, {90, 60}, {90, 100}, 90, 90},
    };
    for (const Case& c : cases) {
        TDABSelect skin(200, 200, false);
        const TDABLayer layer = mouthLayer(c.LipsLeft, c.LipsRight, skin, true);
        TPoint mouth;
        layer.FindMouth(kMouthBox, c.E1, c.E2, mouth);
        EXPECT_GE(mouth.X, c.MinX) << c.Name;
        EXPECT_LE(mouth.X, c.MaxX) << c.Name;
        EXPECT_GE(mouth.Y, 151) << c.Name;
        EXPECT_LE(mouth.Y, 156) << c.Name;
    }
}

TEST(FindMouth, WithoutSkinTheMouthLiesFarOutside) {
    TDABSelect none(200, 200, false);
    TDABLayer layer = mouthLayer(0, 200, none, false);
    TPoint mouth{1, 1};
    layer.FindMouth(kMouthBox, {60, 80}, {140, 80}, mouth);
    EXPECT_EQ(mouth, (TPoint{-1000, -1000}));
    layer.AttachSelection(nullptr);
    mouth = {1, 1};
    layer.FindMouth(kMouthBox, {60, 80}, {140, 80}, mouth);
    EXPECT_EQ(mouth, (TPoint{-1000, -1000}));
}

} // namespace
} // namespace tessel
