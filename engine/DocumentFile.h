// Pictures in and out of the photo document: the file a save writes, the save itself
// (written beside the target, checked, then renamed over it) and its error codes.
#pragma once

#include "imageio/ImageBuffer.h"
#include "platform/FileIO.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tessel {

class TMyFilter;

// The file kinds a save writes, in the order of the save dialogs' types (the main window's
// offers the first two).
enum class TSaveKind { Jpeg = 0, Tiff = 1, Bmp = 2 };

// The name a save of Kind writes for the name the user gave: its extension replaced by
// ".jpg", ".tif" or ".bmp" (portrait.JPG and portrait.jpeg give portrait.jpg, scan.bmp
// saved as TIFF gives scan.tif). The overwrite question and the write both use it.
std::filesystem::path SaveFileName(const std::filesystem::path& FileName, TSaveKind Kind);

// The preferences' fixed folder for Save As.
struct TFixedSaveFolder {
    bool Use = false;
    std::filesystem::path Folder;
};

// The folder Save As starts in: the fixed folder when it is used and exists, else the folder
// of the document's file when it exists and is not the private temporary folder or in it,
// else Fallback.
std::filesystem::path SaveStartFolder(const TFixedSaveFolder& Fixed,
                                      const std::filesystem::path& DocumentFile,
                                      const std::filesystem::path& Fallback);

// The folder the document's working state is saved to and restored from: "Qv" in the
// user's own runtime folder, created when missing ("Cannot create " + folder when it cannot be).
std::filesystem::path WorkingStateFolder();

// Error codes of a save shown to the user.
inline constexpr int kSaveOk = 0;
inline constexpr int kSaveEmpty = 18;       // the written file is empty or short
inline constexpr int kSaveMissing = 19;     // the written file cannot be found
inline constexpr int kSaveIOError = 20;     // the system refused to create or write it
inline constexpr int kSaveOtherError = 21;  // anything else (the picture could not be encoded)
inline constexpr int kSaveNotReplaced = 22; // the new file could not be moved to the name

struct TSaveOptions {
    TSaveKind Kind = TSaveKind::Jpeg;
    // The opened photo's parameters: its markers are carried over, its resolution kept
    // unless Dpi is set. Null for none.
    const ImageMetadata* Source = nullptr;
    std::span<const uint8_t> Profile{}; // embedded when not empty
    double Dpi = 0;                     // the document's resolution, 0 when unknown
};

struct TSaveResult {
    int Error = kSaveOk;
    std::string Reason; // the system's or the encoder's text of a failure
    bool Ok() const { return Error == kSaveOk; }
};

// Writes Picture (upright) as Options.Kind to FileName (already a SaveFileName): JPEG at
// quality 100, YCbCr, the source's chroma sampling; orientation 1; the profile and the
// resolution. The file is made exclusively beside FileName, synced and checked, and only
// then renamed over it, keeping the old file's permissions; on failure the old file is
// untouched and no work file remains. BeforeReplace runs just before the rename.
TSaveResult WriteDocumentFile(ImageBuffer Picture, const std::filesystem::path& FileName,
                              const TSaveOptions& Options, const BeforeReplaceStep& BeforeReplace = {});
// WriteDocumentFile in its two halves, for callers that encode while another file is
// written: the file's bytes (empty, with the error, when the picture cannot be encoded),
// then their write.
struct TEncodedDocument {
    std::vector<uint8_t> Bytes;
    TSaveResult Result;
};
TEncodedDocument EncodeDocumentFile(ImageBuffer Picture, const TSaveOptions& Options);
TSaveResult WriteEncodedDocument(std::span<const uint8_t> Bytes, const std::filesystem::path& FileName,
                                 const BeforeReplaceStep& BeforeReplace = {});

// The document's photo at full size as an image buffer (what the host would take back).
ImageBuffer DocumentPicture(const TMyFilter& Document);

// A new document of Picture's pixels with Params as its I/O parameters.
std::unique_ptr<TMyFilter> CreateDocumentFromPicture(const ImageBuffer& Picture, const ImageMetadata* Params);

} // namespace tessel
