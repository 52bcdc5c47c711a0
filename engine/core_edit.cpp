// Whole-document and whole-layer edits: canvas size, quarter turns, free rotation and
// transform of the target, layer replacement, the workspace copy, selection fills, dust
// removal and the stroke-mask reset.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/History.h"
#include "engine/TransformFrame.h"
#include "engine/core.h"

namespace tessel {

namespace {

// Where a box (Left, Top, W, H) lands when a Width × Height photo turns a quarter.
TPoint turnedOrigin(int Left, int Top, int W, int H, int Width, int Height, bool CounterClockwise) {
    // Counter-clockwise, a point (x, y) goes to (y, Width - x), so the box's right edge becomes
    // its top; clockwise, its bottom edge becomes its left. In a 100 x 80 photo the box (10, 20,
    // 30, 40) lands at (20, 60) counter-clockwise and at (20, 10) clockwise.
    return CounterClockwise ? TPoint{Top, Width - (Left + W)} : TPoint{Height - (Top + H), Left};
}

// Serves layers and selections alike. The origin is taken before the turn, because turnedOrigin
// needs the box as it lay in the unturned photo.
template <class T> void turnWithPhoto(T& Object, int Width, int Height, bool CounterClockwise) {
    const TPoint origin =
        turnedOrigin(Object.Left, Object.Top, Object.W, Object.H, Width, Height, CounterClockwise);
    Object.Rotate90(CounterClockwise);
    Object.SetPosition(origin.X, origin.Y);
}

} // namespace

// Hands the current selection and stroke mask to the layers again. The layers get plain pointers
// while the document keeps ownership, so this must follow each replacement of FStrokeMask, or they
// would be left with the freed one.
void TMyFilter::ReattachSharedPlanes() {
    for (TDABLayer* layer : {FOutput.get(), FOriginal.get(), FHP.get(), FLM.get(), FBackground.get(),
                             FJacket.get(), FRegion.get()})
        if (layer) layer->AttachSelection(FSelection.get());
    for (TDABLayer* layer : {FOutput.get(), FLM.get(), FBackground.get(), FJacket.get()})
        if (layer) layer->AttachStrokeMask(FStrokeMask.get());
    if (FComposite.Portrait) FComposite.Portrait = FOutput.get();
}

void TMyFilter::ResizeCanvas(int NewW, int NewH, int Anchor) {
    // Checked before anything changes, so a refused size leaves the document as it was.
    if (!imageSizeAllowed(NewW, NewH) || NewW <= 0 || NewH <= 0)
        throw TDocumentError("The canvas size " + std::to_string(NewW) + " x " + std::to_string(NewH) +
                             " is not supported");
    // Division drops the half pixel toward zero: growing from 100 to 105 puts 2 columns on the
    // left and 3 on the right. All offsets are negative when the canvas shrinks.
    const int cx = (NewW - FWidth) / 2, cy = (NewH - FHeight) / 2;
    const int right = NewW - FWidth, bottom = NewH - FHeight;
    // Anchor 0 is the centre; 1 to 8 run clockwise from the top left corner, so 4 is the middle of
    // the right edge and 8 the middle of the left.
    static constexpr int kX[9] = {1, 0, 1, 2, 2, 2, 1, 0, 0}; // 0 left, 1 centred, 2 right
    static constexpr int kY[9] = {1, 0, 0, 0, 1, 2, 2, 2, 1};
    const int a = Anchor < 0 || Anchor > 8 ? 1 : Anchor;
    // Going from 100 to 160 wide, anchor 4 shifts the layers by 60, anchor 0 by 30 and anchor 1
    // not at all.
    const int dx = kX[a] == 0 ? 0 : (kX[a] == 1 ? cx : right);
    const int dy = kY[a] == 0 ? 0 : (kY[a] == 1 ? cy : bottom);

    FBackToStep1 = false;
    // The photo as opened keeps its place: it parts from the original, which moves.
    KeepUneditedCopy();
    FSelection->ResizeCanvas(NewW, NewH, a);
    if (FRetouchMask) FRetouchMask->ResizeCanvas(NewW, NewH, a);
    if (FHistory) FHistory->Resize(NewW, NewH);
    // A fresh mask of the new size drops the old strokes; the layers learn of it only through
    // ReattachSharedPlanes below.
    if (FStrokeMask) FStrokeMask = std::make_unique<TChannel>(NewW, NewH);
    // The retouch layers hold pixels only in steps 2 and 3; elsewhere they are the
    // placeholders a state folder brings back, and stay where those are.
    const bool retouchHeld = FStep == 2 || FStep == 3;
    for (TDABLayer* layer : {FOriginal.get(), FOutput.get(), FLM.get(), FHP.get()})
        if (retouchHeld || (layer != FLM.get() && layer != FHP.get()))
            layer->SetPosition(layer->Left + dx, layer->Top + dy);
    FWidth = NewW;
    FHeight = NewH;
    ReattachSharedPlanes();
    SetCheckerZoom(100);
}

void TMyFilter::Rotate90(bool CounterClockwise) {
    // Clearing the history refuses while a step is open; it goes first so that a refusal
    // leaves the photo unturned.
    if (FHistory) FHistory->SwapSize();
    // The old size is kept, since each box below is turned relative to the unturned photo.
    const int w = FWidth, h = FHeight;
    for (TDABLayer* layer : {FOriginal.get(), FOutput.get(), FTmpOriginal.get(), FHP.get(), FLM.get()})
        if (layer) turnWithPhoto(*layer, w, h, CounterClockwise);
    for (TDABSelect* selection : {FSelection.get(), FSavedSelection.get(), FRetouchMask.get()})
        if (selection) turnWithPhoto(*selection, w, h, CounterClockwise);
    // The hard mask kept by step 3 turns with the photo as a selection would.
    const int kw = FStep1MaskRect.Right - FStep1MaskRect.Left,
              kh = FStep1MaskRect.Bottom - FStep1MaskRect.Top;
    // A mask whose size disagrees with its rectangle, or an empty rectangle, is left alone.
    if (kw > 0 && kh > 0 && FStep1Mask.width() == kw && FStep1Mask.height() == kh) {
        // The bare mask is lent to a temporary selection so that turnWithPhoto can move pixels and
        // position together; both are taken back afterwards.
        TDABSelect kept(kw, kh, FStep1MaskRect.Left, FStep1MaskRect.Top, true);
        kept.HardMask = std::move(FStep1Mask);
        turnWithPhoto(kept, w, h, CounterClockwise);
        FStep1Mask = std::move(kept.HardMask);
        FStep1MaskRect = {kept.Left, kept.Top, kept.Left + kept.W, kept.Top + kept.H};
    }
    FWidth = h;
    FHeight = w;
    SetCheckerZoom(100);
    // Must come after the size swap, as the new mask takes the turned dimensions, and before the
    // planes are attached again.
    if (FStrokeMask) FStrokeMask = std::make_unique<TChannel>(FWidth, FHeight);
    ReattachSharedPlanes();
}

void TMyFilter::RotateTarget(double Degrees) {
    // Called on both sides of the rotation, so that the area the target leaves is covered as well
    // as the one it then takes.
    InvalidateTarget();
    FTarget->RotateAngle(Degrees);
    InvalidateTarget();
}

void TMyFilter::TransformTarget(int Left, int Top, double AngleRadians, double ScaleX, double ScaleY) {
    // The old bounds have to be marked now, while the target still has them.
    MarkChanged(FTarget->Left, FTarget->Top, FTarget->Left + FTarget->W, FTarget->Top + FTarget->H);
    try {
        // A std::length_error from the transform reaches the caller as a TDocumentError with the
        // same text.
        TransformLayer(*FTarget, Left, Top, AngleRadians, ScaleX, ScaleY, TLayerResampler::Resize);
    } catch (const std::length_error& Error) {
        throw TDocumentError(Error.what());
    }
    InvalidateTarget();
}

void TMyFilter::ReplaceLayer(const TDABLayer& Layer, int Kind) {
    // Kinds other than osOutput and osOrig change nothing.
    TDABLayer* layer = Kind == osOutput ? FOutput.get() : Kind == osOrig ? FOriginal.get() : nullptr;
    if (!layer) return;
    if (Kind == osOrig) KeepUneditedCopy();
    // Size and position come first, because CopyOverlap copies where the two layers coincide.
    layer->SetSize(Layer.W, Layer.H);
    layer->SetPosition(Layer.Left, Layer.Top);
    layer->CopyOverlap(Layer);
    if (Kind == osOutput) layer->AttachStrokeMask(FStrokeMask.get());
    MarkChanged(0, 0, FWidth, FHeight);
    RecomputeOutput(true);
    ClearRect(FPendingRect);
}

void TMyFilter::CopyTargetForWarp(std::unique_ptr<TDABLayer>& Layer, std::unique_ptr<TDABSelect>& Selection,
                                  int ScalePercent, TRect& SourceRect) {
    const TDABLayer& target = *FTarget;
    // The part of the target inside the photo, in photo coordinates. A target lying wholly outside
    // gives an inverted rectangle, which the next step turns into a size of 0.
    SourceRect = {std::max(target.Left, 0), std::max(target.Top, 0), std::min(target.Left + target.W, FWidth),
                  std::min(target.Top + target.H, FHeight)};
    const int w = std::max(SourceRect.Right - SourceRect.Left, 0),
              h = std::max(SourceRect.Bottom - SourceRect.Top, 0);
    // Rounded down but at least 1: 50 percent of 301 is 150, and an empty source still gives a 1 x
    // 1 selection.
    const int sw = std::max(ScalePercent * w / 100, 1), sh = std::max(ScalePercent * h / 100, 1);
    // The copy first sits at the source position so that CopyOverlap lines up with the target;
    // only then is it moved to (0, 0).
    Layer = std::make_unique<TDABLayer>(std::max(w, 1), std::max(h, 1), SourceRect.Left, SourceRect.Top);
    Layer->CopyOverlap(target);
    Layer->DropAlpha();
    Layer->SetPosition(0, 0);
    Selection = std::make_unique<TDABSelect>(sw, sh, true);
    Selection->SelectAll();
    Layer->AttachSelection(Selection.get());
    if (sw != Layer->W || sh != Layer->H) Layer->Resize(sw, sh);
}

void TMyFilter::SelectAll() {
    FSelection->SelectAll();
    MarkChanged(0, 0, FWidth, FHeight);
    ClearRect(FPendingRect);
}

void TMyFilter::FillSelectionAt(int X, int Y) {
    TRect filled;
    FSelection->FillRegion(X, Y, filled);
    if (!RectIsEmpty(filled)) MarkChanged(filled);
    ClearRect(FPendingRect);
}

void TMyFilter::RemoveDust(int Radius, int Threshold, int Kind) {
    if (Kind == osOutput || Kind == osOrig) {
        if (Kind == osOrig) KeepUneditedCopy();
        // The output case works on FTarget, not on FOutput directly.
        TDABLayer& layer = Kind == osOutput ? *FTarget : *FOriginal;
        layer.RemoveDust(*GetHistorySnapshot(), Radius, Threshold);
        TRect bounds{0, 0, FWidth, FHeight};
        // With a selection, only its bounds are marked. HasSelection is set again after GetBounds,
        // so it is on whatever that call does to it.
        if (Kind == osOutput && FSelection->HasSelection) {
            FSelection->GetBounds(bounds);
            FSelection->HasSelection = true;
        }
        MarkChanged(bounds);
    } else if (Kind == osPreview && FRegion && FBackup) {
        FRegion->RemoveDust(*FBackup, Radius, Threshold);
        MarkChanged(0, 0, FRegion->W, FRegion->H);
    } else {
        return;
    }
    RecomputeOutput(true);
    ClearRect(FPendingRect);
}

void TMyFilter::CommitOutputAndDeselect() {
    // Goes before the copy, which overwrites the original's pixels.
    KeepUneditedCopy();
    FOriginal->CopyOverlap(*FOutput);
    FSelection->Deselect();
}

void TMyFilter::ClearStrokeMask() {
    FTarget->ClearStrokeMaskRect(FHistoryRect);
    ClearRect(FPendingRect);
}

} // namespace tessel
