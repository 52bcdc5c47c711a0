/*
 * Turns tool choice, held keys and mouse positions into dabs, zooms and colour picks on a
 * TColorPaintSession, then draws the layer that the view mode selects. AttachLayers must come
 * before a showing; showEvent then opens the session, loads the settings and picks the hand, and
 * FormDestroy saves and ends it. FTool, set through SelectTool, decides what a press does and
 * which controls work. Adjustments feed RegionColours, and ApplyBrushSettings passes these with
 * the slider values to the session. The sliders are the master controls: their change slots fill
 * the spin boxes and the per-tool arrays.
 */
#include "adjust/frmColorPaint.h"

#include "adjust/frmAdjustPaintColor.h"
#include "imaging/common.h"
#include "platform/Settings.h"
#include "widgets/ProgressControls.h"
#include "widgets/ViewCanvas.h"
#include "widgets/ViewSteps.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

// Starting brush values for one tool number. Opacity counts from 0 to 255 like trbBrushOpacity,
// not in percent.
struct TToolDefaults {
    int Tool, Size, Opacity;
};
// Tool is used directly as an array index, so a number added here must stay below
// kColorPaintToolSlots. Numbers left out, such as 10 and 15, keep the zero the arrays start with.
constexpr TToolDefaults kToolDefaults[] = {
    {4, 75, 0},   {5, 200, 0},  {6, 50, 0},    {7, 100, 0},  {8, 25, 0},     {9, 200, 255}, {11, 200, 50},
    {12, 50, 50}, {13, 75, 50}, {14, 200, 50}, {16, 200, 0}, {17, 200, 255}, {18, 200, 255}};

// Ties a stored value's name to the field it fills, so LoadSettings and SaveSettings walk one
// table and cannot disagree. Renaming an entry orphans the value users already have stored.
struct TAdjustmentValue {
    const char* Name;
    int TRegionAdjustments::*Field;
};
constexpr TAdjustmentValue kAdjustmentValues[] = {
    {"SmodHue", &TRegionAdjustments::SmodHue},   {"SmodSat", &TRegionAdjustments::SmodSat},
    {"LmodHue", &TRegionAdjustments::LmodHue},   {"LmodSat", &TRegionAdjustments::LmodSat},
    {"HmodHue", &TRegionAdjustments::HmodHue},   {"HmodSat", &TRegionAdjustments::HmodSat},
    {"ShmodHue", &TRegionAdjustments::ShmodHue}, {"ShmodSat", &TRegionAdjustments::ShmodSat},
    {"BgmodHue", &TRegionAdjustments::BgmodHue}, {"BgmodSat", &TRegionAdjustments::BgmodSat}};

uint32_t PackColour(const QColor& C) {
    return PackRGB(uint8_t(C.red()), uint8_t(C.green()), uint8_t(C.blue()));
}

// Minimum spacing of dabs along a stroke, by the work layer's brush radius.
double DabSpacing(int Tool, int Radius) {
    // Image1MouseMove lays the next dab only beyond this distance. A colour brush of radius 50
    // gives 3.5, radius 100 gives 10 and radius 200 gives 80; the step widens sharply at 150,
    // which keeps the number of large dabs down.
    if (IsRegionBrush(Tool)) return 0.1 * Radius;
    if (Radius < 60) return 0.07 * Radius;
    if (Radius < 150) return 0.1 * Radius;
    return 0.4 * Radius;
}

// Also decides whether a drag paints: Image1MouseMove stops early for tools that fail this test,
// so the hand and zoom tools never dab while moving.
bool HasOutline(int Tool) {
    return IsRegionBrush(Tool) || IsColourBrush(Tool);
}

} // namespace

