// The print sizes both garment pickers offer: the fixed ones of "Config/sizelist.csv",
// then the user's own of "Config/customsizelist.csv". One size a line: the name (which
// may hold commas), then ",%d,%d,%d" with the resolution in dots per inch, the width and
// the height in pixels.
#pragma once

#include "catalogue/CatalogueFolder.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

struct TCanvasSize {
    std::string Name;
    int32_t Width = 0, Height = 0, Dpi = 0;
    bool operator==(const TCanvasSize&) const = default;
};

// A line of a size file that holds no usable size: too few fields, a number that is not
// one, a resolution below 1, or a side below 1 pixel or larger than a picture may be.
struct TBadSizeRow {
    std::filesystem::path File;
    int Line = 0;
};

enum class TSizeUnit { Inch = 0, Centimetre = 1, Pixel = 2 };

// What the new-size dialog gives: a name, a width and height in Unit, and either the
// automatic resolution or Dpi.
struct TSizeRequest {
    std::string Name;
    double Width = 4, Height = 6;
    TSizeUnit Unit = TSizeUnit::Inch;
    bool AutoDpi = true;
    int32_t Dpi = 150;
};

// Why a size is not added.
enum class TSizeProblem {
    None,
    Duplicate, // a size of that name exists, whatever its letter case
    BadWidth,  // the width given is not above 0
    BadHeight, // the height given is not above 0
    TooSmall,  // a side comes to less than one pixel
    TooLarge,  // a side or the whole is more than a picture may hold
};

// The resolutions sizes snap to, ascending.
inline constexpr int32_t kStandardDpis[] = {50,   72,   96,   150,  200,  240,  300,  360,
                                            400,  600,  720,  800,  1200, 1600, 1800, 2400,
                                            3200, 4000, 4800, 5600, 6400, 7200, 8000, 9600};
// The standard resolution two places below the first one not below Dpi, never below the
// first (50).
int32_t StandardDpi(double Dpi);

// The automatic resolution of a print WidthInches × HeightInches: about three million
// pixels for a tiny print, growing with its side to eight million at 11 inches, snapped
// down by StandardDpi.
int32_t AutomaticDpi(double WidthInches, double HeightInches);

// The size a request gives, or the problem with it (names are not compared here).
struct TSizeResult {
    TSizeProblem Problem = TSizeProblem::None;
    TCanvasSize Size;
};
TSizeResult ComputeCanvasSize(const TSizeRequest& Request);

// True when a canvas of Width × Height pixels may be made.
bool CanvasSizeAllowed(int64_t Width, int64_t Height);

class TSizeList {
public:
    // Without "sizelist.csv" neither file is read. Lines that hold no size are left out
    // and listed in BadRows; blank lines are skipped. Throws TCatalogueError (Unreadable).
    explicit TSizeList(TCatalogueFolder Config = TCatalogueFolder::Data("Config"));

    const std::vector<TCanvasSize>& Sizes() const { return Sizes_; }
    int32_t Count() const { return int32_t(Sizes_.size()); }
    int32_t FixedSizeCount() const { return FixedCount_; }
    int32_t UserSizeCount() const { return Count() - FixedCount_; }
    bool IsUserSize(int32_t Index) const { return Index >= FixedCount_ && Index < Count(); }
    // The row chosen when none is remembered: the seventh, or the last fixed row of a
    // shorter list; −1 when there are no rows.
    int32_t DefaultIndex() const;
    const std::vector<TBadSizeRow>& BadRows() const { return BadRows_; }
    // False without "sizelist.csv": the user's sizes are then not read, nor worth adding.
    bool KeepsUserSizes() const { return KeepsUserSizes_; }

    // Appends the size a request gives and rewrites the user file. Returns the problem
    // that keeps it out (nothing changes then). Throws TCatalogueError when the file
    // cannot be written; the list is then as before.
    TSizeProblem Add(const TSizeRequest& Request);
    // Removes a user size and rewrites the user file; false (nothing done) for a fixed
    // row or an index outside. Throws as Add.
    bool Delete(int32_t Index);

private:
    void RewriteUserFile() const;

    TCatalogueFolder Config_;
    std::vector<TCanvasSize> Sizes_;
    int32_t FixedCount_ = 0;
    bool KeepsUserSizes_ = false;
    std::vector<TBadSizeRow> BadRows_;
    // Lines of the user file that hold no size: written back after the sizes, so saving
    // loses nothing the user had.
    std::vector<std::string> KeptUserLines_;
    TTextEncoding UserEncoding_ = TTextEncoding::Utf8;
};

} // namespace tessel
