// The person cut-out: alpha from a painted label map, the hair edge recoloured toward a
// new background, and the mean colour under a label.
#include "imaging/dabElement_cutout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "imaging/dabElement.h"
#include "imaging/dabElement_pixels.h"
#include "platform/Parallel.h"
#include "platform/Random.h"

namespace tessel {

namespace detail {

namespace {

// The first sample of the list whose distance from Position (by Key) is smallest; the
// list is ascending by Key with one sample per position.
template <class K>
const TPixelSample* nearestInList(const AofPixel& List, int Position, K Key, int& Distance) {
    // The search covers only the first Count items, so Count has to stay in step with Items.
    const auto begin = List.Items.begin(), end = List.Items.begin() + List.Count;
    // This finds the first sample at or past Position, so the nearest one is either that sample or
    // the one just before it.
    const auto at =
        std::lower_bound(begin, end, Position, [&](const TPixelSample& s, int p) { return Key(s) < p; });
    const TPixelSample* best = nullptr;
    if (at != begin) best = &*(at - 1), Distance = Position - Key(*best);
    // The later sample must be strictly closer, so a tie goes to the earlier one: with keys 10 and
    // 20 and Position 15, the sample at 10 is kept. An empty list returns null and leaves Distance
    // unwritten.
    if (at != end && (!best || Key(*at) - Position < Distance)) best = &*at, Distance = Key(*at) - Position;
    return best;
}

} // namespace

// Linear scan that gives the same answer as nearestSample on lists in ascending order without
// repeats, but doesn't itself depend on the order. A row sample must be strictly closer than the
// best column sample, so ties go to the column.
const TPixelSample* nearestSamplePlain(const AofPixel& Column, const AofPixel& Row, int X, int Y,
                                       int ColumnBound, int RowBound) {
    const TPixelSample* choice = nullptr;
    int best = ColumnBound;
    for (int i = 0; i < Column.Count; ++i)
        if (const int d = std::abs(Y - Column.Items[size_t(i)].Y); d < best)
            best = d, choice = &Column.Items[size_t(i)];
    // The row's own bound counts only when the column has no samples. Otherwise a row sample has
    // to beat the best column distance, or ColumnBound if no column sample came under it.
    if (Column.Count == 0) best = RowBound;
    for (int i = 0; i < Row.Count; ++i)
        if (const int d = std::abs(X - Row.Items[size_t(i)].X); d < best)
            best = d, choice = &Row.Items[size_t(i)];
    return choice;
}

// Two binary searches, one along each list, so both lists must be ascending: Column by Y and Row
// by X. X and Y must be in the same coordinates as the samples. Returns null when nothing lies
// under the bound in force.
const TPixelSample* nearestSample(const AofPixel& Column, const AofPixel& Row, int X, int Y, int ColumnBound,
                                  int RowBound) {
    const TPixelSample* choice = nullptr;
    int best = ColumnBound, d = 0;
    if (Column.Count == 0) {
        best = RowBound;
    } else if (const TPixelSample* s = nearestInList(
                   Column, Y, [](const TPixelSample& p) { return p.Y; }, d);
               d < best) {
        best = d, choice = s;
    }
    if (Row.Count > 0)
        if (const TPixelSample* s = nearestInList(
                Row, X, [](const TPixelSample& p) { return p.X; }, d);
            d < best)
            choice = s;
    return choice;
}

// Tests up to (2R + 1)² pixels for an alpha of 192 or less within distance R. Positions outside
// the plane are skipped and don't count as low alpha.
bool lowAlphaInDiscPlain(const TPixelArray& Alpha, int X, int Y, int R) {
    for (int i = -R; i <= R; ++i)
        for (int j = -R; j <= R; ++j) {
            const int x = X + i, y = Y + j;
            if (i * i + j * j <= R * R && x >= 0 && x < Alpha.width() && y >= 0 && y < Alpha.height() &&
                Alpha[x][y] <= 192)
                return true;
        }
    return false;
}

// Stores for each pixel the vertical distance to the nearest low alpha in its own column, capped
// at R + 1 to mean "none within R". The pass down measures to the pixel above, the pass up to the
// one below, and the smaller is kept. With R = 2, alphas 255, 255, 100, 255 give 3, 3, 0, 1 going
// down and 2, 1, 0, 1 in the end.
TLowAlphaDisc::TLowAlphaDisc(const TPixelArray& Alpha, int R) : Gap(Alpha.width(), Alpha.height()), R_(R) {
    const int h = Alpha.height();
    const int far = std::min(R + 1, 65535);
    for (int x = 0; x < Alpha.width(); ++x) {
        const uint8_t* a = Alpha[x];
        uint16_t* gap = Gap[x];
        int d = far;
        for (int y = 0; y < h; ++y) {
            d = a[y] <= 192 ? 0 : std::min(d + 1, far);
            gap[y] = uint16_t(d);
        }
        d = far;
        for (int y = h - 1; y >= 0; --y) {
            d = a[y] <= 192 ? 0 : std::min(d + 1, far);
            gap[y] = uint16_t(std::min<int>(gap[y], d));
        }
    }
}

// Within one column the vertically nearest low pixel is also the nearest to the centre, so one
// lookup per column replaces a scan of the disc. With R = 5, a column 3 away with a gap of 4 is a
// hit, as 9 + 16 ≤ 25. Columns are clipped to the plane but Y is not, so Y must be a valid row.
bool TLowAlphaDisc::Contains(int X, int Y) const {
    const int64_t r2 = int64_t(R_) * R_;
    const int from = std::max(X - R_, 0), to = std::min(X + R_, Gap.width() - 1);
    for (int x = from; x <= to; ++x) {
        const int64_t g = Gap[x][Y], i = x - X;
        if (g <= R_ && i * i + g * g <= r2) return true;
    }
    return false;
}

} // namespace detail

namespace {

using detail::AofPixel;
using detail::TPixelSample;

// The order matters: takeSample stops at the first neighbour with the wanted label, so the four
// straight neighbours are preferred to the diagonal ones.
constexpr int kNeighbours[8][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}};

// The weights add up to 1, so a grey keeps its value and byte inputs give a result from 0 to 255.
double luma(double R, double G, double B) {
    return 0.299 * R + 0.587 * G + 0.114 * B;
}

int roundedLuma(int R, int G, int B) {
    return int(std::nearbyint(luma(R, G, B)));
}

// The colour values must already lie in 0 to 255, because the casts to a byte would wrap anything
// else.
TPixelSample makeSample(int X, int Y, int R, int G, int B) {
    TPixelSample s{X, Y, uint8_t(R), uint8_t(G), uint8_t(B)};
    ByteRGBToHSV(s.R, s.G, s.B, s.H, s.S, s.V);
    return s;
}

// 0 for d ≤ a, 1 for d > b, linear between.
double ramp(double d, double a, double b) {
    // These two tests also cover a == b, so the division never sees a zero span. A fuzziness of 0
    // therefore turns the ramp into a hard step.
    if (d <= a) return 0;
    if (d > b) return 1;
    return (d - a) / (b - a);
}

// Plane views of a layer and its label map over the layer's extent (plane coordinates).
struct TCutoutView {
    // Held by reference, so a view must not outlive its layer. Coordinates passed to the view are
    // relative to the layer, not to the document.
    const TDABLayer& Layer;
    detail::TPlaneWindow Labels;
    TCutoutView(const TDABLayer& L, const TDABSelect& Map)
        : Layer(L), Labels(&Map.Mask, L.Left, L.Top, L.W, L.H) {}
    int W() const { return Layer.W; }
    int H() const { return Layer.H; }
    int Label(int x, int y) const { return Labels.column(x)[y]; }
    // std::clamp needs its upper limit to be no less than its lower one, so the layer must not be
    // empty; the public methods return before making a view of one.
    int ClampX(int x) const { return std::clamp(x, 0, W() - 1); }
    int ClampY(int y) const { return std::clamp(y, 0, H() - 1); }
};

// For an edge pixel: the sample of the colours labelled Want next to it (its first
// neighbour with that label and up to ten random points around that neighbour), when
// it has such a neighbour. Positions in the sample are document coordinates.
bool takeSample(const TCutoutView& V, int x, int y, int Want, TPixelSample& Out) {
    // Each successful call takes exactly twenty numbers from the generator, as even points that
    // are rejected have used theirs. Changing the order of calls or draws changes the colours.
    TRandom& random = randomGenerator();
    for (const auto& step : kNeighbours) {
        // At the border, clamping can lead back to the edge pixel itself. That does no harm, as
        // its label is neither 0 nor 255 and so never equals the Want that collect passes.
        const int nx = V.ClampX(x + step[0]), ny = V.ClampY(y + step[1]);
        if (V.Label(nx, ny) != Want) continue;
        const TDABLayer& L = V.Layer;
        int sr = L.R.Column(nx)[ny], sg = L.G.Column(nx)[ny], sb = L.B.Column(nx)[ny], n = 1;
        for (int k = 0; k < 10; ++k) {
            // The offset is rounded from a span of 8 centred on 0, so it reaches at most 4 pixels
            // each way; a draw of 0.9 gives 3.2 and so 3.
            const int px = V.ClampX(nx + int(std::nearbyint((random.nextReal() - 0.5) * 8)));
            const int py = V.ClampY(ny + int(std::nearbyint((random.nextReal() - 0.5) * 8)));
            // A point with another label is dropped and not drawn again. The mean thus covers 1 to
            // 11 colours, and n can't be 0.
            if (V.Label(px, py) != Want) continue;
            sr += L.R.Column(px)[py], sg += L.G.Column(px)[py], sb += L.B.Column(px)[py], ++n;
        }
        const auto mean = [n](int sum) { return int(std::nearbyint(double(sum) / n)); };
        // The position stored is that of the edge pixel, not of the neighbour the colour came
        // from. This keeps the lists ascending with one sample per position, as nearestInList
        // requires.
        Out = makeSample(x + L.Left, y + L.Top, mean(sr), mean(sg), mean(sb));
        return true;
    }
    return false;
}

bool isEdge(int Label) {
    return Label != 0 && Label != 255;
}

// A pixel may add to both lists, one or neither. Callers must visit pixels in ascending order
// along the list, since nothing sorts it afterwards.
void collect(const TCutoutView& V, int x, int y, AofPixel& Background, AofPixel& Foreground) {
    TPixelSample s;
    if (takeSample(V, x, y, 0, s)) Background.Items.push_back(s), ++Background.Count;
    if (takeSample(V, x, y, 255, s)) Foreground.Items.push_back(s), ++Foreground.Count;
}

// Soft alpha of an edge pixel from its distances to the background colour, less where
// sharpening shows detail against the background, more where it looks like skin.
int edgeAlpha(const TCutoutView& V, int x, int y, int F, const TPixelSample& Bg, const TPixelSample* Fg) {
    const TDABLayer& L = V.Layer;
    const int pr = L.R.Column(x)[y], pg = L.G.Column(x)[y], pb = L.B.Column(x)[y];
    double pH, pS, pV;
    ByteRGBToHSV(uint8_t(pr), uint8_t(pg), uint8_t(pb), pH, pS, pV);

    // k falls toward 0 for a grey or dark background, whose hue says little. Saturation 0.1 at
    // full value gives k = 0.5. A small k widens the hue tolerance and narrows the lightness one:
    // with F = 20, tH is about 0.076 at k = 1 but 1.6 at k = 0, beyond the largest possible hue
    // distance of 0.5. The added 0.05 keeps the division defined.
    const double k = (Bg.S <= 0.2 ? 5 * Bg.S : 1.0) * (Bg.V <= 0.33 ? 3 * Bg.V : 1.0);
    const double tH = 0.4 * F / ((k + 0.05) * 100), tS = 0.7 * F / 100, tL = (0.2 * k + 0.5) * F / 100;
    const double tC = 0.6 * F / 100;

    // Hue is a circle, so the shorter way round counts: 350° and 10° differ by 20 / 360, about
    // 0.056, not by 0.944.
    const double h1 = Bg.H / 360, h2 = pH / 360;
    const double dH = std::min(std::abs(h1 - h2), std::abs(std::min(h1, h2) + 1 - std::max(h1, h2)));
    const double dS = std::abs(Bg.S - pS);
    const int bgL = roundedLuma(Bg.R, Bg.G, Bg.B), pL = roundedLuma(pr, pg, pb);
    const double dL = std::abs(bgL - pL) / 255.0;
    // The largest of the three ramps decides, so a clear difference in hue, saturation or
    // lightness alone makes the pixel opaque.
    const double aC =
        std::nearbyint(255 * std::max({ramp(dH, tH / 4, tH), ramp(dS, tS / 2, tS), ramp(dL, tL / 4, tL)}));
    const double aR = std::nearbyint(255 * std::max({ramp(std::abs(Bg.R - pr) / 255.0, tC / 4, tC),
                                                     ramp(std::abs(Bg.G - pg) / 255.0, tC / 4, tC),
                                                     ramp(std::abs(Bg.B - pb) / 255.0, tC / 4, tC)}));
    // For example, aC = 255 and aR = 100 give 204 + 20 = 224.
    int alpha = int(std::nearbyint(0.8 * aC + 0.2 * aR));

    // Detail: the sharpened colour 9 p − (sum of the eight neighbours).
    int sr = 9 * pr, sg = 9 * pg, sb = 9 * pb;
    // The weights add up to 1 (9 − 8), so a flat area keeps its colour and its alpha isn't reduced
    // below. Beyond the border the clamped pixels are repeated.
    for (const auto& step : kNeighbours) {
        const int nx = V.ClampX(x + step[0]), ny = V.ClampY(y + step[1]);
        sr -= L.R.Column(nx)[ny], sg -= L.G.Column(nx)[ny], sb -= L.B.Column(nx)[ny];
    }
    const int sL = roundedLuma(ClampByte(sr), ClampByte(sg), ClampByte(sb));
    // Without a foreground sample the pixel's own brightness decides which side of the background
    // the foreground is on.
    const int fgL = Fg ? roundedLuma(Fg->R, Fg->G, Fg->B) : pL;
    // Alpha drops when sharpening moves the pixel toward the background's side in brightness. The
    // product makes the drop steep: alpha 200 with a difference of 20 becomes (140 × 200) >> 8 =
    // 109. An alpha of 255 is left alone.
    if (bgL > fgL) {
        if (pL < sL && alpha < 255) alpha = (ClampByte(alpha - 3 * (sL - pL)) * alpha) >> 8;
    } else if (pL > sL && alpha < 255) {
        alpha = (ClampByte(alpha - 3 * (pL - sL)) * alpha) >> 8;
    }

    // Applied only where the background itself doesn't look like skin. At a likelihood of 1, three
    // quarters of the missing opacity is restored, so alpha 100 becomes 216; at 0, alpha stays the
    // same.
    if (SkinLikelihood(Bg.R, Bg.G, Bg.B) < 0.5)
        alpha = int(std::nearbyint(255 - (1 - 0.75 * SkinLikelihood(uint8_t(pr), uint8_t(pg), uint8_t(pb))) *
                                             (255 - alpha)));
    return ClampByte(alpha);
}

} // namespace

