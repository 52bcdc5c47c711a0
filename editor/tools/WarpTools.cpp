#include "editor/tools/WarpTools.h"

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

int WarpBrushOutline(int Size) {
    return static_cast<int>(std::nearbyint(0.9 * Size));
}

constexpr TButtonPlace kPanel = TButtonPlace::WarpPanel;

// The push follows the pointer in steps of this many view pixels at most.
constexpr double kPushStepOnView = 2;

} // namespace

void TWarpTool::DragWarpBrush(TToolContext& Context, QPoint P, bool Painting, Qt::CursorShape Shape) {
    Context.PlaceWarpOverlays();
    Context.SetViewCursor(Shape);
    if (Painting) DabIfFar(Context, P);
}

// ---- push ----

TToolButtonSpec TWarpPushTool::Button() const {
    return {"btnMove_iWarp", nullptr, "frmIwarp_warp_text", kPanel};
}

int TWarpPushTool::WarpOutlineDiameter(int Size) const {
    return WarpBrushOutline(Size);
}

void TWarpPushTool::Press(TToolContext& Context, const TToolPoint& P) {
    Context.ApplyAt(P.Doc);
    Context.StartRepeating();
}

void TWarpPushTool::Apply(TToolContext& Context, QPoint) {
    if (Context.Warp().Ready()) Context.Warp().RenderStroke();
}

// A dab once the pointer has gone the brush's spacing from the last one, or a couple of
// view pixels when that is nearer: a large brush at a low zoom would otherwise wait for a
// long way before the picture moves, and a drag shorter than that would move nothing.
bool TWarpPushTool::MovedFarEnough(TToolContext& Context, QPoint P) const {
    const QPoint Last = Context.LastToolPoint();
    if (P == Last) return false;
    const double Spacing = std::min(DabSpacing(Context.Warp().Radius()),
                                    kPushStepOnView * 100.0 / std::max(Context.Zoom(), 1));
    const double DX = double(P.x()) - Last.x(), DY = double(P.y()) - Last.y();
    return DX * DX + DY * DY > Spacing * Spacing;
}

void TWarpPushTool::Drag(TToolContext& Context, const TToolPoint& P, bool, bool Painting) {
    Context.PlaceWarpOverlays();
    Context.SetViewCursor(Qt::ArrowCursor);
    TWarpCanvas& Warp = Context.Warp();
    if (!Painting || !Warp.Ready() || !MovedFarEnough(Context, P.Doc)) return;
    Warp.AddStrokeRect(P.Doc, Warp.Radius());
    Warp.WarpDab(Context.LastToolPoint(), P.Doc, 0);
    Context.ApplyAt(P.Doc);
}

// ---- dabs in place ----

unsigned TWarpDabTool::Traits() const {
    return FMode == TWarpDabMode::Remove ? kBlankWarpPointer : kBlankWarpPointer | kRepeatsWhileHeld;
}

TToolButtonSpec TWarpDabTool::Button() const {
    switch (FMode) {
    case TWarpDabMode::Shrink:
        return {"btnShrink", nullptr, "frmIwarp_Shrink_text", kPanel};
    case TWarpDabMode::Grow:
        return {"btnGrow", nullptr, "frmIwarp_Grow_text", kPanel};
    case TWarpDabMode::SwirlCW: // the swirls have no button of their own on the panel
        return {"btnSwirl_CW", nullptr, nullptr, kPanel, false};
    case TWarpDabMode::SwirlCCW:
        return {"btnSwirl_CCW", nullptr, nullptr, kPanel, false};
    case TWarpDabMode::Remove:
        break;
    }
    return {"btnRemove", nullptr, "frmIwarp_HBrush_text", kPanel};
}

const char* TWarpDabTool::WarpCaptionKey() const {
    switch (FMode) {
    case TWarpDabMode::Shrink:
        return "Iwarp_shrink_text_option";
    case TWarpDabMode::Grow:
        return "Iwarp_grow_text_option";
    case TWarpDabMode::Remove:
        return "Iwarp_Hbrush_text_option";
    default:
        return nullptr;
    }
}

