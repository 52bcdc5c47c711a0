// The steps of the face-rotate workspace, each added to a warp field by composition: for a
// step whose own displacement at p is d(p), the field becomes d(p) + Before sampled at
// p + d(p), Before being the field as it was before the step (same size). Each returns the
// area it visited (right and bottom exclusive, empty when none). A face smaller than one
// pixel across or down leaves the field as it is.
#pragma once

#include "imaging/dabElement.h"
#include "workspaces/FaceRotateModel.h"

namespace tessel {

// The enlarged ellipse the rotation turns and how far its edge is feathered.
struct TRotateShape {
    double AMultiplier = 1.05, BMultiplier = 1.2;
    double FeatherDegrees = 20; // 0..90
};

// The face region turns about Chin from angle From to angle To.
TRect RotateWarp(TDABWVector& Field, const TDABWVector& Before, const TFaceModel& Face, TPoint Chin,
                 double From, double To, const TRotateShape& Shape = {});
// The face region shifts by 2·A·(From − To) along the face's horizontal axis (the c-line
// moved from From to To).
TRect HorizontalTurnWarp(TDABWVector& Field, const TDABWVector& Before, const TFaceModel& Face, double From,
                         double To);
// The face region shifts by 2·B·(From − To) along the face's vertical axis (the h-line).
TRect VerticalTurnWarp(TDABWVector& Field, const TDABWVector& Before, const TFaceModel& Face, double From,
                       double To);
// The enlarged face region shifts Shift pixels along x, ramping off on its trailing side.
TRect MoveWarp(TDABWVector& Field, const TDABWVector& Before, const TFaceModel& Face, int Shift);

// The masks of the steps before feathering (Mask is cleared first; W × H of the field):
// the turned ellipse of half-axes 0.75·A and B, filled column by column, and the enlarged
// ellipse filled row by row with Shift's cosine ramp on its trailing side. Spans wholly
// outside the mask are skipped, the rest kept within it.
void FillTurnMask(TDABSelect& Mask, const TFaceModel& Face);
void FillMoveMask(TDABSelect& Mask, const TFaceModel& Face, int Shift);

} // namespace tessel
