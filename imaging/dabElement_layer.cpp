// TDABLayer: planes, geometry, copying, compositing, histograms and bitmaps.
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "imageio/ImageFile.h"
#include "imaging/dabElement.h"
#include "imaging/dabElement_detail.h"

namespace tessel {

// Keeps a layer's R, G and B planes and its optional Alpha plane in step while the layer is
// resized, moved, rotated, copied, composited, sampled and exchanged with bitmaps. Size changes
// run on the planes first, and W and H are then read back from R, so the planes have to end at one
// common size. Rectangles and GetPixel use coordinates that include Left and Top, while Column
// takes an index counted from the layer's own left edge. Where a source has no Alpha, overlap
// copies, compositing and blended resizes treat it as opaque, 255.
TDABLayer::TDABLayer(int Width, int Height) : TDABLayer(Width, Height, 0, 0) {}

TDABLayer::TDABLayer(int Width, int Height, int NewLeft, int NewTop)
    : TDABBase(Width, Height, NewLeft, NewTop), R(Width, Height, NewLeft, NewTop),
      G(Width, Height, NewLeft, NewTop), B(Width, Height, NewLeft, NewTop) {}

// Alpha is visited only when it exists, so callers can apply one geometric change to a layer with
// or without it and keep the planes aligned.
template <class F> void TDABLayer::ForEachPlane(F&& Apply) {
    Apply(R);
    Apply(G);
    Apply(B);
    if (Alpha) Apply(*Alpha);
}

// Call this after the planes have changed size. Only R is consulted, so G, B and Alpha must
// already match it.
void TDABLayer::TakeSizeFromPlanes() {
    W = R.Width();
    H = R.Height();
}

// ---- size and planes ----

void TDABLayer::SetSize(int Width, int Height) {
    Width = std::max(Width, 0);
    Height = std::max(Height, 0);
    // An unchanged size returns with the pixels intact, so a caller cannot count on SetSize to
    // clear the layer.
    if (Width == W && Height == H) return;
    W = Width;
    H = Height;
    R = TChannel(W, H, Left, Top);
    G = TChannel(W, H, Left, Top);
    B = TChannel(W, H, Left, Top);
    // CreateAlpha reads W and H, which is why they are set first. The old alpha values are lost
    // and the new plane starts opaque.
    if (Alpha) CreateAlpha();
}

void TDABLayer::AssignPlanes(TPixelArray NewR, TPixelArray NewG, TPixelArray NewB,
                             std::optional<TPixelArray> NewAlpha) {
    const auto sameSize = [&](const TPixelArray& p) {
        return p.width() == NewR.width() && p.height() == NewR.height();
    };
    // The sizes are compared before anything is moved, so a throw leaves the layer as it was. The
    // check also reads NewR through a reference and would be meaningless after the moves below.
    if (!sameSize(NewG) || !sameSize(NewB) || (NewAlpha && !sameSize(*NewAlpha)))
        throw std::invalid_argument("TDABLayer::AssignPlanes: planes of different sizes");
    R.AssignPixels(std::move(NewR));
    G.AssignPixels(std::move(NewG));
    B.AssignPixels(std::move(NewB));
    if (NewAlpha) {
        if (!Alpha) Alpha = std::make_unique<TChannel>(0, 0, Left, Top);
        Alpha->AssignPixels(std::move(*NewAlpha));
    } else if (Alpha && (Alpha->Width() != R.Width() || Alpha->Height() != R.Height())) {
        CreateAlpha(); // an alpha plane of the old size would no longer cover the layer
    }
    TakeSizeFromPlanes();
}

void TDABLayer::LoadPlanes(const uint8_t* BufR, const uint8_t* BufG, const uint8_t* BufB, int Width,
                           int Height) {
    R.CopyFromBuffer(BufR, Width, Height);
    G.CopyFromBuffer(BufG, Width, Height);
    B.CopyFromBuffer(BufB, Width, Height);
}

void TDABLayer::LoadPlanesResized(const uint8_t* BufR, const uint8_t* BufG, const uint8_t* BufB, int Width,
                                  int Height) {
    // The target is the layer's present size: the buffers are fitted to the layer, and W and H
    // stay as they are.
    const int NewW = W, NewH = H;
    R.LoadRowsResized(BufR, Width, Height, NewW, NewH);
    G.LoadRowsResized(BufG, Width, Height, NewW, NewH);
    B.LoadRowsResized(BufB, Width, Height, NewW, NewH);
}

// ---- alpha ----

void TDABLayer::CreateAlpha() {
    // W and H must already hold the final size. An existing Alpha is replaced, not kept.
    Alpha = std::make_unique<TChannel>(W, H, Left, Top);
    detail::fill(Alpha->Pixels(), uint8_t(255));
    // The new plane takes over R's corners so that it shares the geometry already set on the
    // colour planes.
    Alpha->SetCorners(R.Corners());
}

void TDABLayer::FillAlphaOpaque() {
    if (Alpha) detail::fill(Alpha->Pixels(), uint8_t(255));
}

// ---- attachments ----

void TDABLayer::ClearStrokeMaskRect(const TRect& Rect) {
    if (!StrokeMask) return;
    TChannel& m = *StrokeMask;
    const int x0 = std::max(Rect.Left, m.Left()), x1 = std::min(Rect.Right, m.Left() + m.Width());
    const int y0 = std::max(Rect.Top, m.Top()), y1 = std::min(Rect.Bottom, m.Top() + m.Height());
    // Without this return a negative height would turn into a huge size_t in memset. With mask
    // rows 0 to 40 and a Rect from 50 to 60, y0 is 50 and y1 is 40. An empty column range needs no
    // test, as the loop then does not run.
    if (y1 <= y0) return;
    for (int x = x0; x < x1; ++x)
        std::memset(m.Column(x - m.Left()) + (y0 - m.Top()), 0, size_t(y1 - y0));
}

void TDABLayer::ClearStrokeMask() {
    if (StrokeMask) StrokeMask->Clear();
}

// Null means that no selection restricts the operation, either because none is attached or because
// HasSelection is false. The returned plane belongs to Selection and must not outlive it.
const TChannel* TDABLayer::ActiveSelectionMask() const {
    return Selection && Selection->HasSelection ? &Selection->Mask : nullptr;
}

// ---- geometry ----

void TDABLayer::SetPosition(int NewLeft, int NewTop) {
    TDABBase::SetPosition(NewLeft, NewTop);
    ForEachPlane([&](TChannel& p) { p.SetPosition(NewLeft, NewTop); });
}

void TDABLayer::SetCorners(TPoint TopLeft, TPoint BottomLeft, TPoint TopRight, TPoint BottomRight) {
    std::array<TPoint, 4> corners{};
    corners[kTopLeft] = TopLeft;
    corners[kBottomLeft] = BottomLeft;
    corners[kTopRight] = TopRight;
    corners[kBottomRight] = BottomRight;
    ForEachPlane([&](TChannel& p) { p.SetCorners(corners); });
}

void TDABLayer::Rotate90(bool CounterClockwise) {
    ForEachPlane([&](TChannel& p) { CounterClockwise ? p.Rotate90CCW() : p.Rotate90CW(); });
    // A quarter turn swaps the sides, so a 40 × 30 layer becomes 30 × 40. Left and Top are not
    // adjusted here.
    TakeSizeFromPlanes();
}

void TDABLayer::Mirror() {
    ForEachPlane([](TChannel& p) { p.Mirror(); });
}

void TDABLayer::RotateAngle(double Degrees) {
    ForEachPlane([&](TChannel& p) { p.RotateAngle(Degrees); });
    // The old size is saved before TakeSizeFromPlanes overwrites it, because the new position is
    // computed from both sizes.
    const int oldW = W, oldH = H;
    TakeSizeFromPlanes();
    // The layer's centre stays in place as its bounds change. With Left 10 and a width going from
    // 100 to 120, the new Left is 10 + 50 - 60 = 0, and the centre remains at 60. SetPosition then
    // moves the planes along with the layer.
    SetPosition(int(std::nearbyint(Left + oldW / 2.0 - W / 2.0)),
                int(std::nearbyint(Top + oldH / 2.0 - H / 2.0)));
}

// ---- resizing ----

void TDABLayer::ResizeToWidth(int NewW) {
    ForEachPlane([&](TChannel& p) { p.ResizeToWidth(NewW); });
    TakeSizeFromPlanes();
}

void TDABLayer::Resize(int NewW, int NewH) {
    ForEachPlane([&](TChannel& p) { p.Resize(NewW, NewH); });
    TakeSizeFromPlanes();
}

void TDABLayer::ResizeLineFit(int NewW, int NewH) {
    R.ResizeLineFit(NewW, NewH);
    G.ResizeLineFit(NewW, NewH);
    B.ResizeLineFit(NewW, NewH);
    // Alpha goes through the plain Resize, yet must reach the same size as the colour planes.
    if (Alpha) Alpha->Resize(NewW, NewH);
    TakeSizeFromPlanes();
}

void TDABLayer::ResampleFrom(const TDABLayer& Source, const TRect& Rect) {
    R.ResampleFrom(Source.R, Rect);
    G.ResampleFrom(Source.G, Rect);
    B.ResampleFrom(Source.B, Rect);
    // Alpha is resampled only when both layers have one. Otherwise this layer's alpha values stay
    // unchanged.
    if (Alpha && Source.Alpha) Alpha->ResampleFrom(*Source.Alpha, Rect);
}

void TDABLayer::ResizeBlend(int NewW, int NewH, const TDABLayer& Base, TDABSelect* MixSelection,
                            double Opacity) {
    const TChannel* colourMask = MixSelection && MixSelection->HasSelection ? &MixSelection->Mask : nullptr;
    R.ResizeBlend(NewW, NewH, Base.R, colourMask, Opacity);
    G.ResizeBlend(NewW, NewH, Base.G, colourMask, Opacity);
    B.ResizeBlend(NewW, NewH, Base.B, colourMask, Opacity);
    if (Alpha) {
        const TChannel* alphaMask = MixSelection ? &MixSelection->Mask : nullptr;
        if (Base.Alpha) {
            Alpha->ResizeBlend(NewW, NewH, *Base.Alpha, alphaMask, Opacity);
        } else {
            // Base without Alpha counts as opaque, so a temporary plane of 255 with Base's size
            // and position stands in for the blend.
            TChannel opaque(Base.W, Base.H, Base.Left, Base.Top);
            detail::fill(opaque.Pixels(), uint8_t(255));
            Alpha->ResizeBlend(NewW, NewH, opaque, alphaMask, Opacity);
        }
    }
    // An attached selection is replaced by the one used for the mix, and a null MixSelection
    // detaches it. A layer that had no selection does not gain one.
    if (Selection) Selection = MixSelection;
    TakeSizeFromPlanes();
}

// ---- copying and compositing ----

void TDABLayer::CopyOverlap(const TDABLayer& Source) {
    // Alpha has to exist before its pixels are copied. A newly created one stays 255 outside the
    // overlap. If only this layer has Alpha, the whole plane becomes opaque, including the part
    // Source does not cover.
    if (Source.Alpha && !Alpha)
        CreateAlpha();
    else if (Alpha && !Source.Alpha)
        FillAlphaOpaque();
    detail::copyOverlap(R, Source.R);
    detail::copyOverlap(G, Source.G);
    detail::copyOverlap(B, Source.B);
    if (Source.Alpha) detail::copyOverlap(*Alpha, *Source.Alpha);
}

// Only the colour planes are mixed. Mask.Mask is used directly, without asking HasSelection.
void TDABLayer::MixByMask(const TDABLayer& A, const TDABLayer& Bl, const TDABSelect& Mask,
                          const TRect& Rect) {
    R.MixByMask(A.R, Bl.R, Mask.Mask, Rect);
    G.MixByMask(A.G, Bl.G, Mask.Mask, Rect);
    B.MixByMask(A.B, Bl.B, Mask.Mask, Rect);
}

void TDABLayer::CompositeOver(const TDABLayer& Back, const TDABLayer& Front, const TRect& Rect) {
    const int x0 = std::max(Rect.Left, Left), x1 = std::min(Rect.Right, Left + W);
    const int y0 = std::max(Rect.Top, Top), y1 = std::min(Rect.Bottom, Top + H);
    for (int x = x0; x < x1; ++x) {
        uint8_t* outR = R.Column(x - Left);
        uint8_t* outG = G.Column(x - Left);
        uint8_t* outB = B.Column(x - Left);
        uint8_t* outA = Alpha ? Alpha->Column(x - Left) : nullptr;
        for (int y = y0; y < y1; ++y) {
            // Both alphas are read before outA is written, and each plane's inputs before its
            // output, so this layer may itself be Back or Front.
            const int af = Front.Alpha ? Front.Alpha->GetPixel(x, y) : 255;
            int b = 255 - af;
            // The back layer gets what the front leaves, scaled by its own alpha. With af 128 and
            // a back alpha of 128, b is 127 * 128 / 255 = 63 and a is 191. Front 200 over back 100
            // then gives (200 * 128 + 63 * 100) / 191 = 167. Divisions truncate.
            if (Back.Alpha) b = b * Back.Alpha->GetPixel(x, y) / 255;
            const int a = af + b;
            const int i = y - Top;
            if (a > 0) {
                outR[i] = uint8_t((Front.R.GetPixel(x, y) * af + b * Back.R.GetPixel(x, y)) / a);
                outG[i] = uint8_t((Front.G.GetPixel(x, y) * af + b * Back.G.GetPixel(x, y)) / a);
                outB[i] = uint8_t((Front.B.GetPixel(x, y) * af + b * Back.B.GetPixel(x, y)) / a);
                if (outA) outA[i] = uint8_t(Back.Alpha ? a : 255);
            } else {
                // Here a is 0, so both layers are fully transparent and the division above is
                // impossible. The back colour is kept under alpha 0.
                outR[i] = Back.R.GetPixel(x, y);
                outG[i] = Back.G.GetPixel(x, y);
                outB[i] = Back.B.GetPixel(x, y);
                if (outA) outA[i] = 0;
            }
        }
    }
}

void TDABLayer::MaskedBlend(uint8_t ValueR, uint8_t ValueG, uint8_t ValueB, const TDABLayer& Source,
                            const TRect& Rect, double Opacity) {
    const TChannel* mask = ActiveSelectionMask();
    R.OverlayValueRect(ValueR, Source.R, mask, Rect, Opacity);
    G.OverlayValueRect(ValueG, Source.G, mask, Rect, Opacity);
    B.OverlayValueRect(ValueB, Source.B, mask, Rect, Opacity);
}

// ---- queries ----

namespace {
uint32_t packRGB(int r, int g, int b) {
    // Red takes the lowest byte: (1, 2, 3) packs to 0x030201. Each value must lie in 0..255 or it
    // would spill into its neighbour.
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}
} // namespace

uint32_t TDABLayer::GetColorAt(int X, int Y, int Mode) const {
    if (Mode == 0) return packRGB(R.GetPixel(X, Y), G.GetPixel(X, Y), B.GetPixel(X, Y));
    // An unknown mode returns 0, which a caller cannot tell from black.
    if (Mode != 1) return 0;
    int sumR = 0, sumG = 0, sumB = 0, count = 0;
    // Mode 1 averages the 3 × 3 block clipped to the layer. A corner pixel has four samples, so
    // 10, 20, 30 and 41 give 101 / 4 = 25. A point too far outside has no samples and yields 0.
    for (int x = std::max(X - 1, Left); x <= std::min(X + 1, Left + W - 1); ++x)
        for (int y = std::max(Y - 1, Top); y <= std::min(Y + 1, Top + H - 1); ++y) {
            sumR += R.GetPixel(x, y);
            sumG += G.GetPixel(x, y);
            sumB += B.GetPixel(x, y);
            ++count;
        }
    return count ? packRGB(sumR / count, sumG / count, sumB / count) : 0;
}

void TDABLayer::GetHistograms(THistogram& HistR, THistogram& HistG, THistogram& HistB,
                              bool UseSelection) const {
    HistR.fill(0);
    HistG.fill(0);
    HistB.fill(0);
    const int64_t n = int64_t(W) * H;
    // The step applies to columns and rows alike, so the work falls with its square. A 1500 × 1000
    // layer has step 2 and at most 375000 pixels are counted. The bins are therefore sample
    // counts, not pixel totals.
    const int step = n <= 999999 ? 1 : n <= 1999999 ? 2 : n <= 2999999 ? 3 : n <= 3999999 ? 4 : 5;
    const TChannel* mask = UseSelection ? ActiveSelectionMask() : nullptr;
    for (int x = 0; x < W; x += step) {
        const uint8_t* r = R.Column(x);
        const uint8_t* g = G.Column(x);
        const uint8_t* b = B.Column(x);
        for (int y = 0; y < H; y += step) {
            // Any non-zero mask value counts the pixel in full; partial selection is not weighted.
            if (mask && mask->GetPixel(x + Left, y + Top) == 0) continue;
            ++HistR[r[y]];
            ++HistG[g[y]];
            ++HistB[b[y]];
        }
    }
    // Slot 256 holds the highest of the 256 bins. The search stops before that slot.
    for (THistogram* hist : {&HistR, &HistG, &HistB})
        (*hist)[256] = *std::max_element(hist->begin(), hist->begin() + 256);
}

// ---- bitmaps ----

void TDABLayer::LoadFromBitmap(const QImage& Bitmap) {
    const bool withAlpha = Bitmap.hasAlphaChannel();
    const QImage image = Bitmap.convertToFormat(withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    SetSize(image.width(), image.height());
    // The layout is built after SetSize because it uses the new W and H. The stride comes from the
    // image, whose rows may be padded.
    const detail::TInterleaved layout{W, H, 4, size_t(image.bytesPerLine())};
    detail::interleavedToPlanes(image.constBits(), layout, {&B, &G, &R});
    bool anyAlpha = false;
    // Alpha is kept only if some pixel has a non-zero value, since a wholly zero channel would
    // make the layer invisible. The scan ends with the first row that has one.
    for (int y = 0; y < H && withAlpha && !anyAlpha; ++y) {
        const uint8_t* row = image.constScanLine(y);
        for (int x = 0; x < W; ++x)
            anyAlpha |= row[4 * x + 3] != 0;
    }
    if (!anyAlpha) {
        DropAlpha();
        return;
    }
    if (!Alpha) CreateAlpha();
    // The colours are already loaded, so null planes are passed for them and only the fourth byte
    // of each pixel is taken.
    detail::interleavedToPlanes(image.constBits(), layout, {nullptr, nullptr, nullptr, Alpha.get()});
}

void TDABLayer::SaveToBitmap(QImage& Bitmap) const {
    Bitmap = QImage(W, H, Alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A new QImage has undefined pixels. Without Alpha no plane supplies the fourth byte, so it is
    // preset to 255.
    if (!Alpha) Bitmap.fill(0xFF000000u);
    const detail::TInterleaved layout{W, H, 4, size_t(Bitmap.bytesPerLine())};
    detail::planesToInterleaved({&B, &G, &R, Alpha.get()}, Bitmap.bits(), layout);
}

void TDABLayer::LoadFromIEBitmap(const ImageBuffer& Bitmap) {
    SetSize(Bitmap.width(), Bitmap.height());
    detail::interleavedToPlanes(Bitmap.data(), {W, H, 3, Bitmap.stride()}, {&B, &G, &R});
    if (!Bitmap.hasAlpha()) return;
    if (!Alpha) CreateAlpha();
    Alpha->CopyFromBuffer(Bitmap.alphaRow(0), W, H);
}

void TDABLayer::SaveToIEBitmap(ImageBuffer& Bitmap) const {
    // The buffer is sized before its data pointer and stride are taken, and its alpha is allocated
    // below before alphaRow is used.
    Bitmap.resize(W, H);
    detail::planesToInterleaved({&B, &G, &R}, Bitmap.data(), {W, H, 3, Bitmap.stride()});
    if (!Alpha) return;
    Bitmap.allocateAlpha();
    Alpha->CopyToBuffer(Bitmap.alphaRow(0), W, H);
}

void TDABLayer::SaveToImageFile(const std::filesystem::path& FileName) const {
    ImageBuffer image;
    SaveToIEBitmap(image);
    writeImageFile(image, FileName);
}

} // namespace tessel
