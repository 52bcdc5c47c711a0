// The lanes of the edge-preserving smoothing (internal to imaging/).
#pragma once

#include <cstdint>

namespace tessel::detail {

// The columns a column's full windows read: R, G, B and the mask (0 unselected) of
// columns i − G .. i + G, indexed by row.
struct TSmoothColumns {
    const uint8_t* Plane[3][9];
    const uint8_t* Mask[9];
};

// Rows [Begin, End) of a column (End − Begin ≥ 32) smoothed over full (2G + 1)² windows,
// G ≤ 4, 32 rows at a time: each pixel becomes the rounded mean (half to even) of the
// window's selected pixels whose R, G and B all lie within Threshold of its own, or
// keeps its values where there are none or it is unselected itself (the centre is
// column G). Out[c][j − Begin] receives row j; rows Begin − G .. End + G − 1 are read.
void smoothFullWindows(const TSmoothColumns& Columns, int G, int Threshold, int Begin, int End,
                       uint8_t* const Out[3]);

} // namespace tessel::detail
