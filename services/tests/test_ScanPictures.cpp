// The pixel work of a scan: the crop of a turned frame against a plain loop that turns the
// whole box, the preview's turns, its automatic levels and the resampling.
#include "FrameShapes.h"
#include "services/ScanPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <tuple>

namespace tessel {
namespace {

// The seed fixes the picture: the standard defines the sequence of mt19937, so a failure repeats
// on any platform. Neighbouring pixels are unrelated, which makes a shift by one pixel visible
// where a smooth picture could hide it.
ImageBuffer Noise(int W, int H, uint32_t Seed) {
    ImageBuffer Picture(W, H);
    std::mt19937 Generator(Seed);
    for (int y = 0; y < H; ++y)
        for (int i = 0; i < 3 * W; ++i)
            Picture.row(y)[i] = uint8_t(Generator());
    return Picture;
}

// The crop as its steps say, one whole picture after another: the frame's box with 3 white
// pixels around, the whole box turned counter-clockwise by the angle about its centre into
// the box of its turned corners (white where it reads nothing), then the middle cut out.
ImageBuffer ReferenceCrop(const ImageBuffer& Picture, const TTransformFrame& F, const TCropGeometry& G) {
    // In a turned frame any corner can be the outermost one, so the box is taken over all four.
    const int MinX = std::min({F.TL.X, F.BL.X, F.TR.X, F.BR.X}), MaxX = std::max({F.TL.X, F.BL.X, F.TR.X, F.BR.X});
    const int MinY = std::min({F.TL.Y, F.BL.Y, F.TR.Y, F.BR.Y}), MaxY = std::max({F.TL.Y, F.BL.Y, F.TR.Y, F.BR.Y});
    const int BW = MaxX - MinX + 6, BH = MaxY - MinY + 6;
    // White remains only beyond the picture's edges: the loop below also fills the margin of 3
    // with the picture's own pixels where there are any.
    std::vector<uint8_t> Box(size_t(BW) * BH * 3, 255);
    for (int v = 0; v < BH; ++v)
        for (int u = 0; u < BW; ++u) {
            const int x = MinX - 3 + u, y = MinY - 3 + v;
            if (x >= 0 && y >= 0 && x < Picture.width() && y < Picture.height())
                for (int k = 0; k < 3; ++k)
                    Box[(size_t(v) * BW + u) * 3 + k] = Picture.row(y)[3 * x + k];
        }
    // The blend below reads one pixel right and down of its position, and corners of the turned
    // box lie outside this one. Both cases read white here.
    const auto box = [&](int u, int v, int k) -> double {
        return u < 0 || v < 0 || u >= BW || v >= BH ? 255 : Box[(size_t(v) * BW + u) * 3 + k];
    };
    // The geometry's angle is in degrees and is negated here. Rows count downwards, which reverses
    // the sense of a turn compared with the usual formula.
    const double t = -G.Angle * std::numbers::pi / 180, c = std::cos(t), s = std::sin(t);
    const double cx = BW / 2.0, cy = BH / 2.0;
    // Limits far outside any corner, so the first corner replaces all four.
    int TX = 1 << 30, TY = 1 << 30, TX1 = -(1 << 30), TY1 = -(1 << 30);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{0, BH}, std::pair{BW, 0}, std::pair{BW, BH}}) {
        const int X = int(std::nearbyint(cx + (x - cx) * c - (y - cy) * s));
        const int Y = int(std::nearbyint(cy + (x - cx) * s + (y - cy) * c));
        TX = std::min(TX, X), TX1 = std::max(TX1, X), TY = std::min(TY, Y), TY1 = std::max(TY1, Y);
    }
    const int NW = TX1 - TX, NH = TY1 - TY;
    std::vector<uint8_t> Turned(size_t(NW) * NH * 3);
    for (int j = 0; j < NH; ++j)
        for (int i = 0; i < NW; ++i) {
            // Goes backwards, from a pixel of the turned box to its place in the unturned one,
            // with the inverse of the turn used for the corners. Turning source pixels forwards
            // would leave holes between the rounded targets.
            const double X = cx + (i + TX - cx) * c + (j + TY - cy) * s;
            const double Y = cy + (j + TY - cy) * c - (i + TX - cx) * s;
            // Floor and not a plain cast, which rounds towards zero: at X = -0.5 floor gives x0 =
            // -1 and fx = 0.5, a cast would give 0 and a negative weight.
            const int x0 = int(std::floor(X)), y0 = int(std::floor(Y));
            const double fx = X - x0, fy = Y - y0;
            for (int k = 0; k < 3; ++k) {
                // Blends across first, then down: 100 and 200 at fx = 0.25 give 125. The test asks
                // for identical bytes, so the rounding happens once, at the end.
                const double top = box(x0, y0, k) + fx * (box(x0 + 1, y0, k) - box(x0, y0, k));
                const double bottom = box(x0, y0 + 1, k) + fx * (box(x0 + 1, y0 + 1, k) - box(x0, y0 + 1, k));
                Turned[(size_t(j) * NW + i) * 3 + k] = uint8_t(std::nearbyint(top + fy * (bottom - top)));
            }
        }
    ImageBuffer Out(G.Width, G.Height);
    // The middle is found by integer division. For an upright frame 30 wide, the box is 36 and OX
    // is 3, which cuts off exactly the margin.
    const int OX = (NW - G.Width) / 2, OY = (NH - G.Height) / 2;
    for (int b = 0; b < G.Height; ++b)
        for (int a = 0; a < G.Width; ++a)
            for (int k = 0; k < 3; ++k)
                Out.row(b)[3 * a + k] = Turned[(size_t(OY + b) * NW + OX + a) * 3 + k];
    return Out;
}

