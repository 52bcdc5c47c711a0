#include "workspaces/FrmAddUniform.h"

#include "adjust/ClickSlider.h"
#include "adjust/DialogParts.h"
#include "adjust/HistogramView.h"
#include "adjust/ViewColorPick.h"
#include "adjust/frmGaussianRadius.h"
#include "adjust/frmHueSat.h"
#include "adjust/frmLevel.h"
#include "adjust/untAdjustColor.h"
#include "catalogue/frmOpenAcadGrown.h"
#include "catalogue/frmOpenUniform.h"
#include "engine/PolygonCut.h"
#include "engine/WorkspaceView.h"
#include "engine/core.h"
#include "imaging/common.h"
#include "platform/Settings.h"
#include "platform/SettingsValues.h"
#include "platform/Sinks.h"
#include "widgets/ViewCanvas.h"
#include "widgets/ViewSteps.h"
#include "widgets/myshape.h"
#include "workspaces/ExtractPanels.h"
#include "workspaces/WorkspaceParts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

// The garment pictures could not be opened: a message of the program itself, the same in
// every language.
constexpr const char* kGarmentNotOpened = "ไม่สามารถเปิดไฟล์เสื้อได้";

struct TSlotDefault {
    int Tool, Size, Opacity, Hardness;
};
constexpr TSlotDefault kSlotDefaults[] = {
    {4, 75, 0, 0},      {5, 50, 0, 0},      {6, 25, 0, 0},    {7, 200, 255, 200}, {8, 200, 255, 200},
    {10, 200, 200, 0},  {11, 200, 255, 0},  {13, 0, 50, 0},   {16, 200, 0, 0},    {17, 200, 255, 0}};

// The grey around the canvas.
constexpr uint8_t kGrey = 127;

TPoint ToTPoint(QPoint P) {
    return {P.x(), P.y()};
}

QPoint ToQPoint(TPoint P) {
    return {P.X, P.Y};
}

} // namespace

