/*
 * Selection dabs are added or erased along a stroke, a fill selects from one point, and an eye
 * click marks an eye for the red-eye panel. The add, erase and fill tools open a stroke of kind
 * osMarked in the inherited Press and record it at Release. The eye click shares the brush class
 * but bypasses that path: it marks the eye at the press and asks for the preview at the release,
 * with no stroke recorded.
 */
#include "editor/tools/SelectionTools.h"

#include "engine/core.h"

namespace tessel {

TToolSetup TSelectionBrush::Setup() const {
    return {1, FDab == TSelectionDab::Erase ? 1 : 0, Qt::BlankCursor, 0};
}

unsigned TSelectionBrush::Traits() const {
    return FDab == TSelectionDab::EyeClick ? kGatedByButton
                                           : kGatedByButton | kSelectionGroup | kSelectionPainter;
}

TToolButtonSpec TSelectionBrush::Button() const {
    switch (FDab) {
    case TSelectionDab::Add:
        return {"btnSelect", "select", "act_Select", TButtonPlace::ToolsPage};
    case TSelectionDab::Erase:
        return {"btnESelect", "select-erase", "act_Erase_Select", TButtonPlace::ToolsPage};
    case TSelectionDab::EyeClick:
        break;
    }
    return {"btnSelectEyex", "select-eye", "tool_RedEyeClick_hint", TButtonPlace::ToolsPage};
}

int TSelectionBrush::AltTool() const {
    // Alt keeps the selection brushes: it is no eyedropper for them.
    return FDab == TSelectionDab::EyeClick ? -1 : Id();
}

std::string_view TSelectionBrush::HistoryKey() const {
    switch (FDab) {
    case TSelectionDab::Add:
        return "act_Select";
    case TSelectionDab::Erase:
        return "act_Erase_Select";
    case TSelectionDab::EyeClick:
        break;
    }
    return {};
}

// One document pixel keeps the eye click's outline tiny: at a zoom of 100 it is 1 view pixel wide,
// so PlaceOutline shows the cross cursor.
double TSelectionBrush::OutlineDiameter(const TBrushValues& Brush) const {
    return FDab == TSelectionDab::EyeClick ? 1 : Brush.SelectionSize;
}

int TSelectionBrush::StrokeKind(const TMyFilter&) const {
    return osMarked;
}

void TSelectionBrush::Press(TToolContext& Context, const TToolPoint& P) {
    // The eye click marks its eye for the red-eye panel; on the view it records nothing.
    if (FDab == TSelectionDab::EyeClick) {
        // The mark is given in view coordinates, unlike the dabs, which take document points.
        // Going to TTool::Press skips the BeginStroke call in TStrokeTool::Press.
        Context.MarkRedEye(P.View);
        TTool::Press(Context, P);
    } else {
        TStrokeTool::Press(Context, P);
    }
}

void TSelectionBrush::Apply(TToolContext& Context, QPoint P) {
    TMyFilter& Doc = Context.Document();
    if (FDab == TSelectionDab::Add)
        Doc.AddSelectionDab(P.x(), P.y(), false);
    else if (FDab == TSelectionDab::Erase)
        Doc.EraseSelectionDab(P.x(), P.y());
    else
        return;
    // False leaves the document's modified flag alone, since a dab here changes the selection and
    // not the picture. The eye click has already returned and causes no redraw.
    ShowDab(Context, false);
}

// The outline still follows the pointer for the eye click, but its dabs are held back, so one
// press marks one place.
void TSelectionBrush::Drag(TToolContext& Context, const TToolPoint& P, bool, bool Painting) {
    DragBrush(Context, P.Doc, Painting && FDab != TSelectionDab::EyeClick);
}

void TSelectionBrush::Release(TToolContext& Context) {
    if (FDab == TSelectionDab::EyeClick)
        Context.PreviewRedEyes();
    else
        Context.RecordStroke();
}

TToolButtonSpec TFillSelectTool::Button() const {
    return {"btnFillSelect", "select-fill", "act_Fill_Select", TButtonPlace::ToolsPage};
}

int TFillSelectTool::StrokeKind(const TMyFilter&) const {
    return osMarked;
}

void TFillSelectTool::Apply(TToolContext& Context, QPoint P) {
    Context.Document().FillSelectionAt(P.x(), P.y());
    // As with the selection brush, the fill redraws without marking the document as modified.
    ShowDab(Context, false);
}

void TFillSelectTool::Release(TToolContext& Context) {
    Context.RecordStroke();
}

} // namespace tessel
