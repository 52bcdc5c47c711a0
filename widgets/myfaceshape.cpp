/*
 * Turns a centre, two half-axes, an angle and guide line positions into line segments and handle
 * points, then draws them and tells which part lies under a point. Layout does the conversion and
 * has to run after each change to those values: painting uses only its stored results, while
 * HitTest combines the stored points with the current half-axes and guide positions. TQvFaceShape
 * hands out its outline for direct editing, so whoever changes it there must call Refresh
 * afterwards. SetShape does so itself.
 */
#include "widgets/myfaceshape.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace tessel {

namespace {

constexpr int kHandle = 5;         // half side of a resize square, also its hit distance
constexpr int kRotationRadius = 10;
constexpr int kLineHit = 10;

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int round(double V) {
    return int(std::nearbyint(V));
}

} // namespace

// Relies on the sine and cosine stored by Layout. With y pointing down, a positive angle turns
// clockwise on screen: at a quarter turn, (100, 0) lands 100 pixels below the centre.
QPoint TFaceOutline::At(double X, double Y) const {
    return {Centre.x() + round(X * FCos - Y * FSin), Centre.y() + round(X * FSin + Y * FCos)};
}

void TFaceOutline::Layout() {
    // Must come before the shapes are laid out, as At and both layout methods read these two
    // values.
    FCos = std::cos(double(Angle));
    FSin = std::sin(double(Angle));
    Segments.clear();
    Squares.clear();
    HasRotationCircle = false;
    switch (Shape) {
    case TFShapeType::Line:
        Segments.emplace_back(LineStart, LineEnd);
        // A line has no resize squares and no rotation circle, so both stay cleared.
        return;
    case TFShapeType::FaceShape:
        LayoutFace();
        break;
    case TFShapeType::Ellipse:
    case TFShapeType::EllipseNoResizeBox:
        LayoutEllipse();
        break;
    }
    if (Shape != TFShapeType::EllipseNoResizeBox) Squares = {PointTop, PointRight, PointBottom, PointLeft};
    // Halfway from the centre to the top point: for the default face, centre (200, 200) and top
    // (200, 100) give (200, 150).
    RotationHandle = {(Centre.x() + PointTop.x()) / 2, (Centre.y() + PointTop.y()) / 2};
    HasRotationCircle = true;
}

// PointRight must be set before the call. The angle grows from there toward the bottom point, and
// the end is returned so that the next segment can join it exactly.
QPoint TFaceOutline::AppendEllipse(int Count, float Step) {
    QPoint from = PointRight;
    float t = 0; // advanced in single precision, as the outline has always been drawn
    for (int i = 0; i < Count; ++i) {
        t += Step;
        const QPoint to = At(A * std::cos(double(t)), B * std::sin(double(t)));
        Segments.emplace_back(from, to);
        from = to;
    }
    return from;
}

void TFaceOutline::LayoutFace() {
    constexpr double pi = std::numbers::pi;
    PointRight = At(A, 0);
    // The same as At(0, -A): the forehead is a circle, so the top lies A from the centre, not B.
    PointTop = {Centre.x() + round(A * FSin), Centre.y() - round(A * FCos)};
    PointBottom = At(A * std::cos(pi / 2), B * std::sin(pi / 2));
    // With 30 points the chin takes 15 steps of 12 degrees, the forehead loop 14, and the closing
    // segment makes the 30th.
    const int n = FSampling / 2;
    const float f = float(2 * pi / FSampling);
    // The chin: half an ellipse below the horizontal axis.
    QPoint from = AppendEllipse(n, f);
    // Taken from the chin's last point rather than computed afresh, so chin, forehead and
    // horizontal line meet in one pixel.
    PointLeft = from;
    // The forehead: half a circle of radius A above it.
    float u = float(double(Angle) + pi);
    for (int i = 0; i < FSampling - n - 1; ++i) {
        u += f;
        const QPoint to{Centre.x() + round(A * std::cos(double(u))), Centre.y() + round(A * std::sin(double(u)))};
        Segments.emplace_back(from, to);
        from = to;
    }
    Segments.emplace_back(from, PointRight);
    Segments.emplace_back(PointRight, PointLeft);
    if (FCLine == 0.5f) {
        CLine = {PointTop, PointBottom};
    } else {
        // Finds where the guide meets the outline. With A = 100, B = 160 and position 0.75, phi is
        // 60 degrees and the line stands 50 right of the centre, from 87 above on the circle to
        // 139 below on the ellipse.
        const double phi = std::acos(2 * double(FCLine) - 1);
        const double theta = double(Angle);
        CLine = {QPoint(Centre.x() + round(A * std::cos(theta - phi)), Centre.y() + round(A * std::sin(theta - phi))),
                 At(2 * A * (double(FCLine) - 0.5), B * std::sin(phi))};
    }
    Segments.emplace_back(CLine[0], CLine[1]);
}

