// The face-rotate workspace without its window: the reduced work copy and its unwarped
// state, the warp field with its one level of undo, the face model, the areas each step
// changed, and every step the window's tools and buttons run. The window shows what this
// holds and turns the pointer into these calls.
#pragma once

#include <memory>

#include "engine/op_warp.h"
#include "imaging/dabElement.h"
#include "workspaces/FaceRotateModel.h"
#include "workspaces/FaceRotateWarps.h"

namespace tessel {

class TFaceRotateSession {
public:
    // ---- opening and closing ----
    // Takes the work copy and its selection (the main window's copy of its target).
    void Begin(std::unique_ptr<TDABLayer> Work, std::unique_ptr<TDABSelect> Selection);
    // Releases everything; a second call finds nothing to release.
    void End();
    bool Open() const { return FWork != nullptr; }

    const TDABLayer* WorkLayer() const { return FWork.get(); }
    const TDABLayer* UnwarpedLayer() const { return FUnwarped.get(); }
    const TDABSelect* WorkSelection() const { return FSelection.get(); }
    const TDABWVector* WarpField() const { return FField.get(); }
    int Width() const { return FWork ? FWork->W : 0; }
    int Height() const { return FWork ? FWork->H : 0; }

    // Everything changed since opening or the last Reset (work-layer pixels, right and
    // bottom exclusive); Set is off while nothing has.
    struct TWarpRect {
        TRect Rect;
        bool Set = false;
    };
    const TWarpRect& WarpRect() const { return FWarpRect; }
    // What the main window applies: the field and its changed area.
    TFaceWarpWork Result() const;

    // ---- the face ----
    const TFaceModel& Face() const { return FFace; }
    TPoint Chin() const { return FChin; }
    TRotateShape RotateShape;
    // The first eye stores it (false); the second makes the face from both (true).
    bool PickEye(TPoint Q);
    int EyesPicked() const { return FEyes; }
    TPoint FirstEye() const { return FFirstEye; }
    void ForgetEyes() { FEyes = 0; }
    void SaveInitialFace() { FInitialFace = FFace; }

    // ---- the outline's drags ----
    // A press in the shape tool (Posing false) or the rotate-and-turn tool (true) that hit
    // Kind, with the outline's handles at the press. Posing saves the undo first.
    void PressOutline(TFaceDragKind Kind, TPoint Q, const TFaceHandles& Handles, bool Posing);
    // The model follows the pointer; false when the move was too short to count.
    bool DragOutline(TPoint Q, int Zoom);
    // Posing: the drag's step added to the field and rendered; false when nothing moved.
    bool ReleaseOutline();
    TFaceDragKind DragKind() const { return FDrag.Kind(); }

    // ---- steps ----
    void RotateBy(double Delta);
    void TurnBy(double Delta);
    void ApplyRotateAndTurn();
    void ApplyRotateOnly();
    void ApplyTurnOnly();

    // ---- brushes (0 push, 5 restore) ----
    void SetBrush(int Size, int Opacity);
    void BrushPress(TPoint Q, bool Restore);
    // A held move; Ticked says the repeat timer fired since the last dab. True when it dabbed.
    bool BrushMove(TPoint Q, bool Restore, bool Ticked);
    void BrushRelease();

    // ---- undo, reset ----
    void SaveUndo();
    // Exchanges the field and the model with the saved ones (a second call redoes).
    void Undo();
    int UndoState() const { return FUndoState; }
    void SetUndoState(int State) { FUndoState = State; }
    // Back to the unwarped copy and the face as the eyes made it; the undo is kept.
    void Reset();

    // The area the last render redrew (work-layer pixels), for the view to repaint.
    const TRect& Display() const { return FDisplay; }

private:
    void MarkChanged(const TRect& R);
    // Redraws the pending area from the unwarped copy; with Finish the step's area becomes
    // the undo's.
    void Render(bool Finish = true);
    void Dab(TPoint Q, bool Restore);
    // One step on the field from the saved one; with Update the model takes its result.
    void Rotate(bool Update, double From, double To);
    void TurnAcross(bool Update, double From, double To);
    void TurnDown(bool Update, double From, double To);

    std::unique_ptr<TDABLayer> FWork, FUnwarped;
    std::unique_ptr<TDABSelect> FSelection;
    std::unique_ptr<TDABWVector> FField, FUndoField;
    TWarpRect FWarpRect;
    TRect FPending{}, FStepRect{}, FUndoRect{}, FDisplay{};

    TFaceModel FFace, FUndoFace, FInitialFace;
    TPoint FChin{0, 0};
    int FEyes = 0;
    TPoint FFirstEye{0, 0};
    TFaceDrag FDrag;
    TPoint FLast{0, 0};
    bool FPosing = false;
    double FCLineAtPress = 0.5, FHLineAtPress = 0.5;

    int FUndoState = 0;
    int FBrushRadius = 50;
};

} // namespace tessel
