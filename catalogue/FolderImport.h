// Importing every suitable file of a folder into one type of a library in one run. A
// layered file needs a layer: the run asks its host once per layer count and keeps an
// answer the user wants kept for every later file with as many layers.
#pragma once

#include "catalogue/LibraryFolders.h"

#include <filesystem>
#include <map>
#include <optional>

namespace tessel {

class TPSDGraphic;

struct TLayerChoice {
    int Layer = -1;        // 0-based; -1 none
    bool Remember = false; // taken for every later file with as many layers
};

// The choices of one run by layer count: a one-layer file takes its layer without asking.
class TDefaultLayerTable {
public:
    TDefaultLayerTable() { FChoices[1] = {0, true}; }
    // The layer to take for a file of Count layers without asking; nothing when the user
    // is to be asked.
    std::optional<int> Remembered(int Count) const;
    // The layer chosen last for Count layers (-1 none).
    int Chosen(int Count) const;
    void Set(int Count, TLayerChoice Choice) { FChoices[Count] = Choice; }

private:
    std::map<int, TLayerChoice> FChoices;
};

// What a folder run needs of the window it runs in.
class TFolderImportHost {
public:
    virtual ~TFolderImportHost() = default;
    // The layer of File (read from Path) to import; nothing when the user cancels.
    virtual std::optional<TLayerChoice> ChooseLayer(const TPSDGraphic& File, const std::filesystem::path& Path) = 0;
    // Percent of the files done.
    virtual void Progress(int Percent) = 0;
    // The library disk's space; nothing when it cannot be asked.
    virtual std::optional<TDiskSpace> Disk() = 0;
};

enum class TFolderRunEnd {
    Done,
    NoFiles,  // nothing in the folder to import
    DiskFull, // stopped before a file: too little free space
};

// The regular files of Folder the library of Kind imports: by lowercase extension "psd"
// and "tif" for jackets; "jpg", "jpeg", "bmp", "psd", "tif" and "tiff" for backgrounds.
int CountImportableFiles(const std::filesystem::path& Folder, TLibraryKind Kind);

// Imports Folder's files into TargetFolder, an entry named after each file, replacing
// one of that name once the new one is complete. Each file handled advances the progress
// by its share, also when it fails; a file that cannot be read then ends the run with its
// ImageFileError, the entries written before it kept.
TFolderRunEnd ImportFolder(const std::filesystem::path& Folder, const std::filesystem::path& TargetFolder,
                           TLibraryKind Kind, TFolderImportHost& Host);

} // namespace tessel
