/*
 * Walks a folder twice with the same extension test: once to count the files for the progress,
 * once to import them. Each file is read whole, and its content together with its extension
 * decides whether it is decoded directly, goes through the layered reader or is skipped. Layered
 * files take their layer from a table that lasts for one run and is filled from the host's
 * answers. An error in a file leaves ImportFolder as an exception, while a full disk is a normal
 * return value.
 */
#include "catalogue/FolderImport.h"

#include "catalogue/BackgroundEntry.h"
#include "catalogue/ImportSource.h"
#include "catalogue/Thumbnails.h"
#include "engine/Bmp2Tiff.h"
#include "engine/PSDGraphic.h"
#include "imageio/ImageFile.h"
#include "platform/FileIO.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace tessel {

namespace fs = std::filesystem;

namespace {

// The limit is 2 GiB; the ull suffix matters, as 2 << 30 does not fit a 32-bit int.
constexpr uint64_t kMaxSourceBytes = 2ull << 30;
constexpr std::array<std::string_view, 2> kJacketExtensions = {"psd", "tif"};
constexpr std::array<std::string_view, 6> kBackgroundExtensions = {"jpg", "jpeg", "bmp", "psd", "tif", "tiff"};

// Extension must be lowercase and without its dot, as in the lists.
bool isImportable(const std::string& Extension, TLibraryKind Kind) {
    const auto In = [&](const auto& List) { return std::find(List.begin(), List.end(), Extension) != List.end(); };
    return Kind == TLibraryKind::Jackets ? In(kJacketExtensions) : In(kBackgroundExtensions);
}

// Calls Visit(path) for each regular file of Folder (links followed), in the order the
// file system lists them.
template <class F> void forEachFile(const fs::path& Folder, F Visit) {
    // A folder that cannot be opened gives no files and no exception, and an error while stepping
    // on ends the walk quietly.
    std::error_code Error;
    for (fs::directory_iterator It(Folder, fs::directory_options::skip_permission_denied, Error), End;
         !Error && It != End; It.increment(Error)) {
        // Kept apart from Error so that one entry whose status cannot be read is passed over
        // without ending the walk.
        std::error_code StatusError;
        if (It->is_regular_file(StatusError)) Visit(It->path());
    }
}

// One file of a run: whether it was handled (imported or not) or skipped unseen.
enum class TFileOutcome { Skipped, Handled };

class TFolderRun {
public:
    TFolderRun(const fs::path& TargetFolder, TLibraryKind Kind, TFolderImportHost& Host)
        : FTarget(TargetFolder), FKind(Kind), FHost(Host) {}

    TFileOutcome Import(const fs::path& File) {
        const std::string Extension = LowerExtension(File);
        std::vector<uint8_t> Bytes;
        try {
            Bytes = readFileBytes(File, kMaxSourceBytes);
        } catch (const std::exception& Failure) {
            // Read errors change type here because ImportFolder promises its callers an
            // ImageFileError.
            throw ImageFileError(Failure.what());
        }
        if (!IsLayeredOrTiff(Bytes)) {
            // Pictures the layered and TIFF readers do not know come in as they are, for
            // backgrounds only.
            if (FKind == TLibraryKind::Jackets || Extension == "psd" || Extension == "tif" || Extension == "tiff")
                return TFileOutcome::Skipped;
            ImageBuffer Picture = decodeImage(Bytes.data(), Bytes.size());
            ImageBuffer Thumbnail = BlankThumbnail();
            FitThumbnail(Picture, Thumbnail);
            WriteBackgroundEntry(Picture.metadata(), Target(File), Thumbnail, Picture);
            return TFileOutcome::Handled;
        }
        if (Extension == "psd") return ImportLayered(File, Bytes);
        if (Extension != "tif") return TFileOutcome::Skipped;
        ImageBuffer Picture = decodeImage(Bytes.data(), Bytes.size());
        // A copy, because Save may drop the alpha of Picture in place.
        const ImageMetadata Metadata = Picture.metadata();
        Save(File, Picture, Metadata);
        return TFileOutcome::Handled;
    }

private:
    TFileOutcome ImportLayered(const fs::path& File, std::span<const uint8_t> Bytes) {
        TPSDGraphic Reader;
        Reader.LoadFromStream(Bytes);
        const int Count = Reader.LayerCount();
        // An unreadable or layerless file counts as handled: it writes no entry but still moves
        // the progress.
        if (!Reader.LoadOK() || Count < 1) return TFileOutcome::Handled;
        // A one-layer file never asks, as the table starts with layer 0 remembered for count 1.
        if (!FTable.Remembered(Count))
            if (const std::optional<TLayerChoice> Choice = FHost.ChooseLayer(Reader, File)) FTable.Set(Count, *Choice);
        const int Layer = FTable.Chosen(Count);
        // Without a choice in the table Chosen gives −1, which ends here with nothing written; the
        // upper bound guards against a host's answer beyond the file's layers.
        if (Layer < 0 || Layer >= Count) return TFileOutcome::Handled;
        ImageBuffer Picture;
        Reader.GetLayerBitmap(Layer, Picture);
        if (FKind == TLibraryKind::Jackets)
            if (const std::optional<TSourceResolution> Resolution = ResolutionOf(Reader))
                UseSourceResolution(*Resolution);
        // The metadata is that of the file's whole picture, not of the layer; Save uses it for
        // backgrounds only.
        Save(File, Picture, Reader.Picture().metadata());
        return TFileOutcome::Handled;
    }

