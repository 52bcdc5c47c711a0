// Face warping: the work layers at the warp scale, the panel's tools and brush, the warp
// view painter, and the way back to the host through the full-size photo.
#include "editor/WindowToolContext.h"
#include "editor/dlgMain.h"
#include "editor/tools/ToolRegistry.h"

#include "editor/CanvasOverlays.h"
#include "editor/panels/EffectPanels.h"
#include "editor/panels/FaceWarpPanel.h"

#include "engine/core.h"
#include "engine/op_warp.h"
#include "imageio/myCMS.h"
#include "imaging/dabElement.h"
#include "platform/Settings.h"
#include "platform/SettingsValues.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessel {

namespace {

constexpr int kEffectPage = 2;
constexpr int kWarpSideLimit = 1600; // the work layer's longer side
// How the work copy lies on the photo: its scale and the photo point of its corner.
TFaceWarpParams FaceWarpParams(int ScalePercent, const TRect& Source) {
    // Preview and final Apply calls alike take their scale and corner from here, so a field drawn
    // on the work layer lands on the same photo points in both.
    return {ScalePercent, Source.Left, Source.Top, false};
}

// Load and Save both build their key here, so the brush slots are read from where they were
// written, under the settings root of the running edition.
std::string WarpSlotsKey(const TEditionTraits& Edition) {
    return std::string(Edition.SettingsRoot) + "\\Vuzazov";
}

// Rounds towards zero, not down: 12.9 gives 12, but -0.5 gives 0 where floor would give -1. This
// matters once the view origin is negative.
int TruncIndex(double V) {
    return static_cast<int>(std::trunc(V));
}

} // namespace

// Whole percent that brings the longer side to about 1600, never above 100. A 4000 x 3000 photo
// gives 160000 / 4000 = 40, so its work layer is 1600 x 1200. Because of the rounding, sides from
// 1601 to 1608 still give 100.
int TForm1::WarpScalePercent(int Width, int Height) {
    const int L = std::max(Width, Height);
    return L > kWarpSideLimit ? static_cast<int>(std::nearbyint(160000.0 / L)) : 100;
}

// Gives a button to each registered tool that asks for a place on the warp panel, then wires the
// panel's signals to the handlers below.
void TForm1::BuildWarpPanel() {
    TFaceWarpPanel& Panel = *PanelIwarp;
    for (const auto& Tool : FTools->Tools()) {
        const TToolButtonSpec Spec = Tool->Button();
        if (Spec.Place != TButtonPlace::WarpPanel) continue;
        QToolButton* Button = Panel.AddToolButton(Spec.Name, Spec.Shown);
        // The binding is what lets ButtonOf find the button later; ChooseWarpTool uses that result
        // without a null check, so a tool must be bound before it is chosen.
        FTools->BindButton(*Tool, Button);
        // The lambda keeps a plain pointer to the tool, so the registry must keep the tool alive
        // for as long as the button can be clicked.
        connect(Button, &QToolButton::clicked, this, [this, T = Tool.get()] { ChooseWarpTool(*T); });
    }
    connect(&Panel, &TFaceWarpPanel::BrushSizeChanged, this, &TForm1::trbBrushSize_iwarpChange);
    connect(&Panel, &TFaceWarpPanel::BrushOpacityChanged, this, &TForm1::trbBrushOpacity_iwarpChange);
    connect(&Panel, &TFaceWarpPanel::SlimClicked, this, &TForm1::BitBtn1Click);
    connect(&Panel, &TFaceWarpPanel::ResetClicked, this, &TForm1::BtnResetClick);
    // One signal serves both ends of the press: true while the button is held shows the original,
    // false on release brings the warped view back.
    connect(&Panel, &TFaceWarpPanel::ShowOriginal, this,
            [this](bool Held) { Held ? btnShowtmp_OrigMouseDown() : btnShowtmp_OrigMouseUp(); });
    connect(&Panel, &TFaceWarpPanel::OkClicked, this, &TForm1::btnOK_iwarpClick);
    connect(&Panel, &TFaceWarpPanel::CancelClicked, this, &TForm1::btnCancel_iwarpClick);
    // The Effect page's way back into face warping, in the edition that has it.
    connect(PanelEffect->btnImageWarping, &QPushButton::clicked, this, &TForm1::btnImageWarpingClick);
}

void TForm1::ApplyWarpLanguage() {
    auto Text = [this](std::string_view Key) { return QString::fromStdString(GetLanguageText(Key)); };
    PanelIwarp->ApplyLanguage();
    for (const auto& Tool : FTools->Tools()) {
        const TToolButtonSpec Spec = Tool->Button();
        QAbstractButton* Button = FTools->ButtonOf(Tool->Id());
        // Tools of other places, without a hint key or not yet bound to a button keep the text
        // they have.
        if (Spec.Place != TButtonPlace::WarpPanel || !Spec.HintKey || !Button) continue;
        Button->setText(Text(Spec.HintKey));
        Button->setToolTip(Text(Spec.HintKey));
    }
    const TTool* Current = CurrentTool();
    const char* CaptionKey = Current ? Current->WarpCaptionKey() : nullptr;
    // With no current tool, or one without a caption of its own, the group gets the general brush
    // caption.
    PanelIwarp->grpBrushOption_iwarp->setTitle(Text(CaptionKey ? CaptionKey : "brush_option_text"));
}

