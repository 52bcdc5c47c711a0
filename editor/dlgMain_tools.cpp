// Tool selection: which tool is current, the tool buttons and their option groups, the
// brush handed to the document, and the dispatcher that runs one operation at a point.
#include "adjust/MedianDialog.h"
#include "adjust/PaintColors.h"
#include "adjust/PresetCombo.h"
#include "editor/BrushOptions.h"
#include "editor/CanvasOverlays.h"
#include "widgets/ProgramIcons.h"
#include "editor/WindowToolContext.h"
#include "editor/dlgMain.h"
#include "editor/panels/ColourPanels.h"
#include "editor/panels/EffectPanels.h"
#include "editor/panels/FaceWarpPanel.h"
#include "editor/panels/RetouchPanel.h"
#include "editor/panels/ToolsPanel.h"
#include "editor/tools/ToolRegistry.h"
#include "engine/core.h"
#include "imaging/common.h"
#include "platform/Sinks.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace tessel {

namespace {

// The document's packing of a colour: red in the low byte.
int PackColour(const QColor& C) {
    // Alpha is dropped. Red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023.
    return C.red() | (C.green() << 8) | (C.blue() << 16);
}

// Runs whatever is queued, user input included, so other handlers of the window may run before
// this returns.
void ProcessPendingEvents() {
    QCoreApplication::processEvents();
}

} // namespace

int BoolToInt(bool Value) {
    return Value ? 1 : 0;
}

// ---- building ----

void TForm1::BuildTools() {
    // The registry comes first because the panel takes a reference to it. The connections below
    // tie each slider to its edit in both directions; a spin box's setValue does not emit
    // editingFinished, so a slider's update of its edit does not come back round.
    FTools = std::make_unique<TToolRegistry>();
    FToolContext = std::make_unique<TWindowToolContext>(*this);
    FToolsPanel = new TToolsPanel(PageControl1->widget(3), *FTools);
    connect(FToolsPanel, &TToolsPanel::ToolButtonClicked, this, &TForm1::ChooseToolButton);
    connect(FToolsPanel->trbSelBrushSize, &QSlider::valueChanged, this, &TForm1::z);
    connect(FToolsPanel->edtSelBrushSize, &QSpinBox::editingFinished, this, &TForm1::edtSelBrushSizeChange);
    // Moving the feather does not touch the selection yet: the flag leaves the work to
    // SetSelectMode.
    connect(FToolsPanel->trbFeather, &QSlider::valueChanged, this, [this](int Value) {
        FToolsPanel->edtFeather->setValue(Value);
        FFeatherChanged = true;
    });
    connect(FToolsPanel->edtFeather, &QDoubleSpinBox::editingFinished, this, [this] {
        // Without the blocker the slider's handler would write its whole number back into the
        // edit, and a typed 2.7 would turn into 2.
        const QSignalBlocker Block(FToolsPanel->trbFeather);
        FToolsPanel->trbFeather->setValue(int(FToolsPanel->edtFeather->value()));
        FFeatherChanged = true;
    });

    // One size slider serves both brushes: it also sets the selection brush's edit and slider,
    // whose own handler then runs z.
    connect(FToolsPanel->trbBrushSize, &QSlider::valueChanged, this, [this](int Value) {
        FToolsPanel->edtBrushSize->setValue(Value);
        FToolsPanel->edtSelBrushSize->setValue(Value);
        FToolsPanel->trbSelBrushSize->setValue(Value);
        ApplyBrushSettings();
        UpdateBrushCursor();
    });
    // A size the slider cannot show is replaced by the slider's present one. The brush is applied
    // again at the end because a slider set to the value it already has emits nothing.
    connect(FToolsPanel->edtBrushSize, &QSpinBox::editingFinished, this, [this] {
        const int Value = FToolsPanel->edtBrushSize->value();
        if (Value >= FToolsPanel->trbBrushSize->minimum() && Value <= FToolsPanel->trbBrushSize->maximum())
            FToolsPanel->trbBrushSize->setValue(Value);
        else
            FToolsPanel->edtBrushSize->setValue(FToolsPanel->trbBrushSize->value());
        ApplyBrushSettings();
        UpdateBrushCursor();
    });
    // The general and the stamp opacity share these handlers. The slider holds a position, the
    // edit a percentage.
    for (auto [Track, Edit] :
         {std::pair{FToolsPanel->trbBrushOpacity, FToolsPanel->edtBrushOpacity},
          std::pair{FToolsPanel->trbStampBrushOpacity, FToolsPanel->edtStampBrushOpacity}}) {
        connect(Track, &QSlider::valueChanged, this, [this, Edit](int Value) {
            Edit->setValue(OpacityPercent(Value));
            ApplyBrushSettings();
            UpdateBrushCursor();
        });
        // The percentage goes to a position and back, so that the edit ends up showing what the
        // slider really holds.
        connect(Edit, &QSpinBox::editingFinished, this, [this, Track, Edit] {
            Track->setValue(OpacityPosition(Edit->value()));
            Edit->setValue(OpacityPercent(Track->value()));
            ApplyBrushSettings();
            UpdateBrushCursor();
        });
    }
    connect(FToolsPanel->Shape1, &QPushButton::clicked, this, [this] {
        const QColor Chosen = QColorDialog::getColor(FBrushColor, this);
        // An invalid colour means the dialog was cancelled; the brush keeps its colour.
        if (!Chosen.isValid()) return;
        FBrushColor = Chosen;
        ApplyBrushSettings();
    });
    BuildColorPresets();

    ApplyBrushSwatch();
    BuildMouse();
}

