/*
 * Checks what PaintWorkspaceView and PaintWorkspaceTransform paint, byte for byte, against slow
 * computations of the same picture. A test fills layers, describes the view in a TWorkspaceView,
 * paints a bitmap and compares it with ReferenceView (one layer, box means), PlainWorkspaceView (a
 * composite, corner samples), CompositeAt or numbers worked out by hand. The kept quarter-size
 * data is judged by painting with it and without it, and must be brought up to date after pixels
 * change. Two settings are global, the parallel worker count and GlobalCMS, and are put back after
 * use.
 */
#include "engine/WorkspaceView.h"
#include "imageio/myCMS.h"
#include "imageio/tests/TestProfiles.h"
#include "platform/FileIO.h"
#include "platform/Random.h"
#include "imaging/tests/LayerTestUtil.h"
#include "platform/Parallel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <lcms2.h>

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
    // The far edges truncate, so a view pixel covered only in part counts as outside: 97 columns
    // at 25 % with offset 0 end at 24.25, hence view columns 0 to 23 show the image and column 24
    // is grey.
    const int Right = int(std::trunc(W * Z / 100.0 + O.x())), Bottom = int(std::trunc(H * Z / 100.0 + O.y()));
    // Document pixels per view pixel: 4 at 25 %, 0.5 at 200 %.
    const double Step = 100.0 / Z;
    for (int Y = 0; Y < Size.height(); ++Y) {
        // The document column is a running sum, while the row below is a product. At steps without
        // an exact double, such as 100 / 33, the two ways can differ in the last bit, and
        // truncation may then pick another column. With a positive offset the sum starts below
        // zero and reaches 0 at view column O.x().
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
                // The box runs up to, but not including, DX1 and DY1, and is at least one pixel
                // each way. At 33 % with C = 3.03 the next start is 6.06, so columns 3, 4 and 5
                // are averaged.
                const int DX1 = std::max(DX + 1, int(std::trunc(C + Step)));
                const int DY1 = std::max(DY + 1, int(std::trunc((Y - O.y() + 1) * Step)));
                // Counts the pixels really inside the layer, so a box cut at the edge still gives
                // a true mean. It cannot stay 0, because the test against Right and Bottom has
                // already kept DX and DY inside the layer.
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
                // The label comes from the box's top left pixel alone; labels are not averaged, so
                // a box across two bands takes one tint throughout.
                const uint8_t Label = Labels->Mask.Column(DX)[DY];
                if (Label) {
                    const auto T = RegionTint(Label);
                    // The tint is a quarter of the brightness sum plus a quarter of the tint
                    // colour. At the most (765 + 255) / 4 = 255, so the result fits a byte. The
                    // tint lists red first and the pixel blue first, hence the reversed indices.
                    const int S = B + G + R;
                    B = (S + T[2]) / 4;
                    G = (S + T[1]) / 4;
                    R = (S + T[0]) / 4;
                } else {
                    // Unlabelled pixels turn grey with green weighted double; the weights add up
                    // to 4, so this stays within a byte too.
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
    // Area of the bitmap to paint. A default QRect is empty, so callers set it to the bitmap's
    // whole rectangle.
    QRect Rect;
    QPoint Offset;
    // Changed area in document pixels, right and bottom exclusive; without a value all of Rect is
    // painted.
    std::optional<TRect> Limit;
    // Null makes the painter average the layer's own pixels, which is the result the kept sums
    // have to reproduce.
    const TQuarterSums* Sums = nullptr;
};

// Builds a new view description on each call, so no setting carries over from one case to the
// next. The grey and the box sampling are fixed to what ReferenceView computes; change them in
// both places together.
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
    // The band index moves on every 3 columns and every 5 rows: pixel (7, 12) gives 2 + 2 = 4, the
    // hair label. As neither width divides a 4 × 4 box, boxes at 25 % often hold several labels,
    // which shows from which pixel the label is read.
    const uint8_t Bands[] = {kLabelFace, kLabelEyes, 0, kLabelMouth, kLabelHair, kLabelShirt};
    for (int X = 0; X < W; ++X)
        for (int Y = 0; Y < H; ++Y)
            Labels.Mask.Column(X)[Y] = Bands[(X / 3 + Y / 5) % 6];
    return Labels;
}

