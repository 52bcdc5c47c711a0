/*
 * Runs a modal dialog in which the user marks the eyes on a picture, gets a face outline from
 * them, and then shapes, rotates, turns or brushes that face. FSession holds the picture and the
 * face model. The dialog turns mouse positions into document points and hands them to the current
 * tool object, which calls back into the dialog to have the session make the change and to
 * repaint. UpdateCurrentTool derives the current tool from the step, the checked button and the
 * held keys. SetWorkLayers has to open the session before the dialog is shown, and FormDestroy
 * ends it.
 */
#include "workspaces/frmFrotate.h"

#include "adjust/ClickSlider.h"
#include "adjust/DialogParts.h"
#include "engine/WorkspaceView.h"
#include "imaging/common.h"
#include "widgets/ProgramCursors.h"
#include "widgets/ViewCanvas.h"
#include "widgets/ViewSteps.h"
#include "widgets/myfaceshape.h"
#include "workspaces/ExtractPanels.h"
#include "workspaces/WorkspaceParts.h"
#include "workspaces/WorkspaceWindowParts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessel {

namespace {

// 0.009 radians is about half a degree, so ten clicks turn the face by roughly five degrees.
constexpr double kRotateClick = 0.009; // radians a rotate button turns the face
constexpr double kTurnClick = 0.01;    // of the face's width a turn button moves its c-line

// A null Name makes the constructor skip the button and ApplyLanguage skip the hint, so such a
// tool can be reached only through UpdateCurrentTool.
struct TToolLook {
    const char* Name = nullptr; // the button's object name; none for a tool without one
    const char* Icon = nullptr;
    const char* HintKey = nullptr;
};

} // namespace

// One tool of the workspace: its button, what choosing it shows, and what the pointer does.
class TFaceRotateTool {
public:
    explicit TFaceRotateTool(int Id) : FId(Id) {}
    virtual ~TFaceRotateTool() = default;
    TFaceRotateTool(const TFaceRotateTool&) = delete;
    TFaceRotateTool& operator=(const TFaceRotateTool&) = delete;

    // The same number is the button's id in FToolButtons, the value of FTool, and for brushes the
    // index into the 16-entry slot arrays.
    int Id() const { return FId; }
    virtual TToolLook Look() const { return {}; }
    virtual const char* InfoKey() const = 0;
    // A brush: the brush group and the circle outline show, and its slot is edited.
    virtual bool Brush() const { return false; }
    // ChangeTool asks for this once, when the tool is chosen. A cursor that depends on later state
    // has to be set again by whoever changes that state, as PickEye does.
    virtual QCursor ViewCursor(const TFrmFaceRotate&) const { return QCursor(Qt::ArrowCursor); }
    // Runs after FTool already holds this tool's id, which ShowOutlineGroups relies on.
    virtual void Chosen(TFrmFaceRotate&) {}
    // The first point is in document coordinates, the second in view pixels. Only the left button
    // gets here.
    virtual void Press(TFrmFaceRotate&, TPoint, QPoint) {}
    // A move with the left button held since a press of this tool.
    virtual void Drag(TFrmFaceRotate&, TPoint) {}
    // Gets the view point only. It is not called when the press itself cleared FMouseDown, as the
    // last eye pick does.
    virtual void Release(TFrmFaceRotate&, QPoint) {}

private:
    int FId;
};

namespace {

// Serves both the warp and the restore brush; they differ in looks and in the FRestore flag that
// is passed on to the session with each press and move.
class TBrushTool : public TFaceRotateTool {
public:
    TBrushTool(int Id, bool Restore) : TFaceRotateTool(Id), FRestore(Restore) {}
    TToolLook Look() const override {
        return FRestore ? TToolLook{"btnRemove", "history-brush", "frmIwarp_HBrush_text"}
                        : TToolLook{"btnmove", "move", "frmIwarp_warp_text"};
    }
    const char* InfoKey() const override {
        return FRestore ? "frm_FaceRotation_remove_info" : "frm_FaceRotation_Move_info";
    }
    bool Brush() const override { return true; }
    // The mouse cursor is blank because the circle placed by UpdateCirCursor marks the pointer
    // instead.
    QCursor ViewCursor(const TFrmFaceRotate&) const override { return QCursor(Qt::BlankCursor); }
    void Chosen(TFrmFaceRotate& F) override { F.ShowOutlineGroups(-1, false, false, true); }
    void Press(TFrmFaceRotate& F, TPoint Q, QPoint) override { F.BrushPress(Q, FRestore); }
    void Drag(TFrmFaceRotate& F, TPoint Q) override { F.BrushMove(Q, FRestore); }
    void Release(TFrmFaceRotate& F, QPoint) override { F.BrushRelease(); }

private:
    bool FRestore;
};

// Has no press or drag of its own: ChangeTool switches the frame's panning on for this id. Chosen
// is not overridden either, so the brush and rotate groups stay as the previous tool left them.
class THandTool : public TFaceRotateTool {
public:
    THandTool() : TFaceRotateTool(ftHand) {}
    TToolLook Look() const override { return {"btnHand", "hand", "act_Hand"}; }
    const char* InfoKey() const override { return "frm_FaceRotation_Hand_info"; }
    QCursor ViewCursor(const TFrmFaceRotate&) const override { return ProgramCursor(pcHand); }
};

// Zooming out has no button. It is reached by holding Alt while the zoom button is checked, or by
// holding Space and Alt.
class TZoomTool : public TFaceRotateTool {
public:
    explicit TZoomTool(bool In) : TFaceRotateTool(In ? ftZoomIn : ftZoomOut), FIn(In) {}
    TToolLook Look() const override { return FIn ? TToolLook{"btnZoom", "zoom", "act_Zoom"} : TToolLook{}; }
    const char* InfoKey() const override { return "frm_FaceRotation_Zoom_info"; }
    QCursor ViewCursor(const TFrmFaceRotate&) const override { return ProgramCursor(FIn ? pcZoomIn : pcZoomOut); }
    void Press(TFrmFaceRotate& F, TPoint Q, QPoint) override { F.ZoomAt(FIn, Q); }

private:
    bool FIn;
};

class TEyeTool : public TFaceRotateTool {
public:
    TEyeTool() : TFaceRotateTool(ftEyes) {}
    const char* InfoKey() const override { return "frm_FaceRotation_InitShape_info"; }
    // EyesPicked is zero until the first eye is marked, so the cursor asks for one side first and
    // then for the other.
    QCursor ViewCursor(const TFrmFaceRotate& F) const override {
        return ProgramCursor(F.Session().EyesPicked() ? pcRight : pcLeft);
    }
    // A shape of -1 normally hides the outline, but ShowOutlineGroups leaves it alone for this
    // tool, because the line between the eyes is drawn with it.
    void Chosen(TFrmFaceRotate& F) override { F.ShowOutlineGroups(-1, false, false, false); }
    void Press(TFrmFaceRotate& F, TPoint Q, QPoint) override { F.PickEye(Q); }
};

// Covers two modes of the same outline. Shaping lets the four edge handles be dragged and offers
// the apply buttons; posing offers the rotate buttons and ignores the edge handles.
class TOutlineTool : public TFaceRotateTool {
public:
    explicit TOutlineTool(bool Posing) : TFaceRotateTool(Posing ? ftPose : ftShape), FPosing(Posing) {}
    TToolLook Look() const override {
        return FPosing ? TToolLook{"btnRotateandTurn", "rotate-free", "frm_FaceRotation_RotateFace_text"}
                       : TToolLook{"btnAdjustFaceShape", "face-width", "frm_FaceRotation_AdjustFaceSelection_text"};
    }
    const char* InfoKey() const override {
        return FPosing ? "frm_FaceRotation_RotateandTurn_info" : "frm_FaceRotation_FaceSelection_info";
    }
    void Chosen(TFrmFaceRotate& F) override {
        F.ShowOutlineGroups(int(FPosing ? TFShapeType::EllipseNoResizeBox : TFShapeType::Ellipse), !FPosing, FPosing,
                            false);
    }
    void Press(TFrmFaceRotate& F, TPoint Q, QPoint View) override { F.PressOutline(FPosing, View, Q); }
    void Drag(TFrmFaceRotate& F, TPoint Q) override { F.DragOutline(Q); }
    void Release(TFrmFaceRotate& F, QPoint View) override {
        // Only a pose drag ends with work on the picture. A shape drag changes just the face
        // model, which DragOutline has already updated and shown.
        if (FPosing) F.ReleaseOutline(View);
    }

private:
    bool FPosing;
};

} // namespace

