// The pixel work of a scan: the preview's turns and automatic levels, the crop of a frame
// and the resampling of the result, all on interleaved B, G, R pictures.
#pragma once

#include "imageio/ImageBuffer.h"
#include "services/ScanRules.h"

namespace tessel {

// Mirrors the picture left to right when Turn says so, then turns it by its quarter turns.
void TurnPicture(ImageBuffer& Picture, const TPreviewTurn& Turn);

// Each channel levelled from its black to its white point, the points found where fewer
// than width × height × 0.0005 pixels stand (at most four times that passed).
void LevelPicture(ImageBuffer& Picture);

// The part of Picture inside Frame, turned upright: the frame's bounding box with 3 pixels
// around it on a white ground, turned counter-clockwise by Geometry.Angle about its centre
// with bilinear reads, and Geometry's size cut from the middle.
ImageBuffer CropToFrame(const ImageBuffer& Picture, const TTransformFrame& Frame, const TCropGeometry& Geometry);

// Resampled to Size through the layer planes' resampler (bilinear, box averages when
// shrinking by half or more); the metadata stays.
void ResamplePicture(ImageBuffer& Picture, TPixelSize Size);

} // namespace tessel
