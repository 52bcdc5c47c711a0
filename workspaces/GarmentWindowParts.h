// What the garment workspace windows (the jacket window and the uniform and gown window)
// share: the window over a garment session on the workspace frame, its tool bar with the
// garment tools as classes in one registry per window (each window gives its own ids), the
// brush, free-transform, cutting and history groups, the strokes, both clone stamps, the
// garment warp, the polygon cut, the free transform of the garment or the portrait, and the
// levels and hue/saturation of the transform target with their live previews.
#pragma once

#include "adjust/DialogTexts.h"
#include "engine/Composite.h"
#include "engine/WorkspacePreview.h"
#include "widgets/WorkspaceFrame.h"
#include "workspaces/GarmentSession.h"
#include "workspaces/WorkspaceSlots.h"
#include "workspaces/WorkspaceTool.h"
#include "workspaces/WorkspaceTransform.h"

#include <QCursor>
#include <QDialog>
#include <QPoint>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QPushButton;
class QTimer;
class QToolButton;

namespace tessel {

class TViewCanvas;
class TQvShape;
class TExtractBrushGroup;
class TFreeTransformGroup;
class TCuttingGroup;
class THistoryGroup;
class TfrmLevels;
class TfrmHueSats;
class TGarmentWindow;

inline constexpr int kGarmentToolSlots = kWorkspaceToolSlots;

// A window's tool ids (0: the window has no such tool). Hand 1, zoom in 2 and zoom out 3
// are the same in every window.
struct TGarmentToolIds {
    int Erase = 0, Restore = 0;
    int PortraitStamp = 0, PortraitSource = 0;
    int GarmentStamp = 0, GarmentSource = 0;
    int GarmentTransform = 0, PortraitTransform = 0;
    int Warp = 0, Cut = 0;
};

enum TGarmentToolId : int { gtNone = 0, gtHand = 1, gtZoomIn = 2, gtZoomOut = 3 };

// The brush slots a tool's choice loads into the controls.
enum TGarmentSlot : unsigned { gsSize = wsSize, gsOpacity = wsOpacity, gsHardness = wsHardness };

using TGarmentButton = TWorkspaceButton;

class TGarmentTool : public TWorkspaceTool {
public:
    explicit TGarmentTool(int Id) : TWorkspaceTool(Id) {}
    virtual TGarmentButton Button() const { return {}; }
    // Whether its button works only while a garment is loaded.
    virtual bool NeedsGarment() const { return false; }

    // Made current: its own controls shown, the modes it leaves left.
    virtual void Chosen(TGarmentWindow&) {}
    virtual void Press(TGarmentWindow&, QPoint /*Doc*/, QPoint /*View*/) {}
    virtual void ApplyAt(TGarmentWindow&, QPoint /*Doc*/, QPoint /*View*/) {}
    virtual void Release(TGarmentWindow&) {}
};

class TGarmentTools {
public:
    explicit TGarmentTools(const TGarmentToolIds& Ids);
    ~TGarmentTools();
    TGarmentTool* Find(int Id) const;
    const std::vector<std::unique_ptr<TGarmentTool>>& All() const { return FTools; }
    const TGarmentToolIds& Ids() const { return FIds; }
    // The tool the held keys make of the pressed button's: Space the hand (with Alt zoom
    // out, with Ctrl zoom in); Alt turns zoom in into zoom out and each stamp into the pick
    // of its source.
    int Derive(int ButtonTool, bool Space, bool Alt, bool Ctrl) const;

private:
    TGarmentToolIds FIds;
    std::vector<std::unique_ptr<TGarmentTool>> FTools;
};

// The slot defaults of a window: tool id, size, opacity, hardness.
struct TGarmentSlotDefault {
    int Tool, Size, Opacity, Hardness;
};

// The window's look of the view: the grey outside the canvas and around it.
struct TGarmentViewLook {
    uint8_t Grey = 111;
    int Margin = 10; // view pixels a canvas larger than the view scrolls past its edges
};

class TGarmentWindow : public QDialog, public TWorkspaceBrushTools, protected TWorkspaceFrameOwner {
    Q_OBJECT
public:
    // Settings live under SettingsKey (the running edition's root and the window's sub-key);
    // slots 0 .. SavedSlots − 1 are kept there.
    TGarmentWindow(QWidget* Parent, const TGarmentToolIds& Ids, std::string SettingsKey, int SavedSlots,
                   TTextLookup Text, TGarmentViewLook Look);
    ~TGarmentWindow() override;

    virtual TGarmentSession& Session() = 0;
    virtual const TGarmentSession& Session() const = 0;
    TWorkspaceFrame* Frame = nullptr;
    const TGarmentTools& Tools() const { return FTools; }

    // ---- tools ----
    int CurrentTool() const { return FTool; }
    void SelectTool(int Id);
    void UpdateCurrentTool();
    void ApplyBrushSettings();
    void UpdateCirCursor();
    // The tool buttons that need a garment follow whether one is loaded, and so does OK.
    void EnableGarmentTools();
    QToolButton* ToolButtonOf(int Id) const;
    void SetDefaultSlots(std::initializer_list<TGarmentSlotDefault> Defaults);

