// The effect and colour panels of the side pages, and the commands they enable and disable.
#include "editor/CanvasOverlays.h"
#include "editor/dlgMain.h"
#include "editor/panels/ToolsPanel.h"
#include "editor/tools/ToolRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessel {

namespace {

constexpr int kPageColour = 1;
constexpr int kPageEffects = 2;
constexpr int kPageTools = 3;

// The red-eye panel's values as it opens.
constexpr int kRedEyeOpeningSize = 20;
constexpr int kRedEyeOpeningDarkness = 25;

QWidget* NewPanel(QWidget* Page, const char* Name) {
    auto* Panel = new QWidget(Page);
    Panel->setObjectName(Name);
    auto* Layout = new QVBoxLayout(Panel);
    Layout->setContentsMargins(0, 0, 0, 0);
    Panel->hide();
    return Panel;
}

QSlider* NewSlider(QWidget* Parent, const char* Name, int Min, int Max, int Position) {
    auto* Slider = new QSlider(Qt::Horizontal, Parent);
    Slider->setObjectName(Name);
    Slider->setRange(Min, Max);
    Slider->setValue(Position);
    return Slider;
}

QSpinBox* NewEdit(QWidget* Parent, const char* Name, int Min, int Max, int Value) {
    auto* Edit = new QSpinBox(Parent);
    Edit->setObjectName(Name);
    Edit->setRange(Min, Max);
    Edit->setValue(Value);
    return Edit;
}

QCheckBox* NewCheck(QWidget* Parent, const char* Name, bool Checked) {
    auto* Check = new QCheckBox(Parent);
    Check->setObjectName(Name);
    Check->setChecked(Checked);
    return Check;
}

// A row of a panel: its label when named, the slider and its edit. Returns the label.
QLabel* AddRow(QWidget* Panel, QFormLayout* Form, const char* LabelName, QSlider* Slider,
               QWidget* Edit = nullptr) {
    auto* Row = new QHBoxLayout;
    Row->addWidget(Slider, 1);
    if (Edit) Row->addWidget(Edit);
    if (!LabelName) {
        Form->addRow(Row);
        return nullptr;
    }
    auto* Label = new QLabel(Panel);
    Label->setObjectName(LabelName);
    Form->addRow(Label, Row);
    return Label;
}

// Inserts Widget into Page's column, above its closing stretch.
void AddToPage(QTabWidget* Pages, int Page, QWidget* Widget) {
    auto* Column = static_cast<QVBoxLayout*>(Pages->widget(Page)->layout());
    Column->insertWidget(Column->count() - 1, Widget);
}

} // namespace

