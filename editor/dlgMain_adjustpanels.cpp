// The adjustment panels of the Adjust and Effect pages: each previews its values on the
// visible part of the photo, and OK applies them to the whole photo as one history step;
// Cancel leaves photo and history as they were. Presets of the sepia and colour balance
// panels come from the program's shared preset lists.
#include "adjust/AdditionalUI.h"
#include "adjust/PresetCombo.h"
#include "widgets/ProgramIcons.h"
#include "editor/RenamePreset.h"
#include "editor/WindowToolContext.h"
#include "editor/dlgMain.h"
#include "editor/panels/ColourPanels.h"
#include "editor/panels/EffectPanels.h"
#include "editor/tools/ToolRegistry.h"
#include "engine/core.h"
#include "engine/op_blur.h"
#include "engine/op_color.h"
#include "engine/op_sharpen.h"
#include "engine/op_tone.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace tessel {

namespace {

// Runs the adjustment panels through one shared cycle of open, preview, and OK or Cancel. The id
// of the open panel's operation is kept as text in the last entry of lstTool, and the handlers ask
// PendingPanelOp for it instead of being told which panel called. Opening builds a region, a
// backup and work layers before the id is listed; a change of values then draws into the preview
// image. OK runs the same operation in a history step, and both ways out end in CloseAdjustPanel,
// which frees the work while the id is still listed.
constexpr int kPageRetouch = 0;
constexpr int kPageColour = 1;

// The operations of the adjustment panels: the key of the history step each records, and
// whether the panel is on the Adjust page (else on the Effect page).
struct TPanelOperation {
    int Id;
    // A language key, not the text itself; it is looked up when OK records the step.
    const char* StepKey;
    bool ColourPage;
};
constexpr TPanelOperation kPanelOperations[] = {{kLevelsOp, "act_Level", true},
                                                {kAdjustColorOp, "frmColorPaint_AdjustColor_text", true},
                                                {kSoftBlurOp, "act_SoftBlur", false},
                                                {kUnsharpOp, "act_Unsharp", false},
                                                {kShadowHighlightOp, "act_ShadowHighlight", false},
                                                {kSepiaOp, "act_Sepia", false}};

// Gives null for an id that belongs to no panel. PendingPanelOp relies on this to ignore other
// tools listed in lstTool.
const TPanelOperation* FindPanelOperation(int Id) {
    for (const TPanelOperation& Operation : kPanelOperations)
        if (Operation.Id == Id) return &Operation;
    return nullptr;
}

// An unknown id also gives false, so callers that choose a page should pass a panel operation.
bool OnColourPage(int Id) {
    const TPanelOperation* Operation = FindPanelOperation(Id);
    return Operation && Operation->ColourPage;
}

} // namespace

void TForm1::BuildAdjustPanels() {
    connect(PanelColorLevels->btnLevels, &QPushButton::clicked, this, [this] { OpenAdjustPanel(kLevelsOp); });
    connect(PanelColorLevels->btnAdjustColor, &QPushButton::clicked, this,
            [this] { OpenAdjustPanel(kAdjustColorOp); });
    connect(PanelEffect->btnUnsharp, &QPushButton::clicked, this, [this] { OpenAdjustPanel(kUnsharpOp); });
    connect(PanelEffect->btnSoftBlur, &QPushButton::clicked, this, [this] { OpenAdjustPanel(kSoftBlurOp); });
    connect(PanelEffect->btnShadowH, &QPushButton::clicked, this,
            [this] { OpenAdjustPanel(kShadowHighlightOp); });
    connect(PanelEffect->btnSepia, &QPushButton::clicked, this, [this] { OpenAdjustPanel(kSepiaOp); });
    const std::pair<QPushButton*, QPushButton*> OkCancel[] = {
        {PanelLevels->btnOKLevels, PanelLevels->btnCancelLevels},
        {PanelAdjustColor->btnOkAdjustColor, PanelAdjustColor->btnCancelAdjustColor},
        {PanelUnsharp->btnOkUnsharp, PanelUnsharp->btnCancelEffect1},
        {PanelSoftBlur->btnOkSoft, PanelSoftBlur->btnCancelEffect3},
        {PanelShadowH->btnOK_ShadowH, PanelShadowH->btnCancel_ShadowH},
        {PanelSepia->btnOK_Sepia, PanelSepia->btnCancel_Sepia}};
    // One pair of handlers serves the six panels, as the pending operation says which panel is
    // meant.
    for (const auto& [Ok, Cancel] : OkCancel) {
        connect(Ok, &QPushButton::clicked, this, &TForm1::OkAdjustPanel);
        connect(Cancel, &QPushButton::clicked, this, &TForm1::CancelAdjustPanel);
    }
    connect(PanelLevels, &TLevelsPanel::PreviewWanted, this, &TForm1::PreviewAdjustPanel);
    connect(PanelAdjustColor, &TAdjustColorPanel::PreviewWanted, this, &TForm1::PreviewAdjustPanel);
    connect(PanelUnsharp, &TUnsharpPanel::PreviewWanted, this, &TForm1::PreviewAdjustPanel);
    connect(PanelSoftBlur, &TSoftBlurPanel::PreviewWanted, this, &TForm1::PreviewAdjustPanel);
    connect(PanelShadowH, &TShadowHighlightPanel::PreviewWanted, this, &TForm1::PreviewAdjustPanel);
    connect(PanelSepia, &TSepiaPanel::PreviewWanted, this, &TForm1::PreviewAdjustPanel);

    BuildPanelPresets();
}