    // ---- the tools' operations ----
    void ZoomAt(bool In, QPoint Doc);
    void BrushStroke(int Tool, QPoint Doc, bool Start);
    void EndBrushStroke(int Tool);
    void StampSource(TStampTool& Stamp, QPoint Doc);
    void WarpClick(QPoint Doc);
    void PolygonPointAt(QPoint Doc);
    void PressFrame(QPoint Doc, QPoint View);
    void DragFrame(QPoint Doc);
    void ReleaseFrame();
    // Free transform of the layer of Kind (gkGarment or gkPortrait).
    void SetFreeTransform(bool On, int Kind = gkGarment);
    void FinishFreeTransform(bool Apply, bool Ask);
    bool FreeTransformOn() const { return FTransform && FTransform->On(); }
    void SetPolygonCut(bool On);
    void FinishPolygonCut(bool Apply);
    bool PolygonCutOn() const { return FPolygonMode; }
    const std::vector<TPoint>& PolygonPoints() const { return FPolygon; }
    bool WarpArmed() const { return FWarpStart.has_value(); }
    // Leaves free transform (Apply, Ask) and the polygon (without cutting).
    void EndModes(bool Apply, bool Ask);

    // ---- commands ----
    void btnLevelClick();
    void BtnHueSatClick();
    void Undo(int N);
    void Redo(int N);
    void GoToHistory(int Index);
    void FillHistoryList();
    void RepaintAll();
    void RepaintChanged();

    void LoadSettings();
    void SaveSettings();

    std::array<int, kGarmentToolSlots> BrushSizes{}, BrushOpacities{}, BrushHardnesses{};
    bool ShowResult = true;

    // ---- the brush options window ----
    int ToolOptionsLayout() const override;
    QString BrushOptionsCaption() const override;
    TWorkspaceBrush BrushOptionValues() const override;
    void TakeBrushOptionValues(const TWorkspaceBrush& Values) override;
    void HideBrushOutline() override;

    // ---- controls ----
    QWidget* Pntoolbar = nullptr;
    QToolButton *btnHand = nullptr, *btnZoom = nullptr;
    TViewCanvas* Image1 = nullptr;
    TQvShape* QvShape1 = nullptr; // the transform frame or the polygon
    TQvShape* RzLine1 = nullptr;  // the warp's arrow line
    TQvShape* RzLine2 = nullptr;  // the polygon's rubber line
    QWidget* pnBrushOptions = nullptr;
    TExtractBrushGroup* GroupBox1 = nullptr;
    QCheckBox* chkStampAlign = nullptr;
    TFreeTransformGroup* GrpFreetransform = nullptr;
    TCuttingGroup* grpCutting = nullptr;
    THistoryGroup* grpHistory = nullptr;
    QPushButton *BtnReset = nullptr, *btnOrigView = nullptr;
    QPushButton *RzBitBtn1 = nullptr, *RzBitBtn2 = nullptr, *RzBitBtn3 = nullptr; // OK, Cancel, change background
    TfrmLevels* frmLevels = nullptr;
    TfrmHueSats* frmHueSats = nullptr;
    QTimer* TmrPreview = nullptr;
    QTimer* tmrRepeatcommand = nullptr;

protected:
    // The window's own option groups go into the options panel, above the history group.
    void AddOptionGroup(QWidget* Group);
    // The window's own texts after the shared ones.
    virtual void ApplyWindowLanguage() {}
    // Opens the session's working data for the canvas; false when there is nothing to edit.
    void BeginView();
    // Before the window closes: the modes left (OK and change background ask about a
    // pending transform).
    void EndView(int Result);
    std::string Text(std::string_view Key) const { return FText ? FText(Key) : std::string(); }
    void ApplyLanguage();
    // Runs an adjustment dialog over preview copies of the transform target; on OK, Apply
    // records the step.
    void RunPreviewDialog(QDialog& Dialog, const std::function<void()>& Apply, const std::function<void()>& Reset);
    // The live preview of a window's own dialog: true when it changed Preview (restored from
    // its untouched copy first), which is then shown.
    virtual bool PreviewWindowDialog(TPreviewCopies& /*Preview*/) { return false; }
    // The preview copies while an adjustment dialog is open (empty otherwise).
    const TPreviewCopies& PreviewCopies() const { return FPreview; }
    int ButtonTool() const;
    void ToolButtonClicked(int Id);

    // ---- the frame's owner ----
    QSize CanvasSize() const override;
    void PaintViewRect(const QRect& R) override;
    void ViewZoomed() override;
    void ViewScrolled() override;
    bool WorkspaceKeyDown(int Key, Qt::KeyboardModifiers Modifiers) override;
    void EnterPressed() override;
    void HeldKeysChanged() override { UpdateCurrentTool(); }
    bool BrushToolCurrent() const override;
    int BrushSize() const override;
    void SetBrushSize(int Size) override;

private:
    QToolButton* MakeToolButton(const TGarmentTool& Tool);
    void Image1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Keys, int X, int Y);
    void Image1MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Keys, int X, int Y);
    void Image1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Keys, int X, int Y);
    void Image1DblClick();
    void HistoryCommand(const std::function<void()>& Move);
    void ShowGroups(QWidget* Shown);
    void UpdatePolygonOutline();
    void TmrPreviewTimer();
    void trbBrushSizeChange();
    void trbBrushOpacityChange();
    void trbBrushHardnessChange();
    void btnOrigViewDown();
    void btnOrigViewUp();

    std::string FSettingsKey;
    int FSavedSlots;
    TTextLookup FText;
    TGarmentViewLook FLook;
    TGarmentTools FTools;
    QButtonGroup* FToolButtons = nullptr;
    QBoxLayout* FOptionsLayout = nullptr;
    TCheckerboard FChecker;
    int FTool = gtNone;
    bool FMouseDown = false, FDeferredTool = false;
    QPoint FLastDab{-2147483647, -2147483647};
    std::optional<QPoint> FWarpStart;
    bool FPolygonMode = false;
    std::vector<TPoint> FPolygon;
    std::unique_ptr<TWorkspaceTransform> FTransform;
    TPreviewCopies FPreview;
};

} // namespace tessel
