// Monotone piecewise-cubic (PCHIP) interpolation through a few known points of a table:
// no overshoot between points, flat where the data turns.
#pragma once

#include <vector>

namespace tessel {

struct TCurvePoint {
    double X = 0;
    double Y = 0;
};

// Values at x = 0, 1, ..., Count − 1 of the PCHIP curve through Points (X strictly
// increasing, at least two points); outside the points' range the end values hold.
std::vector<double> MonotoneCubicTable(const std::vector<TCurvePoint>& Points, int Count);

} // namespace tessel
