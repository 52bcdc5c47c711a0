// The tools of the change-background workspace: what choosing each does to the window, its
// brush slots and outline, and what a press, a held move and the release do. One registry
// holds them and derives the current tool from the pressed button and the held keys.
#pragma once

#include "workspaces/WorkspaceTool.h"

#include <QCursor>
#include <QPoint>

#include <memory>
#include <string_view>
#include <vector>

namespace tessel {

class TFrmExtract;

enum TExtractToolId : int {
    etNone = wtNone,
    etHand = wtHand,
    etZoomIn = wtZoomIn,
    etZoomOut = wtZoomOut,
    etEdgeBrush = 4,
    etFill = 5,
    etLabelEraser = 6,
    etAlphaEraser = 9,
    etRecover = 10,
    etBackgroundColour = 12,
    etMagicWand = 15,
    etFreeTransform = 16,
    etHairBrush = 17,
    etLine = 18,
    etBodyBrush = 19,
    etCut = 20,
    etTranslucent = 21,
};

// The brush slots a tool's choice loads into the controls.
enum TExtractSlot : unsigned { tsSize = wsSize, tsOpacity = wsOpacity, tsHardness = wsHardness };

using TExtractButton = TWorkspaceButton;

class TExtractTool : public TWorkspaceTool {
public:
    using TWorkspaceTool::TWorkspaceTool;
    // The step whose actions enable it (0 cut-out, 1 background, −1 both).
    virtual int Step() const { return -1; }
    // The edit mode choosing it enters (0 none, 1 labels, 2 wand, 3 transform, 4 cut).
    virtual int EditMode() const { return 0; }

    // Made current: its own controls shown.
    virtual void Chosen(TFrmExtract&) {}
    virtual void Press(TFrmExtract&, QPoint /*Doc*/, QPoint /*View*/) {}
    // A held move far enough from the last dab, or a drag of a frame.
    virtual void ApplyAt(TFrmExtract&, QPoint /*Doc*/, QPoint /*View*/) {}
    virtual void Release(TFrmExtract&) {}
    virtual void RightPress(TFrmExtract&, QPoint /*Doc*/) {}
};

class TExtractTools {
public:
    TExtractTools();
    ~TExtractTools();
    TExtractTool* Find(int Id) const;
    const std::vector<std::unique_ptr<TExtractTool>>& All() const { return FTools; }
    // The tool the held keys make of the pressed button's: Space the hand (with Ctrl zoom
    // in, with Alt zoom out), Alt with the zoom button zoom out; in the make-translucent
    // mode none.
    static int Derive(int ButtonTool, bool Space, bool Alt, bool Ctrl, bool Translucent);

private:
    std::vector<std::unique_ptr<TExtractTool>> FTools;
};

} // namespace tessel
