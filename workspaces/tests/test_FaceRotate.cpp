// The face-rotate workspace without its window: the face model from the eyes and its
// drags, and the rotate, turn and move steps on a warp field.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "PortraitFixture.h"
#include "workspaces/FaceRotateModel.h"
#include "workspaces/FaceRotateSession.h"
#include "workspaces/FaceRotateWarps.h"

namespace tessel {
namespace {

constexpr double kPi = std::numbers::pi;

TFaceModel Face(int A, int B, TPoint Centre, double Angle = 0) {
    TFaceModel f;
    f.A = A;
    f.B = B;
    f.Centre = Centre;
    f.Angle = Angle;
    return f;
}

// A field with every vector (DX, DY).
TDABWVector Filled(int W, int H, float DX, float DY) {
    TDABWVector v(W, H);
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y) {
            v.Vectors.X[x][y] = DX;
            v.Vectors.Y[x][y] = DY;
        }
    return v;
}

TEST(FaceModel, EyesInEitherOrderGiveOneFace) {
    for (const auto& [e1, e2] : {std::pair{TPoint{100, 200}, TPoint{160, 200}}, {TPoint{160, 200}, TPoint{100, 200}}}) {
        const TFaceModel f = FaceFromEyes(e1, e2);
        EXPECT_EQ(f.A, 92);
        EXPECT_EQ(f.B, 120);
        EXPECT_EQ(f.Angle, 0);
        EXPECT_EQ(f.Centre, (TPoint{130, 200}));
        EXPECT_EQ(f.Chin(), (TPoint{130, 320}));
        EXPECT_EQ(f.CLinePos, 0.5);
    }
    // A tilted pair: the angle of the line from the left eye to the right one.
    const TFaceModel t = FaceFromEyes({200, 130}, {140, 100});
    EXPECT_NEAR(t.Angle, std::atan2(30.0, 60.0), 1e-12);
    EXPECT_EQ(t.Centre, (TPoint{170, 115}));
    EXPECT_EQ(t.B, 134); // 2 · √4500
    // Both eyes on one pixel: no face to warp.
    EXPECT_TRUE(FaceFromEyes({50, 50}, {50, 50}).Degenerate());
}

TEST(FaceModel, DragsReshapeAndPoseTheFace) {
    const TFaceModel f = FaceFromEyes({100, 200}, {160, 200}); // A 92, B 120, centre (130, 200)
    const TFaceHandles h{{130, 80}, {222, 200}, {130, 320}, {38, 200}, {130, 140}};
    // The top handle dragged past the bottom: B grows again and the bottom stays.
    const TFaceDrag top(TFaceDragKind::Top, f, {130, 80}, h);
    const auto past = top.Reshape(f, {130, 400});
    EXPECT_EQ(past.Face.B, 40);
    EXPECT_EQ(past.Face.Centre, (TPoint{130, 280}));
    EXPECT_FALSE(past.ChinFollows);
    const auto up = top.Reshape(f, {130, 60});
    EXPECT_EQ(up.Face.B, 130);
    EXPECT_EQ(up.Face.Centre, (TPoint{130, 190}));
    // The right handle: A and the centre, the left side staying.
    const auto wider = TFaceDrag(TFaceDragKind::Right, f, {222, 200}, h).Reshape(f, {242, 200});
    EXPECT_EQ(wider.Face.A, 102);
    EXPECT_EQ(wider.Face.Centre, (TPoint{140, 200}));
    // The c-line follows the pointer across the face.
    EXPECT_DOUBLE_EQ(TFaceDrag(TFaceDragKind::CLine, f, {130, 200}, h).Reshape(f, {176, 230}).Face.CLinePos, 0.75);
    // Posing: the rotation handle below the chin lays the face on its side about the chin.
    const TFaceDrag turn(TFaceDragKind::Rotation, f, {130, 140}, h);
    for (const auto& [to, angle] : {std::pair{TPoint{300, 330}, kPi / 2}, {TPoint{-40, 330}, -kPi / 2}}) {
        const auto posed = turn.Pose(f, to);
        EXPECT_DOUBLE_EQ(posed.Face.Angle, angle);
        EXPECT_EQ(posed.Face.Chin(), h.Bottom);
        EXPECT_FALSE(posed.ChinFollows);
    }
    // Moving while posing moves along x only.
    EXPECT_EQ(TFaceDrag(TFaceDragKind::Move, f, {130, 200}, h).Pose(f, {150, 260}).Face.Centre, (TPoint{150, 200}));
    // A face without width keeps its c-line.
    const TFaceModel flat = Face(0, 0, {50, 50});
    EXPECT_EQ(TFaceDrag(TFaceDragKind::CLine, flat, {50, 50}, {}).Reshape(flat, {60, 50}).Face.CLinePos, 0.5);
}

TEST(FaceWarps, MoveMaskRampsOffOnTheTrailingSide) {
    const TFaceModel f = Face(30, 40, {100, 60});
    for (int shift : {5, -5}) {
        TDABSelect mask(200, 120, false);
        FillMoveMask(mask, f, shift);
        const int y = 60;
        int x1 = 0, x2 = 199;
        while (mask.Mask.GetPixel(x1, y) != 255) ++x1;
        while (mask.Mask.GetPixel(x2, y) != 255) --x2;
        const int expected[] = {231, 167, 88, 24, 0};
        for (int k = 1; k <= 5; ++k)
            EXPECT_EQ(mask.Mask.GetPixel(shift > 0 ? x1 - k : x2 + k, y), expected[k - 1]) << shift << " " << k;
        // No ramp on the leading side.
        EXPECT_EQ(mask.Mask.GetPixel(shift > 0 ? x2 + 1 : x1 - 1, y), 0);
    }
}

TEST(FaceWarps, TurningTheCLineShiftsTheFaceTheWayTheLineMoved) {
    const TFaceModel f = Face(100, 130, {150, 150});
    const TDABWVector before(300, 300);
    TDABWVector field(300, 300);
    const TRect r = HorizontalTurnWarp(field, before, f, 0.5, 0.6);
    EXPECT_FLOAT_EQ(field.Vectors.X[150][150], -20);
    EXPECT_FLOAT_EQ(field.Vectors.Y[150][150], 0);
    EXPECT_LT(r.Left, r.Right);
    EXPECT_EQ(field.Vectors.X[r.Right][150], 0); // outside the area nothing changed
    // The vertical one along the face's own vertical axis, here turned a quarter.
    TDABWVector down(300, 300);
    VerticalTurnWarp(down, before, Face(100, 130, {150, 150}, kPi / 2), 0.5, 0.4);
    EXPECT_NEAR(down.Vectors.X[150][150], -26, 1e-4);
    EXPECT_NEAR(down.Vectors.Y[150][150], 0, 1e-4);
}

TEST(FaceWarps, ZeroDragsLeaveTheFieldAsItWas) {
    const TFaceModel f = Face(40, 50, {100, 90}, 0.2);
    const TDABWVector before = Filled(200, 180, 1.5f, -2.0f);
    struct TStep {
        const char* Name;
        std::function<TRect(TDABWVector&)> Run;
    };
    const TStep steps[] = {
        {"rotate", [&](TDABWVector& v) { return RotateWarp(v, before, f, f.Chin(), 0.2, 0.2); }},
        {"turn", [&](TDABWVector& v) { return HorizontalTurnWarp(v, before, f, 0.4, 0.4); }},
        {"turn down", [&](TDABWVector& v) { return VerticalTurnWarp(v, before, f, 0.6, 0.6); }},
        {"move", [&](TDABWVector& v) { return MoveWarp(v, before, f, 0); }},
    };
    for (const TStep& s : steps) {
        TDABWVector field = Filled(200, 180, 9, 9);
        const TRect r = s.Run(field);
        EXPECT_LT(r.Left, r.Right) << s.Name; // the area is still visited and reported
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 180; ++y) {
                const bool visited = field.Vectors.X[x][y] != 9;
                if (!visited) continue;
                ASSERT_NEAR(field.Vectors.X[x][y], 1.5, 1e-5) << s.Name << " " << x << "," << y;
                ASSERT_NEAR(field.Vectors.Y[x][y], -2.0, 1e-5) << s.Name << " " << x << "," << y;
            }
    }
}

