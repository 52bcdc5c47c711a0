/*
 * Adjusts a picture through 256-entry tables and measures pictures for the points and tone stage
 * to adjust it with. AutoTone comes before AutoColorPoints, which looks for white and black in
 * pixels already toned; the two results belong in the Tone and Channels fields that
 * ApplyPreviewAdjustments reads. PictureHistograms and AutoLevelPoints are the other source of
 * channel points. Both sides share toneTable and boostSaturation, so points are measured on the
 * same toned colours they are later applied to. Pixels are three bytes with blue first, while
 * tables, histograms and points run red, green, blue.
 */
#include "services/BatchPreview.h"

#include "engine/levels_maps.h"
#include "imaging/ColorBalance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace tessel {

namespace {

using TTable = std::array<uint8_t, 256>;

// Ties go to the even number in the default rounding mode: 127.5 becomes 128, but 76.5 becomes 76.
int roundInt(double V) {
    return int(std::nearbyint(V));
}

// 0 below Low, 255 from High on, between them ((i − Low) / (High − Low))^Gamma × 255.
TTable gammaLevels(int Low, int High, double Gamma) {
    TTable T{};
    for (int i = 0; i < 256; ++i) {
        // The two outer tests leave only Low <= i < High for the power, so the divisor is at least
        // 1; with Low equal to High the table is a plain step. With 10, 210 and gamma 0.5, level
        // 60 gives 0.25^0.5 × 255 = 127.5, stored as 128.
        if (i < Low)
            T[size_t(i)] = 0;
        else if (i >= High)
            T[size_t(i)] = 255;
        else
            T[size_t(i)] = uint8_t(ClampByte(roundInt(std::pow(double(i - Low) / (High - Low), Gamma) * 255)));
    }
    return T;
}

// The channel's points stretched over 0..255, then the master table.
TTable channelLevels(const TLevelsParams::TPoints& P, const TTable& Master) {
    TTable T{};
    // Folding the master table in here leaves one lookup per channel for both levels. With points
    // 20 and 220, level 70 stretches to 0.25 × 255 = 63.75 and takes Master[64].
    for (int i = 0; i < 256; ++i) {
        if (i < P.InLow)
            T[size_t(i)] = Master[0];
        else if (i >= P.InHigh)
            T[size_t(i)] = Master[255];
        else
            T[size_t(i)] = Master[size_t(ClampByte(roundInt(double(i - P.InLow) / (P.InHigh - P.InLow) * 255)))];
    }
    return T;
}

void boostSaturation(int& R, int& G, int& B, int Boost) {
    double H, S, L;
    RGBToHSL(R / 255.0, G / 255.0, B / 255.0, H, S, L);
    // A boost of 10 adds 10 / 240, about 0.042; the clamp keeps colours that are already strong
    // within 0..1.
    S = std::clamp(S + Boost / 240.0, 0.0, 1.0);
    double r, g, b;
    HSLToRGB(H, S, L, r, g, b);
    R = ClampByte(roundInt(r * 255)), G = ClampByte(roundInt(g * 255)), B = ClampByte(roundInt(b * 255));
}

// Without AutoColor a stage left in Tone has no effect. The comparison is exact, so a stage that
// differs from the neutral one only in its boost still works.
bool toneWorks(const TPreviewAdjustments& A) {
    return A.AutoColor && A.Tone != TToneStage{};
}

// The tone stage's table: the identity unless it works.
TTable toneTable(const TPreviewAdjustments& A) {
    if (toneWorks(A)) return gammaLevels(A.Tone.Black, A.Tone.White, A.Tone.Gamma);
    TTable T{};
    for (int i = 0; i < 256; ++i)
        T[size_t(i)] = uint8_t(i);
    return T;
}

// The search of the automatic levels from both ends of a histogram: a point moves in past
// levels with fewer than Single counts, but no further once Sum counts are behind it.
std::pair<int, int> endPoints(const THistogram& H, double Single, double Sum) {
    // Levels 0 and 255 are never examined, so clipped pixels cannot hold a point back. With Single
    // 20, Sum 100, levels 1 to 3 empty and 50 counts at level 4, i stops at 4 and Black is 3, the
    // last level before the populated one.
    int i = 1;
    double behind = 0;
    while (i < 254 && H[size_t(i)] < Single && behind < Sum)
        behind += H[size_t(++i)];
    const int Black = i - 1;
    // The same search mirrored: a well filled level 254 stops it at once and leaves White at 255.
    i = 254;
    behind = 0;
    while (i > 1 && H[size_t(i)] < Single && behind < Sum)
        behind += H[size_t(--i)];
    return {Black, i + 1};
}

// Leaves out levels 0 and 255 as endPoints does, so the thresholds derived from it are shares of
// the counts that are searched. A picture of pure black and white counts as 0.
double countOf(const THistogram& H) {
    double N = 0;
    for (int i = 1; i <= 254; ++i)
        N += H[size_t(i)];
    return N;
}

} // namespace

