// TDABSelect: the selection's brush, fills, bounds, morphology, feathering, geometry
// and bitmaps. Pixels are addressed in document coordinates over the selection's
// extent [Left, Left + W) × [Top, Top + H).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "imaging/dabElement.h"
#include "imaging/dabElement_detail.h"
#include "platform/Parallel.h"

namespace tessel {

using detail::bytesToCells;
using detail::cellsAsPlane;
using detail::cellsToBytes;

namespace {

constexpr TRect kNoFill{INT_MAX, INT_MAX, -INT_MAX, -INT_MAX};

void widen(TRect& Rect, int X, int Y) {
    Rect.Left = std::min(Rect.Left, X);
    Rect.Top = std::min(Rect.Top, Y);
    Rect.Right = std::max(Rect.Right, X);
    Rect.Bottom = std::max(Rect.Bottom, Y);
}

bool isEmpty(const TRect& Rect) {
    return Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top;
}

std::string format(const char* Pattern, auto... Values) {
    char text[160];
    std::snprintf(text, sizeof text, Pattern, Values...);
    return text;
}

// Nearest-cell resample of a hard mask to NewW × NewH.
TBoolArray resampleCells(const TBoolArray& Cells, int NewW, int NewH) {
    TBoolArray out(NewW, NewH);
    const int w = Cells.width(), h = Cells.height();
    std::vector<int> rows(static_cast<size_t>(NewH));
    for (int y = 0; y < NewH; ++y)
        rows[size_t(y)] = std::min(h - 1, int((int64_t(2 * y + 1) * h) / (2 * NewH)));
    for (int x = 0; x < NewW; ++x) {
        const bool* from = Cells[std::min(w - 1, int((int64_t(2 * x + 1) * w) / (2 * NewW)))];
        bool* to = out[x];
        for (int y = 0; y < NewH; ++y)
            to[y] = from[rows[size_t(y)]];
    }
    return out;
}
// The bounds of the selection's non-zero mask bytes, in document coordinates.
TRect maskBounds(const TDABSelect& Selection) {
    return detail::columnBounds(
        Selection.Left, Selection.Top, Selection.W, Selection.H, [&](int x, int& First, int& Last) {
            return detail::nonZeroSpan(Selection.Mask.Column(x), Selection.H, First, Last);
        });
}

// The mask becomes the hard mask's 255 / 0 image; returns its bounds as maskBounds would,
// each column searched while it is still in cache.
TRect hardMaskAsBytes(TDABSelect& Selection) {
    const int h = Selection.H;
    return detail::columnBounds(Selection.Left, Selection.Top, Selection.W, h, [&](int x, int& First, int& Last) {
        uint8_t* column = Selection.Mask.Column(x);
        detail::cellsToBytes(Selection.HardMask[x], column, 0, size_t(std::max(h, 0)));
        return detail::nonZeroSpan(column, h, First, Last);
    });
}
} // namespace

TDABSelect::TDABSelect(int Width, int Height, bool WithHardMask)
    : TDABSelect(Width, Height, 0, 0, WithHardMask) {}

TDABSelect::TDABSelect(int Width, int Height, int NewLeft, int NewTop, bool WithHardMask)
    : TDABBase(Width, Height, NewLeft, NewTop), Mask(Width, Height, NewLeft, NewTop) {
    if (WithHardMask) HardMask.reset(W, H);
}

// ---- whole selection ----

void TDABSelect::Deselect() {
    // Fresh zeroed planes in place of clearing the old ones: a cleared mask holds no
    // memory until it is painted again.
    Mask.AssignPixels(TPixelArray(Mask.Width(), Mask.Height()));
    if (!HardMask.empty()) HardMask.reset(HardMask.width(), HardMask.height());
    HasSelection = false;
}

void TDABSelect::SelectAll() {
    detail::fill(Mask.Pixels(), uint8_t(255));
    detail::fill(HardMask, true);
    HasSelection = true;
}

void TDABSelect::LoadFromBuffer(const uint8_t* Buffer, int Width, int Height) {
    Mask.CopyFromBuffer(Buffer, Width, Height);
}

void TDABSelect::CopyOverlap(const TDABSelect& Source) {
    if (Source.HasHardMask() && !HasHardMask()) HardMask.reset(W, H);
    detail::copyOverlap(Mask, Source.Mask);
    if (Source.HasHardMask())
        detail::copyOverlap(HardMask, Left, Top, Source.HardMask, Source.Left, Source.Top);
    HasSelection = Source.HasSelection;
}

void TDABSelect::SetPosition(int NewLeft, int NewTop) {
    TDABBase::SetPosition(NewLeft, NewTop);
    Mask.SetPosition(NewLeft, NewTop);
}

// ---- brush ----

void TDABSelect::Dab(int X, int Y) {
    HasSelection = true;
    const int r = Radius, limit = r * r;
    const int i0 = std::max(0, Left - (X - r)), i1 = std::min(Diameter, Left + W - (X - r));
    const int j0 = std::max(0, Top - (Y - r)), j1 = std::min(Diameter, Top + H - (Y - r));
    for (int i = i0; i < i1; ++i) {
        const int x = X - r + i - Left;
        uint8_t* mask = Mask.Column(x);
        bool* hard = HasHardMask() ? HardMask[x] : nullptr;
        for (int j = j0; j < j1; ++j) {
            if (DistanceTable[i][j] > limit) continue;
            const int y = Y - r + j - Top;
            if (Hardness != 0) {
                mask[y] = uint8_t(Opacity);
                if (hard) hard[y] = Opacity != 0;
            } else {
                // Weight 0..256: an empty cell leaves the pixel, a full one gives the opacity.
                const int g = int(std::nearbyint(256.0 * WeightTable[i][j]));
                mask[y] = uint8_t((mask[y] * (256 - g) + g * Opacity) >> 8);
            }
        }
    }
}

void TDABSelect::DabWithin(int X, int Y, const TDABSelect* Limit) {
    HasSelection = true;
    if (Hardness == 0) return;
    const TChannel* limit = Limit && Limit->HasSelection ? &Limit->Mask : nullptr;
    const int r = Radius, area = r * r;
    const int i0 = std::max(0, Left - (X - r)), i1 = std::min(Diameter, Left + W - (X - r));
    const int j0 = std::max(0, Top - (Y - r)), j1 = std::min(Diameter, Top + H - (Y - r));
    for (int i = i0; i < i1; ++i) {
        const int x = X - r + i;
        uint8_t* mask = Mask.Column(x - Left);
        bool* hard = HasHardMask() ? HardMask[x - Left] : nullptr;
        for (int j = j0; j < j1; ++j) {
            const int y = Y - r + j;
            if (DistanceTable[i][j] > area || (limit && limit->GetPixel(x, y) == 0)) continue;
            mask[y - Top] = uint8_t(Opacity);
            if (hard) hard[y - Top] = Opacity != 0;
        }
    }
}

// ---- fills ----

// Breadth-first fill from the seed over the Steps neighbours. Take(x, y) (plane
// coordinates) marks a pixel and says whether it joined; Rect receives the bounds of the
// filled pixels. A seed outside the selection does nothing.
template <size_t N, class F>
void TDABSelect::FloodFill(int X, int Y, const int (&Steps)[N][2], F&& Take, TRect& Rect) {
    Rect = kNoFill;
    const int sx = X - Left, sy = Y - Top;
    if (sx < 0 || sx >= W || sy < 0 || sy >= H) return;
    HasSelection = true;
    if (!Take(sx, sy)) return;
    TPointQueue queue(W * H); // grows with the fill, not with the selection
    queue.Push(sx, sy);
    TPoint p;
    while (!queue.IsEmpty()) {
        queue.Pop(p);
        widen(Rect, p.X + Left, p.Y + Top);
        for (const auto& step : Steps) {
            const int x = p.X + step[0], y = p.Y + step[1];
            if (x >= 0 && x < W && y >= 0 && y < H && Take(x, y)) queue.Push(x, y);
        }
    }
    ++Rect.Right;
    ++Rect.Bottom;
}

void TDABSelect::FillRegion(int X, int Y, TRect& Rect) {
    static constexpr int kSteps[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    FloodFill(
        X, Y, kSteps,
        [&](int x, int y) {
            uint8_t& m = Mask.Column(x)[y];
            if (m != 0) return false;
            m = 255;
            return true;
        },
        Rect);
}

void TDABSelect::FillBounded(int X, int Y, int Low, int High, int Value, TRect& Rect) {
    static constexpr int kSteps[8][2] = {{1, 0},  {0, -1},  {-1, 0}, {0, 1},
                                         {1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
    // Keeps a Value inside [Low, High] from being spread further or refilled.
    std::vector<bool> visited;
    FloodFill(
        X, Y, kSteps,
        [&](int x, int y) {
            if (visited.empty()) visited.resize(size_t(W) * size_t(H));
            const size_t i = size_t(x) * size_t(H) + size_t(y);
            uint8_t& m = Mask.Column(x)[y];
            if (visited[i] || (m >= Low && m <= High)) return false;
            m = uint8_t(Value);
            visited[i] = true;
            return true;
        },
        Rect);
}

// ---- bounds ----

template <class F> TRect TDABSelect::BoundsWhere(F&& Selected) const {
    // Each column searched from the top for its first pixel and from the bottom for its last.
    return detail::columnBounds(Left, Top, W, H, [&](int x, int& First, int& Last) {
        for (First = 0; First < H && !Selected(x, First);)
            ++First;
        if (First == H) return false;
        for (Last = H - 1; !Selected(x, Last);)
            --Last;
        return true;
    });
}

void TDABSelect::GetBounds(TRect& Rect) {
    Rect = maskBounds(*this);
    HasSelection = !isEmpty(Rect);
}

void TDABSelect::GetValueBounds(int Value, TRect& Rect) {
    Rect = BoundsWhere([&](int x, int y) { return Mask.Column(x)[y] == Value; });
    HasSelection = !isEmpty(Rect);
}

// ---- morphology ----

namespace {

// Count[y] += the selected cells (non-zero bytes) of column In, less those of column Out,
// in rows y − r .. y + r clipped to the column; a null column counts as empty. Diff is
// scratch of H + 2r + 1 cells.
void addWindowColumns(const uint8_t* In, const uint8_t* Out, int H, int r, int32_t* Count, int32_t* Diff) {
    std::fill(Diff, Diff + r, 0);
    std::fill(Diff + r + H, Diff + 2 * r + H + 1, 0);
    int32_t* d = Diff + r;
    if (In && Out)
        for (int y = 0; y < H; ++y)
            d[y] = int32_t(In[y] != 0) - int32_t(Out[y] != 0);
    else if (In)
        for (int y = 0; y < H; ++y)
            d[y] = In[y] != 0;
    else if (Out)
        for (int y = 0; y < H; ++y)
            d[y] = -int32_t(Out[y] != 0);
    else
        std::fill(d, d + H, 0);
    int32_t window = 0; // Diff[y .. y + 2r]: rows y − r .. y + r
    for (int i = 0; i <= 2 * r; ++i)
        window += Diff[i];
    for (int y = 0; y < H; ++y) {
        Count[y] += window;
        window += Diff[y + 2 * r + 1] - Diff[y];
    }
}

} // namespace

void TDABSelect::SmoothMajority(int Radius) {
    if (W <= 0 || H <= 0) return;
    // A window wider than the selection is clipped to all of it.
    const int r = std::clamp(Radius, 0, std::max(W, H));
    const bool hard = HasHardMask();
    // The cells as bytes, non-zero where selected (a bool is stored as 0 or 1).
    const auto column = [&](int x) -> const uint8_t* {
        if (x < 0 || x >= W) return nullptr;
        return hard ? reinterpret_cast<const uint8_t*>(HardMask[x]) : Mask.Column(x);
    };
    std::vector<int64_t> rows(static_cast<size_t>(H));
    for (int y = 0; y < H; ++y)
        rows[size_t(y)] = std::min(H - 1, y + r) - std::max(0, y - r) + 1;
    // The counts read the cells as they were, so the result goes to a new grid.
    TBoolArray cells(hard ? W : 0, hard ? H : 0);
    TPixelArray bytes(hard ? 0 : W, hard ? 0 : H);
    // Each strip counts its first window afresh and then slides it along x, adding the
    // column that enters and removing the one that leaves.
    parallelStrips(size_t(W), size_t(16) * size_t(r + 1), [&](size_t begin, size_t end) {
        std::vector<int32_t> count(static_cast<size_t>(H), 0), diff(size_t(H) + 2 * size_t(r) + 1);
        const int x0 = int(begin);
        for (int x = x0 - 1 - r; x < x0 + r; ++x)
            if (x >= 0 && x < W) addWindowColumns(column(x), nullptr, H, r, count.data(), diff.data());
        const int32_t* counts = count.data();
        const int64_t* window = rows.data();
        for (int x = x0; x < int(end); ++x) {
            addWindowColumns(column(x + r), column(x - r - 1), H, r, count.data(), diff.data());
            const int64_t columns = std::min(W - 1, x + r) - std::max(0, x - r) + 1;
            // 0 or 1 for the hard mask, 0 or 255 for the mask bytes.
            uint8_t* out = hard ? reinterpret_cast<uint8_t*>(cells[x]) : bytes[x];
            const uint8_t selected = hard ? 1 : 255;
            for (int y = 0; y < H; ++y)
                out[y] = 2 * int64_t(counts[y]) >= columns * window[y] ? selected : 0;
        }
    });
    if (hard)
        HardMask = std::move(cells);
    else
        Mask.AssignPixels(std::move(bytes));
}

void TDABSelect::MarkEdgeBand(int Width, const TRect& Rect) {
    if (!HasHardMask()) return;
    const int band = std::clamp(Width, 1, 254);
    Mask.Clear();
    const int x0 = std::max(0, Rect.Left - Left), x1 = std::min(W, Rect.Right - Left);
    const int y0 = std::max(0, Rect.Top - Top), y1 = std::min(H, Rect.Bottom - Top);
    if (x1 <= x0 || y1 <= y0) return;
    const auto inside = [&](int x, int y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
    TPointQueue queue(W * H);
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y) {
            if (!HardMask[x][y]) continue;
            bool boundary = false;
            for (int dx = -1; dx <= 1 && !boundary; ++dx)
                for (int dy = -1; dy <= 1 && !boundary; ++dy)
                    boundary = inside(x + dx, y + dy) && !HardMask[x + dx][y + dy];
            if (!boundary) continue;
            Mask.Column(x)[y] = 1;
            queue.Push(x, y);
        }
    TPoint p;
    while (!queue.IsEmpty()) {
        queue.Pop(p);
        const int next = Mask.Column(p.X)[p.Y] + 1;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const int x = p.X + dx, y = p.Y + dy;
                if (!inside(x, y) || Mask.Column(x)[y] != 0) continue;
                Mask.Column(x)[y] = uint8_t(next);
                if (next <= band) queue.Push(x, y);
            }
    }
    for (int x = x0; x < x1; ++x) {
        uint8_t* mask = Mask.Column(x);
        for (int y = y0; y < y1; ++y)
            mask[y] = mask[y] != 0 ? 128 : (HardMask[x][y] ? 0 : 255);
    }
}

void TDABSelect::ThresholdFrom(const TChannel& Plane, int Level) {
    if (!HasHardMask()) HardMask.reset(W, H);
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y)
            HardMask[x][y] = Plane.GetPixel(x + Left, y + Top) > Level;
}

// ---- feathering ----

// Blurs the mask's transitions inside Bounds grown by three radii. Radii of 10 and more
// blur a mask shrunk by 4, 5 or 8 and grown back; the hard mask is not touched.
void TDABSelect::BlurMaskEdges(const TRect& Bounds, double Radius, bool QuarterBothSides, bool Report) {
    const int grow = int(std::min(std::nearbyint(3 * Radius), double(1 << 28)));
    TRect rect{std::max(Bounds.Left - grow, Left), std::max(Bounds.Top - grow, Top),
               std::min(Bounds.Right + grow, Left + W), std::min(Bounds.Bottom + grow, Top + H)};
    if (Radius < 10) {
        Mask.BlurEdges(rect, Radius);
        return;
    }
    const int k = Radius < 20 ? 4 : Radius < 30 ? 5 : 8;
    const int smallW = std::max(1, W / k);
    const int smallH =
        std::max(1, QuarterBothSides && k == 4 ? H / 4 : int(std::nearbyint(H * (double(smallW) / W))));
    TChannel small = Mask.Resized(smallW, smallH);
    const auto reduce = [k](int c, int origin) { return origin + (c - origin) / k; };
    rect = {reduce(rect.Left, Left), reduce(rect.Top, Top), reduce(rect.Right, Left),
            reduce(rect.Bottom, Top)};
    if (Report)
        LogMemo().addLine(format(" - resize selection rect(%d,%d,%d,%d) chanel(%d,%d,%d,%d)", rect.Left,
                                 rect.Top, rect.Right, rect.Bottom, Left, Top, Left + small.Width(),
                                 Top + small.Height()));
    small.BlurEdges(rect, Radius / k);
    // Enlarged back into the mask's own full-size pixels: no fresh pages to fault in.
    small.ResizeInto(Mask);
}

void TDABSelect::FeatherFrom(const TDABSelect& Source, int Radius) {
    if (!Source.HasSelection) {
        HasSelection = false;
        return;
    }
    // Feathering a selection from itself (the retouch does, at every start) reads its own
    // mask in place: the bounds by the column search, and nothing to copy.
    const bool itself = &Source == this;
    const TRect bounds =
        itself ? maskBounds(*this)
               : BoundsWhere([&](int x, int y) { return Source.Mask.GetPixel(x + Left, y + Top) != 0; });
    HasSelection = !isEmpty(bounds);
    LogMemo().addLine(" - feather find Rect - pass");
    if (Radius <= 0 || !HasSelection) return;
    if (!itself) CopyOverlap(Source);
    BlurMaskEdges(bounds, Radius, false, true);
    LogMemo().addLine(format(" - feather generate (%d) - pass", Radius));
}

void TDABSelect::Feather(double Radius) {
    if (!HasSelection) return;
    // With a hard mask the mask becomes its 255 / 0 image, which has the same bounds.
    const TRect bounds = HasHardMask() ? hardMaskAsBytes(*this) : maskBounds(*this);
    HasSelection = !isEmpty(bounds);
    LogMemo().addLine(" - feather find Rect - pass");
    if (Radius > 0 && HasSelection) {
        BlurMaskEdges(bounds, Radius, true, true);
        LogMemo().addLine(format(" - feather generate (%.2f) - pass", Radius));
    }
    FeatherWidth = Radius;
}

void TDABSelect::FeatherValueRange(const TDABSelect& Source, double Radius, int Low, int High) {
    for (int x = 0; x < W; ++x) {
        uint8_t* mask = Mask.Column(x);
        for (int y = 0; y < H; ++y) {
            const int v = Source.Mask.GetPixel(x + Left, y + Top);
            mask[y] = v >= Low && v <= High ? 255 : 0;
        }
    }
    const TRect bounds = BoundsWhere([&](int x, int y) { return Mask.Column(x)[y] == 255; });
    HasSelection = !isEmpty(bounds);
    if (Radius >= 1 && HasSelection) BlurMaskEdges(bounds, Radius, false, false);
}

// ---- geometry ----

void TDABSelect::Resize(int NewW, int NewH) {
    if (W <= 0 || H <= 0 || NewW < 1 || NewH < 1) return;
    Mask.Resize(NewW, NewH);
    if (HasHardMask()) HardMask = resampleCells(HardMask, NewW, NewH);
    W = NewW;
    H = NewH;
}

void TDABSelect::ResizeToWidth(int NewW) {
    if (W <= 0) return;
    Resize(NewW, int(std::nearbyint(H * (double(NewW) / W))));
}

void TDABSelect::ResizeCanvas(int NewW, int NewH, int Anchor) {
    NewW = std::max(NewW, 0);
    NewH = std::max(NewH, 0);
    Mask.ResizeCanvas(NewW, NewH, Anchor);
    if (HasHardMask()) {
        static constexpr int kX[9] = {1, 0, 1, 2, 2, 2, 1, 0, 0}; // parts of the width change: 0, half, all
        static constexpr int kY[9] = {1, 0, 0, 0, 1, 2, 2, 2, 1};
        const int a = std::clamp(Anchor, 0, 8);
        const auto part = [](int d, int k) { return k == 0 ? 0 : (k == 1 ? d / 2 : d); };
        TBoolArray cells(NewW, NewH);
        detail::copyOverlap(cells, 0, 0, HardMask, part(NewW - W, kX[a]), part(NewH - H, kY[a]));
        HardMask = std::move(cells);
    }
    W = NewW;
    H = NewH;
}

void TDABSelect::Rotate90(bool CounterClockwise) {
    if (HasHardMask()) {
        TChannel cells = cellsAsPlane(HardMask, Left, Top);
        CounterClockwise ? cells.Rotate90CCW() : cells.Rotate90CW();
        bytesToCells(cells.Pixels(), HardMask);
    }
    CounterClockwise ? Mask.Rotate90CCW() : Mask.Rotate90CW();
    std::swap(W, H);
}

// ---- bitmaps ----

void TDABSelect::SaveToIEBitmap(ImageBuffer& Bitmap) const {
    Bitmap.resize(W, H);
    const TChannel cells = HasHardMask() ? cellsAsPlane(HardMask, Left, Top) : TChannel(W, H, Left, Top);
    detail::planesToInterleaved({nullptr, &cells, &Mask}, Bitmap.data(), {W, H, 3, Bitmap.stride()});
}

void TDABSelect::LoadFromIEBitmap(const ImageBuffer& Bitmap, bool WithHardMask) {
    if (Bitmap.width() != W || Bitmap.height() != H) {
        W = Bitmap.width();
        H = Bitmap.height();
        Mask = TChannel(W, H, Left, Top);
    }
    TChannel green(WithHardMask ? W : 0, WithHardMask ? H : 0, Left, Top);
    detail::interleavedToPlanes(Bitmap.data(), {W, H, 3, Bitmap.stride()},
                                {nullptr, WithHardMask ? &green : nullptr, &Mask});
    bytesToCells(green.Pixels(), HardMask);
}

} // namespace tessel
