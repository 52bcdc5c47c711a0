/*
 * Keeps a layer's corner box in document coordinates while the user drags it, and derives the
 * turn, scales and shift from it. Start takes the box and its reference, Press opens a drag, and
 * Drag changes the box but redraws only the frame. Release, or Update with Render, turns the box
 * into the values Paint uses, so the picture may lag behind the frame during a drag.
 */
#include "workspaces/WorkspaceTransform.h"

#include "widgets/WorkspaceFrame.h"
#include "widgets/myshape.h"

#include <QTimer>

#include <algorithm>

namespace tessel {

namespace {

TPoint ToTPoint(QPoint P) {
    return {P.x(), P.y()};
}

QPoint ToQPoint(TPoint P) {
    return {P.X, P.Y};
}

} // namespace

void TWorkspaceTransform::Start(const TDABLayer& Target) {
    FOn = true;
    FMetrics = {};
    FTranslate = {0, 0};
    FDrag.reset();
    // Corners are relative to the layer, so Left and Top are added to bring them into document
    // coordinates.
    const auto& C = Target.R.Corners();
    const auto At = [&](TCorner K) { return TPoint{C[K].X + Target.Left, C[K].Y + Target.Top}; };
    FBox = {At(kTopLeft), At(kBottomLeft), At(kTopRight), At(kBottomRight), Target.GetCentre()};
    FReference = TFrameReference::Of(FBox);
    FShape.SetShape(stLayerFrame);
    FShape.show();
    FShape.raise();
    Update(Target, false);
}

void TWorkspaceTransform::Update(const TDABLayer& Target, bool Render) {
    if (!FOn) return;
    if (Render) {
        FMetrics = TFrameMetrics::Of(FBox, FReference);
        FTranslate = FrameTranslate(FBox, FMetrics, Target.GetCentre(), {Target.Left, Target.Top});
        FFrame.RepaintAll();
    }
    MapToView();
}

void TWorkspaceTransform::MapToView() {
    const TPoint Origin = ToTPoint(FFrame.ViewOffset());
    const auto View = [&](TPoint P) { return ToQPoint(FramePointToView(P, FFrame.Zoom(), Origin)); };
    FShape.SetFrame(View(FBox.TL), View(FBox.BL), View(FBox.TR), View(FBox.BR), View(FBox.C));
}

void TWorkspaceTransform::Press(QPoint Doc, QPoint View, bool Shift) {
    if (!FOn) return;
    FDrag.emplace(FBox, FShape.HitTestFrame(View.x(), View.y()), Shift, ToTPoint(Doc));
    FRepeatPoint = Doc;
}

void TWorkspaceTransform::Drag(QPoint Doc) {
    if (!FDrag) return;
    if (FDrag->MoveTo(ToTPoint(Doc), FBox)) MapToView();
    // The preview follows when the pointer rests; a long move starts the wait again.
    const QPoint D = Doc - FRepeatPoint;
    // The limit is 50 document pixels, compared squared: a move of (30, 40) gives 900 + 1600 =
    // 2500 and stops the timer. Shorter moves leave a running timer alone, so jitter doesn't
    // postpone the preview. The 64-bit products can't overflow.
    if (int64_t(D.x()) * D.x() + int64_t(D.y()) * D.y() >= 2500) {
        FRepeat.stop();
        FRepeatPoint = Doc;
    } else if (!FRepeat.isActive()) {
        FRepeat.start();
    }
}

bool TWorkspaceTransform::Release(const TDABLayer& Target) {
    FRepeat.stop();
    if (!FDrag) return false;
    FDrag.reset();
    Update(Target, true);
    return true;
}

void TWorkspaceTransform::Paint(QImage& Bitmap, const TWorkspaceView& View, const TDABLayer& Moved) const {
    const TTransformPreviewMap Map({Moved.Left, Moved.Top, Moved.Left + Moved.W, Moved.Top + Moved.H},
                                   TTransformPreviewMap::TopEdgeAngle(Moved), FTranslate.X, FTranslate.Y,
                                   FMetrics.Angle, FMetrics.ScaleX, FMetrics.ScaleY);
    PaintWorkspaceTransform(Bitmap, View, Moved, Map, TransformPreviewQuality(View.Zoom));
}

TWorkspaceTransform::TPlacement TWorkspaceTransform::Placement() const {
    // A turn can make any corner the leftmost or topmost, so all four are compared. The metrics
    // come from the box itself because FMetrics holds only the last rendered state.
    return {std::min({FBox.TL.X, FBox.BL.X, FBox.TR.X, FBox.BR.X}),
            std::min({FBox.TL.Y, FBox.BL.Y, FBox.TR.Y, FBox.BR.Y}), TFrameMetrics::Of(FBox, FReference)};
}

void TWorkspaceTransform::Stop() {
    FRepeat.stop();
    FOn = false;
    FDrag.reset();
    FShape.hide();
}

} // namespace tessel