void TForm1::ApplyToolsLanguage() {
    FToolsPanel->ApplyLanguage();
    FColorPresets->ApplyLanguage([this](std::string_view Key) { return GetLanguageText(Key); });
}

void TForm1::ApplyBrushSwatch() {
    FToolsPanel->Shape1->setStyleSheet(
        QString("background-color: %1; border: 1px solid gray;").arg(FBrushColor.name()));
}

// ---- choosing the tool ----

TTool* TForm1::CurrentTool() const {
    // Callers must expect null, for instance after a document is closed and FCurrentTool is -1.
    return FTools->Find(FCurrentTool);
}

// Brings buttons and option groups to a blank state; ChooseToolButton and SetDocumentStep then
// check the one button they want.
void TForm1::ReleaseToolButtons() {
    for (const auto& Tool : FTools->Tools())
        if (QAbstractButton* Button = FTools->ButtonOf(Tool->Id())) Button->setChecked(false);
    FToolsPanel->PanelEyeDrop->hide();
    FToolsPanel->grpSelOption->hide();
    FToolsPanel->grpBrushOption->hide();
}

void TForm1::ChooseToolButton(QAbstractButton* Button) {
    // Another tool ends eyebrow adding; cancelling the question keeps the eyebrows.
    if (FEyebrowAdding && !EndEyebrowAdding(true, true)) {
        // The click has already checked the new button, so it is released again when the user
        // stays with the eyebrows.
        Button->setChecked(false);
        return;
    }
    // Another tool leaves the free-transform frame (the user is asked whether to apply it).
    if (FFreeTransform && Button != FTools->ButtonOf(32)) SetFreeTransform(false);
    // A button may have no tool. Its traits then count as 0, which shows the brush options and
    // leaves select mode alone.
    TTool* Tool = FTools->ToolOfButton(Button);
    const unsigned Traits = Tool ? Tool->Traits() : 0;
    // Releasing clears Button too, so it has to be checked afterwards. UpdateCurrentTool below
    // finds the tool by its checked button.
    ReleaseToolButtons();
    Button->setChecked(true);
    // At most one group is shown: the selection options, or the brush options unless the tool
    // wants none. The eyedropper panel goes with the brush options only.
    if (Traits & kSelectionGroup) {
        FToolsPanel->grpSelOption->show();
    } else if (!(Traits & kNoOptionGroup)) {
        FToolsPanel->grpBrushOption->show();
        FToolsPanel->PanelEyeDrop->setVisible(Traits & kEyedropPanel);
    }
    if (Tool) Tool->ButtonChosen();
    UpdateBrushCursor();
    UpdateCurrentTool();
    // Comes last, when the new tool is already current; a feather still waiting is applied to the
    // selection here.
    if (Traits & kLeavesSelectMode) SetSelectMode(false);
}

// Goes through the same path as a click, so the eyebrow and free-transform questions are asked
// here as well.
void TForm1::actZoomExecute() {
    ChooseToolButton(FTools->ButtonOf(FTools->Zoom().Id()));
}

void TForm1::actHandExecute() {
    ChooseToolButton(FTools->ButtonOf(FTools->Hand().Id()));
}

// Works out which tool should be current from the checked button and the modifier keys, and
// switches to it if it may. The result is the tool worked out, which can differ from FCurrentTool
// when the switch is held back; -1 means a stroke is running.
int TForm1::UpdateCurrentTool() {
    FToolChangePending = false;
    // A tool must not change in mid-stroke. The flag records that a change was asked for, and the
    // next call clears it before looking again.
    if (FStrokeActive) {
        FToolChangePending = true;
        return -1;
    }
    const TTool* Down = FTools->ToolOfButtonsDown();
    // A checked button comes first, then the eyebrow tool while eyebrows are being added, then the
    // tool already current. The modifier keys are applied to that choice.
    const int Chosen = Down ? Down->Id() : FEyebrowAdding ? FTools->Eyebrows().Id() : FCurrentTool;
    const int Tool = FTools->WithModifiers(Chosen, FAltDown, FCtrlDown, FSpaceDown);
    // There is no switch without a document or while the document reports its history as prepared.
    if (Tool != FCurrentTool && FDocument && !FDocument->IsHistoryPrepared()) SelectTool(Tool);
    UpdateBrushCursor();
    return Tool;
}

