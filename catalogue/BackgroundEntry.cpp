/*
 * Encodes each picture to JPEG bytes in memory before touching the disk, through one helper shared
 * by the picture and its thumbnail. The helper changes the caller's buffer, pixels and metadata
 * alike, so a buffer handed in no longer holds its alpha or its own metadata afterwards.
 */
#include "catalogue/BackgroundEntry.h"

#include "catalogue/LibraryFolders.h"
#include "imageio/ImageFile.h"
#include "imageio/JpegFile.h"
#include "platform/FileIO.h"

namespace tessel {

namespace {

void writeJpeg(const ImageMetadata& Source, const std::filesystem::path& Target, ImageBuffer& Picture,
               int Quality) {
    Picture.dropAlpha();
    Picture.metadata() = Source;
    // Must follow the copy above, which brings in the source's own orientation; a viewer would
    // then turn the pixels again.
    Picture.metadata().orientation = 1; // the pixels are upright
    ImageWriteOptions Options;
    Options.jpegQuality = Quality;
    Options.exifSoftware = kLibrarySoftwareText;
    const std::vector<uint8_t> Bytes = encodeJpeg(Picture, Options);
    try {
        writeFileAtomically(Target, Bytes);
    } catch (const std::exception& Failure) {
        // Only failures of the write are turned into ImageFileError here; what encodeJpeg throws
        // passes through unchanged.
        throw ImageFileError(Failure.what());
    }
}

} // namespace

void WriteBackgroundEntry(const ImageMetadata& Source, const std::filesystem::path& TargetPath,
                          ImageBuffer& Thumbnail, ImageBuffer& Picture) {
    writeJpeg(Source, TargetPath, Picture, kBackgroundQuality);
    WriteThumbnailFile(Source, ThumbnailPathOf(TargetPath), Thumbnail);
}

void WriteThumbnailFile(const ImageMetadata& Source, const std::filesystem::path& ThumbnailPath,
                        ImageBuffer& Thumbnail) {
    writeJpeg(Source, ThumbnailPath, Thumbnail, kThumbnailQuality);
}

} // namespace tessel
