// The free transform of a workspace layer on the view: the frame over the layer's corners
// on the overlay, its drags, the 200 ms wait after which the preview follows a resting
// pointer, the view painted through the transform, and where the layer goes when the
// transform is applied. The change-background and the garment workspaces share it.
#pragma once

#include "engine/TransformFrame.h"
#include "engine/WorkspaceView.h"

#include <QPoint>

#include <optional>

class QImage;
class QTimer;

namespace tessel {

class TQvShape;
class TWorkspaceFrame;

class TWorkspaceTransform {
public:
    // Shape shows the frame; Repeat is the window's 200 ms timer, which calls Render.
    TWorkspaceTransform(TWorkspaceFrame& Frame, TQvShape& Shape, QTimer& Repeat)
        : FFrame(Frame), FShape(Shape), FRepeat(Repeat) {}

    bool On() const { return FOn; }
    // The frame over Target's corners, shown.
    void Start(const TDABLayer& Target);
    // A press on the view picks the drag by the frame's handle under it.
    void Press(QPoint Doc, QPoint View, bool Shift);
    void Drag(QPoint Doc);
    // The drag ends; true when there was one (the preview is rendered).
    bool Release(const TDABLayer& Target);
    // The frame mapped to the view again; with Render the preview's transform taken from it.
    void Update(const TDABLayer& Target, bool Render);
    // Paints View with Moved (the target) through the pending transform.
    void Paint(QImage& Bitmap, const TWorkspaceView& View, const TDABLayer& Moved) const;
    // Where the target goes: the frame's smallest x and y and its turn and scales.
    struct TPlacement {
        int Left, Top;
        TFrameMetrics Metrics;
    };
    TPlacement Placement() const;
    // The frame hidden, the mode off.
    void Stop();

private:
    void MapToView();

    TWorkspaceFrame& FFrame;
    TQvShape& FShape;
    QTimer& FRepeat;
    bool FOn = false;
    TTransformFrame FBox{};
    TFrameReference FReference;
    std::optional<TFrameDrag> FDrag;
    QPoint FRepeatPoint;
    TPoint FTranslate{};
    TFrameMetrics FMetrics;
};

} // namespace tessel