// The order matters here: the button group and toolbar exist before ToolButton uses them, the
// frame before its widgets are aliased, and the connections before the first slider values are
// set.
TfrmColorPainting::TfrmColorPainting(QWidget* Parent, std::string SettingsRoot, TTextLookup Text)
    : QDialog(Parent), FSettingsKey(SettingsRoot + "\\Colorize"), FText(std::move(Text)) {
    setObjectName("frmColorPainting");
    setModal(true);
    for (const TToolDefaults& D : kToolDefaults) {
        ToolSizes[size_t(D.Tool)] = D.Size;
        ToolOpacities[size_t(D.Tool)] = D.Opacity;
    }

    Pntoolbar = new QWidget(this);
    Pntoolbar->setObjectName("Pntoolbar");
    Pntoolbar->setFocusPolicy(Qt::StrongFocus);
    auto* Tools = new QVBoxLayout(Pntoolbar);
    FTools = new QButtonGroup(this);
    // One button at most is checked, and its id is the tool number that ButtonTool reads back.
    FTools->setExclusive(true);
    btnHand = ToolButton("btnHand", cptHand);
    btnZoom = ToolButton("btnZoom", cptZoomIn);
    btnMSelect = ToolButton("btnMSelect", cptMouthSelect);
    btnFSelect = ToolButton("btnFSelect", cptFaceSelect);
    btnESelect = ToolButton("btnESelect", cptEyesSelect);
    btnHSelect = ToolButton("btnHSelect", cptHairSelect);
    btnShSelect = ToolButton("btnShSelect", cptShirtSelect);
    BtnMDeselect = ToolButton("BtnMDeselect", cptEraseSelect);
    btnColorBrush = ToolButton("btnColorBrush", cptColorBrush);
    btnFace = ToolButton("btnFace", cptFaceBrush);
    btnEyes = ToolButton("btnEyes", cptEyeBrush);
    btnLip = ToolButton("btnLip", cptLipBrush);
    btnHair = ToolButton("btnHair", cptHairBrush);
    btnShirt = ToolButton("btnShirt", cptShirtBrush);
    btnBg = ToolButton("btnBg", cptBackgroundBrush);
    // The group lists its buttons in the order they were added, so the calls above also set the
    // toolbar's order from top to bottom.
    for (QAbstractButton* B : FTools->buttons())
        Tools->addWidget(B);
    Tools->addStretch(1);
    connect(FTools, &QButtonGroup::idClicked, this, &TfrmColorPainting::ToolButtonClicked);

    // The frame calls back into this object through TWorkspaceFrameOwner. The pointers below are
    // only aliases for widgets the frame made.
    Frame = new TWorkspaceFrame(this, *this, 0);
    PnImage = Frame->PnImage;
    Image1 = Frame->Image1;
    cmbZoom = Frame->cmbZoom;
    ProgressBar1 = Frame->ProgressBar1;
    Memo1 = Frame->Memo1;
    connect(Image1, &TViewCanvas::MouseDown, this, &TfrmColorPainting::Image1MouseDown);
    connect(Image1, &TViewCanvas::MouseMove, this, &TfrmColorPainting::Image1MouseMove);
    connect(Image1, &TViewCanvas::MouseUp, this, &TfrmColorPainting::Image1MouseUp);
    connect(Image1, &TViewCanvas::Resized, this, &TfrmColorPainting::ViewResized);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName("GroupBox1");
    Label8 = new QLabel(GroupBox1);
    Label8->setObjectName("Label8");
    trbBrushSize = new QSlider(Qt::Horizontal, GroupBox1);
    trbBrushSize->setObjectName("trbBrushSize");
    trbBrushSize->setRange(1, 1000);
    edtBrushSize = new QSpinBox(GroupBox1);
    edtBrushSize->setObjectName("edtBrushSize");
    // The spin box admits 0 although the slider starts at 1; the editingFinished handler below
    // puts the slider's value back when that is entered.
    edtBrushSize->setRange(0, 1000);
    Label5 = new QLabel(GroupBox1);
    Label5->setObjectName("Label5");
    trbBrushOpacity = new QSlider(Qt::Horizontal, GroupBox1);
    trbBrushOpacity->setObjectName("trbBrushOpacity");
    trbBrushOpacity->setRange(1, 255);
    edtBrushOpacity = new QSpinBox(GroupBox1);
    edtBrushOpacity->setObjectName("edtBrushOpacity");
    edtBrushOpacity->setRange(0, 100);
    edtBrushOpacity->setSuffix("%");
    chkMultiplyColor = new QCheckBox(GroupBox1);
    chkMultiplyColor->setObjectName("chkMultiplyColor");
    Shape1 = new QPushButton(GroupBox1);
    Shape1->setObjectName("Shape1");
    Shape1->setFixedSize(40, 24);
    auto* Brush = new QGridLayout(GroupBox1);
    Brush->addWidget(Label8, 0, 0);
    Brush->addWidget(trbBrushSize, 0, 1);
    Brush->addWidget(edtBrushSize, 0, 2);
    Brush->addWidget(Label5, 1, 0);
    Brush->addWidget(trbBrushOpacity, 1, 1);
    Brush->addWidget(edtBrushOpacity, 1, 2);
    Brush->addWidget(chkMultiplyColor, 2, 0, 1, 2);
    Brush->addWidget(Shape1, 2, 2);

    auto Button = [this](const char* Name) {
        auto* B = new QPushButton(this);
        B->setObjectName(Name);
        // Buttons in a QDialog are auto-default, so Enter would press one of these. Turned off,
        // Enter is left to EnterPressed, which clicks OK.
        B->setAutoDefault(false);
        return B;
    };
    Button1 = Button("Button1");
    btnUndo = Button("btnUndo");
    BtnReset = Button("BtnReset");
    btnOrigView = Button("btnOrigView");
    RzBitBtn1 = Button("RzBitBtn1");
    RzBitBtn2 = Button("RzBitBtn2");

    auto* Side = new QVBoxLayout;
    Side->addWidget(GroupBox1);
    Side->addWidget(cmbZoom);
    for (QPushButton* B : {Button1, btnUndo, BtnReset, btnOrigView})
        Side->addWidget(B);
    Side->addStretch(1);
    Side->addWidget(RzBitBtn1);
    Side->addWidget(RzBitBtn2);
    Side->addWidget(ProgressBar1);
    auto* Row = new QHBoxLayout(this);
    Row->addWidget(Pntoolbar);
    Row->addWidget(PnImage, 1);
    Row->addLayout(Side);

    TmrPreview = new QTimer(this);
    TmrPreview->setObjectName("TmrPreview");
    // Milliseconds between looks at the paint colour dialog. The timer runs only while
    // Button1Click has that dialog open.
    TmrPreview->setInterval(10);
    connect(TmrPreview, &QTimer::timeout, this, &TfrmColorPainting::TmrPreviewTimer);

    connect(trbBrushSize, &QSlider::valueChanged, this, &TfrmColorPainting::trbBrushSizeChange);
    connect(trbBrushOpacity, &QSlider::valueChanged, this, &TfrmColorPainting::trbBrushOpacityChange);
    connect(edtBrushSize, &QSpinBox::editingFinished, this, [this] {
        if (edtBrushSize->value() < trbBrushSize->minimum())
            edtBrushSize->setValue(trbBrushSize->value());
        else
            trbBrushSize->setValue(edtBrushSize->value());
        // Called by hand because setValue emits nothing when the slider already holds the value,
        // as after a rejected 0, and the brush must still follow the spin box.
        trbBrushSizeChange();
    });
    connect(edtBrushOpacity, &QSpinBox::editingFinished, this, [this] {
        // Percent to the slider's scale: 50 gives 127.5, rounded to 128, which
        // trbBrushOpacityChange shows as 50 again. An entry of 0 is raised to the slider's minimum
        // of 1.
        trbBrushOpacity->setValue(int(std::nearbyint(edtBrushOpacity->value() * 255 / 100.0)));
        trbBrushOpacityChange();
    });
    connect(chkMultiplyColor, &QCheckBox::clicked, this, &TfrmColorPainting::chkMultiplyColorClick);
    connect(Shape1, &QPushButton::clicked, this, &TfrmColorPainting::Shape1Click);
    connect(Button1, &QPushButton::clicked, this, &TfrmColorPainting::Button1Click);
    connect(btnUndo, &QPushButton::clicked, this, &TfrmColorPainting::ActUndo);
    connect(BtnReset, &QPushButton::clicked, this, &TfrmColorPainting::BtnResetClick);
    // Bound to press and release rather than click, so the snapshot shows only while the button is
    // held.
    connect(btnOrigView, &QPushButton::pressed, this, &TfrmColorPainting::btnOrigViewDown);
    connect(btnOrigView, &QPushButton::released, this, &TfrmColorPainting::btnOrigViewUp);
    connect(RzBitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    frmAdjustPaintColors = new TfrmAdjustPaintColors(this);
    // Copied from the member, because the constructor's own Text was moved from in the initialiser
    // list.
    frmAdjustPaintColors->Text = FText;
    // With the connections made, these two calls also fill the spin boxes through the change
    // slots.
    trbBrushSize->setValue(ToolSizes[cptFaceSelect]);
    trbBrushOpacity->setValue(255);
    Shape1->setStyleSheet(QString("background-color: %1").arg(FSwatch.name()));
}

// The child widgets still exist while this body runs, as the QWidget base deletes them later, so
// FormDestroy can use the frame and the timer.
TfrmColorPainting::~TfrmColorPainting() {
    // At exit as after every showing.
    FormDestroy();
}

// Needs Pntoolbar and FTools to exist. Tool becomes the group id and must be positive, since
// ButtonTool takes any other id for no tool.
QToolButton* TfrmColorPainting::ToolButton(const char* Name, int Tool) {
    auto* B = new QToolButton(Pntoolbar);
    B->setObjectName(Name);
    B->setCheckable(true);
    B->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    B->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A button without focus cannot be pressed with the space bar, which the frame tracks as a
    // held key for choosing the tool.
    B->setFocusPolicy(Qt::NoFocus);
    FTools->addButton(B, Tool);
    return B;
}

void TfrmColorPainting::SetToolIcons(const std::function<QIcon(const char* Name)>& Icon) {
    const std::pair<QToolButton*, const char*> Icons[] = {{btnHand, "hand"},
                                                          {btnZoom, "zoom"},
                                                          {btnColorBrush, "colour-brush"},
                                                          {BtnMDeselect, "select-erase"}};
    for (const auto& [Button, Name] : Icons)
        Button->setIcon(Icon(Name));
}

// A null among the three pointers leaves FAttached false, and showEvent then opens no session.
void TfrmColorPainting::AttachLayers(const TDABLayer* Source, TDABLayer* Work, TDABSelect* Selection) {
    FSession.AttachLayers(Source, Work, Selection);
    FAttached = Source && Work && Selection;
    // The workspace fills the screen; laid out before it shows, so the first paint has its size.
    if (QScreen* Screen = screen()) setGeometry(Screen->availableGeometry());
}

void TfrmColorPainting::FormDestroy() {
    // Runs after every showing and once more at exit: what it frees may be gone already.
    SaveSettings();
    // Ends what showEvent began, so the caller must have read its result from the session before
    // this call.
    FSession.End();
    TmrPreview->stop();
    Frame->Hidden();
}

// ---- settings ----

void TfrmColorPainting::LoadSettings() {
    // Runs at each showing. A missing key or value leaves the number already in memory, which is a
    // constructor default or the last one used.
    SettingsStore& Store = SettingsStore::user();
    if (!Store.keyExists(FSettingsKey)) return;
    for (const TAdjustmentValue& V : kAdjustmentValues)
        if (auto Read = Store.readInteger(FSettingsKey, V.Name)) Adjustments.*V.Field = *Read;
    for (int Tool = 0; Tool < kPersistedToolSlots; ++Tool) {
        const std::string Id = std::to_string(Tool);
        // Stored numbers are forced into the range the controls work with: a size of 5000 becomes
        // 1000. A 0 is kept here, and the slider raises it to 1 when the tool is picked.
        if (auto V = Store.readInteger(FSettingsKey, "brushSize" + Id))
            ToolSizes[size_t(Tool)] = std::clamp(*V, 0, 1000);
        if (auto V = Store.readInteger(FSettingsKey, "brushOpacity" + Id))
            ToolOpacities[size_t(Tool)] = std::clamp(*V, 0, 255);
        if (auto V = Store.readInteger(FSettingsKey, "brushHardness" + Id))
            ToolHardness[size_t(Tool)] = std::clamp(*V, 0, 255);
    }
}

// The destructor reaches this through FormDestroy, and an exception leaving a destructor would end
// the program, so store errors stop here.
void TfrmColorPainting::SaveSettings() {
    try {
        SettingsStore& Store = SettingsStore::user();
        for (const TAdjustmentValue& V : kAdjustmentValues)
            Store.writeInteger(FSettingsKey, V.Name, Adjustments.*V.Field);
        for (int Tool = 0; Tool < kPersistedToolSlots; ++Tool) {
            const std::string Id = std::to_string(Tool);
            Store.writeInteger(FSettingsKey, "brushSize" + Id, ToolSizes[size_t(Tool)]);
            Store.writeInteger(FSettingsKey, "brushOpacity" + Id, ToolOpacities[size_t(Tool)]);
            Store.writeInteger(FSettingsKey, "brushHardness" + Id, ToolHardness[size_t(Tool)]);
        }
    } catch (const std::exception&) {
        // A store that cannot be written keeps its old values.
    }
}

// ---- language ----

void TfrmColorPainting::ApplyLanguage() {
    // Without a lookup, Text returns an empty string, so the captions set below become blank
    // instead of keeping earlier text.
    auto T = [this](std::string_view Key) { return QString::fromStdString(Text(Key)); };
    setWindowTitle(T("frmColorPaint_text"));
    const std::pair<QToolButton*, const char*> Hints[] = {{btnFSelect, "frmColorPaint_FSelect_text"},
                                                          {btnESelect, "frmColorPaint_ESelect_text"},
                                                          {btnMSelect, "frmColorPaint_MSelect_text"},
                                                          {btnHSelect, "frmColorPaint_HSelect_text"},
                                                          {BtnMDeselect, "frmColorPaint_DeSelect_text"},
                                                          {btnShSelect, "frmColorPaint_ClothSelect_text"},
                                                          {btnColorBrush, "frmColorPaint_ColorBrush_text"},
                                                          {btnFace, "frmColorPaint_FBrush_text"},
                                                          {btnEyes, "frmColorPaint_EBrush_text"},
                                                          {btnLip, "frmColorPaint_MBrush_text"},
                                                          {btnHair, "frmColorPaint_HBrush_text"},
                                                          {btnShirt, "frmColorPaint_ClothBrush_text"},
                                                          {btnBg, "frmColorPaint_BgBrush_text"},
                                                          {btnHand, "act_Hand"},
                                                          {btnZoom, "act_Zoom"}};
    for (const auto& [Button, Key] : Hints) {
        Button->setToolTip(T(Key));
        Button->setText(T(Key));
    }
    chkMultiplyColor->setText(T("act_multiply_brush"));
    // This caption depends on the session's state as well as the language, so it has its own
    // method.
    SetPaintCaption();
    GroupBox1->setTitle(T("brush_option_text"));
    Label8->setText(T("brush_size_text"));
    Label5->setText(T("brush_Opacity_text"));
    RzBitBtn1->setText(T("OK_text"));
    RzBitBtn2->setText(T("Cancel_text"));
    btnUndo->setText(T("History_Undo_text"));
    btnOrigView->setText(T("button_orig_text"));
    BtnReset->setText(T("reset_text"));
}

void TfrmColorPainting::SetPaintCaption() {
    // With the labels shown the button reads as Paint even after colours were applied. Code that
    // changes FOverlay or ColorsApplied has to call this again; the click does the same work under
    // both captions.
    const bool Applied = FSession.ColorsApplied && !FOverlay;
    Button1->setText(QString::fromStdString(
        Text(Applied ? "frmColorPaint_AdjustColor_text" : "frmColorPaint_Paint_text")));
}

// ---- showing ----

void TfrmColorPainting::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    if (!FAttached) return;
    ApplyLanguage();
    // Long pixel loops step this window's bar while it is open; the opener takes it back.
    Frame->Shown();
    ProgressBar().setTotal(6);
    ProgressBar().setPosition(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Must come before SetZoom: CanvasSize reports an empty size to the frame until the session is
    // active.
    FSession.Begin();
    FViewMode = 1;
    FOverlay = false;
    // Settles the child sizes now, so the zoom below works with the view's real size.
    if (layout()) layout()->activate();
    SetZoom(100, 0, 0);
    ProgressBar().step();
    LoadSettings();
    // Follows LoadSettings, because the region colours are derived from the shifts just read.
    ComputeRegionColors();
    SetPaintCaption();
    // SelectTool returns at once when the tool is unchanged. Clearing it makes the click below set
    // the cursor, panning and controls even if the hand was current at the last closing.
    FTool = cptNone;
    // A click rather than setChecked, since only a click makes the group emit idClicked and so run
    // ToolButtonClicked.
    btnHand->click();
    QApplication::restoreOverrideCursor();
    ProgressBar().setPosition(6);
    FMouseDown = FDeferredTool = false;
}

// Only the frame is told here. The session stays open until FormDestroy, so the caller can still
// read it after the dialog closes, and the frame's Hidden is called a second time then.
void TfrmColorPainting::hideEvent(QHideEvent* Event) {
    Frame->Hidden();
    QDialog::hideEvent(Event);
}

void TfrmColorPainting::ViewResized() {
    // Resizes can also arrive while the window is hidden or no session is open, when there is no
    // image to place.
    if (!FSession.Active() || !isVisible()) return;
    SetZoom(Zoom(), ViewOffset().x(), ViewOffset().y());
    ApplyBrushSettings();
}

// ---- view ----

const TDABLayer* TfrmColorPainting::ShownLayer() const {
    switch (FViewMode) {
    case 0:
        return FSession.Source();
    case 2:
        return FSession.Preview();
    default:
        return FSession.Work();
    }
}

// The preview has a label map of its own; the work layer's map would not line up with it.
const TDABSelect* TfrmColorPainting::ShownLabels() const {
    return FViewMode == 2 ? FSession.PreviewRegions() : FSession.Regions();
}

// R is in view pixels and Limit is the rectangle a dab returned. The drawing goes into the view's
// bitmap first, and Invalidate then asks for that part to be shown.
void TfrmColorPainting::RepaintView(QRect R, bool Overlay, std::optional<TRect> Limit) {
    const TDABLayer* Layer = ShownLayer();
    if (!Layer || Image1->Bitmap().isNull()) return;
    const QPoint Offset = ViewOffset();
    TWorkspaceView View;
    View.Layer = Layer;
    View.Canvas = QSize(Layer->W, Layer->H);
    View.Grey = 127;
    View.Sampling = TViewSampling::Box;
    View.Sums = FSession.SumsOf(Layer);
    View.Overlay = Overlay ? TViewOverlay::Regions : TViewOverlay::None;
    View.Labels = ShownLabels();
    // The preview was built for the current zoom, so it is drawn one to one; at a zoom of 200 it
    // would otherwise be enlarged twice.
    View.Zoom = FViewMode == 2 ? 100 : Zoom();
    // In preview mode a negative offset is raised to 0: -40 becomes 0, while 120 stays.
    View.Offset = FViewMode == 2 ? QPoint(std::max(Offset.x(), 0), std::max(Offset.y(), 0)) : Offset;
    View.Rect = R;
    View.Limit = Limit;
    PaintWorkspaceView(Image1->Bitmap(), View);
    Image1->Invalidate(R);
}

QSize TfrmColorPainting::CanvasSize() const {
    return FSession.Active() ? QSize(FSession.Width(), FSession.Height()) : QSize();
}

void TfrmColorPainting::PaintViewRect(const QRect& R) {
    RepaintView(R, FOverlay);
}

bool TfrmColorPainting::BrushToolCurrent() const {
    return HasOutline(FTool);
}

int TfrmColorPainting::BrushSize() const {
    return edtBrushSize->value();
}

// Goes through the slider so that its slot stores the size for the tool and updates the brush. The
// slider also clamps it to 1 to 1000.
void TfrmColorPainting::SetBrushSize(int Size) {
    trbBrushSize->setValue(Size);
}

void TfrmColorPainting::EnterPressed() {
    RzBitBtn1->click();
}

bool TfrmColorPainting::WorkspaceKeyDown(int Key, Qt::KeyboardModifiers Modifiers) {
    // Either the frame's record of the held key or the event's own modifier is enough. False tells
    // the frame that the key was not used here.
    if (!Frame->Ctrl() && !(Modifiers & Qt::ControlModifier)) return false;
    if (Key == Qt::Key_Z)
        ActUndo();
    else if (Key == Qt::Key_D)
        actDeselect();
    else
        return false;
    return true;
}

// ---- tools ----

int TfrmColorPainting::ButtonTool() const {
    // The group gives -1 when no button is checked.
    return FTools->checkedId() > 0 ? FTools->checkedId() : cptNone;
}

void TfrmColorPainting::ToolButtonClicked(int Tool) {
    // The tool has to change before the sliders do, because their slots write into the slot of
    // FTool. Going from tool 5 at size 200 to tool 4 at 75, the reverse order would store 75 for
    // tool 5.
    UpdateCurrentTool();
    if (Tool != cptHand && Tool != cptZoomIn) {
        trbBrushSize->setValue(ToolSizes[size_t(Tool)]);
        if (IsColourBrush(Tool)) trbBrushOpacity->setValue(ToolOpacities[size_t(Tool)]);
    }
    // Needed even after the sliders were set, as an unchanged slider emits nothing and the new
    // tool may still have another colour or hardness.
    ApplyBrushSettings();
    UpdateCirCursor();
}

void TfrmColorPainting::UpdateCurrentTool() {
    // Image1MouseUp decides by FTool whether to end a stroke, so a tool change during a drag would
    // leave a colour stroke open. The change waits for the button's release.
    if (FMouseDown) {
        FDeferredTool = true;
        return;
    }
    // Combines the checked button with the held keys, so a key can lend another tool for a while
    // without changing which button is checked.
    const int Tool = DeriveTool({ButtonTool(), Frame->Alt(), Frame->Space(), Frame->Ctrl()}, FTool);
    if (Tool != FTool) SelectTool(Tool);
    UpdateCirCursor();
}

void TfrmColorPainting::SelectTool(int Tool) {
    if (Tool == FTool) return;
    // A point far outside an image, so that the new tool's spacing is not measured from the
    // previous tool's last dab.
    FLastDab = QPoint(-1000000, -1000000);
    FTool = Tool;
    // From here the settings common to the brushes are made, and the branches below change only
    // what differs for their tool.
    Frame->SetPanTool(false);
    trbBrushOpacity->setEnabled(false);
    edtBrushOpacity->setEnabled(false);
    trbBrushSize->setEnabled(true);
    edtBrushSize->setEnabled(true);
    Shape1->setEnabled(true);
    chkMultiplyColor->hide();
    // Brushes hide the system cursor because the outline ring takes its place.
    Qt::CursorShape Cursor = Qt::BlankCursor;
    if (Tool == cptHand || Tool == cptZoomIn || Tool == cptZoomOut) {
        Cursor = Tool == cptHand ? Qt::OpenHandCursor : Qt::CrossCursor;
        Frame->SetPanTool(Tool == cptHand);
        trbBrushSize->setEnabled(false);
        edtBrushSize->setEnabled(false);
    } else if (IsRegionBrush(Tool)) {
        // Region brushes edit the label map, so it must be visible; the colour tools turn it off
        // to show the true colours.
        SetLabelOverlay(true);
    } else if (Tool == cptColorBrush) {
        SetLabelOverlay(false);
        chkMultiplyColor->show();
        trbBrushOpacity->setEnabled(true);
        edtBrushOpacity->setEnabled(true);
    } else if (Tool == cptPicker) {
        SetLabelOverlay(false);
        Cursor = Qt::PointingHandCursor;
        trbBrushSize->setEnabled(false);
        edtBrushSize->setEnabled(false);
    } else if (IsColourBrush(Tool)) {
        SetLabelOverlay(false);
        chkMultiplyColor->show();
        // For the region colour brushes the opacity can be set only while multiply is ticked;
        // chkMultiplyColorClick keeps the same rule when the box changes.
        trbBrushOpacity->setEnabled(chkMultiplyColor->isChecked());
        edtBrushOpacity->setEnabled(chkMultiplyColor->isChecked());
        Shape1->setEnabled(false);
        ApplyBrushSettings();
    }
    Image1->setCursor(Cursor);
    if (!HasOutline(Tool)) Frame->HideBrushOutline();
}

void TfrmColorPainting::ApplyBrushSettings() {
    // Changes made while hidden are not lost: the values stay in the controls and arrays, and
    // showEvent comes back here once the session is open.
    if (!isVisible() || !FSession.Active()) return;
    const TBrushColour Colour = BrushColourOf(FTool, RegionColours, PackColour(FSwatch),
                                              trbBrushOpacity->value(), chkMultiplyColor->isChecked());
    // A tool number outside the array gets hardness 0 instead of a read past its ends.
    const int Hardness = FTool >= 0 && FTool < kColorPaintToolSlots ? ToolHardness[size_t(FTool)] : 0;
    FSession.SetBrush(edtBrushSize->value(), Hardness, Colour);
}

void TfrmColorPainting::ComputeRegionColors() {
    // The namespace prefix is needed, since the plain name would find this member instead. Set
    // Adjustments before calling.
    RegionColours = tessel::ComputeRegionColors(Adjustments);
    ApplyBrushSettings();
}

void TfrmColorPainting::SetLabelOverlay(bool On) {
    if (On != FOverlay) {
        FOverlay = On;
        RepaintAll();
    }
    // Outside the test above, because ColorsApplied may have changed while the overlay did not.
    SetPaintCaption();
}

void TfrmColorPainting::ApplyToolAt(int Tool, int X, int Y) {
    // X and Y are document pixels, not view pixels. The point is kept so that Image1MouseMove can
    // measure the distance to the next dab.
    FLastDab = QPoint(X, Y);
    if (Tool == cptZoomIn || Tool == cptZoomOut) {
        const int NewZoom = StepZoomPercent(Zoom(), Tool == cptZoomIn);
        // A click beside the image does not zoom. The centre is given in pixels of the new zoom,
        // so the clicked point moves to the middle: X 300 at 200 percent becomes 600.
        if (FSession.Contains(X, Y))
            SetZoom(NewZoom, int(std::nearbyint(X * NewZoom / 100.0)),
                    int(std::nearbyint(Y * NewZoom / 100.0)));
    } else if (IsRegionBrush(Tool)) {
        RepaintView(QRect(QPoint(0, 0), ViewSize()), true, FSession.RegionDab(RegionBrushLabel(Tool), X, Y));
    } else if (IsColourBrush(Tool)) {
        RepaintView(QRect(QPoint(0, 0), ViewSize()), false,
                    FSession.ColourDab(Tool, X, Y, chkMultiplyColor->isChecked(), Adjustments));
    } else if (Tool == cptPicker && FSession.Contains(X, Y)) {
        const uint32_t C = FSession.Work()->GetColorAt(X, Y, 1);
        // Red is in the low byte: 0x3060C0 gives red 192, green 96 and blue 48. The sample comes
        // from the work layer, so it includes colours painted so far.
        FSwatch = QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
        Shape1->setStyleSheet(QString("background-color: %1").arg(FSwatch.name()));
        ApplyBrushSettings();
    }
}

// ---- mouse ----

void TfrmColorPainting::Image1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
    if (Button != Qt::LeftButton || !FSession.Active()) return;
    FMouseDown = true;
    const QPoint P = Frame->DocumentPoint(QPoint(X, Y));
    // The stroke must be open before the first dab below, and Image1MouseUp closes it. Region
    // brushes open none.
    if (IsColourBrush(FTool)) FSession.BeginStroke(Adjustments);
    // Lays the first dab, so a click without movement still paints. The zoom tool acts only here,
    // because moves skip tools without an outline.
    if (FTool >= cptZoomIn && FTool <= cptBackgroundBrush && FTool != 15) ApplyToolAt(FTool, P.x(), P.y());
}