TEST(FaceWarps, RotationTurnsTheFaceAboutTheChinAndLeavesTheRestAlone) {
    const TFaceModel f = Face(40, 50, {100, 100});
    const TPoint chin = f.Chin(); // (100, 150)
    const TDABWVector before(220, 220);
    TDABWVector field = Filled(220, 220, 7, 7);
    const TRect r = RotateWarp(field, before, f, chin, 0, 0.2);
    // Inside the face the pixel shows what lay at its place turned back by 0.2 about the chin.
    const double px = 0, py = -40, c = std::cos(-0.2), s = std::sin(-0.2);
    EXPECT_NEAR(field.Vectors.X[100][110], px * c - py * s - px, 1e-4);
    EXPECT_NEAR(field.Vectors.Y[100][110], px * s + py * c - py, 1e-4);
    // Farther than 2b (b = 60) from the chin, and below it, nothing changes.
    for (TPoint p : {TPoint{100, 25}, TPoint{100, 170}, TPoint{219, 219}})
        EXPECT_EQ(field.Vectors.X[p.X][p.Y], 7) << p.X << "," << p.Y;
    EXPECT_LE(r.Right, 220);
    EXPECT_GE(r.Top, 0);
}

// Faces near and past every border, tilted, and without size: every value stays finite,
// a face off the picture changes nothing (no line along the border), a face without
// width or height leaves the field as it is.
TEST(FaceWarps, BorderAndDegenerateFacesStayFiniteWithoutStrayLines) {
    const int W = 160, H = 120;
    struct TCase {
        TFaceModel Face;
        bool Off; // wholly outside the picture
    };
    const TCase cases[] = {
        {Face(30, 40, {5, 5}, 0.4), false},     {Face(30, 40, {155, 115}, -0.6), false},
        {Face(30, 40, {80, -20}, 0.3), false},  {Face(30, 40, {-15, 60}, 1.2), false},
        {Face(30, 40, {80, -300}, 0.3), true},  {Face(30, 40, {-300, 60}, -0.3), true},
        {Face(30, 40, {600, 60}, 0.1), true},   {Face(30, 40, {80, 500}, 0.0), true},
        {Face(8, 7, {80, 60}, 0.0), false}, // the enlarged ellipse is a circle: b nudged
        {Face(0, 0, {80, 60}), true},           {Face(0, 40, {80, 60}), true},
        {Face(30, 0, {80, 60}), true},          {Face(1, 1, {0, 0}, kPi), false},
    };
    for (const TCase& c : cases) {
        const TDABWVector before = Filled(W, H, 0.25f, -0.5f);
        for (int step = 0; step < 6; ++step) {
            TDABWVector field = Filled(W, H, 0.25f, -0.5f);
            TRect r;
            switch (step) {
            case 0: r = RotateWarp(field, before, c.Face, c.Face.Chin(), c.Face.Angle, c.Face.Angle + 0.5); break;
            case 1: r = RotateWarp(field, before, c.Face, c.Face.Chin(), c.Face.Angle, c.Face.Angle - 1.5); break;
            case 2: r = HorizontalTurnWarp(field, before, c.Face, 0.5, 0.8); break;
            case 3: r = VerticalTurnWarp(field, before, c.Face, 0.5, 0.2); break;
            case 4: r = MoveWarp(field, before, c.Face, 12); break;
            case 5: r = MoveWarp(field, before, c.Face, -12); break;
            }
            bool changed = false;
            for (int x = 0; x < W; ++x)
                for (int y = 0; y < H; ++y) {
                    const float dx = field.Vectors.X[x][y], dy = field.Vectors.Y[x][y];
                    ASSERT_TRUE(std::isfinite(dx) && std::isfinite(dy)) << step << " at " << x << "," << y;
                    changed |= dx != 0.25f || dy != -0.5f;
                }
            EXPECT_GE(r.Left, 0);
            EXPECT_GE(r.Top, 0);
            EXPECT_LE(r.Right, W);
            EXPECT_LE(r.Bottom, H);
            if (c.Off) {
                EXPECT_FALSE(changed) << "step " << step << " face " << c.Face.Centre.X << "," << c.Face.Centre.Y;
            }
        }
    }
}

