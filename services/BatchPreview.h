// The batch dialog's live preview: the picture shown adjusted through lookup tables with
// one file's levels and colour balance, the automatic analyses the dialog runs on it
// (automatic levels, tone and colour points), the histograms and the skin colour pick.
// The preview is only a view: the run adjusts every file again at full size through the
// document, and nothing computed here is stored in a file's parameters.
#pragma once

#include "engine/op_color.h"
#include "imageio/ImageBuffer.h"
#include "imaging/common.h"

#include <array>
#include <optional>

namespace tessel {

// The tone stage of the automatic colour: levels with a gamma on all channels, then a
// saturation boost (in 1/240 steps of HSL saturation, 0..10).
struct TToneStage {
    uint8_t Black = 0, White = 255;
    double Gamma = 1.0;
    int SaturationBoost = 0;
    bool operator==(const TToneStage&) const = default;
};

using TChannelPoints = std::array<TLevelsParams::TPoints, 3>; // red, green, blue: InLow, InHigh

// What the preview applies: a file's master levels and colour balance, and what the
// analyses found (the channels' black and white points; with AutoColor the tone stage).
struct TPreviewAdjustments {
    TLevelsParams Levels;
    TColorBalanceParams ColorBalance;
    bool AutoColor = false;
    TChannelPoints Channels{};
    TToneStage Tone;
};

// Nothing to change: master 0..255 (within 1) with gamma 1 (within 0.005), every channel
// 0..255 (within 1), no zone or skin shift, and no tone stage working.
bool PreviewNeutral(const TPreviewAdjustments& A);

// Out (resized to Backup's size) := Backup through the tone stage (with AutoColor), the
// saturation boost, the channel and master levels, the colour balance tables and, with
// preserve luminosity, the luma before the balance.
void ApplyPreviewAdjustments(const ImageBuffer& Backup, ImageBuffer& Out, const TPreviewAdjustments& A);

// The red, green and blue counts of a picture; entry 256 holds each one's highest count.
std::array<THistogram, 3> PictureHistograms(const ImageBuffer& Picture);

// The automatic levels' channel points from the picture's histograms.
TChannelPoints AutoLevelPoints(const std::array<THistogram, 3>& Histograms);

// The tone stage the automatic colour gives the picture: black and white from the pooled
// channel counts, a gamma from where the mean luma of the middle of the picture falls
// between its own 5 % and 95 % points, and a saturation boost for gammas below 0.95.
// A picture with nothing to measure keeps the neutral stage.
TToneStage AutoTone(const ImageBuffer& Picture);

// The automatic colour's channel points: the whitest and blackest candidates of the
// middle 80 % of Reduced (the preview resampled to 500 pixels on its longer side) after
// the tone stage, kept apart by a twentieth of the shorter side; with Limit a strongly
// coloured white or black corrects less.
TChannelPoints AutoColorPoints(const ImageBuffer& Reduced, const TToneStage& Tone, bool Limit);

// The mean colour (red, green, blue) of the 3 × 3 pixels around (X, Y); none within a
// pixel of the picture's edge.
std::optional<std::array<uint8_t, 3>> PickSkinColour(const ImageBuffer& Picture, int X, int Y);

// The colour balance's skin correction for a picked skin colour and a target: the shift
// that brings the picked colour to the target's chroma at the picked luma, and the
// target's mean level.
void SetSkinCorrection(TColorBalanceParams& Balance, const std::array<uint8_t, 3>& Picked,
                       const std::array<uint8_t, 3>& Target);

} // namespace tessel
