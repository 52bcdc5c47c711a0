// The working view and the view of the unedited photo: zoom, scroll origin, panning and
// the full, partial and scrolled repaints.
#include "editor/dlgMain.h"
#include "editor/panels/EffectPanels.h"
#include "editor/panels/FaceWarpPanel.h"
#include "editor/tools/ToolRegistry.h"
#include "engine/core.h"
#include "imaging/common.h"
#include "widgets/myshape.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace tessel {

namespace {

constexpr int kEffectPage = 2;
constexpr int kToolsPage = 3;
const QColor kNoDocument(255, 255, 255);

TRect ToTRect(const QRect& R) {
    return TRect{R.left(), R.top(), R.right() + 1, R.bottom() + 1};
}

} // namespace

int FitZoom(int ViewWidth, int ViewHeight, int DocWidth, int DocHeight) {
    if (DocWidth <= 0 || DocHeight <= 0) return 100;
    const double Fit =
        std::min(double(std::max(ViewWidth, 0)) / DocWidth, double(std::max(ViewHeight, 0)) / DocHeight);
    const double Shown = std::min(Fit * 0.985, 1.0);
    return std::clamp(static_cast<int>(std::nearbyint(Shown * 100)), kMinZoom, kMaxZoom);
}

void TForm1::BuildView() {
    chkNoiseFix = new QCheckBox(this);
    chkNoiseFix->setObjectName("chkNoiseFix");
    chkNoiseFix->setChecked(true);
    chkNoiseFix->hide();

    // The zoom box belongs on the face-warping panel, which takes it from here.
    cmbZoom = new QComboBox(PageControl1->widget(kEffectPage));
    cmbZoom->setObjectName("cmbZoom");
    cmbZoom->setEditable(true);
    cmbZoom->setInsertPolicy(QComboBox::NoInsert);
    cmbZoom->setCompleter(nullptr); // a typed "1" is 1 %, not the first item that starts with it
    cmbZoom->addItems({"150%", "100%", "75%", "66%", "50%", "25%", "20%"});
    cmbZoom->setEditText("100%");
    auto* Page = static_cast<QVBoxLayout*>(PageControl1->widget(kEffectPage)->layout());
    Page->insertWidget(Page->count() - 1, cmbZoom);
    connect(cmbZoom, &QComboBox::activated, this, &TForm1::cmbZoomSelect);
    connect(cmbZoom->lineEdit(), &QLineEdit::editingFinished, this, &TForm1::cmbZoomExit);

    btnShowOrig = new QToolButton(ToolBar1);
    btnShowOrig->setObjectName("btnShowOrig");
    btnShowOrig->setAutoRaise(true);
    ToolBar1->addSeparator();
    ToolBar1->addWidget(btnShowOrig);
    connect(btnShowOrig, &QToolButton::pressed, this, &TForm1::btnShowOrigMouseDown);
    connect(btnShowOrig, &QToolButton::released, this, &TForm1::btnShowOrigMouseUp);

    connect(ToolZoomIn, &QToolButton::clicked, this, &TForm1::ToolZoomInClick);
    connect(ToolZoomOut, &QToolButton::clicked, this, &TForm1::ToolZoomOutClick);
    connect(ToolZoomFit, &QToolButton::clicked, this, &TForm1::ToolZoomFitClick);

    tmrUpdateUI = new QTimer(this);
    tmrUpdateUI->setObjectName("tmrUpdateUI");
    tmrUpdateUI->setInterval(50);
    connect(tmrUpdateUI, &QTimer::timeout, this, &TForm1::tmrUpdateUITimer);
    tmrZoomKey = new QTimer(this);
    tmrZoomKey->setObjectName("tmrZoomKey");
    tmrZoomKey->setInterval(FEdition.ZoomKeyDelay);
    tmrZoomKey->setSingleShot(true);
    connect(tmrZoomKey, &QTimer::timeout, this, &TForm1::tmrZoomKeyTimer);

    // Image2 can always be dragged; a drag pans only while the hand tool drags Image1. It
    // takes the width its panel has, however narrow.
    Image2->SetDragAutomatic(true);
    Image2->setMinimumSize(0, 0);
    auto* PanCursor = new TPanCursorFilter(this, FPanPressCursor, FPanCursor);
    for (TViewCanvas* View : {Image1, Image2}) {
        View->installEventFilter(PanCursor);
        connect(View, &TViewCanvas::EndDrag, this, &TForm1::PanFinished);
    }
    connect(Image1, &TViewCanvas::StartDrag, this, &TForm1::Image1StartDrag);
    connect(Image2, &TViewCanvas::StartDrag, this, &TForm1::Image2StartDrag);
    connect(Image1, &TViewCanvas::Resized, this, &TForm1::ViewResized);
    connect(Image2, &TViewCanvas::Resized, this, &TForm1::RedrawOriginalView);
}

