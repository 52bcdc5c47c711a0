#include "adjust/ColorPaintView.h"

#include "imageio/myCMS.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessel {

namespace {

int TruncInt(double V) {
    return static_cast<int>(std::trunc(V));
}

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

void PaintColorView(QImage& Bitmap, const TDABLayer& Layer, const TDABSelect* Labels,
                    const TColorViewArgs& Args) {
    const int Z = std::clamp(Args.Zoom, 1, 1600);
    const int X = Args.Offset.x(), Y = Args.Offset.y();
    const int W = Layer.R.Width(), H = Layer.R.Height();
    QRect R = Args.Rect & Bitmap.rect();
    if (Args.Limit) {
        const TRect& L = *Args.Limit;
        R &= QRect(QPoint(int(Scaled(L.Left, Z)) + X - 1, int(Scaled(L.Top, Z)) + Y - 1),
                   QPoint(int(Scaled(L.Right, Z)) + X, int(Scaled(L.Bottom, Z)) + Y));
    }
    if (R.isEmpty()) return;
    const QRect Image(QPoint(X, Y), QPoint(TruncInt(W * Z / 100.0 + X) - 1, TruncInt(H * Z / 100.0 + Y) - 1));
    if (!Image.contains(R))
        for (int Row = R.top(); Row <= R.bottom(); ++Row)
            std::memset(Bitmap.scanLine(Row) + R.left() * 4, 127, size_t(R.width()) * 4);
    const QRect Painted = R & Image;
    if (Painted.isEmpty()) return;

    const bool Box = Args.Smooth && Z < 100;
    const int Shift = Z == 25 ? 4 : Z == 50 ? 2 : -1; // boxes of 4 × 4 and 2 × 2
    const double Step = 100.0 / Z;
    const bool WithLabels = Args.Overlay && Labels && Labels->Mask.Width() >= W && Labels->Mask.Height() >= H;
    const auto Pixel = [&](const TChannel& Plane, int Col, int Row) -> int {
        if (Col < 0 || Row < 0 || Col >= W || Row >= H) return 0;
        return Plane.Column(Col)[Row];
    };
    for (int Row = Painted.top(); Row <= Painted.bottom(); ++Row) {
        uint8_t* Out = Bitmap.scanLine(Row) + Painted.left() * 4;
        const int DocY = TruncInt((Row - Y) * Step);
        const int DocY1 = std::max(DocY + 1, TruncInt((Row - Y + 1) * Step));
        double C = (Painted.left() - X) * Step;
        for (int Col = Painted.left(); Col <= Painted.right(); ++Col, C += Step, Out += 4) {
            const int DocX = TruncInt(C);
            int B, G, Rd;
            if (Box) {
                const int DocX1 = std::max(DocX + 1, TruncInt(C + Step));
                const int X1 = std::min(DocX1, W), Y1 = std::min(DocY1, H);
                int SumB = 0, SumG = 0, SumR = 0;
                for (int Bx = DocX; Bx < X1; ++Bx) {
                    const uint8_t *PB = Layer.B.Column(Bx), *PG = Layer.G.Column(Bx),
                                  *PR = Layer.R.Column(Bx);
                    for (int By = DocY; By < Y1; ++By) {
                        SumB += PB[By];
                        SumG += PG[By];
                        SumR += PR[By];
                    }
                }
                const int Count = std::max(1, (X1 - DocX) * (Y1 - DocY));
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
                B = Pixel(Layer.B, DocX, DocY);
                G = Pixel(Layer.G, DocX, DocY);
                Rd = Pixel(Layer.R, DocX, DocY);
            }
            if (WithLabels) {
                const uint8_t Label = DocX < W && DocY < H ? Labels->Mask.Column(DocX)[DocY] : 0;
                if (Label != kLabelNone) {
                    const auto Tint = LabelTint(Label);
                    const int Sum = B + G + Rd;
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
        if (GlobalCMS) {
            uint8_t* Span = Bitmap.scanLine(Row) + Painted.left() * 4;
            GlobalCMS->TransformPixels(Span, Span, Painted.width());
        }
    }
}

} // namespace tessel
