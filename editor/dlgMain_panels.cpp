// The effect and colour panels of the side pages hosted by the window, and the commands
// they enable and disable.
#include "editor/CanvasOverlays.h"
#include "editor/dlgMain.h"
#include "editor/panels/ColourPanels.h"
#include "editor/panels/EffectPanels.h"
#include "editor/panels/FaceWarpPanel.h"
#include "editor/panels/RetouchPanel.h"
#include "editor/panels/ToolsPanel.h"
#include "editor/tools/ToolRegistry.h"
#include "platform/Settings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace tessel {

namespace {

constexpr int kPageColour = 1;
constexpr int kPageEffects = 2;
constexpr int kPageTools = 3;

// The operation id of a page's command list.
constexpr int kCommandList = 0;

// Hides every panel of Panels, opens the one of Id when there is one, and tells whether the
// command list is the one shown.
bool ShowPanelOf(const std::map<int, TSidePanel*>& Panels, int Id) {
    for (const auto& [PanelId, Panel] : Panels)
        Panel->hide();
    if (const auto Found = Panels.find(Id); Found != Panels.end()) Found->second->Open();
    return !Panels.at(kCommandList)->isHidden();
}

} // namespace

void TForm1::BuildEffectPanels() {
    QWidget* Effects = PageControl1->widget(kPageEffects);
    PanelEffect = new TEffectListPanel(Effects, FEdition.LeftColumn == TLeftColumn::FaceWarp);
    PanelUnsharp = new TUnsharpPanel(Effects);
    PanelSoftBlur = new TSoftBlurPanel(Effects);
    PanelDust = new TDustPanel(Effects);
    PanelRedeye = new TRedEyePanel(Effects);
    PanelSepia = new TSepiaPanel(Effects);
    PanelShadowH = new TShadowHighlightPanel(Effects);
    PanelIwarp = std::make_unique<TFaceWarpPanel>(Effects);
    FEffectPanels = {{kCommandList, PanelEffect},
                     {kDustOp, PanelDust},
                     {kSoftBlurOp, PanelSoftBlur},
                     {kUnsharpOp, PanelUnsharp},
                     {kSepiaOp, PanelSepia},
                     {kShadowHighlightOp, PanelShadowH},
                     {kRedEyeCorrectionOp, PanelRedeye},
                     {kFaceWarpOp, PanelIwarp.get()}};
    PanelEffect->show();
    connect(PanelRedeye, &TSidePanel::Opened, this, &TForm1::ChooseRedEyeTool);
    connect(PanelRedeye, &TSidePanel::Opened, this, &TForm1::BuildPreviewRegion);
    ConnectRedEyePanel();
    BuildDust();

    QWidget* Colour = PageControl1->widget(kPageColour);
    PanelColorLevels = new TColourListPanel(Colour);
    PanelLevels = new TLevelsPanel(Colour);
    PanelAdjustColor = new TAdjustColorPanel(Colour);
    FColourPanels = {
        {kCommandList, PanelColorLevels}, {kLevelsOp, PanelLevels}, {kAdjustColorOp, PanelAdjustColor}};
    PanelColorLevels->show();
    BuildAdjustPanels();
    BuildAdjustCommands();
    BuildColorPainting();  // its command joins the adjustments menu
    BuildDialogCommands(); // their commands join the adjustments and filter menus
    BuildCompositing();    // the change of background and the vignette
    BuildFaceRotate();
    BuildUniformCommands();
    BuildJacketCommand();
    // Back at a command list the photo may turn again.
    for (TSidePanel* List :
         {static_cast<TSidePanel*>(PanelEffect), static_cast<TSidePanel*>(PanelColorLevels)})
        connect(List, &TSidePanel::Opened, this, [this] {
            ToolRotateCW->setEnabled(FDocument != nullptr);
            ToolRotateCCW->setEnabled(FDocument != nullptr);
        });

    // The outline choice's master copy, never shown; the retouch page has the box the user sees.
    chkShowSelection = new QCheckBox(PageControl1->widget(kPageTools));
    chkShowSelection->setObjectName("chkShowSelection");
    chkShowSelection->setChecked(true);
    chkShowSelection->hide();

    grpEBAdding = new TEyebrowAddingPanel(PageControl1->widget(kPageTools));
    BuildEyebrows();

    // The slim guide line lies over the view; the face-warping tools place and show it.
    RzLine2 = new TGuideLine(pnImage);
    RzLine2->setObjectName("RzLine2");
}