TFrmFaceRotate::TFrmFaceRotate(QWidget* Parent, std::string SettingsRoot, TTextLookup Text)
    : QDialog(Parent), FSettingsKey(SettingsRoot + "\\Vuzazov"), FText(std::move(Text)) {
    setObjectName("FrmFaceRotate");
    setModal(true);
    // The order of this list is the order of the buttons in the tool bar.
    FTools.push_back(std::make_unique<TOutlineTool>(false));
    FTools.push_back(std::make_unique<TOutlineTool>(true));
    FTools.push_back(std::make_unique<TBrushTool>(ftWarp, false));
    FTools.push_back(std::make_unique<TBrushTool>(ftRestore, true));
    FTools.push_back(std::make_unique<THandTool>());
    FTools.push_back(std::make_unique<TZoomTool>(true));
    FTools.push_back(std::make_unique<TZoomTool>(false));
    FTools.push_back(std::make_unique<TEyeTool>());

    Frame = new TWorkspaceFrame(this, *this, 0);
    Image1 = Frame->Image1;
    connect(Image1, &TViewCanvas::MouseDown, this, &TFrmFaceRotate::Image1MouseDown);
    connect(Image1, &TViewCanvas::MouseMove, this, &TFrmFaceRotate::Image1MouseMove);
    connect(Image1, &TViewCanvas::MouseUp, this, &TFrmFaceRotate::Image1MouseUp);
    // As a child of the canvas the outline uses the canvas's view pixels, so its geometry has to
    // follow each resize.
    QvFaceShape1 = new TQvFaceShape(Image1);
    QvFaceShape1->setObjectName("QvFaceShape1");
    QvFaceShape1->SetPen(QPen(QColor(0, 255, 0)));
    QvFaceShape1->Outline().A = 100;
    QvFaceShape1->Outline().B = 200;
    QvFaceShape1->hide();
    connect(Image1, &TViewCanvas::Resized, this, [this] {
        QvFaceShape1->setGeometry(Image1->rect());
        if (!isVisible() || !FSession.Open()) return;
        // showEvent fits the picture before the window has its final size, so the first resize
        // afterwards fits it again. Exchange clears the flag in the same step, and later resizes
        // keep the user's zoom and offset.
        if (std::exchange(FFitPending, false)) {
            // The fit once more at the window's final size.
            const double c = std::min(double(Image1->width()) / FSession.Width(),
                                      double(Image1->height()) / FSession.Height());
            Frame->SetZoom(c >= 1 ? 100 : std::max(1, int(std::nearbyint(100 * c))), QPoint(0, 0));
        } else {
            Frame->SetZoom(Frame->Zoom(), Frame->ViewOffset());
        }
        ApplyBrushSettings();
    });
    Frame->PnImage->installEventFilter(this);

    // The tool bar.
    Pntoolbar = new QWidget(this);
    Pntoolbar->setObjectName("Pntoolbar");
    auto* ToolColumn = new QVBoxLayout(Pntoolbar);
    FToolButtons = new QButtonGroup(this);
    // Checking one button unchecks the others, so code that picks a tool needs only one setChecked
    // call.
    FToolButtons->setExclusive(true);
    for (const auto& Tool : FTools) {
        const TToolLook Look = Tool->Look();
        if (!Look.Name) continue;
        auto* B = new QToolButton(Pntoolbar);
        B->setObjectName(Look.Name);
        B->setCheckable(true);
        B->setIcon(WorkspaceIcon(Look.Icon));
        B->setIconSize(QSize(24, 24));
        B->setFocusPolicy(Qt::NoFocus);
        FToolButtons->addButton(B, Tool->Id());
        ToolColumn->addWidget(B);
    }
    ToolColumn->addStretch(1);
    // Must come after the loop, because button() returns null for an id that has not been added.
    // The cast holds since only QToolButton objects are put in the group.
    const auto ById = [this](int Id) { return static_cast<QToolButton*>(FToolButtons->button(Id)); };
    btnAdjustFaceShape = ById(ftShape);
    btnRotateandTurn = ById(ftPose);
    btnmove = ById(ftWarp);
    btnRemove = ById(ftRestore);
    btnHand = ById(ftHand);
    btnZoom = ById(ftZoomIn);
    // idClicked comes only from a real click, not from setChecked. Code that checks a button
    // itself therefore has to call UpdateCurrentTool too.
    connect(FToolButtons, &QButtonGroup::idClicked, this, [this] { UpdateCurrentTool(); });

    // The information line under the view.
    pnInformation = new QWidget(this);
    pnInformation->setObjectName("pnInformation");
    Label1 = new QLabel(pnInformation);
    Label1->setObjectName("Label1");
    (new QHBoxLayout(pnInformation))->addWidget(Label1);

    // The options panel.
    pnBrushOptions = new QWidget(this);
    pnBrushOptions->setObjectName("pnBrushOptions");
    GroupBox1 = new TExtractBrushGroup(pnBrushOptions);
    GroupBox1->trbBrushSize->setRange(1, 400);
    GroupBox1->edtBrushSize->setRange(1, 400);
    GroupBox1->trbBrushOpacity->setRange(0, 255);
    const auto Button = [](QWidget* Parent, const char* Name) {
        QPushButton* B = NewButton(Parent, Name);
        // In a QDialog, Enter would otherwise press an auto-default button; here Enter goes
        // through EnterPressed.
        B->setAutoDefault(false);
        return B;
    };
    GrpApplyButtons = new QGroupBox(pnBrushOptions);
    GrpApplyButtons->setObjectName("GrpApplyButtons");
    btnApplyRotateandTurn = Button(GrpApplyButtons, "btnApplyRotateandTurn");
    btnApplyRotateOnly = Button(GrpApplyButtons, "btnApplyRotateOnly");
    btnApplyTurnOnly = Button(GrpApplyButtons, "btnApplyTurnOnly");
    auto* ApplyColumn = new QVBoxLayout(GrpApplyButtons);
    for (QPushButton* B : {btnApplyRotateandTurn, btnApplyRotateOnly, btnApplyTurnOnly})
        ApplyColumn->addWidget(B);
    GrpRotateAndTurn = new QGroupBox(pnBrushOptions);
    GrpRotateAndTurn->setObjectName("GrpRotateAndTurn");
    // Makes a button with either an icon or a text; the one passed as null is left unset.
    const auto Small = [this](const char* Name, const char* Icon, const char* Caption) {
        auto* B = new QToolButton(GrpRotateAndTurn);
        B->setObjectName(Name);
        if (Icon) B->setIcon(WorkspaceIcon(Icon));
        if (Caption) B->setText(Caption);
        B->setFocusPolicy(Qt::NoFocus);
        return B;
    };
    btnRotateFaceCCW = Small("btnRotateFaceCCW", "rotate-left", nullptr);
    btnRotateFaceCW = Small("btnRotateFaceCW", "rotate-right", nullptr);
    btnTurnFaceLeft = Small("btnTurnFaceLeft", nullptr, "<<");
    btnTurnFaceRight = Small("btnTurnFaceRight", nullptr, ">>");
    auto* TurnRow = new QHBoxLayout(GrpRotateAndTurn);
    for (QToolButton* B : {btnRotateFaceCCW, btnRotateFaceCW, btnTurnFaceLeft, btnTurnFaceRight})
        TurnRow->addWidget(B);
    btnOrigView = Button(pnBrushOptions, "btnOrigView");
    BtnReset = Button(pnBrushOptions, "BtnReset");
    btnUndo = Button(pnBrushOptions, "btnUndo");
    btnUndo->setIcon(WorkspaceIcon("undo"));
    chkBicubic = new QCheckBox(pnBrushOptions);
    chkBicubic->setObjectName("chkBicubic");
    chkBicubic->hide();
    RzBitBtn1 = Button(this, "RzBitBtn1");
    RzBitBtn2 = Button(this, "RzBitBtn2");
    auto* Options = new QVBoxLayout(pnBrushOptions);
    for (QWidget* W : std::initializer_list<QWidget*>{GroupBox1, GrpApplyButtons, GrpRotateAndTurn, btnOrigView,
                                                      BtnReset, btnUndo})
        Options->addWidget(W);
    Options->addStretch(1);
    auto* Side = new QVBoxLayout;
    Side->addWidget(pnBrushOptions, 1);
    // The zoom box and the progress bar are made by the frame but laid out here in the side
    // column.
    for (QWidget* W : std::initializer_list<QWidget*>{Frame->cmbZoom, RzBitBtn1, RzBitBtn2, Frame->ProgressBar1})
        Side->addWidget(W);
    auto* SidePanel = new QWidget(this);
    SidePanel->setLayout(Side);
    SidePanel->setFixedWidth(230);
    auto* ViewColumn = new QVBoxLayout;
    ViewColumn->addWidget(Frame->PnImage, 1);
    ViewColumn->addWidget(pnInformation);
    auto* Row = new QHBoxLayout(this);
    Row->addWidget(Pntoolbar);
    Row->addLayout(ViewColumn, 1);
    Row->addWidget(SidePanel);

    tmrRepeatcommand = new QTimer(this);
    tmrRepeatcommand->setObjectName("tmrRepeatcommand");
    tmrRepeatcommand->setInterval(200);
    // The timer does no brush work itself. Every 200 ms it sets a flag that the next BrushMove
    // passes to the session, and only for the warp brush; for the restore brush the flag stays
    // false.
    connect(tmrRepeatcommand, &QTimer::timeout, this, [this] { FTicked = FTool == ftWarp; });

    // valueChanged also fires when code moves the slider, so a size set by ChangeTool or
    // SetBrushSize takes the same route as one set by the user.
    connect(GroupBox1->trbBrushSize, &QSlider::valueChanged, this, [this](int V) { BrushSlotChanged(FSlots.Sizes, V); });
    connect(GroupBox1->trbBrushOpacity, &QSlider::valueChanged, this,
            [this](int V) { BrushSlotChanged(FSlots.Opacities, V); });
    // The false marks a quick step: no busy state, and the current tool stays. The apply buttons
    // below pass true.
    connect(btnRotateFaceCCW, &QToolButton::clicked, this,
            [this] { RunButtonStep([this] { FSession.RotateBy(-kRotateClick); }, false); });
    connect(btnRotateFaceCW, &QToolButton::clicked, this,
            [this] { RunButtonStep([this] { FSession.RotateBy(kRotateClick); }, false); });
    connect(btnTurnFaceLeft, &QToolButton::clicked, this,
            [this] { RunButtonStep([this] { FSession.TurnBy(-kTurnClick); }, false); });
    connect(btnTurnFaceRight, &QToolButton::clicked, this,
            [this] { RunButtonStep([this] { FSession.TurnBy(kTurnClick); }, false); });
    connect(btnApplyRotateandTurn, &QPushButton::clicked, this,
            [this] { RunButtonStep([this] { FSession.ApplyRotateAndTurn(); }, true); });
    connect(btnApplyRotateOnly, &QPushButton::clicked, this,
            [this] { RunButtonStep([this] { FSession.ApplyRotateOnly(); }, true); });
    connect(btnApplyTurnOnly, &QPushButton::clicked, this,
            [this] { RunButtonStep([this] { FSession.ApplyTurnOnly(); }, true); });
    // The unwarped picture shows only while the button is held down, hence pressed and released
    // instead of clicked.
    connect(btnOrigView, &QPushButton::pressed, this, [this] { ShowView(true); });
    connect(btnOrigView, &QPushButton::released, this, [this] { ShowView(false); });
    connect(BtnReset, &QPushButton::clicked, this, &TFrmFaceRotate::BtnResetClick);
    connect(btnUndo, &QPushButton::clicked, this, &TFrmFaceRotate::actUndoExecute);
    connect(RzBitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmFaceRotate::~TFrmFaceRotate() {
    FormDestroy();
}

// Takes ownership of both layers and hands them to the session. Clearing FDestroyed lets
// FormDestroy do its work again for this new session.
void TFrmFaceRotate::SetWorkLayers(std::unique_ptr<TDABLayer> Work, std::unique_ptr<TDABSelect> Selection) {
    FSession.Begin(std::move(Work), std::move(Selection));
    FDestroyed = false;
    FillScreen(*this);
}

// May be called early and again from the destructor; the flag makes the second call do nothing.
// The brush slots are saved here, whichever way the dialog was closed.
void TFrmFaceRotate::FormDestroy() {
    if (FDestroyed) return;
    FDestroyed = true;
    FSlots.Save(FSettingsKey);
    tmrRepeatcommand->stop();
    FSession.End();
}

// ---- showing and closing ----

void TFrmFaceRotate::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    Frame->Shown();
    ApplyLanguage();
    // Captions are set even without a picture, but everything below divides by or paints the
    // session's picture, so it needs an open one.
    if (!FSession.Open()) return;
    TBusy Busy;
    FSlots.Load(FSettingsKey);
    // Forces the pending layout now, so that the canvas size used for the fit below is the
    // laid-out one.
    if (layout()) layout()->activate();
    QvFaceShape1->setGeometry(Image1->rect());
    // The smaller ratio makes the whole picture fit. A 1600 by 1000 picture in an 800 by 600 view
    // gives 0.5 and 0.6, so the zoom becomes 50 percent.
    const double c = std::min(double(Image1->width()) / FSession.Width(), double(Image1->height()) / FSession.Height());
    // Small pictures are not enlarged beyond 100. The lower limit of 1 keeps a huge picture from
    // rounding to 0, by which WorkOf would divide.
    Frame->SetZoom(c >= 1 ? 100 : std::max(1, int(std::nearbyint(100 * c))), QPoint(0, 0));
    FFitPending = true;
    FShowUnwarped = false;
    // Drops what an earlier showing may have left behind, such as a button that was still held
    // when the dialog closed.
    FMouseDown = FDeferredTool = FTicked = FOutlineHeld = false;
    Frame->ClearHeldKeys();
    btnmove->setChecked(true);
    // No tool has the id -1, so UpdateCurrentTool is sure to see a change and sets up the eye tool
    // even if it was current when the dialog was last open.
    FTool = -1;
    SetStep(0);
    ApplyBrushSettings();
}

// Both accept and reject end here. The session stays open, so its layers still exist after
// closing, until FormDestroy or a new SetWorkLayers.
void TFrmFaceRotate::done(int Result) {
    tmrRepeatcommand->stop();
    Frame->Hidden();
    QDialog::done(Result);
}

// Shows the tool's information line only while the pointer is over the picture panel. The events
// are passed on, not consumed.
bool TFrmFaceRotate::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == Frame->PnImage) {
        if (Event->type() == QEvent::Enter) ShowInfo();
        if (Event->type() == QEvent::Leave) {
            Label1->clear();
            Label1->hide();
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TFrmFaceRotate::ApplyLanguage() {
    setWindowTitle(QString::fromStdString(Text("frm_FaceRotation_caption")));
    // Tools without a name have no button in the group, so they must be skipped before the lookup.
    for (const auto& Tool : FTools)
        if (const TToolLook Look = Tool->Look(); Look.Name)
            FToolButtons->button(Tool->Id())->setToolTip(QString::fromStdString(Text(Look.HintKey)));
    const auto Set = [this](QWidget* W, const char* Key) { W->setToolTip(QString::fromStdString(Text(Key))); };
    Set(btnRotateFaceCW, "frm_FaceRotation_CWRotate_text");
    Set(btnRotateFaceCCW, "frm_FaceRotation_CCWRotate_text");
    Set(btnTurnFaceLeft, "frm_FaceRotation_TurnLeft_text");
    Set(btnTurnFaceRight, "frm_FaceRotation_TurnRight_text");
    Set(btnOrigView, "Hint_orig");
    const auto Caption = [this](QAbstractButton* B, const char* Key) { B->setText(QString::fromStdString(Text(Key))); };
    Caption(btnApplyRotateandTurn, "frm_FaceRotation_RotateandTurnFaceBtn_text");
    Caption(btnApplyRotateOnly, "frm_FaceRotation_RotateFaceBtn_text");
    Caption(btnApplyTurnOnly, "frm_FaceRotation_TurnFaceBtn_text");
    Caption(btnOrigView, "button_orig_text");
    Caption(RzBitBtn1, "OK_text");
    Caption(RzBitBtn2, "Cancel_text");
    Caption(BtnReset, "Reset_text");
    GroupBox1->setTitle(QString::fromStdString(Text("brush_option_text")));
    GroupBox1->Label8->setText(QString::fromStdString(Text("brush_size_text")));
    GroupBox1->Label5->setText(QString::fromStdString(Text("brush_Opacity_text")));
    // The undo button's text depends on the undo state as well as the language, so it is set
    // through the state.
    SetUndoState(FSession.UndoState());
}

// ---- steps and tools ----

void TFrmFaceRotate::SetStep(int Step) {
    // Step 0 is picking the eyes and any other value is working on the finished face; PickEye
    // moves from the first to 2. FStep must be set before UpdateCurrentTool reads it at the end.
    FStep = Step;
    if (Step == 0) {
        // No other tool can be chosen until there is a face to work on.
        for (QAbstractButton* B : FToolButtons->buttons())
            B->setEnabled(false);
        for (QWidget* W : std::initializer_list<QWidget*>{GroupBox1, btnOrigView, BtnReset, QvFaceShape1})
            W->hide();
        QvFaceShape1->SetShape(TFShapeType::Line);
        FSession.ForgetEyes();
        FSession.SetUndoState(0);
    } else {
        for (QAbstractButton* B : FToolButtons->buttons())
            B->setEnabled(true);
        btnOrigView->show();
        BtnReset->show();
        // This check is what makes UpdateCurrentTool below choose the shape tool as the first one
        // after the eyes.
        btnAdjustFaceShape->setChecked(true);
        FSession.SaveUndo();
        // Follows SaveUndo, so that the new face starts with nothing to undo and a disabled undo
        // button.
        FSession.SetUndoState(0);
    }
    // Brings the button in line with the state that either branch has just given the session.
    SetUndoState(FSession.UndoState());
    UpdateCurrentTool();
}

void TFrmFaceRotate::UpdateCurrentTool() {
    // The tool must not change between press and release, or one tool would get the press and
    // another the release. Image1MouseUp makes up for the skipped call.
    if (FMouseDown) {
        FDeferredTool = true;
        return;
    }
    // Starts from the current tool, which stays if no button is checked.
    int Tool = FTool;
    if (FStep == 0)
        Tool = ftEyes;
    else if (btnAdjustFaceShape->isChecked() || FStep == 1)
        Tool = ftShape;
    else if (FToolButtons->checkedId() >= 0)
        Tool = FToolButtons->checkedId();
    // Held keys override the button while they are down, but not while picking eyes. With Space,
    // Alt wins over Ctrl: Space and Alt zoom out, Space and Ctrl zoom in, Space alone pans.
    if (FStep != 0) {
        if (Frame->Alt() && btnZoom->isChecked()) Tool = ftZoomOut;
        if (Frame->Space()) Tool = Frame->Alt() ? ftZoomOut : Frame->Ctrl() ? ftZoomIn : ftHand;
    }
    // Looks at the checked buttons and not at Tool, so holding Space during brush work does not
    // disable the brush controls.
    const bool ViewTool = btnHand->isChecked() || btnZoom->isChecked();
    for (QWidget* W : std::initializer_list<QWidget*>{GroupBox1->trbBrushSize, GroupBox1->edtBrushSize,
                                                      GroupBox1->trbBrushOpacity, GroupBox1->edtBrushOpacity})
        W->setEnabled(!ViewTool);
    // Choosing the same tool again does not rerun its setup, but the circle is updated in either
    // case.
    if (Tool != FTool) ChangeTool(Tool);
    UpdateCirCursor();
}

void TFrmFaceRotate::ChangeTool(int Id) {
    // Has to come first, because the setValue calls below reach BrushSlotChanged, which writes to
    // the slot of FTool. Going from warp at size 60 to restore at size 25 with the old id still
    // set would store 25 as the warp size.
    FTool = Id;
    // Hidden for every tool; only the shape tool's Chosen shows the apply buttons again.
    GrpApplyButtons->hide();
    TFaceRotateTool* Tool = nullptr;
    for (const auto& T : FTools)
        if (T->Id() == Id) Tool = T.get();
    Frame->SetPanTool(Id == ftHand);
    if (Tool) {
        Tool->Chosen(*this);
        if (Tool->Brush()) {
            // A stored size of 0 becomes 1, the lowest value the slider takes.
            GroupBox1->trbBrushSize->setValue(std::max(1, FSlots.Sizes[size_t(Id)]));
            GroupBox1->trbBrushOpacity->setValue(FSlots.Opacities[size_t(Id)]);
        }
        Image1->setCursor(Tool->ViewCursor(*this));
    }
    // The panel around the canvas gets the same cursor, so it does not change at the picture's
    // edge.
    Frame->PnImage->setCursor(Image1->cursor());
    ShowInfo();
}

void TFrmFaceRotate::ShowOutlineGroups(int Shape, bool ApplyButtons, bool RotateButtons, bool BrushGroup) {
    GroupBox1->setVisible(BrushGroup);
    GrpApplyButtons->setVisible(ApplyButtons);
    // The hand and zoom tools leave the rotate buttons as they are; the others choose.
    GrpRotateAndTurn->setVisible(RotateButtons);
    if (Shape < 0) {
        // The eye tool keeps its line; for the other tools that pass a negative shape the outline
        // goes away.
        if (FTool != ftEyes) QvFaceShape1->hide();
        return;
    }
    QvFaceShape1->SetShape(TFShapeType(Shape));
    ShowFaceModel();
    // While the right button hides the outline, a change of tool must not bring it back; letting
    // the button go does that.
    if (!FOutlineHeld) QvFaceShape1->show();
}

void TFrmFaceRotate::ShowInfo() {
    for (const auto& T : FTools)
        if (T->Id() == FTool) Label1->setText(QString::fromStdString(Text(T->InfoKey())));
    // A tool can change by key while the pointer is elsewhere, so the text is always updated but
    // shown only over the panel.
    Label1->setVisible(Frame->PnImage->underMouse());
}

void TFrmFaceRotate::ApplyBrushSettings() {
    // Slider changes before the dialog is visible are not passed on; showEvent makes up for them
    // with its own call at the end.
    if (!isVisible() || !FSession.Open()) return;
    FSession.SetBrush(GroupBox1->edtBrushSize->value(), GroupBox1->trbBrushOpacity->value());
}

void TFrmFaceRotate::BrushSlotChanged(std::array<int, 16>& Slots, int Value) {
    // Slots is either the size or the opacity array. With another tool current, the value still
    // goes to the session but is stored for no tool, so FTool is a valid index whenever it is
    // used.
    if (BrushToolCurrent()) Slots[size_t(FTool)] = Value;
    ApplyBrushSettings();
    UpdateCirCursor();
}

void TFrmFaceRotate::UpdateCirCursor() {
    if (FTool != ftWarp && FTool != ftRestore) return Frame->HideBrushOutline();
    // The circle is drawn from nine tenths of the brush size: size 100 gives 90.
    Frame->PlaceBrushOutline(std::nearbyint(0.9 * GroupBox1->edtBrushSize->value()));
}

bool TFrmFaceRotate::BrushToolCurrent() const {
    return FTool == ftWarp || FTool == ftRestore;
}

int TFrmFaceRotate::BrushSize() const {
    return GroupBox1->edtBrushSize->value();
}

void TFrmFaceRotate::SetBrushSize(int Size) {
    // Goes through the slider, so that the slot, the session and the circle follow from its
    // signal, and the value is held within 1 to 400.
    GroupBox1->trbBrushSize->setValue(Size);
}

int TFrmFaceRotate::NextBrushSize(int Size, bool Up) const {
    return StepWarpBrushSize(Size, Up);
}

// ---- the brush options window ----

int TFrmFaceRotate::ToolOptionsLayout() const {
    return BrushToolCurrent() ? 0 : -1;
}

QString TFrmFaceRotate::BrushOptionsCaption() const {
    return GroupBox1->title();
}

TWorkspaceBrush TFrmFaceRotate::BrushOptionValues() const {
    // FTool is -1 before the first tool is chosen, so it is clamped to the array's bounds before
    // use as an index.
    const size_t Slot = size_t(std::clamp(FTool, 0, 15));
    return {FSlots.Sizes[Slot], FSlots.Opacities[Slot], 0, 0};
}

void TFrmFaceRotate::TakeBrushOptionValues(const TWorkspaceBrush& Values) {
    // Without a brush tool there is no slot that these values could belong to, so they are
    // dropped.
    if (!BrushToolCurrent()) return;
    GroupBox1->trbBrushSize->setValue(Values.Size);
    GroupBox1->trbBrushOpacity->setValue(Values.Opacity);
}

void TFrmFaceRotate::HideBrushOutline() {
    Frame->HideBrushOutline();
}

// ---- coordinates ----

QPoint TFrmFaceRotate::ViewOf(TPoint Q) const {
    const int Z = Frame->Zoom();
    const QPoint O = Frame->ViewOffset();
    // Scales a document point by the zoom percentage and adds the scroll offset: X 250 at 50
    // percent with offset 10 gives 125 + 10 = 135. The 64-bit product keeps large coordinates from
    // overflowing.
    return {int(int64_t(Q.X) * Z / 100) + O.x(), int(int64_t(Q.Y) * Z / 100) + O.y()};
}

TPoint TFrmFaceRotate::WorkOf(QPoint View) const {
    const int Z = Frame->Zoom();
    const QPoint O = Frame->ViewOffset();
    // Reverses ViewOf: (135 - 10) * 100 / 50 is 250. Both divisions drop the fraction, so a round
    // trip below 100 percent can be off; 251 at 50 percent comes back as 250.
    return {int((int64_t(View.x()) - O.x()) * 100 / Z), int((int64_t(View.y()) - O.y()) * 100 / Z)};
}

// ---- the mouse ----

void TFrmFaceRotate::Image1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
    if (!FSession.Open()) return;
    const QPoint View(X, Y);
    const QPoint D = Frame->DocumentPoint(View);
    const TPoint Q{D.x(), D.y()};
    // With an outline tool, holding the right button hides the outline to show the picture beneath
    // it. With a brush it toggles the brush options.
    if (Button == Qt::RightButton) {
        if (FTool == ftShape || FTool == ftPose) {
            FOutlineHeld = true;
            QvFaceShape1->hide();
        } else if (BrushToolCurrent() && Frame->ToggleBrushOptions) {
            Frame->ToggleBrushOptions(X, Y);
        }
        return;
    }
    if (Button != Qt::LeftButton) return;
    for (const auto& T : FTools)
        if (T->Id() == FTool) {
            // Set before Press, because picking the last eye clears it again from inside that
            // call.
            FMouseDown = true;
            T->Press(*this, Q, View);
            return;
        }
}

void TFrmFaceRotate::Image1MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers, int X, int Y) {
    // The frame needs the new position first, since UpdateCirCursor hands it only a size for the
    // circle.
    Frame->SetPointer(QPoint(X, Y));
    if (!FSession.Open()) return;
    UpdateCirCursor();
    // The release may never have arrived here, so a move without the right button also brings the
    // outline back.
    if (FOutlineHeld && !(Buttons & Qt::RightButton)) {
        FOutlineHeld = false;
        ShowFaceModel();
        QvFaceShape1->show();
    }
    // After the first eye, a line follows the pointer. Its start is worked out anew on each move,
    // so it stays on the eye after a zoom or scroll.
    if (FTool == ftEyes && FSession.EyesPicked()) {
        const TPoint E = FSession.FirstEye();
        QvFaceShape1->Outline().LineStart = ViewOf(E);
        QvFaceShape1->Outline().LineEnd = QPoint(X, Y);
        QvFaceShape1->Refresh();
    }
    // The left button can be down without a press that belongs to a tool, as after the last eye
    // pick. Such a move neither drags nor changes the hover cursor.
    if (!(Buttons & Qt::LeftButton) || !FMouseDown) {
        tmrRepeatcommand->stop();
        if (!(Buttons & Qt::LeftButton)) HoverCursor(QPoint(X, Y));
        return;
    }
    const QPoint D = Frame->DocumentPoint(QPoint(X, Y));
    for (const auto& T : FTools)
        if (T->Id() == FTool) T->Drag(*this, {D.x(), D.y()});
}

