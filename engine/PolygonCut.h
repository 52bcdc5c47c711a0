// The polygon cut of the workspaces: a polygon of document points becomes a feathered
// mask in a selection, and the alpha of a layer under the mask is cut away.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/HistoryRecorder.h"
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

// Whether a click at document point P closes the polygon at Zoom (percent): it holds more
// than one point and P lies within 5 view pixels of the first on both axes.
bool ClosesPolygon(const std::vector<TPoint>& Points, TPoint P, int Zoom);

// Every alpha of Layer inside Bounds becomes alpha × (255 − mask) div 255, the mask read
// from Mask at the same document point.
void CutAlphaByMask(TDABLayer& Layer, const TDABSelect& Mask, const TRect& Bounds);

// The polygon cut of Layer's alpha as one step of Kind, with a scratch mask of Width ×
// Height of its own (no selection of the caller's is touched); Mark is told the changed
// bounds inside the step. False when the mask misses the layer: nothing recorded.
bool PolygonCutStep(THistoryRecorder& Recorder, int Kind, TDABLayer& Layer, int Width, int Height,
                    const std::vector<TPoint>& Points, double Feather, const std::string& Caption,
                    const std::function<void(const TRect&)>& Mark);

} // namespace tessel