TFrmAddUniforms::TFrmAddUniforms(QWidget* Parent, std::string SettingsRoot, TTextLookup Text,
                                 TCatalogueFolders Folders)
    : QDialog(Parent), FSettingsKey(SettingsRoot + "\\AddUniform"), FText(std::move(Text)), FSession(Folders),
      FFolders(std::move(Folders)) {
    setObjectName("FrmAddUniforms");
    setModal(true);
    for (const TSlotDefault& D : kSlotDefaults) {
        BrushSizes[size_t(D.Tool)] = D.Size;
        BrushOpacities[size_t(D.Tool)] = D.Opacity;
        BrushHardnesses[size_t(D.Tool)] = D.Hardness;
    }

    Frame = new TWorkspaceFrame(this, *this, 0);
    Image1 = Frame->Image1;
    cmbZoom = Frame->cmbZoom;
    ProgressBar1 = Frame->ProgressBar1;
    Memo1 = Frame->Memo1;
    Image1->SetDoubleClickApart(true);
    connect(Image1, &TViewCanvas::MouseDown, this, &TFrmAddUniforms::Image1MouseDown);
    connect(Image1, &TViewCanvas::MouseMove, this, &TFrmAddUniforms::Image1MouseMove);
    connect(Image1, &TViewCanvas::MouseUp, this, &TFrmAddUniforms::Image1MouseUp);
    connect(Image1, &TViewCanvas::DoubleClick, this, &TFrmAddUniforms::Image1DblClick);
    QvShape1 = new TQvShape(Image1);
    QvShape1->setObjectName("QvShape1");
    RzLine1 = new TQvShape(Image1);
    RzLine1->setObjectName("RzLine1");
    RzLine2 = new TQvShape(Image1);
    RzLine2->setObjectName("RzLine2");
    for (TQvShape* Shape : {QvShape1, RzLine1, RzLine2}) {
        Shape->SetPen(QPen(QColor(0, 255, 0)));
        Shape->SetInvertingPen(true);
        Shape->SetShape(stPolyLine);
        Shape->hide();
    }
    RzLine1->SetPen(QPen(QColor(128, 128, 128), 2));
    RzLine2->SetPen(QPen(QColor(255, 0, 255)));
    connect(Image1, &TViewCanvas::Resized, this, [this] {
        for (TQvShape* Shape : {QvShape1, RzLine1, RzLine2})
            Shape->setGeometry(Image1->rect());
        if (!isVisible() || !FSession.HasCanvas()) return;
        if (std::exchange(FFitOnShow, false))
            Frame->FitZoom();
        else
            Frame->SetZoom(Frame->Zoom(), Frame->ViewOffset());
        ApplyBrushSettings();
    });

    // The tool bar.
    Pntoolbar = new QWidget(this);
    Pntoolbar->setObjectName("Pntoolbar");
    Pntoolbar->setFocusPolicy(Qt::StrongFocus);
    auto* Tools = new QVBoxLayout(Pntoolbar);
    FToolButtons = new QButtonGroup(this);
    FToolButtons->setExclusive(true);
    for (const auto& Tool : FTools.All())
        if (Tool->Button().Name) Tools->addWidget(ToolButton(*Tool));
    Tools->addStretch(1);
    const auto ById = [this](int Id) { return static_cast<QToolButton*>(FToolButtons->button(Id)); };
    btnHand = ById(utHand);
    btnZoom = ById(utZoomIn);
    btnDeleteAlpha = ById(utEraseGarment);
    btnRecoverAlpha = ById(utRestoreGarment);
    btnJStamp = ById(utPortraitStamp);
    btnJacketStamp = ById(utGarmentStamp);
    btnJFreetransForm = ById(utGarmentTransform);
    btnWarp = ById(utWarp);
    btnCut = ById(utCut);
    btnPFreetransform = ById(utPortraitTransform);
    connect(FToolButtons, &QButtonGroup::idClicked, this, &TFrmAddUniforms::ToolButtonClicked);

    // The options panel.
    pnBrushOptions = new QWidget(this);
    pnBrushOptions->setObjectName("pnBrushOptions");
    GroupBox1 = new TExtractBrushGroup(pnBrushOptions);
    chkStampAlign = new QCheckBox(GroupBox1);
    chkStampAlign->setObjectName("chkStampAlign");
    GroupBox1->layout()->addWidget(chkStampAlign);
    GrpFreetransform = new TFreeTransformGroup(pnBrushOptions);
    grpCutting = new TCuttingGroup(pnBrushOptions);
    GrpJacket = new TBackgroundGroup(pnBrushOptions);
    GrpJacket->setObjectName("GrpJacket");
    GrpMan = new QGroupBox(pnBrushOptions);
    GrpMan->setObjectName("GrpMan");
    btnColorAdjust = NewButton(GrpMan, "btnColorAdjust");
    btnManLevel = NewButton(GrpMan, "btnManLevel");
    auto* ManColumn = new QVBoxLayout(GrpMan);
    ManColumn->addWidget(btnColorAdjust);
    ManColumn->addWidget(btnManLevel);
    grpHistory = new THistoryGroup(pnBrushOptions);
    const auto Button = [](QWidget* Parent, const char* Name) {
        QPushButton* B = NewButton(Parent, Name);
        B->setAutoDefault(false);
        return B;
    };
    for (QPushButton* B : {GrpJacket->BtnOpenBackground, GrpJacket->btnLevel, GrpJacket->BtnHueSat,
                           GrpJacket->btnBlur, btnColorAdjust, btnManLevel})
        B->setAutoDefault(false);
    BtnReset = Button(pnBrushOptions, "BtnReset");
    auto* Options = new QVBoxLayout(pnBrushOptions);
    for (QWidget* W : std::initializer_list<QWidget*>{GroupBox1, GrpFreetransform, grpCutting, GrpJacket, GrpMan,
                                                      grpHistory, BtnReset})
        Options->addWidget(W);
    Options->addStretch(1);
    RzBitBtn1 = Button(this, "RzBitBtn1");
    RzBitBtn2 = Button(this, "RzBitBtn2");
    auto* Side = new QVBoxLayout;
    Side->addWidget(pnBrushOptions, 1);
    Side->addWidget(cmbZoom);
    for (QWidget* W : std::initializer_list<QWidget*>{RzBitBtn1, RzBitBtn2, ProgressBar1})
        Side->addWidget(W);
    auto* SidePanel = new QWidget(this);
    SidePanel->setLayout(Side);
    SidePanel->setFixedWidth(230);
    auto* Row = new QHBoxLayout(this);
    Row->addWidget(Pntoolbar);
    Row->addWidget(Frame->PnImage, 1);
    Row->addWidget(SidePanel);

    frmLevels = new TfrmLevels(this);
    frmHueSats = new TfrmHueSats(this);
    frmGaussianBlur = new TFrmGaussianBlur(this);
    frmAdjustColor = new TfrmAdjustColor(this);
    frmLevels->Texts = frmHueSats->Texts = frmGaussianBlur->Texts = frmAdjustColor->Texts = FText;

    TmrPreview = new QTimer(this);
    TmrPreview->setObjectName("TmrPreview");
    TmrPreview->setInterval(10);
    connect(TmrPreview, &QTimer::timeout, this, &TFrmAddUniforms::TmrPreviewTimer);
    tmrRepeatcommand = new QTimer(this);
    tmrRepeatcommand->setObjectName("tmrRepeatcommand");
    tmrRepeatcommand->setInterval(200);
    connect(tmrRepeatcommand, &QTimer::timeout, this, [this] {
        tmrRepeatcommand->stop();
        if (FTool == utGarmentTransform || FTool == utPortraitTransform) UpdateTransformFrame(true);
    });
    tmrColorPicker = new QTimer(this);
    tmrColorPicker->setObjectName("tmrColorPicker");
    tmrColorPicker->setInterval(100);
    connect(tmrColorPicker, &QTimer::timeout, this, &TFrmAddUniforms::AnswerFacePick);

    connect(GroupBox1->trbBrushSize, &QSlider::valueChanged, this, &TFrmAddUniforms::trbBrushSizeChange);
    connect(GroupBox1->trbBrushOpacity, &QSlider::valueChanged, this, &TFrmAddUniforms::trbBrushOpacityChange);
    connect(GroupBox1->trbBrushHardness, &QSlider::valueChanged, this,
            &TFrmAddUniforms::trbBrushHardnessChange);
    connect(GrpFreetransform->Button2, &QPushButton::clicked, this, [this] {
        if (FFreeTransform) FinishFreeTransform(true, false);
    });
    connect(GrpFreetransform->Button3, &QPushButton::clicked, this, [this] {
        if (FFreeTransform) FinishFreeTransform(false, false);
    });
    connect(grpCutting->Button6, &QPushButton::clicked, this, [this] {
        if (FPolygonMode) FinishPolygonCut(true);
    });
    connect(grpCutting->Button5, &QPushButton::clicked, this, [this] {
        if (FPolygonMode) FinishPolygonCut(false);
    });
    connect(GrpJacket->BtnOpenBackground, &QPushButton::clicked, this, &TFrmAddUniforms::btnOpenJacketClick);
    connect(GrpJacket->btnLevel, &QPushButton::clicked, this, &TFrmAddUniforms::btnLevelClick);
    connect(GrpJacket->BtnHueSat, &QPushButton::clicked, this, &TFrmAddUniforms::BtnHueSatClick);
    connect(GrpJacket->btnBlur, &QPushButton::clicked, this, &TFrmAddUniforms::btnBlurClick);
    connect(btnColorAdjust, &QPushButton::clicked, this, &TFrmAddUniforms::btnColorAdjustClick);
    connect(btnManLevel, &QPushButton::clicked, this, &TFrmAddUniforms::btnManLevelClick);
    connect(BtnReset, &QPushButton::clicked, this, &TFrmAddUniforms::BtnResetClick);
    connect(grpHistory->btnUndo, &QPushButton::clicked, this, [this] { Undo(1); });
    connect(grpHistory->btnRedo, &QPushButton::clicked, this, [this] { Redo(1); });
    connect(grpHistory->lstHistory, &QListWidget::itemClicked, this, [this] {
        pnBrushOptions->setFocus();
        GoToHistory(grpHistory->lstHistory->currentRow() - 1);
    });
    connect(RzBitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmAddUniforms::~TFrmAddUniforms() {
    ReleaseWorkData();
}

QToolButton* TFrmAddUniforms::ToolButton(const TUniformTool& Tool) {
    const TUniformButton Look = Tool.Button();
    auto* B = new QToolButton(Pntoolbar);
    B->setObjectName(Look.Name);
    B->setCheckable(true);
    B->setIcon(WorkspaceIcon(Look.Icon));
    B->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    B->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    B->setFocusPolicy(Qt::NoFocus);
    FToolButtons->addButton(B, Tool.Id());
    return B;
}

// ---- the caller's side ----

void TFrmAddUniforms::SetDocumentLayers(TDABLayer* Source, TDABLayer* Target, int GarmentSource) {
    FSession.SetDocumentLayers(Source, Target, GarmentSource);
    // The workspace fills the screen; laid out before it shows, so the first paint has its size.
    if (QScreen* Screen = screen()) setGeometry(Screen->availableGeometry());
}

void TFrmAddUniforms::ReleaseWorkData() {
    if (FSession.HasCanvas()) SaveSettings();
    TmrPreview->stop();
    FPreview = TPreviewCopies();
    FSession.ReleaseWorkData();
}

// ---- showing and closing ----

void TFrmAddUniforms::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    Frame->Shown();
    LoadSettings();
    ApplyLanguage();
    FFreeTransform = FPolygonMode = false;
    FPolygon.clear();
    FWarpStart.reset();
    FMouseDown = FDeferredTool = false;
    for (QWidget* W : std::initializer_list<QWidget*>{QvShape1, RzLine1, RzLine2})
        W->hide();
    tmrRepeatcommand->stop();
    // The picker opens once the window is up.
    QTimer::singleShot(10, this, &TFrmAddUniforms::OneShotStart);
}

void TFrmAddUniforms::OneShotStart() {
    if (!isVisible() || FSession.HasCanvas()) return;
    if (!PickAndComposeGarment(false)) return reject();
    TBusy Busy;
    FSession.PlacePortrait();
    if (layout()) layout()->activate();
    FFitOnShow = false;
    Frame->FitZoom();
    GarmentTaken();
}

void TFrmAddUniforms::GarmentTaken() {
    FChecker.Build(FSession.OutputWidth(), FSession.OutputHeight(), Frame->Zoom());
    EnableGarmentControls();
    FillHistoryList();
    ApplyBrushSettings();
    // The user first fits the portrait under the garment.
    FTool = utNone;
    btnPFreetransform->setChecked(true);
    ToolButtonClicked(utPortraitTransform);
    RepaintAll();
}

void TFrmAddUniforms::EnableGarmentControls() {
    const bool Garment = FSession.HasGarment();
    for (const auto& Tool : FTools.All())
        if (QAbstractButton* B = FToolButtons->button(Tool->Id())) B->setEnabled(!Tool->NeedsGarment() || Garment);
    for (QPushButton* B : {GrpJacket->btnLevel, GrpJacket->BtnHueSat, GrpJacket->btnBlur})
        B->setEnabled(Garment);
    RzBitBtn1->setEnabled(Garment);
}

void TFrmAddUniforms::done(int Result) {
    if (FSession.Active()) {
        // OK leaves a pending transform by asking; Cancel drops it.
        if (FFreeTransform) FinishFreeTransform(false, Result == Accepted);
        FinishPolygonCut(false);
    }
    TmrPreview->stop();
    tmrRepeatcommand->stop();
    tmrColorPicker->stop();
    Frame->Hidden();
    QDialog::done(Result);
}

// ---- the garment ----

bool TFrmAddUniforms::PickAndComposeGarment(bool Reopen) {
    std::unique_ptr<TGarmentPicker> Picker;
    TOpenUniformDlg* Uniform = nullptr;
    TOpenAcadGrownDlg* Gown = nullptr;
    if (FSession.GarmentSource() == gsGown)
        Picker.reset(Gown = new TOpenAcadGrownDlg(this, FFolders));
    else
        Picker.reset(Uniform = new TOpenUniformDlg(this, FFolders));
    TSizeSection& Sizes = *Picker->Sizes;
    Sizes.FixedSize = Reopen;
    if (Reopen) {
        const bool Canvas = FSession.HasCanvas();
        Sizes.OutputWidth = Canvas ? FSession.OutputWidth() : FSession.Portrait()->W;
        Sizes.OutputHeight = Canvas ? FSession.OutputHeight() : FSession.Portrait()->H;
        Sizes.OutputDpi = FSession.OutputDpi() > 0 ? FSession.OutputDpi() : 72;
    }
    if (Picker->exec() != QDialog::Accepted) return false;
    TGarmentPick Pick;
    Pick.OutputWidth = Sizes.OutputWidth;
    Pick.OutputHeight = Sizes.OutputHeight;
    Pick.OutputDpi = Sizes.OutputDpi;
    Pick.GarmentWidth = Picker->GarmentWidth;
    Pick.GarmentLeft = Picker->GarmentLeft;
    Pick.GarmentTop = Picker->GarmentTop;
    if (Gown) {
        Pick.Male = Gown->Male;
        Pick.UniversityIndex = Gown->UniversityIndex;
        Pick.DegreeIndex = Gown->DegreeIndex;
        Pick.FacultyIndex = Gown->FacultyIndex;
    } else {
        Pick.Male = Uniform->Male;
        Pick.UniformTypeIndex = Uniform->UniformTypeIndex;
        Pick.UniformIndex = Uniform->UniformIndex;
        Pick.OrgIndex = Uniform->OrgIndex;
        Pick.LevelIndex = Uniform->LevelIndex;
        Pick.BandListIndex = Uniform->BandListIndex;
        Pick.BandIndex = Uniform->BandIndex;
        Pick.UseExtraSigns = Uniform->UseExtraSigns;
        Pick.ExtraSignIndex = Uniform->ExtraSignIndex;
    }
    Picker.reset();
    bool Taken = false;
    {
        TBusy Busy;
        try {
            Taken = FSession.TakePick(Pick);
        } catch (const std::exception&) {
            // A catalogue that cannot be read composes no garment.
        }
    }
    // Not composed: the workspace keeps what it had.
    if (!Taken) reporter().showMessage(kGarmentNotOpened);
    return Taken;
}

void TFrmAddUniforms::btnOpenJacketClick() {
    if (!FSession.Active()) return;
    btnHand->click();
    FinishFreeTransform(false, false);
    FinishPolygonCut(false);
    if (!PickAndComposeGarment(true)) return;
    FSession.PlacePortrait();
    GarmentTaken();
}

void TFrmAddUniforms::BtnResetClick() {
    if (!FSession.Active()) return;
    FinishFreeTransform(false, false);
    FinishPolygonCut(false);
    bool Composed = false;
    {
        TBusy Busy;
        try {
            Composed = FSession.Reset();
        } catch (const std::exception&) {
            // A catalogue that cannot be read composes no garment.
        }
    }
    if (!Composed) reporter().showMessage(kGarmentNotOpened);
    GarmentTaken();
}

// ---- tools ----

int TFrmAddUniforms::ButtonTool() const {
    return FToolButtons->checkedId() > 0 ? FToolButtons->checkedId() : utNone;
}

void TFrmAddUniforms::ToolButtonClicked(int Id) {
    const TUniformTool* Tool = FTools.Find(Id);
    if (Tool && Tool->Brush()) {
        // The tool's own brush, set before it becomes current.
        const QSignalBlocker Quiet(GroupBox1->trbBrushSize);
        const size_t Slot = size_t(Id);
        GroupBox1->trbBrushSize->setValue(BrushSizes[Slot]);
        GroupBox1->trbBrushOpacity->setValue(std::max(1, BrushOpacities[Slot]));
        GroupBox1->trbBrushHardness->setValue(BrushHardnesses[Slot]);
    }
    if (Id == utPortraitStamp) FSession.PortraitStamp.Forget();
    if (Id == utGarmentStamp) FSession.GarmentStamp.Forget();
    UpdateCurrentTool();
    ApplyBrushSettings();
    UpdateCirCursor();
}

void TFrmAddUniforms::UpdateCurrentTool() {
    if (FMouseDown) {
        FDeferredTool = true;
        return;
    }
    const int Tool = TUniformTools::Derive(ButtonTool(), Frame->Space(), Frame->Alt(), Frame->Ctrl());
    if (Tool != FTool && !FSession.History().Prepared()) SelectTool(Tool);
    UpdateCirCursor();
}

void TFrmAddUniforms::ShowGroups(QWidget* Shown) {
    for (QWidget* Group : std::initializer_list<QWidget*>{GroupBox1, GrpFreetransform, grpCutting})
        Group->setVisible(Group == Shown);
}

void TFrmAddUniforms::ShowStampAlign(bool Shown) {
    chkStampAlign->setVisible(Shown);
}

void TFrmAddUniforms::SelectTool(int Id) {
    if (Id == FTool) return;
    FLastDab = QPoint(-2147483647, -2147483647);
    FTool = Id;
    TUniformTool* Tool = FTools.Find(Id);
    Frame->SetPanTool(Id == utHand);
    ShowGroups(GroupBox1);
    const bool Brush = Tool && Tool->Brush();
    for (QWidget* W : std::initializer_list<QWidget*>{GroupBox1->trbBrushOpacity, GroupBox1->edtBrushOpacity})
        W->setEnabled(Brush);
    for (QWidget* W : std::initializer_list<QWidget*>{GroupBox1->LabelHardness, GroupBox1->trbBrushHardness,
                                                      GroupBox1->edtBrushHardness})
        W->setVisible(Brush);
    const bool Sized = Brush || Id == utWarp;
    GroupBox1->trbBrushSize->setEnabled(Sized);
    GroupBox1->edtBrushSize->setEnabled(Sized);
    ShowStampAlign(false);
    RzLine1->hide();
    FWarpStart.reset();
    if (Tool) {
        Tool->Chosen(*this);
        Image1->setCursor(Tool->ViewCursor());
    }
    if (!Tool || Tool->OutlineDiameter(1) < 0) Frame->HideBrushOutline();
}

void TFrmAddUniforms::EnterGarmentTool() {
    // A pending transform is offered for its own layer before the garment becomes the target.
    SetFreeTransform(false);
    FSession.TransformKind = gkGarment;
    SetPolygonCut(false);
}

void TFrmAddUniforms::ApplyBrushSettings() {
    if (!isVisible() || !FSession.Active()) return;
    const int Hardness = FTool >= 0 && FTool < kUniformToolSlots ? BrushHardnesses[size_t(FTool)] : 0;
    FSession.SetBrush(GroupBox1->edtBrushSize->value(), GroupBox1->trbBrushOpacity->value(), Hardness);
}

void TFrmAddUniforms::UpdateCirCursor() {
    const TUniformTool* Tool = FTools.Find(FTool);
    const double D = Tool ? Tool->OutlineDiameter(GroupBox1->edtBrushSize->value()) : -1;
    if (D < 0) return Frame->HideBrushOutline();
    Frame->PlaceBrushOutline(D);
}

void TFrmAddUniforms::trbBrushSizeChange() {
    const TUniformTool* Tool = FTools.Find(FTool);
    if (Tool && (Tool->Brush() || FTool == utWarp)) BrushSizes[size_t(FTool)] = GroupBox1->trbBrushSize->value();
    ApplyBrushSettings();
    UpdateCirCursor();
}

void TFrmAddUniforms::trbBrushOpacityChange() {
    const TUniformTool* Tool = FTools.Find(FTool);
    if (Tool && Tool->Brush()) BrushOpacities[size_t(FTool)] = GroupBox1->trbBrushOpacity->value();
    ApplyBrushSettings();
}

void TFrmAddUniforms::trbBrushHardnessChange() {
    const TUniformTool* Tool = FTools.Find(FTool);
    if (Tool && Tool->Brush()) BrushHardnesses[size_t(FTool)] = GroupBox1->trbBrushHardness->value();
    ApplyBrushSettings();
}

bool TFrmAddUniforms::BrushToolCurrent() const {
    return FTool == utWarp || (FTools.Find(FTool) && FTools.Find(FTool)->Brush());
}

int TFrmAddUniforms::BrushSize() const {
    return GroupBox1->edtBrushSize->value();
}

void TFrmAddUniforms::SetBrushSize(int Size) {
    GroupBox1->trbBrushSize->setValue(Size);
}

// ---- the brush options window ----

int TFrmAddUniforms::ToolOptionsLayout() const {
    const TUniformTool* Tool = FTools.Find(FTool);
    return Tool && Tool->Brush() ? 1 : -1;
}

QString TFrmAddUniforms::BrushOptionsCaption() const {
    return GroupBox1->title();
}

TWorkspaceBrush TFrmAddUniforms::BrushOptionValues() const {
    const size_t Slot = size_t(std::clamp(FTool, 0, kUniformToolSlots - 1));
    return {BrushSizes[Slot], BrushOpacities[Slot], BrushHardnesses[Slot], 0};
}

void TFrmAddUniforms::TakeBrushOptionValues(const TWorkspaceBrush& Values) {
    if (ToolOptionsLayout() < 0) return;
    GroupBox1->trbBrushSize->setValue(Values.Size);
    GroupBox1->trbBrushOpacity->setValue(Values.Opacity);
    GroupBox1->trbBrushHardness->setValue(std::clamp(Values.Hardness, 0, 255));
    ApplyBrushSettings();
}

void TFrmAddUniforms::HideBrushOutline() {
    Frame->HideBrushOutline();
}

// ---- the mouse ----

void TFrmAddUniforms::Image1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
    if (!FSession.Active() || Button != Qt::LeftButton) return;
    const QPoint View(X, Y), Doc = Frame->DocumentPoint(View);
    TUniformTool* Tool = FTools.Find(FTool);
    if (!Tool) return;
    if (Tool->Strokes()) FMouseDown = true;
    FLastDab = Doc;
    Tool->Press(*this, Doc, View);
}

