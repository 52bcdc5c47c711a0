// The painting brushes: brush, pencil, history brush, colour brush, dodge, burn, sponge and
// the test brush, and the brush that marks an area to be retouched again.
#pragma once
#include "editor/tools/Tool.h"

namespace tessel {

// What a painting brush's dab does.
enum class TPaintDab { Brush, Pencil, History, Color, Dodge, Burn, Sponge, MagicWand };

class TPaintingBrush : public TStrokeTool {
public:
    TPaintingBrush(int Id, TPaintDab Dab) : TStrokeTool(Id), FDab(Dab) {}
    TToolSetup Setup() const override;
    unsigned Traits() const override;
    TBrushKind Brush() const override { return TBrushKind::Paint; }
    TToolButtonSpec Button() const override;
    TToolShortcut Shortcut() const override;
    double DabSpacing(int Radius) const override;
    int OptionsLayout() const override;
    std::string HistoryCaption(const TToolContext& Context) const override;
    void Apply(TToolContext& Context, QPoint P) override;
    void Drag(TToolContext& Context, const TToolPoint& P, bool Held, bool Painting) override;
    void Release(TToolContext& Context) override;

protected:
    std::string_view HistoryKey() const override;
    double OutlineDiameter(const TBrushValues& Brush) const override;
    int StrokeKind(const TMyFilter& Doc) const override;

private:
    TPaintDab FDab;
};

// Marks the area the retouch runs over again; the stroke records nothing.
class TRetouchAgainTool : public TStrokeTool {
public:
    using TStrokeTool::TStrokeTool;
    TToolSetup Setup() const override;
    TBrushKind Brush() const override { return TBrushKind::Paint; }
    TToolButtonSpec Button() const override;
    double DabSpacing(int Radius) const override { return 0.1 * Radius; }
    int OptionsLayout() const override { return 3; }
    void Chosen(TToolContext& Context) override;
    void Apply(TToolContext& Context, QPoint P) override;
    void Drag(TToolContext& Context, const TToolPoint& P, bool Held, bool Painting) override;
    void Release(TToolContext& Context) override;

protected:
    double OutlineDiameter(const TBrushValues& Brush) const override { return Brush.Size; }
    int StrokeKind(const TMyFilter& Doc) const override;
};

} // namespace tessel