void TFrmFaceRotate::Image1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
    if (Button == Qt::RightButton && FOutlineHeld) {
        FOutlineHeld = false;
        ShowFaceModel();
        QvFaceShape1->show();
        return;
    }
    if (Button != Qt::LeftButton || !FMouseDown) return;
    // Cleared before the deferred update below, which would otherwise just be deferred again. The
    // release still goes to the tool that got the press.
    FMouseDown = false;
    for (const auto& T : FTools)
        if (T->Id() == FTool) T->Release(*this, QPoint(X, Y));
    if (std::exchange(FDeferredTool, false)) UpdateCurrentTool();
}

void TFrmFaceRotate::HoverCursor(QPoint View) {
    if ((FTool != ftShape && FTool != ftPose) || !QvFaceShape1->isVisible()) return;
    const TFaceOutline& O = QvFaceShape1->Outline();
    const int Hit = O.HitTest(View.x(), View.y());
    const double A = FSession.Face().Angle;
    // True when the face is within 45 degrees of upright or upside down, where the line is dragged
    // sideways. An angle of 0.5 radians gives the horizontal split cursor; 1.6 lies between pi/4
    // and 3pi/4 and gives the vertical one.
    const bool AcrossLine = (A > -std::numbers::pi / 4 && A < std::numbers::pi / 4) || A > 3 * std::numbers::pi / 4 ||
                            A < -3 * std::numbers::pi / 4;
    QCursor Cursor(Qt::ArrowCursor);
    if (FTool == ftShape) {
        const int X = View.x(), Y = View.y(), CX = O.Centre.x(), CY = O.Centre.y();
        switch (Hit) {
        case fhTop:
        case fhRight:
        case fhBottom:
        case fhLeft:
            // The arrow follows from where the pointer lies around the centre, not from the
            // handle's name, because the outline may be rotated. With the centre at (200, 200), a
            // pointer at (205, 100) gets the vertical arrow, (300, 120) the rising diagonal and
            // (300, 280) the falling one.
            Cursor = std::abs(X - CX) < 10   ? Qt::SizeVerCursor
                     : std::abs(Y - CY) < 10 ? Qt::SizeHorCursor
                     : ((X > CX && Y < CY) || (X < CX && Y > CY)) ? Qt::SizeBDiagCursor
                                                                  : Qt::SizeFDiagCursor;
            break;
        case fhRotation: Cursor = Qt::PointingHandCursor; break;
        case fhInside: Cursor = Qt::SizeAllCursor; break;
        case fhCLine: Cursor = AcrossLine ? Qt::SplitHCursor : Qt::SplitVCursor; break;
        // This line cannot be dragged while shaping, so the cursor stays as it was.
        case fhHLine: return;
        default: break;
        }
    } else {
        // The edge handles do nothing while posing and fall through to the plain arrow.
        switch (Hit) {
        case fhRotation: Cursor = ProgramCursor(pcRotateHead); break;
        case fhInside: Cursor = ProgramCursor(pcMoveLeftRight); break;
        case fhCLine: Cursor = ProgramCursor(pcTurnHead); break;
        case fhHLine: Cursor = ProgramCursor(pcTurnHeadUpDown); break;
        default: break;
        }
    }
    Image1->setCursor(Cursor);
}