void TForm1::ApplyViewLanguage() {
    auto Text = [this](std::string_view Key) { return QString::fromStdString(GetLanguageText(Key)); };
    ToolZoomIn->setToolTip(Text("Zoom_In_hint"));
    ToolZoomOut->setToolTip(Text("Zoom_Out_hint"));
    ToolZoomFit->setToolTip(Text("Zoom_Fit_hint"));
    btnShowOrig->setText(Text("Button_Orig_text"));
    btnShowOrig->setToolTip(Text("Hint_Orig_Photo"));
}

// ---- view state ----

bool TForm1::WarpViewShown() const {
    return FWarpLayer && PanelIwarp && PageControl1->currentIndex() == kEffectPage &&
           PanelIwarp->isVisibleTo(this);
}

QSize TForm1::ViewContentSize() const {
    if (WarpViewShown()) return FWarpSize;
    if (FDocument) return QSize(FDocument->GetWidth(), FDocument->GetHeight());
    return {};
}

QPoint TForm1::ClampedOrigin(QPoint Wanted) const {
    return ClampViewOrigin(Wanted, ViewContentSize(), FZoom, Image1->size());
}

QPoint TForm1::DocumentPointAtViewCentre() const {
    return QPoint(static_cast<int>(std::trunc((Image1->width() / 2 - FViewOffset.x()) * 100.0 / FZoom)),
                  static_cast<int>(std::trunc((Image1->height() / 2 - FViewOffset.y()) * 100.0 / FZoom)));
}

QRect TForm1::ShownContentRect() const {
    const QPoint TopLeft = ViewToDocument(0, 0);
    const QPoint BottomRight = ViewToDocument(Image1->width(), Image1->height());
    return QRect(TopLeft, BottomRight - QPoint(1, 1)) & QRect(QPoint(0, 0), ViewContentSize());
}

// The work layer of the face-warping page is the photo at FWarpScale percent. The page
// counts from its opening to its closing: a zoom box that loses the focus as the page goes
// speaks of the work layer still.
int TForm1::PhotoZoomOf(int ViewZoom) const {
    if (!FWarpLayer) return ViewZoom;
    return std::max(kMinZoom, static_cast<int>(std::nearbyint(ViewZoom * FWarpScale / 100.0)));
}

int TForm1::ViewZoomOf(int PhotoZoom) const {
    if (!FWarpLayer) return PhotoZoom;
    return std::clamp(static_cast<int>(std::nearbyint(PhotoZoom * 100.0 / FWarpScale)), kMinZoom, kMaxZoom);
}

void TForm1::ShowZoomInBox() {
    cmbZoom->setEditText(QString("%1%").arg(PhotoZoomOf(FZoom)));
}

void TForm1::ShowPhotoSize() {
    if (FDocument)
        StatusPanel0->setText(QString("%1x%2 px").arg(FDocument->GetWidth()).arg(FDocument->GetHeight()));
    else
        StatusPanel0->clear();
}

// ---- painting ----

void TForm1::PaintDocumentRect(TViewCanvas* View, const QRect& Rect, bool ChangedOnly, int Kind) {
    if ((Kind == -1 ? FDocument->FDisplayKind : Kind) == osPreview) {
        // The preview region holds the visible part at the view's own scale: it is shown
        // pixel for pixel from the first view pixel the photo covers. A region made for
        // another zoom or place gives way to the photo until it is made again.
        if (RegionFitsView()) {
            const TPoint Origin{std::max(0, FViewOffset.x()), std::max(0, FViewOffset.y())};
            FDocument->PaintView(View->Bitmap(), nullptr, 100, Origin, ToTRect(Rect), false,
                                 chkNoiseFix->isChecked(), osPreview, true);
            return;
        }
        ChangedOnly = false;
        Kind = osOutput;
    }
    FDocument->PaintView(View->Bitmap(), nullptr, FZoom, TPoint{FViewOffset.x(), FViewOffset.y()},
                         ToTRect(Rect), ChangedOnly, chkNoiseFix->isChecked(), Kind, true);
}

