/*
 * Runs the window in which a person is marked in a photo, cut out and set on a new background. The
 * session owns the pictures, labels and undo history, while the window turns clicks, sliders and
 * keys into session calls and repaints the rectangles the session reports as changed. Two steps
 * divide the work: 0 marks and cuts, 1 adjusts the composite. Separately, FEditMode names the one
 * mode in force, and ChangeEditMode finishes the old mode before it enters the next. Strokes
 * follow a fixed order: prepare the history, dab, then add the step on release.
 */
#include "workspaces/frmXtract.h"

#include "adjust/ClickSlider.h"
#include "adjust/DialogParts.h"
#include "adjust/frmGaussianRadius.h"
#include "adjust/frmHueSat.h"
#include "adjust/frmbglevel.h"
#include "catalogue/Thumbnails.h"
#include "engine/PictureFormats.h"
#include "engine/PolygonCut.h"
#include "engine/WorkspaceView.h"
#include "engine/core.h"
#include "imaging/common.h"
#include "platform/Settings.h"
#include "platform/SettingsValues.h"
#include "widgets/ProgramCursors.h"
#include "widgets/SelectionBorder.h"
#include "widgets/ViewCanvas.h"
#include "widgets/ViewSteps.h"
#include "widgets/myshape.h"
#include "workspaces/ExtractPanels.h"
#include "workspaces/WorkspaceParts.h"
#include "workspaces/WorkspaceSlots.h"
#include "workspaces/WorkspaceWindowParts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace tessel {

namespace {

// The cast to unsigned char matters because tolower is undefined for negative char values, which
// accented letters can give. "Photo.TIF" yields ".tif", and a name without an extension yields an
// empty string.
std::string LowerExtension(const std::string& Name) {
    std::string E = std::filesystem::path(Name).extension().string();
    std::transform(E.begin(), E.end(), E.begin(), [](unsigned char C) { return char(std::tolower(C)); });
    return E;
}

TPoint ToTPoint(QPoint P) {
    return {P.x(), P.y()};
}

} // namespace

