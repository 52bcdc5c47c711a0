// The face outline's geometry: its limits, where its handles and guide lines lie, and what
// a point hits.
#include <gtest/gtest.h>

#include <cmath>

#include "widgets/myfaceshape.h"

namespace tessel {
namespace {

TFaceOutline Laid(TFShapeType Shape, int A, int B, QPoint Centre, float Angle = 0) {
    TFaceOutline o;
    o.Shape = Shape;
    o.A = A;
    o.B = B;
    o.Centre = Centre;
    o.Angle = Angle;
    o.Layout();
    return o;
}

TEST(FaceOutline, SamplingAndLinePositionsKeepTheirLimits) {
    TFaceOutline o;
    for (const auto& [given, kept] : {std::pair{31, 30}, {11, 10}, {0, 10}, {-4, 10}, {12, 12}, {10, 10}}) {
        o.SetSampling(given);
        EXPECT_EQ(o.Sampling(), kept) << given;
    }
    for (const auto& [given, kept] : {std::pair{0.05f, 0.1f}, {0.95f, 0.9f}, {0.9f, 0.9f}, {0.3f, 0.3f}}) {
        o.SetCLinePos(given);
        o.SetHLinePos(given);
        EXPECT_FLOAT_EQ(o.CLinePos(), kept) << given;
        EXPECT_FLOAT_EQ(o.HLinePos(), kept) << given;
    }
    // A limit past the other one stops at it; changing a limit leaves the position alone.
    o.SetMaxCLinePos(0.05f);
    EXPECT_FLOAT_EQ(o.MaxCLinePos(), 0.1f);
    EXPECT_FLOAT_EQ(o.CLinePos(), 0.3f);
    o.SetMaxCLinePos(1.5f);
    EXPECT_FLOAT_EQ(o.MaxCLinePos(), 1.0f);
}

TEST(FaceOutline, FaceShapePutsTheForeheadAtAAndTheChinAtB) {
    const TFaceOutline o = Laid(TFShapeType::FaceShape, 60, 100, QPoint(200, 200));
    EXPECT_EQ(o.PointTop, QPoint(200, 140)); // the forehead circle, not B
    EXPECT_EQ(o.PointRight, QPoint(260, 200));
    EXPECT_EQ(o.PointBottom, QPoint(200, 300));
    EXPECT_EQ(o.PointLeft, QPoint(140, 200));
    EXPECT_EQ(o.RotationHandle, QPoint(200, 170));
    // 15 chin segments, 14 forehead ones, the closing one, the chord and the c-line.
    EXPECT_EQ(o.Segments.size(), 32u);
    EXPECT_EQ(o.Squares.size(), 4u);
}

TEST(FaceOutline, CentredCLineRunsTopToBottomAndOtherPositionsFollowTheCurves) {
    for (TFShapeType shape : {TFShapeType::FaceShape, TFShapeType::Ellipse}) {
        TFaceOutline o = Laid(shape, 80, 120, QPoint(300, 250), 0.3f);
        EXPECT_EQ(o.CLine[0], o.PointTop);
        EXPECT_EQ(o.CLine[1], o.PointBottom);
        o.SetCLinePos(0.75f);
        o.Layout();
        // The line lies half of A right of the centre along the turned axis.
        const double c = std::cos(0.3), s = std::sin(0.3);
        for (QPoint end : o.CLine)
            EXPECT_NEAR((end.x() - 300) * c + (end.y() - 250) * s, 40, 1.5);
        EXPECT_NE(o.CLine[0], o.PointTop);
    }
    TFaceOutline e = Laid(TFShapeType::Ellipse, 80, 120, QPoint(300, 250));
    EXPECT_EQ(e.HLine[0], e.PointRight);
    EXPECT_EQ(e.HLine[1], e.PointLeft);
    e.SetHLinePos(0.75f); // 60 below the centre: the chord there
    e.Layout();
    EXPECT_EQ(e.HLine[0], QPoint(300 - 69, 310));
    EXPECT_EQ(e.HLine[1], QPoint(300 + 69, 310));
}

TEST(FaceOutline, HitTestsAnswerHandlesLinesInsideAndOutside) {
    const TFaceOutline e = Laid(TFShapeType::Ellipse, 80, 120, QPoint(300, 250));
    // Top (300, 130), right (380, 250), bottom (300, 370), left (220, 250); rotation (300, 190).
    struct TRow {
        QPoint At;
        int Hit;
    };
    for (const TRow& r : {TRow{{300, 130}, fhTop}, {{384, 254}, fhRight}, {{300, 374}, fhBottom}, {{216, 250}, fhLeft},
                          {{300, 190}, fhRotation}, {{314, 204}, fhRotation}, {{300, 180}, fhCLine},
                          {{300, 300}, fhCLine}, {{260, 250}, fhHLine}, {{260, 290}, fhInside},
                          {{230, 140}, fhInside}, {{380, 400}, fhOutside}, {{385, 250}, fhHLine}})
        EXPECT_EQ(e.HitTest(r.At.x(), r.At.y()), r.Hit) << r.At.x() << "," << r.At.y();
}

TEST(FaceOutline, WithoutResizeBoxNoHandleAnswersAndCornersBeatTheRotationHandle) {
    const TFaceOutline e = Laid(TFShapeType::EllipseNoResizeBox, 80, 120, QPoint(300, 250));
    EXPECT_TRUE(e.Squares.empty());
    for (QPoint p : {e.PointTop, e.PointRight, e.PointBottom, e.PointLeft, e.PointRight + QPoint(4, 4)}) {
        const int hit = e.HitTest(p.x(), p.y());
        EXPECT_GT(hit, fhLeft) << p.x() << "," << p.y();
    }
    // A small face: the top handle (200, 190) lies inside the rotation handle's box (200, 195).
    const TFaceOutline small = Laid(TFShapeType::FaceShape, 10, 14, QPoint(200, 200));
    EXPECT_EQ(small.HitTest(200, 190), fhTop);
    EXPECT_EQ(small.HitTest(200, 196), fhRotation);
}

TEST(FaceOutline, RotationHandleHalvesTowardZeroOffTheView) {
    const TFaceOutline o = Laid(TFShapeType::Ellipse, 40, 61, QPoint(-21, -30));
    EXPECT_EQ(o.PointTop, QPoint(-21, -91));
    EXPECT_EQ(o.RotationHandle, QPoint(-21, -60)); // (-42/2, -121/2 toward zero)
}

} // namespace
} // namespace tessel
