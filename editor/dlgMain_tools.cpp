// Tool selection: which tool is current, the tool buttons and their option groups, the
// brush handed to the document, and the dispatcher that runs one operation at a point.
#include "editor/CanvasOverlays.h"
#include "editor/ProgramIcons.h"
#include "editor/WindowToolContext.h"
#include "editor/dlgMain.h"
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

// The fixed colour-brush presets: the first entries of cmbColorPreset.
struct TColorPreset {
    uint8_t R, G, B;
    int Size, Opacity;
};
constexpr TColorPreset kColorPresets[] = {
    {246, 201, 178, 150, 255}, {240, 249, 254, 150, 255}, {240, 249, 254, 70, 51}, {237, 28, 36, 150, 14}};
constexpr int kFixedColorPresets = 4;

// The document's packing of a colour: red in the low byte.
int PackColour(const QColor& C) {
    return C.red() | (C.green() << 8) | (C.blue() << 16);
}

// A number edit that shows its value with as few digits as it needs ("15", "40.5").
class TShortestNumberEdit : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    QString textFromValue(double Value) const override {
        return locale().toString(Value, 'f', QLocale::FloatingPointShortest);
    }
};

void ProcessPendingEvents() {
    QCoreApplication::processEvents();
}

// The percent an opacity edit shows for a track bar position 0..255.
int OpacityPercent(int Position) {
    return Position * 100 / 255;
}

// The track bar position for a typed percent: one above value × 255 div 100, so the percent
// shown after the change is the percent typed.
int OpacityPosition(int Percent) {
    return std::clamp(Percent * 255 / 100 + 1, 0, 255);
}

} // namespace

int BoolToInt(bool Value) {
    return Value ? 1 : 0;
}

namespace {

constexpr int kBrushSizes[] = {1,  3,  5,   7,   9,   10,  15,  20,  25,  30,  35,  40,  45,  50,  60,  70,
                               80, 90, 100, 125, 150, 175, 200, 250, 300, 350, 400, 500, 600, 800, 1000};
constexpr size_t kWarpBrushSizes = 27; // the face-warp brushes stop at 400

// The entry above or below Size: with i the first entry not smaller than Size (the last
// when all are smaller), up gives entry i when Size is below it, else the next; down
// gives the entry before i. The ends stay put.
int StepInTable(std::span<const int> Table, int Size, bool Up) {
    size_t i = 0;
    while (i + 1 < Table.size() && Table[i] < Size)
        ++i;
    if (Up) return Size < Table[i] ? Table[i] : Table[std::min(i + 1, Table.size() - 1)];
    return Table[i == 0 ? 0 : i - 1];
}

} // namespace

int StepBrushSize(int Size, bool Up) {
    return StepInTable(kBrushSizes, Size, Up);
}

int StepWarpBrushSize(int Size, bool Up) {
    return StepInTable(std::span<const int>(kBrushSizes).first(kWarpBrushSizes), Size, Up);
}

// ---- building ----