TEST(ScanPictures, TheCropMatchesTurningTheWholeBox) {
    const ImageBuffer Picture = Noise(97, 83, 7);
    const struct {
        const char* Name;
        TTransformFrame Frame;
    } Cases[] = {
        {"upright", Turned(48, 40, 50, 30, 0)},
        {"turned 17°", Turned(48, 40, 50, 30, 17)},
        {"turned −35°", Turned(48, 40, 44, 60, -35)},
        {"turned 60°: sides exchanged", Turned(50, 42, 60, 36, 60)},
        {"turned 120°", Turned(50, 42, 60, 36, 120)},
        {"over the picture's edges", Turned(10, 75, 40, 30, 25)},
        {"one pixel", Turned(20, 20, 1, 1, 0)},
    };
    for (const auto& C : Cases) {
        const auto Geometry = CropGeometry(C.Frame, nullptr);
        // Stops here on an empty result, since the next lines dereference it.
        ASSERT_TRUE(Geometry) << C.Name;
        const ImageBuffer Crop = CropToFrame(Picture, C.Frame, *Geometry);
        ASSERT_EQ(Crop.width(), Geometry->Width) << C.Name;
        ASSERT_EQ(Crop.height(), Geometry->Height) << C.Name;
        EXPECT_TRUE(Crop.samePixels(ReferenceCrop(Picture, C.Frame, *Geometry))) << C.Name;
    }
}

TEST(ScanPictures, AnUprightCropIsTheFramesPixels) {
    const ImageBuffer Picture = Noise(40, 30, 3);
    TTransformFrame F{{5, 7}, {5, 27}, {35, 7}, {35, 27}, {20, 17}};
    const ImageBuffer Crop = CropToFrame(Picture, F, *CropGeometry(F, nullptr));
    ASSERT_EQ(Crop.width(), 30);
    ASSERT_EQ(Crop.height(), 20);
    // Row y of the crop is row 7 + y of the picture from column 5: byte offset 15, and 30 pixels
    // make 90 bytes.
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(0, std::memcmp(Crop.row(y), Picture.row(7 + y) + 15, 90)) << y;
    // Beyond the picture the crop is white.
    F = {{30, 20}, {30, 40}, {50, 20}, {50, 40}, {40, 30}};
    // The frame covers columns 30..49 and rows 20..39 of a 40 × 30 picture, so only the crop's top
    // left quarter has pixels. Its last pixel would be (49, 39), outside; its first is (30, 20),
    // at byte 90.
    const ImageBuffer Past = CropToFrame(Picture, F, *CropGeometry(F, nullptr));
    EXPECT_EQ(Past.row(19)[3 * 19], 255);
    EXPECT_EQ(Past.row(0)[0], Picture.row(20)[90]);
}

