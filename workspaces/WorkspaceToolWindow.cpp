/*
 * Runs what the workspace dialogs have in common: choosing tools, strokes on the canvas, brush
 * values, polygon and transform frames, previews and history. A mouse event becomes a document
 * point, the current tool FTool is looked up through ToolOf, and the press, dab or release goes to
 * hooks such as PressTool. FMouseDown marks a running stroke and holds back tool changes until it
 * ends. A window starts the tool bar, adds its buttons and finishes it, and makes its panels
 * before connecting the shared controls and applying texts.
 */
#include "workspaces/WorkspaceToolWindow.h"

#include "adjust/ClickSlider.h"
#include "engine/HistoryRecorder.h"
#include "imaging/common.h"
#include "widgets/ViewCanvas.h"
#include "widgets/myshape.h"
#include "workspaces/ExtractPanels.h"
#include "workspaces/WorkspaceParts.h"
#include "workspaces/WorkspaceWindowParts.h"

#include <QButtonGroup>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace tessel {

// SliderSlots says which of size, opacity and hardness this window has sliders for; it later masks
// what a tool asks to load and whether the hardness slider is connected.
TWorkspaceToolWindow::TWorkspaceToolWindow(QWidget* Parent, std::string SettingsKey, TTextLookup Text,
                                           int Margin, unsigned SliderSlots)
    : QDialog(Parent), FSettingsKey(std::move(SettingsKey)), FText(std::move(Text)),
      FSliderSlots(SliderSlots) {
    setModal(true);
    Frame = new TWorkspaceFrame(this, *this, Margin);
    Image1 = Frame->Image1;
    Image1->SetDoubleClickApart(true);
    connect(Image1, &TViewCanvas::MouseDown, this, &TWorkspaceToolWindow::Image1MouseDown);
    connect(Image1, &TViewCanvas::MouseMove, this, &TWorkspaceToolWindow::Image1MouseMove);
    connect(Image1, &TViewCanvas::MouseUp, this, &TWorkspaceToolWindow::Image1MouseUp);
    connect(Image1, &TViewCanvas::DoubleClick, this, [this] { Image1DblClick(); });
    const TViewShapes Shapes = NewViewShapes(*Image1);
    QvShape1 = Shapes.Outline;
    RzLine1 = Shapes.Line1;
    RzLine2 = Shapes.Line2;
    // Resizes that come before the window is shown or has a workspace are ignored. Afterwards the
    // same zoom and offset are applied again to fit the new area.
    connect(Image1, &TViewCanvas::Resized, this, [this] {
        if (!isVisible() || !WorkspaceActive()) return;
        Frame->SetZoom(Frame->Zoom(), Frame->ViewOffset());
        ApplyBrushSettings();
    });

    TmrPreview = NewTimer(*this, "TmrPreview", 10);
    connect(TmrPreview, &QTimer::timeout, this, [this] { TmrPreviewTimer(); });
    tmrRepeatcommand = NewTimer(*this, "tmrRepeatcommand", 200);
    // The transform is given references to the frame, the outline shape and the timer, so all
    // three must exist before it is made.
    FTransform = std::make_unique<TWorkspaceTransform>(*Frame, *QvShape1, *tmrRepeatcommand);
    connect(tmrRepeatcommand, &QTimer::timeout, this, [this] {
        // Stopping first makes each start of the timer give a single delayed update. The layer is
        // asked for at that moment because there may be none by then.
        tmrRepeatcommand->stop();
        if (const TDABLayer* Target = TransformLayer()) FTransform->Update(*Target, true);
    });
}

TWorkspaceToolWindow::~TWorkspaceToolWindow() = default;

// ---- building ----

QVBoxLayout* TWorkspaceToolWindow::StartToolBar() {
    // This comes before any AddToolButton, which uses both the panel and the group made here. The
    // group is exclusive, so checking one tool button unchecks the last.
    Pntoolbar = new QWidget(this);
    Pntoolbar->setObjectName("Pntoolbar");
    Pntoolbar->setFocusPolicy(Qt::StrongFocus);
    auto* Column = new QVBoxLayout(Pntoolbar);
    FToolButtons = new QButtonGroup(this);
    FToolButtons->setExclusive(true);
    return Column;
}

void TWorkspaceToolWindow::AddToolButton(QVBoxLayout& Column, const TWorkspaceTool& Tool) {
    const TWorkspaceButton Look = Tool.Button();
    // The tool's id doubles as the button's id in the group, which is why clicks and ToolButtonOf
    // can speak in tool ids.
    Column.addWidget(NewToolButton(*Pntoolbar, Look.Name, Look.Icon, FToolButtons, Tool.Id()));
}

