/*
 * Keeps the geometry and style of one overlay and uses the same stored points to paint it and to
 * answer hit tests, so what is drawn and what can be grabbed agree. Setters store their values and
 * ask for a repaint with update(), which queues a paintEvent; SetCurveLinesVisible leaves that
 * request to its caller. SetFrame also derives the edge middles and the rotation handle, which
 * HitTestFrame and the painting then read as stored. Curves go through QuadraticPoints on their
 * way to the painter, while hit tests look only at their control points.
 */
#include "widgets/myshape.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tessel {

namespace {

constexpr int kHandle = 5;        // half side of a square or circle handle
constexpr int kRotateRadius = 10; // the rotation handle's radius, also its hit radius
constexpr int kCurveHit = 7;

// The zone is a square with strict limits: R = 5 around x = 50 takes 46 to 54, one pixel less on
// each side than handleBox spans.
bool near(QPoint Handle, int X, int Y, int R) {
    return std::abs(X - Handle.x()) < R && std::abs(Y - Handle.y()) < R;
}

// Integer division drops a half towards zero: 3 and 6 give 4, -3 and -6 give -4.
QPoint mean(QPoint A, QPoint B) {
    return {(A.x() + B.x()) / 2, (A.y() + B.y()) / 2};
}

// A QRect built from two points includes both, so the box is 5 + 1 + 5 = 11 pixels wide with P in
// its middle.
QRect handleBox(QPoint P) {
    return QRect(QPoint(P.x() - kHandle, P.y() - kHandle), QPoint(P.x() + kHandle, P.y() + kHandle));
}

void drawCurve(QPainter& Painter, QPoint P0, QPoint C, QPoint P1) {
    const auto points = TQvShape::QuadraticPoints(P0, C, P1);
    Painter.drawPolyline(points.data(), int(points.size()));
}

} // namespace

TQvShape::TQvShape(QWidget* Parent) : QWidget(Parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    resize(300, 300);
    // The starting curves are worked out once from the 300 x 300 size, where FCurve1 runs from
    // (145, 225) to (0, 150); a later resize does not move them.
    const int W = width(), H = height();
    FCurve1 = {QPoint(W / 2 - 5, H - H / 4), QPoint(W / 4, H / 4), QPoint(0, H / 2), QPoint(W / 4, H)};
    FCurve2 = {QPoint(W, H / 2), QPoint(W - W / 4, H / 4), QPoint(W / 2 + 5, H - H / 4),
               QPoint(W - W / 4, H)};
}

void TQvShape::StyleChanged() {
    update();
}

void TQvShape::SetShape(TShapeType Value) {
    if (Value == FShape) return;
    FShape = Value;
    update();
}

void TQvShape::SetPen(const QPen& Value) {
    FPen = Value;
    StyleChanged();
}

void TQvShape::SetBrush(const QBrush& Value) {
    FBrush = Value;
    StyleChanged();
}

void TQvShape::SetInvertingPen(bool Value) {
    FInverting = Value;
    StyleChanged();
}

void TQvShape::SetFrame(QPoint TopLeft, QPoint BottomLeft, QPoint TopRight, QPoint BottomRight,
                        QPoint Centre) {
    FCorners = {TopLeft, BottomLeft, TopRight, BottomRight};
    FCentre = Centre;
    // Has to follow both assignments, as it reads the corners and the centre; without it hit tests
    // would still use the previous frame's handles.
    UpdateFrameHandles();
    update();
}

void TQvShape::UpdateFrameHandles() {
    const auto& [tl, bl, tr, br] = FCorners;
    FEdgeMiddles = {mean(tl, bl), mean(bl, br), mean(br, tr), mean(tr, tl)};
    const QPoint top = FEdgeMiddles[3];
    // Lies 30 % of the way from the top middle to the centre, so it turns with the frame: a top at
    // y = 0 and a centre at y = 100 put it at y = 30.
    FRotateHandle = QPoint(int(std::nearbyint(0.7 * top.x() + 0.3 * FCentre.x())),
                           int(std::nearbyint(0.7 * top.y() + 0.3 * FCentre.y())));
}

