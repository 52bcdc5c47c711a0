/*
 * Builds the tools page from the tool registry: a grid of tool buttons six to a row, then the
 * selection and brush option boxes, both hidden at first. Each button is bound to its tool in the
 * registry, which is how ApplyLanguage later finds it to set its tooltip, and its clicks leave the
 * panel as ToolButtonClicked. Sliders and edits are not linked here, so both halves of a pair get
 * their start values separately. Controls carry no captions until ApplyLanguage runs, and it can
 * run again for another language without losing combo choices.
 */
#include "editor/panels/ToolsPanel.h"

#include "editor/LanguageTexts.h"
#include "widgets/ProgramIcons.h"
#include "editor/panels/SidePanel.h"
#include "editor/tools/ToolRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace tessel {

namespace {

// A number edit that shows its value with as few digits as it needs ("15", "40.5").
class TShortestNumberEdit : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    // Only the display is shortened; the decimals set on the edit still limit the value it stores.
    QString textFromValue(double Value) const override {
        return locale().toString(Value, 'f', QLocale::FloatingPointShortest);
    }
};

QString Text(std::string_view Key) {
    return QString::fromStdString(LanguageText(Key));
}

// Fills Box with Items, keeping its choice (Default for a box still empty).
void FillTexts(QComboBox* Box, std::initializer_list<QString> Items, int Default) {
    // The choice is read before items are added, because the first item put into an empty combo
    // becomes current and would hide that Default applies. Items beyond the given texts, such as
    // user presets, are left as they are.
    const int Index = Box->count() ? Box->currentIndex() : Default;
    for (int i = 0; i < int(Items.size()); ++i) {
        if (i < Box->count())
            Box->setItemText(i, Items.begin()[i]);
        else
            Box->addItem(Items.begin()[i]);
    }
    Box->setCurrentIndex(Index);
}

} // namespace

// Rounds down: position 49 gives 4900 / 255 = 19, and only 255 gives 100.
int OpacityPercent(int Position) {
    return Position * 100 / 255;
}

// For 50 percent, 12750 / 100 is 127, which would read back as 49; the added 1 gives 128, which
// reads back as 50. At 100 percent the sum is 256, so the clamp brings it to 255.
int OpacityPosition(int Percent) {
    return std::clamp(Percent * 255 / 100 + 1, 0, 255);
}

TToolsPanel::TToolsPanel(QWidget* Page, TToolRegistry& Tools) : QWidget(Page), FTools(Tools) {
    setObjectName("ToolsPanel");
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    PnOfButton = new QWidget(this);
    PnOfButton->setObjectName("PnOfButton");
    FButtonGrid = new QGridLayout(PnOfButton);
    FButtonGrid->setContentsMargins(0, 0, 0, 0);
    FButtonGrid->setSpacing(2);
    // Registry order decides the order of the buttons in the grid.
    for (const auto& Tool : FTools.Tools())
        if (Tool->Button().Place == TButtonPlace::ToolsPage) AddToolButton(*Tool);
    // Both boxes must be built before the layout below takes them, as their pointers are null
    // until then.
    BuildSelectionOptions();
    BuildBrushOptions();
    Layout->addWidget(PnOfButton);
    Layout->addWidget(grpSelOption);
    Layout->addWidget(grpBrushOption);
    auto* PageLayout = static_cast<QVBoxLayout*>(Page->layout());
    PageLayout->insertWidget(PageLayout->count() - 1, this); // the page ends in a stretch
}

QToolButton* TToolsPanel::NewToolButton(QWidget* Parent, const TTool& Tool) {
    const TToolButtonSpec Spec = Tool.Button();
    auto* Button = new QToolButton(Parent);
    Button->setObjectName(Spec.Name);
    Button->setIcon(ProgramIcon(Spec.Icon));
    Button->setCheckable(true);
    // The signal is tied to clicked, not toggled, so code that checks or unchecks a button does
    // not report a click.
    connect(Button, &QToolButton::clicked, this, [this, Button] { emit ToolButtonClicked(Button); });
    FTools.BindButton(Tool, Button);
    return Button;
}