// Called once the buttons are in, since the hand and zoom buttons are looked up by id and would
// come back null earlier.
void TWorkspaceToolWindow::FinishToolBar() {
    btnHand = ToolButtonOf(wtHand);
    btnZoom = ToolButtonOf(wtZoomIn);
    connect(FToolButtons, &QButtonGroup::idClicked, this, &TWorkspaceToolWindow::ToolButtonClicked);
}

// Null when the group has no such id. The cast is unchecked, so the group may hold nothing but
// QToolButton objects.
QToolButton* TWorkspaceToolWindow::ToolButtonOf(int Id) const {
    return static_cast<QToolButton*>(FToolButtons->button(Id));
}

void TWorkspaceToolWindow::MakeBrushPanel() {
    pnBrushOptions = new QWidget(this);
    pnBrushOptions->setObjectName("pnBrushOptions");
    GroupBox1 = new TExtractBrushGroup(pnBrushOptions);
}

// Every panel and button named here must already be built, including those this class does not
// make itself, such as btnOrigView and grpHistory.
void TWorkspaceToolWindow::ConnectSharedControls() {
    connect(GroupBox1->trbBrushSize, &QSlider::valueChanged, this, &TWorkspaceToolWindow::trbBrushSizeChange);
    connect(GroupBox1->trbBrushOpacity, &QSlider::valueChanged, this,
            &TWorkspaceToolWindow::trbBrushOpacityChange);
    if (FSliderSlots & wsHardness)
        connect(GroupBox1->trbBrushHardness, &QSlider::valueChanged, this,
                &TWorkspaceToolWindow::trbBrushHardnessChange);
    connect(btnOrigView, &QPushButton::pressed, this, &TWorkspaceToolWindow::btnOrigViewDown);
    connect(btnOrigView, &QPushButton::released, this, &TWorkspaceToolWindow::btnOrigViewUp);
    connect(grpHistory->btnUndo, &QPushButton::clicked, this, [this] { Undo(1); });
    connect(grpHistory->btnRedo, &QPushButton::clicked, this, [this] { Redo(1); });
    connect(grpHistory->lstHistory, &QListWidget::itemClicked, this, [this] {
        pnBrushOptions->setFocus();
        // The list has one line ahead of the history's steps: row 0 asks for index −1 and row 3
        // for index 2.
        GoToHistory(grpHistory->lstHistory->currentRow() - 1);
    });
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TWorkspaceToolWindow::ApplySharedTexts(const TToolWindowKeys& Keys) {
    GroupBox1->setTitle(Caption(Keys.BrushOption));
    GroupBox1->Label8->setText(Caption(Keys.BrushSize));
    GroupBox1->Label5->setText(Caption(Keys.BrushOpacity));
    GrpFreetransform->setTitle(Caption(Keys.FreeTransform));
    GrpFreetransform->Button2->setText(Caption(Keys.Ok));
    GrpFreetransform->Button3->setText(Caption(Keys.Leave));
    grpCutting->setTitle(Caption("act_cuttool"));
    grpCutting->Label3->setText(Caption("Select_Feather_text"));
    grpCutting->Button6->setText(Caption(Keys.Ok));
    grpCutting->Button5->setText(Caption(Keys.Leave));
    grpHistory->setTitle(Caption("History_text"));
    grpHistory->btnUndo->setText(Caption("History_Undo_text"));
    grpHistory->btnRedo->setText(Caption("History_Redo_text"));
    BtnReset->setText(Caption(Keys.Reset));
    btnOrigView->setText(Caption("Button_Orig_text"));
    RzBitBtn1->setText(Caption(Keys.Ok));
    RzBitBtn2->setText(Caption("Cancel_text"));
    // Each tool's button captioned and hinted by the text of its look's key.
    for (QAbstractButton* B : FToolButtons->buttons()) {
        // A button whose id has no tool, or whose tool has no named look, keeps the text it has.
        const TWorkspaceTool* Tool = ToolOf(FToolButtons->id(B));
        const TWorkspaceButton Look = Tool ? Tool->Button() : TWorkspaceButton{};
        if (!Look.Name) continue;
        B->setToolTip(Caption(Look.HintKey));
        B->setText(Caption(Look.HintKey));
    }
}

void TWorkspaceToolWindow::ShowFrame(QShowEvent* Event, int ProgressSteps) {
    QDialog::showEvent(Event);
    Frame->Shown();
    ApplyLanguage();
    // A window that passes 0 leaves the progress bar untouched.
    if (ProgressSteps <= 0) return;
    ProgressBar().setTotal(ProgressSteps);
    ProgressBar().setPosition(0);
}

// The tool id is the array index, so it must be below kWorkspaceToolSlots. Defaults belong before
// LoadSettings, which overwrites only the values it finds; set afterwards, they would wipe out the
// user's own.
void TWorkspaceToolWindow::SetDefaultSlots(std::initializer_list<TWorkspaceSlotDefault> Defaults) {
    for (const TWorkspaceSlotDefault& D : Defaults) {
        BrushSizes[size_t(D.Tool)] = D.Size;
        BrushOpacities[size_t(D.Tool)] = D.Opacity;
        BrushHardnesses[size_t(D.Tool)] = D.Hardness;
    }
}

// Shows one of the switched groups and hides the others; null, or a widget outside the list, hides
// them all.
void TWorkspaceToolWindow::ShowGroups(QWidget* Shown) {
    for (QWidget* Group : FSwitchedGroups)
        Group->setVisible(Group == Shown);
}

// ---- tools ----

int TWorkspaceToolWindow::ButtonTool() const {
    // Qt reports −1 when no button is checked, which becomes wtNone here.
    return FToolButtons->checkedId() > 0 ? FToolButtons->checkedId() : wtNone;
}

void TWorkspaceToolWindow::ToolButtonClicked(int Id) {
    // The tool changes before the sliders move, because a moved slider stores its value for the
    // tool in FTool. In the other order the new tool's size would land in the old tool's slot.
    UpdateCurrentTool();
    if (const TWorkspaceTool* Tool = ToolOf(Id)) {
        ToolButtonPressed(Id);
        // A tool asking for all three values (7) in a window with only size and opacity sliders
        // (3) gets 3, so hardness is left alone.
        const unsigned Slots = Tool->Slots() & FSliderSlots;
        const size_t Slot = size_t(Id);
        if (Slots & wsSize) GroupBox1->trbBrushSize->setValue(BrushSizes[Slot]);
        // A stored opacity of 0 is shown as 1.
        if (Slots & wsOpacity) GroupBox1->trbBrushOpacity->setValue(std::max(1, BrushOpacities[Slot]));
        if (Slots & wsHardness) GroupBox1->trbBrushHardness->setValue(BrushHardnesses[Slot]);
    }
    // Called even though the slider handlers do it too, since a slider set to the value it already
    // has sends no signal.
    ApplyBrushSettings();
    UpdateCirCursor();
}

void TWorkspaceToolWindow::UpdateCurrentTool() {
    // A key or button change in mid-stroke is only noted; Image1MouseUp repeats this call, so the
    // stroke ends with the tool that began it.
    if (FMouseDown) {
        FDeferredTool = true;
        return;
    }
    const int Tool = DerivedTool();
    // A history step still being prepared also blocks the change. Nothing is noted in that case,
    // so the tool follows at the next call.
    if (Tool != FTool && !WorkspaceHistory().Prepared()) SelectTool(Tool);
    UpdateCirCursor();
}

// Resets the shared controls to a common state, then lets the window adjust them. The id may have
// no tool, as wtNone does, so Tool is tested before use.
void TWorkspaceToolWindow::SelectTool(int Id) {
    if (Id == FTool) return;
    FLastDab = kNoDab;
    FTool = Id;
    const TWorkspaceTool* Tool = ToolOf(Id);
    Frame->SetPanTool(Id == wtHand);
    ShowGroups(GroupBox1);
    GroupBox1->trbBrushSize->setEnabled(true);
    GroupBox1->edtBrushSize->setEnabled(true);
    GroupBox1->trbBrushOpacity->setEnabled(false);
    GroupBox1->edtBrushOpacity->setEnabled(false);
    // The hook comes after the defaults above, so a window can show another group or enable
    // opacity for this tool without being overruled.
    ToolChosen(Id);
    if (Tool) Image1->setCursor(Tool->ViewCursor());
    // A size of 1 serves as a probe: a negative diameter means the tool has no outline.
    if (!Tool || Tool->OutlineDiameter(1) < 0) Frame->HideBrushOutline();
}

void TWorkspaceToolWindow::UpdateCirCursor() {
    PlaceToolOutline(*Frame, ToolOf(FTool), GroupBox1->edtBrushSize->value());
}

void TWorkspaceToolWindow::trbBrushSizeChange() {
    KeepSlotValue(ToolOf(FTool), wsSize, BrushSizes, GroupBox1->trbBrushSize->value());
    ApplyBrushSettings();
    UpdateCirCursor();
}

void TWorkspaceToolWindow::trbBrushOpacityChange() {
    KeepSlotValue(ToolOf(FTool), wsOpacity, BrushOpacities, GroupBox1->trbBrushOpacity->value());
    ApplyBrushSettings();
}

void TWorkspaceToolWindow::trbBrushHardnessChange() {
    KeepSlotValue(ToolOf(FTool), wsHardness, BrushHardnesses, GroupBox1->trbBrushHardness->value());
    ApplyBrushSettings();
}

bool TWorkspaceToolWindow::BrushToolCurrent() const {
    const TWorkspaceTool* Tool = ToolOf(FTool);
    return Tool && Tool->OutlineDiameter(1) >= 0;
}

int TWorkspaceToolWindow::BrushSize() const {
    return GroupBox1->edtBrushSize->value();
}

// Going through the slider lets trbBrushSizeChange update the slot, the brush and the outline as
// if the user had moved it.
void TWorkspaceToolWindow::SetBrushSize(int Size) {
    GroupBox1->trbBrushSize->setValue(Size);
}

// ---- the brush options window ----

int TWorkspaceToolWindow::ToolOptionsLayout() const {
    const TWorkspaceTool* Tool = ToolOf(FTool);
    return Tool ? Tool->OptionsLayout() : -1;
}

QString TWorkspaceToolWindow::BrushOptionsCaption() const {
    return GroupBox1->title();
}

TWorkspaceBrush TWorkspaceToolWindow::BrushOptionValues() const {
    // The clamp keeps the index inside the arrays: an id of 25 would read slot 20, a negative one
    // slot 0.
    const size_t Slot = size_t(std::clamp(FTool, 0, kWorkspaceToolSlots - 1));
    return {BrushSizes[Slot], BrushOpacities[Slot], BrushHardnesses[Slot], 0};
}

void TWorkspaceToolWindow::HideBrushOutline() {
    Frame->HideBrushOutline();
}

// ---- the mouse ----

void TWorkspaceToolWindow::Image1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
    if (!WorkspaceActive()) return;
    const QPoint View(X, Y), Doc = Frame->DocumentPoint(View);
    const TWorkspaceTool* Tool = ToolOf(FTool);
    if (!Tool) return;
    if (Button == Qt::RightButton) return RightPressTool(Doc);
    if (Button != Qt::LeftButton) return;
    // Set before PressTool, so a tool change asked for during the press already waits for the
    // release. Tools that don't stroke leave it false, and their drags are then ignored.
    if (Tool->Strokes()) FMouseDown = true;
    FLastDab = Doc;
    PressTool(Doc, View);
}

