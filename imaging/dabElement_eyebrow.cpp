// Painting an eyebrow picture along the user's curve: the picture is scaled and turned
// so its green and red markers land on the curve's ends, then bent column by column so
// the curve through its markers follows the user's quadratic curve.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "imaging/dabElement.h"

namespace tessel {

namespace {

// Positions stay in double because the rotated and bent source points fall between pixels.
struct TPointF {
    double X = 0, Y = 0;
};

// In the default rounding mode ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The
// value must fit an int, which is why callers clamp or cap large inputs first.
int roundInt(double v) {
    return int(std::nearbyint(v));
}

// Whether the picture's pixel is an opaque marker of exactly (R, G, B).
bool isMarker(const TDABLayer& Brow, int x, int y, int R, int G, int B) {
    // The match is exact, so a shade such as (0, 254, 0) is not a marker. A picture without an
    // alpha plane counts as opaque throughout.
    return Brow.R.Column(x)[y] == R && Brow.G.Column(x)[y] == G && Brow.B.Column(x)[y] == B &&
           (!Brow.Alpha || Brow.Alpha->Column(x)[y] == 255);
}

// Samples of the quadratic curve through P0, P1, P2 (P0 the end with the smaller x) into
// A[i − P0.x] for the integer columns it crosses, using n segments.
void traceCurve(TPointF End1, TPointF Mid, TPointF End2, int N, std::vector<float>& A) {
    const TPointF p0 = End1.X <= End2.X ? End1 : End2, p2 = End1.X <= End2.X ? End2 : End1;
    // Expanded form of the curve: a·t² + b·t + p0. With ends at x = 100 and 160 and Mid at 130,
    // a.X is 0 and b.X is 60, so 30 segments advance 2 columns each.
    const TPointF a{p0.X + p2.X - 2 * Mid.X, p0.Y + p2.Y - 2 * Mid.Y};
    const TPointF b{2 * (Mid.X - p0.X), 2 * (Mid.Y - p0.Y)};
    const int last = int(A.size()) - 1;
    TPointF prev = p0;
    for (int k = 1; k <= N; ++k) {
        const double t = double(k) / N;
        const TPointF cur{(a.X * t + b.X) * t + p0.X, (a.Y * t + b.Y) * t + p0.Y};
        const int from = int(std::trunc(prev.X)), to = int(std::trunc(cur.X));
        // A segment that stays within one column writes nothing, which also keeps the slope from
        // dividing by zero. One that runs backwards in x has from > to, so its loop body is
        // skipped.
        if (from != to) {
            const double slope = (cur.Y - prev.Y) / (cur.X - prev.X);
            for (int i = from; i <= to; ++i) {
                const double offset = i - p0.X;
                // The curve may swing outside its ends when Mid lies beyond them; those columns
                // have no slot in A and are dropped. A column shared by two segments keeps the
                // later value.
                if (offset >= 0 && offset <= last) A[size_t(offset)] = float((i - prev.X) * slope + prev.Y);
            }
        }
        prev = cur;
    }
}

// Gamma table for recolouring: table[v] = round((v / 255)^Gamma × 255).
std::array<uint8_t, 256> gammaTable(double Gamma) {
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        // A negative Gamma makes pow(0, Gamma) infinite, and such an entry becomes 0. Finite
        // results are clamped before the int conversion, as they may be far too large for it. With
        // Gamma 2, entry 128 is 64.25, stored as 64.
        const double g = std::pow(v / 255.0, Gamma) * 255;
        table[size_t(v)] = uint8_t(std::isfinite(g) ? ClampByte(roundInt(std::clamp(g, -1.0, 256.0))) : 0);
    }
    return table;
}

// Everything both routines derive from the handles and the picture's markers.
struct TBrowGeometry {
    // (Sx, Sy) is the pivot of the rotation and stays put in both frames; L is the chord length in
    // whole pixels.
    int Sx = 0, Sy = 0, L = 0;
    // Scale is target pixels per picture pixel. Cos and Sin turn the image into the chord frame,
    // where the line from S to E is horizontal.
    double Cos = 1, Sin = 0, Scale = 1;
    TPoint TopLeft;
    int PlacedW = 0, PlacedH = 0;
    // Left end of the chord in its own frame, the origin of the offsets into D: Sx, or Sx − L for
    // a left brow.
    double P0x = 0;
    std::vector<float> D; // picture curve − user curve per column offset 0..L
    TRect Rect;           // right and bottom exclusive, clipped to the target