void TfrmColorPainting::Image1MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers, int X, int Y) {
    // Comes before the tests below, so the frame knows the pointer's place for tools without an
    // outline too.
    Frame->SetPointer(QPoint(X, Y));
    if (!HasOutline(FTool) || !FSession.Active()) return;
    UpdateCirCursor();
    // FMouseDown also requires that the press was accepted by Image1MouseDown, so a drag that
    // began elsewhere does not paint.
    if (!(Buttons & Qt::LeftButton) || !FMouseDown) return;
    const QPoint P = Frame->DocumentPoint(QPoint(X, Y));
    const double D = DabSpacing(FTool, FSession.WorkRadius());
    const double DX = P.x() - FLastDab.x(), DY = P.y() - FLastDab.y();
    // Squares are compared, which saves a root. With a spacing of 10, a move of (6, 8) gives 100
    // and lays nothing, while (7, 8) gives 113 and does. FLastDab moves only with a dab, so small
    // moves add up.
    if (DX * DX + DY * DY > D * D) ApplyToolAt(FTool, P.x(), P.y());
}

void TfrmColorPainting::Image1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, int, int) {
    if (Button != Qt::LeftButton) return;
    // Comes before a waiting tool change, while FTool is still the tool that began the stroke.
    if (IsColourBrush(FTool)) FSession.EndStroke();
    // Must be cleared before UpdateCurrentTool, which would otherwise postpone the change again.
    FMouseDown = false;
    if (FDeferredTool) {
        FDeferredTool = false;
        UpdateCurrentTool();
    }
}

