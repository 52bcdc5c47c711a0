/*
 * Gives the garment workspaces their tools, their window and the link between mouse, keys and
 * session. Each tool is a small object that states its button, cursor and options and forwards
 * presses, drags and releases to the window, which runs the operation on the session, repaints and
 * refills the history list. Free transform and polygon cut are modes that stay pending over
 * several clicks, so other commands end them first through EndModes. BeginView expects an opened
 * session. Levels and hue/saturation work on preview copies until their dialog is accepted.
 */
#include "workspaces/GarmentWindowParts.h"

#include "adjust/ClickSlider.h"
#include "adjust/DialogParts.h"
#include "adjust/frmHueSat.h"
#include "adjust/frmLevel.h"
#include "engine/PolygonCut.h"
#include "engine/WorkspaceView.h"
#include "widgets/ProgramCursors.h"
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
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

// Qt points are converted because the session and the polygon code take the engine's own point
// type.
TPoint ToTPoint(QPoint P) {
    return {P.x(), P.y()};
}

// ---- the tools ----

class THandTool final : public TGarmentTool {
public:
    THandTool() : TGarmentTool(gtHand) {}
    TGarmentButton Button() const override { return {"btnHand", "hand", "act_hand"}; }
    QCursor ViewCursor() const override { return ProgramCursor(pcHand); }
};

// One class serves both directions. Zooming out has an empty button description, as its id is
// reached through keys: Alt with the zoom button, or Space with Alt.
class TZoomTool final : public TGarmentTool {
public:
    explicit TZoomTool(bool In) : TGarmentTool(In ? gtZoomIn : gtZoomOut), FIn(In) {}
    TGarmentButton Button() const override {
        return FIn ? TGarmentButton{"btnZoom", "zoom", "act_zoom"} : TGarmentButton{};
    }
    QCursor ViewCursor() const override { return ProgramCursor(FIn ? pcZoomIn : pcZoomOut); }
    void Press(TGarmentWindow& W, QPoint Doc, QPoint) override { W.ZoomAt(FIn, Doc); }

private:
    bool FIn;
};

// The brushes: erasing and restoring the garment's alpha, and the two stamps.
class TBrushTool : public TGarmentTool {
public:
    TBrushTool(int Id, TGarmentButton B) : TGarmentTool(Id), FButton(B) {}
    TGarmentButton Button() const override { return FButton; }
    unsigned Slots() const override { return gsSize | gsOpacity | gsHardness; }
    bool NeedsGarment() const override { return true; }
    int OptionsLayout() const override { return 1; }
    // The outline is drawn at six tenths of the size, rounded to a whole number: size 25 gives 15,
    // size 7 gives 4.
    double OutlineDiameter(int Size) const override { return std::nearbyint(0.6 * Size); }
    bool Strokes() const override { return true; }
    void Chosen(TGarmentWindow& W) override {
        // A pending transform is offered for applying and an open polygon dropped before the brush
        // takes over. ToolChosen has just hidden the hardness controls, so they are shown again
        // here.
        W.EndModes(true, true);
        W.GroupBox1->trbBrushOpacity->setEnabled(true);
        W.GroupBox1->edtBrushOpacity->setEnabled(true);
        for (QWidget* C : {static_cast<QWidget*>(W.GroupBox1->LabelHardness),
                           static_cast<QWidget*>(W.GroupBox1->trbBrushHardness),
                           static_cast<QWidget*>(W.GroupBox1->edtBrushHardness)})
            C->show();
    }
    void Press(TGarmentWindow& W, QPoint Doc, QPoint) override { W.BrushStroke(Id(), Doc, true); }
    void ApplyAt(TGarmentWindow& W, QPoint Doc, QPoint) override { W.BrushStroke(Id(), Doc, false); }
    void Release(TGarmentWindow& W) override { W.EndBrushStroke(Id()); }

private:
    TGarmentButton FButton;
};

class TStampBrushTool final : public TBrushTool {
public:
    using TBrushTool::TBrushTool;
    void Chosen(TGarmentWindow& W) override {
        // The base version runs first for the modes and the hardness controls; the stamps only add
        // the alignment box, which ToolChosen hides for other tools.
        TBrushTool::Chosen(W);
        W.chkStampAlign->show();
    }
};

// Alt with a stamp: the press sets that stamp's source point.
class TStampSourceTool final : public TGarmentTool {
public:
    TStampSourceTool(int Id, bool Garment) : TGarmentTool(Id), FGarment(Garment) {}
    QCursor ViewCursor() const override { return QCursor(Qt::CrossCursor); }
    void Chosen(TGarmentWindow& W) override {
        W.EndModes(true, true);
        W.chkStampAlign->show();
    }
    void Press(TGarmentWindow& W, QPoint Doc, QPoint) override {
        // The stamp is looked up in the session at each press, and the source is set without
        // opening a history step, so picking it cannot be undone.
        W.StampSource(FGarment ? W.Session().GarmentStamp : W.Session().PortraitStamp, Doc);
    }

private:
    bool FGarment;
};

