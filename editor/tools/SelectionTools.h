// The selection tools: the selection brush and its eraser, the red-eye click marker that
// shares their brush, and the fill that selects a like-coloured area.
#pragma once
#include "editor/tools/Tool.h"

namespace tessel {

// Add and Erase paint on the selection; EyeClick leaves it untouched and is told apart in nearly
// every step of a stroke.
enum class TSelectionDab { Add, Erase, EyeClick };

// The inherited Press serves Add and Erase only, which is why Press is overridden; a new kind must
// be given a branch in Apply, or its dabs do nothing.
class TSelectionBrush : public TStrokeTool {
public:
    TSelectionBrush(int Id, TSelectionDab Dab) : TStrokeTool(Id), FDab(Dab) {}
    TToolSetup Setup() const override;
    unsigned Traits() const override;
    // This kind makes FarFromLastDab pass false to GetBrushRadius, where the painting brushes pass
    // true.
    TBrushKind Brush() const override { return TBrushKind::Selection; }
    TToolButtonSpec Button() const override;
    int AltTool() const override;
    // With a radius of 30 the pointer must move more than 3 document pixels before the next dab.
    double DabSpacing(int Radius) const override { return 0.1 * Radius; }
    int OptionsLayout() const override { return 2; }
    void Press(TToolContext& Context, const TToolPoint& P) override;
    void Apply(TToolContext& Context, QPoint P) override;
    void Drag(TToolContext& Context, const TToolPoint& P, bool Held, bool Painting) override;
    void Release(TToolContext& Context) override;

protected:
    std::string_view HistoryKey() const override;
    double OutlineDiameter(const TBrushValues& Brush) const override;
    int StrokeKind(const TMyFilter& Doc) const override;

private:
    // Set by the constructor and not changed afterwards, so each kind needs its own object.
    TSelectionDab FDab;
};

// Picks an area from one point: the inherited Press opens the stroke and applies the fill there,
// and Release records it.
class TFillSelectTool : public TStrokeTool {
public:
    using TStrokeTool::TStrokeTool;
    TToolSetup Setup() const override { return {1, -1, Qt::PointingHandCursor, 0}; }
    unsigned Traits() const override { return kGatedByButton; }
    TToolButtonSpec Button() const override;
    TToolShortcut Shortcut() const override { return {"actFill", Qt::CTRL | Qt::Key_F}; }
    void Apply(TToolContext& Context, QPoint P) override;
    void Release(TToolContext& Context) override;

protected:
    std::string_view HistoryKey() const override { return "act_Fill_Select"; }
    int StrokeKind(const TMyFilter& Doc) const override;
};

} // namespace tessel