// The pick buttons of the levels and colour balance panels choose their tools.
void TForm1::BuildPickButtons() {
    const std::pair<int, QToolButton*> Picks[] = {{kPickBlackTool, PanelLevels->btnPickBlack},
                                                  {kPickWhiteTool, PanelLevels->btnPickWhite},
                                                  {kPickOrigTool, PanelAdjustColor->btnPickOrig}};
    for (const auto& [Id, Button] : Picks) {
        // The tool is dereferenced without a test, so the three pick tools must be registered
        // before this runs.
        const TTool& Tool = *FTools->Find(Id);
        Button->setIcon(ProgramIcon(Tool.Button().Icon));
        // The binding is what lets ApplyPanelPresetsLanguage reach the button by tool id later.
        FTools->BindButton(Tool, Button);
        // The button is captured by an initialiser because a structured binding cannot be captured
        // directly before C++20.
        connect(Button, &QToolButton::clicked, this, [this, Button = Button] { ChooseToolButton(Button); });
    }
}

void TForm1::BuildPanelPresets() {
    auto Ask = [this](const QString& Caption, const std::string& Name) {
        return AskPresetName(this, Caption, Name);
    };
    TSepiaPanel& Sepia = *PanelSepia;
    // The first function writes a chosen preset into the controls, the second fills a preset from
    // them. Both hold a reference to the panel, so the panel must outlive the preset combo.
    FSepiaPresets = new TPresetCombo(Sepia.cmbPreset_Sepia, Sepia.btnAddPreset_Sepia,
                                     std::make_unique<TListPresets<TSepiaPresetList>>(
                                         SepiaPresets(),
                                         [&Sepia](const TSepiaPreset& P) {
                                             Sepia.WriteSepiaControls({P.Hue, P.Saturation, P.Lightness});
                                         },
                                         [&Sepia](TSepiaPreset& P) {
                                             const TSepiaPanel::TSepiaValues V = Sepia.Values();
                                             P.Hue = V.Hue;
                                             P.Saturation = V.Saturation;
                                             P.Lightness = V.Lightness;
                                         }));
    TAdjustColorPanel& Balance = *PanelAdjustColor;
    FColorBalancePresets = new TPresetCombo(
        Balance.cmbColorBalancePreset, Balance.btnAddPresetAdjustColor,
        std::make_unique<TListPresets<TColorandLevelPresetList>>(
            ColorandLevelPresets(), [&Balance](const TColorandLevelPreset& P) { Balance.LoadFrom(P); },
            [&Balance](TColorandLevelPreset& P) {
                // The controls are read first so that StoreInto works from their present values;
                // PreviewAdjustPanel and OkAdjustPanel do the same before they apply.
                Balance.ReadAdjustColorControls();
                Balance.StoreInto(P);
            }));
    for (TPresetCombo* Presets : {FSepiaPresets, FColorBalancePresets}) {
        Presets->AskName = Ask;
        Presets->Mnemonics = FEdition.PresetMenuMnemonics;
        // A chosen preset is previewed at once. With no panel pending, PreviewAdjustPanel returns
        // without doing anything.
        connect(Presets, &TPresetCombo::Applied, this, &TForm1::PreviewAdjustPanel);
    }
    // Naming a preset ends a face colour pick.
    connect(FColorBalancePresets, &TPresetCombo::Adding, this, [this] {
        if (FCurrentTool == kPickOrigTool) actHandExecute();
    });
}