void TForm1::ApplyPanelsLanguage() {
    PanelEffect->ApplyLanguage();
    PanelUnsharp->ApplyLanguage();
    PanelSoftBlur->ApplyLanguage();
    PanelSepia->ApplyLanguage();
    PanelShadowH->ApplyLanguage();
    PanelColorLevels->ApplyLanguage();
    PanelLevels->ApplyLanguage();
    PanelAdjustColor->ApplyLanguage();
    PanelRedeye->ApplyLanguage();
    ApplyDustLanguage();
    ApplyAdjustLanguage();
    ApplyColorPaintingLanguage();
    ApplyCompositingLanguage();
    ApplyUniformLanguage();
    ApplyJacketLanguage();
    ActFRotate->setText(QString::fromStdString(GetLanguageText("frm_FaceRotation_caption")));
    ApplyEyebrowsLanguage();
    ApplyDialogCommandsLanguage();
    PanelRetouch->ApplyLanguage();
}

void TForm1::ShowEffectPanel(int Id) {
    RzLine2->hide();
    FPreviewActive = false;
    EnableHistoryAndFileCommands(ShowPanelOf(FEffectPanels, Id));
}

void TForm1::ShowColorPanel(int Id) {
    FPreviewActive = false;
    EnableHistoryAndFileCommands(ShowPanelOf(FColourPanels, Id));
}

void TForm1::ChooseRedEyeTool() {
    PanelRetouch->chkShowSelection2->setChecked(false);
    chkShowSelection->setChecked(false);
    ReleaseToolButtons();
    FTools->ButtonOf(FTools->RedEyeClick().Id())->setChecked(true);
    UpdateCurrentTool();
    UpdateRedEyeControls();
}

void TForm1::EnableHistoryAndFileCommands(bool Value) {
    // What works on the photo needs one; opening a photo does not.
    for (QWidget* Command : std::initializer_list<QWidget*>{grpHistory->btnUndo2, grpHistory->btnRedo2,
                                                            grpHistory->btnClear, ToolRotateCW, ToolRotateCCW,
                                                            ToolSave, grpHistory->btnResetHistory})
        Command->setEnabled(Value && FDocument);
    ToolOpen->setEnabled(Value);
    Fileopen1->setEnabled(Value);
    FileSaveAs1->setEnabled(Value && FDocument);
    // The zoom works whatever panel is open, with a photo to zoom.
    for (QWidget* Zoom : {ToolZoomIn, ToolZoomOut, ToolZoomFit})
        Zoom->setEnabled(FDocument != nullptr);
}

void TForm1::EnableDocumentToolbar(bool Value) {
    ToolOpen->setEnabled(true);
    for (QWidget* Command : {ToolSave, ToolRotateCW, ToolRotateCCW, ToolZoomIn, ToolZoomOut, ToolZoomFit})
        Command->setEnabled(Value);
    FileSaveAs1->setEnabled(Value);
    actClose->setEnabled(Value);
}

void TForm1::SetEyebrowAddingMode(bool On) {
    if (On == FEyebrowAdding) return;
    FEyebrowAdding = On;
    if (!On) {
        // Leaving the mode: the brow group gives way to the tool's options again.
        grpEBAdding->hide();
        grpHistory->setEnabled(true);
        ArrangeOptionGroups();
        return;
    }
    FEyebrowCurvesShown = false;
    FTools->DropLineInProgress();
    FToolsPanel->grpBrushOption->hide();
    FToolsPanel->grpSelOption->hide();
    grpEBAdding->Enter();
    grpHistory->setEnabled(false);
    ArrangeOptionGroups();
}

void TForm1::UpdateRedEyeControls() {
    PanelRedeye->EnableControls(!FRedEyeMarks.empty());
}

} // namespace tessel
