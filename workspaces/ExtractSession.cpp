/*
 * Cuts a person out of a photo by labels and composes the result over a new background, editing
 * the caller's target layer in place. SetDocumentLayers borrows the layers, Begin builds the label
 * map, stroke plane and history around them, and End followed by ReleaseWorkData takes that down
 * again. Label tools write codes into FLabels, CutOut turns these into the person's alpha, and
 * SetBackground moves the session to step 1. Undoable edits call FRecorder.Prepare, change pixels,
 * mark the area through MarkChanged and finish with FRecorder.Add. The rectangles kept by
 * MarkChanged are shared by painting, history and the cached quarter view.
 */
#include "workspaces/ExtractSession.h"

#include <algorithm>
#include <cmath>

#include "engine/PolygonCut.h"
#include "engine/TransformFrame.h"
#include "engine/core.h"

namespace tessel {

namespace {

constexpr int kHistorySteps = 5;

// Zero width or height counts as empty, and so do swapped edges: {3, 3, 3, 9} is empty.
bool isEmpty(const TRect& R) {
    return R.Right <= R.Left || R.Bottom <= R.Top;
}

// Does not test for emptiness: an all-zero rectangle would stretch the result to the origin, so
// callers check isEmpty first.
TRect unionOf(const TRect& A, const TRect& B) {
    return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
            std::max(A.Bottom, B.Bottom)};
}

// Right and Bottom are exclusive: a layer 10 wide at Left 5 covers columns 5 to 14 and gives Right
// 15.
TRect extentOf(const TDABLayer& L) {
    return {L.Left, L.Top, L.Left + L.W, L.Top + L.H};
}

// Moves each of the three low bytes 1/16 of the way to Sample; the weights 16 and 240 add up to
// 256, hence the shift by 8. A channel at 100 with a sample of 200 gives (3200 + 24000) >> 8 =
// 106. The top byte comes out as 0.
uint32_t blendTowards(uint32_t Current, uint32_t Sample) {
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const uint32_t c = (Current >> shift) & 255, s = (Sample >> shift) & 255;
        out |= ((s * 16 + c * 240) >> 8) << shift;
    }
    return out;
}

} // namespace

TExtractSession::TExtractSession() = default;

TExtractSession::~TExtractSession() {
    // End must run first: it needs FTarget and FStrokeMask, which ReleaseWorkData sets to null. In
    // the other order the target would keep pointing at a stroke plane that has been freed.
    End();
    ReleaseWorkData();
}

// ---- entry points ----

void TExtractSession::SetDocumentLayers(TDABLayer* Source, TDABLayer* Target, TDABSelect* Selection,
                                        const TDABLayer* Garment) {
    // Only the pointers are kept, so the caller's objects must outlive their use here, including
    // the End call made by the destructor.
    FSource = Source;
    FTarget = Target;
    FSelection = Selection;
    FGarment = Garment;
}

// A request with either side at 0 or below is ignored and leaves an earlier request standing.
void TExtractSession::SetFixedCanvasSize(int Width, int Height) {
    if (Width > 0 && Height > 0) {
        FFixedW = Width;
        FFixedH = Height;
    }
}

void TExtractSession::Begin() {
    if (!FSource || !FTarget || !FSelection) return;
    const bool fixed = FFixedW > 0 && FFixedH > 0;
    FWidth = fixed ? FFixedW : FTarget->W;
    FHeight = fixed ? FFixedH : FTarget->H;
    // Read before the attach below replaces it, because End hands this plane back to the target.
    FTargetStrokeMask = FTarget->StrokeMask;
    // A fixed canvas can differ in size from the target, so it gets a stroke plane of its own
    // size; otherwise the target's plane is shared.
    if (fixed) {
        FOwnStrokeMask = std::make_unique<TChannel>(FWidth, FHeight);
        FStrokeMask = FOwnStrokeMask.get();
    } else {
        FStrokeMask = FTargetStrokeMask;
    }
    FTarget->AttachStrokeMask(FStrokeMask);
    FTarget->CreateAlpha(); // the person starts fully opaque
    FLabels = std::make_unique<TDABSelect>(FWidth, FHeight, true);
    FLabels->Deselect();
    FHistory = std::make_unique<THistory>(FWidth, FHeight);
    FRecorder.SetLimit(kHistorySteps);
    PersonLevels = {};
    FStep = 0;
    FHairBlended = false;
    CutEnabled = false;
    GarmentShown = PersonShown = BackgroundShown = true;
    TransformKind = ekBackground;
    ClearRectangles();
    OverallRect = {};
    FQuarterView.InvalidateAll();
}