class TTransformTool final : public TGarmentTool {
public:
    TTransformTool(int Id, int Kind, TGarmentButton B) : TGarmentTool(Id), FKind(Kind), FButton(B) {}
    TGarmentButton Button() const override { return FButton; }
    // The portrait can be transformed before a garment is chosen; only the garment's own transform
    // waits for one.
    bool NeedsGarment() const override { return FKind == gkGarment; }
    bool Strokes() const override { return true; }
    double Spacing() const override { return 0; }
    QCursor ViewCursor() const override { return QCursor(Qt::SizeAllCursor); }
    void Chosen(TGarmentWindow& W) override {
        // An open polygon is discarded before the frame appears, so that the two modes do not
        // compete for the same clicks. The option group is swapped before the frame starts.
        W.SetPolygonCut(false);
        W.GroupBox1->hide();
        W.GrpFreetransform->show();
        W.SetFreeTransform(true, FKind);
    }
    void Press(TGarmentWindow& W, QPoint Doc, QPoint View) override { W.PressFrame(Doc, View); }
    void ApplyAt(TGarmentWindow& W, QPoint Doc, QPoint) override { W.DragFrame(Doc); }
    void Release(TGarmentWindow& W) override { W.ReleaseFrame(); }

private:
    int FKind;
    TGarmentButton FButton;
};

// The warp takes two separate clicks and no drag, so Strokes and Release keep their defaults and
// the window remembers the first click between presses.
class TWarpTool final : public TGarmentTool {
public:
    explicit TWarpTool(int Id) : TGarmentTool(Id) {}
    TGarmentButton Button() const override { return {"btnWarp", "garment-warp", "act_warpJacket"}; }
    unsigned Slots() const override { return gsSize; }
    bool NeedsGarment() const override { return true; }
    int OptionsLayout() const override { return 3; }
    double OutlineDiameter(int Size) const override { return Size; }
    void Chosen(TGarmentWindow& W) override { W.EndModes(true, true); }
    void Press(TGarmentWindow& W, QPoint Doc, QPoint) override { W.WarpClick(Doc); }
};

class TCutTool final : public TGarmentTool {
public:
    explicit TCutTool(int Id) : TGarmentTool(Id) {}
    TGarmentButton Button() const override { return {"btnCut", "scissors", "act_cuttool"}; }
    bool NeedsGarment() const override { return true; }
    QCursor ViewCursor() const override { return ProgramCursor(pcScissors); }
    void Chosen(TGarmentWindow& W) override {
        // Only the transform is ended here. The polygon itself starts with the first press, in
        // PolygonPointAt, so choosing the scissors alone changes nothing on the garment.
        W.FinishFreeTransform(true, true);
        W.GroupBox1->hide();
        W.grpCutting->show();
    }
    void Press(TGarmentWindow& W, QPoint Doc, QPoint) override { W.PolygonPointAt(Doc); }
};

} // namespace

// ---- the registry ----

TGarmentTools::TGarmentTools(const TGarmentToolIds& Ids) : FIds(Ids) {
    // The hand and both zooms are registered in every workspace; each tool below depends on its
    // id, where 0 means that the workspace does not offer it.
    FTools.push_back(std::make_unique<THandTool>());
    FTools.push_back(std::make_unique<TZoomTool>(true));
    FTools.push_back(std::make_unique<TZoomTool>(false));
    if (Ids.Erase)
        FTools.push_back(std::make_unique<TBrushTool>(
            Ids.Erase, TGarmentButton{"btnDeleteAlpha", "alpha-eraser", "frmAddJacket_DeleteAlpha_text"}));
    if (Ids.Restore)
        FTools.push_back(
            std::make_unique<TBrushTool>(Ids.Restore, TGarmentButton{"btnRecoverAlpha", "history-brush",
                                                                     "frmAddJacket_RecoverAlpha_text"}));
    if (Ids.PortraitStamp)
        FTools.push_back(std::make_unique<TStampBrushTool>(
            Ids.PortraitStamp, TGarmentButton{"btnJStamp", "stamp", "frmAddJacket_ImageStamp_text"}));
    if (Ids.PortraitSource) FTools.push_back(std::make_unique<TStampSourceTool>(Ids.PortraitSource, false));
    if (Ids.GarmentStamp)
        FTools.push_back(std::make_unique<TStampBrushTool>(
            Ids.GarmentStamp,
            TGarmentButton{"btnJacketStamp", "garment-stamp", "frmAddJacket_JacketStamp_text"}));
    if (Ids.GarmentSource) FTools.push_back(std::make_unique<TStampSourceTool>(Ids.GarmentSource, true));
    if (Ids.GarmentTransform)
        FTools.push_back(std::make_unique<TTransformTool>(
            Ids.GarmentTransform, gkGarment,
            TGarmentButton{Ids.PortraitTransform ? "btnJFreetransForm" : "btnPFreetransForm", "move",
                           "frmAddJacket_FreeTransform_text"}));
    if (Ids.PortraitTransform)
        FTools.push_back(std::make_unique<TTransformTool>(
            Ids.PortraitTransform, gkPortrait,
            TGarmentButton{"btnPFreetransform", "rotate-free", "frmAddJacket_FreeTransform_text"}));
    if (Ids.Warp) FTools.push_back(std::make_unique<TWarpTool>(Ids.Warp));
    if (Ids.Cut) FTools.push_back(std::make_unique<TCutTool>(Ids.Cut));
}

