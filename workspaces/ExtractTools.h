// The tools of the change-background workspace: what choosing each does to the window, its
// brush slots and outline, and what a press, a held move and the release do. One registry
// holds them and derives the current tool from the pressed button and the held keys.
#pragma once

#include <QCursor>
#include <QPoint>

#include <memory>
#include <string_view>
#include <vector>

namespace tessel {

class TFrmExtract;

enum TExtractToolId : int {
    etNone = 0,
    etHand = 1,
    etZoomIn = 2,
    etZoomOut = 3,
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
enum TExtractSlot : unsigned { tsSize = 1, tsOpacity = 2, tsHardness = 4 };

// The tool's button: object name, icon of the data folder and language key of its hint.
struct TExtractButton {
    const char* Name = nullptr;
    const char* Icon = nullptr;
    const char* HintKey = nullptr;
};

class TExtractTool {
public:
    explicit TExtractTool(int Id) : FId(Id) {}
    virtual ~TExtractTool() = default;
    TExtractTool(const TExtractTool&) = delete;
    TExtractTool& operator=(const TExtractTool&) = delete;

    int Id() const { return FId; }
    // The step whose actions enable it (0 cut-out, 1 background, −1 both).
    virtual int Step() const { return -1; }
    virtual TExtractButton Button() const { return {}; }
    virtual unsigned Slots() const { return 0; }
    // The edit mode choosing it enters (0 none, 1 labels, 2 wand, 3 transform, 4 cut).
    virtual int EditMode() const { return 0; }
    // The brush options window's layout for it; −1 none.
    virtual int OptionsLayout() const { return -1; }
    // The brush outline's diameter for a brush of Size; −1 none.
    virtual double OutlineDiameter(int /*Size*/) const { return -1; }
    // Whether a press on the view starts a stroke (a held move dabs, the release ends it).
    virtual bool Strokes() const { return false; }
    // The distance between dabs per radius of the painted brush.
    virtual double Spacing() const { return 0.1; }
    virtual QCursor ViewCursor() const { return QCursor(Qt::ArrowCursor); }

    // Made current: its own controls shown.
    virtual void Chosen(TFrmExtract&) {}
    virtual void Press(TFrmExtract&, QPoint /*Doc*/, QPoint /*View*/) {}
    // A held move far enough from the last dab, or a drag of a frame.
    virtual void ApplyAt(TFrmExtract&, QPoint /*Doc*/, QPoint /*View*/) {}
    virtual void Release(TFrmExtract&) {}
    virtual void RightPress(TFrmExtract&, QPoint /*Doc*/) {}

private:
    int FId;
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
