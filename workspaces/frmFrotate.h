// The face-rotate workspace: a modal window over a reduced copy of the photo in which the
// user marks the eyes, fits the face outline, turns the face upright about its chin or
// turns it left, right, up or down, and pushes or restores the warp with two brushes. The
// window shows its session and turns the pointer into the session's steps; the main
// window applies the session's field to the photo after OK.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/op_warp.h"
#include "widgets/WorkspaceFrame.h"
#include "workspaces/FaceRotateSession.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace tessel {

class TExtractBrushGroup;
class TFaceRotateTool;
class TQvFaceShape;
class TViewCanvas;

// The workspace's tools by id: the warp brush, the restore brush, the hand, zoom in and
// out, the eye pick, the face outline's shape and the rotate-and-turn pose.
enum TFaceRotateToolId : int {
    ftWarp = 0,
    ftRestore = 5,
    ftHand = 7,
    ftZoomIn = 9,
    ftZoomOut = 10,
    ftEyes = 11,
    ftShape = 12,
    ftPose = 13,
};

class TFrmFaceRotate : public QDialog, public TWorkspaceBrushTools, private TWorkspaceFrameOwner {
    Q_OBJECT
public:
    using TTextLookup = std::function<std::string(std::string_view)>;
    // The brush slots live under SettingsRoot's "Vuzazov" sub-key, which the main window's
    // face warping shares.
    TFrmFaceRotate(QWidget* Parent, std::string SettingsRoot, TTextLookup Text);
    ~TFrmFaceRotate() override;

    // ---- the caller's side ----
    // The work copy and its selection, before the window shows.
    void SetWorkLayers(std::unique_ptr<TDABLayer> Work, std::unique_ptr<TDABSelect> Selection);
    TFaceRotateSession& Session() { return FSession; }
    const TFaceRotateSession& Session() const { return FSession; }
    // Writes the brush slots and releases the work; a second call does nothing.
    void FormDestroy();

    TWorkspaceFrame* Frame = nullptr;

    // ---- steps and tools ----
    void SetStep(int Step);
    int Step() const { return FStep; }
    int CurrentTool() const { return FTool; }
    void UpdateCurrentTool();
    void ApplyBrushSettings();
    void UpdateCirCursor();

    // ---- what the tools do ----
    void ZoomAt(bool In, TPoint Q);
    void PickEye(TPoint Q);
    // Shows the face model on the outline.
    void ShowFaceModel();
    void PressOutline(bool Posing, QPoint View, TPoint Q);
    void DragOutline(TPoint Q);
    void ReleaseOutline(QPoint View);
    void BrushPress(TPoint Q, bool Restore);
    void BrushMove(TPoint Q, bool Restore);
    void BrushRelease();
    void ShowOutlineGroups(int Shape, bool ApplyButtons, bool RotateButtons, bool BrushGroup);
    // Repaints what the session's last render changed and follows its undo state.
    void RepaintChanged();
    void actUndoExecute();

    // ---- components ----
    QWidget* Pntoolbar = nullptr;
    QToolButton *btnAdjustFaceShape = nullptr, *btnRotateandTurn = nullptr, *btnmove = nullptr,
                *btnRemove = nullptr, *btnHand = nullptr, *btnZoom = nullptr;
    TViewCanvas* Image1 = nullptr;
    TQvFaceShape* QvFaceShape1 = nullptr;
    QWidget* pnInformation = nullptr;
    QLabel* Label1 = nullptr;
    QWidget* pnBrushOptions = nullptr;
    TExtractBrushGroup* GroupBox1 = nullptr;
    QGroupBox* GrpApplyButtons = nullptr;
    QPushButton *btnApplyRotateandTurn = nullptr, *btnApplyRotateOnly = nullptr, *btnApplyTurnOnly = nullptr;
    QGroupBox* GrpRotateAndTurn = nullptr;
    QToolButton *btnRotateFaceCCW = nullptr, *btnRotateFaceCW = nullptr, *btnTurnFaceLeft = nullptr,
                *btnTurnFaceRight = nullptr;
    QPushButton *btnOrigView = nullptr, *BtnReset = nullptr, *btnUndo = nullptr;
    QCheckBox* chkBicubic = nullptr; // hidden: the final apply's sampling, never chosen
    QPushButton *RzBitBtn1 = nullptr, *RzBitBtn2 = nullptr;
    QTimer* tmrRepeatcommand = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    void done(int Result) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // TWorkspaceFrameOwner
    QSize CanvasSize() const override;
    void PaintViewRect(const QRect& R) override;
    void ViewScrolled() override;
    bool WorkspaceKeyDown(int Key, Qt::KeyboardModifiers Modifiers) override;
    void EnterPressed() override;
    void HeldKeysChanged() override { UpdateCurrentTool(); }
    bool BrushToolCurrent() const override;
    int BrushSize() const override;
    void SetBrushSize(int Size) override;
    int NextBrushSize(int Size, bool Up) const override;
    // TWorkspaceBrushTools
    int ToolOptionsLayout() const override;
    QString BrushOptionsCaption() const override;
    TWorkspaceBrush BrushOptionValues() const override;
    void TakeBrushOptionValues(const TWorkspaceBrush& Values) override;
    void HideBrushOutline() override;

    void ApplyLanguage();
    void ChangeTool(int Id);
    void ShowInfo();
    void SetUndoState(int State);
    void Image1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y);
    void Image1MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers, int X, int Y);
    void Image1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y);
    void HoverCursor(QPoint View);
    // A brush control moved: the current brush's slot in Slots takes Value.
    void BrushSlotChanged(std::array<int, 16>& Slots, int Value);
    void RunButtonStep(const std::function<void()>& Step, bool Busy);
    void BtnResetClick();
    void ShowView(bool Unwarped);
    QPoint ViewOf(TPoint Q) const;
    TPoint WorkOf(QPoint View) const;
    std::string Text(std::string_view Key) const { return FText ? FText(Key) : std::string(Key); }

    std::string FSettingsKey;
    TTextLookup FText;
    TFaceRotateSession FSession;
    TWarpBrushSlots FSlots;
    std::vector<std::unique_ptr<TFaceRotateTool>> FTools;
    QButtonGroup* FToolButtons = nullptr;
    int FStep = 0;
    int FTool = -1;
    bool FMouseDown = false, FDeferredTool = false, FTicked = false;
    bool FShowUnwarped = false, FOutlineHeld = false, FFitPending = false;
    bool FDestroyed = false;
};

} // namespace tessel