    // Chord-frame position of an image pixel, bent by the curve difference.
    TPointF Source(int x, int y) const {
        // Adding picture minus user makes a pixel on the user's curve read from the picture's
        // curve: with the user's curve at 90 and the picture's at 95, D is 5 and row 90 reads row
        // 95. Beyond the chord there is no bend, only the turn; both curves share their end
        // points, so the offset has nearly faded out there.
        const double n = Cos * (x - Sx) + Sin * (y - Sy) + Sx;
        const double o = Cos * (y - Sy) - Sin * (x - Sx) + Sy;
        const double u = n - P0x;
        double offset = 0;
        if (u >= 0 && u <= L) {
            const int j = int(std::trunc(u));
            // Linear interpolation between neighbouring columns: u = 2.25 takes 0.75 of D[2] and
            // 0.25 of D[3]. At u = L there is no next entry, so the last one is used alone.
            offset = j >= L ? D[size_t(L)] : (1 - (u - j)) * D[size_t(j)] + (u - j) * D[size_t(j + 1)];
        }
        return {n, o + offset};
    }
};

// The geometry, or none when S = E or the placed picture would exceed the size cap.
std::optional<TBrowGeometry> browGeometry(const TDABLayer& Target, const TDABLayer& Brow,
                                          const TDABLayer::TEyebrowMarkers& Markers, int Sx, int Sy, int Cx,
                                          int Cy, int Ex, int Ey, bool IsLeft, int Segments) {
    // Handles far off any photo are refused before they can overflow the placement.
    constexpr int kFar = 1 << 24;
    for (int v : {Sx, Sy, Cx, Cy, Ex, Ey})
        if (v < -kFar || v > kFar) return std::nullopt;
    TBrowGeometry g;
    g.Sx = Sx, g.Sy = Sy;
    const double length = std::hypot(double(Ex) - Sx, double(Ey) - Sy);
    g.L = roundInt(length);
    if (g.L == 0) return std::nullopt;
    // The angle that lays E level with S, to its right, or to its left when IsLeft adds half a
    // turn. For S = (100, 100) and E = (130, 140), Cos is 0.6 and Sin 0.8, so E maps to (150,
    // 100); for a left brow it maps to (50, 100).
    const double theta = (IsLeft ? std::numbers::pi : 0.0) - std::atan2(double(Sy) - Ey, double(Ex) - Sx);
    g.Cos = std::cos(theta), g.Sin = std::sin(theta);
    const TPointF endChord{double(IsLeft ? Sx - g.L : Sx + g.L), double(Sy)};
    const TPointF mid{double(roundInt(g.Cos * (Cx - Sx) + g.Sin * (Cy - Sy) + Sx)),
                      double(roundInt(g.Cos * (Cy - Sy) - g.Sin * (Cx - Sx) + Sy))};

    // FindEyebrowMarkers refuses markers in the same column, so the divisor is at least 1. Markers
    // 200 columns apart on a chord of 50 give a scale of 0.25.
    g.Scale = double(g.L) / std::abs(Markers.Green.X - Markers.Red.X);
    const double placedW = std::nearbyint(Brow.W * g.Scale), placedH = std::nearbyint(Brow.H * g.Scale);
    // Tested while still double, so a huge size is refused before the int conversion. Since the
    // markers are less than a picture width apart, this also bounds L and thus the vectors
    // allocated below.
    if (placedW > TDABLayer::kMaxEyebrowSide || placedH > TDABLayer::kMaxEyebrowSide) return std::nullopt;
    g.PlacedW = int(placedW), g.PlacedH = int(placedH);
    // Puts the scaled green marker on S, which is also the pivot, so turning the picture does not
    // move it off the handle.
    g.TopLeft = {roundInt(Sx - Markers.Green.X * g.Scale), roundInt(Sy - Markers.Green.Y * g.Scale)};
    const TPointF blue{double(roundInt(Markers.Blue.X * g.Scale + g.TopLeft.X)),
                       double(roundInt(Markers.Blue.Y * g.Scale + g.TopLeft.Y))};

    const TPointF start{double(Sx), double(Sy)};
    g.P0x = std::min(start.X, endChord.X);
    std::vector<float> user(size_t(g.L) + 1, 0.0f), picture(size_t(g.L) + 1, 0.0f);
    // Both curves share the chord's ends and differ only in the middle control point, the user's
    // handle or the blue marker. Using the same frame and segment count lets them be subtracted
    // column by column.
    traceCurve(start, mid, endChord, Segments, user);
    traceCurve(start, blue, endChord, Segments, picture);
    g.D.resize(size_t(g.L) + 1);
    double most = 0;
    for (size_t k = 0; k < g.D.size(); ++k) {
        g.D[k] = picture[k] - user[k];
        most = std::max(most, double(std::abs(g.D[k])));
    }

    // The bend can push pixels past the placed picture by up to the largest offset, so the box
    // grows by that much, rounded: 3.2 becomes 3.7 and then 4.
    const int r = roundInt(most + 0.5);
    const int xs[2] = {g.TopLeft.X - r, g.TopLeft.X + g.PlacedW + r};
    const int ys[2] = {g.TopLeft.Y - r, g.TopLeft.Y + g.PlacedH + r};
    int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (int x : xs)
        for (int y : ys) {
            // This is the inverse of the rotation in Source, taking chord-frame corners back to
            // the image. If one changes sign or pivot the other must follow, or the rectangle no
            // longer covers the brow.
            const int ix = roundInt(g.Cos * (x - Sx) - g.Sin * (y - Sy) + Sx);
            const int iy = roundInt(Sy + g.Cos * (y - Sy) + g.Sin * (x - Sx));
            x0 = std::min(x0, ix), x1 = std::max(x1, ix), y0 = std::min(y0, iy), y1 = std::max(y1, iy);
        }
    const int left = Target.Left, top = Target.Top;
    // The target must be at least one pixel in each direction, which both callers check, or the
    // clamp bounds would cross. A brow wholly outside collapses onto the nearest edge, so the
    // rectangle is not empty even then.
    const auto clampX = [&](int v) { return std::clamp(v, left, left + Target.W - 1); };
    const auto clampY = [&](int v) { return std::clamp(v, top, top + Target.H - 1); };
    g.Rect = {clampX(x0), clampY(y0), clampX(x1) + 1, clampY(y1) + 1};
    return g;
}

// Colour's chroma at the gamma-mapped luma of the picture pixel.
void recolour(int& R, int& G, int& B, uint32_t Colour, const std::array<uint8_t, 256>& Table) {
    const double l = 0.299 * R + 0.587 * G + 0.114 * B;
    // Colour carries red in its lowest byte, then green, then blue. Only the brightness of the
    // picture pixel survives; its own hue is discarded.
    uint8_t r = uint8_t(Colour & 255), g = uint8_t((Colour >> 8) & 255), b = uint8_t((Colour >> 16) & 255);
    SetPixelLuminance(r, g, b, Table[size_t(std::clamp(roundInt(l), 0, 255))]);
    R = r, G = g, B = b;
}

// Blends (R, G, B) into the target pixel with weight A = (alpha × Opacity) >> 8.
void blendInto(TDABLayer& Target, int x, int y, int Alpha, uint8_t Opacity, int R, int G, int B) {
    // The weight is out of 256 and peaks at 254, for 255 × 255 >> 8. At that weight 200 over 100
    // gives 199. There is no bounds check, so (x, y) must lie inside the target, as it does within
    // the geometry's rectangle.
    const int a = (Alpha * Opacity) >> 8;
    if (a <= 0) return;
    const int i = x - Target.Left, j = y - Target.Top;
    uint8_t& r = Target.R.Column(i)[j];
    uint8_t& g = Target.G.Column(i)[j];
    uint8_t& b = Target.B.Column(i)[j];
    r = uint8_t((R * a + r * (256 - a)) >> 8);
    g = uint8_t((G * a + g * (256 - a)) >> 8);
    b = uint8_t((B * a + b * (256 - a)) >> 8);
}

// Replaces the marker pixel by the mean of its four neighbours in every plane; a
// neighbour beyond the border is taken from the opposite side.
void paintOverMarker(TDABLayer& Brow, TPoint P) {
    const auto fill = [&](TChannel& plane) {
        const int w = plane.Width(), h = plane.Height(), x = P.X, y = P.Y;
        const auto at = [&](int i, int j) {
            // Clamping matters for a plane one pixel wide or high, where the opposite neighbour
            // does not exist either and the pixel's own value is read.
            return int(plane.Column(std::clamp(i, 0, w - 1))[std::clamp(j, 0, h - 1)]);
        };
        const int left = x > 0 ? at(x - 1, y) : at(x + 1, y), right = x < w - 1 ? at(x + 1, y) : at(x - 1, y);
        const int up = y > 0 ? at(x, y - 1) : at(x, y + 1), down = y < h - 1 ? at(x, y + 1) : at(x, y - 1);
        plane.Column(x)[y] = uint8_t((left + right + up + down) >> 2);
    };
    fill(Brow.R), fill(Brow.G), fill(Brow.B);
    if (Brow.Alpha) fill(*Brow.Alpha);
}

} // namespace