void TfrmColorPainting::UpdateCirCursor() {
    if (!HasOutline(FTool)) {
        Frame->HideBrushOutline();
        return;
    }
    const int Size = edtBrushSize->value();
    // Region brushes show their full size, the others 0.6 of it: a size of 75 gives a ring of 45.
    Frame->PlaceBrushOutline(IsRegionBrush(FTool) ? Size : std::nearbyint(0.6 * Size));
}

// ---- the preview ----

void TfrmColorPainting::TmrPreviewTimer() {
    // The dialog's exec runs its own event loop, so this timer keeps firing while Button1Click
    // waits in it.
    TfrmAdjustPaintColors* Dlg = frmAdjustPaintColors;
    if (!Dlg->isVisible()) return;
    if (Dlg->JustShown) {
        Dlg->JustShown = 0;
        RefreshPreview();
    }
    if (Dlg->Changed) {
        // Cleared before the slow work, so a change signalled meanwhile is picked up at the next
        // tick.
        Dlg->Changed = 0;
        Adjustments = Dlg->Adjustments;
        ComputeRegionColors();
        RefreshPreview();
    }
}

void TfrmColorPainting::RefreshPreview() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FSession.RefreshPreview(Adjustments);
    RepaintView(QRect(QPoint(0, 0), ViewSize()), false);
    QApplication::restoreOverrideCursor();
}