// Makes a tool current: puts the option controls back to a common state, then applies what the
// tool's setup asks for, and last loads the tool's brush slot. Both early returns come before
// anything has been changed.
void TForm1::SelectTool(int Id) {
    TTool* Tool = FTools->Find(Id);
    // ButtonTool names the tool whose button decides, which need not be this tool's own.
    if (Tool && (Tool->Traits() & kGatedByButton)) {
        // Judged apart from the window, which long commands disable for their duration.
        const QAbstractButton* Button = FTools->ButtonOf(Tool->ButtonTool());
        if (Button && !Button->isEnabledTo(this)) return;
    }
    // Choosing the current tool again leaves its options as they are. SetDocumentStep sets
    // FCurrentTool to -1 on closing, so that the next document's first tool is not stopped here.
    if (Id == FCurrentTool) return;

    // Forgets where the previous tool was applied, so the new one does not start from that point.
    FLastToolPoint = QPoint(kNoToolPoint, kNoToolPoint);
    FCurrentTool = Id;
    Image1->SetDragAutomatic(false);
    // Everything special to some tool is hidden and the common controls are enabled first, so the
    // flags below need only state differences and nothing is left over from the previous tool.
    for (QWidget* W :
         {static_cast<QWidget*>(FToolsPanel->chkStampAlign),
          static_cast<QWidget*>(FToolsPanel->edtStampBrushOpacity),
          static_cast<QWidget*>(FToolsPanel->trbStampBrushOpacity),
          static_cast<QWidget*>(FToolsPanel->CmbLightZone), static_cast<QWidget*>(FToolsPanel->CmbSatDeSat),
          static_cast<QWidget*>(FToolsPanel->PnColorBrush), static_cast<QWidget*>(FToolsPanel->chkHealAlign)})
        W->hide();
    for (QWidget* W :
         {static_cast<QWidget*>(FToolsPanel->Label3), static_cast<QWidget*>(FToolsPanel->trbBrushOpacity),
          static_cast<QWidget*>(FToolsPanel->edtBrushOpacity),
          static_cast<QWidget*>(FToolsPanel->trbBrushSize), static_cast<QWidget*>(FToolsPanel->edtBrushSize),
          static_cast<QWidget*>(FToolsPanel->Shape1)})
        W->setEnabled(true);

    // An id without a tool gets a default setup, so the code below needs no further null test for
    // it.
    const TToolSetup Setup = Tool ? Tool->Setup() : TToolSetup{};
    // kKeepSetting leaves the mode or the slot as the previous tool had it; otherwise 1 enters
    // select mode and another value leaves it.
    if (Setup.SelectMode != kKeepSetting) SetSelectMode(Setup.SelectMode == 1);
    if (Setup.Slot != kKeepSetting) FCurrentSlot = Setup.Slot;
    const unsigned F = Setup.Options;
    if (F & kSizeOff)
        for (QWidget* W : {static_cast<QWidget*>(FToolsPanel->trbBrushOpacity),
                           static_cast<QWidget*>(FToolsPanel->edtBrushOpacity),
                           static_cast<QWidget*>(FToolsPanel->trbBrushSize),
                           static_cast<QWidget*>(FToolsPanel->edtBrushSize)})
            W->setEnabled(false);
    // kSizeOff has already disabled opacity along with size; this flag disables opacity alone.
    if (F & kOpacityOff) {
        FToolsPanel->trbBrushOpacity->setEnabled(false);
        FToolsPanel->edtBrushOpacity->setEnabled(false);
    }
    if (F & kStampControls) {
        FToolsPanel->chkStampAlign->show();
        FToolsPanel->edtStampBrushOpacity->show();
        FToolsPanel->trbStampBrushOpacity->show();
    }
    FToolsPanel->chkHealAlign->setVisible(F & kHealAlign);
    FToolsPanel->CmbLightZone->setVisible(F & kLightZone);
    FToolsPanel->CmbSatDeSat->setVisible(F & kSpongeMode);
    if (F & kColorBrush) {
        FToolsPanel->PnColorBrush->show();
        // The preset list shows only while automatic colour is checked.
        FToolsPanel->cmbColorPreset->setVisible(FToolsPanel->chkAutoColorBrush->isChecked());
        EnableColorBrushControls();
    }
    if (F & kDragAutomatic) Image1->SetDragAutomatic(true);
    // The context's Document() dereferences the document, so a tool is not told of being chosen
    // when none is open.
    if (Tool && FDocument) Tool->Chosen(*FToolContext);

    // The tool's own cursor is set after this call so that it has the last word; the surrounding
    // panel then copies whatever the view ended up with.
    UpdateBrushCursor();
    if (Setup.Cursor) Image1->setCursor(*Setup.Cursor);
    pnImage->setCursor(Image1->cursor());
    // Needs FCurrentSlot set above: it fills the controls with the size, opacity and colour last
    // used in that slot. An index outside the slots changes nothing.
    LoadToolSlot(FCurrentSlot);
    ArrangeOptionGroups();
    BrushOptionsHost->ToolChanged();
    // Until the pointer moves again the outline would stand where the click was.
    if (pnImage->rect().contains(pnImage->mapFromGlobal(QCursor::pos()))) CirCursor->hide();
}