::testing::AssertionResult SameView(const QImage& A, const QImage& B) {
    // Walks the size of A, so B must be at least as large. It stops at the first difference and
    // reports that pixel as blue, green, red.
    for (int Y = 0; Y < A.height(); ++Y)
        for (int X = 0; X < A.width(); ++X) {
            const uint8_t* P = A.constScanLine(Y) + X * 4;
            const uint8_t* Q = B.constScanLine(Y) + X * 4;
            // Compares blue, green and red only; the fourth byte is ignored, so the reference's
            // 127 there in the grey border does not matter.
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
    // Negative offsets push the image's top left corner out of the view, positive ones leave a
    // grey margin before it. 33 % and 150 % give steps that are not whole or exact, where the
    // rounding of columns and boxes matters.
    const Case Cases[] = {{25, {0, 0}},     {25, {40, 30}},  {50, {-10, -6}},   {50, {11, 14}},
                          {100, {-30, -7}}, {100, {5, 3}},   {200, {-77, -50}}, {200, {0, 0}},
                          {33, {-4, 2}},    {150, {-9, -31}}};
    for (const Case& C : Cases)
        for (bool Overlay : {false, true}) {
            QImage Bitmap(View, QImage::Format_RGB32);
            // Black marks what the painter leaves untouched: outside the image the reference
            // expects 127, so a pixel that was skipped there fails the comparison.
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
    // Not const, because each worker round edits it further. A round therefore starts from the
    // previous round's pixels, and its sums are built anew from them.
    TDABLayer Layer = randomLayer(1001, 603, 0, 0, 5);
    const TDABSelect Labels = BandedLabels(1001, 603);
    // Larger than the quarter-size image, which is 250 × 150 once 250.25 and 150.75 are truncated,
    // so the right and bottom edges are in view at offset 0.
    const QSize View(270, 160);
    // Captures the layer by reference and paints its present pixels. The two calls of a comparison
    // must therefore have no edit between them.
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
        // The edit starts at column 97 and row 33, inside the blocks that begin at 96 and 32, so
        // those blocks mix old and new pixels and their sums must be right for both. The values
        // depend on Workers, which makes a later round write different bytes over the same area.
        for (int X = Edit.Left; X < Edit.Right; ++X)
            for (int Y = Edit.Top; Y < Edit.Bottom; ++Y) {
                Layer.R.Column(X)[Y] = uint8_t(X * Y + Workers);
                Layer.B.Column(X)[Y] = uint8_t(255 - Layer.B.Column(X)[Y]);
            }
        // Must follow the pixel writes, since it reads the layer again over the rectangle; the
        // comparison with a full build then shows that no touched block was missed.
        Sums.Update(Layer, Edit);
        TQuarterSums Fresh;
        Fresh.Build(Layer);
        EXPECT_TRUE(Sums == Fresh);
        for (const QPoint Offset : Offsets)
            for (const bool Overlay : {false, true})
                EXPECT_TRUE(SameView(Paint(&Sums, Offset, Overlay), Paint(nullptr, Offset, Overlay)))
                    << "offset " << Offset.x() << "," << Offset.y() << " overlay " << Overlay;
        // The worker count is global; without this the tests that follow would run with this
        // round's number.
        setParallelWorkers(0);
    }
    // Sums of another size are not used.
    TQuarterSums Other;
    // These sums belong to a 40 × 40 layer. The painter has to notice the mismatch with the 1001 ×
    // 603 layer and fall back to the box filter.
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
    // 16 × 8 pixels at 25 % fill exactly 4 × 2 view pixels, so nothing is left unpainted and the
    // bitmap needs no fill beforehand.
    QImage Bitmap(4, 2, QImage::Format_RGB32);
    TRegionViewArgs Args{25, true, Bitmap.rect(), {0, 0}, std::nullopt, nullptr};
    PaintRegionView(Bitmap, Layer, &Labels, Args);
    // View pixel (1, 1) stands for document columns 4 to 7, all labelled. The layer's three
    // channels sum to 60, giving blue 80 / 4 = 20, green 160 / 4 = 40 and red 315 / 4 = 78.
    const uint8_t* Face = Bitmap.constScanLine(1) + 4;
    EXPECT_EQ(Face[0], (60 + 20) / 4);  // blue with the tint's blue
    EXPECT_EQ(Face[1], (60 + 100) / 4); // green
    EXPECT_EQ(Face[2], (60 + 255) / 4); // red
    // View pixel (3, 1) stands for columns 12 to 15, without a label, so its three channels share
    // one grey: (30 + 40 + 10) / 4 = 20.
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
    // Right and bottom are exclusive: the changed pixels are columns 40 to 59 and rows 50 to 69.
    Args.Limit = TRect{40, 50, 60, 70};
    PaintRegionView(Bitmap, Layer, nullptr, Args);
    // A QRect made from two points includes both, so (60, 70) is the last painted pixel, one
    // beyond the changed area on each side.
    const QRect Painted(QPoint(39, 49), QPoint(60, 70));
    // Compares two truths per pixel, so painting too much and painting too little both fail. The
    // blue byte suffices, as the layer holds 200 everywhere and the fill is 0.
    for (int Y = 0; Y < 100; ++Y)
        for (int X = 0; X < 100; ++X)
            ASSERT_EQ(Bitmap.constScanLine(Y)[X * 4] == 200, Painted.contains(X, Y)) << X << "," << Y;
}

TEST(WorkspaceViewRegions, OutsideTheImageIsMidGrey) {
    const TDABLayer Layer = solidLayer(10, 10, 0, 0, 0);
    QImage Bitmap(30, 20, QImage::Format_RGB32);
    Bitmap.fill(Qt::white);
    // At 100 % the image lies on columns 10 to 19 and rows 5 to 14. A black layer on a white
    // bitmap keeps image, border and unpainted pixels apart.
    TRegionViewArgs Args{100, false, Bitmap.rect(), {10, 5}, std::nullopt, nullptr};
    PaintRegionView(Bitmap, Layer, nullptr, Args);
    // Checks the two far corners of the border, then the image's first and last pixel, then the
    // row directly below it, where an edge test off by one would show.
    EXPECT_EQ(Bitmap.constScanLine(0)[0], 127);
    EXPECT_EQ(Bitmap.constScanLine(19)[29 * 4], 127);
    EXPECT_EQ(Bitmap.constScanLine(5)[10 * 4], 0);
    EXPECT_EQ(Bitmap.constScanLine(14)[19 * 4], 0);
    EXPECT_EQ(Bitmap.constScanLine(15)[19 * 4], 127);
}

} // namespace
} // namespace tessel

