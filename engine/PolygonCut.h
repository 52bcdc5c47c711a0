// The polygon cut of the workspaces: a polygon of document points becomes a feathered
// mask in a selection, and the alpha of a layer under the mask is cut away.
#pragma once

#include <vector>

#include "imaging/dabElement.h"

namespace tessel {

// Fills the polygon (odd-even rule, no antialiasing, outlined too) on a picture of the
// points' bounding box (right and bottom edges excluded), clipped to Scratch's extent and
// to Layer's grown by the feather's reach: clicks far outside the canvas cost nothing.
// Scratch is cleared first and takes the picture inside that area, in its hard mask where
// it has one (picture bytes of 128 and more), else in its mask (0 or 255); it is then
// marked active and feathered by Feather. Returns the feathered mask's bounds within
// Layer's extent: empty for fewer than two distinct columns or rows of points, or when
// the mask misses the layer.
TRect PolygonCutMask(const std::vector<TPoint>& Points, const TDABLayer& Layer, TDABSelect& Scratch,
                     double Feather);

// Every alpha of Layer inside Bounds becomes alpha × (255 − mask) div 255, the mask read
// from Mask at the same document point.
void CutAlphaByMask(TDABLayer& Layer, const TDABSelect& Mask, const TRect& Bounds);

} // namespace tessel
