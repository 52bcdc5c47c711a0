/*
 * Runs the skin retouch either on the document itself or on its preview region. The preview copies
 * the region's colours and selection mask into a temporary filter without history, runs the
 * retouch there with a record scaled to the view, and copies the colours back. The document
 * supplies only the region, its selection and the reference width for that run.
 */
#include "engine/op_retouch.h"

#include "engine/core.h"

#include <vector>

namespace tessel {

namespace {

// The record for a preview at Scale: sizes in view pixels, no feather.
TRetouchParams scaledForView(const TRetouchParams& Params, double Scale) {
    // Rounded the same way as the percentage given to BuildRetouchPreviewChecked, so the scaled
    // widths and the build agree: a scale of 0.337 gives 34.
    const int Percent = int(Scale * 100 + 0.5);
    TRetouchParams P = Params;
    P.prPostCutOutR *= Scale;
    P.prLR *= Scale;
    P.prBWidth = 0;
    P.prFwidth = Params.prFwidth * Percent / 100;
    P.prRwidth = Percent * Params.prRwidth / 100;
    return P;
}

// The reduced width against the width the record was chosen for; 0 with neither.
double reducedRatio(const TMyFilter& Document, const TRetouchParams& Params) {
    // Takes the unscaled record, since the document's selection is not scaled to the view either.
    // A reduced width of 300 gives 0.5 for a face width of 600, or 0.25 for a selection 1200 wide
    // when no face width is set.
    int Reference = Params.prFwidth;
    if (Reference < 1) {
        TRect Bounds;
        Document.GetSelectionBounds(Bounds);
        Reference = RectIsEmpty(Bounds) ? 0 : Bounds.Right - Bounds.Left;
    }
    return Reference > 0 ? double(Params.prRwidth) / Reference : 0.0;
}

void previewOnRegion(TMyFilter& Document, const TRetouchParams& Params, double Scale) {
    TDABLayer& Region = *Document.FRegion;
    TDABSelect& Selection = *Document.FRegionSelection;
    const int W = Region.W, H = Region.H;
    TRect Bounds;
    Selection.GetBounds(Bounds);
    if (W < 1 || H < 1 || RectIsEmpty(Bounds)) return;
    const size_t N = size_t(W) * size_t(H);
    // Red, green and blue lie one after another, N bytes each; the same buffer later carries the
    // result back.
    std::vector<uint8_t> Planes(3 * N), Mask(N);
    Region.R.CopyToBuffer(Planes.data(), W, H);
    Region.G.CopyToBuffer(Planes.data() + N, W, H);
    Region.B.CopyToBuffer(Planes.data() + 2 * N, W, H);
    Selection.Mask.CopyToBuffer(Mask.data(), W, H);

    auto Work =
        TMyFilter::CreateWithoutHistory(Planes.data(), Planes.data() + N, Planes.data() + 2 * N, W, H);
    Work->SelectAll();
    // Replaces the full selection with the region's own mask, so partial coverage reaches the
    // retouch.
    Work->GetSelection()->LoadFromBuffer(Mask.data(), W, H);
    Work->GetSelection()->SetHasSelection(true);
    Work->SetRetouchParams(scaledForView(Params, Scale));
    Work->BuildRetouchPreviewChecked(int(Scale * 100 + 0.5), reducedRatio(Document, Params));

    const TDABLayer& Out = *Work->FOutput;
    Out.R.CopyToBuffer(Planes.data(), W, H);
    Out.G.CopyToBuffer(Planes.data() + N, W, H);
    Out.B.CopyToBuffer(Planes.data() + 2 * N, W, H);
    Region.R.CopyFromBuffer(Planes.data(), W, H);
    Region.G.CopyFromBuffer(Planes.data() + N, W, H);
    Region.B.CopyFromBuffer(Planes.data() + 2 * N, W, H);
}

} // namespace

void Apply(TMyFilter& Document, const TRetouchParams& Params, const TApplyMode& Mode) {
    if (!Mode.Preview) {
        Document.SetRetouchParams(Params);
        Document.RebuildRetouch();
        return;
    }
    // The region's selection is tested here because previewOnRegion dereferences it
    // unconditionally.
    if (!StartPreview(Document) || !Document.FRegionSelection) return;
    previewOnRegion(Document, Params, Mode.WorkScale());
}

} // namespace tessel
