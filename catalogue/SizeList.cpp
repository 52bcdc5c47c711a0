/*
 * Merges two size files into one list, fixed rows first, and computes new sizes from what the user
 * enters. FixedCount_ is the border between the two parts, so the fixed file must be read first.
 * Add and Delete change the list in memory, then write the whole user part back, and undo the
 * change when writing throws.
 */
#include "catalogue/SizeList.h"

#include "imageio/ImageBuffer.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>

namespace tessel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFixedFile = "sizelist.csv";
constexpr const char* kUserFile = "customsizelist.csv";

// The size of one line, or nullopt when it holds none.
std::optional<TCanvasSize> ReadSizeLine(std::string_view Line) {
    // The three numbers are taken from the right end, so commas further left stay in the name:
    // "Wide, tall,150,600,900" is named "Wide, tall".
    const TRightFields Split = SplitFromRight(Line, 4);
    if (!Split.Complete) return std::nullopt;
    const std::optional<int32_t> Dpi = ParseDecimal(Split.Fields[1]);
    const std::optional<int32_t> Width = ParseDecimal(Split.Fields[2]);
    const std::optional<int32_t> Height = ParseDecimal(Split.Fields[3]);
    if (!Dpi || !Width || !Height || *Dpi < 1 || !CanvasSizeAllowed(*Width, *Height)) return std::nullopt;
    return TCanvasSize{std::string(Split.Fields[0]), *Width, *Height, *Dpi};
}

std::string SizeLine(const TCanvasSize& Size) {
    std::string Name = Size.Name;
    std::replace(Name.begin(), Name.end(), '\n', ' '); // a name holds one line
    return Name + "," + std::to_string(Size.Dpi) + "," + std::to_string(Size.Width) + "," +
           std::to_string(Size.Height);
}

// A side in pixels from a real number, or the problem with it.
TSizeProblem SideProblem(double Pixels) {
    if (!(Pixels >= 0.5)) return TSizeProblem::TooSmall; // rounds to less than 1 (NaN too)
    if (Pixels >= kMaxImageSide + 0.5) return TSizeProblem::TooLarge;
    return TSizeProblem::None;
}

} // namespace

// Below is also the index of the first standard not below Dpi, so the result sits at Below - 2,
// held at 0. For 467, nine standards are below and index 7 gives 360; for 60 the result is 50. A
// huge Dpi gives 8000, as 9600 is out of reach.
int32_t StandardDpi(double Dpi) {
    const auto Below = std::count_if(std::begin(kStandardDpis), std::end(kStandardDpis),
                                     [&](int32_t Standard) { return Standard < Dpi; });
    return kStandardDpis[std::max<std::ptrdiff_t>(Below - 1, 1) - 1];
}

// Side is that of a square with the print's area. A 4 × 6 inch print has Side 4.9 and a target of
// about 5.23 million pixels, so about 467 dots per inch, which StandardDpi takes down to 360.
int32_t AutomaticDpi(double WidthInches, double HeightInches) {
    const double Side = std::sqrt(WidthInches * HeightInches);
    const double Pixels = std::min((8'000'000.0 - 3'000'000.0) * Side / 11 + 3'000'000.0, 8'000'000.0);
    return StandardDpi(std::nearbyint(std::sqrt(Pixels) / Side));
}

bool CanvasSizeAllowed(int64_t Width, int64_t Height) {
    // The sides are checked before the product, which therefore stays small enough for 64 bits.
    return Width >= 1 && Height >= 1 && Width <= kMaxImageSide && Height <= kMaxImageSide &&
           Width * Height <= kMaxImagePixels;
}