// Needs BuildPanelPresets and BuildPickButtons to have run, since it uses both preset combos and
// the buttons bound to the pick tools.
void TForm1::ApplyPanelPresetsLanguage() {
    const TTextLookup Text = [this](std::string_view Key) { return GetLanguageText(Key); };
    FSepiaPresets->ApplyLanguage(Text);
    FColorBalancePresets->ApplyLanguage(Text);
    for (const int Id : {kPickBlackTool, kPickWhiteTool, kPickOrigTool}) {
        const TToolButtonSpec Spec = FTools->Find(Id)->Button();
        FTools->ButtonOf(Id)->setToolTip(QString::fromStdString(GetLanguageText(Spec.HintKey)));
    }
}

// A picked colour counts only while the panel it belongs to is pending: Original for colour
// balance, the other picks for levels. A black point picked while the colour balance panel is open
// is dropped.
void TForm1::TakePickedColour(TLevelPick Pick, const QColor& Colour) {
    const int Op = PendingPanelOp();
    if (Pick == TLevelPick::Original) {
        if (Op == kAdjustColorOp) PanelAdjustColor->MatchFaceColor(Colour);
    } else if (Op == kLevelsOp) {
        if (Pick == TLevelPick::Black)
            PanelLevels->SetBlackPointFromPick(Colour);
        else
            PanelLevels->SetWhitePointFromPick(Colour);
    }
}

// Passes the pick from the tool's context on to the window, which knows the pending panel.
void TWindowToolContext::TakePickedColour(TLevelPick Pick, QColor Colour) {
    F.TakePickedColour(Pick, Colour);
}

// Reads the id back from the last entry of lstTool, where OpenAdjustPanel wrote it as a decimal
// number. An empty list, text that is no number, or the id of another tool gives 0, meaning no
// panel is pending.
int TForm1::PendingPanelOp() const {
    if (lstTool->count() == 0) return 0;
    const int Id = lstTool->item(lstTool->count() - 1)->text().toInt();
    return FindPanelOperation(Id) ? Id : 0;
}

// The region of the visible part of the photo, its backup and the work layers of Op.
void TForm1::BuildPanelPreview(int Op) {
    // Earlier work goes first: on a rebuild lstTool still names the operation, so the old backup
    // is put back before its region is freed.
    FreePreviewWork();
    CreateViewRegion();
    FDocument->BeginBackup(osPreview);
    if (Op == kUnsharpOp) FDocument->CreateBlurWorkLayer();
    if (Op == kShadowHighlightOp) FDocument->CreateShadowHighlightLayers();
    if (Op == kSoftBlurOp) {
        // The proxy is created before it is saved, as the saved copy is taken from it.
        FDocument->CreateSoftBlurProxy();
        FDocument->SaveSoftBlurProxy();
    }
}

void TForm1::OpenAdjustPanel(int Op) {
    if (!FDocument) return;
    // A preview another panel left is dropped first.
    if (PendingPanelOp() != 0) CancelAdjustPanel();
    // The work is built before the panel is shown. If that fails, the guard has already cleaned up
    // and reported, and the panel does not open.
    if (!RunGuarded([&] {
            BuildPanelPreview(Op);
            if (Op == kLevelsOp) {
                THistogram R{}, G{}, B{};
                // The histograms are taken from FTargetKind, the same kind OkAdjustPanel passes
                // for its history step.
                FDocument->GetHistograms(R, G, B, FDocument->FTargetKind);
                PanelLevels->SetHistograms(R, G, B);
            }
        }))
        return;
    lstTool->clear();
    // Listed after the work is built and before the first preview, which would find no pending
    // operation without this entry.
    lstTool->addItem(QString::number(Op));
    if (OnColourPage(Op))
        ShowColorPanel(Op);
    else
        ShowEffectPanel(Op);
    if (Op == kUnsharpOp) PanelUnsharp->ShowOpeningValues();
    if (Op == kSoftBlurOp) PanelSoftBlur->ShowOpeningValues();
    // The lists are shared with the dialogs, which may have changed them.
    if (Op == kSepiaOp) FSepiaPresets->Fill();
    if (Op == kAdjustColorOp) FColorBalancePresets->Fill();
    PreviewAdjustPanel();
}

