// Pixel visitors and plane views shared by the layer filters, tone operations and
// local-contrast corrections (internal to imaging/).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/dabElement.h"
#include "imaging/dabElement_detail.h"
#include "platform/Parallel.h"

namespace tessel::detail {

// The layer's own rectangle (Left, Top, Left + W, Top + H).
inline TRect layerRect(const TDABBase& Layer) {
    return {Layer.Left, Layer.Top, Layer.Left + Layer.W, Layer.Top + Layer.H};
}

// Rect clipped to the layer's rectangle; empty rectangles come back with Right ≤ Left
// or Bottom ≤ Top.
inline TRect clipToLayer(const TRect& Rect, const TDABBase& Layer) {
    return {std::max(Rect.Left, Layer.Left), std::max(Rect.Top, Layer.Top),
            std::min(Rect.Right, Layer.Left + Layer.W), std::min(Rect.Bottom, Layer.Top + Layer.H)};
}

inline bool isEmpty(const TRect& Rect) {
    return Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top;
}

// The attached selection's mask plane whether or not the selection is active; null
// without a selection.
inline const TChannel* selectionPlane(const TDABLayer& Layer) {
    return Layer.Selection ? &Layer.Selection->Mask : nullptr;
}

// A plane of 255 at the given place: what a missing alpha plane or a missing mask reads as.
inline TChannel opaquePlane(int W, int H, int Left, int Top) {
    TChannel plane(W, H, Left, Top);
    fill(plane.Pixels(), uint8_t(255));
    return plane;
}

// The plane a required mask argument gets: the selection's plane, or, without a
// selection, `Fallback` filled with 255 over the layer.
inline const TChannel& requiredMask(const TDABLayer& Layer, TChannel& Fallback) {
    if (const TChannel* mask = selectionPlane(Layer)) return *mask;
    Fallback = opaquePlane(Layer.W, Layer.H, Layer.Left, Layer.Top);
    return Fallback;
}

// Selection mixing of a new value n over an old value o with mask weight m.
inline uint8_t mixByWeight(int o, int n, int m) {
    return uint8_t(m == 255 ? n : (o * (256 - m) + n * m) >> 8);
}

// Read-only columns of a plane over document columns [X0, X0 + W) and rows [Y0, Y0 + H):
// pointers into the plane where it covers a whole column, otherwise zero-padded copies.
// A null plane reads as 255 everywhere when `MissingValue` is 255, else 0 (all its
// columns are one).
class TPlaneWindow {
public:
    TPlaneWindow(const TChannel* Plane, int X0, int Y0, int W, int H, uint8_t MissingValue = 0) {
        cols_.resize(size_t(std::max(W, 0)));
        if (W <= 0 || H <= 0) return;
        if (!Plane) {
            copy_.reset(1, H);
            if (MissingValue) fill(copy_, MissingValue);
            std::fill(cols_.begin(), cols_.end(), copy_[0]);
            return;
        }
        const int y = Y0 - Plane->Top();
        const bool rowsCovered = y >= 0 && y + H <= Plane->Height();
        for (int i = 0; i < W; ++i) {
            const int x = X0 + i - Plane->Left();
            const bool inside = x >= 0 && x < Plane->Width();
            if (rowsCovered && inside) {
                cols_[size_t(i)] = Plane->Column(x) + y;
                continue;
            }
            if (copy_.empty()) copy_.reset(W, H);
            uint8_t* col = copy_[i];
            if (inside)
                for (int k = std::max(0, -y); k < std::min(H, Plane->Height() - y); ++k)
                    col[k] = Plane->Column(x)[y + k];
            cols_[size_t(i)] = col;
        }
    }
    // Column i (document column X0 + i), H bytes from row Y0.
    const uint8_t* column(int i) const { return cols_[size_t(i)]; }

private:
    TPixelArray copy_;
    std::vector<const uint8_t*> cols_;
};

// Visits the pixels of Rect clipped to the layer, column by column in strips on all
// cores, then steps the progress bar once per column: Compute(r, g, b) turns the pixel's
// values into the new ones (it must read nothing the visit writes), which are written with
// selection mixing by Mask (null: written as they are). Pixels whose mask is 0 are not
// computed.
template <class F> void mixPixels(TDABLayer& Layer, const TRect& Rect, const TChannel* Mask, F&& Compute) {
    const TRect c = clipToLayer(Rect, Layer);
    if (isEmpty(c)) return;
    const int h = c.Bottom - c.Top, y0 = c.Top - Layer.Top;
    const TPlaneWindow mask(Mask, c.Left, c.Top, c.Right - c.Left, h, 255);
    parallelStrips(size_t(c.Right - c.Left), 16, [&](size_t begin, size_t end) {
        for (int x = c.Left + int(begin); x < c.Left + int(end); ++x) {
            uint8_t* r = Layer.R.Column(x - Layer.Left) + y0;
            uint8_t* g = Layer.G.Column(x - Layer.Left) + y0;
            uint8_t* b = Layer.B.Column(x - Layer.Left) + y0;
            const uint8_t* m = mask.column(x - c.Left);
            for (int i = 0; i < h; ++i) {
                const int weight = m[i];
                if (weight == 0) continue;
                int nr = r[i], ng = g[i], nb = b[i];
                Compute(nr, ng, nb);
                r[i] = mixByWeight(r[i], nr, weight);
                g[i] = mixByWeight(g[i], ng, weight);
                b[i] = mixByWeight(b[i], nb, weight);
            }
        }
    });
    for (int x = c.Left; x < c.Right; ++x)
        ProgressBar().step();
}

// The same visit and the same bytes as mixPixels for a Compute that turns runs of pixels
// at once: Compute(r, g, b, nr, ng, nb, n) reads n old values from r, g and b and writes
// the n new ones to nr, ng and nb (arrays of their own). Runs whose mask is 0 throughout
// are not computed; inside a run a pixel of mask 0 gets its old value back from the mixing.
template <class F> void mixPixelRuns(TDABLayer& Layer, const TRect& Rect, const TChannel* Mask, F&& Compute) {
    constexpr int kRun = 256;
    const TRect c = clipToLayer(Rect, Layer);
    if (isEmpty(c)) return;
    const int h = c.Bottom - c.Top, y0 = c.Top - Layer.Top;
    const TPlaneWindow mask(Mask, c.Left, c.Top, Mask ? c.Right - c.Left : 0, h, 255);
    parallelStrips(size_t(c.Right - c.Left), 16, [&](size_t begin, size_t end) {
        uint8_t nr[kRun], ng[kRun], nb[kRun];
        for (int x = c.Left + int(begin); x < c.Left + int(end); ++x) {
            uint8_t* r = Layer.R.Column(x - Layer.Left) + y0;
            uint8_t* g = Layer.G.Column(x - Layer.Left) + y0;
            uint8_t* b = Layer.B.Column(x - Layer.Left) + y0;
            const uint8_t* m = Mask ? mask.column(x - c.Left) : nullptr;
            for (int i = 0; i < h; i += kRun) {
                const int n = std::min(kRun, h - i);
                if (m && std::all_of(m + i, m + i + n, [](uint8_t v) { return v == 0; })) continue;
                Compute(r + i, g + i, b + i, nr, ng, nb, n);
                if (!m) {
                    std::copy_n(nr, n, r + i);
                    std::copy_n(ng, n, g + i);
                    std::copy_n(nb, n, b + i);
                    continue;
                }
                for (int k = 0; k < n; ++k) {
                    r[i + k] = mixByWeight(r[i + k], nr[k], m[i + k]);
                    g[i + k] = mixByWeight(g[i + k], ng[k], m[i + k]);
                    b[i + k] = mixByWeight(b[i + k], nb[k], m[i + k]);
                }
            }
        }
    });
    for (int x = c.Left; x < c.Right; ++x)
        ProgressBar().step();
}

} // namespace tessel::detail