void TForm1::BuildTools() {
    FTools = std::make_unique<TToolRegistry>();
    FToolContext = std::make_unique<TWindowToolContext>(*this);
    auto* Page = PageControl1->widget(3);
    auto* PageLayout = static_cast<QVBoxLayout*>(Page->layout());
    const int StretchAt = PageLayout->count() - 1; // the page ends in a stretch

    PnOfButton = new QWidget(Page);
    PnOfButton->setObjectName("PnOfButton");
    PnOfButtonGrid = new QGridLayout(PnOfButton);
    PnOfButtonGrid->setContentsMargins(0, 0, 0, 0);
    PnOfButtonGrid->setSpacing(2);
    for (const auto& Tool : FTools->Tools())
        if (Tool->Button().Place == TButtonPlace::ToolsPage) AddToolButton(*Tool);

    // Selection brush options.
    grpSelOption = new QGroupBox(Page);
    grpSelOption->setObjectName("grpSelOption");
    auto* Sel = new QGridLayout(grpSelOption);
    trbSelBrushSize = new QSlider(Qt::Horizontal, grpSelOption);
    trbSelBrushSize->setObjectName("trbSelBrushSize");
    trbSelBrushSize->setRange(1, 1000);
    edtSelBrushSize = new QSpinBox(grpSelOption);
    edtSelBrushSize->setObjectName("edtSelBrushSize");
    edtSelBrushSize->setRange(0, 9999);
    trbFeather = new QSlider(Qt::Horizontal, grpSelOption);
    trbFeather->setObjectName("trbFeather");
    trbFeather->setRange(0, 254);
    edtFeather = new TShortestNumberEdit(grpSelOption);
    edtFeather->setObjectName("edtFeather");
    edtFeather->setRange(0, 254);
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
    connect(trbSelBrushSize, &QSlider::valueChanged, this, &TForm1::z);
    connect(edtSelBrushSize, &QSpinBox::editingFinished, this, &TForm1::edtSelBrushSizeChange);
    connect(trbFeather, &QSlider::valueChanged, this, [this](int Value) {
        edtFeather->setValue(Value);
        FFeatherChanged = true;
    });
    connect(edtFeather, &QDoubleSpinBox::editingFinished, this, [this] {
        const QSignalBlocker Block(trbFeather);
        trbFeather->setValue(int(edtFeather->value()));
        FFeatherChanged = true;
    });

    // Painting brush options.
    grpBrushOption = new QGroupBox(Page);
    grpBrushOption->setObjectName("grpBrushOption");
    auto* Brush = new QGridLayout(grpBrushOption);
    auto Pair = [this](QSlider*& Track, QSpinBox*& Edit, const char* TrackName, const char* EditName,
                       int Max) {
        Track = new QSlider(Qt::Horizontal, grpBrushOption);
        Track->setObjectName(TrackName);
        Track->setRange(Max == 1000 ? 1 : 0, Max);
        Edit = new QSpinBox(grpBrushOption);
        Edit->setObjectName(EditName);
        Edit->setRange(0, Max);
    };
    Pair(trbBrushSize, edtBrushSize, "trbBrushSize", "edtBrushSize", 1000);
    Pair(trbBrushOpacity, edtBrushOpacity, "trbBrushOpacity", "edtBrushOpacity", 255);
    Pair(trbStampBrushOpacity, edtStampBrushOpacity, "trbStampBrushOpacity", "edtStampBrushOpacity", 255);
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
    for (const auto& Tool : FTools->Tools()) {
        const TToolButtonSpec Spec = Tool->Button();
        if (Spec.Place != TButtonPlace::EyedropPanel) continue;
        auto* Button = new QToolButton(PanelEyeDrop);
        Button->setObjectName(Spec.Name);
        Button->setIcon(ProgramIcon(Spec.Icon));
        Button->setCheckable(true);
        connect(Button, &QToolButton::clicked, this, [this, Button] { ChooseToolButton(Button); });
        FTools->BindButton(*Tool, Button);
        EyeDrop->addWidget(Button);
    }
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
    for (QWidget* W : {static_cast<QWidget*>(chkAutoColorBrush), static_cast<QWidget*>(chkMultiplyColor),
                       static_cast<QWidget*>(cmbColorPreset)})
        ColorBrush->addWidget(W);
    Brush->addWidget(trbBrushSize, 0, 0);
    Brush->addWidget(edtBrushSize, 0, 1);
    Brush->addWidget(Label3, 1, 0, 1, 2);
    Brush->addWidget(trbBrushOpacity, 2, 0);
    Brush->addWidget(edtBrushOpacity, 2, 1);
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
    edtBrushOpacity->setValue(OpacityPercent(49));
    trbStampBrushOpacity->setValue(49);
    edtStampBrushOpacity->setValue(OpacityPercent(49));
    for (QWidget* W :
         {static_cast<QWidget*>(trbStampBrushOpacity), static_cast<QWidget*>(edtStampBrushOpacity),
          static_cast<QWidget*>(chkStampAlign), static_cast<QWidget*>(chkHealAlign),
          static_cast<QWidget*>(CmbLightZone), static_cast<QWidget*>(CmbSatDeSat),
          static_cast<QWidget*>(PnColorBrush), static_cast<QWidget*>(cmbColorPreset)})
        W->hide();
    grpSelOption->hide();
    grpBrushOption->hide();

    connect(trbBrushSize, &QSlider::valueChanged, this, [this](int Value) {
        edtBrushSize->setValue(Value);
        edtSelBrushSize->setValue(Value);
        trbSelBrushSize->setValue(Value);
        ApplyBrushSettings();
        UpdateBrushCursor();
    });
    connect(edtBrushSize, &QSpinBox::editingFinished, this, [this] {
        const int Value = edtBrushSize->value();
        if (Value >= trbBrushSize->minimum() && Value <= trbBrushSize->maximum())
            trbBrushSize->setValue(Value);
        else
            edtBrushSize->setValue(trbBrushSize->value());
        ApplyBrushSettings();
        UpdateBrushCursor();
    });
    for (auto [Track, Edit] : {std::pair{trbBrushOpacity, edtBrushOpacity},
                               std::pair{trbStampBrushOpacity, edtStampBrushOpacity}}) {
        connect(Track, &QSlider::valueChanged, this, [this, Edit](int Value) {
            Edit->setValue(OpacityPercent(Value));
            ApplyBrushSettings();
            UpdateBrushCursor();
        });
        connect(Edit, &QSpinBox::editingFinished, this, [this, Track, Edit] {
            Track->setValue(OpacityPosition(Edit->value()));
            Edit->setValue(OpacityPercent(Track->value()));
            ApplyBrushSettings();
            UpdateBrushCursor();
        });
    }
    connect(Shape1, &QPushButton::clicked, this, [this] {
        const QColor Chosen = QColorDialog::getColor(FBrushColor, this);
        if (!Chosen.isValid()) return;
        FBrushColor = Chosen;
        ApplyBrushSettings();
    });
    auto RefreshColorBrush = [this] {
        const int Preset = cmbColorPreset->currentIndex();
        const bool Auto = chkAutoColorBrush->isChecked();
        cmbColorPreset->setVisible(Auto);
        if (Preset < kFixedColorPresets) {
            const bool OpacityOn = !Auto || chkMultiplyColor->isChecked();
            trbBrushOpacity->setEnabled(OpacityOn);
            edtBrushOpacity->setEnabled(OpacityOn);
            Shape1->setEnabled(!Auto);
            if (Auto && Preset >= 0) trbBrushSize->setValue(kColorPresets[Preset].Size);
        }
        ApplyBrushSettings();
    };
    connect(chkAutoColorBrush, &QCheckBox::clicked, this, RefreshColorBrush);
    connect(chkMultiplyColor, &QCheckBox::clicked, this, RefreshColorBrush);
    connect(cmbColorPreset, &QComboBox::activated, this, RefreshColorBrush);

    PageLayout->insertWidget(StretchAt, PnOfButton);
    PageLayout->insertWidget(StretchAt + 1, grpSelOption);
    PageLayout->insertWidget(StretchAt + 2, grpBrushOption);
    ApplyBrushSwatch();
    BuildMouse();
}

