// Library backgrounds written for the tests of the change of background.
#pragma once

#include "catalogue/BackgroundEntry.h"
#include "catalogue/LibraryFolders.h"
#include "catalogue/Thumbnails.h"
#include "imageio/ImageBuffer.h"

#include <filesystem>
#include <string>

namespace tessel {

// A background of the user's library, in its own type: a sunset gradient with its
// thumbnail, written as the library's import writes entries.
inline void AddLibraryBackground(const std::string& Type, const std::string& Name, int W, int H) {
    ImageBuffer Picture(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t* P = Picture.row(y) + 3 * x;
            P[0] = uint8_t(60 + 120 * y / H);  // blue
            P[1] = uint8_t(90 + 60 * x / W);   // green
            P[2] = uint8_t(200 - 100 * y / H); // red
        }
    ImageBuffer Thumbnail = BlankThumbnail();
    FitThumbnail(Picture, Thumbnail);
    const std::filesystem::path Folder = LibraryRoot(TLibraryKind::Backgrounds) / Type;
    std::filesystem::create_directories(Folder);
    WriteBackgroundEntry({}, Folder / (Name + kBackgroundExtension), Thumbnail, Picture);
}

} // namespace tessel