// ---- what the tools do ----

void TFrmFaceRotate::ZoomAt(bool In, TPoint Q) {
    const int Z = StepZoomPercent(Frame->Zoom(), In);
    // A click inside the picture passes the clicked point at its new scale, so document X 300 at
    // 200 percent becomes 600. A click outside has no picture point to aim at and keeps the
    // centre.
    if (Q.X >= 0 && Q.Y >= 0 && Q.X < FSession.Width() && Q.Y < FSession.Height())
        Frame->SetZoom(Z, QPoint(int(std::nearbyint(Q.X * Z / 100.0)), int(std::nearbyint(Q.Y * Z / 100.0))));
    else
        Frame->SetZoomKeepingCentre(Z);
}

void TFrmFaceRotate::PickEye(TPoint Q) {
    // False means that the face is not made yet and another eye is needed.
    if (!FSession.PickEye(Q)) {
        // Both ends start on the eye, so the line has no length until Image1MouseMove moves its
        // end.
        QvFaceShape1->Outline().LineStart = QvFaceShape1->Outline().LineEnd = ViewOf(Q);
        QvFaceShape1->SetShape(TFShapeType::Line);
        QvFaceShape1->show();
        // The tool stays the same here, so ChangeTool does not run and the cursor for the next eye
        // is set by hand.
        Image1->setCursor(ProgramCursor(pcRight));
        Frame->PnImage->setCursor(Image1->cursor());
        return;
    }
    FMouseDown = false; // the face is made: the release belongs to no tool
    // Ends in UpdateCurrentTool, which would only put the tool change off if FMouseDown were still
    // set.
    SetStep(2);
}

