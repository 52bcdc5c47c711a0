// The free-transform frame: every handle's drag, refused degenerate moves, the measures the
// layer takes from the frame, the pointer turn of the rotate tool, and the transform applied
// to a layer with its size checks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "engine/TransformFrame.h"
#include "imaging/dabElement.h"

using namespace tessel;

namespace {

// A 200 × 100 layer at (100, 100).
constexpr TTransformFrame kFrame{{100, 100}, {100, 200}, {300, 100}, {300, 200}, {200, 150}};

struct TDragCase {
    const char* Name;
    int Hit;
    bool Shift;
    TPoint Press;
    std::vector<TPoint> Moves;
    TTransformFrame Expected;
    double ScaleX, ScaleY, AngleDegrees;
};

void PrintTo(const TDragCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class FrameDrag : public testing::TestWithParam<TDragCase> {};

TEST_P(FrameDrag, GivesTheFrameAndItsMeasures) {
    const TDragCase& c = GetParam();
    TTransformFrame frame = kFrame;
    TFrameDrag drag(kFrame, c.Hit, c.Shift, c.Press);
    for (TPoint p : c.Moves)
        EXPECT_TRUE(drag.MoveTo(p, frame)) << p.X << "," << p.Y;
    EXPECT_EQ(frame, c.Expected);
    const TFrameMetrics m = TFrameMetrics::Of(frame, TFrameReference::Of(kFrame));
    EXPECT_NEAR(m.ScaleX, c.ScaleX, 1e-9);
    EXPECT_NEAR(m.ScaleY, c.ScaleY, 1e-9);
    EXPECT_NEAR(m.Angle * 180 / std::numbers::pi, c.AngleDegrees, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FrameDrag,
    testing::Values(
        // Inside the frame: every point follows the pointer, step by step.
        TDragCase{"move",
                  0,
                  false,
                  {150, 150},
                  {{155, 150}, {160, 145}},
                  {{110, 95}, {110, 195}, {310, 95}, {310, 195}, {210, 145}},
                  1,
                  1,
                  0},
        // The rotation handle dragged from right of the centre to below it: a quarter turn
        // clockwise on screen, the centre staying.
        TDragCase{"quarter turn",
                  1,
                  false,
                  {300, 150},
                  {{280, 220}, {200, 250}},
                  {{250, 50}, {150, 50}, {250, 250}, {150, 250}, {200, 150}},
                  1,
                  1,
                  90},
        // A corner without Shift scales about the opposite corner by the longer axis.
        TDragCase{"corner keeps proportions",
                  5,
                  false,
                  {300, 200},
                  {{500, 250}},
                  {{100, 100}, {100, 300}, {500, 100}, {500, 300}, {300, 200}},
                  2,
                  2,
                  0},
        TDragCase{"corner by the vertical axis",
                  2,
                  false,
                  {100, 100},
                  {{290, 180}},
                  {{260, 180}, {260, 200}, {300, 180}, {300, 200}, {280, 190}},
                  0.2,
                  0.2,
                  0},
        // With Shift the corner follows the pointer, the opposite stays and the edges keep
        // their directions.
        TDragCase{"Shift corner",
                  5,
                  true,
                  {300, 200},
                  {{350, 260}},
                  {{100, 100}, {100, 260}, {350, 100}, {350, 260}, {225, 180}},
                  1.25,
                  1.6,
                  0},
        TDragCase{"Shift top-left corner",
                  2,
                  true,
                  {100, 100},
                  {{60, 80}},
                  {{60, 80}, {60, 200}, {300, 80}, {300, 200}, {180, 140}},
                  1.2,
                  1.2,
                  0},
        // The left edge dragged past the right one flips the frame; the scale stays a length ratio.
        TDragCase{"left edge flips",
                  6,
                  false,
                  {100, 150},
                  {{400, 150}},
                  {{400, 100}, {400, 200}, {300, 100}, {300, 200}, {350, 150}},
                  0.5,
                  1,
                  180},
        TDragCase{"bottom edge",
                  7,
                  false,
                  {200, 200},
                  {{230, 260}},
                  {{100, 100}, {100, 260}, {300, 100}, {300, 260}, {200, 180}},
                  1,
                  1.6,
                  0},
        TDragCase{"top edge",
                  8,
                  false,
                  {200, 100},
                  {{200, 120}},
                  {{100, 120}, {100, 200}, {300, 120}, {300, 200}, {200, 160}},
                  1,
                  0.8,
                  0},
        TDragCase{"right edge",
                  9,
                  false,
                  {300, 150},
                  {{250, 10}},
                  {{100, 100}, {100, 200}, {250, 100}, {250, 200}, {175, 150}},
                  0.75,
                  1,
                  0}));

TEST(FrameDrag, ModeAndAnchorFollowTheHandleUnderThePress) {
    struct TRow {
        int Hit;
        bool Shift;
        int Mode;
        TPoint Anchor;
    };
    for (const TRow& r : std::vector<TRow>{{0, false, fdMove, {}},
                                           {1, true, fdRotate, {}},
                                           {2, false, fdUniformScale, kFrame.BR},
                                           {3, false, fdUniformScale, kFrame.TR},
                                           {4, false, fdUniformScale, kFrame.BL},
                                           {5, false, fdUniformScale, kFrame.TL},
                                           {2, true, fdCornerTL, kFrame.BR},
                                           {3, true, fdCornerBL, kFrame.TR},
                                           {4, true, fdCornerTR, kFrame.BL},
                                           {5, true, fdCornerBR, kFrame.TL},
                                           {6, false, fdEdgeLeft, {}},
                                           {7, false, fdEdgeBottom, {}},
                                           {8, false, fdEdgeTop, {}},
                                           {9, false, fdEdgeRight, {}}}) {
        const TFrameDrag drag(kFrame, r.Hit, r.Shift, {0, 0});
        EXPECT_EQ(drag.Mode(), r.Mode) << "hit " << r.Hit << " shift " << r.Shift;
        if (r.Mode >= fdUniformScale && r.Mode <= fdCornerBR) {
            EXPECT_EQ(drag.Anchor(), r.Anchor) << "hit " << r.Hit;
        }
    }
}

// A crop frame: with its proportions fixed every handle but the rotation scales the frame
// uniformly, the edges about the corner beyond the far edge's end; without, the handle moves
// alone.
TEST(FrameDrag, ACropFramesHandlesFollowItsProportions) {
    struct TRow {
        int Hit;
        bool Proportional;
        int Mode;
        TPoint Anchor;
    };
    for (const TRow& r : std::vector<TRow>{{0, true, fdMove, {}},
                                           {1, true, fdRotate, {}},
                                           {2, true, fdUniformScale, kFrame.BR},
                                           {5, true, fdUniformScale, kFrame.TL},
                                           {6, true, fdUniformScale, kFrame.BR},
                                           {7, true, fdUniformScale, kFrame.TL},
                                           {8, true, fdUniformScale, kFrame.BR},
                                           {9, true, fdUniformScale, kFrame.TL},
                                           {3, false, fdCornerBL, kFrame.TR},
                                           {6, false, fdEdgeLeft, {}},
                                           {8, false, fdEdgeTop, {}}}) {
        const TFrameDrag drag = TFrameDrag::ForCropFrame(kFrame, r.Hit, r.Proportional, {0, 0});
        EXPECT_EQ(drag.Mode(), r.Mode) << "hit " << r.Hit << " proportional " << r.Proportional;
        if (r.Mode == fdUniformScale || r.Mode == fdCornerBL) {
            EXPECT_EQ(drag.Anchor(), r.Anchor) << "hit " << r.Hit;
        }
    }
    // The right edge pulled 100 pixels further out: the whole frame grows by half about its
    // top-left corner, its proportions kept.
    TFrameDrag right = TFrameDrag::ForCropFrame(kFrame, 9, true, {300, 150});
    TTransformFrame f = kFrame;
    ASSERT_TRUE(right.MoveTo({400, 150}, f));
    EXPECT_EQ(f, (TTransformFrame{{100, 100}, {100, 250}, {400, 100}, {400, 250}, {250, 175}}));
    // Without proportions the same pull moves the right edge alone.
    TFrameDrag edge = TFrameDrag::ForCropFrame(kFrame, 9, false, {300, 150});
    f = kFrame;
    ASSERT_TRUE(edge.MoveTo({400, 150}, f));
    EXPECT_EQ(f, (TTransformFrame{{100, 100}, {100, 200}, {400, 100}, {400, 200}, {250, 150}}));
}

// Moves whose maths has no answer, or that fold the frame, are ignored: the frame keeps the
// state of the last move that had one, and later valid moves still work.
TEST(FrameDrag, DegenerateMovesKeepTheLastValidFrame) {
    struct TRow {
        const char* Name;
        TTransformFrame Start;
        int Hit;
        bool Shift;
        TPoint Press, Valid, Degenerate;
    };
    constexpr TTransformFrame kPixel{{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}};
    constexpr TTransformFrame kColumn{{5, 5}, {5, 9}, {5, 5}, {5, 9}, {5, 7}};
    const std::vector<TRow> rows{
        {"left edge onto the right edge", kFrame, 6, false, {100, 150}, {150, 150}, {300, 150}},
        {"top edge onto the bottom edge", kFrame, 8, false, {200, 100}, {200, 120}, {200, 200}},
        {"Shift corner onto its opposite", kFrame, 5, true, {300, 200}, {320, 220}, {100, 100}},
        {"Shift corner onto an edge line", kFrame, 5, true, {300, 200}, {320, 220}, {100, 250}},
        {"corner scaled to nothing", kFrame, 5, false, {300, 200}, {400, 210}, {100, 100}},
        {"corner pressed level with the anchor", kFrame, 5, false, {300, 100}, {300, 100}, {150, 300}},
        {"edge of a one-pixel layer", kPixel, 6, false, {5, 5}, {5, 5}, {9, 5}},
        {"Shift corner of a one-pixel layer", kPixel, 5, true, {5, 5}, {5, 5}, {9, 9}},
        {"side edge of a one-pixel-wide layer", kColumn, 9, false, {5, 7}, {5, 7}, {9, 7}},
        {"Shift corner of a one-pixel-wide layer", kColumn, 5, true, {5, 9}, {5, 9}, {8, 12}},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        TTransformFrame frame = r.Start;
        TFrameDrag drag(r.Start, r.Hit, r.Shift, r.Press);
        if (r.Valid != r.Press) {
            ASSERT_TRUE(drag.MoveTo(r.Valid, frame));
        }
        const TTransformFrame lastValid = frame;
        EXPECT_FALSE(drag.MoveTo(r.Degenerate, frame));
        EXPECT_EQ(frame, lastValid);
        const TFrameMetrics m = TFrameMetrics::Of(frame, TFrameReference::Of(r.Start));
        EXPECT_TRUE(std::isfinite(m.Angle) && std::isfinite(m.ScaleX) && std::isfinite(m.ScaleY));
        EXPECT_GT(m.ScaleX, 0);
        EXPECT_GT(m.ScaleY, 0);
    }
}

TEST(FrameDrag, OnePixelLayerStillMovesAndTurns) {
    constexpr TTransformFrame kPixel{{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}};
    TTransformFrame frame = kPixel;
    TFrameDrag move(kPixel, 0, false, {5, 5});
    EXPECT_TRUE(move.MoveTo({8, 4}, frame));
    EXPECT_EQ(frame, (TTransformFrame{{8, 4}, {8, 4}, {8, 4}, {8, 4}, {8, 4}}));
    const TFrameMetrics m = TFrameMetrics::Of(frame, TFrameReference::Of(kPixel));
    EXPECT_EQ(m.ScaleX, 1);
    EXPECT_EQ(m.ScaleY, 1);
}

TEST(FrameDrag, OnlyAMoveOfAPixelOrMoreCounts) {
    EXPECT_FALSE(FrameMoveCounts({10, 10}, {10, 10}));
    EXPECT_TRUE(FrameMoveCounts({11, 10}, {10, 10}));
    EXPECT_TRUE(FrameMoveCounts({10, 9}, {10, 10}));
}

// The rotate tool's turn: from the right of the centre to below it is +90 degrees (y grows
// downwards), and the rotation handle dragged the same way turns the frame by the same angle.
TEST(PointerTurn, SignAndAgreementWithTheFrame) {
    struct TRow {
        TPoint From, To;
        double Degrees;
    };
    const TPoint c = kFrame.C;
    for (const TRow& r : std::vector<TRow>{{{300, 150}, {200, 250}, 90},
                                           {{200, 250}, {300, 150}, -90},
                                           {{300, 150}, {200, 50}, -90},
                                           {{300, 150}, {300, 250}, 45},
                                           {{300, 150}, {300, 150}, 0}}) {
        const double turn = PointerTurnDegrees(c, r.From, r.To);
        EXPECT_NEAR(turn, r.Degrees, 1e-9);
        TTransformFrame frame = kFrame;
        TFrameDrag drag(kFrame, 1, false, r.From);
        ASSERT_TRUE(drag.MoveTo(r.To, frame));
        const double frameTurn =
            TFrameMetrics::Of(frame, TFrameReference::Of(kFrame)).Angle * 180 / std::numbers::pi;
        EXPECT_NEAR(frameTurn, turn, 0.5) << r.To.X << "," << r.To.Y;
    }
}

TEST(FrameMeasures, TranslationQualityAndViewMapping) {
    // A frame moved by (10, -5) over a layer whose centre is (200, 150) and origin (100, 100).
    const TTransformFrame moved{{110, 95}, {110, 195}, {310, 95}, {310, 195}, {210, 145}};
    const TFrameMetrics same = TFrameMetrics::Of(moved, TFrameReference::Of(kFrame));
    EXPECT_EQ(FrameTranslate(moved, same, {200, 150}, {100, 100}), (TPoint{10, -5}));
    // Scaled by 2 about the top-left corner: the centre lands where the scaled layer's does.
    const TTransformFrame doubled{{100, 100}, {100, 300}, {500, 100}, {500, 300}, {300, 200}};
    const TFrameMetrics twice = TFrameMetrics::Of(doubled, TFrameReference::Of(kFrame));
    EXPECT_EQ(FrameTranslate(doubled, twice, {200, 150}, {100, 100}), (TPoint{0, 0}));

    for (auto [zoom, quality] : std::vector<std::pair<int, int>>{
             {1, 3}, {25, 3}, {26, 2}, {50, 2}, {51, 1}, {100, 1}, {101, 0}, {1600, 0}})
        EXPECT_EQ(TransformPreviewQuality(zoom), quality) << zoom;

    EXPECT_EQ(FramePointToView({100, 50}, 50, {7, -3}), (TPoint{57, 22}));
    EXPECT_EQ(FramePointToView({5, 3}, 50, {0, 0}), (TPoint{2, 2})); // 2.5 and 1.5 to even
    EXPECT_EQ(FramePointToView({-10, 10}, 200, {0, 0}), (TPoint{-20, 20}));
}

TEST(TransformLayer, SizesAreCheckedBeforeAnythingChanges) {
    struct TCase {
        const char* Name;
        int W, H;
        double Angle, ScaleX, ScaleY;
        bool Refused;
        int ResultW, ResultH; // the size of the result when not refused (0: only checked ≥ 1)
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), quarter = std::numbers::pi / 2;
    const std::vector<TCase> cases{
        {"a scale of almost nothing keeps a pixel", 40, 30, 0, 1e-9, 1e-9, false, 1, 1},
        {"mirrored scales give the scaled size", 40, 30, 0, -2, 0.5, false, 80, 15},
        {"a scale that is not a number", 40, 30, 0, nan, 1, true, 0, 0},
        {"an angle that is not a number", 40, 30, nan, 1, 1, true, 0, 0},
        {"beyond the largest side", 40, 30, 0, 3000, 1, true, 0, 0},
        {"beyond the largest picture", 4000, 3000, 0, 6, 6, true, 0, 0},
        // Long and thin, enlarged and stood up: well within what the program holds.
        {"a long strip turned upright", 20000, 60, quarter, 1.5, 1.5, false, 0, 0},
    };
    for (const TLayerResampler resampler : {TLayerResampler::Resize, TLayerResampler::LineFit})
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Name);
            TDABLayer layer(c.W, c.H);
            layer.SetPosition(5, 7);
            layer.R.Column(0)[0] = 200;
            if (c.Refused) {
                EXPECT_THROW(TransformLayer(layer, 1, 2, c.Angle, c.ScaleX, c.ScaleY, resampler),
                             std::length_error);
                EXPECT_EQ(layer.W, c.W);
                EXPECT_EQ(layer.H, c.H);
                EXPECT_EQ(layer.Left, 5);
                EXPECT_EQ(layer.R.Column(0)[0], 200);
                continue;
            }
            ASSERT_NO_THROW(TransformLayer(layer, 1, 2, c.Angle, c.ScaleX, c.ScaleY, resampler));
            EXPECT_GE(layer.W, 1);
            EXPECT_GE(layer.H, 1);
            EXPECT_EQ(layer.Left, 1);
            EXPECT_EQ(layer.Top, 2);
            if (c.ResultW) {
                EXPECT_EQ(layer.W, c.ResultW);
                EXPECT_EQ(layer.H, c.ResultH);
            }
            if (c.Angle == quarter) {
                // Stood up: now tall, about the scaled length.
                EXPECT_NEAR(layer.H, 30000, 3);
                EXPECT_NEAR(layer.W, 90, 3);
            }
        }
}

} // namespace