namespace tessel {
namespace {

// ---- the workspace view of a composite ----

// A layer of random colours with a random alpha plane at (Left, Top).
TDABLayer AlphaLayer(int W, int H, int Left, int Top, uint64_t Seed) {
    // The same arguments give the same layer again, alpha included; the test of the kept composite
    // relies on this to undo its edits.
    TDABLayer L = randomLayer(W, H, Left, Top, Seed);
    L.CreateAlpha();
    // A second generator with its own seed, so the alpha does not repeat the sequence behind the
    // colours.
    TRandom Random(Seed + 100);
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y) {
            // About a third of the pixels are fully clear, a third fully opaque and the rest
            // arbitrary, so the composite often meets its special cases of a front weight of 0 or
            // 255.
            const int64_t r = Random.nextInt(3);
            L.Alpha->Column(x)[y] = uint8_t(r == 0 ? 0 : r == 1 ? 255 : Random.nextInt(256));
        }
    return L;
}

// The composite of one document pixel as the workspaces define it, worked out plainly.
std::array<int, 3> PlainComposite(const TDABLayer* Front, const TDABLayer* Middle, const TDABLayer* Back,
                                  const TCheckerboard& Checker, int X, int Y) {
    // A layer has no weight outside its rectangle and full weight inside it when it has no alpha
    // plane. The alpha plane is indexed from the layer's own corner, whereas GetPixel below takes
    // document coordinates.
    const auto Alpha = [&](const TDABLayer& L) {
        if (X < L.Left || Y < L.Top || X >= L.Left + L.W || Y >= L.Top + L.H) return 0;
        return L.Alpha ? int(L.Alpha->Column(X - L.Left)[Y - L.Top]) : 255;
    };
    const auto Colour = [&](const TDABLayer& L, int K) {
        const TChannel* P = K == 0 ? &L.B : K == 1 ? &L.G : &L.R;
        return int(P->GetPixel(X, Y));
    };
    // f is the weight still to be given out. The layers' weights add up to 255 but the sum is
    // divided by 256, so pure white comes out as 65025 >> 8 = 254.
    int f = 255, sum[3] = {0, 0, 0};
    if (Front) {
        const int a = Alpha(*Front);
        for (int k = 0; k < 3; ++k)
            sum[k] += Colour(*Front, k) * a;
        f = 255 - a;
    }
    if (f > 0 && Middle) {
        // An untouched weight of 255 takes the alpha as it is; 255 * 255 / 256 would give 254 and
        // let the back shine through an opaque pixel. Under a front of alpha 128, f is 127 and an
        // opaque middle gets 126, leaving 1 for the back.
        const int a = Alpha(*Middle), m = f == 255 ? a : f * a / 256;
        for (int k = 0; k < 3; ++k)
            sum[k] += Colour(*Middle, k) * m;
        f -= m;
    }
    if (f > 0) {
        // The back layer takes all that remains and its alpha is not read. Beyond its rectangle
        // the checkerboard takes its place.
        const bool BackLies = Back && X >= Back->Left && Y >= Back->Top && X < Back->Left + Back->W && Y < Back->Top + Back->H;
        for (int k = 0; k < 3; ++k)
            sum[k] += (BackLies ? Colour(*Back, k) : Checker.Grey(X, Y)) * f;
    }
    return {sum[0] >> 8, sum[1] >> 8, sum[2] >> 8};
}

// The view pixel by pixel: grey outside the canvas; inside, the nearest document pixel at
// 100 % and above, else the mean of the box's four corners (50 % to 99 %) or of its
// corners and edge middles (below 50 %).
QImage PlainWorkspaceView(QSize Size, const TDABLayer* Front, const TDABLayer* Middle, const TDABLayer* Back,
                          const TCheckerboard& Checker, QSize Canvas, int Z, QPoint O, uint8_t Grey) {
    QImage Out(Size, QImage::Format_RGB32);
    const int Right = int(std::trunc(Canvas.width() * Z / 100.0 + O.x()));
    const int Bottom = int(std::trunc(Canvas.height() * Z / 100.0 + O.y()));
    const double Step = 100.0 / Z;
    for (int Y = 0; Y < Size.height(); ++Y) {
        double C = -O.x() * Step;
        for (int X = 0; X < Size.width(); ++X, C += Step) {
            uint8_t* P = Out.scanLine(Y) + X * 4;
            if (X < O.x() || Y < O.y() || X >= Right || Y >= Bottom) {
                P[0] = P[1] = P[2] = P[3] = Grey;
                continue;
            }
            // Running sums can end a hair too high, so the column and row are held to the last one
            // of the canvas.
            const int x0 = std::min(int(std::trunc(C)), Canvas.width() - 1);
            const int y0 = std::min(int(std::trunc((Y - O.y()) * Step)), Canvas.height() - 1);
            std::vector<QPoint> Samples = {{x0, y0}};
            if (Z < 100) {
                // Last column of the box, inclusive. At 25 % and C = 8 it is 11. At 67 % and C = 0
                // the step of 1.49 gives 0, so both corners fall on one pixel and it is counted
                // twice.
                const int x1 = std::clamp(int(std::trunc(C + Step)) - 1, x0, Canvas.width() - 1);
                const int y1 = std::clamp(int(std::trunc((Y - O.y() + 1) * Step)) - 1, y0, Canvas.height() - 1);
                // The middle rounds down: columns 8 to 11 give 9.
                const int xm = (x0 + x1) >> 1, ym = (y0 + y1) >> 1;
                Samples = {{x0, y0}, {x0, y1}, {x1, y0}, {x1, y1}};
                // 50 % itself keeps four samples, which there are the whole 2 × 2 box.
                if (Z < 50) Samples.insert(Samples.end(), {{x0, ym}, {xm, y0}, {x1, ym}, {xm, y1}});
            }
            int Sum[3] = {0, 0, 0};
            for (const QPoint& S : Samples) {
                // Each sample is composited and cut to whole numbers before the mean is taken.
                // Averaging the layers first and compositing afterwards would round differently.
                const auto V = PlainComposite(Front, Middle, Back, Checker, S.x(), S.y());
                for (int k = 0; k < 3; ++k)
                    Sum[k] += V[size_t(k)];
            }
            for (int k = 0; k < 3; ++k)
                P[k] = uint8_t(Sum[k] / int(Samples.size()));
            P[3] = 255;
        }
    }
    return Out;
}

// The view of a composite at Zoom and Offset, without the display transform.
TWorkspaceView CompositeView(const TCompositeLayers& Set, const TCheckerboard& Checker, QSize Canvas, int Zoom,
                             QPoint Offset = {}) {
    // The view keeps the addresses of Set and Checker, so both must outlive it. Rect is left for
    // the caller, which knows the bitmap.
    TWorkspaceView View;
    View.Composite = &Set;
    View.Checker = &Checker;
    View.Canvas = Canvas;
    View.Zoom = Zoom;
    View.Offset = Offset;
    View.ColourManaged = false;
    return View;
}

// A display profile with other primaries, so the transform changes the colours.
class WorkspaceViewOptions : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the global pointer is cleared while Cms
    // still exists and never dangles.
    void TearDown() override { GlobalCMS = nullptr; }
    void ManageColours() {
        const cmsCIExyYTRIPLE Wide = {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}};
        const std::filesystem::path Path = std::filesystem::temp_directory_path() / "workspace-monitor.icc";
        writeFileAtomically(Path, rgbProfileBytes(Wide, 1.8));
        Cms = std::make_unique<TmyCMS>();
        // Takes the present properties, changes the monitor profile alone and hands them back,
        // leaving the other settings as they were.
        TICCProfileProperties Properties = Cms->GetProperties();
        Properties.MonitorICC = Path.string();
        Cms->SetProperties(Properties);
        Cms->SetEnabled(true);
        GlobalCMS = Cms.get();
    }
    // Owns the object; GlobalCMS merely borrows its address.
    std::unique_ptr<TmyCMS> Cms;
};

