// TMyFilter: the preview region (the visible part of the view at screen resolution,
// where adjustment previews work), colour picking, and the layers rebuilt as copies of
// one another.
#include <algorithm>
#include <cmath>

#include "engine/core.h"
#include "platform/Parallel.h"

namespace tessel {

namespace {

// Dst becomes a copy of Src: size, position, corner points, alpha state and pixels. The
// object stays the same, so whatever refers to it (target, composite, attachments,
// brush settings) stays valid.
void copyInto(TDABLayer& Dst, const TDABLayer& Src) {
    // Attachments, brush settings and the target are not carried over, so callers that need Dst
    // tied to a particular mask or selection must attach it after this call.
    Dst.R = Src.R;
    Dst.G = Src.G;
    Dst.B = Src.B;
    // Cloned, so an edit to one layer's alpha never reaches the other; a Src without alpha also
    // removes the one Dst had.
    Dst.Alpha = Src.Alpha ? std::make_unique<TChannel>(*Src.Alpha) : nullptr;
    Dst.W = Src.W;
    Dst.H = Src.H;
    Dst.TDABBase::SetPosition(Src.Left, Src.Top);
}

// Red sits in the lowest byte: (1, 2, 3) gives 0x030201. The values must be within 0..255, because
// a larger one would spill into the next channel.
uint32_t packRGB(int R, int G, int B) {
    return uint32_t(R) | uint32_t(G) << 8 | uint32_t(B) << 16;
}

// Where region pixel (i, j) lies in the image, and the block a zoomed-out pixel covers.
struct TRegionGeometry {
    // Image pixels per view pixel: 2 at a zoom of 50, 0.5 at 200.
    double Inv = 1;
    int L = 0, T = 0, R = 0, B = 0; // visible rectangle in view coordinates
    // Where the image's left and top edges lie in the view; 0 or negative, negative once scrolled.
    int E = 0, F = 0;
    bool Empty() const { return R <= L || B <= T; }
    // First image column of region column I. At zoom 50 with L = 0 and E = -10, column 3 starts at
    // 20 + 6 = 26, and S(3) = 28 - 1 = 27, so it covers columns 26 and 27. Ky and Rw do the same
    // for rows.
    double U(int I) const { return (L - E) * Inv + I * Inv; }
    int Mx(int I) const { return int(U(I)); }
    int Ky(int J) const { return int((T + J - F) * Inv); }
    int S(int I) const { return int(U(I) + Inv) - 1; }
    int Rw(int J) const { return int((T + J - F + 1) * Inv) - 1; }
};

// Zoom must be at least 1, since it is divided by; both callers check this. For a width of 1000,
// zoom 50, Offset.X = -100 and a view from 0 to 300, the image ends at view column 400, so R stays
// 300 and region column 0 shows image column 200.
TRegionGeometry regionGeometry(int Zoom, TPoint Offset, const TRect& ViewRect, int Width, int Height) {
    TRegionGeometry g;
    const double s = Zoom / 100.0;
    g.Inv = 100.0 / Zoom;
    g.E = std::min(Offset.X, 0);
    g.F = std::min(Offset.Y, 0);
    g.L = std::max(ViewRect.Left, g.E);
    g.T = std::max(ViewRect.Top, g.F);
    g.R = std::min(ViewRect.Right, int(s * Width + g.E));
    g.B = std::min(ViewRect.Bottom, int(s * Height + g.F));
    return g;
}

// Sample positions of a zoomed-out region pixel: 8 below 50 %, 4 corners below 100 %,
// the pixel alone from 100 % on.
int samplePositions(int Zoom, int Q, int N, int S, int R, TPoint* Points) {
    // (Q, N) is the block's top-left pixel and (S, R) its bottom-right. The eight positions are
    // the corners and edge midpoints, not the centre; Points needs room for all of them.
    Points[0] = {Q, N};
    if (Zoom >= 100) return 1;
    Points[1] = {Q, R};
    Points[2] = {S, N};
    Points[3] = {S, R};
    if (Zoom >= 50) return 4;
    Points[4] = {Q, (N + R) >> 1};
    Points[5] = {(Q + S) >> 1, N};
    Points[6] = {S, (N + R) >> 1};
    Points[7] = {(Q + S) >> 1, R};
    return 8;
}

uint8_t alphaOf(const TDABLayer* Layer, int X, int Y) {
    if (!Layer) return 0;
    return Layer->Alpha ? Layer->Alpha->GetPixel(X, Y) : 255;
}

} // namespace

// ---- preview region ----

void TMyFilter::CreateRegion(int Zoom, TPoint Offset, const TRect& ViewRect) {
    // Done before the checks, so a zoom below 1 or an image outside the view leaves no region at
    // all rather than a stale one.
    FreeRegion();
    if (Zoom < 1) return;
    SetCheckerZoom(100);
    const TRegionGeometry g = regionGeometry(Zoom, Offset, ViewRect, FWidth, FHeight);
    if (g.Empty()) return;
    const int w = g.R - g.L, h = g.B - g.T;
    auto region = std::make_unique<TDABLayer>(w, h);
    region->CreateAlpha();
    auto selection = std::make_unique<TDABSelect>(w, h, false);
    const TDABSelect& main = *FSelection;
    const int clampX = FWidth - 1, clampY = FHeight - 1;

    // Each column of the region is its own job: strips of columns on all cores.
    parallelStrips(size_t(w), 8, [&](size_t begin, size_t end) {
        // A job writes only its own columns and keeps its sums local, so the strips need no
        // locking.
        for (int i = int(begin); i < int(end); ++i) {
            // Rounding can carry a position past the last pixel, and above 100 % S gives -1 for
            // the first column (int(0 + 0.5) - 1 at zoom 200), hence the lower bound as well.
            const int mx = std::min(g.Mx(i), clampX), sx = std::clamp(g.S(i), 0, clampX);
            for (int j = 0; j < h; ++j) {
                const int ky = std::min(g.Ky(j), clampY), ry = std::clamp(g.Rw(j), 0, clampY);
                TPoint points[8];
                const int count = samplePositions(Zoom, mx, ky, sx, ry, points);
                int sums[5] = {0, 0, 0, 0, 0}; // B, G, R, alpha, mask
                for (int k = 0; k < count; ++k) {
                    const int x = points[k].X, y = points[k].Y;
                    if (FStep == 4) {
                        uint8_t pixel[3];
                        CompositePixel(x, y, pixel);
                        sums[0] += pixel[0], sums[1] += pixel[1], sums[2] += pixel[2];
                    } else {
                        sums[0] += FTarget->B.GetPixel(x, y);
                        sums[1] += FTarget->G.GetPixel(x, y);
                        sums[2] += FTarget->R.GetPixel(x, y);
                        sums[3] += alphaOf(FTarget, x, y);
                        sums[4] += main.Mask.GetPixel(x, y);
                    }
                }
                region->B.Column(i)[j] = uint8_t(sums[0] / count);
                // The mean is truncated: samples 10, 10, 11 and 12 sum to 43 and give 10.
                region->G.Column(i)[j] = uint8_t(sums[1] / count);
                region->R.Column(i)[j] = uint8_t(sums[2] / count);
                if (FStep != 4) {
                    if (FTarget->HasAlpha()) region->Alpha->Column(i)[j] = uint8_t(sums[3] / count);
                    selection->Mask.Column(i)[j] = uint8_t(sums[4] / count);
                    continue;
                }
                // Where the target layer shows through the composite.
                const int jacketAlpha = FComposite.FHasJacket ? alphaOf(FJacket.get(), mx, ky) : 0;
                const int portraitAlpha = FComposite.FHasPortrait ? alphaOf(FOutput.get(), mx, ky) : 0;
                // The portrait counts only where the jacket leaves room. With jacket alpha 55 and
                // portrait alpha 128 it gets 200 * 128 >> 8 = 100, and the layer behind both gets
                // 255 - 55 - 100 = 100. These weights use the block's top-left pixel, not an
                // average.
                const int portrait = (255 - jacketAlpha) * portraitAlpha >> 8;
                const int selected = main.Mask.GetPixel(mx, ky);
                int value;
                // For the jacket the selection adds to the visible area (maximum); for the other
                // targets it restricts it (minimum).
                if (FTargetKind == osJacket) {
                    value = jacketAlpha;
                    if (main.HasSelection) value = std::max(value, selected);
                } else {
                    value = FTargetKind == osOutput ? portrait : 255 - jacketAlpha - portrait;
                    if (main.HasSelection) value = std::min(value, selected);
                }
                selection->Mask.Column(i)[j] = uint8_t(std::clamp(value, 0, 255));
            }
        }
    });
    // At step 4 the mask holds visibility and must take effect even when the user has selected
    // nothing.
    selection->HasSelection = FStep == 4 ? true : main.HasSelection;
    FRegion = std::move(region);
    FRegionSelection = std::move(selection);
    FRegion->AttachSelection(FRegionSelection.get());
}

// Refills the colours of the region made by CreateRegion and leaves its alpha and mask alone. The
// same Zoom, Offset and ViewRect are needed for the pixels to land where they were.
void TMyFilter::CreateRotatedJacketRegion(int Zoom, TPoint Offset, const TRect& ViewRect,
                                          double AngleDegrees) {
    if (!FRegion || Zoom < 1) return;
    const double angle = AngleDegrees * M_PI / 180, c = std::cos(angle), s = std::sin(angle);
    const double cx = FTarget->Left + FTarget->W / 2.0, cy = FTarget->Top + FTarget->H / 2.0;
    const TRegionGeometry g = regionGeometry(Zoom, Offset, ViewRect, FWidth, FHeight);
    // Bounded by the existing region, so a differing view cannot write past its columns; an empty
    // geometry gives no passes.
    const int w = std::min(g.R - g.L, FRegion->W), h = std::min(g.B - g.T, FRegion->H);
    // Clamped before the cast, because converting a double outside int's range is undefined.
    const auto rounded = [](double v) { return int(std::nearbyint(std::clamp(v, -1e9, 1e9))); };
    for (int i = 0; i < w; ++i) {
        const int mx = g.Mx(i);
        for (int j = 0; j < h; ++j) {
            const int ky = g.Ky(j);
            // Maps backwards, from the shown pixel to the target pixel to read, so no holes
            // appear. At 90 degrees a pixel 10 to the right of the centre reads the one 10 above
            // it.
            const int rx = rounded(cx + c * (mx - cx) + s * (ky - cy));
            const int ry = rounded(cy + c * (ky - cy) - s * (mx - cx));
            uint8_t pixel[3];
            if (FStep == 4) {
                CompositeRead(mx, ky, FTarget, rx, ry, 110, pixel);
            } else {
                pixel[0] = FTarget->B.GetPixel(rx, ry);
                pixel[1] = FTarget->G.GetPixel(rx, ry);
                pixel[2] = FTarget->R.GetPixel(rx, ry);
            }
            FRegion->B.Column(i)[j] = pixel[0];
            FRegion->G.Column(i)[j] = pixel[1];
            FRegion->R.Column(i)[j] = pixel[2];
        }
    }
    if (FRegionSelection) FRegionSelection->HasSelection = FStep == 4 ? true : FSelection->HasSelection;
}

void TMyFilter::FreeRegion() {
    FRegion.reset();
    FRegionSelection.reset();
    // What the preview work layers keep was made from this region.
    FBlurWorkKey = {};
    FShadowHighlightCache = {};
}

// ---- colour picking ----

uint32_t TMyFilter::GetColorAt(int X, int Y) const {
    if (FStep != 4) return FTarget->GetColorAt(X, Y, 1);
    int sums[3] = {0, 0, 0};
    // Averages a 3 x 3 block. The sums are in B, G, R order, so they are swapped when packed.
    for (int x = X - 1; x <= X + 1; ++x)
        for (int y = Y - 1; y <= Y + 1; ++y) {
            uint8_t pixel[3];
            CompositePixel(x, y, pixel);
            for (int c = 0; c < 3; ++c)
                sums[c] += pixel[c];
        }
    return packRGB(sums[2] / 9, sums[1] / 9, sums[0] / 9);
}

// A held preview backup takes precedence over the region. With neither, the result is 0, which a
// caller cannot tell from black.
uint32_t TMyFilter::GetRegionColorAt(int X, int Y) const {
    const TDABLayer* layer = FBackupKind == osPreview && FBackup ? FBackup.get() : FRegion.get();
    return layer ? layer->GetColorAt(X, Y, 1) : 0;
}

// osOutput yields the current target, which need not be FOutput. FOutput is the fallback, also for
// a preview without a region.
TDABLayer* TMyFilter::GetDisplayedLayer() const {
    if (FDisplayKind == osOutput) return FTarget;
    if (FDisplayKind == osOrig) return FOriginal.get();
    if (FDisplayKind == osPreview && FRegion) return FRegion.get();
    return FOutput.get();
}

// ---- layers rebuilt from one another ----

void TMyFilter::ResetOutputFromOriginal() {
    copyInto(*FOutput, *FOriginal);
    FOutput->AttachStrokeMask(FStrokeMask.get());
    FOutput->AttachSelection(FSelection.get());
}

void TMyFilter::CommitOutputToOriginal() {
    // Has to come first: the next line overwrites the pixels of FOriginal.
    KeepUneditedCopy();
    copyInto(*FOriginal, *FOutput);
    FOriginal->AttachStrokeMask(FStrokeMask.get());
    FOriginal->AttachSelection(FSelection.get());
}

// The region takes the original's full size here, not the view's, and therefore uses the main
// selection instead of FRegionSelection.
void TMyFilter::ResetRegionFromOriginal() {
    if (!FRegion) FRegion = std::make_unique<TDABLayer>(0, 0);
    copyInto(*FRegion, *FOriginal);
    FRegion->AttachStrokeMask(FStrokeMask.get());
    FRegion->AttachSelection(FSelection.get());
}

// The pixels come from FOutput, and the copy is detached from both masks so that neither limits
// work on it.
void TMyFilter::RefreshTmpOriginal() {
    if (!FTmpOriginal) FTmpOriginal = std::make_unique<TDABLayer>(0, 0);
    FUneditedIsOriginal = false;
    copyInto(*FTmpOriginal, *FOutput);
    FTmpOriginal->AttachStrokeMask(nullptr);
    FTmpOriginal->AttachSelection(nullptr);
}

} // namespace tessel