bool PreviewNeutral(const TPreviewAdjustments& A) {
    // The gamma test is negated so that a NaN gamma, for which the comparison is false, counts as
    // a change.
    if (A.Levels.Master.InLow != 0 || A.Levels.Master.InHigh <= 254 || !(std::abs(A.Levels.Gamma - 1) <= 0.005))
        return false;
    // The channel points count whether or not AutoColor is set, since ApplyPreviewAdjustments uses
    // them either way.
    for (const auto& P : A.Channels)
        if (P.InLow != 0 || P.InHigh <= 254) return false;
    const TColorBalanceParams& B = A.ColorBalance;
    for (const auto* Shifts : {&B.CyanRed, &B.MagentaGreen, &B.YellowBlue})
        for (int8_t S : *Shifts)
            if (S != 0) return false;
    for (int8_t S : B.FaceOffset)
        if (S != 0) return false;
    return !toneWorks(A);
}

void ApplyPreviewAdjustments(const ImageBuffer& Backup, ImageBuffer& Out, const TPreviewAdjustments& A) {
    if (Out.width() != Backup.width() || Out.height() != Backup.height()) Out.resize(Backup.width(), Backup.height());
    const TLevelsParams Levels = A.Levels.Clamped();
    // The tables are built once per call, so the pixel loop needs no power or division for the
    // levels.
    const TTable Tone = toneTable(A);
    const TTable Master = gammaLevels(Levels.Master.InLow, Levels.Master.InHigh, Levels.Gamma);
    const TTable Channel[3] = {channelLevels(A.Channels[0], Master), channelLevels(A.Channels[1], Master),
                               channelLevels(A.Channels[2], Master)};
    const TColorBalanceParams B = A.ColorBalance.Clamped();
    const TColorBalanceTables Zones =
        ColorBalanceTables(B.CyanRed, B.MagentaGreen, B.YellowBlue, B.FaceOffset[0], B.FaceOffset[1],
                           B.FaceOffset[2], B.TargetLevel, B.PreserveLuminosity);
    // Follows toneWorks like the tone table, so both halves of the tone stage switch on and off
    // together.
    const int Boost = toneWorks(A) ? A.Tone.SaturationBoost : 0;
    for (int y = 0; y < Backup.height(); ++y) {
        const uint8_t* From = Backup.row(y);
        uint8_t* To = Out.row(y);
        for (int x = 0; x < Backup.width(); ++x, From += 3, To += 3) {
            // The stages must keep this order: the boost needs all three toned channels at once,
            // so the tone table cannot be folded into the channel tables.
            int r = Tone[From[2]], g = Tone[From[1]], b = Tone[From[0]];
            if (Boost > 0) boostSaturation(r, g, b, Boost);
            r = Channel[0][size_t(r)], g = Channel[1][size_t(g)], b = Channel[2][size_t(b)];
            // Taken after the levels and before the zone shifts: preserving luminosity undoes the
            // brightness change of the balance only, not that of the levels.
            const double Luma = 0.299 * r + 0.587 * g + 0.114 * b;
            // The zone tables hold shifts to add, looked up by the levelled value, so the sum can
            // leave 0..255 and has to be clamped.
            uint8_t R = uint8_t(ClampByte(r + Zones.R[size_t(r)]));
            uint8_t G = uint8_t(ClampByte(g + Zones.G[size_t(g)]));
            uint8_t Bl = uint8_t(ClampByte(b + Zones.B[size_t(b)]));
            if (B.PreserveLuminosity) SetPixelLuminance(R, G, Bl, Luma);
            To[0] = Bl, To[1] = G, To[2] = R;
        }
    }
}

std::array<THistogram, 3> PictureHistograms(const ImageBuffer& Picture) {
    std::array<THistogram, 3> H{};
    for (int y = 0; y < Picture.height(); ++y) {
        const uint8_t* P = Picture.row(y);
        for (int x = 0; x < Picture.width(); ++x, P += 3) {
            ++H[0][P[2]];
            ++H[1][P[1]];
            ++H[2][P[0]];
        }
    }
    // The search stops before entry 256, which receives the maximum and is not a level.
    for (THistogram& Channel : H)
        Channel[256] = *std::max_element(Channel.begin(), Channel.begin() + 256);
    return H;
}