TGarmentTools::~TGarmentTools() = default;

TGarmentTool* TGarmentTools::Find(int Id) const {
    // A plain search that answers null for an id without a tool. PressTool and ApplyToolAt use the
    // result directly, so they need a registered current tool.
    for (const auto& Tool : FTools)
        if (Tool->Id() == Id) return Tool.get();
    return nullptr;
}

int TGarmentTools::Derive(int ButtonTool, bool Space, bool Alt, bool Ctrl) const {
    // Space outranks the chosen button, and Alt outranks Ctrl: Space with both of them zooms out.
    if (Space) return Alt ? gtZoomOut : Ctrl ? gtZoomIn : gtHand;
    if (Alt) {
        if (ButtonTool == gtZoomIn) return gtZoomOut;
        // The test for a non-zero button keeps "no button" from matching a stamp that is not
        // offered, since both are 0. With a portrait stamp of 11 and a source id of 12, holding
        // Alt turns 11 into 12.
        if (ButtonTool && ButtonTool == FIds.PortraitStamp) return FIds.PortraitSource;
        if (ButtonTool && ButtonTool == FIds.GarmentStamp) return FIds.GarmentSource;
    }
    return ButtonTool;
}

// ---- the window ----

TGarmentWindow::TGarmentWindow(QWidget* Parent, const TGarmentToolIds& Ids, std::string SettingsKey,
                               TTextLookup Text, TGarmentViewLook Look)
    : TWorkspaceToolWindow(Parent, std::move(SettingsKey), std::move(Text), Look.Margin,
                           wsSize | wsOpacity | wsHardness),
      FLook(Look), FTools(Ids) {
    // The tool bar is made from the registry, so the tools must already be registered; FTools is
    // therefore filled in the initializer list.
    MakeToolBar(FTools)->addStretch(1);

    // The options panel.
    MakeBrushPanel();
    chkStampAlign = new QCheckBox(GroupBox1);
    chkStampAlign->setObjectName("chkStampAlign");
    // The number of items serves as the row. It is at least the number of filled rows, so the box
    // lands below the brush controls, spanning three columns.
    static_cast<QGridLayout*>(GroupBox1->layout())
        ->addWidget(chkStampAlign, GroupBox1->layout()->count(), 0, 1, 3);
    GrpFreetransform = new TFreeTransformGroup(pnBrushOptions);
    grpCutting = new TCuttingGroup(pnBrushOptions);
    grpHistory = new THistoryGroup(pnBrushOptions);
    // These three groups take turns in the panel. The history group is left out of the set and so
    // stays in view beside whichever one is shown.
    SetSwitchedGroups({GroupBox1, GrpFreetransform, grpCutting});
    BtnReset = NewPanelButton(this, "BtnReset");
    btnOrigView = NewPanelButton(this, "btnOrigView");
    FOptionsLayout = new QVBoxLayout(pnBrushOptions);
    for (QWidget* W : std::initializer_list<QWidget*>{GroupBox1, GrpFreetransform, grpCutting, grpHistory})
        FOptionsLayout->addWidget(W);
    FOptionsLayout->addStretch(1);
    RzBitBtn1 = NewPanelButton(this, "RzBitBtn1");
    RzBitBtn2 = NewPanelButton(this, "RzBitBtn2");
    RzBitBtn3 = NewPanelButton(this, "RzBitBtn3");
    auto* Side = new QVBoxLayout;
    Side->addWidget(pnBrushOptions, 1);
    Side->addWidget(Frame->cmbZoom);
    for (QWidget* W : std::initializer_list<QWidget*>{btnOrigView, BtnReset, RzBitBtn3, RzBitBtn1, RzBitBtn2,
                                                      Frame->ProgressBar1})
        Side->addWidget(W);
    LayOutWorkspace(*this, *Pntoolbar, *Frame, Side);

    frmLevels = new TfrmLevels(this);
    frmHueSats = new TfrmHueSats(this);
    // Both dialogs take the window's own text lookup, so their captions come from the same source.
    frmLevels->Texts = frmHueSats->Texts = FText;

    ConnectSharedControls();
    // The group's own buttons already state the user's decision, apply or discard, so neither of
    // them asks again.
    connect(GrpFreetransform->Button2, &QPushButton::clicked, this,
            [this] { FinishFreeTransform(true, false); });
    connect(GrpFreetransform->Button3, &QPushButton::clicked, this,
            [this] { FinishFreeTransform(false, false); });
    connect(grpCutting->Button6, &QPushButton::clicked, this, [this] { FinishPolygonCut(true); });
    connect(grpCutting->Button5, &QPushButton::clicked, this, [this] { FinishPolygonCut(false); });
    // OK and the change of background ask about a pending transform; Cancel does not.
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] {
        // The modes end before the dialog closes, because EndView leaves a pending transform alone
        // when the result is Accepted.
        EndModes(true, true);
        accept();
    });
    connect(RzBitBtn3, &QPushButton::clicked, this, [this] {
        EndModes(true, true);
        // Result 4 reports the change of background; EndView treats it like Accepted and discards
        // nothing.
        done(4);
    });
}

