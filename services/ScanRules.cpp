/*
 * Works out a scan's geometry and resolutions as plain calculations, with an empty optional where
 * the input allows no answer. A frame starts in DefaultFrame or DrawnFrame, in pixels of the
 * preview as shown, and ReshapeFrame can change its proportions. PlanFinalScan takes it back to
 * the preview as scanned and picks the area and resolution; FrameInScan then converts it to the
 * scan's pixels and TurnFrame turns it as the preview was turned. CropGeometry and TargetSize give
 * the sizes of the crop and of the resampled result.
 */
#include "services/ScanRules.h"

#include "imageio/ImageBuffer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessel {

namespace {

constexpr double kCmPerInch = 2.54;
constexpr double kMarginInches = 0.1;

double Distance(TPoint A, TPoint B) {
    // One operand is made double before subtracting, so far-apart corners can't overflow int.
    return std::hypot(double(B.X) - A.X, double(B.Y) - A.Y);
}

// The size's width and height in inches; pixels have none.
std::pair<double, double> Inches(const TPictureSize& Size) {
    const double k = Size.Unit == luCm ? 1 / kCmPerInch : 1;
    return {Size.Width * k, Size.Height * k};
}

// A frame's coordinates stay far inside int range; anything else is no frame.
std::optional<int> Coordinate(double V) {
    // NaN compares false with the limit, so it needs the isfinite test of its own.
    if (!std::isfinite(V) || std::fabs(V) > 1e8) return std::nullopt;
    return int(std::nearbyint(V));
}

TTransformFrame WithCentre(TTransformFrame F) {
    // C is derived from the corners, so a frame whose corners change has to pass through here
    // again.
    F.C = FrameCentre(F);
    return F;
}

// Whether a picture of W × H pixels (whole numbers) may be made.
bool Fits(double W, double H) {
    // The side limits come first, so only values known to be small reach the int64_t casts. NaN
    // fails the first comparison.
    return W >= 1 && H >= 1 && W <= kMaxImageSide && H <= kMaxImageSide && imageSizeAllowed(int64_t(W), int64_t(H));
}

template <class Map> TTransformFrame MapCorners(const TTransformFrame& F, Map map) {
    return WithCentre({map(F.TL), map(F.BL), map(F.TR), map(F.BR), {}});
}

} // namespace

const std::array<TPictureSize, 5> kStandardPictureSizes = {{
    {"2x3\"", 2, 3, luInch},
    {"4x6\"", 4, 6, luInch},
    {"6x8\"", 6, 8, luInch},
    {"8x10\"", 8, 10, luInch},
    {"10x12\"", 10, 12, luInch},
}};

double TResolutionChoices::Nearest(double Dpi) const {
    // clamp needs its upper bound at or above the lower one, hence the max for a range with Max
    // below Min.
    if (List.empty()) return std::clamp(Dpi, Min, std::max(Min, Max));
    // Of two equally near values the first wins, the lower one in an ascending list: 450 between
    // 300 and 600 gives 300.
    return *std::min_element(List.begin(), List.end(), [Dpi](double A, double B) {
        return std::fabs(A - Dpi) < std::fabs(B - Dpi);
    });
}

double StepDpi(double Value, bool Up, const TResolutionChoices& Choices) {
    // Steps over Table[First..Last] (1-based, as the rules count).
    const auto step = [&](auto Table, int First, int Last) {
        // These starting values hold when nothing in the table exceeds Value: up stays on the last
        // entry and down on the one before it.
        int up = Last, down = Last - 1;
        for (int i = 1; i <= Last; ++i)
            if (Table(i) > Value) {
                up = i;
                down = i - 1;
                break;
            }
        return Up ? Table(std::min(up, Last)) : Table(std::max(down, First));
    };
    if (!Choices.List.empty()) {
        const auto& L = Choices.List;
        return step([&](int i) { return L[size_t(i - 1)]; }, 1, int(L.size()));
    }
    const double lo = std::trunc(Choices.Min), hi = std::trunc(Choices.Max);
    const auto below = [](double Limit) {
        return int(std::count_if(kStandardDpis.begin(), kStandardDpis.end(), [&](int T) { return T < Limit; }));
    };
    // below counts the standard values under a limit, which makes these 1-based positions. A range
    // of 100 to 600 gives first = 4 (150) and last = 9 (400); from 300, up is then 360 and down is
    // 300 itself.
    const int first = below(lo) + 1, last = below(hi);
    // A range such as 610 to 700 lies between two standard values: first is 11 and last 10.
    if (last < first) return Choices.Nearest(std::nearbyint(Value));
    return step([](int i) { return double(kStandardDpis[size_t(i - 1)]); }, first, last);
}