void TFrmAddUniforms::Image1MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers, int X, int Y) {
    Frame->SetPointer(QPoint(X, Y));
    if (!FSession.Active()) return;
    UpdateCirCursor();
    const QPoint Doc = Frame->DocumentPoint(QPoint(X, Y));
    if (FPolygonMode && !FPolygon.empty()) {
        RzLine2->SetPolyPoints({Frame->ViewPoint(ToQPoint(FPolygon.back())), QPoint(X, Y)});
        RzLine2->show();
    }
    if (FWarpStart && FTool == utWarp) {
        // The warp pulls along the start row: the arrow runs there to the pointer's column.
        const QPoint Start = Frame->ViewPoint(*FWarpStart);
        RzLine1->SetPolyPoints({Start, QPoint(X, Start.y())});
        RzLine1->show();
    }
    if (!(Buttons & Qt::LeftButton)) {
        tmrRepeatcommand->stop();
        return;
    }
    TUniformTool* Tool = FTools.Find(FTool);
    if (!FMouseDown || !Tool) return;
    // Consecutive dabs lie at least a tenth of the brush radius apart.
    const double Spacing = Tool->Brush() ? 0.1 * FSession.BrushRadius() : 0;
    const double DX = Doc.x() - FLastDab.x(), DY = Doc.y() - FLastDab.y();
    if (DX * DX + DY * DY > Spacing * Spacing) {
        FLastDab = Doc;
        Tool->ApplyAt(*this, Doc);
    }
}