// Without a background the first step is skipped and Target keeps its own pixels, so the person
// must already be in it. Front may be Target itself, as in ApplyResult. The garment goes last,
// over whatever the first step left.
void TExtractSession::ComposeInto(TDABLayer& Target, const TDABLayer& Front) {
    const TRect canvas{0, 0, FWidth, FHeight};
    if (FBackground) Target.CompositeOver(*FBackground, Front, canvas);
    if (FGarment) Target.CompositeOver(Target, *FGarment, canvas);
}

void TExtractSession::ApplyResult() {
    if (!Active()) return;
    TDABLayer& target = *FTarget;
    if (target.W != FWidth || target.H != FHeight || target.Left != 0 || target.Top != 0) {
        // The person is copied before SetSize and SetPosition alter the layer that holds it. An
        // 800 × 600 target on a 1000 × 1000 canvas comes this way.
        const std::unique_ptr<TDABLayer> copy = CopyLayer(target);
        target.SetSize(FWidth, FHeight);
        target.SetPosition(0, 0);
        // With no background ComposeInto writes no person, so the pixels are put back here.
        if (!FBackground) target.CopyOverlap(*copy);
        ComposeInto(target, *copy);
    } else {
        ComposeInto(target, target);
    }
}

void TExtractSession::ApplyOriginalWithGarment() {
    // Tests the pointers instead of Active, but still relies on the canvas size set by Begin. It
    // has to run before ReleaseWorkData, after which FTarget is null and nothing happens.
    if (!FTarget || !FSource) return;
    TDABLayer& target = *FTarget;
    target.CopyOverlap(*FSource);
    PutOnCanvas(target, FWidth, FHeight);
    if (FGarment) target.CompositeOver(target, *FGarment, {0, 0, FWidth, FHeight});
}

void TExtractSession::End() {
    FFixedW = FFixedH = 0;
    // After ReleaseWorkData both pointers are null, so a later End from the destructor leaves the
    // target alone.
    if (FTarget && FStrokeMask) FTarget->AttachStrokeMask(FTargetStrokeMask);
}

void TExtractSession::ReleaseWorkData() {
    // A null FTarget also makes Begin return early until SetDocumentLayers is called again.
    FTarget = nullptr;
    FGarment = nullptr;
    FBackground.reset();
    FLabels.reset();
    // A history with Busy set is not freed here; it stays until a later release, the next Begin or
    // the end of the session.
    if (FHistory && !FHistory->Busy) FHistory.reset();
    FOwnStrokeMask.reset();
    FStrokeMask = nullptr;
    FQuarterView = TQuarterComposite();
}

// A null entry stands for a layer that is either hidden or absent; the two cases look the same to
// the view.
TCompositeLayers TExtractSession::CompositeSet() const {
    TCompositeLayers set;
    set.Front = GarmentShown ? FGarment : nullptr;
    set.Middle = PersonShown ? FTarget : nullptr;
    set.Back = BackgroundShown ? FBackground.get() : nullptr;
    return set;
}

const TQuarterComposite& TExtractSession::QuarterView(const TCompositeLayers& Set) {
    // Changes only invalidate the cached view; the work is done here on request. The returned
    // reference is to the session's own object, so the next refresh changes it too.
    FQuarterView.Refresh(Set, Canvas());
    return FQuarterView;
}

// ---- change rectangles ----

void TExtractSession::MarkChanged(int Left, int Top, int Right, int Bottom) {
    const TRect marked{Left, Top, Right, Bottom};
    // Areas add up until someone empties PendingRect, so several changes between two paints end in
    // one rectangle.
    PendingRect = isEmpty(PendingRect) ? marked : unionOf(PendingRect, marked);
    PendingRect = {std::max(PendingRect.Left, 0), std::max(PendingRect.Top, 0), std::min(PendingRect.Right, FWidth),
                   std::min(PendingRect.Bottom, FHeight)};
    DisplayRect = PendingRect;
    OverallRect = isEmpty(OverallRect) ? PendingRect : unionOf(OverallRect, PendingRect);
    // The history area is not clipped to the canvas, unlike PendingRect. A dab of radius 10 at (2,
    // 50) gives PendingRect a Left of 0 and HistoryRect a Left of -8.
    HistoryRect = isEmpty(HistoryRect) ? marked : unionOf(HistoryRect, marked);
    FQuarterView.Invalidate(marked);
}

