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

// The brush outline: a circle drawn over the view, letting the mouse through.
class TBrushOutline : public QWidget {
public:
    explicit TBrushOutline(QWidget* Parent) : QWidget(Parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Lime on a dark ring, seen on light and dark photos alike.
        QPainter P(this);
        P.setRenderHint(QPainter::Antialiasing);
        P.setPen(QPen(QColor(0, 0, 0, 160), 3));
        P.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
        P.setPen(QPen(QColor(0, 255, 0), 1));
        P.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
};

struct TToolDefaults {
    int Tool, Size, Opacity;
};
constexpr TToolDefaults kToolDefaults[] = {
    {4, 75, 0},   {5, 200, 0},  {6, 50, 0},    {7, 100, 0},  {8, 25, 0},     {9, 200, 255}, {11, 200, 50},
    {12, 50, 50}, {13, 75, 50}, {14, 200, 50}, {16, 200, 0}, {17, 200, 255}, {18, 200, 255}};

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
    if (IsRegionBrush(Tool)) return 0.1 * Radius;
    if (Radius < 60) return 0.07 * Radius;
    if (Radius < 150) return 0.1 * Radius;
    return 0.4 * Radius;
}

bool HasOutline(int Tool) {
    return IsRegionBrush(Tool) || IsColourBrush(Tool);
}

} // namespace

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
    for (QAbstractButton* B : FTools->buttons())
        Tools->addWidget(B);
    Tools->addStretch(1);
    connect(FTools, &QButtonGroup::idClicked, this, &TfrmColorPainting::ToolButtonClicked);

    PnImage = new QWidget(this);
    PnImage->setObjectName("PnImage");
    Image1 = new TViewCanvas(PnImage);
    Image1->setObjectName("Image1");
    Image1->setMouseTracking(true);
    (new QVBoxLayout(PnImage))->setContentsMargins(0, 0, 0, 0);
    PnImage->layout()->addWidget(Image1);
    CirCursor = new TBrushOutline(Image1);
    CirCursor->setObjectName("CirCursor");
    Image1->installEventFilter(new TPanCursorFilter(this, FPanPressCursor, FPanCursor));
    connect(Image1, &TViewCanvas::MouseDown, this, &TfrmColorPainting::Image1MouseDown);
    connect(Image1, &TViewCanvas::MouseMove, this, &TfrmColorPainting::Image1MouseMove);
    connect(Image1, &TViewCanvas::MouseUp, this, &TfrmColorPainting::Image1MouseUp);
    connect(Image1, &TViewCanvas::MouseLeave, CirCursor, &QWidget::hide);
    connect(Image1, &TViewCanvas::StartDrag, this, [this] {
        if (FTool != cptHand) return;
        FPanning = true;
        FPanStartCursor = FPanPressCursor;
        FPanStartOrigin = FOffset;
    });
    connect(Image1, &TViewCanvas::EndDrag, this, &TfrmColorPainting::PanFinished);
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

    cmbZoom = new QComboBox(this);
    cmbZoom->setObjectName("cmbZoom");
    cmbZoom->setEditable(true);
    cmbZoom->setInsertPolicy(QComboBox::NoInsert);
    cmbZoom->setCompleter(nullptr);
    cmbZoom->addItems({"150%", "100%", "75%", "66%", "50%", "25%", "20%"});
    auto Button = [this](const char* Name) {
        auto* B = new QPushButton(this);
        B->setObjectName(Name);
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
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setTextVisible(false);
    Side->addWidget(ProgressBar1);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->hide();
    FProgressSink = std::make_unique<TProgressBarSink>(ProgressBar1);
    FLogSink = std::make_unique<TMemoLogSink>(Memo1);
    auto* Row = new QHBoxLayout(this);
    Row->addWidget(Pntoolbar);
    Row->addWidget(PnImage, 1);
    Row->addLayout(Side);

    tmrUpdateUI = new QTimer(this);
    tmrUpdateUI->setObjectName("tmrUpdateUI");
    tmrUpdateUI->setInterval(50);
    TmrPreview = new QTimer(this);
    TmrPreview->setObjectName("TmrPreview");
    TmrPreview->setInterval(10);
    connect(tmrUpdateUI, &QTimer::timeout, this, &TfrmColorPainting::tmrUpdateUITimer);
    connect(TmrPreview, &QTimer::timeout, this, &TfrmColorPainting::TmrPreviewTimer);

    connect(trbBrushSize, &QSlider::valueChanged, this, &TfrmColorPainting::trbBrushSizeChange);
    connect(trbBrushOpacity, &QSlider::valueChanged, this, &TfrmColorPainting::trbBrushOpacityChange);
    connect(edtBrushSize, &QSpinBox::editingFinished, this, [this] {
        if (edtBrushSize->value() < trbBrushSize->minimum())
            edtBrushSize->setValue(trbBrushSize->value());
        else
            trbBrushSize->setValue(edtBrushSize->value());
        trbBrushSizeChange();
    });
    connect(edtBrushOpacity, &QSpinBox::editingFinished, this, [this] {
        trbBrushOpacity->setValue(int(std::nearbyint(edtBrushOpacity->value() * 255 / 100.0)));
        trbBrushOpacityChange();
    });
    connect(chkMultiplyColor, &QCheckBox::clicked, this, &TfrmColorPainting::chkMultiplyColorClick);
    connect(Shape1, &QPushButton::clicked, this, &TfrmColorPainting::Shape1Click);
    connect(cmbZoom, &QComboBox::activated, this, &TfrmColorPainting::ApplyZoomText);
    connect(cmbZoom->lineEdit(), &QLineEdit::editingFinished, this, &TfrmColorPainting::cmbZoomExit);
    connect(Button1, &QPushButton::clicked, this, &TfrmColorPainting::Button1Click);
    connect(btnUndo, &QPushButton::clicked, this, &TfrmColorPainting::ActUndo);
    connect(BtnReset, &QPushButton::clicked, this, &TfrmColorPainting::BtnResetClick);
    connect(btnOrigView, &QPushButton::pressed, this, &TfrmColorPainting::btnOrigViewDown);
    connect(btnOrigView, &QPushButton::released, this, &TfrmColorPainting::btnOrigViewUp);
    connect(RzBitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    frmAdjustPaintColors = new TfrmAdjustPaintColors(this);
    frmAdjustPaintColors->Text = FText;
    trbBrushSize->setValue(ToolSizes[cptFaceSelect]);
    trbBrushOpacity->setValue(255);
    Shape1->setStyleSheet(QString("background-color: %1").arg(FSwatch.name()));
}

TfrmColorPainting::~TfrmColorPainting() {
    // At exit as after every showing.
    FormDestroy();
    if (&ProgressBar() == FProgressSink.get()) SetProgressControls(nullptr, nullptr);
}

QToolButton* TfrmColorPainting::ToolButton(const char* Name, int Tool) {
    auto* B = new QToolButton(Pntoolbar);
    B->setObjectName(Name);
    B->setCheckable(true);
    B->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    B->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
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

void TfrmColorPainting::AttachLayers(const TDABLayer* Source, TDABLayer* Work, TDABSelect* Selection) {
    FSession.AttachLayers(Source, Work, Selection);
    FAttached = Source && Work && Selection;
    // The workspace fills the screen; laid out before it shows, so the first paint has its size.
    if (QScreen* Screen = screen()) setGeometry(Screen->availableGeometry());
}

void TfrmColorPainting::FormDestroy() {
    // Runs after every showing and once more at exit: what it frees may be gone already.
    SaveSettings();
    FSession.End();
    TmrPreview->stop();
    tmrUpdateUI->stop();
    qApp->removeEventFilter(this);
}

// ---- settings ----

void TfrmColorPainting::LoadSettings() {
    SettingsStore& Store = SettingsStore::user();
    if (!Store.keyExists(FSettingsKey)) return;
    for (const TAdjustmentValue& V : kAdjustmentValues)
        if (auto Read = Store.readInteger(FSettingsKey, V.Name)) Adjustments.*V.Field = *Read;
    for (int Tool = 0; Tool < kPersistedToolSlots; ++Tool) {
        const std::string Id = std::to_string(Tool);
        if (auto V = Store.readInteger(FSettingsKey, "brushSize" + Id))
            ToolSizes[size_t(Tool)] = std::clamp(*V, 0, 1000);
        if (auto V = Store.readInteger(FSettingsKey, "brushOpacity" + Id))
            ToolOpacities[size_t(Tool)] = std::clamp(*V, 0, 255);
        if (auto V = Store.readInteger(FSettingsKey, "brushHardness" + Id))
            ToolHardness[size_t(Tool)] = std::clamp(*V, 0, 255);
    }
}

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
    SetProgressControls(FProgressSink.get(), FLogSink.get());
    ProgressBar().setTotal(6);
    ProgressBar().setPosition(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FSession.Begin();
    FOffset = QPoint(0, 0);
    FZoom = 100;
    FViewMode = 1;
    FOverlay = false;
    if (layout()) layout()->activate();
    RepaintAll();
    ProgressBar().step();
    SetZoom(100, 0, 0);
    tmrUpdateUI->start();
    FPanning = false;
    LoadSettings();
    qApp->installEventFilter(this);
    ComputeRegionColors();
    SetPaintCaption();
    FTool = cptNone;
    btnHand->click();
    QApplication::restoreOverrideCursor();
    ProgressBar().setPosition(6);
    FMouseDown = FDeferredTool = false;
}

void TfrmColorPainting::hideEvent(QHideEvent* Event) {
    if (CloseBrushOptions) CloseBrushOptions();
    QDialog::hideEvent(Event);
}

void TfrmColorPainting::ViewResized() {
    if (!FSession.Active() || !isVisible()) return;
    SetZoom(FZoom, FOffset.x(), FOffset.y());
    ApplyBrushSettings();
}

// ---- view ----

QSize TfrmColorPainting::ViewSize() const {
    return Image1->Bitmap().size();
}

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

const TDABSelect* TfrmColorPainting::ShownLabels() const {
    return FViewMode == 2 ? FSession.PreviewRegions() : FSession.Regions();
}

void TfrmColorPainting::RepaintView(QRect R, bool Overlay, std::optional<TRect> Limit) {
    const TDABLayer* Layer = ShownLayer();
    if (!Layer || Image1->Bitmap().isNull()) return;
    TColorViewArgs Args;
    Args.Zoom = FViewMode == 2 ? 100 : FZoom;
    Args.Overlay = Overlay;
    Args.Smooth = true;
    Args.Rect = R;
    Args.Offset = FViewMode == 2 ? QPoint(std::max(FOffset.x(), 0), std::max(FOffset.y(), 0)) : FOffset;
    Args.Limit = Limit;
    Args.Sums = FSession.SumsOf(Layer);
    PaintColorView(Image1->Bitmap(), *Layer, ShownLabels(), Args);
    Image1->Invalidate(R);
}

void TfrmColorPainting::SetZoom(int NewZoom, int CX, int CY) {
    FZoom = std::clamp(NewZoom, kMinZoom, kMaxZoom);
    const QSize View = ViewSize();
    FOffset = ClampViewOrigin(QPoint(View.width() / 2 - CX, View.height() / 2 - CY),
                              QSize(FSession.Width(), FSession.Height()), FZoom, View);
    RepaintAll();
    cmbZoom->setEditText(QString("%1%").arg(FZoom));
}

void TfrmColorPainting::ScrollViewTo(int X, int Y) {
    const QPoint Wanted =
        ClampViewOrigin(QPoint(X, Y), QSize(FSession.Width(), FSession.Height()), FZoom, ViewSize());
    for (const QRect& Strip : MoveViewOrigin(Image1->Bitmap(), FOffset, Wanted))
        if (!Strip.isEmpty()) RepaintView(Strip, FOverlay);
    Image1->Invalidate();
}

void TfrmColorPainting::ApplyZoomText() {
    QString T = cmbZoom->currentText().trimmed();
    T.chop(1);
    bool Number = false;
    const int Typed = T.trimmed().toInt(&Number);
    if (!Number) {
        cmbZoom->setEditText(QString("%1%").arg(FZoom));
        return;
    }
    const int NewZoom = std::clamp(Typed, kMinZoom, kMaxZoom);
    cmbZoom->setEditText(QString("%1%").arg(NewZoom));
    if (NewZoom != FZoom) {
        const QSize View = ViewSize();
        SetZoom(NewZoom, View.width() / 2 - FOffset.x(), View.height() / 2 - FOffset.y());
    }
}

void TfrmColorPainting::cmbZoomExit() {
    QString T = cmbZoom->currentText().trimmed();
    if (!T.endsWith('%')) T += '%';
    cmbZoom->setEditText(T);
    ApplyZoomText();
}

QPoint TfrmColorPainting::DocumentPoint(int X, int Y) const {
    return QPoint(int(std::trunc((X - FOffset.x()) * 100.0 / FZoom)),
                  int(std::trunc((Y - FOffset.y()) * 100.0 / FZoom)));
}

// ---- tools ----

int TfrmColorPainting::ButtonTool() const {
    return FTools->checkedId() > 0 ? FTools->checkedId() : cptNone;
}

void TfrmColorPainting::ToolButtonClicked(int Tool) {
    UpdateCurrentTool();
    if (Tool != cptHand && Tool != cptZoomIn) {
        trbBrushSize->setValue(ToolSizes[size_t(Tool)]);
        if (IsColourBrush(Tool)) trbBrushOpacity->setValue(ToolOpacities[size_t(Tool)]);
    }
    ApplyBrushSettings();
    UpdateCirCursor();
}

void TfrmColorPainting::UpdateCurrentTool() {
    if (FMouseDown) {
        FDeferredTool = true;
        return;
    }
    const int Tool = DeriveTool({ButtonTool(), FAlt, FSpace, FCtrl}, FTool);
    if (Tool != FTool) SelectTool(Tool);
    UpdateCirCursor();
}

void TfrmColorPainting::SelectTool(int Tool) {
    if (Tool == FTool) return;
    FLastDab = QPoint(-1000000, -1000000);
    FTool = Tool;
    Image1->SetDragAutomatic(false);
    trbBrushOpacity->setEnabled(false);
    edtBrushOpacity->setEnabled(false);
    trbBrushSize->setEnabled(true);
    edtBrushSize->setEnabled(true);
    Shape1->setEnabled(true);
    chkMultiplyColor->hide();
    Qt::CursorShape Cursor = Qt::BlankCursor;
    if (Tool == cptHand || Tool == cptZoomIn || Tool == cptZoomOut) {
        Cursor = Tool == cptHand ? Qt::OpenHandCursor : Qt::CrossCursor;
        Image1->SetDragAutomatic(Tool == cptHand);
        trbBrushSize->setEnabled(false);
        edtBrushSize->setEnabled(false);
    } else if (IsRegionBrush(Tool)) {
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
        trbBrushOpacity->setEnabled(chkMultiplyColor->isChecked());
        edtBrushOpacity->setEnabled(chkMultiplyColor->isChecked());
        Shape1->setEnabled(false);
        ApplyBrushSettings();
    }
    Image1->setCursor(Cursor);
    if (!HasOutline(Tool)) CirCursor->hide();
}

void TfrmColorPainting::ApplyBrushSettings() {
    if (!isVisible() || !FSession.Active()) return;
    const TBrushColour Colour = BrushColourOf(FTool, RegionColours, PackColour(FSwatch),
                                              trbBrushOpacity->value(), chkMultiplyColor->isChecked());
    const int Hardness = FTool >= 0 && FTool < kColorPaintToolSlots ? ToolHardness[size_t(FTool)] : 0;
    FSession.SetBrush(edtBrushSize->value(), Hardness, Colour);
}

void TfrmColorPainting::ComputeRegionColors() {
    RegionColours = tessel::ComputeRegionColors(Adjustments);
    ApplyBrushSettings();
}

void TfrmColorPainting::SetLabelOverlay(bool On) {
    if (On != FOverlay) {
        FOverlay = On;
        RepaintAll();
    }
    SetPaintCaption();
}

void TfrmColorPainting::ApplyToolAt(int Tool, int X, int Y) {
    FLastDab = QPoint(X, Y);
    if (Tool == cptZoomIn || Tool == cptZoomOut) {
        const int NewZoom = StepZoomPercent(FZoom, Tool == cptZoomIn);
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
        FSwatch = QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
        Shape1->setStyleSheet(QString("background-color: %1").arg(FSwatch.name()));
        ApplyBrushSettings();
    }
}

// ---- mouse ----

void TfrmColorPainting::Image1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
    if (Button == Qt::RightButton && FSession.Active() && ToggleBrushOptions) {
        ToggleBrushOptions(X, Y);
        return;
    }
    if (Button != Qt::LeftButton || !FSession.Active()) return;
    FPointer = QPoint(X, Y);
    FMouseDown = true;
    const QPoint P = DocumentPoint(X, Y);
    if (IsColourBrush(FTool)) FSession.BeginStroke(Adjustments);
    if (FTool >= cptZoomIn && FTool <= cptBackgroundBrush && FTool != 15) ApplyToolAt(FTool, P.x(), P.y());
}

void TfrmColorPainting::Image1MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers, int X, int Y) {
    FPointer = QPoint(X, Y);
    if (!HasOutline(FTool) || !FSession.Active()) return;
    UpdateCirCursor();
    if (!(Buttons & Qt::LeftButton) || !FMouseDown) return;
    const QPoint P = DocumentPoint(X, Y);
    const double D = DabSpacing(FTool, FSession.WorkRadius());
    const double DX = P.x() - FLastDab.x(), DY = P.y() - FLastDab.y();
    if (DX * DX + DY * DY > D * D) ApplyToolAt(FTool, P.x(), P.y());
}