void TForm1::RedrawView(bool ChangedOnly) {
    QImage& Bitmap = Image1->Bitmap();
    if (Bitmap.isNull()) return;
    if (!FDocument) {
        if (FHostWarpLayer)
            PaintHostWarpLayer(); // the host's photo while its document is being made
        else
            Bitmap.fill(kNoDocument);
        Image1->Invalidate();
        return;
    }
    if (!ChangedOnly) FDocument->SetCheckerZoom(FZoom);
    if (WarpViewShown()) {
        PaintWarpView(Image1, FZoom, FShowWarpMask, chkNoiseFix->isChecked(), false, Image1->rect(),
                      FViewOffset);
        return;
    }
    QRect Shown = Image1->rect();
    if (ChangedOnly) {
        // The painter grows the changed area by one view pixel on each side; one more here
        // covers the rounding of its scaled edges.
        const TRect& D = FDocument->FDisplayRect;
        const auto ToView = [this](int32_t V, int Origin) {
            return static_cast<int>(
                std::clamp<int64_t>(int64_t(V) * FZoom / 100 + Origin, -(1 << 30), 1 << 30));
        };
        const QPoint TopLeft(ToView(D.Left, FViewOffset.x()) - 2, ToView(D.Top, FViewOffset.y()) - 2);
        const QPoint BottomRight(ToView(D.Right, FViewOffset.x()) + 2, ToView(D.Bottom, FViewOffset.y()) + 2);
        Shown &= QRect(TopLeft, BottomRight);
    }
    PaintDocumentRect(Image1, Image1->rect(), ChangedOnly, -1);
    if (!Shown.isEmpty()) Image1->Invalidate(Shown);
    DrawSelectionBorder();
}

void TForm1::BuildPreviewRegion() {
    if (!FDocument) return;
    FDocument->FreeBackup();
    CreateViewRegion();
    FDocument->BeginBackup(osPreview);
}

void TForm1::CreateViewRegion() {
    FDocument->CreateRegion(FZoom, TPoint{FViewOffset.x(), FViewOffset.y()}, ToTRect(Image1->rect()));
    FRegionZoom = FZoom;
    FRegionOrigin = FViewOffset;
}

bool TForm1::RegionFitsView() const {
    return FDocument && FDocument->FRegion && FRegionZoom == FZoom && FRegionOrigin == FViewOffset;
}

void TForm1::PaintPreviewRegion() {
    PaintDocumentRect(Image1, Image1->rect(), false, osPreview);
    Image1->Invalidate();
}

void TForm1::RedrawOriginalView() {
    if (Panel2->isHidden()) return; // painted when the two-view layout shows it
    // The second view is narrower than the working view: it shows the same part of the photo,
    // painted at the working view's size and shown scaled down.
    if (!Image1->Bitmap().isNull()) Image2->SetBitmapSize(Image1->Bitmap().size());
    QImage& Bitmap = Image2->Bitmap();
    if (Bitmap.isNull()) return;
    if (WarpViewShown()) {
        FShowWarped = false;
        PaintWarpView(Image2, FZoom, false, true, false, Bitmap.rect(), FViewOffset);
        FShowWarped = true;
        return;
    }
    if (!FDocument) {
        Bitmap.fill(kNoDocument);
    } else {
        FDocument->SetCheckerZoom(FZoom);
        PaintDocumentRect(Image2, Bitmap.rect(), false, osTmpOrig);
    }
    Image2->Invalidate();
}

void TForm1::RefreshActivePreview(bool RedrawIfNone) {
    if (!FPreviewActive) {
        if (RedrawIfNone) RedrawView(false);
        return;
    }
    // The live previews of the other panels rebuild themselves from their own panels; the
    // red-eye and face-warp previews are the ones this window repaints for a moved view.
    if (PageControl1->currentIndex() == 0)
        RefreshRetouchPreview();
    else if (RedEyePanelShown())
        PreviewRedEye(true);
    else if (PendingPanelOp() != 0)
        RebuildPanelPreview();
    else if (WarpViewShown())
        PaintWarpView(Image1, FZoom, FShowWarpMask, true, false, Image1->rect(), FViewOffset);
}

// ---- zoom and scroll ----

void TForm1::SetZoom(int Zoom, int AnchorX, int AnchorY) {
    FZoom = std::clamp(Zoom, kMinZoom, kMaxZoom);
    FViewOffset = ClampedOrigin(QPoint(Image1->width() / 2 - AnchorX, Image1->height() / 2 - AnchorY));
    // The eyes stay where they are on the photo.
    if (RedEyePanelShown()) MapRedEyeMarksToView(FZoom / 100.0);
    if (FFreeTransform)
        UpdateTransformFrame(true);
    else
        RedrawView(false);
    UpdateEyebrowCurves(false);
    ShowZoomInBox();
    PlaceSlimGuide();
    RedrawOriginalView();
}