// The whole picture is scanned and later hits overwrite earlier ones, so with duplicates the
// rightmost column wins, and within it the lowest row. Green and red in one column give no result
// because the scale divides by their horizontal distance.
std::optional<TDABLayer::TEyebrowMarkers> TDABLayer::FindEyebrowMarkers(const TDABLayer& Brow) {
    std::optional<TPoint> green, red, blue;
    for (int x = 0; x < Brow.R.Width(); ++x)
        for (int y = 0; y < Brow.R.Height(); ++y) {
            if (isMarker(Brow, x, y, 0, 255, 0)) green = TPoint{x, y};
            if (isMarker(Brow, x, y, 255, 0, 0)) red = TPoint{x, y};
            if (isMarker(Brow, x, y, 0, 0, 255)) blue = TPoint{x, y};
        }
    if (!green || !red || !blue || green->X == red->X) return std::nullopt;
    return TEyebrowMarkers{*green, *red, *blue};
}

// Smooth variant: it resamples the picture, renders the bent brow into a work layer and then
// blends that into this layer. Brow is altered on the way (markers painted over, size and position
// changed), so a second call with it finds no markers unless the caller restores it. On an early
// return Rect keeps its old value.
void TDABLayer::PaintEyebrow(TDABLayer& Brow, int Sx, int Sy, int Cx, int Cy, int Ex, int Ey, uint8_t Opacity,
                             TRect& Rect, bool IsLeft, bool ChangeColour, uint32_t Colour, double Gamma,
                             double Sharpen) {
    const auto markers = FindEyebrowMarkers(Brow);
    if (!markers || W <= 0 || H <= 0) return;
    const auto geometry = browGeometry(*this, Brow, *markers, Sx, Sy, Cx, Cy, Ex, Ey, IsLeft, 30);
    if (!geometry) return;
    const TBrowGeometry& g = *geometry;
    // Must come after the marker search and before the resize, which would otherwise spread the
    // marker colours into neighbouring pixels.
    for (TPoint p : {markers->Green, markers->Red, markers->Blue})
        paintOverMarker(Brow, p);
    Brow.ResizeToWidth(g.PlacedW);
    // Source yields document coordinates, so the resized picture has to sit at its placed position
    // before it is sampled.
    Brow.SetPosition(g.TopLeft.X, g.TopLeft.Y);

    const TRect& rect = g.Rect;
    TDABLayer work(rect.Right - rect.Left, rect.Bottom - rect.Top, rect.Left, rect.Top);
    work.CreateAlpha();
    const auto table = gammaTable(Gamma);
    for (int x = rect.Left; x < rect.Right; ++x)
        for (int y = rect.Top; y < rect.Bottom; ++y) {
            const TPointF s = g.Source(x, y);
            int r = Brow.R.Sample(s.X, s.Y), gr = Brow.G.Sample(s.X, s.Y), b = Brow.B.Sample(s.X, s.Y);
            const int a = Sample(Brow.Alpha.get(), s.X, s.Y);
            if (ChangeColour) recolour(r, gr, b, Colour, table);
            const int i = x - rect.Left, j = y - rect.Top;
            work.R.Column(i)[j] = uint8_t(r), work.G.Column(i)[j] = uint8_t(gr),
            work.B.Column(i)[j] = uint8_t(b);
            work.Alpha->Column(i)[j] = uint8_t(a);
        }
    // Sharpening runs on the separate layer before blending, so it acts on the brow alone and
    // leaves the photo beneath unsharpened.
    if (Sharpen > 0) work.UnsharpMask(0, rect, Sharpen, 1.0, 1.0);
    for (int x = rect.Left; x < rect.Right; ++x)
        for (int y = rect.Top; y < rect.Bottom; ++y) {
            const int i = x - rect.Left, j = y - rect.Top;
            blendInto(*this, x, y, work.Alpha->Column(i)[j], Opacity, work.R.Column(i)[j],
                      work.G.Column(i)[j], work.B.Column(i)[j]);
        }
    Rect = rect;
}

