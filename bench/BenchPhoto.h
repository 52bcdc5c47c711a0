// The generated 24-megapixel photo the layer benchmarks run on.
#pragma once

#include <memory>

#include "imaging/dabElement.h"

namespace tessel::bench {

inline constexpr int kPhotoWidth = 6000;
inline constexpr int kPhotoHeight = 4000;

// A deterministic photo-like layer: smooth gradients with noise, and with
// `withSpecks` a speck of dust in about one pixel in 500.
std::unique_ptr<TDABLayer> makePhotoLayer(bool withSpecks);

} // namespace tessel::bench
