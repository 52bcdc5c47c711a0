/*
 * Fits a garment picture to a canvas. The canvas's height-to-width ratio selects target lines, and
 * the garment's reference lines are scaled onto them; without a reference, a fixed share of the
 * width is used.
 */
#include "catalogue/GarmentPlacement.h"

#include "catalogue/CatalogueText.h"

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

// The target centre, left and right lines and the top fraction of a canvas whose height
// is Ratio times its width.
struct TTargetLines {
    int32_t Centre, Left, Right;
    double Top;
};

TTargetLines TargetLines(int32_t W, int32_t H) {
    const double Ratio = double(H) / W;
    const auto Scaled = [&](double Fraction) { return RoundToInt32(Fraction * W); };
    // On a canvas wider than high the target is a centred square as wide as the height: 1000 × 800
    // gives centre 500, left 100, right 900.
    if (Ratio < 1) {
        const int32_t Centre = Scaled(0.5);
        return {Centre, Centre - H / 2, Centre + H / 2, 0.45};
    }
    if (Ratio < 1.225) return {Scaled(0.5), 0, W, 0.45667};
    // The outer lines may lie off the canvas: here the left one is negative and the right one
    // exceeds W.
    if (Ratio < 1.275) return {Scaled(0.504375), Scaled(-0.0025), Scaled(1.01125), 0.443};
    if (Ratio < 1.375) return {Scaled(0.508427), Scaled(-0.00843), Scaled(1.025281), 0.452};
    if (Ratio < 1.45) return {Scaled(0.507333), Scaled(-0.01467), Scaled(1.029333), 0.432857};
    if (Ratio < 1.6) return {Scaled(0.509), Scaled(-0.0085), Scaled(1.0325), 0.435};
    return {Scaled(0.5), 0, W, 0.45};
}

} // namespace

std::optional<TGarmentReference> UniformReference(bool Male, int32_t UniformIndex) {
    if (Male) {
        switch (UniformIndex) {
        case 0:
            return TGarmentReference{66, 1387, 2708, 2822};
        case 1:
            return TGarmentReference{60, 1381, 2702, 2822};
        case 2:
            return TGarmentReference{102, 1423, 2744, 2822};
        default:
            return std::nullopt;
        }
    }
    switch (UniformIndex) {
    case 0:
    case 2:
        return TGarmentReference{130, 1486, 2842, 2912};
    case 1:
        return TGarmentReference{124, 1480, 2836, 2912};
    default:
        return std::nullopt;
    }
}

std::optional<TGarmentReference> DegreeReference(int32_t Left, int32_t Centre, int32_t Right, int32_t Width) {
    // The strict order keeps both divisors in ComputeGarmentPlacement above zero.
    if (Centre < 1 || !(Left < Centre && Centre < Right) || Width <= 0) return std::nullopt;
    return TGarmentReference{Left, Centre, Right, Width};
}

TGarmentPlacement ComputeGarmentPlacement(int32_t W, int32_t H,
                                          const std::optional<TGarmentReference>& Reference) {
    // A width of at least 1 keeps the ratio in TargetLines from dividing by zero.
    W = std::max(W, 1);
    H = std::max(H, 1);
    const TTargetLines Lines = TargetLines(W, H);
    TGarmentPlacement Placement;
    Placement.Top = RoundToInt32(H * Lines.Top);
    if (Reference) {
        const TGarmentReference& R = *Reference;
        const double ScaleLeft = double(Lines.Centre - Lines.Left) / (double(R.Centre) - R.Left);
        const double ScaleRight = double(Lines.Right - Lines.Centre) / (double(R.Right) - R.Centre);
        // The smaller scale keeps both halves within their lines. For 1000 × 1200 and the
        // reference {66, 1387, 2708, 2822} both scales are 500 / 1321, so the width is 1068, the
        // left 500 - 525 = -25 and the top 548.
        const double Scale = std::min(ScaleLeft, ScaleRight);
        Placement.Width = RoundToInt32(R.Width * Scale);
        Placement.Left = RoundToInt32(double(Lines.Centre) - RoundToInt32(R.Centre * Scale));
    } else {
        // The product is taken in 64 bits so that a large W cannot overflow; 1000 gives a width of
        // 1100 and a left of -50.
        Placement.Width = int32_t(int64_t(W) * 110 / 100);
        Placement.Left = Lines.Centre - Placement.Width / 2;
    }
    return Placement;
}

} // namespace tessel