void TfrmColorPainting::Image1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, int, int) {
    if (Button != Qt::LeftButton) return;
    if (IsColourBrush(FTool)) FSession.EndStroke();
    FMouseDown = false;
    if (FDeferredTool) {
        FDeferredTool = false;
        UpdateCurrentTool();
    }
}

void TfrmColorPainting::UpdateCirCursor() {
    if (!HasOutline(FTool)) {
        CirCursor->hide();
        return;
    }
    const int Size = edtBrushSize->value();
    const int D = IsRegionBrush(FTool) ? Size : int(std::nearbyint(0.6 * Size));
    const int S = std::max(1, int(std::nearbyint(D * FZoom / 100.0)));
    Image1->setCursor(S > 8 ? Qt::BlankCursor : Qt::CrossCursor);
    CirCursor->setGeometry(FPointer.x() - S / 2, FPointer.y() - S / 2, S, S);
    CirCursor->setVisible(S > 8 && Image1->rect().contains(FPointer));
}

// ---- panning and timers ----

void TfrmColorPainting::PanStep() {
    const QPoint Wanted = FPanStartOrigin + (FPanCursor - FPanStartCursor);
    if (Wanted != FOffset) ScrollViewTo(Wanted.x(), Wanted.y());
}

void TfrmColorPainting::PanFinished() {
    if (!FPanning) return;
    PanStep();
    FPanning = false;
}

