// TMyFilter: the workflow steps (select, retouch, step-1 mask kept), the saved
// selection, the brush settings and the retouch switches.
#include <algorithm>
#include <cstring>

#include "engine/History.h"
#include "engine/core.h"

namespace tessel {

// Switches the document between steps 1, 2 and 3, holds a separate saved copy of the selection,
// and passes brush settings to the element being painted. SetStep(3) keeps the hard mask, its
// rectangle and feather width before emptying the selection; going from step 3 to 1 or 2 gives
// them back through RestoreStep1Mask. The saved selection is independent of that mask and lasts
// until it is freed or replaced. ResetRetouchLayers puts 1 x 1 placeholders in place of the
// retouch layers, and SetStep relies on that size to recognise them.
void TMyFilter::ResetRetouchLayers() {
    FHP = std::make_unique<TDABLayer>(1, 1);
    FLM = std::make_unique<TDABLayer>(1, 1);
    FHP->AttachSelection(FSelection.get());
    FLM->AttachSelection(FSelection.get());
    // A target of either kind would refer to a layer just replaced, so the target moves to the
    // output.
    if (FTargetKind == osHP || FTargetKind == osLM) SetTarget(osOutput);
}

void TMyFilter::RestoreStep1Mask() {
    TDABSelect& selection = *FSelection;
    selection.Deselect();
    const TRect& r = FStep1MaskRect;
    if (selection.HasHardMask()) {
        // Only the part of the kept rectangle that both the kept mask and the selection
        // still hold (the photo may have been turned or resized meanwhile).
        const int x0 = std::max(r.Left, selection.Left);
        // The kept array's own size limits the range as well as its rectangle, so no column past
        // the array is read. With r 10..60 and a selection 40 wide at 0, x runs 10..39 and reads
        // kept columns 0..29.
        const int x1 = std::min({r.Right, r.Left + FStep1Mask.width(), selection.Left + selection.W});
        const int y0 = std::max(r.Top, selection.Top);
        const int y1 = std::min({r.Bottom, r.Top + FStep1Mask.height(), selection.Top + selection.H});
        // The masks are indexed by column, so each memcpy moves one vertical run. Testing y0 < y1
        // here keeps a negative height from becoming a huge size_t.
        for (int x = x0; x < x1 && y0 < y1; ++x)
            std::memcpy(selection.HardMask[x - selection.Left] + (y0 - selection.Top),
                        FStep1Mask[x - r.Left] + (y0 - r.Top), size_t(y1 - y0) * sizeof(bool));
    }
    selection.SetHasSelection(true);
    selection.Feather(FStep1Feather);
    FStep1Mask = TBoolArray();
}

// Each known step clears FHistory, so its entries do not outlive the change; a step number outside
// 1..3 changes nothing. The old step decides what must be restored or started.
void TMyFilter::SetStep(int Step) {
    const int old = FStep;
    switch (Step) {
    case 1:
        FDisplayKind = osOutput;
        FRetouchMaskShown = false;
        FPrevStep = old;
        FStep = 1;
        if (FHistory) FHistory->Clear();
        SetTarget(osOutput);
        ResetOutputFromOriginal();
        // Step 3 is the one that stores this mask, so coming from elsewhere there is nothing to
        // give back.
        if (old == 3) RestoreStep1Mask();
        if (FHP->W > 1 || FLM->W > 1) ResetRetouchLayers();
        // Without retouch layers the output is no blend: a later recompute must not
        // mix the placeholders into it.
        FIsSelected = false;
        FBackToStep1 = false;
        break;
    case 2:
        FDisplayKind = osOutput;
        FRetouchMaskShown = true;
        FPrevStep = old;
        // From step 1 the retouch has to be started; an empty rectangle from StartRetouch leaves
        // the target as it was. From another step the output is recomputed instead, after the mask
        // kept by step 3 is back.
        if (old == 1) {
            FStep = 2;
            if (!RectIsEmpty(StartRetouch(true))) SetTarget(osLM);
        } else {
            if (old == 3) RestoreStep1Mask();
            TRect bounds;
            FSelection->GetBounds(bounds);
            FStep = 2;
            SetTarget(osLM);
            RecomputeOutput(false);
        }
        if (FHistory) FHistory->Clear();
        FBackToStep1 = true;
        break;
    case 3: {
        TRect bounds;
        GetSelectionBounds(bounds);
        FStep1MaskRect = bounds;
        FStep1Mask = TBoolArray();
        const TDABSelect& selection = *FSelection;
        if (!RectIsEmpty(bounds)) {
            // The array covers just the bounds, so indexes shift: with bounds.Left 30 and
            // selection.Left 10, kept column 0 comes from mask column 20. Empty bounds leave an
            // empty array.
            FStep1Mask.reset(bounds.Right - bounds.Left, bounds.Bottom - bounds.Top);
            for (int x = 0; x < FStep1Mask.width(); ++x)
                std::memcpy(FStep1Mask[x],
                            selection.HardMask[x + bounds.Left - selection.Left] +
                                (bounds.Top - selection.Top),
                            size_t(FStep1Mask.height()) * sizeof(bool));
        }
        // Mask and feather width are both read before Deselect, so that call cannot affect what is
        // kept.
        FStep1Feather = selection.FeatherWidth;
        FSelection->Deselect();
        FRetouchMaskShown = false;
        FDisplayKind = osOutput;
        FPrevStep = old;
        FStep = 3;
        SetTarget(osOutput);
        if (FHistory) FHistory->Clear();
        FBackToStep1 = true;
        break;
    }
    default:
        break;
    }
}

// ---- saved selection ----

void TMyFilter::SaveSelection() {
    const TDABSelect& selection = *FSelection;
    // The copy is filled completely before it replaces an earlier one. It takes the size, masks
    // and active flag, but not the feather width.
    auto copy = std::make_unique<TDABSelect>(selection.W, selection.H, selection.HasHardMask());
    copy->Mask.Pixels() = selection.Mask.Pixels();
    copy->HardMask = selection.HardMask;
    copy->HasSelection = selection.HasSelection;
    FSavedSelection = std::move(copy);
}

// The saved copy stays in place, so it can be restored repeatedly; without one the selection is
// left unchanged.
void TMyFilter::RestoreSelection() {
    if (!FSavedSelection) return;
    TDABSelect& selection = *FSelection;
    if (FSavedSelection->W == selection.W && FSavedSelection->H == selection.H) {
        selection.Mask.Pixels() = FSavedSelection->Mask.Pixels();
        // A copy saved without a hard mask must not overwrite the one the selection has.
        if (FSavedSelection->HasHardMask()) selection.HardMask = FSavedSelection->HardMask;
    } else {
        // A copy of another size (the photo was turned or resized) gives what overlaps.
        selection.Deselect();
        selection.CopyOverlap(*FSavedSelection);
    }
    // Set last, so that Deselect and CopyOverlap above do not decide the final flag.
    selection.HasSelection = FSavedSelection->HasSelection;
}

void TMyFilter::FreeSavedSelection() {
    FSavedSelection.reset();
}

// ---- brushes and switches ----

void TMyFilter::SetBrush(int Radius, int Hardness, int Opacity, int Colour, uint8_t Kind) {
    const auto setBrush = [&](TDABBase& element, int hardness, int opacity) {
        element.SetRadius(Radius);
        element.SetHardness(hardness);
        element.SetOpacity(opacity);
    };
    // Kinds 0 and 3 force hardness 255, kind 4 takes the caller's, and only kind 1 uses Colour and
    // Opacity. Kind 3 also requires step 2; other kinds are ignored.
    switch (Kind) {
    case 0:
        setBrush(*FSelection, 255, 0);
        break;
    case 1:
        // Keeps the low 24 bits: 0xFF123456 becomes 0x123456.
        FTarget->SetColor(uint32_t(Colour) & 0xFFFFFFu);
        setBrush(*FTarget, Hardness, Opacity);
        break;
    case 3:
        if (FStep == 2 && FRetouchMask) setBrush(*FRetouchMask, 255, 0);
        break;
    case 4:
        if (FRetouchMask) setBrush(*FRetouchMask, Hardness, 0);
        break;
    default:
        break;
    }
}

// Only stores the values; unlike SetHighlightClip it does not recompute the output.
void TMyFilter::SetHighContrast(bool Use, int Opacity) {
    FRetouchParams.prUseHContrast = Use;
    FRetouchParams.prHCOpacity = Opacity;
}

void TMyFilter::SetHighlightClip(bool Use) {
    FRetouchParams.pruseHLClip = Use;
    RecomputeOutput(false);
}

void TMyFilter::ClearRetouchMask() {
    if (FRetouchMask) FRetouchMask->Deselect();
}

} // namespace tessel
