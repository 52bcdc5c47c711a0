// What every workspace tool tells its window whatever the window: its id, its button, the
// brush slots its choice loads, its brush options layout and outline, whether a press strokes and how
// far apart the dabs go, and the view's cursor. Each window's tool class adds what a press,
// a held move and the release do to that window.
#pragma once

#include <QCursor>

namespace tessel {

// The view's tools, the same in every workspace.
enum TWorkspaceToolId : int { wtNone = 0, wtHand = 1, wtZoomIn = 2, wtZoomOut = 3 };

// The brush slots a tool's choice loads into the controls.
enum TWorkspaceSlot : unsigned { wsSize = 1, wsOpacity = 2, wsHardness = 4 };

// A tool's button: object name, icon of the data folder and language key of its hint.
struct TWorkspaceButton {
    const char* Name = nullptr;
    const char* Icon = nullptr;
    const char* HintKey = nullptr;
};

class TWorkspaceTool {
public:
    explicit TWorkspaceTool(int Id) : FId(Id) {}
    virtual ~TWorkspaceTool() = default;
    TWorkspaceTool(const TWorkspaceTool&) = delete;
    TWorkspaceTool& operator=(const TWorkspaceTool&) = delete;

    int Id() const { return FId; }
    // Its button on the tool bar; none without a name.
    virtual TWorkspaceButton Button() const { return {}; }
    virtual unsigned Slots() const { return 0; }
    // The brush options window's layout for it; −1 none.
    virtual int OptionsLayout() const { return -1; }
    // The brush outline's diameter for a brush of Size; −1 none.
    virtual double OutlineDiameter(int /*Size*/) const { return -1; }
    // Whether a press on the view starts a stroke (a held move dabs, the release ends it).
    virtual bool Strokes() const { return false; }
    // The distance between dabs per radius of the painted brush; 0 every move.
    virtual double Spacing() const { return 0.1; }
    virtual QCursor ViewCursor() const { return QCursor(Qt::ArrowCursor); }

private:
    int FId;
};

} // namespace tessel
