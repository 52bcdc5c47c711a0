/*
 * Describes the buttons of the view, picking and layer tools and turns their clicks and drags into
 * calls on the TToolContext. The tools keep only what their constructors were given, so the same
 * class can serve two or three tools that differ by an id, a pick or a flag. The colour pickers
 * read the document's pixel after a bounds check and hand the colour to the context. The layer
 * tool leaves the work to Context.Layer() and passes FRotate along with its press, drag and
 * release.
 */
#include "editor/tools/ViewTools.h"

#include "engine/core.h"

namespace tessel {

TToolButtonSpec TZoomTool::Button() const {
    // The zoom-out tool returns an empty spec because ButtonTool() sends both directions to the
    // zoom-in tool's button.
    if (Id() != FZoomInTool) return {};
    return {"btnZoom", "zoom", "tool_Zoom_hint", TButtonPlace::ToolsPage};
}

void TZoomTool::Apply(TToolContext& Context, QPoint P) {
    Context.ZoomAt(Id() == FZoomInTool, P);
}

TToolSetup THandTool::Setup() const {
    return {kKeepSetting, -1, Qt::OpenHandCursor, kSizeOff | kDragAutomatic};
}

TToolButtonSpec THandTool::Button() const {
    return {"btnHand", "hand", "tool_Hand_hint", TButtonPlace::ToolsPage};
}

TToolButtonSpec TEyedropperTool::Button() const {
    return {"btnEyedrop", "eyedropper", nullptr, TButtonPlace::EyedropPanel};
}

void TEyedropperTool::Apply(TToolContext& Context, QPoint P) {
    const TMyFilter& Doc = Context.Document();
    // The upper bounds are exclusive: in a document 100 pixels wide, x = 99 is read and x = 100 is
    // not.
    const bool Inside = P.x() >= 0 && P.y() >= 0 && P.x() < Doc.GetWidth() && P.y() < Doc.GetHeight();
    if (!Inside) {
        Context.SetBrushColor(QColor()); // the colour stays; the brush is handed over again
        return;
    }
    // 0x336699 gives red 153, green 102 and blue 51; the top byte is ignored.
    const uint32_t C = Doc.GetColorAt(P.x(), P.y());
    // The document's packing of a colour: red in the low byte.
    Context.SetBrushColor(QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF)));
}

void TEyedropperTool::Drag(TToolContext& Context, const TToolPoint& P, bool, bool Painting) {
    if (Painting) DabIfFar(Context, P.Doc);
}

TToolButtonSpec TPreviewPickTool::Button() const {
    return {"btnPreviewPick", "preview-pick", "tool_PreviewPick_hint", TButtonPlace::ToolsPage, false};
}

void TPreviewPickTool::Apply(TToolContext& Context, QPoint) {
    Context.SetSelectMode(false);
}

void TPreviewPickTool::Drag(TToolContext& Context, const TToolPoint& P, bool, bool Painting) {
    // Each painting move applies the tool again, with no distance test as the eyedropper has.
    if (Painting) Context.ApplyAt(P.Doc);
}

unsigned TLevelPickTool::Traits() const {
    return kNoOptionGroup | (FPick == TLevelPick::White ? 0u : unsigned(kGatedByButton));
}

TToolButtonSpec TLevelPickTool::Button() const {
    const TButtonPlace Panel = TButtonPlace::AdjustPanels;
    switch (FPick) {
    case TLevelPick::Black:
        return {"btnPickBlack", "pick-black", "tool_PickBlack_hint", Panel};
    case TLevelPick::White:
        return {"btnPickWhite", "pick-white", "tool_PickWhite_hint", Panel};
    case TLevelPick::Original:
        // Leaves the switch for the last return, so every path yields a spec.
        break;
    }
    return {"btnPickOrig", "pick-original", "tool_PickOrig_hint", Panel};
}

void TLevelPickTool::Apply(TToolContext& Context, QPoint P) {
    const TMyFilter& Doc = Context.Document();
    // A point outside hands nothing to the panel, whereas the eyedropper still passes on an
    // invalid colour.
    if (P.x() < 0 || P.y() < 0 || P.x() >= Doc.GetWidth() || P.y() >= Doc.GetHeight()) return;
    const uint32_t C = Doc.GetColorAt(P.x(), P.y());
    Context.TakePickedColour(FPick, QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF)));
}

TToolSetup TLayerTool::Setup() const {
    if (FRotate) return {kKeepSetting, -1, Qt::PointingHandCursor, 0};
    return {0, -1, Qt::SizeAllCursor, 0};
}

TToolButtonSpec TLayerTool::Button() const {
    if (FRotate) return {"btnRotate", "rotate-free", "tool_RotateLayer_hint", TButtonPlace::ToolsPage};
    return {"btnMove", "move", "tool_MoveLayer_hint", TButtonPlace::ToolsPage};
}

void TLayerTool::Chosen(TToolContext& Context) {
    if (FRotate)
        Context.Layer().PrepareRotation();
    else
        Context.Layer().ShowFrame();
}

void TLayerTool::Press(TToolContext& Context, const TToolPoint& P) {
    Context.Layer().Press(FRotate, P);
}

void TLayerTool::Drag(TToolContext& Context, const TToolPoint& P, bool Held, bool Painting) {
    if (Held && Painting) Context.Layer().Drag(FRotate, P);
    // Hovering needs only the view point and is for the move tool alone; a held button that isn't
    // painting does nothing here.
    if (!Held && !FRotate) Context.Layer().Hover(P.View);
}

void TLayerTool::Release(TToolContext& Context) {
    Context.Layer().Release(FRotate);
}

bool TLayerTool::PausePreview(TToolContext& Context) {
    Context.Layer().PaintPreview(FRotate);
    return true;
}

} // namespace tessel