void TFrmAddUniforms::Image1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, int, int) {
    if (Button != Qt::LeftButton || !FMouseDown) return;
    FMouseDown = false;
    if (TUniformTool* Tool = FTools.Find(FTool)) Tool->Release(*this);
    if (FDeferredTool) {
        FDeferredTool = false;
        UpdateCurrentTool();
    }
}

void TFrmAddUniforms::Image1DblClick() {
    if (FFreeTransform) return FinishFreeTransform(true, false);
    if (FPolygonMode && FTool == utCut) FinishPolygonCut(true);
}

// ---- painting ----

void TFrmAddUniforms::PaintViewRect(const QRect& R) {
    if (!FSession.Active() || !FSession.HasCanvas()) return;
    TWorkspaceView View;
    View.Checker = &FChecker;
    View.Canvas = CanvasSize();
    View.Grey = kGrey;
    View.Zoom = Frame->Zoom();
    View.Offset = Frame->ViewOffset();
    View.Rect = R;
    const TCompositeLayers Set = FSession.CompositeSet();
    View.Composite = &Set;
    if (FFreeTransform && FSession.TransformTarget()) {
        const TDABLayer& Moved = *FSession.TransformTarget();
        const TTransformPreviewMap Map({Moved.Left, Moved.Top, Moved.Left + Moved.W, Moved.Top + Moved.H},
                                       TTransformPreviewMap::TopEdgeAngle(Moved), FTranslate.X, FTranslate.Y,
                                       FMetrics.Angle, FMetrics.ScaleX, FMetrics.ScaleY);
        PaintWorkspaceTransform(Image1->Bitmap(), View, Moved, Map, TransformPreviewQuality(View.Zoom));
        return;
    }
    PaintWorkspaceView(Image1->Bitmap(), View);
}

