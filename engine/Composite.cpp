/*
 * Fits layers to the canvas, blends one pixel from up to three layers, and maps canvas points back
 * into a layer for a transform preview. CompositeAt works from front to back: each layer takes
 * part of a weight of 255, and the back layer, a plain grey or the checkerboard gets the rest. One
 * layer may be read at a different point from the others, so it can be shown moved without
 * changing its pixels. TTransformPreviewMap computes its sines, cosines and centre once, and Map
 * then uses them for each point.
 */
#include "engine/Composite.h"

#include "engine/core.h"

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

int roundClamped(double Value) {
    // Only NaN differs from itself. The clamp below keeps the conversion to int within range.
    if (!(Value == Value)) return 0;
    return int(std::nearbyint(std::clamp(Value, -1e9, 1e9)));
}

bool covers(const TDABLayer& Layer, int X, int Y) {
    // A negative difference wraps to a huge unsigned number, so one comparison tests both ends.
    // With Left 10 and W 5, X = 14 gives 4 and is covered, while X = 9 is not.
    return unsigned(X - Layer.Left) < unsigned(Layer.W) && unsigned(Y - Layer.Top) < unsigned(Layer.H);
}

} // namespace

void PutOnCanvas(TDABLayer& Layer, int Width, int Height) {
    if (Layer.W == Width && Layer.H == Height && Layer.Left == 0 && Layer.Top == 0) return;
    // The copy keeps the old pixels and position, which CopyOverlap needs after the layer has been
    // resized and moved.
    const std::unique_ptr<TDABLayer> copy = CopyLayer(Layer);
    Layer.SetSize(Width, Height);
    Layer.SetPosition(0, 0);
    Layer.CopyOverlap(*copy);
}

uint8_t LayerAlphaAt(const TDABLayer& Layer, int X, int Y) {
    if (Layer.Alpha) return Layer.Alpha->GetPixel(X, Y);
    return covers(Layer, X, Y) ? 255 : 0;
}

// ---- checkerboard and composite ----

void TCheckerboard::Build(int Width, int Height, int Zoom) {
    Columns.assign(size_t(std::max(Width, 0)), 0);
    Rows.assign(size_t(std::max(Height, 0)), 0);
    // Leaves both patterns zeroed and avoids dividing by zero.
    if (Zoom <= 0) return;
    // A cell stays about eight view pixels wide: 8 document pixels at zoom 100, 16 at 50. The
    // minimum of 1 keeps the divisions below valid.
    const int cell = std::max(int(std::nearbyint(800.0 / Zoom + 0.5)), 1);
    for (size_t i = 0; i < Columns.size(); ++i)
        Columns[i] = (i / size_t(cell)) % 2 == 0;
    for (size_t j = 0; j < Rows.size(); ++j)
        Rows[j] = (j / size_t(cell)) % 2 == 0;
}

void CompositeAt(const TCompositeLayers& Set, const TCheckerboard& Checker, int X, int Y, uint8_t* Pixel,
                 const TDABLayer* Moved, int MX, int MY, int Grey) {
    int f = 255, sum[3] = {0, 0, 0};
    const auto add = [&](const TDABLayer& Layer, int Weight) {
        // The moved layer is recognised by its address, so Moved must point to the very object
        // held in Set.
        const int x = &Layer == Moved ? MX : X, y = &Layer == Moved ? MY : Y;
        sum[0] += Layer.B.GetPixel(x, y) * Weight;
        sum[1] += Layer.G.GetPixel(x, y) * Weight;
        sum[2] += Layer.R.GetPixel(x, y) * Weight;
    };
    const auto alpha = [&](const TDABLayer& Layer) {
        return &Layer == Moved ? LayerAlphaAt(Layer, MX, MY) : LayerAlphaAt(Layer, X, Y);
    };
    if (Set.Front) {
        const int a = alpha(*Set.Front);
        add(*Set.Front, a);
        f = 255 - a;
    }
    if (f > 0 && Set.Middle) {
        const int pa = alpha(*Set.Middle);
        // With the full weight left, the middle layer's alpha is used as it is; 255 * 255 >> 8
        // would give 254 and let the back show through.
        const int o = f == 255 ? pa : (f * pa) >> 8;
        add(*Set.Middle, o);
        f -= o;
    }
    if (f > 0) {
        const TDABLayer* back = Set.Back;
        // The back layer's own alpha is not consulted, only whether its rectangle covers the
        // point.
        const bool backShows = back && (Set.BackEverywhere || (back == Moved ? covers(*back, MX, MY)
                                                                             : covers(*back, X, Y)));
        if (backShows) {
            add(*back, f);
        } else {
            const int g = Grey >= 0 ? Grey : Checker.Grey(X, Y);
            for (int& s : sum)
                s += g * f;
        }
    }
    for (int k = 0; k < 3; ++k)
        Pixel[k] = uint8_t(sum[k] >> 8);
}

