/*
 * Runs the warp steps on a work copy and keeps what is needed to redraw, undo and reset them. A
 * step first saves the field, then a warp computes the new field from the saved one, MarkChanged
 * gathers the touched area, and Render redraws that area from the unwarped copy. Saving must come
 * first, because the warps take the saved field as their starting point. Begin has to run before
 * any step, since the steps use the layers and fields without checking for them.
 */
#include "workspaces/FaceRotateSession.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/Parallel.h"

namespace tessel {

namespace {

// Inverted rectangles count as empty too; clipping an area that lies wholly outside the layer
// yields one.
bool empty(const TRect& R) {
    return R.Left >= R.Right || R.Top >= R.Bottom;
}

// The union of A and B; an empty rectangle adds nothing.
TRect unite(const TRect& A, const TRect& B) {
    if (empty(B)) return A;
    if (empty(A)) return B;
    return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
            std::max(A.Bottom, B.Bottom)};
}

int round(double V) {
    return int(std::nearbyint(V));
}

// One component of a field into the same component of a field of its size, on all cores,
// into the memory the copy already has.
void copyComponent(const TColumnArray<float>& From, TColumnArray<float>& To) {
    // The length comes from the source alone, so the target must be as large. Begin makes both
    // fields W by H, and the swap in Undo keeps them equal.
    parallelStrips(From.size(), size_t(1) << 16, [&](size_t First, size_t Last) {
        std::memcpy(To.data() + First, From.data() + First, (Last - First) * sizeof(float));
    });
}

} // namespace

void TFaceRotateSession::Begin(std::unique_ptr<TDABLayer> Work, std::unique_ptr<TDABSelect> Selection) {
    End();
    FWork = std::move(Work);
    FSelection = std::move(Selection);
    const int W = FWork->W, H = FWork->H;
    FUnwarped = std::make_unique<TDABLayer>(W, H);
    // Kept as the source for every preview, so repeated steps do not resample pixels that were
    // already warped.
    FUnwarped->CopyOverlap(*FWork);
    FField = std::make_unique<TDABWVector>(W, H);
    FUndoField = std::make_unique<TDABWVector>(W, H);
    FField->AttachSelection(FSelection.get());
    FUndoField->AttachSelection(FSelection.get());
    // With Set off the rectangle's values are not used by MarkChanged: the first change replaces
    // them instead of being united with them.
    FWarpRect = {{W, H, 0, 0}, false};
    FPending = FStepRect = FUndoRect = FDisplay = {};
    FEyes = 0;
    FUndoState = 0;
    FDrag = {};
}

void TFaceRotateSession::End() {
    FUndoField.reset();
    FUnwarped.reset();
    FWork.reset();
    FField.reset();
    // Released last, after both fields it was attached to.
    FSelection.reset();
}

// Hands over the whole area changed since opening or Reset, with null where Render passes its two
// layers. The session must be open, as the field is dereferenced.
TFaceWarpWork TFaceRotateSession::Result() const {
    return {*FField, FWarpRect.Rect, nullptr, nullptr};
}

// Feeds three areas with different lifetimes: the pending one lasts until the next Render, the
// step's until the step is finished, and the warp's until Reset. At width 100, an area from x −10
// to 20 is recorded as 0 to 20.
void TFaceRotateSession::MarkChanged(const TRect& R) {
    const TRect clipped{std::max(R.Left, 0), std::max(R.Top, 0), std::min(R.Right, Width()),
                        std::min(R.Bottom, Height())};
    if (empty(clipped)) return;
    FPending = unite(FPending, clipped);
    FStepRect = unite(FStepRect, clipped);
    FWarpRect.Rect = FWarpRect.Set ? unite(FWarpRect.Rect, clipped) : clipped;
    FWarpRect.Set = true;
}

void TFaceRotateSession::Render(bool Finish) {
    Preview({*FField, FPending, FWork.get(), FUnwarped.get()});
    // Replaced, not united: a render with nothing pending leaves an empty display area.
    FDisplay = FPending;
    FPending = {};
    if (!Finish) return;
    FUndoRect = FStepRect;
    FStepRect = {};
}

// ---- the face ----

bool TFaceRotateSession::PickEye(TPoint Q) {
    if (FEyes == 0) {
        FFirstEye = Q;
        FEyes = 1;
        return false;
    }
    FFace = FaceFromEyes(FFirstEye, Q);
    FChin = FFace.Chin();
    // Reset returns to this face unless one of the Apply steps stores a later one.
    FInitialFace = FFace;
    FEyes = 0;
    return true;
}