TFrmExtract::TFrmExtract(QWidget* Parent, std::string SettingsRoot, TTextLookup Text)
    : TWorkspaceToolWindow(Parent, SettingsRoot + "\\Extract", std::move(Text), 10, wsSize | wsOpacity) {
    setObjectName("FrmExtract");
    SetDefaultSlots({{4, 75, 0, 0},
                     {5, 50, 0, 0},
                     {6, 25, 0, 0},
                     {9, 200, 255, 200},
                     {10, 200, 255, 200},
                     {12, 200, 51, 0},
                     {13, 200, 255, 0},
                     {15, 0, 50, 0},
                     {17, 200, 0, 0},
                     {19, 200, 0, 0}});
    cmbZoom = Frame->cmbZoom;
    ProgressBar1 = Frame->ProgressBar1;
    Memo1 = Frame->Memo1;

    // The tool bar.
    QVBoxLayout* Tools = MakeToolBar(FTools);
    // The pairs hold the addresses of the button members, so the loop fills the window's own
    // pointers. The tool bar has to be made first, as the buttons are looked up by tool id.
    for (auto [Button, Id] :
         {std::pair{&btnMagicwand, etMagicWand}, std::pair{&btnSelect, etEdgeBrush},
          std::pair{&btnHairSelect, etHairBrush}, std::pair{&btnMaskSelect, etBodyBrush},
          std::pair{&BtnMDeselect, etLabelEraser}, std::pair{&btnFillMask, etFill},
          std::pair{&btnLine, etLine}, std::pair{&btnDeleteAlpha, etAlphaEraser},
          std::pair{&btnRecoverAlpha, etRecover}, std::pair{&btnMultiply, etBackgroundColour},
          std::pair{&btnPFreetransForm, etFreeTransform}, std::pair{&btnCut, etCut}})
        *Button = ToolButtonOf(Id);
    btnDeselect = NewToolButton(*Pntoolbar, "btnDeselect", "select-erase");
    Tools->addWidget(btnDeselect);
    Tools->addStretch(1);
    connect(btnDeselect, &QToolButton::clicked, this, &TFrmExtract::actDeselect);

    // The options panel.
    MakeBrushPanel();
    GrpMagicwand = new TMagicWandGroup(pnBrushOptions);
    GrpFreetransform = new TFreeTransformGroup(pnBrushOptions);
    grpCutting = new TCuttingGroup(pnBrushOptions);
    CutOut = new TCutOutGroup(pnBrushOptions);
    GrpBackground = new TBackgroundGroup(pnBrushOptions);
    grpHistory = new THistoryGroup(pnBrushOptions);
    SetSwitchedGroups({GroupBox1, GrpMagicwand, GrpFreetransform, grpCutting});
    for (auto [Button, Name] :
         {std::pair{&btnNextstep, "btnNextstep"}, std::pair{&btnBackStep, "btnBackStep"},
          std::pair{&btnMakeTranslucent, "btnMakeTranslucent"}, std::pair{&BtnReset, "BtnReset"},
          std::pair{&btnOrigView, "btnOrigView"}, std::pair{&SaveToFileBtn, "SaveToFileBtn"}})
        *Button = NewPanelButton(pnBrushOptions, Name);
    auto* Options = new QVBoxLayout(pnBrushOptions);
    for (QWidget* W : std::initializer_list<QWidget*>{GroupBox1, GrpMagicwand, GrpFreetransform, grpCutting,
                                                      CutOut, btnNextstep, btnBackStep, GrpBackground,
                                                      btnMakeTranslucent, grpHistory})
        Options->addWidget(W);
    Options->addStretch(1);
    // This panel shares the side column with the brush panel. A hidden widget takes no room in a
    // Qt layout, so whichever of the two is visible fills the column; EnterTranslucentMode and
    // FinishTranslucent swap them.
    pnMakeTranslucent = new TTranslucentPanel(this);
    pnMakeTranslucent->hide();
    RzBitBtn1 = NewPanelButton(this, "RzBitBtn1");
    RzBitBtn2 = NewPanelButton(this, "RzBitBtn2");
    auto* Side = new QVBoxLayout;
    Side->addWidget(pnBrushOptions, 1);
    Side->addWidget(pnMakeTranslucent, 1);
    Side->addWidget(cmbZoom);
    for (QWidget* W : std::initializer_list<QWidget*>{btnOrigView, BtnReset, SaveToFileBtn, RzBitBtn1,
                                                      RzBitBtn2, ProgressBar1})
        Side->addWidget(W);
    LayOutWorkspace(*this, *Pntoolbar, *Frame, Side);

    frmHueSats = new TfrmHueSats(this);
    frmGaussianBlur = new TFrmGaussianBlur(this);
    frmbglevels = new Tfrmbglevels(this);
    frmHueSats->Texts = frmGaussianBlur->Texts = frmbglevels->Texts = FText;

    // Each tick moves the outline's pattern on by one phase and redraws it. Ticks outside mode 1
    // change nothing on screen, since DrawOutline returns there, so callers may start the timer
    // without looking at the mode.
    tmrUpdateSelection = NewTimer(*this, "tmrUpdateSelection", 200);
    connect(tmrUpdateSelection, &QTimer::timeout, this, [this] {
        if (!FBorder) return;
        FBorder->AdvancePhase();
        DrawOutline();
    });

    ConnectSharedControls();
    // Mode 1 is entered first, which finishes the wand's marks and shows the label overlay. The
    // hand is a view tool, for which ToolChosen leaves the mode alone, so the overlay stays up
    // after the click.
    connect(GrpMagicwand->Button4, &QPushButton::clicked, this, [this] {
        SetEditMode(1);
        btnHand->click();
    });
    // These buttons pass Ask as false because the click already answers the question: Button2
    // applies the transform and Button3 drops it.
    connect(GrpFreetransform->Button2, &QPushButton::clicked, this, [this] {
        if (FTransform->On()) ChangeEditMode(0, true, false);
    });
    connect(GrpFreetransform->Button3, &QPushButton::clicked, this, [this] {
        if (FTransform->On()) ChangeEditMode(0, false, false);
    });
    connect(grpCutting->Button6, &QPushButton::clicked, this, [this] {
        if (FPolygonMode) ChangeEditMode(0, true, false);
    });
    connect(grpCutting->Button5, &QPushButton::clicked, this, [this] {
        if (FPolygonMode) ChangeEditMode(0, false, false);
    });
    connect(CutOut->Button1, &QPushButton::clicked, this, &TFrmExtract::Button1Click);
    // The step moves on inside ChooseBackground, after a picture has loaded, so cancelling the
    // choice of a file leaves the window at step 0.
    connect(btnNextstep, &QPushButton::clicked, this, [this] {
        btnHand->click();
        if (FSession.Step() == 0) ChooseBackground();
    });
    // Unfinished work in the present mode is dropped, not applied, before the window goes back to
    // step 0.
    connect(btnBackStep, &QPushButton::clicked, this, [this] {
        ChangeEditMode(0, false, false);
        if (FSession.Step() == 1) SetStep(0);
    });
    connect(GrpBackground->BtnOpenBackground, &QPushButton::clicked, this, [this] {
        btnHand->click();
        ChangeEditMode(0, false, false);
        ChooseBackground();
    });
    connect(GrpBackground->BtnHueSat, &QPushButton::clicked, this, &TFrmExtract::BtnHueSatClick);
    connect(GrpBackground->btnLevel, &QPushButton::clicked, this, &TFrmExtract::btnLevelClick);
    connect(GrpBackground->btnBlur, &QPushButton::clicked, this, &TFrmExtract::btnBlurClick);
    connect(btnMakeTranslucent, &QPushButton::clicked, this, [this] { SetEditMode(5); });
    connect(pnMakeTranslucent->btnApplyTranslucent, &QPushButton::clicked, this,
            [this] { ChangeEditMode(0, true, false); });
    connect(pnMakeTranslucent->btnCancelTranslucent, &QPushButton::clicked, this,
            [this] { ChangeEditMode(0, false, false); });
    // The preview is worked out on release and not during the drag. Setting a slider from code
    // does not emit sliderReleased, so code that calls setValue has to ask for the preview itself.
    for (QSlider* Slider : {static_cast<QSlider*>(pnMakeTranslucent->trbMakeTranslucentFuzzyness),
                            static_cast<QSlider*>(pnMakeTranslucent->trbDesatFuzziness),
                            static_cast<QSlider*>(pnMakeTranslucent->trbDesatStrength)})
        connect(Slider, &QSlider::sliderReleased, this, &TFrmExtract::PreviewTranslucent);
    connect(pnMakeTranslucent->trbHue, &QSlider::sliderReleased, this, [this] {
        RefreshHueBar();
        PreviewTranslucent();
    });
    // A typed number goes through the slider because ReadTranslucentControls reads sliders, not
    // spin boxes. The lambda copies both pointers, as the loop's variables are gone by the time it
    // runs.
    for (auto [Edit, Slider] :
         {std::pair{pnMakeTranslucent->edtHue, static_cast<QSlider*>(pnMakeTranslucent->trbHue)},
          std::pair{pnMakeTranslucent->edtDesatFuzziness,
                    static_cast<QSlider*>(pnMakeTranslucent->trbDesatFuzziness)},
          std::pair{pnMakeTranslucent->edtDesatStrength,
                    static_cast<QSlider*>(pnMakeTranslucent->trbDesatStrength)}})
        connect(Edit, &QSpinBox::editingFinished, this, [this, Edit, Slider] {
            Slider->setValue(Edit->value());
            RefreshHueBar();
            PreviewTranslucent();
        });
    // A QLabel has no clicked signal, so the press on the picture is caught in eventFilter.
    pnMakeTranslucent->pickColorImage->installEventFilter(this);
    connect(BtnReset, &QPushButton::clicked, this, &TFrmExtract::BtnResetClick);
    connect(SaveToFileBtn, &QPushButton::clicked, this, &TFrmExtract::FileSaveAs1Execute);
    connect(RzBitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

// The settings are written while the sliders still exist: they are children of the window, and Qt
// deletes children in the QWidget destructor, which runs after this body.
TFrmExtract::~TFrmExtract() {
    SaveSettings();
    ReleaseWorkData();
}

// ---- the caller's side ----

void TFrmExtract::SetDocumentLayers(TDABLayer* Source, TDABLayer* Target, TDABSelect* Selection) {
    SetDocumentLayersWithGarment(Source, Target, Selection, nullptr);
}

void TFrmExtract::SetDocumentLayersWithGarment(TDABLayer* Source, TDABLayer* Target, TDABSelect* Selection,
                                               const TDABLayer* Garment) {
    FSession.SetDocumentLayers(Source, Target, Selection, Garment);
    FillScreen(*this);
}

// The window's own previews and outline go before the session's data. FBorder and FAlphaPreview
// are null afterwards, which is why the timer, RebuildOutline, DrawOutline and PreviewTranslucent
// test them first.
void TFrmExtract::ReleaseWorkData() {
    FreePreviewLayers();
    FAlphaPreview.reset();
    FBorder.reset();
    FSession.ReleaseWorkData();
}

// ---- showing and closing ----

void TFrmExtract::showEvent(QShowEvent* Event) {
    ShowFrame(Event, 8);
    TBusy Busy;
    FSession.Begin();
    if (!FSession.Active()) return;
    FBorder = std::make_unique<TSelectionBorder>(FSession.Width(), FSession.Height());
    FBorder->SetColours(QColor(0, 0, 255), QColor(0, 255, 255));
    FillHistoryList();
    FChecker.Build(FSession.Width(), FSession.Height(), 100);
    ShowResult = true;
    // Set directly and not through ChangeEditMode, so that no leaving step of an earlier showing
    // runs against the session that has just begun.
    FEditMode = 0;
    FTransform->Stop();
    FPolygonMode = false;
    FLineAnchor.reset();
    QvShape1->hide();
    RzLine1->hide();
    RzLine2->hide();
    CutOut->Button1->setEnabled(false);
    ShowGroups(GroupBox1);
    // Brings the layout up to date at once, because groups have just been shown or hidden and
    // FitZoom below depends on the room left for the view.
    if (layout()) layout()->activate();
    ApplyBrushSettings();
    tmrRepeatcommand->stop();
    LoadSettings();
    SetStep(0);
    ProgressBar().setPosition(7);
    // The workspace opens in the magic wand's mode.
    FTool = etNone;
    // setChecked does not emit clicked, so the click handler is called by hand on the next line.
    btnMagicwand->setChecked(true);
    ToolButtonClicked(etMagicWand);
    // Does nothing if choosing the wand has already entered mode 2.
    SetEditMode(2);
    Frame->FitZoom();
    FPolygon.clear();
    ProgressBar().setPosition(8);
    FMouseDown = FDeferredTool = FBusyClick = false;
}

// Accepting, rejecting and closing the dialog come through here. The mode is left while the
// session is still active, since finishing the wand or the translucent mode writes to it. The
// timers stop before End so that no tick reaches an ended session, and QDialog::done comes last so
// that the caller resumes after the clean-up.
void TFrmExtract::done(int Result) {
    if (FSession.Active()) {
        // Leaving a mode on the way out applies it (the free transform asks).
        if (FEditMode == 3 && Result != Accepted)
            ChangeEditMode(0, false, false);
        else
            SetEditMode(0);
    }
    tmrUpdateSelection->stop();
    TmrPreview->stop();
    tmrRepeatcommand->stop();
    Frame->Hidden();
    FSession.End();
    QDialog::done(Result);
}

// The event was sent to the label, so its position is already in the label's coordinates, as
// PickKeyColour expects. Returning true ends the handling of the press here.
bool TFrmExtract::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == pnMakeTranslucent->pickColorImage && Event->type() == QEvent::MouseButtonPress) {
        PickKeyColour(static_cast<QMouseEvent*>(Event)->position().toPoint());
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// ---- steps ----

void TFrmExtract::SetStep(int Step) {
    FSession.SetStep(Step);
    const bool Background = FSession.Step() == 1;
    EnableStepTools();
    btnNextstep->setVisible(!Background);
    // Button1Click enables this again after a cut, so coming back to step 0 calls for a new cut
    // before the user can go on.
    btnNextstep->setEnabled(false);
    btnBackStep->setVisible(Background);
    btnBackStep->setEnabled(Background);
    GrpBackground->setVisible(Background);
    RzBitBtn1->setEnabled(Background);
    EndLine();
    CutOut->Button1->setEnabled(FSession.CutEnabled);
    btnDeselect->setEnabled(!Background);
    btnMakeTranslucent->setVisible(Background);
    btnMakeTranslucent->setEnabled(Background);
    SaveToFileBtn->setEnabled(true);
    // The label overlay, the wand and the other modes end when the background step begins; a
    // return to step 0 leaves the mode as it is.
    if (Background) SetEditMode(0);
    FillHistoryList();
    RepaintAll();
}

// A tool whose Step() is negative works in both steps, and a button without a tool object stays
// enabled. A tool with Step() 1, for example, is greyed out while the session is at step 0.
void TFrmExtract::EnableStepTools() {
    const int Step = FSession.Step();
    for (QAbstractButton* B : FToolButtons->buttons()) {
        const TExtractTool* Tool = FTools.Find(FToolButtons->id(B));
        B->setEnabled(!Tool || Tool->Step() < 0 || Tool->Step() == Step);
    }
}

// ---- edit modes ----

void TFrmExtract::ChangeEditMode(int Mode, bool Apply, bool Ask) {
    if (Mode == FEditMode) return;
    switch (FEditMode) {
    case 1:
        SetLabelOverlay(false);
        break;
    case 2:
        SetMagicWandMode(false);
        break;
    case 3:
        FinishFreeTransform(Apply, Ask);
        break;
    case 4:
        FinishPolygonCut(Apply);
        break;
    case 5:
        FinishTranslucent(Apply);
        break;
    default:
        break;
    }
    // Cleared between leaving and entering, so that code run by the new mode's setter does not see
    // the old mode.
    FEditMode = 0;
    switch (Mode) {
    case 1:
        SetLabelOverlay(true);
        break;
    case 2:
        SetMagicWandMode(true);
        break;
    case 3:
        SetFreeTransform(true);
        break;
    case 4:
        SetPolygonCut(true);
        break;
    case 5:
        EnterTranslucentMode();
        break;
    default:
        break;
    }
    // Mode 3 is recorded even when SetFreeTransform found no layer to transform. FTransform->On(),
    // not the mode, therefore tells whether a frame is up.
    FEditMode = Mode;
}

void TFrmExtract::SetEditMode(int Mode) {
    if (Mode == FEditMode) return;
    // The free transform asks whether to apply; the polygon is left; make translucent applies.
    if (FEditMode == 3) return ChangeEditMode(Mode, true, true);
    ChangeEditMode(Mode, FEditMode != 4, false);
}

// The mode is set before RepaintAll in both branches because PaintViewRect chooses the overlay
// from FEditMode.
void TFrmExtract::SetLabelOverlay(bool On) {
    if (On) {
        tmrUpdateSelection->start();
        RebuildOutline();
        FEditMode = 1;
    } else {
        tmrUpdateSelection->stop();
        FEditMode = 0;
    }
    RepaintAll();
}

// Entering starts the session's wand marks. Leaving hands them over with FinishMagicWand, and the
// outline is rebuilt if that returns true. The mode is cleared before the repaint, which would
// otherwise still draw the wand's marks.
void TFrmExtract::SetMagicWandMode(bool On) {
    if (On) {
        FSession.StartMagicWand();
        FEditMode = 2;
        RepaintAll();
        return;
    }
    TBusy Busy;
    FEditMode = 0;
    if (FSession.FinishMagicWand()) RebuildOutline();
    RepaintAll();
}

// ---- tools ----

int TFrmExtract::DerivedTool() const {
    return TExtractTools::Derive(ButtonTool(), Frame->Space(), Frame->Alt(), Frame->Ctrl(), FEditMode == 5);
}

void TFrmExtract::ToolChosen(int Id) {
    RzLine1->hide();
    const bool ViewTool = Id == etHand || Id == etZoomIn || Id == etZoomOut;
    // A line in progress survives the hand and zoom tools; any other tool ends it.
    if (!ViewTool && Id != etLine) EndLine();
    if (TExtractTool* Tool = FTools.Find(Id)) {
        Tool->Chosen(*this);
        // View tools keep the mode, so the user can pan or zoom in the middle of a polygon or a
        // transform without ending it. etTranslucent is left out because EnterTranslucentMode
        // selects it while ChangeEditMode is still at work, and a change from here would nest
        // inside that one.
        if (!ViewTool && Id != etTranslucent && FSession.Active()) SetEditMode(Tool->EditMode());
    }
}

// Copies the size, opacity and hardness to the session's brushes. The person and label brushes
// share one size, but the label brush takes nothing else.
void TFrmExtract::ApplyBrushSettings() {
    if (!isVisible() || !FSession.Active()) return;
    const int Size = GroupBox1->edtBrushSize->value();
    // FTool can be -1 or lie past the slots, so it is checked before it is used as an index; a
    // tool without a slot gets hardness 0.
    const int Hardness = FTool >= 0 && FTool < kWorkspaceToolSlots ? BrushHardnesses[size_t(FTool)] : 0;
    FSession.SetPersonBrush(Size, GroupBox1->trbBrushOpacity->value(), Hardness);
    FSession.SetLabelBrush(Size);
}

// ---- the brush options window ----

TWorkspaceBrush TFrmExtract::BrushOptionValues() const {
    TWorkspaceBrush Values = TWorkspaceToolWindow::BrushOptionValues();
    Values.Fuzziness = GrpMagicwand->trbMagicwandFuzzy->value();
    return Values;
}

// The layout decides which values are taken. A negative one takes none, 5 takes the wand's
// fuzziness alone and 3 stops after the size. The others take the opacity as well, and layout 1
// also stores a hardness, held to 0..255.
void TFrmExtract::TakeBrushOptionValues(const TWorkspaceBrush& Values) {
    const int Layout = ToolOptionsLayout();
    if (Layout < 0) return;
    if (Layout == 5) return GrpMagicwand->trbMagicwandFuzzy->setValue(Values.Fuzziness);
    GroupBox1->trbBrushSize->setValue(Values.Size);
    if (Layout == 3) return;
    GroupBox1->trbBrushOpacity->setValue(Values.Opacity);
    if (Layout == 1) BrushHardnesses[size_t(FTool)] = std::clamp(Values.Hardness, 0, 255);
    ApplyBrushSettings();
}

// ---- the mouse ----

void TFrmExtract::PressTool(QPoint Doc, QPoint View) {
    FTools.Find(FTool)->Press(*this, Doc, View);
}

void TFrmExtract::RightPressTool(QPoint Doc) {
    FTools.Find(FTool)->RightPress(*this, Doc);
}

void TFrmExtract::ApplyToolAt(QPoint Doc, QPoint View) {
    FTools.Find(FTool)->ApplyAt(*this, Doc, View);
}

void TFrmExtract::ReleaseTool() {
    if (TExtractTool* Tool = FTools.Find(FTool)) Tool->Release(*this);
}

// The four label tools paint into the label mask, so their radius comes from that mask's brush;
// the other tools use the person brush.
double TFrmExtract::DabRadius() const {
    return FTool == etEdgeBrush || FTool == etHairBrush || FTool == etBodyBrush || FTool == etLabelEraser
               ? FSession.Labels()->GetRadius()
               : FSession.PersonRadius();
}

// Stretches the guide line from the last fixed point to the pointer. The anchor is kept in
// document coordinates and converted on each call, so the line still starts at the right place
// after a scroll or zoom.
void TFrmExtract::ShowToolLine(QPoint View) {
    if (!FLineAnchor || FTool != etLine) return;
    RzLine1->SetPolyPoints({Frame->ViewPoint(*FLineAnchor), View});
    RzLine1->show();
}

// A double click ends the present mode and applies it without a question, which closes a polygon
// or accepts a transform.
void TFrmExtract::Image1DblClick() {
    ChangeEditMode(0, true, false);
}

// ---- painting ----

void TFrmExtract::PaintViewRect(const QRect& R) {
    if (!FSession.Active()) return;
    TWorkspaceView View;
    View.Checker = &FChecker;
    View.Canvas = FSession.Canvas();
    View.Grey = 111;
    View.Zoom = Frame->Zoom();
    View.Offset = Frame->ViewOffset();
    View.Rect = R;
    View.Limit = std::nullopt;
    TCompositeLayers Set = FSession.CompositeSet();
    if (!ShowResult) {
        View.Layer = FSession.Source();
        return PaintWorkspaceView(Image1->Bitmap(), View);
    }
    View.Labels = FSession.Labels();
    View.Veil = Set.Front;
    if (FEditMode == 2) {
        // The whole photo under the wand's marks: the person opaque as the back layer.
        Set.Middle = nullptr;
        Set.Back = FSession.Person();
        View.Overlay = TViewOverlay::WandMarks;
    } else if (FEditMode == 1) {
        View.Overlay = TViewOverlay::CutLabels;
    }
    View.Composite = &Set;
    if (FTransform->On() && FSession.TransformTarget())
        return FTransform->Paint(Image1->Bitmap(), View, *FSession.TransformTarget());
    // At 25 percent the painter gets the session's quarter-size picture. It is asked for after the
    // wand branch has altered Set, so it matches the layers being shown.
    if (View.Zoom == 25) View.Quarter = &FSession.QuarterView(Set);
    PaintWorkspaceView(Image1->Bitmap(), View);
    // Drawn last, since painting the rectangle has just wiped the outline cells inside it.
    if (FEditMode == 1 && FBorder) FBorder->DrawCells(Image1->Bitmap(), View.Zoom, View.Offset);
}

// Repaints the session's DisplayRect, or nothing when it is empty. PendingRect is cleared before
// processEvents, which shows the result during a stroke but can also deliver the next mouse event
// and so start another dab.
void TFrmExtract::RepaintChanged(bool) {
    const TRect Changed = FSession.DisplayRect;
    if (Changed.Right <= Changed.Left || Changed.Bottom <= Changed.Top) return;
    RepaintDocumentRect(*Frame, Changed, 0);
    FSession.PendingRect = {};
    QApplication::processEvents();
}

// The checkerboard, the transform frame and the outline cells depend on the zoom. The outline is
// mapped again only in mode 1, as RebuildOutline maps it anyway when that mode is entered.
void TFrmExtract::ViewZoomed() {
    FChecker.Build(FSession.Width(), FSession.Height(), Frame->Zoom());
    if (const TDABLayer* Target = FSession.TransformTarget()) FTransform->Update(*Target, false);
    if (FBorder && FEditMode == 1) FBorder->MapCellsToZoom(Frame->Zoom());
}

void TFrmExtract::ViewScrolled() {
    if (const TDABLayer* Target = FSession.TransformTarget()) FTransform->Update(*Target, false);
    UpdatePolygonOutline();
    if (FEditMode == 1) DrawOutline();
    // The translucent previews cover just the visible part of the picture, so a scroll makes them
    // out of date.
    if (FEditMode == 5) {
        CreateAlphaPreviewLayer();
        PreviewTranslucent();
    }
}

// Builds the outline from the label pixels equal to kCutBorder. Mapping to the zoom has to follow,
// because building starts again from document pixels.
void TFrmExtract::RebuildOutline() {
    if (!FBorder || !FSession.Labels()) return;
    FBorder->BuildFromMaskValue(*FSession.Labels(), kCutBorder);
    FBorder->MapCellsToZoom(Frame->Zoom());
}

// Draws straight into the view's bitmap without repainting the picture beneath, which keeps a
// timer tick cheap.
void TFrmExtract::DrawOutline() {
    if (!FBorder || FEditMode != 1) return;
    FBorder->DrawCells(Image1->Bitmap(), Frame->Zoom(), Frame->ViewOffset());
    Image1->Invalidate();
}

// ---- the tools' operations ----

void TFrmExtract::ZoomAt(bool In, QPoint Doc) {
    const TDABLayer* Person = FSession.Person();
    if (Person && ZoomViewAt(*Frame, In, Doc, QSize(Person->W, Person->H))) QApplication::processEvents();
}

// The history is prepared before the first dab so that the step can hold the labels as they were.
// The outline timer rests during the stroke, because the old outline no longer fits the labels;
// EndLabelStroke starts it again.
void TFrmExtract::LabelStroke(uint8_t Label, QPoint Doc, bool Start) {
    if (Start) {
        FSession.History().Prepare(ekLabels);
        tmrUpdateSelection->stop();
    }
    FSession.LabelDab(Label, Doc.x(), Doc.y());
    RepaintChanged(true);
}

void TFrmExtract::EndLabelStroke(bool Eraser) {
    // A release without a stroke behind it has nothing prepared and adds no step.
    if (!FSession.History().Prepared()) return;
    FSession.History().Add(ekLabels, Text(Eraser ? "act_Erase_Select" : "act_Select"), kPixelSelection);
    FSession.PendingRect = FSession.HistoryRect = {};
    // Worked out anew after each stroke, since the eraser may have removed the last body label and
    // the cut needs some.
    FSession.CutEnabled = FSession.HasBodyLabels();
    CutOut->Button1->setEnabled(FSession.CutEnabled);
    RebuildOutline();
    DrawOutline();
    tmrUpdateSelection->start();
    FillHistoryList();
}

// FBusyClick turns away a second click that arrives before this one is finished. The inner block
// ends the busy state before the repainting starts.
void TFrmExtract::FillAt(QPoint Doc) {
    if (FBusyClick) return;
    FBusyClick = true;
    {
        TBusy Busy;
        FSession.Fill(Doc.x(), Doc.y(), Text("act_Fill_Select"));
    }
    CutOut->Button1->setEnabled(FSession.CutEnabled);
    RepaintAll();
    RebuildOutline();
    DrawOutline();
    tmrUpdateSelection->start();
    FillHistoryList();
    FBusyClick = false;
}

// A click outside the picture is ignored before the busy flag is set. The outline is not rebuilt
// for each click, as it is not drawn in mode 2; leaving the mode does that.
void TFrmExtract::MagicWandAt(QPoint Doc) {
    if (FBusyClick || !FSession.Contains(Doc.x(), Doc.y())) return;
    FBusyClick = true;
    {
        TBusy Busy;
        FSession.MagicWandClick(Doc.x(), Doc.y(), GrpMagicwand->trbMagicwandFuzzy->value(), Frame->Shift());
    }
    RepaintAll();
    CutOut->Button1->setEnabled(FSession.CutEnabled);
    FBusyClick = false;
}

// The first click only sets the anchor. Later clicks draw a border line from the anchor and make
// its end the new anchor, with one history step for each line, so undo takes a chain back line by
// line.
void TFrmExtract::LinePointAt(QPoint Doc, bool Last) {
    const QPoint P = FSession.LinePoint(Doc, Frame->Zoom());
    if (!FLineAnchor) {
        FLineAnchor = P;
    } else {
        const QPoint Anchor = *FLineAnchor;
        // When the point found by LinePoint is the anchor itself, the raw click is used instead,
        // or a short line would shrink to nothing.
        const QPoint End = P == Anchor ? Doc : P;
        FSession.History().Prepare(ekLabels);
        // The changed box reaches one pixel past both ends. From (10, 20) to (14, 18) it runs from
        // (9, 17) to (15, 21).
        FSession.MarkChanged(std::min(Anchor.x(), End.x()) - 1, std::min(Anchor.y(), End.y()) - 1,
                             std::max(Anchor.x(), End.x()) + 1, std::max(Anchor.y(), End.y()) + 1);
        // Each pixel drawn is also added to the outline, so the whole outline need not be rebuilt
        // for one line.
        FSession.DrawBorderLine(Anchor.x(), Anchor.y(), End.x(), End.y(),
                                [this](int X, int Y) { FBorder->AddPixel(X, Y, Frame->Zoom()); });
        FSession.History().Add(ekLabels, Text("act_Select"), kPixelSelection);
        RepaintChanged(true);
        FillHistoryList();
        DrawOutline();
        FLineAnchor = End; // lines chain
    }
    if (Last) EndLine();
}

void TFrmExtract::EndLine() {
    FLineAnchor.reset();
    RzLine1->hide();
}

// As with labels, the history is prepared before the first dab. The background colour brush also
// starts from the point of the press, before any pixel there has changed.
void TFrmExtract::PersonStroke(int Tool, QPoint Doc, bool Start) {
    if (Start) {
        FSession.History().Prepare(ekPerson);
        if (Tool == etBackgroundColour) FSession.StartBackgroundColourStroke(Doc.x(), Doc.y());
    }
    if (Tool == etAlphaEraser)
        FSession.EraseAlphaDab(Doc.x(), Doc.y());
    else if (Tool == etRecover)
        FSession.RecoverDab(Doc.x(), Doc.y());
    else
        FSession.BackgroundColourDab(Doc.x(), Doc.y());
    RepaintChanged(false);
}

void TFrmExtract::EndPersonStroke(int Tool) {
    if (!FSession.History().Prepared()) return;
    FSession.EndStroke();
    const char* Key = Tool == etAlphaEraser ? "act_eraser"
                      : Tool == etRecover   ? "act_HBrush"
                                            : "act_blendBGBrush";
    // The class tells the history which channels the stroke touched: the alpha eraser changes
    // alpha, the recover brush colour and alpha, and the background colour brush colour alone.
    const int Class = Tool == etAlphaEraser ? kPixelAlpha : Tool == etRecover ? kPixelRGBA : kPixelRGB;
    FSession.History().Add(ekPerson, Text(Key), Class);
    FSession.PendingRect = FSession.HistoryRect = {};
    ApplyBrushSettings();
    FillHistoryList();
}

// ---- free transform ----

void TFrmExtract::SetFreeTransform(bool On) {
    if (!On) return FinishFreeTransform(true, true);
    const TDABLayer* Target = FSession.TransformTarget();
    if (!Target) return;
    FEditMode = 3;
    FTransform->Start(*Target);
}

// A press with no frame up starts one. The second test is for a session that has no layer to
// transform, where the start does nothing.
void TFrmExtract::PressFrame(QPoint Doc, QPoint View) {
    if (!FTransform->On()) SetFreeTransform(true);
    if (!FTransform->On()) return;
    FTransform->Press(Doc, View, Frame->Shift());
    FLastDab = Doc;
}

// The placement is copied before Stop, because the frame is gone afterwards, and the mode is
// cleared before the question so that repaints behind it no longer show a transform. With Ask set,
// the user's answer replaces Apply. A second call finds the frame off and returns.
void TFrmExtract::FinishFreeTransform(bool Apply, bool Ask) {
    if (!FTransform->On()) return;
    FEditMode = 0;
    const TWorkspaceTransform::TPlacement Placed = FTransform->Placement();
    FTransform->Stop();
    if (Ask) Apply = AskApplyTransform(*this, Text("Exit_Freetransform_text"));
    if (Apply) {
        TBusy Busy;
        ApplyTransformPlacement(*this, FSession, Placed, Text("act_Freetransform"));
        FillHistoryList();
        ProgressBar().setPosition(std::max(ProgressBar1->maximum(), 1));
    }
    // The question may have swallowed the mouse release, so the button is taken as up from here
    // on.
    FMouseDown = false;
    RepaintAll();
    // With its button still checked, the next press would start a new frame through PressFrame.
    // The hand leaves the mode untouched.
    if (btnPFreetransForm->isChecked()) btnHand->click();
}

// ---- the polygon cut ----

void TFrmExtract::SetPolygonCut(bool On) {
    if (!On) return FinishPolygonCut(false);
    StartPolygon();
    FEditMode = 4;
}

// The closing test comes before the point is stored, so the click that closes the shape does not
// become a corner of its own.
void TFrmExtract::PolygonPointAt(QPoint Doc, QPoint) {
    if (!FPolygonMode) SetPolygonCut(true);
    if (ClosesPolygon(FPolygon, ToTPoint(Doc), Frame->Zoom())) return ChangeEditMode(0, true, false);
    FPolygon.push_back(ToTPoint(Doc));
    UpdatePolygonOutline();
}

void TFrmExtract::FinishPolygonCut(bool Apply) {
    // The destructor clears the polygon on whichever way the method is left, an exception
    // included, and does so after PolygonCut has read the points. The points go before
    // UpdatePolygonOutline, which would otherwise work on the old shape.
    struct TEnd {
        TFrmExtract& W;
        ~TEnd() {
            W.QvShape1->hide();
            W.FPolygon.clear();
            W.RzLine2->hide();
            W.FPolygonMode = false;
            W.UpdatePolygonOutline();
            W.FEditMode = 0;
        }
    } End{*this};
    if (!Apply || FPolygon.empty()) return;
    TBusy Busy;
    if (FSession.PolygonCut(FPolygon, grpCutting->Feather(), Text("act_cuttool"))) {
        RepaintChanged(false);
        FillHistoryList();
    }
}

// ---- commands ----

void TFrmExtract::Button1Click() {
    if (!FSession.Active()) return;
    TBusy Busy;
    EndLine();
    SetEditMode(0);
    FSession.CutParams = {CutOut->trbFuzzyness->value(), CutOut->trbHFuzzyness->value()};
    FSession.CutOut();
    FillHistoryList();
    btnNextstep->setEnabled(true);
    btnMakeTranslucent->setEnabled(true);
    RepaintAll();
    btnHand->click();
    FSession.OverallRect = {};
    ProgressBar().setPosition(ProgressBar1->maximum());
}

// Serves both the move to step 1 and a later change of background. An empty path means that
// nothing was chosen. SetStep(1) comes after the loading, so a picture that fails to load shows a
// warning and leaves the step as it was; the lines after the catch run either way.
void TFrmExtract::ChooseBackground() {
    if (!FSession.Active() || !ChooseBackgroundFile) return;
    const ImageBuffer Person = FSession.PersonPicture(kPersonPreviewSide);
    if (Person.width() == 0) return;
    const std::string Path = ChooseBackgroundFile(Person);
    if (Path.empty()) return;
    TBusy Busy;
    ProgressBar().setPosition(0);
    try {
        FSession.SetBackground(LoadPicture(Path));
        SetStep(1);
    } catch (const std::exception& Error) {
        QMessageBox::warning(this, windowTitle(), QString::fromUtf8(Error.what()));
    }
    ProgressBar().setTotal(100);
    ProgressBar().setPosition(95);
    ApplyBrushSettings();
    RepaintAll();
    FillHistoryList();
    ProgressBar().setPosition(100);
}

void TFrmExtract::BtnResetClick() {
    // Unfinished work is dropped before the reset, or leaving the mode later would apply it to the
    // fresh state.
    ChangeEditMode(0, false, false);
    FSession.Reset();
    FillHistoryList();
    SetStep(0);
    RepaintAll();
    FSession.OverallRect = {};
}

// Move performs the step through the history. A transform or polygon in progress is dropped first,
// without a question, because it was laid out on the state that is about to change.
void TFrmExtract::HistoryCommand(const std::function<void()>& Move) {
    if (FTransform->On()) ChangeEditMode(0, false, false);
    if (FPolygonMode) ChangeEditMode(0, false, false);
    {
        TBusy Busy;
        Move();
        AfterHistoryMove();
    }
    RepaintChanged(FEditMode == 1);
    if (FEditMode == 1) {
        RebuildOutline();
        DrawOutline();
    }
    FillHistoryList();
    EndLine();
}

// Hair edge colours depend on the background, so a step that changed it calls for sampling and
// blending again over the whole picture. A step that changed labels decides anew whether a cut is
// possible.
void TFrmExtract::AfterHistoryMove() {
    if (FSession.BackgroundStepMoved) {
        FSession.SampleBackgroundColors();
        FSession.BlendHairEdge(false);
        FSession.MarkChanged(0, 0, FSession.Width(), FSession.Height());
    }
    if (FSession.LabelStepMoved) {
        FSession.CutEnabled = FSession.HasBodyLabels();
        CutOut->Button1->setEnabled(FSession.CutEnabled);
    }
}

void TFrmExtract::actDeselect() {
    // Ctrl+D gets here without the button, so the step is tested although the button is disabled
    // in step 1.
    if (!FSession.Active() || FSession.Step() != 0) return;
    FSession.DeselectLabels(Text("act_DeSelect"));
    RebuildOutline();
    RepaintAll();
    DrawOutline();
    FillHistoryList();
    CutOut->Button1->setEnabled(false);
}

// ---- keys ----

bool TFrmExtract::WorkspaceKeyDown(int Key, Qt::KeyboardModifiers Modifiers) {
    switch (Key) {
    // Escape counts as used whenever the transform or cut tool is current, even with nothing in
    // progress; ChangeEditMode then simply returns.
    case Qt::Key_Escape:
        if (FTool != etFreeTransform && FTool != etCut) return false;
        ChangeEditMode(0, false, false);
        return true;
    case Qt::Key_Backspace:
        if (FTool != etCut || !FPolygonMode) return false;
        DropPolygonPoint([this] { ChangeEditMode(0, false, false); });
        return true;
    case Qt::Key_Z:
        return UndoKey(Modifiers);
    case Qt::Key_D:
        if (!CtrlHeld(Modifiers)) return false;
        actDeselect();
        return true;
    default:
        return false;
    }
}

// In modes 3 and 5 Enter applies the work and stops there, so one press does not also close the
// window. Otherwise it presses OK, which SetStep enables in step 1.
void TFrmExtract::EnterPressed() {
    if (FEditMode == 3 || FEditMode == 5) return ChangeEditMode(0, true, false);
    if (RzBitBtn1->isEnabled() && RzBitBtn1->isVisible()) RzBitBtn1->click();
}

// ---- adjustments and their previews ----

TPreviewRequest TFrmExtract::PreviewRequest(TPreviewVariant Variant) const {
    TPreviewRequest Request;
    Request.Variant = Variant;
    Request.Target = FSession.TransformKind == ekPerson ? TPreviewTarget::Person : TPreviewTarget::Background;
    Request.Checker = &FChecker;
    Request.Canvas = FSession.Canvas();
    Request.Layer = FSession.Person();
    Request.Person = FSession.Person();
    Request.Background = FSession.Background();
    Request.Garment = FSession.GarmentShown ? FSession.Garment() : nullptr;
    Request.Zoom = Frame->Zoom();
    Request.Offset = Frame->ViewOffset();
    Request.Rect = QRect(QPoint(0, 0), Frame->ViewSize());
    return Request;
}

void TFrmExtract::CreatePreviewLayers(TPreviewVariant Variant) {
    const TCompositeLayers Set = FSession.CompositeSet();
    TPreviewRequest Request = PreviewRequest(Variant);
    // Set lives on this method's stack, so the request may not be kept after BuildPreviewCopies.
    Request.Composite = &Set;
    FPreview = BuildPreviewCopies(Request);
    // Remembered for PreviewTranslucent, which has to paint the copies the same way they were
    // built.
    FPreviewComposite = Variant == TPreviewVariant::Person;
}

void TFrmExtract::PaintPreview(bool Composite) {
    if (FPreview.Empty()) return;
    const QRect Whole(QPoint(0, 0), Frame->ViewSize());
    if (Composite)
        PaintPreviewComposite(Image1->Bitmap(), FPreview, Whole, 111);
    else
        PaintPreviewLayer(Image1->Bitmap(), FPreview, Whole, 111);
    Image1->Invalidate();
}

void TFrmExtract::FreePreviewLayers() {
    FPreview = TPreviewCopies();
}

// The dialogs only raise Changed; this poll does the work, for at most one dialog a tick. The flag
// is lowered first, so a change made meanwhile is seen on the next tick. Restore goes back to the
// untouched copy each time, or successive slider positions would pile up.
void TFrmExtract::TmrPreviewTimer() {
    if (FPreview.Empty()) return;
    if (frmHueSats->Changed && frmHueSats->isActiveWindow()) {
        frmHueSats->Changed = 0;
        TBusy Busy;
        FPreview.Restore();
        const THueSaturationParams& P = frmHueSats->Params;
        FPreview.Preview->AdjustHSL(P.Hue, P.Saturation, P.Lightness, true);
        PaintPreview(false);
    } else if (frmbglevels->Changed) {
        frmbglevels->Changed = false;
        FPreview.Restore();
        const TLevelsParams& Portrait = frmbglevels->Portrait;
        PreviewLevels(FPreview, frmbglevels->Background.Master, frmbglevels->Background.Gamma,
                      {Portrait.Master.InLow, Portrait.Master.InHigh, Portrait.Gamma});
        PaintPreview(false);
    } else if (frmGaussianBlur->Changed && frmGaussianBlur->isActiveWindow()) {
        frmGaussianBlur->Changed = 0;
        TBusy Busy;
        FPreview.Restore();
        // The copies are at view scale, so the radius shrinks with the zoom: at zoom 50 a radius
        // of 8 is previewed as 4.
        const int Radius = int(std::nearbyint(Frame->Zoom() * frmGaussianBlur->Radius / 100));
        FPreview.Preview->FastBlur(*FPreview.Untouched, true, Radius);
        FPreview.Preview->FillAlphaOpaque();
        PaintPreview(false);
    }
}

// Any mode is left first, because make translucent keeps its own copies in the same FPreview.
// Waiting events are handled before the window is disabled, and it stays disabled while Prepare
// builds the copies the dialog's preview needs.
void TFrmExtract::RunPreviewDialog(QDialog& Dialog, const std::function<void()>& Prepare,
                                   const std::function<void()>& Apply, const std::function<void()>& Reset) {
    SetEditMode(0);
    {
        TBusy Busy;
        QApplication::processEvents();
        setEnabled(false);
        Prepare();
        setEnabled(true);
    }
    ExecPreviewDialog(Dialog, Apply, Reset);
}

void TFrmExtract::BtnHueSatClick() {
    RunPreviewDialog(
        *frmHueSats, [this] { CreatePreviewLayers(TPreviewVariant::Composite); },
        [this] {
            const THueSaturationParams& P = frmHueSats->Params;
            FSession.AdjustHueSaturation(P.Hue, P.Saturation, P.Lightness, Text("Act_HueSat"));
        },
        [this] { frmHueSats->Changed = 0; });
}

void TFrmExtract::btnLevelClick() {
    RunPreviewDialog(
        *frmbglevels, [this] { PrepareLevelsPreview(); },
        [this] {
            const TLevelsParams& Back = frmbglevels->Background;
            // Levels of 0, 255 and gamma 1 change nothing, so they add no history step.
            if (Back.Master.InLow > 0 || Back.Master.InHigh < 255 || Back.Gamma != 1)
                FSession.BackgroundLevels(Back.Master, Back.Gamma,
                                          Text("act_Level") + Text("frmxtract_LevelBackground_text"));
            const TLevelsParams& Portrait = frmbglevels->Portrait;
            const TPersonLevels Person{Portrait.Master.InLow, Portrait.Master.InHigh, Portrait.Gamma};
            // The person's levels are compared with those already in force. If they are the same,
            // the hair edge is still sampled and blended again, as the background may just have
            // changed.
            if (!(Person == FSession.PersonLevels)) {
                FSession.PersonLevelsStep(Person, Text("act_Level") + Text("frmxtract_LevelPerson_text"));
            } else {
                FSession.SampleBackgroundColors();
                FSession.BlendHairEdge(false);
            }
        },
        [this] {
            frmbglevels->ResetLevels();
            frmbglevels->Changed = false;
        });
}

void TFrmExtract::PrepareLevelsPreview() {
    // The preview shows the person without its present levels.
    TDABLayer& Person = *FSession.Person();
    // The live person layer is altered for a moment and put back by PutPersonColors below. Nothing
    // between the two may return early, or the person would stay without its levels. Without this
    // step the dialog, which opens with the present levels, would preview them twice.
    const std::unique_ptr<TDABLayer> Kept = CopyLayer(Person);
    FSession.RestorePersonColors();
    CreatePreviewLayers(TPreviewVariant::Composite);
    FSession.PutPersonColors(*Kept);
    // The background's histograms where only the background shows, the person's elsewhere.
    THistograms Back{}, Front{};
    const TDABLayer& Preview = *FPreview.Preview;
    for (int x = 0; x < Preview.W; ++x)
        for (int y = 0; y < Preview.H; ++y) {
            // Only a mask value of 255 counts as background; a pixel at 254 already goes to the
            // person's histogram.
            THistograms& H = FPreview.Visibility->Mask.Column(x)[y] == 255 ? Back : Front;
            H[0][Preview.R.Column(x)[y]]++;
            H[1][Preview.G.Column(x)[y]]++;
            H[2][Preview.B.Column(x)[y]]++;
        }
    // Entries 0 to 255 are the counts, and entry 256 takes the largest of them.
    for (THistograms* H : {&Back, &Front})
        for (THistogram& Channel : *H)
            Channel[256] = *std::max_element(Channel.begin(), Channel.begin() + 256);
    frmbglevels->BackgroundHistograms = Back;
    frmbglevels->PortraitHistograms = Front;
    const TPersonLevels& L = FSession.PersonLevels;
    // The session keeps just the input range and gamma, so the output range is always the full 0
    // to 255.
    frmbglevels->Portrait.Master = {L.InLow, L.InHigh, 0, 255};
    frmbglevels->Portrait.Gamma = L.Gamma;
}

void TFrmExtract::btnBlurClick() {
    RunPreviewDialog(
        *frmGaussianBlur, [this] { CreatePreviewLayers(TPreviewVariant::Composite); },
        [this] { FSession.Blur(frmGaussianBlur->Radius, Text("act_blur")); },
        [this] {
            frmGaussianBlur->Changed = 0;
            frmbglevels->ResetLevels();
        });
}

// ---- make translucent ----

void TFrmExtract::EnterTranslucentMode() {
    FEditMode = 5;
    pnBrushOptions->hide();
    pnMakeTranslucent->show();
    SelectTool(etTranslucent);
    pnMakeTranslucent->ArrangeTranslucentControls();
    FSession.SampleBackgroundColors();
    FSession.Translucent.Key = FSession.OldBackgroundColor;
    PaintSwatch(pnMakeTranslucent->makeTranslucentColorShape, FSession.Translucent.Key);
    const int Width = pnMakeTranslucent->ImgHueBar->width();
    FHueStrip = std::make_unique<TDABLayer>(Width, 1);
    FHueStripDesaturated = std::make_unique<TDABLayer>(Width, 1);
    BuildHueBar();
    SetHueFromKeyColor();
    pnMakeTranslucent->btnApplyTranslucent->setFocus();
    CreateAlphaPreviewLayer();
    PreviewTranslucent();
}

// The mode is cleared first, so a scroll caused by swapping the panels does not rebuild the
// previews. UpdateCurrentTool comes at the end, since DerivedTool depends on mode 5 being off.
void TFrmExtract::FinishTranslucent(bool Apply) {
    FEditMode = 0;
    pnMakeTranslucent->hide();
    pnBrushOptions->show();
    if (Apply) {
        TBusy Busy;
        // Read again because a slider may have moved since the last preview.
        ReadTranslucentControls();
        FSession.ApplyTranslucent(Text("frmxtract_MakeTranslucent_text"));
        FillHistoryList();
        RzBitBtn1->setFocus();
    }
    FreePreviewLayers();
    FHueStrip.reset();
    FHueStripDesaturated.reset();
    RepaintAll();
    UpdateCurrentTool();
}

// Copies the four sliders into the session's parameters. The key colour is not among them, as it
// comes from sampling or from a click on the picture.
void TFrmExtract::ReadTranslucentControls() {
    TTranslucentParams& P = FSession.Translucent;
    P.Spread = pnMakeTranslucent->trbMakeTranslucentFuzzyness->value();
    P.Hue = pnMakeTranslucent->trbHue->value();
    P.Fuzziness = pnMakeTranslucent->trbDesatFuzziness->value();
    P.Strength = pnMakeTranslucent->trbDesatStrength->value();
}

// Makes a small copy of the visible part of the person for the panel, then the view-sized preview
// copies. If nothing of the picture is visible it returns early and keeps what was there, so
// FAlphaPreview can still be null afterwards.
void TFrmExtract::CreateAlphaPreviewLayer() {
    const TDABLayer& Person = *FSession.Person();
    const int Z = Frame->Zoom(), W = FSession.Width(), H = FSession.Height();
    const QSize View = Frame->ViewSize();
    const QPoint O = Frame->ViewOffset();
    // The visible document columns and rows.
    int b = 0, a = W, d = 0, c = H;
    // A picture that fits the view is used in full. Otherwise the offset gives the range: with W
    // 2000, zoom 50, a view 800 wide and offset -100, columns 200 to 1800 are visible. The 64-bit
    // product avoids overflow on large pictures.
    if (int64_t(W) * Z / 100 > View.width()) {
        b = O.x() > 0 ? 0 : -O.x() * 100 / Z;
        a = std::min(W, (View.width() - O.x()) * 100 / Z);
    }
    if (int64_t(H) * Z / 100 > View.height()) {
        d = O.y() > 0 ? 0 : -O.y() * 100 / Z;
        c = std::min(H, (View.height() - O.y()) * 100 / Z);
    }
    const QSize Box = pnMakeTranslucent->alphaPreviewImage->size();
    if (a <= b || c <= d) return;
    // Fits the visible part into the box by height, then by width if that is too wide. For 1600 by
    // 400 in a box of 200 by 100, the height gives a width of 400, so the result is 200 by 50.
    int h = Box.height(), w = int(int64_t(h) * (a - b) / (c - d));
    if (w > Box.width()) {
        w = Box.width();
        h = int(int64_t(w) * (c - d) / (a - b));
    }
    // A very long, narrow part could round down to 0, which is no usable layer size.
    w = std::max(w, 1);
    h = std::max(h, 1);
    FAlphaPreview = std::make_unique<TDABLayer>(w, h);
    FAlphaPreview->CreateAlpha();
    // Preview pixels for each document pixel. With 200 columns for 1600, k is 0.125, and preview
    // column 10 takes its pixel from document column b + 80.
    const double k = double(w) / (a - b);
    for (int i = 0; i < w; ++i)
        for (int j = 0; j < h; ++j) {
            const int x = b + int(std::trunc(i / k)), y = d + int(std::trunc(j / k));
            FAlphaPreview->R.Column(i)[j] = Person.R.GetPixel(x, y);
            FAlphaPreview->G.Column(i)[j] = Person.G.GetPixel(x, y);
            FAlphaPreview->B.Column(i)[j] = Person.B.GetPixel(x, y);
            FAlphaPreview->Alpha->Column(i)[j] = LayerAlphaAt(Person, x, y);
        }
    CreatePreviewLayers(FSession.Step() == 1 ? TPreviewVariant::Person : TPreviewVariant::Layer);
    QImage Colours;
    // The alpha is dropped from a separate copy, so the picture for picking shows the colours of
    // transparent pixels too, while FAlphaPreview keeps its alpha.
    TDABLayer Opaque(w, h);
    Opaque.CopyOverlap(*FAlphaPreview);
    Opaque.DropAlpha();
    Opaque.SaveToBitmap(Colours);
    pnMakeTranslucent->pickColorImage->setPixmap(QPixmap::fromImage(Colours));
}

// Updates two pictures: the panel's alpha image, where 0 is black and 255 is white, and the view
// itself. The layer is tested again after it is made, because CreateAlphaPreviewLayer gives none
// when nothing is visible.
void TFrmExtract::PreviewTranslucent() {
    if (FEditMode != 5) return;
    if (!FAlphaPreview) CreateAlphaPreviewLayer();
    if (!FAlphaPreview) return;
    ReadTranslucentControls();
    Apply(*FAlphaPreview, FSession.Translucent, false, true);
    QImage Grey(FAlphaPreview->W, FAlphaPreview->H, QImage::Format_RGB32);
    for (int y = 0; y < Grey.height(); ++y)
        for (int x = 0; x < Grey.width(); ++x) {
            const int A = FAlphaPreview->Alpha->Column(x)[y];
            Grey.setPixel(x, y, qRgb(A, A, A));
        }
    pnMakeTranslucent->alphaPreviewImage->setPixmap(QPixmap::fromImage(Grey));
    if (FPreview.Empty()) return;
    // Each preview starts from the untouched copy, so the effect does not add up from one slider
    // position to the next.
    FPreview.Restore();
    Apply(*FPreview.Preview, FSession.Translucent, true);
    PaintPreview(FPreviewComposite);
}

// Column i gets hue i / Width at full saturation and half lightness: in a bar 180 wide, column 60
// is hue 1/3, pure green. Both strips start out alike, and FHueStrip stays as the clean original.
void TFrmExtract::BuildHueBar() {
    const int Width = FHueStrip->W;
    for (int i = 0; i < Width; ++i) {
        uint8_t R, G, B;
        HSLToByteRGB(double(i) / Width, 1, 0.5, R, G, B);
        for (TDABLayer* Strip : {FHueStrip.get(), FHueStripDesaturated.get()}) {
            Strip->R.Column(i)[0] = R;
            Strip->G.Column(i)[0] = G;
            Strip->B.Column(i)[0] = B;
        }
    }
}

// The original is copied over the second strip before the band is desaturated, so an earlier band
// leaves no trace. The single row is then stretched to the control's size. Outside make
// translucent there are no strips and nothing happens.
void TFrmExtract::RefreshHueBar() {
    if (!FHueStrip) return;
    ReadTranslucentControls();
    FHueStripDesaturated->CopyOverlap(*FHueStrip);
    DesaturateHueBand(*FHueStripDesaturated, FSession.Translucent);
    QImage Row;
    FHueStripDesaturated->SaveToBitmap(Row);
    QLabel* Bar = pnMakeTranslucent->ImgHueBar;
    Bar->setPixmap(QPixmap::fromImage(Row.scaled(Bar->size())));
}

// The key holds red in its lowest byte, then green, then blue. 0x00FF00 is green with hue 1/3,
// which puts the slider at 120.
void TFrmExtract::SetHueFromKeyColor() {
    const uint32_t Key = FSession.Translucent.Key;
    double H, S, L;
    ByteRGBToHSL(uint8_t(Key & 0xFF), uint8_t((Key >> 8) & 0xFF), uint8_t((Key >> 16) & 0xFF), H, S, L);
    pnMakeTranslucent->trbHue->setValue(int(std::nearbyint(H * 360)));
    RefreshHueBar();
}

// Turns a click on the label into a pixel of the preview. In a label 200 wide, a preview of 120
// has a margin of 40, so a click at 50 hits column 10. Clicks in the margin are ignored.
void TFrmExtract::PickKeyColour(QPoint At) {
    QLabel* Image = pnMakeTranslucent->pickColorImage;
    if (!FAlphaPreview) return;
    // The picture is centred in its control.
    const QPoint P =
        At - QPoint((Image->width() - FAlphaPreview->W) / 2, (Image->height() - FAlphaPreview->H) / 2);
    if (P.x() < 0 || P.y() < 0 || P.x() >= FAlphaPreview->W || P.y() >= FAlphaPreview->H) return;
    FSession.Translucent.Key = FAlphaPreview->GetColorAt(P.x(), P.y(), 0);
    PaintSwatch(pnMakeTranslucent->makeTranslucentColorShape, FSession.Translucent.Key);
    SetHueFromKeyColor();
    PreviewTranslucent();
}

// ---- Save As ----

std::string TFrmExtract::PngSaveName(const std::string& Name) {
    return LowerExtension(Name) == ".png" ? Name : Name + ".png";
}

// Kind 1 is TIFF and any other value JPEG. The match is exact apart from case, so "x.jpeg" becomes
// "x.jpeg.jpg" and "x.tiff" becomes "x.tiff.tif".
std::string TFrmExtract::CompositeSaveName(const std::string& Name, int Kind) {
    const std::string Wanted = Kind == 1 ? ".tif" : ".jpg";
    return LowerExtension(Name) == Wanted ? Name : Name + Wanted;
}

// Step 0 saves the person as PNG; step 1 saves the composite as JPEG or TIFF. The present mode is
// left first, so its result is settled before the picture is written.
void TFrmExtract::FileSaveAs1Execute() {
    SetEditMode(0);
    const bool Composite = FSession.Step() == 1;
    QFileDialog Dialog(this, QString::fromStdString(Text("Menu_File_Save")),
                       QString::fromStdString(SaveStartFolder ? SaveStartFolder() : std::string()));
    Dialog.setObjectName("FileSaveAs1Dialog");
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog would ask about the name as typed, before the ending is added. The loop below
    // asks about the final name instead.
    Dialog.setOption(QFileDialog::DontConfirmOverwrite);
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QStringList Filters = Composite ? QStringList{"JPEG Image (*.jpg)", "TIFF Image (*.tif)"}
                                          : QStringList{"PNG Image (*.png)"};
    Dialog.setNameFilters(Filters);
    if (Composite) {
        const std::string Ext = LowerExtension(DocumentFileName);
        // Filter 1 is TIFF, in step with the Kind passed to CompositeSaveName; a document with
        // neither TIFF ending starts on JPEG.
        Dialog.selectNameFilter(Filters[Ext == ".tif" || Ext == ".tiff" ? 1 : 0]);
        Dialog.selectFile(
            QString::fromStdString(std::filesystem::path(DocumentFileName).filename().string()));
    }
    for (;;) {
        if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return;
        const std::string Chosen = Dialog.selectedFiles().constFirst().toStdString();
        const int Kind = Composite && Dialog.selectedNameFilter() == Filters.value(1) ? 1 : 0;
        const std::string Name = Composite ? CompositeSaveName(Chosen, Kind) : PngSaveName(Chosen);
        std::error_code Error;
        // The overload with an error code does not throw; a path that cannot be checked counts as
        // not existing. Answering No goes back to the dialog.
        if (std::filesystem::exists(Name, Error)) {
            const QString Question = QString::fromStdString(Name + Text("replace_file_yORn_dlg"));
            if (QMessageBox::question(this, windowTitle(), Question, QMessageBox::Yes | QMessageBox::No,
                                      QMessageBox::No) != QMessageBox::Yes)
                continue;
        }
        if (Composite)
            SaveComposite(Name, Kind);
        else
            SavePerson(Name);
        return;
    }
}

void TFrmExtract::SavePerson(const std::string& FileName) {
    TBusy Busy;
    try {
        FSession.Person()->SaveToImageFile(FileName);
    } catch (const std::exception& Error) {
        QMessageBox::warning(this, windowTitle(), QString::fromUtf8(Error.what()));
    }
}

// Without a handler nothing is saved. The handler gets the composite by reference inside the
// callback, so it should finish with the picture before it returns.
void TFrmExtract::SaveComposite(const std::string& FileName, int Kind) {
    if (!FSaveHandler) return;
    TBusy Busy;
    FSession.WithComposite([&](const TDABLayer& Picture) { FSaveHandler(FileName, Kind, Picture); });
}

// ---- settings and language ----

void TFrmExtract::LoadWindowSettings() {
    SettingsStore& Store = SettingsStore::user();
    if (!Store.keyExists(FSettingsKey)) return;
    const auto Slider = [&](QSlider* S, const char* Name) {
        if (const auto V = readIntegerWithin(Store, FSettingsKey, Name, S->minimum(), S->maximum()))
            S->setValue(*V);
    };
    Slider(CutOut->trbFuzzyness, "Fuzzyness");
    Slider(CutOut->trbHFuzzyness, "Hair Fuzzyness");
    Slider(GrpMagicwand->trbMagicwandFuzzy, "Magicwand Fuzzy");
    Slider(pnMakeTranslucent->trbMakeTranslucentFuzzyness, "MakeTransluent Fuzzy");
}

void TFrmExtract::SaveWindowSettings() {
    SettingsStore& Store = SettingsStore::user();
    Store.writeInteger(FSettingsKey, "Fuzzyness", CutOut->trbFuzzyness->value());
    Store.writeInteger(FSettingsKey, "Hair Fuzzyness", CutOut->trbHFuzzyness->value());
    Store.writeInteger(FSettingsKey, "Magicwand Fuzzy", GrpMagicwand->trbMagicwandFuzzy->value());
    Store.writeInteger(FSettingsKey, "MakeTransluent Fuzzy",
                       pnMakeTranslucent->trbMakeTranslucentFuzzyness->value());
}

void TFrmExtract::ApplyLanguage() {
    ApplySharedTexts({.BrushOption = "brush_option_text",
                      .BrushSize = "brush_size_text",
                      .BrushOpacity = "brush_Opacity_text",
                      .FreeTransform = "FreeTransform_text",
                      .Ok = "OK_text",
                      .Leave = "Cancel_text",
                      .Reset = "reset_text"});
    setWindowTitle(Caption("frmxtract_text"));
    GrpMagicwand->setTitle(Caption("frmxtract_grpMagicwand_text"));
    GrpMagicwand->LabelWand->setText(Caption("frmXtract_MagicWand_hint"));
    GrpMagicwand->Button4->setText(Caption("OK_text"));
    CutOut->Label1->setText(Caption("frmxtract_Edgefuzziness_text"));
    CutOut->Label2->setText(Caption("frmxtract_Hairfuzziness_text"));
    CutOut->Button1->setText(Caption("frmxtract_Extract_text"));
    GrpBackground->setTitle(Caption("frmxtract_GrpBackground_text"));
    GrpBackground->BtnOpenBackground->setText(Caption("frmxtract_ChangeBackground_text"));
    GrpBackground->btnLevel->setText(Caption("act_level"));
    GrpBackground->BtnHueSat->setText(Caption("act_Huesat"));
    GrpBackground->btnBlur->setText(Caption("frmxtract_BlurBackground_text"));
    btnNextstep->setText(Caption("frmxtract_Gotonextstep_text"));
    btnBackStep->setText(Caption("frmxtract_Back_text"));
    const QString Translucent = Caption("frmxtract_MakeTranslucent_text");
    // This caption has a built-in English text for the case where the lookup gives an empty one.
    btnMakeTranslucent->setText(Translucent.isEmpty() ? QString("Extract Translucent Area") : Translucent);
    SaveToFileBtn->setText(Caption("Menu_File_Save"));
    TTranslucentPanel& P = *pnMakeTranslucent;
    P.chkAdvanceMakeTranslucent->setText(Caption("frmxtract_MakeTranslucentAdvance_text"));
    P.grpAlphaPreview->setTitle(Caption("frmxtract_AlphaPreview_text"));
    P.grpMakeTranslucentFuzziness->setTitle(Caption("frmxtract_MakeTranslucentFuzziness_text"));
    P.grpBackgroundColorPicking->setTitle(Caption("frmxtract_MakeTranslucentColor_text"));
    P.grpDesaturateColor->setTitle(Caption("frmxtract_Desaturation_text"));
    P.LabelDesatHue->setText(Caption("frmxtract_DesatHue_text"));
    P.LabelDesatFuzziness->setText(Caption("frmxtract_DesatFuzziness_text"));
    P.LabelDesatStrength->setText(Caption("frmxtract_DesatStrength_text"));
    P.btnApplyTranslucent->setText(Caption("Apply_text"));
    P.btnCancelTranslucent->setText(Caption("Cancel_text"));
    btnDeselect->setToolTip(Caption("frmxtract_Deselect_hint"));
    btnDeselect->setText(Caption("frmxtract_Deselect_hint"));
}

} // namespace tessel