void TForm1::SetSelectMode(bool On) {
    // No change of mode, but leaving again still has a use: a feather altered since it was last
    // applied is applied now, once, and the flag cleared.
    if (On == FSelectMode) {
        if (!On && FFeatherChanged && FDocument) {
            FDocument->FeatherSelection(FToolsPanel->edtFeather->value());
            FFeatherChanged = false;
            RedrawView(false);
        }
        return;
    }
    // The flag changes even without a document; the display, feather and border work needs one.
    FSelectMode = On;
    if (FDocument) {
        LogMemo().addLine(On ? "Enter Select Mode" : "Leave Select Mode");
        FDocument->FDisplayKind = On ? osOutputMarked : osOutput;
        // In steps 1 and 3 the history group is usable only during select mode, and leaving
        // feathers the selection whether or not the value was touched. Other steps just redraw
        // with the new display kind.
        if (FDocumentStep == 1 || FDocumentStep == 3) {
            grpEBAdding->hide();
            FFeatherChanged = false;
            if (On) {
                grpHistory->setEnabled(true);
                RedrawView(false);
            } else {
                // Feathering precedes the redraw, so that the view shows the softened selection.
                FDocument->FeatherSelection(FToolsPanel->edtFeather->value());
                RedrawView(false);
                grpHistory->setEnabled(false);
            }
        } else {
            RedrawView(false);
        }
        RebuildSelectionBorder();
    }
    ArrangeOptionGroups();
}

// ---- brush settings ----

void TForm1::z() {
    // Slider to edit. The edit does not answer with editingFinished, so edtSelBrushSizeChange is
    // not run from here.
    FToolsPanel->edtSelBrushSize->setValue(FToolsPanel->trbSelBrushSize->value());
    ApplyBrushSettings();
    UpdateBrushCursor();
}

// Edit to slider. A number outside the slider's range is dropped in favour of the slider's value.
// With a range of 1 to 500, a typed 900 would go back to the present size. LoadSettings emits
// editingFinished to come through here too.
void TForm1::edtSelBrushSizeChange() {
    const int Value = FToolsPanel->edtSelBrushSize->value();
    if (Value >= FToolsPanel->trbSelBrushSize->minimum() &&
        Value <= FToolsPanel->trbSelBrushSize->maximum()) {
        // Blocked so that z does not run as well; the brush is applied once, below.
        const QSignalBlocker Block(FToolsPanel->trbSelBrushSize);
        FToolsPanel->trbSelBrushSize->setValue(Value);
    } else {
        FToolsPanel->edtSelBrushSize->setValue(FToolsPanel->trbSelBrushSize->value());
    }
    ApplyBrushSettings();
    UpdateBrushCursor();
}

void TForm1::LoadToolSlot(int Slot) {
    if (Slot < 0 || Slot >= kToolSlotCount) return;
    // A copy, not a reference: each setValue below can run ApplyBrushSettings, which writes the
    // half-updated controls into the current slot. Moving the size slider, for one, would store
    // the previous tool's opacity before this slot's opacity had been read.
    const TToolSlot Values = FToolSlots[size_t(Slot)];
    // The colour is set before the sliders because their handlers write FBrushColor into the
    // current slot.
    FBrushColor = QColor(Values.R, Values.G, Values.B);
    ApplyBrushSwatch();
    // Slots 0 and 1 are the selection brushes, which take a size but no opacity from the slot.
    if (Slot == 0 || Slot == 1) {
        FToolsPanel->trbSelBrushSize->setValue(std::clamp(
            Values.Size, FToolsPanel->trbSelBrushSize->minimum(), FToolsPanel->trbSelBrushSize->maximum()));
    } else {
        const bool Stamp = Slot == 6;
        QSlider* Track = Stamp ? FToolsPanel->trbStampBrushOpacity : FToolsPanel->trbBrushOpacity;
        FToolsPanel->trbBrushSize->setValue(std::clamp(Values.Size, FToolsPanel->trbBrushSize->minimum(),
                                                       FToolsPanel->trbBrushSize->maximum()));
        // Passing through the percentage puts the slider on a position that matches a whole
        // percent, the same one that typing the number would give.
        Track->setValue(OpacityPosition(OpacityPercent(std::clamp(Values.Opacity, 0, 255))));
    }
    // The slot may have been rewritten by the controls' handlers above: it keeps its hardness.
    FToolSlots[size_t(Slot)].Hardness = Values.Hardness;
    // Repeated here because sliders that were already at the right value emitted nothing, and the
    // new colour and hardness would not reach the document.
    ApplyBrushSettings();
}

