/*
 * Turns a type folder into a list of entries, reading the disk anew on each call. Both listing
 * functions walk the folder through forEachFile and keep what decodes to a full-sized thumbnail.
 * ListBackgrounds starts from the ".tmb" files, so a picture without one stays out until
 * RefreshBackgroundThumbnails has made it; that call belongs first when pictures may have been
 * added.
 */
#include "catalogue/LibraryListing.h"

#include "catalogue/BackgroundEntry.h"
#include "catalogue/LibraryFolders.h"
#include "catalogue/Thumbnails.h"
#include "engine/PictureFormats.h"
#include "engine/QvTIFFGraphic.h"
#include "imageio/ImageFile.h"

namespace tessel {

namespace fs = std::filesystem;

namespace {

// Calls Visit(path) for each regular file of Folder named "*" + Extension, in the order
// the file system lists them.
template <class F> void forEachFile(const fs::path& Folder, const char* Extension, F Visit) {
    std::error_code Error;
    for (fs::directory_iterator It(Folder, fs::directory_options::skip_permission_denied, Error), End;
         !Error && It != End; It.increment(Error)) {
        // Kept apart from Error, so one entry whose status cannot be read is skipped without
        // ending the walk.
        std::error_code StatusError;
        if (It->symlink_status(StatusError).type() == fs::file_type::regular &&
            It->path().extension() == Extension)
            Visit(It->path());
    }
}

// An empty file is removed; true then.
bool removedWhenEmpty(const fs::path& File) {
    std::error_code Error;
    // A failed size query sets Error and counts as not empty, so the file is kept. Past this line
    // the answer is true even if the removal fails, and the caller passes the file over either
    // way.
    if (fs::file_size(File, Error) != 0 || Error) return false;
    fs::remove(File, Error);
    return true;
}

bool isThumbnailSized(const ImageBuffer& Picture) {
    return Picture.width() == kThumbnailSide && Picture.height() == kThumbnailSide;
}

} // namespace

std::vector<TLibraryEntry> ListJackets(const fs::path& TypeFolder) {
    std::vector<TLibraryEntry> Entries;
    forEachFile(TypeFolder, kJacketExtension, [&](const fs::path& File) {
        if (removedWhenEmpty(File)) return;
        ImageBuffer Thumbnail;
        try {
            if (!TQvTIFFGraphic().LoadTemplateFile(File, Thumbnail)) return;
        } catch (const ImageFileError&) {
            return;
        }
        if (isThumbnailSized(Thumbnail)) Entries.push_back({File, EntryName(File), std::move(Thumbnail)});
    });
    return Entries;
}

std::vector<TLibraryEntry> ListBackgrounds(const fs::path& TypeFolder) {
    std::vector<TLibraryEntry> Entries;
    forEachFile(TypeFolder, kThumbnailExtension, [&](const fs::path& File) {
        if (removedWhenEmpty(File)) return;
        fs::path Picture = File;
        Picture.replace_extension(kBackgroundExtension);
        if (!IsRegularFile(Picture)) return;
        ImageBuffer Thumbnail;
        try {
            Thumbnail = LoadPicture(File);
        } catch (const ImageFileError&) {
            return;
        }
        if (isThumbnailSized(Thumbnail)) Entries.push_back({Picture, EntryName(Picture), std::move(Thumbnail)});
    });
    return Entries;
}

bool RefreshBackgroundThumbnails(const fs::path& TypeFolder) {
    bool Changed = false;
    std::vector<fs::path> Pictures;
    // Collected first, because the loop below adds and removes files in the folder, and a
    // directory walk need not show such changes consistently.
    forEachFile(TypeFolder, kBackgroundExtension, [&](const fs::path& File) { Pictures.push_back(File); });
    for (const fs::path& Picture : Pictures) {
        const fs::path Thumbnail = ThumbnailPathOf(Picture);
        if (removedWhenEmpty(Picture)) {
            std::error_code Error;
            fs::remove(Thumbnail, Error);
            continue;
        }
        // A thumbnail that exists is kept without a look at its size or age.
        if (IsRegularFile(Thumbnail)) continue;
        // When this throws, thumbnails written so far stay and the orphans are not reached.
        const ImageBuffer Source = LoadPicture(Picture);
        ImageBuffer Fitted = BlankThumbnail();
        FitThumbnail(Source, Fitted);
        WriteThumbnailFile(Source.metadata(), Thumbnail, Fitted);
        Changed = true;
    }
    std::vector<fs::path> Orphans;
    forEachFile(TypeFolder, kThumbnailExtension, [&](const fs::path& File) {
        fs::path Picture = File;
        if (!IsRegularFile(Picture.replace_extension(kBackgroundExtension))) Orphans.push_back(File);
    });
    for (const fs::path& Orphan : Orphans) {
        std::error_code Error;
        // remove stands left of ||, so it runs for each orphan even when Changed is already true.
        Changed = fs::remove(Orphan, Error) || Changed;
    }
    return Changed;
}

} // namespace tessel