void TfrmColorPainting::tmrUpdateUITimer() {
    if (!isActiveWindow()) return;
    if (FPanning) PanStep();
    if (!PnImage->rect().contains(PnImage->mapFromGlobal(QCursor::pos()))) CirCursor->hide();
}

void TfrmColorPainting::TmrPreviewTimer() {
    TfrmAdjustPaintColors* Dlg = frmAdjustPaintColors;
    if (!Dlg->isVisible()) return;
    if (Dlg->JustShown) {
        Dlg->JustShown = 0;
        RefreshPreview();
    }
    if (Dlg->Changed) {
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
    FSession.CreatePreviewRegion(FZoom, FOffset, QRect(QPoint(0, 0), ViewSize()));
    FViewMode = 2;
    frmAdjustPaintColors->SetRegionAdjustments(Adjustments);
    TmrPreview->start();
    if (frmAdjustPaintColors->exec() == QDialog::Accepted) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Adjustments = frmAdjustPaintColors->Adjustments;
        ComputeRegionColors();
        FSession.PaintAll(Adjustments);
        QApplication::restoreOverrideCursor();
    }
}

void TfrmColorPainting::ActUndo() {
    FSession.Undo(Adjustments);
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
    if (IsRegionBrush(FTool)) return 3;
    if (FTool == cptColorBrush) return 1;
    if (IsColourBrush(FTool)) return 4;
    return -1;
}