void TWorkspaceToolWindow::Image1MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers, int X, int Y) {
    const QPoint View(X, Y);
    // The pointer is recorded even without a workspace, ahead of the check.
    Frame->SetPointer(View);
    if (!WorkspaceActive()) return;
    UpdateCirCursor();
    const QPoint Doc = Frame->DocumentPoint(View);
    ShowToolLine(View);
    ShowPolygonRubber(*Frame, *RzLine2, FPolygonMode, FPolygon, View);
    if (!(Buttons & Qt::LeftButton)) {
        // Moving without the left button cancels a delayed transform update that is still waiting.
        tmrRepeatcommand->stop();
        return;
    }
    const TWorkspaceTool* Tool = ToolOf(FTool);
    if (!FMouseDown || !Tool) return;
    // Dabs are spaced by brush radius: a spacing of 0.1 with a radius of 50 asks for 5 pixels
    // since the last dab, and a spacing of 0 lets every move through.
    if (DabDue(FLastDab, Doc, Tool->Spacing(), DabRadius())) ApplyToolAt(Doc, View);
}

void TWorkspaceToolWindow::Image1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, int, int) {
    if (Button != Qt::LeftButton || !FMouseDown) return;
    // The order matters: while the flag is set, UpdateCurrentTool would only defer again, and
    // ReleaseTool goes first so that it still acts for the tool that made the stroke.
    FMouseDown = false;
    ReleaseTool();
    if (FDeferredTool) {
        FDeferredTool = false;
        UpdateCurrentTool();
    }
}