// ---- commands ----

void TfrmColorPainting::Button1Click() {
    if (!FSession.Active()) return;
    const int OldMode = FViewMode;
    // Its destructor runs on OK, on Cancel and when an exception leaves the method. The timer
    // stops and the view mode goes back before the preview region is freed, so nothing draws from
    // it afterwards.
    struct TRestore {
        TfrmColorPainting& F;
        int Mode;
        ~TRestore() {
            F.TmrPreview->stop();
            F.FViewMode = Mode;
            F.FOverlay = false;
            F.RepaintAll();
            F.FSession.FreePreviewRegion();
            F.btnHand->click();
            F.FOverlay = false;
            F.SetPaintCaption();
        }
    } Restore{*this, OldMode};
    QApplication::processEvents();
    // The preview must exist before FViewMode turns to 2, because ShownLayer then hands it to the
    // painting code.
    FSession.CreatePreviewRegion(Zoom(), ViewOffset(), QRect(QPoint(0, 0), ViewSize()));
    FViewMode = 2;
    frmAdjustPaintColors->SetRegionAdjustments(Adjustments);
    // Started before exec, which does not return until the dialog closes.
    TmrPreview->start();
    if (frmAdjustPaintColors->exec() == QDialog::Accepted) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Taken once more, as the last slider change may have come after the timer's final tick.
        Adjustments = frmAdjustPaintColors->Adjustments;
        ComputeRegionColors();
        // Until now only the preview was recoloured; this applies the shifts to the work layer,
        // and Restore repaints the view on leaving.
        FSession.PaintAll(Adjustments);
        QApplication::restoreOverrideCursor();
    }
}

