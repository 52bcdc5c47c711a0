// The tools that move about the view, and the pickers and layer tools that take a point
// of it: zoom in and out, the hand, the eyedropper, the preview pick, the level pickers,
// and moving or rotating a layer.
#pragma once
#include "editor/tools/Tool.h"

namespace tessel {

// A click zooms in (Up) or out about the clicked point; Alt with the zoom tool zooms out.
class TZoomTool : public TTool {
public:
    // ZoomInTool: the tool whose button both directions share.
    TZoomTool(int Id, int ZoomInTool, int ZoomOutTool)
        : TTool(Id), FZoomInTool(ZoomInTool), FZoomOutTool(ZoomOutTool) {}
    TToolSetup Setup() const override { return {kKeepSetting, -1, Qt::CrossCursor, kSizeOff}; }
    unsigned Traits() const override { return kGatedByButton | kNoOptionGroup; }
    TToolButtonSpec Button() const override;
    int ButtonTool() const override { return FZoomInTool; }
    int AltTool() const override { return FZoomOutTool; }
    void Apply(TToolContext& Context, QPoint P) override;

private:
    int FZoomInTool, FZoomOutTool;
};

// A press on the view starts a pan.
class THandTool : public TTool {
public:
    using TTool::TTool;
    TToolSetup Setup() const override;
    unsigned Traits() const override {
        return kGatedByButton | kNoOptionGroup | kLeavesSelectMode;
    }
    TToolButtonSpec Button() const override;
};

// Takes the brush colour from the clicked pixel.
class TEyedropperTool : public TTool {
public:
    using TTool::TTool;
    TToolSetup Setup() const override { return {0, kKeepSetting, Qt::CrossCursor, kSizeOff}; }
    unsigned Traits() const override { return kGatedByButton | kEyedropPanel; }
    TToolButtonSpec Button() const override;
    double DabSpacing(int) const override { return 5; }
    void Apply(TToolContext& Context, QPoint P) override;
    void Drag(TToolContext& Context, const TToolPoint& P, bool Held, bool Painting) override;
};

// Leaves the selection mode to show the preview; kept while Alt is held.
class TPreviewPickTool : public TTool {
public:
    using TTool::TTool;
    TToolSetup Setup() const override { return {kKeepSetting, -1, Qt::CrossCursor, 0}; }
    unsigned Traits() const override { return kRefreshOnRightClick; }
    TToolButtonSpec Button() const override;
    int AltTool() const override { return Id(); }
    void Apply(TToolContext& Context, QPoint P) override;
    void Drag(TToolContext& Context, const TToolPoint& P, bool Held, bool Painting) override;
};

// The black and white point pickers of the levels and the face colour picker of the colour
// balance: a click inside the photo hands the colour there to the open panel.
class TLevelPickTool : public TTool {
public:
    TLevelPickTool(int Id, TLevelPick Pick) : TTool(Id), FPick(Pick) {}
    TToolSetup Setup() const override { return {0, kKeepSetting, Qt::CrossCursor, 0}; }
    unsigned Traits() const override;
    TToolButtonSpec Button() const override;
    void Apply(TToolContext& Context, QPoint P) override;

private:
    TLevelPick FPick;
};

// Moves, scales and turns the target layer with the free-transform frame, or rotates it about
// its centre by the turn of the pointer.
class TLayerTool : public TTool {
public:
    TLayerTool(int Id, bool Rotate) : TTool(Id), FRotate(Rotate) {}
    TToolSetup Setup() const override;
    TToolButtonSpec Button() const override;
    double DabSpacing(int) const override { return 50; }
    void Chosen(TToolContext& Context) override;
    void Press(TToolContext& Context, const TToolPoint& P) override;
    void Drag(TToolContext& Context, const TToolPoint& P, bool Held, bool Painting) override;
    void Release(TToolContext& Context) override;
    bool PausePreview(TToolContext& Context) override;

private:
    bool FRotate;
};

} // namespace tessel
