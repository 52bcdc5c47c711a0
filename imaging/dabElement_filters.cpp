// TDABLayer filters: desaturation, Gaussian, reduced-size and soft blurs, high-pass
// detail, edge-preserving smoothing, dust removal and linear-light recombination.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "imaging/Channel_resample.h"
#include "imaging/dabElement.h"
#include "imaging/dabElement_dust.h"
#include "imaging/dabElement_pixels.h"
#include "imaging/dabElement_smooth.h"
#include "platform/Parallel.h"
#include "platform/Random.h"

namespace tessel {

using detail::clipToLayer;
using detail::isEmpty;
using detail::layerRect;
using detail::TPlaneWindow;

void TDABLayer::Desaturate(bool SkipUnselected) {
    // Pixels with mask 0 are never computed, so SkipUnselected changes nothing.
    (void)SkipUnselected;
    ProgressBar().setTotal(W);
    ProgressBar().setPosition(0);
    detail::mixPixels(*this, layerRect(*this), ActiveSelectionMask(),
                      [](int& r, int& g, int& b) { r = g = b = (30 * r + 59 * g + 11 * b) / 100; });
}

void TDABLayer::GaussianBlur(const TDABLayer& Source, double Sigma) {
    GaussianBlurRect(Source, layerRect(*this), Sigma);
}

void TDABLayer::GaussianBlurRect(const TDABLayer& Source, const TRect& Rect, double Sigma) {
    const TChannel* mask = ActiveSelectionMask();
    R.MaskedBlur(Source.R, mask, Sigma, Rect);
    G.MaskedBlur(Source.G, mask, Sigma, Rect);
    B.MaskedBlur(Source.B, mask, Sigma, Rect);
    if (!Alpha) return;
    if (Source.Alpha) {
        Alpha->MaskedBlur(*Source.Alpha, mask, Sigma, Rect);
    } else {
        const TChannel opaque = detail::opaquePlane(Source.W, Source.H, Source.Left, Source.Top);
        Alpha->MaskedBlur(opaque, mask, Sigma, Rect);
    }
}

void TDABLayer::FastBlur(const TDABLayer& Source, bool UseSelection, int Radius) {
    if (Radius <= 0 || W <= 0 || H <= 0) return;
    const int64_t n = int64_t(W) * H;
    const double rho = Radius;
    double f, sigma;
    if (n <= 3000000) {
        f = Radius <= 30 ? 0.75 - 0.5 * rho / 30 : 0.25;
        sigma = rho * f + 0.1;
    } else if (n <= 6000000) {
        f = Radius <= 30 ? 0.6 - 0.5 * rho / 30 : 0.1;
        sigma = rho * f + 0.1;
    } else {
        f = Radius <= 30 ? 0.5 - 0.45 * rho / 30 : 0.05;
        sigma = rho * f;
    }
    // A tiny layer still keeps one pixel at the reduced size.
    const int w = W, h = H;
    const int reducedW = std::max(1, detail::roundIndex(w * f));
    const int reducedH = std::max(1, detail::roundIndex(h * f));
    const int total = 3 * reducedH + 3 * h + 6 * reducedW;
    ProgressBar().setTotal(total);
    ProgressBar().setPosition(0);
    Resize(reducedW, reducedH);
    if (sigma > 0.4) {
        const TRect all = layerRect(*this);
        R.MaskedBlur(R, nullptr, sigma, all);
        G.MaskedBlur(G, nullptr, sigma, all);
        B.MaskedBlur(B, nullptr, sigma, all);
    }
    if (UseSelection && ActiveSelectionMask())
        ResizeBlend(w, h, Source, Selection, 1.0);
    else
        Resize(w, h);
    ProgressBar().setPosition(total);
}

bool TDABLayer::HighPass(const TDABLayer& Source, double Sigma) {
    return HighPassRect(Source, layerRect(*this), Sigma);
}

bool TDABLayer::HighPassRect(const TDABLayer& Source, const TRect& Rect, double Sigma) {
    TChannel fallback(0, 0);
    const TChannel& mask = detail::requiredMask(*this, fallback);
    if (!R.HighPassRect(Source.R, mask, Sigma, Rect)) return false;
    G.HighPassRect(Source.G, mask, Sigma, Rect);
    B.HighPassRect(Source.B, mask, Sigma, Rect);
    return true;
}

void TDABLayer::HighPassReliefRect(const TDABLayer& Source, const TRect& Rect, double Sigma) {
    TChannel fallback(0, 0);
    const TChannel& mask = detail::requiredMask(*this, fallback);
    R.HighPassReliefRect(Source.R, mask, Sigma, Rect);
    G.HighPassReliefRect(Source.G, mask, Sigma, Rect);
    B.HighPassReliefRect(Source.B, mask, Sigma, Rect);
}

void TDABLayer::SoftBlur(const TDABLayer& Source, int Percent, const TRect& Rect, double Sigma) {
    const TChannel* mask = ActiveSelectionMask();
    R.SoftBlurRect(Source.R, mask, Sigma, Percent, Rect);
    G.SoftBlurRect(Source.G, mask, Sigma, Percent, Rect);
    B.SoftBlurRect(Source.B, mask, Sigma, Percent, Rect);
}

void TDABLayer::LinearLight(const TDABLayer& Detail, const TDABLayer& Base, const TDABLayer& Backdrop,
                            double Opacity, double Contrast, bool UseCurve) {
    LinearLightRect(Detail, Base, Backdrop, Opacity, Contrast, UseCurve, layerRect(*this));
}

void TDABLayer::LinearLightRect(const TDABLayer& Detail, const TDABLayer& Base, const TDABLayer& Backdrop,
                                double Opacity, double Contrast, bool UseCurve, const TRect& Rect) {
    TChannel fallback(0, 0);
    const TChannel& mask = detail::requiredMask(*this, fallback);
    R.LinearLightRect(Detail.R, Base.R, Backdrop.R, mask, Opacity, Contrast, Rect, UseCurve);
    G.LinearLightRect(Detail.G, Base.G, Backdrop.G, mask, Opacity, Contrast, Rect, UseCurve);
    B.LinearLightRect(Detail.B, Base.B, Backdrop.B, mask, Opacity, Contrast, Rect, UseCurve);
}

// ---- Edge-preserving smoothing ----

void TDABLayer::SelectiveSmooth(const TDABLayer& Source, int Radius, int Threshold) {
    SelectiveSmoothRect(Source, Radius, Threshold, layerRect(*this));
}

namespace {

// The random window offsets of the edge-preserving smoothing, drawn in pixel order by one
// thread a batch of columns ahead of the threads that use them: column k of the batch
// finds its draws from Start[k] on, in the order its pixels take them.
struct TSmoothDraws {
    std::vector<int32_t> Values;
    std::vector<size_t> Start;
};

// At most this many draws are kept for one batch of columns.
constexpr size_t kSmoothBatchDraws = size_t(1) << 22;

} // namespace

void TDABLayer::SelectiveSmoothRect(const TDABLayer& Source, int Radius, int Threshold, const TRect& Rect) {
    const TRect out = clipToLayer(Rect, *this);
    if (isEmpty(out)) return;
    const int r = std::max(Radius, 0);
    // Candidates lie in Rect within r of an output pixel.
    const TRect grown{out.Left - r, out.Top - r, out.Right + r, out.Bottom + r};
    const TRect area{std::max(Rect.Left, grown.Left), std::max(Rect.Top, grown.Top),
                     std::min(Rect.Right, grown.Right), std::min(Rect.Bottom, grown.Bottom)};
    const int aw = area.Right - area.Left, ah = area.Bottom - area.Top;
    // Writing this layer while its own pixels are read would make the result depend on the
    // order of the columns: the source is then read from a copy.
    std::unique_ptr<TDABLayer> copy;
    if (&Source == this) {
        copy = std::make_unique<TDABLayer>(W, H, Left, Top);
        copy->CopyOverlap(Source);
    }
    const TDABLayer& from = copy ? *copy : Source;
    const TPlaneWindow sr(&from.R, area.Left, area.Top, aw, ah), sg(&from.G, area.Left, area.Top, aw, ah),
        sb(&from.B, area.Left, area.Top, aw, ah);
    const TPlaneWindow mask(detail::selectionPlane(*this), area.Left, area.Top, aw, ah, 255);
    const int samples = 4 * r;
    // The window's half size at (x, y): it stays inside Rect on every side.
    const auto reach = [&](int x, int y) {
        return std::min({r, x - Rect.Left, Rect.Right - 1 - x, y - Rect.Top, Rect.Bottom - 1 - y});
    };
    std::vector<TIntBound> bounds;
    for (int g = 0; g <= r; ++g)
        bounds.emplace_back(2 * g);

    // The draws of columns [X0, X1): for every selected pixel whose window is wider than
    // 4, 4r pairs (dx, dy), each drawn below 2g, from the generator of the calling thread
    // whichever thread draws them.
    TRandom& random = randomGenerator();
    const auto draw = [&](int X0, int X1, TSmoothDraws& Draws) {
        Draws.Values.clear();
        Draws.Start.clear();
        for (int x = X0; x < X1; ++x) {
            Draws.Start.push_back(Draws.Values.size());
            const uint8_t* m = mask.column(x - area.Left);
            for (int y = out.Top; y < out.Bottom; ++y) {
                const int g = reach(x, y);
                if (m[y - area.Top] == 0 || g <= 4) continue;
                const size_t at = Draws.Values.size();
                Draws.Values.resize(at + size_t(2 * samples));
                random.fillInts(bounds[size_t(g)], Draws.Values.data() + at, size_t(2 * samples));
            }
        }
    };

    // Column x with its draws. Windows too small for draws that lie wholly inside Rect go
    // through the lanes, 32 rows at a time.
    const auto smooth = [&](int x, const int32_t* draws) {
        const int i = x - area.Left;
        uint8_t* dr = R.Column(x - Left);
        uint8_t* dg = G.Column(x - Left);
        uint8_t* db = B.Column(x - Left);
        int laneBegin = 0, laneEnd = 0;
        if (r <= 4 && x - Rect.Left >= r && Rect.Right - 1 - x >= r) {
            laneBegin = std::max(out.Top, Rect.Top + r);
            laneEnd = std::max(laneBegin, std::min(out.Bottom, Rect.Bottom - r));
            if (laneEnd - laneBegin < 32) laneEnd = laneBegin;
        }
        if (laneEnd > laneBegin) {
            detail::TSmoothColumns columns;
            for (int k = 0; k <= 2 * r; ++k) {
                columns.Plane[0][k] = sr.column(i - r + k);
                columns.Plane[1][k] = sg.column(i - r + k);
                columns.Plane[2][k] = sb.column(i - r + k);
                columns.Mask[k] = mask.column(i - r + k);
            }
            uint8_t* const rows[3] = {dr + (laneBegin - Top), dg + (laneBegin - Top), db + (laneBegin - Top)};
            detail::smoothFullWindows(columns, r, Threshold, laneBegin - area.Top, laneEnd - area.Top, rows);
        }
        for (int y = out.Top; y < out.Bottom; ++y) {
            if (y >= laneBegin && y < laneEnd) continue;
            const int j = y - area.Top, o = y - Top;
            const int pr = sr.column(i)[j], pg = sg.column(i)[j], pb = sb.column(i)[j];
            int sumR = 0, sumG = 0, sumB = 0, n = 0;
            // Counts candidate row cj of column ci when it is selected and near p's colour.
            const auto visit = [&](int ci, int cj) {
                const int qr = sr.column(ci)[cj], qg = sg.column(ci)[cj], qb = sb.column(ci)[cj];
                if (mask.column(ci)[cj] == 0 || std::abs(qr - pr) > Threshold ||
                    std::abs(qg - pg) > Threshold || std::abs(qb - pb) > Threshold)
                    return;
                sumR += qr, sumG += qg, sumB += qb, ++n;
            };
            if (mask.column(i)[j] != 0) {
                const int g = reach(x, y);
                if (g <= 4) {
                    for (int ci = i - g; ci <= i + g; ++ci)
                        for (int cj = j - g; cj <= j + g; ++cj)
                            visit(ci, cj);
                } else {
                    for (int s = 0; s < samples; ++s, draws += 2)
                        visit(i + draws[0] - g, j + draws[1] - g);
                }
            }
            if (n > 0) {
                dr[o] = uint8_t(detail::roundDiv(sumR, n));
                dg[o] = uint8_t(detail::roundDiv(sumG, n));
                db[o] = uint8_t(detail::roundDiv(sumB, n));
            } else {
                dr[o] = uint8_t(pr);
                dg[o] = uint8_t(pg);
                db[o] = uint8_t(pb);
            }
        }
    };

    // Batches of columns: while the threads smooth one batch, one of them draws the next.
    const int columns = out.Right - out.Left;
    const size_t columnDraws = std::max<size_t>(1, size_t(out.Bottom - out.Top) * size_t(2 * samples));
    const int batch = int(std::clamp<size_t>(kSmoothBatchDraws / columnDraws, 1, size_t(columns + 3) / 4));
    TSmoothDraws draws[2];
    draw(out.Left, std::min(out.Right, out.Left + batch), draws[0]);
    for (int x0 = out.Left, k = 0; x0 < out.Right; x0 += batch, ++k) {
        const int x1 = std::min(out.Right, x0 + batch);
        const bool more = x1 < out.Right;
        const TSmoothDraws& now = draws[k & 1];
        TSmoothDraws& next = draws[(k + 1) & 1];
        const size_t strips = std::min<size_t>(size_t(x1 - x0), size_t(parallelWorkers()) * 2);
        parallelFor(strips + (more ? 1 : 0), [&](size_t job) {
            if (more && job == 0) {
                draw(x1, std::min(out.Right, x1 + batch), next);
                return;
            }
            const size_t s = job - (more ? 1 : 0);
            const int begin = x0 + int(size_t(x1 - x0) * s / strips),
                      end = x0 + int(size_t(x1 - x0) * (s + 1) / strips);
            for (int x = begin; x < end; ++x)
                smooth(x, now.Values.data() + now.Start[size_t(x - x0)]);
        });
        for (int x = x0; x < x1; ++x)
            ProgressBar().step();
    }
}

// ---- Dust and scratch removal ----

void TDABLayer::RemoveDust(const TDABLayer& Source, int Radius, int Threshold) {
    RemoveDustRect(Source, Radius, Threshold,
                   {Left + Radius, Top + Radius, Left + W - Radius, Top + H - Radius});
}

void TDABLayer::RemoveDustRect(const TDABLayer& Source, int Radius, int Threshold, const TRect& Rect) {
    const TRect out = clipToLayer(Rect, *this);
    if (isEmpty(out) || Radius < 0) return;
    const int r = Radius;
    const int ow = out.Right - out.Left, oh = out.Bottom - out.Top;
    // Columns are cleaned while their neighbours' windows are still to be read: a layer
    // cleaned from itself reads a copy.
    std::unique_ptr<TDABLayer> copy;
    if (&Source == this) {
        copy = std::make_unique<TDABLayer>(W, H, Left, Top);
        copy->CopyOverlap(Source);
    }
    const TDABLayer& from = copy ? *copy : Source;
    // Source's windows around the output pixels, 0 outside its planes.
    const int aw = ow + 2 * r, ah = oh + 2 * r;
    const TPlaneWindow planes[3] = {{&from.R, out.Left - r, out.Top - r, aw, ah},
                                    {&from.G, out.Left - r, out.Top - r, aw, ah},
                                    {&from.B, out.Left - r, out.Top - r, aw, ah}};

    std::array<double, 256> weight{};
    for (int d = 0; d < 256; ++d)
        weight[size_t(d)] =
            Threshold < 1
                ? 1.0
                : (d < Threshold ? 0.0 : 1 - std::exp(-double(d - Threshold) * (d - Threshold) / 200));

    // Where the weights fall into zero, blended and full runs of d (as the formula gives),
    // whole blocks of rows replace or keep their pixels at once.
    int zeroBelow = 0, fullFrom = 0;
    while (zeroBelow < 256 && weight[size_t(zeroBelow)] == 0)
        ++zeroBelow;
    for (fullFrom = zeroBelow; fullFrom < 256 && weight[size_t(fullFrom)] <= 0.98; ++fullFrom)
        ;
    bool lanes = true;
    for (int d = 0; d < 256; ++d)
        lanes = lanes && (weight[size_t(d)] == 0) == (d < zeroBelow) &&
                (weight[size_t(d)] > 0.98) == (d >= fullFrom);

    const TPlaneWindow mask(ActiveSelectionMask(), out.Left, out.Top, ow, oh, 255);
    TChannel* dst[3] = {&R, &G, &B};
    // Strips of columns on all cores, picked a few columns at a time into buffers that
    // stay in the cache; a column reads its own pixels and the picked values.
    constexpr int kChunk = 32;
    parallelStrips(size_t(ow), 16, [&](size_t begin, size_t end) {
        std::vector<uint8_t> partial(static_cast<size_t>(oh));
        const int chunk = std::min(kChunk, int(end - begin));
        TPixelArray picked[3] = {TPixelArray(chunk, oh), TPixelArray(chunk, oh), TPixelArray(chunk, oh)};
        std::vector<const uint8_t*> windowColumns(size_t(chunk + 2 * r));
        for (int i = int(begin); i < int(end); ++i) {
            const int k = (i - int(begin)) % chunk;
            if (k == 0) {
                const int n = std::min(chunk, int(end) - i);
                for (int c = 0; c < 3; ++c) {
                    for (int s = 0; s < n + 2 * r; ++s)
                        windowColumns[size_t(s)] = planes[c].column(i + s);
                    detail::pickOrderStatistic(windowColumns.data(), n, oh, r, picked[c]);
                }
            }
            detail::TDustColumn column;
            column.Mask = mask.column(i);
            for (int c = 0; c < 3; ++c) {
                column.V[c] = dst[c]->Column(out.Left - Left + i) + (out.Top - Top);
                column.Source[c] = planes[c].column(i + r) + r;
                column.Picked[c] = picked[c][k];
            }
            // Pixel j by the rule.
            const auto finish = [&](int j) {
                const int s = column.Mask[j];
                if (s == 0) return;
                int d = 0;
                for (int c = 0; c < 3; ++c)
                    d = std::max(d, std::abs(column.Source[c][j] - column.Picked[c][j]));
                const double k = weight[size_t(d)];
                if (k == 0) return;
                for (int c = 0; c < 3; ++c) {
                    const int old = column.V[c][j], median = column.Picked[c][j];
                    const int t = k > 0.98 ? median : int(std::nearbyint(old * (1 - k) + median * k));
                    column.V[c][j] = detail::mixByWeight(old, t, s);
                }
            };
            // The lanes leave the pixels of partial weight untouched, for the rule to finish.
            bool anyPartial = false;
            const int done =
                lanes ? detail::replaceByPicked(column, oh, zeroBelow, fullFrom, partial.data(), anyPartial)
                      : 0;
            for (int j = 0; anyPartial && j < done; ++j)
                if (partial[size_t(j)]) finish(j);
            for (int j = done; j < oh; ++j)
                finish(j);
        }
    });
    // One step per row after the first.
    for (int j = 1; j < oh; ++j)
        ProgressBar().step();
}

} // namespace tessel
