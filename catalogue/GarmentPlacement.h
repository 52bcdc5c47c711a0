// Where a garment goes on the output canvas: its width and top-left corner, so that its
// centre line lands on the canvas's target centre and neither half overshoots the target
// line on its side. Shared by the uniform and the gown pickers.
#pragma once

#include <cstdint>
#include <optional>

namespace tessel {

// Lines of a garment picture used for fitting: its left edge, centre line and right edge,
// and the width the whole picture stands for, in picture pixels.
struct TGarmentReference {
    int32_t Left = 0, Centre = 0, Right = 0, Width = 0;
};

struct TGarmentPlacement {
    int32_t Width = 0, Left = 0, Top = 0;
    bool operator==(const TGarmentPlacement&) const = default;
};

// The reference of the shipped uniform pictures by sex and uniform row; none for others.
std::optional<TGarmentReference> UniformReference(bool Male, int32_t UniformIndex);

// The reference lines a gown degree gives; none when its centre is below 1, or when its
// lines do not run left, centre, right with a positive width (no scale fits them).
std::optional<TGarmentReference> DegreeReference(int32_t Left, int32_t Centre, int32_t Right, int32_t Width);

// The placement on a canvas of CanvasWidth × CanvasHeight (both at least 1). Without a
// reference the garment is 110 % of the canvas width, centred on the target centre.
TGarmentPlacement ComputeGarmentPlacement(int32_t CanvasWidth, int32_t CanvasHeight,
                                          const std::optional<TGarmentReference>& Reference);

} // namespace tessel