TGarmentWindow::~TGarmentWindow() = default;

void TGarmentWindow::AddOptionGroup(QWidget* Group) {
    // Inserting at the history group's index pushes that group down, so a window's extra groups
    // appear above it in the order they are added.
    FOptionsLayout->insertWidget(FOptionsLayout->indexOf(grpHistory), Group);
}

// ---- opening and closing ----

void TGarmentWindow::BeginView() {
    // The session must be open by now: the history list and the checkerboard's size are read from
    // it.
    FillHistoryList();
    FChecker.Build(Session().Width(), Session().Height(), 100);
    ShowResult = true;
    // Leftovers of an earlier showing are dropped directly. Going through the Finish functions
    // could apply them to the new session or ask about them.
    FTransform->Stop();
    FPolygonMode = false;
    FWarpStart.reset();
    FPolygon.clear();
    QvShape1->hide();
    RzLine1->hide();
    RzLine2->hide();
    ShowGroups(GroupBox1);
    // Activating the layout places the children at once instead of on a later event, so the zoom
    // fitted at the end works with settled sizes.
    if (layout()) layout()->activate();
    tmrRepeatcommand->stop();
    LoadSettings();
    FTool = gtNone;
    FMouseDown = FDeferredTool = false;
    ApplyBrushSettings();
    Frame->FitZoom();
}

void TGarmentWindow::EndView(int Result) {
    // Any other way of closing discards what is pending without a question. After Accepted or 4
    // the buttons have already ended the modes, and an inactive session has nothing to end.
    if (Session().Active() && Result != Accepted && Result != 4) {
        FinishFreeTransform(false, false);
        FinishPolygonCut(false);
    }
    TmrPreview->stop();
    tmrRepeatcommand->stop();
    Frame->Hidden();
}

void TGarmentWindow::EndModes(bool Apply, bool Ask) {
    // Apply and Ask concern the transform alone; an unfinished polygon is discarded whatever they
    // say.
    FinishFreeTransform(Apply, Ask);
    FinishPolygonCut(false);
}

// ---- tools ----

void TGarmentWindow::ToolButtonPressed(int Id) {
    // Pressing a stamp's button forgets its source point, so the next stroke shows the warning
    // until a new source has been set.
    if (Id == FTools.Ids().PortraitStamp) Session().PortraitStamp.Forget();
    if (Id == FTools.Ids().GarmentStamp) Session().GarmentStamp.Forget();
}

int TGarmentWindow::DerivedTool() const {
    // The tool in use follows from the pressed button and the keys held at this moment, so letting
    // go of a key brings the button's tool back.
    return FTools.Derive(ButtonTool(), Frame->Space(), Frame->Alt(), Frame->Ctrl());
}

void TGarmentWindow::ToolChosen(int Id) {
    // The extra controls are hidden first and each tool's Chosen then shows the ones it needs; in
    // the other order they would vanish again.
    for (QWidget* C :
         {static_cast<QWidget*>(GroupBox1->LabelHardness), static_cast<QWidget*>(GroupBox1->trbBrushHardness),
          static_cast<QWidget*>(GroupBox1->edtBrushHardness), static_cast<QWidget*>(chkStampAlign)})
        C->hide();
    // A remembered warp start belongs to the warp tool. Left in place, it would turn the first
    // click after coming back into the second of a pair.
    if (Id != FTools.Ids().Warp) {
        FWarpStart.reset();
        RzLine1->hide();
    }
    if (TGarmentTool* Tool = FTools.Find(Id); Tool && Session().Active()) Tool->Chosen(*this);
}

void TGarmentWindow::EnableGarmentTools() {
    const bool Garment = Session().HasGarment();
    // Tools that can work without a garment are skipped, as are those without a button. OK follows
    // the same condition, so an undressed portrait cannot be accepted from here.
    for (const auto& Tool : FTools.All())
        if (QAbstractButton* B = Tool->NeedsGarment() ? FToolButtons->button(Tool->Id()) : nullptr)
            B->setEnabled(Garment);
    RzBitBtn1->setEnabled(Garment);
}

void TGarmentWindow::ApplyBrushSettings() {
    if (!isVisible() || !Session().Active()) return;
    // Hardness is kept per tool, indexed by tool id. The bounds test protects the array, and an id
    // outside it falls back to 0.
    const int Hardness = FTool > 0 && FTool < kWorkspaceToolSlots ? BrushHardnesses[size_t(FTool)] : 0;
    Session().SetBrush(GroupBox1->edtBrushSize->value(), GroupBox1->trbBrushOpacity->value(), Hardness);
}