TfrmColorPainting::TBrushValues TfrmColorPainting::BrushOptionValues() const {
    const size_t Tool = size_t(std::clamp(FTool, 0, kColorPaintToolSlots - 1));
    return {ToolSizes[Tool], ToolOpacities[Tool], ToolHardness[Tool]};
}

void TfrmColorPainting::TakeBrushOptionValues(const TBrushValues& Values) {
    const int Layout = ToolOptionsLayout();
    if (Layout < 0) return;
    trbBrushSize->setValue(Values.Size);
    if (Layout == 3) return; // the region brushes have a size only
    if (FTool == cptColorBrush) trbBrushOpacity->setValue(Values.Opacity);
    ToolHardness[size_t(FTool)] = Values.Hardness;
    ApplyBrushSettings();
}

void TfrmColorPainting::HideBrushOutline() {
    CirCursor->hide();
}

void TfrmColorPainting::trbBrushSizeChange() {
    edtBrushSize->setValue(trbBrushSize->value());
    if (FTool >= 0 && FTool < kColorPaintToolSlots && FTool != cptHand && FTool != cptZoomIn &&
        FTool != cptZoomOut)
        ToolSizes[size_t(FTool)] = trbBrushSize->value();
    ApplyBrushSettings();
    UpdateCirCursor();
}

