// The face outline drawn over the face-rotate view: a face (round forehead over a half
// ellipse chin), a turned ellipse with its two guide lines with or without resize handles,
// or a straight line. Its geometry is given in view pixels by its owner; laying it out
// records where its handles lie, and the owner hit-tests against them. The geometry is a
// plain value (TFaceOutline) so it can be checked without a window; TQvFaceShape draws it.
#pragma once

#include <QBrush>
#include <QPen>
#include <QPoint>
#include <QWidget>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace tessel {

enum class TFShapeType { FaceShape = 0, Line = 1, Ellipse = 2, EllipseNoResizeBox = 3 };

// What TFaceOutline::HitTest answers.
enum TFaceHit : uint8_t {
    fhTop = 0,
    fhRight = 1,
    fhBottom = 2,
    fhLeft = 3,
    fhRotation = 4,
    fhInside = 5,
    fhOutside = 6,
    fhCLine = 7,
    fhHLine = 8,
};

class TFaceOutline {
public:
    // ---- geometry (view pixels, radians with y down) ----
    int A = 100;        // half-width along the turned horizontal axis
    int B = 160;        // half-height along the turned vertical axis
    float Angle = 0;
    QPoint Centre{200, 200};
    QPoint LineStart{0, 0}, LineEnd{300, 300}; // the Line shape
    TFShapeType Shape = TFShapeType::FaceShape;

    // Guide line positions, kept within their limits as they are set; changing a limit
    // does not re-clamp the position.
    float CLinePos() const { return FCLine; }
    float HLinePos() const { return FHLine; }
    void SetCLinePos(float Value) { FCLine = clampPos(Value, FMinC, FMaxC); }
    void SetHLinePos(float Value) { FHLine = clampPos(Value, FMinH, FMaxH); }
    void SetMaxCLinePos(float Value) { FMaxC = clampMax(Value, FMinC); }
    void SetMinCLinePos(float Value) { FMinC = clampMin(Value, FMaxC); }
    void SetMaxHLinePos(float Value) { FMaxH = clampMax(Value, FMinH); }
    void SetMinHLinePos(float Value) { FMinH = clampMin(Value, FMaxH); }
    float MaxCLinePos() const { return FMaxC; }
    float MinCLinePos() const { return FMinC; }

    // Points around the outline: up to 10 become 10, odd values one less.
    int Sampling() const { return FSampling; }
    void SetSampling(int Value) { FSampling = Value <= 10 ? 10 : Value - (Value & 1); }

    // ---- laid out ----
    // Records the handle and guide line points and the segments to draw.
    void Layout();
    QPoint PointTop, PointRight, PointBottom, PointLeft, RotationHandle;
    std::array<QPoint, 2> CLine{}, HLine{};
    std::vector<std::pair<QPoint, QPoint>> Segments; // the outline and its guide lines
    std::vector<QPoint> Squares;                     // resize handles (10 × 10)
    bool HasRotationCircle = false;                  // a 10-pixel circle round RotationHandle

    // What lies under view point (X, Y), by the last layout.
    uint8_t HitTest(int X, int Y) const;

private:
    static float clampPos(float V, float Min, float Max) { return V < Min ? Min : V >= Max ? Max : V; }
    static float clampMax(float V, float Min) { return V <= Min ? Min : V <= 0 ? 0 : V >= 1 ? 1 : V; }
    static float clampMin(float V, float Max) { return V >= Max ? Max : V <= 0 ? 0 : V >= 1 ? 1 : V; }
    void LayoutFace();
    void LayoutEllipse();
    QPoint At(double X, double Y) const; // Centre + the turned (X, Y), rounded
    // Count segments of the ellipse from PointRight, Step radians apart; the last point.
    QPoint AppendEllipse(int Count, float Step);

    float FCLine = 0.5f, FHLine = 0.5f;
    float FMaxC = 0.9f, FMinC = 0.1f, FMaxH = 0.9f, FMinH = 0.1f;
    int FSampling = 30;
    double FCos = 1, FSin = 0;
};

// The outline as a transparent control over the view; mouse input passes to its owner.
class TQvFaceShape : public QWidget {
    Q_OBJECT
public:
    explicit TQvFaceShape(QWidget* Parent = nullptr);

    TFaceOutline& Outline() { return FOutline; }
    const TFaceOutline& Outline() const { return FOutline; }
    void SetShape(TFShapeType Value);
    void SetPen(const QPen& Value);
    // Lays the outline out again and repaints it.
    void Refresh();
    uint8_t HitTest(int X, int Y) const { return FOutline.HitTest(X, Y); }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TFaceOutline FOutline;
    QPen FPen;
};

} // namespace tessel
