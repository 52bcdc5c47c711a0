// Thin lines read across: where a warp or a view leaves each line of a picture of lines.
#pragma once

#include <cmath>
#include <vector>

#include "imaging/common.h"

namespace tessel::test {

// How the lines cross the columns of an area. Each line should cross every column in one
// run of inked pixels, never broken into two and never missing, and its middle should move
// on smoothly from column to column, without the steps of a ragged, serrated edge.
struct TLineCrossings {
    int Breaks = 0;  // columns where a line is missing or split
    double Step = 0; // the largest step of a line's middle from one column to the next
    TPoint At{};     // where that step is
};

// Area crossed by Lines lines: per column of Area the runs of inked pixels (ink
// 255 − Value(x, y) above Faint), each compared with the column before it.
template <class TValue> TLineCrossings LineCrossings(TValue Value, const TRect& Area, int Lines, int Faint = 24) {
    TLineCrossings Result;
    std::vector<double> Previous;
    for (int x = Area.Left; x < Area.Right; ++x) {
        std::vector<double> Middles;
        double Ink = 0, Moment = 0;
        for (int y = Area.Top; y <= Area.Bottom; ++y) {
            const double v = y < Area.Bottom ? 255 - Value(x, y) : 0;
            if (v > Faint) {
                Ink += v;
                Moment += v * y;
                continue;
            }
            if (Ink > 0) Middles.push_back(Moment / Ink);
            Ink = Moment = 0;
        }
        if (int(Middles.size()) != Lines) ++Result.Breaks;
        if (Middles.size() == Previous.size())
            for (size_t k = 0; k < Middles.size(); ++k)
                if (std::abs(Middles[k] - Previous[k]) > Result.Step) {
                    Result.Step = std::abs(Middles[k] - Previous[k]);
                    Result.At = {x, int(Middles[k])};
                }
        Previous = std::move(Middles);
    }
    return Result;
}

} // namespace tessel::test
