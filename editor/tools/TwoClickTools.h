// The two-click tools: the first click sets a point, the second finishes the work. The line
// paints a brush line, the face width sets the face's width; the red-eye box is dragged.
#pragma once
#include "editor/tools/Tool.h"

#include <QRect>

namespace tessel {

// The first point of a two-click line, shared by the tools that draw one.
struct TLineState {
    QPoint Start, End;
    bool Started = false;
};

class TTwoClickLineTool : public TTool {
public:
    TTwoClickLineTool(int Id, TLineState& State) : TTool(Id), FState(State) {}
    const TLineState& State() const { return FState; }

protected:
    // The guide from the first point to the pointer, while Shown.
    void PlaceLine(TToolContext& Context, bool Shown);
    // The first click starts the line at P (the guide shows) and gives false; the second
    // ends it at P (the guide goes) and gives true.
    bool TakeClick(TToolContext& Context, QPoint P);
    TLineState& FState;
};

// Paints a brush line between its two clicks as one history step.
class TLineTool : public TTwoClickLineTool {
public:
    using TTwoClickLineTool::TTwoClickLineTool;
    TToolSetup Setup() const override { return {0, 4, Qt::CrossCursor, 0}; }
    unsigned Traits() const override { return kEyedropPanel; }
    TBrushKind Brush() const override { return TBrushKind::Paint; }
    TToolButtonSpec Button() const override;
    int OptionsLayout() const override { return 0; }
    void ButtonChosen() override { FState.Started = false; }
    bool Cancel(TToolContext& Context) override;
    void Press(TToolContext& Context, const TToolPoint& P) override;
    void Apply(TToolContext& Context, QPoint P) override;
    void Drag(TToolContext& Context, const TToolPoint& P, bool Held, bool Painting) override;

protected:
    double OutlineDiameter(const TBrushValues& Brush) const override;
    void PlaceGuide(TToolContext& Context) override { PlaceLine(Context, true); }
};

// Sets the document's face width from the horizontal span of its two clicks.
class TFaceWidthTool : public TTwoClickLineTool {
public:
    using TTwoClickLineTool::TTwoClickLineTool;
    TToolSetup Setup() const override;
    unsigned Traits() const override { return kGatedByButton; }
    TToolButtonSpec Button() const override;
    void Apply(TToolContext& Context, QPoint P) override;
    void Drag(TToolContext& Context, const TToolPoint& P, bool Held, bool Painting) override;

protected:
    void PlaceGuide(TToolContext& Context) override;
};

// Eyebrow placement: two clicks, or a press dragged across and let go, draw the line across
// both brows along which the window places the eyebrow curves; once they are placed a press
// grabs a handle, a held move drags it and the release renders the dragged brow.
class TEyebrowTool : public TTwoClickLineTool {
public:
    using TTwoClickLineTool::TTwoClickLineTool;
    TToolSetup Setup() const override;
    void Chosen(TToolContext& Context) override;
    void Press(TToolContext& Context, const TToolPoint& P) override;
    void Apply(TToolContext& Context, QPoint P) override;
    void Drag(TToolContext& Context, const TToolPoint& P, bool Held, bool Painting) override;
    void Release(TToolContext& Context) override;

protected:
    void PlaceGuide(TToolContext& Context) override;

private:
    QPoint FPressView;      // where the line's first press was, view pixels
    QPoint FDragEnd;        // the document point a held move reached
    bool FDragged = false;  // the press that started the line moved away before its release
};

// Drags a box over an eye (view pixels).
class TRedEyeBoxTool : public TTool {
public:
    using TTool::TTool;
    TToolSetup Setup() const override { return {kKeepSetting, -1, Qt::CrossCursor, 0}; }
    TToolButtonSpec Button() const override;
    void Press(TToolContext& Context, const TToolPoint& P) override;
    void Apply(TToolContext& Context, QPoint P) override;
    void Drag(TToolContext& Context, const TToolPoint& P, bool Held, bool Painting) override;
    void Release(TToolContext& Context) override;

private:
    QRect FBox; // left, top = start; right, bottom = end
};

} // namespace tessel