// ---- the warp view ----

void TForm1::PaintWarpView(TViewCanvas* Image, int Zoom, bool MaskTint, bool Smooth, bool ChangedOnly,
                           const QRect& Rect, QPoint Origin) {
    // Draws the warped or the original layer into the canvas bitmap. Region is the part of the
    // bitmap to renew and shrinks step by step: first to the bitmap, then to the last change if
    // asked, and only that part is invalidated at the end.
    const TDABLayer* Layer = FShowWarped ? FWarpLayer.get() : FWarpOriginalLayer.get();
    QImage& Bitmap = Image->Bitmap();
    if (!Layer || Bitmap.isNull() || Zoom <= 0) return;
    const double u = Zoom / 100.0;
    QRect Region = Rect & Bitmap.rect();
    // FWarpRepaintRect is in layer pixels and has to be brought to view pixels. The corners of a
    // QRect built from two points both belong to it, so the result is a pixel wider on each side:
    // 10 to 20 at zoom 150 and origin 0 becomes 14 to 30, which covers edges that fall inside a
    // pixel.
    if (ChangedOnly) {
        const TRect& C = FWarpRepaintRect;
        Region &=
            QRect(QPoint(TruncIndex(C.Left * u) + Origin.x() - 1, TruncIndex(C.Top * u) + Origin.y() - 1),
                  QPoint(TruncIndex(C.Right * u) + Origin.x(), TruncIndex(C.Bottom * u) + Origin.y()));
    }
    if (Region.isEmpty()) return;
    // The 1 is taken off because the second corner is inclusive: a width of 1600 at zoom 50 and
    // origin 10 runs from 10 to 809, which is 800 pixels.
    const QRect LayerArea(QPoint(Origin.x(), Origin.y()), QPoint(TruncIndex(Layer->W * u + Origin.x()) - 1,
                                                                 TruncIndex(Layer->H * u + Origin.y()) - 1));
    const QRect Area = LayerArea & Region;
    // Something outside the layer has to be renewed too. The whole region is greyed and the
    // layer's part painted over it afterwards. The cast to QRgb needs a bitmap with 32 bits per
    // pixel.
    if (Area != Region) {
        const QRgb Grey = qRgb(127, 127, 127);
        for (int y = Region.top(); y <= Region.bottom(); ++y)
            std::fill_n(reinterpret_cast<QRgb*>(Bitmap.scanLine(y)) + Region.left(), Region.width(), Grey);
    }
    // Above 100 percent a reduced layer is replaced by the full-size photo, shifted through the
    // field while painting; the original is painted with no field. In the other cases the layer
    // itself is drawn, with smoothing only at 100 percent or less.
    if (!Area.isEmpty()) {
        const TChannel* Mask = MaskTint && FWarpMask ? &FWarpMask->Mask : nullptr;
        // A selection object whose HasSelection is off counts as no selection.
        const TChannel* Selection =
            FWarpSelection && FWarpSelection->HasSelection ? &FWarpSelection->Mask : nullptr;
        // Enlarged, the work layer would show its own pixels as blocks: the photo shows instead.
        if (const TDABLayer* Photo = WarpViewPhoto(); Photo && Zoom > 100)
            PaintWarpPhotoRows(Bitmap,
                               {*Photo, FShowWarped ? FWarpField.get() : nullptr, FWarpScale / 100.0,
                                FWarpSourceRect.Left, FWarpSourceRect.Top, Mask, Selection},
                               Zoom, Area, Origin);
        else
            PaintWarpRows(Bitmap, {*Layer, Mask, Selection}, Zoom, Smooth && Zoom < 101, Area, Origin);
    }
    Image->Invalidate(Region);
}

// Null when the work layer has the photo's own size, as its pixels are then as fine as the
// photo's. FTarget is not warped yet at this stage, so PaintWarpView hands FWarpField along with
// it.
const TDABLayer* TForm1::WarpViewPhoto() const {
    if (FWarpScale >= 100 || !FDocument) return nullptr;
    return FShowWarped ? FDocument->FTarget : FDocument->UneditedPhoto();
}

void TForm1::RepaintWarpViews() {
    RedrawView(false);
    RedrawOriginalView();
}

