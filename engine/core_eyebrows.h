// The eyebrow and eyelash template sets shipped beside the program, and where the eyebrow
// tool first puts the curves of both brows. The document loads and paints the pictures
// (TMyFilter::LoadEyebrowPictures2/4 and the paint operations in core_eyebrows.cpp).
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core.h"

namespace tessel {

// The template folder, relative to the program folder.
inline constexpr std::string_view EyebrowTemplateFolder = "StoredImages/eyebrows";

enum class TEyebrowKind { Eyelashes, MaleEyebrows, FemaleEyebrows };

// One item of the eyebrow tool's template list. Eyelash sets have four pictures (upper
// left, upper right, lower left, lower right), eyebrow sets two (left, right); the
// pictures are template files in EyebrowTemplateFolder.
struct TEyebrowTemplateSet {
    TEyebrowKind Kind;
    std::array<std::string_view, 4> Files;

    bool FourPart() const { return Kind == TEyebrowKind::Eyelashes; }
    std::span<const std::string_view> Pictures() const { return {Files.data(), FourPart() ? 4u : 2u}; }
};

// The 33 items in the order of the list.
std::span<const TEyebrowTemplateSet> EyebrowTemplateSets();

// The error number shown when item Item's files are missing (32 to 63).
int EyebrowTemplateErrorCode(int Item);

// When some of item Item's pictures are not in Folder: the message that names each missing
// file, followed by " : error " and the item's error number. Nothing when all are there.
std::optional<std::string> MissingEyebrowTemplatesMessage(int Item, const std::filesystem::path& Folder);

// The curves of the left and right brow placed along a line the user drew across both
// brows (either direction): S at the inner end, E at the outer end of each brow, C above
// the chord and LowerC below it. Eyelash sets sit closer to the line's middle with a
// rounder lid. Opacity is left to the caller.
std::array<TBrowHandles, 2> PlaceEyebrowCurves(TPoint LineStart, TPoint LineEnd, TEyebrowKind Kind);

// The gamma the pictures are painted with for the gamma slider at Position (-64..128):
// x = 1 + 2.034 (|Position| / 210)^2, x at or below 0 and 1 / x above, so that opposite
// positions darken and lighten by the same amount.
double EyebrowGammaFactor(int Position);

} // namespace tessel
