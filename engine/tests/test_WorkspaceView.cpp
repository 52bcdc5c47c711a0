#include "engine/WorkspaceView.h"
#include "imaging/tests/LayerTestUtil.h"
#include "platform/Parallel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessel {
namespace {

using test::randomLayer;
using test::solidLayer;

// The view as a user sees it, computed plainly pixel by pixel: for each view pixel its
// document column and row (or box), the mean or the nearest pixel, then the label tint.
QImage ReferenceView(QSize Size, const TDABLayer& L, const TDABSelect* Labels, int Z, bool Overlay,
                     QPoint O) {
    QImage Out(Size, QImage::Format_RGB32);
    const int W = L.R.Width(), H = L.R.Height();
    const int Right = int(std::trunc(W * Z / 100.0 + O.x())), Bottom = int(std::trunc(H * Z / 100.0 + O.y()));
    const double Step = 100.0 / Z;
    for (int Y = 0; Y < Size.height(); ++Y) {
        double C = -O.x() * Step;
        for (int X = 0; X < Size.width(); ++X, C += Step) {
            uint8_t* P = Out.scanLine(Y) + X * 4;
            if (X < O.x() || Y < O.y() || X >= Right || Y >= Bottom) {
                P[0] = P[1] = P[2] = P[3] = 127;
                continue;
            }
            const int DX = int(std::trunc(C)), DY = int(std::trunc((Y - O.y()) * Step));
            int B = 0, G = 0, R = 0;
            if (Z < 100) {
                const int DX1 = std::max(DX + 1, int(std::trunc(C + Step)));
                const int DY1 = std::max(DY + 1, int(std::trunc((Y - O.y() + 1) * Step)));
                int N = 0;
                for (int X1 = DX; X1 < std::min(DX1, W); ++X1)
                    for (int Y1 = DY; Y1 < std::min(DY1, H); ++Y1, ++N) {
                        B += L.B.Column(X1)[Y1];
                        G += L.G.Column(X1)[Y1];
                        R += L.R.Column(X1)[Y1];
                    }
                B /= N;
                G /= N;
                R /= N;
            } else {
                B = L.B.Column(DX)[DY];
                G = L.G.Column(DX)[DY];
                R = L.R.Column(DX)[DY];
            }
            if (Overlay) {
                const uint8_t Label = Labels->Mask.Column(DX)[DY];
                if (Label) {
                    const auto T = RegionTint(Label);
                    const int S = B + G + R;
                    B = (S + T[2]) / 4;
                    G = (S + T[1]) / 4;
                    R = (S + T[0]) / 4;
                } else {
                    B = G = R = (B + 2 * G + R) / 4;
                }
            }
            P[0] = uint8_t(B);
            P[1] = uint8_t(G);
            P[2] = uint8_t(R);
            P[3] = 255;
        }
    }
    return Out;
}

// The colour painting's view: one layer, exact boxes (kept sums at 25 %), the regions'
// overlay, grey 127 outside.
struct TRegionViewArgs {
    int Zoom = 100;
    bool Overlay = false;
    QRect Rect;
    QPoint Offset;
    std::optional<TRect> Limit;
    const TQuarterSums* Sums = nullptr;
};

void PaintRegionView(QImage& Bitmap, const TDABLayer& Layer, const TDABSelect* Labels, const TRegionViewArgs& A) {
    TWorkspaceView View;
    View.Layer = &Layer;
    View.Canvas = QSize(Layer.W, Layer.H);
    View.Grey = 127;
    View.Sampling = TViewSampling::Box;
    View.Sums = A.Sums;
    View.Overlay = A.Overlay ? TViewOverlay::Regions : TViewOverlay::None;
    View.Labels = Labels;
    View.Zoom = A.Zoom;
    View.Offset = A.Offset;
    View.Rect = A.Rect;
    View.Limit = A.Limit;
    PaintWorkspaceView(Bitmap, View);
}

// Labels in bands across the image: every region and unlabelled pixels.
TDABSelect BandedLabels(int W, int H) {
    TDABSelect Labels(W, H, false);
    const uint8_t Bands[] = {kLabelFace, kLabelEyes, 0, kLabelMouth, kLabelHair, kLabelShirt};
    for (int X = 0; X < W; ++X)
        for (int Y = 0; Y < H; ++Y)
            Labels.Mask.Column(X)[Y] = Bands[(X / 3 + Y / 5) % 6];
    return Labels;
}

::testing::AssertionResult SameView(const QImage& A, const QImage& B) {
    for (int Y = 0; Y < A.height(); ++Y)
        for (int X = 0; X < A.width(); ++X) {
            const uint8_t* P = A.constScanLine(Y) + X * 4;
            const uint8_t* Q = B.constScanLine(Y) + X * 4;
            if (std::memcmp(P, Q, 3) != 0)
                return ::testing::AssertionFailure()
                       << "view pixel (" << X << ", " << Y << "): " << int(P[0]) << "," << int(P[1]) << ","
                       << int(P[2]) << " expected " << int(Q[0]) << "," << int(Q[1]) << "," << int(Q[2]);
        }
    return ::testing::AssertionSuccess();
}

TEST(WorkspaceViewRegions, MatchesTheReferenceAtEveryZoomAndOffset) {
    const TDABLayer Layer = randomLayer(97, 61);
    const TDABSelect Labels = BandedLabels(97, 61);
    const QSize View(120, 90);
    struct Case {
        int Zoom;
        QPoint Offset;
    };
    const Case Cases[] = {{25, {0, 0}},     {25, {40, 30}},  {50, {-10, -6}},   {50, {11, 14}},
                          {100, {-30, -7}}, {100, {5, 3}},   {200, {-77, -50}}, {200, {0, 0}},
                          {33, {-4, 2}},    {150, {-9, -31}}};
    for (const Case& C : Cases)
        for (bool Overlay : {false, true}) {
            QImage Bitmap(View, QImage::Format_RGB32);
            Bitmap.fill(Qt::black);
            TRegionViewArgs Args;
            Args.Zoom = C.Zoom;
            Args.Overlay = Overlay;
            Args.Rect = Bitmap.rect();
            Args.Offset = C.Offset;
            PaintRegionView(Bitmap, Layer, &Labels, Args);
            EXPECT_TRUE(SameView(Bitmap, ReferenceView(View, Layer, &Labels, C.Zoom, Overlay, C.Offset)))
                << "zoom " << C.Zoom << " offset " << C.Offset.x() << "," << C.Offset.y() << " overlay "
                << Overlay;
        }
}

// The quarter-size view read from kept block sums is the view the box filter paints, byte
// for byte: on a layer whose sides are not multiples of 4, at any offset, with the sums
// built on any number of threads, and after an edit updated only where it happened.
TEST(WorkspaceViewRegions, KeptSumsPaintTheQuarterViewTheBoxFilterPaints) {
    TDABLayer Layer = randomLayer(1001, 603, 0, 0, 5);
    const TDABSelect Labels = BandedLabels(1001, 603);
    const QSize View(270, 160);
    const auto Paint = [&](const TQuarterSums* Sums, QPoint Offset, bool Overlay) {
        QImage Bitmap(View, QImage::Format_RGB32);
        Bitmap.fill(Qt::black);
        TRegionViewArgs Args;
        Args.Zoom = 25;
        Args.Overlay = Overlay;
        Args.Rect = Bitmap.rect();
        Args.Offset = Offset;
        Args.Sums = Sums;
        PaintRegionView(Bitmap, Layer, &Labels, Args);
        return Bitmap;
    };
    const QPoint Offsets[] = {{0, 0}, {7, 3}, {-41, -17}, {-1, 9}};
    for (const unsigned Workers : {1u, 2u, 3u, 8u}) {
        SCOPED_TRACE(testing::Message() << Workers << " workers");
        setParallelWorkers(Workers);
        TQuarterSums Sums;
        Sums.Build(Layer);
        // An edit: a block of pixels changed, the sums updated over its rectangle only.
        const TRect Edit{97, 33, 130 + int(Workers), 71};
        for (int X = Edit.Left; X < Edit.Right; ++X)
            for (int Y = Edit.Top; Y < Edit.Bottom; ++Y) {
                Layer.R.Column(X)[Y] = uint8_t(X * Y + Workers);
                Layer.B.Column(X)[Y] = uint8_t(255 - Layer.B.Column(X)[Y]);
            }
        Sums.Update(Layer, Edit);
        TQuarterSums Fresh;
        Fresh.Build(Layer);
        EXPECT_TRUE(Sums == Fresh);
        for (const QPoint Offset : Offsets)
            for (const bool Overlay : {false, true})
                EXPECT_TRUE(SameView(Paint(&Sums, Offset, Overlay), Paint(nullptr, Offset, Overlay)))
                    << "offset " << Offset.x() << "," << Offset.y() << " overlay " << Overlay;
        setParallelWorkers(0);
    }
    // Sums of another size are not used.
    TQuarterSums Other;
    Other.Build(randomLayer(40, 40));
    EXPECT_TRUE(SameView(Paint(&Other, {3, 2}, false), Paint(nullptr, {3, 2}, false)));
}

TEST(WorkspaceViewRegions, FaceTintAtQuarterSizeAndGreyOutside) {
    // (R, G, B) = (10, 20, 30); the left half labelled face.
    const TDABLayer Layer = solidLayer(16, 8, 10, 20, 30);
    TDABSelect Labels(16, 8, false);
    for (int X = 0; X < 8; ++X)
        for (int Y = 0; Y < 8; ++Y)
            Labels.Mask.Column(X)[Y] = kLabelFace;
    QImage Bitmap(4, 2, QImage::Format_RGB32);
    TRegionViewArgs Args{25, true, Bitmap.rect(), {0, 0}};
    PaintRegionView(Bitmap, Layer, &Labels, Args);
    const uint8_t* Face = Bitmap.constScanLine(1) + 4;
    EXPECT_EQ(Face[0], (60 + 20) / 4);  // blue with the tint's blue
    EXPECT_EQ(Face[1], (60 + 100) / 4); // green
    EXPECT_EQ(Face[2], (60 + 255) / 4); // red
    const uint8_t* Plain = Bitmap.constScanLine(1) + 12;
    for (int Channel = 0; Channel < 3; ++Channel)
        EXPECT_EQ(Plain[Channel], (30 + 2 * 20 + 10) / 4);
}

TEST(WorkspaceViewRegions, LimitPaintsOnlyTheDabAreaWidenedByOnePixel) {
    const TDABLayer Layer = solidLayer(100, 100, 200, 200, 200);
    QImage Bitmap(100, 100, QImage::Format_RGB32);
    Bitmap.fill(Qt::black);
    TRegionViewArgs Args;
    Args.Zoom = 100;
    Args.Rect = Bitmap.rect();
    Args.Offset = {0, 0};
    Args.Limit = TRect{40, 50, 60, 70};
    PaintRegionView(Bitmap, Layer, nullptr, Args);
    const QRect Painted(QPoint(39, 49), QPoint(60, 70));
    for (int Y = 0; Y < 100; ++Y)
        for (int X = 0; X < 100; ++X)
            ASSERT_EQ(Bitmap.constScanLine(Y)[X * 4] == 200, Painted.contains(X, Y)) << X << "," << Y;
}

TEST(WorkspaceViewRegions, OutsideTheImageIsMidGrey) {
    const TDABLayer Layer = solidLayer(10, 10, 0, 0, 0);
    QImage Bitmap(30, 20, QImage::Format_RGB32);
    Bitmap.fill(Qt::white);
    TRegionViewArgs Args{100, false, Bitmap.rect(), {10, 5}};
    PaintRegionView(Bitmap, Layer, nullptr, Args);
    EXPECT_EQ(Bitmap.constScanLine(0)[0], 127);
    EXPECT_EQ(Bitmap.constScanLine(19)[29 * 4], 127);
    EXPECT_EQ(Bitmap.constScanLine(5)[10 * 4], 0);
    EXPECT_EQ(Bitmap.constScanLine(14)[19 * 4], 0);
    EXPECT_EQ(Bitmap.constScanLine(15)[19 * 4], 127);
}

} // namespace
} // namespace tessel