// OverallRect is left out because it gathers across steps; code that wants it empty sets it
// separately.
void TExtractSession::ClearRectangles() {
    PendingRect = DisplayRect = HistoryRect = {};
}

// Marks the area before the caller paints it and returns it unclipped. Radius 10 at (50, 40) gives
// {40, 30, 60, 50}; radius 0 gives an empty rectangle.
TRect TExtractSession::DabSquare(int X, int Y, int Radius) {
    const TRect r{X - Radius, Y - Radius, X + Radius, Y + Radius};
    MarkChanged(r);
    return r;
}

// ---- history ----

THistoryKindClass TExtractSession::HistoryKindClass(int Kind) const {
    switch (Kind) {
    case ekSource:
    case ekPerson:
    case ekBackground:
        return THistoryKindClass::Layer;
    case ekLabels:
        return THistoryKindClass::Selection;
    default:
        return THistoryKindClass::Unknown;
    }
}

// Null for the label kind, and for the background while none has been set.
TDABLayer* TExtractSession::HistoryLayer(int Kind) const {
    switch (Kind) {
    case ekSource:
        return FSource;
    case ekPerson:
        return FTarget;
    case ekBackground:
        return FBackground.get();
    default:
        return nullptr;
    }
}

TDABSelect* TExtractSession::HistorySelection(int Kind) const {
    return Kind == ekLabels ? FLabels.get() : nullptr;
}

// Keeps the levels as they were when a step was prepared. StampHistorySide uses them for the
// before side, so a step must assign PersonLevels after Prepare and before Add.
void TExtractSession::HistoryPrepared(int) {
    FLevelsAtPrepare = PersonLevels;
}

void TExtractSession::StampHistorySide(TEventBufferSpace& Side, bool After) const {
    const TPersonLevels& levels = After ? PersonLevels : FLevelsAtPrepare;
    // Levels are stamped whatever the kind of step, but HistorySideRestored reads them back only
    // for person steps, so undoing a background step leaves them alone.
    Side.CallerBytes = {levels.InLow, levels.InHigh};
    Side.CallerReal = levels.Gamma;
}

void TExtractSession::HistoryMoveBegins() {
    DisplayRect = {};
    // Cleared once per move, then gathered with "or" in HistorySideRestored, so a move that
    // restores several sides remembers each kind it met.
    BackgroundStepMoved = LabelStepMoved = false;
}

void TExtractSession::HistoryMoveEnds() {
    PendingRect = {};
}

void TExtractSession::HistorySideRestored(const TEvent& Event, const TEventBufferSpace& Side) {
    if (Event.Kind == ekPerson) PersonLevels = {Side.CallerBytes[0], Side.CallerBytes[1], Side.CallerReal};
    BackgroundStepMoved = BackgroundStepMoved || Event.Kind == ekBackground;
    LabelStepMoved = LabelStepMoved || Event.Kind == ekLabels;
}

// A null Area means the whole canvas.
void TExtractSession::MarkHistoryChanged(const TRect* Area) {
    if (Area)
        MarkChanged(*Area);
    else
        MarkChanged(0, 0, FWidth, FHeight);
    // Only the display area grows by a pixel on each side. It can pass the canvas: 100 × 80 in
    // full becomes {-1, -1, 101, 81}.
    DisplayRect = {DisplayRect.Left - 1, DisplayRect.Top - 1, DisplayRect.Right + 1, DisplayRect.Bottom + 1};
}

// ---- steps ----

void TExtractSession::SetStep(int Step) {
    if (!Active()) return;
    if (Step == 0 && FStep == 1) {
        RestorePersonColors();
        FTarget->CopyOverlap(*FSource);
        FTarget->FillAlphaOpaque();
        FBackground.reset();
        // Recorded steps may refer to the background just freed, for which HistoryLayer now
        // returns null, so they cannot stay.
        FRecorder.Clear();
        FQuarterView.InvalidateAll();
    } else if (Step == 1 && FStep == 0) {
        FRecorder.Clear();
    }
    // The next background then gets a first blend, without the pass back toward the photo's
    // colours.
    if (Step == 0) FHairBlended = false;
    FStep = Step;
}

