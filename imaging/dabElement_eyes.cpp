// TDABLayer: eye and mouth location inside a face box. Points are document
// coordinates; a feature that is not found lies 1000 pixels outside the box.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imaging/dabElement.h"
#include "imaging/dabElement_pixels.h"

namespace tessel {

using detail::clipToLayer;

namespace {

constexpr int kFar = 1000;

// Contrast stretch of the box's R, G and B values, clipping about 0.1 % of the samples
// (or 1 % in total) at each end.
std::array<int, 256> contrastTable(const TDABLayer& Layer, const TRect& Box) {
    std::array<int64_t, 256> histogram{};
    for (int x = Box.Left; x < Box.Right; ++x)
        for (const TChannel* plane : {&Layer.R, &Layer.G, &Layer.B}) {
            const uint8_t* col = plane->Column(x - Layer.Left);
            for (int y = Box.Top - Layer.Top; y < Box.Bottom - Layer.Top; ++y)
                ++histogram[col[y]];
        }
    const double samples = 3.0 * double(Box.Right - Box.Left) * double(Box.Bottom - Box.Top);
    const auto t1 = int64_t(0.001 * samples + 1), t2 = int64_t(0.01 * samples + 1);
    int low = 1;
    for (int64_t below = 0; low < 255; ++low) {
        if (histogram[size_t(low)] >= t1 || below >= t2) break;
        below += histogram[size_t(low)];
    }
    int high = 255;
    for (int64_t above = 0; high > 0; --high) {
        if (histogram[size_t(high)] >= t1 || above >= t2) break;
        above += histogram[size_t(high)];
    }
    std::array<int, 256> table{};
    for (int v = 0; v < 256; ++v)
        if (v >= high)
            table[size_t(v)] = 255;
        else if (v >= low)
            table[size_t(v)] = int(std::nearbyint((v - low) * 255.0 / (high - low)));
    return table;
}

// Marks with 255 the box pixels whose stretched R + G + B is below Limit, then closes
// the mask (dilation and erosion of radius 2).
void markDark(const TDABLayer& Layer, const TRect& Box, const std::array<int, 256>& Table, int Limit,
              TDABSelect& Work) {
    for (int x = Box.Left; x < Box.Right; ++x) {
        const int i = x - Layer.Left;
        const uint8_t *r = Layer.R.Column(i), *g = Layer.G.Column(i), *b = Layer.B.Column(i);
        uint8_t* mask = Work.Mask.Column(x - Box.Left);
        for (int y = Box.Top; y < Box.Bottom; ++y) {
            const int j = y - Layer.Top;
            if (Table[r[j]] + Table[g[j]] + Table[b[j]] < Limit) mask[y - Box.Top] = 255;
        }
    }
    Work.Mask.Dilate(2, nullptr, 255);
    Work.Mask.Erode(2);
}

// Labels the blobs of 255 in the work mask (8-connected, column by column) and keeps the
// centres of the blobs nearest the points 22 % and 78 % across at mid-height.
void nearestBlobs(TDABSelect& Work, const TRect& Box, TPoint& E1, TPoint& E2) {
    const int bw = Work.W, bh = Work.H;
    const double t1x = bw * 22 / 100, t2x = bw * 78 / 100, ty = bh / 2;
    double best1 = 99999999, best2 = 99999999;
    E1 = E2 = {-kFar, -kFar};
    int label = 0;
    for (int x = 0; x < bw; ++x)
        for (int y = 0; y < bh; ++y) {
            if (Work.Mask.Column(x)[y] != 255) continue;
            // Labels 1..254; every later blob is filled with 254 over exactly the pixels a
            // fill with 255 would cover, so a labelled pixel never seeds another fill.
            label = std::min(label + 1, 255);
            TRect bounds;
            Work.FillBounded(x, y, 0, label - 1, std::min(label, 254), bounds);
            const bool candidate = (bounds.Left > 0.05 * bw && bounds.Right < 0.95 * bw) ||
                                   (bounds.Top > 0.15 * bh && bounds.Bottom - bounds.Top < bh / 3.0);
            if (!candidate) continue;
            const double cx = (bounds.Left + bounds.Right) / 2.0, cy = (bounds.Top + bounds.Bottom) / 2.0;
            const TPoint centre{(bounds.Left + bounds.Right) / 2 + Box.Left,
                                (bounds.Top + bounds.Bottom) / 2 + Box.Top};
            const double d1 = (cx - t1x) * (cx - t1x) + (cy - ty) * (cy - ty);
            const double d2 = (cx - t2x) * (cx - t2x) + (cy - ty) * (cy - ty);
            if (d1 < best1) {
                best1 = d1;
                E1 = centre;
            }
            if (d2 < best2) {
                best2 = d2;
                E2 = centre;
            }
        }
}

// Eyes far enough apart, found, E2 right of E1 and at most 30 degrees off the horizontal.
bool plausibleEyes(TPoint E1, TPoint E2, int BoxWidth) {
    const double dx = double(E1.X) - E2.X, dy = double(E1.Y) - E2.Y;
    const double dist = std::trunc(std::sqrt(dx * dx + dy * dy));
    const double angle = std::abs(std::atan2(dy, double(E2.X) - E1.X));
    return dist >= std::nearbyint(0.3 * BoxWidth) && E1.X >= 0 && E2.X >= 0 && angle <= 0.524;
}

// The mouth's row in the profile: the peak, moved half-way toward the nearer lip lobe
// found above or below it in the smoothed profile.
int mouthRow(const std::vector<double>& P) {
    const int bh = int(P.size());
    const int m = int(std::max_element(P.begin(), P.end()) - P.begin());
    const double peak = P[size_t(m)];
    std::vector<double> S(size_t(bh), 0.0);
    if (peak > 0) {
        S[0] = P[0] / peak;
        S[size_t(bh - 1)] = P[size_t(bh - 1)] / peak;
        for (int k = 1; k < bh - 1; ++k)
            S[size_t(k)] = (P[size_t(k - 1)] + P[size_t(k)] + P[size_t(k + 1)]) / (3 * peak);
    }
    const auto at = [&](int k) { return S[size_t(k)]; };
    // Walks from the peak in Step's direction until Limit: down one flank, up the next;
    // returns where the climb ended once it rose more than 0.1 above the trough.
    const auto lobe = [&](int Step, int Limit) {
        int l = m;
        bool found = false;
        const auto more = [&] { return Step < 0 ? l > Limit : l < Limit; };
        while (more() && !found) {
            while (more() && at(l + Step) - at(l) < 0.005)
                l += Step;
            const double trough = at(l);
            while (more() && at(l + Step) - at(l) >= -0.005)
                l += Step;
            found = at(l) - trough > 0.1;
        }
        return l;
    };
    const int lo = std::max(m - bh / 4, 1);
    const int upRow = lobe(-1, lo);
    const bool up = upRow > lo;
    const int downRow = lobe(+1, std::min(m + bh / 4, bh - 1));
    const bool down = downRow < std::min(m + bh / 6, bh - 1);
    if (up && down) return downRow - m > m - upRow ? (m + upRow) / 2 : (m + downRow) / 2;
    if (up) return (m + upRow) / 2;
    if (down) return (m + downRow) / 2;
    return m;
}

double square(double v) {
    return v * v;
}

} // namespace

void TDABLayer::FindEyes(const TRect& Rect, TPoint& E1, TPoint& E2) const {
    const TRect box = clipToLayer(Rect, *this);
    const int bw = box.Right - box.Left, bh = box.Bottom - box.Top;
    E1 = E2 = {-kFar, -kFar};
    if (bw > 0 && bh > 0) {
        const std::array<int, 256> table = contrastTable(*this, box);
        TDABSelect work(bw, bh, false);
        work.Deselect();
        markDark(*this, box, table, 30, work);
        nearestBlobs(work, box, E1, E2);
        if (!plausibleEyes(E1, E2, bw)) {
            // The looser pass marks on top of the labelled mask and stands as it is.
            markDark(*this, box, table, 90, work);
            nearestBlobs(work, box, E1, E2);
        }
    }
    if (E1 == E2) {
        // One blob (or none): mirror the eye that was found across the box's middle.
        const int middle = (box.Left + box.Right) / 2;
        if (E1.X > middle)
            E1.X = box.Left + box.Right - E2.X;
        else
            E2.X = box.Left + box.Right - E1.X;
    }
}

void TDABLayer::FindMouth(const TRect& Rect, TPoint E1, TPoint E2, TPoint& Mouth) const {
    Mouth = {-kFar, -kFar};
    const TRect box = clipToLayer(Rect, *this);
    if (!Selection || box.Right <= box.Left || box.Bottom <= box.Top) return;
    const auto chroma = [](uint8_t r, uint8_t g, uint8_t b, double& cr, double& cb) {
        double y, cbv, crv;
        ByteRGBToYCbCr(r, g, b, y, cbv, crv);
        cr = crv / 255;
        cb = cbv / 255;
    };

    // Mouth-colour statistics of the skin pixels.
    double s1 = 0, s2 = 0;
    int64_t skin = 0;
    for (int x = box.Left; x < box.Right; ++x)
        for (int y = box.Top; y < box.Bottom; ++y) {
            if (Selection->Mask.GetPixel(x, y) == 0) continue;
            double cr, cb;
            chroma(R.GetPixel(x, y), G.GetPixel(x, y), B.GetPixel(x, y), cr, cb);
            s1 += cr * cr;
            s2 += cr / cb;
            ++skin;
        }
    if (skin == 0) return;
    const double eta = 0.95 * s1 / s2;

    // Column of the eyes' perpendicular bisector at row y; straight down from the
    // midpoint when the eyes are level or exactly above one another.
    const int mx = int((int64_t(E1.X) + E2.X) / 2), my = int((int64_t(E1.Y) + E2.Y) / 2);
    const auto column = [&](int y) {
        if (E1.Y == E2.Y || E1.X == E2.X) return mx;
        const double k = (double(E2.X) - E1.X) / (double(E2.Y) - E1.Y);
        return int(std::nearbyint(std::clamp(mx - (y - my) / k, -1e9, 1e9)));
    };

    std::vector<double> profile(size_t(box.Bottom - box.Top), 0.0);
    for (int y = box.Top; y < box.Bottom; ++y) {
        const int x = column(y);
        double cr, cb;
        chroma(R.GetPixel(x, y), G.GetPixel(x, y), B.GetPixel(x, y), cr, cb);
        profile[size_t(y - box.Top)] = square(cr) * square(square(cr) - eta * cr / cb);
    }
    const int row = mouthRow(profile) + box.Top;
    Mouth = {column(row), row};
}

} // namespace tessel