void TForm1::ApplyToolsLanguage() {
    auto Text = [this](std::string_view Key) { return QString::fromStdString(GetLanguageText(Key)); };
    grpSelOption->setTitle(Text("select_option_text"));
    lbSelBrushSize->setText(Text("Brush_Size_text"));
    lbSelFeather->setText(Text("Select_Feather_text"));
    grpBrushOption->setTitle(Text("brush_option_text"));
    Label3->setText(Text("brush_Opacity_text"));
    chkStampAlign->setText(Text("Stamp_Align_text"));
    chkHealAlign->setText(Text("Stamp_Align_text"));
    chkAutoColorBrush->setText(Text("Color_preset_text"));
    chkMultiplyColor->setText(Text("act_multiply_brush"));
    auto Fill = [](QComboBox* Box, std::initializer_list<QString> Items, int Default) {
        const int Index = Box->count() ? Box->currentIndex() : Default;
        for (int i = 0; i < int(Items.size()); ++i) {
            if (i < Box->count())
                Box->setItemText(i, Items.begin()[i]);
            else
                Box->addItem(Items.begin()[i]);
        }
        Box->setCurrentIndex(Index);
    };
    Fill(CmbLightZone,
         {Text("LightZone_Highlight_text"), Text("LightZone_Midtone_text"), Text("LightZone_Shadow_text")},
         1);
    Fill(CmbSatDeSat, {Text("sponge_Desaturate_text"), Text("sponge_Saturate_text")}, 0);
    Fill(cmbColorPreset,
         {Text("skin_color_text"), Text("Hair_color_text"), Text("Eyes_color_text"), Text("Lip_color_text")},
         0);
    // The buttons name their tools by the history steps they make.
    for (const auto& Tool : FTools->Tools()) {
        const TToolButtonSpec Spec = Tool->Button();
        if (Spec.Place != TButtonPlace::ToolsPage || !Spec.HintKey) continue;
        if (QAbstractButton* Button = FTools->ButtonOf(Tool->Id())) Button->setToolTip(Text(Spec.HintKey));
    }
}

