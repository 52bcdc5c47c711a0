// The bilinear read of one 8-bit plane that the rotations share.
#pragma once

#include <cmath>

namespace tessel {

// The value at (X, Y) of a plane whose pixel (x, y) Read(x, y) gives, weighted from its
// four neighbours and rounded half to even. X and Y must be finite; beyond ±2^30 they read
// as ±2^30.
template <class Read> int BilinearSample(double X, double Y, Read read) {
    constexpr double kLimit = 1 << 30;
    const auto trunc = [](double V) { return V > kLimit ? 1 << 30 : V < -kLimit ? -(1 << 30) : int(V); };
    int x0 = trunc(X), y0 = trunc(Y);
    if (X < 0) --x0;
    if (Y < 0) --y0;
    const double fx = X - x0, fy = Y - y0;
    const double p00 = read(x0, y0), p10 = read(x0 + 1, y0), p01 = read(x0, y0 + 1), p11 = read(x0 + 1, y0 + 1);
    const double top = p00 + fx * (p10 - p00), bottom = p01 + fx * (p11 - p01);
    return int(std::nearbyint(top + fy * (bottom - top)));
}

} // namespace tessel
