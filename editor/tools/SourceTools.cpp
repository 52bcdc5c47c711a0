/*
 * The stamp and heal brushes copy from a source point at an offset, and the pimple tool gathers
 * points to heal together. TSourcePointTool stores the source in a TSourceState held by reference;
 * TSourceBrush then works out the offset at its press, uses it for each dab and finishes at
 * Release. The pimple tool sets the source and offset itself, collects points while dragging and
 * heals them only at Release. The Stroke flag ties the steps together: without a stroke begun by
 * Press, Drag paints nothing and Release records nothing.
 */
#include "editor/tools/SourceTools.h"

#include "editor/CanvasOverlays.h"
#include "engine/core.h"

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

constexpr TToolSetup kHealSetup{0, 12, Qt::BlankCursor, kOpacityOff | kHealAlign};

double SourceOutline(const TBrushValues& Brush) {
    return std::nearbyint(0.6 * Brush.Size);
}

} // namespace

// The outline must be placed first, because the circle's position is reckoned from it. Offset is
// the painted point minus the source, hence the subtraction: an offset of (30, -10) at a zoom of
// 200 puts the circle 60 view pixels to the left and 20 down.
void PlaceSourceCircle(TToolContext& Context, QPoint Offset, int Width) {
    const TToolOverlays Overlays = Context.Overlays();
    const double Zoom = Context.Zoom() / 100.0;
    Overlays.Source->setGeometry(Overlays.Outline->x() - static_cast<int>(std::nearbyint(Offset.x() * Zoom)),
                                 Overlays.Outline->y() - static_cast<int>(std::nearbyint(Offset.y() * Zoom)),
                                 Width, Width);
}

// ---- the source point ----

TToolSetup TSourcePointTool::Setup() const {
    if (FKind == TSourceKind::Stamp) return {kKeepSetting, -1, Qt::CrossCursor, kStampControls};
    return {kKeepSetting, 12, Qt::CrossCursor, kOpacityOff | kHealAlign};
}

void TSourcePointTool::Apply(TToolContext&, QPoint P) {
    // A new source makes the kept offset stale, so the next aligned press has to take a fresh one.
    FState.Aligned = false;
    FState.Source = P;
}

void TSourcePointTool::Drag(TToolContext& Context, const TToolPoint& P, bool, bool Painting) {
    // The stamp's source follows a held pointer; the heal brush's stays where it was pressed.
    if (FKind == TSourceKind::Stamp) DragBrush(Context, P.Doc, Painting);
}

// ---- stamp and heal ----

TToolSetup TSourceBrush::Setup() const {
    if (FKind == TSourceKind::Stamp) return {0, 6, Qt::BlankCursor, kStampControls};
    return kHealSetup;
}

unsigned TSourceBrush::Traits() const {
    return FKind == TSourceKind::Stamp ? kStampOpacity : kHealsBrush;
}

TToolShortcut TSourceBrush::Shortcut() const {
    if (FKind == TSourceKind::Stamp) return {"actStamp", Qt::CTRL | Qt::Key_T};
    return {};
}

TToolButtonSpec TSourceBrush::Button() const {
    if (FKind == TSourceKind::Stamp) return {"btnStampx", "stamp", "act_stamp", TButtonPlace::ToolsPage};
    return {"btnHealx", "heal", "act_HealBrush", TButtonPlace::ToolsPage};
}

int TSourceBrush::AltTool() const {
    return FSourceTool;
}

int TSourceBrush::OptionsLayout() const {
    return FKind == TSourceKind::Stamp ? 1 : 4;
}

std::string_view TSourceBrush::HistoryKey() const {
    return FKind == TSourceKind::Stamp ? "act_stamp" : "act_HealBrush";
}

double TSourceBrush::OutlineDiameter(const TBrushValues& Brush) const {
    return SourceOutline(Brush);
}