// The reduced layer shows at the size the photo had, with the photo's point that was in the
// middle of the view still there.
void TForm1::CentreWarpView() {
    // Read first, since it depends on the view as it stands and FZoom and FViewOffset are replaced
    // below.
    const QPoint Centre = DocumentPointAtViewCentre();
    const int L = std::max(FDocument->GetWidth(), FDocument->GetHeight());
    // The zoom grows by as much as the layer shrank: a 4000 pixel side at zoom 20 shows 800
    // pixels, and so does its 1600 pixel layer at zoom 50.
    if (L > kWarpSideLimit)
        FZoom = std::clamp(static_cast<int>(std::nearbyint(double(L) * FZoom / kWarpSideLimit)), kMinZoom,
                           kMaxZoom);
    const double Scale = FWarpScale / 100.0;
    // From photo point to layer point: take off the corner of the copied area, then scale. With
    // the corner at 0, 0 and scale 40, the photo point 2000, 1500 becomes 800, 600.
    const double X = (Centre.x() - FWarpSourceRect.Left) * Scale,
                 Y = (Centre.y() - FWarpSourceRect.Top) * Scale;
    // Puts that layer point in the middle of the view: for a view 1000 wide, X 800 and zoom 50,
    // the left edge goes to 500 - 400 = 100 before ClampedOrigin has its say.
    FViewOffset =
        ClampedOrigin(QPoint(Image1->width() / 2 - static_cast<int>(std::nearbyint(X * FZoom / 100)),
                             Image1->height() / 2 - static_cast<int>(std::nearbyint(Y * FZoom / 100))));
    ShowZoomInBox();
}

// ---- opening face warping ----

void TForm1::OpenFaceWarpAtStart() {
    if (!FEdition.OffersFaceWarp() || !FDocument) return;
    // The page is switched first because ApplyWarpBrushSettings does nothing while another page is
    // current.
    PageControl1->setCurrentIndex(kEffectPage);
    btnImageWarpingClick();
}

// Makes the work layer straight from the host's planes, so that it can be shown by
// PaintHostWarpLayer and later taken over by btnImageWarpingClick instead of a copy from the
// document.
void TForm1::MakeHostWarpLayer() {
    if (!FPlanes || !FEdition.OffersFaceWarp()) return;
    const THostParams& Host = FPlanes->Params();
    const int Scale = WarpScalePercent(Host.Width, Host.Height);
    // The division drops the fraction, so a very narrow photo needs the lower limit: 8000 x 3 has
    // scale 20, and 20 * 3 / 100 would be 0 pixels high.
    FHostWarpLayer = std::make_unique<TDABLayer>(std::max(Scale * Host.Width / 100, 1),
                                                 std::max(Scale * Host.Height / 100, 1));
    FHostWarpLayer->LoadPlanesResized(FPlanes->Red(), FPlanes->Green(), FPlanes->Blue(), Host.Width,
                                      Host.Height);
}

void TForm1::PaintHostWarpLayer() {
    // Both FPlanes and FHostWarpLayer must exist here; MakeHostWarpLayer has to have run and its
    // layer must not have been handed over yet.
    const THostParams& Host = FPlanes->Params();
    const int W = FHostWarpLayer->W, H = FHostWarpLayer->H;
    // As face warping will show it: the photo fitted, the work layer at the size the photo
    // has then, in the middle.
    const int Fitted = FitZoom(Image1->width(), Image1->height(), Host.Width, Host.Height);
    const int L = std::max(Host.Width, Host.Height);
    // The same conversion as in CentreWarpView, so the picture does not jump in size when face
    // warping opens: a 3200 pixel side fitted at 25 gives zoom 50 for the layer.
    const int Zoom = L > kWarpSideLimit ? static_cast<int>(std::nearbyint(double(L) * Fitted / kWarpSideLimit))
                                        : Fitted;
    const QSize Shown(W * Zoom / 100, H * Zoom / 100);
    const QPoint Origin((Image1->width() - Shown.width()) / 2, (Image1->height() - Shown.height()) / 2);
    QImage& Bitmap = Image1->Bitmap();
    Bitmap.fill(QColor(127, 127, 127));
    // The target area is cut to the bitmap, while Origin stays uncut so that the rows still start
    // at the right layer pixel.
    PaintWarpRows(Bitmap, {*FHostWarpLayer, nullptr, nullptr}, Zoom, true, QRect(Origin, Shown) & Bitmap.rect(),
                  Origin);
}

