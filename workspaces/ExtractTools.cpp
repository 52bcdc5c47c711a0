/*
 * Wraps the workspace's tools in small objects that answer questions about their settings and pass
 * pointer events on to the window, which does the work. The registry's constructor builds the
 * objects and owns them. Derive turns the pressed button and the held keys into an id, and Find
 * turns an id into the object whose Press, ApplyAt and Release serve the pointer. The classes here
 * keep nothing but values set at construction, so a change of tool leaves nothing to reset in
 * them.
 */
#include "workspaces/ExtractTools.h"

#include "engine/op_cutout.h"
#include "adjust/ClickSlider.h"
#include "widgets/ProgramCursors.h"
#include "workspaces/ExtractPanels.h"
#include "workspaces/frmXtract.h"

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

// Has no Press of its own, so the base's empty one runs and no panning is done here. With Step
// left at −1 it belongs to both steps.
class THandTool final : public TExtractTool {
public:
    THandTool() : TExtractTool(etHand) {}
    TExtractButton Button() const override { return {"btnHand", "hand", "act_Hand"}; }
    QCursor ViewCursor() const override { return ProgramCursor(pcHand); }
};

// One class serves both directions: the flag picks the id, the cursor and the argument to ZoomAt.
class TZoomTool final : public TExtractTool {
public:
    explicit TZoomTool(bool In) : TExtractTool(In ? etZoomIn : etZoomOut), FIn(In) {}
    TExtractButton Button() const override {
        // Zooming out gets an empty button because held keys reach it: Derive returns its id for
        // Space with Alt, or for Alt on the zoom button.
        return FIn ? TExtractButton{"btnZoom", "zoom", "act_Zoom"} : TExtractButton{};
    }
    QCursor ViewCursor() const override { return ProgramCursor(FIn ? pcZoomIn : pcZoomOut); }
    void Press(TFrmExtract& W, QPoint Doc, QPoint) override { W.ZoomAt(FIn, Doc); }

private:
    bool FIn;
};

// The label brushes: edge, hair, body and the label eraser.
class TLabelBrushTool final : public TExtractTool {
public:
    TLabelBrushTool(int Id, uint8_t Label, TExtractButton B) : TExtractTool(Id), FLabel(Label), FButton(B) {}
    int Step() const override { return 0; }
    TExtractButton Button() const override { return FButton; }
    unsigned Slots() const override { return tsSize; }
    int EditMode() const override { return 1; }
    int OptionsLayout() const override { return 3; }
    // The outline is as wide as the size value itself, unlike the person's brushes, which draw
    // theirs at 0.6 of it.
    double OutlineDiameter(int Size) const override { return Size; }
    bool Strokes() const override { return true; }
    // The last argument tells the window whether a stroke starts (true) or goes on (false, from
    // ApplyAt).
    void Press(TFrmExtract& W, QPoint Doc, QPoint) override { W.LabelStroke(FLabel, Doc, true); }
    void ApplyAt(TFrmExtract& W, QPoint Doc, QPoint) override { W.LabelStroke(FLabel, Doc, false); }
    // True for the label eraser alone, the one brush built with kCutBackground, so the window can
    // tell the end of an erasing stroke from that of a painting one.
    void Release(TFrmExtract& W) override { W.EndLabelStroke(FLabel == kCutBackground); }

private:
    uint8_t FLabel;
    TExtractButton FButton;
};

// Acts once per press: ApplyAt and Release stay empty, so moving with the button held adds
// nothing. It shares edit mode 1 with the label brushes and the line tool.
class TFillTool final : public TExtractTool {
public:
    TFillTool() : TExtractTool(etFill) {}
    int Step() const override { return 0; }
    TExtractButton Button() const override { return {"btnFillMask", "select-fill", "frmxtract_FillSelect_hint"}; }
    unsigned Slots() const override { return tsSize; }
    int EditMode() const override { return 1; }
    QCursor ViewCursor() const override { return ProgramCursor(pcFill); }
    void Press(TFrmExtract& W, QPoint Doc, QPoint) override { W.FillAt(Doc); }
};

