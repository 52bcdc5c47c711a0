/*
 * Turns a polygon of document points into a mask and uses it to lower a layer's alpha as one
 * undoable step. The polygon is painted into a temporary picture limited to the area that can
 * matter, copied into a scratch selection and feathered there. The resulting bounds decide whether
 * a step is opened at all and limit the pixels that are then changed.
 */
#include "engine/PolygonCut.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace tessel {

TRect PolygonCutMask(const std::vector<TPoint>& Points, const TDABLayer& Layer, TDABSelect& Scratch,
                     double Feather) {
    Scratch.Deselect();
    if (Points.empty()) return {};
    int minX = Points[0].X, maxX = minX, minY = Points[0].Y, maxY = minY;
    for (const TPoint& P : Points) {
        minX = std::min(minX, P.X);
        maxX = std::max(maxX, P.X);
        minY = std::min(minY, P.Y);
        maxY = std::max(maxY, P.Y);
    }
    if (maxX <= minX || maxY <= minY) return {};
    // What the mask can hold and what its feather can carry into the layer.
    const int reach = std::isfinite(Feather) ? int(std::ceil(3 * std::clamp(Feather, 0.0, 1e4))) + 2 : 2;
    // A Feather of 2.5 gives a reach of ceil(7.5) + 2 = 10 pixels. The sums are 64-bit because
    // extreme coordinates would overflow an int.
    const int64_t left = std::max<int64_t>({minX, Scratch.Left, int64_t(Layer.Left) - reach});
    const int64_t top = std::max<int64_t>({minY, Scratch.Top, int64_t(Layer.Top) - reach});
    const int64_t right = std::min<int64_t>({maxX, int64_t(Scratch.Left) + Scratch.W, int64_t(Layer.Left) + Layer.W + reach});
    const int64_t bottom = std::min<int64_t>({maxY, int64_t(Scratch.Top) + Scratch.H, int64_t(Layer.Top) + Layer.H + reach});
    if (right <= left || bottom <= top) return {};
    QImage Picture(int(right - left), int(bottom - top), QImage::Format_RGB32);
    Picture.fill(Qt::black);
    {
        // The block ends the painter before the picture's pixels are read below.
        QPolygon Polygon;
        for (const TPoint& P : Points)
            Polygon << QPoint(int(P.X - left), int(P.Y - top));
        QPainter Painter(&Picture);
        // Without smoothing the picture holds only black and white, so one colour byte per pixel
        // tells inside from outside.
        Painter.setRenderHint(QPainter::Antialiasing, false);
        Painter.setPen(QPen(Qt::white, 0));
        Painter.setBrush(Qt::white);
        Painter.drawPolygon(Polygon, Qt::OddEvenFill);
    }
    const bool hard = Scratch.HasHardMask();
    for (int y = 0; y < Picture.height(); ++y) {
        const uint8_t* row = Picture.constScanLine(y);
        const int docY = int(top) + y;
        for (int x = 0; x < Picture.width(); ++x) {
            const uint8_t blue = row[4 * x];
            // Both indices lie within the selection because the painted area was clipped to its
            // extent.
            const int px = int(left) + x - Scratch.Left, py = docY - Scratch.Top;
            if (hard)
                Scratch.HardMask[px][py] = blue >= 128;
            else
                Scratch.Mask.Column(px)[py] = blue;
        }
    }
    Scratch.SetHasSelection(true);
    Scratch.Feather(Feather);
    // Measured after feathering, so the softened edge outside the polygon counts too.
    TRect bounds;
    Scratch.GetBounds(bounds);
    bounds = {std::max(bounds.Left, Layer.Left), std::max(bounds.Top, Layer.Top),
              std::min(bounds.Right, Layer.Left + Layer.W), std::min(bounds.Bottom, Layer.Top + Layer.H)};
    if (bounds.Right <= bounds.Left || bounds.Bottom <= bounds.Top) return {};
    return bounds;
}

// The distance is scaled to view pixels and truncated: at 50 percent, 9 document pixels give 4 and
// close the polygon, 10 give 5 and do not.
bool ClosesPolygon(const std::vector<TPoint>& Points, TPoint P, int Zoom) {
    if (Points.size() < 2) return false;
    const TPoint& first = Points.front();
    return std::abs((int64_t(first.X) - P.X) * Zoom / 100) < 5 && std::abs((int64_t(first.Y) - P.Y) * Zoom / 100) < 5;
}

void CutAlphaByMask(TDABLayer& Layer, const TDABSelect& Mask, const TRect& Bounds) {
    if (!Layer.Alpha) return;
    const int x0 = std::max(Bounds.Left, Layer.Left), x1 = std::min(Bounds.Right, Layer.Left + Layer.W);
    const int y0 = std::max(Bounds.Top, Layer.Top), y1 = std::min(Bounds.Bottom, Layer.Top + Layer.H);
    for (int x = x0; x < x1; ++x) {
        uint8_t* alpha = Layer.Alpha->Column(x - Layer.Left);
        for (int y = y0; y < y1; ++y) {
            uint8_t& a = alpha[y - Layer.Top];
            // Mask 0 keeps the alpha and 255 clears it; alpha 200 under mask 128 gives 200 × 127 /
            // 255 = 99, rounded down.
            a = uint8_t(a * (255 - Mask.Mask.GetPixel(x, y)) / 255);
        }
    }
}

bool PolygonCutStep(THistoryRecorder& Recorder, int Kind, TDABLayer& Layer, int Width, int Height,
                    const std::vector<TPoint>& Points, double Feather, const std::string& Caption,
                    const std::function<void(const TRect&)>& Mark) {
    TDABSelect scratch(Width, Height, false);
    const TRect bounds = PolygonCutMask(Points, Layer, scratch, Feather);
    if (bounds.Right <= bounds.Left || bounds.Bottom <= bounds.Top) return false;
    // The order matters: the mask is tested first so a miss opens no step, Prepare must see the
    // alpha uncut, and Mark runs before Add, which records nothing for an empty history rectangle.
    Recorder.Prepare(Kind);
    Mark(bounds);
    CutAlphaByMask(Layer, scratch, bounds);
    Recorder.Add(Kind, Caption, kPixelAlpha);
    return true;
}

} // namespace tessel
