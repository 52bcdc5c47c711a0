// One-step adjustment commands of the main window: desaturation, the automatic corrections
// and the quarter turns of the photo, all run under one guard that gives the window back
// whatever an operation throws.
#include "editor/LanguageTexts.h"
#include "editor/dlgMain.h"
#include "editor/panels/ColourPanels.h"
#include "editor/panels/EffectPanels.h"
#include "engine/ProgressFill.h"
#include "engine/core.h"
#include "platform/Sinks.h"
#include "services/PreferenceStore.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>

namespace tessel {

namespace {

// The turns actRotate performs by its data: 1 a quarter turn counter-clockwise, 2 clockwise,
// 3 a half turn.
constexpr int kRotateNone = 0, kRotateCCW = 1, kRotateCW = 2, kRotate180 = 3;

} // namespace

// Wires the one-step commands to their menu entries, tool buttons and panel buttons. It must run
// after mnuFilter, the tool buttons and both panels exist, since it reads them. Entries are made
// without text; ApplyAdjustLanguage fills the captions in later.
void TForm1::BuildAdjustCommands() {
    mnuAdjustments = new QMenu(this);
    mnuAdjustments->setObjectName("mnuAdjustments");
    menuBar()->insertMenu(mnuFilter->menuAction(), mnuAdjustments);
    auto Command = [this](const char* Name, void (TForm1::*Handler)()) {
        QAction* Action = mnuAdjustments->addAction(QString());
        Action->setObjectName(Name);
        // A new entry starts disabled, so it cannot be triggered until something enables it.
        Action->setEnabled(false);
        connect(Action, &QAction::triggered, this, Handler);
        return Action;
    };
    actAutoLevel = Command("actAutoLevel", &TForm1::actAutoLevelExecute);
    actAutoColor = Command("actAutoColor", &TForm1::actAutoColorExecute);
    actAutoBalance = Command("actAutoBalance", &TForm1::actAutoBalanceExecute);
    actDesaturate = Command("actDesaturate", &TForm1::actDesaturateExecute);
    mnuAdjustments->addSeparator();
    ActRotateCW = Command("ActRotateCW", &TForm1::ActRotateCWExecute);
    ActRotateCCW = Command("ActRotateCCW", &TForm1::ActRotateCCWExecute);
    ActRotate180 = Command("ActRotate180", &TForm1::ActRotate180Execute);
    // This action sits in no menu and carries a turn in its data. It is not disabled here, because
    // trigger() on a disabled action would emit nothing and RotateBy would have no effect.
    actRotate = new QAction(this);
    actRotate->setObjectName("actRotate");
    actRotate->setData(kRotateNone);
    connect(actRotate, &QAction::triggered, this, &TForm1::actRotateExecute);

    // The buttons call the handlers directly and not through the actions, so a disabled action
    // does not stop them. That is why the handlers test FDocument themselves.
    connect(ToolRotateCW, &QToolButton::clicked, this, &TForm1::ActRotateCWExecute);
    connect(ToolRotateCCW, &QToolButton::clicked, this, &TForm1::ActRotateCCWExecute);
    connect(PanelColorLevels->btnAutoLevel2, &QPushButton::clicked, this, &TForm1::actAutoLevelExecute);
    connect(PanelColorLevels->btnAutoColor, &QPushButton::clicked, this, &TForm1::actAutoColorExecute);
    connect(PanelColorLevels->btnAutoBright, &QPushButton::clicked, this, &TForm1::actAutoBalanceExecute);
    connect(PanelEffect->btnBlackWhite, &QPushButton::clicked, this, &TForm1::actDesaturateExecute);
}

void TForm1::ApplyAdjustLanguage() {
    mnuAdjustments->setTitle(QString::fromStdString(GetLanguageText("Menu_Adjustments")));
    const std::pair<QAction*, const char*> Captions[] = {
        {actAutoLevel, "act_AutoLevel"},     {actAutoColor, "act_AutoColor"},
        {actAutoBalance, "act_Autobalance"}, {actDesaturate, "Act_Desaturate"},
        {ActRotateCW, "RotateCW"},           {ActRotateCCW, "RotateCCW"},
        {ActRotate180, "Rotate180"}};
    for (const auto& [Action, Key] : Captions)
        Action->setText(ControlText(QString::fromStdString(GetLanguageText(Key))));
    // The tool tips copy the action texts, so the captions have to be set first.
    ToolRotateCW->setToolTip(ActRotateCW->text());
    ToolRotateCCW->setToolTip(ActRotateCCW->text());
    ApplyPanelPresetsLanguage();
}

// Lists the menu commands as one group. actRotate is left out, being just the carrier of a turn
// between RotateBy and actRotateExecute.
std::vector<QAction*> TForm1::AdjustCommands() const {
    return {actAutoLevel, actAutoColor, actAutoBalance, actDesaturate,
            ActRotateCW,  ActRotateCCW, ActRotate180};
}

// Returns true when Command ran to its end, and false when eyebrow adding could not be ended or a
// std::exception was caught. Callers use the result to decide whether to go on, as OpenAdjustPanel
// and OkAdjustPanel do.
bool TForm1::RunGuarded(const std::function<void()>& Command, TCommandPrep Prep) {
    if (Prep != TCommandPrep::None) {
        // This refusal comes before the window is disabled and the cursor changed, so there is
        // nothing to give back on this path.
        if (FEyebrowAdding && !EndEyebrowAdding(true, true)) return false;
        if (FFreeTransform) SetFreeTransform(false);
        LeaveSelectMode();
    }
    // The window is disabled before events are processed below, so a click waiting in the queue
    // cannot start a second command inside this one.
    if (Prep != TCommandPrep::InPlace) setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (Prep != TCommandPrep::None) QApplication::processEvents();
    if (Prep == TCommandPrep::Workspace) {
        tmrOrigLevelPreview->stop();
        CloseBrushOptions();
    }
    bool Done = true;
    try {
        Command();
    } catch (const std::exception& Failure) {
        Done = false;
        // Whatever the command had begun is undone, so the next command starts clean.
        if (FDocument) {
            // A step that was prepared but not recorded is withdrawn, with the same kind
            // ApplyAdjustmentStep stored in FPreparedKind.
            if (FDocument->IsHistoryPrepared()) FDocument->CancelHistoryEvent(FPreparedKind);
            FreePreviewWork();
            FDocument->FDisplayKind = osOutput;
        }
        // The list is cleared after FreePreviewWork, which reads its count to decide whether the
        // backup must be put back.
        lstTool->clear();
        FPreviewActive = false;
        QApplication::restoreOverrideCursor();
        setEnabled(true);
        RedrawView(false);
        RefreshHistoryList();
        // The message comes last, when cursor, window, view and history list are already back in
        // order.
        reporter().showMessage(Failure.what());
        return Done;
    }
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    return Done;
}

// Gives back the work memory of a preview. The backup is restored before it and the region are
// freed, and just when a region exists and lstTool still names an operation; callers therefore
// clear lstTool afterwards, not before.
void TForm1::FreePreviewWork() {
    if (!FDocument) return;
    if (FDocument->FRegion && lstTool->count() > 0) FDocument->RestoreBackup();
    FDocument->FreeBackup();
    FDocument->FreeRegion();
    FDocument->FreeBlurWorkLayer();
    FDocument->FreeShadowHighlightLayers();
    FDocument->FreeSoftBlurProxyCopy();
    FDocument->FreeSoftBlurProxy();
}

// Returns true if it made the selection itself, which tells the caller to remove it again. A
// selection the user made is left alone and gives false. FDocument must be set.
bool TForm1::SelectAllIfNone() {
    TRect Bounds;
    FDocument->GetSelectionBounds(Bounds);
    if (!RectIsEmpty(Bounds)) return false;
    FDocument->SelectAll();
    return true;
}

void TForm1::ApplyAdjustmentStep(int Kind, const std::function<void()>& Operation, std::string_view Key) {
    // Without a selection the whole photo is the step's area, so undo covers all it
    // changed; that selection goes again afterwards, also when the operation throws.
    struct TSelectAllMarker {
        TMyFilter& Document;
        const bool Set;
        ~TSelectAllMarker() {
            // Runs when the function is left, thus after the step is recorded, or during unwinding
            // before RunGuarded's handler cancels the step.
            if (Set) Document.Deselect();
        }
    } Marker{*FDocument, SelectAllIfNone()};
    // Stored before the event is prepared, so the handler in RunGuarded knows which kind to cancel
    // if anything from here on throws.
    FPreparedKind = Kind;
    FDocument->PrepareHistoryEvent(Kind);
    Operation();
    // Reached only when Operation returned, so a failed operation neither marks the photo as
    // modified nor records a step.
    FDocument->FModified = true;
    RecordHistoryStep(Kind, GetLanguageText(Key));
    QCoreApplication::processEvents();
}

// Ends the modes that would clash with a command, and returns false if eyebrow adding refuses to
// end; the command must then not start. LeaveSelection is true for desaturation and false for the
// corrections and turns, which keep select mode at this point.
bool TForm1::EndModesForCommand(bool LeaveSelection) {
    if (!EndEyebrowAdding(true, true)) return false;
    if (FFreeTransform) SetFreeTransform(false);
    if (LeaveSelection) LeaveSelectMode();
    return true;
}

// Shared path of the three automatic corrections: end the modes, record the correction as one step
// on FTargetKind, recompute the output, then show it. Showing comes last so that the view is drawn
// from the recomputed output.
void TForm1::RunAutoCorrection(const std::function<void()>& Correction, std::string_view Key) {
    if (!FDocument || !EndModesForCommand(false)) return;
    RunGuarded([&] {
        QCoreApplication::processEvents();
        ApplyAdjustmentStep(FDocument->FTargetKind, Correction, Key);
        FDocument->RecomputeOutput(false);
        ShowChangedPhoto();
    });
}

void TForm1::actAutoColorExecute() {
    RunAutoCorrection(
        [this] {
            // The settings are read when the correction runs, so changed preferences count from
            // the next use.
            const TAutoColorSettings& Colour = Preferences().AutoColor;
            FDocument->AutoColor(Colour.QuantityClip, Colour.Limited, Colour.BlackClip, Colour.WhiteClip);
        },
        "act_AutoColor");
}

void TForm1::actAutoLevelExecute() {
    RunAutoCorrection([this] { FDocument->AutoLevel(); }, "act_AutoLevel");
}

void TForm1::actAutoBalanceExecute() {
    RunAutoCorrection(
        [this] {
            const TPreferenceStore& P = Preferences();
            FDocument->AutoBalance(osOutput, P.AutoBalanceBlackClip, P.AutoBalanceWhiteClip);
        },
        "act_Autobalance");
}

void TForm1::actDesaturateExecute() {
    if (!FDocument || !EndModesForCommand(true)) return;
    RunGuarded([&] {
        ApplyAdjustmentStep(
            osOutput, [this] { ApplyToolAt(kDesaturateOp, 0, 0); }, "Act_Desaturate");
    });
    ShowChangedPhoto();
}

// Desaturation is handled here and any other operation goes to ApplyPanelOp in final mode, whose
// false for an unknown id is passed on.
bool TForm1::ApplyAdjustmentOp(int Op) {
    if (Op != kDesaturateOp) return ApplyPanelOp(Op, TApplyMode::Final());
    FDocument->Desaturate(osOutput);
    return true;
}

// Puts the turn into the action's data and triggers it; actRotateExecute takes it from there.
void TForm1::RotateBy(int Turn) {
    if (!FDocument) return;
    actRotate->setData(Turn);
    actRotate->trigger();
}

void TForm1::ActRotateCWExecute() {
    RotateBy(kRotateCW);
}

void TForm1::ActRotateCCWExecute() {
    RotateBy(kRotateCCW);
}

void TForm1::ActRotate180Execute() {
    RotateBy(kRotate180);
}

void TForm1::actRotateExecute() {
    const int Turn = actRotate->data().toInt();
    // The data is reset at once, so a later trigger without a new turn finds kRotateNone and is
    // turned away by the range test below.
    actRotate->setData(kRotateNone);
    if (!FDocument || Turn < kRotateCCW || Turn > kRotate180) return;
    if (!EndModesForCommand(false)) return;
    RunGuarded([&] {
        // A half turn counts as counter-clockwise too: it is done as two quarter turns that way.
        const bool CounterClockwise = Turn != kRotateCW;
        const bool Warping = WarpViewShown();
        for (int Quarter = 0; Quarter < (Turn == kRotate180 ? 2 : 1); ++Quarter) {
            // Taken anew for each quarter, because width and height swap. For a half turn of a 100
            // x 60 photo the first quarter passes 100 x 60 and the second 60 x 100.
            const QSize Before(FDocument->GetWidth(), FDocument->GetHeight());
            FDocument->Rotate90(CounterClockwise);
            if (Warping) RotateWarpLayers(CounterClockwise, Before);
            if (FWarpOriginalLayer) FWarpOriginalLayer->Rotate90(CounterClockwise);
        }
        RebuildSelectionBorder();
        ShowPhotoSize();
        FViewOffset = QPoint(0, 0);
        SetZoom(FZoom, 0, 0);
        RefreshActivePreview(false);
        RedrawView(false);
        UpdateBrushCursor();
        RefreshSelectionBorder(true);
    });
    // The turn cleared the history: the list shows what is left after every turn.
    RefreshHistoryList();
}

void TForm1::RotateWarpLayers(bool CounterClockwise, QSize PhotoBefore) {
    // Two steps, matching the two layers in the loop, which steps the bar even when a layer is
    // missing.
    const TProgressFill Progress(2);
    for (TDABLayer* Layer : {FWarpRenderSource.get(), FWarpLayer.get()}) {
        if (Layer) Layer->Rotate90(CounterClockwise);
        ProgressBar().step();
    }
    // The mask and the field turn too, so the strokes made so far stay on the face.
    if (FWarpSelection) FWarpSelection->Rotate90(CounterClockwise);
    if (FWarpMask) FWarpMask->Rotate90(CounterClockwise);
    if (FWarpField) FWarpField->Rotate90(CounterClockwise);
    FWarpSize.transpose();
    // The part of the photo the work copy was taken from turns with the photo.
    const TRect R = FWarpSourceRect;
    // R is in the coordinates of the photo before this quarter, hence PhotoBefore. In a 100 x 60
    // photo the rectangle with left 10, top 5, right 30, bottom 25 becomes 5, 70, 25, 90
    // counter-clockwise and 35, 10, 55, 30 clockwise.
    FWarpSourceRect = CounterClockwise
                          ? TRect{R.Top, PhotoBefore.width() - R.Right, R.Bottom, PhotoBefore.width() - R.Left}
                          : TRect{PhotoBefore.height() - R.Bottom, R.Left, PhotoBefore.height() - R.Top, R.Right};
}

// Brings the view up to date after a change. With the warp view shown its layers are retaken;
// otherwise a view on the original switches to the output, marked when select mode is on. Other
// display kinds stay as they are.
void TForm1::ShowChangedPhoto() {
    if (WarpViewShown()) {
        RetakeWarpLayers();
    } else if (FDocument->FDisplayKind == osOrig) {
        // A page change left the view on the original, which the change has not reached.
        FDocument->FDisplayKind = FSelectMode ? osOutputMarked : osOutput;
    }
    RedrawView(false);
}

} // namespace tessel