void TPreviewTurn::Flip() {
    Flipped = !Flipped;
    // The flip is applied before the turn, so mirroring an already turned picture equals flipping
    // first and turning the other way: 1 and 3 change places, 0 and 2 stay.
    if (Rotation == 1 || Rotation == 3) Rotation = 4 - Rotation;
}

void TPreviewTurn::TurnCounterClockwise() {
    Rotation = (Rotation + 1) % 4;
}

void TPreviewTurn::TurnClockwise() {
    // Three steps forward are one step back modulo 4, without a negative remainder.
    Rotation = (Rotation + 3) % 4;
}

TPoint FrameCentre(const TTransformFrame& F) {
    // The sums are int: four corners at Coordinate's limit of 1e8 add up to 4e8, still in range.
    return {(F.TL.X + F.BL.X + F.TR.X + F.BR.X) / 4, (F.TL.Y + F.BL.Y + F.TR.Y + F.BR.Y) / 4};
}

std::optional<TTransformFrame> DefaultFrame(const TPictureSize& Size, int W, int H) {
    if (W <= 0 || H <= 0) return std::nullopt;
    int w = W, h = H;
    if (Size.Sized()) {
        // The full width is tried first, and the full height is used if that is too tall. A 4x6
        // size on 850 × 1170 would need a height of 1275, so w becomes 780 and left 35.
        const double tall = std::trunc(Size.Height * W / Size.Width);
        if (tall <= H) {
            h = int(tall);
        } else {
            w = int(std::trunc(Size.Width * H / Size.Height));
        }
    }
    const int left = (W - w) / 2, top = (H - h) / 2;
    return WithCentre({{left, top}, {left, top + h}, {left + w, top}, {left + w, top + h}, {}});
}

std::optional<TTransformFrame> ReshapeFrame(const TTransformFrame& F, const TPictureSize& Size) {
    if (!Size.Sized()) return std::nullopt;
    const double top = Distance(F.TL, F.TR), side = Distance(F.TL, F.BL);
    if (top == 0 || side == 0) return std::nullopt;
    // The factor that stretches the left edge: a top of 200 and a side of 100 with a 4x6 size give
    // k = 3, a side of 300. Adding the same offset to both top corners keeps the edges parallel.
    const double k = top * Size.Height / Size.Width / side;
    const auto dx = Coordinate((F.BL.X - F.TL.X) * k), dy = Coordinate((F.BL.Y - F.TL.Y) * k);
    if (!dx || !dy) return std::nullopt;
    return WithCentre({F.TL, {F.TL.X + *dx, F.TL.Y + *dy}, F.TR, {F.TR.X + *dx, F.TR.Y + *dy}, {}});
}

TTransformFrame DrawnFrame(TPoint P0, TPoint Pointer, const TPictureSize& Size) {
    int x = Pointer.X, y = Pointer.Y;
    if (Size.Sized()) {
        const double k = Size.Height / Size.Width;
        const double dx = double(Pointer.X) - P0.X, dy = double(Pointer.Y) - P0.Y;
        if (std::fabs(dy) > std::fabs(dx) * k)
            y = Coordinate(std::trunc(dx * k + P0.Y)).value_or(y);
        else
            x = Coordinate(std::trunc(dy * k + P0.X)).value_or(x);
    }
    // P0 becomes TL even when the pointer is left of it or above it, so TL need not be the corner
    // nearest the picture's origin.
    return WithCentre({P0, {P0.X, y}, {x, P0.Y}, {x, y}, {}});
}

std::optional<double> ConvertLength(double Value, TLengthUnit From, TLengthUnit To, double Dpi) {
    if (From == To) return Value;
    if ((From == luPixel || To == luPixel) && !(Dpi > 0)) return std::nullopt;
    // Inches are the common step between units: 10 cm at 300 dpi is 3.937 inches, or 1181 pixels.
    const double inches = From == luInch ? Value : From == luCm ? Value / kCmPerInch : Value / Dpi;
    switch (To) {
    case luInch:
        return inches;
    case luCm:
        return inches * kCmPerInch;
    default:
        return std::nearbyint(inches * Dpi);
    }
}

