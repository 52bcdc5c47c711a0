// The searches of the cut-out matte, each in a plain form and the fast form the layer
// operations use (internal to imaging/; the tests hold the two forms equal).
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/common.h"

namespace tessel::detail {

// One colour sample taken beside an edge pixel at (X, Y); H in degrees, S and V 0..1.
struct TPixelSample {
    int32_t X = 0;
    int32_t Y = 0;
    uint8_t R = 0, G = 0, B = 0;
    double H = 0, S = 0, V = 0;
};

// The samples of one column (ascending Y) or one row (ascending X), one per position.
struct AofPixel {
    std::vector<TPixelSample> Items;
    int32_t Count = 0;
};

// The sample nearest to (X, Y): the column's list by |Y − sample.Y| below ColumnBound,
// then the row's list by |X − sample.X| below the best so far (RowBound when the column
// has no samples). Only a strictly nearer sample replaces the choice. Null when none.
const TPixelSample* nearestSamplePlain(const AofPixel& Column, const AofPixel& Row, int X, int Y,
                                       int ColumnBound, int RowBound);
// The same by binary search; the lists must be ordered as stated.
const TPixelSample* nearestSample(const AofPixel& Column, const AofPixel& Row, int X, int Y, int ColumnBound,
                                  int RowBound);

// Whether a pixel of alpha 192 or less lies within the disc of radius R (i² + j² ≤ R²)
// around (X, Y), the disc clipped to the plane.
bool lowAlphaInDiscPlain(const TPixelArray& Alpha, int X, int Y, int R);

// The same answered from each pixel's vertical distance to the nearest low-alpha pixel
// of its column, computed once for the whole plane.
class TLowAlphaDisc {
public:
    TLowAlphaDisc(const TPixelArray& Alpha, int R);
    bool Contains(int X, int Y) const;

private:
    TColumnArray<uint16_t> Gap; // vertical distance, capped at R + 1
    int R_;
};

} // namespace tessel::detail
