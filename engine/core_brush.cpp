// The brush tools: one dab of a layer, selection or warp brush at a time, in document
// coordinates. The painting brushes read their base from the history snapshot taken when
// the stroke began, so the stroke mask caps a whole stroke at the brush opacity.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/History.h"
#include "engine/core.h"
#include "imaging/common.h"

namespace tessel {

namespace {

TRect square(int X, int Y, int R) {
    return {X - R, Y - R, X + R + 1, Y + R + 1};
}

} // namespace

template <class Paint> void TMyFilter::TargetDab(int X, int Y, bool Recompute, Paint&& Apply) {
    MarkChanged(square(X, Y, FTarget->GetRadius()));
    Apply(*FTarget, *FHistory->SnapshotLayer);
    if (Recompute) RecomputeOutput(true);
    ClearRect(FPendingRect);
}

void TMyFilter::PaintBrushDab(int X, int Y) {
    const int r = FTarget->GetRadius();
    MarkChanged(square(X, Y, r + r / 16 + 1));
    FTarget->DabPaint(X, Y, *FHistory->SnapshotLayer);
    ClearRect(FPendingRect);
}

void TMyFilter::HistoryBrushDab(int X, int Y) {
    TargetDab(X, Y, true, [&](TDABLayer& T, const TDABLayer& S) { T.DabRestore(X, Y, S, *FOriginal); });
}

void TMyFilter::MultiplyBrushDab(int X, int Y) {
    TargetDab(X, Y, true, [&](TDABLayer& T, const TDABLayer& S) { T.DabMultiply(S, X, Y); });
}

void TMyFilter::ColorBrushDab(int X, int Y) {
    TargetDab(X, Y, true, [&](TDABLayer& T, const TDABLayer& S) { T.DabColorize(S, X, Y); });
}

void TMyFilter::AutoColorBrushDab(int X, int Y) {
    TargetDab(X, Y, true, [&](TDABLayer& T, const TDABLayer& S) { T.DabSkinColor(S, X, Y, 0, 0, 0); });
}

void TMyFilter::BurnBrushDab(int X, int Y, int Zone) {
    TargetDab(X, Y, true, [&](TDABLayer& T, const TDABLayer& S) { T.DabBurn(S, X, Y, Zone); });
}

void TMyFilter::DodgeBrushDab(int X, int Y, int Zone) {
    TargetDab(X, Y, true, [&](TDABLayer& T, const TDABLayer& S) { T.DabDodge(S, X, Y, Zone); });
}

void TMyFilter::SaturateSpongeDab(int X, int Y) {
    TargetDab(X, Y, true, [&](TDABLayer& T, const TDABLayer& S) { T.DabSaturate(S, X, Y); });
}

void TMyFilter::DesaturateSpongeDab(int X, int Y) {
    TargetDab(X, Y, true, [&](TDABLayer& T, const TDABLayer& S) { T.DabDesaturate(S, X, Y); });
}

void TMyFilter::CloneStampDab(int X, int Y, int DX, int DY) {
    // The stamp reads the snapshot away from the dab: that area is taken as well.
    const int r = FTarget->GetRadius();
    for (const int sign : {1, -1})
        FHistory->TakeSnapshot(square(X + sign * DX, Y + sign * DY, r));
    TargetDab(X, Y, false, [&](TDABLayer& T, const TDABLayer& S) { T.DabCloneStamp(X, Y, DX, DY, S, true); });
}

void TMyFilter::MagicWandAt(int X, int Y, int Tolerance) {
    TargetDab(X, Y, true, [&](TDABLayer& T, const TDABLayer&) { T.MagicWand(X, Y, Tolerance); });
    // The flood reaches far beyond the brush square and the majority smoothing after it
    // may touch any pixel of the selection: the step keeps the whole selection.
    const TDABSelect& s = *FSelection;
    MarkChanged(s.Left, s.Top, s.Left + s.W, s.Top + s.H);
    ClearRect(FPendingRect);
}

void TMyFilter::PaintBrushLine(int X1, int Y1, int X2, int Y2) {
    if (X1 == X2 && Y1 == Y2) {
        PaintBrushDab(X1, Y1);
        return;
    }
    FTarget->SetHardness(0);
    const int r = FTarget->GetRadius();
    const double g = (r * 0.1 * 5) * (r * 0.1 * 5);
    const int n = std::max(std::abs(X2 - X1), std::abs(Y2 - Y1));
    const double sx = double(X2 - X1) / n, sy = double(Y2 - Y1) / n;
    int lastX = -1, lastY = -1;
    // Walk n + 1 points, the end point included; integer steps avoid the drift of summing reals.
    for (int i = 0; i <= n; ++i) {
        const int cx = int(std::trunc(X1 + sx * i)), cy = int(std::trunc(Y1 + sy * i));
        const double dx = cx - lastX, dy = cy - lastY;
        if (dy * dy + dx * dx <= g) continue;
        lastX = cx, lastY = cy;
        MarkChanged(square(cx, cy, r));
        FTarget->DabPaintDither(cx, cy);
    }
    RecomputeOutput(true);
}

void TMyFilter::AddSelectionDab(int X, int Y, bool Small) {
    TDABSelect& s = *FSelection;
    const int r = s.GetRadius();
    if (Small) s.SetRadius(int(0.6 * r));
    MarkChanged(square(X, Y, s.GetRadius()));
    if (!s.HasSelection) s.Deselect();
    s.SetOpacity(255);
    s.Dab(X, Y);
    if (Small) s.SetRadius(r);
    ClearRect(FPendingRect);
}

void TMyFilter::EraseSelectionDab(int X, int Y) {
    MarkChanged(square(X, Y, FSelection->GetRadius()));
    // Erasing from no selection leaves no selection, not one that holds nothing.
    const bool Selected = FSelection->HasSelection;
    FSelection->SetOpacity(0);
    FSelection->Dab(X, Y);
    FSelection->HasSelection = Selected;
    ClearRect(FPendingRect);
}

void TMyFilter::RetouchMaskDab(int X, int Y) {
    if (!FIsSelected || !FRetouchMask) return;
    MarkChanged(square(X, Y, FRetouchMask->GetRadius()));
    FRetouchMask->SetOpacity(255);
    FRetouchMask->DabWithin(X, Y, FSelection.get());
    ClearRect(FPendingRect);
}

TRect TMyFilter::GetSelectionBrushRect(int X, int Y, int Percent) const {
    const int c = int(std::nearbyint(Percent * FSelection->GetRadius() / 100.0));
    return {X - c, Y - c, X + c, Y + c};
}

int TMyFilter::SelectRedEyeAt(int X, int Y, double MinValue, double MinSaturation) {
    return FTarget->SelectRedEye(X, Y, MinValue, MinSaturation);
}

void TMyFilter::WarpBrushDab(int PrevX, int PrevY, int X, int Y) {
    // The stroke renders from the target as it was when the stroke began (the history
    // snapshot), with a field that each prepared step starts from zero.
    if (!FWarpField) FWarpField = std::make_unique<TDABWVector>(FWidth, FHeight);
    // The field paints with the target's brush: its hardness, opacity and radius.
    const int r = FTarget->GetRadius();
    FWarpField->SetHardness(FTarget->Hardness);
    FWarpField->SetOpacity(FTarget->Opacity);
    FWarpField->SetBrushRadius(r);
    MarkChanged(X - r, Y - r, X + r, Y + r);
    FWarpField->WarpDab(PrevX, PrevY, X, Y, 0);
    FTarget->ApplyWarp(*FWarpField, *GetHistorySnapshot(), FPendingRect, 0, 0, 1, 1);
    RecomputeOutput(true);
    ClearRect(FPendingRect);
}

} // namespace tessel