TEST(FaceWarps, MasksOfFacesOffThePictureStayEmpty) {
    for (const TFaceModel& f : {Face(30, 40, {80, -200}, 0.3), Face(30, 40, {-200, 60}, -0.3),
                                Face(30, 40, {400, 60}, 0.5), Face(30, 40, {80, 300}, 1.0)}) {
        TDABSelect turn(160, 120, false), move(160, 120, false);
        FillTurnMask(turn, f);
        FillMoveMask(move, f, 8);
        TRect r;
        turn.GetBounds(r);
        EXPECT_FALSE(turn.HasSelection) << f.Centre.X << "," << f.Centre.Y;
        move.GetBounds(r);
        EXPECT_FALSE(move.HasSelection) << f.Centre.X << "," << f.Centre.Y;
    }
}


// ---- the session ----

std::vector<uint8_t> Planes(const TDABLayer& L) {
    std::vector<uint8_t> out;
    for (const TChannel* P : {&L.R, &L.G, &L.B})
        for (int x = 0; x < P->Width(); ++x)
            out.insert(out.end(), P->Column(x), P->Column(x) + P->Height());
    return out;
}

struct TOpenSession {
    TFaceRotateSession Session;
    std::vector<uint8_t> Unwarped;
    explicit TOpenSession(int W = 240, int H = 300) {
        auto selection = std::make_unique<TDABSelect>(W, H, false);
        selection->SelectAll();
        Session.Begin(std::make_unique<TDABLayer>(test::PortraitLayer(W, H)), std::move(selection));
        Unwarped = Planes(*Session.WorkLayer());
        Session.SetBrush(100, 127);
    }
    // Eyes at the portrait's head, then a drag of the rotation handle to the right.
    void RotateDrag(int By) {
        Session.PickEye({100, 110});
        Session.PickEye({140, 110});
        Session.SaveUndo();
        Session.SetUndoState(0);
        const TFaceModel f = Session.Face();
        const TFaceHandles h{{}, {}, Session.Chin(), {}, {f.Centre.X, f.Centre.Y - f.B / 2}};
        Session.PressOutline(TFaceDragKind::Rotation, h.Rotation, h, true);
        Session.DragOutline({h.Rotation.X + By, h.Rotation.Y}, 100);
        Session.ReleaseOutline();
    }
};