// ---- the view ----

void TWorkspaceToolWindow::RepaintAll() {
    Frame->RepaintAll();
}

void TWorkspaceToolWindow::btnOrigViewDown() {
    ShowResult = false;
    QvShape1->hide();
    RepaintAll();
}

void TWorkspaceToolWindow::btnOrigViewUp() {
    ShowResult = true;
    // With a transform on, its own update draws the result, so the plain repaint is for the other
    // case.
    if (FTransform->On()) {
        QvShape1->show();
        FTransform->Update(*TransformLayer(), true);
    } else {
        RepaintAll();
    }
}

void TWorkspaceToolWindow::DragFrame(QPoint Doc) {
    FTransform->Drag(Doc);
}

void TWorkspaceToolWindow::ReleaseFrame() {
    if (const TDABLayer* Target = TransformLayer()) FTransform->Release(*Target);
}

void TWorkspaceToolWindow::StartPolygon() {
    QvShape1->SetShape(stPolyLine);
    QvShape1->SetPolyPoints({});
    QvShape1->show();
    FPolygonMode = true;
    FPolygon.clear();
}

void TWorkspaceToolWindow::DropPolygonPoint(const std::function<void()>& Leave) {
    if (!FPolygon.empty()) FPolygon.pop_back();
    // Leave is called when the last point goes, and also when there was none to begin with. With
    // two points, the first call leaves one and the second leaves the mode. The outline is
    // refreshed afterwards to match whatever Leave has set.
    if (FPolygon.empty()) Leave();
    UpdatePolygonOutline();
}