std::optional<double> AutoDpi(const TPictureSize& Size, const TTransformFrame& Frame, double PreviewDpi,
                              const TResolutionChoices& Choices) {
    if (!(PreviewDpi > 0)) return std::nullopt;
    if (Size.Sized() && Size.Unit == luPixel) return PreviewDpi;
    auto [a, b] = Inches(Size);
    if (!Size.Sized()) {
        a = Distance(Frame.TL, Frame.TR) / PreviewDpi;
        b = Distance(Frame.TL, Frame.BL) / PreviewDpi;
    }
    const double s = std::sqrt(a * b);
    if (!(s > 0) || !std::isfinite(s)) return std::nullopt;
    // s is the side of a square with the print's area and t a pixel budget that grows with s until
    // it stops at 8 million, at s = 11. Dividing √t by s gives the resolution that spends it: for
    // 4x6 inches s is about 4.9, t about 5.23 million and the result 467, which steps down to 400
    // over a wide range.
    const double t = std::min(s * 5000000 / 11 + 3000000, 8000000.0);
    return StepDpi(std::nearbyint(std::sqrt(t) / s), false, Choices);
}

std::optional<double> ResolutionCap(const TScanArea& Area, uint64_t MemoryUnits) {
    const double w = Area.Right - Area.Left, h = Area.Bottom - Area.Top;
    if (!(w > 0) || !(h > 0) || MemoryUnits == 0) return std::nullopt;
    // At the cap, 3 bytes × (w × cap) × (h × cap) = MemoryUnits × 2 MB / 2.
    return std::sqrt(double(MemoryUnits) * 1048576.0 / (3 * w * h));
}

std::optional<TFinalScanPlan> PlanFinalScan(const TFinalScanInput& In) {
    const int W = In.PreviewWidth, H = In.PreviewHeight;
    const double r = In.PreviewDpi;
    if (W <= 0 || H <= 0 || !(r > 0) || !(In.Dpi > 0)) return std::nullopt;
    const double top = Distance(In.Frame.TL, In.Frame.TR);
    if (top == 0 || Distance(In.Frame.TL, In.Frame.BL) == 0) return std::nullopt;

    // Back from the preview as shown to the preview as scanned: the turn undone, then the flip.
    const auto raw = [&](TPoint P) {
        TPoint q = P;
        // The inverse of TurnFrame's mappings, with W and H the size before the turn. At W = 850
        // and Rotation 1, the shown point (100, 50) goes back to (800, 100).
        switch (In.Turn.Rotation) {
        case 1:
            q = {W - P.Y, P.X};
            break;
        case 2:
            q = {W - P.X, H - P.Y};
            break;
        case 3:
            q = {P.Y, H - P.X};
            break;
        }
        if (In.Turn.Flipped) q.X = W - q.X;
        return q;
    };
    TFinalScanPlan Plan;
    Plan.RawFrame = MapCorners(In.Frame, raw);
    const TTransformFrame& F = Plan.RawFrame;
    const auto [minX, maxX] = std::minmax({F.TL.X, F.BL.X, F.TR.X, F.BR.X});
    const auto [minY, maxY] = std::minmax({F.TL.Y, F.BL.Y, F.TR.Y, F.BR.Y});
    const double m = std::nearbyint(r * kMarginInches);
    // The margin is in preview pixels, and the box is cut to the preview before becoming inches. A
    // frame wholly outside can leave no area, in which case ResolutionCap yields nothing and there
    // is no plan.
    Plan.Area.Left = std::max((minX - m) / r, 0.0);
    Plan.Area.Top = std::max((minY - m) / r, 0.0);
    Plan.Area.Right = std::min((maxX + m) / r, W / r);
    Plan.Area.Bottom = std::min((maxY + m) / r, H / r);
    const auto cap = ResolutionCap(Plan.Area, In.MemoryUnits);
    if (!cap) return std::nullopt;

    double S = In.Dpi;
    if (In.Size.Sized()) {
        const double R = In.Dpi, w = In.Size.Width;
        const double f = top * R / r; // the frame's width in pixels at R
        const double t = In.Size.Unit == luInch ? R * w : In.Size.Unit == luCm ? R * w / kCmPerInch : w;
        // Scales the resolution so the frame's width yields the print's pixels. A top of 200
        // pixels at 100 dpi for a 4-inch print at 300 gives f = 600, t = 1200 and 600 dpi;
        // stepping up goes strictly above that, to 720 over a wide range.
        S = StepDpi(std::nearbyint(R * t / f), true, In.Choices);
    }
    // The cap holds with or without a size: a free frame at a typed resolution can ask as much.
    if (S > *cap) S = StepDpi(std::nearbyint(*cap), false, In.Choices);
    Plan.Resolution = S;
    return Plan;
}

