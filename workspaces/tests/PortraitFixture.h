// A synthetic studio portrait for the workspace tests: a light backdrop with a soft
// gradient, a head of skin under dark hair with thin strands reaching into the backdrop,
// and shoulders in a dark shirt; and the label map a user would paint over it.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/op_cutout.h"
#include "imaging/dabElement.h"
#include "platform/Random.h"

namespace tessel::test {

struct TPortraitShape {
    int W, H;
    double HeadX() const { return W * 0.5; }
    double HeadY() const { return H * 0.42; }
    double HeadRX() const { return W * 0.17; }
    double HeadRY() const { return H * 0.22; }
    // Negative inside the head (with its hair) or the shoulders, in head radii.
    double Inside(int X, int Y) const {
        const double hx = (X - HeadX()) / HeadRX(), hy = (Y - HeadY()) / HeadRY();
        const double head = std::sqrt(hx * hx + hy * hy) - 1;
        const double bx = (X - HeadX()) / (W * 0.42), by = (Y - H * 1.05) / (H * 0.38);
        const double body = std::sqrt(bx * bx + by * by) - 1;
        return std::min(head, body);
    }
    bool Shoulders(int X, int Y) const {
        const double bx = (X - HeadX()) / (W * 0.42), by = (Y - H * 1.05) / (H * 0.38);
        return bx * bx + by * by <= 1;
    }
    bool Hair(int Y) const { return Y < HeadY() - HeadRY() * 0.35; }
    // A hair strand: thin wavy lines above the head.
    bool Strand(int X, int Y) const {
        if (Y > HeadY() - HeadRY() * 0.6 || Y < HeadY() - HeadRY() * 1.35) return false;
        const double t = (X - HeadX()) / HeadRX();
        if (std::fabs(t) > 1.1) return false;
        const double wave = std::sin(Y * 0.09 + t * 3) * 2.5;
        return std::fmod(std::fabs(X + wave), 9.0) < 1.2;
    }
};

// The portrait as a layer (no alpha) of W × H at (0, 0).
inline TDABLayer PortraitLayer(int W, int H) {
    const TPortraitShape S{W, H};
    TDABLayer L(W, H);
    TRandom random(17);
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y) {
            int r = 168 + x * 30 / W, g = 190 + y * 20 / H, b = 215; // the backdrop
            if (S.Inside(x, y) <= 0) {
                if (S.Shoulders(x, y)) {
                    r = 40, g = 46, b = 70; // the shirt
                } else if (S.Hair(y)) {
                    r = 70, g = 45, b = 30; // the hair
                } else {
                    r = 222, g = 170, b = 140; // the skin
                }
            } else if (S.Strand(x, y)) {
                r = 80, g = 52, b = 36;
            }
            const int n = int(random.nextInt(9)) - 4;
            L.R.Column(x)[y] = uint8_t(std::clamp(r + n, 0, 255));
            L.G.Column(x)[y] = uint8_t(std::clamp(g + n, 0, 255));
            L.B.Column(x)[y] = uint8_t(std::clamp(b + n, 0, 255));
        }
    return L;
}

// The labels a user paints over a W × H portrait at (0, 0): body inside, an edge band
// around, the hair band above; the rest of the label map background.
inline void PaintPortraitLabels(TDABSelect& Labels, int W, int H) {
    const TPortraitShape S{W, H};
    W = std::min(W, Labels.W);
    H = std::min(H, Labels.H);
    const double band = 4.0 / S.HeadRX();
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y) {
            const double d = S.Inside(x, y);
            uint8_t label = kCutBackground;
            if (d < -band)
                label = kCutBody;
            else if (d < band)
                label = kCutEdge;
            if (label != kCutBody && S.Hair(y) && d < 0.45) label = kCutHair;
            Labels.Mask.Column(x)[y] = label;
        }
    Labels.SetHasSelection(true);
}

} // namespace tessel::test