// Applies the panel's present values, either to the preview or for good, as Mode says. True means
// the id belongs to a panel, not that pixels changed; false leaves other ids to the caller.
bool TForm1::ApplyPanelOp(int Id, const TApplyMode& Mode) {
    if (Id == kLevelsOp)
        Apply(*FDocument, PanelLevels->Params(), Mode);
    else if (Id == kAdjustColorOp)
        Apply(*FDocument, PanelAdjustColor->Params(), Mode);
    else if (Id == kSoftBlurOp)
        Apply(*FDocument, PanelSoftBlur->Params(), Mode);
    else if (Id == kUnsharpOp)
        Apply(*FDocument, PanelUnsharp->Params(), Mode);
    else if (Id == kShadowHighlightOp)
        Apply(*FDocument, PanelShadowH->Params(), Mode);
    else if (Id == kSepiaOp) {
        const TSepiaPanel::TSepiaValues V = PanelSepia->Values();
        // Sepia has no parameter object with an Apply of its own here, so the start of the preview
        // and the choice between preview and output image are made in this branch. A preview that
        // does not start still counts as handled.
        if (Mode.Preview && !StartPreview(*FDocument)) return true;
        FDocument->Sepia(V.Hue, V.Saturation, V.Lightness, Mode.Preview ? osPreview : osOutput);
    } else
        return false;
    return true;
}

// Does nothing without a document, a pending panel or a region, so it can be connected to signals
// that may arrive while no panel is open.
void TForm1::PreviewAdjustPanel() {
    const int Op = PendingPanelOp();
    if (!FDocument || !Op || !FDocument->FRegion) return;
    if (Op == kAdjustColorOp) PanelAdjustColor->ReadAdjustColorControls();
    // Set before the work starts; if it throws, the guard resets the flag.
    FPreviewActive = true;
    RunGuarded([&] {
        // FZoom is a percentage and the mode takes a factor: a zoom of 50 is passed as 0.5.
        ApplyPanelOp(Op, TApplyMode::PreviewAt(FZoom / 100.0));
        FDocument->FDisplayKind = osPreview;
        RedrawView(false);
    });
}

// Takes a new region from the part of the photo visible now and previews the same operation on it.
// If building fails, the old preview is not drawn again.
void TForm1::RebuildPanelPreview() {
    const int Op = PendingPanelOp();
    if (!Op || !RunGuarded([&] { BuildPanelPreview(Op); })) return;
    PreviewAdjustPanel();
}

void TForm1::OkAdjustPanel() {
    const int Op = PendingPanelOp();
    if (!FDocument || !Op) return;
    if (Op == kAdjustColorOp) PanelAdjustColor->ReadAdjustColorControls();
    const bool Done = RunGuarded([&] {
        ApplyAdjustmentStep(
            FDocument->FTargetKind,
            [&] {
                ApplyToolAt(Op, 0, 0);
                // Away from the retouch page the result also becomes the new original. This
                // happens inside the operation, before the history step is recorded.
                if (PageControl1->currentIndex() != kPageRetouch) FDocument->CommitOutputToOriginal();
            },
            FindPanelOperation(Op)->StepKey);
    });
    // The panel is closed only after success; on failure the guard has freed the preview work
    // already.
    if (Done) CloseAdjustPanel(Op);
}

void TForm1::CancelAdjustPanel() {
    const int Op = PendingPanelOp();
    if (!FDocument || !Op) return;
    CloseAdjustPanel(Op);
}

// Frees what the panel of Op used (its preview put back first when it is still shown) and
// shows its page's command list.
void TForm1::CloseAdjustPanel(int Op) {
    // Must precede the clearing of lstTool, or the backup would be freed without being put back.
    FreePreviewWork();
    lstTool->clear();
    if (OnColourPage(Op))
        ShowColorPanel(0);
    else
        ShowEffectPanel(0);
    // The preview work is gone, so the view has to leave the preview image before it is redrawn.
    FDocument->FDisplayKind = osOutput;
    RedrawView(false);
    // Back to the hand, so that a pick tool does not stay active after its panel has closed.
    actHandExecute();
}

} // namespace tessel
