// What the change-background window and the garment windows are alike as windows: a modal
// dialog over the workspace frame with a tool bar of the tools of one registry, the brush
// option group whose sliders keep each tool's brush slots, the shapes over the view, the
// preview and repeat timers, the free transform of the session's target, the polygon's
// outline, the history group and the button that shows the untouched picture while held,
// and the mouse on the view up to where the current tool takes over. Each window gives its
// tools, what its session holds and what its tools do.
#pragma once

#include "adjust/DialogTexts.h"
#include "engine/WorkspacePreview.h"
#include "widgets/WorkspaceFrame.h"
#include "workspaces/WorkspaceSlots.h"
#include "workspaces/WorkspaceTool.h"
#include "workspaces/WorkspaceTransform.h"

#include <QDialog>
#include <QPoint>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QButtonGroup;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace tessel {

class TViewCanvas;
class TQvShape;
class TExtractBrushGroup;
class TFreeTransformGroup;
class TCuttingGroup;
class THistoryGroup;
class THistoryRecorder;

// A window's slot defaults: tool id, size, opacity, hardness.
struct TWorkspaceSlotDefault {
    int Tool, Size, Opacity, Hardness;
};

// The language keys each window captions the shared controls with.
struct TToolWindowKeys {
    const char* BrushOption;
    const char* BrushSize;
    const char* BrushOpacity;
    const char* FreeTransform;
    const char* Ok;    // the free transform's, the cut's and the window's OK
    const char* Leave; // the way out of the free transform and the cut
    const char* Reset;
};

class TWorkspaceToolWindow : public QDialog, public TWorkspaceBrushTools, protected TWorkspaceFrameOwner {
    Q_OBJECT
public:
    ~TWorkspaceToolWindow() override;

    TWorkspaceFrame* Frame = nullptr;

    // ---- tools ----
    int CurrentTool() const { return FTool; }
    // The tool's own controls shown, the view's pointer and outline its.
    void SelectTool(int Id);
    // The tool the pressed button and the held keys make current (after the press while
    // the mouse is down).
    void UpdateCurrentTool();
    QToolButton* ToolButtonOf(int Id) const;
    // The sliders' brush handed to the session.
    virtual void ApplyBrushSettings() = 0;
    // The brush outline of the current tool at the pointer.
    virtual void UpdateCirCursor();

    // ---- history ----
    void Undo(int N);
    void Redo(int N);
    void GoToHistory(int Index);
    void FillHistoryList();

    // The brush slots kept in the settings, and the window's own values.
    void LoadSettings();
    void SaveSettings();

    void RepaintAll();
    void UpdatePolygonOutline();
    void DragFrame(QPoint Doc);
    void ReleaseFrame();

    // The brush slots by tool id.
    std::array<int, kWorkspaceToolSlots> BrushSizes{}, BrushOpacities{}, BrushHardnesses{};
    bool ShowResult = true;

    // ---- the brush options window ----
    int ToolOptionsLayout() const override;
    QString BrushOptionsCaption() const override;
    TWorkspaceBrush BrushOptionValues() const override;
    void HideBrushOutline() override;

    // ---- controls ----
    QWidget* Pntoolbar = nullptr;
    QToolButton *btnHand = nullptr, *btnZoom = nullptr;
    TViewCanvas* Image1 = nullptr;
    TQvShape* QvShape1 = nullptr; // the transform frame or the polygon
    TQvShape* RzLine1 = nullptr;  // the window's own rubber line
    TQvShape* RzLine2 = nullptr;  // the polygon's rubber line
    QWidget* pnBrushOptions = nullptr;
    TExtractBrushGroup* GroupBox1 = nullptr;
    TFreeTransformGroup* GrpFreetransform = nullptr;
    TCuttingGroup* grpCutting = nullptr;
    THistoryGroup* grpHistory = nullptr;
    QPushButton *BtnReset = nullptr, *btnOrigView = nullptr, *RzBitBtn1 = nullptr, *RzBitBtn2 = nullptr;
    QTimer* TmrPreview = nullptr;
    QTimer* tmrRepeatcommand = nullptr;

protected:
    // Settings live under SettingsKey; Margin is how far a larger canvas scrolls past the
    // view's edges; SliderSlots are the brush slots the group's sliders show and keep.
    TWorkspaceToolWindow(QWidget* Parent, std::string SettingsKey, TTextLookup Text, int Margin,
                         unsigned SliderSlots);

