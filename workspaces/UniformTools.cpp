/*
 * Each tool is a small object that turns a press, a held move and a release into calls on the
 * window passed in, keeping only what its constructor was given. The strokes, stamp sources and
 * frames themselves therefore live in the window, and the tools can be shared by id without any
 * reset between uses. The registry builds one object per tool id, Find looks it up, and Derive
 * works on ids alone, so a caller derives an id first and then finds its tool. Tools without a
 * button are reached through Derive, by way of the held keys.
 */
#include "workspaces/UniformTools.h"

#include "widgets/ProgramCursors.h"
#include "workspaces/FrmAddUniform.h"

#include <cmath>

namespace tessel {

namespace {

class THandTool final : public TUniformTool {
public:
    THandTool() : TUniformTool(utHand) {}
    TUniformButton Button() const override { return {"btnHand", "hand", "act_Hand"}; }
    QCursor ViewCursor() const override { return ProgramCursor(pcHand); }
};

// One class serves both directions: In fixes the id, the cursor and the direction given to ZoomAt.
// The zoom-out form returns an empty button because it is reached from the zoom-in button with
// Alt, or with Space and Alt.
class TZoomTool final : public TUniformTool {
public:
    explicit TZoomTool(bool In) : TUniformTool(In ? utZoomIn : utZoomOut), FIn(In) {}
    TUniformButton Button() const override {
        return FIn ? TUniformButton{"btnZoom", "zoom", "act_Zoom"} : TUniformButton{};
    }
    QCursor ViewCursor() const override { return ProgramCursor(FIn ? pcZoomIn : pcZoomOut); }
    void Press(TFrmAddUniforms& W, QPoint Doc, QPoint) override { W.ZoomAt(FIn, Doc); }

private:
    bool FIn;
};

// The tools that work on the garment leave a pending free transform (asking) first.
class TGarmentTool : public TUniformTool {
public:
    using TUniformTool::TUniformTool;
    // A subclass that overrides Chosen has to call this one as well, or the garment mode is not
    // entered; the stamp tools do so before showing their own controls.
    bool NeedsGarment() const override { return true; }
    void Chosen(TFrmAddUniforms& W) override { W.EnterGarmentTool(); }
};

// Erasing and restoring the garment's alpha.
class TAlphaBrushTool final : public TGarmentTool {
public:
    TAlphaBrushTool(int Id, TUniformButton B) : TGarmentTool(Id), FButton(B) {}
    TUniformButton Button() const override { return FButton; }
    bool Brush() const override { return true; }
    // The outline is smaller than the nominal size: a Size of 50 gives 30, and a Size of 7 gives
    // 4.2, rounded to 4. The result is not negative for a real brush size, so it can't be mistaken
    // for the −1 that means no outline.
    double OutlineDiameter(int Size) const override { return std::nearbyint(0.6 * Size); }
    bool Strokes() const override { return true; }
    QCursor ViewCursor() const override { return QCursor(Qt::BlankCursor); }
    // The press and the held moves go to the same window method, and the last argument tells them
    // apart: true opens the stroke, false continues it. The id goes along so that the window knows
    // whether to erase or restore.
    void Press(TFrmAddUniforms& W, QPoint Doc, QPoint) override { W.AlphaStroke(Id(), Doc, true); }
    void ApplyAt(TFrmAddUniforms& W, QPoint Doc) override { W.AlphaStroke(Id(), Doc, false); }
    void Release(TFrmAddUniforms& W) override { W.EndAlphaStroke(Id()); }

private:
    TUniformButton FButton;
};

// The clone stamps: the portrait's and the garment's, each with its own source.
class TStampBrushTool final : public TGarmentTool {
public:
    // The id follows from Garment, so the id and the flag passed to the window's stamp methods
    // can't disagree.
    TStampBrushTool(bool Garment, TUniformButton B)
        : TGarmentTool(Garment ? utGarmentStamp : utPortraitStamp), FGarment(Garment), FButton(B) {}
    TUniformButton Button() const override { return FButton; }
    bool Brush() const override { return true; }
    double OutlineDiameter(int Size) const override { return std::nearbyint(0.6 * Size); }
    bool Strokes() const override { return true; }
    QCursor ViewCursor() const override { return QCursor(Qt::BlankCursor); }
    void Chosen(TFrmAddUniforms& W) override {
        TGarmentTool::Chosen(W);
        W.ShowStampAlign(true);
    }
    void Press(TFrmAddUniforms& W, QPoint Doc, QPoint) override { W.StampStroke(FGarment, Doc, true); }
    void ApplyAt(TFrmAddUniforms& W, QPoint Doc) override { W.StampStroke(FGarment, Doc, false); }
    void Release(TFrmAddUniforms& W) override { W.EndStamp(FGarment); }

private:
    bool FGarment;
    TUniformButton FButton;
};

// Sets the point a clone stamp copies from. It has no button, since Derive gives it while Alt is
// held on the matching stamp, and it does not stroke, so a press sets the point once and dragging
// adds nothing.
class TStampSourceTool final : public TGarmentTool {
public:
    explicit TStampSourceTool(bool Garment)
        : TGarmentTool(Garment ? utGarmentSource : utPortraitSource), FGarment(Garment) {}
    QCursor ViewCursor() const override { return QCursor(Qt::CrossCursor); }
    void Chosen(TFrmAddUniforms& W) override {
        TGarmentTool::Chosen(W);
        W.ShowStampAlign(true);
    }
    void Press(TFrmAddUniforms& W, QPoint Doc, QPoint) override { W.SetStampSource(FGarment, Doc); }

private:
    bool FGarment;
};

// Each press is one complete warp click, as Strokes stays false. The outline shows the full Size
// here, not the 0.6 of it that the brushes use.
class TWarpTool final : public TGarmentTool {
public:
    TWarpTool() : TGarmentTool(utWarp) {}
    TUniformButton Button() const override { return {"btnWarp", "face-width", "act_warpJacket"}; }
    double OutlineDiameter(int Size) const override { return Size; }
    void Press(TFrmAddUniforms& W, QPoint Doc, QPoint) override { W.WarpClick(Doc); }
};

// Free transform of the garment (kind 4) or of the portrait (kind 1).
class TTransformTool final : public TUniformTool {
public:
    TTransformTool(int Id, int Kind, TUniformButton B) : TUniformTool(Id), FKind(Kind), FButton(B) {}
    TUniformButton Button() const override { return FButton; }
    bool NeedsGarment() const override { return FKind != 1; }
    bool Strokes() const override { return true; }
    QCursor ViewCursor() const override { return QCursor(Qt::SizeAllCursor); }
    void Chosen(TFrmAddUniforms& W) override { W.EnterFreeTransform(FKind); }
    // The frame needs the view point as well as the document point on the press; the later drag
    // works from the document point alone.
    void Press(TFrmAddUniforms& W, QPoint Doc, QPoint View) override { W.PressFrame(Doc, View); }
    void ApplyAt(TFrmAddUniforms& W, QPoint Doc) override { W.DragFrame(Doc); }
    void Release(TFrmAddUniforms& W) override { W.ReleaseFrame(); }

private:
    int FKind;
    TUniformButton FButton;
};

// It needs a garment but does not derive from TGarmentTool, so choosing it calls EnterCut in place
// of EnterGarmentTool. Each press adds one polygon point.
class TCutTool final : public TUniformTool {
public:
    TCutTool() : TUniformTool(utCut) {}
    TUniformButton Button() const override { return {"btnCut", "scissors", "act_cuttool"}; }
    bool NeedsGarment() const override { return true; }
    QCursor ViewCursor() const override { return ProgramCursor(pcScissors); }
    void Chosen(TFrmAddUniforms& W) override { W.EnterCut(); }
    void Press(TFrmAddUniforms& W, QPoint Doc, QPoint) override { W.PolygonPointAt(Doc); }
};

} // namespace

// Ids must stay unique, because Find stops at the first match. The order here is also the order in
// which All hands the tools out.
TUniformTools::TUniformTools() {
    FTools.push_back(std::make_unique<THandTool>());
    FTools.push_back(std::make_unique<TZoomTool>(true));
    FTools.push_back(std::make_unique<TZoomTool>(false));
    FTools.push_back(std::make_unique<TAlphaBrushTool>(
        utEraseGarment, TUniformButton{"btnDeleteAlpha", "alpha-eraser", "frmAddJacket_DeleteAlpha_text"}));
    FTools.push_back(std::make_unique<TAlphaBrushTool>(
        utRestoreGarment, TUniformButton{"btnRecoverAlpha", "history-brush", "frmAddJacket_RecoverAlpha_text"}));
    FTools.push_back(std::make_unique<TStampBrushTool>(
        false, TUniformButton{"btnJStamp", "stamp", "frmAddJacket_ImageStamp_text"}));
    FTools.push_back(std::make_unique<TStampSourceTool>(false));
    FTools.push_back(std::make_unique<TStampBrushTool>(
        true, TUniformButton{"btnJacketStamp", "heal", "frmAddJacket_JacketStamp_text"}));
    FTools.push_back(std::make_unique<TStampSourceTool>(true));
    FTools.push_back(std::make_unique<TTransformTool>(
        utGarmentTransform, 4, TUniformButton{"btnJFreetransForm", "move", "frmAddUniform_GarmentTransform_text"}));
    FTools.push_back(std::make_unique<TWarpTool>());
    FTools.push_back(std::make_unique<TCutTool>());
    FTools.push_back(std::make_unique<TTransformTool>(
        utPortraitTransform, 1, TUniformButton{"btnPFreetransform", "rotate-free", "frmAddUniform_PortraitTransform_text"}));
}

TUniformTools::~TUniformTools() = default;

// Null for an id no tool carries, such as utNone. The registry keeps ownership of what it returns.
TUniformTool* TUniformTools::Find(int Id) const {
    for (const auto& Tool : FTools)
        if (Tool->Id() == Id) return Tool.get();
    return nullptr;
}

int TUniformTools::Derive(int ButtonTool, bool Space, bool Alt, bool Ctrl) {
    // Space outranks the pressed button, and Alt outranks Ctrl under it: Space with both gives
    // zoom out. Without Space, Ctrl changes nothing.
    if (Space) return Alt ? utZoomOut : Ctrl ? utZoomIn : utHand;
    if (!Alt) return ButtonTool;
    // With Alt, the portrait stamp 11 becomes its source tool 12 and the garment stamp 17 becomes
    // 18, while a tool with no counterpart, such as the eraser 7, stays as it is.
    switch (ButtonTool) {
    case utZoomIn:
        return utZoomOut;
    case utPortraitStamp:
        return utPortraitSource;
    case utGarmentStamp:
        return utGarmentSource;
    default:
        return ButtonTool;
    }
}

} // namespace tessel
