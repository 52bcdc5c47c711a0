// What the view painters of the document and of the workspaces share: the transparency
// checkerboard, the composite of up to three layers over it, and where the free-transform
// preview reads the transformed layer.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/dabElement.h"

namespace tessel {

// The parity tables of the transparency checkerboard: cells of Round(800 / zoom + 0.5)
// document pixels; white where a column's and a row's cells are both even or both odd,
// grey 180 where they differ.
class TCheckerboard {
public:
    // Tables for a Width × Height canvas at Zoom percent; a zoom of 0 or less turns the
    // pattern off (white everywhere).
    void Build(int Width, int Height, int Zoom);
    // 255 or 180 at document pixel (X, Y); 255 outside the canvas.
    int Grey(int X, int Y) const {
        const bool inside = unsigned(X) < Columns.size() && unsigned(Y) < Rows.size();
        return !inside || Columns[size_t(X)] == Rows[size_t(Y)] ? 255 : 180;
    }

    std::vector<uint8_t> Columns; // 1 where the column's cell is even
    std::vector<uint8_t> Rows;
};

// The layers of a composite: each colour weighted by what the layers above it leave. A
// null layer is absent or hidden; a layer without alpha counts as opaque where it lies.
struct TCompositeLayers {
    const TDABLayer* Front = nullptr;  // by its alpha
    const TDABLayer* Middle = nullptr; // by its alpha, within the weight the front leaves
    const TDABLayer* Back = nullptr;   // opaque, in the weight left, where it lies
    // The weight left over where the back layer does not lie: the checkerboard (false),
    // or the back layer's colour read anyway, 0 outside it (true: the document's rule).
    bool BackEverywhere = false;
};

// Layer made Width × Height at (0, 0): its pixels stay where they lie on that canvas, the
// rest is 0. Nothing happens when it already is that.
void PutOnCanvas(TDABLayer& Layer, int Width, int Height);

// A layer's alpha at document point (X, Y): its alpha plane's, or 255 inside a layer
// without one; 0 outside.
uint8_t LayerAlphaAt(const TDABLayer& Layer, int X, int Y);

// B, G, R of the composite at document point (X, Y). Moved, one of the set's layers, is
// read at (MX, MY) instead; Grey ≥ 0 stands for the checkerboard.
void CompositeAt(const TCompositeLayers& Set, const TCheckerboard& Checker, int X, int Y, uint8_t* Pixel,
                 const TDABLayer* Moved = nullptr, int MX = 0, int MY = 0, int Grey = -1);

// Where the free-transform preview reads the transformed layer: for a canvas point, the
// pixel the frame's turn, scales and offset bring there, relative to the layer's corner.
// The layer's own rotation (the angle of its top edge) is undone about its middle.
class TTransformPreviewMap {
public:
    // The transformed element's extent (document rectangle) and its own turn Theta0 (the
    // angle of its top edge, radians), the preview offset (DX, DY), the turn in radians
    // and the scales.
    TTransformPreviewMap(const TRect& Extent, double Theta0, int DX, int DY, double AngleDelta, double ScaleX,
                         double ScaleY);
    // The angle of a layer's top edge from its corner points.
    static double TopEdgeAngle(const TDABLayer& Layer);
    // The scales are finite and not 0.
    bool Valid() const { return FValid; }
    void Map(int X, int Y, int& U, int& V) const;

private:
    bool FValid = false;
    int FDX = 0, FDY = 0, FLeft = 0, FTop = 0, FHalfW = 0, FHalfH = 0;
    double FAngle = 0, FScaleX = 1, FScaleY = 1, FCX = 0, FCY = 0, FTheta0 = 0;
    double FC1 = 1, FS1 = 0, FC0 = 1, FS0 = 0;
};

} // namespace tessel