QToolButton* TToolsPanel::AddToolButton(const TTool& Tool) {
    QToolButton* Button = NewToolButton(PnOfButton, Tool);
    Button->setIconSize(QSize(24, 24));
    Button->setAutoRaise(true);
    Button->setMinimumSize(30, 30);
    // Tools whose work is not part of the program yet are made but not shown.
    if (!Tool.Button().Shown) {
        Button->hide();
        return Button;
    }
    // Cells are numbered along the rows: number 7 lands in row 1, column 1. Hidden tools returned
    // earlier and take no number, so they leave no gap.
    FButtonCell[Button] = FButtonCells;
    FButtonGrid->addWidget(Button, FButtonCells / 6, FButtonCells % 6);
    ++FButtonCells;
    return Button;
}

// Undoes a loan in two steps: the button leaves the layout of its present parent, then goes back
// to the cell recorded in FButtonCell when it was made. Calling it for a button already in the
// grid only shows it.
void TToolsPanel::TakeBackButton(QToolButton* Button) {
    if (QLayout* Lent = Button->parentWidget() ? Button->parentWidget()->layout() : nullptr;
        Lent && Lent != FButtonGrid)
        Lent->removeWidget(Button);
    const auto Cell = FButtonCell.find(Button);
    // No recorded cell means the grid never showed this button. It is kept under PnOfButton, and
    // the explicit hide stops it from appearing when that parent is shown.
    if (Cell == FButtonCell.end()) {
        Button->setParent(PnOfButton);
        Button->hide();
        return;
    }
    // addWidget also makes PnOfButton the parent again; a button still there has kept its place
    // and is not added twice.
    if (Button->parentWidget() != PnOfButton) FButtonGrid->addWidget(Button, Cell->second / 6, Cell->second % 6);
    Button->show();
}

void TToolsPanel::BuildSelectionOptions() {
    grpSelOption = new QGroupBox(this);
    grpSelOption->setObjectName("grpSelOption");
    auto* Sel = new QGridLayout(grpSelOption);
    trbSelBrushSize = NewSlider(grpSelOption, "trbSelBrushSize", 1, 1000, 1);
    edtSelBrushSize = new QSpinBox(grpSelOption);
    edtSelBrushSize->setObjectName("edtSelBrushSize");
    // The edit reaches further than the slider, which covers 1 to 1000, so a typed 2500 has no
    // slider position of its own. Being made without NewSpinEdit, it starts with keyboard tracking
    // on and reports each keystroke.
    edtSelBrushSize->setRange(0, 9999);
    trbFeather = NewSlider(grpSelOption, "trbFeather", 0, 254, 0);
    edtFeather = new TShortestNumberEdit(grpSelOption);
    edtFeather->setObjectName("edtFeather");
    edtFeather->setRange(0, 254);
    // The slider moves in whole steps, while the edit can hold a fraction such as 40.5.
    edtFeather->setDecimals(4);
    lbSelBrushSize = new QLabel(grpSelOption);
    lbSelBrushSize->setObjectName("lbSelBrushSize");
    lbSelFeather = new QLabel(grpSelOption);
    lbSelFeather->setObjectName("lbSelFeather");
    Sel->addWidget(lbSelBrushSize, 0, 0, 1, 2);
    Sel->addWidget(trbSelBrushSize, 1, 0);
    Sel->addWidget(edtSelBrushSize, 1, 1);
    Sel->addWidget(lbSelFeather, 2, 0, 1, 2);
    Sel->addWidget(trbFeather, 3, 0);
    Sel->addWidget(edtFeather, 3, 1);
    trbSelBrushSize->setValue(20);
    edtSelBrushSize->setValue(20);
    trbFeather->setValue(15);
    edtFeather->setValue(15);
    grpSelOption->hide();
}