// Gets the work layer from the host or the document, then an unedited layer of the same scale, and
// only then opens the panel and starts warping on them.
void TForm1::btnImageWarpingClick() {
    if (!FDocument || !FEdition.OffersFaceWarp()) return;
    SetFreeTransform(false);
    // Kept before the first stroke, because strokes set FModified; LeaveFaceWarpPage puts this
    // value back when the strokes are dropped.
    FModifiedBeforeWarp = FDocument->FModified;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    FWarpScale = WarpScalePercent(FDocument->GetWidth(), FDocument->GetHeight());
    if (FHostWarpLayer) {
        // Made from the host's planes, which the document just made holds unchanged, as its
        // unedited copy does too.
        FWarpLayer = std::move(FHostWarpLayer);
        // The layer was moved out of FHostWarpLayer, which is now null, so a later opening takes
        // the copy from the document. The layer gets only a plain pointer to this selection, which
        // must therefore live at least as long.
        FWarpSelection = std::make_unique<TDABSelect>(FWarpLayer->W, FWarpLayer->H, true);
        FWarpSelection->SelectAll();
        FWarpLayer->AttachSelection(FWarpSelection.get());
        FWarpSourceRect = {0, 0, FDocument->GetWidth(), FDocument->GetHeight()};
        // Filling the original here also skips the change of target below.
        FWarpOriginalLayer = CopyLayer(*FWarpLayer);
    } else {
        FDocument->CopyTargetForWarp(FWarpLayer, FWarpSelection, FWarpScale, FWarpSourceRect);
    }
    // The unedited photo is copied by making it the target for a moment. Kind holds the real
    // target and must be restored, as later steps work on FTarget. OriginalRect is not kept: the
    // work layer's own rectangle stays the one in force.
    if (!FWarpOriginalLayer) {
        const int Kind = FDocument->FTargetKind;
        TRect OriginalRect;
        FDocument->SetTarget(osTmpOrig);
        FDocument->CopyTargetForWarp(FWarpOriginalLayer, FWarpOriginalSelection, FWarpScale, OriginalRect);
        FDocument->SetTarget(Kind);
    }
    setEnabled(true);
    QApplication::restoreOverrideCursor();
    ShowEffectPanel(kFaceWarpOp);
    SetToolbarLayout(kFaceWarpToolbar);
    StartFaceWarp();
}

// Needs FWarpLayer and builds everything that depends on its size. The order further down matters
// too: state, brush, tool, then view.
void TForm1::StartFaceWarp() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FWarpSize = QSize(FWarpLayer->W, FWarpLayer->H);
    // Holds the unwarped pixels. Each preview is rendered with it as the source, and Reset copies
    // it back, so strokes do not build on pixels that were already warped.
    FWarpRenderSource = std::make_unique<TDABLayer>(FWarpLayer->W, FWarpLayer->H);
    FWarpRenderSource->CopyOverlap(*FWarpLayer);
    if (!FWarpOriginalLayer) {
        FWarpOriginalLayer = std::make_unique<TDABLayer>(FWarpLayer->W, FWarpLayer->H);
        FWarpOriginalLayer->CopyOverlap(*FWarpLayer);
    }
    FWarpMask = std::make_unique<TDABSelect>(FWarpLayer->W, FWarpLayer->H, false);
    FWarpField = std::make_unique<TDABWVector>(FWarpLayer->W, FWarpLayer->H);
    // The field keeps the selection by pointer as well, so it has to be freed or replaced before
    // FWarpSelection goes.
    FWarpField->AttachSelection(FWarpSelection.get());
    ResetWarpStrokeRect(FWarpStrokeRect);
    ResetWarpStrokeRect(FWarpRepaintRect);

    FShowWarped = true;
    FShowWarpMask = false;
    FPanelChanged = true;
    FSlimGuideSet = false;
    FSlimGuideStarted = false;

    // The slots come first because ChooseWarpTool fills the panel's brush controls from them.
    LoadWarpBrushSlots();
    ApplyWarpBrushSettings();
    ChooseWarpTool(FTools->FaceWarpStart());

    // Sets FZoom and FViewOffset, which the repaint that follows draws with.
    CentreWarpView();
    RepaintWarpViews();
    QApplication::restoreOverrideCursor();
}

// Layer and field go before FWarpSelection, to which they hold a pointer. Afterwards a null
// FWarpLayer or FWarpField tells the other methods that face warping is closed.
void TForm1::FreeWarpLayers() {
    FHostWarpLayer.reset();
    FWarpRenderSource.reset();
    FWarpLayer.reset();
    FWarpOriginalLayer.reset();
    FWarpOriginalSelection.reset();
    FWarpField.reset();
    FWarpMask.reset();
    FWarpSelection.reset();
}

// ---- tools and brush ----

void TForm1::ChooseWarpTool(const TTool& Tool) {
    // The old button is released and the new one checked before UpdateCurrentTool, so that the
    // current tool is worked out from the new state.
    ReleaseToolButtons();
    FTools->ButtonOf(Tool.Id())->setChecked(true);
    UpdateCurrentTool();
    if (const char* CaptionKey = Tool.WarpCaptionKey())
        PanelIwarp->grpBrushOption_iwarp->setTitle(QString::fromStdString(GetLanguageText(CaptionKey)));
    // Tool must have a slot from 0 to 15: a tool without one would turn a negative number into a
    // huge index.
    const size_t Slot = size_t(Tool.WarpSlot());
    const bool MaskTool = Tool.Traits() & kWarpMask;
    // A mask tool gets no opacity control, since MaskDab sets its own opacity of 255 or 0.
    PanelIwarp->ShowBrush(FWarpBrushSizes[Slot],
                          MaskTool ? std::nullopt : std::optional(FWarpBrushOpacities[Slot]));
    ShowWarpMask(MaskTool);
}