TEST(FaceRotateSession, OpensUnchangedAndAnUntouchedCloseHandsOverNothing) {
    TOpenSession o;
    EXPECT_FALSE(o.Session.WarpRect().Set);
    EXPECT_EQ(o.Session.WarpRect().Rect, (TRect{240, 300, 0, 0}));
    // Eyes alone change no pixel.
    o.Session.PickEye({100, 110});
    EXPECT_FALSE(o.Session.PickEye({100, 110}) && o.Session.WarpRect().Set);
    EXPECT_EQ(Planes(*o.Session.WorkLayer()), o.Unwarped);
    o.Session.End();
    o.Session.End(); // closing twice does no harm
    EXPECT_FALSE(o.Session.Open());
}

TEST(FaceRotateSession, ARotateDragWarpsInsideItsAreaAndUndoTwiceRedoes) {
    TOpenSession o;
    o.RotateDrag(30);
    const TFaceModel turned = o.Session.Face();
    EXPECT_GT(turned.Angle, 0.1);
    EXPECT_EQ(o.Session.Chin(), FaceFromEyes({100, 110}, {140, 110}).Chin()); // the chin stays
    ASSERT_TRUE(o.Session.WarpRect().Set);
    const TRect r = o.Session.WarpRect().Rect;
    const std::vector<uint8_t> warped = Planes(*o.Session.WorkLayer());
    EXPECT_NE(warped, o.Unwarped);
    // Only pixels inside the marked area changed.
    const int W = 240, H = 300;
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y) {
            const size_t i = size_t(x) * H + y;
            const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
            if (!inside) {
                ASSERT_EQ(warped[i], o.Unwarped[i]) << x << "," << y;
            }
        }
    EXPECT_EQ(o.Session.UndoState(), 1);
    o.Session.Undo();
    EXPECT_EQ(o.Session.UndoState(), 2);
    EXPECT_EQ(Planes(*o.Session.WorkLayer()), o.Unwarped);
    EXPECT_EQ(o.Session.Face().Angle, 0);
    o.Session.Undo();
    EXPECT_EQ(o.Session.UndoState(), 1);
    EXPECT_EQ(Planes(*o.Session.WorkLayer()), warped);
    EXPECT_EQ(o.Session.Face(), turned);
    // Reset: the unwarped copy and the face the eyes made; nothing left to apply.
    o.Session.Reset();
    EXPECT_EQ(Planes(*o.Session.WorkLayer()), o.Unwarped);
    EXPECT_FALSE(o.Session.WarpRect().Set);
    EXPECT_EQ(o.Session.Face(), FaceFromEyes({100, 110}, {140, 110}));
}