void TFaceRotateSession::PressOutline(TFaceDragKind Kind, TPoint Q, const TFaceHandles& Handles, bool Posing) {
    // Saved before the drag alters the model, so the undo holds the face as it was at the press.
    // The field itself changes at the release.
    if (Posing) SaveUndo();
    FPosing = Posing;
    FDrag = TFaceDrag(Kind, FFace, Q, Handles);
    FLast = Q;
    FCLineAtPress = FFace.CLinePos;
    FHLineAtPress = FFace.HLinePos;
}

bool TFaceRotateSession::DragOutline(TPoint Q, int Zoom) {
    const double dx = Q.X - FLast.X, dy = Q.Y - FLast.Y, least = 1.5 * Zoom / 100;
    // Posing accepts any real move, reshaping needs more than 1.5 pixels at zoom 100: (1, 1) gives
    // 2 against 2.25 and is ignored. FLast stays put on an ignored move, so slow moves add up
    // until they count.
    if (FPosing ? dx == 0 && dy == 0 : dx * dx + dy * dy <= least * least) return false;
    FLast = Q;
    if (FDrag.Kind() == TFaceDragKind::None) return true;
    const TFaceDrag::TResult r = FPosing ? FDrag.Pose(FFace, Q) : FDrag.Reshape(FFace, Q);
    FFace = r.Face;
    // Otherwise the stored chin is left alone, which keeps it a fixed pivot while the face turns
    // about it.
    if (r.ChinFollows) FChin = FFace.Chin();
    return true;
}

bool TFaceRotateSession::ReleaseOutline() {
    // Cleared before any return, so DragKind reports None however the release ends.
    const TFaceDrag drag = std::exchange(FDrag, {});
    if (!FPosing || drag.Kind() == TFaceDragKind::None) return false;
    const TFaceModel& s = drag.Start();
    if (FFace.Angle == s.Angle && FFace.CLinePos == FCLineAtPress && FFace.HLinePos == FHLineAtPress &&
        FFace.Centre.X == s.Centre.X)
        return false;
    // A face without width or height cannot be warped: it stays as it was.
    if (FFace.Degenerate()) {
        FFace = s;
        return false;
    }
    switch (drag.Kind()) {
    case TFaceDragKind::Move:
        MarkChanged(MoveWarp(*FField, *FUndoField, FFace, FFace.Centre.X - s.Centre.X));
        break;
    case TFaceDragKind::Rotation:
        // The drag has already put the result into the model, so the steps here run with Update
        // off and change just the field.
        Rotate(false, s.Angle, FFace.Angle);
        break;
    case TFaceDragKind::CLine:
        TurnAcross(false, FCLineAtPress, FFace.CLinePos);
        break;
    case TFaceDragKind::HLine:
        TurnDown(false, FHLineAtPress, FFace.HLinePos);
        break;
    default:
        break;
    }
    Render();
    return true;
}

// ---- steps ----

void TFaceRotateSession::Rotate(bool Update, double From, double To) {
    if (FFace.Degenerate()) return;
    MarkChanged(RotateWarp(*FField, *FUndoField, FFace, FChin, From, To, RotateShape));
    if (!Update) return;
    FFace.Angle = To;
    // The same placement as in Pose: B up the new axis from the unmoved chin.
    FFace.Centre = {round(std::sin(To) * FFace.B + FChin.X), round(std::cos(To) * -FFace.B + FChin.Y)};
}

void TFaceRotateSession::TurnAcross(bool Update, double From, double To) {
    if (FFace.Degenerate()) return;
    MarkChanged(HorizontalTurnWarp(*FField, *FUndoField, FFace, From, To));
    if (Update) FFace.CLinePos = To;
}

void TFaceRotateSession::TurnDown(bool Update, double From, double To) {
    if (FFace.Degenerate()) return;
    MarkChanged(VerticalTurnWarp(*FField, *FUndoField, FFace, From, To));
    if (Update) FFace.HLinePos = To;
}

void TFaceRotateSession::RotateBy(double Delta) {
    SaveUndo();
    Rotate(true, FFace.Angle, FFace.Angle + Delta);
    Render();
}

void TFaceRotateSession::TurnBy(double Delta) {
    SaveUndo();
    TurnAcross(true, FFace.CLinePos, FFace.CLinePos + Delta);
    Render();
}