// The current warp tool's entry of Slots, or null when no warp tool is current.
int* TForm1::CurrentWarpSlot(std::array<int, 16>& Slots) {
    const TTool* Tool = CurrentTool();
    const int Slot = Tool ? Tool->WarpSlot() : -1;
    // A slot outside the array also gives null; the callers then store nothing but still apply the
    // panel's values.
    return Slot >= 0 && Slot < int(Slots.size()) ? &Slots[size_t(Slot)] : nullptr;
}

// The position is stored under the current tool, so choosing that tool again brings its own size
// back.
void TForm1::trbBrushSize_iwarpChange(int Position) {
    if (int* Slot = CurrentWarpSlot(FWarpBrushSizes)) *Slot = Position;
    ApplyWarpBrushSettings();
    UpdateWarpBrushCursor();
}

void TForm1::trbBrushOpacity_iwarpChange(int Position) {
    if (int* Slot = CurrentWarpSlot(FWarpBrushOpacities)) *Slot = Position;
    ApplyWarpBrushSettings();
    UpdateWarpBrushCursor();
}

// Copies the panel's values to the layer, the field and the mask, whichever exist. Before a work
// layer is there, or on another page, nothing happens.
void TForm1::ApplyWarpBrushSettings() {
    if (PageControl1->currentIndex() != kEffectPage || !FWarpLayer) return;
    // The panel gives a diameter and the brushes take a radius; an odd size loses its half, so 51
    // gives 25.
    const int r = PanelIwarp->BrushSize() / 2;
    const int o = PanelIwarp->BrushOpacity();
    FWarpLayer->SetHardness(0);
    FWarpLayer->SetRadius(r);
    FWarpLayer->SetOpacity(o);
    if (FWarpField) {
        FWarpField->SetHardness(0);
        FWarpField->SetBrushRadius(r);
        FWarpField->SetOpacity(o);
    }
    // The mask brush has hardness 1 where the other two have 0, and its opacity is left to
    // MaskDab.
    if (FWarpMask) {
        FWarpMask->SetHardness(1);
        FWarpMask->SetRadius(r);
    }
}

void TForm1::UpdateWarpBrushCursor() {
    PlaceSlimGuide();
    const TTool* Tool = CurrentTool();
    // A negative diameter means no outline and no change of pointer; zero hides the outline but
    // still lets the pointer be set below.
    const int Diameter = Tool ? Tool->WarpOutlineDiameter(PanelIwarp->BrushSize()) : -1;
    if (Diameter < 0) {
        CirCursor->hide();
        return;
    }
    // Layer pixels to screen pixels, at least one: a diameter of 60 at zoom 50 is drawn 30 wide.
    const int OnScreen = std::max(static_cast<int>(std::nearbyint(double(Diameter) * FZoom / 100)), 1);
    CirCursor->setGeometry(FPointerPos.x() - OnScreen / 2, FPointerPos.y() - OnScreen / 2, OnScreen,
                           OnScreen);
    CirCursor->setVisible(Diameter > 0 && FPointerOverView);
    // Tool cannot be null here, as that case returned with -1. Up to 8 pixels the outline is too
    // small to aim with, so a cross is shown instead of hiding the pointer.
    if (Tool->Traits() & kBlankWarpPointer)
        Image1->setCursor(OnScreen <= 8 ? Qt::CrossCursor : Qt::BlankCursor);
}

// Shows the guide line only for a slim tool, with at least its first point placed and the warp
// view on screen. It has to run again whenever the points, the zoom or the pointer change.
void TForm1::PlaceSlimGuide() {
    const TTool* Tool = CurrentTool();
    const bool SlimTool = Tool && (Tool->Traits() & kShowsSlimGuide);
    const bool Drawn = FSlimGuideStarted || FSlimGuideSet;
    if (!SlimTool || !Drawn || !WarpViewShown()) {
        RzLine2->hide();
        return;
    }
    const auto InPanel = [this](QPoint View) { return Image1->mapTo(pnImage, View); };
    // The guide points are in layer pixels: X 200 at zoom 50 with a view offset of 30 lies at 130
    // in the view, and is then moved to the coordinates of pnImage.
    const auto Mapped = [&](TPoint P) {
        return InPanel(QPoint(TruncIndex(P.X * FZoom / 100.0) + FViewOffset.x(),
                              TruncIndex(P.Y * FZoom / 100.0) + FViewOffset.y()));
    };
    // While its second point is awaited the line runs to the pointer.
    RzLine2->SetEnds(Mapped(FSlimGuideStart),
                     FSlimGuideStarted ? InPanel(FPointerPos) : Mapped(FSlimGuideEnd), 10);
    RzLine2->show();
    RzLine2->raise();
}

