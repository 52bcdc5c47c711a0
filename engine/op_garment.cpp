/*
 * Warps garment pixels sideways and does the size and position arithmetic for jackets, portraits
 * and gowns. The warp combines a pull per column with a weight per row, then fills each output
 * pixel by reading the snapshot at a shifted column. Reading from the snapshot and writing to the
 * garment keeps already moved pixels from being sampled again. The remaining functions work on
 * layer sizes and canvas sizes, resizing before positioning where both are needed.
 */
#include "engine/op_garment.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Parallel.h"

namespace tessel {

namespace {

// The column range of a warp, its far end first: the range starts Radius before Start on
// the side away from the end and stops Radius beyond the end.
struct TWarpRange {
    int Lo = 0, Hi = 0, Sign = 0;
};

// Sign turns a pull into a sampling offset, which points against the movement. Start 100, end 140
// and radius 20 give {80, 160, −1}: content moves right, so samples come from the left. Equal
// start and end take the second branch, where the zero distance makes the pull zero.
TWarpRange warpRange(const TGarmentWarp& Warp) {
    if (Warp.Start.X < Warp.EndX) return {Warp.Start.X - Warp.Radius, Warp.EndX + Warp.Radius, -1};
    return {Warp.Start.X + Warp.Radius, Warp.EndX - Warp.Radius, +1};
}

// Round half to even, as std::nearbyint in the default rounding mode, for |V| < 2^51.
inline double roundHalfEven(double V) {
    // At this magnitude doubles are spaced 1 apart, so the addition itself rounds and the
    // subtraction recovers the integer: 2.5 gives 2, 3.5 gives 4. The two operations must not be
    // reassociated, or they cancel out.
    constexpr double kShift = 6755399441055744.0; // 1.5 × 2^52
    return (V + kShift) - kShift;
}

} // namespace

// Entry i belongs to the column i steps from Lo. For start 100, end 140 and radius 20 there are 81
// entries: k = 60 − 5 = 55 and t = 65, so the pull rises from 0 to 40, stays at 40 for entries 55
// to 64, then falls back, and the last entry keeps its initial 0. When k is 0 or t equals e, the
// matching loop does not run, so its division by zero never happens.
std::vector<double> TGarmentWarp::Profile() const {
    const TWarpRange range = warpRange(*this);
    const int n = std::abs(range.Hi - range.Lo) + 1;
    std::vector<double> p(size_t(n), 0.0);
    const double d = std::abs(EndX - Start.X);
    const int e = n - 1;
    const int k = std::min(std::max(0, std::abs(EndX - range.Lo) - Radius / 4), e);
    const int t = std::min(std::abs(Radius / 2 + k), e);
    for (int i = 0; i < k; ++i)
        p[size_t(i)] = std::fabs((1 - std::cos(i * std::numbers::pi / k)) * d / 2);
    for (int i = k; i < t; ++i)
        p[size_t(i)] = d;
    for (int i = t; i < e; ++i)
        p[size_t(i)] = std::fabs((std::cos((i - t) * std::numbers::pi / (e - t)) + 1) * d / 2);
    return p;
}

TRect TGarmentWarp::ChangedRect() const {
    return {std::min(Start.X, EndX) - Radius - 1, Start.Y - Radius - 1, std::max(Start.X, EndX) + Radius + 1,
            Start.Y + Radius + 1};
}

void TGarmentWarp::Apply(TDABLayer& Garment, const TDABLayer& Snapshot) const {
    // A zero radius would divide by zero in the row weights.
    if (Radius < 1) return;
    const TWarpRange range = warpRange(*this);
    // Lo may be the larger end, hence the inner min and max. Both bounds are inclusive and in
    // document coordinates, like Garment.Left.
    const int x0 = std::max(std::min(range.Lo, range.Hi), Garment.Left);
    const int x1 = std::min(std::max(range.Lo, range.Hi), Garment.Left + Garment.W - 1);
    const int y0 = std::max(Start.Y - Radius, Garment.Top);
    const int y1 = std::min(Start.Y + Radius, Garment.Top + Garment.H - 1);
    if (x1 - x0 + 1 < MinSpan || y1 - y0 + 1 < MinSpan || x1 < x0 || y1 < y0) return;
    // The profile spans the whole unclamped range, so indexing by distance from Lo stays valid
    // when the garment covers only part of it.
    const std::vector<double> profile = Profile();
    // The row weights: 0 at the band's edges, 1 on the start row.
    std::vector<double> weight(size_t(y1 - y0 + 1));
    for (int y = y0; y <= y1; ++y)
        weight[size_t(y - y0)] =
            (1 - std::cos((y - (Start.Y - Radius)) * 2 * std::numbers::pi / (2.0 * Radius))) / 2;
    TChannel* out[4] = {&Garment.R, &Garment.G, &Garment.B, Garment.Alpha.get()};
    const TChannel* in[4] = {&Snapshot.R, &Snapshot.G, &Snapshot.B, Snapshot.Alpha.get()};
    // The samples lie on whole rows, where the bilinear read is the mix of two neighbours
    // in the row: read straight from the snapshot's columns where both lie inside it, and
    // through TChannel::Sample (0 beyond the edges) elsewhere.
    const int left = Snapshot.R.Left(), top = Snapshot.R.Top(), right = left + Snapshot.R.Width() - 1;
    const bool rowsInside = y0 >= top && y1 < top + Snapshot.R.Height();
    const size_t rows = size_t(y1 - y0 + 1);
    // Each strip writes only its own columns and has its own work vectors, so strips need no
    // locking as long as Snapshot is a separate layer.
    parallelStrips(size_t(x1 - x0 + 1), 16, [&](size_t Begin, size_t End) {
        std::vector<int> column(rows);
        std::vector<double> fraction(rows), at(rows);
        for (int x = x0 + int(Begin); x < x0 + int(End); ++x) {
            // In the example of start 100, end 140 and radius 20, column 135 has pull 40: the
            // start row reads column 95, and a row 10 pixels away, with weight 0.5, reads column
            // 115.
            const double pull = range.Sign * profile[size_t(std::abs(x - range.Lo))];
            bool inside = rowsInside;
            for (size_t i = 0; i < rows; ++i) {
                at[i] = x + pull * weight[i];
                const double floor = std::floor(at[i]);
                column[i] = int(floor);
                fraction[i] = at[i] - floor;
                // The right edge is excluded because the next column is read too. A single row
                // outside sends the whole column through Sample.
                inside = inside && column[i] >= left && column[i] < right;
            }
            for (int plane = 0; plane < 4; ++plane) {
                if (!out[plane]) continue;
                uint8_t* written = out[plane]->Column(x - Garment.Left) + (y0 - Garment.Top);
                if (!inside || !in[plane]) {
                    for (size_t i = 0; i < rows; ++i)
                        written[i] = uint8_t(Sample(in[plane], at[i], y0 + int(i)));
                    continue;
                }
                const TChannel& source = *in[plane];
                for (size_t i = 0; i < rows; ++i) {
                    const int y = y0 + int(i) - top, c = column[i] - left;
                    const double a = source.Column(c)[y], b = source.Column(c + 1)[y];
                    // The mix lies between a and b, so it fits a byte: 10 and 20 at fraction 0.25
                    // give 12.5, stored as 12.
                    written[i] = uint8_t(roundHalfEven(a + fraction[i] * (b - a)));
                }
            }
        }
    });
}

// ---- the jacket ----

std::unique_ptr<TDABLayer> JacketLayerFromPicture(const ImageBuffer& Picture) {
    // An 800 × 1000 picture gives 100 rows of padding and an 800 × 1100 jacket; a picture under 10
    // rows gets none.
    const int pad = Picture.height() / 10;
    TDABLayer picture(0, 0);
    picture.LoadFromIEBitmap(Picture);
    picture.SetPosition(0, pad);
    auto jacket = std::make_unique<TDABLayer>(Picture.width(), Picture.height() + pad);
    jacket->CreateAlpha();
    for (int x = 0; x < jacket->W; ++x)
        for (TChannel* plane : {&jacket->R, &jacket->G, &jacket->B, jacket->Alpha.get()})
            std::fill_n(plane->Column(x), pad, plane == jacket->Alpha.get() ? 0 : 255);
    jacket->CopyOverlap(picture);
    return jacket;
}

bool FitJacketWidth(TDABLayer& Jacket, int Width) {
    // The change is measured against the jacket's present width: at 1000 wide, a target of 1080
    // leaves it alone, while 1200 turns 1000 × 1100 into 1200 × 1320.
    if (Jacket.W < 1 || Width < 1 || std::fabs(double(Width) / Jacket.W - 1) <= 0.1) return false;
    Jacket.Resize(Width, int(std::nearbyint(double(Jacket.H) * Width / Jacket.W)));
    return true;
}

void PlaceJacket(TDABLayer& Jacket, int Width, int Height) {
    // Must come before positioning, which uses the resized height. A jacket taller than the
    // portrait gets a negative top.
    FitJacketWidth(Jacket, Width);
    Jacket.SetPosition(0, Height - Jacket.H);
}

// ---- the uniform and gown canvas ----

bool PreShrinkPortrait(TDABLayer& Portrait, int CanvasWidth, int CanvasHeight) {
    const double w = Portrait.W, h = Portrait.H;
    const double a = 2.5 * CanvasWidth, b = 2.5 * CanvasHeight;
    if (!(w > a && h > b)) return false;
    // The side with the smaller excess is brought to the limit, so the other stays at or above it.
    // On a 400 × 600 canvas the limits are 1000 and 1500, and a 2000 × 4500 portrait becomes 1000
    // × 2250.
    if (h / b > w / a)
        Portrait.Resize(int(std::nearbyint(a)), int(std::nearbyint(a * h / w)));
    else
        Portrait.Resize(int(std::nearbyint(b * w / h)), int(std::nearbyint(b)));
    return true;
}

void CentrePortrait(TDABLayer& Portrait, int CanvasWidth, int CanvasHeight) {
    // One oversized side centres both axes: 500 × 500 on a 400 × 600 canvas goes to (−50, 50).
    if (Portrait.W > CanvasWidth || Portrait.H > CanvasHeight)
        Portrait.SetPosition((CanvasWidth - Portrait.W) / 2, (CanvasHeight - Portrait.H) / 2);
}

int GownTop(int Top, int GownHeight, int CanvasHeight) {
    // A gown 500 high at top 50 on a 600 canvas ends at 550 and moves to top 100; one reaching the
    // bottom edge or beyond stays.
    return Top + GownHeight < CanvasHeight ? CanvasHeight - GownHeight : Top;
}

} // namespace tessel
