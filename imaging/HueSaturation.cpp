/*
 * Turns the settings of a master entry and six hue ranges into lookup tables, then runs the planes
 * through them in place. SetRange rebuilds the tables itself, but after a reset or a direct write
 * to the settings RebuildTables must run before ApplyToPlanes, which reads the tables alone.
 */
#include "imaging/HueSaturation.h"

#include <algorithm>

#include "imaging/Channel_resample.h"
#include "imaging/ColourRuns.h"
#include "platform/Parallel.h"

namespace tessel {

using detail::truncIndex;

void THueSaturation::ResetAll() {
    for (int i = 0; i < kEntries; ++i)
        ResetRange(i);
}

void THueSaturation::ResetRange(int Index) {
    if (Index < 0 || Index >= kEntries) return;
    Hue[size_t(Index)] = Saturation[size_t(Index)] = Lightness[size_t(Index)] = 0;
}

void THueSaturation::SetRange(int Index, double HueShift, double SaturationChange, double LightnessChange) {
    if (Index < 0 || Index >= kEntries) return;
    Hue[size_t(Index)] = HueShift;
    Saturation[size_t(Index)] = SaturationChange;
    Lightness[size_t(Index)] = LightnessChange;
    RebuildTables();
}

void THueSaturation::RebuildTables() {
    for (size_t r = 0; r < kRanges; ++r) {
        // Entry 0 adds to each range, whose own entry is r + 1.
        const int shift = truncIndex((Hue[0] + Hue[r + 1]) * 255 / 360);
        const int a = std::clamp(truncIndex((Lightness[0] + Lightness[r + 1]) * 127 / 100), -255, 255);
        const int c = std::clamp(truncIndex((Saturation[0] + Saturation[r + 1]) * 255 / 100), -255, 255);
        for (int j = 0; j < 256; ++j) {
            int n = shift + j;
            // Index 255 is the same hue as 0, so a wrap moves by 255: a shift of 24 degrees is 17
            // steps, and j = 250 gives 267, then 12.
            if (n < 0) n += 255;
            if (n > 255) n -= 255;
            HueTable[r][size_t(j)] = n;
            // Negative a scales toward black, positive a closes part of the gap to 255: for j =
            // 200, a = -127 gives 100 and a = 127 gives 227.
            LightnessTable[r][size_t(j)] = a < 0 ? (a + 255) * j / 255 : j + (255 - j) * a / 255;
            SaturationTable[r][size_t(j)] = std::clamp(j * (c + 255) / 255, 0, 255);
        }
    }
}

int THueSaturation::RangeOfHue(int HueIndex) {
    static constexpr int kUpper[] = {20, 63, 105, 148, 191, 233}; // last index of each range
    // The bounds ascend, so the first match is the range: 20 gives 0, 21 gives 1.
    for (int r = 0; r < kRanges; ++r)
        if (HueIndex <= kUpper[r]) return r;
    return 0; // 234..255: the reds again
}

void THueSaturation::ApplyToPlanes(TChannel& R, TChannel& G, TChannel& B, int Width, int Height) const {
    constexpr int kRun = 256;
    const int w = std::min({Width, R.Width(), G.Width(), B.Width()});
    const int h = std::min({Height, R.Height(), G.Height(), B.Height()});
    if (h <= 0) return;
    const detail::THueRangesRun run(*this);
    // Strips share no column, so they write without locking.
    parallelStrips(size_t(std::max(w, 0)), 16, [&](size_t begin, size_t end) {
        uint8_t nr[kRun], ng[kRun], nb[kRun];
        for (int x = int(begin); x < int(end); ++x) {
            uint8_t *r = R.Column(x), *g = G.Column(x), *b = B.Column(x);
            for (int y = 0; y < h; y += kRun) {
                const int n = std::min(kRun, h - y);
                run(r + y, g + y, b + y, nr, ng, nb, n);
                std::copy_n(nr, n, r + y);
                std::copy_n(ng, n, g + y);
                std::copy_n(nb, n, b + y);
            }
        }
    });
}

} // namespace tessel
