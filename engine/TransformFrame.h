// The free-transform frame of a layer: its four corners and centre in document pixels, how
// each handle's drag changes it, and the angle, scales and offset the layer takes from it.
// Also the turn of the pointer about a centre that the rotate tool applies.
#pragma once

#include <functional>
#include <string>

#include "engine/HistoryRecorder.h"
#include "imaging/dabElement.h"

namespace tessel {

struct TTransformFrame {
    TPoint TL, BL, TR, BR, C;
    bool operator==(const TTransformFrame&) const = default;
};

// What a drag does, fixed at the press.
enum TFrameDragMode : int {
    fdMove = 0,
    fdRotate = 1,
    fdUniformScale = 2, // a corner without Shift: about the opposite corner, proportions kept
    fdCornerTL = 3,     // a corner with Shift: the corner follows the pointer
    fdCornerBL = 4,
    fdCornerTR = 5,
    fdCornerBR = 6,
    fdEdgeLeft = 7,
    fdEdgeBottom = 8,
    fdEdgeRight = 9,
    fdEdgeTop = 10,
};

// The frame's top-edge angle and side lengths when it was switched on.
struct TFrameReference {
    double Angle = 0; // radians
    double Width = 0, Height = 0;
    static TFrameReference Of(const TTransformFrame& Frame);
};

// The layer's turn and scales for the frame: the top edge's angle against the reference and
// each side's length against its reference length. A side whose reference length is 0 (a
// one-pixel layer) keeps scale 1.
struct TFrameMetrics {
    double Angle = 0; // radians
    double ScaleX = 1, ScaleY = 1;
    static TFrameMetrics Of(const TTransformFrame& Frame, const TFrameReference& Reference);
};

// The offset of the scaled layer's centre from the frame's centre, rounded per axis: what the
// preview painter moves the layer by.
TPoint FrameTranslate(const TTransformFrame& Frame, const TFrameMetrics& Metrics, TPoint TargetCentre,
                      TPoint LayerOrigin);

// Preview quality by zoom percent: 3 below 26, 2 below 51, 1 below 101, else 0 (full).
int TransformPreviewQuality(int Zoom);

// A document point on the view at Zoom percent with document (0, 0) at Origin, rounded.
TPoint FramePointToView(TPoint P, int Zoom, TPoint Origin);

// The pointer's turn about Centre from From to To, in degrees; positive turns clockwise on
// screen (y grows downwards). The rotate tool's preview and its release both use it.
double PointerTurnDegrees(TPoint Centre, TPoint From, TPoint To);

// Whether the pointer has moved at least one pixel from Last.
bool FrameMoveCounts(TPoint P, TPoint Last);

// One drag of the frame, from the press to the release.
class TFrameDrag {
public:
    // Hit is the overlay's frame hit code under the press (0 none, 1 rotation handle, 2-5
    // corners TL, BL, TR, BR, 6-9 edges left, bottom, top, right).
    TFrameDrag(const TTransformFrame& Start, int Hit, bool Shift, TPoint Press);
    // A drag of a frame whose proportions are fixed or free (a crop frame): with
    // Proportional a corner or an edge scales the whole frame uniformly, a corner about the
    // opposite corner, the left and top edges about the bottom-right corner, the bottom and
    // right edges about the top-left one; without, the grabbed corner or edge moves alone.
    static TFrameDrag ForCropFrame(const TTransformFrame& Start, int Hit, bool Proportional, TPoint Press);
    int Mode() const { return FMode; }
    TPoint Anchor() const { return FAnchor; }
    // Changes Frame for the pointer at P. A move that would fold the frame onto a line or a
    // point, or whose maths has no answer (a zero distance to divide by), changes nothing and
    // returns false: the frame keeps its last valid state.
    bool MoveTo(TPoint P, TTransformFrame& Frame);

private:
    TTransformFrame FStart;
    int FMode = fdMove;
    TPoint FPress, FLast, FAnchor;
};

// The resampler that scales a transformed layer.
enum class TLayerResampler { Resize, LineFit };

// The frame's transform applied to Layer: its own turn (the angle of its top edge) undone,
// scaled to Round(ScaleX × width) × Round(ScaleY × height) (a scale within 0.9998..1.0002
// counts as 1; a side never below 1 pixel), turned by Angle radians plus the turn undone,
// and moved to (Left, Top). Throws std::length_error, the layer unchanged, when a scale is
// not a finite number or the result would be larger than the program holds.
void TransformLayer(TDABLayer& Layer, int Left, int Top, double Angle, double ScaleX, double ScaleY,
                    TLayerResampler Resampler);

// TransformLayer as one history step of Kind (pixel class 3, or 4 for a move): an angle
// within ±0.001 counts as none, and nothing is recorded when the layer neither moves,
// scales nor turns. Mark is told the layer's extent before and after (After) inside the
// step. On a failure the step is cancelled and the failure passed on.
void TransformLayerStep(THistoryRecorder& Recorder, int Kind, TDABLayer& Layer, int Left, int Top, double Angle,
                        double ScaleX, double ScaleY, const std::string& Caption,
                        const std::function<void(const TRect& Extent, bool After)>& Mark);

} // namespace tessel
