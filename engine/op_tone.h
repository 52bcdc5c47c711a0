// Shadow/highlight correction: parameters, the one function that applies them, and what
// the document keeps between previews.
#pragma once

#include <array>

#include "engine/op_apply.h"
#include "imaging/dabElement.h"

namespace tessel {

struct TShadowHighlightParams {
    static constexpr int Version = 1;
    using TPass = TDABLayer::TToneRangePass;

    static constexpr int MinColourCorrect = -100, MaxColourCorrect = 100;
    int ColourCorrect = 0; // saturation change of both passes, percent
    // Ranges of each pass's fields.
    static constexpr double MinAmount = 0, MaxAmount = 1;
    static constexpr double MinGamma = 0.1, MaxGamma = 10;
    static constexpr double MinRadius = 0, MaxRadius = 500;
    static constexpr int MinTone = 0, MaxTone = 255;
    // Amount, gamma, radius (photo pixels), then the tone points Low, LowFull, HighFull,
    // High: the portrait image type with no tone protection.
    TPass Shadow{0.5, 0.2, 60, 0, 100, 100, 200};
    TPass Highlight{0, 1.11, 60, 55, 155, 155, 255};

    TShadowHighlightParams Clamped() const;
};

// The eight tone points of the shadow and highlight passes (shadow Low, LowFull, HighFull,
// High, then the highlight's) from the protection of the darkest and of the brightest tones
// (0..100 each) and the image type: a portrait's shadow range ends at 200 and its highlight
// range starts at 55, a general image's at 150 and 105.
enum class TImageType { Portrait, General };
std::array<int, 8> ShadowHighlightTonePoints(int ShadowProtect, int HighlightProtect, TImageType Type);

// Final: the shadow pass, then the highlight pass, on the target inside its selection's
// box; both amounts 0 change and mark nothing. Preview: the same on the region; with the
// document's shadow/highlight work layers only the stages whose inputs changed since the
// last preview are recomputed, without them the region is corrected in one go.
void Apply(TMyFilter& Document, const TShadowHighlightParams& Params, const TApplyMode& Mode);

// What the shadow/highlight work layers hold: the parameters of the last preview and
// of the passes kept in the caches. Reset whenever the layers or the region are made anew.
struct TShadowHighlightCache {
    // One pass's blurred luminance and overlay, and the values they were made with.
    struct TKeptPass {
        bool Kept = false;
        TDABLayer::TToneRangePass Pass;
        int ColourCorrect = 0;
        double Scale = 1;
    };
    bool Shown = false; // a preview ran on the present work layers
    TShadowHighlightParams Last;
    double LastScale = 1;
    TKeptPass Shadow, Highlight;
};

} // namespace tessel