void TSourceBrush::Press(TToolContext& Context, const TToolPoint& P) {
    // This return and the one after BeginStroke leave before Stroke is set, so the drag and
    // release that follow a refused press paint and record nothing.
    if (!FState.HasSource()) {
        Context.Refuse("stamp_warning_message_text");
        return;
    }
    TMyFilter& Doc = Context.Document();
    if (!Context.BeginStroke(Doc.FTargetKind)) return;
    FState.Stroke = true;
    const TBrushValues Values = Context.Brush();
    const bool Align = FKind == TSourceKind::Stamp ? Values.StampAlign : Values.HealAlign;
    // With the source at (100, 100), a press at (130, 90) gives the offset (30, -10). If alignment
    // is on, a later press at (200, 200) keeps it and copies from (170, 210); with it off, every
    // press starts again at the source.
    if (!Align || !FState.Aligned) FState.Offset = P.Doc - FState.Source;
    if (Align) FState.Aligned = true;
    Context.Overlays().Source->show();
    // The source circle needs the offset, so this follows its calculation.
    PlaceOverlays(Context);
    Context.ApplyAt(P.Doc);
}

void TSourceBrush::Apply(TToolContext& Context, QPoint P) {
    if (!FState.HasSource()) return;
    TMyFilter& Doc = Context.Document();
    const QPoint O = FState.Offset;
    if (FKind == TSourceKind::Stamp) {
        Doc.CloneStampDab(P.x(), P.y(), O.x(), O.y());
        ShowDab(Context, true);
        Doc.FDisplayKind = osOutput;
        return;
    }
    Doc.FDisplayKind = osOutput;
    // The last argument is false for the dabs of a stroke and true for the single call at Release.
    Doc.HealAt(P.x(), P.y(), O.x(), O.y(), Context.Brush().Opacity, -1, false);
    ShowDab(Context, true);
}

void TSourceBrush::Drag(TToolContext& Context, const TToolPoint& P, bool, bool Painting) {
    // After a refused press the overlays still follow the pointer, but no dab is made.
    DragBrush(Context, P.Doc, Painting && FState.Stroke);
}

void TSourceBrush::Release(TToolContext& Context) {
    TMyFilter& Doc = Context.Document();
    Doc.ClearStrokeMask();
    if (!FState.Stroke) return;
    if (FKind == TSourceKind::Heal) {
        // The heal blends the whole stroke at its release.
        Doc.HealAt(0, 0, FState.Offset.x(), FState.Offset.y(), Context.Brush().StampOpacity, -1, true);
        Context.Redraw(true);
        Doc.FModified = true;
    }
    Context.RecordStroke();
    Context.Overlays().Source->hide();
    FState.Stroke = false;
}

void TSourceBrush::PlaceOverlays(TToolContext& Context) {
    // PlaceOutline runs first, as an argument, so the outline is already in its new position when
    // PlaceSourceCircle reads it; the width it returns makes both circles the same size.
    PlaceSourceCircle(Context, FState.Offset, PlaceOutline(Context, OutlineDiameter(Context.Brush())));
}

// ---- pimple ----

void TPimpleStroke::Clear() {
    FPoints.clear();
    FCapacity = kGrowth;
    FGrowthStep = 2;
    FPoints.reserve(size_t(FCapacity));
}

void TPimpleStroke::Add(QPoint P) {
    // The 41st point finds 40 stored, raises the capacity to 80 and the step to 3; the 81st raises
    // it to 120.
    if (int(FPoints.size()) == FCapacity) {
        FCapacity = FGrowthStep * kGrowth;
        ++FGrowthStep;
        FPoints.reserve(size_t(FCapacity));
    }
    FPoints.push_back(P);
}

TToolSetup TPimpleTool::Setup() const {
    return kHealSetup;
}

TToolButtonSpec TPimpleTool::Button() const {
    return {"btnPimple", "pimple", "act_HealZit", TButtonPlace::ToolsPage};
}