// Loads the opacity slot but no size, and acts at the pressed point alone.
class TMagicWandTool final : public TExtractTool {
public:
    TMagicWandTool() : TExtractTool(etMagicWand) {}
    int Step() const override { return 0; }
    TExtractButton Button() const override { return {"btnMagicwand", "magic-wand", "frmxtract_grpMagicwand_text"}; }
    unsigned Slots() const override { return tsOpacity; }
    int EditMode() const override { return 2; }
    int OptionsLayout() const override { return 5; }
    QCursor ViewCursor() const override { return ProgramCursor(pcEyedrop); }
    void Chosen(TFrmExtract& W) override { W.GrpMagicwand->show(); }
    void Press(TFrmExtract& W, QPoint Doc, QPoint) override { W.MagicWandAt(Doc); }
};

// Works click by click: both mouse buttons go to LinePointAt, and the flag tells a right press
// (true) from a left one (false).
class TLineTool final : public TExtractTool {
public:
    TLineTool() : TExtractTool(etLine) {}
    int Step() const override { return 0; }
    TExtractButton Button() const override { return {"btnLine", "line", "frmxtract_LineSelect_hint"}; }
    int EditMode() const override { return 1; }
    QCursor ViewCursor() const override { return QCursor(Qt::CrossCursor); }
    // GroupBox1 carries brush controls such as the opacity slider, and this tool names no slots of
    // its own to show there.
    void Chosen(TFrmExtract& W) override { W.GroupBox1->hide(); }
    void Press(TFrmExtract& W, QPoint Doc, QPoint) override { W.LinePointAt(Doc, false); }
    void RightPress(TFrmExtract& W, QPoint Doc) override { W.LinePointAt(Doc, true); }
};

// The person's brushes: the alpha eraser, the recovery brush and the background-colour brush.
class TPersonBrushTool final : public TExtractTool {
public:
    TPersonBrushTool(int Id, TExtractButton B) : TExtractTool(Id), FButton(B) {}
    int Step() const override { return 1; }
    TExtractButton Button() const override { return FButton; }
    unsigned Slots() const override {
        // The background-colour brush leaves out hardness, so choosing it loads two slots where
        // the other two brushes load three.
        return Id() == etBackgroundColour ? tsSize | tsOpacity : tsSize | tsOpacity | tsHardness;
    }
    int OptionsLayout() const override { return Id() == etBackgroundColour ? 0 : 1; }
    // Rounded to a whole number: size 50 gives 30, size 7 gives 4.2 and so 4.
    double OutlineDiameter(int Size) const override { return std::nearbyint(0.6 * Size); }
    bool Strokes() const override { return true; }
    // The background-colour brush asks for a spacing four times that of the other two.
    double Spacing() const override { return Id() == etBackgroundColour ? 0.4 : 0.1; }
    // All three brushes load an opacity, so the slider must be usable even if it was disabled
    // before.
    void Chosen(TFrmExtract& W) override { W.GroupBox1->trbBrushOpacity->setEnabled(true); }
    // The id goes along because one method of the window serves all three brushes.
    void Press(TFrmExtract& W, QPoint Doc, QPoint) override { W.PersonStroke(Id(), Doc, true); }
    void ApplyAt(TFrmExtract& W, QPoint Doc, QPoint) override { W.PersonStroke(Id(), Doc, false); }
    void Release(TFrmExtract& W) override { W.EndPersonStroke(Id()); }

private:
    TExtractButton FButton;
};

// Drags a frame through the same press, move and release calls as a brush stroke, which is why
// Strokes is true though no brush is involved.
class TFreeTransformTool final : public TExtractTool {
public:
    TFreeTransformTool() : TExtractTool(etFreeTransform) {}
    int Step() const override { return 1; }
    TExtractButton Button() const override { return {"btnPFreetransForm", "move", "FreeTransform_text"}; }
    int EditMode() const override { return 3; }
    bool Strokes() const override { return true; }
    // No minimum distance between moves, so the frame can follow the pointer instead of advancing
    // in dabs.
    double Spacing() const override { return 0; }
    QCursor ViewCursor() const override { return QCursor(Qt::SizeAllCursor); }
    void Chosen(TFrmExtract& W) override {
        W.GroupBox1->hide();
        W.GrpFreetransform->show();
    }
    // Passes on the view position as well as the document one, as the cut tool does; the other
    // tools drop it.
    void Press(TFrmExtract& W, QPoint Doc, QPoint View) override { W.PressFrame(Doc, View); }
    void ApplyAt(TFrmExtract& W, QPoint Doc, QPoint) override { W.DragFrame(Doc); }
    void Release(TFrmExtract& W) override { W.ReleaseFrame(); }
};