void TToolsPanel::BuildBrushOptions() {
    grpBrushOption = new QGroupBox(this);
    grpBrushOption->setObjectName("grpBrushOption");
    auto* Brush = new QGridLayout(grpBrushOption);
    // Makes a slider and its edit through references to the members. A Max of 1000 marks the size
    // pair, whose slider starts at 1; the opacity sliders start at 0.
    auto Pair = [this](QSlider*& Track, QSpinBox*& Edit, const char* TrackName, const char* EditName,
                       int Max) {
        Track = NewSlider(grpBrushOption, TrackName, Max == 1000 ? 1 : 0, Max, 0);
        Edit = new QSpinBox(grpBrushOption);
        Edit->setObjectName(EditName);
        Edit->setRange(0, Max);
    };
    Pair(trbBrushSize, edtBrushSize, "trbBrushSize", "edtBrushSize", 1000);
    Pair(trbBrushOpacity, edtBrushOpacity, "trbBrushOpacity", "edtBrushOpacity", 255);
    Pair(trbStampBrushOpacity, edtStampBrushOpacity, "trbStampBrushOpacity", "edtStampBrushOpacity", 255);
    // Pair gave the opacity edits the slider's 0 to 255, but they show percent, so their range is
    // narrowed. Values must pass through OpacityPercent and OpacityPosition between the two.
    edtBrushOpacity->setRange(0, 100);
    edtBrushOpacity->setSuffix("%");
    edtStampBrushOpacity->setRange(0, 100);
    edtStampBrushOpacity->setSuffix("%");
    Label3 = new QLabel(grpBrushOption);
    Label3->setObjectName("Label3");
    chkStampAlign = new QCheckBox(grpBrushOption);
    chkStampAlign->setObjectName("chkStampAlign");
    chkHealAlign = new QCheckBox(grpBrushOption);
    chkHealAlign->setObjectName("chkHealAlign");
    CmbLightZone = new QComboBox(grpBrushOption);
    CmbLightZone->setObjectName("CmbLightZone");
    CmbSatDeSat = new QComboBox(grpBrushOption);
    CmbSatDeSat->setObjectName("CmbSatDeSat");
    PanelEyeDrop = new QWidget(grpBrushOption);
    PanelEyeDrop->setObjectName("PanelEyeDrop");
    auto* EyeDrop = new QHBoxLayout(PanelEyeDrop);
    EyeDrop->setContentsMargins(0, 0, 0, 0);
    Shape1 = new QPushButton(PanelEyeDrop);
    Shape1->setObjectName("Shape1");
    Shape1->setFixedSize(40, 24);
    EyeDrop->addWidget(Shape1);
    // These buttons skip AddToolButton: they get no grid cell, and Shown is not consulted for
    // them.
    for (const auto& Tool : FTools.Tools())
        if (Tool->Button().Place == TButtonPlace::EyedropPanel)
            EyeDrop->addWidget(NewToolButton(PanelEyeDrop, *Tool));
    EyeDrop->addStretch(1);
    PnColorBrush = new QWidget(grpBrushOption);
    PnColorBrush->setObjectName("PnColorBrush");
    auto* ColorBrush = new QVBoxLayout(PnColorBrush);
    ColorBrush->setContentsMargins(0, 0, 0, 0);
    chkAutoColorBrush = new QCheckBox(PnColorBrush);
    chkAutoColorBrush->setObjectName("chkAutoColorBrush");
    chkMultiplyColor = new QCheckBox(PnColorBrush);
    chkMultiplyColor->setObjectName("chkMultiplyColor");
    cmbColorPreset = new QComboBox(PnColorBrush);
    cmbColorPreset->setObjectName("cmbColorPreset");
    // The nameless items hold the leading places, so presets added later follow them and FillTexts
    // does not overwrite those names.
    for (int i = 0; i < kBuiltInColorPresets; ++i)
        cmbColorPreset->addItem(QString()); // named by ApplyLanguage
    btnColorPreset = new QPushButton(PnColorBrush);
    btnColorPreset->setObjectName("btnColorPreset");
    for (QWidget* W : {static_cast<QWidget*>(chkAutoColorBrush), static_cast<QWidget*>(chkMultiplyColor),
                       static_cast<QWidget*>(cmbColorPreset), static_cast<QWidget*>(btnColorPreset)})
        ColorBrush->addWidget(W);
    Brush->addWidget(trbBrushSize, 0, 0);
    Brush->addWidget(edtBrushSize, 0, 1);
    Brush->addWidget(Label3, 1, 0, 1, 2);
    Brush->addWidget(trbBrushOpacity, 2, 0);
    Brush->addWidget(edtBrushOpacity, 2, 1);
    // The stamp's opacity pair has its own row under the same caption; a hidden row takes no
    // space, so either pair can stand alone there.
    Brush->addWidget(trbStampBrushOpacity, 3, 0);
    Brush->addWidget(edtStampBrushOpacity, 3, 1);
    Brush->addWidget(chkStampAlign, 4, 0);
    Brush->addWidget(chkHealAlign, 4, 1);
    Brush->addWidget(CmbLightZone, 5, 0, 1, 2);
    Brush->addWidget(CmbSatDeSat, 6, 0, 1, 2);
    Brush->addWidget(PanelEyeDrop, 7, 0, 1, 2);
    Brush->addWidget(PnColorBrush, 8, 0, 1, 2);
    trbBrushSize->setValue(20);
    edtBrushSize->setValue(20);
    trbBrushOpacity->setValue(49);
    // The edit starts at 19%, the percent for slider position 49.
    edtBrushOpacity->setValue(OpacityPercent(49));
    trbStampBrushOpacity->setValue(49);
    edtStampBrushOpacity->setValue(OpacityPercent(49));
    // What stays unhidden inside the box is the size pair, the opacity pair with its caption, and
    // the eyedropper row. cmbColorPreset is hidden in its own right, so showing PnColorBrush alone
    // does not bring it up.
    for (QWidget* W :
         {static_cast<QWidget*>(trbStampBrushOpacity), static_cast<QWidget*>(edtStampBrushOpacity),
          static_cast<QWidget*>(chkStampAlign), static_cast<QWidget*>(chkHealAlign),
          static_cast<QWidget*>(CmbLightZone), static_cast<QWidget*>(CmbSatDeSat),
          static_cast<QWidget*>(PnColorBrush), static_cast<QWidget*>(cmbColorPreset)})
        W->hide();
    grpBrushOption->hide();
}

