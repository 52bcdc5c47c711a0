/*
 * Turns a picture file into named layers that an import window can offer, and writes a chosen
 * layer out as a jacket template. LoadImportSource reads the whole file into memory once, then
 * takes the layered or the flat route by extension, content and library kind. Both routes fill the
 * same structure, so later steps need not know where a layer came from. MakeLayerThumbnails gives
 * the picture to show and the one that SaveJacketEntry stores with the entry.
 */
#include "catalogue/ImportSource.h"

#include "catalogue/Thumbnails.h"
#include "engine/Bmp2Tiff.h"
#include "engine/PSDGraphic.h"
#include "imageio/ImageFile.h"
#include "platform/FileIO.h"
#include "platform/Text.h"

namespace tessel {

namespace {

// 2 × 1,073,741,824 = 2,147,483,648 bytes, the limit handed to the reader.
constexpr uint64_t kMaxSourceBytes = 2ull << 30;

// Any standard exception from the read is rethrown as ImageFileError with its text kept, so
// callers have one type to catch.
std::vector<uint8_t> readSource(const std::filesystem::path& Path) {
    try {
        return readFileBytes(Path, kMaxSourceBytes);
    } catch (const std::exception& Failure) {
        throw ImageFileError(Failure.what());
    }
}

TImportSource layeredSource(const std::filesystem::path& Path, const TPSDGraphic& File, TLibraryKind Kind) {
    TImportSource Source;
    Source.Path = Path;
    for (int I = 0; I < File.LayerCount(); ++I) {
        TSourceLayer& Layer = Source.Layers.emplace_back();
        File.GetLayerBitmap(I, Layer.Picture);
        Layer.Name = File.GetLayerName(I);
        if (Layer.Name.empty() && Kind == TLibraryKind::Jackets) Layer.Name = "Unnamed";
    }
    Source.Resolution = ResolutionOf(File);
    Source.CanvasWidth = File.GetCanvasRect().Right;
    Source.CanvasHeight = File.GetCanvasRect().Bottom;
    Source.Metadata = File.Picture().metadata();
    return Source;
}

TImportSource flatSource(const std::filesystem::path& Path, ImageBuffer Picture) {
    TImportSource Source;
    Source.Path = Path;
    // Size and metadata are taken before the picture is moved into the layer list; afterwards
    // Picture no longer holds them.
    Source.CanvasWidth = Picture.width();
    Source.CanvasHeight = Picture.height();
    Source.Metadata = Picture.metadata();
    Source.Layers.push_back({std::move(Picture), Path.filename().string()});
    return Source;
}

} // namespace

bool IsLayeredOrTiff(std::span<const uint8_t> Bytes) {
    return TPSDGraphic::CanLoadStream(Bytes) || detectFormat(Bytes.data(), Bytes.size()) == ImageFormat::Tiff;
}

std::string LowerExtension(const std::filesystem::path& Path) {
    const std::string Extension = Path.extension().string();
    // "Photo.PSD" has the extension ".PSD" and gives "psd". The empty case is kept apart because
    // substr(1) throws on an empty string.
    return foldCase(Extension.empty() ? Extension : Extension.substr(1));
}

std::optional<TSourceResolution> ResolutionOf(const TPSDGraphic& File) {
    TSourceResolution R;
    if (!File.GetResolutionInfo(R.HRes, R.HUnit, R.VRes, R.VUnit)) return std::nullopt;
    return R;
}

TSourceLoad LoadImportSource(const std::filesystem::path& Path, TLibraryKind Kind, TImportSource& Out) {
    const std::vector<uint8_t> Bytes = readSource(Path);
    const std::string Extension = LowerExtension(Path);
    const bool Recognised = IsLayeredOrTiff(Bytes);
    TImportSource Source;
    // Name and content must both match. Layered content under another extension falls through to
    // the branches below, where it can become only a single flat picture.
    if (Extension == "psd" && TPSDGraphic::CanLoadStream(Bytes)) {
        TPSDGraphic File;
        File.LoadFromStream(Bytes);
        if (!File.LoadOK()) return TSourceLoad::NothingShown;
        Source = layeredSource(Path, File, Kind);
    } else if (Kind == TLibraryKind::Jackets) {
        if (!Recognised || (Extension != "tif" && Extension != "tiff")) return TSourceLoad::NothingShown;
        Source = flatSource(Path, decodeImage(Bytes.data(), Bytes.size()));
    } else {
        const ImageFormat Format = detectFormat(Bytes.data(), Bytes.size());
        if (!Recognised && Format != ImageFormat::Jpeg && Format != ImageFormat::Bmp)
            throw ImageFileError("File format not supported");
        Source = flatSource(Path, decodeImage(Bytes.data(), Bytes.size()));
    }
    // Out is assigned after the last step that can refuse or throw, so a failed load leaves the
    // caller's earlier source intact.
    Out = std::move(Source);
    return Out.Layers.empty() ? TSourceLoad::NoLayers : TSourceLoad::Loaded;
}

TLayerThumbnails MakeLayerThumbnails(const ImageBuffer& Layer) {
    TLayerThumbnails Thumbnails{BlankThumbnail(), {}};
    FitThumbnail(Layer, Thumbnails.Shown);
    // The copy is taken before compositing, which keeps the checkerboard out of the stored
    // thumbnail.
    Thumbnails.Stored = Thumbnails.Shown;
    if (Layer.hasAlpha()) {
        CompositeOnChecker(Thumbnails.Shown);
        CompositeOnWhite(Thumbnails.Stored);
    }
    return Thumbnails;
}

void UseSourceResolution(const TSourceResolution& Resolution) {
    // The file's units 1 (inch) and 2 (centimetre) are the template's 2 and 3.
    SetTemplateResolution(Resolution.HRes, uint16_t(Resolution.HUnit + 1), Resolution.VRes,
                          uint16_t(Resolution.VUnit + 1));
}

void SaveJacketEntry(const std::filesystem::path& Target, const TImportSource& Source, int Index,
                     const ImageBuffer& StoredThumbnail) {
    // The resolution has to be set before the template is written. An Index outside the layers,
    // negative ones included, makes at() throw std::out_of_range.
    if (Source.Resolution) UseSourceResolution(*Source.Resolution);
    SaveTemplateFile(Target, Source.Layers.at(size_t(Index)).Picture, StoredThumbnail);
}

} // namespace tessel
