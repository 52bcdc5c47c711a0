// The numbers behind the levels controls: the gamma slider's square-law map, the minimum
// gap between a black and a white point, and the automatic black and white points taken
// from the histograms.
#pragma once

#include <array>
#include <cstdint>

#include "engine/op_color.h"
#include "imaging/common.h"

namespace tessel {

// The gamma slider runs 0..510 with gamma 1 in the middle; left of the middle the value
// grows to about 4, right of it it falls to about 0.25 (the value shown, whose inverse is
// the exponent of the master mapping).
inline constexpr int GammaSliderMax = 510;
double GammaFromSlider(int Position);
int SliderFromGamma(double Value);

// A black point may come no closer than this to its white point.
inline constexpr int LevelPointGap = 2;
bool BlackPointAllowed(int Black, int White);
bool WhitePointAllowed(int White, int Black);

// Input black and white of one channel's histogram: each point moves in from its end
// (levels 1 and 254) while the level it stands on holds fewer than Threshold pixels and
// the levels passed fewer than four times that.
TLevelsParams::TPoints AutoLevelPoints(const THistogram& Histogram, int64_t Threshold);

// Input black and white of red, green and blue from the channels' histograms: each point
// moves in from its end past the sparse levels (fewer than 0.05 % of the red count in
// levels 1..254, the same threshold for all three) and no further than four times that
// count altogether. An image too small for the threshold keeps 0 and 255.
std::array<TLevelsParams::TPoints, 3> ComputeAutoLevels(const THistogram& Red, const THistogram& Green,
                                                        const THistogram& Blue);

} // namespace tessel