void TToolsPanel::ApplyLanguage() {
    grpSelOption->setTitle(Text("select_option_text"));
    lbSelBrushSize->setText(Text("Brush_Size_text"));
    lbSelFeather->setText(Text("Select_Feather_text"));
    grpBrushOption->setTitle(Text("brush_option_text"));
    Label3->setText(Text("brush_Opacity_text"));
    chkStampAlign->setText(Text("Stamp_Align_text"));
    chkHealAlign->setText(Text("Stamp_Align_text"));
    chkAutoColorBrush->setText(Text("Color_preset_text"));
    chkMultiplyColor->setText(Text("act_multiply_brush"));
    btnColorPreset->setText(Text("Add_color_preset_text"));
    // Index 1, the midtones, is chosen on the first call only; later calls keep the user's choice.
    FillTexts(
        CmbLightZone,
        {Text("LightZone_Highlight_text"), Text("LightZone_Midtone_text"), Text("LightZone_Shadow_text")}, 1);
    FillTexts(CmbSatDeSat, {Text("sponge_Desaturate_text"), Text("sponge_Saturate_text")}, 0);
    FillTexts(
        cmbColorPreset,
        {Text("skin_color_text"), Text("Hair_color_text"), Text("Eyes_color_text"), Text("Lip_color_text")},
        0);
    // The buttons name their tools by the history steps they make.
    for (const auto& Tool : FTools.Tools()) {
        const TToolButtonSpec Spec = Tool->Button();
        // The null test must come before Text, because a string_view cannot be made from a null
        // pointer. Tools that are made but not shown still get their tooltip.
        if (Spec.Place != TButtonPlace::ToolsPage || !Spec.HintKey) continue;
        if (QAbstractButton* Button = FTools.ButtonOf(Tool->Id())) Button->setToolTip(Text(Spec.HintKey));
    }
}

} // namespace tessel
