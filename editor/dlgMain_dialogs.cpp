// The adjustment commands that run through a modal dialog: levels (on the whole photo or
// on the visible part), colour balance, hue/saturation, soft blur, unsharp mask,
// shadow/highlight, sepia and high key. Each shows its dialog over a preview of the
// photo, applies the dialog's values on OK as one history step and leaves photo and
// history as they were on Cancel. The levels and colour balance dialogs preview live on
// the view and pick colours from it while they are open.
#include "adjust/PresetCombo.h"
#include "adjust/ViewColorPick.h"
#include "adjust/frmHighkey.h"
#include "adjust/frmHueSat.h"
#include "adjust/frmLevel.h"
#include "adjust/frmSepia.h"
#include "adjust/frmShadowHighlight.h"
#include "adjust/frmSoftBlur.h"
#include "adjust/frmUnsharp.h"
#include "adjust/untAdjustColor.h"
#include "editor/LanguageTexts.h"
#include "editor/RenamePreset.h"
#include "editor/dlgMain.h"
#include "engine/core.h"
#include "engine/op_blur.h"
#include "engine/op_color.h"
#include "engine/op_sharpen.h"
#include "engine/op_tone.h"
#include "platform/Sinks.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>

namespace tessel {

namespace {

// Runs a set of adjustment dialogs through one routine, RunDialogCommand, steered by a
// TDialogCommand record that each handler fills in. While a dialog is open, timers poll its flags,
// preview changed levels or colour balance values and answer colour picks. After the dialog
// closes, the backup is restored first, and only OK goes on to apply the operation as a history
// step. FDialogCommand points to the running record: it keeps a second command out and lets
// ApplyDialogOp find the operation to run. TCleanUp undoes the temporary state on every way out.
constexpr int kPageRetouch = 0;
// Milliseconds between polls. A tick that finds no changed values does little more than test
// flags, so even the 10 ms timer costs little while the user is idle.
constexpr int kLevelPreviewMs = 100, kOrigLevelPreviewMs = 10, kPickingMs = 100;

// The window handed back to the user while a command shows its dialog, taken again after.
struct TWindowLent {
    explicit TWindowLent(QWidget& W) : Window(W) {
        QApplication::restoreOverrideCursor();
        Window.setEnabled(true);
    }
    // Runs at the end of the block around exec, so restoring the backup and applying the step
    // happen with the window disabled and the wait cursor shown. It also runs when exec throws.
    ~TWindowLent() {
        Window.setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    QWidget& Window;
};

TTextLookup WindowTexts() {
    return [](std::string_view Key) { return LanguageText(Key); };
}

// Parent is kept as a plain pointer and must outlive the prompt. Each prompt made here is stored
// in the preset list of the same dialog it names as parent.
TNamePrompt PresetNamePrompt(QWidget* Parent) {
    return [Parent](const QString& Caption, const std::string& Name) {
        return AskPresetName(Parent, Caption, Name);
    };
}

} // namespace

// What one dialog command does besides the common sequence.
struct TDialogCommand {
    // The code passed to ApplyToolAt on OK and compared in ApplyDialogOp; it has to be the same in
    // both places for the command to apply.
    int Op;
    const char* StepKey;
    // Not owned: the dialogs are created once in BuildDialogCommands and shown again by later
    // commands.
    QDialog* Dialog;
    bool SelectAll = false;                  // everything selected while nothing is
    std::array<THistogram, 3>* Histograms{}; // filled from the target before showing
    bool WholePhoto = false;                 // previews the whole target, no preview region
    std::vector<QTimer*> Timers{};           // running while the dialog is open
    std::function<bool()> PrepareWork{};     // work layers of the operation; false: the command stops
    // Called from ApplyDialogOp with the final mode. The preview timers call the operations
    // directly, so a change made here alone does not reach the previews.
    std::function<void(const TApplyMode&)> Apply{};
    std::function<void()> ResetDialog{}; // after the dialog closed, whatever its result
};

// The dialogs live as long as the window and keep their values between runs, which is why several
// commands reset theirs after closing.
void TForm1::BuildDialogCommands() {
    frmLevels = new TfrmLevels(this);
    frmAdjustColor = new TfrmAdjustColor(this);
    frmHueSats = new TfrmHueSats(this);
    frmSoftBlurs = new TfrmSoftBlurs(this);
    frmUnsharps = new TfrmUnsharps(this);
    frmShadowHighlights = new TfrmShadowHighlights(this);
    frmSepias = new TfrmSepias(this);
    frmHighkeys = new TfrmHighkeys(this);
    frmLevels->Texts = frmAdjustColor->Texts = frmHueSats->Texts = frmSoftBlurs->Texts = frmUnsharps->Texts =
        frmShadowHighlights->Texts = frmSepias->Texts = frmHighkeys->Texts = WindowTexts();
    frmAdjustColor->Presets->AskName = PresetNamePrompt(frmAdjustColor);
    frmSepias->Presets->AskName = PresetNamePrompt(frmSepias);

    auto Command = [this](QMenu* Menu, const char* Name, void (TForm1::*Handler)()) {
        // Without a menu the action belongs to the window itself and is reachable only by what is
        // attached to it later.
        QAction* Action = Menu ? Menu->addAction(QString()) : new QAction(this);
        Action->setObjectName(Name);
        Action->setEnabled(false);
        connect(Action, &QAction::triggered, this, Handler);
        return Action;
    };
    mnuAdjustments->addSeparator();
    actOrigLevel = Command(mnuAdjustments, "actOrigLevel", &TForm1::actOrigLevelExecute);
    actAdjustColor = Command(mnuAdjustments, "actAdjustColor", &TForm1::actAdjustColorExecute);
    actHueSat = Command(mnuAdjustments, "actHueSat", &TForm1::actHueSatExecute);
    actSepia = Command(mnuAdjustments, "actSepia", &TForm1::actSepiaExecute);
    actHighkey = Command(mnuAdjustments, "actHighkey", &TForm1::actHighkeyExecute);
    mnuFilter->addSeparator();
    actSoftBlur = Command(mnuFilter, "actSoftBlur", &TForm1::actSoftBlurExecute);
    actUnsharp = Command(mnuFilter, "actUnsharp", &TForm1::actUnsharpExecute);
    actShadowHighlight = Command(mnuFilter, "actShadowHighlight", &TForm1::actShadowHighlightExecute);
    // The levels of the whole photo have no menu item: Ctrl+L runs them.
    actLevel = Command(nullptr, "actLevel", &TForm1::actLevelExecute);
    actLevel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    // Qt activates a shortcut only for an action that belongs to some widget. Without this line
    // Ctrl+L would do nothing, as the action is in no menu.
    addAction(actLevel);

    // The timers are only configured here, not started; RunDialogCommand runs those listed in a
    // command while its dialog is open.
    auto Timer = [this](const char* Name, int Interval, void (TForm1::*Handler)()) {
        auto* T = new QTimer(this);
        T->setObjectName(Name);
        T->setInterval(Interval);
        connect(T, &QTimer::timeout, this, Handler);
        return T;
    };
    tmrLevelPreview = Timer("tmrLevelPreview", kLevelPreviewMs, &TForm1::tmrLevelPreviewTimer);
    tmrOrigLevelPreview =
        Timer("tmrOrigLevelPreview", kOrigLevelPreviewMs, &TForm1::tmrOrigLevelPreviewTimer);
    tmrPickingpreviewColor =
        Timer("tmrPickingpreviewColor", kPickingMs, &TForm1::tmrPickingpreviewColorTimer);
}

// Fills in the texts BuildDialogCommands left empty, so it must run after it. Both levels commands
// share one caption.
void TForm1::ApplyDialogCommandsLanguage() {
    const std::pair<QAction*, const char*> Captions[] = {{actLevel, "frmLevel_text"},
                                                         {actOrigLevel, "frmLevel_text"},
                                                         {actAdjustColor, "frmAdjusColor_text"},
                                                         {actHueSat, "FrmHueSat_text"},
                                                         {actSepia, "menu_adjustments_Sepia"},
                                                         {actHighkey, "frmHighkey_text"},
                                                         {actSoftBlur, "menu_filter_soft"},
                                                         {actUnsharp, "menu_filter_unsharp"},
                                                         {actShadowHighlight, "act_ShadowHighlight"}};
    for (const auto& [Action, Key] : Captions)
        Action->setText(QString::fromStdString(GetLanguageText(Key)));
}

// A new dialog command has to be added here as well as in BuildDialogCommands and
// ApplyDialogCommandsLanguage.
std::vector<QAction*> TForm1::DialogCommands() const {
    return {actLevel,   actOrigLevel,       actAdjustColor, actHueSat, actSoftBlur,
            actUnsharp, actShadowHighlight, actSepia,       actHighkey};
}

// False means that no dialog command is running or that Op belongs to something else, and nothing
// has been applied.
bool TForm1::ApplyDialogOp(int Op) {
    if (!FDialogCommand || FDialogCommand->Op != Op) return false;
    FDialogCommand->Apply(TApplyMode::Final());
    return true;
}

// Returns true when it had to select everything because the first count found no pixels. The
// caller must remember that, so the selection can be removed again when the command ends.
bool TForm1::FillDialogHistograms(std::array<THistogram, 3>& Histograms) {
    const auto Fetch = [&] {
        FDocument->GetHistograms(Histograms[0], Histograms[1], Histograms[2], FDocument->FTargetKind);
    };
    Fetch();
    if (HistogramsNonEmpty(Histograms[0], Histograms[1], Histograms[2])) return false;
    FDocument->SelectAll();
    Fetch();
    return true;
}

void TForm1::RunDialogCommand(const TDialogCommand& Command) {
    // The window is enabled while a dialog is open, so another command could be triggered from it;
    // a set FDialogCommand turns that one away before it disturbs the running one.
    if (!FDocument || FDialogCommand || !EndModesForCommand(!Command.WholePhoto)) return;
    // A panel's pending preview holds the preview region: it goes first.
    if (PendingPanelOp() != 0) CancelAdjustPanel();
    // The record is a local of the calling handler. The pointer is good because that handler waits
    // here until the dialog is closed, and TCleanUp clears it.
    FDialogCommand = &Command;
    bool SelectedAll = false;
    // Whatever way the command ends, the window is as it was before it, less the change OK made.
    struct TCleanUp {
        TForm1& F;
        const TDialogCommand& C;
        // A reference, since the clean-up object is built before it is known whether anything gets
        // selected; a copy would stay false and leave the selection behind.
        const bool& SelectedAll;
        ~TCleanUp() {
            // Normally stopped already after exec; this covers an exception from the dialog, and
            // keeps ticks out of the clean-up.
            for (QTimer* T : C.Timers)
                T->stop();
            if (C.ResetDialog) C.ResetDialog();
            // PreviewDialogValues switches the display to the preview, so it must be switched back
            // before the redraw or the view would go on showing the preview.
            F.FDocument->FDisplayKind = osOutput;
            if (SelectedAll) F.FDocument->Deselect();
            F.FreePreviewWork();
            F.RedrawView(false);
            F.tmrUpdateImage->start();
            F.FDialogCommand = nullptr;
        }
    };
    RunGuarded([&] {
        const TCleanUp CleanUp{*this, Command, SelectedAll};
        QCoreApplication::processEvents();
        if (Command.SelectAll) SelectedAll = SelectAllIfNone();
        // The call stands left of the || on purpose: the other way round, a selection already made
        // by SelectAllIfNone would skip it and leave the histograms unfilled.
        if (Command.Histograms) SelectedAll = FillDialogHistograms(*Command.Histograms) || SelectedAll;
        if (Command.WholePhoto) {
            // The whole-photo preview is written into the target itself, so the target is what
            // gets backed up. The other commands preview in a separate region and back up only
            // that.
            FDocument->BeginBackup(FDocument->FTargetKind);
        } else {
            RedrawView(false);
            FreePreviewWork();
            // The region must exist before its backup begins and before PrepareWork builds the
            // work layers. Earlier preview work is freed first.
            CreateViewRegion();
            FDocument->BeginBackup(osPreview);
            // Leaves before the dialog is shown; CleanUp still removes the region and any
            // selection made above.
            if (Command.PrepareWork && !Command.PrepareWork()) return;
        }
        int Result = QDialog::Rejected;
        {
            const TWindowLent Lent(*this);
            // Paused only when the selection border is hidden. TCleanUp starts it again whichever
            // way the command ends.
            if (!FShowSelectionBorder) tmrUpdateImage->stop();
            for (QTimer* T : Command.Timers)
                T->start();
            Result = Command.Dialog->exec();
            // Stopped before the backup is restored, so that a late tick cannot write another
            // preview over the restored pixels.
            for (QTimer* T : Command.Timers)
                T->stop();
        }
        // The preview goes: OK applies to the photo as it was before the dialog.
        FDocument->RestoreBackup();
        // On Cancel nothing remains to undo here, as the backup has just been restored and no
        // history step has been started.
        if (Result != QDialog::Accepted) return;
        ApplyAdjustmentStep(
            FDocument->FTargetKind,
            [&] {
                // ApplyDialogOp accepts this code only while FDialogCommand points at the record,
                // so the step has to run before CleanUp is destroyed.
                ApplyToolAt(Command.Op, 0, 0);
                // On every page except the retouch page the result also becomes the new original;
                // on the retouch page the original is left alone.
                if (PageControl1->currentIndex() != kPageRetouch) FDocument->CommitOutputToOriginal();
            },
            Command.StepKey);
    });
}

void TForm1::PreviewDialogValues(const std::function<void(const TApplyMode&)>& Apply) {
    // A timer's handler: a failure is reported here, for nothing above it can take it.
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // FZoom is a percentage, so 50 becomes a scale of 0.5. The divisor is written as 100.0
        // because whole-number division would turn 50 into 0.
        Apply(TApplyMode::PreviewAt(FZoom / 100.0));
        // Set only after Apply has succeeded, so a failed preview leaves the view on what it
        // showed before.
        FDocument->FDisplayKind = osPreview;
        RedrawView(false);
    } catch (const std::exception& Failure) {
        reporter().showMessage(Failure.what());
    }
    // Outside the try block, so the cursor is taken off after a reported failure as well as after
    // a success.
    QApplication::restoreOverrideCursor();
}

void TForm1::tmrLevelPreviewTimer() {
    if (!FDocument || !frmLevels->Changed) return;
    // Cleared before the work: values that make the operation fail are then reported once instead
    // of at every tick, until the user changes them again.
    frmLevels->Changed = false;
    try {
        // These levels are applied to the target itself in final mode. Without going back to the
        // backup first, each move of a slider would be added on top of the previous preview.
        FDocument->RestoreBackup();
        Apply(*FDocument, frmLevels->Params, TApplyMode::Final());
        RedrawView(false);
    } catch (const std::exception& Failure) {
        reporter().showMessage(Failure.what());
    }
}

void TForm1::tmrOrigLevelPreviewTimer() {
    if (!FDocument) return;
    // One timer serves several dialogs, so the active window decides whose values are previewed. A
    // change flagged while the dialog is inactive is kept until it is active again.
    if (frmLevels->Changed && frmLevels->isActiveWindow()) {
        frmLevels->Changed = false;
        PreviewDialogValues([this](const TApplyMode& Mode) { Apply(*FDocument, frmLevels->Params, Mode); });
    }
    if (frmAdjustColor->Changed && frmAdjustColor->isActiveWindow()) {
        frmAdjustColor->Changed = false;
        PreviewDialogValues(
            [this](const TApplyMode& Mode) { Apply(*FDocument, frmAdjustColor->Params, Mode); });
    }
}

void TForm1::tmrPickingpreviewColorTimer() {
    if (!FDocument) return;
    // The colour under a pick's screen point, or the request dropped when it is off the picture.
    const auto Answer = [this](QPoint Global, bool Strict, TPackedColor& Color, bool& Ready, bool& Request) {
        // Converted from screen to image widget coordinates first, then to the preview region with
        // the view offset; the colour is read from that region.
        const QPoint At = PickRegionPoint(Image1->mapFromGlobal(Global), FViewOffset);
        if (const auto Picked = PickRegionColor(*FDocument, At, Strict)) {
            Color = *Picked;
            // The request stays set after a hit, so the next tick samples again unless the dialog
            // withdraws it. A miss clears both flags.
            Ready = true;
        } else {
            Ready = false;
            Request = false;
        }
    };
    TfrmLevels& L = *frmLevels;
    if (L.isActiveWindow()) {
        if (L.PickBlackRequested)
            Answer(L.PickPoint, false, L.BlackColor, L.PickedColorReady, L.PickBlackRequested);
        // Black and white picks share one point and one ready flag. If both were requested, this
        // later answer would decide the flag.
        if (L.PickWhiteRequested)
            Answer(L.PickPoint, true, L.WhiteColor, L.PickedColorReady, L.PickWhiteRequested);
    }
    TfrmAdjustColor& C = *frmAdjustColor;
    if (C.isActiveWindow() && C.PickRequested)
        Answer(C.PickPoint, false, C.PickedColor, C.PickedColorReady, C.PickRequested);
}

// ---- the commands ----

void TForm1::actLevelExecute() {
    // Uses the same dialog as actOrigLevelExecute, but previews on the whole target through the
    // 100 ms timer and needs neither a preview region nor work layers.
    const TDialogCommand Command{
        .Op = kLevelsOp,
        .StepKey = "act_Level",
        .Dialog = frmLevels,
        .Histograms = &frmLevels->Histograms,
        .WholePhoto = true,
        .Timers = {tmrLevelPreview},
        .Apply = [this](const TApplyMode& M) { Apply(*FDocument, frmLevels->Params, M); }};
    RunDialogCommand(Command);
}

void TForm1::actOrigLevelExecute() {
    const TDialogCommand Command{
        .Op = kOrigLevelsOp,
        .StepKey = "act_Level",
        .Dialog = frmLevels,
        .Histograms = &frmLevels->Histograms,
        .Timers = {tmrOrigLevelPreview, tmrPickingpreviewColor},
        .Apply = [this](const TApplyMode& M) { Apply(*FDocument, frmLevels->Params, M); },
        .ResetDialog =
            [this] {
                // The values are reset before the flag is cleared, so a change flagged by the
                // reset itself cannot set off a preview the next time the dialog opens.
                frmLevels->ResetLevels();
                frmLevels->Changed = false;
            }};
    RunDialogCommand(Command);
}

void TForm1::actAdjustColorExecute() {
    // Reset before opening as well as after closing, so the dialog starts from neutral values
    // however it was left.
    frmAdjustColor->ResetAdjustColor();
    const TDialogCommand Command{
        .Op = kAdjustColorOp,
        .StepKey = "act_ColorBalance",
        .Dialog = frmAdjustColor,
        .SelectAll = true,
        .Timers = {tmrOrigLevelPreview, tmrPickingpreviewColor},
        .Apply = [this](const TApplyMode& M) { Apply(*FDocument, frmAdjustColor->Params, M); },
        .ResetDialog =
            [this] {
                frmAdjustColor->ResetAdjustColor();
                frmAdjustColor->Changed = false;
            }};
    RunDialogCommand(Command);
}

void TForm1::actHueSatExecute() {
    // This dialog takes no histograms, so SelectAll makes sure there is something to work on when
    // nothing is selected; TCleanUp removes that selection afterwards.
    const TDialogCommand Command{
        .Op = kHueSatOp,
        .StepKey = "Act_HueSat",
        .Dialog = frmHueSats,
        .SelectAll = true,
        .Timers = {tmrOrigLevelPreview},
        .Apply = [this](const TApplyMode& M) { Apply(*FDocument, frmHueSats->Params, M); },
        .ResetDialog = [this] { frmHueSats->Changed = 0; }};
    RunDialogCommand(Command);
}

void TForm1::actSoftBlurExecute() {
    const TDialogCommand Command{
        .Op = kSoftBlurOp,
        .StepKey = "act_SoftBlur",
        .Dialog = frmSoftBlurs,
        .Timers = {tmrOrigLevelPreview},
        .PrepareWork =
            [this] {
                // The proxy must be created before it can be saved. RunDialogCommand calls this
                // after creating the view region and before showing the dialog.
                FDocument->CreateSoftBlurProxy();
                FDocument->SaveSoftBlurProxy();
                return true;
            },
        .Apply = [this](const TApplyMode& M) { Apply(*FDocument, frmSoftBlurs->Params, M); },
        .ResetDialog = [this] { frmSoftBlurs->Changed = 0; }};
    RunDialogCommand(Command);
}

void TForm1::actUnsharpExecute() {
    // If the blur work layer cannot be created, PrepareWork returns false and the dialog never
    // opens.
    const TDialogCommand Command{
        .Op = kUnsharpOp,
        .StepKey = "act_Unsharp",
        .Dialog = frmUnsharps,
        .Timers = {tmrOrigLevelPreview},
        .PrepareWork = [this] { return FDocument->CreateBlurWorkLayer(); },
        .Apply = [this](const TApplyMode& M) { Apply(*FDocument, frmUnsharps->Params, M); },
        .ResetDialog = [this] { frmUnsharps->Changed = 0; }};
    RunDialogCommand(Command);
}

void TForm1::actShadowHighlightExecute() {
    // The shadow and highlight layers are made once per run, before the dialog opens, and a
    // failure to make them ends the command.
    const TDialogCommand Command{
        .Op = kShadowHighlightOp,
        .StepKey = "act_ShadowHighlight",
        .Dialog = frmShadowHighlights,
        .Timers = {tmrOrigLevelPreview},
        .PrepareWork = [this] { return FDocument->CreateShadowHighlightLayers(); },
        .Apply = [this](const TApplyMode& M) { Apply(*FDocument, frmShadowHighlights->Params, M); },
        .ResetDialog = [this] { frmShadowHighlights->Changed = 0; }};
    RunDialogCommand(Command);
}

void TForm1::actSepiaExecute() {
    // The simplest record: it needs no histograms or work layers and does not select anything by
    // itself.
    const TDialogCommand Command{
        .Op = kSepiaOp,
        .StepKey = "act_Sepia",
        .Dialog = frmSepias,
        .Timers = {tmrOrigLevelPreview},
        .Apply = [this](const TApplyMode& M) { Apply(*FDocument, frmSepias->Params, M); },
        .ResetDialog = [this] { frmSepias->Changed = 0; }};
    RunDialogCommand(Command);
}

void TForm1::actHighkeyExecute() {
    // The histograms are filled before the work layer is made. Filling them already selects
    // everything when no pixels are counted, so SelectAll is not needed as well.
    const TDialogCommand Command{
        .Op = kHighKeyOp,
        .StepKey = "act_Highkey",
        .Dialog = frmHighkeys,
        .Histograms = &frmHighkeys->Histograms,
        .Timers = {tmrOrigLevelPreview},
        .PrepareWork = [this] { return FDocument->CreateBlurWorkLayer(); },
        .Apply = [this](const TApplyMode& M) { Apply(*FDocument, frmHighkeys->Params, M); },
        .ResetDialog =
            [this] {
                frmHighkeys->ResetHighKey();
                frmHighkeys->Changed = 0;
            }};
    RunDialogCommand(Command);
}

} // namespace tessel
