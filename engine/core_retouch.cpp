// TMyFilter: the skin retouch. The skin inside the main selection is split into a
// smoothed base LM (worked at a reduced width, then enlarged) and a high-pass detail HP;
// the output is their linear-light blend over the original. The retouch mask recomputes
// the detail locally, and the heal brush fills spots by inpainting.
#include <algorithm>
#include <cmath>

#include "engine/History.h"
#include "engine/ProgressFill.h"
#include "engine/core.h"
#include "imaging/Inpaint.h"

namespace tessel {

namespace {

// The pattern's relief is mixed into the skin at this opacity before its detail is taken.
constexpr double kTextureOpacity = 0.15;
constexpr double kTextureContrast = 1.0;

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int roundToInt(double Value) {
    return int(std::nearbyint(Value));
}

int widthOf(const TRect& R) {
    return R.Right - R.Left;
}

int heightOf(const TRect& R) {
    return R.Bottom - R.Top;
}

// Only a scale for the bar, growing with the image's sides: 1000 x 800 gives 1800 * 9 + 600 =
// 16800.
int retouchProgressParts(const TMyFilter& Doc) {
    return (Doc.FWidth + Doc.FHeight) * 9 + 600;
}

void fillPlanes(TDABLayer& Layer, uint8_t Value) {
    for (TChannel* plane : {&Layer.R, &Layer.G, &Layer.B})
        std::fill_n(plane->Pixels().data(), plane->Pixels().size(), Value);
}

// The plain high-pass detail of Source inside Rect. A radius too small for a kernel
// gives no detail at all: neutral 128 in every plane, which the blend leaves as the base.
bool highPassOrNeutral(TDABLayer& Detail, const TDABLayer& Source, const TRect& Rect, double Radius) {
    if (Detail.HighPassRect(Source, Rect, Radius)) return true;
    fillPlanes(Detail, 128);
    return false;
}

// A layer of Rect's size at Rect holding the overlapping part of Source.
std::unique_ptr<TDABLayer> copyOfRect(const TDABLayer& Source, const TRect& Rect, TDABSelect* Selection) {
    auto layer = std::make_unique<TDABLayer>(widthOf(Rect), heightOf(Rect), Rect.Left, Rect.Top);
    layer->CopyOverlap(Source);
    layer->DropAlpha();
    layer->AttachSelection(Selection);
    return layer;
}

// A selection of Rect's size at Rect holding Source's mask and active flag, no hard mask.
TDABSelect maskCopyOfRect(const TDABSelect& Source, const TRect& Rect) {
    TDABSelect copy(widthOf(Rect), heightOf(Rect), Rect.Left, Rect.Top, false);
    copy.CopyOverlap(Source);
    copy.HardMask = TBoolArray();
    return copy;
}

} // namespace

// ---- the retouch layers ----

bool TMyFilter::RetouchLayersCover(const TRect& Area) const {
    // True when each selected pixel of Area lies inside both FHP and FLM, so an area with nothing
    // selected passes. Both layers must exist, as they are dereferenced unchecked.
    const TChannel& mask = FSelection->Mask;
    const int x0 = std::max(Area.Left, mask.Left()), x1 = std::min(Area.Right, mask.Left() + mask.Width());
    const int y0 = std::max(Area.Top, mask.Top()), y1 = std::min(Area.Bottom, mask.Top() + mask.Height());
    const TRect hp{FHP->Left, FHP->Top, FHP->Left + FHP->W, FHP->Top + FHP->H};
    const TRect lm{FLM->Left, FLM->Top, FLM->Left + FLM->W, FLM->Top + FLM->H};
    const TRect both{std::max(hp.Left, lm.Left), std::max(hp.Top, lm.Top), std::min(hp.Right, lm.Right),
                     std::min(hp.Bottom, lm.Bottom)};
    for (int x = x0; x < x1; ++x) {
        const uint8_t* column = mask.Column(x - mask.Left());
        for (int y = y0; y < y1; ++y) {
            if (column[y - mask.Top()] == 0) continue;
            // This point is reached only at the column's first selected pixel, so unselected
            // columns outside the layers do no harm.
            if (x < both.Left || x >= both.Right) return false;
            // The column is selected here: its selected rows must all lie inside.
            if (y < both.Top) return false;
            // The first selected row is not above the layers, so only rows from their bottom edge
            // down can still fall outside. With layers over rows 10 to 49 and a first selected row
            // of 20, the scan resumes at row 50.
            for (int z = std::max(y, both.Bottom); z < y1; ++z)
                if (column[z - mask.Top()] != 0) return false;
            break;
        }
    }
    return true;
}

// Without an active retouch, or when the layers do not cover the selected part of the area, the
// output stays as it is. OnlyPending limits the work to the part of FPendingRect inside the
// output.
void TMyFilter::RecomputeOutput(bool OnlyPending) {
    if (!FIsSelected) return;
    const TDABLayer& out = *FOutput;
    TRect area{out.Left, out.Top, out.Left + out.W, out.Top + out.H};
    if (OnlyPending)
        area = {std::max(area.Left, FPendingRect.Left), std::max(area.Top, FPendingRect.Top),
                std::min(area.Right, FPendingRect.Right), std::min(area.Bottom, FPendingRect.Bottom)};
    if (RectIsEmpty(area) || !RetouchLayersCover(area)) return;
    const TRetouchParams& p = FRetouchParams;
    // Turns an opacity of 0..255 into a fraction, such as 51 into 0.2; 0 when the option is off.
    const double contrast = p.prUseHContrast ? p.prHCOpacity / 255.0 : 0.0;
    FOutput->LinearLightRect(*FHP, *FLM, *FOriginal, 1.0, contrast, p.pruseHLClip, area);
}

// Both layers are built in locals and stored at the end. With an empty selection it returns before
// ResetRetouchLayers, so existing layers survive; StartRetouch handles that case itself.
void TMyFilter::BuildRetouchLayers() {
    TRect box;
    FSelection->GetBounds(box);
    const int w = widthOf(box), h = heightOf(box);
    if (w <= 0 || h <= 0) return;
    ResetRetouchLayers();
    const TProgressFill progress(retouchProgressParts(*this));
    const TRetouchParams& p = FRetouchParams;
    TDABSelect* selection = FSelection.get();

    // Detail.
    auto hp = std::make_unique<TDABLayer>(w, h, box.Left, box.Top);
    hp->AttachSelection(selection);
    if (p.prHPType == 2) {
        const auto textured = copyOfRect(*FOriginal, box, selection);
        // hp serves as scratch space for the pattern here; once that is blended into textured, the
        // high-pass overwrites it with the detail.
        LoadTexturePattern(*hp);
        hp->SetPosition(box.Left, box.Top);
        textured->LinearLightRect(*hp, *FOriginal, *FOriginal, kTextureOpacity, kTextureContrast, false, box);
        highPassOrNeutral(*hp, *textured, box, p.prLR);
    } else if (p.prHPType == 0) {
        highPassOrNeutral(*hp, *FOriginal, box, p.prLR);
    } else {
        hp->HighPassReliefRect(*FOriginal, box, p.prLR);
    }

    // Base: smoothed and blurred at the reduced width, then enlarged to the box.
    TDABSelect reducedMask = maskCopyOfRect(*selection, box);
    // prRwidth is the working width for a face prFwidth wide, and the box is reduced in the same
    // ratio. With prRwidth 300, prFwidth 600 and an 800 x 1000 box the base is worked at 400 x
    // 500. Without a face width, prRwidth becomes the width of the box itself.
    const int reducedW = p.prFwidth <= 0 ? p.prRwidth : roundToInt(double(p.prRwidth) * w / p.prFwidth);
    FRWidth = std::max(reducedW, 1);
    const int reducedH = std::max(roundToInt(double(FRWidth) * h / w), 1);
    TDABLayer reduced(FRWidth, reducedH, box.Left, box.Top);
    reduced.AttachSelection(selection);
    reduced.ResampleFrom(*FOriginal, box);
    reducedMask.Resize(FRWidth, reducedH);
    // Smoothing needs a mask that matches the reduced pixels one to one, so the resized copy
    // replaces the full-size selection once the resampling is done.
    reduced.AttachSelection(&reducedMask);
    auto lm = std::make_unique<TDABLayer>(FRWidth, reducedH, box.Left, box.Top);
    lm->AttachSelection(&reducedMask);
    lm->SelectiveSmooth(reduced, roundToInt(p.prBR), p.prBThreshold);
    lm->GaussianBlur(*lm, p.prRwidth * p.prPostCutOutR / 600);
    // Back at the box's size, the base covers the same area as the detail, which
    // RetouchLayersCover relies on.
    lm->Resize(w, h);
    lm->SetPosition(box.Left, box.Top);
    // reducedMask is local, so lm must be pointed back at the lasting selection before this method
    // returns.
    lm->AttachSelection(selection);
    lm->AttachStrokeMask(FStrokeMask.get());
    FOutput->AttachSelection(selection);

    FHP = std::move(hp);
    FLM = std::move(lm);
    // The target may have been one of the layers just replaced, so it is set again to point at the
    // new one.
    if (FTargetKind == osHP || FTargetKind == osLM) SetTarget(FTargetKind);
    RecomputeOutput(false);
}

// Returns the bounds of the selection after feathering, which is why they are measured second. For
// an empty box the output goes back to the original and becomes the target.
TRect TMyFilter::StartRetouch(bool ClearMask) {
    FSelection->FeatherFrom(*FSelection, FRetouchParams.prBWidth);
    TRect box;
    FSelection->GetBounds(box);
    ResetRetouchLayers();
    if (RectIsEmpty(box)) {
        FIsSelected = false;
        ResetOutputFromOriginal();
        SetTarget(osOutput);
        return box;
    }
    // Must be set before BuildRetouchLayers, whose closing RecomputeOutput does nothing without
    // it.
    FIsSelected = true;
    FOutput->AttachSelection(FSelection.get());
    if (ClearMask) ClearRetouchMask();
    BuildRetouchLayers();
    return box;
}

void TMyFilter::RebuildRetouch() {
    FDisplayKind = osOutput;
    const TRect box = StartRetouch(true);
    if (!RectIsEmpty(box)) MarkChanged(box);
}

void TMyFilter::CommitAndRetouch() {
    // Committed first, so that the new layers are built from the edited picture and not from the
    // earlier original.
    CommitOutputToOriginal();
    FDisplayKind = osOutput;
    if (FRetouchParams.prFwidth > 0) {
        StartRetouch(false);
        return;
    }
    // Without a face width no layers are built. The output is still copied from the original,
    // which by now equals the committed output, so the picture does not change.
    FSelection->FeatherFrom(*FSelection, FRetouchParams.prBWidth);
    ResetRetouchLayers();
    FIsSelected = false;
    ResetOutputFromOriginal();
    SetTarget(osOutput);
}

// ---- retouch mask ----

void TMyFilter::ReprocessRetouchMask(double Radius) {
    if (FIsSelected) RebuildDetailInRetouchMask(Radius);
}

// Replaces the detail under the retouch mask with one taken at Radius instead of prLR; the base
// FLM is untouched. FHP must exist.
void TMyFilter::RebuildDetailInRetouchMask(double Radius) {
    if (!FRetouchMask) return;
    const TProgressFill progress(retouchProgressParts(*this));
    const TRetouchParams& p = FRetouchParams;
    TDABSelect& mask = *FRetouchMask;
    // Feathered in place before the bounds are taken, so the box includes the softened edge.
    mask.Feather(p.prBWidth / 2.0);
    TRect box;
    mask.GetBounds(box);
    if (RectIsEmpty(box)) return;

    // Gives FHP its main selection back on leaving the method, also by an exception; otherwise it
    // would stay tied to the retouch mask.
    struct TRestoreSelection {
        TDABLayer& Layer;
        TDABSelect* Selection;
        ~TRestoreSelection() { Layer.AttachSelection(Selection); }
    } restore{*FHP, FSelection.get()};
    FHP->AttachSelection(&mask);

    TDABLayer detail(widthOf(box), heightOf(box), box.Left, box.Top);
    detail.AttachSelection(&mask);
    const auto source = copyOfRect(*FOriginal, box, &mask);
    if (p.prHPType == 2) {
        // source holds the pattern first and is then overwritten by its own blend with the
        // original, so one layer serves both purposes.
        LoadTexturePattern(*source);
        source->SetPosition(box.Left, box.Top);
        source->LinearLightRect(*source, *FOriginal, *FOriginal, kTextureOpacity, kTextureContrast, false,
                                box);
    }
    // The same choice of filter as in BuildRetouchLayers, so the new patch fits the detail around
    // it.
    if (p.prHPType == 0 || p.prHPType == 2)
        highPassOrNeutral(detail, *source, box, Radius);
    else
        detail.HighPassReliefRect(*source, box, Radius);
    FHP->MixByMask(detail, *FHP, mask, box);

    // Marked before the call because RecomputeOutput(true) works only inside FPendingRect; the
    // rectangle is cleared once the output is up to date.
    MarkChanged(box);
    RecomputeOutput(true);
    ClearRect(FPendingRect);
}

// ---- reduced-size previews ----

void TMyFilter::BuildRetouchPreview(int Percent, double Scale) {
    BuildReducedRetouch(Percent, Scale, false);
}

void TMyFilter::BuildRetouchPreviewChecked(int Percent, double Scale) {
    BuildReducedRetouch(Percent, Scale, true);
}

// The detail is taken at full size, while the base is smoothed at Scale times the box and then
// enlarged. The step and display kind change even when the selection turns out empty.
void TMyFilter::BuildReducedRetouch(int Percent, double Scale, bool Checked) {
    FStep = 2;
    FDisplayKind = osOutput;
    TDABSelect* selection = FSelection.get();
    TRect box;
    selection->GetBounds(box);
    const int w = widthOf(box), h = heightOf(box);
    if (w < 1 || h < 1) {
        FIsSelected = false;
        return;
    }
    const TRetouchParams& p = FRetouchParams;
    const int reducedW = std::max(roundToInt(Scale * w), 1);
    const int reducedH = std::max(roundToInt(Scale * h), 1);
    // Only the output keeps the checked preview: no retouch layers are left behind.
    const auto dropRetouchLayers = [&] {
        ResetRetouchLayers();
        FIsSelected = false;
    };

    FIsSelected = true;
    auto lm = std::make_unique<TDABLayer>(reducedW, reducedH, box.Left, box.Top);
    auto hp = std::make_unique<TDABLayer>(w, h, box.Left, box.Top);
    hp->AttachSelection(selection);
    // Replaces any earlier retouch mask with one of the box's size.
    FRetouchMask = std::make_unique<TDABSelect>(w, h, box.Left, box.Top, false);

    auto work = copyOfRect(*FOriginal, box, selection);
    if (p.prHPType == 2) {
        TDABLayer pattern(w, h, box.Left, box.Top);
        LoadTexturePattern(pattern);
        pattern.SetPosition(box.Left, box.Top);
        work->LinearLightRect(pattern, *work, *work, kTextureOpacity, kTextureContrast, false, box);
    }
    TDABSelect reducedMask = maskCopyOfRect(*selection, box);
    const TProgressFill progress(retouchProgressParts(*this));

    if (p.prHPType != 0 && p.prHPType != 2) {
        hp->HighPassReliefRect(*work, box, p.prLR);
    } else if (!highPassOrNeutral(*hp, *work, box, p.prLR) && Checked) {
        // A checked preview stops here when the radius is too small for a kernel, leaving the
        // output as it was. An unchecked one goes on with the neutral detail.
        dropRetouchLayers();
        return;
    }

    // Copied afresh because work may carry the pattern, which belongs in the detail only.
    work = copyOfRect(*FOriginal, box, selection);
    work->Resize(reducedW, reducedH);
    reducedMask.Resize(reducedW, reducedH);
    lm->AttachSelection(&reducedMask);
    // Percent scales the smoothing radius, never below 1: a prBR of 12 at 50 percent gives 6.
    lm->SelectiveSmooth(*work, std::max(roundToInt(p.prBR * Percent / 100.0), 1), p.prBThreshold);
    const double sigma = p.prRwidth * p.prPostCutOutR / 600;
    if (sigma > 0.2) lm->GaussianBlur(*lm, sigma);
    lm->Resize(w, h);
    lm->AttachSelection(selection);
    lm->SetPosition(box.Left, box.Top);

    FHP = std::move(hp);
    FLM = std::move(lm);
    if (FTargetKind == osHP || FTargetKind == osLM) SetTarget(FTargetKind);
    RecomputeOutput(false);
    // Has to follow RecomputeOutput, which does nothing once FIsSelected is false.
    if (Checked) dropRetouchLayers();
}

// ---- heal brush ----

void TMyFilter::HealAt(int X, int Y, int DX, int DY, int Hardness, double Strength, bool Finish) {
    // A stroke takes two phases: calls with Finish false copy dabs at the given offset and pass
    // the retouch mask along, then one with Finish true inpaints under that mask and ignores X and
    // Y.
    if (!FRetouchMask) return;
    const int r = FTarget->GetRadius();
    const TDABLayer* snapshot = GetHistorySnapshot();
    const TDABLayer& source = snapshot ? *snapshot : *FOriginal;
    // Hardness runs from 0 to 255. For r = 40, 255 gives 0, 128 gives 40 - 20 = 20 and 0 gives 40;
    // the inpainting receives a quarter of this plus 1, so 6 for the middle case.
    const int softness = r - r * Hardness / 255;
    if (!Finish) {
        // Right and bottom are exclusive, hence the + 1: X = 20 with r = 5 marks columns 15 to 25.
        MarkChanged(X - r, Y - r, X + r + 1, Y + r + 1);
        FTarget->DabCopyOffset(X, Y, DX, DY, source, *FRetouchMask, true);
        ClearRect(FPendingRect);
        return;
    }
    // A negative strength makes this call run the progress bar itself and inpaint at the default
    // strength; otherwise the caller, such as HealPoints, drives the bar.
    const bool ownProgress = Strength < 0;
    if (ownProgress) {
        ProgressBar().setTotal(r * r);
        ProgressBar().setPosition(0);
    }
    struct TFinish {
        bool Fill;
        int Parts;
        // Runs on every way out, so the bar reaches its end even if the inpainting throws.
        ~TFinish() {
            if (Fill) ProgressBar().setPosition(Parts);
        }
    } finish{ownProgress, r * r};
    TInpaint inpainter(FWidth, FHeight);
    // A strength of 0 would divide the texture radius by zero: it counts as the default.
    inpainter.Inpaint(source, *FTarget, *FRetouchMask, DX, DY, softness / 4.0 + 1,
                      Strength > 0 ? Strength : 1.0);
    MarkChanged(inpainter.ChangedRect());
    // Emptied after the changed area has been recorded, so the next stroke does not fill these
    // spots again.
    FRetouchMask->Deselect();
}

void TMyFilter::HealPoints(const TPoint* Points, int Count, int Hardness, double Strength, bool Finish) {
    const int r = FTarget->GetRadius();
    ProgressBar().setTotal(r * r * std::max(Count, 0));
    for (int i = 0; i < Count; ++i) {
        const TPoint& point = Points[i];
        // Only a direct repeat is skipped: A, A, B is handled twice, but A, B, A three times.
        if (i > 0 && point == Points[i - 1]) continue;
        if (!Finish) {
            HealAt(point.X, point.Y, 0, 0, Hardness, Strength, false);
        } else {
            HealAt(0, 0, 0, 0, Hardness, Strength, true);
            ProgressBar().setPosition(r * r * i);
        }
    }
}

} // namespace tessel
