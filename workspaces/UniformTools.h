// The tools of the uniform and gown workspace: what choosing each does to the window, its
// brush slots and outline, and what a press, a held move and the release do. One registry
// holds them and derives the current tool from the pressed button and the held keys.
#pragma once

#include <QCursor>
#include <QPoint>

#include <memory>
#include <vector>

namespace tessel {

class TFrmAddUniforms;

enum TUniformToolId : int {
    utNone = 0,
    utHand = 1,
    utZoomIn = 2,
    utZoomOut = 3,
    utEraseGarment = 7,
    utRestoreGarment = 8,
    utPortraitStamp = 11,
    utPortraitSource = 12,
    utGarmentTransform = 14,
    utPortraitTransform = 15,
    utGarmentStamp = 17,
    utGarmentSource = 18,
    utWarp = 19,
    utCut = 20,
};

// The tool's button: object name, icon of the data folder and language key of its hint.
struct TUniformButton {
    const char* Name = nullptr;
    const char* Icon = nullptr;
    const char* HintKey = nullptr;
};

class TUniformTool {
public:
    explicit TUniformTool(int Id) : FId(Id) {}
    virtual ~TUniformTool() = default;
    TUniformTool(const TUniformTool&) = delete;
    TUniformTool& operator=(const TUniformTool&) = delete;

    int Id() const { return FId; }
    virtual TUniformButton Button() const { return {}; }
    // Whether choosing it loads its brush slots into the brush group (size, opacity and
    // hardness), and whether it works on the garment (needs one).
    virtual bool Brush() const { return false; }
    virtual bool NeedsGarment() const { return false; }
    // The brush outline's diameter for a brush of Size; −1 none.
    virtual double OutlineDiameter(int /*Size*/) const { return -1; }
    // Whether a press on the view starts a stroke (a held move dabs, the release ends it).
    virtual bool Strokes() const { return false; }
    virtual QCursor ViewCursor() const { return QCursor(Qt::ArrowCursor); }

    // Made current: its mode entered and its own controls shown.
    virtual void Chosen(TFrmAddUniforms&) {}
    virtual void Press(TFrmAddUniforms&, QPoint /*Doc*/, QPoint /*View*/) {}
    // A held move far enough from the last dab, or a drag of the frame.
    virtual void ApplyAt(TFrmAddUniforms&, QPoint /*Doc*/) {}
    virtual void Release(TFrmAddUniforms&) {}

private:
    int FId;
};

class TUniformTools {
public:
    TUniformTools();
    ~TUniformTools();
    TUniformTool* Find(int Id) const;
    const std::vector<std::unique_ptr<TUniformTool>>& All() const { return FTools; }
    // The tool the held keys make of the pressed button's: Space the hand (with Ctrl zoom
    // in, with Alt zoom out); Alt turns the zoom button into zoom out and the stamps into
    // setting their source points.
    static int Derive(int ButtonTool, bool Space, bool Alt, bool Ctrl);

private:
    std::vector<std::unique_ptr<TUniformTool>> FTools;
};

} // namespace tessel
