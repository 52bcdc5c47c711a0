/*
 * Carries a free transform from the pointer to the pixels. A drag settles its mode at the press,
 * and MoveTo then derives the new corners, for all but a plain move from the frame at the press,
 * and hands them out only once they pass its checks. TFrameMetrics compares the frame with an
 * earlier reference to get the angle and scales. TransformLayer applies these by turning the layer
 * upright, scaling it and turning it again, and TransformLayerStep wraps that in a history step.
 */
#include "engine/TransformFrame.h"

#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>

#include "imageio/ImageBuffer.h"

namespace tessel {

namespace {

struct TVec {
    double X, Y;
};

TVec operator-(TPoint A, TPoint B) {
    return {double(A.X) - B.X, double(A.Y) - B.Y};
}
double dot(TVec A, TVec B) {
    return A.X * B.X + A.Y * B.Y;
}
double length(TVec V) {
    return std::hypot(V.X, V.Y);
}

// Frame coordinates stay far inside int range; anything beyond is no answer.
constexpr double kFarthest = 1e8;

// Converting NaN or a value beyond int's range to int is undefined, so both end here. NaN needs
// the isfinite test, since its comparison with kFarthest is false.
std::optional<int> roundedCoordinate(double V) {
    if (!std::isfinite(V) || std::fabs(V) > kFarthest) return std::nullopt;
    return int(std::nearbyint(V));
}

std::optional<TPoint> roundedPoint(double X, double Y) {
    const auto x = roundedCoordinate(X), y = roundedCoordinate(Y);
    if (!x || !y) return std::nullopt;
    return TPoint{*x, *y};
}

// Base + T × (Point − Base).
std::optional<TPoint> along(TPoint Base, TPoint Point, double T) {
    const TVec d = Point - Base;
    return roundedPoint(Base.X + T * d.X, Base.Y + T * d.Y);
}

TPoint cornerMean(const TTransformFrame& F) {
    return {(F.TL.X + F.BL.X + F.TR.X + F.BR.X) / 4, (F.TL.Y + F.BL.Y + F.TR.Y + F.BR.Y) / 4};
}

// Which corner a hit code grabs, and its opposite.
TPoint TTransformFrame::*cornerOf(int Index) {
    // The order is that of hit codes 2 to 5, so Index is the code minus 2 and must lie in 0..3.
    // Opposite corners have indices that add up to 3, which oppositeOf relies on: BL (1) faces TR
    // (2).
    static constexpr std::array<TPoint TTransformFrame::*, 4> kCorners{
        &TTransformFrame::TL, &TTransformFrame::BL, &TTransformFrame::TR, &TTransformFrame::BR};
    return kCorners[Index];
}
TPoint TTransformFrame::*oppositeOf(int Index) {
    return cornerOf(3 - Index);
}

} // namespace

TFrameReference TFrameReference::Of(const TTransformFrame& F) {
    const TVec top = F.TR - F.TL;
    return {std::atan2(top.Y, top.X), length(top), length(F.BL - F.TL)};
}

TFrameMetrics TFrameMetrics::Of(const TTransformFrame& F, const TFrameReference& Reference) {
    const TVec top = F.TR - F.TL;
    TFrameMetrics m;
    m.Angle = std::atan2(top.Y, top.X) - Reference.Angle;
    if (Reference.Width > 0) m.ScaleX = length(top) / Reference.Width;
    if (Reference.Height > 0) m.ScaleY = length(F.BL - F.TL) / Reference.Height;
    return m;
}

TPoint FrameTranslate(const TTransformFrame& Frame, const TFrameMetrics& Metrics, TPoint TargetCentre,
                      TPoint LayerOrigin) {
    // The target's centre is first scaled about LayerOrigin: with origin 10, centre 60 and scale 2
    // it lands at 110, so a frame centre at 120 gives an offset of 10.
    const double x = Frame.C.X - ((double(TargetCentre.X) - LayerOrigin.X) * Metrics.ScaleX + LayerOrigin.X);
    const double y = Frame.C.Y - ((double(TargetCentre.Y) - LayerOrigin.Y) * Metrics.ScaleY + LayerOrigin.Y);
    return {int(std::nearbyint(x)), int(std::nearbyint(y))};
}

int TransformPreviewQuality(int Zoom) {
    if (Zoom < 26) return 3;
    if (Zoom < 51) return 2;
    if (Zoom < 101) return 1;
    return 0;
}

TPoint FramePointToView(TPoint P, int Zoom, TPoint Origin) {
    return {int(std::nearbyint(double(P.X) * Zoom / 100 + Origin.X)),
            int(std::nearbyint(double(P.Y) * Zoom / 100 + Origin.Y))};
}

double PointerTurnDegrees(TPoint Centre, TPoint From, TPoint To) {
    const TVec a = From - Centre, b = To - Centre;
    // The difference is not folded back into ±180: a turn from 170 to −170 degrees reads as −340
    // instead of 20, which ends in the same direction.
    return (std::atan2(b.Y, b.X) - std::atan2(a.Y, a.X)) * 180 / std::numbers::pi;
}

bool FrameMoveCounts(TPoint P, TPoint Last) {
    const TVec d = P - Last;
    return dot(d, d) >= 1;
}

TFrameDrag::TFrameDrag(const TTransformFrame& Start, int Hit, bool Shift, TPoint Press)
    : FStart(Start), FPress(Press), FLast(Press) {
    if (Hit == 1) {
        FMode = fdRotate;
    } else if (Hit >= 2 && Hit <= 5) {
        const int corner = Hit - 2; // TL, BL, TR, BR
        // The corner modes follow the hit order: code 4 with Shift gives corner 2 and mode 3 + 2,
        // fdCornerTR.
        FMode = Shift ? fdCornerTL + corner : fdUniformScale;
        FAnchor = Start.*oppositeOf(corner);
    } else if (Hit >= 6 && Hit <= 9) {
        // The overlay numbers the edges left, bottom, top, right.
        static constexpr std::array<int, 4> kEdges{fdEdgeLeft, fdEdgeBottom, fdEdgeTop, fdEdgeRight};
        FMode = kEdges[Hit - 6];
    }
}

TFrameDrag TFrameDrag::ForCropFrame(const TTransformFrame& Start, int Hit, bool Proportional, TPoint Press) {
    // Proportional goes in inverted as Shift, so the constructor already gives a corner the right
    // mode; only the edges need changing below.
    TFrameDrag Drag(Start, Hit, !Proportional, Press);
    if (Proportional && Hit >= 6 && Hit <= 9) {
        // The overlay numbers the edges left, bottom, top, right.
        static constexpr std::array<TPoint TTransformFrame::*, 4> kAnchors{
            &TTransformFrame::BR, &TTransformFrame::TL, &TTransformFrame::BR, &TTransformFrame::TL};
        // The anchor is a corner of the edge facing the grabbed one, so that edge's distance from
        // it can set the factor.
        Drag.FMode = fdUniformScale;
        Drag.FAnchor = Start.*kAnchors[Hit - 6];
    }
    return Drag;
}

bool TFrameDrag::MoveTo(TPoint P, TTransformFrame& Frame) {
    const TTransformFrame& S = FStart;
    // Work goes on in a copy, so a false return leaves Frame as it was. The modes other than
    // fdMove place their points from FStart, which keeps rounding errors from piling up over a
    // long drag.
    TTransformFrame f = Frame;
    switch (FMode) {
    case fdMove: {
        // A move counts from the last pointer position, so FLast must advance with it or the next
        // call would add the same distance again. Whole-pixel shifts have no rounding to build up.
        const int dx = P.X - FLast.X, dy = P.Y - FLast.Y;
        for (TPoint* q : {&f.TL, &f.BL, &f.TR, &f.BR, &f.C})
            *q = {q->X + dx, q->Y + dy};
        FLast = P;
        Frame = f;
        return true;
    }
    case fdRotate: {
        const TVec now = P - Frame.C, press = FPress - Frame.C;
        const double theta = std::atan2(now.Y, now.X) - std::atan2(press.Y, press.X);
        const double c = std::cos(theta), s = std::sin(theta);
        for (auto corner :
             {&TTransformFrame::TL, &TTransformFrame::BL, &TTransformFrame::TR, &TTransformFrame::BR}) {
            const TVec q = S.*corner - S.C;
            const auto turned = roundedPoint(q.X * c - q.Y * s + S.C.X, q.X * s + q.Y * c + S.C.Y);
            if (!turned) return false;
            f.*corner = *turned;
        }
        // The pivot is copied, not averaged, because the mean of the rounded corners could wander
        // from it.
        f.C = S.C;
        break;
    }
    case fdUniformScale: {
        const TPoint A = FAnchor;
        // The axis on which the pointer is farther from the anchor decides. With the anchor at (0,
        // 0), the press at (100, 50) and P at (150, 60), X decides and the factor is 150 / 100 =
        // 1.5 for both axes.
        const bool byX = std::abs(P.Y - A.Y) < std::abs(P.X - A.X);
        const double from = byX ? FPress.X - A.X : FPress.Y - A.Y;
        if (from == 0) return false;
        const double factor = (byX ? P.X - A.X : P.Y - A.Y) / from;
        for (auto point : {&TTransformFrame::TL, &TTransformFrame::BL, &TTransformFrame::TR,
                           &TTransformFrame::BR, &TTransformFrame::C}) {
            const auto scaled = along(A, S.*point, factor);
            if (!scaled) return false;
            f.*point = *scaled;
        }
        break;
    }
    case fdCornerTL:
    case fdCornerBL:
    case fdCornerTR:
    case fdCornerBR: {
        const int corner = FMode - fdCornerTL;
        const TPoint O = S.*oppositeOf(corner);
        f.*cornerOf(corner) = P;
        f.*oppositeOf(corner) = O;
        // The two other corners slide along their start edges from O to the foot of the
        // perpendicular from P: the edges keep their directions.
        for (int other = 0; other < 4; ++other) {
            if (other == corner || other == 3 - corner) continue;
            const TVec edge = S.*cornerOf(other) - O;
            const double len2 = dot(edge, edge);
            if (len2 == 0) return false;
            // With O at (0, 0), the edge's end at (100, 0) and P at (130, 40), the fraction is
            // 13000 / 10000 = 1.3 and the end moves to (130, 0).
            const auto moved = along(O, S.*cornerOf(other), dot(P - O, edge) / len2);
            if (!moved) return false;
            f.*cornerOf(other) = *moved;
        }
        break;
    }
    default: { // edges
        // Grabbed corners, each with the corner of the opposite edge it moves away from.
        struct TEdge {
            TPoint TTransformFrame::*A, TTransformFrame::*FromA, TTransformFrame::*B, TTransformFrame::*FromB;
            bool AcrossTop; // the frame's extent across this edge is the top edge's length
        };
        static constexpr TEdge kLeft{&TTransformFrame::TL, &TTransformFrame::TR, &TTransformFrame::BL,
                                     &TTransformFrame::BR, true};
        static constexpr TEdge kRight{&TTransformFrame::TR, &TTransformFrame::TL, &TTransformFrame::BR,
                                      &TTransformFrame::BL, true};
        static constexpr TEdge kBottom{&TTransformFrame::BL, &TTransformFrame::TL, &TTransformFrame::BR,
                                       &TTransformFrame::TR, false};
        static constexpr TEdge kTop{&TTransformFrame::TL, &TTransformFrame::BL, &TTransformFrame::TR,
                                    &TTransformFrame::BR, false};
        const TEdge& e = FMode == fdEdgeLeft     ? kLeft
                         : FMode == fdEdgeRight  ? kRight
                         : FMode == fdEdgeBottom ? kBottom
                                                 : kTop;
        const TVec M{(double((S.*e.FromA).X) + (S.*e.FromB).X) / 2,
                     (double((S.*e.FromA).Y) + (S.*e.FromB).Y) / 2};
        const TVec N{(double((S.*e.A).X) + (S.*e.B).X) / 2, (double((S.*e.A).Y) + (S.*e.B).Y) / 2};
        const double L = e.AcrossTop ? length(S.TL - S.TR) : length(S.TL - S.BL);
        if (L == 0) return false;
        // Projects the pointer onto the line from the fixed edge's middle M to the grabbed edge's
        // middle N. In an upright frame 100 wide, a right edge pulled to 150 from the left one
        // gives 150 × 100 / 10000 = 1.5; pointer movement along the edge adds nothing.
        const double t = ((P.X - M.X) * (N.X - M.X) + (P.Y - M.Y) * (N.Y - M.Y)) / (L * L);
        const auto a = along(S.*e.FromA, S.*e.A, t), b = along(S.*e.FromB, S.*e.B, t);
        if (!a || !b) return false;
        f.*e.A = *a;
        f.*e.B = *b;
        break;
    }
    }
    if (FMode != fdRotate) f.C = cornerMean(f);
    // A side that had a length must keep one: a frame folded onto a line has no scale.
    const auto folded = [](TPoint A0, TPoint B0, TPoint A1, TPoint B1) { return !(A0 == B0) && A1 == B1; };
    // Sides without length at the start are exempt, or a frame of zero width could not even be
    // rotated.
    if (folded(S.TL, S.TR, f.TL, f.TR) || folded(S.TL, S.BL, f.TL, f.BL)) return false;
    Frame = f;
    return true;
}

void TransformLayer(TDABLayer& Layer, int Left, int Top, double Angle, double ScaleX, double ScaleY,
                    TLayerResampler Resampler) {
    const auto refuse = [] { throw std::length_error("The transformed layer's size is not supported"); };
    if (!std::isfinite(Angle) || !std::isfinite(ScaleX) || !std::isfinite(ScaleY)) refuse();
    // Within this band a 1000-pixel side changes by at most 0.2 pixel, which rounds away, so the
    // pixels are spared a resampling.
    const auto nearOne = [](double S) { return S >= 0.9998 && S <= 1.0002; };
    const bool scaled = !nearOne(ScaleX) || !nearOne(ScaleY);
    if (Angle != 0 || ScaleX != 1 || ScaleY != 1) {
        const auto& c = Layer.R.Corners();
        const double turn =
            std::atan2(double(c[kTopRight].Y - c[kTopLeft].Y), double(c[kTopRight].X - c[kTopLeft].X)) * 180 /
            std::numbers::pi;
        // Restores the layer's own turn along with the new one: a layer lying at 30 degrees with
        // an Angle of π/2 is turned by −30 first and by 120 at the end.
        const double degrees = Angle * 180 / std::numbers::pi + turn;
        // The size each stage holds, checked before anything changes: the layer upright, scaled,
        // then turned (a turn's resampling may add a pixel on each side).
        const auto fits = [](double W, double H) {
            // The 1e9 test comes first because converting a huge double to int64_t is undefined;
            // NaN fails it too.
            return W < 1e9 && H < 1e9 &&
                   imageSizeAllowed(int64_t(std::ceil(W)) + 2, int64_t(std::ceil(H)) + 2);
        };
        double w = Layer.W, h = Layer.H;
        if (turn != 0) {
            w = std::hypot(double(c[kTopRight].X - c[kTopLeft].X), double(c[kTopRight].Y - c[kTopLeft].Y));
            h = std::hypot(double(c[kBottomLeft].X - c[kTopLeft].X),
                           double(c[kBottomLeft].Y - c[kTopLeft].Y));
            if (!fits(w, h)) refuse();
        }
        if (scaled) {
            w = std::max(1.0, std::fabs(ScaleX) * w);
            h = std::max(1.0, std::fabs(ScaleY) * h);
            if (!fits(w, h)) refuse();
        }
        const double r = degrees * std::numbers::pi / 180;
        const double cs = std::fabs(std::cos(r)), sn = std::fabs(std::sin(r));
        // This is the box around the turned rectangle: 100 × 50 at 30 degrees needs about 111.6 ×
        // 93.3.
        if (!fits(w * cs + h * sn, w * sn + h * cs)) refuse();
        // Scaling sits between the two turns because the scales belong to the layer's own sides;
        // applied to a slanted layer they could shear it.
        if (turn != 0) Layer.RotateAngle(-turn);
        if (scaled) {
            // The size is read from the layer again, since turning it upright may have changed it.
            const int NewW = int(std::max(1.0, std::nearbyint(std::fabs(ScaleX) * Layer.W)));
            const int NewH = int(std::max(1.0, std::nearbyint(std::fabs(ScaleY) * Layer.H)));
            if (Resampler == TLayerResampler::LineFit)
                Layer.ResizeLineFit(NewW, NewH);
            else
                Layer.Resize(NewW, NewH);
        }
        if (degrees != 0) Layer.RotateAngle(degrees);
    }
    // A pure move comes straight here with its pixels untouched. After a reshape, setting the
    // position last makes (Left, Top) final.
    Layer.SetPosition(Left, Top);
}

void TransformLayerStep(THistoryRecorder& Recorder, int Kind, TDABLayer& Layer, int Left, int Top, double Angle,
                        double ScaleX, double ScaleY, const std::string& Caption,
                        const std::function<void(const TRect& Extent, bool After)>& Mark) {
    // The exact 0 lets the tests below see a pure move; 0.001 radian is about 0.06 degrees.
    if (std::fabs(Angle) < 0.001) Angle = 0;
    const bool reshaped = Angle != 0 || ScaleX != 1 || ScaleY != 1;
    if (!reshaped && Left == Layer.Left && Top == Layer.Top) return;
    const auto extent = [&] { return TRect{Layer.Left, Layer.Top, Layer.Left + Layer.W, Layer.Top + Layer.H}; };
    // Prepare runs before the layer changes and outside the try, so Cancel answers only a step
    // whose preparation succeeded.
    Recorder.Prepare(Kind);
    try {
        Mark(extent(), false);
        TransformLayer(Layer, Left, Top, Angle, ScaleX, ScaleY, TLayerResampler::LineFit);
        Mark(extent(), true);
        Recorder.Add(Kind, Caption, reshaped ? kPixelRGBA : kPixelNone);
    } catch (...) {
        Recorder.Cancel(Kind);
        throw;
    }
}

} // namespace tessel