// Hands the window one point per press and has no drag or release part, so the points gathered so
// far are not kept here.
class TCutTool final : public TExtractTool {
public:
    TCutTool() : TExtractTool(etCut) {}
    int Step() const override { return 1; }
    TExtractButton Button() const override { return {"btnCut", "scissors", "act_cuttool"}; }
    int EditMode() const override { return 4; }
    QCursor ViewCursor() const override { return ProgramCursor(pcScissors); }
    void Chosen(TFrmExtract& W) override {
        W.GroupBox1->hide();
        W.grpCutting->show();
    }
    void Press(TFrmExtract& W, QPoint Doc, QPoint View) override { W.PolygonPointAt(Doc, View); }
};

// Does nothing on a press or a drag. It gives Find an object for the id that Derive returns in the
// make-translucent mode.
class TTranslucentTool final : public TExtractTool {
public:
    TTranslucentTool() : TExtractTool(etTranslucent) {}
    int Step() const override { return 1; }
};

} // namespace

// Registers one tool for each id in the enum except etNone. Lookup goes by id, so the order
// matters just to code that walks All(). A new id needs an entry here, or Find returns null for
// it.
TExtractTools::TExtractTools() {
    FTools.push_back(std::make_unique<THandTool>());
    FTools.push_back(std::make_unique<TZoomTool>(true));
    FTools.push_back(std::make_unique<TZoomTool>(false));
    FTools.push_back(std::make_unique<TMagicWandTool>());
    FTools.push_back(std::make_unique<TLabelBrushTool>(
        etEdgeBrush, kCutEdge, TExtractButton{"btnSelect", "edge-brush", "frmxtract_EdgeSelect_hint"}));
    FTools.push_back(std::make_unique<TLabelBrushTool>(
        etHairBrush, kCutHair, TExtractButton{"btnHairSelect", "hair-brush", "frmxtract_HairSelect_hint"}));
    FTools.push_back(std::make_unique<TLabelBrushTool>(
        etBodyBrush, kCutBody, TExtractButton{"btnMaskSelect", "body-brush", "frmxtract_MaskSelect_hint"}));
    FTools.push_back(std::make_unique<TLabelBrushTool>(
        etLabelEraser, kCutBackground, TExtractButton{"BtnMDeselect", "select-erase", "frmxtract_EraseSelect_hint"}));
    FTools.push_back(std::make_unique<TFillTool>());
    FTools.push_back(std::make_unique<TLineTool>());
    FTools.push_back(std::make_unique<TPersonBrushTool>(
        etAlphaEraser, TExtractButton{"btnDeleteAlpha", "alpha-eraser", "frmxtract_Eraser_Hint"}));
    FTools.push_back(std::make_unique<TPersonBrushTool>(
        etRecover, TExtractButton{"btnRecoverAlpha", "history-brush", "act_HBrush"}));
    FTools.push_back(std::make_unique<TPersonBrushTool>(
        etBackgroundColour, TExtractButton{"btnMultiply", "colour-brush", "frmxtract_BlendBG_Hint"}));
    FTools.push_back(std::make_unique<TFreeTransformTool>());
    FTools.push_back(std::make_unique<TCutTool>());
    FTools.push_back(std::make_unique<TTranslucentTool>());
}

TExtractTools::~TExtractTools() = default;

// The pointer is borrowed and lives as long as the registry. Callers must expect null, which
// etNone gives.
TExtractTool* TExtractTools::Find(int Id) const {
    for (const auto& Tool : FTools)
        if (Tool->Id() == Id) return Tool.get();
    return nullptr;
}

// The first test that fits wins, so the make-translucent mode overrides the keys, and Space
// overrides the pressed button.
int TExtractTools::Derive(int ButtonTool, bool Space, bool Alt, bool Ctrl, bool Translucent) {
    if (Translucent) return etTranslucent;
    // Ctrl is tested before Alt, so Space with both held zooms in.
    if (Space) return Ctrl ? etZoomIn : Alt ? etZoomOut : etHand;
    // Without Space, Alt affects the zoom-in button alone: with the line button pressed it still
    // gives etLine.
    if (ButtonTool == etZoomIn && Alt) return etZoomOut;
    return ButtonTool;
}

} // namespace tessel
