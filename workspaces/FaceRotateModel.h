// The face the face-rotate workspace works on: an ellipse (half-width A across the face,
// half-height B along it, turned by Angle about Centre) with a vertical guide line (the
// c-line) and a horizontal one (the h-line), and the chin at the bottom of the vertical
// axis. Made from the two eyes, reshaped by the outline's handles, dragged to a new pose.
// Work-layer pixels, x right and y down; angles in radians, clockwise positive.
#pragma once

#include <cstdint>

#include "imaging/common.h"

namespace tessel {

struct TFaceModel {
    int A = 0, B = 0;
    double Angle = 0;
    TPoint Centre{0, 0};
    double CLinePos = 0.5; // the c-line lies (2·CLinePos − 1)·A from the centre across the face
    double HLinePos = 0.5; // the h-line (2·HLinePos − 1)·B along it, downwards positive
    bool operator==(const TFaceModel&) const = default;

    // The chin: B down the turned vertical axis from the centre.
    TPoint Chin() const;
    // Too small to warp (both eyes on one pixel, or a handle dragged onto the centre).
    bool Degenerate() const { return A < 1 || B < 1; }
};

// From the eye points in click order (the one with the smaller x is the left eye; the
// second when both share x).
TFaceModel FaceFromEyes(TPoint E1, TPoint E2);

// What a press on the outline drags.
enum class TFaceDragKind : uint8_t {
    None = 0,
    Move = 1,
    Top = 2,
    Right = 3,
    Bottom = 4,
    Left = 5,
    Rotation = 6,
    CLine = 7,
    HLine = 8,
};

// The outline's handles at the press, in work-layer pixels.
struct TFaceHandles {
    TPoint Top, Right, Bottom, Left, Rotation;
};

// One drag of the outline: the model at the press and what the pointer has done since.
class TFaceDrag {
public:
    TFaceDrag() = default;
    TFaceDrag(TFaceDragKind Kind, const TFaceModel& Face, TPoint Press, const TFaceHandles& Handles)
        : FKind(Kind), FStart(Face), FPress(Press), FHandles(Handles) {}

    TFaceDragKind Kind() const { return FKind; }
    const TFaceModel& Start() const { return FStart; }

    struct TResult {
        TFaceModel Face;
        bool ChinFollows; // the chin moves with the face (else it stays where it was)
    };
    // The model while adjusting the face's shape, with the pointer at Q.
    TResult Reshape(const TFaceModel& Face, TPoint Q) const;
    // The model while posing the face to rotate or turn it: the centre moves only along x,
    // the rotation handle turns the face about the chin (within a quarter turn each way),
    // the guide lines follow the pointer.
    TResult Pose(const TFaceModel& Face, TPoint Q) const;

private:
    // The c-line's (Across) or h-line's position under Q.
    double LinePos(const TFaceModel& Face, TPoint Q, bool Across) const;
    // The half-axis and centre when the handle at Moved is dragged with Fixed staying put.
    void Resize(TFaceModel& Face, TPoint Q, TPoint Moved, TPoint Fixed, bool Across) const;

    TFaceDragKind FKind = TFaceDragKind::None;
    TFaceModel FStart;
    TPoint FPress{0, 0};
    TFaceHandles FHandles{};
};

} // namespace tessel