void TFrmAddUniforms::RepaintChanged() {
    const TRect Changed = FSession.PendingRect;
    FSession.PendingRect = {};
    if (Changed.Right <= Changed.Left || Changed.Bottom <= Changed.Top) return;
    const int Z = Frame->Zoom();
    const QPoint O = Frame->ViewOffset();
    const QRect Area(QPoint(int(int64_t(Changed.Left) * Z / 100) + O.x() - 1,
                            int(int64_t(Changed.Top) * Z / 100) + O.y() - 1),
                     QPoint(int(int64_t(Changed.Right) * Z / 100) + O.x() + 1,
                            int(int64_t(Changed.Bottom) * Z / 100) + O.y() + 1));
    Frame->Repaint(Area & Image1->rect());
}

void TFrmAddUniforms::ViewZoomed() {
    FChecker.Build(FSession.OutputWidth(), FSession.OutputHeight(), Frame->Zoom());
    if (FFreeTransform) UpdateTransformFrame(false);
}

void TFrmAddUniforms::ViewScrolled() {
    if (FFreeTransform) UpdateTransformFrame(false);
    UpdatePolygonOutline();
}

// ---- the tools' operations ----

void TFrmAddUniforms::ZoomAt(bool In, QPoint Doc) {
    if (Doc.x() < 0 || Doc.y() < 0 || Doc.x() >= FSession.OutputWidth() || Doc.y() >= FSession.OutputHeight())
        return;
    const int Z = StepZoomPercent(Frame->Zoom(), In);
    Frame->SetZoom(
        Z, QPoint(int(std::nearbyint(Z * Doc.x() / 100.0)), int(std::nearbyint(Z * Doc.y() / 100.0))));
    QApplication::processEvents();
}

void TFrmAddUniforms::AlphaStroke(int Tool, QPoint Doc, bool Start) {
    if (!FSession.HasGarment()) return;
    if (Start) FSession.BeginStroke(gkGarment);
    if (Tool == utEraseGarment)
        FSession.EraseDab(Doc.x(), Doc.y());
    else
        FSession.RestoreDab(Doc.x(), Doc.y());
    RepaintChanged();
}

void TFrmAddUniforms::EndAlphaStroke(int Tool) {
    if (!FSession.History().Prepared()) return;
    FSession.EndStroke(gkGarment, Text(Tool == utEraseGarment ? "act_eraser" : "act_HBrush"),
                       Tool == utEraseGarment ? kPixelAlpha : kPixelRGBA);
    FillHistoryList();
}

void TFrmAddUniforms::StampStroke(bool Garment, QPoint Doc, bool Start) {
    TStampTool& Stamp = Garment ? FSession.GarmentStamp : FSession.PortraitStamp;
    if (Start) {
        if (!FSession.HasGarment()) return;
        if (!FSession.BeginStamp(Stamp, Doc.x(), Doc.y(), chkStampAlign->isChecked())) {
            FMouseDown = false;
            if (!Stamp.HasSource()) reporter().showMessage(Text("stamp_warning_message_text"));
            return;
        }
    }
    FSession.StampDab(Stamp, Doc.x(), Doc.y());
    RepaintChanged();
}

void TFrmAddUniforms::EndStamp(bool Garment) {
    TStampTool& Stamp = Garment ? FSession.GarmentStamp : FSession.PortraitStamp;
    if (!Stamp.Stroking()) return;
    FSession.EndStamp(Stamp, Text(Garment ? "act_JacketStamp" : "act_Stamp"));
    FillHistoryList();
}

void TFrmAddUniforms::SetStampSource(bool Garment, QPoint Doc) {
    (Garment ? FSession.GarmentStamp : FSession.PortraitStamp).SetSource(Doc.x(), Doc.y());
}

void TFrmAddUniforms::WarpClick(QPoint Doc) {
    if (!FSession.HasGarment()) return;
    if (!FWarpStart) {
        FWarpStart = Doc;
        return;
    }
    const QPoint Start = *FWarpStart;
    FWarpStart.reset();
    RzLine1->hide();
    {
        TBusy Busy;
        FSession.Warp(ToTPoint(Start), Doc.x(), GroupBox1->trbBrushSize->value(), Text("act_warpJacket"));
    }
    FSession.PendingRect = {};
    RepaintAll();
    FillHistoryList();
}