// Two layers with alpha over a background that covers part of the canvas, at zooms from
// 25 % to 400 %, each view against the plain computation; the grey outside, the display
// transform and the changed-only repaint as options.
TEST_F(WorkspaceViewOptions, PaintsWhatThePixelRulesGive) {
    const QSize Canvas(83, 57);
    const TDABLayer Front = AlphaLayer(40, 30, 20, 10, 1), Middle = AlphaLayer(83, 57, 0, 0, 2);
    // Covers columns -5 to 64 and rows 3 to 52 of the canvas, so the checkerboard lies behind the
    // strips on the right, at the top and at the bottom.
    const TDABLayer Back = randomLayer(70, 50, -5, 3, 3);
    const TCompositeLayers Set{&Front, &Middle, &Back, false};
    const QSize ViewSize(150, 110);
    struct Case {
        int Zoom;
        QPoint Offset;
        uint8_t Grey;
    };
    const Case Cases[] = {{25, {30, 20}, 111},  {33, {7, 3}, 127},      {50, {-11, -9}, 111}, {67, {-20, 4}, 111},
                          {100, {-30, -5}, 127}, {150, {-60, -40}, 111}, {200, {5, 9}, 111},  {400, {-150, -90}, 127}};
    for (const Case& C : Cases) {
        TCheckerboard Checker;
        // The size of the checkerboard's cells follows the zoom, so it is built anew for each
        // case, before both the painter and the plain computation read it.
        Checker.Build(Canvas.width(), Canvas.height(), C.Zoom);
        TWorkspaceView View;
        View.Composite = &Set;
        View.Checker = &Checker;
        View.Canvas = Canvas;
        View.Grey = C.Grey;
        View.Zoom = C.Zoom;
        View.Offset = C.Offset;
        View.ColourManaged = false;
        QImage Bitmap(ViewSize, QImage::Format_RGB32);
        Bitmap.fill(Qt::black);
        View.Rect = Bitmap.rect();
        PaintWorkspaceView(Bitmap, View);
        const QImage Expected =
            PlainWorkspaceView(ViewSize, &Front, &Middle, &Back, Checker, Canvas, C.Zoom, C.Offset, C.Grey);
        EXPECT_TRUE(SameView(Bitmap, Expected)) << "zoom " << C.Zoom;
        // Changed only: nothing beyond the document rectangle's view area, one pixel wider.
        QImage Limited(ViewSize, QImage::Format_RGB32);
        Limited.fill(Qt::black);
        View.Limit = TRect{10, 8, 30, 20};
        PaintWorkspaceView(Limited, View);
        // Edges truncate before the offset is added, and the second point is inclusive. At 25 %
        // with offset (30, 20) the area runs from (31, 21) to (37, 25). The intersection drops
        // what scrolling has moved off the bitmap.
        const QRect Area = QRect(QPoint(10 * C.Zoom / 100 + C.Offset.x() - 1, 8 * C.Zoom / 100 + C.Offset.y() - 1),
                                 QPoint(30 * C.Zoom / 100 + C.Offset.x(), 20 * C.Zoom / 100 + C.Offset.y())) &
                           Limited.rect();
        for (int y = 0; y < ViewSize.height(); ++y)
            for (int x = 0; x < ViewSize.width(); ++x) {
                // pixel() reports an RGB32 pixel as opaque whatever its fourth byte holds, so
                // these comparisons concern the colours alone.
                const QRgb Got = Limited.pixel(x, y);
                if (Area.contains(x, y))
                    ASSERT_EQ(Got, Expected.pixel(x, y)) << x << "," << y << " zoom " << C.Zoom;
                else
                    ASSERT_EQ(Got, qRgb(0, 0, 0)) << x << "," << y << " zoom " << C.Zoom;
            }
    }
    // Every painted row goes through the display transform once.
    ManageColours();
    // The comparison below needs a real transform; without one the managed and the plain view
    // would be the same picture.
    ASSERT_TRUE(Cms->HasDisplayTransform());
    TCheckerboard Checker;
    Checker.Build(Canvas.width(), Canvas.height(), 100);
    TWorkspaceView View;
    View.Composite = &Set;
    View.Checker = &Checker;
    View.Canvas = Canvas;
    View.Zoom = 100;
    QImage Managed(ViewSize, QImage::Format_RGB32), Plain(ViewSize, QImage::Format_RGB32);
    View.Rect = Managed.rect();
    PaintWorkspaceView(Managed, View);
    View.ColourManaged = false;
    PaintWorkspaceView(Plain, View);
    bool Changed = false;
    for (int y = 0; y < Canvas.height(); ++y) {
        // Takes the canvas part of an unmanaged row and transforms it here. A painter that
        // transformed a row twice, or not at all, would give other bytes.
        std::vector<uint8_t> Row(Plain.constScanLine(y), Plain.constScanLine(y) + 4 * Canvas.width());
        Cms->TransformPixels(Row.data(), Row.data(), Canvas.width());
        ASSERT_EQ(std::memcmp(Row.data(), Managed.constScanLine(y), Row.size()), 0) << y;
        // Shows that the profile alters at least one row; otherwise the equality above would also
        // hold for a painter that ignores it.
        Changed |= std::memcmp(Row.data(), Plain.constScanLine(y), Row.size()) != 0;
    }
    EXPECT_TRUE(Changed);
}