QToolButton* TForm1::AddToolButton(const TTool& Tool) {
    const TToolButtonSpec Spec = Tool.Button();
    auto* Button = new QToolButton(PnOfButton);
    Button->setObjectName(Spec.Name);
    Button->setIcon(ProgramIcon(Spec.Icon));
    Button->setIconSize(QSize(24, 24));
    Button->setCheckable(true);
    Button->setAutoRaise(true);
    Button->setMinimumSize(30, 30);
    connect(Button, &QToolButton::clicked, this, [this, Button] { ChooseToolButton(Button); });
    FTools->BindButton(Tool, Button);
    // Tools whose work is not part of the program yet are made but not shown.
    if (!Spec.Shown) {
        Button->hide();
        return Button;
    }
    PnOfButtonGrid->addWidget(Button, FToolButtonCells / 6, FToolButtonCells % 6);
    ++FToolButtonCells;
    return Button;
}

void TForm1::ApplyBrushSwatch() {
    Shape1->setStyleSheet(QString("background-color: %1; border: 1px solid gray;").arg(FBrushColor.name()));
}

// ---- choosing the tool ----

TTool* TForm1::CurrentTool() const {
    return FTools->Find(FCurrentTool);
}

void TForm1::ReleaseToolButtons() {
    for (const auto& Tool : FTools->Tools())
        if (QAbstractButton* Button = FTools->ButtonOf(Tool->Id())) Button->setChecked(false);
    PanelEyeDrop->hide();
    grpSelOption->hide();
    grpBrushOption->hide();
}

void TForm1::ChooseToolButton(QAbstractButton* Button) {
    TTool* Tool = FTools->ToolOfButton(Button);
    const unsigned Traits = Tool ? Tool->Traits() : 0;
    ReleaseToolButtons();
    Button->setChecked(true);
    if (Traits & kSelectionGroup) {
        grpSelOption->show();
    } else if (!(Traits & kNoOptionGroup)) {
        grpBrushOption->show();
        PanelEyeDrop->setVisible(Traits & kEyedropPanel);
    }
    if (Tool) Tool->ButtonChosen();
    UpdateBrushCursor();
    UpdateCurrentTool();
    if (Traits & kLeavesSelectMode) SetSelectMode(false);
}

void TForm1::actZoomExecute() {
    ChooseToolButton(FTools->ButtonOf(FTools->Zoom().Id()));
}

void TForm1::actHandExecute() {
    ChooseToolButton(FTools->ButtonOf(FTools->Hand().Id()));
}

int TForm1::UpdateCurrentTool() {
    FToolChangePending = false;
    if (FStrokeActive) {
        FToolChangePending = true;
        return -1;
    }
    const TTool* Down = FTools->ToolOfButtonsDown();
    const int Tool = FTools->WithModifiers(Down ? Down->Id() : FCurrentTool, FAltDown, FCtrlDown, FSpaceDown);
    if (Tool != FCurrentTool && FDocument && !FDocument->IsHistoryPrepared()) SelectTool(Tool);
    UpdateBrushCursor();
    return Tool;
}

