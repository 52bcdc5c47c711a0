// Sums of a few samples per block down a column of square blocks, as the view painter's
// smoothed zoomed-out views take them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessel {

// Blocks of 4 × 4 pixels stacked down three source columns, block b holding rows 4b .. 4b + 3
// from First, Second and Last: Means[b] = (the sum of rows 0, 1 and 3 of First and Last
// and rows 0 and 3 of Second) >> 3, for b < Blocks. Each column holds 4 × Blocks bytes.
void QuarterBlockMeans(const uint8_t* First, const uint8_t* Second, const uint8_t* Last, size_t Blocks,
                       uint8_t* Means);

} // namespace tessel