// At 100 % and 200 % each view pixel is the composite of its document pixel, whichever
// layers are present and whether the back layer's rule is the checkerboard's or the
// document's (its colour read anyway, 0 outside it).
TEST(WorkspaceViewComposite, NearestPixelsAreTheCompositeOfEachLayerSet) {
    const QSize Canvas(61, 47);
    const TDABLayer Front = AlphaLayer(30, 20, 25, -4, 21), Middle = AlphaLayer(50, 40, 5, 6, 22);
    const TDABLayer Back = randomLayer(40, 30, -7, 12, 23);
    TCheckerboard Checker;
    for (const bool Everywhere : {false, true})
        for (const int Layers : {1, 2, 3, 5, 6, 7}) {
            const TCompositeLayers Set{Layers & 1 ? &Front : nullptr, Layers & 2 ? &Middle : nullptr,
                                       Layers & 4 ? &Back : nullptr, Everywhere};
            for (const int Zoom : {100, 200}) {
                SCOPED_TRACE(testing::Message() << "layers " << Layers << " everywhere " << Everywhere << " zoom " << Zoom);
                Checker.Build(Canvas.width(), Canvas.height(), Zoom);
                TWorkspaceView View = CompositeView(Set, Checker, Canvas, Zoom, {-9, 4});
                QImage Bitmap(70, 90, QImage::Format_RGB32);
                View.Rect = Bitmap.rect();
                PaintWorkspaceView(Bitmap, View);
                // Visits just the view pixels that lie on the canvas. At 100 % these are rows 4 to
                // 50 and columns 0 to 51; at 200 % the bitmap's own edges end the loops.
                for (int y = 4; y < std::min(90, 4 + Canvas.height() * Zoom / 100); ++y)
                    for (int x = 0; x < std::min(70, Canvas.width() * Zoom / 100 - 9); ++x) {
                        uint8_t Expected[3];
                        // Whole-number division picks the nearest pixel: at 200 % view column 0
                        // lies at 9 * 100 / 200 = 4, the column 4.5 truncated. The fourth byte
                        // must be 255 here, unlike in SameView.
                        CompositeAt(Set, Checker, (x + 9) * 100 / Zoom, (y - 4) * 100 / Zoom, Expected);
                        const uint8_t* Got = Bitmap.constScanLine(y) + 4 * x;
                        ASSERT_TRUE(std::equal(Expected, Expected + 3, Got) && Got[3] == 255) << x << "," << y;
                    }
            }
        }
}

