// The file an import window turns into library entries: its layers (one picture for a
// flat file), their names, the resolution a layered file carries, and the file's
// metadata; the thumbnails of a layer; and writing one layer as an entry.
#pragma once

#include "catalogue/LibraryFolders.h"
#include "imageio/ImageBuffer.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessel {

class TPSDGraphic;

// A layered file's resolution as stored: 16.16 fixed point per unit, units 1 inch and
// 2 centimetre.
struct TSourceResolution {
    uint32_t HRes = 0;
    uint16_t HUnit = 1;
    uint32_t VRes = 0;
    uint16_t VUnit = 1;
};

struct TSourceLayer {
    ImageBuffer Picture; // with alpha where the layer has transparency
    std::string Name;
};

struct TImportSource {
    std::filesystem::path Path;
    std::vector<TSourceLayer> Layers;
    std::optional<TSourceResolution> Resolution;
    int CanvasWidth = 0;
    int CanvasHeight = 0;
    ImageMetadata Metadata; // the file's, carried into background entries
};

// How a load ended.
enum class TSourceLoad {
    Loaded,
    NothingShown, // the file is not one the window takes, or the layered reader refused it
    NoLayers,     // a layered file without layers
};

// True when the bytes are a layered Photoshop file or a TIFF: the formats whose content
// the import windows recognise on their own.
bool IsLayeredOrTiff(std::span<const uint8_t> Bytes);

// Lowercase extension of Path without its dot.
std::string LowerExtension(const std::filesystem::path& Path);

// Opens Path for the import window of Kind. Jackets take a layered file (".psd") or a TIFF
// (".tif", ".tiff") by content and extension. Backgrounds take a layered file, any other
// recognised file as one picture, and a JPEG or bitmap file however it is named;
// anything else throws ImageFileError "File format not supported". Layer names: an empty
// one is "Unnamed" for jackets and stays empty for backgrounds; a flat file's one layer
// is named by the file's name. Throws ImageFileError when the file cannot be read; Out
// is changed only on Loaded and NoLayers.
TSourceLoad LoadImportSource(const std::filesystem::path& Path, TLibraryKind Kind, TImportSource& Out);

// The thumbnails of a layer: the one shown (over a checkerboard when the layer has
// transparency) and the one stored (over white then).
struct TLayerThumbnails {
    ImageBuffer Shown;
    ImageBuffer Stored;
};
TLayerThumbnails MakeLayerThumbnails(const ImageBuffer& Layer);

// Writes layer Index of Source as the jacket template Target with its stored thumbnail;
// a resolution the file carried is given to the template (and to later ones, as the
// template writer keeps it). Throws ImageFileError.
void SaveJacketEntry(const std::filesystem::path& Target, const TImportSource& Source, int Index,
                     const ImageBuffer& StoredThumbnail);

// Gives a layered file's resolution to the templates written from now on.
void UseSourceResolution(const TSourceResolution& Resolution);

// The resolution a layered file carries.
std::optional<TSourceResolution> ResolutionOf(const TPSDGraphic& File);

} // namespace tessel