void TfrmColorPainting::trbBrushOpacityChange() {
    edtBrushOpacity->setValue(trbBrushOpacity->value() * 100 / 255);
    if (FTool >= 0 && FTool < kColorPaintToolSlots && IsColourBrush(FTool))
        ToolOpacities[size_t(FTool)] = trbBrushOpacity->value();
    ApplyBrushSettings();
    UpdateCirCursor();
}

void TfrmColorPainting::chkMultiplyColorClick() {
    const bool Enabled = FTool == cptColorBrush || chkMultiplyColor->isChecked();
    trbBrushOpacity->setEnabled(Enabled);
    edtBrushOpacity->setEnabled(Enabled);
    ApplyBrushSettings();
}

void TfrmColorPainting::Shape1Click() {
    const QColor Chosen = QColorDialog::getColor(FSwatch, this);
    if (!Chosen.isValid()) return;
    FSwatch = Chosen;
    Shape1->setStyleSheet(QString("background-color: %1").arg(FSwatch.name()));
    ApplyBrushSettings();
}

// ---- keys ----

bool TfrmColorPainting::eventFilter(QObject* Watched, QEvent* Event) {
    if (QApplication::activeModalWidget() != this) return QDialog::eventFilter(Watched, Event);
    if (Event->type() == QEvent::KeyPress) {
        auto* Key = static_cast<QKeyEvent*>(Event);
        const bool InZoomBox = Watched == cmbZoom || Watched == cmbZoom->lineEdit();
        const bool Handled =
            KeyDown(Key->key(), FCtrl || (Key->modifiers() & Qt::ControlModifier), InZoomBox);
        if (Handled) UpdateCurrentTool();
        return Handled;
    }
    if (Event->type() == QEvent::KeyRelease) {
        const bool Handled = KeyUp(static_cast<QKeyEvent*>(Event)->key());
        if (Handled) UpdateCurrentTool();
        return Handled;
    }
    return QDialog::eventFilter(Watched, Event);
}

