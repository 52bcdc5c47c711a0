// The parameters of a working-state folder ("param.par"), read and written apart from
// the document so the reader can be tested and fuzzed on its own.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core.h"

namespace tessel {

struct TStateParams {
    int Width = 0;
    int Height = 0;
    int Dpi = 0;
    int Step = 0;
    int PrevStep = 0;
    int FaceWidth = 0;
    TPoint FacePos;
    int RWidth = 0;
    bool IsSelected = false;
    TRetouchParams Retouch;
    // The frame corners of the turned or transformed original and output; all (0, 0)
    // for a layer that was never turned.
    std::array<TPoint, 4> OriginalCorners{};
    std::array<TPoint, 4> OutputCorners{};
};

// Lines "key,value[,value]" ended by CR LF; reals always with '.'.
std::string FormatStateParams(const TStateParams& Params);
// Keys in any case; unknown keys and lines with the wrong number of fields are ignored;
// a real written with a decimal comma (one field more) is read too. Values not read are
// 0, prlighttype 1. Throws TDocumentError for a malformed number.
TStateParams ParseStateParams(std::string_view Text);
// The file's parameters; a missing file gives every value 0 (prlighttype included).
// Throws TDocumentError for an unreadable or oversized file or a malformed number.
TStateParams ReadStateParams(const std::filesystem::path& File);

} // namespace tessel