void TForm1::ShowWarpMask(bool On) {
    // Returning early saves a repaint of the whole view when a tool is chosen that leaves the mask
    // display as it is.
    if (FShowWarpMask == On) return;
    FShowWarpMask = On;
    if (FWarpLayer) PaintWarpView(Image1, FZoom, On, true, false, Image1->rect(), FViewOffset);
}

// Widens the stroke rectangle, in layer pixels, by one more area. Right and bottom are exclusive.
void TForm1::AddWarpStrokeRect(int Left, int Top, int Right, int Bottom) {
    TRect& S = FWarpStrokeRect;
    // An empty rectangle is replaced, not merged: joining 0, 0, 0, 0 with a dab at 300 to 340
    // would stretch it to the layer's corner.
    if (S.Right <= S.Left || S.Bottom <= S.Top) {
        S = {Left, Top, Right, Bottom};
    } else {
        S = {std::min(S.Left, Left), std::min(S.Top, Top), std::max(S.Right, Right),
             std::max(S.Bottom, Bottom)};
    }
    // A brush may reach over the edge: -15 to 25 becomes 0 to 25. An area wholly outside ends up
    // empty.
    S = {std::max(S.Left, 0), std::max(S.Top, 0), std::min(S.Right, FWarpSize.width()),
         std::min(S.Bottom, FWarpSize.height())};
    // A second copy, because the stroke rectangle is emptied after rendering while the painter
    // still needs to know what changed.
    FWarpRepaintRect = S;
    FPanelChanged = true;
}

void TForm1::ResetWarpStrokeRect(TRect& Rect) {
    Rect = {0, 0, 0, 0};
}

// Renders the stroke rectangle through the field and repaints what changed.
void TForm1::RenderWarpStroke() {
    FDocument->FModified = true;
    Apply(*FDocument, {*FWarpField, FWarpStrokeRect, FWarpLayer.get(), FWarpRenderSource.get()},
          FaceWarpParams(FWarpScale, FWarpSourceRect), TApplyMode::PreviewAt(1));
    // Emptied so that the next stroke starts afresh; the partial repaint below reads
    // FWarpRepaintRect, which still holds the area.
    ResetWarpStrokeRect(FWarpStrokeRect);
    PaintWarpView(Image1, FZoom, false, true, true, Image1->rect(), FViewOffset);
}

// ---- the work layers as the warp tools see them ----

bool TWindowToolContext::Ready() const {
    // Tools must ask this before WarpDab, RenderStroke or PaintSlimVector, which use these objects
    // without checking.
    return F.FWarpLayer && F.FWarpField && F.Document();
}

int TWindowToolContext::Radius() const {
    return F.FWarpLayer ? F.FWarpLayer->GetRadius() : 0;
}

int TWindowToolContext::MaskRadius() const {
    return F.FWarpMask ? F.FWarpMask->GetRadius() : 0;
}

void TWindowToolContext::AddStrokeRect(QPoint P, int R) {
    // The square around the brush: P 100, 80 with R 25 gives 75 to 125 across and 55 to 105 down.
    F.AddWarpStrokeRect(P.x() - R, P.y() - R, P.x() + R, P.y() + R);
}

void TWindowToolContext::WarpDab(QPoint From, QPoint To, int Mode) {
    F.FWarpField->WarpDab(From.x(), From.y(), To.x(), To.y(), Mode);
}

void TWindowToolContext::RenderStroke() {
    F.RenderWarpStroke();
}

bool TWindowToolContext::PaintSlimVector(QPoint P) {
    // Both ends of the guide are needed for a direction; false tells the tool that nothing was
    // painted.
    if (!F.FSlimGuideSet) return false;
    // The vector is 0.7 of start minus end, so its strength follows the length of the line: start
    // 100, 50 and end 200, 50 give -70, 0.
    F.FWarpField->PaintVector(P.x(), P.y(), 0.7 * (F.FSlimGuideStart.X - F.FSlimGuideEnd.X),
                              0.7 * (F.FSlimGuideStart.Y - F.FSlimGuideEnd.Y));
    return true;
}

bool TWindowToolContext::SlimGuideSet() const {
    return F.FSlimGuideSet;
}

bool TWindowToolContext::SlimGuideStarted() const {
    return F.FSlimGuideStarted;
}

// Calls alternate between the first and second point, and a third one starts a new line. Started
// and Set are never both true, and the vector can be painted only after the second point.
void TWindowToolContext::AddSlimGuidePoint(QPoint P) {
    if (!F.FSlimGuideStarted) {
        F.FSlimGuideStart = {P.x(), P.y()};
        F.FSlimGuideStarted = true;
        F.FSlimGuideSet = false;
    } else {
        F.FSlimGuideEnd = {P.x(), P.y()};
        F.FSlimGuideStarted = false;
        F.FSlimGuideSet = true;
    }
    F.PlaceSlimGuide();
}