// The meeting point of the brush controls: it first stores their values in the current tool's
// slot, then builds the document's brushes from them. Hardness goes one way only, from the slot to
// the document.
void TForm1::ApplyBrushSettings() {
    ApplyBrushSwatch();
    // Outside the slots, as with the -1 LoadSettings sets, nothing is stored but the document's
    // brushes are still updated.
    if (FCurrentSlot >= 0 && FCurrentSlot < kToolSlotCount) {
        TToolSlot& Slot = FToolSlots[size_t(FCurrentSlot)];
        Slot.R = uint8_t(FBrushColor.red());
        Slot.G = uint8_t(FBrushColor.green());
        Slot.B = uint8_t(FBrushColor.blue());
        // The selection brushes store their size only. For other slots the opacity is a slider
        // position, and slot 6 takes it from the stamp's own slider.
        if (FCurrentSlot <= 1) {
            Slot.Size = FToolsPanel->edtSelBrushSize->value();
        } else {
            Slot.Size = FToolsPanel->edtBrushSize->value();
            Slot.Opacity =
                (FCurrentSlot == 6 ? FToolsPanel->trbStampBrushOpacity : FToolsPanel->trbBrushOpacity)
                    ->value();
        }
    }
    // The slot is already up to date by now, so settings changed without a document are not lost.
    if (!FDocument) return;
    // Edits hold diameters, the document takes radii: 25 / 2 gives 12. The last argument tells the
    // document which of its brushes is being set.
    FDocument->SetBrush(FToolsPanel->edtSelBrushSize->value() / 2, 255, 0, 0, 0);
    // A slot's hardness is capped at kHardestBrush; without a slot it is 0.
    const int Hardness = FCurrentSlot >= 0 && FCurrentSlot < kToolSlotCount
                             ? std::min(FToolSlots[size_t(FCurrentSlot)].Hardness, kHardestBrush)
                             : 0;
    int Colour = PackColour(FBrushColor);
    int Opacity = FToolsPanel->trbBrushOpacity->value();
    // The index is -1 when nothing is selected. Entries past the built-in ones have no row in
    // ColorBrushPresets, so both lookups test the range and otherwise keep the brush's own colour
    // and opacity.
    const int Preset = FToolsPanel->cmbColorPreset->currentIndex();
    const TTool* Current = CurrentTool();
    const bool ColourBrush = Current && (Current->Setup().Options & kColorBrush);
    const bool AutoColour = ColourBrush && FToolsPanel->chkAutoColorBrush->isChecked();
    if (AutoColour && Preset >= 0 && Preset < kBuiltInColorPresets) {
        const TColorBrushPreset& P = ColorBrushPresets[size_t(Preset)];
        // Same packing as PackColour, red in the low byte.
        Colour = P.R | (P.G << 8) | (P.B << 16);
    }
    // The checked button's tool can differ from the current one, since modifier keys may switch
    // tools without touching the buttons. Opacity and healing go by the button, automatic colour
    // by the current tool.
    const TTool* Down = FTools->ToolOfButtonsDown();
    const unsigned DownTraits = Down ? Down->Traits() : 0;
    // Stamp opacity wins over a preset's. The preset's opacity counts only while colour
    // multiplying is off; in the remaining cases the general slider decides.
    if (DownTraits & kStampOpacity)
        Opacity = FToolsPanel->trbStampBrushOpacity->value();
    else if (AutoColour && !FToolsPanel->chkMultiplyColor->isChecked() && Preset >= 0 &&
             Preset < kBuiltInColorPresets)
        Opacity = ColorBrushPresets[size_t(Preset)].Opacity;
    const int Radius = FToolsPanel->edtBrushSize->value() / 2;
    FDocument->SetBrush(Radius, Hardness, Opacity, Colour, 1);
    FDocument->SetBrush(Radius, 255, 0, 0, 3);
    // This brush is set only for a healing tool's button; otherwise it keeps what it last
    // received.
    if (DownTraits & kHealsBrush) FDocument->SetBrush(Radius, Hardness, 0, 0, 4);
}

// ---- groups and command enabling ----

void TForm1::ArrangeOptionGroups() {
    // The order is the priority: the first group not hidden stays and the others are hidden, so
    // two never share the space.
    QWidget* Groups[] = {FToolsPanel->grpSelOption, FToolsPanel->grpBrushOption, grpEBAdding};
    bool Kept = false;
    for (QWidget* Group : Groups) {
        if (!Group) continue;
        // isHidden rather than isVisible: a group that was shown on a tab page not in front is not
        // visible, yet it still counts as the chosen one.
        if (!Kept && !Group->isHidden()) {
            Kept = true;
            continue;
        }
        Group->hide();
    }
}