void TExtractSession::Reset() {
    if (!Active()) return;
    // Done here as well as in SetStep, because SetStep(0) restores the person only when coming
    // from step 1.
    FTarget->CopyOverlap(*FSource);
    FTarget->FillAlphaOpaque();
    FQuarterView.InvalidateAll();
    FRecorder.Clear();
    SetStep(0);
    OverallRect = {};
}

// ---- the label map ----

void TExtractSession::SetLabelBrush(int Size) {
    if (!FLabels) return;
    // Labels are exact codes that are compared for equality, so the brush runs at full hardness.
    // The radius is halved in whole numbers: size 15 gives 7.
    FLabels->SetHardness(255);
    FLabels->SetRadius(Size / 2);
}

TRect TExtractSession::LabelDab(uint8_t Label, int X, int Y) {
    const TRect square = DabSquare(X, Y, FLabels->GetRadius());
    // The brush's opacity carries the label code itself, so it is set again for each dab.
    FLabels->SetOpacity(Label);
    if (Label == kCutBackground)
        FLabels->DabWithin(X, Y, FSelection);
    else
        FLabels->Dab(X, Y);
    return square;
}

void TExtractSession::Fill(int X, int Y, const std::string& Caption) {
    // Prepare comes before any label changes, so that the step can keep the state from before the
    // fill.
    FRecorder.Prepare(ekLabels);
    MarkChanged(0, 0, FWidth, FHeight);
    TRect filled;
    FLabels->FillRegion(X, Y, filled);
    // An empty result leaves CutEnabled as it was, because earlier labels may already have set it.
    if (!isEmpty(filled)) CutEnabled = true;
    FRecorder.Add(ekLabels, Caption, kPixelSelection);
}

void TExtractSession::DeselectLabels(const std::string& Caption) {
    FRecorder.Prepare(ekLabels);
    TRect bounds;
    // The bounds have to be read before Deselect, which wipes the labels they are measured from.
    FLabels->GetBounds(bounds);
    if (!isEmpty(bounds)) MarkChanged(bounds);
    FLabels->Deselect();
    // MarkChanged has already passed the area to DisplayRect and HistoryRect; emptying PendingRect
    // only makes the next mark start afresh.
    PendingRect = {};
    FRecorder.Add(ekLabels, Caption, kPixelSelection);
    CutEnabled = false;
}

void TExtractSession::DrawBorderLine(int X0, int Y0, int X1, int Y1, const std::function<void(int, int)>& Written) {
    // Writes straight into the mask and marks no rectangle; a caller that needs the changed area
    // collects it through Written.
    const auto put = [&](int X, int Y) {
        FLabels->Mask.SetPixel(X, Y, kCutBorder);
        if (Written) Written(X, Y);
    };
    const auto run = [&](int X, int A, int B) {
        for (int y = std::min(A, B); y <= std::max(A, B); ++y)
            put(X, y);
    };
    // A vertical line is handled apart, as the slope below would divide by zero.
    if (X0 == X1) {
        run(X0, Y0, Y1);
    } else {
        const int xl = std::min(X0, X1), xr = std::max(X0, X1);
        const int yl = X0 < X1 ? Y0 : Y1, yr = X0 < X1 ? Y1 : Y0;
        const double s = double(yr - yl) / (xr - xl);
        for (int x = xl; x <= xr; ++x) {
            // Each column starts at the row where the previous one ended, which leaves no gaps on
            // steep lines. From (0, 0) to (2, 6) the slope is 3, and the columns cover rows 0, 0
            // to 3 and 3 to 6.
            const int previous = x == xl ? yl : int(std::nearbyint(s * (x - xl - 1) + yl));
            run(x, previous, int(std::nearbyint(s * (x - xl) + yl)));
        }
    }
    // The pixels were set directly in the mask, so the map has to be told that it now holds
    // something.
    FLabels->SetHasSelection(true);
}