int TWarpDabTool::OptionsLayout() const {
    return FMode == TWarpDabMode::SwirlCW || FMode == TWarpDabMode::SwirlCCW ? -1 : 0;
}

int TWarpDabTool::WarpOutlineDiameter(int Size) const {
    return WarpBrushOutline(Size);
}

void TWarpDabTool::Press(TToolContext& Context, const TToolPoint& P) {
    Context.ApplyAt(P.Doc);
    if (FMode != TWarpDabMode::Remove) Context.StartRepeating(); // a held button keeps warping
}

void TWarpDabTool::Apply(TToolContext& Context, QPoint P) {
    TWarpCanvas& Warp = Context.Warp();
    if (!Warp.Ready()) return;
    Warp.AddStrokeRect(P, Warp.Radius());
    Warp.WarpDab(P, P, static_cast<int>(FMode));
    Warp.RenderStroke();
}

void TWarpDabTool::Drag(TToolContext& Context, const TToolPoint& P, bool, bool Painting) {
    DragWarpBrush(Context, P.Doc, Painting, Qt::BlankCursor);
}

// ---- slim ----

TToolButtonSpec TWarpSlimTool::Button() const {
    return {"btnIron", nullptr, "frmIwarp_Slim_text", kPanel};
}

int TWarpSlimTool::WarpOutlineDiameter(int Size) const {
    return WarpBrushOutline(Size);
}

void TWarpSlimTool::Press(TToolContext& Context, const TToolPoint& P) {
    TWarpCanvas& Warp = Context.Warp();
    if (Warp.SlimGuideStarted()) {
        // Alt was let go after the guide's first point: this click is its second.
        Context.ApplyTool(FGuideTool, P.Doc);
        return;
    }
    if (!Warp.SlimGuideSet()) {
        Context.Refuse("frmIwarp_setvect_message");
        return;
    }
    Context.ApplyAt(P.Doc);
    Context.StartRepeating();
}

void TWarpSlimTool::Apply(TToolContext& Context, QPoint P) {
    TWarpCanvas& Warp = Context.Warp();
    if (!Warp.Ready() || !Warp.SlimGuideSet()) return;
    Warp.AddStrokeRect(P, Warp.Radius());
    Warp.PaintSlimVector(P);
    Warp.RenderStroke();
}

void TWarpSlimTool::Drag(TToolContext& Context, const TToolPoint& P, bool, bool Painting) {
    DragWarpBrush(Context, P.Doc, Painting, Qt::ArrowCursor);
}

// ---- mask ----

TToolButtonSpec TWarpMaskTool::Button() const {
    if (FAdd) return {"btnMSelect", nullptr, "frmIwarp_MSelect_text", kPanel};
    return {"BtnMDeselect", nullptr, "frmIwarp_ESelect_text", kPanel};
}

void TWarpMaskTool::Apply(TToolContext& Context, QPoint P) {
    if (Context.Warp().Ready()) Context.Warp().MaskDab(P, FAdd);
}

void TWarpMaskTool::Drag(TToolContext& Context, const TToolPoint& P, bool, bool Painting) {
    DragWarpBrush(Context, P.Doc, Painting, Qt::BlankCursor);
}

// ---- slim guide ----

void TSlimGuideTool::Apply(TToolContext& Context, QPoint P) {
    TWarpCanvas& Warp = Context.Warp();
    if (!Warp.Ready()) return;
    Warp.AddSlimGuidePoint(P);
    // The guide's second point completes it: the slim tool takes over.
    if (Warp.SlimGuideSet()) Context.RefreshCurrentTool();
}

void TSlimGuideTool::Drag(TToolContext& Context, const TToolPoint&, bool, bool) {
    Context.PlaceWarpOverlays();
    Context.SetViewCursor(Qt::CrossCursor);
}

} // namespace tessel