// The controls a document enables and closing it disables.
std::vector<QWidget*> TForm1::DocumentCommands() const {
    // SetDocumentStep switches everything listed here on or off together. Controls that depend on
    // more than an open document, such as btnPreviewRetouch, which needs a selection, are handled
    // apart.
    std::vector<QWidget*> Commands{chkShowSelection,
                                   cmbZoom,
                                   PanelRetouch->rbtnSoftLight2,
                                   PanelRetouch->rbtnMediumSoftLight2,
                                   PanelRetouch->backtophotoshop,
                                   PanelRetouch->trbSkinSize,
                                   PanelRetouch->trbSmoothness,
                                   PanelRetouch->trbSkinSharp,
                                   PanelRetouch->edtSkinSize,
                                   PanelRetouch->edtSmoothness,
                                   PanelRetouch->edtSkinSharp,
                                   PanelRetouch->RzBitBtn1,
                                   PanelIwarp->btnShowtmp_Orig,
                                   PanelRetouch->chkShowSelection2,
                                   grpHistory->lstHistory,
                                   grpHistory->btnUndo2,
                                   grpHistory->btnRedo2,
                                   grpHistory->btnClear,
                                   PanelEffect->btnDust,
                                   PanelEffect->btnImageWarping,
                                   PanelEffect->btnUnsharp,
                                   PanelEffect->btnSoftBlur,
                                   PanelEffect->btnShadowH,
                                   PanelEffect->btnSepia,
                                   PanelEffect->btnBlackWhite,
                                   PanelEffect->btnRedEye,
                                   btnShowOrig,
                                   PanelColorLevels->btnLevels,
                                   PanelColorLevels->btnAdjustColor,
                                   PanelColorLevels->btnAutoLevel2,
                                   PanelColorLevels->btnAutoColor,
                                   PanelColorLevels->btnAutoBright};
    // Added only when Panel10 exists.
    if (Panel10) Commands.insert(Commands.end(), {btnShowtmp_Orig, grpHistory2->lstHistory});
    // Every tool works on a photo.
    for (const auto& Tool : FTools->Tools())
        if (QAbstractButton* Button = FTools->ButtonOf(Tool->Id())) Commands.push_back(Button);
    return Commands;
}

void TForm1::SetDocumentStep(int Step) {
    // Step 0 means no document; any other step means one is open. Commands are switched in bulk
    // first, and the exceptions after that, so the order of the blocks matters.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Qt stacks override cursors, so each one set must be restored once. The destructor does this
    // on every way out, an exception included.
    struct TRestoreCursor {
        ~TRestoreCursor() { QApplication::restoreOverrideCursor(); }
    } RestoreCursor;
    const bool HasDocument = Step != 0;
    pnImage->setEnabled(HasDocument);
    for (QWidget* Command : DocumentCommands())
        Command->setEnabled(HasDocument);
    actMedian->setEnabled(HasDocument);
    for (QAction* Command : {FileSaveAs1, actClose, actSelectAll, actDeselect, ActReselect, actApplySelect})
        Command->setEnabled(HasDocument);
    ToolSave->setEnabled(HasDocument);
    for (QAction* Command : AdjustCommands())
        Command->setEnabled(HasDocument);
    for (QAction* Command : DialogCommands())
        Command->setEnabled(HasDocument);
    N15->setEnabled(HasDocument);
    ActExtract->setEnabled(HasDocument);
    actAddJacket->setEnabled(HasDocument);
    ActFRotate->setEnabled(HasDocument);
    actAddUniform->setEnabled(HasDocument);
    ActaddAcadGrown->setEnabled(HasDocument);
    actFloatPic->setEnabled(HasDocument);
    actAddEB->setEnabled(HasDocument);
    if (HasDocument) {
        // Switched off although a document is open; these two commands have to be enabled
        // elsewhere once they apply.
        actBackToStep1->setEnabled(false);
        actRepeatFilter->setEnabled(false);
        chkShowSelection->setChecked(true);
        PanelRetouch->btnRepeatFilter->hide();
        RzLine1->hide();
        // Checking the Hand button is what makes UpdateCurrentTool below pick the Hand.
        ReleaseToolButtons();
        FTools->ButtonOf(FTools->Hand().Id())->setChecked(true);
        // Set before the tool is chosen, because choosing one may call SetSelectMode, which reads
        // the step.
        FDocumentStep = Step;
        UpdateCurrentTool();
        PageControl1->setCurrentIndex(FEdition.DocumentPage);
        ShowEffectPanel(0);
    } else {
        mnuProperties->setEnabled(true);
        CirCursor->hide();
        RzLine1->hide();
        grpHistory->lstHistory->clear();
        grpHistory->setEnabled(false);
        // No tool is current without a document, and SelectTool will not mistake the next choice
        // for a repeat.
        FCurrentTool = -1;
        PanelRetouch->SetPreviewPending(false);
        PanelRetouch->btnPreviewRetouch->setEnabled(false);
        ShowEffectPanel(0);
        ReleaseSkinTypeButtons();
    }
    // The host's planes can always be handed back, even when no document could be made.
    PanelRetouch->backtophotoshop->setEnabled(HasDocument || FPlanes.has_value());
    // Covers the closing branch, where the step has not been set yet.
    FDocumentStep = Step;
    ArrangeOptionGroups();
    // Must follow the bulk enabling above: it disables again the rotation and selection-brush
    // buttons that the layout or an empty selection does not allow.
    SetPageToolbarLayout();
}