double TPimpleTool::OutlineDiameter(const TBrushValues& Brush) const {
    return SourceOutline(Brush);
}

void TPimpleTool::PlaceOverlays(TToolContext& Context) {
    PlaceSourceCircle(Context, FState.Offset, PlaceOutline(Context, OutlineDiameter(Context.Brush())));
}

void TPimpleTool::Press(TToolContext& Context, const TToolPoint& P) {
    TMyFilter& Doc = Context.Document();
    if (!Context.BeginStroke(Doc.FTargetKind)) {
        Context.EndPress();
        return;
    }
    FStroke.Clear();
    FMoved = false;
    // The source is the pressed point itself, so the offset is zero and the source circle lies
    // over the outline.
    FState.Source = P.Doc;
    FState.Offset = QPoint(0, 0);
    FState.Stroke = true;
    Context.Overlays().Source->show();
    PlaceOverlays(Context);
    // The stroke paints its own selection: the points to heal.
    Context.MarkSelectMode(true);
    Doc.FDisplayKind = osOutputMarked;
    Doc.AddSelectionDab(P.Doc.x(), P.Doc.y(), true);
    FStroke.Add(P.Doc);
}

// Unlike DragBrush, this has no distance test: every painting move adds a point, even one close to
// the last.
void TPimpleTool::Drag(TToolContext& Context, const TToolPoint& P, bool, bool Painting) {
    PlaceOverlays(Context);
    if (!Painting || !FState.Stroke) return;
    Context.Document().AddSelectionDab(P.Doc.x(), P.Doc.y(), true);
    Context.Redraw(true);
    FStroke.Add(P.Doc);
    FMoved = true;
}

void TPimpleTool::Release(TToolContext& Context) {
    if (!FState.Stroke) return;
    TMyFilter& Doc = Context.Document();
    Doc.ClearStrokeMask();
    const TBrushValues Brush = Context.Brush();
    // A higher position gives a lower strength: 0 gives 6.0, 10 gives 5.0 and 50 gives 1.0.
    const double Strength = 6.0 - Brush.PimplePosition / 10.0;
    const int Opacity = Brush.StampOpacity;
    const std::vector<QPoint>& Stroke = FStroke.Points();
    // A press without a drag has one point and takes the HealAt branch.
    if (FMoved && Stroke.size() > 1) {
        std::vector<TPoint> Points;
        Points.reserve(Stroke.size());
        for (const QPoint& P : Stroke)
            Points.push_back(TPoint{P.x(), P.y()});
        // The sort works on a copy, so StrokePoints keeps the order of drawing. Points with the
        // same X stay in that order too.
        std::stable_sort(Points.begin(), Points.end(),
                         [](const TPoint& A, const TPoint& B) { return A.X < B.X; });
        Doc.HealPoints(Points.data(), int(Points.size()), Opacity, Strength, false);
        Context.Redraw(true);
        // The commit stands between the two passes, so the pass called with true comes after the
        // first result has been committed.
        Doc.CommitOutputToOriginal();
        Context.Redraw(false);
        Doc.HealPoints(Points.data(), int(Points.size()), Opacity, Strength, true);
    } else {
        const QPoint P = Stroke.empty() ? FState.Source : Stroke.front();
        Doc.HealAt(P.x(), P.y(), 0, 0, Opacity, Strength, false);
        Doc.HealAt(P.x(), P.y(), 0, 0, Opacity, Strength, true);
        Context.Redraw(true);
        Context.Redraw(false);
    }
    Context.Redraw(true);
    Doc.FModified = true;
    Context.RecordStroke();
    Context.Overlays().Source->hide();
    FState.Stroke = false;
    // The selection painted to mark the points is removed only after they have been healed and the
    // stroke recorded; the select mode set at the press ends with it.
    Doc.Deselect();
    Context.Redraw(false);
    Context.MarkSelectMode(false);
    Context.FinishProgress();
}

} // namespace tessel
