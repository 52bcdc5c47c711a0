// What the garment workspace windows (the jacket window and the uniform and gown window)
// share: the window over a garment session on the workspace frame, its tool bar with the
// garment tools as classes in one registry per window (each window gives its own ids), the
// brush, free-transform, cutting and history groups, the strokes, both clone stamps, the
// garment warp, the polygon cut, the free transform of the garment or the portrait, and the
// levels and hue/saturation of the transform target with their live previews.
#pragma once

#include "workspaces/GarmentSession.h"
#include "workspaces/WorkspaceTool.h"
#include "workspaces/WorkspaceToolWindow.h"

#include <QPoint>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QPushButton;

namespace tessel {

class TfrmLevels;
class TfrmHueSats;
class TGarmentWindow;

// A window's tool ids (0: the window has no such tool). Hand 1, zoom in 2 and zoom out 3
// are the same in every window.
struct TGarmentToolIds {
    int Erase = 0, Restore = 0;
    int PortraitStamp = 0, PortraitSource = 0;
    int GarmentStamp = 0, GarmentSource = 0;
    int GarmentTransform = 0, PortraitTransform = 0;
    int Warp = 0, Cut = 0;
};

enum TGarmentToolId : int { gtNone = wtNone, gtHand = wtHand, gtZoomIn = wtZoomIn, gtZoomOut = wtZoomOut };

// The brush slots a tool's choice loads into the controls.
enum TGarmentSlot : unsigned { gsSize = wsSize, gsOpacity = wsOpacity, gsHardness = wsHardness };

using TGarmentButton = TWorkspaceButton;

class TGarmentTool : public TWorkspaceTool {
public:
    explicit TGarmentTool(int Id) : TWorkspaceTool(Id) {}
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
using TGarmentSlotDefault = TWorkspaceSlotDefault;

// The window's look of the view: the grey outside the canvas and around it.
struct TGarmentViewLook {
    uint8_t Grey = 111;
    int Margin = 10; // view pixels a canvas larger than the view scrolls past its edges
};

class TGarmentWindow : public TWorkspaceToolWindow {
    Q_OBJECT
public:
    // Settings live under SettingsKey (the running edition's root and the window's sub-key).
    TGarmentWindow(QWidget* Parent, const TGarmentToolIds& Ids, std::string SettingsKey, TTextLookup Text,
                   TGarmentViewLook Look);
    ~TGarmentWindow() override;

    virtual TGarmentSession& Session() = 0;
    virtual const TGarmentSession& Session() const = 0;
    const TGarmentTools& Tools() const { return FTools; }

    // ---- tools ----
    void ApplyBrushSettings() override;
    void UpdateCirCursor() override;
    // The tool buttons that need a garment follow whether one is loaded, and so does OK.
    void EnableGarmentTools();

    // ---- the tools' operations ----
    void ZoomAt(bool In, QPoint Doc);
    void BrushStroke(int Tool, QPoint Doc, bool Start);
    void EndBrushStroke(int Tool);
    void StampSource(TStampTool& Stamp, QPoint Doc);
    void WarpClick(QPoint Doc);
    void PolygonPointAt(QPoint Doc);
    void PressFrame(QPoint Doc, QPoint View);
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
    void RepaintChanged();

    // ---- the brush options window ----
    int ToolOptionsLayout() const override;
    void TakeBrushOptionValues(const TWorkspaceBrush& Values) override;

    // ---- controls ----
    QCheckBox* chkStampAlign = nullptr;
    QPushButton* RzBitBtn3 = nullptr; // change background
    TfrmLevels* frmLevels = nullptr;
    TfrmHueSats* frmHueSats = nullptr;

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
    void ApplyLanguage() override;
    // Runs an adjustment dialog over preview copies of the transform target; on OK, Apply
    // records the step.
    void RunPreviewDialog(QDialog& Dialog, const std::function<void()>& Apply, const std::function<void()>& Reset);
    // The live preview of a window's own dialog: true when it changed Preview (restored from
    // its untouched copy first), which is then shown.
    virtual bool PreviewWindowDialog(TPreviewCopies& /*Preview*/) { return false; }
    // The preview copies while an adjustment dialog is open (empty otherwise).
    const TPreviewCopies& PreviewCopies() const { return FPreview; }

    // ---- the tool window's hooks ----
    const TWorkspaceTool* ToolOf(int Id) const override { return FTools.Find(Id); }
    bool WorkspaceActive() const override { return Session().Active(); }
    THistoryRecorder& WorkspaceHistory() override { return Session().History(); }
    const TDABLayer* TransformLayer() const override { return Session().TransformTarget(); }
    int DerivedTool() const override;
    void ToolChosen(int Id) override;
    void ToolButtonPressed(int Id) override;
    void PressTool(QPoint Doc, QPoint View) override;
    void ApplyToolAt(QPoint Doc, QPoint View) override;
    void ReleaseTool() override;
    double DabRadius() const override { return Session().BrushRadius(); }
    void ShowToolLine(QPoint View) override;
    void Image1DblClick() override;
    void HistoryCommand(const std::function<void()>& Move) override;
    void TmrPreviewTimer() override;

    // ---- the frame's owner ----
    QSize CanvasSize() const override;
    void PaintViewRect(const QRect& R) override;
    void ViewZoomed() override;
    void ViewScrolled() override;
    bool WorkspaceKeyDown(int Key, Qt::KeyboardModifiers Modifiers) override;
    void EnterPressed() override;

private:
    TGarmentViewLook FLook;
    TGarmentTools FTools;
    QBoxLayout* FOptionsLayout = nullptr;
    std::optional<QPoint> FWarpStart;
};

} // namespace tessel