void TForm1::SelectTool(int Id) {
    TTool* Tool = FTools->Find(Id);
    if (Tool && (Tool->Traits() & kGatedByButton)) {
        // Judged apart from the window, which long commands disable for their duration.
        const QAbstractButton* Button = FTools->ButtonOf(Tool->ButtonTool());
        if (Button && !Button->isEnabledTo(this)) return;
    }
    if (Id == FCurrentTool) return;

    FLastToolPoint = QPoint(kNoToolPoint, kNoToolPoint);
    FCurrentTool = Id;
    Image1->SetDragAutomatic(false);
    for (QWidget* W : {static_cast<QWidget*>(chkStampAlign), static_cast<QWidget*>(edtStampBrushOpacity),
                       static_cast<QWidget*>(trbStampBrushOpacity), static_cast<QWidget*>(CmbLightZone),
                       static_cast<QWidget*>(CmbSatDeSat), static_cast<QWidget*>(PnColorBrush),
                       static_cast<QWidget*>(chkHealAlign)})
        W->hide();
    for (QWidget* W : {static_cast<QWidget*>(Label3), static_cast<QWidget*>(trbBrushOpacity),
                       static_cast<QWidget*>(edtBrushOpacity), static_cast<QWidget*>(trbBrushSize),
                       static_cast<QWidget*>(edtBrushSize), static_cast<QWidget*>(Shape1)})
        W->setEnabled(true);

    const TToolSetup Setup = Tool ? Tool->Setup() : TToolSetup{};
    if (Setup.SelectMode != kKeepSetting) SetSelectMode(Setup.SelectMode == 1);
    if (Setup.Slot != kKeepSetting) FCurrentSlot = Setup.Slot;
    const unsigned F = Setup.Options;
    if (F & kSizeOff)
        for (QWidget* W : {static_cast<QWidget*>(trbBrushOpacity), static_cast<QWidget*>(edtBrushOpacity),
                           static_cast<QWidget*>(trbBrushSize), static_cast<QWidget*>(edtBrushSize)})
            W->setEnabled(false);
    if (F & kOpacityOff) {
        trbBrushOpacity->setEnabled(false);
        edtBrushOpacity->setEnabled(false);
    }
    if (F & kStampControls) {
        chkStampAlign->show();
        edtStampBrushOpacity->show();
        trbStampBrushOpacity->show();
    }
    chkHealAlign->setVisible(F & kHealAlign);
    CmbLightZone->setVisible(F & kLightZone);
    CmbSatDeSat->setVisible(F & kSpongeMode);
    if (F & kColorBrush) {
        PnColorBrush->show();
        cmbColorPreset->setVisible(chkAutoColorBrush->isChecked());
        if (cmbColorPreset->currentIndex() < kFixedColorPresets) {
            const bool Auto = chkAutoColorBrush->isChecked();
            const bool OpacityOn = !Auto || chkMultiplyColor->isChecked();
            trbBrushOpacity->setEnabled(OpacityOn);
            edtBrushOpacity->setEnabled(OpacityOn);
            Shape1->setEnabled(!Auto);
        }
    }
    if (F & kDragAutomatic) Image1->SetDragAutomatic(true);
    if (Tool && FDocument) Tool->Chosen(*FToolContext);

    UpdateBrushCursor();
    switch (Setup.Cursor) {
    case TToolCursor::Keep:
        break;
    case TToolCursor::Blank:
        Image1->setCursor(Qt::BlankCursor);
        break;
    case TToolCursor::Cross:
        Image1->setCursor(Qt::CrossCursor);
        break;
    case TToolCursor::OpenHand:
        Image1->setCursor(Qt::OpenHandCursor);
        break;
    case TToolCursor::PointingHand:
        Image1->setCursor(Qt::PointingHandCursor);
        break;
    case TToolCursor::SizeAll:
        Image1->setCursor(Qt::SizeAllCursor);
        break;
    case TToolCursor::Arrow:
        Image1->setCursor(Qt::ArrowCursor);
        break;
    case TToolCursor::SizeFDiag:
        Image1->setCursor(Qt::SizeFDiagCursor);
        break;
    }
    pnImage->setCursor(Image1->cursor());
    LoadToolSlot(FCurrentSlot);
    ArrangeOptionGroups();
    // Until the pointer moves again the outline would stand where the click was.
    if (pnImage->rect().contains(pnImage->mapFromGlobal(QCursor::pos()))) CirCursor->hide();
}