void TForm1::BuildEffectPanels() {
    QWidget* Effects = PageControl1->widget(kPageEffects);
    PanelEffect = NewPanel(Effects, "PanelEffect");

    PanelUnsharp = NewPanel(Effects, "PanelUnsharp");
    auto* Unsharp = new QFormLayout;
    static_cast<QVBoxLayout*>(PanelUnsharp->layout())->addLayout(Unsharp);
    trbRadiusUnsharp = NewSlider(PanelUnsharp, "trbRadiusUnsharp", 28, 200, 28);
    trbAmountUnsharp = NewSlider(PanelUnsharp, "trbAmountUnsharp", 1, 500, 100);
    lbUnsharp2 = AddRow(PanelUnsharp, Unsharp, "lbUnsharp2", trbRadiusUnsharp);
    lbUnsharp3 = AddRow(PanelUnsharp, Unsharp, "lbUnsharp3", trbAmountUnsharp);

    PanelSoftBlur = NewPanel(Effects, "PanelSoftBlur");
    auto* Soft = new QFormLayout;
    static_cast<QVBoxLayout*>(PanelSoftBlur->layout())->addLayout(Soft);
    trbRadiusSoft = NewSlider(PanelSoftBlur, "trbRadiusSoft", 1, 1000, 1);
    edtRadiusSoft = new QDoubleSpinBox(PanelSoftBlur);
    edtRadiusSoft->setObjectName("edtRadiusSoft");
    edtRadiusSoft->setRange(0.1, 100);
    edtRadiusSoft->setDecimals(1);
    trbOpacitySoft = NewSlider(PanelSoftBlur, "trbOpacitySoft", 0, 100, 0);
    lbSoftBlur2 = AddRow(PanelSoftBlur, Soft, "lbSoftBlur2", trbRadiusSoft, edtRadiusSoft);
    lbSoftBlur3 = AddRow(PanelSoftBlur, Soft, "lbSoftBlur3", trbOpacitySoft);

    PanelDust = NewPanel(Effects, "PanelDust");

    PanelRedeye = NewPanel(Effects, "PanelRedeye");
    auto* RedEye = new QFormLayout;
    trbSelectionSize = NewSlider(PanelRedeye, "trbSelectionSize", 0, 50, 20);
    edtSelectionSize = NewEdit(PanelRedeye, "edtSelectionSize", 30, 80, 50);
    trbExpand = NewSlider(PanelRedeye, "trbExpand", 0, 6, 1);
    edtExpand = NewEdit(PanelRedeye, "edtExpand", 0, 255, 1);
    trbDarkness = NewSlider(PanelRedeye, "trbDarkness", 0, 100, 18);
    edtDarkness = NewEdit(PanelRedeye, "edtDarkness", 0, 100, 18);
    lbAreaSize = AddRow(PanelRedeye, RedEye, "lbAreaSize", trbSelectionSize, edtSelectionSize);
    lbBorder = AddRow(PanelRedeye, RedEye, "lbBorder", trbExpand, edtExpand);
    lbDarkness = AddRow(PanelRedeye, RedEye, "lbDarkness", trbDarkness, edtDarkness);
    chkShowSelection3 = NewCheck(PanelRedeye, "chkShowSelection3", false);
    auto* RedEyeColumn = static_cast<QVBoxLayout*>(PanelRedeye->layout());
    RedEyeColumn->addLayout(RedEye);
    RedEyeColumn->addWidget(chkShowSelection3);
    // Each edit shows its slider's value: the area size counts from 30.
    connect(trbSelectionSize, &QSlider::valueChanged, edtSelectionSize,
            [this](int V) { edtSelectionSize->setValue(V + 30); });
    connect(trbExpand, &QSlider::valueChanged, edtExpand, &QSpinBox::setValue);
    connect(trbDarkness, &QSlider::valueChanged, edtDarkness, &QSpinBox::setValue);

    PanelSepia = NewPanel(Effects, "PanelSepia");
    PanelShadowH = NewPanel(Effects, "PanelShadowH");
    PanelIwarp = NewPanel(Effects, "PanelIwarp");
    for (QWidget* Panel : {PanelEffect, PanelUnsharp, PanelSoftBlur, PanelDust, PanelRedeye, PanelSepia,
                           PanelShadowH, PanelIwarp})
        AddToPage(PageControl1, kPageEffects, Panel);
    PanelEffect->show();

    QWidget* Colour = PageControl1->widget(kPageColour);
    PanelColorLevels = NewPanel(Colour, "PanelColorLevels");
    PanelLevels = NewPanel(Colour, "PanelLevels");
    PanelAdjustColor = NewPanel(Colour, "PanelAdjustColor");
    for (QWidget* Panel : {PanelColorLevels, PanelLevels, PanelAdjustColor})
        AddToPage(PageControl1, kPageColour, Panel);
    PanelColorLevels->show();

    // The outline choice: a master copy that is never shown, and the retouch page's box.
    chkShowSelection = NewCheck(PageControl1->widget(kPageTools), "chkShowSelection", true);
    chkShowSelection->hide();
    chkShowSelection2 = NewCheck(PageControl1->widget(0), "chkShowSelection2", true);
    static_cast<QVBoxLayout*>(PageControl1->widget(0)->layout())->insertWidget(0, chkShowSelection2);
    chkShowSelection2->hide(); // shown with the retouch whose outline it shows

    grpEBAdding = new QGroupBox(PageControl1->widget(kPageTools));
    grpEBAdding->setObjectName("grpEBAdding");
    auto* Brows = new QFormLayout(grpEBAdding);
    chkSingleOpa = NewCheck(grpEBAdding, "chkSingleOpa", true);
    trbLeftEB = NewSlider(grpEBAdding, "trbLeftEB", 0, 255, 101);
    EdtLeftEB = NewEdit(grpEBAdding, "EdtLeftEB", 0, 100, 101 * 100 / 255);
    trbRightEB = NewSlider(grpEBAdding, "trbRightEB", 0, 255, 101);
    edtRightEB = NewEdit(grpEBAdding, "edtRightEB", 0, 100, 101 * 100 / 255);
    for (QSpinBox* Edit : {EdtLeftEB, edtRightEB})
        Edit->setSuffix("%");
    chkEBChangeColor = NewCheck(grpEBAdding, "chkEBChangeColor", false);
    trbEBHue = NewSlider(grpEBAdding, "trbEBHue", 0, 360, 0);
    trbEBSat = NewSlider(grpEBAdding, "trbEBSat", 0, 255, 128);
    trbEBGamma = NewSlider(grpEBAdding, "trbEBGamma", -64, 128, 0);
    Brows->addRow(chkSingleOpa);
    AddRow(grpEBAdding, Brows, nullptr, trbLeftEB, EdtLeftEB);
    AddRow(grpEBAdding, Brows, nullptr, trbRightEB, edtRightEB);
    Brows->addRow(chkEBChangeColor);
    for (QSlider* Slider : {trbEBHue, trbEBSat, trbEBGamma})
        Brows->addRow(Slider);
    grpEBAdding->hide();
    AddToPage(PageControl1, kPageTools, grpEBAdding);

    // The slim guide line lies over the view; the face-warping tools place and show it.
    RzLine2 = new TGuideLine(pnImage);
    RzLine2->setObjectName("RzLine2");
}