// Label 0 becomes alpha 0 and labels 255 and 196 become 255; the other labels get a soft alpha
// from edgeAlpha. Background and foreground samples are gathered once along columns and once along
// rows, and all lists must be complete before pass 4 reads them from several threads. Without an
// alpha plane, or on an empty layer, nothing happens.
void TDABLayer::ExtractAlpha(const TDABSelect& Labels, int Fuzziness, int HairFuzziness) {
    if (!Alpha || W <= 0 || H <= 0) return;
    const TCutoutView view(*this, Labels);
    std::vector<AofPixel> columnBg(static_cast<size_t>(W)), columnFg(static_cast<size_t>(W));
    std::vector<AofPixel> rowBg(static_cast<size_t>(H)), rowFg(static_cast<size_t>(H));

    // The edge pixels of each column (ascending rows), found on all cores: the sampling
    // draws random numbers in pixel order, so it visits only these, one thread.
    std::vector<std::vector<int>> edgeRows(static_cast<size_t>(W));
    // Each strip appends only to the lists of its own columns, so no lock is needed.
    parallelStrips(size_t(W), 16, [&](size_t begin, size_t end) {
        for (size_t x = begin; x < end; ++x) {
            const uint8_t* labels = view.Labels.column(int(x));
            for (int y = 0; y < H; ++y)
                if (isEdge(labels[y])) edgeRows[x].push_back(y);
        }
    });

    // Pass 1, by columns; the edge pixels are also counted per row for pass 2.
    std::vector<int> perRow(size_t(H) + 1, 0);
    for (int x = 0; x < W; ++x) {
        for (const int y : edgeRows[size_t(x)]) {
            collect(view, x, y, columnBg[size_t(x)], columnFg[size_t(x)]);
            // Counts are stored one place up so that the running sum turns perRow[y] into the
            // start of row y. Rows with 2, 0 and 3 edge pixels give 0, 2, 2, 5.
            ++perRow[size_t(y) + 1];
        }
        ProgressBar().step();
    }
    // Pass 2, by rows (left to right within a row), over the edge pixels bucketed by row.
    for (int y = 0; y < H; ++y)
        perRow[size_t(y) + 1] += perRow[size_t(y)];
    std::vector<int> rowEdges(static_cast<size_t>(perRow[size_t(H)]));
    {
        // The write positions are a copy because perRow is still needed as the row limits. Going
        // through x in ascending order leaves each row's bucket ascending too, which the row
        // search depends on.
        std::vector<int> next(perRow.begin(), perRow.end() - 1);
        for (int x = 0; x < W; ++x)
            for (const int y : edgeRows[size_t(x)])
                rowEdges[size_t(next[size_t(y)]++)] = x;
    }
    for (int y = 0; y < H; ++y) {
        // This samples the same pixels again with new random draws, so a pixel's colour in the row
        // list may differ from that in the column list.
        for (int i = perRow[size_t(y)]; i < perRow[size_t(y) + 1]; ++i)
            collect(view, rowEdges[size_t(i)], y, rowBg[size_t(y)], rowFg[size_t(y)]);
        ProgressBar().step();
    }

    // Pass 3: the default background colour.
    int64_t sum[3] = {0, 0, 0}, count = 0;
    // Only the column samples are averaged. If there are none, the default background is black.
    for (const AofPixel& list : columnBg)
        for (const TPixelSample& s : list.Items)
            sum[0] += s.R, sum[1] += s.G, sum[2] += s.B, ++count;
    const auto mean = [&](int64_t v) { return count ? int(std::nearbyint(double(v) / double(count))) : 0; };
    const TPixelSample defaultBg = makeSample(0, 0, mean(sum[0]), mean(sum[1]), mean(sum[2]));

    // Pass 4: alpha, each pixel on its own (on all cores).
    const int columnBound = Top + H, rowBound = Left + W;
    parallelStrips(size_t(W), 16, [&](size_t begin, size_t end) {
        for (int x = int(begin); x < int(end); ++x) {
            uint8_t* alpha = Alpha->Column(x);
            const uint8_t* labels = view.Labels.column(x);
            for (int y = 0; y < H; ++y)
                alpha[y] = labels[y] == 0 ? 0 : 255;
            const int dx = x + Left;
            for (const int y : edgeRows[size_t(x)]) {
                const int label = labels[y];
                // The pixel keeps the 255 it was given just above.
                if (label == 196) continue;
                const int dy = y + Top;
                const TPixelSample* bg = detail::nearestSample(columnBg[size_t(x)], rowBg[size_t(y)], dx, dy,
                                                               columnBound, rowBound);
                const TPixelSample* fg = detail::nearestSample(columnFg[size_t(x)], rowFg[size_t(y)], dx, dy,
                                                               columnBound, rowBound);
                // A missing background sample falls back to the default colour, while a missing
                // foreground is passed on as null, which edgeAlpha handles.
                alpha[y] = uint8_t(edgeAlpha(view, x, y, label == 128 ? Fuzziness : HairFuzziness,
                                             bg ? *bg : defaultBg, fg));
            }
        }
    });
    for (int x = 0; x < W; ++x)
        ProgressBar().step();
}

