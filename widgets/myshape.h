// A shape drawn over an image view: a stock shape, the free-transform frame of a layer with
// its handles, one quadratic curve, two eyebrow curves, two eye outlines or a polyline. It
// keeps view coordinates only and tells which handle lies under a point; the view's owner
// maps its document points in and turns the hit codes into drags. Mouse input passes
// through to the view below.
#pragma once
#include <QBrush>
#include <QPen>
#include <QPoint>
#include <QWidget>

#include <array>
#include <vector>

namespace tessel {

enum TShapeType {
    stRectangle,
    stSquare,
    stRoundRect,
    stRoundSquare,
    stEllipse,
    stCircle,
    stLayerFrame,
    stBSplineCurve,
    stEyebrowcurve,
    stEyeShape,
    stPolyLine,
};

// Start, middle, end and second middle (used by stEyeShape only).
using TShapeCurve = std::array<QPoint, 4>;

class TQvShape : public QWidget {
    Q_OBJECT
public:
    explicit TQvShape(QWidget* Parent = nullptr);

    TShapeType Shape() const { return FShape; }
    // Repaints only when the kind changes.
    void SetShape(TShapeType Value);
    const QPen& Pen() const { return FPen; }
    const QBrush& Brush() const { return FBrush; }
    void SetPen(const QPen& Value);
    void SetBrush(const QBrush& Value);
    // Lines drawn with the inverse of what lies under them (the view's picture shows through).
    void SetInvertingPen(bool Value);

    // Frame corners in the layer's own order: top-left, bottom-left, top-right, bottom-right.
    void SetFrame(QPoint TopLeft, QPoint BottomLeft, QPoint TopRight, QPoint BottomRight, QPoint Centre);
    const std::array<QPoint, 4>& Corners() const { return FCorners; }
    QPoint Centre() const { return FCentre; }
    // Left, bottom, right and top edge middles.
    const std::array<QPoint, 4>& EdgeMiddles() const { return FEdgeMiddles; }
    QPoint RotateHandle() const { return FRotateHandle; }

    // Start, middle and end of both curves; the second middles keep their values.
    void SetEyebrowCurvePoints(QPoint Start1, QPoint Middle1, QPoint End1, QPoint Start2, QPoint Middle2,
                               QPoint End2);
    void SetEyeShapePoints(const TShapeCurve& Curve1, const TShapeCurve& Curve2);
    // Whether each curve's dotted line is drawn (handles are drawn either way); takes effect
    // at the next repaint.
    void SetCurveLinesVisible(bool Show1, bool Show2);
    const TShapeCurve& Curve1() const { return FCurve1; }
    const TShapeCurve& Curve2() const { return FCurve2; }
    void SetPolyPoints(std::vector<QPoint> Points);

    // The frame handle under (X, Y): 2-5 corners TL, BL, TR, BR, 6 left, 7 bottom, 9 right,
    // 8 top edge middle, 1 rotation handle, 0 none. Corners win over edges, edges over the
    // rotation handle.
    int HitTestFrame(int X, int Y) const;
    // The curve handle under (X, Y): 3/4 start, 5/6 middle, 7/8 end, 9/10 second middle (eye
    // outlines only) of curve 1/2; else 1 or 2 strictly inside a curve's bounding box; 0.
    int HitTestCurves(int X, int Y) const;

    // The quadratic curve from P0 with control C to P1 as the 21 points of its 20 segments.
    static std::array<QPoint, 21> QuadraticPoints(QPoint P0, QPoint C, QPoint P1);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    void StyleChanged();
    void UpdateFrameHandles();

    TShapeType FShape = stEyebrowcurve;
    QPen FPen;
    QBrush FBrush;
    bool FInverting = false;
    std::array<QPoint, 4> FCorners{};
    QPoint FCentre;
    std::array<QPoint, 4> FEdgeMiddles{};
    QPoint FRotateHandle;
    TShapeCurve FCurve1{}, FCurve2{};
    bool FShowCurve1Line = false, FShowCurve2Line = false;
    std::vector<QPoint> FPolyPoints;
};

} // namespace tessel
