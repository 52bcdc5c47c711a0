/*
 * Names, places, encodes and writes the file of a save, and moves pictures into and out of a
 * document. A save has two halves that report failure as a TSaveResult: encoding builds the
 * metadata and the bytes, then the atomic write puts them under the target name. WriteDocumentFile
 * chains them and stops after a failed encode, so the target is not touched. The folder helpers
 * decide where a save dialog starts and where the working state lives.
 */
#include "engine/DocumentFile.h"

#include "engine/PicturePlanes.h"
#include "engine/core.h"
#include "imageio/ImageFile.h"
#include "platform/Folders.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <vector>

namespace tessel {

namespace fs = std::filesystem;

// Only the last extension is replaced, so trip.v2.jpeg saved as JPEG becomes trip.v2.jpg; a name
// without an extension gains one.
fs::path SaveFileName(const fs::path& FileName, TSaveKind Kind) {
    fs::path Name = FileName;
    Name.replace_extension(Kind == TSaveKind::Tiff ? ".tif" : Kind == TSaveKind::Bmp ? ".bmp" : ".jpg");
    return Name;
}

fs::path SaveStartFolder(const TFixedSaveFolder& Fixed, const fs::path& DocumentFile,
                         const fs::path& Fallback) {
    // The error_code overloads make an unreachable folder count as missing instead of throwing, so
    // the next choice is tried.
    std::error_code Error;
    if (Fixed.Use && !Fixed.Folder.empty() && fs::is_directory(Fixed.Folder, Error)) return Fixed.Folder;
    const fs::path Folder = DocumentFile.parent_path();
    if (Folder.empty() || !fs::is_directory(Folder, Error)) return Fallback;
    // The private temporary folder (a scan is opened from there) goes at exit.
    try {
        const fs::path Private = privateTempFolder();
        // The paths are compared component by component. Reaching the end of Private means Folder
        // is that folder or lies below it; a sibling whose name merely starts alike does not
        // match.
        const auto [End, Rest] = std::mismatch(Private.begin(), Private.end(), Folder.begin(), Folder.end());
        if (End == Private.end()) return Fallback;
    } catch (const std::exception&) {
        // Without a private folder nothing lies in it.
    }
    return Folder;
}

fs::path WorkingStateFolder() {
    const fs::path Folder = runtimeFolder() / "Qv";
    std::error_code Error;
    // The result is not looked at, since an existing folder is fine; the check below decides. It
    // uses symlink_status, so a link called Qv is refused even when it leads to a folder.
    fs::create_directory(Folder, Error);
    if (!fs::is_directory(fs::symlink_status(Folder, Error)))
        throw std::runtime_error("Cannot create " + Folder.string());
    return Folder;
}

namespace {

int ErrorOfStep(const AtomicWriteError& Error) {
    switch (Error.step) {
    case AtomicWriteStep::Create:
    case AtomicWriteStep::Write:
        return kSaveIOError;
    // Verification fails in two ways: ENOENT means the written file is gone, and any other error
    // is reported as an empty or short file.
    case AtomicWriteStep::Verify:
        return Error.error == ENOENT ? kSaveMissing : kSaveEmpty;
    case AtomicWriteStep::Replace:
        return kSaveNotReplaced;
    }
    return kSaveOtherError;
}

std::vector<uint8_t> EncodeForSave(ImageBuffer& Picture, const TSaveOptions& Options) {
    ImageMetadata& Meta = Picture.metadata();
    // Starts from blank metadata, so only what is set below reaches the encoder, whatever the
    // picture carried.
    Meta = ImageMetadata{};
    if (Options.Source) {
        Meta.markers = Options.Source->markers;
        Meta.dpiX = Options.Source->dpiX;
        Meta.dpiY = Options.Source->dpiY;
    }
    // The pixels are upright whatever the source's tag said.
    Meta.orientation = 1;
    // Must follow the copy from Source, so that a known document resolution wins over the photo's
    // own.
    if (Options.Dpi > 0) Meta.dpiX = Meta.dpiY = Options.Dpi;
    // The profile comes from Options alone. An empty one leaves icc empty, which also turns
    // embedIcc off below.
    Meta.icc.assign(Options.Profile.begin(), Options.Profile.end());

    ImageWriteOptions Write;
    Write.jpegQuality = 100;
    if (Options.Source && Options.Source->jpegEncoding)
        Write.jpegSampling = Options.Source->jpegEncoding->sampling;
    Write.carryMarkers = true;
    Write.embedIcc = !Meta.icc.empty();
    const ImageFormat Format = Options.Kind == TSaveKind::Tiff  ? ImageFormat::Tiff
                               : Options.Kind == TSaveKind::Bmp ? ImageFormat::Bmp
                                                                : ImageFormat::Jpeg;
    return encodeImage(Picture, Format, Write);
}

} // namespace

TEncodedDocument EncodeDocumentFile(ImageBuffer Picture, const TSaveOptions& Options) {
    TEncodedDocument Encoded;
    try {
        Encoded.Bytes = EncodeForSave(Picture, Options);
    } catch (const std::exception& Error) {
        Encoded.Result = {kSaveOtherError, Error.what()};
        return Encoded;
    }
    // An encoder that returns no bytes without throwing still counts as a failure, so an empty
    // file never goes on to the write.
    if (Encoded.Bytes.empty()) Encoded.Result = {kSaveEmpty, {}};
    return Encoded;
}

TSaveResult WriteEncodedDocument(std::span<const uint8_t> Bytes, const fs::path& FileName,
                                 const BeforeReplaceStep& BeforeReplace) {
    try {
        writeFileAtomically(FileName, Bytes, BeforeReplace);
    } catch (const AtomicWriteError& Error) {
        return {ErrorOfStep(Error), Error.what()};
    } catch (const std::exception& Error) {
        return {kSaveOtherError, Error.what()};
    }
    return {};
}

TSaveResult WriteDocumentFile(ImageBuffer Picture, const fs::path& FileName, const TSaveOptions& Options,
                              const BeforeReplaceStep& BeforeReplace) {
    const TEncodedDocument Encoded = EncodeDocumentFile(std::move(Picture), Options);
    if (!Encoded.Result.Ok()) return Encoded.Result;
    return WriteEncodedDocument(Encoded.Bytes, FileName, BeforeReplace);
}

ImageBuffer DocumentPicture(const TMyFilter& Document) {
    ImageBuffer Picture(Document.GetWidth(), Document.GetHeight());
    // The layer the host would take back.
    ExportPicture(*Document.FTarget, Picture);
    return Picture;
}

std::unique_ptr<TMyFilter> CreateDocumentFromPicture(const ImageBuffer& Picture,
                                                     const ImageMetadata* Params) {
    return TMyFilter::CreateFromPicture(Picture, Params);
}

} // namespace tessel
