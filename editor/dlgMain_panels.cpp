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
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessel {

namespace {

constexpr int kPageRetouch = 0;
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
    PanelEffect = new TEffectListPanel(Effects, FEdition.OffersFaceWarp());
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

QWidget* TForm1::BuildColumn(QWidget* Parent) {
    // A window lower than the pages need scrolls the column rather than squeezing a page.
    auto* Scroll = new QScrollArea(Parent);
    Scroll->setObjectName("Panel5");
    Scroll->setFrameShape(QFrame::NoFrame);
    Scroll->setWidgetResizable(true);
    Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int Bar = Scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    Scroll->setMinimumWidth(kPagesMinWidth + Bar);
    Scroll->setMaximumWidth(kPagesMaxWidth + Bar);
    auto* Column = new QWidget(Scroll);
    Scroll->setWidget(Column);
    auto* Rows = new QVBoxLayout(Column);
    Rows->setContentsMargins(0, 0, 0, 0);
    Rows->addWidget(PageControl1, 1);
    // Without the retouch panel the Retouch page has nothing to show; the photo goes back
    // to the host from the face-warp panel's OK.
    if (!FEdition.ShowsRetouchPanel()) {
        // The window is still being built: no page handler hears the tab go.
        const QSignalBlocker Quiet(PageControl1);
        PageControl1->setTabVisible(kPageRetouch, false);
        return Scroll;
    }

    Panel10 = new QWidget(Column);
    Panel10->setObjectName("Panel10");
    Panel10->setMaximumWidth(kPagesMaxWidth);
    auto* Panel = new QVBoxLayout(Panel10);
    Panel->setContentsMargins(0, 4, 0, 0);
    auto* Zoom = new QHBoxLayout;
    lblZoom = new QLabel(Panel10);
    lblZoom->setObjectName("lblZoom");
    // The zoom box leaves the Effect page for this row.
    PageControl1->widget(kPageEffects)->layout()->removeWidget(cmbZoom);
    Zoom->addWidget(lblZoom);
    Zoom->addWidget(cmbZoom, 1);
    Panel->addLayout(Zoom);
    btnShowtmp_Orig = new QPushButton(Panel10);
    btnShowtmp_Orig->setObjectName("btnShowtmp_Orig");
    btnShowtmp_Orig->setMinimumHeight(30);
    connect(btnShowtmp_Orig, &QPushButton::pressed, this, &TForm1::btnShowOrigMouseDown);
    connect(btnShowtmp_Orig, &QPushButton::released, this, &TForm1::btnShowOrigMouseUp);
    Panel->addWidget(btnShowtmp_Orig);
    Panel->addStretch(1);

    // The same history as the Tools page's panel: its list and Reset, without the buttons.
    grpHistory2 = new THistoryPanel(Panel10);
    grpHistory2->setObjectName("grpHistory2");
    for (QWidget* Hidden : std::initializer_list<QWidget*>{grpHistory2->btnUndo2, grpHistory2->btnRedo2,
                                                           grpHistory2->btnClear})
        Hidden->hide();
    // A few lines: the pages above keep the height.
    grpHistory2->lstHistory->setMinimumHeight(80);
    grpHistory2->lstHistory->setMaximumHeight(120);
    connect(grpHistory2->lstHistory, &QListWidget::currentRowChanged, this, &TForm1::MoveInHistory);
    connect(grpHistory2->btnResetHistory, &QPushButton::clicked, this, &TForm1::btnResetHistoryClick);
    connect(grpHistory, &THistoryPanel::EnabledChanged, grpHistory2, &QWidget::setEnabled);
    Rows->addWidget(Panel10);
    return Scroll;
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
    if (Panel10) {
        lblZoom->setText(QString::fromStdString(GetLanguageText("act_lbZoom")));
        btnShowtmp_Orig->setText(QString::fromStdString(GetLanguageText("Button_Orig_text")));
        btnShowtmp_Orig->setToolTip(QString::fromStdString(GetLanguageText("Hint_Orig_Photo")));
        grpHistory2->ApplyLanguage();
    }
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
    if (grpHistory2) grpHistory2->btnResetHistory->setEnabled(Value && FDocument);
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