void TFrmAddUniforms::EnterFreeTransform(int Kind) {
    if (FSession.TransformKind != Kind) {
        // A pending transform of the other layer is offered for applying first.
        SetFreeTransform(false);
        FSession.TransformKind = Kind;
    }
    SetPolygonCut(false);
    SetFreeTransform(true);
    ShowGroups(GrpFreetransform);
}

void TFrmAddUniforms::PressFrame(QPoint Doc, QPoint View) {
    if (!FFreeTransform) SetFreeTransform(true);
    if (!FFreeTransform) return;
    FDrag.emplace(FFrame, QvShape1->HitTestFrame(View.x(), View.y()), Frame->Shift(), ToTPoint(Doc));
    FRepeatPoint = Doc;
}

void TFrmAddUniforms::DragFrame(QPoint Doc) {
    if (!FDrag) return;
    if (FDrag->MoveTo(ToTPoint(Doc), FFrame)) UpdateTransformFrame(false);
    // The preview follows when the pointer rests; a long move starts the wait again.
    const QPoint D = Doc - FRepeatPoint;
    if (int64_t(D.x()) * D.x() + int64_t(D.y()) * D.y() >= 2500) {
        tmrRepeatcommand->stop();
        FRepeatPoint = Doc;
    } else if (!tmrRepeatcommand->isActive()) {
        tmrRepeatcommand->start();
    }
}

void TFrmAddUniforms::ReleaseFrame() {
    tmrRepeatcommand->stop();
    if (!FDrag) return;
    FDrag.reset();
    UpdateTransformFrame(true);
}

void TFrmAddUniforms::EnterCut() {
    SetFreeTransform(false);
    FSession.TransformKind = gkGarment;
    SetPolygonCut(true);
    ShowGroups(grpCutting);
}

void TFrmAddUniforms::PolygonPointAt(QPoint Doc) {
    if (!FPolygonMode) SetPolygonCut(true);
    if (ClosesPolygon(FPolygon, ToTPoint(Doc), Frame->Zoom())) return FinishPolygonCut(true);
    FPolygon.push_back(ToTPoint(Doc));
    UpdatePolygonOutline();
}

// ---- free transform ----

void TFrmAddUniforms::SetFreeTransform(bool On) {
    if (On == FFreeTransform) return;
    if (!On) return FinishFreeTransform(true, true);
    const TDABLayer* Target = FSession.TransformTarget();
    if (!Target) return;
    FFreeTransform = true;
    FMetrics = {};
    FTranslate = {0, 0};
    FDrag.reset();
    const auto& C = Target->R.Corners();
    const auto At = [&](TCorner K) { return TPoint{C[K].X + Target->Left, C[K].Y + Target->Top}; };
    FFrame = {At(kTopLeft), At(kBottomLeft), At(kTopRight), At(kBottomRight), Target->GetCentre()};
    FFrameReference = TFrameReference::Of(FFrame);
    FFrameStart = FFrame;
    QvShape1->SetShape(stLayerFrame);
    QvShape1->show();
    QvShape1->raise();
    UpdateTransformFrame(false);
}

void TFrmAddUniforms::UpdateTransformFrame(bool Render) {
    if (!FFreeTransform) return;
    if (Render) {
        const TDABLayer* Target = FSession.TransformTarget();
        FMetrics = TFrameMetrics::Of(FFrame, FFrameReference);
        FTranslate = FrameTranslate(FFrame, FMetrics, Target->GetCentre(), {Target->Left, Target->Top});
        RepaintAll();
    }
    const TPoint Origin = ToTPoint(Frame->ViewOffset());
    const auto View = [&](TPoint P) { return ToQPoint(FramePointToView(P, Frame->Zoom(), Origin)); };
    QvShape1->SetFrame(View(FFrame.TL), View(FFrame.BL), View(FFrame.TR), View(FFrame.BR), View(FFrame.C));
}

