// The generated 24-megapixel photo the layer benchmarks run on.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/dabElement.h"

namespace tessel::bench {

inline constexpr int kPhotoWidth = 6000;
inline constexpr int kPhotoHeight = 4000;

// A deterministic photo-like layer: smooth gradients with noise, and with
// `withSpecks` a speck of dust in about one pixel in 500.
std::unique_ptr<TDABLayer> makePhotoLayer(bool withSpecks);

// A 6000 × 4000 portrait with a real face: the shipped portrait (samples/portrait.png beside
// the program) enlarged to a 4000-pixel square in the middle, on grey; its red, green and
// blue planes row by row, made once.
struct TPortraitPlanes {
    std::vector<uint8_t> R, G, B;
};
const TPortraitPlanes& portraitPlanes();

} // namespace tessel::bench