TTransformPreviewMap::TTransformPreviewMap(const TRect& Extent, double Theta0, int DX, int DY, double AngleDelta,
                                           double ScaleX, double ScaleY)
    : FValid(std::isfinite(ScaleX) && std::isfinite(ScaleY) && ScaleX != 0 && ScaleY != 0 &&
             std::isfinite(AngleDelta) && std::isfinite(Theta0)),
      FDX(DX), FDY(DY), FLeft(Extent.Left), FTop(Extent.Top), FHalfW((Extent.Right - Extent.Left) / 2),
      FHalfH((Extent.Bottom - Extent.Top) / 2), FAngle(AngleDelta), FScaleX(ScaleX), FScaleY(ScaleY) {
    // Map divides by the scales, so zero or non-finite values are refused here and the
    // trigonometry is skipped.
    if (!FValid) return;
    FTheta0 = Theta0;
    FC1 = std::cos(AngleDelta + Theta0);
    FS1 = std::sin(AngleDelta + Theta0);
    FC0 = std::cos(-Theta0);
    FS0 = std::sin(-Theta0);
    // The centre of the scaled frame, which grows from its left edge: 10 to 110 at scale 2 gives
    // 100 + 10 = 110.
    FCX = roundClamped(ScaleX * (Extent.Right - Extent.Left) / 2) + FLeft;
    FCY = roundClamped(ScaleY * (Extent.Bottom - Extent.Top) / 2) + FTop;
}

double TTransformPreviewMap::TopEdgeAngle(const TDABLayer& Layer) {
    const auto& c = Layer.R.Corners();
    // atan2 keeps the direction of the edge, so a mirrored level edge gives pi, and coinciding
    // corners give 0 without a division.
    return std::atan2(double(c[kTopRight].Y - c[kTopLeft].Y), double(c[kTopRight].X - c[kTopLeft].X));
}

void TTransformPreviewMap::Map(int X, int Y, int& U, int& V) const {
    // The shift is undone first. With FDX 5, FLeft 10, scale 2 and no turn, X = 35 gives U = (30 -
    // 10) / 2 = 10.
    const double x = X - FDX, y = Y - FDY;
    if (FAngle == 0) {
        U = roundClamped((x - FLeft) / FScaleX);
        V = roundClamped((y - FTop) / FScaleY);
    } else {
        const double a = x - FCX, b = y - FCY;
        U = roundClamped((a * FC1 + b * FS1 + FCX - FLeft) / FScaleX);
        V = roundClamped((b * FC1 - a * FS1 + FCY - FTop) / FScaleY);
    }
    if (FTheta0 != 0) {
        // Both results are worked out before U and V are overwritten, since each needs the two old
        // values.
        const int ur = roundClamped((U - FHalfW) * FC0 + (V - FHalfH) * FS0 + FHalfW);
        const int vr = roundClamped((V - FHalfH) * FC0 - (U - FHalfW) * FS0 + FHalfH);
        U = ur;
        V = vr;
    }
}

} // namespace tessel
