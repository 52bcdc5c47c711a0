// The owner's side of the floating brush options window: a right click opens it beside the
// pointer with the current tool's values, a timer takes what the user changes there, and it
// closes on a second right click, when it loses the activation, or when its owner asks.
#pragma once
#include <QObject>
#include <QString>

class QTimer;
class QWidget;

namespace tessel {

class TfrmBrushOptions;

// What a window with a painting view gives the brush options window and takes from it.
class TBrushOptionsOwner {
public:
    // The layout of the brush options window for the current tool; -1 for a tool without one.
    virtual int CurrentBrushOptionsLayout() const = 0;
    // The caption of the owner's visible brush option group, or empty.
    virtual QString BrushOptionsCaption() const = 0;
    // Puts the current tool's brush values into Options.
    virtual void GiveBrushOptionValues(TfrmBrushOptions& Options) const = 0;
    // Copies Options' values into the owner's controls for the current tool.
    virtual void TakeBrushOptionValues(const TfrmBrushOptions& Options) = 0;
    // Hides the brush outline while the pointer is over the options window.
    virtual void HideBrushOutline() = 0;

protected:
    ~TBrushOptionsOwner() = default;
};

class TWorkspaceFrame;
class TWorkspaceBrushTools;
class TBrushOptionsHost;

// A workspace as owner of the brush options window: a right click on its view opens the
// window for the current tool, which hands its values back to the workspace.
class TWorkspaceBrushOptions final : public QObject, public TBrushOptionsOwner {
public:
    TWorkspaceBrushOptions(QWidget* Workspace, TWorkspaceFrame& Frame, TWorkspaceBrushTools& Tools);
    int CurrentBrushOptionsLayout() const override;
    QString BrushOptionsCaption() const override;
    void GiveBrushOptionValues(TfrmBrushOptions& Options) const override;
    void TakeBrushOptionValues(const TfrmBrushOptions& Options) override;
    void HideBrushOutline() override;

private:
    TWorkspaceBrushTools& FTools;
    TBrushOptionsHost* FHost;
};

class TBrushOptionsHost : public QObject {
    Q_OBJECT
public:
    // View is the working view in ViewPanel, whose height bounds the window's placement.
    TBrushOptionsHost(TBrushOptionsOwner& Owner, QWidget* ViewPanel, QWidget* View, QObject* Parent);

    // Opens the window for the current tool with its top left at view pixel (X, Y), or closes
    // it when it is open.
    void Toggle(int X, int Y);
    void Close();
    // The owner's current tool changed: the window it has open shows the new tool's caption,
    // layout and values, or closes when that tool has none.
    void ToolChanged();

    // Polls the open window every 10 ms; the owner's adjustment dialogs share it.
    QTimer* tmrOrigLevelPreview = nullptr;

private:
    void Poll();
    void ShowCurrentTool(TfrmBrushOptions& Options, int Layout);

    TBrushOptionsOwner& FOwner;
    QWidget* FViewPanel;
    QWidget* FView;
};

} // namespace tessel
