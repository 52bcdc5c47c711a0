/*
 * Computes the face ellipse from two eye points and works out its new shape or pose while the
 * outline is dragged. A drag keeps the model, pointer and handles as they were at the press and
 * measures from there, so rounding errors do not add up over many small moves. Reshape and Pose
 * change a copy of the given model and return it with a flag that tells the caller whether to
 * recompute the chin.
 */
#include "workspaces/FaceRotateModel.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace tessel {

namespace {

constexpr double kPi = std::numbers::pi;

int round(double V) {
    return int(std::nearbyint(V));
}

} // namespace

TPoint TFaceModel::Chin() const {
    // The ellipse's point at a quarter turn: the cosine makes A's share practically zero, leaving
    // B. With Angle 0, Centre (150, 100) and B 200, the chin is (150, 300).
    const double c = std::cos(Angle), s = std::sin(Angle), across = A * std::cos(kPi / 2);
    return {Centre.X + round(across * c - B * s), Centre.Y + round(across * s + B * c)};
}

TFaceModel FaceFromEyes(TPoint E1, TPoint E2) {
    // Ordering by x keeps the angle within a quarter turn of level, whichever eye came first. Eyes
    // at (100, 100) and (200, 100) give Centre (150, 100), Angle 0, A 153 and B 200.
    const TPoint L = E1.X < E2.X ? E1 : E2, R = E1.X < E2.X ? E2 : E1;
    TFaceModel f;
    f.Centre = {(E1.X + E2.X) / 2, (E1.Y + E2.Y) / 2};
    f.Angle = std::atan2(double(R.Y - L.Y), double(R.X - L.X));
    const float dx = float(R.X - L.X), dy = float(R.Y - L.Y);
    const double d = std::sqrt(double(dx * dx + dy * dy));
    f.A = round(1.53 * d);
    f.B = round(2 * d);
    return f;
}

// Projects Q onto the turned axis and maps −A..A (or −B..B) to 0..1: with A 100, a point 50 right
// of an upright face's centre gives 150 / 200 = 0.75. Nothing is clamped, so points beyond the
// ellipse fall below 0 or above 1.
double TFaceDrag::LinePos(const TFaceModel& Face, TPoint Q, bool Across) const {
    const double c = std::cos(Face.Angle), s = std::sin(Face.Angle);
    const double dx = Q.X - FStart.Centre.X, dy = Q.Y - FStart.Centre.Y;
    // A line of a face without width or height stays where it is.
    if (Across) return FStart.A < 1 ? Face.CLinePos : (c * dx + s * dy + FStart.A) / (2.0 * FStart.A);
    return FStart.B < 1 ? Face.HLinePos : (c * dy - s * dx + FStart.B) / (2.0 * FStart.B);
}

void TFaceDrag::Resize(TFaceModel& Face, TPoint Q, TPoint Moved, TPoint Fixed, bool Across) const {
    const double c = std::cos(Face.Angle), s = std::sin(Face.Angle);
    // The dragged handle is shifted by the pointer's travel, not put under the pointer, so a press
    // slightly off the handle causes no jump.
    const double vx = Q.X - FPress.X + Moved.X - Fixed.X, vy = Q.Y - FPress.Y + Moved.Y - Fixed.Y;
    const int before = Across ? FStart.A : FStart.B;
    // With handles at 0 and 200, pulling the right one by 40 gives 120, and the centre moves from
    // 100 to 120.
    const int half = std::abs(round((Across ? c * vx + s * vy : c * vy - s * vx) / 2));
    (Across ? Face.A : Face.B) = half;
    // The centre keeps its place between the fixed handle and where it was; from a face
    // without that extent, it lies the new half-axis away from the fixed handle.
    double kx, ky;
    if (before >= 1) {
        kx = double(half) / before * (FStart.Centre.X - Fixed.X);
        ky = double(half) / before * (FStart.Centre.Y - Fixed.Y);
    } else {
        const int sign = (Across ? Moved.X * c + Moved.Y * s >= Fixed.X * c + Fixed.Y * s
                                 : Moved.Y * c - Moved.X * s >= Fixed.Y * c - Fixed.X * s)
                             ? 1
                             : -1;
        kx = sign * half * (Across ? c : -s);
        ky = sign * half * (Across ? s : c);
    }
    Face.Centre = {Fixed.X + round(kx), Fixed.Y + round(ky)};
}

TFaceDrag::TResult TFaceDrag::Reshape(const TFaceModel& Face, TPoint Q) const {
    TFaceModel f = Face;
    const TFaceHandles& h = FHandles;
    switch (FKind) {
    case TFaceDragKind::Move:
        f.Centre = {FStart.Centre.X + Q.X - FPress.X, FStart.Centre.Y + Q.Y - FPress.Y};
        break;
    case TFaceDragKind::Top:
        Resize(f, Q, h.Top, h.Bottom, false);
        return {f, false}; // the bottom stays where it was
    case TFaceDragKind::Bottom:
        Resize(f, Q, h.Bottom, h.Top, false);
        break;
    case TFaceDragKind::Right:
        Resize(f, Q, h.Right, h.Left, true);
        break;
    case TFaceDragKind::Left:
        Resize(f, Q, h.Left, h.Right, true);
        break;
    case TFaceDragKind::Rotation: {
        const double x = h.Rotation.X + Q.X - FPress.X, y = h.Rotation.Y + Q.Y - FPress.Y;
        // The handle of an upright face lies above the centre, at −π/2 with y down, so adding π/2
        // makes upright 0.
        f.Angle = std::atan2(y - FStart.Centre.Y, x - FStart.Centre.X) + kPi / 2;
        break;
    }
    case TFaceDragKind::CLine:
        f.CLinePos = LinePos(Face, Q, true);
        break;
    case TFaceDragKind::HLine:
    case TFaceDragKind::None:
        return {f, false};
    }
    return {f, true};
}

TFaceDrag::TResult TFaceDrag::Pose(const TFaceModel& Face, TPoint Q) const {
    TFaceModel f = Face;
    const TPoint chin = FHandles.Bottom;
    switch (FKind) {
    case TFaceDragKind::Move:
        f.Centre.X = FStart.Centre.X + Q.X - FPress.X;
        return {f, true};
    case TFaceDragKind::Rotation: {
        const double x = FHandles.Rotation.X + Q.X - FPress.X, y = FHandles.Rotation.Y + Q.Y - FPress.Y;
        double psi = std::atan2(y - chin.Y, x - chin.X);
        // Keeps Angle within ±π/2. A handle level with the chin on its left gives π, which becomes
        // −π too.
        if (psi > 0) psi = psi < kPi / 2 ? 0 : -kPi; // below the chin: lying on its side
        f.Angle = psi + kPi / 2;
        // Places the centre B away from the chin along the new axis, so the chin stays the pivot.
        f.Centre = {round(std::sin(f.Angle) * f.B) + chin.X, round(std::cos(f.Angle) * -f.B) + chin.Y};
        return {f, false};
    }
    case TFaceDragKind::CLine:
        f.CLinePos = LinePos(Face, Q, true);
        return {f, false};
    case TFaceDragKind::HLine:
        f.HLinePos = LinePos(Face, Q, false);
        return {f, true};
    default:
        return {f, false};
    }
}

} // namespace tessel
