/*
 * Paints the zoomed canvas, a single layer or a composite, into a 32-bit image. PaintWorkspaceView
 * clips the area, fills what lies outside the canvas with grey, hands the rest to one of three
 * painters and runs the colour transform last, after the overlay tint. Two caches serve the 25 %
 * zoom: block sums of one layer, and a finished quarter-size composite that is used only after
 * Refresh has cleared its stale blocks. PaintWorkspaceTransform is a separate path that composites
 * a moved layer through a map at stepped document pixels.
 */
#include "engine/WorkspaceView.h"

#include "engine/ViewBoxes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imageio/myCMS.h"
#include "platform/Parallel.h"

namespace tessel {

using detail::TruncClamped;

namespace {

// The product is taken in 64 bits so a large coordinate times the zoom can't overflow. The
// division truncates towards zero: 7 at 33 % gives 231 / 100 = 2.
int64_t scaled(int64_t V, int Zoom) {
    return V * Zoom / 100;
}

// The overlay's tint of a painted pixel P whose document pixel is (X, Y).
void tintPixel(const TWorkspaceView& View, int X, int Y, uint8_t* P) {
    // The tint's strength falls as the veil's alpha rises: 255 without a veil, 0 under an opaque
    // one. The Regions overlay doesn't use it. Every overlay but None needs View.Labels set.
    const int v = View.Veil ? 255 - LayerAlphaAt(*View.Veil, X, Y) : 255;
    switch (View.Overlay) {
    case TViewOverlay::Regions: {
        const uint8_t label = View.Labels->Mask.GetPixel(X, Y);
        if (label != kLabelNone) {
            const auto tint = RegionTint(label);
            // The sum is taken before P is overwritten. P holds B, G, R and the tint R, G, B,
            // hence the crossed indices. A white pixel with the tint 255, 0, 0 becomes (765 + 255)
            // / 4 = 255 in red and 765 / 4 = 191 in green and blue.
            const int sum = P[0] + P[1] + P[2];
            P[0] = uint8_t((sum + tint[2]) / 4);
            P[1] = uint8_t((sum + tint[1]) / 4);
            P[2] = uint8_t((sum + tint[0]) / 4);
        } else {
            P[0] = P[1] = P[2] = uint8_t((P[0] + 2 * P[1] + P[2]) / 4);
        }
        return;
    }
    case TViewOverlay::CutLabels: {
        // B, G, R of the label's colour: hair magenta, edge and border green, body blue.
        const uint8_t label = View.Labels->Mask.GetPixel(X, Y);
        static constexpr int kHair[3] = {255, 0, 255}, kEdge[3] = {0, 255, 0}, kBody[3] = {255, 0, 0};
        const int* c = label == 64 ? kHair : label == 128 || label == 196 ? kEdge : label == 255 ? kBody : nullptr;
        if (!c || v == 0) return;
        // A quarter of the label's colour at full strength, less under the veil: v = 128 gives a =
        // 32, so the pixel keeps 224 / 256 of itself. At v = 255 a would be 64, which is the fixed
        // 192 and 64 case.
        const int a = v * 64 / 255;
        for (int k = 0; k < 3; ++k)
            P[k] = uint8_t(v == 255 ? (P[k] * 192 + c[k] * 64) >> 8 : ((256 - a) * P[k] + c[k] * a) >> 8);
        return;
    }
    case TViewOverlay::WandMarks: {
        const TDABSelect& labels = *View.Labels;
        // A pixel left of or above the mask wraps to a huge unsigned number, so the single upper
        // test on each axis rejects both sides. These tests must stay ahead of the indexing, which
        // goes by column, then row.
        const unsigned x = unsigned(X - labels.Left), y = unsigned(Y - labels.Top);
        const bool marked = labels.HasHardMask() && x < unsigned(labels.HardMask.width()) &&
                            y < unsigned(labels.HardMask.height()) && labels.HardMask[int(x)][y];
        if (!marked || v == 0) return;
        if (v == 255) {
            // The blend of the other branch at a = 128, where 255 × 128 = 32640: half the pixel
            // plus half of pure red.
            P[2] = uint8_t((P[2] * 128 + 32640) >> 8);
            P[1] = uint8_t((P[1] * 128) >> 8);
            P[0] = uint8_t((P[0] * 128) >> 8);
        } else {
            const int a = v * 128 / 255;
            P[2] = uint8_t(((256 - a) * P[2] + 255 * a) >> 8);
            P[1] = uint8_t(((256 - a) * P[1]) >> 8);
            P[0] = uint8_t(((256 - a) * P[0]) >> 8);
        }
        return;
    }
    case TViewOverlay::None:
        return;
    }
}

// Sets all four bytes of a pixel, alpha included, to Grey. A rectangle without rows or with width
// 0 writes nothing; the width must not be negative, as it becomes an unsigned byte count.
void fillRows(QImage& Bitmap, const QRect& R, uint8_t Grey) {
    for (int row = R.top(); row <= R.bottom(); ++row)
        std::memset(Bitmap.scanLine(row) + R.left() * 4, Grey, size_t(R.width()) * 4);
}

// Fills the part of R outside Inside (a rectangle within it, or empty).
void fillOutside(QImage& Bitmap, const QRect& R, const QRect& Inside, uint8_t Grey) {
    // An empty Inside gives no usable edges, so the whole of R is filled. Otherwise four strips
    // surround it: above and below at full width, left and right along Inside's rows only, so no
    // pixel is filled twice.
    if (Inside.isEmpty()) return fillRows(Bitmap, R, Grey);
    fillRows(Bitmap, QRect(QPoint(R.left(), R.top()), QPoint(R.right(), Inside.top() - 1)), Grey);
    fillRows(Bitmap, QRect(QPoint(R.left(), Inside.bottom() + 1), QPoint(R.right(), R.bottom())), Grey);
    fillRows(Bitmap, QRect(QPoint(R.left(), Inside.top()), QPoint(Inside.left() - 1, Inside.bottom())), Grey);
    fillRows(Bitmap, QRect(QPoint(Inside.right() + 1, Inside.top()), QPoint(R.right(), Inside.bottom())), Grey);
}

// The view area the call paints and the canvas part of it.
struct TPaintArea {
    QRect Work;    // Rect within the bitmap and the limit
    QRect Painted; // the part showing the canvas
};

TPaintArea paintArea(const QImage& Bitmap, const TWorkspaceView& View, int Z) {
    const int X = View.Offset.x(), Y = View.Offset.y();
    QRect R = View.Rect & Bitmap.rect();
    if (View.Limit) {
        const TRect& L = *View.Limit;
        // A QRect made of two points includes both corners, so this takes in one view pixel more
        // on each side. A limit from 10 to 20 at 50 % and offset 0 covers 4 to 10, where the
        // scaled span itself is 5 to 9.
        R &= QRect(QPoint(int(scaled(L.Left, Z)) + X - 1, int(scaled(L.Top, Z)) + Y - 1),
                   QPoint(int(scaled(L.Right, Z)) + X, int(scaled(L.Bottom, Z)) + Y));
    }
    // A view pixel the canvas covers only in part at its right or bottom edge is left out: 101
    // document pixels at 50 % make 50.5, so the last column is 49.
    const QRect Image(QPoint(X, Y), QPoint(TruncClamped(View.Canvas.width() * Z / 100.0 + X) - 1,
                                           TruncClamped(View.Canvas.height() * Z / 100.0 + Y) - 1));
    return {R, R & Image};
}

void transformRows(QImage& Bitmap, const QRect& Painted) {
    if (!GlobalCMS) return;
    for (int row = Painted.top(); row <= Painted.bottom(); ++row) {
        uint8_t* p = Bitmap.scanLine(row) + Painted.left() * 4;
        GlobalCMS->TransformPixels(p, p, Painted.width());
    }
}

// The box painter of one layer: each view pixel the exact mean of its box (the kept block
// sums at 25 %), or the nearest pixel at 100 % and above.
void paintBoxes(QImage& Bitmap, const TWorkspaceView& View, const QRect& Painted, int Z) {
    const TDABLayer& Layer = *View.Layer;
    const int X = View.Offset.x(), Y = View.Offset.y();
    // Reads stay within both the canvas and the layer's planes. A view pixel whose box starts
    // outside them comes out black and opaque.
    const int W = std::min(View.Canvas.width(), Layer.R.Width()),
              H = std::min(View.Canvas.height(), Layer.R.Height());
    const bool box = View.Smooth && Z < 100;
    const int shift = Z == 25 ? 4 : Z == 50 ? 2 : -1; // boxes of 4 × 4 and 2 × 2
    // At 25 % each box is one block of the kept sums: its columns and rows start at
    // multiples of 4 from the layer's corner.
    const TQuarterSums* sums = box && Z == 25 && View.Sums && View.Sums->Fits(Layer) ? View.Sums : nullptr;
    const double step = 100.0 / Z;
    const int PW = Painted.width(), PH = Painted.height();
    std::vector<int> row0(static_cast<size_t>(PH)), row1(row0), col0(static_cast<size_t>(PW)), col1(col0);
    // A box ends where the next begins, so at 40 % (step 2.5) the rows split as 0–1, 2–4, 5–6. The
    // end is at least one past the start, which keeps a box from being empty at high zooms, and is
    // cut at the layer's edge.
    for (int i = 0; i < PH; ++i) {
        const int v = Painted.top() + i - Y;
        row0[size_t(i)] = TruncClamped(v * step);
        row1[size_t(i)] = std::min(H, std::max(row0[size_t(i)] + 1, TruncClamped((v + 1) * step)));
    }
    // The columns add up the step instead of multiplying it. Both tables are filled before the
    // work is split, so the strips read the same boxes.
    double c = (Painted.left() - X) * step;
    for (int i = 0; i < PW; ++i, c += step) {
        col0[size_t(i)] = TruncClamped(c);
        col1[size_t(i)] = std::min(W, std::max(col0[size_t(i)] + 1, TruncClamped(c + step)));
    }
    // bits() can detach shared image data, so it is called once here, before any thread writes
    // through the pointer.
    uint8_t* const bits =
        Bitmap.bits() + size_t(Painted.top()) * size_t(Bitmap.bytesPerLine()) + Painted.left() * 4;
    const qsizetype stride = Bitmap.bytesPerLine();
    // Column by column, down the contiguous columns of the planes, in bands of rows so
    // the view rows being written stay in the cache.
    constexpr int kBandRows = 64;
    const auto paintColumns = [&](int First, int Last) {
        for (int j0 = 0; j0 < PH; j0 += kBandRows) {
            const int j1 = std::min(PH, j0 + kBandRows);
            for (int i = First; i < Last; ++i) {
                const int docX = col0[size_t(i)], x1 = col1[size_t(i)];
                const bool inside = docX >= 0 && docX < W;
                uint8_t* out = bits + i * 4 + j0 * stride;
                for (int j = j0; j < j1; ++j, out += stride) {
                    const int docY = row0[size_t(j)];
                    int b = 0, g = 0, r = 0;
                    if (inside && docY >= 0 && docY < H) {
                        if (box) {
                            const int y1 = row1[size_t(j)];
                            int sumB = 0, sumG = 0, sumR = 0;
                            if (sums) {
                                // At 25 % the step is exactly 4, so docX and docY are multiples of
                                // 4 and their quotients name the block. The summing loop below is
                                // then skipped by its condition.
                                const uint16_t* block = sums->Block(docX / 4, docY / 4);
                                sumB = block[0];
                                sumG = block[1];
                                sumR = block[2];
                            }
                            for (int bx = docX; !sums && bx < x1; ++bx) {
                                const uint8_t *pb = Layer.B.Column(bx), *pg = Layer.G.Column(bx),
                                              *pr = Layer.R.Column(bx);
                                for (int by = docY; by < y1; ++by) {
                                    sumB += pb[by];
                                    sumG += pg[by];
                                    sumR += pr[by];
                                }
                            }
                            // At least 1, since docX and docY are inside and each box end lies
                            // past its start. A box cut by the edge, say 2 × 4 at 25 %, has a
                            // count of 8 and takes the division instead of the shift.
                            const int count = (x1 - docX) * (y1 - docY);
                            if (shift > 0 && count == 1 << shift) {
                                b = sumB >> shift;
                                g = sumG >> shift;
                                r = sumR >> shift;
                            } else {
                                b = sumB / count;
                                g = sumG / count;
                                r = sumR / count;
                            }
                        } else {
                            b = Layer.B.Column(docX)[docY];
                            g = Layer.G.Column(docX)[docY];
                            r = Layer.R.Column(docX)[docY];
                        }
                    }
                    out[0] = uint8_t(b);
                    out[1] = uint8_t(g);
                    out[2] = uint8_t(r);
                    out[3] = 255;
                    if (View.Overlay != TViewOverlay::None) tintPixel(View, docX, docY, out);
                }
            }
        }
    };
    // A dab's small repaint stays on this thread; a whole view is shared out in strips.
    constexpr int kStripColumns = 64;
    if (int64_t(PW) * PH < 256 * 256) {
        paintColumns(0, PW);
    } else {
        // The strip count is rounded up: 130 columns make strips from 0, 64 and 128, the last with
        // 2 columns. Strips share no pixel.
        parallelFor(size_t((PW + kStripColumns - 1) / kStripColumns), [&](size_t Strip) {
            const int first = int(Strip) * kStripColumns;
            paintColumns(first, std::min(PW, first + kStripColumns));
        });
    }
}

// The quarter-size view read from the kept composite: each view pixel its block's colour.
void paintQuarter(QImage& Bitmap, const TWorkspaceView& View, const QRect& Painted) {
    const TQuarterComposite& Quarter = *View.Quarter;
    const int X = View.Offset.x(), Y = View.Offset.y();
    const int PW = Painted.width(), PH = Painted.height();
    const int firstBlock = Painted.left() - X;
    parallelStrips(size_t(PH), 32, [&](size_t First, size_t Last) {
        for (size_t j = First; j < Last; ++j) {
            const int row = Painted.top() + int(j), blockRow = row - Y;
            uint8_t* out = Bitmap.scanLine(row) + Painted.left() * 4;
            // The painted part ends within the kept row because both widths are truncated alike: a
            // canvas 1002 wide gives 250.5, so 250 view columns, and 1002 / 4 = 250 blocks.
            std::memcpy(out, Quarter.Row(blockRow) + size_t(firstBlock) * 4, size_t(PW) * 4);
            if (View.Overlay == TViewOverlay::None) continue;
            // Labels and veil are read at the block's first document pixel, so block 3 looks at
            // column 12. The tint goes on the copied pixels and leaves the kept composite as it
            // is.
            for (int i = 0; i < PW; ++i)
                tintPixel(View, (firstBlock + i) * 4, blockRow * 4, out + i * 4);
        }
    });
}

// The corner painter: the nearest document pixel at 100 % and above; below, with Smooth,
// the mean of 4 or 8 samples of the box.
void paintCorners(QImage& Bitmap, const TWorkspaceView& View, const QRect& Painted, int Z) {
    const detail::TViewBoxes boxes(View.Canvas, Z, View.Offset, Painted, View.Smooth);
    const detail::TBoxSampler sampler(View.Composite ? nullptr : View.Layer, View.Composite, View.Checker, boxes);
    const int PW = Painted.width(), PH = Painted.height();
    // A row showing the same document row as the one above it is copied from it.
    std::vector<uint8_t> computed(static_cast<size_t>(PH));
    // At 300 % the document rows run 0, 0, 0, 1, 1, 1, so only view rows 0 and 3 are computed.
    // With smoothing each row has its own samples and none is skipped.
    for (int j = 0; j < PH; ++j)
        computed[size_t(j)] = boxes.Smooth || j == 0 || boxes.RowN[size_t(j)] != boxes.RowN[size_t(j - 1)];
    uint8_t* const bits = Bitmap.bits();
    const size_t bytesPerLine = size_t(Bitmap.bytesPerLine());
    // One composite pixel a box: each column's run of rows at once.
    const bool runs = View.Composite && !boxes.Smooth;
    constexpr int kTile = 64;
    parallelFor(size_t((PH + kTile - 1) / kTile), [&](size_t Band) {
        const int j0 = int(Band) * kTile, j1 = std::min(j0 + kTile, PH);
        for (int i = 0; i < PW; ++i)
            for (int j = j0; j < j1;) {
                if (!computed[size_t(j)]) {
                    ++j;
                    continue;
                }
                // Gathers neighbouring computed rows into one run, stopping at the band's end, so
                // that bands write separate rows.
                int end = j + 1;
                while (end < j1 && computed[size_t(end)])
                    ++end;
                uint8_t* const first =
                    bits + bytesPerLine * size_t(Painted.top() + j) + 4 * size_t(Painted.left() + i);
                if (runs) sampler.CompositeRun(i, j, end, first, ptrdiff_t(bytesPerLine));
                uint8_t* p = first;
                for (int n = j; n < end; ++n, p += bytesPerLine) {
                    if (!runs) {
                        sampler.Sample(i, n, p);
                        // A layer's sample carries its own alpha in the fourth byte, while the
                        // view pixel has to be opaque. A composite run already comes with 255.
                        p[3] = 255;
                    }
                    if (View.Overlay != TViewOverlay::None)
                        tintPixel(View, boxes.ColQ[size_t(i)], boxes.RowN[size_t(n)], p);
                }
                j = end;
            }
    });
    // Must wait for all bands and go from top to bottom, as the row above may itself be a copy.
    // The tint comes along correctly because both rows show the same document row.
    for (int j = 1; j < PH; ++j)
        if (!computed[size_t(j)])
            std::memcpy(Bitmap.scanLine(Painted.top() + j) + Painted.left() * 4,
                        Bitmap.scanLine(Painted.top() + j - 1) + Painted.left() * 4, size_t(PW) * 4);
}

} // namespace

// ---- quarter sums ----

std::array<uint8_t, 3> RegionTint(uint8_t Label) {
    // The colours are in R, G, B order. A label without a case adds black, which leaves
    // tintPixel's grey at three quarters of the pixel's mean.
    switch (Label) {
    case kLabelFace:
        return {255, 100, 20};
    case kLabelEyes:
        return {220, 220, 250};
    case kLabelMouth:
        return {255, 0, 0};
    case kLabelHair:
        return {120, 50, 10};
    case kLabelShirt:
        return {64, 255, 255};
    default:
        return {0, 0, 0};
    }
}

// Sums whole blocks afresh over half-open block ranges, cutting the last ones at W and H. It
// relies on W, H, BlocksDown and the size of Sums, so Build has to set those first.
void TQuarterSums::SumBlockColumns(const TDABLayer& Layer, int BX0, int BX1, int BY0, int BY1) {
    for (int BX = BX0; BX < BX1; ++BX) {
        const int X0 = BX * 4, X1 = std::min(W, X0 + 4);
        for (int BY = BY0; BY < BY1; ++BY) {
            const int Y0 = BY * 4, Y1 = std::min(H, Y0 + 4);
            unsigned SumB = 0, SumG = 0, SumR = 0;
            for (int X = X0; X < X1; ++X) {
                const uint8_t *PB = Layer.B.Column(X), *PG = Layer.G.Column(X), *PR = Layer.R.Column(X);
                for (int Y = Y0; Y < Y1; ++Y) {
                    SumB += PB[Y];
                    SumG += PG[Y];
                    SumR += PR[Y];
                }
            }
            // Blocks lie column by column, three sums each: with 10 blocks down, block (2, 3)
            // starts at (2 × 10 + 3) × 3 = 69. A full block sums to at most 16 × 255 = 4080, well
            // within 16 bits.
            uint16_t* Out = &Sums[(size_t(BX) * size_t(BlocksDown) + size_t(BY)) * 3];
            Out[0] = uint16_t(SumB);
            Out[1] = uint16_t(SumG);
            Out[2] = uint16_t(SumR);
        }
    }
}

void TQuarterSums::Build(const TDABLayer& Layer) {
    W = Layer.R.Width();
    H = Layer.R.Height();
    // Rounded up so that a partial block at the edge is kept too: 10 rows make 3 blocks, the last
    // of 2 rows.
    BlocksDown = (H + 3) / 4;
    const int BlocksAcross = (W + 3) / 4;
    Sums.assign(size_t(BlocksAcross) * size_t(BlocksDown) * 3, 0);
    parallelStrips(size_t(BlocksAcross), 16, [&](size_t First, size_t Last) {
        SumBlockColumns(Layer, int(First), int(Last), 0, BlocksDown);
    });
}

// Call it after the layer's pixels have changed, since the sums are read from the layer as it
// stands. Sums that no longer fit the layer are rebuilt whole.
void TQuarterSums::Update(const TDABLayer& Layer, const TRect& Rect) {
    if (!Fits(Layer)) return Build(Layer);
    const int X0 = std::max(Rect.Left, 0), X1 = std::min(Rect.Right, W);
    const int Y0 = std::max(Rect.Top, 0), Y1 = std::min(Rect.Bottom, H);
    if (X0 >= X1 || Y0 >= Y1) return;
    // The block range widens to whole blocks: columns 5 to 8 (Right = 9) give blocks 1 and 2,
    // which cover columns 4 to 11.
    SumBlockColumns(Layer, X0 / 4, (X1 + 3) / 4, Y0 / 4, (Y1 + 3) / 4);
}

// ---- the kept quarter-size composite ----

void TQuarterComposite::Invalidate(const TRect& Rect) {
    // Nothing needs marking before the first build or after InvalidateAll, because Refresh then
    // makes every block stale.
    if (!FBuilt || Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top) return;
    // One pixel around the rectangle counts as changed too, as for the changed-only repaint.
    const auto blockOf = [](int64_t V) { return int(std::clamp<int64_t>(V, 0, INT32_MAX) / 4); };
    // Right and Bottom add 4, one for the margin and three to round up to a whole block: columns 8
    // to 11 (Right = 12) mark blocks 1 to 3. The sums are in 64 bits, so a rectangle at the int
    // limit doesn't overflow.
    const TRect blocks{blockOf(int64_t(Rect.Left) - 1), blockOf(int64_t(Rect.Top) - 1),
                       std::min(blockOf(int64_t(Rect.Right) + 4), FAcross),
                       std::min(blockOf(int64_t(Rect.Bottom) + 4), FDown)};
    if (blocks.Left >= blocks.Right || blocks.Top >= blocks.Bottom) return;
    if (FStale.Left >= FStale.Right || FStale.Top >= FStale.Bottom) {
        FStale = blocks;
        return;
    }
    // One bounding rectangle holds all stale blocks, so two distant changes also mark what lies
    // between them.
    FStale = {std::min(FStale.Left, blocks.Left), std::min(FStale.Top, blocks.Top),
              std::max(FStale.Right, blocks.Right), std::max(FStale.Bottom, blocks.Bottom)};
}

// Shows answers false from here on, and the next Refresh allocates and samples everything again.
void TQuarterComposite::InvalidateAll() {
    FBuilt = false;
}

TQuarterComposite::TLayerKey TQuarterComposite::KeyOf(const TDABLayer* Layer) {
    // The address of the first column makes a layer with reallocated planes count as changed.
    // Pixels edited in place leave the key the same, so those edits must be reported through
    // Invalidate.
    if (!Layer) return {};
    return {Layer, Layer->W > 0 ? Layer->R.Column(0) : nullptr, Layer->Left, Layer->Top, Layer->W, Layer->H,
            Layer->Alpha != nullptr};
}

TQuarterComposite::TKey TQuarterComposite::KeyOf(const TCompositeLayers& Set, QSize Canvas) {
    return {KeyOf(Set.Front), KeyOf(Set.Middle), KeyOf(Set.Back), Set.BackEverywhere, Canvas.width(),
            Canvas.height()};
}

bool TQuarterComposite::Shows(const TCompositeLayers& Set, QSize Canvas) const {
    // Refresh empties the stale rectangle on both axes and Invalidate stores none without width,
    // so testing one axis is enough.
    return FBuilt && FStale.Left >= FStale.Right && FKey == KeyOf(Set, Canvas);
}

// The blocks [BX0, BX1) × [BY0, BY1) sampled as the view at 25 % samples them.
void TQuarterComposite::BuildBlocks(const TCompositeLayers& Set, QSize Canvas, int BX0, int BY0, int BX1,
                                    int BY1) {
    // Blocks are treated as the pixels of a view at 25 % with offset 0, so the area is given in
    // block coordinates and the sampler's indices count from its corner.
    const QRect area(BX0, BY0, BX1 - BX0, BY1 - BY0);
    const detail::TViewBoxes boxes(Canvas, 25, QPoint(0, 0), area, true);
    const detail::TBoxSampler sampler(nullptr, &Set, &FChecker, boxes);
    constexpr int kBandRows = 64;
    parallelFor(size_t((area.height() + kBandRows - 1) / kBandRows), [&](size_t Band) {
        const int j0 = int(Band) * kBandRows, j1 = std::min(j0 + kBandRows, area.height());
        // Down the columns, as the planes lie.
        for (int i = 0; i < area.width(); ++i)
            for (int j = j0; j < j1; ++j) {
                // Here the blocks lie row by row, four bytes each, so the bands of rows write to
                // separate memory.
                uint8_t* p = FBlocks.data() + (size_t(BY0 + j) * size_t(FAcross) + size_t(BX0 + i)) * 4;
                sampler.Sample(i, j, p);
                p[3] = 255;
            }
    });
}

void TQuarterComposite::Refresh(const TCompositeLayers& Set, QSize Canvas) {
    const TKey key = KeyOf(Set, Canvas);
    // A changed layer set or canvas size makes the old blocks useless. Up to three columns or rows
    // left over at the canvas edge get no block, which matches the view's truncated size.
    if (!FBuilt || key != FKey) {
        FKey = key;
        FAcross = std::max(Canvas.width(), 0) / 4;
        FDown = std::max(Canvas.height(), 0) / 4;
        FChecker.Build(Canvas.width(), Canvas.height(), 25);
        FBlocks.assign(size_t(FAcross) * size_t(FDown) * 4, 0);
        FStale = {0, 0, FAcross, FDown};
        FBuilt = true;
    }
    if (FStale.Left < FStale.Right && FStale.Top < FStale.Bottom)
        BuildBlocks(Set, Canvas, FStale.Left, FStale.Top, FStale.Right, FStale.Bottom);
    // Clearing the rectangle is what lets Shows answer true, so it comes after the blocks are
    // sampled.
    FStale = {};
}

// ---- the painters ----

void PaintWorkspaceView(QImage& Bitmap, const TWorkspaceView& View) {
    if (Bitmap.isNull() || Bitmap.depth() != 32 || (!View.Layer && !View.Composite)) return;
    const int Z = std::clamp(View.Zoom, 1, 1600);
    const TPaintArea area = paintArea(Bitmap, View, Z);
    if (area.Work.isEmpty()) return;
    if (area.Painted != area.Work) fillOutside(Bitmap, area.Work, area.Painted, View.Grey);
    if (area.Painted.isEmpty()) return;
    // A composite takes precedence over a layer when both are set. If the kept composite is stale
    // or belongs to other layers, the corner painter samples the view directly.
    if (View.Layer && !View.Composite && View.Sampling == TViewSampling::Box)
        paintBoxes(Bitmap, View, area.Painted, Z);
    else if (View.Composite && View.Quarter && Z == 25 && View.Smooth &&
             View.Quarter->Shows(*View.Composite, View.Canvas))
        paintQuarter(Bitmap, View, area.Painted);
    else
        paintCorners(Bitmap, View, area.Painted, Z);
    // Runs after the painters, so overlay tints pass through the transform too, while the grey
    // surround does not.
    if (View.ColourManaged) transformRows(Bitmap, area.Painted);
}

// Steps document coordinates down to multiples of 2^Shift, so a larger Shift composites fewer
// distinct pixels: with Shift 2, column 13 is read at 12. Without a composite, a checkerboard or a
// valid map it returns before painting anything, the grey included.
void PaintWorkspaceTransform(QImage& Bitmap, const TWorkspaceView& View, const TDABLayer& Moved,
                             const TTransformPreviewMap& Map, int Shift) {
    if (Bitmap.isNull() || Bitmap.depth() != 32 || !View.Composite || !Map.Valid() || !View.Checker) return;
    const int Z = std::clamp(View.Zoom, 1, 1600);
    Shift = std::clamp(Shift, 0, 8);
    const TPaintArea area = paintArea(Bitmap, View, Z);
    if (area.Work.isEmpty()) return;
    if (area.Painted != area.Work) fillOutside(Bitmap, area.Work, area.Painted, View.Grey);
    const QRect& P = area.Painted;
    if (P.isEmpty()) return;
    const double inv = 100.0 / Z;
    const int offX = View.Offset.x(), offY = View.Offset.y();
    // The distinct stepped rows are painted on all cores; a row repeating the one above
    // it is copied afterwards.
    std::vector<int> rowN(static_cast<size_t>(P.height()));
    std::vector<int> firsts;
    for (int j = 0; j < P.height(); ++j) {
        rowN[size_t(j)] = (TruncClamped((P.top() + j - offY) * inv) >> Shift) << Shift;
        if (j == 0 || rowN[size_t(j)] != rowN[size_t(j - 1)]) firsts.push_back(j);
    }
    parallelFor(firsts.size(), [&](size_t k) {
        const int j = firsts[k], n = rowN[size_t(j)];
        uint8_t* row = Bitmap.scanLine(P.top() + j);
        // Painted columns start at or after the offset, so v is at least 0 and the first pixel
        // differs from −1. That keeps the copy below from reading to the left of the row's span.
        int prevV = -1;
        for (int x = P.left(); x <= P.right(); ++x) {
            uint8_t* pixel = row + 4 * x;
            const int v = (TruncClamped((x - offX) * inv) >> Shift) << Shift;
            if (v == prevV) {
                std::memcpy(pixel, pixel - 4, 4);
                continue;
            }
            prevV = v;
            int u = 0, w = 0;
            Map.Map(v, n, u, w);
            // The map's result counts from the moved layer's corner, so Left and Top are added to
            // get its document position.
            CompositeAt(*View.Composite, *View.Checker, v, n, pixel, &Moved, Moved.Left + u, Moved.Top + w);
            pixel[3] = 255;
            if (View.Overlay != TViewOverlay::None) tintPixel(View, v, n, pixel);
        }
        if (View.ColourManaged && GlobalCMS)
            GlobalCMS->TransformPixels(row + 4 * P.left(), row + 4 * P.left(), P.width());
    });
    // These rows are copied after the transform has run on their source, so they need no transform
    // of their own. Going downwards lets a longer run of equal rows pass its pixels along.
    for (int j = 1; j < P.height(); ++j)
        if (rowN[size_t(j)] == rowN[size_t(j - 1)])
            std::memcpy(Bitmap.scanLine(P.top() + j) + 4 * P.left(), Bitmap.scanLine(P.top() + j - 1) + 4 * P.left(),
                        size_t(P.width()) * 4);
}

} // namespace tessel
