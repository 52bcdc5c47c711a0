// The batch's list of photos and what it keeps for each: its own parameters (every file
// has them, the defaults until changed) and whether its thumbnail has been loaded; the defaults a new file starts
// from; and the output choice the run applies to every file. Headless: the batch dialog
// shows it and passes the indices its list or grid has selected.
#pragma once

#include "engine/core.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tessel {

// Whether the batch takes a file of this name: ".psd", ".tif", ".tiff", ".jpg", ".jpeg"
// or ".bmp", in any letter case.
bool BatchExtension(const std::filesystem::path& Path);

// The photos of Folder the batch takes, sorted by name: regular files (or links to them)
// with a batch extension; folders, whatever their names, and other entries are left out.
// An unreadable folder gives none.
std::vector<std::filesystem::path> BatchFolderFiles(const std::filesystem::path& Folder);

// The skin retouch settings (fine or medium skin, light, style, multiplier, smoothness,
// high contrast and its opacity) copied from one record into another; the retouch switch
// stays.
void CopyRetouchSettings(const TGeneralParam& From, TGeneralParam& To);

// The angle after a quarter turn of a file: clockwise −90°, counter-clockwise +90°, kept
// within −90, 0, 90 and 180.
double TurnedAngle(double Angle, bool Clockwise);

class TBatchList {
public:
    // Room is made for this many files at a time, and grown by Growth past the count.
    static constexpr size_t InitialCapacity = 1000;
    static constexpr size_t Growth = 100;

    TBatchList();

    // No file, and the arrays back to InitialCapacity entries of the defaults.
    void Clear();
    int FileCount() const { return FCount; }
    size_t Capacity() const { return FParams.size(); }

    // Appends Files (full paths) with the defaults; returns the first new index.
    int Add(const std::vector<std::filesystem::path>& Files);
    // Removes the files at Indices (any order, duplicates and indices outside the list
    // ignored); the others move down in list order with their parameters and flags, and
    // the freed entries take the defaults.
    void Remove(std::vector<int> Indices);
    // Entries First..Last (clamped to the arrays) back to the defaults; their file names stay.
    void InitFileParams(size_t First, size_t Last);

    // A quarter turn of each selected file.
    void Rotate(const std::vector<int>& Selected, bool Clockwise);
    // Each group of Working's fields written into every selected file: the retouch
    // switch and settings; the master levels; the colour balance; the automatic adjustment.
    void StoreRetouch(const std::vector<int>& Selected, const TGeneralParam& Working);
    void StoreLevels(const std::vector<int>& Selected, const TGeneralParam& Working);
    void StoreColorBalance(const std::vector<int>& Selected, const TGeneralParam& Working);
    void StoreAutoAdjust(const std::vector<int>& Selected, const TGeneralParam& Working);
    void StoreLimitAutoColor(const std::vector<int>& Selected, bool Limit);

    TGeneralParam& FileParams(int Index) { return FParams.at(size_t(Index)); }
    const TGeneralParam& FileParams(int Index) const { return FParams.at(size_t(Index)); }
    bool ThumbnailLoaded(int Index) const { return FThumbnailLoaded.at(size_t(Index)) != 0; }
    void SetThumbnailLoaded(int Index, bool Loaded) { FThumbnailLoaded.at(size_t(Index)) = Loaded; }
    // The first file whose thumbnail is not loaded, or −1.
    int FirstUnloadedThumbnail() const;
    int LoadedThumbnailCount() const;

    // What the run takes for file Index: its own parameters with the output choice of
    // DefaultParams.
    TGeneralParam RunParams(int Index) const;

    // Only the output fields of DefaultParams are read: SaveMode, SaveFolder, SavePrefix,
    // SaveSuffix.
    TGeneralParam DefaultParams;
    // The retouch settings a new file starts from (the other fields are not read);
    // "Set as Default" and the stored settings change them.
    TGeneralParam RetouchDefaults;

private:
    TGeneralParam Defaults() const;

    int FCount = 0;
    std::vector<TGeneralParam> FParams;
    std::vector<uint8_t> FThumbnailLoaded;
};

} // namespace tessel
