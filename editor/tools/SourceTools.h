// The source tools: the clone stamp and the heal brush copy from a source point set with
// Alt, at an offset taken per stroke or kept from the first stroke after the source was
// set; the pimple brush heals the points of its stroke from their own surroundings.
#pragma once
#include "editor/tools/Tool.h"

#include <vector>

namespace tessel {

// The source a family of tools shares.
struct TSourceState {
    QPoint Source{kNoToolPoint, kNoToolPoint};
    QPoint Offset;
    bool Aligned = false; // the offset of the first aligned stroke is kept
    bool Stroke = false;  // a stroke from the source is under way
    bool HasSource() const { return Source.x() != kNoToolPoint; }
};

// What a source tool paints.
enum class TSourceKind { Stamp, Heal };

// Sets the source of its family (Alt with the stamp or heal brush).
class TSourcePointTool : public TTool {
public:
    TSourcePointTool(int Id, TSourceKind Kind, TSourceState& State) : TTool(Id), FKind(Kind), FState(State) {}
    TToolSetup Setup() const override;
    TBrushKind Brush() const override { return TBrushKind::Paint; }
    void Apply(TToolContext& Context, QPoint P) override;
    void Drag(TToolContext& Context, const TToolPoint& P, bool Held, bool Painting) override;

private:
    TSourceKind FKind;
    TSourceState& FState;
};

// Paints from the source at the stroke's offset.
class TSourceBrush : public TTool {
public:
    // SourceTool: the tool that sets this brush's source (Alt).
    TSourceBrush(int Id, int SourceTool, TSourceKind Kind, TSourceState& State)
        : TTool(Id), FSourceTool(SourceTool), FKind(Kind), FState(State) {}
    TToolSetup Setup() const override;
    unsigned Traits() const override;
    TBrushKind Brush() const override { return TBrushKind::Paint; }
    TToolButtonSpec Button() const override;
    TToolShortcut Shortcut() const override;
    int AltTool() const override;
    double DabSpacing(int Radius) const override { return 0.1 * Radius; }
    int OptionsLayout() const override;
    const TSourceState& State() const { return FState; }
    void Press(TToolContext& Context, const TToolPoint& P) override;
    void Apply(TToolContext& Context, QPoint P) override;
    void Drag(TToolContext& Context, const TToolPoint& P, bool Held, bool Painting) override;
    void Release(TToolContext& Context) override;
    void PlaceOverlays(TToolContext& Context) override;

protected:
    std::string_view HistoryKey() const override;
    double OutlineDiameter(const TBrushValues& Brush) const override;

private:
    int FSourceTool;
    TSourceKind FKind;
    TSourceState& FState;
};

// The points of a pimple stroke in document pixels. The list starts with room for 40 points
// and grows by 40 at a time (80, 120, 160, ...).
class TPimpleStroke {
public:
    static constexpr int kGrowth = 40;
    TPimpleStroke() { Clear(); }
    void Clear();
    void Add(QPoint P);
    const std::vector<QPoint>& Points() const { return FPoints; }
    int Capacity() const { return FCapacity; }
    // The multiple of kGrowth the next growth gives.
    int GrowthStep() const { return FGrowthStep; }

private:
    std::vector<QPoint> FPoints;
    int FCapacity = 0;
    int FGrowthStep = 0;
};

// Heals the points of its stroke; shares the heal brush's source, which it sets to its press.
class TPimpleTool : public TTool {
public:
    TPimpleTool(int Id, TSourceState& State) : TTool(Id), FState(State) {}
    TToolSetup Setup() const override;
    TBrushKind Brush() const override { return TBrushKind::Paint; }
    TToolButtonSpec Button() const override;
    int OptionsLayout() const override { return 6; }
    // The document points of the stroke under way or last made.
    const std::vector<QPoint>& StrokePoints() const { return FStroke.Points(); }
    void Press(TToolContext& Context, const TToolPoint& P) override;
    void Drag(TToolContext& Context, const TToolPoint& P, bool Held, bool Painting) override;
    void Release(TToolContext& Context) override;
    void PlaceOverlays(TToolContext& Context) override;

protected:
    std::string_view HistoryKey() const override { return "act_HealZit"; }
    double OutlineDiameter(const TBrushValues& Brush) const override;

private:
    TSourceState& FState;
    TPimpleStroke FStroke;
    bool FMoved = false;
};

// Places the dotted source circle beside the outline at Offset (document pixels).
void PlaceSourceCircle(TToolContext& Context, QPoint Offset, int Width);

} // namespace tessel