void TForm1::SetSelectMode(bool On) {
    if (On == FSelectMode) {
        if (!On && FFeatherChanged && FDocument) {
            FDocument->FeatherSelection(edtFeather->value());
            FFeatherChanged = false;
            RedrawView(false);
        }
        return;
    }
    FSelectMode = On;
    if (FDocument) {
        LogMemo().addLine(On ? "Enter Select Mode" : "Leave Select Mode");
        FDocument->FDisplayKind = On ? osOutputMarked : osOutput;
        if (FDocumentStep == 1 || FDocumentStep == 3) {
            grpEBAdding->hide();
            FFeatherChanged = false;
            if (On) {
                grpHistory->setEnabled(true);
                RedrawView(false);
            } else {
                FDocument->FeatherSelection(edtFeather->value());
                RedrawView(false);
                grpHistory->setEnabled(false);
            }
        } else {
            RedrawView(false);
        }
    }
    ArrangeOptionGroups();
}

// ---- brush settings ----

void TForm1::z() {
    edtSelBrushSize->setValue(trbSelBrushSize->value());
    ApplyBrushSettings();
    UpdateBrushCursor();
}

void TForm1::edtSelBrushSizeChange() {
    const int Value = edtSelBrushSize->value();
    if (Value >= trbSelBrushSize->minimum() && Value <= trbSelBrushSize->maximum()) {
        const QSignalBlocker Block(trbSelBrushSize);
        trbSelBrushSize->setValue(Value);
    } else {
        edtSelBrushSize->setValue(trbSelBrushSize->value());
    }
    ApplyBrushSettings();
    UpdateBrushCursor();
}

void TForm1::LoadToolSlot(int Slot) {
    if (Slot < 0 || Slot >= kToolSlotCount) return;
    const TToolSlot Values = FToolSlots[size_t(Slot)];
    FBrushColor = QColor(Values.R, Values.G, Values.B);
    ApplyBrushSwatch();
    if (Slot == 0 || Slot == 1) {
        trbSelBrushSize->setValue(
            std::clamp(Values.Size, trbSelBrushSize->minimum(), trbSelBrushSize->maximum()));
    } else {
        const bool Stamp = Slot == 6;
        QSlider* Track = Stamp ? trbStampBrushOpacity : trbBrushOpacity;
        trbBrushSize->setValue(std::clamp(Values.Size, trbBrushSize->minimum(), trbBrushSize->maximum()));
        Track->setValue(OpacityPosition(OpacityPercent(std::clamp(Values.Opacity, 0, 255))));
    }
    // The slot may have been rewritten by the controls' handlers above: it keeps its hardness.
    FToolSlots[size_t(Slot)].Hardness = Values.Hardness;
    ApplyBrushSettings();
}

