#include "engine/DocumentFile.h"

#include "engine/core.h"
#include "imageio/ImageFile.h"
#include "platform/Parallel.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace tessel {

namespace fs = std::filesystem;

fs::path SaveFileName(const fs::path& FileName, TSaveKind Kind) {
    fs::path Name = FileName;
    Name.replace_extension(Kind == TSaveKind::Tiff ? ".tif" : ".jpg");
    return Name;
}

namespace {

int ErrorOfStep(const AtomicWriteError& Error) {
    switch (Error.step) {
    case AtomicWriteStep::Create:
    case AtomicWriteStep::Write:
        return kSaveIOError;
    case AtomicWriteStep::Verify:
        return Error.error == ENOENT ? kSaveMissing : kSaveEmpty;
    case AtomicWriteStep::Replace:
        return kSaveNotReplaced;
    }
    return kSaveOtherError;
}

std::vector<uint8_t> EncodeForSave(ImageBuffer& Picture, const TSaveOptions& Options) {
    ImageMetadata& Meta = Picture.metadata();
    Meta = ImageMetadata{};
    if (Options.Source) {
        Meta.markers = Options.Source->markers;
        Meta.dpiX = Options.Source->dpiX;
        Meta.dpiY = Options.Source->dpiY;
    }
    // The pixels are upright whatever the source's tag said.
    Meta.orientation = 1;
    if (Options.Dpi > 0) Meta.dpiX = Meta.dpiY = Options.Dpi;
    Meta.icc.assign(Options.Profile.begin(), Options.Profile.end());

    ImageWriteOptions Write;
    Write.jpegQuality = 100;
    if (Options.Source && Options.Source->jpegEncoding)
        Write.jpegSampling = Options.Source->jpegEncoding->sampling;
    Write.carryMarkers = true;
    Write.embedIcc = !Meta.icc.empty();
    return encodeImage(Picture, Options.Kind == TSaveKind::Tiff ? ImageFormat::Tiff : ImageFormat::Jpeg,
                       Write);
}

} // namespace

TSaveResult WriteDocumentFile(ImageBuffer Picture, const fs::path& FileName, const TSaveOptions& Options,
                              const BeforeReplaceStep& BeforeReplace) {
    std::vector<uint8_t> Bytes;
    try {
        Bytes = EncodeForSave(Picture, Options);
    } catch (const std::exception& Error) {
        return {kSaveOtherError, Error.what()};
    }
    if (Bytes.empty()) return {kSaveEmpty, {}};
    try {
        writeFileAtomically(FileName, Bytes, BeforeReplace);
    } catch (const AtomicWriteError& Error) {
        return {ErrorOfStep(Error), Error.what()};
    } catch (const std::exception& Error) {
        return {kSaveOtherError, Error.what()};
    }
    return {};
}

ImageBuffer DocumentPicture(const TMyFilter& Document) {
    const int W = Document.GetWidth(), H = Document.GetHeight();
    // Every byte is written by the export: no need to clear the planes first.
    LargeBytes R(size_t(W) * H), G(R.size()), B(R.size());
    Document.ExportPlanes(R.data(), G.data(), B.data(), W, H);
    ImageBuffer Picture(W, H);
    constexpr int kRowsPerJob = 64;
    parallelFor(size_t((H + kRowsPerJob - 1) / kRowsPerJob), [&](size_t Job) {
        const int Last = std::min(H, int(Job + 1) * kRowsPerJob);
        for (int y = int(Job) * kRowsPerJob; y < Last; ++y) {
            uint8_t* Row = Picture.row(y);
            const size_t Base = size_t(y) * W;
            for (int x = 0; x < W; ++x) {
                Row[3 * x] = B[Base + x];
                Row[3 * x + 1] = G[Base + x];
                Row[3 * x + 2] = R[Base + x];
            }
        }
    });
    return Picture;
}

std::unique_ptr<TMyFilter> CreateDocumentFromPicture(const ImageBuffer& Picture,
                                                     const ImageMetadata* Params) {
    std::vector<uint8_t> R, G, B;
    SplitBitmapPlanes(Picture, R, G, B);
    return TMyFilter::CreateFromPlanes(R.data(), G.data(), B.data(), Picture.width(), Picture.height(),
                                       Params);
}

} // namespace tessel