void TQvShape::SetEyebrowCurvePoints(QPoint Start1, QPoint Middle1, QPoint End1, QPoint Start2,
                                     QPoint Middle2, QPoint End2) {
    FCurve1 = {Start1, Middle1, End1, FCurve1[3]};
    FCurve2 = {Start2, Middle2, End2, FCurve2[3]};
    update();
}

void TQvShape::SetEyeShapePoints(const TShapeCurve& Curve1, const TShapeCurve& Curve2) {
    FCurve1 = Curve1;
    FCurve2 = Curve2;
    update();
}

void TQvShape::SetCurveLinesVisible(bool Show1, bool Show2) {
    FShowCurve1Line = Show1;
    FShowCurve2Line = Show2;
}

void TQvShape::SetPolyPoints(std::vector<QPoint> Points) {
    FPolyPoints = std::move(Points);
    update();
}

int TQvShape::HitTestFrame(int X, int Y) const {
    struct THandle {
        QPoint P;
        int Radius, Code;
    };
    const auto& [tl, bl, tr, br] = FCorners;
    const auto& [left, bottom, right, top] = FEdgeMiddles;
    // The first match is returned, so the list order settles overlaps on a small frame. The codes
    // do not follow that order: the right edge, 9, is tried before the top edge, 8.
    for (const THandle& h :
         {THandle{tl, kHandle, 2}, THandle{bl, kHandle, 3}, THandle{tr, kHandle, 4}, THandle{br, kHandle, 5},
          THandle{left, kHandle, 6}, THandle{bottom, kHandle, 7}, THandle{right, kHandle, 9},
          THandle{top, kHandle, 8}, THandle{FRotateHandle, kRotateRadius, 1}})
        if (near(h.P, X, Y, h.Radius)) return h.Code;
    return 0;
}

int TQvShape::HitTestCurves(int X, int Y) const {
    const bool eye = FShape == stEyeShape;
    const auto box = [eye](const TShapeCurve& C) {
        // A QRect from one point given twice has right() equal to left(), so plain min and max can
        // grow it from there.
        QRect r(C[0], C[0]);
        for (int i = 1; i < (eye ? 4 : 3); ++i)
            r = QRect(QPoint(std::min(r.left(), C[i].x()), std::min(r.top(), C[i].y())),
                      QPoint(std::max(r.right(), C[i].x()), std::max(r.bottom(), C[i].y())));
        return r;
    };
    // Handles are tried before the boxes, or one lying inside a box would be reported as 1 or 2.
    // At equal index the first curve wins; the second curve's end, i = 2, gives 4 + 2 * 2 = 8.
    for (int i = 0; i < (eye ? 4 : 3); ++i) {
        if (near(FCurve1[i], X, Y, kCurveHit)) return 3 + 2 * i;
        if (near(FCurve2[i], X, Y, kCurveHit)) return 4 + 2 * i;
    }
    const auto inside = [X, Y](const QRect& R) {
        return R.left() < X && X < R.right() && R.top() < Y && Y < R.bottom();
    };
    // A quadratic curve never leaves the box of its control points. Points on one horizontal or
    // vertical line leave the box no inside, and then only the handles can be hit.
    if (inside(box(FCurve1))) return 1;
    if (inside(box(FCurve2))) return 2;
    return 0;
}

std::array<QPoint, 21> TQvShape::QuadraticPoints(QPoint P0, QPoint C, QPoint P1) {
    std::array<QPoint, 21> points;
    points[0] = P0;
    const auto coordinate = [](int A, int Ctrl, int B, float T) {
        // The polynomial in nested form: A = 0, Ctrl = 10, B = 0 at T = 0.5 gives 0.5 * (20 - 10)
        // = 5. At T = 1 the terms reduce to B, so the curve ends on P1.
        const float v = float(A) + T * (2.0f * float(Ctrl - A) + T * float(A - 2 * Ctrl + B));
        return int(std::nearbyint(v));
    };
    for (int i = 1; i <= 20; ++i) {
        const float t = float(i) / 20.0f;
        points[size_t(i)] =
            QPoint(coordinate(P0.x(), C.x(), P1.x(), t), coordinate(P0.y(), C.y(), P1.y(), t));
    }
    return points;
}

void TQvShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The result is NOT pen AND NOT picture, so a black pen gives the exact inverse and bits set
    // in the pen's colour come out as 0.
    if (FInverting) painter.setCompositionMode(QPainter::RasterOp_NotSourceAndNotDestination);
    painter.setPen(FPen);
    painter.setBrush(FBrush);
    const int p = FPen.width();
    // The box moves in by half the pen: width 3 on a 100 pixel widget gives X = 1 and W = 98.
    int X = p / 2, Y = X, W = width() - p + 1, H = height() - p + 1;
    // A pen of width 0 would make the box one pixel larger than the widget; this gives it the same
    // box as width 1.
    if (p == 0) --W, --H;
    const int S = std::min(W, H);
    if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
        // Centres the largest square: W = 200 and H = 100 move X by 50 and leave Y alone.
        X += (W - S) / 2;
        Y += (H - S) / 2;
        W = H = S;
    }
    const QRect stockBox(X, Y, W, H);
    const auto square = [&](QPoint P) { painter.drawRect(handleBox(P)); };
    const auto circle = [&](QPoint P) { painter.drawEllipse(handleBox(P)); };
    // A curve's line is dotted; its handles and every other line solid.
    const auto dotted = [&](QPoint P0, QPoint C, QPoint P1) {
        QPen pen = FPen;
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        drawCurve(painter, P0, C, P1);
        // Puts the solid pen back, since more handles are drawn after a dotted line.
        painter.setPen(FPen);
    };
    switch (FShape) {
    case stRectangle:
    case stSquare:
        painter.drawRect(stockBox);
        break;
    case stRoundRect:
    case stRoundSquare:
        painter.drawRoundedRect(stockBox, S / 8.0, S / 8.0);
        break;
    case stEllipse:
    case stCircle:
        painter.drawEllipse(stockBox);
        break;
    case stBSplineCurve:
        for (int i = 0; i < 3; ++i)
            square(FCurve1[size_t(i)]);
        drawCurve(painter, FCurve1[0], FCurve1[1], FCurve1[2]);
        break;
    case stEyebrowcurve:
    case stEyeShape:
        for (const auto& [curve, line] :
             {std::pair{&FCurve1, FShowCurve1Line}, std::pair{&FCurve2, FShowCurve2Line}}) {
            const TShapeCurve& c = *curve;
            square(c[0]);
            circle(c[1]);
            square(c[2]);
            if (line) dotted(c[0], c[1], c[2]);
            // The eye outline adds a second arc between the same two ends, bent by c[3]; eyebrows
            // stop here.
            if (FShape != stEyeShape) continue;
            circle(c[3]);
            if (line) dotted(c[0], c[3], c[2]);
        }
        break;
    case stLayerFrame: {
        const auto& [tl, bl, tr, br] = FCorners;
        // Goes round the frame; FCorners' own order would make the polygon cross itself.
        const QPoint outline[] = {tl, tr, br, bl};
        painter.drawPolygon(outline, 4);
        painter.drawEllipse(handleBox(FCentre));
        painter.drawLine(FCentre.x() - 10, FCentre.y(), FCentre.x() + 10, FCentre.y());
        painter.drawLine(FCentre.x(), FCentre.y() - 10, FCentre.x(), FCentre.y() + 10);
        for (QPoint corner : FCorners)
            square(corner);
        for (int i : {0, 1, 3, 2})
            square(FEdgeMiddles[size_t(i)]);
        // The rotation handle is a solid disc, drawn plainly so it shows on any picture.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setPen(QPen(Qt::black));
        // A brush without a pattern still carries a colour, and a QBrush made from it is solid;
        // otherwise the disc would be only a ring.
        painter.setBrush(FBrush.style() == Qt::NoBrush ? QBrush(FBrush.color()) : FBrush);
        const QPoint r = FRotateHandle;
        painter.drawEllipse(QRect(QPoint(r.x() - kRotateRadius, r.y() - kRotateRadius),
                                  QPoint(r.x() + kRotateRadius, r.y() + kRotateRadius)));
        break;
    }
    case stPolyLine:
        if (!FPolyPoints.empty()) painter.drawPolyline(FPolyPoints.data(), int(FPolyPoints.size()));
        break;
    }
}

} // namespace tessel