    // ---- what the window builds with ----
    // The tool bar with a checkable button for each tool of Tools that has one; the
    // window adds its own below them.
    template <class TTools> QVBoxLayout* MakeToolBar(const TTools& Tools) {
        QVBoxLayout* Column = StartToolBar();
        for (const auto& Tool : Tools.All())
            if (Tool->Button().Name) AddToolButton(*Column, *Tool);
        FinishToolBar();
        return Column;
    }
    // The options panel with the brush group first; the window adds its other groups.
    void MakeBrushPanel();
    // The brush sliders, the history, the untouched view and Cancel connected.
    void ConnectSharedControls();
    // The window's texts, the shared controls' with them.
    virtual void ApplyLanguage() = 0;
    void ApplySharedTexts(const TToolWindowKeys& Keys);
    QString Caption(std::string_view Key) const { return QString::fromStdString(Text(Key)); }
    // The window shows: the frame follows, the texts are applied and, with ProgressSteps,
    // the progress bar starts over that many steps.
    void ShowFrame(QShowEvent* Event, int ProgressSteps = 0);
    // The groups of the options panel of which one shows at a time.
    void SetSwitchedGroups(std::initializer_list<QWidget*> Groups) { FSwitchedGroups = Groups; }
    void ShowGroups(QWidget* Shown);
    void SetDefaultSlots(std::initializer_list<TWorkspaceSlotDefault> Defaults);
    int ButtonTool() const;
    // The tool of the button Id made current, its slots loaded into the sliders.
    void ToolButtonClicked(int Id);
    // Runs an adjustment dialog over the preview copies made (the preview timer running while
    // it is open); on OK, Apply records the step; however it ends, Reset clears the dialog
    // and the copies are freed.
    void ExecPreviewDialog(QDialog& Dialog, const std::function<void()>& Apply,
                           const std::function<void()>& Reset);
    // The frame's polygon shape shown empty and a new polygon begun.
    void StartPolygon();
    // Backspace in a polygon: its last point dropped; once none is left, Leave ends it.
    void DropPolygonPoint(const std::function<void()>& Leave);
    // Whether Ctrl is held, by the frame's held keys or a key's Modifiers.
    bool CtrlHeld(Qt::KeyboardModifiers Modifiers) const {
        return Frame->Ctrl() || (Modifiers & Qt::ControlModifier);
    }
    // Ctrl+Z undoes one step and Ctrl+Alt+Z redoes one (the held keys count); false, nothing
    // done, without Ctrl.
    bool UndoKey(Qt::KeyboardModifiers Modifiers);
    std::string Text(std::string_view Key) const { return FText ? FText(Key) : std::string(); }

    // ---- what differs between the windows ----
    virtual const TWorkspaceTool* ToolOf(int Id) const = 0;
    virtual bool WorkspaceActive() const = 0;
    virtual THistoryRecorder& WorkspaceHistory() = 0;
    virtual const TDABLayer* TransformLayer() const = 0;
    // The tool the held keys make of the pressed button's.
    virtual int DerivedTool() const = 0;
    // Made current (SelectTool): the window's own controls and modes follow the tool.
    virtual void ToolChosen(int Id) = 0;
    // A click on the button of the tool Id, before its slots load.
    virtual void ToolButtonPressed(int /*Id*/) {}
    // What the current tool does on the view.
    virtual void PressTool(QPoint Doc, QPoint View) = 0;
    virtual void RightPressTool(QPoint /*Doc*/) {}
    virtual void ApplyToolAt(QPoint Doc, QPoint View) = 0;
    virtual void ReleaseTool() = 0;
    // The radius of the painted brush, for the spacing of the current tool's dabs.
    virtual double DabRadius() const = 0;
    // The window's own rubber line after the pointer moved to View.
    virtual void ShowToolLine(QPoint /*View*/) {}
    virtual void Image1DblClick() = 0;
    // Runs the history Move with the modes left around it.
    virtual void HistoryCommand(const std::function<void()>& Move) = 0;
    virtual void TmrPreviewTimer() = 0;
    // The window's own settings beside the brush slots (the store's failures are the caller's).
    virtual void LoadWindowSettings() {}
    virtual void SaveWindowSettings() {}

    // ---- the frame's owner ----
    bool BrushToolCurrent() const override;
    int BrushSize() const override;
    void SetBrushSize(int Size) override;
    void HeldKeysChanged() override { UpdateCurrentTool(); }

    std::string FSettingsKey;
    TTextLookup FText;
    QButtonGroup* FToolButtons = nullptr;
    TCheckerboard FChecker;
    int FTool = 0;
    bool FMouseDown = false, FDeferredTool = false;
    // The last dab of a stroke; none before the first.
    static constexpr QPoint kNoDab{-2147483647, -2147483647};
    QPoint FLastDab = kNoDab;
    bool FPolygonMode = false;
    std::vector<TPoint> FPolygon;
    std::unique_ptr<TWorkspaceTransform> FTransform;
    TPreviewCopies FPreview;

private:
    QVBoxLayout* StartToolBar();
    void AddToolButton(QVBoxLayout& Column, const TWorkspaceTool& Tool);
    void FinishToolBar();
    void Image1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Keys, int X, int Y);
    void Image1MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Keys, int X, int Y);
    void Image1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Keys, int X, int Y);
    void trbBrushSizeChange();
    void trbBrushOpacityChange();
    void trbBrushHardnessChange();
    void btnOrigViewDown();
    void btnOrigViewUp();

    unsigned FSliderSlots;
    std::vector<QWidget*> FSwitchedGroups;
};

} // namespace tessel