    // A jacket keeps its transparency and stores its thumbnail over white; a background
    // is made opaque before its thumbnail is made.
    void Save(const fs::path& File, ImageBuffer& Picture, const ImageMetadata& Metadata) {
        ImageBuffer Thumbnail = BlankThumbnail();
        if (FKind == TLibraryKind::Jackets) {
            FitThumbnail(Picture, Thumbnail);
            CompositeOnWhite(Thumbnail);
            SaveTemplateFile(Target(File), Picture, Thumbnail);
            return;
        }
        Picture.dropAlpha();
        FitThumbnail(Picture, Thumbnail);
        WriteBackgroundEntry(Metadata, Target(File), Thumbnail, Picture);
    }

    fs::path Target(const fs::path& File) const {
        // The extension is appended to the stem because replace_extension would cut a name such as
        // "a.b" from a.b.psd down to "a". Files that differ only in extension share one target, so
        // the later replaces the earlier.
        return FTarget / (File.stem().string() + EntryExtension(FKind));
    }

    fs::path FTarget;
    TLibraryKind FKind;
    TFolderImportHost& FHost;
    TDefaultLayerTable FTable;
};

} // namespace

std::optional<int> TDefaultLayerTable::Remembered(int Count) const {
    const auto It = FChoices.find(Count);
    // Three cases lead to asking: no choice for this count, one meant for a single file, and one
    // without a layer.
    if (It == FChoices.end() || !It->second.Remember || It->second.Layer < 0) return std::nullopt;
    return It->second.Layer;
}

// Unlike Remembered, this also returns a choice made for a single file, which is how ImportLayered
// gets the answer it has just stored.
int TDefaultLayerTable::Chosen(int Count) const {
    const auto It = FChoices.find(Count);
    return It == FChoices.end() ? -1 : It->second.Layer;
}

int CountImportableFiles(const fs::path& Folder, TLibraryKind Kind) {
    int Count = 0;
    forEachFile(Folder, [&](const fs::path& File) { Count += isImportable(LowerExtension(File), Kind); });
    return Count;
}

TFolderRunEnd ImportFolder(const fs::path& Folder, const fs::path& TargetFolder, TLibraryKind Kind,
                           TFolderImportHost& Host) {
    const int Total = CountImportableFiles(Folder, Kind);
    if (Total == 0) return TFolderRunEnd::NoFiles;
    Host.Progress(0);
    TFolderRun Run(TargetFolder, Kind, Host);
    int Processed = 0;
    const auto Step = [&] {
        ++Processed;
        // One file of 3 shows 33. The cap holds when files added after the count push Processed
        // above Total.
        Host.Progress(std::min(100, int(std::nearbyint(Processed * 100.0 / Total))));
    };
    TFolderRunEnd End = TFolderRunEnd::Done;
    forEachFile(Folder, [&](const fs::path& File) {
        // The walk cannot be broken off from inside the visitor, so after a full disk the
        // remaining files are passed over here.
        if (End != TFolderRunEnd::Done) return;
        // Asked again before each file, as every entry written uses space; a disk that cannot be
        // asked does not stop the run.
        if (const std::optional<TDiskSpace> Disk = Host.Disk(); Disk && Disk->Free < kFolderRunMinFreeBytes) {
            End = TFolderRunEnd::DiskFull;
            return;
        }
        if (!isImportable(LowerExtension(File), Kind)) return;
        try {
            if (Run.Import(File) == TFileOutcome::Handled) Step();
        } catch (...) {
            // The failed file is counted before its exception goes on, unchanged, to the caller
            // and ends the walk.
            Step();
            throw;
        }
    });
    return End;
}

} // namespace tessel
