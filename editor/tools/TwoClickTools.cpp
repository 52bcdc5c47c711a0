/*
 * Runs the tools that work from two points on the view: a painted line, the eyebrow line, the face
 * width and the red-eye box. The three line tools share one TLineState, whose Started flag tells
 * whether the next click begins a line or finishes it. Document points are kept in that state and
 * turned into view pixels only to draw the guide, while the red-eye box stays in view pixels
 * throughout. The eyebrow tool also accepts a single dragged press, and once its curves are shown
 * it passes the pointer on to their handles.
 */
#include "editor/tools/TwoClickTools.h"

#include "editor/CanvasOverlays.h"
#include "engine/core.h"

#include <QFrame>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace tessel {

namespace {

// View pixels a held press must move before it counts as a drag rather than a click.
constexpr int kDragDistance = 4;

} // namespace

void TTwoClickLineTool::PlaceLine(TToolContext& Context, bool Shown) {
    TGuideLine* Line = Context.Overlays().Line;
    if (!Shown) {
        Line->hide();
        return;
    }
    // Zoom is a percentage. At 50 with offset (10, 20), the start (101, 40) becomes (60.5, 40) and
    // is cut to (60, 40). The start is recomputed on each call, so the guide stays on its document
    // point after zooming or scrolling.
    const double Zoom = Context.Zoom() / 100.0;
    const QPoint Offset = Context.ViewOffset();
    const QPoint A(static_cast<int>(std::trunc(FState.Start.x() * Zoom + Offset.x())),
                   static_cast<int>(std::trunc(FState.Start.y() * Zoom + Offset.y())));
    Line->SetEnds(A, Context.Pointer(), 10);
}

// On true, Start and End both still hold the finished line for the caller to read, although
// Started is already false. A Started flag left set by another tool would make a first click count
// as the second, which is why TEyebrowTool::Chosen and TLineTool::ButtonChosen clear it.
bool TTwoClickLineTool::TakeClick(TToolContext& Context, QPoint P) {
    TGuideLine* Line = Context.Overlays().Line;
    if (!FState.Started) {
        FState.Start = P;
        FState.Started = true;
        Line->show();
        Context.SetViewCursor(Qt::SizeFDiagCursor);
        return false;
    }
    FState.Started = false;
    FState.End = P;
    Context.SetViewCursor(Qt::ArrowCursor);
    Line->hide();
    return true;
}

// ---- line ----

TToolButtonSpec TLineTool::Button() const {
    return {"btnLine", "line", "act_Line", TButtonPlace::ToolsPage};
}

double TLineTool::OutlineDiameter(const TBrushValues& Brush) const {
    return std::nearbyint(0.6 * Brush.Size);
}

bool TLineTool::Cancel(TToolContext& Context) {
    FState.Started = false;
    Context.Overlays().Line->hide();
    return true;
}

void TLineTool::Press(TToolContext& Context, const TToolPoint& P) {
    Context.ShowWorkingLayers();
    Context.ApplyAt(P.Doc);
}

// Handles both clicks itself instead of calling TakeClick, so the view's pointer shape does not
// change between them. Both clicks end the press at once, so this line cannot be drawn by
// dragging.
void TLineTool::Apply(TToolContext& Context, QPoint P) {
    TGuideLine* Line = Context.Overlays().Line;
    if (!FState.Started) {
        FState.Start = P;
        FState.Started = true;
        Line->show();
    } else {
        TMyFilter& Doc = Context.Document();
        // The history step has to be prepared before the line changes the layer and is recorded
        // only after the painting is done.
        Doc.PrepareHistoryEvent(Doc.FTargetKind);
        Doc.PaintBrushLine(FState.Start.x(), FState.Start.y(), P.x(), P.y());
        Doc.ClearStrokeMask();
        Context.Redraw(true);
        Context.RecordStep(Doc.FTargetKind, "act_Line");
        Doc.FModified = true;
        FState.Started = false;
        Line->hide();
    }
    Context.EndPress();
    PlaceOverlays(Context);
}

void TLineTool::Drag(TToolContext& Context, const TToolPoint&, bool, bool) {
    PlaceOverlays(Context);
}

// ---- eyebrow placement ----

TToolSetup TEyebrowTool::Setup() const {
    // The shape follows Started, so reading the setup again with one point placed keeps the
    // diagonal pointer that TakeClick set.
    return {0, kKeepSetting, FState.Started ? Qt::SizeFDiagCursor : Qt::CrossCursor, 0};
}

void TEyebrowTool::Chosen(TToolContext& Context) {
    FState.Started = false;
    Context.Eyebrows().EnterEyebrowMode();
}

void TEyebrowTool::Press(TToolContext& Context, const TToolPoint& P) {
    if (Context.Eyebrows().CurvesShown()) Context.Eyebrows().GrabHandle(P);
    // These are reset before ApplyAt on each press, so Drag measures from the current press and no
    // earlier drag can end the new line.
    FPressView = P.View;
    FDragged = false;
    Context.ApplyAt(P.Doc);
}

void TEyebrowTool::Apply(TToolContext& Context, QPoint P) {
    // Once the curves are placed, presses drag their handles until the release.
    if (Context.Eyebrows().CurvesShown()) return;
    // The first press stays held: its release may end the line where a drag took it.
    if (TakeClick(Context, P)) {
        Context.Eyebrows().PlaceCurves(FState.Start, FState.End);
        // The curves now exist, so a press left open would go on as a handle drag in Drag.
        Context.EndPress();
    }
    PlaceOverlays(Context);
}