void TfrmColorPainting::ActUndo() {
    FSession.Undo(Adjustments);
    // Undo is handed Adjustments, and the brush colours must agree with whatever they hold
    // afterwards.
    ComputeRegionColors();
    RepaintAll();
}

void TfrmColorPainting::BtnResetClick() {
    FSession.Reset(Adjustments);
    RepaintAll();
    SetPaintCaption();
}

void TfrmColorPainting::actDeselect() {
    FSession.ClearRegions();
    RepaintAll();
}

void TfrmColorPainting::btnOrigViewDown() {
    FViewMode = 0;
    // Passes false without touching FOverlay, since the labels belong to the work layer and not to
    // the snapshot.
    RepaintView(QRect(QPoint(0, 0), ViewSize()), false);
}

void TfrmColorPainting::btnOrigViewUp() {
    FViewMode = 1;
    FOverlay = false;
    RepaintAll();
    SetPaintCaption();
}

// ---- brush controls ----

// ---- the brush options window ----

int TfrmColorPainting::ToolOptionsLayout() const {
    // TakeBrushOptionValues relies on these numbers too: 3 means size only, and a negative one
    // means the tool has no options. The colour brush is tested before the wider colour brush test
    // to get its own layout.
    if (IsRegionBrush(FTool)) return 3;
    if (FTool == cptColorBrush) return 1;
    if (IsColourBrush(FTool)) return 4;
    return -1;
}