void TGarmentWindow::UpdateCirCursor() {
    TWorkspaceToolWindow::UpdateCirCursor();
    const TGarmentTool* Tool = FTools.Find(FTool);
    const TGarmentToolIds& Ids = FTools.Ids();
    const TStampTool* Stamp = FTool == Ids.PortraitStamp  ? &Session().PortraitStamp
                              : FTool == Ids.GarmentStamp ? &Session().GarmentStamp
                                                          : nullptr;
    // The second outline marks the place being copied from, so it appears only during a stamp
    // stroke, when the offset between source and brush is settled.
    if (Tool && Stamp && Stamp->Stroking()) {
        const TPoint Offset = Stamp->Offset();
        Frame->PlaceStampSourceOutline(Tool->OutlineDiameter(GroupBox1->edtBrushSize->value()),
                                       QPoint(Offset.X, Offset.Y));
    } else {
        Frame->HideStampSourceOutline();
    }
}

// ---- the brush options window ----

int TGarmentWindow::ToolOptionsLayout() const {
    // Any layout but 1 becomes -1, which TakeBrushOptionValues reads as "no brush to set". The
    // warp's layout 3 is turned away like this.
    return TWorkspaceToolWindow::ToolOptionsLayout() == 1 ? 1 : -1;
}

void TGarmentWindow::TakeBrushOptionValues(const TWorkspaceBrush& Values) {
    if (ToolOptionsLayout() < 0) return;
    GroupBox1->trbBrushSize->setValue(Values.Size);
    GroupBox1->trbBrushOpacity->setValue(Values.Opacity);
    GroupBox1->trbBrushHardness->setValue(std::clamp(Values.Hardness, 0, 255));
    ApplyBrushSettings();
}

// ---- the mouse ----

void TGarmentWindow::PressTool(QPoint Doc, QPoint View) {
    FTools.Find(FTool)->Press(*this, Doc, View);
    // The press may have opened a stamp stroke, so the cursor is refreshed after it; refreshed
    // before, the source outline would be missing at first.
    UpdateCirCursor();
}

void TGarmentWindow::ApplyToolAt(QPoint Doc, QPoint View) {
    FTools.Find(FTool)->ApplyAt(*this, Doc, View);
}

void TGarmentWindow::ReleaseTool() {
    // The tool may be unset by the time the button is released, hence the test; the source outline
    // is hidden in either case.
    if (TGarmentTool* Tool = FTools.Find(FTool)) Tool->Release(*this);
    Frame->HideStampSourceOutline();
}

void TGarmentWindow::ShowToolLine(QPoint View) {
    if (!FWarpStart) return;
    // The arrow from the start point to the pointer, on the start point's row.
    const QPoint Start = Frame->ViewPoint(*FWarpStart);
    // Dir turns the arrowhead towards the pull. From (100, 50) to x 160 the tip is (160, 50) with
    // barbs at (152, 46) and (152, 54); for x 40 the barbs lie at x 48. The tip is listed twice so
    // one line can draw both barbs.
    const int X = View.x(), Dir = X >= Start.x() ? 1 : -1;
    RzLine1->SetPolyPoints({Start, QPoint(X, Start.y()), QPoint(X - 8 * Dir, Start.y() - 4),
                            QPoint(X, Start.y()), QPoint(X - 8 * Dir, Start.y() + 4)});
    RzLine1->show();
}

void TGarmentWindow::Image1DblClick() {
    // A double click is taken as consent, so the transform is applied without the question and the
    // polygon is closed and cut.
    if (FTransform->On()) FinishFreeTransform(true, false);
    if (FPolygonMode) FinishPolygonCut(true);
}

// ---- painting ----

QSize TGarmentWindow::CanvasSize() const {
    // Without an active session this is the default QSize, which Qt counts as invalid, rather than
    // the size of an earlier canvas.
    return Session().Active() ? QSize(Session().Width(), Session().Height()) : QSize();
}

void TGarmentWindow::PaintViewRect(const QRect& R) {
    if (!Session().Active()) return;
    TWorkspaceView View;
    View.Checker = &FChecker;
    View.Canvas = CanvasSize();
    View.Grey = FLook.Grey;
    View.Zoom = Frame->Zoom();
    View.Offset = Frame->ViewOffset();
    View.Rect = R;
    // With the result switched off, the unedited source layer is painted alone, and a pending
    // transform is not drawn.
    if (!ShowResult) {
        View.Layer = Session().Source();
        return PaintWorkspaceView(Image1->Bitmap(), View);
    }
    const TCompositeLayers Set = Session().CompositeSet();
    View.Composite = &Set;
    // While a frame is up, the transform object paints the target in its moved state itself, as
    // the layer's own pixels change only when the transform is applied.
    if (FTransform->On() && Session().TransformTarget())
        return FTransform->Paint(Image1->Bitmap(), View, *Session().TransformTarget());
    PaintWorkspaceView(Image1->Bitmap(), View);
}

void TGarmentWindow::RepaintChanged() {
    // The area is taken and emptied before painting, so each change is repainted once. HistoryRect
    // is left alone because an open stroke still needs it.
    const TRect Changed = Session().PendingRect;
    Session().PendingRect = {};
    RepaintDocumentRect(*Frame, Changed, 1);
}

