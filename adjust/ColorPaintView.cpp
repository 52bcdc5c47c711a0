/*
 * Paints a zoomed view of a layer's separate B, G and R planes into a 32-bit bitmap.
 * PaintColorView clips the request, fills what lies beside the image, maps view rows and columns
 * to ranges of document pixels, paints them in column strips and finally colour-transforms the
 * painted rows. TQuarterSums holds block sums that replace the pixel loop at 25 %. After a layer
 * changes, Update or Build must run before the next paint with those sums: Fits compares sizes and
 * cannot notice stale contents.
 */
#include "adjust/ColorPaintView.h"

#include "imageio/myCMS.h"
#include "platform/Parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tessel {

namespace {

int TruncInt(double V) {
    return static_cast<int>(std::trunc(V));
}

// The product is formed in 64 bits before the division, which drops the fraction: 33 at 150 %
// gives 4950 / 100 = 49.
int64_t Scaled(int64_t V, int Zoom) {
    return V * Zoom / 100;
}

} // namespace

std::array<uint8_t, 3> LabelTint(uint8_t Label) {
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

// Overwrites the sums straight from the pixels, so summing a block twice does no harm. Each block
// writes its own three entries, which lets Build run column ranges in parallel. A full block adds
// at most 16 × 255 = 4080, well within 16 bits.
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
            uint16_t* Out = &Sums[(size_t(BX) * size_t(BlocksDown) + size_t(BY)) * 3];
            Out[0] = uint16_t(SumB);
            Out[1] = uint16_t(SumG);
            Out[2] = uint16_t(SumR);
        }
    }
}

// The size fields and the array must be set before the strips start, since SumBlockColumns clips
// and indexes with them. Block counts round up: a width of 10 gives (10 + 3) / 4 = 3 block
// columns, the last one 2 pixels wide.
void TQuarterSums::Build(const TDABLayer& Layer) {
    W = Layer.R.Width();
    H = Layer.R.Height();
    BlocksDown = (H + 3) / 4;
    const int BlocksAcross = (W + 3) / 4;
    Sums.assign(size_t(BlocksAcross) * size_t(BlocksDown) * 3, 0);
    parallelStrips(size_t(BlocksAcross), 16, [&](size_t First, size_t Last) {
        SumBlockColumns(Layer, int(First), int(Last), 0, BlocksDown);
    });
}

void TQuarterSums::Update(const TDABLayer& Layer, const TRect& Rect) {
    if (!Fits(Layer)) return Build(Layer);
    const int X0 = std::max(Rect.Left, 0), X1 = std::min(Rect.Right, W);
    const int Y0 = std::max(Rect.Top, 0), Y1 = std::min(Rect.Bottom, H);
    if (X0 >= X1 || Y0 >= Y1) return;
    // The first block rounds down and the end rounds up, so partly touched blocks are summed
    // whole: X0 = 5 and X1 = 9 give block columns 1 and 2.
    SumBlockColumns(Layer, X0 / 4, (X1 + 3) / 4, Y0 / 4, (Y1 + 3) / 4);
}

