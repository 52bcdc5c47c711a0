// The tools of the face-warping page: push, shrink, grow, the swirls, remove, slim along
// the guide line, and the mask brushes, each with a brush slot of its own; and the slim
// guide line drawn with two clicks.
#pragma once
#include "editor/tools/Tool.h"

namespace tessel {

class TWarpTool : public TTool {
public:
    // Slot: the brush slot of the tool.
    TWarpTool(int Id, int Slot) : TTool(Id), FSlot(Slot) {}
    TBrushKind Brush() const override { return TBrushKind::Warp; }
    int WarpSlot() const override { return FSlot; }

protected:
    // A move over the face-warp view: the outline follows with the pointer Shape; a stroke
    // dabs at the tool's spacing.
    void DragWarpBrush(TToolContext& Context, QPoint P, bool Painting, Qt::CursorShape Shape);

private:
    int FSlot;
};

// Drags the field from the last dab to the pointer.
class TWarpPushTool : public TWarpTool {
public:
    using TWarpTool::TWarpTool;
    TToolSetup Setup() const override { return {kKeepSetting, kKeepSetting, Qt::ArrowCursor, 0}; }
    TToolButtonSpec Button() const override;
    const char* WarpCaptionKey() const override { return "Iwarp_text_option"; }
    double DabSpacing(int Radius) const override { return 0.5 * Radius; }
    int OptionsLayout() const override { return 0; }
    int WarpOutlineDiameter(int Size) const override;
    void Press(TToolContext& Context, const TToolPoint& P) override;
    void Apply(TToolContext& Context, QPoint P) override;
    void Drag(TToolContext& Context, const TToolPoint& P, bool Held, bool Painting) override;

private:
    // Whether the pointer at P has gone far enough from the last dab for the next one.
    bool MovedFarEnough(TToolContext& Context, QPoint P) const;
};

// A dab of the field in place: shrink, grow, swirl clockwise or back, remove.
enum class TWarpDabMode { Shrink = 1, Grow = 2, SwirlCW = 3, SwirlCCW = 4, Remove = 5 };
class TWarpDabTool : public TWarpTool {
public:
    TWarpDabTool(int Id, int Slot, TWarpDabMode Mode) : TWarpTool(Id, Slot), FMode(Mode) {}
    TToolSetup Setup() const override { return {kKeepSetting, kKeepSetting, Qt::BlankCursor, 0}; }
    unsigned Traits() const override;
    TToolButtonSpec Button() const override;
    const char* WarpCaptionKey() const override;
    double DabSpacing(int Radius) const override { return 0.1 * Radius; }
    int OptionsLayout() const override;
    int WarpOutlineDiameter(int Size) const override;
    void Press(TToolContext& Context, const TToolPoint& P) override;
    void Apply(TToolContext& Context, QPoint P) override;
    void Drag(TToolContext& Context, const TToolPoint& P, bool Held, bool Painting) override;

private:
    TWarpDabMode FMode;
};

// Moves the field along the slim guide; Alt draws the guide.
class TWarpSlimTool : public TWarpTool {
public:
    TWarpSlimTool(int Id, int Slot, int GuideTool) : TWarpTool(Id, Slot), FGuideTool(GuideTool) {}
    TToolSetup Setup() const override { return {kKeepSetting, kKeepSetting, Qt::ArrowCursor, 0}; }
    unsigned Traits() const override { return kRepeatsWhileHeld | kShowsSlimGuide; }
    TToolButtonSpec Button() const override;
    const char* WarpCaptionKey() const override { return "Iwarp_Slim_text_option"; }
    int AltTool() const override { return FGuideTool; }
    double DabSpacing(int Radius) const override { return 0.1 * Radius; }
    int OptionsLayout() const override { return 0; }
    int WarpOutlineDiameter(int Size) const override;
    void Press(TToolContext& Context, const TToolPoint& P) override;
    void Apply(TToolContext& Context, QPoint P) override;
    void Drag(TToolContext& Context, const TToolPoint& P, bool Held, bool Painting) override;

private:
    int FGuideTool;
};

// Paints (Add) or erases the mask of the area to slim.
class TWarpMaskTool : public TWarpTool {
public:
    TWarpMaskTool(int Id, int Slot, bool Add) : TWarpTool(Id, Slot), FAdd(Add) {}
    TToolSetup Setup() const override { return {kKeepSetting, kKeepSetting, Qt::BlankCursor, 0}; }
    unsigned Traits() const override { return kBlankWarpPointer | kWarpMask; }
    TToolButtonSpec Button() const override;
    // The brush group names the mask tool by its button, not the last brush tool chosen.
    const char* WarpCaptionKey() const override { return Button().HintKey; }
    double DabSpacing(int Radius) const override { return FAdd ? 0.1 * Radius : 0; }
    int OptionsLayout() const override { return 3; }
    int WarpOutlineDiameter(int Size) const override { return Size; }
    void Apply(TToolContext& Context, QPoint P) override;
    void Drag(TToolContext& Context, const TToolPoint& P, bool Held, bool Painting) override;

private:
    bool FAdd;
};

// Two clicks place the slim guide; its second point hands over to the slim tool.
class TSlimGuideTool : public TWarpTool {
public:
    using TWarpTool::TWarpTool;
    TBrushKind Brush() const override { return TBrushKind::None; }
    TToolSetup Setup() const override { return {kKeepSetting, kKeepSetting, Qt::CrossCursor, 0}; }
    unsigned Traits() const override { return kShowsSlimGuide; }
    int WarpOutlineDiameter(int) const override { return 0; }
    void Apply(TToolContext& Context, QPoint P) override;
    void Drag(TToolContext& Context, const TToolPoint& P, bool Held, bool Painting) override;
};

} // namespace tessel
