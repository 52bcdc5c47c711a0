/*
 * Keeps the batch's files in two parallel arrays, parameters and thumbnail flags, that are longer
 * than the list itself. FCount marks where the files end, and the spare entries beyond it already
 * hold defaults. Adding fills the next spare entry, while removing closes the gaps and resets the
 * entries it frees. The store methods copy one group of fields into the selected files, and
 * RunParams puts the common output choice on top at the end.
 */
#include "services/BatchList.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace tessel {

namespace fs = std::filesystem;

bool BatchExtension(const fs::path& Path) {
    std::string Ext = Path.extension().string();
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII letters.
    std::transform(Ext.begin(), Ext.end(), Ext.begin(), [](unsigned char C) { return char(std::tolower(C)); });
    for (const char* Taken : {".psd", ".tif", ".tiff", ".jpg", ".jpeg", ".bmp"})
        if (Ext == Taken) return true;
    return false;
}

std::vector<fs::path> BatchFolderFiles(const fs::path& Folder) {
    std::vector<fs::path> Files;
    std::error_code Error;
    // The error code keeps the iterator from throwing: a folder that cannot be opened gives an
    // empty list, and a failure midway ends the loop with the files found so far.
    for (fs::directory_iterator It(Folder, Error), End; !Error && It != End; It.increment(Error)) {
        // A separate error code, so one entry whose status cannot be read is skipped without
        // ending the listing.
        std::error_code StatusError;
        if (BatchExtension(It->path()) && It->is_regular_file(StatusError)) Files.push_back(It->path());
    }
    // Names compare by character code, so "B.jpg" comes before "a.jpg" and "10.jpg" before
    // "9.jpg".
    std::sort(Files.begin(), Files.end(),
              [](const fs::path& A, const fs::path& B) { return A.filename().string() < B.filename().string(); });
    return Files;
}

// The half turn is kept as 180, never -180: -90 turned clockwise gives -180 and becomes 180, while
// 180 turned counter-clockwise gives 270 and becomes -90.
double TurnedAngle(double Angle, bool Clockwise) {
    Angle += Clockwise ? -90 : 90;
    if (Angle < -180) Angle += 360;
    if (Angle > 180) Angle -= 360;
    if (Angle == -180) Angle = 180;
    return Angle;
}

TBatchList::TBatchList() {
    Clear();
}

void CopyRetouchSettings(const TGeneralParam& From, TGeneralParam& To) {
    To.MediumSkin = From.MediumSkin;
    To.LightMode = From.LightMode;
    To.SkinStyle = From.SkinStyle;
    To.Multiplier = From.Multiplier;
    To.Smoothness = From.Smoothness;
    To.UseHighContrast = From.UseHighContrast;
    To.HighContrastOpacity = From.HighContrastOpacity;
}

TGeneralParam TBatchList::Defaults() const {
    TGeneralParam P;
    P.SaveMode = DefaultParams.SaveMode;
    P.SaveFolder = DefaultParams.SaveFolder;
    CopyRetouchSettings(RetouchDefaults, P);
    return P;
}

// DefaultParams and RetouchDefaults survive and fill the fresh entries. References handed out by
// FileParams are no longer valid afterwards.
void TBatchList::Clear() {
    FCount = 0;
    FParams.assign(InitialCapacity, Defaults());
    FThumbnailLoaded.assign(InitialCapacity, 0);
}

void TBatchList::InitFileParams(size_t First, size_t Last) {
    const TGeneralParam P = Defaults();
    for (size_t i = First; i <= Last && i < FParams.size(); ++i) {
        // The name is moved out before the record is overwritten and put back after, as the
        // defaults carry no file name.
        std::string Name = std::move(FParams[i].FileName);
        FParams[i] = P;
        FParams[i].FileName = std::move(Name);
    }
}

// Sets only the name and the flag; the parameters are those already laid in the entry. Growing may
// move the arrays, so a reference from FileParams must not be kept across this call.
int TBatchList::Add(const std::vector<fs::path>& Files) {
    const int First = FCount;
    for (const fs::path& File : Files) {
        if (size_t(FCount) + 1 > FParams.size()) {
            const size_t Old = FParams.size();
            // With 1000 files in 1000 entries the new length is 1000 + 1 + 100 = 1101, and entries
            // 1000 to 1100 get the defaults.
            const size_t Length = size_t(FCount) + 1 + Growth;
            FParams.resize(Length);
            FThumbnailLoaded.resize(Length, 0);
            InitFileParams(Old, Length - 1);
        }
        FParams[size_t(FCount)].FileName = File.string();
        FThumbnailLoaded[size_t(FCount)] = 0;
        ++FCount;
    }
    return First;
}

