// Levels and colour balance of the document.
#include "engine/op_color.h"

#include <algorithm>
#include <cmath>

#include "engine/core.h"

namespace tessel {

namespace {

using TPoints = TLevelsParams::TPoints;

// Looks at the points only; a caller for which gamma matters has to test it separately.
bool isIdentity(const TPoints& P) {
    return P.InLow == 0 && P.InHigh == 255 && P.OutLow == 0 && P.OutHigh == 255;
}

// The region may have no selection object, so that pointer is tested before its flag.
bool usesSelection(const TMyFilter& D, bool Preview) {
    return Preview ? D.FRegionSelection && D.FRegionSelection->HasSelection : D.FSelection->HasSelection;
}

// The master levels with the gamma, from Source into Layer (which may be Source).
void masterLevels(TDABLayer& Layer, const TDABLayer& Source, const TLevelsParams& P, bool UseSelection) {
    Layer.Levels(Source, P.Master.InLow, P.Master.InHigh, P.Master.OutLow, P.Master.OutHigh, P.Gamma,
                 UseSelection);
}

// Per-channel levels with gamma 1 (skipped when all three are identities), then the
// master levels with the gamma.
void levelsOn(TDABLayer& Layer, const TLevelsParams& P, bool UseSelection) {
    // One channel with changed points is enough to run the pass for all three.
    if (!isIdentity(P.Red) || !isIdentity(P.Green) || !isIdentity(P.Blue))
        Layer.LevelsRGB(Layer, P.Red, P.Green, P.Blue, 1.0, UseSelection);
    masterLevels(Layer, Layer, P, UseSelection);
}

// Levels that are one master pass changing values: that pass writes every pixel (an
// identity pass writes none).
bool onlyMasterChanges(const TLevelsParams& P) {
    // Gamma counts here because identity points with a gamma other than 1 still change values.
    return isIdentity(P.Red) && isIdentity(P.Green) && isIdentity(P.Blue) &&
           (!isIdentity(P.Master) || P.Gamma != 1);
}

// The balance mixed by the selection with BalanceSelection, then the contrast as master
// levels mixed by it with ContrastSelection.
void balanceOn(TDABLayer& Layer, const TColorBalanceParams& p, bool BalanceSelection, bool ContrastSelection) {
    Layer.ApplyColorBalance(p.CyanRed, p.MagentaGreen, p.YellowBlue, p.FaceOffset[0], p.FaceOffset[1],
                            p.FaceOffset[2], p.TargetLevel, p.Brightness, p.PreserveLuminosity,
                            BalanceSelection);
    if (p.Contrast != 0) levelsOn(Layer, ContrastLevels(p.Contrast), ContrastSelection);
}

} // namespace

// C = 30 maps input 30..225 to the full range; C = -30 maps the full range to 30..225. Zero takes
// the second branch and gives 0 and 255, the identity. Limiting C to 100 keeps the low point below
// the high one (100 and 155).
TLevelsParams ContrastLevels(int C) {
    C = std::clamp(C, int(TColorBalanceParams::MinContrast), int(TColorBalanceParams::MaxContrast));
    TLevelsParams p;
    if (C > 0) {
        p.Master.InLow = uint8_t(C);
        p.Master.InHigh = uint8_t(255 - C);
    } else {
        p.Master.OutLow = uint8_t(-C);
        p.Master.OutHigh = uint8_t(255 + C);
    }
    return p;
}

// The points are bytes and cannot leave their range, so only the gamma is limited; NaN or infinity
// gives 1.
TLevelsParams TLevelsParams::Clamped() const {
    TLevelsParams p = *this;
    p.Gamma = ClampParam(Gamma, MinGamma, MaxGamma, TLevelsParams{}.Gamma);
    return p;
}

void Apply(TDABLayer& Layer, const TLevelsParams& Params, bool UseSelection) {
    levelsOn(Layer, Params.Clamped(), UseSelection);
}

void Apply(TMyFilter& Document, const TLevelsParams& Params, const TApplyMode& Mode) {
    const TLevelsParams p = Params.Clamped();
    const bool selection = usesSelection(Document, Mode.Preview);
    if (Mode.Preview) {
        // One master pass over the whole region reads its backup rather than putting it back.
        const TDABLayer* source = StartPreviewReading(Document, !selection && onlyMasterChanges(p));
        if (!source) return;
        TDABLayer& region = *Document.KindLayer(osPreview);
        // A source other than the region is its backup, and the region has then not been put back.
        // Its pixels may still be those of the previous preview, so the pass must read from the
        // source; levelsOn would read the region itself.
        if (source != &region)
            masterLevels(region, *source, p, false);
        else
            levelsOn(region, p, selection);
    } else {
        levelsOn(*Document.KindLayer(osOutput), p, selection);
        Document.MarkSelectionBox();
    }
    TMyFilter::ClearRect(Document.FPendingRect);
}

TColorBalanceParams TColorBalanceParams::Clamped() const {
    TColorBalanceParams p = *this;
    // The shifts are limited in place through pointers to the copy's own arrays. An int8_t can
    // hold -128, which becomes -100. FaceOffset and TargetLevel pass through unchanged.
    for (TZoneShifts* shifts : {&p.CyanRed, &p.MagentaGreen, &p.YellowBlue})
        for (int8_t& s : *shifts)
            s = ClampParam<int8_t>(s, MinShift, MaxShift);
    p.Brightness = ClampParam<int8_t>(Brightness, MinBrightness, MaxBrightness);
    p.Contrast = ClampParam<int8_t>(Contrast, MinContrast, MaxContrast);
    return p;
}

void Apply(TDABLayer& Layer, const TColorBalanceParams& Params, bool UseSelection) {
    balanceOn(Layer, Params.Clamped(), UseSelection, UseSelection);
}

void Apply(TMyFilter& Document, const TColorBalanceParams& Params, const TApplyMode& Mode) {
    if (Mode.Preview && !StartPreview(Document)) return;
    const TColorBalanceParams p = Params.Clamped();
    TDABLayer& layer = *Document.KindLayer(Mode.Preview ? osPreview : osOutput);
    // In the selection step the balance keeps to the selection; later it changes the
    // whole target and the retouch output is recomputed from it.
    const bool selectionStep = Document.GetStep() == 1;
    // The contrast follows an active selection in every step, unlike the balance, which does so
    // only in step 1.
    balanceOn(layer, p, selectionStep, usesSelection(Document, Mode.Preview));
    // A preview ends here: it marks no changed box, recomputes no output and leaves FPendingRect
    // alone.
    if (Mode.Preview) return;
    Document.MarkSelectionBox();
    // Must follow the balance and contrast, since the output is recomputed from the layers they
    // may have changed.
    if (!selectionStep) Document.RecomputeOutput(true);
    TMyFilter::ClearRect(Document.FPendingRect);
}

THueSaturationParams THueSaturationParams::Clamped() const {
    return {ClampParam(Hue, MinHue, MaxHue), ClampParam(Saturation, MinSaturation, MaxSaturation),
            ClampParam(Lightness, MinLightness, MaxLightness)};
}

void Apply(TMyFilter& Document, const THueSaturationParams& Params, const TApplyMode& Mode) {
    if (Mode.Preview && !StartPreview(Document)) return;
    const THueSaturationParams p = Params.Clamped();
    // The final run names the output here, whereas Sepia and HighKey below are given the current
    // target kind.
    Document.AdjustHueSaturation(p.Hue, p.Saturation, p.Lightness, Mode.Preview ? osPreview : osOutput);
}

// Hue is limited, not wrapped: 370 becomes 360, not 10.
TSepiaParams TSepiaParams::Clamped() const {
    return {ClampParam(Hue, MinHue, MaxHue), ClampParam(Saturation, MinSaturation, MaxSaturation),
            ClampParam(Lightness, MinLightness, MaxLightness)};
}

void Apply(TMyFilter& Document, const TSepiaParams& Params, const TApplyMode& Mode) {
    if (Mode.Preview && !StartPreview(Document)) return;
    const TSepiaParams p = Params.Clamped();
    Document.Sepia(p.Hue, p.Saturation, p.Lightness, Mode.Preview ? osPreview : Document.FTargetKind);
}

// The nested levels are limited by their own Clamped, so their gamma follows the same rule as in a
// plain levels run; a bad Amount falls back to 0.
THighKeyParams THighKeyParams::Clamped() const {
    THighKeyParams p = *this;
    p.Levels = Levels.Clamped();
    p.Amount = ClampParam(Amount, MinAmount, MaxAmount, THighKeyParams{}.Amount);
    return p;
}

void Apply(TMyFilter& Document, const THighKeyParams& Params, const TApplyMode& Mode) {
    if (Mode.Preview && !StartPreview(Document)) return;
    const THighKeyParams p = Params.Clamped();
    const TLevelsParams& l = p.Levels;
    Document.HighKey(p.Tint[0], p.Tint[1], p.Tint[2], p.Amount, l.Master, l.Red, l.Green, l.Blue, l.Gamma,
                     Mode.Preview ? osPreview : Document.FTargetKind);
    // Reached by previews as well as finals, but not when the preview had no region to work on.
    TMyFilter::ClearRect(Document.FPendingRect);
}

std::array<int8_t, 3> FaceMatchOffsets(const std::array<uint8_t, 3>& Face,
                                       const std::array<uint8_t, 3>& Target) {
    std::array<uint8_t, 3> t = Target;
    // Works on a copy of the target colour, giving it the face's luma first, so the offsets below
    // move the hue and saturation without aiming at another brightness.
    SetPixelLuminance(t[0], t[1], t[2], 0.299 * Face[0] + 0.587 * Face[1] + 0.114 * Face[2]);
    std::array<int8_t, 3> offsets{};
    for (size_t c = 0; c < 3; ++c)
        offsets[c] = int8_t(std::clamp(int(t[c]) - int(Face[c]), -128, 127));
    return offsets;
}

std::array<uint8_t, 3> HighKeyTint(int Hue, int Saturation) {
    double r, g, b;
    // Saturation is limited before it becomes a fraction, so 130 counts as 100 and gives 1.0.
    HSVToRGB(Hue, std::clamp(Saturation, 0, 100) / 100.0, 1, r, g, b);
    return {uint8_t(ClampByte(int(std::nearbyint(r)))), uint8_t(ClampByte(int(std::nearbyint(g)))),
            uint8_t(ClampByte(int(std::nearbyint(b))))};
}

THueRangeParams THueRangeParams::Clamped() const {
    THueRangeParams p;
    // Limiting the hue before wrapping keeps a huge value from losing its fractional part to
    // rounding. Then floor wraps negative values too: -0.25 becomes 0.75, and 1.25 becomes 0.25.
    const double hue = ClampParam(Hue, -1e6, 1e6, p.Hue);
    p.Hue = hue - std::floor(hue);
    p.HueWidth = ClampParam(HueWidth, 0.0, 1.0, p.HueWidth);
    // These limits alone do not keep the band under one turn: width 1 with two shoulders of 0.5
    // spans two turns, so CheckRange still matters.
    p.FuzzyWidth = ClampParam(FuzzyWidth, 0.0, 0.5, p.FuzzyWidth);
    p.CheckRange = CheckRange;
    p.Strength = ClampParam(Strength, MinStrength, MaxStrength, p.Strength);
    return p;
}

void Apply(TMyFilter& Document, const THueRangeParams& Params, const TApplyMode& Mode) {
    if (Mode.Preview && !StartPreview(Document)) return;
    const THueRangeParams p = Params.Clamped();
    TDABLayer* layer = Document.KindLayer(Mode.Preview ? osPreview : Document.FTargetKind);
    // A kind without a layer ends the run before anything is marked or FPendingRect is cleared.
    if (!layer) return;
    layer->DesaturateHueRange(usesSelection(Document, Mode.Preview), p.Hue, p.HueWidth, p.FuzzyWidth,
                              p.Strength, p.CheckRange);
    // Only a final run changes the document's layer, so a preview marks no box.
    if (!Mode.Preview) Document.MarkSelectionBox();
    TMyFilter::ClearRect(Document.FPendingRect);
}

} // namespace tessel