TEST(ScanPictures, TurnsMoveEveryPixelWhereTheTurnSays) {
    // Unequal sides, so a quarter turn that forgets to exchange width and height fails the size
    // check.
    const ImageBuffer Picture = Noise(3, 2, 11);
    const auto Same = [](const ImageBuffer& A, int AX, int AY, const ImageBuffer& B, int BX, int BY) {
        return std::memcmp(A.row(AY) + 3 * AX, B.row(BY) + 3 * BX, 3) == 0;
    };
    // Rotation counts quarter turns counter-clockwise, and the mirroring comes first. With one
    // turn the top right pixel (2, 0) goes to (0, 0); mirrored first, x becomes 2 - x, and (y, 2 -
    // (2 - x)) is (y, x).
    const struct {
        TPreviewTurn Turn;
        int W, H;
        // Where raw pixel (x, y) of the 3 × 2 picture goes.
        std::function<std::pair<int, int>(int, int)> To;
    } Cases[] = {
        {{false, 0}, 3, 2, [](int x, int y) { return std::pair{x, y}; }},
        {{true, 0}, 3, 2, [](int x, int y) { return std::pair{2 - x, y}; }},
        {{false, 1}, 2, 3, [](int x, int y) { return std::pair{y, 2 - x}; }}, // +90°: counter-clockwise
        {{false, 2}, 3, 2, [](int x, int y) { return std::pair{2 - x, 1 - y}; }},
        {{false, 3}, 2, 3, [](int x, int y) { return std::pair{1 - y, x}; }},
        {{true, 1}, 2, 3, [](int x, int y) { return std::pair{y, x}; }}, // mirrored, then +90°
    };
    for (const auto& C : Cases) {
        ImageBuffer Turned = Picture;
        TurnPicture(Turned, C.Turn);
        ASSERT_EQ(std::pair(Turned.width(), Turned.height()), std::pair(C.W, C.H));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const auto [tx, ty] = C.To(x, y);
                EXPECT_TRUE(Same(Picture, x, y, Turned, tx, ty)) << C.Turn.Flipped << C.Turn.Rotation;
            }
        // The frame's corners go where the pixels go.
        int W = 3, H = 2;
        // Corners are edges, not pixel indexes: they run to 3 and 2, one past the last pixel. W
        // and H go in as the size before the turn and come back as the size after it.
        const TTransformFrame Moved = TurnFrame({{0, 0}, {0, 2}, {3, 0}, {3, 2}, {1, 1}}, C.Turn, W, H);
        EXPECT_EQ(std::pair(W, H), std::pair(C.W, C.H));
        // Only the extent is compared, because a turn can carry the corner named TL to another
        // side.
        const auto [x0, x1] = std::minmax({Moved.TL.X, Moved.BL.X, Moved.TR.X, Moved.BR.X});
        const auto [y0, y1] = std::minmax({Moved.TL.Y, Moved.BL.Y, Moved.TR.Y, Moved.BR.Y});
        EXPECT_EQ(std::tuple(x0, y0, x1, y1), std::tuple(0, 0, C.W, C.H));
    }
}

TEST(ScanPictures, LevelsStretchEachChannelPastItsSparseEnds) {
    ImageBuffer Picture(100, 50); // 5000 pixels: levels with fewer than 2 are passed over
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            uint8_t* P = Picture.row(y) + 3 * x;
            // Runs from 40 at x = 0 to 40 + 99 * 160 / 99 = 200 at the right. A column has one
            // level and 50 pixels, far above the limit for being passed over.
            P[0] = uint8_t(40 + x * 160 / 99); // blue 40..200
            P[1] = 128;                       // green flat
            P[2] = uint8_t(x < 50 ? 10 : 240); // red two levels
        }
    // The strays need different values: two pixels of the same level would reach the count of 2
    // and pull the black point down to them.
    Picture.row(0)[0] = 5; // two stray dark blue pixels
    Picture.row(1)[0] = 6;
    LevelPicture(Picture);
    // Blue: black 39, white 201.
    EXPECT_EQ(Picture.row(0)[0], 0);
    // Level 40 gives (40 - 39) * 255 / (201 - 39) = 1.57, so 2; at the right end 200 gives 253.4,
    // so 253. The black and white points lie one level outside the levels kept, so these ends do
    // not quite reach 0 and 255. The stray 5 lies below black and is held at 0.
    EXPECT_EQ(Picture.row(5)[0], 2);
    EXPECT_EQ(Picture.row(5)[3 * 99], 253);
    // Green: black 127, white 129: 128 stays in the middle.
    EXPECT_EQ(Picture.row(5)[1], 128);
    // Red: black 9, white 241.
    EXPECT_EQ(Picture.row(5)[2], 1);
    // 231 * 255 / 232 = 253.9, so 254.
    EXPECT_EQ(Picture.row(5)[3 * 99 + 2], 254);
}

TEST(ScanPictures, ResamplingKeepsFlatColoursAndTheMetadata) {
    ImageBuffer Picture(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            uint8_t* P = Picture.row(y) + 3 * x;
            // Three different values, so that mixed-up channels cannot pass.
            P[0] = 10, P[1] = 200, P[2] = 77;
        }
    Picture.metadata().dpiX = Picture.metadata().dpiY = 300;
    // One size shrinks both sides, one enlarges both by uneven factors, and one takes away a
    // single row and leaves the width alone.
    for (const TPixelSize Size : {TPixelSize{20, 15}, TPixelSize{61, 47}, TPixelSize{40, 29}}) {
        ImageBuffer Copy = Picture;
        ResamplePicture(Copy, Size);
        ASSERT_EQ(std::pair(Copy.width(), Copy.height()), std::pair(Size.Width, Size.Height));
        // The resolution stays at 300 although the pixel count changes: resampling leaves the
        // metadata to its caller.
        EXPECT_EQ(Copy.metadata().dpiX, 300);
        for (int y = 0; y < Size.Height; ++y)
            for (int x = 0; x < Size.Width; ++x)
                ASSERT_EQ(std::tuple(Copy.row(y)[3 * x], Copy.row(y)[3 * x + 1], Copy.row(y)[3 * x + 2]),
                          std::tuple(10, 200, 77));
    }
}

} // namespace
} // namespace tessel