void TForm1::ApplyPanelsLanguage() {
    auto Text = [this](std::string_view Key) { return QString::fromStdString(GetLanguageText(Key)); };
    lbUnsharp2->setText(Text("radius_text"));
    lbUnsharp3->setText(Text("amount_text"));
    lbSoftBlur2->setText(Text("radius_text"));
    lbSoftBlur3->setText(Text("amount_text"));
    lbAreaSize->setText(Text("RedEye_AreaSize"));
    lbBorder->setText(Text("RedEye_Border"));
    lbDarkness->setText(Text("RedEye_Darkness"));
    chkShowSelection3->setText(QString::fromStdString(GetLanguageText("Show_Select_text", "Show Selection")));
    chkShowSelection2->setText(Text("Show_Select_text"));
}

void TForm1::ShowEffectPanel(int Id) {
    RzLine2->hide();
    for (QWidget* Panel : {PanelEffect, PanelUnsharp, PanelSoftBlur, PanelDust, PanelRedeye, PanelSepia,
                           PanelShadowH, PanelIwarp})
        Panel->hide();
    FPreviewActive = false;
    switch (Id) {
    case 0:
        PanelEffect->show();
        ToolRotateCW->setEnabled(true);
        ToolRotateCCW->setEnabled(true);
        break;
    case 26:
        PanelDust->show();
        break;
    case 34:
        trbRadiusSoft->setValue(trbRadiusSoft->minimum());
        trbOpacitySoft->setValue(trbOpacitySoft->minimum());
        edtRadiusSoft->setValue(trbRadiusSoft->value() / 10.0);
        PanelSoftBlur->show();
        break;
    case 37:
        trbRadiusUnsharp->setValue(trbRadiusUnsharp->minimum());
        trbAmountUnsharp->setValue(trbAmountUnsharp->minimum());
        PanelUnsharp->show();
        break;
    case 38:
        PanelShadowH->show();
        break;
    case 39:
        PanelSepia->show();
        break;
    case 48:
        chkShowSelection2->setChecked(false);
        chkShowSelection->setChecked(false);
        ReleaseToolButtons();
        FTools->ButtonOf(FTools->RedEyeClick().Id())->setChecked(true);
        UpdateCurrentTool();
        trbSelectionSize->setValue(kRedEyeOpeningSize);
        trbDarkness->setValue(kRedEyeOpeningDarkness);
        UpdateRedEyeControls();
        PanelRedeye->show();
        break;
    case 152:
        PanelIwarp->show();
        break;
    default:
        break;
    }
    EnableHistoryAndFileCommands(!PanelEffect->isHidden());
}

void TForm1::ShowColorPanel(int Id) {
    for (QWidget* Panel : {PanelColorLevels, PanelLevels, PanelAdjustColor})
        Panel->hide();
    FPreviewActive = false;
    switch (Id) {
    case 0:
        PanelColorLevels->show();
        ToolRotateCW->setEnabled(true);
        ToolRotateCCW->setEnabled(true);
        break;
    case 11:
        PanelLevels->show();
        break;
    case 18:
        PanelAdjustColor->show();
        break;
    default:
        break;
    }
    EnableHistoryAndFileCommands(!PanelColorLevels->isHidden());
}

void TForm1::EnableHistoryAndFileCommands(bool Value) {
    for (QWidget* Command : std::initializer_list<QWidget*>{
             btnUndo2, btnRedo2, btnClear, ToolRotateCW, ToolRotateCCW, ToolOpen, ToolSave, btnResetHistory})
        Command->setEnabled(Value);
    for (QWidget* Zoom : {ToolZoomIn, ToolZoomOut, ToolZoomFit})
        Zoom->setEnabled(true);
}

void TForm1::EnableDocumentToolbar(bool Value) {
    ToolOpen->setEnabled(true);
    for (QWidget* Command : {ToolSave, ToolRotateCW, ToolRotateCCW, ToolZoomIn, ToolZoomOut, ToolZoomFit})
        Command->setEnabled(Value);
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
    grpEBAdding->show();
    for (QWidget* Control : std::initializer_list<QWidget*>{chkSingleOpa, trbLeftEB, EdtLeftEB, trbRightEB,
                                                            edtRightEB, chkEBChangeColor})
        Control->setEnabled(false);
    chkEBChangeColor->setChecked(false);
    trbEBHue->setValue(15);
    trbEBSat->setValue((trbEBSat->maximum() - trbEBSat->minimum()) * 80 / 255);
    trbEBGamma->setValue(0);
    grpHistory->setEnabled(false);
    ArrangeOptionGroups();
}

void TForm1::UpdateRedEyeControls() {
    const bool Marked = !FRedEyeMarks.empty();
    for (QWidget* Control :
         std::initializer_list<QWidget*>{edtSelectionSize, trbSelectionSize, edtExpand, trbExpand,
                                         edtDarkness, trbDarkness, chkShowSelection3})
        Control->setEnabled(Marked);
}

} // namespace tessel