void TForm1::ApplyBrushSettings() {
    ApplyBrushSwatch();
    if (FCurrentSlot >= 0 && FCurrentSlot < kToolSlotCount) {
        TToolSlot& Slot = FToolSlots[size_t(FCurrentSlot)];
        Slot.R = uint8_t(FBrushColor.red());
        Slot.G = uint8_t(FBrushColor.green());
        Slot.B = uint8_t(FBrushColor.blue());
        if (FCurrentSlot <= 1) {
            Slot.Size = edtSelBrushSize->value();
        } else {
            Slot.Size = edtBrushSize->value();
            Slot.Opacity = (FCurrentSlot == 6 ? trbStampBrushOpacity : trbBrushOpacity)->value();
        }
    }
    if (!FDocument) return;
    FDocument->SetBrush(edtSelBrushSize->value() / 2, 255, 0, 0, 0);
    const int Hardness = FCurrentSlot >= 0 && FCurrentSlot < kToolSlotCount
                             ? std::min(FToolSlots[size_t(FCurrentSlot)].Hardness, 254)
                             : 0;
    int Colour = PackColour(FBrushColor);
    int Opacity = trbBrushOpacity->value();
    const int Preset = cmbColorPreset->currentIndex();
    const TTool* Current = CurrentTool();
    const bool ColourBrush = Current && (Current->Setup().Options & kColorBrush);
    const bool AutoColour = ColourBrush && chkAutoColorBrush->isChecked();
    if (AutoColour && Preset >= 0 && Preset < kFixedColorPresets) {
        const TColorPreset& P = kColorPresets[Preset];
        Colour = P.R | (P.G << 8) | (P.B << 16);
    }
    const TTool* Down = FTools->ToolOfButtonsDown();
    const unsigned DownTraits = Down ? Down->Traits() : 0;
    if (DownTraits & kStampOpacity)
        Opacity = trbStampBrushOpacity->value();
    else if (AutoColour && !chkMultiplyColor->isChecked() && Preset >= 0 && Preset < kFixedColorPresets)
        Opacity = kColorPresets[Preset].Opacity;
    const int Radius = edtBrushSize->value() / 2;
    FDocument->SetBrush(Radius, Hardness, Opacity, Colour, 1);
    FDocument->SetBrush(Radius, 255, 0, 0, 3);
    if (DownTraits & kHealsBrush) FDocument->SetBrush(Radius, Hardness, 0, 0, 4);
}

// ---- groups and command enabling ----

void TForm1::ArrangeOptionGroups() {
    QWidget* Groups[] = {grpSelOption, grpBrushOption, grpEBAdding};
    bool Kept = false;
    for (QWidget* Group : Groups) {
        if (!Group) continue;
        if (!Kept && !Group->isHidden()) {
            Kept = true;
            continue;
        }
        Group->hide();
    }
}

// The controls a document enables and closing it disables.
std::vector<QWidget*> TForm1::DocumentCommands() const {
    std::vector<QWidget*> Commands{chkShowSelection, cmbZoom,         rbtnSoftLight2,    rbtnMediumSoftLight2,
                                   backtophotoshop,  btnShowtmp_Orig, chkShowSelection2, lstHistory,
                                   btnUndo2,         btnRedo2,        btnClear,          btnImageWarping};
    for (const auto& Tool : FTools->Tools())
        if (Tool->Traits() & kDocumentCommand)
            if (QAbstractButton* Button = FTools->ButtonOf(Tool->Id())) Commands.push_back(Button);
    return Commands;
}

void TForm1::SetDocumentStep(int Step) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestoreCursor {
        ~TRestoreCursor() { QApplication::restoreOverrideCursor(); }
    } RestoreCursor;
    const bool HasDocument = Step != 0;
    pnImage->setEnabled(HasDocument);
    for (QWidget* Command : DocumentCommands())
        Command->setEnabled(HasDocument);
    if (HasDocument) {
        actBackToStep1->setEnabled(false);
        actRepeatFilter->setEnabled(false);
        chkShowSelection->setChecked(true);
        btnRepeatFilter->hide();
        RzLine1->hide();
        ReleaseToolButtons();
        FTools->ButtonOf(FTools->Hand().Id())->setChecked(true);
        FDocumentStep = Step;
        UpdateCurrentTool();
        PageControl1->setCurrentIndex(0);
        ShowEffectPanel(0);
    } else {
        mnuProperties->setEnabled(true);
        CirCursor->hide();
        RzLine1->hide();
        lstHistory->clear();
        grpHistory->setEnabled(false);
        FCurrentTool = -1;
        btnRetouchOK->setEnabled(false);
        ShowEffectPanel(0);
    }
    // The host's planes can always be handed back, even when no document could be made.
    backtophotoshop->setEnabled(HasDocument || FPlanes.has_value());
    FDocumentStep = Step;
    ArrangeOptionGroups();
}

// ---- the dispatcher ----