void TGarmentWindow::ViewZoomed() {
    // The checkerboard is rebuilt for the new zoom before the overlays are placed again; plain
    // scrolling needs only the second part.
    FChecker.Build(Session().Width(), Session().Height(), Frame->Zoom());
    ViewScrolled();
}

void TGarmentWindow::ViewScrolled() {
    // The frame and the polygon are drawn over the view, so they have to be placed again whenever
    // the document moves beneath them.
    if (const TDABLayer* Target = Session().TransformTarget()) FTransform->Update(*Target, false);
    UpdatePolygonOutline();
}

// ---- the tools' operations ----

void TGarmentWindow::ZoomAt(bool In, QPoint Doc) {
    ZoomViewAt(*Frame, In, Doc, CanvasSize());
}

void TGarmentWindow::BrushStroke(int Tool, QPoint Doc, bool Start) {
    TGarmentSession& S = Session();
    const TGarmentToolIds& Ids = FTools.Ids();
    const bool Stamp = Tool == Ids.PortraitStamp || Tool == Ids.GarmentStamp;
    // For erasing and restoring this names the portrait stamp too, but it is used only where Stamp
    // is true.
    TStampTool& Stamper = Tool == Ids.GarmentStamp ? S.GarmentStamp : S.PortraitStamp;
    if (Start) {
        if (Stamp) {
            if (!S.HasGarment()) return;
            if (!Stamper.HasSource()) {
                // The message box takes over the mouse and the release may not arrive here, so the
                // press is cancelled first; otherwise later moves would count as a stroke.
                FMouseDown = false;
                QMessageBox::information(this, windowTitle(),
                                         QString::fromStdString(Text("stamp_warning_message_text")));
                return;
            }
            if (!S.BeginStamp(Stamper, Doc.x(), Doc.y(), chkStampAlign->isChecked())) return;
        } else {
            if (!S.HasGarment()) return;
            S.BeginStroke(gkGarment);
        }
    }
    // A refused press leaves no step open, so the drags that follow it end here. An accepted press
    // goes on and places the first dab at once.
    if (!S.History().Prepared()) return;
    if (Stamp)
        S.StampDab(Stamper, Doc.x(), Doc.y());
    else if (Tool == Ids.Erase)
        S.EraseDab(Doc.x(), Doc.y());
    else
        S.RestoreDab(Doc.x(), Doc.y());
    RepaintChanged();
}

void TGarmentWindow::EndBrushStroke(int Tool) {
    TGarmentSession& S = Session();
    const TGarmentToolIds& Ids = FTools.Ids();
    // Without an open step there is nothing to record, for instance when the press was refused for
    // want of a garment.
    if (!S.History().Prepared()) return;
    if (Tool == Ids.PortraitStamp)
        S.EndStamp(S.PortraitStamp, Text("act_Stamp"));
    else if (Tool == Ids.GarmentStamp)
        S.EndStamp(S.GarmentStamp, Text("act_JacketStamp"));
    else if (Tool == Ids.Erase)
        S.EndStroke(gkGarment, Text("act_eraser"), kPixelAlpha);
    else
        S.EndStroke(gkGarment, Text("act_HBrush"), kPixelRGBA);
    // MarkChanged adds to whatever is there, so a leftover rectangle would make the next step
    // cover this stroke as well.
    S.PendingRect = S.HistoryRect = {};
    FillHistoryList();
}

void TGarmentWindow::StampSource(TStampTool& Stamp, QPoint Doc) {
    Stamp.SetSource(Doc.x(), Doc.y());
}

void TGarmentWindow::WarpClick(QPoint Doc) {
    if (!Session().HasGarment()) return;
    // The first click only stores the start. The second supplies just its column: from (100, 50),
    // a click at (160, 90) pulls to x 160 on row 50.
    if (!FWarpStart) {
        FWarpStart = Doc;
        return;
    }
    const QPoint Start = *FWarpStart;
    // The start is cleared before the work begins, so the next click opens a new pair.
    FWarpStart.reset();
    RzLine1->hide();
    TBusy Busy;
    Session().Warp(ToTPoint(Start), Doc.x(), GroupBox1->trbBrushSize->value(), Text("act_warpJacket"));
    Session().HistoryRect = {};
    // The session emptied its repaint rectangle during the warp, so the whole view is painted.
    RepaintAll();
    FillHistoryList();
}

// ---- the polygon cut ----

void TGarmentWindow::SetPolygonCut(bool On) {
    // Switching off discards the polygon. Switching on while one is open keeps the points already
    // set.
    if (!On) return FinishPolygonCut(false);
    if (FPolygonMode) return;
    StartPolygon();
}

void TGarmentWindow::PolygonPointAt(QPoint Doc) {
    if (!FPolygonMode) SetPolygonCut(true);
    // The test comes before the point is stored, so the click that closes the polygon does not
    // become a corner. The zoom is passed along so that closeness can be judged as seen on screen.
    if (ClosesPolygon(FPolygon, ToTPoint(Doc), Frame->Zoom())) return FinishPolygonCut(true);
    FPolygon.push_back(ToTPoint(Doc));
    UpdatePolygonOutline();
}