void TWorkspaceToolWindow::UpdatePolygonOutline() {
    ShowPolygonOutline(*Frame, *QvShape1, *RzLine2, FPolygonMode, FPolygon);
}

// ---- adjustments ----

void TWorkspaceToolWindow::ExecPreviewDialog(QDialog& Dialog, const std::function<void()>& Apply,
                                             const std::function<void()>& Reset) {
    // Previews are driven by the timer while the dialog's own event loop runs.
    TmrPreview->start();
    struct TAfter {
        TWorkspaceToolWindow& W;
        const std::function<void()>& Reset;
        // Runs on Cancel, on OK and when Apply throws, so the window can't stay disabled. The
        // timer stops before the preview copies are dropped, and the repaint comes last to show
        // the final state. After OK, Reset therefore runs once Apply is done.
        ~TAfter() {
            W.TmrPreview->stop();
            Reset();
            W.setEnabled(true);
            W.FPreview = TPreviewCopies();
            W.RepaintAll();
        }
    } After{*this, Reset};
    // Cancel leaves here with nothing applied; only the cleanup above runs.
    if (Dialog.exec() != QDialog::Accepted) return;
    TBusy Busy;
    setEnabled(false);
    Apply();
    FillHistoryList();
}

// ---- settings ----

void TWorkspaceToolWindow::LoadSettings() {
    LoadWindowSettings();
    // Slots 18 to 20 are not kept in the settings and stay at their defaults.
    LoadBrushSlots(FSettingsKey, kWorkspaceSavedSlots, BrushSizes, BrushOpacities, BrushHardnesses);
}

void TWorkspaceToolWindow::SaveSettings() {
    try {
        // Both saves share one try, so a failure in the window's own settings skips the brush
        // slots too.
        SaveWindowSettings();
        SaveBrushSlots(FSettingsKey, kWorkspaceSavedSlots, BrushSizes, BrushOpacities, BrushHardnesses);
    } catch (const std::exception&) {
        // A store that cannot be written keeps its old values.
    }
}

// ---- history ----

bool TWorkspaceToolWindow::UndoKey(Qt::KeyboardModifiers Modifiers) {
    // False tells the caller the key was not used. With Ctrl held it undoes, or redoes if Alt is
    // down according to either the frame or the event.
    if (!CtrlHeld(Modifiers)) return false;
    if (Frame->Alt() || (Modifiers & Qt::AltModifier))
        Redo(1);
    else
        Undo(1);
    return true;
}

// Undo, Redo and GoToHistory all pass through HistoryCommand, so whatever must surround a history
// change has one place.
void TWorkspaceToolWindow::Undo(int N) {
    HistoryCommand([&] { WorkspaceHistory().Undo(N); });
}

void TWorkspaceToolWindow::Redo(int N) {
    HistoryCommand([&] { WorkspaceHistory().Redo(N); });
}

void TWorkspaceToolWindow::GoToHistory(int Index) {
    HistoryCommand([&] { WorkspaceHistory().GoTo(Index); });
}

void TWorkspaceToolWindow::FillHistoryList() {
    // Without an active workspace the list keeps its present lines.
    if (WorkspaceActive()) grpHistory->ShowLines(WorkspaceHistory());
}

} // namespace tessel