// Nearest-pixel variant: it maps each target pixel straight back to the unscaled picture and
// blends at once, without a work layer or sharpening. Only Brow's position changes, so its markers
// survive for the next stroke. The curves use 10 segments instead of 30.
void TDABLayer::PaintEyebrowStroke(TDABLayer& Brow, int Sx, int Sy, int Cx, int Cy, int Ex, int Ey,
                                   uint8_t Opacity, TRect& Rect, bool IsLeft, bool ChangeColour,
                                   uint32_t Colour, double Gamma) {
    const auto markers = FindEyebrowMarkers(Brow);
    if (!markers || W <= 0 || H <= 0) return;
    const auto geometry = browGeometry(*this, Brow, *markers, Sx, Sy, Cx, Cy, Ex, Ey, IsLeft, 10);
    if (!geometry) return;
    const TBrowGeometry& g = *geometry;
    Brow.SetPosition(0, 0);
    const auto table = gammaTable(Gamma);
    const auto isMarkerAt = [&](int px, int py) {
        for (TPoint p : {markers->Green, markers->Red, markers->Blue})
            if (p.X == px && p.Y == py) return true;
        return false;
    };
    for (int x = g.Rect.Left; x < g.Rect.Right; ++x)
        for (int y = g.Rect.Top; y < g.Rect.Bottom; ++y) {
            const TPointF s = g.Source(x, y);
            // Undoes the placement: 10 pixels right of TopLeft at scale 0.25 is picture column 40.
            // The range test is done on doubles, so a point outside the picture is skipped before
            // it is converted to an index.
            const double fx = std::nearbyint((s.X - g.TopLeft.X) / g.Scale);
            const double fy = std::nearbyint((s.Y - g.TopLeft.Y) / g.Scale);
            if (!(fx >= 0 && fx < Brow.W && fy >= 0 && fy < Brow.H)) continue;
            const int px = int(fx), py = int(fy);
            // The markers are still in the picture here, so target pixels that map to one are left
            // as they are instead of taking its pure colour.
            if (isMarkerAt(px, py)) continue;
            const int alpha = Brow.Alpha ? Brow.Alpha->Column(px)[py] : 255;
            // Repeats blendInto's weight test to spare the recolouring of pixels that would not be
            // drawn.
            if (((alpha * Opacity) >> 8) <= 0) continue;
            int r = Brow.R.Column(px)[py], gr = Brow.G.Column(px)[py], b = Brow.B.Column(px)[py];
            if (ChangeColour) recolour(r, gr, b, Colour, table);
            blendInto(*this, x, y, alpha, Opacity, r, gr, b);
        }
    Rect = g.Rect;
}

} // namespace tessel