// ---- the dispatcher ----

void TForm1::ApplyToolAt(int Op, int X, int Y) {
    // Tries the handlers in a fixed order, and the first that knows the operation ends the search:
    // selection, red eye, dust, a registered tool, a dialog command, then a plain adjustment. A
    // new operation's number must not be claimed by an earlier handler. The point is remembered
    // even without a document.
    FLastToolPoint = QPoint(X, Y);
    if (!FDocument) return;
    if (ApplySelectionOp(Op)) return;
    if (Op == kRedEyeCorrectionOp) {
        ApplyRedEyeCorrection();
        return;
    }
    // Dust removal takes the dust dialog's values.
    if (Op == kDustOp) return Apply(*FDocument, frmMedian->Params, TApplyMode::Final());
    if (TTool* Tool = FTools->Find(Op)) return Tool->Apply(*FToolContext, QPoint(X, Y));
    // A dialog command takes its dialog's values.
    if (ApplyDialogOp(Op)) return;
    ApplyAdjustmentOp(Op);
}

void TForm1::DeselectAll() {
    if (!FDocument) return;
    FDocument->Deselect();
    RedrawView(false);
}

// Needs an open document. The event is added first, so that the refreshed list already contains
// it.
void TForm1::RecordHistoryStep(int Kind, const std::string& Caption) {
    // Selection steps keep no pixels of the photo.
    FDocument->AddHistoryEvent(Kind, Caption, Kind == osMarked ? 0 : 2);
    RefreshHistoryList();
    // A selection step changes the outline and may make the selection empty or not, which decides
    // whether the selection brushes and the preview button can be used.
    if (Kind == osMarked) {
        RebuildSelectionBorder();
        RedrawView(false);
        UpdateSelectionCommands();
    }
}

// ---- the window as the tools see it ----

TMyFilter& TWindowToolContext::Document() {
    // Valid only while a document is open; ApplyToolAt and SelectTool check that before they call
    // a tool.
    return *F.Document();
}

TBrushValues TWindowToolContext::Brush() const {
    // A snapshot of the controls at this moment. Sizes are diameters, both opacities are slider
    // positions rather than percentages, and the list indexes are -1 when nothing is selected.
    TBrushValues V;
    V.Size = F.FToolsPanel->edtBrushSize->value();
    V.SelectionSize = F.FToolsPanel->edtSelBrushSize->value();
    V.Opacity = F.FToolsPanel->trbBrushOpacity->value();
    V.StampOpacity = F.FToolsPanel->trbStampBrushOpacity->value();
    V.PimplePosition = F.FPimplePosition;
    V.StampAlign = F.FToolsPanel->chkStampAlign->isChecked();
    V.HealAlign = F.FToolsPanel->chkHealAlign->isChecked();
    V.LightZone = F.FToolsPanel->CmbLightZone->currentIndex();
    V.SpongeMode = F.FToolsPanel->CmbSatDeSat->currentIndex();
    V.ColorPreset = F.FToolsPanel->cmbColorPreset->currentIndex();
    V.AutoColor = F.FToolsPanel->chkAutoColorBrush->isChecked();
    V.MultiplyColor = F.FToolsPanel->chkMultiplyColor->isChecked();
    // Size 0 stands in while the warp panel does not exist.
    V.WarpSize = F.PanelIwarp ? F.PanelIwarp->BrushSize() : 0;
    return V;
}

std::string TWindowToolContext::Text(std::string_view Key) const {
    return F.GetLanguageText(Key);
}

void TWindowToolContext::Redraw(bool ChangedOnly) {
    F.RedrawView(ChangedOnly);
}

void TWindowToolContext::KeepResponsive() {
    // Window handlers can run during this call, so a tool should read the brush or view state
    // again afterwards if it depends on it.
    ProcessPendingEvents();
}

bool TWindowToolContext::BeginStroke(int Kind) {
    return F.BeginStroke(Kind);
}

void TWindowToolContext::RecordStroke() {
    F.RecordStroke();
}

void TWindowToolContext::DropStroke() {
    F.DropStroke();
}

void TWindowToolContext::RecordStep(int Kind, std::string_view CaptionKey) {
    // Takes a text key, not the caption itself; the history stores the text in the language
    // current now.
    F.RecordHistoryStep(Kind, F.GetLanguageText(CaptionKey));
}

void TWindowToolContext::Refuse(std::string_view MessageKey) {
    // The message box takes the press's release, so the press ends here.
    F.FStrokeActive = false;
    reporter().showMessage(F.GetLanguageText(MessageKey));
}

void TWindowToolContext::EndPress() {
    // Clears the flag and no more: nothing is recorded, and a tool change held back by
    // UpdateCurrentTool waits for its next call.
    F.FStrokeActive = false;
}

void TWindowToolContext::ShowWorkingLayers() {
    F.ShowWorkingLayers();
}

