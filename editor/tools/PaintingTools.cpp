/*
 * One brush class serves eight kinds of dab: FDab, fixed at construction, picks the setup, traits,
 * button, spacing and engine call. The inherited Press opens a stroke on the target given by
 * StrokeKind and dabs at the pressed point. Drag then moves the outline and adds a dab whenever
 * the pointer has gone farther than DabSpacing, and Release clears the stroke mask before it
 * records the stroke. The retouch-again brush takes the same path through press and drag, but its
 * release drops the stroke and clears the retouch mask.
 */
#include "editor/tools/PaintingTools.h"

#include "engine/core.h"

#include <cmath>

namespace tessel {

TToolSetup TPaintingBrush::Setup() const {
    switch (FDab) {
    case TPaintDab::Brush:
    case TPaintDab::MagicWand:
        return {0, 2, Qt::BlankCursor, 0};
    case TPaintDab::Pencil:
        return {0, 13, Qt::BlankCursor, 0};
    case TPaintDab::History:
        return {0, 5, Qt::BlankCursor, 0};
    case TPaintDab::Color:
        return {0, 7, Qt::BlankCursor, kColorBrush};
    case TPaintDab::Dodge:
        return {0, 9, Qt::BlankCursor, kLightZone};
    case TPaintDab::Burn:
        return {0, 10, Qt::BlankCursor, kLightZone};
    case TPaintDab::Sponge:
        return {0, 8, Qt::BlankCursor, kSpongeMode};
    }
    return {};
}

// History differs from the first group only in lacking kEyedropPanel. Dodge, burn, sponge and the
// magic wand fall to the default, so a new dab kind gets kPaintsByDabs alone until it is listed
// here.
unsigned TPaintingBrush::Traits() const {
    switch (FDab) {
    case TPaintDab::Brush:
    case TPaintDab::Pencil:
    case TPaintDab::Color:
        return kGatedByButton | kEyedropPanel | kPaintsByDabs;
    case TPaintDab::History:
        return kGatedByButton | kPaintsByDabs;
    default:
        return kPaintsByDabs;
    }
}

TToolButtonSpec TPaintingBrush::Button() const {
    const TButtonPlace Page = TButtonPlace::ToolsPage;
    switch (FDab) {
    case TPaintDab::Brush:
        return {"btnBrushx", "brush", "act_Brush", Page};
    case TPaintDab::Pencil:
        return {"btnBrush2", "pencil", "act_pencil", Page};
    case TPaintDab::History:
        return {"btnHBrush", "history-brush", "act_HBrush", Page};
    case TPaintDab::Color:
        return {"btnColorBrush", "colour-brush", "act_Color_Brush", Page};
    case TPaintDab::Dodge:
        return {"btnDodge", "dodge", "act_Dodge", Page};
    case TPaintDab::Burn:
        return {"btnBurn", "burn", "act_Burn", Page};
    case TPaintDab::Sponge:
        return {"btnSatDesat", "sponge", "act_Sponge", Page};
    case TPaintDab::MagicWand:
        return {"btntestBrush", "test-brush", "tool_MagicWand_hint", Page, false};
    }
    return {};
}

TToolShortcut TPaintingBrush::Shortcut() const {
    switch (FDab) {
    case TPaintDab::Brush:
        return {"actBrush", Qt::CTRL | Qt::Key_U};
    case TPaintDab::Dodge:
        return {"actDodge", Qt::CTRL | Qt::Key_G};
    case TPaintDab::History:
        return {"actHBrush", Qt::CTRL | Qt::Key_H};
    case TPaintDab::Sponge:
        return {"ActSatDesat", Qt::CTRL | Qt::Key_O};
    default:
        return {};
    }
}

// The result is in document pixels, and FarFromLastDab wants the pointer to go beyond it before
// the next dab. A fixed share of the radius keeps the overlap of dabs alike at different sizes.
double TPaintingBrush::DabSpacing(int Radius) const {
    const double R = Radius;
    switch (FDab) {
    case TPaintDab::Brush:
    case TPaintDab::Pencil:
        return 0.1 * R;
    case TPaintDab::Color:
        // The share changes in steps for the colour brush: radius 50 gives 3.5 pixels, 100 gives
        // 10 and 200 gives 80.
        return R < 60 ? 0.07 * R : R < 150 ? 0.1 * R : 0.4 * R;
    case TPaintDab::Sponge:
        return 0.4 * R;
    default:
        return 0.2 * R;
    }
}

int TPaintingBrush::OptionsLayout() const {
    return FDab == TPaintDab::MagicWand ? -1 : 1;
}

// The magic wand leaves with an empty key, which is harmless to its caption because HistoryCaption
// answers for that kind before a key is looked up.
std::string_view TPaintingBrush::HistoryKey() const {
    switch (FDab) {
    case TPaintDab::Brush:
        return "act_Brush";
    case TPaintDab::Pencil:
        return "act_pencil";
    case TPaintDab::History:
        return "act_HBrush";
    case TPaintDab::Color:
        return "act_Color_Brush";
    case TPaintDab::Dodge:
        return "act_Dodge";
    case TPaintDab::Burn:
        return "act_Burn";
    case TPaintDab::Sponge:
        return "act_Sponge";
    case TPaintDab::MagicWand:
        break;
    }
    return {};
}

std::string TPaintingBrush::HistoryCaption(const TToolContext& Context) const {
    if (FDab == TPaintDab::MagicWand) return "test test"; // the test brush's step has no translation
    return TStrokeTool::HistoryCaption(Context);
}

// The diameter is in document pixels and PlaceOutline applies the zoom. Size 42 gives 25.2,
// rounded to 25, which is 50 view pixels at a zoom of 200.
double TPaintingBrush::OutlineDiameter(const TBrushValues& Brush) const {
    return std::nearbyint(0.6 * Brush.Size);
}

// The stroke goes to the target the document has at the press, as Press asks for it once, when the
// stroke begins.
int TPaintingBrush::StrokeKind(const TMyFilter& Doc) const {
    return Doc.FTargetKind;
}

// The brush values are read again for each dab, so an option changed during a stroke counts from
// the next dab on.
void TPaintingBrush::Apply(TToolContext& Context, QPoint P) {
    TMyFilter& Doc = Context.Document();
    const TBrushValues Values = Context.Brush();
    const int X = P.x(), Y = P.y();
    switch (FDab) {
    case TPaintDab::Brush:
    case TPaintDab::Pencil:
        Doc.PaintBrushDab(X, Y);
        break;
    case TPaintDab::History:
        Doc.HistoryBrushDab(X, Y);
        break;
    case TPaintDab::Color:
        // The order of the tests sets the priority: MultiplyColor wins over AutoColor, and
        // AutoColor counts only while ColorPreset is 0. With AutoColor on and preset 3, the plain
        // colour dab is used.
        if (Values.MultiplyColor)
            Doc.MultiplyBrushDab(X, Y);
        else if (Values.AutoColor && Values.ColorPreset == 0)
            Doc.AutoColorBrushDab(X, Y);
        else
            Doc.ColorBrushDab(X, Y);
        break;
    case TPaintDab::Dodge:
    case TPaintDab::Burn: {
        // LightZone counts from 0 while the dab calls take 1 to 3, so 0 becomes 1 and 2 becomes 3.
        // A value of -1 becomes 0, fails the range test and makes no dab.
        const int Zone = Values.LightZone + 1;
        if (Zone < 1 || Zone > 3) break;
        if (FDab == TPaintDab::Dodge)
            Doc.DodgeBrushDab(X, Y, Zone);
        else
            Doc.BurnBrushDab(X, Y, Zone);
        break;
    }
    case TPaintDab::Sponge:
        // Modes other than 0 and 1 make no dab.
        if (Values.SpongeMode == 0)
            Doc.DesaturateSpongeDab(X, Y);
        else if (Values.SpongeMode == 1)
            Doc.SaturateSpongeDab(X, Y);
        break;
    case TPaintDab::MagicWand:
        Doc.MagicWandAt(X, Y, Values.Opacity);
        break;
    }
    ShowDab(Context, true);
}

// The outline follows the pointer even when nothing is being painted; Painting only decides
// whether dabs are added.
void TPaintingBrush::Drag(TToolContext& Context, const TToolPoint& P, bool, bool Painting) {
    DragBrush(Context, P.Doc, Painting);
}

void TPaintingBrush::Release(TToolContext& Context) {
    Context.Document().ClearStrokeMask();
    Context.RecordStroke();
}

TToolSetup TRetouchAgainTool::Setup() const {
    return {1, 3, Qt::BlankCursor, kOpacityOff};
}

TToolButtonSpec TRetouchAgainTool::Button() const {
    return {"btnReprocess", "retouch-again", "act_Retouch2", TButtonPlace::ToolsPage, false};
}

// The kind is fixed here, whereas the painting brushes take theirs from the document's current
// target.
int TRetouchAgainTool::StrokeKind(const TMyFilter&) const {
    return osHP;
}

// This runs when the tool is chosen and not at each press, so the strokes made afterwards share
// one call.
void TRetouchAgainTool::Chosen(TToolContext& Context) {
    Context.Document().BeginRetouchMaskTool();
}

void TRetouchAgainTool::Apply(TToolContext& Context, QPoint P) {
    Context.Document().RetouchMaskDab(P.x(), P.y());
    ShowDab(Context, true);
}

void TRetouchAgainTool::Drag(TToolContext& Context, const TToolPoint& P, bool, bool Painting) {
    DragBrush(Context, P.Doc, Painting);
}

void TRetouchAgainTool::Release(TToolContext& Context) {
    // Re-retouching asks for its radius; until that dialog exists the area is let go.
    Context.DropStroke();
    // The redraw comes last so that it follows both the dropped stroke and the cleared mask.
    Context.Document().ClearRetouchMask();
    Context.Redraw(false);
}

} // namespace tessel