void TFrmAddUniforms::FinishFreeTransform(bool Apply, bool Ask) {
    if (!FFreeTransform) return;
    tmrRepeatcommand->stop();
    FFreeTransform = false;
    // A frame left where it started has nothing to apply: no question then.
    if (Ask && FFrame == FFrameStart) Ask = Apply = false;
    if (Ask)
        Apply = QMessageBox::question(this, windowTitle(),
                                      QString::fromStdString(Text("Exit_Freetransform_text")),
                                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    if (Apply) {
        TBusy Busy;
        const TFrameMetrics M = TFrameMetrics::Of(FFrame, FFrameReference);
        const int Left = std::min({FFrame.TL.X, FFrame.BL.X, FFrame.TR.X, FFrame.BR.X});
        const int Top = std::min({FFrame.TL.Y, FFrame.BL.Y, FFrame.TR.Y, FFrame.BR.Y});
        try {
            FSession.TransformTargetLayer(Left, Top, M.Angle, M.ScaleX, M.ScaleY, Text("act_Freetransform"));
        } catch (const std::exception& Error) {
            QMessageBox::warning(this, windowTitle(), QString::fromUtf8(Error.what()));
        }
        FillHistoryList();
        ProgressBar().setPosition(std::max(ProgressBar1->maximum(), 1));
    }
    QvShape1->hide();
    FDrag.reset();
    FMouseDown = false;
    RepaintAll();
    if ((FTool == utGarmentTransform && btnJFreetransForm->isChecked()) ||
        (FTool == utPortraitTransform && btnPFreetransform->isChecked()))
        btnHand->click();
}

// ---- the polygon cut ----

void TFrmAddUniforms::SetPolygonCut(bool On) {
    if (On == FPolygonMode) return;
    if (!On) return FinishPolygonCut(false);
    QvShape1->SetShape(stPolyLine);
    QvShape1->SetPolyPoints({});
    QvShape1->show();
    FPolygonMode = true;
    FPolygon.clear();
}

void TFrmAddUniforms::FinishPolygonCut(bool Apply) {
    struct TEnd {
        TFrmAddUniforms& W;
        ~TEnd() {
            W.QvShape1->hide();
            W.FPolygon.clear();
            W.RzLine2->hide();
            W.FPolygonMode = false;
            W.UpdatePolygonOutline();
        }
    } End{*this};
    if (!Apply || FPolygon.empty()) return;
    TBusy Busy;
    if (FSession.PolygonCut(FPolygon, grpCutting->Feather(), Text("act_cuttool"))) {
        RepaintChanged();
        FillHistoryList();
    }
}

void TFrmAddUniforms::UpdatePolygonOutline() {
    std::vector<QPoint> Points;
    if (FPolygonMode && FPolygon.size() >= 2)
        for (const TPoint& P : FPolygon)
            Points.push_back(Frame->ViewPoint(ToQPoint(P)));
    if (QvShape1->Shape() == stPolyLine) QvShape1->SetPolyPoints(Points);
    if (!FPolygonMode || FPolygon.empty()) RzLine2->hide();
}

// ---- history ----

void TFrmAddUniforms::HistoryCommand(const std::function<void()>& Move) {
    FinishFreeTransform(false, false);
    FinishPolygonCut(false);
    {
        TBusy Busy;
        Move();
    }
    RepaintChanged();
    FillHistoryList();
}

void TFrmAddUniforms::Undo(int N) {
    HistoryCommand([&] { FSession.History().Undo(N); });
}

void TFrmAddUniforms::Redo(int N) {
    HistoryCommand([&] { FSession.History().Redo(N); });
}

void TFrmAddUniforms::GoToHistory(int Index) {
    HistoryCommand([&] { FSession.History().GoTo(Index); });
}

void TFrmAddUniforms::FillHistoryList() {
    if (!FSession.Active()) return;
    QListWidget* List = grpHistory->lstHistory;
    const QSignalBlocker Quiet(List);
    List->clear();
    for (const std::string& Line : FSession.History().Lines())
        List->addItem(QString::fromStdString(Line));
    List->setCurrentRow(FSession.History().SelectedLine());
}

// ---- keys ----

bool TFrmAddUniforms::WorkspaceKeyDown(int Key, Qt::KeyboardModifiers Modifiers) {
    const bool Ctrl = Frame->Ctrl() || (Modifiers & Qt::ControlModifier);
    const bool Shift = Frame->Shift() || (Modifiers & Qt::ShiftModifier);
    switch (Key) {
    case Qt::Key_Escape:
        if (FTool == utGarmentTransform || FTool == utPortraitTransform) {
            FinishFreeTransform(false, false);
            return true;
        }
        if (FTool != utCut) return false;
        FinishPolygonCut(false);
        return true;
    case Qt::Key_Backspace:
        if (FTool != utCut || !FPolygonMode) return false;
        if (!FPolygon.empty()) FPolygon.pop_back();
        if (FPolygon.empty()) FinishPolygonCut(false);
        UpdatePolygonOutline();
        return true;
    case Qt::Key_Z:
        if (!Ctrl) return false;
        Shift ? Redo(1) : Undo(1);
        return true;
    default:
        return false;
    }
}

void TFrmAddUniforms::EnterPressed() {
    if (FFreeTransform) return FinishFreeTransform(true, false);
    if (RzBitBtn1->isEnabled()) RzBitBtn1->click();
}

// ---- adjustments and their previews ----

void TFrmAddUniforms::RunPreviewDialog(QDialog& Dialog, int Kind, const std::function<void()>& Apply,
                                       const std::function<void()>& Reset) {
    if (!FSession.Active()) return;
    SetFreeTransform(false);
    SetPolygonCut(false);
    const int KeptKind = FSession.TransformKind;
    FSession.TransformKind = Kind;
    {
        TBusy Busy;
        QApplication::processEvents();
        setEnabled(false);
        if (&Dialog == frmLevels) FillLevelsHistograms();
        const TCompositeLayers Set = FSession.CompositeSet();
        TPreviewRequest Request;
        Request.Target = Kind == gkPortrait ? TPreviewTarget::Portrait : TPreviewTarget::Garment;
        Request.Composite = &Set;
        Request.Checker = &FChecker;
        Request.Canvas = CanvasSize();
        Request.Person = FSession.Portrait();
        Request.Garment = FSession.Garment();
        Request.Zoom = Frame->Zoom();
        Request.Offset = Frame->ViewOffset();
        Request.Rect = QRect(QPoint(0, 0), Frame->ViewSize());
        FPreview = BuildPreviewCopies(Request);
        setEnabled(true);
    }
    TmrPreview->start();
    if (&Dialog == frmAdjustColor) tmrColorPicker->start();
    if (&Dialog == frmLevels) frmLevels->Compact = true;
    struct TAfter {
        TFrmAddUniforms& W;
        const std::function<void()>& Reset;
        int KeptKind;
        ~TAfter() {
            W.TmrPreview->stop();
            W.tmrColorPicker->stop();
            Reset();
            W.setEnabled(true);
            W.FSession.TransformKind = KeptKind;
            W.FPreview = TPreviewCopies();
            W.RepaintAll();
        }
    } After{*this, Reset, KeptKind};
    if (Dialog.exec() != QDialog::Accepted) return;
    TBusy Busy;
    setEnabled(false);
    Apply();
    FillHistoryList();
}

void TFrmAddUniforms::FillLevelsHistograms() {
    const TDABLayer* Layer = FSession.TransformTarget();
    if (!Layer) return;
    THistograms H{};
    for (int x = 0; x < Layer->W; ++x) {
        const uint8_t* A = Layer->Alpha ? Layer->Alpha->Column(x) : nullptr;
        for (int y = 0; y < Layer->H; ++y) {
            if (A && A[y] == 0) continue; // what does not show does not count
            H[0][Layer->R.Column(x)[y]]++;
            H[1][Layer->G.Column(x)[y]]++;
            H[2][Layer->B.Column(x)[y]]++;
        }
    }
    for (THistogram& Channel : H)
        Channel[256] = *std::max_element(Channel.begin(), Channel.begin() + 256);
    frmLevels->Histograms = H;
}

void TFrmAddUniforms::PaintPreview() {
    if (FPreview.Empty()) return;
    PaintPreviewLayer(Image1->Bitmap(), FPreview, QRect(QPoint(0, 0), Frame->ViewSize()), kGrey);
    Image1->Invalidate();
}

void TFrmAddUniforms::TmrPreviewTimer() {
    if (FPreview.Empty()) return;
    if (frmHueSats->Changed && frmHueSats->isActiveWindow()) {
        frmHueSats->Changed = 0;
        TBusy Busy;
        FPreview.Restore();
        const THueSaturationParams& P = frmHueSats->Params;
        FPreview.Preview->AdjustHSL(P.Hue, P.Saturation, P.Lightness, true);
        PaintPreview();
    } else if (frmLevels->Changed && frmLevels->isActiveWindow()) {
        frmLevels->Changed = false;
        TBusy Busy;
        FPreview.Restore();
        const TLevelsParams& P = frmLevels->Params;
        FPreview.Preview->Levels(*FPreview.Preview, P.Master.InLow, P.Master.InHigh, P.Master.OutLow,
                                 P.Master.OutHigh, P.Gamma, true);
        PaintPreview();
    } else if (frmGaussianBlur->Changed && frmGaussianBlur->isActiveWindow()) {
        frmGaussianBlur->Changed = 0;
        TBusy Busy;
        FPreview.Restore();
        const int Radius = int(std::nearbyint(Frame->Zoom() * frmGaussianBlur->Radius / 100));
        FPreview.Preview->FastBlur(*FPreview.Untouched, true, Radius);
        FPreview.Preview->FillAlphaOpaque();
        PaintPreview();
    } else if (frmAdjustColor->Changed && frmAdjustColor->isActiveWindow()) {
        frmAdjustColor->Changed = false;
        TBusy Busy;
        FPreview.Restore();
        Apply(*FPreview.Preview, frmAdjustColor->Params, true);
        PaintPreview();
    }
}

void TFrmAddUniforms::AnswerFacePick() {
    TfrmAdjustColor& C = *frmAdjustColor;
    if (!C.isActiveWindow() || !C.PickRequested || FPreview.Empty()) return;
    // The preview starts at the canvas's first view pixel when the canvas lies inside the view.
    const QPoint At = PickRegionPoint(Image1->mapFromGlobal(C.PickPoint), Frame->ViewOffset());
    if (PickOnRegion(At, QSize(FPreview.Untouched->W, FPreview.Untouched->H), false)) {
        C.PickedColor = FPreview.Untouched->GetColorAt(At.x(), At.y(), 1);
        C.PickedColorReady = true;
    } else {
        C.PickedColorReady = false;
        C.PickRequested = false;
    }
}

void TFrmAddUniforms::btnLevelClick() {
    RunPreviewDialog(
        *frmLevels, gkGarment,
        [this] { FSession.Levels(frmLevels->Params.Master, frmLevels->Params.Gamma, Text("act_Level")); },
        [this] {
            frmLevels->ResetLevels();
            frmLevels->Changed = false;
        });
}

void TFrmAddUniforms::btnManLevelClick() {
    RunPreviewDialog(
        *frmLevels, gkPortrait,
        [this] { FSession.Levels(frmLevels->Params.Master, frmLevels->Params.Gamma, Text("act_Level")); },
        [this] {
            frmLevels->ResetLevels();
            frmLevels->Changed = false;
        });
}

void TFrmAddUniforms::BtnHueSatClick() {
    RunPreviewDialog(
        *frmHueSats, gkGarment,
        [this] {
            const THueSaturationParams& P = frmHueSats->Params;
            FSession.HueSaturation(P.Hue, P.Saturation, P.Lightness, Text("Act_HueSat"));
        },
        [this] { frmHueSats->Changed = 0; });
}

void TFrmAddUniforms::btnBlurClick() {
    RunPreviewDialog(
        *frmGaussianBlur, gkGarment, [this] { FSession.GarmentBlur(frmGaussianBlur->Radius, Text("frmxtract_BlurBackground_text")); },
        [this] { frmGaussianBlur->Changed = 0; });
}

void TFrmAddUniforms::btnColorAdjustClick() {
    RunPreviewDialog(
        *frmAdjustColor, gkPortrait,
        [this] { FSession.ColorBalance(frmAdjustColor->Params, Text("act_ColorBalance")); },
        [this] { frmAdjustColor->Changed = false; });
}

// ---- settings and language ----

void TFrmAddUniforms::LoadSettings() {
    SettingsStore& Store = SettingsStore::user();
    if (!Store.keyExists(FSettingsKey)) return;
    for (int Slot = 0; Slot < kUniformSavedSlots; ++Slot) {
        const std::string Id = std::to_string(Slot);
        if (const auto V = readIntegerWithin(Store, FSettingsKey, "brushSize" + Id, 0, 1000))
            BrushSizes[size_t(Slot)] = *V;
        if (const auto V = readIntegerWithin(Store, FSettingsKey, "brushOpacity" + Id, 0, 255))
            BrushOpacities[size_t(Slot)] = *V;
        if (const auto V = readIntegerWithin(Store, FSettingsKey, "brushHardness" + Id, 0, 255))
            BrushHardnesses[size_t(Slot)] = *V;
    }
}

void TFrmAddUniforms::SaveSettings() {
    try {
        SettingsStore& Store = SettingsStore::user();
        for (int Slot = 0; Slot < kUniformSavedSlots; ++Slot) {
            const std::string Id = std::to_string(Slot);
            Store.writeInteger(FSettingsKey, "brushSize" + Id, BrushSizes[size_t(Slot)]);
            Store.writeInteger(FSettingsKey, "brushOpacity" + Id, BrushOpacities[size_t(Slot)]);
            Store.writeInteger(FSettingsKey, "brushHardness" + Id, BrushHardnesses[size_t(Slot)]);
        }
    } catch (const std::exception&) {
        // A store that cannot be written keeps its old values.
    }
}

void TFrmAddUniforms::ApplyLanguage() {
    const auto T = [this](std::string_view Key) { return QString::fromStdString(Text(Key)); };
    setWindowTitle(T(FSession.GarmentSource() == gsGown ? "act_addacadGrown" : "frmAddUniform_text"));
    GroupBox1->setTitle(T("Brush_Option_text"));
    GroupBox1->Label8->setText(T("Brush_Size_text"));
    GroupBox1->Label5->setText(T("Brush_Opacity_text"));
    GroupBox1->LabelHardness->setText(T("Brush_Hardness_text"));
    chkStampAlign->setText(T("Stamp_Align_text"));
    GrpFreetransform->setTitle(T("FreeTransform_text"));
    GrpFreetransform->Button2->setText(T("OK_text"));
    GrpFreetransform->Button3->setText(T("Cancel_text"));
    grpCutting->setTitle(T("act_cuttool"));
    grpCutting->Label3->setText(T("Select_Feather_text"));
    grpCutting->Button6->setText(T("OK_text"));
    grpCutting->Button5->setText(T("Cancel_text"));
    GrpJacket->setTitle(T("frmAddUniform_GrpClothe_text"));
    GrpJacket->BtnOpenBackground->setText(T("frmAddUniform_ChangeClothe_text"));
    GrpJacket->btnLevel->setText(T("act_Level"));
    GrpJacket->BtnHueSat->setText(T("Act_HueSat"));
    GrpJacket->btnBlur->setText(T("frmxtract_BlurBackground_text"));
    GrpMan->setTitle(T("frmAddUniform_GrpMan_text"));
    btnColorAdjust->setText(T("act_ColorBalance"));
    btnManLevel->setText(T("act_Level"));
    grpHistory->setTitle(T("History_text"));
    grpHistory->btnUndo->setText(T("History_Undo_text"));
    grpHistory->btnRedo->setText(T("History_Redo_text"));
    BtnReset->setText(T("Reset_text"));
    RzBitBtn1->setText(T("OK_text"));
    RzBitBtn2->setText(T("Cancel_text"));
    for (const auto& Tool : FTools.All()) {
        const TUniformButton Look = Tool->Button();
        if (QAbstractButton* B = Look.Name ? FToolButtons->button(Tool->Id()) : nullptr) {
            B->setToolTip(T(Look.HintKey));
            B->setText(T(Look.HintKey));
        }
    }
}

} // namespace tessel