QPoint TExtractSession::SnapToCanvasBorder(QPoint P) const {
    // For a size of 100, values 1 to 4 become 0 and 95 to 98 become 99. Values outside the canvas
    // pass through unchanged.
    const auto snap = [](int V, int Size) {
        if (V > 0 && V < 5) return 0;
        if (V > Size - 6 && V < Size) return Size - 1;
        return V;
    };
    return QPoint(snap(P.x(), FWidth), snap(P.y(), FHeight));
}

QPoint TExtractSession::SnapToBorderLabel(QPoint P, int Range) const {
    const int X = P.x(), Y = P.y();
    const auto border = [&](int x, int y) { return FLabels->Mask.GetPixel(x, y) == kCutBorder; };
    if (border(X, Y)) return P;
    // Searches square rings of growing size. Within a ring it tries the four straight directions,
    // then points ever farther from them, then the corners, so ties fall the same way each time. A
    // nearer ring wins over true distance: offset (3, 3) is found before (4, 0). A Range below 1
    // returns P.
    for (int d = 1; d <= Range; ++d) {
        std::vector<QPoint> order = {{X, Y - d}, {X + d, Y}, {X, Y + d}, {X - d, Y}};
        for (int c = 1; c < d; ++c)
            order.insert(order.end(), {{X - c, Y - d},
                                       {X + c, Y - d},
                                       {X + d, Y - c},
                                       {X + d, Y + c},
                                       {X - c, Y + d},
                                       {X + c, Y + d},
                                       {X - d, Y - c},
                                       {X - d, Y + c}});
        order.insert(order.end(), {{X + d, Y - d}, {X + d, Y + d}, {X - d, Y + d}, {X - d, Y - d}});
        for (const QPoint& Q : order)
            if (border(Q.x(), Q.y())) return Q;
    }
    return P;
}

QPoint TExtractSession::LinePoint(QPoint P, int Zoom) const {
    const QPoint snapped = SnapToCanvasBorder(P);
    const bool inside = snapped.x() > 0 && snapped.x() < FWidth - 1 && snapped.y() > 0 && snapped.y() < FHeight - 1;
    // A point on the canvas border stays there and is not pulled to a label. The lower zoom limit
    // also keeps the division below valid.
    if (!inside || Zoom > 300 || Zoom < 1) return snapped;
    // The reach shrinks as the zoom grows: 5 pixels at 100, 1 pixel at 300.
    return SnapToBorderLabel(snapped, int(std::nearbyint(600.0 / Zoom)) - 1);
}

void TExtractSession::StartMagicWand() {
    if (FLabels && FLabels->HasHardMask()) std::fill(FLabels->HardMask.data(), FLabels->HardMask.data() + FLabels->HardMask.size(), false);
}

void TExtractSession::MagicWandClick(int X, int Y, int Fuzziness, bool Add) {
    if (!Add) FLabels->Deselect();
    MarkChanged(0, 0, FWidth, FHeight);
    // The wand writes into the layer's attached selection, so the label map takes that place for
    // the one call. FSelection must be attached again afterwards, or later work on the target
    // would use the labels as its selection.
    FTarget->AttachSelection(FLabels.get());
    FTarget->MagicWand(X, Y, std::clamp(Fuzziness, 1, 100));
    FTarget->AttachSelection(FSelection);
    CutEnabled = true;
}

bool TExtractSession::FinishMagicWand() {
    const bool marked = FLabels->HasHardMask() &&
                        std::any_of(FLabels->HardMask.data(), FLabels->HardMask.data() + FLabels->HardMask.size(),
                                    [](bool B) { return B; });
    if (marked) {
        FLabels->SmoothMajority(3);
        // The band widens with the canvas area: 4000 × 3000 gives 6 + 3 = 9, and a very small
        // canvas gives 3. Starting with 2.0 keeps the product in floating point, so large canvases
        // do not overflow an int.
        const int width = int(std::nearbyint(2.0 * FWidth * FHeight / 4000000)) + 3;
        FLabels->MarkEdgeBand(width, extentOf(*FTarget));
        MarkChanged(extentOf(*FTarget));
    }
    TRect bounds;
    FLabels->GetBounds(bounds);
    return marked;
}