void TForm1::ApplyToolAt(int Op, int X, int Y) {
    FLastToolPoint = QPoint(X, Y);
    if (!FDocument) return;
    if (TTool* Tool = FTools->Find(Op)) Tool->Apply(*FToolContext, QPoint(X, Y));
}

void TForm1::DeselectAll() {
    if (!FDocument) return;
    FDocument->Deselect();
    RedrawView(false);
}

void TForm1::RecordHistoryStep(int Kind, const std::string& Caption) {
    // Selection steps keep no pixels of the photo.
    FDocument->AddHistoryEvent(Kind, Caption, Kind == osMarked ? 0 : 2);
    RefreshHistoryList();
}

// ---- the window as the tools see it ----

TMyFilter& TWindowToolContext::Document() {
    return *F.Document();
}

TBrushValues TWindowToolContext::Brush() const {
    TBrushValues V;
    V.Size = F.edtBrushSize->value();
    V.SelectionSize = F.edtSelBrushSize->value();
    V.Opacity = F.trbBrushOpacity->value();
    V.StampOpacity = F.trbStampBrushOpacity->value();
    V.StampAlign = F.chkStampAlign->isChecked();
    V.HealAlign = F.chkHealAlign->isChecked();
    V.LightZone = F.CmbLightZone->currentIndex();
    V.SpongeMode = F.CmbSatDeSat->currentIndex();
    V.ColorPreset = F.cmbColorPreset->currentIndex();
    V.AutoColor = F.chkAutoColorBrush->isChecked();
    V.MultiplyColor = F.chkMultiplyColor->isChecked();
    V.WarpSize = F.edtBrushSize_iwarp ? F.edtBrushSize_iwarp->text().toInt() : 0;
    return V;
}

std::string TWindowToolContext::Text(std::string_view Key) const {
    return F.GetLanguageText(Key);
}

void TWindowToolContext::Redraw(bool ChangedOnly) {
    F.RedrawView(ChangedOnly);
}

void TWindowToolContext::KeepResponsive() {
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
    F.RecordHistoryStep(Kind, F.GetLanguageText(CaptionKey));
}

void TWindowToolContext::Refuse(std::string_view MessageKey) {
    // The message box takes the press's release, so the press ends here.
    F.FStrokeActive = false;
    reporter().showMessage(F.GetLanguageText(MessageKey));
}

void TWindowToolContext::EndPress() {
    F.FStrokeActive = false;
}

void TWindowToolContext::ShowWorkingLayers() {
    F.ShowWorkingLayers();
}

void TWindowToolContext::SetSelectMode(bool On) {
    F.SetSelectMode(On);
}

void TWindowToolContext::MarkSelectMode(bool On) {
    F.FSelectMode = On;
    if (On) F.FFeatherChanged = false;
}

void TWindowToolContext::SetBrushColor(QColor Color) {
    if (Color.isValid()) {
        F.FBrushColor = Color;
        F.ApplyBrushSwatch();
    }
    F.ApplyBrushSettings();
}

void TWindowToolContext::ZoomAt(bool Up, QPoint Doc) {
    if (F.FPreviewActive) {
        // The zoom-key timer applies the step, so clicks do not pile up rebuilds.
        if (F.FCommandBusy) return;
        F.FZoomAnchor = Doc;
        F.FZoomAnchorSet = true;
        F.StepZoomDeferred(Up);
        QThread::msleep(100);
        return;
    }
    const TMyFilter& D = *F.Document();
    if (Doc.x() >= 0 && Doc.y() >= 0 && Doc.x() < D.GetWidth() && Doc.y() < D.GetHeight()) {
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
    QCoreApplication::processEvents();
}

bool TWindowToolContext::ButtonDown() const {
    const QAbstractButton* Button = F.Tools().ButtonOf(F.FCurrentTool);
    return Button && Button->isChecked();
}

void TWindowToolContext::SetViewCursor(Qt::CursorShape Shape) {
    F.Image1->setCursor(Shape);
}

TToolOverlays TWindowToolContext::Overlays() {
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

} // namespace tessel
