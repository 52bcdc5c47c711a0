/*
 * Holds the layers being composed, the portrait borrowed from the caller and the garment owned
 * here, and turns edits into steps of an undo history. Open comes first, then TakeGarment, which
 * copies brush values from the portrait; strokes and one-step tools follow. An edit prepares the
 * recorder, marks the rectangle it touches, changes the pixels and adds the step under a caption.
 * PendingRect gathers what the view still has to repaint and HistoryRect what the current step
 * covers, so the two are emptied at different moments.
 */
#include "workspaces/GarmentSession.h"

#include <algorithm>
#include <cmath>

#include "engine/PolygonCut.h"
#include "engine/TransformFrame.h"
#include "engine/core.h"
#include "engine/op_garment.h"

namespace tessel {

namespace {

constexpr int kHistorySteps = 5;

// Right and Bottom are exclusive: a layer at (10, 20) sized 100 by 50 gives {10, 20, 110, 70}.
TRect extentOf(const TDABLayer& L) {
    return {L.Left, L.Top, L.Left + L.W, L.Top + L.H};
}

TRect unionOf(const TRect& A, const TRect& B) {
    // An empty A gives way to B, so the first mark after a reset does not stretch the union back
    // to (0, 0).
    if (RectIsEmpty(A)) return B;
    return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
}

} // namespace

TGarmentSession::~TGarmentSession() = default;

void TGarmentSession::Open(TDABLayer* Source, TDABLayer* Target, int Width, int Height) {
    FSource = Source;
    FTarget = Target;
    FWidth = Width;
    FHeight = Height;
    FGarment.reset();
    // The recorder was bound to the FHistory pointer itself, so it follows it to the new history
    // without being rebuilt.
    FHistory = std::make_unique<THistory>(FWidth, FHeight);
    FRecorder.SetLimit(kHistorySteps);
    PortraitStamp.Forget();
    GarmentStamp.Forget();
    TransformKind = gkGarment;
    PendingRect = HistoryRect = {};
}

void TGarmentSession::TakeGarment(std::unique_ptr<TDABLayer> Garment, TDABSelect* Selection, TChannel* StrokeMask) {
    // Steps recorded for the old garment cannot apply to a new one, and a stamp source picked on
    // it has lost its meaning, so both go first.
    FRecorder.Clear();
    GarmentStamp.Forget();
    if (Garment) {
        Garment->AttachSelection(Selection);
        Garment->AttachStrokeMask(StrokeMask);
        // The brush values come from the portrait layer, so Open must have set FTarget before a
        // garment is handed over.
        Garment->SetRadius(FTarget->GetRadius());
        Garment->SetHardness(FTarget->Hardness);
        Garment->SetOpacity(FTarget->Opacity);
    }
    FGarment = std::move(Garment);
    MarkChanged({0, 0, FWidth, FHeight});
}

void TGarmentSession::ApplyResult() {
    if (!FTarget) return;
    PutOnCanvas(*FTarget, FWidth, FHeight);
    // The portrait is both the lower layer and the destination, so it must already have been put
    // on the canvas when the garment is merged into it.
    if (FGarment) FTarget->CompositeOver(*FTarget, *FGarment, {0, 0, FWidth, FHeight});
}

void TGarmentSession::ReleaseWorkData() {
    FSource = nullptr;
    FTarget = nullptr;
    FGarment.reset();
    // A history still marked Busy is kept, and Active() then goes on answering true although the
    // layers are gone.
    if (FHistory && !FHistory->Busy) FHistory.reset();
}

TCompositeLayers TGarmentSession::CompositeSet() const {
    TCompositeLayers set;
    set.Front = FGarment.get();
    set.Middle = FTarget;
    return set;
}

// ---- change rectangles ----

void TGarmentSession::MarkChanged(const TRect& R) {
    // Only the repaint rectangle is clipped to the canvas; HistoryRect keeps the full area because
    // a layer may reach beyond it. On an 800 by 600 canvas {-20, 590, 30, 620} repaints {0, 590,
    // 30, 600}.
    const TRect clipped{std::max(R.Left, 0), std::max(R.Top, 0), std::min(R.Right, FWidth), std::min(R.Bottom, FHeight)};
    if (!RectIsEmpty(clipped)) PendingRect = unionOf(PendingRect, clipped);
    HistoryRect = unionOf(HistoryRect, R);
}

// ---- history ----

THistoryKindClass TGarmentSession::HistoryKindClass(int Kind) const {
    // The work selection has to be tested first, since its kind 3 lies inside the 0 to 4 range
    // that the next line answers as layers.
    if (Kind == gkWork) return THistoryKindClass::Selection;
    return Kind >= gkSource && Kind <= gkGarment ? THistoryKindClass::Layer : THistoryKindClass::Unknown;
}

TDABLayer* TGarmentSession::HistoryLayer(int Kind) const {
    if (Kind == gkSource) return FSource;
    if (Kind == gkPortrait) return FTarget;
    return Kind == gkGarment ? FGarment.get() : nullptr;
}

TDABSelect* TGarmentSession::HistorySelection(int Kind) const {
    return Kind == gkWork ? WorkSelection() : nullptr;
}

void TGarmentSession::HistoryMoveEnds() {
    HistoryRect = {};
}

void TGarmentSession::MarkHistoryChanged(const TRect* Area) {
    // A given area is widened by one pixel on each side, and a null one stands for the whole
    // canvas.
    MarkChanged(Area ? TRect{Area->Left - 1, Area->Top - 1, Area->Right + 1, Area->Bottom + 1}
                     : TRect{0, 0, FWidth, FHeight});
}

// ---- brushes ----

void TGarmentSession::SetBrush(int Size, int Opacity, int Hardness) {
    for (TDABLayer* layer : {FTarget, FGarment.get()}) {
        if (!layer) continue;
        // The layers' hardness stops at 254, while the work selection below is set to a fixed 255.
        // The radius is a whole-number half, so size 25 gives 12.
        layer->SetHardness(std::min(Hardness, 254));
        layer->SetRadius(Size / 2);
        layer->SetColor(0);
        layer->SetOpacity(Opacity);
    }
    if (TDABSelect* work = WorkSelection()) {
        work->SetHardness(255);
        work->SetRadius(Size / 2);
    }
}

void TGarmentSession::BeginStroke(int Kind) {
    FRecorder.Prepare(Kind);
}

void TGarmentSession::EndStroke(int Kind, const std::string& Caption, int PixelClass) {
    // The stroke plane is cleared while HistoryRect still spans the whole stroke; emptying that
    // rectangle earlier would leave marks of this stroke behind.
    if (TDABLayer* layer = HistoryLayer(Kind)) layer->ClearStrokeMaskRect(HistoryRect);
    PendingRect = {};
    FRecorder.Add(Kind, Caption, PixelClass);
}

TRect TGarmentSession::AlphaDab(int X, int Y, void (TDABLayer::*Dab)(int, int)) {
    // Without a prepared step the dab is refused, as its change could not be undone. With radius
    // 12 at (100, 100) the square is {88, 88, 112, 112}.
    if (!FGarment || !FRecorder.Prepared()) return {};
    const int r = FGarment->GetRadius();
    const TRect square{X - r, Y - r, X + r, Y + r};
    MarkChanged(square);
    ((*FGarment).*Dab)(X, Y);
    return square;
}

TDABLayer& TGarmentSession::StampLayer(const TStampTool& Stamp) const {
    // The stamp is told apart by its address, so the caller must pass this session's own member
    // and not a copy.
    return &Stamp == &GarmentStamp ? *FGarment : *FTarget;
}

int TGarmentSession::StampKind(const TStampTool& Stamp) const {
    return &Stamp == &GarmentStamp ? gkGarment : gkPortrait;
}

bool TGarmentSession::BeginStamp(TStampTool& Stamp, int X, int Y, bool Aligned) {
    // The stamp is asked first, so a refusal for want of a source leaves no step open in the
    // recorder.
    if (!FGarment || !Stamp.BeginStroke(X, Y, Aligned)) return false;
    FRecorder.Prepare(StampKind(Stamp));
    return true;
}

TRect TGarmentSession::StampDab(TStampTool& Stamp, int X, int Y) {
    if (!Stamp.Stroking() || !FRecorder.Prepared()) return {};
    // The stamp gets the history's snapshot layer beside the layer it paints, which is why a
    // prepared step is required above. The area is marked afterwards because Dab itself reports
    // it.
    const TRect square = Stamp.Dab(StampLayer(Stamp), *FHistory->SnapshotLayer, X, Y, true);
    MarkChanged(square);
    return square;
}

void TGarmentSession::EndStamp(TStampTool& Stamp, const std::string& Caption) {
    if (!Stamp.Stroking()) return;
    Stamp.EndStroke();
    EndStroke(StampKind(Stamp), Caption, kPixelRGBA);
}

// ---- one-step tools ----

void TGarmentSession::Warp(TPoint Start, int EndX, int Radius, const std::string& Caption) {
    if (!FGarment) return;
    const TGarmentWarp warp{Start, EndX, Radius, FWarpSpan};
    FRecorder.Prepare(gkGarment);
    MarkChanged(warp.ChangedRect());
    warp.Apply(*FGarment, *FHistory->SnapshotLayer);
    // The repaint area is dropped here, so the caller has to repaint the whole view after a warp.
    PendingRect = {};
    FRecorder.Add(gkGarment, Caption, kPixelRGBA);
}

bool TGarmentSession::PolygonCut(const std::vector<TPoint>& Points, double Feather, const std::string& Caption) {
    // PendingRect is left filled, unlike after Warp, so the caller can repaint just the bounds of
    // the cut.
    return FGarment && PolygonCutStep(FRecorder, gkGarment, *FGarment, FWidth, FHeight, Points, Feather, Caption,
                                      [this](const TRect& Bounds) { MarkChanged(Bounds); });
}

void TGarmentSession::TransformTargetLayer(int Left, int Top, double Angle, double ScaleX, double ScaleY,
                                           const std::string& Caption) {
    TDABLayer* layer = TransformTarget();
    if (!layer) return;
    TransformLayerStep(FRecorder, TransformKind, *layer, Left, Top, Angle, ScaleX, ScaleY, Caption,
                       [this](const TRect& Extent, bool) { MarkChanged(Extent); });
    PendingRect = {};
}

void TGarmentSession::Levels(const TDABLayer::TLevelPoints& Points, double Gamma, const std::string& Caption) {
    TDABLayer* layer = TransformTarget();
    if (!layer) return;
    FRecorder.Prepare(TransformKind);
    // The whole layer is marked, including parts off the canvas, because the adjustment runs over
    // all of it and undo must cover the same area.
    MarkChanged(extentOf(*layer));
    layer->Levels(*layer, Points.InLow, Points.InHigh, Points.OutLow, Points.OutHigh, Gamma, false);
    FRecorder.Add(TransformKind, Caption, kPixelRGB);
}

void TGarmentSession::HueSaturation(int Hue, int Saturation, int Lightness, const std::string& Caption) {
    TDABLayer* layer = TransformTarget();
    if (!layer) return;
    FRecorder.Prepare(TransformKind);
    MarkChanged(extentOf(*layer));
    layer->AdjustHSL(Hue, Saturation, Lightness, false);
    FRecorder.Add(TransformKind, Caption, kPixelRGB);
}

} // namespace tessel