// Copies the session's face, kept in document coordinates, to the outline in view pixels; a
// half-width A of 150 at 40 percent becomes 60. The session's face is the one that counts, so this
// must run after each change of face, zoom or scroll offset.
void TFrmFaceRotate::ShowFaceModel() {
    const TFaceModel& F = FSession.Face();
    TFaceOutline& O = QvFaceShape1->Outline();
    const int Z = Frame->Zoom();
    O.Angle = float(F.Angle);
    O.Centre = ViewOf(F.Centre);
    O.A = int(int64_t(F.A) * Z / 100);
    O.B = int(int64_t(F.B) * Z / 100);
    O.SetCLinePos(float(F.CLinePos));
    O.SetHLinePos(float(F.HLinePos));
    QvFaceShape1->Refresh();
}

void TFrmFaceRotate::PressOutline(bool Posing, QPoint View, TPoint Q) {
    const TFaceOutline& O = QvFaceShape1->Outline();
    // The outline knows its handles in view pixels while the session works in document points, so
    // they are converted before being handed over.
    const TFaceHandles Handles{WorkOf(O.PointTop), WorkOf(O.PointRight), WorkOf(O.PointBottom), WorkOf(O.PointLeft),
                               WorkOf(O.RotationHandle)};
    TFaceDragKind Kind = TFaceDragKind::None;
    switch (O.HitTest(View.x(), View.y())) {
    // While posing, the four edge handles give None, so the face keeps its size; the HLine case
    // below is the reverse and works only while posing.
    case fhTop: Kind = Posing ? Kind : TFaceDragKind::Top; break;
    case fhRight: Kind = Posing ? Kind : TFaceDragKind::Right; break;
    case fhBottom: Kind = Posing ? Kind : TFaceDragKind::Bottom; break;
    case fhLeft: Kind = Posing ? Kind : TFaceDragKind::Left; break;
    case fhRotation: Kind = TFaceDragKind::Rotation; break;
    case fhInside: Kind = TFaceDragKind::Move; break;
    case fhCLine: Kind = TFaceDragKind::CLine; break;
    case fhHLine: Kind = Posing ? TFaceDragKind::HLine : Kind; break;
    default: break;
    }
    FSession.PressOutline(Kind, Q, Handles, Posing);
    if (Posing) SetUndoState(FSession.UndoState());
}

