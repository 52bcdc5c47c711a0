/*
 * Works out which document pixels each view pixel stands for and turns them into one B, G, R, A
 * pixel. TViewBoxes lists the first and last document column and row of each view pixel's box.
 * TBoxSampler binds the layers' plane columns to those lists once, so that sampling only has to
 * index them. Sample averages one, four or eight points of a box, while CompositeRun fills part of
 * a view column from the first points alone. With a composite, both blend front, middle and back
 * in that order, sharing out a weight of 255.
 */
#include "engine/ViewBoxes.h"

#include <algorithm>
#include <cmath>

namespace tessel::detail {

int TruncClamped(double Value) {
    // NaN is the one value unequal to itself. It would pass through clamp, and converting it to
    // int is undefined.
    if (!(Value == Value)) return 0;
    return int(std::trunc(std::clamp(Value, -1e9, 1e9)));
}

TViewBoxes::TViewBoxes(QSize Canvas, int Zoom, QPoint Offset, const QRect& Area, bool SmoothAsked)
    : Smooth(SmoothAsked && Zoom < 100), Eight(Zoom < 50) {
    // A size of at least 1 keeps the bounds of the clamps below in order, even for an empty
    // canvas.
    const int W = std::max(Canvas.width(), 1), H = std::max(Canvas.height(), 1);
    const double step = 100.0 / Zoom;
    const size_t columns = size_t(std::max(Area.width(), 0)), rows = size_t(std::max(Area.height(), 0));
    ColQ.resize(columns);
    ColS.resize(columns);
    ColM.resize(columns);
    double c = (Area.left() - Offset.x()) * step;
    for (size_t i = 0; i < columns; ++i, c += step) {
        ColQ[i] = std::clamp(TruncClamped(c), 0, W - 1);
        // A box ends one column before the next begins: at 25 percent with no offset, view column
        // 3 covers columns 12 to 15, with 13 as the middle. The lower bound ColQ keeps the box
        // from ending before it starts, as it could left of the canvas.
        ColS[i] = Smooth ? std::clamp(TruncClamped(c + step) - 1, ColQ[i], W - 1) : ColQ[i];
        ColM[i] = (ColQ[i] + ColS[i]) >> 1;
    }
    RowN.resize(rows);
    RowR.resize(rows);
    for (size_t j = 0; j < rows; ++j) {
        const int v = Area.top() + int(j) - Offset.y();
        RowN[j] = std::clamp(TruncClamped(v * step), 0, H - 1);
        RowR[j] = Smooth ? std::clamp(TruncClamped((v + 1) * step) - 1, RowN[j], H - 1) : RowN[j];
    }
}

// One layer's planes at a list of document columns: a pixel costs a bounds test and a load.
struct TBoxSampler::TColumns {
    struct TLayerColumns {
        std::vector<const uint8_t*> R, G, B, A;
        int Top = 0, Height = 0;
        bool Present = false;
        void Bind(const TDABLayer* Layer, const std::vector<int>& Columns) {
            if (!Layer) return;
            Present = true;
            Top = Layer->Top;
            Height = Layer->H;
            const size_t n = Columns.size();
            R.assign(n, nullptr);
            G.assign(n, nullptr);
            B.assign(n, nullptr);
            if (Layer->Alpha) A.assign(n, nullptr);
            for (size_t i = 0; i < n; ++i) {
                // A column left of the layer becomes a huge unsigned number, so one test rejects
                // both sides and the pointers stay null.
                const unsigned x = unsigned(Columns[i] - Layer->Left);
                if (x >= unsigned(Layer->W)) continue;
                R[i] = Layer->R.Column(int(x));
                G[i] = Layer->G.Column(int(x));
                B[i] = Layer->B.Column(int(x));
                if (Layer->Alpha) A[i] = Layer->Alpha->Column(int(x));
            }
        }
        // Present must be tested first: without a layer the lists are empty and R[I] would read
        // outside them. R also answers for G and B, which are set with it.
        bool Covers(size_t I, int Y) const { return Present && R[I] && unsigned(Y - Top) < unsigned(Height); }
        int Alpha(size_t I, int Y) const {
            if (!Covers(I, Y)) return 0;
            return A.empty() ? 255 : A[I][Y - Top];
        }
        // B, G, R times Weight added to Sum; 0 outside the layer.
        void Add(size_t I, int Y, int Weight, int* Sum) const {
            if (!Covers(I, Y)) return;
            const int y = Y - Top;
            Sum[0] += B[I][y] * Weight;
            Sum[1] += G[I][y] * Weight;
            Sum[2] += R[I][y] * Weight;
        }
    };
    TLayerColumns Layer, Front, Middle, Back;
};

TBoxSampler::TBoxSampler(const TDABLayer* Layer, const TCompositeLayers* Composite, const TCheckerboard* Checker,
                         const TViewBoxes& Boxes)
    : FLayer(Layer), FComposite(Composite), FChecker(Checker), FBoxes(Boxes), FAt(Boxes.Smooth ? 3 : 1) {
    // This order fixes what an index into FAt means to Sample: 0 the first column, 1 the last, 2
    // the middle. The plane pointers are taken once here, so the planes must stay in place while
    // the sampler is in use.
    const std::vector<int>* columns[3] = {&Boxes.ColQ, &Boxes.ColS, &Boxes.ColM};
    for (size_t k = 0; k < FAt.size(); ++k) {
        TColumns& at = FAt[k];
        if (Composite) {
            at.Front.Bind(Composite->Front, *columns[k]);
            at.Middle.Bind(Composite->Middle, *columns[k]);
            at.Back.Bind(Composite->Back, *columns[k]);
        } else {
            at.Layer.Bind(Layer, *columns[k]);
        }
    }
}

TBoxSampler::~TBoxSampler() = default;

// B, G, R (each × 255 or × 256) and A (× 256) of the source at column I (document X), row Y.
void TBoxSampler::SampleOne(const TColumns& At, size_t I, int X, int Y, int* Sum) const {
    if (!FComposite) {
        // A single layer's colour is not weighted by its alpha; both get a factor of 256 so that
        // Sample's shift by 8 returns them exactly.
        At.Layer.Add(I, Y, 256, Sum);
        Sum[3] += At.Layer.Alpha(I, Y) * 256;
        return;
    }
    Sum[3] += 255 * 256;
    int f = 255;
    if (FComposite->Front) {
        const int a = At.Front.Alpha(I, Y);
        At.Front.Add(I, Y, a, Sum);
        f = 255 - a;
    }
    if (f > 0 && FComposite->Middle) {
        const int pa = At.Middle.Alpha(I, Y);
        // f is the weight left for what lies below. Behind a front alpha of 128 it is 127; an
        // opaque middle takes 127 × 255 >> 8 = 126 and leaves 1 for the back. With f still 255 the
        // alpha is used directly, since the shift would make 255 into 254.
        const int o = f == 255 ? pa : (f * pa) >> 8;
        At.Middle.Add(I, Y, o, Sum);
        f -= o;
    }
    if (f <= 0) return;
    // BackEverywhere keeps the checkerboard out: beyond the back layer Add contributes nothing, so
    // the remaining weight counts as black.
    if (FComposite->Back && (FComposite->BackEverywhere || At.Back.Covers(I, Y))) {
        At.Back.Add(I, Y, f, Sum);
    } else {
        const int g = FChecker ? FChecker->Grey(X, Y) : 255;
        for (int k = 0; k < 3; ++k)
            Sum[k] += g * f;
    }
}

void TBoxSampler::Sample(int I, int J, uint8_t* Pixel) const {
    const size_t i = size_t(I), j = size_t(J);
    int acc[4] = {0, 0, 0, 0};
    const auto sample = [&](size_t At, int X, int Y) {
        int sum[4] = {0, 0, 0, 0};
        SampleOne(FAt[At], i, X, Y, sum);
        for (int k = 0; k < 4; ++k)
            acc[k] += sum[k] >> 8; // each sample a byte, as the composite's pixel is
    };
    const int q = FBoxes.ColQ[i], n = FBoxes.RowN[j];
    sample(0, q, n);
    int shift = 0;
    if (FBoxes.Smooth) {
        const int s = FBoxes.ColS[i], r = FBoxes.RowR[j];
        sample(0, q, r);
        sample(1, s, n);
        sample(1, s, r);
        shift = 2;
        // The middles of the box's four sides join its corners. In a one-pixel box the points
        // coincide and are counted again, so the divisor still holds.
        if (FBoxes.Eight) {
            const int m = FBoxes.ColM[i], mid = (n + r) >> 1;
            sample(0, q, mid);
            sample(2, m, n);
            sample(1, s, mid);
            sample(2, m, r);
            shift = 3;
        }
    }
    for (int k = 0; k < 4; ++k)
        Pixel[k] = uint8_t(acc[k] >> shift);
}

// Needs a composite and gives what Sample gives without Smooth, but looks up the column's planes
// once for the whole run. J1 itself is not painted, and Stride is the distance in bytes between
// output pixels.
void TBoxSampler::CompositeRun(int I, int J0, int J1, uint8_t* Out, ptrdiff_t Stride) const {
    const size_t i = size_t(I);
    const TColumns& at = FAt[0];
    // One layer's planes at the column; no colour plane where the layer misses the column.
    struct TColumn {
        const uint8_t *B = nullptr, *G = nullptr, *R = nullptr, *A = nullptr;
        int Top = 0;
        unsigned Height = 0;
        explicit TColumn(const TColumns::TLayerColumns& L, size_t I) {
            if (!L.Present || !L.R[I]) return;
            B = L.B[I];
            G = L.G[I];
            R = L.R[I];
            A = L.A.empty() ? nullptr : L.A[I];
            Top = L.Top;
            Height = unsigned(L.Height);
        }
        // The row of the layer at document row Y, or −1 outside it.
        int Row(int Y) const { return R && unsigned(Y - Top) < Height ? Y - Top : -1; }
        int Alpha(int Row) const { return A ? A[Row] : 255; }
    };
    const TColumn front(at.Front, i), middle(at.Middle, i), back(at.Back, i);
    const bool backEverywhere = FComposite->Back && FComposite->BackEverywhere;
    const int x = FBoxes.ColQ[i];
    for (int j = J0; j < J1; ++j, Out += Stride) {
        const int y = FBoxes.RowN[size_t(j)];
        int f = 255, b = 0, g = 0, r = 0;
        if (const int row = front.Row(y); row >= 0) {
            const int a = front.Alpha(row);
            b = front.B[row] * a;
            g = front.G[row] * a;
            r = front.R[row] * a;
            f = 255 - a;
        }
        if (const int row = middle.Row(y); f > 0 && row >= 0) {
            const int pa = middle.Alpha(row);
            const int o = f == 255 ? pa : (f * pa) >> 8;
            b += middle.B[row] * o;
            g += middle.G[row] * o;
            r += middle.R[row] * o;
            f -= o;
        }
        if (f > 0) {
            if (const int row = back.Row(y); row >= 0) {
                b += back.B[row] * f;
                g += back.G[row] * f;
                r += back.R[row] * f;
            } else if (!backEverywhere) {
                // Where no back layer lies the checkerboard shows (0 outside it with the
                // document's rule).
                const int grey = (FChecker ? FChecker->Grey(x, y) : 255) * f;
                b += grey;
                g += grey;
                r += grey;
            }
        }
        // The weights add up to at most 255, so white comes out as 255 × 255 >> 8 = 254.
        Out[0] = uint8_t(b >> 8);
        Out[1] = uint8_t(g >> 8);
        Out[2] = uint8_t(r >> 8);
        Out[3] = 255;
    }
}

} // namespace tessel::detail