// Recolours the hair in three stages: mark a band of pixels labelled 64, feather it, then mix
// colours in proportion to the mask. It reads Alpha but doesn't change it, so the alpha must be
// final before the call.
void TDABLayer::BlendHairEdge(const TDABLayer& Background, const TDABLayer& Reference,
                              const TDABSelect& Labels, double Radius, bool Darken) {
    if (!Alpha || W <= 0 || H <= 0 || !std::isfinite(Radius)) return;
    const TCutoutView view(*this, Labels);
    // Clamping happens in double, before the cast, so a huge radius can't overflow the int; a
    // negative one gives 0. A Radius of 5 gives r = 3, and 4 gives 2.
    const int r = int(std::clamp(std::trunc(Radius * 0.5 + 0.5), 0.0, double(W + H)));

    // The band: semi-transparent hair, and opaque hair within r of it. First the
    // semi-transparent hair and the opaque hair's sums, then, when there is opaque hair,
    // its search (both on all cores; the sums are exact, so their order does not matter).
    TDABSelect band(W, H, Left, Top, false);
    int64_t hair[3] = {0, 0, 0}, hairCount = 0;
    std::mutex sumsLock;
    parallelStrips(size_t(W), 16, [&](size_t begin, size_t end) {
        int64_t sums[3] = {0, 0, 0}, count = 0;
        for (int x = int(begin); x < int(end); ++x) {
            const uint8_t* alpha = Alpha->Column(x);
            const uint8_t* labels = view.Labels.column(x);
            const uint8_t *pr = R.Column(x), *pg = G.Column(x), *pb = B.Column(x);
            uint8_t* out = band.Mask.Column(x);
            for (int y = 0; y < H; ++y) {
                if (labels[y] != 64) continue;
                if (alpha[y] > 192)
                    sums[0] += pr[y], sums[1] += pg[y], sums[2] += pb[y], ++count;
                else
                    out[y] = 255;
            }
        }
        // Strips add up locally and take the lock once each, not once per pixel.
        const std::lock_guard<std::mutex> lock(sumsLock);
        hair[0] += sums[0], hair[1] += sums[1], hair[2] += sums[2], hairCount += count;
    });
    if (hairCount > 0) {
        // The disc is built from the whole alpha plane, so low alpha under any label counts, and
        // opaque hair right beside the cleared background joins the band as well.
        const detail::TLowAlphaDisc disc(Alpha->Pixels(), r);
        parallelStrips(size_t(W), 16, [&](size_t begin, size_t end) {
            for (int x = int(begin); x < int(end); ++x) {
                const uint8_t* alpha = Alpha->Column(x);
                const uint8_t* labels = view.Labels.column(x);
                uint8_t* out = band.Mask.Column(x);
                for (int y = 0; y < H; ++y)
                    if (labels[y] == 64 && alpha[y] > 192) out[y] = disc.Contains(x, y) ? 255 : 0;
            }
        });
    }
    for (int x = 0; x < W; ++x)
        ProgressBar().step();
    const auto mean = [&](int64_t v) {
        return hairCount ? int(std::nearbyint(double(v) / double(hairCount))) : 0;
    };
    // With no opaque hair the mean is black and hairL is 0, so the lower limit on the darkened
    // brightness has no effect.
    const int hairR = mean(hair[0]), hairG = mean(hair[1]), hairB = mean(hair[2]);
    const double hairL = hairCount ? luma(hairR, hairG, hairB) : 0.0;
    band.SetHasSelection(true);
    band.Feather(Radius);

    // Each pixel on its own, on all cores; but a layer that is its own reference reads
    // the 3 × 3 mean over pixels already blended, so it goes column by column.
    const size_t strip = &Reference == this ? size_t(W) : 16;
    parallelStrips(size_t(W), strip, [&](size_t begin, size_t end) {
        for (int x = int(begin); x < int(end); ++x) {
            const uint8_t* m = band.Mask.Column(x);
            uint8_t *pr = R.Column(x), *pg = G.Column(x), *pb = B.Column(x);
            for (int y = 0; y < H; ++y) {
                // Feathering can spread the mask past the hair. Pixels labelled 0 are left out,
                // but other labels it reaches are recoloured.
                if (m[y] == 0 || view.Label(x, y) == 0) continue;
                const int dx = x + Left, dy = y + Top;
                // The layers may have different origins, so both are read in document coordinates.
                const uint32_t b = Background.GetColorAt(dx, dy, 0), c = Reference.GetColorAt(dx, dy, 1);
                const int br = b & 255, bg = (b >> 8) & 255, bb = (b >> 16) & 255;
                const int cr = c & 255, cg = (c >> 8) & 255, cb = (c >> 16) & 255;
                const double l0 = luma(pr[y], pg[y], pb[y]), lb = luma(br, bg, bb);
                double target = l0;
                if (Darken) {
                    // With l0 = 100 and lb = 120, f is 140 and the target about 55. A background
                    // twice as bright or more, such as lb = 200, gives f = 255 at this l0 and
                    // leaves it at 100. The target is then raised to hairL if it would be darker
                    // than the mean opaque hair.
                    const double f = l0 <= lb ? std::min(255.0, l0 + 2 * (lb - l0)) : lb;
                    target = l0 * f / 255;
                    if (target < hairL)
                        target = hairL;
                    else if (target > lb)
                        target = lb;
                }
                // Measures how far the reference colour is from the mean hair colour: 0 up to
                // about 12 levels, 1 above 51, decided by the channel that differs most.
                const double v = std::max({ramp(std::abs(cr - hairR) / 255.0, 0.05, 0.2),
                                           ramp(std::abs(cg - hairG) / 255.0, 0.05, 0.2),
                                           ramp(std::abs(cb - hairB) / 255.0, 0.05, 0.2)});
                // Hair-like colours take half the mask as background share and very different ones
                // five sixths: a mask of 240 gives k = 120 or 200.
                const int k = ClampByte(int(std::nearbyint(m[y] * (v / 3 + 0.5))));
                // The weights add up to 256, so the shift divides and rounds down: k = 100 with 80
                // and 200 gives 126. The pixel's own colour isn't mixed in; it lives on only
                // through its brightness l0.
                uint8_t nr = uint8_t(((256 - k) * cr + k * br) >> 8),
                        ng = uint8_t(((256 - k) * cg + k * bg) >> 8),
                        nb = uint8_t(((256 - k) * cb + k * bb) >> 8);
                // Brightness is mixed separately from colour. Without Darken the target equals l0,
                // so the pixel is given its old brightness with the new colour.
                SetPixelLuminance(nr, ng, nb, (m[y] * target + (256 - m[y]) * l0) / 256);
                pr[y] = nr, pg[y] = ng, pb[y] = nb;
            }
        }
    });
    ProgressBar().step();
}