void TGarmentWindow::FinishPolygonCut(bool Apply) {
    if (!FPolygonMode) return;
    // The points are moved out and the mode switched off before the cut, so a nested call returns
    // at the first line. The explicit clear is needed because a moved-from vector has no promised
    // content.
    const std::vector<TPoint> Points = std::move(FPolygon);
    FPolygon.clear();
    FPolygonMode = false;
    QvShape1->hide();
    RzLine2->hide();
    UpdatePolygonOutline();
    if (!Apply || Points.empty()) return;
    TBusy Busy;
    // A false answer means that no step was recorded, so neither the view nor the history list is
    // refreshed.
    if (Session().PolygonCut(Points, grpCutting->Feather(), Text("act_cuttool"))) {
        Session().HistoryRect = {};
        RepaintChanged();
        FillHistoryList();
    }
}

// ---- free transform ----

void TGarmentWindow::SetFreeTransform(bool On, int Kind) {
    // Switching off offers to apply the transform, while a frame that is already up is left as it
    // is.
    if (!On) return FinishFreeTransform(true, true);
    if (FTransform->On()) return;
    // The kind must be set first because TransformTarget picks the layer by it. It stays set after
    // the frame is gone, so levels and hue/saturation then work on the layer transformed last.
    Session().TransformKind = Kind;
    if (const TDABLayer* Target = Session().TransformTarget()) FTransform->Start(*Target);
}

void TGarmentWindow::PressFrame(QPoint Doc, QPoint View) {
    // The frame can have ended while its tool is still chosen. A press then starts a new one on
    // the layer that belongs to the tool.
    if (!FTransform->On()) {
        const TGarmentTool* Tool = FTools.Find(FTool);
        SetFreeTransform(true, Tool && Tool->Id() == FTools.Ids().PortraitTransform ? gkPortrait : gkGarment);
    }
    FTransform->Press(Doc, View, Frame->Shift());
}

void TGarmentWindow::FinishFreeTransform(bool Apply, bool Ask) {
    if (!FTransform->On()) return;
    // The placement is read before Stop ends the frame, and the frame is ended before the
    // question, so a nested call finds nothing left to finish.
    const TWorkspaceTransform::TPlacement Placed = FTransform->Placement();
    FTransform->Stop();
    // Declining turns Apply off: the placement is dropped and the repaint below shows the layer
    // where it was.
    if (Apply && Ask) Apply = AskApplyTransform(*this, Text("Exit_Freetransform_text"));
    if (Apply) {
        TBusy Busy;
        ApplyTransformPlacement(*this, Session(), Placed, Text("act_Freetransform"));
        Session().HistoryRect = {};
        FillHistoryList();
        // The bar is moved to its end, or to 1 when its maximum is 0.
        ProgressBar().setPosition(std::max(Frame->ProgressBar1->maximum(), 1));
    }
    FMouseDown = false;
    RepaintAll();
    // The transform's own button gives way to the hand.
    const TGarmentToolIds& Ids = FTools.Ids();
    const int Pressed = ButtonTool();
    // The last test keeps "no button pressed" from matching a transform that is not offered, since
    // both are 0. The click leads back into the tool code, where EndModes finds the frame already
    // off.
    if ((Pressed == Ids.GarmentTransform || Pressed == Ids.PortraitTransform) && Pressed) btnHand->click();
}

// ---- history ----

void TGarmentWindow::HistoryCommand(const std::function<void()>& Move) {
    // Pending modes are discarded without asking, since undo and redo move between recorded steps
    // and an unapplied frame is not one of them.
    EndModes(false, false);
    {
        TBusy Busy;
        Move();
    }
    RepaintChanged();
    // The rectangle is emptied after the move so that the next edit does not inherit the area of
    // the undone step.
    Session().HistoryRect = {};
    FillHistoryList();
}

// ---- keys ----

bool TGarmentWindow::WorkspaceKeyDown(int Key, Qt::KeyboardModifiers Modifiers) {
    switch (Key) {
    case Qt::Key_Escape:
        // Escape ends one mode at a time, the transform before the polygon. False tells the caller
        // that the key was not used here.
        if (FTransform->On()) {
            FinishFreeTransform(false, false);
            return true;
        }
        if (FPolygonMode) {
            FinishPolygonCut(false);
            return true;
        }
        return false;
    case Qt::Key_Backspace:
        // Backspace matters only while a polygon is open. Discarding the polygon is handed over as
        // a callback for DropPolygonPoint to use.
        if (!FPolygonMode) return false;
        DropPolygonPoint([this] { FinishPolygonCut(false); });
        return true;
    case Qt::Key_Z:
        return UndoKey(Modifiers);
    default:
        return false;
    }
}

void TGarmentWindow::EnterPressed() {
    // With a frame up, Enter only applies it, and a second Enter presses OK. The button's state is
    // respected, so Enter cannot accept without a garment.
    if (FTransform->On()) return FinishFreeTransform(true, false);
    if (RzBitBtn1->isEnabled() && RzBitBtn1->isVisible()) RzBitBtn1->click();
}