QString TfrmColorPainting::BrushOptionsCaption() const {
    return GroupBox1->title();
}

TWorkspaceBrush TfrmColorPainting::BrushOptionValues() const {
    // Clamped so that a tool number outside the arrays reads the nearest slot.
    const size_t Tool = size_t(std::clamp(FTool, 0, kColorPaintToolSlots - 1));
    return {ToolSizes[Tool], ToolOpacities[Tool], ToolHardness[Tool], 0};
}

void TfrmColorPainting::TakeBrushOptionValues(const TWorkspaceBrush& Values) {
    const int Layout = ToolOptionsLayout();
    // Past this point FTool is a brush, which makes it a usable index for the hardness below.
    if (Layout < 0) return;
    trbBrushSize->setValue(Values.Size);
    if (Layout == 3) return; // the region brushes have a size only
    if (FTool == cptColorBrush) trbBrushOpacity->setValue(Values.Opacity);
    // Hardness has no control in this window, so no slot stores it or updates the brush; both are
    // done by hand here.
    ToolHardness[size_t(FTool)] = Values.Hardness;
    ApplyBrushSettings();
}

void TfrmColorPainting::HideBrushOutline() {
    Frame->HideBrushOutline();
}

void TfrmColorPainting::trbBrushSizeChange() {
    // Setting the spin box does not emit editingFinished, so the two controls do not call each
    // other in a loop.
    edtBrushSize->setValue(trbBrushSize->value());
    // The hand and zoom tools have no brush size, so a slider change under them is not remembered.
    if (FTool >= 0 && FTool < kColorPaintToolSlots && FTool != cptHand && FTool != cptZoomIn &&
        FTool != cptZoomOut)
        ToolSizes[size_t(FTool)] = trbBrushSize->value();
    ApplyBrushSettings();
    UpdateCirCursor();
}

