// Crop frames for tests: upright boxes and frames turned about their centre.
#pragma once

#include "services/ScanRules.h"

#include <cmath>
#include <numbers>

namespace tessel {

inline TTransformFrame Box(int Left, int Top, int W, int H) {
    TTransformFrame F{{Left, Top}, {Left, Top + H}, {Left + W, Top}, {Left + W, Top + H}, {}};
    F.C = FrameCentre(F);
    return F;
}

// A W × H frame about (CX, CY), turned clockwise on screen by Degrees.
inline TTransformFrame Turned(double CX, double CY, double W, double H, double Degrees) {
    const double a = Degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    const auto at = [&](double X, double Y) {
        return TPoint{int(std::lround(CX + X * c - Y * s)), int(std::lround(CY + X * s + Y * c))};
    };
    TTransformFrame F{at(-W / 2, -H / 2), at(-W / 2, H / 2), at(W / 2, -H / 2), at(W / 2, H / 2), {}};
    F.C = FrameCentre(F);
    return F;
}

} // namespace tessel