// ---- levels and hue/saturation of the transform target ----

void TGarmentWindow::TmrPreviewTimer() {
    // The timer polls the dialogs' Changed flags, so several slider moves between two ticks cost
    // one calculation. Without preview copies there is nothing to adjust.
    if (FPreview.Empty()) return;
    if (frmHueSats->Changed && frmHueSats->isActiveWindow()) {
        frmHueSats->Changed = 0;
        // Each pass starts again from the restored copy. Otherwise moving a slider from 10 to 20
        // would add the second adjustment to the first.
        FPreview.Restore();
        const THueSaturationParams& P = frmHueSats->Params;
        FPreview.Preview->AdjustHSL(P.Hue, P.Saturation, P.Lightness, true);
    } else if (frmLevels->Changed) {
        frmLevels->Changed = false;
        FPreview.Restore();
        const TLevelsParams& P = frmLevels->Params;
        FPreview.Preview->Levels(*FPreview.Preview, P.Master.InLow, P.Master.InHigh, P.Master.OutLow,
                                 P.Master.OutHigh, P.Gamma, true);
    } else if (!PreviewWindowDialog(FPreview)) {
        return;
    }
    PaintPreviewLayer(Image1->Bitmap(), FPreview, QRect(QPoint(0, 0), Frame->ViewSize()), FLook.Grey);
    Image1->Invalidate();
}

void TGarmentWindow::RunPreviewDialog(QDialog& Dialog, const std::function<void()>& Apply,
                                      const std::function<void()>& Reset) {
    // The modes end before the copies are made, so the preview shows the layer as the dialog's
    // result will find it, with an accepted transform included.
    if (!Session().TransformTarget()) return;
    EndModes(true, true);
    {
        TBusy Busy;
        // Request keeps pointers to this local set, so the copies have to be built inside the same
        // block.
        const TCompositeLayers Set = Session().CompositeSet();
        TPreviewRequest Request;
        Request.Variant = TPreviewVariant::Composite;
        Request.Target =
            Session().TransformKind == gkPortrait ? TPreviewTarget::Portrait : TPreviewTarget::Garment;
        Request.Composite = &Set;
        Request.Checker = &FChecker;
        Request.Canvas = CanvasSize();
        Request.Layer = Session().TransformTarget();
        Request.Person = Session().Portrait();
        Request.Garment = Session().Garment();
        Request.Zoom = Frame->Zoom();
        Request.Offset = Frame->ViewOffset();
        Request.Rect = QRect(QPoint(0, 0), Frame->ViewSize());
        FPreview = BuildPreviewCopies(Request);
    }
    ExecPreviewDialog(
        Dialog,
        [&] {
            Apply();
            // The rectangles are emptied once the step is recorded, so the adjustment's area, a
            // whole layer, does not leak into the next edit.
            Session().PendingRect = Session().HistoryRect = {};
        },
        Reset);
}

void TGarmentWindow::btnLevelClick() {
    // The histograms are filled from the real layer before the dialog opens, so that it has them
    // from the start.
    if (const TDABLayer* Target = Session().TransformTarget()) {
        THistograms& H = frmLevels->Histograms;
        Target->GetHistograms(H[0], H[1], H[2], false);
    }
    RunPreviewDialog(
        *frmLevels,
        [this] {
            const TLevelsParams& P = frmLevels->Params;
            // The accepted values are applied to the layer itself as one history step; the preview
            // only ever changed its copy.
            Session().Levels(P.Master, P.Gamma, Text("act_Level"));
        },
        [this] {
            frmLevels->ResetLevels();
            // The flag is cleared after the reset, so a change reported by the reset itself is not
            // taken for a user's edit by the timer.
            frmLevels->Changed = false;
        });
}

void TGarmentWindow::BtnHueSatClick() {
    RunPreviewDialog(
        *frmHueSats,
        [this] {
            const THueSaturationParams& P = frmHueSats->Params;
            Session().HueSaturation(P.Hue, P.Saturation, P.Lightness, Text("Act_HueSat"));
        },
        [this] { frmHueSats->Changed = 0; });
}

// ---- language ----

void TGarmentWindow::ApplyLanguage() {
    // The shared captions come first, then those of this window, and the derived window's last, so
    // it can replace any of them.
    ApplySharedTexts({.BrushOption = "Brush_Option_text",
                      .BrushSize = "Brush_Size_text",
                      .BrushOpacity = "Brush_Opacity_text",
                      .FreeTransform = "frmAddJacket_GrpFreeTrans_text",
                      .Ok = "Ok_text",
                      .Leave = "Exit_text",
                      .Reset = "Reset_text"});
    GroupBox1->LabelHardness->setText(Caption("Brush_Hardness_text"));
    chkStampAlign->setText(Caption("Stamp_Align_text"));
    RzBitBtn3->setText(Caption("frmAddJacket_ChangeBG_text"));
    ApplyWindowLanguage();
}

} // namespace tessel