bool TExtractSession::HasBodyLabels() const {
    for (int x = 0; x < FLabels->Mask.Width(); ++x) {
        // The mask is laid out by columns, so each search runs over one contiguous stretch of
        // Height bytes.
        const uint8_t* column = FLabels->Mask.Column(x);
        if (std::find(column, column + FLabels->Mask.Height(), kCutBody) != column + FLabels->Mask.Height())
            return true;
    }
    return false;
}

// ---- the cut-out ----

void TExtractSession::CutOut() {
    // Earlier steps are dropped and the cut itself is not recorded, so it cannot be undone through
    // this history.
    FRecorder.Clear();
    Apply(*FTarget, *FSource, *FLabels, CutParams, FWidth, FHeight);
    PersonLevels = {};
    MarkChanged(0, 0, FWidth, FHeight);
    if (FBackground) {
        SampleBackgroundColors();
        // With the flag off, BlendHairEdge makes a single pass toward the background.
        FHairBlended = false;
        BlendHairEdge(true);
    }
}

// ---- the person's brushes ----

void TExtractSession::SetPersonBrush(int Size, int Opacity, int Hardness) {
    if (!FTarget) return;
    FTarget->SetHardness(std::min(Hardness, 254));
    FTarget->SetRadius(Size / 2);
    // Without a background there is no sampled colour to use, so the brush gets 0.
    FTarget->SetColor(FBackground ? BackgroundColor : 0);
    FTarget->SetOpacity(Opacity);
}

int TExtractSession::PersonRadius() const {
    return FTarget ? FTarget->GetRadius() : 0;
}

TRect TExtractSession::EraseAlphaDab(int X, int Y) {
    const TRect square = DabSquare(X, Y, PersonRadius());
    FTarget->DabEraseAlpha(X, Y);
    return square;
}

TRect TExtractSession::RecoverDab(int X, int Y) {
    const TRect square = DabSquare(X, Y, PersonRadius());
    // Reads the history's snapshot, so a person step must have been prepared before the first dab;
    // BackgroundColourDab needs the same.
    FTarget->DabRestore(X, Y, *FHistory->SnapshotLayer, *FSource);
    return square;
}

void TExtractSession::StartBackgroundColourStroke(int X, int Y) {
    // Without a background the brush keeps the colour that SetPersonBrush gave it.
    if (!FBackground) return;
    FBrushColour = FBackground->GetColorAt(X, Y, 1);
    FTarget->SetColor(FBrushColour);
}

TRect TExtractSession::BackgroundColourDab(int X, int Y) {
    const TRect square = DabSquare(X, Y, PersonRadius());
    FTarget->DabColorize(*FHistory->SnapshotLayer, X, Y);
    // The next dab's colour follows the background under the pointer.
    if (FBackground) {
        FBrushColour = blendTowards(FBrushColour, FBackground->GetColorAt(X, Y, 1));
        FTarget->SetColor(FBrushColour);
    }
    return square;
}

void TExtractSession::EndStroke() {
    // HistoryRect must still hold the stroke's area here, so this has to run before anything
    // empties it.
    if (FTarget) FTarget->ClearStrokeMaskRect(HistoryRect);
}

// ---- the polygon cut ----

bool TExtractSession::PolygonCut(const std::vector<TPoint>& Points, double Feather, const std::string& Caption) {
    return PolygonCutStep(FRecorder, ekPerson, *FTarget, FWidth, FHeight, Points, Feather, Caption,
                          [this](const TRect& Bounds) {
                              MarkChanged(Bounds);
                              PendingRect = {};
                          });
}

// ---- the background ----

ImageBuffer TExtractSession::PersonPicture(int Side) const {
    const TDABLayer& person = *FTarget;
    // The longer side is fitted to Side: 800 × 600 into 200 gives k = 0.25 and 200 × 150, and
    // smaller people are enlarged. The 1 in the maximum prevents a division by zero for an empty
    // layer.
    const double k = double(Side) / std::max({person.W, person.H, 1});
    const int w = int(std::trunc(person.W * k)), h = int(std::trunc(person.H * k));
    // A very long, thin person can shrink to nothing: 2000 × 5 into 100 gives a height of 0.
    if (w <= 0 || h <= 0) return {};
    TDABLayer picture(w, h);
    picture.CreateAlpha();
    picture.ResampleFrom(person, extentOf(person));
    if (FGarment && GarmentShown) {
        const int gw = int(std::trunc(FGarment->W * k)), gh = int(std::trunc(FGarment->H * k));
        if (gw < 1 || gh < 1) return {};
        TDABLayer garment(gw, gh);
        garment.CreateAlpha();
        garment.ResampleFrom(*FGarment, extentOf(*FGarment));
        // Size and position use the person's own scale, so the garment keeps its place on the
        // small picture.
        garment.SetPosition(int(std::nearbyint(FGarment->Left * k)), int(std::nearbyint(FGarment->Top * k)));
        picture.CompositeOver(picture, garment, extentOf(picture));
    }
    ImageBuffer bitmap;
    picture.SaveToIEBitmap(bitmap);
    return bitmap;
}