void TForm1::ScrollViewTo(int X, int Y) {
    if (!FDocument) return;
    for (const QRect& Strip : MoveViewOrigin(QPoint(X, Y))) {
        if (Strip.isEmpty()) continue;
        // With the frame on, the uncovered strips show the layer as the frame transforms it.
        if (FFreeTransform)
            FDocument->PaintTransformPreview(Image1->Bitmap(), FTranslate.X, FTranslate.Y,
                                             FFrameMetrics.Angle, FFrameMetrics.ScaleX, FFrameMetrics.ScaleY,
                                             FZoom, TPoint{FViewOffset.x(), FViewOffset.y()}, ToTRect(Strip),
                                             TransformPreviewQuality(FZoom), -1);
        else
            PaintDocumentRect(Image1, Strip, false, -1);
    }
    UpdateTransformFrame(false);
    UpdateEyebrowCurves(false);
    Image1->Invalidate();
}

void TForm1::ScrollWarpViewTo(int X, int Y) {
    if (!FWarpLayer) return;
    for (const QRect& Strip : MoveViewOrigin(QPoint(X, Y)))
        if (!Strip.isEmpty()) PaintWarpView(Image1, FZoom, FShowWarpMask, true, false, Strip, FViewOffset);
    Image1->Invalidate();
    PlaceSlimGuide();
}

void TForm1::ScrollShownViewTo(QPoint Origin) {
    if (WarpViewShown())
        ScrollWarpViewTo(Origin.x(), Origin.y());
    else
        ScrollViewTo(Origin.x(), Origin.y());
}

std::array<QRect, 2> TForm1::MoveViewOrigin(QPoint Wanted) {
    return tessel::MoveViewOrigin(Image1->Bitmap(), FViewOffset, ClampedOrigin(Wanted));
}

void TForm1::ViewResized() {
    if (!FDocument) {
        RedrawView(false);
        return;
    }
    if (const std::optional<QRect> Keep = std::exchange(FKeepShown, std::nullopt); Keep && !Keep->isEmpty()) {
        // What no longer fits is zoomed out until it does, about its middle.
        const double Fits = std::min(double(Image1->width()) / Keep->width(), double(Image1->height()) / Keep->height());
        const int Zoom = std::clamp(std::min(FZoom, static_cast<int>(std::floor(Fits * FZoom))), kMinZoom, kMaxZoom);
        const QPointF Middle = QRectF(*Keep).center();
        SetZoom(Zoom, static_cast<int>(std::nearbyint(Middle.x() * Zoom / 100)),
                static_cast<int>(std::nearbyint(Middle.y() * Zoom / 100)));
    }
    FViewOffset = ClampedOrigin(FViewOffset);
    if (RedEyePanelShown()) MapRedEyeMarksToView(FZoom / 100.0);
    RefreshActivePreview(true);
    PlaceSlimGuide();
    RedrawOriginalView();
}

void TForm1::ResetViewForDocument() {
    // A frame over the last document's layer goes without being applied.
    QvShape1->hide();
    FFreeTransform = false;
    FFrameDrag.reset();
    FFeatherChanged = false;
    SetSelectMode(false);
    RebuildSelectionBorder();
    tmrUpdateImage->start();
    if (FDocument) tmrUpdateUI->start();
    chkShowSelection->setChecked(true);
    FitViewToDocument();
    RefreshActivePreview(false);
    ApplyBrushSettings();
    UpdateBrushCursor();
    PrepareAutoSelect();
}

void TForm1::FitViewToDocument() {
    FViewOffset = QPoint(0, 0);
    const QSize Content = ViewContentSize();
    SetZoom(FitZoom(Image1->width(), Image1->height(), Content.width(), Content.height()), 0, 0);
}

// ---- zoom box ----

int TForm1::ApplyZoomText() {
    QString Text = cmbZoom->currentText().trimmed();
    if (Text.endsWith('%')) Text.chop(1);
    bool Number = false;
    const double Typed = Text.trimmed().toDouble(&Number);
    if (!Number || !std::isfinite(Typed)) {
        // Nothing readable: the zoom stays.
        ShowZoomInBox();
        return FZoom;
    }
    const int Shown = static_cast<int>(std::nearbyint(std::clamp(Typed, double(kMinZoom), double(kMaxZoom))));
    const int Zoom = ViewZoomOf(Shown);
    cmbZoom->setEditText(QString("%1%").arg(Shown));
    if (Zoom != FZoom && FDocument) {
        const QPoint Centre = DocumentPointAtViewCentre();
        SetZoom(Zoom, static_cast<int>(std::nearbyint(Centre.x() * Zoom / 100.0)),
                static_cast<int>(std::nearbyint(Centre.y() * Zoom / 100.0)));
        RefreshActivePreview(false);
    }
    return Zoom;
}

