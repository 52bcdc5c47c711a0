#include "services/ScanPictures.h"

#include "engine/PicturePlanes.h"
#include "engine/levels_maps.h"
#include "imageio/Orientation.h"
#include "imaging/Bilinear.h"
#include "imaging/dabElement.h"
#include "platform/Parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace tessel {

namespace {

// The orientation codes whose upright turn is each of ours.
constexpr int kMirrored = 2;
constexpr std::array<int, 4> kTurns = {1, 8, 3, 6}; // none, +90°, 180°, −90°

constexpr int kCropMargin = 3;

} // namespace

void TurnPicture(ImageBuffer& Picture, const TPreviewTurn& Turn) {
    if (Turn.Flipped) orientImage(Picture, kMirrored);
    if (Turn.Rotation != 0) orientImage(Picture, kTurns[size_t(Turn.Rotation & 3)]);
}

void LevelPicture(ImageBuffer& Picture) {
    const int W = Picture.width(), H = Picture.height();
    if (Picture.empty()) return;
    std::array<THistogram, 3> Hist{}; // B, G, R
    for (int y = 0; y < H; ++y) {
        const uint8_t* p = Picture.row(y);
        for (int x = 0; x < W; ++x, p += 3)
            for (int c = 0; c < 3; ++c)
                ++Hist[size_t(c)][p[c]];
    }
    const auto threshold = int64_t(double(W) * double(H) * 0.0005);
    std::array<std::array<uint8_t, 256>, 3> Map;
    for (int c = 0; c < 3; ++c) {
        const TLevelsParams::TPoints P = AutoLevelPoints(Hist[size_t(c)], threshold);
        const int lo = P.InLow, span = std::max(1, P.InHigh - P.InLow);
        for (int v = 0; v < 256; ++v)
            Map[size_t(c)][size_t(v)] = uint8_t(std::clamp(int(std::nearbyint((v - lo) * 255.0 / span)), 0, 255));
    }
    parallelStrips(size_t(H), 64, [&](size_t First, size_t Last) {
        for (size_t y = First; y < Last; ++y) {
            uint8_t* p = Picture.row(int(y));
            for (int x = 0; x < W; ++x, p += 3)
                for (int c = 0; c < 3; ++c)
                    p[c] = Map[size_t(c)][p[c]];
        }
    });
}

ImageBuffer CropToFrame(const ImageBuffer& Picture, const TTransformFrame& F, const TCropGeometry& G) {
    // The frame's box with the margin, as a bitmap whose pixel (u, v) is the picture's
    // (Left + u, Top + v), white where the picture does not reach.
    const auto [minX, maxX] = std::minmax({F.TL.X, F.BL.X, F.TR.X, F.BR.X});
    const auto [minY, maxY] = std::minmax({F.TL.Y, F.BL.Y, F.TR.Y, F.BR.Y});
    const int Left = minX - kCropMargin, Top = minY - kCropMargin;
    const int BW = maxX - minX + 2 * kCropMargin, BH = maxY - minY + 2 * kCropMargin;
    // The bitmap turned about its centre into the box of its turned corners: the turned
    // pixel (i, j) reads the bitmap at (cx + (i + TX − cx) c + (j + TY − cy) s,
    // cy + (j + TY − cy) c − (i + TX − cx) s).
    const double theta = -G.Angle * std::numbers::pi / 180, c = std::cos(theta), s = std::sin(theta);
    const double cx = BW / 2.0, cy = BH / 2.0;
    int TX = INT32_MAX, TY = INT32_MAX, TX1 = INT32_MIN, TY1 = INT32_MIN;
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{0, BH}, std::pair{BW, 0}, std::pair{BW, BH}}) {
        const int X = int(std::nearbyint(cx + (x - cx) * c - (y - cy) * s));
        const int Y = int(std::nearbyint(cy + (x - cx) * s + (y - cy) * c));
        TX = std::min(TX, X), TX1 = std::max(TX1, X);
        TY = std::min(TY, Y), TY1 = std::max(TY1, Y);
    }
    // The result is the middle of the turned bitmap.
    const int OX = (TX1 - TX - G.Width) / 2 + TX, OY = (TY1 - TY - G.Height) / 2 + TY;

    ImageBuffer Out(G.Width, G.Height);
    const int W = Picture.width(), H = Picture.height();
    parallelStrips(size_t(G.Height), 16, [&](size_t First, size_t Last) {
        for (size_t b = First; b < Last; ++b) {
            uint8_t* out = Out.row(int(b));
            const double j = double(OY) + double(b) - cy;
            for (int a = 0; a < G.Width; ++a, out += 3) {
                const double i = double(OX) + a - cx;
                const double X = cx + i * c + j * s, Y = cy + j * c - i * s;
                for (int k = 0; k < 3; ++k)
                    out[k] = uint8_t(BilinearSample(X, Y, [&](int u, int v) -> int {
                        const int x = Left + u, y = Top + v;
                        if (unsigned(u) >= unsigned(BW) || unsigned(v) >= unsigned(BH) || unsigned(x) >= unsigned(W) ||
                            unsigned(y) >= unsigned(H))
                            return 255;
                        return Picture.row(y)[3 * size_t(x) + size_t(k)];
                    }));
            }
        }
    });
    return Out;
}

void ResamplePicture(ImageBuffer& Picture, TPixelSize Size) {
    TDABLayer Layer(Picture.width(), Picture.height());
    ImportPicture(Picture, Layer);
    Layer.Resize(Size.Width, Size.Height);
    ImageBuffer Out(Size.Width, Size.Height);
    ExportPicture(Layer, Out);
    Out.metadata() = Picture.metadata();
    Picture = std::move(Out);
}

} // namespace tessel