void TBatchList::Remove(std::vector<int> Indices) {
    // Marking first makes order and duplicates harmless: removing {2, 0, 2} from A, B, C, D marks
    // A and C, then B moves to 0 and D to 1.
    std::vector<uint8_t> Gone(size_t(FCount), 0);
    for (int i : Indices)
        if (i >= 0 && i < FCount) Gone[size_t(i)] = 1;
    size_t Kept = 0;
    for (size_t i = 0; i < size_t(FCount); ++i) {
        if (Gone[i]) continue;
        // An entry already in its place is skipped, since moving a record onto itself could lose
        // its strings.
        if (Kept != i) {
            FParams[Kept] = std::move(FParams[i]);
            FThumbnailLoaded[Kept] = FThumbnailLoaded[i];
        }
        ++Kept;
    }
    const size_t Old = size_t(FCount);
    FCount = int(Kept);
    if (Kept < Old) {
        for (size_t i = Kept; i < Old; ++i) {
            // InitFileParams keeps names, so the name of a freed entry has to be cleared here.
            FParams[i].FileName.clear();
            FThumbnailLoaded[i] = 0;
        }
        InitFileParams(Kept, Old - 1);
    }
}

namespace {

// The selected indices that name a file of the list.
template <class F> void forSelected(const std::vector<int>& Selected, int Count, F&& Do) {
    for (int i : Selected)
        if (i >= 0 && i < Count) Do(size_t(i));
}

} // namespace

void TBatchList::Rotate(const std::vector<int>& Selected, bool Clockwise) {
    forSelected(Selected, FCount, [&](size_t i) { FParams[i].Angle = TurnedAngle(FParams[i].Angle, Clockwise); });
}

void TBatchList::StoreRetouch(const std::vector<int>& Selected, const TGeneralParam& W) {
    forSelected(Selected, FCount, [&](size_t i) {
        // The switch is copied separately because CopyRetouchSettings leaves it out.
        FParams[i].Retouch = W.Retouch;
        CopyRetouchSettings(W, FParams[i]);
    });
}

void TBatchList::StoreLevels(const std::vector<int>& Selected, const TGeneralParam& W) {
    forSelected(Selected, FCount, [&](size_t i) { FParams[i].Levels = W.Levels; });
}

void TBatchList::StoreColorBalance(const std::vector<int>& Selected, const TGeneralParam& W) {
    forSelected(Selected, FCount, [&](size_t i) { FParams[i].ColorBalance = W.ColorBalance; });
}

void TBatchList::StoreAutoAdjust(const std::vector<int>& Selected, const TGeneralParam& W) {
    forSelected(Selected, FCount, [&](size_t i) {
        FParams[i].AutoLevel = W.AutoLevel;
        FParams[i].AutoColor = W.AutoColor;
    });
}

void TBatchList::StoreLimitAutoColor(const std::vector<int>& Selected, bool Limit) {
    forSelected(Selected, FCount, [&](size_t i) { FParams[i].LimitAutoColor = Limit; });
}

int TBatchList::FirstUnloadedThumbnail() const {
    for (int i = 0; i < FCount; ++i)
        if (!FThumbnailLoaded[size_t(i)]) return i;
    return -1;
}

int TBatchList::LoadedThumbnailCount() const {
    // Stops at FCount so that spare entries are not counted.
    return int(std::count(FThumbnailLoaded.begin(), FThumbnailLoaded.begin() + FCount, uint8_t(1)));
}

// Works on a copy, so the stored parameters keep their own output fields and a later change of
// DefaultParams reaches every file at its next RunParams.
TGeneralParam TBatchList::RunParams(int Index) const {
    TGeneralParam P = FileParams(Index);
    P.SaveMode = DefaultParams.SaveMode;
    P.SaveFolder = DefaultParams.SaveFolder;
    P.SavePrefix = DefaultParams.SavePrefix;
    P.SaveSuffix = DefaultParams.SaveSuffix;
    return P;
}

} // namespace tessel
