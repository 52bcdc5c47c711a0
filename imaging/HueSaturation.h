// Hue, saturation and lightness adjustment: a master entry and six hue ranges, turned
// into lookup tables once and applied to three planes through HSL (in strips of columns
// on all cores).
#pragma once

#include <array>
#include <cstdint>

#include "imaging/Channel.h"

namespace tessel {

class THueSaturation {
public:
    // Entries: 0 master, 1..6 reds, yellows, greens, cyans, blues, magentas.
    static constexpr int kEntries = 7;
    static constexpr int kRanges = 6;
    using TTable = std::array<std::array<int32_t, 256>, kRanges>;

    THueSaturation() { ResetAll(); }

    void ResetAll();
    // Zeroes the entry's settings; the tables are not rebuilt. Indexes outside 0..6 are ignored.
    void ResetRange(int Index);
    // Stores hue (degrees), saturation and lightness (percent) in the entry, then rebuilds
    // the tables. Indexes outside 0..6 are ignored.
    void SetRange(int Index, double Hue, double Saturation, double Lightness);
    void RebuildTables();
    // Applies the tables in place to the first Width × Height pixels (plane coordinates);
    // sizes beyond a plane are limited to it.
    void ApplyToPlanes(TChannel& R, TChannel& G, TChannel& B, int Width, int Height) const;

    // The hue range (0..5) of a hue index 0..255.
    static int RangeOfHue(int HueIndex);

    std::array<double, kEntries> Hue{};
    std::array<double, kEntries> Lightness{};
    std::array<double, kEntries> Saturation{};
    TTable HueTable{};
    TTable LightnessTable{};
    TTable SaturationTable{};
};

} // namespace tessel