void TWindowToolContext::MaskDab(QPoint P, bool Add) {
    // Called for the clipping, FWarpRepaintRect and FPanelChanged; the stroke rectangle itself is
    // emptied again below, so that masking does not enlarge the next warp render.
    AddStrokeRect(P, MaskRadius());
    // The same dab paints and erases: full opacity adds to the mask, zero takes away.
    F.FWarpMask->SetOpacity(Add ? 255 : 0);
    F.FWarpMask->Dab(P.x(), P.y());
    TForm1::ResetWarpStrokeRect(F.FWarpStrokeRect);
    F.PaintWarpView(F.Image1, F.FZoom, true, true, false, F.Image1->rect(), F.FViewOffset);
}

// ---- slimming, reset, view original ----

void TForm1::BitBtn1Click() {
    // Slims the masked area in one go: the mask is turned into a field, the area around it
    // rendered, and the mask cleared.
    if (!FWarpMask || !FWarpField || !FDocument) return;
    TRect Box;
    FWarpMask->GetBounds(Box);
    if (Box.Right <= Box.Left || Box.Bottom <= Box.Top) return; // nothing masked: nothing to slim
    FDocument->FModified = true;
    FWarpField->BuildSlimField(*FWarpMask);
    const int w = Box.Right - Box.Left;
    const int e = static_cast<int>(std::nearbyint(0.1 * w));
    // The render area is the masked box plus a tenth of its width at the sides and its whole width
    // above and below. A box of 200 to 400 by 300 to 500 gives 180 to 420 by 100 to 700, cut to
    // the layer.
    const TRect Render{std::max(Box.Left - e, 0), std::max(Box.Top - w, 0),
                       std::min(Box.Right + e, FWarpSize.width()),
                       std::min(Box.Bottom + w, FWarpSize.height())};
    // Only now, as BuildSlimField has read the mask. The render area contains the masked box, so
    // the partial repaint also removes its tint.
    FWarpMask->Deselect();
    AddWarpStrokeRect(Render.Left, Render.Top, Render.Right, Render.Bottom);
    Apply(*FDocument, {*FWarpField, Render, FWarpLayer.get(), FWarpRenderSource.get()},
          FaceWarpParams(FWarpScale, FWarpSourceRect), TApplyMode::PreviewAt(1));
    ResetWarpStrokeRect(FWarpStrokeRect);
    PaintWarpView(Image1, FZoom, FShowWarpMask, true, true, Image1->rect(), FViewOffset);
}

void TForm1::BtnResetClick() {
    if (!FWarpField || !FWarpLayer) return;
    // The field and the pixels must go back together: a field left standing would be applied again
    // by the next render and by OK.
    FWarpField->Reset();
    FWarpLayer->CopyOverlap(*FWarpRenderSource);
    FPanelChanged = false;
    PaintWarpView(Image1, FZoom, FShowWarpMask, true, false, Image1->rect(), FViewOffset);
}

void TForm1::btnShowtmp_OrigMouseDown() {
    // Only the display switches; the field and the layers stay as they are. The mask tint is left
    // out while the original shows and returns on release.
    FShowWarped = false;
    PaintWarpView(Image1, FZoom, false, true, false, Image1->rect(), FViewOffset);
}

void TForm1::btnShowtmp_OrigMouseUp() {
    FShowWarped = true;
    PaintWarpView(Image1, FZoom, FShowWarpMask, true, false, Image1->rect(), FViewOffset);
}

// ---- OK and Cancel ----

bool TForm1::WarpFieldMoves() const {
    // True as soon as one vector component is not zero. The field is the measure, not a flag, so
    // strokes cleared by Reset count as no change.
    if (!FWarpField) return false;
    const auto Moves = [](const TColumnArray<float>& C) {
        return std::any_of(C.data(), C.data() + C.size(), [](float V) { return V != 0; });
    };
    return Moves(FWarpField->Vectors.X) || Moves(FWarpField->Vectors.Y);
}

