// The entries of one type folder with their thumbnails, and the clean-up that goes with
// listing: empty files are removed; files that cannot be read are left alone and not
// listed.
#pragma once

#include "imageio/ImageBuffer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tessel {

struct TLibraryEntry {
    std::filesystem::path Path; // the ".qvt", or a background's ".qvj"
    std::string Name;           // the file name without extension
    ImageBuffer Thumbnail;      // 96 × 96
};

// The jackets of TypeFolder in the order the file system lists them: every regular
// "*.qvt" whose thumbnail page is one of our templates' and 96 × 96. An empty ".qvt" is
// deleted; one the reader refuses or cannot read, or with a thumbnail of another size,
// stays on disk unlisted.
std::vector<TLibraryEntry> ListJackets(const std::filesystem::path& TypeFolder);

// The backgrounds of TypeFolder: every regular "*.tmb" with a ".qvj" of the same name
// and a 96 × 96 picture. An empty ".tmb" is deleted; an orphan or unreadable one stays
// on disk unlisted.
std::vector<TLibraryEntry> ListBackgrounds(const std::filesystem::path& TypeFolder);

// Rebuilds the thumbnails of TypeFolder's backgrounds: an empty ".qvj" is deleted with
// its ".tmb"; a ".qvj" without ".tmb" gets one; an orphan ".tmb" is deleted. True when a
// ".tmb" was written or an orphan deleted. A ".qvj" that cannot be read ends the
// rebuild with the reader's ImageFileError.
bool RefreshBackgroundThumbnails(const std::filesystem::path& TypeFolder);

} // namespace tessel
