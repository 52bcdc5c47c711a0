/*
 * Computes how a face turns, tilts or shifts, as displacements in a field rather than moved
 * pixels. A displacement points back to where a pixel's content comes from, so the face moves one
 * way by reading from the other. RotateWarp weights a rotation about the chin with an angular
 * table; the remaining warps shift by the strength of a feathered ellipse mask. Field must enter
 * with the content of Before, since pixels out of a step's reach are not written, and Before must
 * be a separate copy, since it is sampled away from the pixel being written.
 */
#include "workspaces/FaceRotateWarps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/Parallel.h"

namespace tessel {

namespace {

constexpr double kPi = std::numbers::pi;

int round(double V) {
    return int(std::nearbyint(V));
}

// Field at (X, Y) := (DX, DY) + Before sampled at (X + DX, Y + DY).
void compose(TDABWVector& Field, const TDABWVector& Before, int X, int Y, double DX, double DY) {
    double bx, by;
    Before.SampleDXY(X + DX, Y + DY, bx, by);
    Field.Vectors.X[X][Y] = float(DX + bx);
    Field.Vectors.Y[X][Y] = float(DY + by);
}

// Fills the mask from Lo to Hi of one column or row of Length pixels; a span wholly
// outside is left out rather than clamped onto the edge.
template <class TSet> bool fillSpan(int Lo, int Hi, int Length, TSet Set) {
    // Lo and Hi are both inclusive. With Length 10, a span from -5 to 3 fills 0 to 3, while -5 to
    // -1 returns false; clamping that one would mark pixel 0.
    if (Hi < 0 || Lo > Length - 1 || Hi < Lo) return false;
    for (int i = std::max(Lo, 0); i <= std::min(Hi, Length - 1); ++i)
        Set(i, 255);
    return true;
}

// The feathered mask's bounds (right and bottom exclusive), empty when it holds nothing.
TRect featheredBounds(TDABSelect& Mask, double Radius) {
    Mask.SetHasSelection(true);
    Mask.Feather(Radius);
    TRect r;
    Mask.GetBounds(r);
    if (!Mask.HasSelection) return {};
    return r;
}

// The rotation's angular table: per whole radius from the chin, where the face's span
// rises from the source angle, its plateau at the target angle and where it falls.
struct TSpan {
    double R0 = 0, R8 = 0, R16 = 0, R24 = 0;
};

// The half-axes a and b must differ, as m is a divisor. Entry 0 keeps its zeros: its spans have no
// width, so the chin pixel matches none and stays put.
std::vector<TSpan> angularTable(int a, int b, double From, double To, double F) {
    std::vector<TSpan> table(size_t(2 * b + 1));
    const double m = double(b) * b - double(a) * a, K = double(b) * b / m, Q = std::pow(double(a) * b / m, 2);
    // phi is the angle of the ellipse's right edge, -pi - phi that of the left. The ramp on the
    // side the face leaves starts from that edge at From, so it is the longer one. With phi =
    // -54°, From = 0°, To = 10° and F = 20° the angles are -146°, -116°, -44° and -24°.
    const auto span = [&](double phi, bool Ascending) {
        return Ascending ? TSpan{From - kPi - phi - F, To - kPi - phi, To + phi, To + phi + F}
                         : TSpan{To - kPi - phi - F, To - kPi - phi, To + phi, From + phi + F};
    };
    for (int i = 1; i <= 2 * b - 1; ++i) {
        // Where the circle of radius i round the chin meets the right side of the upright
        // enlarged ellipse, seen from the chin.
        const double S = std::sqrt(std::max(0.0, (double(i) * i - double(a) * a) / m + Q));
        // X counts downwards from the ellipse's centre, so X - b is minus the height above the
        // chin. With a = 3, b = 5 and i = 5, S is about 1.37 and X about 0.96: the edge lies 4.04
        // above the chin and 2.94 to its right.
        const double X = (b > a ? K - S : K + S) * b;
        const double Y = std::sqrt(std::max(0.0, double(i) * i - (X - b) * (X - b)));
        table[size_t(i)] = span(std::atan2(X - b, Y), From < To);
    }
    // The ellipse's top lies straight above the chin at 2b, so both edges meet at -pi/2 and the
    // plateau has no width.
    table[size_t(2 * b)] = span(-kPi / 2, true);
    return table;
}

void shiftByMask(TDABWVector& Field, const TDABWVector& Before, TDABSelect& Mask, const TRect& R, double SX,
                 double SY) {
    // An empty rectangle must give a count of zero, as a negative width would wrap in size_t.
    // Strips hold separate columns, so they never write the same pixel.
    parallelStrips(size_t(std::max(0, R.Right - R.Left)), 16, [&](size_t First, size_t Last) {
        for (int x = R.Left + int(First); x < R.Left + int(Last); ++x) {
            const uint8_t* m = Mask.Mask.Column(x);
            for (int y = R.Top; y < R.Bottom; ++y)
                if (m[y] > 0) compose(Field, Before, x, y, m[y] / 255.0 * SX, m[y] / 255.0 * SY);
        }
    });
}

TRect turnWarp(TDABWVector& Field, const TDABWVector& Before, const TFaceModel& Face, double SX, double SY) {
    if (Face.Degenerate()) return {};
    TDABSelect mask(Field.Width, Field.Height, false);
    FillTurnMask(mask, Face);
    const TRect r = featheredBounds(mask, 0.25 * Face.A);
    shiftByMask(Field, Before, mask, r, SX, SY);
    return r;
}

} // namespace

void FillTurnMask(TDABSelect& Mask, const TFaceModel& Face) {
    Mask.Deselect();
    if (Face.Degenerate()) return;
    const double a = 0.75 * Face.A, B = Face.B, c = std::cos(Face.Angle), s = std::sin(Face.Angle);
    // Divided by D, the ellipse's equation in column u is v² + u·K1·v + u²·K2 - K3 = 0, whose
    // roots bound the span. With A = 40, B = 50 and angle 0, a is 30; at u = 18 the discriminant
    // is 6400 and v runs from -40 to 40.
    const double D = B * B * s * s + a * a * c * c;
    const double K1 = 2 * s * c * (B * B - a * a) / D, K2 = (a * a * s * s + B * B * c * c) / D,
                 K3 = a * a * B * B / D;
    for (int x = 0; x < Mask.W; ++x) {
        const double u = x - Face.Centre.X, beta = u * K1, disc = beta * beta - 4 * (u * u * K2 - K3);
        if (!(disc > 0)) continue;
        const double root = std::sqrt(disc);
        uint8_t* column = Mask.Mask.Column(x);
        fillSpan(round((-beta - root) / 2) + Face.Centre.Y, round((-beta + root) / 2) + Face.Centre.Y, Mask.H,
                 [column](int y, uint8_t v) { column[y] = v; });
    }
}

void FillMoveMask(TDABSelect& Mask, const TFaceModel& Face, int Shift) {
    Mask.Deselect();
    if (Face.Degenerate()) return;
    const int f = round(Face.A / 3.0);
    const double a = Face.A + 1.5 * f, b = Face.B + 1.5 * f, c = std::cos(Face.Angle),
                 s = std::sin(Face.Angle);
    // The same quadratic as in FillTurnMask, but solved for the x offset within a row, because the
    // ramp runs along rows.
    const double D = a * a * s * s + b * b * c * c;
    const double K1 = 2 * s * c * (b * b - a * a) / D, K2 = (b * b * s * s + a * a * c * c) / D,
                 K3 = a * a * b * b / D;
    const int n = std::abs(Shift);
    std::vector<uint8_t> ramp(size_t(n) + 1);
    // For a Shift of 4 the ramp holds 218, 128, 37 and 0 at distances 1 to 4. A Shift of 0 skips
    // the loop, so nothing is divided by zero.
    for (int k = 1; k <= n; ++k)
        ramp[size_t(k)] = uint8_t(round((std::cos(k * kPi / n) + 1) * 127.5));
    const int W = Mask.W;
    for (int y = 0; y < Mask.H; ++y) {
        const double v = y - Face.Centre.Y, beta = v * K1, disc = beta * beta - 4 * (v * v * K2 - K3);
        if (!(disc >= 0)) continue;
        const double root = std::sqrt(disc);
        const int x1 = round((-beta - root) / 2) + Face.Centre.X,
                  x2 = round((-beta + root) / 2) + Face.Centre.X;
        const auto set = [&](int x, uint8_t value) { Mask.Mask.Column(x)[y] = value; };
        if (!fillSpan(x1, x2, W, set)) continue;
        const int l = std::clamp(x1, 0, W - 1), r = std::clamp(x2, 0, W - 1);
        // A shift to the right trails on the left. x starts no lower than l - n, which keeps l - x
        // inside the ramp table; a span already at the edge gets no ramp.
        if (Shift > 0)
            for (int x = std::max(0, std::min(W - 1, l - n)); x < l; ++x)
                set(x, ramp[size_t(l - x)]);
        else
            for (int x = r + 1; x <= std::min(W - 1, std::max(0, r + n)); ++x)
                set(x, ramp[size_t(x - r)]);
    }
}

TRect RotateWarp(TDABWVector& Field, const TDABWVector& Before, const TFaceModel& Face, TPoint Chin,
                 double From, double To, const TRotateShape& Shape) {
    if (Face.Degenerate()) return {};
    const int W = Field.Width, H = Field.Height;
    const int a = int(std::ceil(Shape.AMultiplier * Face.A));
    int b = int(std::ceil(Shape.BMultiplier * Face.B));
    if (b == a) b = a + 1; // a circle has no side to meet: take the nearest ellipse
    const double F = Shape.FeatherDegrees * kPi / 180;
    const std::vector<TSpan> table = angularTable(a, b, From, To, F);

    // The area: both halves of the enlarged ellipse at the outer angles and the arc
    // between them at twice its height from the chin.
    int left = W, top = H, right = 0, bottom = 0;
    const auto widen = [&](double X, double Y, double Turn) {
        const int x = Chin.X + round(X * std::cos(Turn) - Y * std::sin(Turn));
        const int y = Chin.Y + round(X * std::sin(Turn) + Y * std::cos(Turn));
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    };
    const double lo = std::min(From, To), hi = std::max(From, To);
    for (int k = 0; k < 20; ++k) {
        const double tr = -kPi / 2 + k * kPi / 20, tl = kPi / 2 + k * kPi / 20;
        // The right half is turned to the larger angle plus the feather, the left half to the
        // smaller minus it. The - b puts the ellipse's lowest point on the chin.
        widen(a * std::cos(tr), b * std::sin(tr) - b, hi + F);
        widen(a * std::cos(tl), b * std::sin(tl) - b, lo - F);
        widen(2.0 * b, 0, lo - kPi / 2 + k * (hi - lo) / 20);
    }
    if (right < 0 || left > W - 1 || bottom < 0 || top > H - 1) return {};
    left = std::clamp(left, 0, W - 1), right = std::clamp(right, 0, W - 1);
    top = std::clamp(top, 0, H - 1), bottom = std::clamp(bottom, 0, H - 1);

    const double delta = From - To, cd = std::cos(delta), sd = std::sin(delta);
    const double outer = 2.0 * b, inner = 2.0 * Face.B;
    // Each pixel reads the field before the step and writes only itself: columns apart.
    parallelStrips(size_t(right - left + 1), 16, [&](size_t First, size_t Last) {
        for (int x = left + int(First); x < left + int(Last); ++x)
            for (int y = top; y <= bottom; ++y) {
                const double px = x - Chin.X, py = y - Chin.Y, d = std::hypot(px, py);
                if (d > outer) continue;
                const int i = int(std::floor(d));
                const double t = d - i;
                TSpan R = table[size_t(i)];
                // At d = 2b the index is the table's last and has no neighbour to blend with.
                // Below that, d = 7.25 takes three quarters of entry 7 and one of entry 8.
                if (i < 2 * b) {
                    const TSpan& N = table[size_t(i + 1)];
                    R = {(1 - t) * R.R0 + t * N.R0, (1 - t) * R.R8 + t * N.R8, (1 - t) * R.R16 + t * N.R16,
                         (1 - t) * R.R24 + t * N.R24};
                }
                const double psi = std::atan2(py, px);
                // Full strength reaches 2·B from the chin, then fades to zero at 2b. With B = 100
                // and b = 120, d = 220 gives 0.5. Since d is at most outer here, d > inner also
                // means the divisor is above zero.
                const double r = d > inner ? (std::cos(kPi * (d - inner) / (outer - inner)) + 1) / 2 : 1;
                // atan2 gives no angle below -pi, but the table's angles can lie there, so a whole
                // turn is taken off: Start -200° and psi 170° give 10°.
                const auto from = [psi](double Start) {
                    const double u = psi - Start;
                    return u > 2 * kPi ? u - 2 * kPi : u;
                };
                double w;
                // The half-open tests never match a span of zero width, so a feather of 0 causes
                // no division by zero.
                if (const double u = from(R.R0); u >= 0 && u < R.R8 - R.R0)
                    w = (std::cos(kPi * u / (R.R8 - R.R0) + kPi) + 1) / 2 * r;
                else if (const double u8 = from(R.R8); u8 >= 0 && u8 < R.R16 - R.R8)
                    w = r;
                else if (const double u16 = from(R.R16); u16 >= 0 && u16 < R.R24 - R.R16)
                    w = (std::cos(kPi * u16 / (R.R24 - R.R16)) + 1) / 2 * r;
                else
                    continue;
                // The rotated position, and the share of the way there this pixel takes.
                const double Px = px * cd - py * sd, Py = px * sd + py * cd;
                // For a pixel 100 above the chin and a turn from 0° to 10°, the full displacement
                // is about (-17.4, 1.5); w = 0.5 takes half of each.
                compose(Field, Before, x, y, w * (Px - px), w * (Py - py));
            }
    });
    return {left, top, right + 1, bottom + 1};
}

TRect HorizontalTurnWarp(TDABWVector& Field, const TDABWVector& Before, const TFaceModel& Face, double From,
                         double To) {
    // When To exceeds From, k is negative: pixels read from behind and the face moves forward
    // along its axis.
    const double k = 2.0 * Face.A * (From - To);
    return turnWarp(Field, Before, Face, k * std::cos(Face.Angle), k * std::sin(Face.Angle));
}

TRect VerticalTurnWarp(TDABWVector& Field, const TDABWVector& Before, const TFaceModel& Face, double From,
                       double To) {
    const double k = 2.0 * Face.B * (From - To);
    return turnWarp(Field, Before, Face, -k * std::sin(Face.Angle), k * std::cos(Face.Angle));
}

TRect MoveWarp(TDABWVector& Field, const TDABWVector& Before, const TFaceModel& Face, int Shift) {
    if (Face.Degenerate()) return {};
    TDABSelect mask(Field.Width, Field.Height, false);
    FillMoveMask(mask, Face, Shift);
    const TRect r = featheredBounds(mask, std::nearbyint(Face.A / 3.0));
    for (int x = r.Left; x < r.Right; ++x) {
        const uint8_t* m = mask.Mask.Column(x);
        for (int y = r.Top; y < r.Bottom; ++y) {
            if (m[y] == 0) continue;
            // Content moves by +d, so the field looks up x - d and records -d, which is what
            // compose does for a displacement of (-d, 0).
            const double d = m[y] * double(Shift) / 255;
            double bx, by;
            Before.SampleDXY(x - d, y, bx, by);
            Field.Vectors.X[x][y] = float(bx - d);
            Field.Vectors.Y[x][y] = float(by);
        }
    }
    return r;
}

} // namespace tessel