TChannelPoints AutoLevelPoints(const std::array<THistogram, 3>& Histograms) {
    return ComputeAutoLevels(Histograms[0], Histograms[1], Histograms[2]);
}

TToneStage AutoTone(const ImageBuffer& Picture) {
    THistogram Pooled{}, Luma{};
    const int W = Picture.width(), H = Picture.height();
    for (int y = 0; y < H; ++y) {
        const uint8_t* P = Picture.row(y);
        // Strict on both sides: a height of 100 gives rows 21 to 79. A picture one pixel high or
        // wide has no middle, so Luma stays empty and the neutral stage is returned.
        const bool MiddleRow = H / 5 < y && y < 4 * H / 5;
        for (int x = 0; x < W; ++x, P += 3) {
            // Three counts per pixel, so N is up to three times the number of pixels.
            ++Pooled[P[0]], ++Pooled[P[1]], ++Pooled[P[2]];
            if (MiddleRow && W / 5 < x && x < 4 * W / 5)
                ++Luma[size_t(ClampByte(roundInt(0.299 * P[2] + 0.587 * P[1] + 0.114 * P[0])))];
        }
    }
    const double N = countOf(Pooled);
    if (N <= 0) return {};
    // A level with 0.02 % of the counts stops the search, as does a total of 0.1 % passed on the
    // way.
    const auto [Black, White] = endPoints(Pooled, 0.0002 * N, 0.001 * N);
    const double LumaN = countOf(Luma);
    if (LumaN <= 0) return {};
    const auto [L, U] = endPoints(Luma, 0.0002 * LumaN, 0.001 * LumaN);
    if (U <= L) return {};
    // Cuts 5 % of the range, not of the pixels, off each end so that outliers do not pull the
    // mean. With L 20 and U 220 the mean covers levels 30 to 209.
    const int A = int((U - L) * 5 / 100.0 + L);
    int B = int((1 - 5 / 100.0) * (U - L) + L);
    if (A > B) B = A + 1;
    double Count = 0, Sum = 0;
    for (int i = A; i < B; ++i)
        Count += Luma[size_t(i)], Sum += double(i) * Luma[size_t(i)];
    if (Count <= 0) return {};
    // The mean's place between L and U on a 0..255 scale. With L 20, U 220 and a mean of 80 it is
    // 60 × 255 / 200 = 76.5, rounded to 76.
    const int P = roundInt((roundInt(Sum / Count) - L) * 255.0 / (U - L));
    if (P == 0) return {};
    // The pieces meet at their borders: 1 up to 32, down to 0.775 at 96, up through 0.85 at 112 to
    // 1 at 128, then on to about 1.22. A gamma below 1 brightens, so moderately dark pictures are
    // lifted most. A P of 76 gives 1 − 44 × 0.225 / 64, about 0.845.
    double Gamma;
    if (P < 32)
        Gamma = 1.0;
    else if (P < 96)
        Gamma = 1 - (P - 32) * 0.225 / 64;
    else if (P < 112)
        Gamma = 0.775 + (P - 96) * 0.075 / 16;
    else if (P < 128)
        Gamma = 0.85 + (P - 112) * 0.15 / 16;
    else
        Gamma = 1 + (P - 128) * 0.22 / 128;
    // A low white point already brightens through the levels, so the gamma is drawn towards 1:
    // White 120 keeps three quarters of its distance, turning 0.845 into about 0.884.
    if (White < 160) Gamma = (Gamma - 1) * White / 160 + 1;
    int Boost = 0;
    // Falls from 10 at gamma 0.8 to 0 at 0.95; a gamma of 0.845 gives 10 − 3 = 7. It uses the
    // gamma after the white point correction.
    if (Gamma < 0.8)
        Boost = 10;
    else if (Gamma < 0.95)
        Boost = roundInt(10 - (Gamma - 0.8) / 0.015);
    return {uint8_t(Black), uint8_t(White), Gamma, Boost};
}

namespace {

// A candidate for the white or black point.
struct TCandidate {
    int X = -1, Y = -1; // −1: the list's initial entry
    std::array<uint8_t, 3> Colour{};
    int Spread = 0;
    double Brightness = 0;
};

// One of the two lists of the ten best candidates, kept apart by Gap pixels.
class TCandidateList {
public:
    TCandidateList(uint8_t InitialLevel, bool Brightest, int Gap)
        : FInitial{-1, -1, {InitialLevel, InitialLevel, InitialLevel}, 0, double(InitialLevel)},
          FBrightest(Brightest), FGap(Gap) {
        FEntries.fill(FInitial);
    }