void TExtractSession::SetBackground(const ImageBuffer& Picture) {
    auto background = std::make_unique<TDABLayer>(0, 0);
    background->LoadFromIEBitmap(Picture);
    background->DropAlpha();
    background->AttachSelection(FSelection);
    background->AttachStrokeMask(FStrokeMask);
    FBackground = std::move(background);
    // Removes levels and hair blending left from an earlier background before new colours are
    // worked out.
    RestorePersonColors();
    PersonLevels = {};
    // Fitting comes before sampling, because the colour average reads the background under the
    // hair labels and needs it in its final place.
    FitBackgroundToCanvas(*FBackground, FWidth, FHeight);
    SampleBackgroundColors();
    FHairBlended = false;
    BlendHairEdge(true);
    TransformKind = ekBackground;
    // SetStep(1) clears the history only when coming from step 0, so replacing a background within
    // step 1 needs this.
    if (FStep == 1) FRecorder.Clear();
    SetStep(1);
    MarkChanged(0, 0, FWidth, FHeight);
}

void TExtractSession::SampleBackgroundColors() {
    if (!FBackground) return;
    BackgroundColor = FBackground->AverageLabelColor(*FLabels, kCutHair);
    OldBackgroundColor = FSource->AverageLabelColor(*FLabels, kCutBackground);
}

void TExtractSession::BlendHairEdge(bool LightenOnly) {
    if (!FBackground) return;
    // Grows with the tolerance and the canvas area: a tolerance of 10 on 4000 × 3000 gives 3 × 12
    // / 4 = 9. Dividing by 5.0 first keeps the arithmetic in floating point.
    const double strength = (CutParams.Clamped().HairTolerance / 5.0 + 1) * FWidth * FHeight / 4000000;
    // A repeated blend first brings the hair edge back toward the photo's own colours.
    if (FHairBlended) FTarget->BlendHairEdge(*FSource, *FTarget, *FLabels, strength, LightenOnly);
    FTarget->BlendHairEdge(*FBackground, *FTarget, *FLabels, strength, LightenOnly);
    FHairBlended = true;
    // Only the quarter view is invalidated; callers mark the change rectangles themselves.
    FQuarterView.InvalidateAll();
}

void TExtractSession::RestorePersonColors() {
    PutPersonColors(*FSource);
}

void TExtractSession::PutPersonColors(const TDABLayer& Colours) {
    // Alters pixels without calling MarkChanged, so a caller that wants a repaint must mark the
    // area.
    CopyColours(*FTarget, Colours);
    FQuarterView.InvalidateAll();
}

// ---- the transform target's steps ----

void TExtractSession::TransformTargetLayer(int Left, int Top, double Angle, double ScaleX, double ScaleY,
                                           const std::string& Caption) {
    TDABLayer* layer = TransformTarget();
    // With no background to transform, nothing is changed and no step is recorded.
    if (!layer) return;
    TransformLayerStep(FRecorder, TransformKind, *layer, Left, Top, Angle, ScaleX, ScaleY, Caption,
                       [this](const TRect& Extent, bool After) {
                           MarkChanged(Extent);
                           // The call with After false only marks the extent it is given; blending
                           // waits until the layer has its new place.
                           if (!After) return;
                           BlendHairEdge(false);
                           PendingRect = {};
                       });
}

void TExtractSession::AdjustHueSaturation(int Hue, int Saturation, int Lightness, const std::string& Caption) {
    TDABLayer* layer = TransformTarget();
    if (!layer) return;
    FRecorder.Prepare(TransformKind);
    MarkChanged(extentOf(*layer));
    layer->AdjustHSL(Hue, Saturation, Lightness, false);
    // The background's colours may just have changed, so the averages are taken again before the
    // hair edge is blended with it.
    SampleBackgroundColors();
    BlendHairEdge(false);
    OverallRect = {};
    FRecorder.Add(TransformKind, Caption, kPixelRGB);
}

