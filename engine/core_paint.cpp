// TMyFilter: painting the document into the view's 32-bit bitmap at any zoom, with the
// transparency checkerboard, the selection overlay, the step-4 composite and the display
// colour transform; and the free-transform preview painter.
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/ViewBoxes.h"
#include "engine/WorkspaceView.h"
#include "engine/core.h"
#include "imageio/myCMS.h"
#include "imaging/BlockSamples.h"
#include "imaging/Lanes.h"
#include "platform/Parallel.h"

namespace tessel {

namespace {

constexpr uint8_t kMarginGrey = 127;

using detail::TruncClamped;

TRect intersectRect(const TRect& A, const TRect& B) {
    return {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
            std::min(A.Bottom, B.Bottom)};
}

// What a painter shows: three planes (one plane three times for a grey source) with an
// optional alpha plane over the checkerboard, or the step-4 composite.
struct TPaintSource {
    const TChannel* R = nullptr;
    const TChannel* G = nullptr;
    const TChannel* B = nullptr;
    const TChannel* Alpha = nullptr;
    const TDABBase* Geometry = nullptr; // the painted element's size and position
    bool Composite = false;
    int W = 0; // painted extent: the region's size for kind 5, else the document's
    int H = 0;
    bool Exists() const { return Composite || R != nullptr; }
};

TPaintSource layerSource(const TDABLayer* Layer) {
    TPaintSource source;
    if (!Layer) return source;
    source.R = &Layer->R;
    source.G = &Layer->G;
    source.B = &Layer->B;
    source.Alpha = Layer->Alpha.get();
    source.Geometry = Layer;
    return source;
}

TPaintSource greySource(const TChannel* Plane, const TDABBase* Geometry) {
    TPaintSource source;
    source.R = source.G = source.B = Plane;
    source.Geometry = Geometry;
    return source;
}

// Pointers to the columns a row of the view reads, so a pixel costs a bounds test and a
// load: column i of the table is document column Columns[i] of the plane.
class TColumnReader {
public:
    TColumnReader() = default;
    TColumnReader(const TChannel* Plane, const std::vector<int>& Columns) {
        if (!Plane) return;
        Top = Plane->Top();
        Height = Plane->Height();
        Pointers.resize(Columns.size());
        for (size_t i = 0; i < Columns.size(); ++i) {
            const unsigned x = unsigned(Columns[i] - Plane->Left());
            Pointers[i] = x < unsigned(Plane->Width()) ? Plane->Column(int(x)) : nullptr;
        }
    }
    uint8_t At(size_t I, int Y) const {
        const uint8_t* column = Pointers.empty() ? nullptr : Pointers[I];
        const unsigned y = unsigned(Y - Top);
        return column && y < unsigned(Height) ? column[y] : 0;
    }

private:
    std::vector<const uint8_t*> Pointers;
    int Top = 0;
    int Height = 0;
};

// The readers of one source over one list of columns.
struct TSourceColumns {
    TSourceColumns() = default;
    TSourceColumns(const TPaintSource& Source, const std::vector<int>& Columns)
        : R(Source.R, Columns), G(Source.G, Columns), B(Source.B, Columns), Alpha(Source.Alpha, Columns) {}
    TColumnReader R, G, B, Alpha;
};

uint8_t overChecker(int Value, int Alpha, int Grey) {
    return uint8_t((Value * Alpha + Grey * (256 - Alpha)) >> 8);
}

void fillRect(QImage& Image, const TRect& Rect, uint8_t Value) {
    for (int y = Rect.Top; y < Rect.Bottom; ++y)
        std::memset(Image.scanLine(y) + 4 * Rect.Left, Value, size_t(Rect.Right - Rect.Left) * 4);
}

// Fills the part of Work outside Inside (a rectangle within it, or empty).
void fillMargin(QImage& Image, const TRect& Work, const TRect& Inside, uint8_t Value) {
    if (RectIsEmpty(Inside)) {
        fillRect(Image, Work, Value);
        return;
    }
    fillRect(Image, {Work.Left, Work.Top, Work.Right, Inside.Top}, Value);
    fillRect(Image, {Work.Left, Inside.Top, Inside.Left, Inside.Bottom}, Value);
    fillRect(Image, {Inside.Right, Inside.Top, Work.Right, Inside.Bottom}, Value);
    fillRect(Image, {Work.Left, Inside.Bottom, Work.Right, Work.Bottom}, Value);
}

bool hardMaskAt(const TDABSelect& Selection, int X, int Y) {
    const unsigned x = unsigned(X - Selection.Left), y = unsigned(Y - Selection.Top);
    return Selection.HasHardMask() && x < unsigned(Selection.HardMask.width()) &&
           y < unsigned(Selection.HardMask.height()) && Selection.HardMask[int(x)][y];
}

void ensure32Bit(QImage& Image) {
    if (Image.depth() != 32) Image = Image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// ---- composite ----

void TMyFilter::CompositeRead(int X, int Y, const TDABLayer* Moved, int MX, int MY, int Grey,
                              uint8_t* Pixel) const {
    TCompositeLayers set;
    set.Front = FComposite.FHasJacket ? FJacket.get() : nullptr;
    set.Middle = FComposite.FHasPortrait ? FOutput.get() : nullptr;
    set.Back = FComposite.FHasBackground ? FBackground.get() : nullptr;
    set.BackEverywhere = true;
    CompositeAt(set, FChecker, X, Y, Pixel, Moved, MX, MY, Grey);
}

void TMyFilter::CompositePixel(int X, int Y, uint8_t* Pixel) const {
    CompositeRead(X, Y, nullptr, 0, 0, -1, Pixel);
}

// ---- the view painter ----

void TMyFilter::PaintView(QImage& Image, uint8_t* MaskOut, int Zoom, TPoint Offset, const TRect& ClientRect,
                          bool OnlyDirty, bool Smooth, int Kind, bool ColourManaged) {
    if (Zoom < 1 || Image.isNull()) return;
    ensure32Bit(Image);
    if (Zoom >= 100) Smooth = false;
    if (Kind == -1) Kind = FDisplayKind;

    TPaintSource source;
    switch (Kind) {
    case osMarked: {
        const TDABSelect* shown = FRetouchMaskShown && FRetouchMask ? FRetouchMask.get() : FSelection.get();
        source = greySource(&shown->Mask, shown);
        break;
    }
    case osOutput:
    case osOutputMarked:
        if (FStep == 4)
            source.Composite = true;
        else
            source = layerSource(FOutput.get());
        break;
    case osOrig:
        source = layerSource(FOriginal.get());
        break;
    case ActiveLayer:
        source = greySource(FTarget->Alpha.get(), FTarget);
        break;
    case osPreview:
        source = layerSource(FRegion.get());
        break;
    case osTmpOutput:
        source = layerSource(FTmpOutput.get());
        break;
    case osTmpOrig:
        source = layerSource(UneditedPhoto());
        break;
    case BlurLayer: // the adjustments' work layer is shown by their own previews
        break;
    default:
        source = layerSource(FOutput.get());
        break;
    }
    if (!source.Exists()) return;
    source.W = Kind == osPreview ? FRegion->W : FWidth;
    source.H = Kind == osPreview ? FRegion->H : FHeight;

    // Work area and image area in view pixels.
    const double s = Zoom / 100.0, inv = 100.0 / Zoom;
    const int offX = Offset.X, offY = Offset.Y;
    TRect work = ClientRect;
    if (OnlyDirty) {
        const TRect& d = FDisplayRect;
        work = intersectRect({TruncClamped(d.Left * s) + offX - 1, TruncClamped(d.Top * s) + offY - 1,
                              TruncClamped(d.Right * s) + offX + 1, TruncClamped(d.Bottom * s) + offY + 1},
                             ClientRect);
    }
    work = intersectRect(work, {0, 0, Image.width(), Image.height()});
    if (RectIsEmpty(work)) return;
    const TRect area = intersectRect(
        work, {offX, offY, TruncClamped(source.W * s + offX), TruncClamped(source.H * s + offY)});
    // With a margin, the photo's pixels carry the margin's grey in their fourth byte, as
    // if the whole work area had been filled first.
    const bool margin = !(area == work);
    if (margin) fillMargin(Image, work, area, kMarginGrey);
    if (RectIsEmpty(area)) {
        ClearRect(FDisplayRect);
        return;
    }

    // Source columns of the painted view columns: Q the column shown, S the last column
    // of the block a zoomed-out pixel covers, M their middle.
    const int span = area.Right - area.Left;
    const int composite1 = source.Composite ? 0 : 1; // the composite's blocks end one further
    std::vector<int> colQ(static_cast<size_t>(span)), colS(colQ), colM(colQ);
    for (int i = 0; i < span; ++i) {
        const double u = (area.Left + i - offX) * inv;
        colQ[size_t(i)] = std::min(TruncClamped(u), source.W - 1);
        colS[size_t(i)] = std::clamp(TruncClamped(u + inv) - composite1, 0, source.W - 1);
        colM[size_t(i)] = (colQ[size_t(i)] + colS[size_t(i)]) >> 1;
    }
    const TSourceColumns atQ(source, colQ);
    TSourceColumns atS, atM;
    if (Smooth && !source.Composite) {
        atS = TSourceColumns(source, colS);
        atM = TSourceColumns(source, colM);
    }
    const TColumnReader maskAtQ(MaskOut ? &FSelection->Mask : nullptr, colQ);
    const bool eightSamples = Zoom < 50;
    // The overlay of kind 3: the retouch mask in blue while it is shown, else the
    // selection in red.
    const bool retouchShown = Kind == osOutputMarked && !source.Composite && FRetouchMaskShown;
    const bool redOverlay = Kind == osOutputMarked && !retouchShown && FSelection->HasSelection;
    const bool blueOverlay = retouchShown && FRetouchMask && FRetouchMask->HasSelection;
    const bool transform = ColourManaged && !source.Composite && GlobalCMS;
    const size_t rowBytes = size_t(span) * 4;
    const size_t stride = size_t(Image.width());

    // Source rows of the painted view rows; a row showing the same source row as the one
    // above it (zoom above 100 %) is copied from it instead of computed.
    const int rows = area.Bottom - area.Top;
    std::vector<int> rowN(static_cast<size_t>(rows)), rowR(rowN);
    std::vector<uint8_t> computed(static_cast<size_t>(rows));
    for (int j = 0; j < rows; ++j) {
        const int y = area.Top + j;
        rowN[size_t(j)] = std::min(TruncClamped((y - offY) * inv), source.H - 1);
        rowR[size_t(j)] = std::clamp(TruncClamped((y - offY + 1) * inv) - composite1, 0, source.H - 1);
        computed[size_t(j)] = Smooth || j == 0 || rowN[size_t(j)] != rowN[size_t(j - 1)];
    }

    // The overlay's tint of the view pixel showing source pixel (q, n).
    const auto tintOverlay = [&](int q, int n, uint8_t* pixel) {
        if (blueOverlay && FRetouchMask->Mask.GetPixel(q, n) != 0) {
            pixel[0] = uint8_t((pixel[0] * 3 + 255) >> 2);
            pixel[1] = uint8_t(pixel[1] * 3 >> 2);
            pixel[2] = uint8_t(pixel[2] * 3 >> 2);
        } else if (redOverlay && hardMaskAt(*FSelection, q, n)) {
            pixel[0] = uint8_t(pixel[0] * 3 >> 2);
            pixel[1] = uint8_t(pixel[1] * 3 >> 2);
            pixel[2] = uint8_t((pixel[2] * 3 + 255) >> 2);
        }
    };
    // One view pixel from the source; the planes are stored column by column, so the
    // pixels are visited in tiles, each tile's columns top to bottom.
    const auto paintPixel = [&](int i, int j, uint8_t* pixel) {
        const int q = colQ[size_t(i)], n = rowN[size_t(j)], r = rowR[size_t(j)], mid = (n + r) >> 1;
        if (source.Composite) {
            if (!Smooth && i > 0 && q == colQ[size_t(i - 1)]) {
                std::memcpy(pixel, pixel - 4, 3); // its left neighbour is already painted
            } else if (!Smooth) {
                CompositePixel(q, n, pixel);
            } else {
                const int sc = colS[size_t(i)], mc = colM[size_t(i)];
                const TPoint corners[8] = {{q, n},   {q, r},  {sc, n},   {sc, r},
                                           {q, mid}, {mc, n}, {sc, mid}, {mc, r}};
                const int count = eightSamples ? 8 : 4;
                int sums[3] = {0, 0, 0};
                for (int k = 0; k < count; ++k) {
                    uint8_t sample[3];
                    CompositePixel(corners[k].X, corners[k].Y, sample);
                    for (int c = 0; c < 3; ++c)
                        sums[c] += sample[c];
                }
                for (int c = 0; c < 3; ++c)
                    pixel[c] = uint8_t(sums[c] >> (eightSamples ? 3 : 2));
            }
        } else {
            const size_t k = size_t(i);
            int vr, vg, vb;
            if (!Smooth) {
                vr = atQ.R.At(k, n);
                vg = atQ.G.At(k, n);
                vb = atQ.B.At(k, n);
            } else {
                const auto sum = [&](const TColumnReader& q0, const TColumnReader& s0,
                                     const TColumnReader& m0) {
                    int total = q0.At(k, n) + q0.At(k, r) + s0.At(k, n) + s0.At(k, r);
                    if (eightSamples) total += q0.At(k, mid) + m0.At(k, n) + s0.At(k, mid) + m0.At(k, r);
                    return total >> (eightSamples ? 3 : 2);
                };
                vr = sum(atQ.R, atS.R, atM.R);
                vg = sum(atQ.G, atS.G, atM.G);
                vb = sum(atQ.B, atS.B, atM.B);
            }
            if (source.Alpha) {
                const int a = atQ.Alpha.At(k, n), g = CheckerGrey(q, n);
                vr = overChecker(vr, a, g);
                vg = overChecker(vg, a, g);
                vb = overChecker(vb, a, g);
            }
            pixel[0] = uint8_t(vb);
            pixel[1] = uint8_t(vg);
            pixel[2] = uint8_t(vr);
        }
        tintOverlay(q, n, pixel);
        if (margin) pixel[3] = kMarginGrey;
    };

    uint8_t* const bits = Image.bits(); // detaches once, not per pixel
    const size_t bytesPerLine = size_t(Image.bytesPerLine());
    const auto viewRow = [&](int y) { return bits + bytesPerLine * size_t(y) + 4 * size_t(area.Left); };

    // The usual source, three opaque planes holding every pixel of the painted extent, is
    // read straight down its columns: no bounds to test, no alpha, no composite.
    const auto coversExtent = [&](const TChannel* Plane) {
        return Plane && Plane->Left() == 0 && Plane->Top() == 0 && Plane->Width() >= source.W &&
               Plane->Height() >= source.H;
    };
    const bool direct = !source.Composite && !source.Alpha && coversExtent(source.R) &&
                        coversExtent(source.G) && coversExtent(source.B);
    const bool overlay = blueOverlay || redOverlay;
    constexpr int kTile = 64;
    // Below 50 %, the view rows from j on whose source rows step by four, each sampling
    // rows n, n + 1 and n + 3: their 4 × 4 blocks are read a run at a time.
    std::vector<int> quarterRun(static_cast<size_t>(direct && Smooth && eightSamples ? rows : 0));
    for (int j = int(quarterRun.size()) - 1; j >= 0; --j) {
        const size_t k = size_t(j);
        if (rowR[k] != rowN[k] + 3) continue;
        const bool next = k + 1 < quarterRun.size() && quarterRun[k + 1] > 0 && rowN[k + 1] == rowN[k] + 4;
        quarterRun[k] = next ? quarterRun[k + 1] + 1 : 1;
    }
    const auto paintDirectColumn = [&](int i, int j0, int j1) {
        const int q = colQ[size_t(i)];
        const uint8_t *qR = source.R->Column(q), *qG = source.G->Column(q), *qB = source.B->Column(q);
        uint8_t* const column = bits + 4 * size_t(area.Left + i);
        if (!Smooth) {
            for (int j = j0; j < j1; ++j) {
                if (!computed[size_t(j)]) continue;
                const int n = rowN[size_t(j)];
                uint8_t* pixel = column + bytesPerLine * size_t(area.Top + j);
                pixel[0] = qB[n];
                pixel[1] = qG[n];
                pixel[2] = qR[n];
                if (overlay) tintOverlay(q, n, pixel);
                if (margin) pixel[3] = kMarginGrey;
            }
            return;
        }
        const int sc = colS[size_t(i)], mc = colM[size_t(i)];
        const uint8_t *sR = source.R->Column(sc), *sG = source.G->Column(sc), *sB = source.B->Column(sc);
        const uint8_t *mR = source.R->Column(mc), *mG = source.G->Column(mc), *mB = source.B->Column(mc);
        for (int j = j0; j < j1; ++j) {
            const int run = eightSamples ? std::min({quarterRun[size_t(j)], j1 - j, kTile}) : 0;
            if (run >= 8) { // whole 4 × 4 blocks down the columns, eight at a time
                uint8_t means[3][kTile];
                const int n = rowN[size_t(j)];
                QuarterBlockMeans(qB + n, mB + n, sB + n, size_t(run), means[0]);
                QuarterBlockMeans(qG + n, mG + n, sG + n, size_t(run), means[1]);
                QuarterBlockMeans(qR + n, mR + n, sR + n, size_t(run), means[2]);
                for (int t = 0; t < run; ++t) {
                    uint8_t* pixel = column + bytesPerLine * size_t(area.Top + j + t);
                    pixel[0] = means[0][t];
                    pixel[1] = means[1][t];
                    pixel[2] = means[2][t];
                    if (overlay) tintOverlay(q, rowN[size_t(j + t)], pixel);
                    if (margin) pixel[3] = kMarginGrey;
                }
                j += run - 1;
                continue;
            }
            const int n = rowN[size_t(j)], r = rowR[size_t(j)];
            uint8_t* pixel = column + bytesPerLine * size_t(area.Top + j);
            if (eightSamples) {
                const int mid = (n + r) >> 1;
                pixel[0] = uint8_t((qB[n] + qB[r] + sB[n] + sB[r] + qB[mid] + mB[n] + sB[mid] + mB[r]) >> 3);
                pixel[1] = uint8_t((qG[n] + qG[r] + sG[n] + sG[r] + qG[mid] + mG[n] + sG[mid] + mG[r]) >> 3);
                pixel[2] = uint8_t((qR[n] + qR[r] + sR[n] + sR[r] + qR[mid] + mR[n] + sR[mid] + mR[r]) >> 3);
            } else {
                pixel[0] = uint8_t((qB[n] + qB[r] + sB[n] + sB[r]) >> 2);
                pixel[1] = uint8_t((qG[n] + qG[r] + sG[n] + sG[r]) >> 2);
                pixel[2] = uint8_t((qR[n] + qR[r] + sR[n] + sR[r]) >> 2);
            }
            if (overlay) tintOverlay(q, n, pixel);
            if (margin) pixel[3] = kMarginGrey;
        }
    };

    const auto paintTile = [&](int i0, int i1, int j0, int j1) {
        for (int i = i0; i < i1; ++i) {
            if (direct) paintDirectColumn(i, j0, j1);
            for (int j = j0; j < j1; ++j) {
                if (!computed[size_t(j)]) continue;
                const int y = area.Top + j;
                if (!direct) paintPixel(i, j, viewRow(y) + 4 * i);
                if (MaskOut)
                    MaskOut[stride * size_t(y) + size_t(area.Left + i)] =
                        maskAtQ.At(size_t(i), rowN[size_t(j)]);
            }
        }
    };
    if (direct && Smooth) {
        // Zoomed out and smoothed: groups of 16 view columns on all cores, each column
        // painted whole, so the source columns it samples are read in one run each.
        constexpr int kGroup = 16;
        parallelFor(size_t((span + kGroup - 1) / kGroup), [&](size_t group) {
            const int i0 = int(group) * kGroup;
            paintTile(i0, std::min(i0 + kGroup, span), 0, rows);
        });
    } else {
        // Bands of 64 rows on all cores, each band's tiles left to right (a pixel may copy
        // its finished left neighbour).
        parallelFor(size_t((rows + kTile - 1) / kTile), [&](size_t band) {
            const int j0 = int(band) * kTile, j1 = std::min(j0 + kTile, rows);
            for (int i0 = 0; i0 < span; i0 += kTile)
                paintTile(i0, std::min(i0 + kTile, span), j0, j1);
        });
    }
    // Rows in order on this thread: a copied row takes the finished (transformed) row above it.
    for (int j = 0; j < rows; ++j) {
        const int y = area.Top + j;
        uint8_t* row = viewRow(y);
        if (computed[size_t(j)]) {
            if (transform) GlobalCMS->TransformPixels(row, row, span);
            continue;
        }
        std::memcpy(row, viewRow(y - 1), rowBytes);
        if (MaskOut) {
            uint8_t* maskRow = MaskOut + stride * size_t(y) + size_t(area.Left);
            std::memcpy(maskRow, maskRow - stride, size_t(span));
        }
    }
    ClearRect(FDisplayRect);
}

// ---- free-transform preview ----

void TMyFilter::PaintTransformPreview(QImage& Image, int DX, int DY, double AngleDelta, double ScaleX,
                                      double ScaleY, int Zoom, TPoint Offset, const TRect& ClientRect,
                                      int Shift, int Kind) {
    if (Zoom < 1 || Image.isNull() || !std::isfinite(ScaleX) || !std::isfinite(ScaleY) || ScaleX == 0 ||
        ScaleY == 0)
        return;
    ensure32Bit(Image);
    Shift = std::clamp(Shift, 0, 8);
    if (Kind == -1) Kind = FDisplayKind;

    TPaintSource source;
    if (Kind == osMarked)
        source = greySource(&FSelection->Mask, FSelection.get());
    else if (Kind == osOrig)
        source = layerSource(FOriginal.get());
    else if (Kind == ActiveLayer)
        source = greySource(FTarget->Alpha.get(), FTarget);
    else if (Kind == osPreview)
        source = layerSource(FRegion.get());
    else if ((Kind == osOutput || Kind == osOutputMarked) && FStep == 4)
        source.Composite = true;
    else
        source = layerSource(FOutput.get());
    if (!source.Exists()) return;
    source.W = Kind == osPreview ? FRegion->W : FWidth;
    source.H = Kind == osPreview ? FRegion->H : FHeight;

    const double s = Zoom / 100.0, inv = 100.0 / Zoom;
    const int offX = Offset.X, offY = Offset.Y;
    const TRect work = intersectRect(ClientRect, {0, 0, Image.width(), Image.height()});
    if (RectIsEmpty(work)) return;
    const TRect area = intersectRect(
        work, {offX, offY, TruncClamped(source.W * s + offX), TruncClamped(source.H * s + offY)});
    if (!(area == work)) fillRect(Image, work, kMarginGrey);

    TPoint p0, p1, p2, p3;
    GetTargetCorners(p0, p1, p2, p3);
    const double theta0 = std::atan2(double(p2.Y - p0.Y), double(p2.X - p0.X));
    const TDABBase& moved = source.Composite ? *FTarget : *source.Geometry;
    const int w = moved.W, h = moved.H, left = moved.Left, top = moved.Top;
    const TTransformPreviewMap map({left, top, left + w, top + h}, theta0, DX, DY, AngleDelta, ScaleX, ScaleY);
    const bool redOverlay = Kind == osOutputMarked && FSelection->HasSelection;

    int prevN = -1;
    const uint8_t* prevRow = nullptr;
    const size_t rowBytes = size_t(std::max(area.Right - area.Left, 0)) * 4;
    for (int y = area.Top; y < area.Bottom; ++y) {
        uint8_t* row = Image.scanLine(y);
        const int n = (TruncClamped((y - offY) * inv) >> Shift) << Shift;
        if (n == prevN) {
            std::memcpy(row + 4 * area.Left, prevRow, rowBytes);
            continue;
        }
        int prevV = -1;
        for (int x = area.Left; x < area.Right; ++x) {
            uint8_t* pixel = row + 4 * x;
            const int V = (TruncClamped((x - offX) * inv) >> Shift) << Shift;
            if (source.Composite && V == prevV) {
                std::memcpy(pixel, pixel - 4, 3);
                continue;
            }
            prevV = V;
            int u, v;
            map.Map(V, n, u, v);
            if (source.Composite) {
                CompositeRead(V, n, FTarget, left + u, top + v, -1, pixel);
            } else if (u < 0 || u >= w || v < 0 || v >= h) {
                pixel[0] = pixel[1] = pixel[2] = uint8_t(CheckerGrey(V, n));
            } else {
                const int X = left + u, Y = top + v;
                int vr = source.R->GetPixel(X, Y), vg = source.G->GetPixel(X, Y),
                    vb = source.B->GetPixel(X, Y);
                if (source.Alpha) {
                    const int a = source.Alpha->GetPixel(X, Y), g = CheckerGrey(V, n);
                    vr = overChecker(vr, a, g);
                    vg = overChecker(vg, a, g);
                    vb = overChecker(vb, a, g);
                }
                pixel[0] = uint8_t(vb);
                pixel[1] = uint8_t(vg);
                pixel[2] = uint8_t(vr);
            }
            if (redOverlay && hardMaskAt(*FSelection, V, n)) {
                pixel[0] = uint8_t(pixel[0] * 3 >> 2);
                pixel[1] = uint8_t(pixel[1] * 3 >> 2);
                pixel[2] = uint8_t((pixel[2] * 192 + 16320) >> 8);
            }
        }
        prevN = n;
        prevRow = row + 4 * area.Left;
    }
    ClearRect(FDisplayRect);
}

// ---- compositing overlays ----

namespace {
// A compositing overlay loaded from a bitmap, masked by the main selection and painted
// with the stroke mask.
std::unique_ptr<TDABLayer> overlayFrom(const QImage& Bitmap, TDABSelect* Selection, TChannel* StrokeMask) {
    auto layer = std::make_unique<TDABLayer>(0, 0);
    layer->LoadFromBitmap(Bitmap);
    layer->AttachSelection(Selection);
    layer->AttachStrokeMask(StrokeMask);
    return layer;
}
} // namespace

void TMyFilter::LoadBackground(const QImage& Bitmap) {
    FBackground = overlayFrom(Bitmap, FSelection.get(), FStrokeMask.get());
    FComposite.Background = FBackground.get();
    FComposite.FHasBackground = true;
    EnterCompositing(osBackground);
}

void TMyFilter::LoadJacket(const QImage& Bitmap) {
    FJacket = overlayFrom(Bitmap, FSelection.get(), FStrokeMask.get());
    if (!FOutput->HasAlpha()) FOutput->CreateAlpha();
    FComposite.Jacket = FJacket.get();
    FComposite.FHasJacket = true;
    EnterCompositing(osJacket);
}

void TMyFilter::EnterCompositing(int OverlayKind) {
    FComposite.Portrait = FOutput.get();
    FComposite.FHasPortrait = true;
    FStep = 4;
    // A target on the replaced overlay follows the new one.
    if (FTargetKind == OverlayKind) SetTarget(OverlayKind);
    RecomputeOutput(false);
}

namespace {

// Passes the rows of Area through the display colour transform, strips of rows on all cores
// (each pixel's colour depends on that pixel alone).
void TransformWarpRows(QImage& Bitmap, const QRect& Area) {
    if (!GlobalCMS) return;
    parallelStrips(size_t(Area.height()), 16, [&](size_t Begin, size_t End) {
        for (int y = Area.top() + int(Begin); y < Area.top() + int(End); ++y) {
            uint8_t* Row = Bitmap.scanLine(y) + size_t(Area.left()) * 4;
            GlobalCMS->TransformPixels(Row, Row, Area.width());
        }
    });
}

// The position along one axis of a plane of N pixels clamped as the warp render clamps
// it: the pixel, the next one (the last at the end) and the fraction toward it.
struct TWarpTap {
    int I, I1;
    double F;
};
inline TWarpTap warpTap(double S, int N) {
    if (!(S > 0)) return {0, std::min(1, N - 1), 0.0};
    if (S >= N - 1) return {N - 1, N - 1, 0.0};
    const int i = int(S);
    return {i, i + 1, S - i};
}

// What the photo view reads for the points down one of its point columns: the photo's
// blue, green and red planes (column-major, Stride rows), where the work layer's pixel
// (0, 0) lies on them, the column's photo position, the field's mix for the column (none
// without a field) and, per point, its photo row and where it reads the mix. Each point's
// value per plane goes to Values.
struct TPhotoPoints {
    std::array<const uint8_t*, 3> Planes{};
    ptrdiff_t Stride = 0;
    int W = 0, H = 0;
    double OriginX = 0, OriginY = 0, Left = 0, Top = 0;
    double PerFieldPixel = 0;
    double PX = 0;
    const TDABWVector::TColumnMix* Mix = nullptr;
    const double* Down = nullptr;
    const TDABWVector::TMixTap* Taps = nullptr;
    int Count = 0;
    std::array<double*, 3> Values{};
};

// Point P: the field read where it lies, the photo read bilinearly where the field moves
// it.
void photoPoint(const TPhotoPoints& S, int P) {
    double pxMoved = S.PX, pyMoved = S.Down[P];
    if (S.Mix) {
        const TDABWVector::TMixTap& T = S.Taps[P];
        double DX = 0, DY = 0;
        if (S.Mix->Moves[T.I0]) {
            DX = S.Mix->X[T.I0];
            DY = S.Mix->Y[T.I0];
            if (T.Fraction != 0) {
                DX += (S.Mix->X[T.I1] - DX) * T.Fraction;
                DY += (S.Mix->Y[T.I1] - DY) * T.Fraction;
            }
        }
        pxMoved += DX * S.PerFieldPixel;
        pyMoved += DY * S.PerFieldPixel;
    }
    const TWarpTap tx = warpTap(pxMoved + S.OriginX - S.Left, S.W);
    const TWarpTap ty = warpTap(pyMoved + S.OriginY - S.Top, S.H);
    for (size_t c = 0; c < 3; ++c) {
        const uint8_t* c0 = S.Planes[c] + ptrdiff_t(tx.I) * S.Stride;
        const uint8_t* c1 = S.Planes[c] + ptrdiff_t(tx.I1) * S.Stride;
        const double top = c0[ty.I] + (c1[ty.I] - c0[ty.I]) * tx.F;
        const double bottom = c0[ty.I1] + (c1[ty.I1] - c0[ty.I1]) * tx.F;
        S.Values[c][P] = top + (bottom - top) * ty.F;
    }
}

using detail::TDoubles4;
using detail::TInts4;
using detail::TLongs4;

// A column's two rows from At as one 16-bit read: the upper row in the low byte.
[[gnu::always_inline]] inline int32_t twoRows(const uint8_t* At) {
    uint16_t Two;
    std::memcpy(&Two, At, 2);
    return Two;
}

// photoPoint for four points at a time, the same operations in the same order, from P on
// as long as all four land strictly inside the photo (so that no tap is clamped).
// Returns the first point not done.
TESSEL_LANE_CLONES
int photoPointLanes(const TPhotoPoints& Points, int P) {
    const TPhotoPoints S = Points; // a local copy, which the stores cannot change
    for (; P + 4 <= S.Count; P += 4) {
        TDoubles4 px = {S.PX, S.PX, S.PX, S.PX}, py;
        detail::loadLanes(py, S.Down + P);
        if (S.Mix) {
            const TDABWVector::TMixTap* t = S.Taps + P;
            const double* X = S.Mix->X.data();
            const double* Y = S.Mix->Y.data();
            const uint8_t* Moves = S.Mix->Moves.data();
            // Built from scalars in one go, so that no lane is stored alone and read back.
            TDoubles4 dx = {X[t[0].I0], X[t[1].I0], X[t[2].I0], X[t[3].I0]};
            TDoubles4 dy = {Y[t[0].I0], Y[t[1].I0], Y[t[2].I0], Y[t[3].I0]};
            const TDoubles4 x1 = {X[t[0].I1], X[t[1].I1], X[t[2].I1], X[t[3].I1]};
            const TDoubles4 y1 = {Y[t[0].I1], Y[t[1].I1], Y[t[2].I1], Y[t[3].I1]};
            const TDoubles4 f = {t[0].Fraction, t[1].Fraction, t[2].Fraction, t[3].Fraction};
            const TLongs4 moves = {-int64_t(Moves[t[0].I0] != 0), -int64_t(Moves[t[1].I0] != 0),
                                   -int64_t(Moves[t[2].I0] != 0), -int64_t(Moves[t[3].I0] != 0)};
            // A zero fraction adds (x1 − dx) × 0, a zero, to dx: at most the sign of a zero
            // changes, which the photo origin added below takes away again.
            dx += (x1 - dx) * f;
            dy += (y1 - dy) * f;
            dx = TDoubles4(TLongs4(dx) & moves);
            dy = TDoubles4(TLongs4(dy) & moves);
            px += dx * S.PerFieldPixel;
            py += dy * S.PerFieldPixel;
        }
        const TDoubles4 sx = px + S.OriginX - S.Left, sy = py + S.OriginY - S.Top;
        const TLongs4 inside = (sx > 0) & (sx < double(S.W - 1)) & (sy > 0) & (sy < double(S.H - 1));
        if (!(inside[0] & inside[1] & inside[2] & inside[3])) break;
        const TInts4 ix = __builtin_convertvector(sx, TInts4), iy = __builtin_convertvector(sy, TInts4);
        const TDoubles4 fx = sx - __builtin_convertvector(ix, TDoubles4);
        const TDoubles4 fy = sy - __builtin_convertvector(iy, TDoubles4);
        const ptrdiff_t at[4] = {ptrdiff_t(ix[0]) * S.Stride + iy[0], ptrdiff_t(ix[1]) * S.Stride + iy[1],
                                 ptrdiff_t(ix[2]) * S.Stride + iy[2], ptrdiff_t(ix[3]) * S.Stride + iy[3]};
        for (size_t c = 0; c < 3; ++c) {
            const uint8_t* plane = S.Planes[c];
            const TInts4 left = {twoRows(plane + at[0]), twoRows(plane + at[1]), twoRows(plane + at[2]),
                                 twoRows(plane + at[3])};
            const TInts4 right = {twoRows(plane + at[0] + S.Stride), twoRows(plane + at[1] + S.Stride),
                                  twoRows(plane + at[2] + S.Stride), twoRows(plane + at[3] + S.Stride)};
            TDoubles4 value;
            detail::bilinearFromPairs(left, right, fx, fy, value);
            detail::storeLanes(S.Values[c] + P, value);
        }
    }
    return P;
}

// A mean of bytes (between −½ and 255½) rounded half to even, as std::nearbyint does.
inline int roundMean(double V) {
    constexpr double kShift = 6755399441055744.0; // 1.5 × 2^52
    return int((V + kShift) - kShift);
}

} // namespace

void PaintWarpRows(QImage& Bitmap, const TWarpViewSource& Source, int Zoom, bool Smooth, const QRect& Area,
                   QPoint Origin) {
    TWorkspaceView View;
    View.Layer = &Source.Layer;
    View.Canvas = QSize(Source.Layer.W, Source.Layer.H);
    View.Grey = 127;
    View.Sampling = TViewSampling::Box;
    View.Overlay = TViewOverlay::WarpMarks;
    View.WarpMask = Source.Mask;
    View.WarpSelection = Source.Selection;
    View.Zoom = Zoom;
    View.Offset = Origin;
    View.Rect = Area;
    View.Smooth = Smooth;
    PaintWorkspaceView(Bitmap, View);
}

void PaintWarpPhotoRows(QImage& Bitmap, const TWarpPhotoSource& Source, int Zoom, const QRect& Area,
                        QPoint Origin) {
    const TDABLayer& Photo = Source.Photo;
    if (Photo.W <= 0 || Photo.H <= 0 || Zoom <= 0 || !(Source.Scale > 0) || Area.isEmpty()) return;
    const double t = 100.0 / Zoom;     // work-layer pixels per view pixel
    const double k = t / Source.Scale; // photo pixels per view pixel
    // A view pixel over several photo pixels averages n × n points of its own; one inside a
    // photo pixel shows that pixel, as the full-size render makes it.
    const int n = k > 1 ? std::min(int(std::ceil(k)), 4) : 1;
    const int MarkW = Source.Mask ? Source.Mask->Width() : Source.Selection ? Source.Selection->Width() : 1;
    const int MarkH = Source.Mask ? Source.Mask->Height() : Source.Selection ? Source.Selection->Height() : 1;
    const bool Marked = Source.Mask || Source.Selection;
    // The photo pixel (centres at whole numbers, from the work layer's corner) a point of
    // the view at view coordinate V shows, along an axis whose origin is O.
    const auto photoAt = [&](double V, int O) {
        const double P = (V - O) * k;
        return k > 1 ? P - 0.5 : std::floor(P);
    };
    // Per point down the area: its photo row and its row on the field; the field's rows they
    // reach, and where each point reads every column's mix of them.
    std::vector<double> Down;
    std::vector<TDABWVector::TRowTap> FieldRows;
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int b = 0; b < n; ++b) {
            Down.push_back(photoAt(y + (b + 0.5) / n, Origin.y()));
            if (Source.Field) FieldRows.push_back(Source.Field->RowTap(Source.Scale * Down.back()));
        }
    const int FieldFirst = FieldRows.empty() ? 0 : FieldRows.front().Cell;
    const int FieldLast = FieldRows.empty() ? 0 : FieldRows.back().Cell + 1;
    const TDABWVector* Field = Source.Field;
    std::vector<TDABWVector::TMixTap> Taps;
    if (Field) {
        TDABWVector::TColumnMix Rows;
        Field->MixColumn(0, FieldFirst, FieldLast, Rows);
        if (Rows.X.empty()) Field = nullptr; // a field of no cells moves nothing
        for (size_t p = 0; Field && p < FieldRows.size(); ++p)
            Taps.push_back(TDABWVector::MixTap(Rows, FieldRows[p]));
    }
    std::vector<int> MarkRows(size_t(Area.height()));
    for (int j = 0; j < Area.height(); ++j)
        MarkRows[size_t(j)] = std::clamp(TruncClamped((Area.top() + j + 0.5 - Origin.y()) * t), 0, MarkH - 1);
    TPhotoPoints Base;
    Base.Planes = {Photo.B.Pixels().data(), Photo.G.Pixels().data(), Photo.R.Pixels().data()};
    Base.Stride = Photo.H;
    Base.W = Photo.W;
    Base.H = Photo.H;
    Base.OriginX = Source.OriginX;
    Base.OriginY = Source.OriginY;
    Base.Left = Photo.Left;
    Base.Top = Photo.Top;
    Base.PerFieldPixel = 1 / Source.Scale;
    Base.Down = Down.data();
    Base.Taps = Taps.data();
    Base.Count = int(Down.size());
    const double PerPoint = 1.0 / (n * n);
    uint8_t* const Bits = Bitmap.bits();
    const size_t Stride = size_t(Bitmap.bytesPerLine());
    // Column by column, so that the photo's columns are read down their length: groups of
    // 16 view columns on all cores.
    constexpr int kGroup = 16;
    parallelFor(size_t((Area.width() + kGroup - 1) / kGroup), [&](size_t Group) {
        const int x0 = Area.left() + int(Group) * kGroup;
        const size_t Rows = size_t(Area.height());
        std::vector<double> Values(Down.size() * 3), Sums(n > 1 ? Rows * 3 : 0);
        std::vector<int> Rounded(Rows * 3);
        TDABWVector::TColumnMix Mix;
        TPhotoPoints Points = Base;
        Points.Values = {Values.data(), Values.data() + Down.size(), Values.data() + 2 * Down.size()};
        // With one point per view pixel its value is the sum (0 + v is v).
        double* const Sum = n > 1 ? Sums.data() : Values.data();
        for (int x = x0; x < std::min(x0 + kGroup, Area.right() + 1); ++x) {
            std::fill(Sums.begin(), Sums.end(), 0.0);
            for (int a = 0; a < n; ++a) {
                Points.PX = photoAt(x + (a + 0.5) / n, Origin.x());
                if (Field) {
                    Field->MixColumn(Source.Scale * Points.PX, FieldFirst, FieldLast, Mix);
                    Points.Mix = &Mix;
                }
                for (int p = 0; p < Points.Count;) {
                    p = photoPointLanes(Points, p);
                    if (p < Points.Count) photoPoint(Points, p++);
                }
                // Each row's points added in their order, plane by plane.
                const double* Value = Values.data();
                for (size_t j = 0; n > 1 && j < Rows * 3; ++j)
                    for (int b = 0; b < n; ++b)
                        Sums[j] += *Value++;
            }
            // The means rounded plane by plane, then marked and stored pixel by pixel.
            for (size_t j = 0; j < Rows * 3; ++j)
                Rounded[j] = std::clamp(roundMean(Sum[j] * PerPoint), 0, 255);
            const int mx = std::clamp(TruncClamped((x + 0.5 - Origin.x()) * t), 0, MarkW - 1);
            uint8_t* Pixel = Bits + size_t(Area.top()) * Stride + size_t(x) * 4;
            for (size_t j = 0; j < Rows; ++j, Pixel += Stride) {
                int v[3] = {Rounded[j], Rounded[Rows + j], Rounded[2 * Rows + j]};
                if (Marked) MarkWarpPixel(Source.Mask, Source.Selection, mx, MarkRows[j], v[0], v[1], v[2]);
                const uint32_t BGRA = uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 | 0xFF000000u;
                std::memcpy(Pixel, &BGRA, 4);
            }
        }
    });
    TransformWarpRows(Bitmap, Area);
}

} // namespace tessel