void TEyebrowTool::Drag(TToolContext& Context, const TToolPoint& P, bool Held, bool Painting) {
    TEyebrowCanvas& Brows = Context.Eyebrows();
    if (!Brows.CurvesShown()) {
        // A press dragged a few pixels away is drawing the line.
        if (Held && Painting && FState.Started && (P.View - FPressView).manhattanLength() > kDragDistance) {
            // The distance is the sum of both axes: a move of (2, 2) gives 4 and is still a click,
            // (3, 2) gives 5 and is a drag. Once set, the flag stays for the rest of the press,
            // and coming back near the start keeps the last end point that was far enough.
            FDragged = true;
            FDragEnd = P.Doc;
        }
        PlaceOverlays(Context);
        return;
    }
    if (Held && Painting)
        Brows.DragHandle(P);
    else if (!Held)
        Brows.HoverHandle(P.View);
}

// With curves shown, the release belongs to a handle. Otherwise the drag flag is read and cleared
// in one step, and a dragged press makes the second TakeClick with the point Drag stored. After a
// plain click Started stays true and the guide keeps following the pointer.
void TEyebrowTool::Release(TToolContext& Context) {
    if (Context.Eyebrows().CurvesShown()) {
        Context.Eyebrows().ReleaseHandle();
        return;
    }
    // A dragged line ends at the release; a click waits for the second click.
    if (std::exchange(FDragged, false) && FState.Started && TakeClick(Context, FDragEnd))
        Context.Eyebrows().PlaceCurves(FState.Start, FState.End);
    PlaceOverlays(Context);
}

void TEyebrowTool::PlaceGuide(TToolContext& Context) {
    PlaceLine(Context, FState.Started && !Context.Eyebrows().CurvesShown());
}

// ---- face width ----

TToolSetup TFaceWidthTool::Setup() const {
    return {kKeepSetting, kKeepSetting, FState.Started ? Qt::SizeFDiagCursor : Qt::CrossCursor, 0};
}

TToolButtonSpec TFaceWidthTool::Button() const {
    return {"btnSetFaceWidth", "face-width", "tool_FaceWidth_hint", TButtonPlace::ToolsPage, false};
}

void TFaceWidthTool::PlaceGuide(TToolContext& Context) {
    PlaceLine(Context, Context.ButtonDown());
}

void TFaceWidthTool::Apply(TToolContext& Context, QPoint P) {
    if (!Context.ButtonDown()) return;
    if (TakeClick(Context, P)) {
        TMyFilter& Doc = Context.Document();
        // Only the horizontal span counts, with a floor of 200: x from 300 to 650 gives 350, while
        // 420 to 300 gives 120 and is raised to 200. The value is in force just for the selection
        // call and goes back to 0 after it.
        Doc.FUserFaceWidth = std::max(200, std::abs(FState.End.x() - FState.Start.x()));
        Context.SelectFaceAlongLine(FState.Start, FState.End);
        Doc.FUserFaceWidth = 0;
    }
    PlaceGuide(Context);
    Context.EndPress();
    PlaceOverlays(Context);
    // Started is still true after the first click, so the tool stays current; after the second it
    // is false and the hand takes over.
    if (!FState.Started) Context.ChooseHand();
}

void TFaceWidthTool::Drag(TToolContext& Context, const TToolPoint&, bool Held, bool) {
    if (!Held) PlaceGuide(Context);
}

// ---- red-eye box ----

TToolButtonSpec TRedEyeBoxTool::Button() const {
    return {"btnRedEyePick", "red-eye-pick", "tool_RedEyeBox_hint", TButtonPlace::ToolsPage, false};
}

void TRedEyeBoxTool::Press(TToolContext& Context, const TToolPoint& P) {
    // The box starts 10 pixels wide and high. It must be set before ApplyAt, because Apply ignores
    // its point and reads FBox.
    FBox.setCoords(P.View.x(), P.View.y(), P.View.x() + 10, P.View.y() + 10);
    Context.Overlays().Box->show();
    Context.ApplyAt(P.Doc);
}

// The size is right minus left, not QRect::width(), which counts both edges and would give 11 for
// the starting box.
void TRedEyeBoxTool::Apply(TToolContext& Context, QPoint) {
    Context.Overlays().Box->setGeometry(FBox.left(), FBox.top(), std::abs(FBox.right() - FBox.left()),
                                        std::abs(FBox.bottom() - FBox.top()));
}

void TRedEyeBoxTool::Drag(TToolContext& Context, const TToolPoint& P, bool, bool) {
    QFrame* Box = Context.Overlays().Box;
    // The box is visible only between press and release, so other moves leave FBox alone. A press
    // at (100, 60) moved to (140, 90) gives a box of 40 by 30.
    if (!Box->isVisible()) return;
    FBox.setRight(P.View.x());
    FBox.setBottom(P.View.y());
    Box->resize(std::abs(P.View.x() - FBox.left()), std::abs(P.View.y() - FBox.top()));
}

void TRedEyeBoxTool::Release(TToolContext& Context) {
    Context.Overlays().Box->hide();
    Context.PreviewRedEyes();
}

} // namespace tessel