void TExtractSession::BackgroundLevels(const TDABLayer::TLevelPoints& Points, double Gamma,
                                       const std::string& Caption) {
    TDABLayer* layer = TransformTarget();
    if (!layer) return;
    FRecorder.Prepare(TransformKind);
    MarkChanged(extentOf(*layer));
    // The layer is both input and output, so repeated steps build on each other, unlike
    // PersonLevelsStep, which starts from the photo.
    layer->Levels(*layer, Points.InLow, Points.InHigh, Points.OutLow, Points.OutHigh, Gamma, false);
    OverallRect = {};
    FRecorder.Add(TransformKind, Caption, kPixelRGB);
}

void TExtractSession::PersonLevelsStep(const TPersonLevels& Levels, const std::string& Caption) {
    FRecorder.Prepare(ekPerson);
    // Starting from the photo's colours keeps levels from piling up: choosing a gamma twice gives
    // the same levels as choosing it once.
    RestorePersonColors();
    PersonLevels = Levels;
    MarkChanged(0, 0, FWidth, FHeight);
    Apply(*FTarget, Levels);
    SampleBackgroundColors();
    BlendHairEdge(true);
    FRecorder.Add(ekPerson, Caption, kPixelRGB);
}

void TExtractSession::Blur(double Radius, const std::string& Caption) {
    TDABLayer* layer = TransformTarget();
    if (!layer) return;
    FRecorder.Prepare(TransformKind);
    MarkChanged(extentOf(*layer));
    // Reads the snapshot taken by Prepare and writes the layer, so blurred pixels are not fed back
    // into the blur. The radius is held to 0 to 1000 and rounded.
    layer->FastBlur(*FHistory->SnapshotLayer, false, int(std::nearbyint(std::clamp(Radius, 0.0, 1000.0))));
    OverallRect = {};
    FRecorder.Add(TransformKind, Caption, kPixelRGB);
}

void TExtractSession::ApplyTranslucent(const std::string& Caption) {
    FRecorder.Prepare(ekPerson);
    Apply(*FTarget, Translucent, true);
    MarkChanged(extentOf(*FTarget));
    // Recorded with alpha, unlike the colour-only steps above, since translucency changes it.
    FRecorder.Add(ekPerson, Caption, kPixelRGBA);
}

// ---- Save As ----

void TExtractSession::WithComposite(const std::function<void(const TDABLayer&)>& Save) {
    // The prepared step serves only as a backup of the person: it is cancelled at the end and
    // never added to the history.
    FRecorder.Prepare(ekPerson);
    struct TRestore {
        TExtractSession& S;
        // Being a destructor, it also runs when Save throws.
        ~TRestore() {
            const TDABLayer& snapshot = *S.FHistory->SnapshotLayer;
            // Size, position and alpha are put back before the copy, because CopyOverlap fills
            // only the area both layers share. The corners follow once the layer has its old
            // geometry.
            S.FTarget->SetSize(snapshot.W, snapshot.H);
            S.FTarget->SetPosition(snapshot.Left, snapshot.Top);
            if (!S.FTarget->Alpha) S.FTarget->CreateAlpha();
            S.FTarget->CopyOverlap(snapshot);
            const auto& c = snapshot.R.Corners();
            S.FTarget->SetCorners(c[kTopLeft], c[kBottomLeft], c[kTopRight], c[kBottomRight]);
            S.HistoryRect = {};
            S.FRecorder.Cancel(ekPerson);
            S.FQuarterView.InvalidateAll();
        }
    } restore{*this};
    TDABLayer& target = *FTarget;
    const TDABLayer& snapshot = *FHistory->SnapshotLayer;
    // The same canvas placement as in ApplyResult, but the snapshot already holds the person, so
    // no extra copy is made.
    if (target.W != FWidth || target.H != FHeight || target.Left != 0 || target.Top != 0) {
        target.SetSize(FWidth, FHeight);
        target.SetPosition(0, 0);
    }
    ComposeInto(target, snapshot);
    Save(target);
}

} // namespace tessel