void TFrmFaceRotate::DragOutline(TPoint Q) {
    // The outline is refreshed only if the session reports a change.
    if (FSession.DragOutline(Q, Frame->Zoom())) ShowFaceModel();
}

void TFrmFaceRotate::ReleaseOutline(QPoint View) {
    {
        // Busy covers just this block, so it has ended by the time HoverCursor picks the cursor.
        TBusy Busy;
        if (FSession.ReleaseOutline()) RepaintChanged();
    }
    ShowFaceModel();
    HoverCursor(View);
}

void TFrmFaceRotate::BrushPress(TPoint Q, bool Restore) {
    FSession.BrushPress(Q, Restore);
    // A tick left over from an earlier stroke must not count for this one.
    FTicked = false;
    RepaintChanged();
    tmrRepeatcommand->start();
}

void TFrmFaceRotate::BrushMove(TPoint Q, bool Restore) {
    // If the session did nothing with this move, the tick is kept for the next one.
    if (!FSession.BrushMove(Q, Restore, FTicked)) return;
    // Cleared before repainting, because the event processing in RepaintChanged can let the timer
    // set it again, and that new tick must not be lost.
    FTicked = false;
    RepaintChanged();
}

void TFrmFaceRotate::BrushRelease() {
    FSession.BrushRelease();
    tmrRepeatcommand->stop();
}