void PaintColorView(QImage& Bitmap, const TDABLayer& Layer, const TDABSelect* Labels,
                    const TColorViewArgs& Args) {
    // A zoom of at least 1 also protects the division that yields Step.
    const int Z = std::clamp(Args.Zoom, 1, 1600);
    const int X = Args.Offset.x(), Y = Args.Offset.y();
    const int W = Layer.R.Width(), H = Layer.R.Height();
    QRect R = Args.Rect & Bitmap.rect();
    if (Args.Limit) {
        const TRect& L = *Args.Limit;
        // QRect corners are inclusive, which is where the extra pixel comes from: Left 10 and
        // Right 20 at 50 % cover view columns 5 to 9, and this gives 4 to 10.
        R &= QRect(QPoint(int(Scaled(L.Left, Z)) + X - 1, int(Scaled(L.Top, Z)) + Y - 1),
                   QPoint(int(Scaled(L.Right, Z)) + X, int(Scaled(L.Bottom, Z)) + Y));
    }
    if (R.isEmpty()) return;
    const QRect Image(QPoint(X, Y), QPoint(TruncInt(W * Z / 100.0 + X) - 1, TruncInt(H * Z / 100.0 + Y) - 1));
    const QRect Painted = R & Image;
    // Where R reaches past the image its every byte is 127; what the image covers is
    // painted below, so only the rest is filled.
    if (!Image.contains(R)) {
        const auto Fill = [&](int Row, int Left, int Right) {
            if (Right > Left) std::memset(Bitmap.scanLine(Row) + Left * 4, 127, size_t(Right - Left) * 4);
        };
        for (int Row = R.top(); Row <= R.bottom(); ++Row) {
            if (Painted.isEmpty() || Row < Painted.top() || Row > Painted.bottom()) {
                Fill(Row, R.left(), R.right() + 1);
            } else {
                Fill(Row, R.left(), Painted.left());
                Fill(Row, Painted.right() + 1, R.right() + 1);
            }
        }
    }
    if (Painted.isEmpty()) return;

    const bool Box = Args.Smooth && Z < 100;
    const int Shift = Z == 25 ? 4 : Z == 50 ? 2 : -1; // boxes of 4 × 4 and 2 × 2
    // At 25 % each box is one block of the kept sums: its columns and rows start at
    // multiples of 4 from the image's corner.
    const TQuarterSums* Sums = Box && Z == 25 && Args.Sums && Args.Sums->Fits(Layer) ? Args.Sums : nullptr;
    const double Step = 100.0 / Z;
    // A label map smaller than the layer switches the overlay off, so a lookup inside the layer
    // stays inside the map.
    const bool WithLabels = Args.Overlay && Labels && Labels->Mask.Width() >= W && Labels->Mask.Height() >= H;

    // The document rows and columns (first and one past the last of each box) of every
    // painted view row and column; columns accumulate their step as the view moves right.
    const int PW = Painted.width(), PH = Painted.height();
    std::vector<int> Row0(static_cast<size_t>(PH)), Row1(Row0), Col0(static_cast<size_t>(PW)), Col1(Col0);
    for (int I = 0; I < PH; ++I) {
        const int V = Painted.top() + I - Y;
        // Ranges are half-open and at least one pixel long before the clip to H. At 40 % the step
        // is 2.5, so view rows 0, 1 and 2 start at document rows 0, 2 and 5 and end before 2, 5
        // and 7. At 200 % view rows 0 and 1 both show document row 0.
        Row0[size_t(I)] = TruncInt(V * Step);
        Row1[size_t(I)] = std::min(H, std::max(Row0[size_t(I)] + 1, TruncInt((V + 1) * Step)));
    }
    double C = (Painted.left() - X) * Step;
    for (int I = 0; I < PW; ++I, C += Step) {
        Col0[size_t(I)] = TruncInt(C);
        Col1[size_t(I)] = std::min(W, std::max(Col0[size_t(I)] + 1, TruncInt(C + Step)));
    }

    // bits() makes a QImage that shares its pixels copy them first, so the address is taken once,
    // before the strips write through it.
    uint8_t* const Bits =
        Bitmap.bits() + size_t(Painted.top()) * size_t(Bitmap.bytesPerLine()) + Painted.left() * 4;
    const qsizetype Stride = Bitmap.bytesPerLine();
    // Column by column, down the contiguous columns of the planes, in bands of rows so
    // the view rows being written stay in the cache.
    constexpr int kBandRows = 64;
    // Paints view columns First to Last - 1 over all painted rows. The strips below get separate
    // column ranges, so no two write the same pixel; the tables, planes and sums are only read.
    const auto PaintColumns = [&](int First, int Last) {
        for (int J0 = 0; J0 < PH; J0 += kBandRows) {
            const int J1 = std::min(PH, J0 + kBandRows);
            for (int I = First; I < Last; ++I) {
                const int DocX = Col0[size_t(I)], X1 = Col1[size_t(I)];
                const bool Inside = DocX >= 0 && DocX < W;
                const uint8_t* LabelColumn = WithLabels && Inside ? Labels->Mask.Column(DocX) : nullptr;
                uint8_t* Out = Bits + I * 4 + J0 * Stride;
                for (int J = J0; J < J1; ++J, Out += Stride) {
                    const int DocY = Row0[size_t(J)];
                    int B = 0, G = 0, Rd = 0;
                    if (Inside && DocY >= 0 && DocY < H) {
                        if (Box) {
                            const int Y1 = Row1[size_t(J)];
                            int SumB = 0, SumG = 0, SumR = 0;
                            if (Sums) {
                                const uint16_t* Block = Sums->Block(DocX / 4, DocY / 4);
                                SumB = Block[0];
                                SumG = Block[1];
                                SumR = Block[2];
                            }
                            for (int Bx = DocX; !Sums && Bx < X1; ++Bx) {
                                const uint8_t *PB = Layer.B.Column(Bx), *PG = Layer.G.Column(Bx),
                                              *PR = Layer.R.Column(Bx);
                                for (int By = DocY; By < Y1; ++By) {
                                    SumB += PB[By];
                                    SumG += PG[By];
                                    SumR += PR[By];
                                }
                            }
                            // A box cut by the layer's edge holds fewer pixels and takes the plain
                            // division; a full one at 25 % has 16 = 1 << 4, where the shift gives
                            // the same quotient. Count is at least 1, because DocX and DocY lie
                            // inside the layer here.
                            const int Count = (X1 - DocX) * (Y1 - DocY);
                            if (Shift > 0 && Count == 1 << Shift) {
                                B = SumB >> Shift;
                                G = SumG >> Shift;
                                Rd = SumR >> Shift;
                            } else {
                                B = SumB / Count;
                                G = SumG / Count;
                                Rd = SumR / Count;
                            }
                        } else {
                            B = Layer.B.Column(DocX)[DocY];
                            G = Layer.G.Column(DocX)[DocY];
                            Rd = Layer.R.Column(DocX)[DocY];
                        }
                    }
                    if (WithLabels) {
                        // The label comes from the box's top-left pixel alone. Labels are codes,
                        // not amounts: averaging eyes (200) with hair (100) would yield mouth
                        // (150).
                        const uint8_t Label =
                            LabelColumn && DocY >= 0 && DocY < H ? LabelColumn[DocY] : kLabelNone;
                        if (Label != kLabelNone) {
                            const auto Tint = LabelTint(Label);
                            const int Sum = B + G + Rd;
                            // Three channels plus the tint make four parts, so the result stays
                            // within 255. Grey 128 under the hair tint gives red (384 + 120) / 4 =
                            // 126, green 108 and blue 98.
                            B = (Sum + Tint[2]) / 4;
                            G = (Sum + Tint[1]) / 4;
                            Rd = (Sum + Tint[0]) / 4;
                        } else {
                            B = G = Rd = (B + 2 * G + Rd) / 4;
                        }
                    }
                    Out[0] = uint8_t(B);
                    Out[1] = uint8_t(G);
                    Out[2] = uint8_t(Rd);
                    Out[3] = 255;
                }
            }
        }
    };
    // A dab's small repaint stays on this thread; a whole view is shared out in strips.
    constexpr int kStripColumns = 64;
    if (int64_t(PW) * PH < 256 * 256) {
        PaintColumns(0, PW);
    } else {
        // The strip count rounds up: 300 columns make 5 strips, the last covering columns 256 to
        // 299.
        parallelFor(size_t((PW + kStripColumns - 1) / kStripColumns), [&](size_t Strip) {
            const int First = int(Strip) * kStripColumns;
            PaintColumns(First, std::min(PW, First + kStripColumns));
        });
    }
    // Runs in place on the finished pixels of the painted image only, so the surround keeps its
    // 127. With no GlobalCMS the bytes stay as painted.
    if (GlobalCMS)
        for (int J = 0; J < PH; ++J)
            GlobalCMS->TransformPixels(Bits + J * Stride, Bits + J * Stride, PW);
}

} // namespace tessel
