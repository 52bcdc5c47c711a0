// Where a scan is written: the file the Scan button hands to the main window, and a save
// to a file the user names.
#pragma once

#include "engine/DocumentFile.h"
#include "imageio/ImageBuffer.h"

#include <filesystem>
#include <optional>

namespace tessel {

// The scan's name in a folder the user chose for it.
inline constexpr const char* kScanFileName = "mirellescantmp.tif";

// A new empty file "scan-XXXXXX.tif" of a name no other file had, made exclusively with
// mode 0600 in the private temporary folder. Throws std::runtime_error.
std::filesystem::path NewPrivateScanFile();

// The kind a file named Name is saved as, by its extension (".jpg", ".jpeg", ".tif",
// ".tiff", ".bmp", any case); nothing for another.
std::optional<TSaveKind> SaveKindOfName(const std::filesystem::path& Name);

// Writes Picture as Kind at Dpi: a new file beside File, checked, then renamed over it.
TSaveResult WriteScanPicture(const ImageBuffer& Picture, const std::filesystem::path& File, TSaveKind Kind,
                             double Dpi);

} // namespace tessel
