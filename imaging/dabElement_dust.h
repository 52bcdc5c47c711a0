// The order statistic of dust removal (internal to imaging/).
#pragma once

#include <cstdint>

#include "imaging/common.h"

namespace tessel::detail {

// Out[i][j] := the (2R² + 1)-th smallest of the (2R + 1)² values of the window whose
// top-left corner is (i, j) in a grid of (W + 2R) × (H + 2R) bytes given column by
// column (Columns[i] points at column i's H + 2R bytes). Out has at least W columns of H.
void pickOrderStatistic(const uint8_t* const* Columns, int W, int H, int R, TPixelArray& Out);

// One column of dust removal: for R, G and B the layer's values V (written), Source's
// values and the picked values, and the mask (255 where the selection is inactive).
struct TDustColumn {
    uint8_t* V[3];
    const uint8_t* Source[3];
    const uint8_t* Picked[3];
    const uint8_t* Mask;
};

// For rows [0, N) of a column, 32 at a time, with d the largest distance of Source from
// the picked value over R, G and B: where d ≥ FullFrom (the weight is above 0.98) each V
// becomes its picked value mixed in by the mask; where d < FullFrom nothing changes.
// Returns the rows done (a multiple of 32); Partial[j] becomes non-zero where
// ZeroBelow ≤ d < FullFrom (a weight between that needs the rounded blend), and
// AnyPartial tells whether there is such a row.
int replaceByPicked(const TDustColumn& Column, int N, int ZeroBelow, int FullFrom, uint8_t* Partial,
                    bool& AnyPartial);

} // namespace tessel::detail