void TfrmColorPainting::trbBrushOpacityChange() {
    // Whole-number division drops the fraction: 255 shows 100, 128 shows 50 and 1 shows 0.
    edtBrushOpacity->setValue(trbBrushOpacity->value() * 100 / 255);
    if (FTool >= 0 && FTool < kColorPaintToolSlots && IsColourBrush(FTool))
        ToolOpacities[size_t(FTool)] = trbBrushOpacity->value();
    ApplyBrushSettings();
    UpdateCirCursor();
}

void TfrmColorPainting::chkMultiplyColorClick() {
    // The colour brush uses its opacity with or without multiply, so only the other brushes depend
    // on the box.
    const bool Enabled = FTool == cptColorBrush || chkMultiplyColor->isChecked();
    trbBrushOpacity->setEnabled(Enabled);
    edtBrushOpacity->setEnabled(Enabled);
    ApplyBrushSettings();
}

void TfrmColorPainting::Shape1Click() {
    const QColor Chosen = QColorDialog::getColor(FSwatch, this);
    // Cancelling the colour dialog returns an invalid colour, and the old swatch is then kept.
    if (!Chosen.isValid()) return;
    FSwatch = Chosen;
    Shape1->setStyleSheet(QString("background-color: %1").arg(FSwatch.name()));
    ApplyBrushSettings();
}

} // namespace tessel