void TForm1::ApplyWarpToDocument() {
    // A field without movement leaves the photo and the history alone.
    if (!FDocument || !WarpFieldMoves()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int Kind = FDocument->FTargetKind;
    // The history is prepared before the photo changes and the step recorded after, with the same
    // target kind for both.
    FDocument->PrepareHistoryEvent(Kind);
    // The work layer was warped without the photo's selection: so is the photo.
    FDocument->FSelection->SetHasSelection(false);
    // No work layer is passed here, so the field acts on the document itself. The rectangle covers
    // the whole field: 1600 x 1200 at scale 40 stands for 4000 x 3000 of the photo.
    Apply(*FDocument, {*FWarpField, {0, 0, FWarpSize.width(), FWarpSize.height()}},
          FaceWarpParams(FWarpScale, FWarpSourceRect), TApplyMode::Final());
    RecordHistoryStep(Kind, GetLanguageText("act_IWarp"));
    FDocument->FModified = true;
    QApplication::restoreOverrideCursor();
}

// Returns false only when the user cancels, and then the caller has to stay on the page. The
// question appears only if the field moves something.
bool TForm1::LeaveFaceWarpPage() {
    if (FPageIndex != kEffectPage || !FWarpLayer || !FDocument) return true;
    bool Applied = false;
    if (WarpFieldMoves()) {
        const auto Answer = QMessageBox::question(
            this, windowTitle(), QString::fromStdString(GetLanguageText("apply_change_y_nORc_dlg")),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (Answer == QMessageBox::Cancel) return false;
        if (Answer == QMessageBox::Yes) {
            ApplyWarpToDocument();
            Applied = true;
        }
    }
    // Strokes that were dropped leave the photo as it was.
    if (!Applied) FDocument->FModified = FModifiedBeforeWarp;
    CloseFaceWarp();
    return true;
}

// Closes the panel and shows the photo at the zoom it had on the page, about the same point.
void TForm1::CloseFaceWarp() {
    // A point of the work layer, so it must be read, and converted with the scale, before the
    // layers are freed.
    const QPoint Centre = DocumentPointAtViewCentre();
    const double Scale = FWarpScale / 100.0;
    // The reverse of CentreWarpView: at scale 40 the layer point 800, 600 is the photo point 2000,
    // 1500, and zoom 50 goes back to 20.
    const QPoint Photo(FWarpSourceRect.Left + static_cast<int>(std::nearbyint(Centre.x() / Scale)),
                       FWarpSourceRect.Top + static_cast<int>(std::nearbyint(Centre.y() / Scale)));
    const int Zoom = std::clamp(static_cast<int>(std::nearbyint(FZoom * Scale)), kMinZoom, kMaxZoom);
    SaveWarpBrushSlots();
    FreeWarpLayers();
    FShowWarped = true;
    FShowWarpMask = false;
    FSlimGuideStarted = FSlimGuideSet = false;
    CirCursor->hide();
    ShowEffectPanel(0);
    // SetZoom is given the point in zoomed pixels: 2000 at zoom 20 is passed as 400.
    SetZoom(Zoom, static_cast<int>(std::nearbyint(Photo.x() * Zoom / 100.0)),
            static_cast<int>(std::nearbyint(Photo.y() * Zoom / 100.0)));
}

bool TForm1::MayDropChanges() {
    // The field is checked as well as FModified, so warping not yet applied to the photo also
    // brings the question. Any answer but Yes keeps the changes.
    const bool Changed = (FDocument && FDocument->FModified) || (FWarpField && WarpFieldMoves());
    return !Changed || QMessageBox::question(this, windowTitle(),
                                             QString::fromStdString(GetLanguageText("DiscardChanges_text")),
                                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TForm1::btnOK_iwarpClick() {
    // The warp has to be in the photo before it goes back to the host; with an unmoved field the
    // photo goes back without it.
    ApplyWarpToDocument();
    backtophotoshopClick();
}

void TForm1::btnCancel_iwarpClick() {
    if (!MayDropChanges()) return;
    SaveWarpBrushSlots();
    close();
}

// ---- brush slots in the settings ----

void TForm1::LoadWarpBrushSlots() {
    // The current values go in first and are copied back after loading, so an entry that Load
    // leaves alone keeps its value.
    TWarpBrushSlots Slots{FWarpBrushSizes, FWarpBrushOpacities};
    Slots.Load(WarpSlotsKey(FEdition));
    FWarpBrushSizes = Slots.Sizes;
    FWarpBrushOpacities = Slots.Opacities;
}

void TForm1::SaveWarpBrushSlots() {
    TWarpBrushSlots{FWarpBrushSizes, FWarpBrushOpacities}.Save(WarpSlotsKey(FEdition));
}

// Takes the photo afresh at the same scale and renders the whole layer through the existing field,
// so the strokes survive a change of the photo. Face warping must be open. FWarpSourceRect stays
// in force, and repainting is left to the caller.
void TForm1::RetakeWarpLayers() {
    std::unique_ptr<TDABLayer> Copy;
    std::unique_ptr<TDABSelect> CopySelection;
    TRect Source;
    FDocument->CopyTargetForWarp(Copy, CopySelection, FWarpScale, Source);
    FWarpRenderSource->CopyOverlap(*Copy);
    Apply(*FDocument,
          {*FWarpField, {0, 0, FWarpSize.width(), FWarpSize.height()}, FWarpLayer.get(), FWarpRenderSource.get()},
          FaceWarpParams(FWarpScale, FWarpSourceRect), TApplyMode::PreviewAt(1));
}

} // namespace tessel
