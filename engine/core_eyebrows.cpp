// TMyFilter: the eyebrow and eyelash pictures the eyebrow tool paints along the user's
// curves, and the template sets they come from.
#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/PictureFormats.h"
#include "engine/core.h"
#include "engine/core_eyebrows.h"
#include "imageio/ImageFile.h"

namespace tessel {

namespace {

using enum TEyebrowKind;

// The position in this table is the item number used for lookup and error codes: 0 to 7 are
// eyelashes, 8 to 20 male and 21 to 32 female eyebrows. Inserting a set in the middle would
// renumber those after it. Eyebrow sets leave the last two names empty, and Pictures() does not
// return them. Sets may share files, as items 0 and 3 do for the lower lashes.
constexpr std::array<TEyebrowTemplateSet, 33> kSets{{
    {Eyelashes, {"EyeULeft.qvt", "EyeURight.qvt", "EyeLLeft.qvt", "EyeLRight.qvt"}},
    {Eyelashes, {"n006ULeft.qvt", "n006URight.qvt", "n006LLeft.qvt", "n006LRight.qvt"}},
    {Eyelashes, {"n007ULeft.qvt", "n007URight.qvt", "n007LLeft.qvt", "n007LRight.qvt"}},
    {Eyelashes, {"EyeHLeft.qvt", "EyeHRight.qvt", "EyeLLeft.qvt", "EyeLRight.qvt"}},
    {Eyelashes, {"EL005_LU.qvt", "EL005_RU.qvt", "EL005_LL.qvt", "EL005_RL.qvt"}},
    {Eyelashes, {"EL006_LU.qvt", "EL006_RU.qvt", "EL006_LL.qvt", "EL006_RL.qvt"}},
    {Eyelashes, {"EL007_LU.qvt", "EL007_RU.qvt", "EL007_LL.qvt", "EL007_RL.qvt"}},
    {Eyelashes, {"EL008_LU.qvt", "EL008_RU.qvt", "EL008_LL.qvt", "EL008_RL.qvt"}},
    {MaleEyebrows, {"m001l.qvt", "m001r.qvt"}},
    {MaleEyebrows, {"m002l.qvt", "m002r.qvt"}},
    {MaleEyebrows, {"m003l.qvt", "m003r.qvt"}},
    {MaleEyebrows, {"m004l.qvt", "m004r.qvt"}},
    {MaleEyebrows, {"m005l.qvt", "m005r.qvt"}},
    {MaleEyebrows, {"m006l.qvt", "m006r.qvt"}},
    {MaleEyebrows, {"m007l.qvt", "m007r.qvt"}},
    {MaleEyebrows, {"m008l.qvt", "m008r.qvt"}},
    {MaleEyebrows, {"m009l.qvt", "m009r.qvt"}},
    {MaleEyebrows, {"m010l.qvt", "m010r.qvt"}},
    {MaleEyebrows, {"m011l.qvt", "m011r.qvt"}},
    {MaleEyebrows, {"m012l.qvt", "m012r.qvt"}},
    {MaleEyebrows, {"m013l.qvt", "m013r.qvt"}},
    {FemaleEyebrows, {"w001l.qvt", "w001r.qvt"}},
    {FemaleEyebrows, {"w002l.qvt", "w002r.qvt"}},
    {FemaleEyebrows, {"w003l.qvt", "w003r.qvt"}},
    {FemaleEyebrows, {"w004l.qvt", "w004r.qvt"}},
    {FemaleEyebrows, {"w005l.qvt", "w005r.qvt"}},
    {FemaleEyebrows, {"w006l.qvt", "w006r.qvt"}},
    {FemaleEyebrows, {"w007l.qvt", "w007r.qvt"}},
    {FemaleEyebrows, {"w008l.qvt", "w008r.qvt"}},
    {FemaleEyebrows, {"w009l.qvt", "w009r.qvt"}},
    {FemaleEyebrows, {"w010l.qvt", "w010r.qvt"}},
    {FemaleEyebrows, {"w011l.qvt", "w011r.qvt"}},
    {FemaleEyebrows, {"w011l.qvt", "w011r.qvt"}},
}};

// Follows the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5 gives 4.
int roundInt(double v) {
    return int(std::nearbyint(v));
}

// A picture read from its file and checked: its three marker pixels present, the red one
// left of the green one for a left picture and right of it for a right one.
std::unique_ptr<TDABLayer> loadEyebrowPicture(const std::filesystem::path& File, bool IsLeft) {
    ImageBuffer bitmap;
    // Any failure to read is reported as an ImageFileError that names the file, with the original
    // reason at its end.
    try {
        bitmap = LoadPicture(File);
    } catch (const std::exception& e) {
        throw ImageFileError("Cannot load the eyebrow picture \"" + File.string() + "\": " + e.what());
    }
    auto picture = std::make_unique<TDABLayer>(bitmap.width(), bitmap.height());
    picture->LoadFromIEBitmap(bitmap);
    // A picture stored without transparency is given an alpha plane before the markers are looked
    // for.
    if (!picture->HasAlpha()) picture->CreateAlpha();
    const auto markers = TDABLayer::FindEyebrowMarkers(*picture);
    if (!markers)
        throw TDocumentError(
            "The eyebrow picture \"" + File.string() +
            "\" lacks its green, red or blue marker pixel, or has green and red in one column");
    // With red at column 5 and green at 90 the comparison is true, so the picture passes as a left
    // one and is refused as a right one. Equal columns never get here, as the marker search has
    // already failed on them.
    if ((markers->Red.X < markers->Green.X) != IsLeft)
        throw TDocumentError("The eyebrow picture \"" + File.string() + "\" has its red marker on the " +
                             (IsLeft ? "right" : "left") + " of its green one, which does not suit a " +
                             (IsLeft ? "left" : "right") + " picture");
    return picture;
}

// The pictures a paint operation uses must all be there before anything is painted.
void requirePictures(std::initializer_list<const TDABLayer*> Pictures) {
    // Throws at the first null pointer. The callers run this before their first paint call, so a
    // missing picture cannot leave one brow painted and the other not.
    for (const TDABLayer* picture : Pictures)
        if (!picture) throw TDocumentError("No eyebrow pictures are loaded for this template set");
}

// One picture along (S, Mid, E) into Target; the painted area (right and bottom exclusive),
// or none when S = E. Sharpen given: the final rendering, else the preview.
std::optional<TRect> paintPicture(TDABLayer& Target, TDABLayer& Picture, const TBrowHandles& Brow, TPoint Mid,
                                  bool IsLeft, const TEyebrowColour& Colour, std::optional<double> Sharpen) {
    TRect rect{};
    // Only the presence of a value counts: a Sharpen of 0.0 still selects the final rendering.
    // Both calls report the painted area through rect.
    if (Sharpen)
        Target.PaintEyebrow(Picture, Brow.S.X, Brow.S.Y, Mid.X, Mid.Y, Brow.E.X, Brow.E.Y, Brow.Opacity, rect,
                            IsLeft, Colour.ChangeColour, Colour.Colour, Colour.Gamma, *Sharpen);
    else
        Target.PaintEyebrowStroke(Picture, Brow.S.X, Brow.S.Y, Mid.X, Mid.Y, Brow.E.X, Brow.E.Y, Brow.Opacity,
                                  rect, IsLeft, Colour.ChangeColour, Colour.Colour, Colour.Gamma);
    if (RectIsEmpty(rect)) return std::nullopt;
    return rect;
}

// Without A the result is B itself, so no default rectangle at (0, 0) stretches the area.
// Otherwise it is the smallest box around both: (10, 10, 50, 40) and (30, 5, 80, 35) give (10, 5,
// 80, 40).
TRect unite(const std::optional<TRect>& A, const TRect& B) {
    if (!A) return B;
    return {std::min(A->Left, B.Left), std::min(A->Top, B.Top), std::max(A->Right, B.Right),
            std::max(A->Bottom, B.Bottom)};
}

} // namespace

// The table is static, so the span stays valid for the whole run of the program.
std::span<const TEyebrowTemplateSet> EyebrowTemplateSets() {
    return kSets;
}

// Items 0 to 3 give 32, 33, 33 and 34; the last one, 32, gives 63.
int EyebrowTemplateErrorCode(int Item) {
    // The second and third eyelash sets share one number.
    return Item == 0 ? 32 : Item <= 2 ? 33 : 31 + Item;
}

std::optional<std::string> MissingEyebrowTemplatesMessage(int Item, const std::filesystem::path& Folder) {
    std::string names;
    int missing = 0;
    // Item indexes the table unchecked, so it must be from 0 to 32.
    for (std::string_view file : EyebrowTemplateSets()[size_t(Item)].Pictures()) {
        const std::filesystem::path path = Folder / file;
        // The overload with an error code does not throw; a path that cannot be examined yields
        // false and is counted as missing.
        std::error_code ignored;
        if (std::filesystem::exists(path, ignored)) continue;
        // The separator closes one quote and opens the next, and the outer quotes are added at the
        // end. With files a and b of item 9 missing, the text reads: Error: file- 'a' and 'b' are
        // missing. : error 40.
        names += (missing++ ? "' and '" : "") + path.string();
    }
    if (!missing) return std::nullopt;
    return "Error: file- '" + names + (missing == 1 ? "' is missing." : "' are missing.") + " : error " +
           std::to_string(EyebrowTemplateErrorCode(Item));
}

std::array<TBrowHandles, 2> PlaceEyebrowCurves(TPoint LineStart, TPoint LineEnd, TEyebrowKind Kind) {
    // (bx, by) the end with the smaller x; with equal x the line's end.
    const TPoint b = LineStart.X < LineEnd.X ? LineStart : LineEnd;
    // Ordering the ends by x makes dx zero or more, so the result does not depend on the drawing
    // direction unless the line is vertical.
    const TPoint a = LineStart.X < LineEnd.X ? LineEnd : LineStart;
    const int bx = b.X, by = b.Y, dx = a.X - b.X, dy = a.Y - b.Y;
    TBrowHandles left, right;
    left.E = b;
    right.E = a;
    // The control points are offset from the line along its perpendicular (dy, -dx), so they tilt
    // with it. For a line from (0, 0) to (100, 0), the left lash gets S (30, 0), C (15, -10) and
    // LowerC (15, 12), and the right one S (70, 0), C (85, -10) and LowerC (85, 12). Negative y is
    // above the line.
    if (Kind == Eyelashes) {
        left.S = {bx + 3 * dx / 10, by + 3 * dy / 10};
        left.C = {bx + (3 * dx + 2 * dy) / 20, by + (3 * dy - 2 * dx) / 20};
        left.LowerC = {roundInt(0.15 * dx - 0.12 * dy + bx), roundInt(0.15 * dy + 0.12 * dx + by)};
        right.S = {bx + 7 * dx / 10, by + 7 * dy / 10};
        right.C = {bx + (17 * dx + 2 * dy) / 20, by + (17 * dy - 2 * dx) / 20};
        right.LowerC = {bx + roundInt(0.85 * dx - 0.12 * dy), by + roundInt(0.12 * dx + 0.85 * dy)};
    } else {
        // On the same line, the left brow gets S (40, 0), C (10, -10) and LowerC (10, 10), the
        // right one S (60, 0), C (90, -10) and LowerC (90, 10). Products are formed before
        // dividing, so only the final fraction is cut off.
        left.S = {bx + 2 * dx / 5, by + 2 * dy / 5};
        left.C = {bx + (dx + dy) / 10, by + (dy - dx) / 10};
        left.LowerC = {bx + (dx - dy) / 10, by + (dx + dy) / 10};
        right.S = {bx + 3 * dx / 5, by + 3 * dy / 5};
        right.C = {bx + (9 * dx + dy) / 10, by + (9 * dy - dx) / 10};
        right.LowerC = {bx + (9 * dx - dy) / 10, by + (9 * dy + dx) / 10};
    }
    return {left, right};
}

double EyebrowGammaFactor(int Position) {
    const double t = std::abs(Position) / 210.0;
    const double x = 1 + 2.034 * t * t;
    // Position -64 gives about 1.189 and 64 its inverse, about 0.841; 0 gives exactly 1, where
    // both branches meet.
    return Position <= 0 ? x : 1 / x;
}

void TMyFilter::LoadEyebrowPictures4(const std::filesystem::path& UpperLeft,
                                     const std::filesystem::path& UpperRight,
                                     const std::filesystem::path& LowerLeft,
                                     const std::filesystem::path& LowerRight) {
    // All four are loaded into locals first. If any of them throws, the members still hold the
    // previous complete set.
    auto upperLeft = loadEyebrowPicture(UpperLeft, true);
    auto upperRight = loadEyebrowPicture(UpperRight, false);
    auto lowerLeft = loadEyebrowPicture(LowerLeft, true);
    auto lowerRight = loadEyebrowPicture(LowerRight, false);
    FEyebrowLeft = std::move(upperLeft);
    FEyebrowRight = std::move(upperRight);
    FEyebrowLowerLeft = std::move(lowerLeft);
    FEyebrowLowerRight = std::move(lowerRight);
}

// Replaces only the upper pair, again after both have loaded; lower pictures from an earlier
// four-part set stay in place.
void TMyFilter::LoadEyebrowPictures2(const std::filesystem::path& Left, const std::filesystem::path& Right) {
    auto left = loadEyebrowPicture(Left, true);
    auto right = loadEyebrowPicture(Right, false);
    FEyebrowLeft = std::move(left);
    FEyebrowRight = std::move(right);
}

// Afterwards the preview and paint methods throw until pictures are loaded again.
void TMyFilter::FreeEyebrowLayers() {
    FEyebrowLeft.reset();
    FEyebrowRight.reset();
    FEyebrowLowerLeft.reset();
    FEyebrowLowerRight.reset();
}

void TMyFilter::PreviewEyebrows2(const TBrowHandles& Left, const TBrowHandles& Right,
                                 const TEyebrowColour& Colour, TRect& RectLeft, TRect& RectRight) {
    requirePictures({FEyebrowLeft.get(), FEyebrowRight.get()});
    // RectLeft and RectRight are written only if something was painted, so the caller's values
    // survive a brow whose S and E coincide.
    if (auto r = paintPicture(*FTarget, *FEyebrowLeft, Left, Left.C, true, Colour, std::nullopt)) {
        RectLeft = *r;
        MarkChanged(*r);
    }
    if (auto r = paintPicture(*FTarget, *FEyebrowRight, Right, Right.C, false, Colour, std::nullopt)) {
        RectRight = *r;
        MarkChanged(*r);
    }
    ClearRect(FHistoryRect);
    ClearRect(FPendingRect);
}

void TMyFilter::PreviewEyebrows4(const TBrowHandles& Left, const TBrowHandles& Right,
                                 const TEyebrowColour& Colour, TRect& RectLeft, TRect& RectRight) {
    requirePictures(
        {FEyebrowLeft.get(), FEyebrowRight.get(), FEyebrowLowerLeft.get(), FEyebrowLowerRight.get()});
    // Both lids share the ends S and E of the brow and differ only in picture and middle point.
    for (auto [picture, mid] :
         {std::pair{FEyebrowLeft.get(), Left.C}, {FEyebrowLowerLeft.get(), Left.LowerC}})
        if (auto r = paintPicture(*FTarget, *picture, Left, mid, true, Colour, std::nullopt)) MarkChanged(*r);
    // Read after the left pictures are marked and before the right ones are, and assigned even if
    // neither left picture painted anything.
    RectLeft = FDisplayRect;
    // Collects the union of the two right pictures; it stays empty if neither paints, and
    // RectRight is then untouched.
    std::optional<TRect> right;
    for (auto [picture, mid] :
         {std::pair{FEyebrowRight.get(), Right.C}, {FEyebrowLowerRight.get(), Right.LowerC}})
        if (auto r = paintPicture(*FTarget, *picture, Right, mid, false, Colour, std::nullopt)) {
            MarkChanged(*r);
            right = unite(right, *r);
        }
    if (right) RectRight = *right;
    ClearRect(FHistoryRect);
    ClearRect(FPendingRect);
}

void TMyFilter::PaintEyebrows2(const TBrowHandles& Left, const TBrowHandles& Right,
                               const TEyebrowColour& Colour, double Sharpen) {
    requirePictures({FEyebrowLeft.get(), FEyebrowRight.get()});
    // The final rendering marks its areas but, unlike the preview, does not clear FHistoryRect or
    // FPendingRect and reports no rectangles.
    if (auto r = paintPicture(*FTarget, *FEyebrowLeft, Left, Left.C, true, Colour, Sharpen)) MarkChanged(*r);
    if (auto r = paintPicture(*FTarget, *FEyebrowRight, Right, Right.C, false, Colour, Sharpen))
        MarkChanged(*r);
}

void TMyFilter::PaintEyebrows4(const TBrowHandles& Left, const TBrowHandles& Right,
                               const TEyebrowColour& Colour, double Sharpen) {
    requirePictures(
        {FEyebrowLeft.get(), FEyebrowRight.get(), FEyebrowLowerLeft.get(), FEyebrowLowerRight.get()});
    // Both upper pictures are painted before the lower ones, whereas the preview finishes the left
    // eye first. The order matters where pictures overlap, since later ones are painted onto the
    // result of earlier ones. Brow is a reference to the caller's handles, so the table must not
    // outlive this call.
    const struct {
        TDABLayer* Picture;
        const TBrowHandles& Brow;
        TPoint Mid;
        bool IsLeft;
    } order[] = {{FEyebrowLeft.get(), Left, Left.C, true},
                 {FEyebrowRight.get(), Right, Right.C, false},
                 {FEyebrowLowerLeft.get(), Left, Left.LowerC, true},
                 {FEyebrowLowerRight.get(), Right, Right.LowerC, false}};
    for (const auto& step : order)
        if (auto r = paintPicture(*FTarget, *step.Picture, step.Brow, step.Mid, step.IsLeft, Colour, Sharpen))
            MarkChanged(*r);
}

} // namespace tessel