void TForm1::cmbZoomSelect() {
    ApplyZoomText();
}

void TForm1::cmbZoomExit() {
    QString Text = cmbZoom->currentText().trimmed();
    if (!Text.endsWith('%')) Text += '%';
    cmbZoom->setEditText(Text);
    ApplyZoomText();
}

// ---- toolbar zoom and the deferred zoom step ----

void TForm1::StepZoomDeferred(bool Up) {
    // The view still shows the zoom of the last applied step while a step waits.
    if (!tmrZoomKey->isActive()) FZoomCentre = DocumentPointAtViewCentre();
    tmrZoomKey->start();
    FZoom = StepZoomPercent(FZoom, Up);
    cmbZoom->setEditText(QString::number(PhotoZoomOf(FZoom)));
}

void TForm1::ToolZoomStep(bool Up) {
    if (!FDocument || FCommandBusy) return;
    ReleaseToolButtons();
    StepZoomDeferred(Up);
    // A pause before the step is applied, so that held keys and quick clicks do not pile up
    // one rebuild of the view after another.
    QThread::msleep(100);
}

void TForm1::ToolZoomInClick() {
    ToolZoomStep(true);
}

void TForm1::ToolZoomOutClick() {
    ToolZoomStep(false);
}

void TForm1::tmrZoomKeyTimer() {
    tmrZoomKey->stop();
    const QAbstractButton* ZoomButton = FTools ? FTools->ButtonOf(FTools->Zoom().Id()) : nullptr;
    const bool ZoomTool = ZoomButton && ZoomButton->isChecked();
    QPoint Anchor = FZoomCentre;
    if (FZoomAnchorSet) {
        Anchor = FZoomAnchor;
        FZoomAnchorSet = false;
    }
    FCommandBusy = true;
    SetZoom(FZoom, static_cast<int>(std::nearbyint(Anchor.x() * FZoom / 100.0)),
            static_cast<int>(std::nearbyint(Anchor.y() * FZoom / 100.0)));
    RefreshActivePreview(false);
    if (ZoomTool)
        actZoomExecute();
    else
        actHandExecute();
    TimerCheck->start();
}

void TForm1::ToolZoomFitClick() {
    if (!FDocument) return;
    FCommandBusy = true;
    ReleaseToolButtons();
    FitViewToDocument();
    RefreshActivePreview(false);
    actHandExecute();
    FCommandBusy = false;
}

// ---- panning ----

void TForm1::Image1StartDrag() {
    // The hand tool is the one that drags the view (drag mode automatic).
    if (!Image1->DragAutomatic() || !FDocument) return;
    FPanning = true;
    // From where the button went down, so the photo stays under the pointer.
    FPanStartCursor = FPanPressCursor;
    FPanStartOrigin = FViewOffset;
}

void TForm1::Image2StartDrag() {
    Image1StartDrag();
}

QPoint TForm1::PanOrigin() const {
    return FPanStartOrigin + (FPanCursor - FPanStartCursor);
}

void TForm1::PanFinished() {
    if (!FPanning) return;
    FPanning = false;
    if (PanOrigin() != FViewOffset) ScrollShownViewTo(PanOrigin());
    if (RedEyePanelShown()) MapRedEyeMarksToView(FZoom / 100.0);
    if (FCommandBusy) return;
    FCommandBusy = true;
    RefreshActivePreview(false);
    RedrawOriginalView();
    if (PageControl1->currentIndex() != kToolsPage && !WarpViewShown()) actHandExecute();
    TimerCheck->start();
}

void TForm1::tmrUpdateUITimer() {
    if (!FDocument || !isActiveWindow()) return;
    if (FPanning && PanOrigin() != FViewOffset) ScrollShownViewTo(PanOrigin());
    if (FDocument->FParamsReloaded) {
        // An undo or redo of a whole state brought other retouch values back.
        FDocument->FParamsReloaded = false;
        ShowReloadedRetouchParams();
    }
    if (FDocument->FStateReloaded) {
        // A restored whole state may have another size: centre or pull the view back to it.
        FDocument->FStateReloaded = false;
        FViewOffset = ClampedOrigin(FViewOffset);
        RedrawView(false);
    }
}

// ---- before and after ----

// Held, the toolbar's button shows the unedited photo on every page, as F4 does.
void TForm1::btnShowOrigMouseDown() {
    if (!FUneditedShown) ShowUneditedView(true);
}

void TForm1::btnShowOrigMouseUp() {
    if (FUneditedShown) ShowUneditedView(false);
}

} // namespace tessel