// The kept quarter-size composite paints the view the eight samples give, byte for byte,
// through edits marked by rectangle, an edit undone, a layer moved and a layer hidden (the
// last two without a mark): on a canvas whose sides are not multiples of 4, at offsets
// that show its edges, on 1, 2, 3 and 8 workers; with an overlay and a changed-only
// repaint it paints what the direct sampling paints.
TEST(WorkspaceViewQuarter, KeptCompositePaintsTheSampledViewThroughChanges) {
    const QSize Canvas(151, 287);
    TDABLayer Front = AlphaLayer(60, 70, 40, 100, 11), Middle = AlphaLayer(151, 287, 0, 0, 12);
    const TDABLayer Back = randomLayer(140, 250, -9, 20, 13);
    // Holds pointers, and the lambdas below capture it by reference. Edits of a layer and a null
    // in Front therefore reach the next paint without further steps.
    TCompositeLayers Set{&Front, &Middle, &Back, false};
    TCheckerboard Checker;
    Checker.Build(Canvas.width(), Canvas.height(), 25);
    TDABSelect Labels(Canvas.width(), Canvas.height(), false);
    for (int x = 0; x < Canvas.width(); ++x)
        for (int y = 0; y < Canvas.height(); ++y)
            Labels.Mask.Column(x)[y] = uint8_t((x / 5 + y / 3) % 4 * 64);
    const QSize ViewSize(50, 80);
    const QPoint Offsets[] = {{0, 0}, {13, 7}, {-9, -5}, {-3, 12}};
    // With a null Quarter the view is sampled directly from the layers, which is the yardstick
    // wherever no plain computation covers the options.
    const auto Paint = [&](const TQuarterComposite* Quarter, QPoint Offset, bool Overlay,
                           std::optional<TRect> Limit = std::nullopt) {
        TWorkspaceView View = CompositeView(Set, Checker, Canvas, 25, Offset);
        View.Quarter = Quarter;
        View.Limit = Limit;
        if (Overlay) {
            View.Overlay = TViewOverlay::CutLabels;
            View.Labels = &Labels;
            View.Veil = &Front;
        }
        QImage Bitmap(ViewSize, QImage::Format_RGB32);
        Bitmap.fill(Qt::black);
        View.Rect = Bitmap.rect();
        PaintWorkspaceView(Bitmap, View);
        return Bitmap;
    };
    const auto Check = [&](const TQuarterComposite& Quarter, const char* After) {
        SCOPED_TRACE(After);
        // Checked first, since a cache that is out of date would make the comparisons meaningless.
        // A failure leaves this lambda only; the caller carries on.
        ASSERT_TRUE(Quarter.Shows(Set, Canvas));
        for (const QPoint Offset : Offsets) {
            const TDABLayer* F = Set.Front;
            // CompositeView does not set Grey, so the 111 here has to match that field's default.
            const QImage Expected =
                PlainWorkspaceView(ViewSize, F, Set.Middle, Set.Back, Checker, Canvas, 25, Offset, 111);
            EXPECT_TRUE(SameView(Paint(&Quarter, Offset, false), Expected)) << Offset.x() << "," << Offset.y();
            EXPECT_TRUE(SameView(Paint(&Quarter, Offset, true), Paint(nullptr, Offset, true)));
        }
        const TRect Limit{30, 41, 77, 90};
        EXPECT_TRUE(SameView(Paint(&Quarter, {-2, 3}, false, Limit), Paint(nullptr, {-2, 3}, false, Limit)));
    };
    // An edit of the middle layer's colours and alpha over Rect (document pixels).
    const auto Edit = [&](const TRect& Rect, uint8_t Seed) {
        for (int x = Rect.Left; x < Rect.Right; ++x)
            for (int y = Rect.Top; y < Rect.Bottom; ++y) {
                Middle.G.Column(x)[y] = uint8_t(x * 7 + y + Seed);
                Middle.Alpha->Column(x)[y] = uint8_t(x + y * 3 + Seed);
            }
    };
    for (const unsigned Workers : {1u, 2u, 3u, 8u}) {
        SCOPED_TRACE(testing::Message() << Workers << " workers");
        setParallelWorkers(Workers);
        TQuarterComposite Quarter;
        EXPECT_FALSE(Quarter.Shows(Set, Canvas));
        Quarter.Refresh(Set, Canvas);
        Check(Quarter, "built");
        // Edits whose edges fall inside blocks, on block edges and on the canvas's edge.
        const TRect Edits[] = {{37, 50, 38, 51}, {8, 16, 12, 20}, {100, 200, 151, 287}, {0, 0, 3, 2}};
        // Column 37 is a single pixel within the block 36 to 39, while {8, 16, 12, 20} is exactly
        // one block. The third edit reaches the canvas corner, where the last block is only 3 × 3
        // pixels. Marks pile up until the one Refresh after the loop.
        for (const TRect& R : Edits) {
            Edit(R, uint8_t(Workers));
            Quarter.Invalidate(R);
            // Writing pixels leaves no trace the cache could see, so Invalidate has to name the
            // rectangle; from then until Refresh the cache counts as out of date.
            EXPECT_FALSE(Quarter.Shows(Set, Canvas));
        }
        Quarter.Refresh(Set, Canvas);
        Check(Quarter, "edited");
        // Undone: the layer's pixels as before, each edit's rectangle marked.
        const TDABLayer Before = AlphaLayer(151, 287, 0, 0, 12);
        // Before is built from the same arguments as Middle and so holds its first pixels. Green
        // and alpha are the two planes Edit writes, hence the two to restore.
        for (const TRect& R : Edits) {
            for (int x = R.Left; x < R.Right; ++x)
                for (int y = R.Top; y < R.Bottom; ++y) {
                    Middle.G.Column(x)[y] = Before.G.Column(x)[y];
                    Middle.Alpha->Column(x)[y] = Before.Alpha->Column(x)[y];
                }
            Quarter.Invalidate(R);
        }
        Quarter.Refresh(Set, Canvas);
        Check(Quarter, "undone");
        // A moved layer and a hidden one are seen without a mark.
        Front.SetPosition(Front.Left + 5, Front.Top - 3);
        // No Invalidate is needed here: the cache compares the layer's position with the one it
        // was built for.
        EXPECT_FALSE(Quarter.Shows(Set, Canvas));
        Quarter.Refresh(Set, Canvas);
        Check(Quarter, "moved");
        // Puts the layer back where it began, so that the next worker round starts from the same
        // set; Front is restored below for the same reason.
        Front.SetPosition(Front.Left - 5, Front.Top + 3);
        Set.Front = nullptr;
        EXPECT_FALSE(Quarter.Shows(Set, Canvas));
        Quarter.Refresh(Set, Canvas);
        Check(Quarter, "front hidden");
        Set.Front = &Front;
        setParallelWorkers(0);
    }
    // An empty mark changes nothing.
    TQuarterComposite Quarter;
    // Has to be brought up to date first, or the last check could not tell an ignored mark from a
    // cache that was never built.
    Quarter.Refresh(Set, Canvas);
    Quarter.Invalidate({});
    EXPECT_TRUE(Quarter.Shows(Set, Canvas));
}