    // Whether the candidate would enter the list at all.
    bool Admits(double Brightness) const {
        // The last entry is the weakest, so this one comparison spares most pixels the walk
        // through Offer.
        return FBrightest ? Brightness > FEntries.back().Brightness : Brightness < FEntries.back().Brightness;
    }

    // Walks from the best entry down and inserts before the first one the candidate beats, which
    // keeps the list sorted. Brightness and spread follow from the colour, so an entry of the same
    // colour ranks level with the candidate and is met before any it beats.
    void Offer(const TCandidate& C) {
        for (size_t j = 0; j < FEntries.size(); ++j) {
            const TCandidate& E = FEntries[j];
            if (E.Colour == C.Colour) return;
            if (Beats(C, E)) {
                for (size_t k = j; k < FEntries.size(); ++k)
                    if (Near(C, FEntries[k])) {
                        // Closes the hole and refills the tail with the initial entry, so the
                        // array keeps ten entries in order.
                        std::move(FEntries.begin() + long(k) + 1, FEntries.end(), FEntries.begin() + long(k));
                        FEntries.back() = FInitial;
                    }
                // Makes room at j by pushing the last entry out.
                std::move_backward(FEntries.begin() + long(j), FEntries.end() - 1, FEntries.end());
                FEntries[j] = C;
                return;
            }
            // A better or equal entry close by already stands for this spot.
            if (Near(C, E)) return;
        }
    }

    const std::array<TCandidate, 10>& Entries() const { return FEntries; }

private:
    bool Beats(const TCandidate& C, const TCandidate& E) const {
        // At equal brightness the greyer candidate wins.
        if (C.Brightness == E.Brightness) return C.Spread < E.Spread;
        return FBrightest ? C.Brightness > E.Brightness : C.Brightness < E.Brightness;
    }
    bool Near(const TCandidate& C, const TCandidate& E) const {
        // Initial entries have no position and are near nothing.
        return E.X >= 0 && std::abs(C.X - E.X) < FGap && std::abs(C.Y - E.Y) < FGap;
    }

    TCandidate FInitial;
    bool FBrightest;
    int FGap;
    std::array<TCandidate, 10> FEntries;
};

// The least saturated entry of the list, bluest at equal saturation, while Qualifies says
// the entry is near enough to the extreme; none when no entry qualifies.
template <class F>
const TCandidate* leastSaturated(const TCandidateList& List, F&& Qualifies, double& Hue) {
    const TCandidate* Chosen = nullptr;
    double BestS = 1.0, BestDistance = 180;
    for (const TCandidate& E : List.Entries()) {
        // The list is sorted from the extreme inwards, so nothing after the first failure can
        // qualify.
        if (!Qualifies(E)) break;
        double H, S, V;
        ByteRGBToHSV(E.Colour[0], E.Colour[1], E.Colour[2], H, S, V);
        double Distance = std::abs(240 - H);
        // Hue is a circle: hue 10 is 230 away from 240 one way and 130 the other, and 130 counts.
        if (Distance > 180) Distance = 360 - Distance;
        if (S < BestS || (S == BestS && Distance < BestDistance)) {
            // Hue is written only when an entry is chosen; the returned pointer refers into List
            // and lives no longer than it.
            BestS = S, BestDistance = Distance, Chosen = &E, Hue = H;
        }
    }
    return Chosen;
}

int spreadOf(const std::array<uint8_t, 3>& C) {
    return *std::max_element(C.begin(), C.end()) - *std::min_element(C.begin(), C.end());
}

} // namespace