bool TfrmColorPainting::KeyDown(int Key, bool CtrlHeld, bool InZoomBox) {
    switch (Key) {
    case Qt::Key_Space:
        FSpace = true;
        return true;
    case Qt::Key_Alt:
        FAlt = true;
        return true;
    case Qt::Key_Control:
        FCtrl = true;
        return true;
    case Qt::Key_BracketLeft:
    case Qt::Key_BracketRight:
        if (!HasOutline(FTool)) return false;
        trbBrushSize->setValue(StepBrushSize(edtBrushSize->value(), Key == Qt::Key_BracketRight));
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Minus: {
        if (!CtrlHeld) return false;
        const QSize View = ViewSize();
        SetZoom(StepZoomPercent(FZoom, Key != Qt::Key_Minus), View.width() / 2 - FOffset.x(),
                View.height() / 2 - FOffset.y());
        return true;
    }
    case Qt::Key_Z:
    case Qt::Key_D:
        if (!CtrlHeld) return false;
        if (Key == Qt::Key_Z)
            ActUndo();
        else
            actDeselect();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (InZoomBox) {
            cmbZoomExit();
            Pntoolbar->setFocus();
        } else {
            RzBitBtn1->click();
        }
        return true;
    default:
        return false;
    }
}

bool TfrmColorPainting::KeyUp(int Key) {
    switch (Key) {
    case Qt::Key_Space:
        FSpace = false;
        return true;
    case Qt::Key_Alt:
        FAlt = false;
        return true;
    case Qt::Key_Control:
        FCtrl = false;
        return true;
    default:
        return false;
    }
}

} // namespace tessel