// The change of background's overlays: a quarter of the label's colour over the pixel
// (less under a garment), the wand's marks half red, nothing where the garment is opaque.
TEST(WorkspaceViewOverlays, LabelsAndWandMarksTintThePixel) {
    TDABLayer Person = solidLayer(4, 1, 100, 100, 100);
    TDABSelect Labels(4, 1, true);
    const uint8_t Values[] = {64, 128, 196, 255};
    for (int x = 0; x < 4; ++x)
        Labels.Mask.Column(x)[0] = Values[x];
    Labels.HardMask[0][0] = true;
    TDABLayer Veil(4, 1);
    Veil.CreateAlpha();
    // The garment's alpha is 0, 128, 255 and 0 over the four pixels, so the first and last show
    // the full tint.
    for (int x = 0; x < 4; ++x)
        Veil.Alpha->Column(x)[0] = uint8_t(x == 2 ? 255 : x == 1 ? 128 : 0);
    TWorkspaceView View;
    View.Layer = &Person;
    View.Canvas = QSize(4, 1);
    View.Labels = &Labels;
    View.Veil = &Veil;
    View.ColourManaged = false;
    QImage Bitmap(4, 1, QImage::Format_RGB32);
    View.Rect = Bitmap.rect();
    View.Overlay = TViewOverlay::CutLabels;
    PaintWorkspaceView(Bitmap, View);
    const auto Pixel = [&](int X) {
        const uint8_t* P = Bitmap.constScanLine(0) + 4 * X;
        return std::array<int, 3>{P[2], P[1], P[0]}; // R, G, B
    };
    // A tint of 64 parts in 256: (19200 + 16320) >> 8 = 138 for red and blue, 19200 >> 8 = 75 for
    // green.
    EXPECT_EQ(Pixel(0), (std::array<int, 3>{(100 * 192 + 255 * 64) >> 8, (100 * 192) >> 8, (100 * 192 + 255 * 64) >> 8}));
    // The tint shrinks with what the garment lets through: 127 * 64 / 255 = 31, which gives green
    // 30405 >> 8 = 118 and 87 for the others.
    const int a = 127 * 64 / 255; // under a garment of alpha 128
    EXPECT_EQ(Pixel(1), (std::array<int, 3>{((256 - a) * 100) >> 8, ((256 - a) * 100 + 255 * a) >> 8, ((256 - a) * 100) >> 8}));
    EXPECT_EQ(Pixel(2), (std::array<int, 3>{100, 100, 100})); // the garment hides it
    EXPECT_EQ(Pixel(3), (std::array<int, 3>{(100 * 192) >> 8, (100 * 192) >> 8, (100 * 192 + 255 * 64) >> 8}));
    // The same bitmap is painted again. The pixels come from the layer, so the label tint of the
    // first pass does not mix into the second.
    View.Overlay = TViewOverlay::WandMarks;
    PaintWorkspaceView(Bitmap, View);
    // Half red: (12800 + 32640) >> 8 = 177. Pixel 3 carries a label but no mark in HardMask, and
    // stays at 100.
    EXPECT_EQ(Pixel(0), (std::array<int, 3>{(100 * 128 + 32640) >> 8, 50, 50}));
    EXPECT_EQ(Pixel(3), (std::array<int, 3>{100, 100, 100}));
}

