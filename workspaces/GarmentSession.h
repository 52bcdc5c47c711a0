// What the jacket workspace and the uniform and gown workspace share, without their
// windows: the portrait being dressed on a canvas, the garment over it, the tools that fit
// and clean the garment and touch up the portrait, the workspace's own undo history, and
// what OK gives back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Composite.h"
#include "engine/HistoryRecorder.h"
#include "engine/StampTool.h"
#include "imaging/dabElement.h"

namespace tessel {

// Layer kinds of the garment workspaces' histories.
enum TGarmentKind : int {
    gkSource = 0,     // the unedited portrait
    gkPortrait = 1,   // the portrait being dressed
    gkBackground = 2, // (none in these workspaces)
    gkWork = 3,       // the work selection
    gkGarment = 4,    // the jacket, uniform or gown
};

class TGarmentSession : private THistoryOwner {
public:
    TGarmentSession(const TGarmentSession&) = delete;
    TGarmentSession& operator=(const TGarmentSession&) = delete;

    bool Active() const { return FHistory != nullptr; }
    // OK: the portrait on the canvas at (0, 0) with the garment merged over it; the
    // portrait alone without a garment.
    void ApplyResult();
    // After every use: the layers forgotten, the work data freed.
    void ReleaseWorkData();

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    TDABLayer* Source() const { return FSource; }
    TDABLayer* Portrait() const { return FTarget; }
    TDABLayer* Garment() const { return FGarment.get(); }
    bool HasGarment() const { return FGarment != nullptr; }
    // What the view composes: the garment over the portrait, over the checkerboard.
    TCompositeLayers CompositeSet() const;

    // ---- change rectangles ----
    void MarkChanged(const TRect& R);
    TRect PendingRect, HistoryRect;

    // ---- history ----
    THistoryRecorder& History() { return FRecorder; }
    int64_t MemoryBudget = 0; // KB; 0 none

    // ---- brushes ----
    // Size (diameter), opacity and hardness (at most 254) for the portrait and the garment.
    void SetBrush(int Size, int Opacity, int Hardness);
    int BrushRadius() const { return FTarget ? FTarget->GetRadius() : 0; }
    // A stroke of Kind begins (its step opened) and ends (the stroke plane cleared inside
    // it, the step recorded).
    void BeginStroke(int Kind);
    void EndStroke(int Kind, const std::string& Caption, int PixelClass);
    // Erasing and restoring the garment's alpha; each returns the dab's square.
    TRect EraseDab(int X, int Y) { return AlphaDab(X, Y, &TDABLayer::DabEraseAlpha); }
    TRect RestoreDab(int X, int Y) { return AlphaDab(X, Y, &TDABLayer::DabRestoreAlpha); }
    // The portrait stamp paints the portrait, the garment stamp the garment; both only with
    // a garment. BeginStamp opens the stroke's step; false (nothing opened) without a
    // garment or a source point.
    TStampTool PortraitStamp, GarmentStamp;
    bool BeginStamp(TStampTool& Stamp, int X, int Y, bool Aligned);
    TRect StampDab(TStampTool& Stamp, int X, int Y);
    void EndStamp(TStampTool& Stamp, const std::string& Caption);

    // ---- one-step tools ----
    // The garment's horizontal pull from Start to EndX on Start's row, as one step.
    void Warp(TPoint Start, int EndX, int Radius, const std::string& Caption);
    // The garment's alpha cut inside the feathered polygon as one step, with a scratch mask
    // of the workspace's own; false when the mask misses the garment (nothing recorded).
    bool PolygonCut(const std::vector<TPoint>& Points, double Feather, const std::string& Caption);
    // The layer free transform, levels and hue/saturation work on: the garment (gkGarment)
    // or the portrait (gkPortrait).
    int TransformKind = gkGarment;
    TDABLayer* TransformTarget() const { return TransformKind == gkPortrait ? FTarget : FGarment.get(); }
    // Moves, scales and turns the transform target as one step (class 3, or 4 for a move).
    void TransformTargetLayer(int Left, int Top, double Angle, double ScaleX, double ScaleY,
                              const std::string& Caption);
    void Levels(const TDABLayer::TLevelPoints& Points, double Gamma, const std::string& Caption);
    void HueSaturation(int Hue, int Saturation, int Lightness, const std::string& Caption);

protected:
    // WarpSpan: how many pixels the warp's clamped ranges must each hold.
    explicit TGarmentSession(int WarpSpan) : FWarpSpan(WarpSpan) {}
    ~TGarmentSession();

    // The layers handed in and the canvas; the history made anew (5 steps).
    void Open(TDABLayer* Source, TDABLayer* Target, int Width, int Height);
    // The garment replaced by Garment (none for null) with the selection and stroke plane
    // attached and the brush; the history starts over.
    void TakeGarment(std::unique_ptr<TDABLayer> Garment, TDABSelect* Selection, TChannel* StrokeMask);

    TDABLayer* FSource = nullptr;
    TDABLayer* FTarget = nullptr;
    std::unique_ptr<TDABLayer> FGarment;
    int FWidth = 0, FHeight = 0;
    std::unique_ptr<THistory> FHistory;
    THistoryRecorder FRecorder{*this, FHistory, HistoryRect, MemoryBudget};

private:
    THistoryKindClass HistoryKindClass(int Kind) const override;
    TDABLayer* HistoryLayer(int Kind) const override;
    TDABSelect* HistorySelection(int Kind) const override;
    void HistoryMoveEnds() override;
    void MarkHistoryChanged(const TRect* Area) override;
    // The work selection of the history's kind 3, when the workspace keeps one.
    virtual TDABSelect* WorkSelection() const { return nullptr; }

    TRect AlphaDab(int X, int Y, void (TDABLayer::*Dab)(int, int));
    TDABLayer& StampLayer(const TStampTool& Stamp) const;
    int StampKind(const TStampTool& Stamp) const;

    int FWarpSpan;
};

} // namespace tessel