TTransformFrame FrameInScan(const TFinalScanPlan& Plan, double PreviewDpi, double ScanDpi, double OriginX,
                            double OriginY) {
    return MapCorners(Plan.RawFrame, [&](TPoint P) {
        // Through inches: X = 250 at 100 dpi with an origin of 2.4 inches lands on 60 in a 600 dpi
        // scan. A coordinate out of range becomes 0.
        return TPoint{Coordinate((P.X / PreviewDpi - OriginX) * ScanDpi).value_or(0),
                      Coordinate((P.Y / PreviewDpi - OriginY) * ScanDpi).value_or(0)};
    });
}

TTransformFrame TurnFrame(const TTransformFrame& Frame, const TPreviewTurn& Turn, int& W, int& H) {
    TTransformFrame F = Frame;
    // Flip before turn, the order TurnPicture uses on the pixels, so the frame stays on the same
    // content.
    if (Turn.Flipped) F = MapCorners(F, [&](TPoint P) { return TPoint{W - P.X, P.Y}; });
    const int w = W, h = H;
    switch (Turn.Rotation) {
    case 1:
        F = MapCorners(F, [&](TPoint P) { return TPoint{P.Y, w - P.X}; });
        std::swap(W, H);
        break;
    case 2:
        F = MapCorners(F, [&](TPoint P) { return TPoint{w - P.X, h - P.Y}; });
        break;
    case 3:
        F = MapCorners(F, [&](TPoint P) { return TPoint{h - P.Y, P.X}; });
        std::swap(W, H);
        break;
    }
    return F;
}

std::optional<TCropGeometry> CropGeometry(const TTransformFrame& F, const TPictureSize* Custom) {
    TPoint A = F.TL, B = F.TR;
    // With the edge read left to right the angle lies within −90 to 90 degrees, whichever way the
    // frame was drawn.
    if (B.X < A.X) std::swap(A, B);
    double angle = std::atan2(double(B.Y) - A.Y, double(B.X) - A.X) * 180 / std::numbers::pi;
    const double top = Distance(F.TL, F.TR), side = Distance(F.TL, F.BL);
    double w = std::nearbyint(top), h;
    if (Custom && Custom->Sized()) {
        h = std::nearbyint(w * Custom->Height / Custom->Width);
    } else {
        h = std::nearbyint(side);
        // A steep top edge is taken as a side, which keeps the turn within 45 degrees: 300 × 200
        // at 80° becomes 200 × 300 at −10°. A custom size skips this, so its width stays on the
        // top edge.
        if (angle > 45 || angle < -45) {
            std::swap(w, h);
            angle += angle > 45 ? -90 : 90;
        }
    }
    if (!Fits(w, h)) return std::nullopt;
    return TCropGeometry{int(w), int(h), angle};
}

std::optional<TPixelSize> TargetSize(const TPictureSize& Size, double Dpi, int W, int H, double ScanDpi) {
    double a, b;
    if (Size.Sized()) {
        const double k = Size.Unit == luPixel ? 1 : Size.Unit == luCm ? Dpi / kCmPerInch : Dpi;
        a = std::nearbyint(Size.Width * k);
        b = std::nearbyint(Size.Height * k);
    } else {
        if (!(ScanDpi > 0)) return std::nullopt;
        a = std::nearbyint(W * Dpi / ScanDpi);
        b = std::nearbyint(H * Dpi / ScanDpi);
    }
    if (!Fits(a, b)) return std::nullopt;
    // minmax returns references to a and b, so both must be named variables. A 4x6-inch size at
    // 300 dpi for a result of 1900 × 1250 gives 1800 × 1200; a square result gets the shorter side
    // across.
    const auto [small, large] = std::minmax(a, b);
    return W > H ? TPixelSize{int(large), int(small)} : TPixelSize{int(small), int(large)};
}

} // namespace tessel