// The transform preview with no transform paints what the view paints; a move shifts
// the moved layer alone.
TEST(WorkspaceViewTransform, IdentityPaintsTheViewAndAMoveShiftsTheLayer) {
    const QSize Canvas(40, 30);
    const TDABLayer Person = AlphaLayer(40, 30, 0, 0, 7), Back = randomLayer(40, 30, 0, 0, 8);
    const TCompositeLayers Set{nullptr, &Person, &Back, false};
    TCheckerboard Checker;
    Checker.Build(40, 30, 100);
    TWorkspaceView View = CompositeView(Set, Checker, Canvas, 100);
    QImage A(50, 40, QImage::Format_RGB32), B(50, 40, QImage::Format_RGB32);
    View.Rect = A.rect();
    PaintWorkspaceView(A, View);
    const TRect Extent{Back.Left, Back.Top, Back.Left + Back.W, Back.Top + Back.H};
    // No shift, so the preview must equal the ordinary view everywhere, the border beyond the
    // canvas included.
    PaintWorkspaceTransform(B, View, Back, TTransformPreviewMap(Extent, 0, 0, 0, 0, 1, 1), 0);
    EXPECT_TRUE(SameView(B, A));
    PaintWorkspaceTransform(B, View, Back, TTransformPreviewMap(Extent, 0, 3, 2, 0, 1, 1), 0);
    uint8_t Expected[3];
    // After a shift of 3 right and 2 down, view pixel (10, 10) shows the back layer's pixel (7,
    // 8), while the person is still read at (10, 10).
    CompositeAt(Set, Checker, 10, 10, Expected, &Back, 7, 8);
    EXPECT_EQ(std::memcmp(B.constScanLine(10) + 40, Expected, 3), 0);
}

} // namespace
} // namespace tessel
