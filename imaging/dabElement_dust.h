// The order statistic of dust removal (internal to imaging/).
#pragma once

#include <cstdint>
#include <functional>

#include "imaging/common.h"

namespace tessel::detail {

// Out[i][j] := the (2R² + 1)-th smallest of the (2R + 1)² values of the window whose
// top-left corner is (i, j) in a grid of (W + 2R) × (H + 2R) bytes given column by
// column (Column(i) points at column i's H + 2R bytes). Out must be W × H.
void pickOrderStatistic(const std::function<const uint8_t*(int)>& Column, int W, int H, int R,
                        TPixelArray& Out);

} // namespace tessel::detail