// Estimates the mean from random points inside the label's bounding box, so results can vary
// between calls. The colour is packed with red in the lowest byte; an empty layer gives 0.
uint32_t TDABLayer::AverageLabelColor(const TDABSelect& Labels, uint8_t Label) const {
    if (W <= 0 || H <= 0) return 0;
    const TCutoutView view(*this, Labels);
    // The box starts inside out, so it stays that way if no pixel has the label. x1 and y1 are one
    // past the last match.
    int x0 = W, y0 = H, x1 = 0, y1 = 0;
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y)
            if (view.Label(x, y) == Label)
                x0 = std::min(x0, x), x1 = std::max(x1, x + 1), y0 = std::min(y0, y),
                y1 = std::max(y1, y + 1);
    // Without a match the whole layer becomes the box; every try then fails and the layer's centre
    // pixel is returned.
    if (x1 <= x0) x0 = 0, y0 = 0, x1 = W, y1 = H;
    // A box of 40 × 10 asks for 6 hits in at most 60 tries. The added 1 keeps the goal above 0 for
    // a box one pixel wide.
    const int bw = x1 - x0, bh = y1 - y0, wanted = std::min(bw, bh) / 2 + 1;
    // Positions truncate, so they stay inside the box.
    TRandom& random = randomGenerator();
    int64_t sum[3] = {0, 0, 0};
    int hits = 0;
    for (int tries = 0; tries < 10 * wanted && hits < wanted; ++tries) {
        const int x = x0 + int(random.nextReal() * bw);
        const int y = y0 + int(random.nextReal() * bh);
        if (view.Label(x, y) != Label) continue;
        sum[0] += R.Column(x)[y], sum[1] += G.Column(x)[y], sum[2] += B.Column(x)[y], ++hits;
    }
    // A sparse label can miss on every try. The centre of the box is then used, whatever its
    // label.
    if (hits == 0) {
        const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        return uint32_t(R.Column(cx)[cy]) | uint32_t(G.Column(cx)[cy]) << 8 |
               uint32_t(B.Column(cx)[cy]) << 16;
    }
    return uint32_t(sum[0] / hits) | uint32_t(sum[1] / hits) << 8 | uint32_t(sum[2] / hits) << 16;
}

} // namespace tessel
