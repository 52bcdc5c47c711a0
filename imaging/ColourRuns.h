// The pixel work of the colour balance, the hue, saturation and lightness shift and the
// colourising, on runs of a column at a time (for mixPixelRuns; internal to imaging/).
// Each gives the bytes of its one-pixel-at-a-time arithmetic: lookups built per call
// from the same expressions, and lanes of doubles doing the same operations in the same
// order.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/ColorBalance.h"
#include "imaging/HueSaturation.h"

namespace tessel::detail {

// The colour balance once its channel tables are known: each value v becomes
// ClampByte(v + Table[v]) of its channel; with PreserveLuminosity the old luminance is
// put back; then the brightness is added.
class TBalanceRun {
public:
    TBalanceRun(const TColorBalanceTables& Tables, int Brightness, bool PreserveLuminosity);
    void operator()(const uint8_t* R, const uint8_t* G, const uint8_t* B, uint8_t* NR, uint8_t* NG,
                    uint8_t* NB, int N) const;
    // Without PreserveLuminosity each channel's new value depends on its old one alone: the
    // table of channel C (0 red, 1 green, 2 blue) that gives it.
    std::array<uint8_t, 256> ChannelTable(int C) const;

private:
    std::array<std::array<uint8_t, 256>, 3> Shifted_{}; // ClampByte(v + Table[v])
    std::array<uint8_t, 256> Bright_{};                 // ClampByte(v + Brightness)
    bool PreserveLuminosity_;
};

// HSL of every pixel shifted by Hue degrees and Saturation and Lightness in 240ths.
class THslShiftRun {
public:
    THslShiftRun(int Hue, int Saturation, int Lightness);
    void operator()(const uint8_t* R, const uint8_t* G, const uint8_t* B, uint8_t* NR, uint8_t* NG,
                    uint8_t* NB, int N) const;

    // The two values HueToRGB blends between, for a pixel whose largest and smallest
    // bytes are Max and Min (its saturation and lightness depend on these alone).
    struct TSpan {
        double Q, P;
    };

private:
    double Shift_;
    std::vector<TSpan> Spans_; // by pairIndex(Max, Min)
};

// THueSaturation's tables applied to every pixel (its ApplyToPlanes), with the tables as
// they stand when the run is made.
class THueRangesRun {
public:
    explicit THueRangesRun(const THueSaturation& Adjustment);
    void operator()(const uint8_t* R, const uint8_t* G, const uint8_t* B, uint8_t* NR, uint8_t* NG,
                    uint8_t* NB, int N) const;

    struct TTables {
        std::array<std::array<uint8_t, 256>, THueSaturation::kRanges> Hue, Saturation, Lightness;
        std::array<uint8_t, 256> Range;                                        // of each hue index
        std::array<std::array<uint8_t, 2>, 256 * 257 / 2> SaturationLightness; // indexes, by pairIndex
        std::array<THslShiftRun::TSpan, 256 * 256> Spans; // of saturation s and lightness l at s × 256 + l
    };

private:
    std::unique_ptr<TTables> Tables_;
};

// Every pixel given one hue and saturation, its lightness shifted by Lightness percent.
class TColorizeRun {
public:
    TColorizeRun(int Hue, int Saturation, int Lightness);
    void operator()(const uint8_t* R, const uint8_t* G, const uint8_t* B, uint8_t* NR, uint8_t* NG,
                    uint8_t* NB, int N) const;

private:
    // The new bytes of every pixel whose largest and smallest bytes are Max and Min (the
    // lightness depends on these alone), by pairIndex(Max, Min).
    std::vector<std::array<uint8_t, 3>> Colours_;
};

} // namespace tessel::detail
