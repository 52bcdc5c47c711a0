/*
 * These are the shared steps of a tool: placing the outline, spacing the dabs, showing them and
 * starting a stroke. DragBrush places the overlays and then lets DabIfFar apply a dab if the
 * pointer is far enough from the last tool point. Derived tools steer this through
 * OutlineDiameter, DabSpacing, Brush and StrokeKind.
 */
#include "editor/tools/Tool.h"

#include "editor/CanvasOverlays.h"
#include "engine/core.h"

#include <algorithm>
#include <cmath>

namespace tessel {

std::string TTool::HistoryCaption(const TToolContext& Context) const {
    const std::string_view Key = HistoryKey();
    return Key.empty() ? std::string() : Context.Text(Key);
}

void TTool::PlaceOverlays(TToolContext& Context) {
    const double Diameter = OutlineDiameter(Context.Brush());
    // A negative diameter means the tool has no outline; zero still gives one, a single pixel
    // wide.
    if (Diameter < 0) {
        Context.Overlays().Outline->hide();
        PlaceGuide(Context);
        return;
    }
    PlaceOutline(Context, Diameter);
}

int TTool::PlaceOutline(TToolContext& Context, double Diameter) {
    // A diameter of 20 at a zoom of 50 gives 10 view pixels and hides the cursor. At 8 or less the
    // cross cursor is shown, as so small an outline is hard to see.
    const int Width = std::max(1, static_cast<int>(std::nearbyint(Diameter * Context.Zoom() / 100.0)));
    Context.SetViewCursor(Width > 8 ? Qt::BlankCursor : Qt::CrossCursor);
    PlaceGuide(Context);
    TOutlineShape* Outline = Context.Overlays().Outline;
    const QPoint Pointer = Context.Pointer();
    Outline->setGeometry(Pointer.x() - Width / 2, Pointer.y() - Width / 2, Width, Width);
    Outline->setVisible(Context.PointerOverView());
    return Width;
}

void TTool::PlaceGuide(TToolContext& Context) {
    Context.Overlays().Line->hide();
}

bool TTool::FarFromLastDab(TToolContext& Context, QPoint P) const {
    const TBrushKind Kind = Brush();
    const int Radius = Kind == TBrushKind::Warp
                           ? Context.Warp().Radius()
                           : Context.Document().GetBrushRadius(Kind != TBrushKind::Selection);
    const double S = DabSpacing(Radius);
    const QPoint Last = Context.LastToolPoint();
    const double DX = double(P.x()) - Last.x(), DY = double(P.y()) - Last.y();
    // Comparing squares avoids a root. With a spacing of 3, a move of (2, 2) gives 8 against 9 and
    // makes no dab, while (3, 1) gives 10 and does.
    return DX * DX + DY * DY > S * S;
}

void TTool::DabIfFar(TToolContext& Context, QPoint P) {
    if (FarFromLastDab(Context, P)) Context.ApplyAt(P);
}

void TTool::DragBrush(TToolContext& Context, QPoint P, bool Painting) {
    PlaceOverlays(Context);
    if (Painting) DabIfFar(Context, P);
}

void TTool::ShowDab(TToolContext& Context, bool Modifies) {
    Context.Redraw(true);
    if (Modifies) Context.Document().FModified = true;
    Context.KeepResponsive();
}

void TStrokeTool::Press(TToolContext& Context, const TToolPoint& P) {
    // If the stroke cannot begin, the press is ended at once and no dab is applied.
    if (!Context.BeginStroke(StrokeKind(Context.Document()))) {
        Context.EndPress();
        return;
    }
    Context.ApplyAt(P.Doc);
}

} // namespace tessel
