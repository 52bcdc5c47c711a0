// Garment work shared by the jacket workspace and the uniform and gown workspace: the
// horizontal garment warp, how a jacket template becomes a layer placed on the portrait,
// how a portrait is made ready for a print canvas, and where a gown sits on it.
#pragma once

#include <memory>
#include <vector>

#include "imageio/ImageBuffer.h"
#include "imaging/dabElement.h"

namespace tessel {

// A horizontal pull of a garment's content from Start to (EndX, Start.Y) with a
// raised-cosine falloff: the pull is full on Start's row between the two points and fades
// to nothing Radius pixels beyond both ends and Radius rows above and below.
struct TGarmentWarp {
    TPoint Start;
    int EndX = 0;
    int Radius = 0;
    // How many pixels the column and row ranges clamped to the garment must each hold for
    // the warp to run: 2 in the jacket workspace, 1 in the uniform workspace.
    int MinSpan = 1;

    // The pull per column of the range, from its far side back toward its near side.
    std::vector<double> Profile() const;
    // The rectangle the warp may change, one pixel beyond the band.
    TRect ChangedRect() const;
    // Garment's R, G, B and alpha in the band become bilinear samples of Snapshot (the
    // garment before the warp, same geometry) at the pulled columns.
    void Apply(TDABLayer& Garment, const TDABLayer& Snapshot) const;
};

// ---- the jacket ----

// A template picture as a jacket layer at (0, 0): height div 10 rows of transparent white
// on top, then the picture's rows with their alpha (opaque without one).
std::unique_ptr<TDABLayer> JacketLayerFromPicture(const ImageBuffer& Picture);
// When the jacket's width differs from Width by more than 10 %, it is resized to Width
// with its height in proportion; true when it was.
bool FitJacketWidth(TDABLayer& Jacket, int Width);
// The jacket's width fitted to a Width × Height portrait and its bottom-left corner put on
// the portrait's.
void PlaceJacket(TDABLayer& Jacket, int Width, int Height);

// ---- the uniform and gown canvas ----

// A portrait more than 2.5 times the canvas in both directions is resized, keeping its
// aspect, until one side is 2.5 times the canvas's; true when it was.
bool PreShrinkPortrait(TDABLayer& Portrait, int CanvasWidth, int CanvasHeight);
// A portrait wider or taller than the canvas is centred on it (offsets truncated toward
// zero); one that fits keeps its place.
void CentrePortrait(TDABLayer& Portrait, int CanvasWidth, int CanvasHeight);
// A gown's top: moved down so its bottom edge reaches the canvas's bottom edge when it
// would end above it.
int GownTop(int Top, int GownHeight, int CanvasHeight);

} // namespace tessel
