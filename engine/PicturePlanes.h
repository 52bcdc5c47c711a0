// Pictures (interleaved B, G, R rows) in and out of a layer's column planes, in cache-sized
// tiles spread over every core.
#pragma once

#include "imageio/ImageBuffer.h"

namespace tessel {

class TDABLayer;

// Fills Layer's R, G and B planes from Picture; the layer must have the picture's size.
void ImportPicture(const ImageBuffer& Picture, TDABLayer& Layer);

// Fills Picture (its size is the document's, the layer's position counted from its
// top left) from Layer's planes; 0 where the layer does not reach.
void ExportPicture(const TDABLayer& Layer, ImageBuffer& Picture);

} // namespace tessel