void TWindowToolContext::SetSelectMode(bool On) {
    F.SetSelectMode(On);
}

void TWindowToolContext::MarkSelectMode(bool On) {
    // Sets the flag without SetSelectMode's redraw, feathering or border work. Entering also drops
    // a pending feather, so that an old change is not applied to the new selection.
    F.FSelectMode = On;
    if (On) F.FFeatherChanged = false;
}

void TWindowToolContext::SetBrushColor(QColor Color) {
    // An invalid colour leaves the brush's colour as it is, but the brush is still applied again
    // below.
    if (Color.isValid()) {
        F.FBrushColor = Color;
        F.ApplyBrushSwatch();
        // While brows are placed with their colour changed, the picked colour colours them too.
        if (F.FEyebrowAdding && F.grpEBAdding->chkEBChangeColor->isChecked()) F.TakeEyebrowColour(Color);
    }
    F.ApplyBrushSettings();
}

void TWindowToolContext::ZoomAt(bool Up, QPoint Doc) {
    // During a preview the anchor must be stored before the deferred step that uses it. While a
    // command is busy the click is dropped, not queued.
    if (F.FPreviewActive) {
        // The zoom-key timer applies the step, so clicks do not pile up rebuilds.
        if (F.FCommandBusy) return;
        F.FZoomAnchor = Doc;
        F.FZoomAnchorSet = true;
        F.StepZoomDeferred(Up);
        // Blocks the calling thread for a tenth of a second, which paces repeated clicks.
        QThread::msleep(100);
        return;
    }
    const TMyFilter& D = *F.Document();
    // A point outside the photo leaves the zoom alone; only the preview is refreshed.
    if (Doc.x() >= 0 && Doc.y() >= 0 && Doc.x() < D.GetWidth() && Doc.y() < D.GetHeight()) {
        // The clicked point is given at the new scale: x = 300 at a new zoom of 50 percent becomes
        // 150.
        const int Zoom = StepZoomPercent(F.FZoom, Up);
        F.SetZoom(Zoom, static_cast<int>(std::nearbyint(Doc.x() * Zoom / 100.0)),
                  static_cast<int>(std::nearbyint(Doc.y() * Zoom / 100.0)));
    }
    F.RefreshActivePreview(false);
}

void TWindowToolContext::ChooseHand() {
    F.actHandExecute();
}

void TWindowToolContext::RefreshCurrentTool() {
    F.UpdateCurrentTool();
}

void TWindowToolContext::PlaceOverlays() {
    F.UpdateBrushCursor();
}

void TWindowToolContext::FinishProgress() {
    F.ProgressBar1->setValue(F.ProgressBar1->maximum());
    // Lets the full bar be painted before the caller goes on.
    QCoreApplication::processEvents();
}

bool TWindowToolContext::ButtonDown() const {
    // Concerns the tool's button in the window, not the mouse. It is false for a tool that
    // modifier keys brought in while another button stays checked.
    const QAbstractButton* Button = F.Tools().ButtonOf(F.FCurrentTool);
    return Button && Button->isChecked();
}

void TWindowToolContext::SetViewCursor(Qt::CursorShape Shape) {
    F.Image1->setCursor(Shape);
}

TToolOverlays TWindowToolContext::Overlays() {
    // These are the window's own overlay widgets, so moving or hiding them through the result acts
    // on the view directly.
    return {F.CirCursor, F.StampOrigCursor, F.RzLine1, F.RzBorder1};
}

int TWindowToolContext::Zoom() const {
    return F.FZoom;
}

QPoint TWindowToolContext::ViewOffset() const {
    return F.FViewOffset;
}

QSize TWindowToolContext::ViewSize() const {
    return F.Image1->size();
}

QPoint TWindowToolContext::Pointer() const {
    return F.FPointerPos;
}

bool TWindowToolContext::PointerOverView() const {
    return F.FPointerOverView;
}

QPoint TWindowToolContext::LastToolPoint() const {
    return F.FLastToolPoint;
}

void TWindowToolContext::ApplyAt(QPoint Doc) {
    // Uses whichever tool is current at the time of the call; ApplyTool below names the operation
    // instead. Both store the point as the last tool point.
    F.ApplyToolAt(F.FCurrentTool, Doc.x(), Doc.y());
}

void TWindowToolContext::ApplyTool(int Tool, QPoint Doc) {
    F.ApplyToolAt(Tool, Doc.x(), Doc.y());
}

void TWindowToolContext::StartRepeating() {
    F.tmrrepeatCommand->start();
}

void TWindowToolContext::PlaceWarpOverlays() {
    F.UpdateWarpBrushCursor();
}

void TWindowToolContext::MarkRedEye(QPoint View) {
    // Takes a point in view coordinates, unlike ApplyAt and ApplyTool, which take document ones.
    F.AddRedEyeMark(View);
}

void TWindowToolContext::PreviewRedEyes() {
    F.PreviewRedEye(true);
}

} // namespace tessel