TChannelPoints AutoColorPoints(const ImageBuffer& Reduced, const TToneStage& Tone, bool Limit) {
    const int W = Reduced.width(), H = Reduced.height();
    const int Gap = std::min(W, H) / 20 + 1;
    TPreviewAdjustments Stage;
    // toneTable returns the identity unless AutoColor is set.
    Stage.AutoColor = true;
    Stage.Tone = Tone;
    const TTable ToneTable = toneTable(Stage);
    TCandidateList Bright(0, true, Gap), Dark(255, false, Gap);
    double Brightest = 0, Darkest = 255;
    std::array<uint8_t, 3> White{255, 255, 255}, Black{0, 0, 0};
    constexpr double kLow = 2.55, kHigh = 252.45;
    for (int y = H / 10; y < 9 * H / 10; ++y) {
        const uint8_t* P = Reduced.row(y) + size_t(W / 10) * 3;
        for (int x = W / 10; x < 9 * W / 10; ++x, P += 3) {
            int r = ToneTable[P[2]], g = ToneTable[P[1]], b = ToneTable[P[0]];
            if (Tone.SaturationBoost > 0) boostSaturation(r, g, b, Tone.SaturationBoost);
            const std::array<uint8_t, 3> Colour{uint8_t(r), uint8_t(g), uint8_t(b)};
            const double E = (r + g + b) / 3.0;
            if (kLow < E && E < Darkest) Darkest = E, Black = Colour;
            if (Brightest < E && E < kHigh) Brightest = E, White = Colour;
            // Pixels near either end are no candidates: a channel sum of 7 (mean 2.33) is out and
            // 8 is in, 757 (mean 252.33) is in and 758 is out.
            if (!(kLow < E && E < kHigh)) continue;
            const TCandidate C{x, y, Colour, spreadOf(Colour), E};
            if (Bright.Admits(E)) Bright.Offer(C);
            if (Dark.Admits(E)) Dark.Offer(C);
        }
    }
    double Hue = 0, BlackHue = 60;
    if (const TCandidate* C = leastSaturated(
            Bright, [&](const TCandidate& E) { return E.Brightness >= 0.98 * Brightest; }, Hue))
        White = C->Colour;
    if (const TCandidate* C = leastSaturated(
            Dark, [&](const TCandidate& E) { return 255 - E.Brightness >= 0.98 * (255 - Darkest); }, Hue)) {
        Black = C->Colour;
        // Hue still held the white candidate's value until this search chose an entry, so it is
        // copied only here.
        BlackHue = Hue;
    }
    if (Limit) {
        const int WS = spreadOf(White);
        // Full correction up to a spread of 30, none from 40. At 35 the weight is 0.5, and a white
        // channel of 215 moves to 255 − 40 × 0.5 = 235.
        const double UW = WS <= 29 ? 1.0 : WS <= 39 ? 1 - (WS - 30) / 10.0 : 0.0;
        for (uint8_t& C : White)
            C = uint8_t(ClampByte(roundInt(255 - (255 - C) * UW)));
        double L, U;
        // The tolerated spread depends on the hue and changes without jumps: L is 16 up to hue 30,
        // falls to 8 at 60, stays there to 120 and is back at 16 from 150.
        if (30 < BlackHue && BlackHue < 60)
            L = 16 - (BlackHue - 30) * 8 / 30, U = 2 * L;
        else if (60 <= BlackHue && BlackHue < 120)
            L = 8, U = 16;
        else if (120 <= BlackHue && BlackHue < 150)
            L = (BlackHue - 120) * 8 / 30 + 8, U = 2 * L;
        else
            L = 16, U = 32;
        const int K = spreadOf(Black);
        // Hue 45 gives L 12 and U 24; a spread of 18 then weighs 0.5 and halves each black level,
        // 20 becoming 10. Zero leaves the black point at 0.
        const double UB = K < L ? 1.0 : K >= U ? 0.0 : 1 - (K - L) / (U - L);
        for (uint8_t& C : Black)
            C = uint8_t(ClampByte(roundInt(C * UB)));
    }
    TChannelPoints Points{};
    for (size_t c = 0; c < 3; ++c) {
        Points[c].InLow = Black[c];
        Points[c].InHigh = White[c];
    }
    return Points;
}

std::optional<std::array<uint8_t, 3>> PickSkinColour(const ImageBuffer& Picture, int X, int Y) {
    // The margin keeps the 3 × 3 block inside the picture, and rejects any picture under three
    // pixels wide or high.
    if (X < 1 || Y < 1 || X >= Picture.width() - 1 || Y >= Picture.height() - 1) return std::nullopt;
    int Sum[3] = {0, 0, 0};
    for (int dy = -1; dy <= 1; ++dy) {
        const uint8_t* P = Picture.row(Y + dy) + size_t(X - 1) * 3;
        for (int dx = 0; dx < 3; ++dx, P += 3)
            Sum[0] += P[2], Sum[1] += P[1], Sum[2] += P[0];
    }
    // Integer division drops the fraction: a sum of 1000 gives 111.
    return std::array<uint8_t, 3>{uint8_t(Sum[0] / 9), uint8_t(Sum[1] / 9), uint8_t(Sum[2] / 9)};
}

void SetSkinCorrection(TColorBalanceParams& Balance, const std::array<uint8_t, 3>& Picked,
                       const std::array<uint8_t, 3>& Target) {
    Balance.FaceOffset = FaceMatchOffsets(Picked, Target);
    // Only the face offsets and this level are replaced; the zone shifts in Balance stay. A target
    // of 200, 160, 140 gives 500 / 3, rounded to 167.
    Balance.TargetLevel = uint8_t(roundInt((Target[0] + Target[1] + Target[2]) / 3.0));
}

} // namespace tessel