// The common path of the rotate, turn and apply buttons: run the step, repaint what it changed,
// then redraw the outline from the new face. Busy also marks the apply buttons, which switch to
// the pose tool afterwards.
void TFrmFaceRotate::RunButtonStep(const std::function<void()>& Step, bool Busy) {
    if (!FSession.Open() || FStep == 0) return;
    {
        std::unique_ptr<TBusy> Hourglass = Busy ? std::make_unique<TBusy>() : nullptr;
        Step();
        RepaintChanged();
    }
    ShowFaceModel();
    if (Busy) {
        // The apply buttons go on posing the face.
        btnRotateandTurn->setChecked(true);
        // setChecked does not emit idClicked, so the tool change has to be started here.
        UpdateCurrentTool();
    }
}

void TFrmFaceRotate::RepaintChanged() {
    const TRect& C = FSession.Display();
    // An empty area needs no painting, and while the unwarped picture is shown the changes are not
    // visible; ShowView repaints everything when it ends.
    if (C.Right > C.Left && C.Bottom > C.Top && !FShowUnwarped) {
        const int Z = Frame->Zoom();
        const QPoint O = Frame->ViewOffset();
        // The area is widened to cover pixels lost to rounding. At 50 percent without offset, 101
        // to 201 becomes 49 to 100: one pixel is added before the start, and QRect counts its
        // bottom right corner as inside.
        const QRect Area(QPoint(int(int64_t(C.Left) * Z / 100) + O.x() - 1, int(int64_t(C.Top) * Z / 100) + O.y() - 1),
                         QPoint(int(int64_t(C.Right) * Z / 100) + O.x(), int(int64_t(C.Bottom) * Z / 100) + O.y()));
        Frame->Repaint(Area & Image1->rect());
    }
    SetUndoState(FSession.UndoState());
    // Lets the repaint appear during a stroke. Waiting mouse, key and timer events are delivered
    // as well, so members may have changed when this returns.
    QApplication::processEvents();
}