void TFaceOutline::LayoutEllipse() {
    constexpr double pi = std::numbers::pi;
    PointRight = At(A, 0);
    PointLeft = {Centre.x() - round(A * FCos), Centre.y() - round(A * FSin)};
    PointBottom = At(A * std::cos(pi / 2), B * std::sin(pi / 2));
    PointTop = At(A * std::cos(3 * pi / 2), B * std::sin(3 * pi / 2));
    // The summed single-precision angle may end slightly off a full turn, so an extra segment
    // closes the gap to PointRight.
    Segments.emplace_back(AppendEllipse(FSampling, float(2 * pi / FSampling)), PointRight);
    if (FHLine == 0.5f) {
        HLine = {PointRight, PointLeft};
    } else {
        // Both ends lie on the ellipse. Position 0.25 with A = 100 and B = 160 gives y = -80 and
        // phi = 120 degrees, so the line reaches 87 to either side.
        const double phi = std::acos(2 * double(FHLine) - 1), y = 2 * B * (double(FHLine) - 0.5);
        HLine = {At(A * std::sin(-phi), y), At(A * std::sin(phi), y)};
    }
    if (FCLine == 0.5f) {
        CLine = {PointTop, PointBottom};
    } else {
        const double phi = std::acos(2 * double(FCLine) - 1), x = 2 * A * (double(FCLine) - 0.5);
        CLine = {At(x, B * std::sin(-phi)), At(x, B * std::sin(phi))};
    }
    Segments.emplace_back(HLine[0], HLine[1]);
    Segments.emplace_back(CLine[0], CLine[1]);
}

// The order decides where parts overlap: resize squares win over the rotation handle, that over
// the guide lines, and those over the inside.
uint8_t TFaceOutline::HitTest(int X, int Y) const {
    if (Shape != TFShapeType::EllipseNoResizeBox) {
        // The index is returned as the answer, so this order must match fhTop to fhLeft.
        const QPoint handles[] = {PointTop, PointRight, PointBottom, PointLeft};
        for (uint8_t i = 0; i < 4; ++i)
            if (std::abs(X - handles[i].x()) < kHandle && std::abs(Y - handles[i].y()) < kHandle) return i;
    }
    const QPoint h = RotationHandle;
    if (h.x() - 15 < X && X < h.x() + 15 && h.y() - 10 < Y && Y < h.y() + 15) return fhRotation;
    // The distance tests below measure to an endless line; this box round the guide's ends,
    // widened by 10 pixels, limits them to the part drawn.
    const auto nearLine = [X, Y](const std::array<QPoint, 2>& L) {
        return std::min(L[0].x(), L[1].x()) - kLineHit < X && X < std::max(L[0].x(), L[1].x()) + kLineHit &&
               std::min(L[0].y(), L[1].y()) - kLineHit < Y && Y < std::max(L[0].y(), L[1].y()) + kLineHit;
    };
    const double dx = X - Centre.x(), dy = Y - Centre.y();
    // Turns the point back into the outline's own axes and compares it with the guide's place.
    // With A = 100 and position 0.75 the guide is at 50, so an along-axis distance of 55 hits and
    // 60 does not.
    if (nearLine(CLine) && std::abs(dx * FCos + dy * FSin - (double(FCLine) - 0.5) * 2 * A) < kLineHit)
        return fhCLine;
    if (nearLine(HLine) && std::abs(dy * FCos - dx * FSin - (double(FHLine) - 0.5) * 2 * B) < kLineHit)
        return fhHLine;
    const int left = std::min({PointTop.x(), PointRight.x(), PointBottom.x(), PointLeft.x()});
    const int right = std::max({PointTop.x(), PointRight.x(), PointBottom.x(), PointLeft.x()});
    const int top = std::min({PointTop.y(), PointRight.y(), PointBottom.y(), PointLeft.y()});
    const int bottom = std::max({PointTop.y(), PointRight.y(), PointBottom.y(), PointLeft.y()});
    // Inside means within the upright box round the four points, not within the curve, so a corner
    // beyond the ellipse still counts.
    return left < X && X < right && top < Y && Y < bottom ? fhInside : fhOutside;
}

TQvFaceShape::TQvFaceShape(QWidget* Parent) : QWidget(Parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Keeps Qt from filling the background, as the drawing needs the picture underneath.
    setAttribute(Qt::WA_NoSystemBackground);
    resize(500, 500);
}

void TQvFaceShape::SetShape(TFShapeType Value) {
    FOutline.Shape = Value;
    Refresh();
}

void TQvFaceShape::SetPen(const QPen& Value) {
    FPen = Value;
    // The pen does not affect the geometry, so no new layout is needed.
    update();
}

void TQvFaceShape::Refresh() {
    FOutline.Layout();
    update();
}

void TQvFaceShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Drawn with the inverse of what lies under it, so it shows on any picture.
    painter.setCompositionMode(QPainter::RasterOp_NotSourceAndNotDestination);
    // The inverse is exact for a black pen, where a value of 200 becomes 55. Bits set in the pen's
    // colour always come out as 0, so a white pen draws black.
    painter.setPen(FPen);
    painter.setBrush(Qt::NoBrush);
    for (const auto& [from, to] : FOutline.Segments)
        painter.drawLine(from, to);
    for (QPoint p : FOutline.Squares)
        painter.drawRect(QRect(QPoint(p.x() - kHandle, p.y() - kHandle), QPoint(p.x() + kHandle, p.y() + kHandle)));
    if (FOutline.HasRotationCircle) {
        const QPoint h = FOutline.RotationHandle;
        painter.drawEllipse(QRect(QPoint(h.x() - kRotationRadius, h.y() - kRotationRadius),
                                  QPoint(h.x() + kRotationRadius, h.y() + kRotationRadius)));
    }
}

} // namespace tessel
