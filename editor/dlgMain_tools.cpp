// Tool selection: which tool is current, the tool buttons and their option groups, the
// brush handed to the document, and the dispatcher that runs one operation at a point.
#include "editor/CanvasOverlays.h"
#include "editor/ProgramIcons.h"
#include "editor/dlgMain.h"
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
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace tessel {

namespace {

// The tool buttons in the order UpdateCurrentTool looks at them; the first one down wins.
// The face-warping panel's tools come last.
struct TToolButtonEntry {
    QToolButton* TForm1::*Button;
    int Tool;
};
constexpr TToolButtonEntry kToolButtons[] = {
    {&TForm1::btnPreviewPick, 12},  {&TForm1::btnRedEyePick, 49},  {&TForm1::btnSelect, 0},
    {&TForm1::btnSelectEyex, 50},   {&TForm1::btnESelect, 1},      {&TForm1::btnBrushx, 2},
    {&TForm1::btnColorBrush, 20},   {&TForm1::btnHBrush, 3},       {&TForm1::btnEyedrop, 4},
    {&TForm1::btnPickBlack, 45},    {&TForm1::btnPickWhite, 46},   {&TForm1::btnPickOrig, 47},
    {&TForm1::btnSetFaceWidth, 51}, {&TForm1::btnZoom, 5},         {&TForm1::btnHand, 7},
    {&TForm1::btnFillSelect, 8},    {&TForm1::btnLine, 13},        {&TForm1::btnStampx, 15},
    {&TForm1::btnBurn, 25},         {&TForm1::btnDodge, 24},       {&TForm1::btnSatDesat, 27},
    {&TForm1::btntestBrush, 29},    {&TForm1::btnMove, 32},        {&TForm1::btnRotate, 33},
    {&TForm1::btnHealx, 35},        {&TForm1::btnPimple, 52},      {&TForm1::btnReprocess, 17},
    {&TForm1::btnBrush2, 40},       {&TForm1::btnMove_iWarp, 152}, {&TForm1::btnShrink, 153},
    {&TForm1::btnGrow, 154},        {&TForm1::btnSwirl_CW, 155},   {&TForm1::btnSwirl_CCW, 156},
    {&TForm1::btnRemove, 157},      {&TForm1::btnIron, 160},       {&TForm1::btnMSelect, 163},
    {&TForm1::BtnMDeselect, 164}};

// The button whose enabled state decides whether a tool can be taken; tools not listed
// are always taken.
struct TToolControl {
    int Tool;
    QToolButton* TForm1::*Button;
};
constexpr TToolControl kToolControls[] = {
    {0, &TForm1::btnSelect},      {1, &TForm1::btnESelect},     {2, &TForm1::btnBrushx},
    {3, &TForm1::btnHBrush},      {4, &TForm1::btnEyedrop},     {5, &TForm1::btnZoom},
    {6, &TForm1::btnZoom},        {7, &TForm1::btnHand},        {8, &TForm1::btnFillSelect},
    {20, &TForm1::btnColorBrush}, {40, &TForm1::btnBrush2},     {45, &TForm1::btnPickBlack},
    {47, &TForm1::btnPickOrig},   {50, &TForm1::btnSelectEyex}, {51, &TForm1::btnSetFaceWidth}};

bool IsDown(const QAbstractButton* Button) {
    return Button && Button->isChecked();
}

// What choosing a tool does to the window.
enum class TCursor {
    Keep,
    None,
    ZoomIn,
    ZoomOut,
    Hand,
    Fill,
    Eyedropper,
    Cross,
    SizeAll,
    HandPoint,
    Arrow,
    Line
};
enum : unsigned {
    kSizeOff = 1,        // brush size and opacity controls disabled
    kOpacityOff = 2,     // brush opacity controls disabled
    kStampControls = 4,  // align box and stamp opacity pair shown
    kHealAlign = 8,      // heal align box shown
    kLightZone = 16,     // dodge and burn tone zone shown
    kSpongeMode = 32,    // sponge mode shown
    kColorBrush = 64,    // colour-brush options shown
    kDragAutomatic = 128 // a press on the view starts a pan
};
constexpr int kKeep = -2; // selection mode or slot left as it is
struct TToolSetup {
    int Tool;
    int SelectMode; // 1 on, 0 off, kKeep
    int Slot;       // tool slot, -1 none, kKeep
    TCursor Cursor;
    unsigned Flags;
};
constexpr TToolSetup kToolSetups[] = {{0, 1, 0, TCursor::None, 0},
                                      {50, 1, 0, TCursor::None, 0},
                                      {1, 1, 1, TCursor::None, 0},
                                      {2, 0, 2, TCursor::None, 0},
                                      {3, 0, 5, TCursor::None, 0},
                                      {29, 0, 2, TCursor::None, 0},
                                      {40, 0, 13, TCursor::None, 0},
                                      {4, 0, kKeep, TCursor::Eyedropper, kSizeOff},
                                      {5, kKeep, -1, TCursor::ZoomIn, kSizeOff},
                                      {6, kKeep, -1, TCursor::ZoomOut, kSizeOff},
                                      {7, kKeep, -1, TCursor::Hand, kSizeOff | kDragAutomatic},
                                      {8, 1, -1, TCursor::Fill, 0},
                                      {12, kKeep, -1, TCursor::Eyedropper, 0},
                                      {49, kKeep, -1, TCursor::Eyedropper, 0},
                                      {13, 0, 4, TCursor::Cross, 0},
                                      {15, 0, 6, TCursor::None, kStampControls},
                                      {16, kKeep, -1, TCursor::Cross, kStampControls},
                                      {17, 1, 3, TCursor::None, kOpacityOff},
                                      {20, 0, 7, TCursor::None, kColorBrush},
                                      {24, 0, 9, TCursor::None, kLightZone},
                                      {25, 0, 10, TCursor::None, kLightZone},
                                      {27, 0, 8, TCursor::None, kSpongeMode},
                                      {32, 0, -1, TCursor::SizeAll, 0},
                                      {33, kKeep, -1, TCursor::HandPoint, 0},
                                      {35, 0, 12, TCursor::None, kOpacityOff | kHealAlign},
                                      {52, 0, 12, TCursor::None, kOpacityOff | kHealAlign},
                                      {36, kKeep, 12, TCursor::Cross, kOpacityOff | kHealAlign},
                                      {45, 0, kKeep, TCursor::Eyedropper, 0},
                                      {46, 0, kKeep, TCursor::Eyedropper, 0},
                                      {47, 0, kKeep, TCursor::Eyedropper, 0},
                                      {51, kKeep, kKeep, TCursor::Line, 0},
                                      {152, kKeep, kKeep, TCursor::Arrow, 0},
                                      {160, kKeep, kKeep, TCursor::Arrow, 0},
                                      {153, kKeep, kKeep, TCursor::None, 0},
                                      {154, kKeep, kKeep, TCursor::None, 0},
                                      {155, kKeep, kKeep, TCursor::None, 0},
                                      {156, kKeep, kKeep, TCursor::None, 0},
                                      {157, kKeep, kKeep, TCursor::None, 0},
                                      {163, kKeep, kKeep, TCursor::None, 0},
                                      {164, kKeep, kKeep, TCursor::None, 0},
                                      {165, kKeep, kKeep, TCursor::Cross, 0}};

const TToolSetup* FindToolSetup(int Tool) {
    for (const TToolSetup& Setup : kToolSetups)
        if (Setup.Tool == Tool) return &Setup;
    return nullptr;
}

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

QColor UnpackColour(uint32_t C) {
    return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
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
    auto* Page = PageControl1->widget(3);
    auto* PageLayout = static_cast<QVBoxLayout*>(Page->layout());
    const int StretchAt = PageLayout->count() - 1; // the page ends in a stretch

    PnOfButton = new QWidget(Page);
    PnOfButton->setObjectName("PnOfButton");
    auto* Buttons = new QGridLayout(PnOfButton);
    Buttons->setContentsMargins(0, 0, 0, 0);
    Buttons->setSpacing(2);
    // Each button shows its icon from the program's data folder. Tools whose work is not part
    // of the program yet are made but not shown.
    struct TButtonSpec {
        QToolButton*& Member;
        const char* Name;
        const char* Icon;
        bool Shown;
    };
    const TButtonSpec Specs[] = {{btnHand, "btnHand", "hand", true},
                                 {btnZoom, "btnZoom", "zoom", true},
                                 {btnSelect, "btnSelect", "select", true},
                                 {btnESelect, "btnESelect", "select-erase", true},
                                 {btnFillSelect, "btnFillSelect", "select-fill", true},
                                 {btnSetFaceWidth, "btnSetFaceWidth", "face-width", false},
                                 {btnBrushx, "btnBrushx", "brush", true},
                                 {btnBrush2, "btnBrush2", "pencil", true},
                                 {btnHBrush, "btnHBrush", "history-brush", true},
                                 {btnColorBrush, "btnColorBrush", "colour-brush", true},
                                 {btnLine, "btnLine", "line", true},
                                 {btnDodge, "btnDodge", "dodge", true},
                                 {btnBurn, "btnBurn", "burn", true},
                                 {btnSatDesat, "btnSatDesat", "sponge", true},
                                 {btnStampx, "btnStampx", "stamp", true},
                                 {btnHealx, "btnHealx", "heal", true},
                                 {btnPimple, "btnPimple", "pimple", true},
                                 {btnReprocess, "btnReprocess", "retouch-again", false},
                                 {btntestBrush, "btntestBrush", "test-brush", false},
                                 {btnMove, "btnMove", "move", false},
                                 {btnRotate, "btnRotate", "rotate-free", false},
                                 {btnPreviewPick, "btnPreviewPick", "preview-pick", false},
                                 {btnRedEyePick, "btnRedEyePick", "red-eye-pick", false},
                                 {btnSelectEyex, "btnSelectEyex", "select-eye", true},
                                 {btnPickBlack, "btnPickBlack", "pick-black", false},
                                 {btnPickWhite, "btnPickWhite", "pick-white", false},
                                 {btnPickOrig, "btnPickOrig", "pick-original", false}};
    int Index = 0;
    for (const TButtonSpec& Spec : Specs) {
        auto* Button = new QToolButton(PnOfButton);
        Button->setObjectName(Spec.Name);
        Button->setIcon(ProgramIcon(Spec.Icon));
        Button->setIconSize(QSize(24, 24));
        Button->setCheckable(true);
        Button->setAutoRaise(true);
        Button->setMinimumSize(30, 30);
        Spec.Member = Button;
        if (Button != btnZoom && Button != btnHand)
            connect(Button, &QToolButton::clicked, this, [this, Button] { ChooseToolButton(Button); });
        if (!Spec.Shown) {
            Button->hide();
            continue;
        }
        Buttons->addWidget(Button, Index / 6, Index % 6);
        ++Index;
    }
    connect(btnZoom, &QToolButton::clicked, this, &TForm1::actZoomExecute);
    connect(btnHand, &QToolButton::clicked, this, &TForm1::actHandExecute);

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
    btnEyedrop = new QToolButton(PanelEyeDrop);
    btnEyedrop->setObjectName("btnEyedrop");
    btnEyedrop->setIcon(ProgramIcon("eyedropper"));
    btnEyedrop->setCheckable(true);
    connect(btnEyedrop, &QToolButton::clicked, this, [this] { ChooseToolButton(btnEyedrop); });
    EyeDrop->addWidget(Shape1);
    EyeDrop->addWidget(btnEyedrop);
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
    const std::pair<QToolButton*, const char*> Tips[] = {{btnSelect, "act_Select"},
                                                         {btnESelect, "act_Erase_Select"},
                                                         {btnFillSelect, "act_Fill_Select"},
                                                         {btnBrushx, "act_Brush"},
                                                         {btnHBrush, "act_HBrush"},
                                                         {btnColorBrush, "act_Color_Brush"},
                                                         {btnDodge, "act_Dodge"},
                                                         {btnBurn, "act_Burn"},
                                                         {btnSatDesat, "act_Sponge"},
                                                         {btnBrush2, "act_pencil"},
                                                         {btnStampx, "act_stamp"},
                                                         {btnHealx, "act_HealBrush"},
                                                         {btnPimple, "act_HealZit"},
                                                         {btnReprocess, "act_Retouch2"},
                                                         {btnLine, "act_Line"},
                                                         {btnHand, "tool_Hand_hint"},
                                                         {btnZoom, "tool_Zoom_hint"},
                                                         {btnSetFaceWidth, "tool_FaceWidth_hint"},
                                                         {btntestBrush, "tool_MagicWand_hint"},
                                                         {btnMove, "tool_MoveLayer_hint"},
                                                         {btnRotate, "tool_RotateLayer_hint"},
                                                         {btnPreviewPick, "tool_PreviewPick_hint"},
                                                         {btnRedEyePick, "tool_RedEyeBox_hint"},
                                                         {btnSelectEyex, "tool_RedEyeClick_hint"},
                                                         {btnPickBlack, "tool_PickBlack_hint"},
                                                         {btnPickWhite, "tool_PickWhite_hint"},
                                                         {btnPickOrig, "tool_PickOrig_hint"}};
    for (const auto& [Button, Key] : Tips)
        Button->setToolTip(Text(Key));
}

void TForm1::ApplyBrushSwatch() {
    Shape1->setStyleSheet(QString("background-color: %1; border: 1px solid gray;").arg(FBrushColor.name()));
}

// ---- choosing the tool ----

void TForm1::ReleaseToolButtons() {
    for (const TToolButtonEntry& Entry : kToolButtons)
        if (QToolButton* Button = this->*Entry.Button) Button->setChecked(false);
    PanelEyeDrop->hide();
    grpSelOption->hide();
    grpBrushOption->hide();
}

void TForm1::ChooseToolButton(QAbstractButton* Button) {
    ReleaseToolButtons();
    Button->setChecked(true);
    const bool Selection = Button == btnSelect || Button == btnESelect;
    if (Selection) {
        grpSelOption->show();
    } else if (Button != btnHand && Button != btnZoom) {
        grpBrushOption->show();
        PanelEyeDrop->setVisible(Button == btnEyedrop || Button == btnBrushx || Button == btnBrush2 ||
                                 Button == btnColorBrush || Button == btnLine);
    }
    if (Button == btnLine) FLineStarted = false;
    UpdateBrushCursor();
    UpdateCurrentTool();
}

void TForm1::actZoomExecute() {
    ReleaseToolButtons();
    btnZoom->setChecked(true);
    UpdateBrushCursor();
    UpdateCurrentTool();
}

void TForm1::actHandExecute() {
    ReleaseToolButtons();
    btnHand->setChecked(true);
    UpdateBrushCursor();
    UpdateCurrentTool();
    SetSelectMode(false);
}

int TForm1::UpdateCurrentTool() {
    FToolChangePending = false;
    if (FStrokeActive) {
        FToolChangePending = true;
        return -1;
    }
    int Tool = FCurrentTool;
    for (const TToolButtonEntry& Entry : kToolButtons) {
        if (IsDown(this->*Entry.Button)) {
            Tool = Entry.Tool;
            break;
        }
    }
    if (FAltDown && Tool != 12) {
        if (IsDown(btnZoom))
            Tool = 6;
        else if (IsDown(btnStampx))
            Tool = 16;
        else if (IsDown(btnHealx))
            Tool = 36;
        else if (Tool != 0 && Tool != 1)
            Tool = 4;
        if (IsDown(btnIron)) Tool = 165;
    }
    if (FSpaceDown) Tool = FAltDown ? 6 : FCtrlDown ? 5 : 7;
    if (Tool != FCurrentTool && FDocument && !FDocument->IsHistoryPrepared()) SelectTool(Tool);
    UpdateBrushCursor();
    return Tool;
}

void TForm1::SelectTool(int Tool) {
    for (const TToolControl& Control : kToolControls) {
        if (Control.Tool != Tool) continue;
        // Judged apart from the window, which long commands disable for their duration.
        if (!(this->*Control.Button)->isEnabledTo(this)) return;
    }
    if (Tool == FCurrentTool) return;

    FLastToolPoint = QPoint(kNoToolPoint, kNoToolPoint);
    FCurrentTool = Tool;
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

    TCursor Cursor = TCursor::Keep;
    if (const TToolSetup* Setup = FindToolSetup(Tool)) {
        if (Setup->SelectMode != kKeep) SetSelectMode(Setup->SelectMode == 1);
        if (Setup->Slot != kKeep) FCurrentSlot = Setup->Slot;
        Cursor = Setup->Cursor;
        const unsigned F = Setup->Flags;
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
    }
    if (Tool == 17 && FDocument) FDocument->BeginRetouchMaskTool();
    if (Tool == 33 && FDocument)
        FDocument->CreateRegion(FZoom, TPoint{FViewOffset.x(), FViewOffset.y()},
                                TRect{0, 0, Image1->width(), Image1->height()});

    UpdateBrushCursor();
    switch (Cursor) {
    case TCursor::Keep:
        break;
    case TCursor::None:
        Image1->setCursor(Qt::BlankCursor);
        break;
    case TCursor::ZoomIn:
    case TCursor::ZoomOut:
    case TCursor::Eyedropper:
    case TCursor::Cross:
        Image1->setCursor(Qt::CrossCursor);
        break;
    case TCursor::Hand:
        Image1->setCursor(Qt::OpenHandCursor);
        break;
    case TCursor::Fill:
    case TCursor::HandPoint:
        Image1->setCursor(Qt::PointingHandCursor);
        break;
    case TCursor::SizeAll:
        Image1->setCursor(Qt::SizeAllCursor);
        break;
    case TCursor::Arrow:
        Image1->setCursor(Qt::ArrowCursor);
        break;
    case TCursor::Line:
        Image1->setCursor(FLineStarted ? Qt::SizeFDiagCursor : Qt::CrossCursor);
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
    const bool AutoColour = FCurrentTool == 20 && chkAutoColorBrush->isChecked();
    if (AutoColour && Preset >= 0 && Preset < kFixedColorPresets) {
        const TColorPreset& P = kColorPresets[Preset];
        Colour = P.R | (P.G << 8) | (P.B << 16);
    }
    if (btnStampx->isChecked())
        Opacity = trbStampBrushOpacity->value();
    else if (AutoColour && !chkMultiplyColor->isChecked() && Preset >= 0 && Preset < kFixedColorPresets)
        Opacity = kColorPresets[Preset].Opacity;
    const int Radius = edtBrushSize->value() / 2;
    FDocument->SetBrush(Radius, Hardness, Opacity, Colour, 1);
    FDocument->SetBrush(Radius, 255, 0, 0, 3);
    if (btnHealx->isChecked()) FDocument->SetBrush(Radius, Hardness, 0, 0, 4);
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
    return {chkShowSelection, btnZoom,         cmbZoom,           rbtnSoftLight2, rbtnMediumSoftLight2,
            backtophotoshop,  btnShowtmp_Orig, chkShowSelection2, btnHand,        lstHistory,
            btnSetFaceWidth,  btnUndo2,        btnRedo2,          btnClear,       btnImageWarping};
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
        btnHand->setChecked(true);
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
    TMyFilter& Doc = *FDocument;
    const bool Inside = X >= 0 && Y >= 0 && X < Doc.GetWidth() && Y < Doc.GetHeight();
    // A dab: the document paints, the changed area is shown, the window stays responsive.
    auto Dab = [&](bool Modifies, auto&& Paint) {
        Paint();
        RedrawView(true);
        if (Modifies) Doc.FModified = true;
        ProcessPendingEvents();
    };
    switch (Op) {
    case 0:
        Dab(false, [&] { Doc.AddSelectionDab(X, Y, false); });
        break;
    case 1:
        Dab(false, [&] { Doc.EraseSelectionDab(X, Y); });
        break;
    case 2:
    case 40:
        Dab(true, [&] { Doc.PaintBrushDab(X, Y); });
        break;
    case 3:
        Dab(true, [&] { Doc.HistoryBrushDab(X, Y); });
        break;
    case 4:
        if (Inside) {
            FBrushColor = UnpackColour(Doc.GetColorAt(X, Y));
            ApplyBrushSwatch();
        }
        ApplyBrushSettings();
        break;
    case 5:
    case 6: {
        const bool Up = Op == 5;
        if (FPreviewActive) {
            // The zoom-key timer applies the step, so clicks do not pile up rebuilds.
            if (FCommandBusy) break;
            FZoomAnchor = QPoint(X, Y);
            FZoomAnchorSet = true;
            StepZoomDeferred(Up);
            QThread::msleep(100);
            break;
        }
        if (Inside) {
            const int Zoom = StepZoomPercent(FZoom, Up);
            SetZoom(Zoom, static_cast<int>(std::nearbyint(X * Zoom / 100.0)),
                    static_cast<int>(std::nearbyint(Y * Zoom / 100.0)));
        }
        RefreshActivePreview(false);
        break;
    }
    case 8:
        Dab(false, [&] { Doc.FillSelectionAt(X, Y); });
        break;
    case 9:
        Doc.SelectAll();
        RedrawView(false);
        break;
    case 10:
        Doc.Deselect();
        RedrawView(false);
        break;
    case 19:
        Doc.Desaturate(osOutput);
        RedrawView(false);
        Doc.FModified = true;
        ProcessPendingEvents();
        break;
    case 23:
    case 28:
        RedrawView(false);
        Doc.FModified = true;
        break;
    case 12:
        SetSelectMode(false);
        break;
    case 13:
        if (!FLineStarted) {
            FLineStart = QPoint(X, Y);
            FLineStarted = true;
            RzLine1->show();
        } else {
            Doc.PrepareHistoryEvent(Doc.FTargetKind);
            Doc.PaintBrushLine(FLineStart.x(), FLineStart.y(), X, Y);
            Doc.ClearStrokeMask();
            RedrawView(true);
            RecordHistoryStep(Doc.FTargetKind, GetLanguageText("act_Line"));
            Doc.FModified = true;
            FLineStarted = false;
            RzLine1->hide();
        }
        FStrokeActive = false;
        UpdateBrushCursor();
        break;
    case 15:
        if (FStampSource.x() == kNoToolPoint) break;
        Dab(true, [&] { Doc.CloneStampDab(X, Y, FStampOffset.x(), FStampOffset.y()); });
        Doc.FDisplayKind = osOutput;
        break;
    case 16:
        FStampAligned = false;
        FStampSource = QPoint(X, Y);
        break;
    case 17:
        Dab(true, [&] { Doc.RetouchMaskDab(X, Y); });
        break;
    case 20:
        Dab(true, [&] {
            const int Preset = cmbColorPreset->currentIndex();
            if (chkMultiplyColor->isChecked())
                Doc.MultiplyBrushDab(X, Y);
            else if (chkAutoColorBrush->isChecked() && Preset == 0)
                Doc.AutoColorBrushDab(X, Y);
            else
                Doc.ColorBrushDab(X, Y);
        });
        break;
    case 24:
    case 25:
        Dab(true, [&] {
            const int Zone = CmbLightZone->currentIndex() + 1;
            if (Zone < 1 || Zone > 3) return;
            if (Op == 24)
                Doc.DodgeBrushDab(X, Y, Zone);
            else
                Doc.BurnBrushDab(X, Y, Zone);
        });
        break;
    case 27:
        Dab(true, [&] {
            if (CmbSatDeSat->currentIndex() == 0)
                Doc.DesaturateSpongeDab(X, Y);
            else if (CmbSatDeSat->currentIndex() == 1)
                Doc.SaturateSpongeDab(X, Y);
        });
        break;
    case 29:
        Dab(true, [&] { Doc.MagicWandAt(X, Y, trbBrushOpacity->value()); });
        break;
    case 31:
        Doc.ToggleSelectionActive();
        RedrawView(false);
        break;
    case 35:
        if (FHealSource.x() == kNoToolPoint) break;
        Doc.FDisplayKind = osOutput;
        Dab(true,
            [&] { Doc.HealAt(X, Y, FHealOffset.x(), FHealOffset.y(), trbBrushOpacity->value(), -1, false); });
        break;
    case 36:
        FHealAligned = false;
        FHealSource = QPoint(X, Y);
        break;
    case 49:
        RzBorder1->setGeometry(FRedEyeBox.left(), FRedEyeBox.top(),
                               std::abs(FRedEyeBox.right() - FRedEyeBox.left()),
                               std::abs(FRedEyeBox.bottom() - FRedEyeBox.top()));
        break;
    case 51:
        if (!btnSetFaceWidth->isChecked()) break;
        if (!FLineStarted) {
            FLineStart = QPoint(X, Y);
            FLineStarted = true;
            RzLine1->show();
            Image1->setCursor(Qt::SizeFDiagCursor);
        } else {
            FLineStarted = false;
            FLineEnd = QPoint(X, Y);
            Image1->setCursor(Qt::ArrowCursor);
            RzLine1->hide();
            btnSetFaceWidth->setChecked(false);
            Doc.FUserFaceWidth = std::max(200, std::abs(FLineEnd.x() - FLineStart.x()));
        }
        updateLine();
        FStrokeActive = false;
        UpdateBrushCursor();
        if (!FLineStarted) actHandExecute();
        break;
    case 152:
    case 153:
    case 154:
    case 155:
    case 156:
    case 157:
    case 160:
    case 163:
    case 164:
    case 165:
        ApplyWarpToolAt(Op, X, Y);
        // The guide's second point completes it: the slim tool takes over.
        if (Op == 165 && FSlimGuideSet) UpdateCurrentTool();
        break;
    default:
        break;
    }
}

void TForm1::RecordHistoryStep(int Kind, const std::string& Caption) {
    // Selection steps keep no pixels of the photo.
    FDocument->AddHistoryEvent(Kind, Caption, Kind == osMarked ? 0 : 2);
    RefreshHistoryList();
}

} // namespace tessel