// Keeps the session's state and the button together: 0 disables the button, 2 labels it as redo,
// and other values label it as undo.
void TFrmFaceRotate::SetUndoState(int State) {
    FSession.SetUndoState(State);
    btnUndo->setEnabled(State != 0);
    btnUndo->setText(QString::fromStdString(Text(State == 2 ? "History_redo2_text" : "History_Undo_text")));
}

void TFrmFaceRotate::actUndoExecute() {
    if (!FSession.Open() || FStep == 0) return;
    // The same call serves undo and redo; which one it is depends on the state kept in the
    // session.
    FSession.Undo();
    RepaintChanged();
    ShowFaceModel();
}

void TFrmFaceRotate::BtnResetClick() {
    if (!FSession.Open() || FStep == 0) return;
    FSession.Reset();
    // A reset is not limited to the last changed area, so the whole view is painted again.
    Frame->RepaintAll();
    ShowFaceModel();
    btnAdjustFaceShape->setChecked(true);
    UpdateCurrentTool();
}

void TFrmFaceRotate::ShowView(bool Unwarped) {
    // PaintViewRect picks its layer by this flag, and RepaintChanged paints nothing while it is
    // set.
    FShowUnwarped = Unwarped;
    Frame->RepaintAll();
}

// ---- painting and keys ----

QSize TFrmFaceRotate::CanvasSize() const {
    return QSize(FSession.Width(), FSession.Height());
}

void TFrmFaceRotate::PaintViewRect(const QRect& R) {
    if (!FSession.Open()) return;
    TWorkspaceView View;
    View.Layer = FShowUnwarped ? FSession.UnwarpedLayer() : FSession.WorkLayer();
    View.Canvas = CanvasSize();
    View.Grey = 127;
    View.Sampling = TViewSampling::Box;
    const TDABSelect* Selection = FSession.WorkSelection();
    // Without a selection the overlay fields keep their defaults. The mask is only pointed to and
    // stays the session's own.
    if (Selection && Selection->HasSelection) {
        View.Overlay = TViewOverlay::WarpMarks;
        View.WarpSelection = &Selection->Mask;
    }
    // The same zoom and offset as in ViewOf, so that the picture and the outline line up.
    View.Zoom = Frame->Zoom();
    View.Offset = Frame->ViewOffset();
    View.Rect = R;
    View.Smooth = !FShowUnwarped;
    PaintWorkspaceView(Image1->Bitmap(), View);
}

void TFrmFaceRotate::ViewScrolled() {
    // The outline is kept in view pixels and has to be placed again after scrolling. In step 0 it
    // is the eye line, which Image1MouseMove handles, and there is no face to show.
    if (QvFaceShape1->isVisible() && FStep != 0) ShowFaceModel();
}

bool TFrmFaceRotate::WorkspaceKeyDown(int Key, Qt::KeyboardModifiers Modifiers) {
    // Ctrl counts whether it comes with the event or is tracked by the frame. The key is reported
    // as handled even when there is nothing to undo.
    if (Key == Qt::Key_Z && (Modifiers & Qt::ControlModifier || Frame->Ctrl())) {
        actUndoExecute();
        return true;
    }
    return false;
}

void TFrmFaceRotate::EnterPressed() {
    // Goes through the button, so Enter takes the same way to accept as a mouse click.
    RzBitBtn1->click();
}

} // namespace tessel