void TFaceRotateSession::ApplyRotateAndTurn() {
    // Makes the face before straightening the one that Reset brings back.
    SaveInitialFace();
    SaveUndo();
    Rotate(true, FFace.Angle, 0);
    // Saved again so the next warp builds on the rotated field; without it the turn would start
    // from the field before the rotation. The one Render at the end redraws the union of the three
    // areas.
    SaveUndo();
    TurnAcross(true, FFace.CLinePos, 0.5);
    SaveUndo();
    TurnDown(true, FFace.HLinePos, 0.5);
    Render();
    FUndoState = 0; // the saved field holds only the last of the three
}

void TFaceRotateSession::ApplyRotateOnly() {
    SaveInitialFace();
    SaveUndo();
    Rotate(true, FFace.Angle, 0);
    Render();
}

void TFaceRotateSession::ApplyTurnOnly() {
    SaveInitialFace();
    SaveUndo();
    TurnAcross(true, FFace.CLinePos, 0.5);
    SaveUndo();
    TurnDown(true, FFace.HLinePos, 0.5);
    Render();
}

// ---- brushes ----

void TFaceRotateSession::SetBrush(int Size, int Opacity) {
    // Whole pixels, rounded down: size 51 gives 25.
    FBrushRadius = Size / 2;
    FWork->SetHardness(0);
    FWork->SetRadius(FBrushRadius);
    FWork->SetOpacity(Opacity);
    FField->SetHardness(0);
    FField->SetBrushRadius(FBrushRadius);
    FField->SetOpacity(Opacity);
}

void TFaceRotateSession::Dab(TPoint Q, bool Restore) {
    const int r = FBrushRadius;
    MarkChanged({Q.X - r, Q.Y - r, Q.X + r, Q.Y + r});
    // Needs the previous position as the start of the push, so FLast is moved on afterwards.
    FField->WarpDab(FLast.X, FLast.Y, Q.X, Q.Y, Restore ? 5 : 0);
    FLast = Q;
    // The stroke's area grows until the release hands it to the undo.
    Render(false);
}

void TFaceRotateSession::BrushPress(TPoint Q, bool Restore) {
    SaveUndo();
    FLast = Q;
    // Restoring works on the spot, while a push has no direction until the pointer moves.
    if (Restore)
        Dab(Q, true);
    else
        Render(false);
}

bool TFaceRotateSession::BrushMove(TPoint Q, bool Restore, bool Ticked) {
    const double dx = Q.X - FLast.X, dy = Q.Y - FLast.Y, spacing = (Restore ? 0.1 : 0.5) * FBrushRadius;
    // With radius 50 a push needs more than 25 pixels and a restore more than 5. The timer lets a
    // push dab again below that distance, but not a restore.
    if (dx * dx + dy * dy <= spacing * spacing && (Restore || !Ticked)) return false;
    Dab(Q, Restore);
    return true;
}

void TFaceRotateSession::BrushRelease() {
    // The dabs were already rendered without finishing, so the stroke's gathered area just has to
    // be handed to the undo.
    FUndoRect = FStepRect;
    FStepRect = {};
}

// ---- undo, reset ----

void TFaceRotateSession::SaveUndo() {
    copyComponent(FField->Vectors.X, FUndoField->Vectors.X);
    copyComponent(FField->Vectors.Y, FUndoField->Vectors.Y);
    FUndoFace = FFace;
    FUndoState = 1;
}

void TFaceRotateSession::Undo() {
    // Swapping instead of copying is what makes a second call redo. With an empty area the fields
    // are left alone and just the faces change places.
    if (!empty(FUndoRect)) std::swap(FField->Vectors, FUndoField->Vectors);
    std::swap(FFace, FUndoFace);
    MarkChanged(FUndoRect);
    Render(false);
    // Keeps the area redrawn here from counting towards the next step; FUndoRect stays for the
    // redo.
    FStepRect = {};
    // Switches between 1 (undo possible) and 2 (redo possible); 0 stays 0.
    if (FUndoState != 0) FUndoState = 3 - FUndoState;
}

void TFaceRotateSession::Reset() {
    FField->Reset();
    // Copying the unwarped pixels back replaces a preview, so the whole layer is reported for
    // repainting.
    FWork->CopyOverlap(*FUnwarped);
    FWarpRect = {{0, 0, 0, 0}, false};
    FDisplay = {0, 0, Width(), Height()};
    FFace = FInitialFace;
}

} // namespace tessel