TEST(FaceRotateSession, ButtonsAndApplyStepsPoseTheFace) {
    TOpenSession o;
    o.Session.PickEye({100, 118});
    o.Session.PickEye({140, 102}); // tilted
    const double tilt = o.Session.Face().Angle;
    o.Session.RotateBy(0.009);
    EXPECT_DOUBLE_EQ(o.Session.Face().Angle, tilt + 0.009);
    o.Session.TurnBy(-0.01);
    EXPECT_DOUBLE_EQ(o.Session.Face().CLinePos, 0.49);
    o.Session.ApplyRotateAndTurn();
    EXPECT_EQ(o.Session.Face().Angle, 0);
    EXPECT_EQ(o.Session.Face().CLinePos, 0.5);
    EXPECT_EQ(o.Session.UndoState(), 0);
    EXPECT_NE(Planes(*o.Session.WorkLayer()), o.Unwarped);
}

TEST(FaceRotateSession, EyesOnOnePixelWarpNothing) {
    TOpenSession o;
    o.Session.PickEye({120, 120});
    o.Session.PickEye({120, 120});
    ASSERT_TRUE(o.Session.Face().Degenerate());
    const TFaceModel before = o.Session.Face();
    o.Session.RotateBy(0.009);
    o.Session.TurnBy(0.01);
    o.Session.ApplyRotateAndTurn();
    const TFaceHandles h{{120, 120}, {120, 120}, {120, 120}, {120, 120}, {120, 120}};
    for (TFaceDragKind kind : {TFaceDragKind::Rotation, TFaceDragKind::Move, TFaceDragKind::CLine, TFaceDragKind::HLine}) {
        o.Session.PressOutline(kind, {120, 120}, h, true);
        o.Session.DragOutline({150, 90}, 100);
        EXPECT_FALSE(o.Session.ReleaseOutline());
    }
    EXPECT_EQ(o.Session.Face(), before);
    EXPECT_FALSE(o.Session.WarpRect().Set);
    EXPECT_EQ(Planes(*o.Session.WorkLayer()), o.Unwarped);
    for (int x = 0; x < 240; ++x)
        for (int y = 0; y < 300; ++y)
            ASSERT_TRUE(std::isfinite(o.Session.WarpField()->Vectors.X[x][y]));
}

TEST(FaceRotateSession, BrushStrokesUndoAsOneStep) {
    TOpenSession o;
    o.Session.BrushPress({120, 120}, false);
    for (int x = 130; x <= 200; x += 10)
        o.Session.BrushMove({x, 120}, false, false);
    o.Session.BrushRelease();
    const std::vector<uint8_t> pushed = Planes(*o.Session.WorkLayer());
    EXPECT_NE(pushed, o.Unwarped);
    o.Session.Undo();
    EXPECT_EQ(Planes(*o.Session.WorkLayer()), o.Unwarped); // the whole stroke, not its last dab
    o.Session.Undo();
    EXPECT_EQ(Planes(*o.Session.WorkLayer()), pushed);
}

} // namespace
} // namespace tessel