TSizeResult ComputeCanvasSize(const TSizeRequest& Request) {
    TSizeResult Result;
    // Written as a negated comparison so that NaN is refused as well.
    if (!(Request.Width > 0)) return {TSizeProblem::BadWidth, {}};
    if (!(Request.Height > 0)) return {TSizeProblem::BadHeight, {}};
    double Width, Height;
    int32_t Dpi;
    // Pixel sizes drop their fraction and take 150 as the automatic resolution. Lengths are
    // rounded after conversion: 10 cm at 150 is 590.55, so 591 pixels.
    if (Request.Unit == TSizeUnit::Pixel) {
        Width = std::trunc(Request.Width);
        Height = std::trunc(Request.Height);
        Dpi = Request.AutoDpi ? 150 : Request.Dpi;
    } else {
        const double Inches = Request.Unit == TSizeUnit::Centimetre ? 2.54 : 1;
        const double W = Request.Width / Inches, H = Request.Height / Inches;
        Dpi = Request.AutoDpi ? AutomaticDpi(W, H) : Request.Dpi;
        Width = std::nearbyint(W * Dpi);
        Height = std::nearbyint(H * Dpi);
    }
    if (Dpi < 1) return {TSizeProblem::TooSmall, {}};
    // The sides are tested while still doubles, since casting one outside the range of int32_t is
    // undefined.
    for (const double Side : {Width, Height})
        if (const TSizeProblem Problem = SideProblem(Side); Problem != TSizeProblem::None)
            return {Problem, {}};
    if (!CanvasSizeAllowed(int64_t(Width), int64_t(Height))) return {TSizeProblem::TooLarge, {}};
    Result.Size = {Request.Name, int32_t(Width), int32_t(Height), Dpi};
    return Result;
}

TSizeList::TSizeList(TCatalogueFolder Config) : Config_(std::move(Config)) {
    const auto ReadFile = [&](const char* Name, bool User) {
        fs::path Path;
        const std::optional<TTextFile> File = Config_.ReadText(Name, &Path);
        if (!File) return false;
        if (User) UserEncoding_ = File->Encoding;
        for (size_t i = 0; i < File->Lines.size(); ++i) {
            const std::string& Line = File->Lines[i];
            if (trimBlanks(Line).empty()) continue;
            if (const std::optional<TCanvasSize> Size = ReadSizeLine(Line)) {
                Sizes_.push_back(*Size);
                continue;
            }
            // Rows are counted from 1, blank lines included, so the number matches what a text
            // editor shows.
            BadRows_.push_back({Path, int(i + 1)});
            if (User) KeptUserLines_.push_back(Line);
        }
        return true;
    };
    if (!ReadFile(kFixedFile, false)) return;
    KeepsUserSizes_ = true;
    // Taken between the two reads: whatever is appended after this counts as the user's.
    FixedCount_ = Count();
    ReadFile(kUserFile, true);
}

int32_t TSizeList::DefaultIndex() const {
    if (FixedCount_ > 0) return std::min(6, FixedCount_ - 1);
    return Sizes_.empty() ? -1 : 0;
}

// Names are compared with fixed and user sizes alike, before the measures are looked at, so a
// taken name is reported first.
TSizeProblem TSizeList::Add(const TSizeRequest& Request) {
    const std::string Folded = foldCase(Request.Name);
    if (std::any_of(Sizes_.begin(), Sizes_.end(),
                    [&](const TCanvasSize& S) { return foldCase(S.Name) == Folded; }))
        return TSizeProblem::Duplicate;
    const TSizeResult Result = ComputeCanvasSize(Request);
    if (Result.Problem != TSizeProblem::None) return Result.Problem;
    // The size joins the list before the write because RewriteUserFile takes its rows from Sizes_.
    Sizes_.push_back(Result.Size);
    try {
        RewriteUserFile();
    } catch (...) {
        Sizes_.pop_back();
        throw;
    }
    return TSizeProblem::None;
}

bool TSizeList::Delete(int32_t Index) {
    if (!IsUserSize(Index)) return false;
    const TCanvasSize Removed = Sizes_[size_t(Index)];
    Sizes_.erase(Sizes_.begin() + Index);
    try {
        RewriteUserFile();
    } catch (...) {
        Sizes_.insert(Sizes_.begin() + Index, Removed);
        throw;
    }
    return true;
}

void TSizeList::RewriteUserFile() const {
    std::vector<std::string> Lines;
    for (int32_t i = FixedCount_; i < Count(); ++i)
        Lines.push_back(SizeLine(Sizes_[size_t(i)]));
    // Unreadable lines move behind the sizes whatever their place was; the file keeps the encoding
    // it was read with.
    Lines.insert(Lines.end(), KeptUserLines_.begin(), KeptUserLines_.end());
    Config_.Replace(kUserFile, EncodeTextFile(Lines, UserEncoding_));
}

} // namespace tessel
