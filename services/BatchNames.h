// The names the batch run writes: each file's output under the chosen save mode, planned
// for the whole list before the run starts so that no output lands on a source of the run
// or on another file's output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

// How the run saves its files.
inline constexpr uint8_t kSaveReplace = 0; // over the original (as a JPEG beside a file of another format)
inline constexpr uint8_t kSaveRename = 1;  // beside the original, the name between a prefix and a suffix
inline constexpr uint8_t kSaveToFolder = 2; // under the original name into another folder
inline constexpr uint8_t kSaveNone = 3;    // processed, not saved
inline constexpr uint8_t kSaveUnchosen = 255;

struct TBatchOutputChoice {
    uint8_t SaveMode = kSaveUnchosen;
    std::filesystem::path Folder; // mode 2
    std::string Prefix, Suffix;   // mode 1
};

// Whether a run can start with Choice: modes 0, 1 and 3, and mode 2 into an absolute folder.
// Anything else (255: no output was chosen) would write under a name nobody chose.
bool OutputChoiceComplete(const TBatchOutputChoice& Choice);

// folder + Prefix + name + Suffix + ".jpg" for Path; while Taken says the name is taken,
// folder + Prefix + name + Suffix + "(n)" + ".jpg" for n = 1, 2, ...
std::filesystem::path MakeUniqueBatchName(const std::filesystem::path& Path, const std::string& Prefix,
                                          const std::string& Suffix,
                                          const std::function<bool(const std::filesystem::path&)>& Taken);

// The output of every source in list order (none in mode 3): mode 0 the source itself
// for a JPEG file, else its name with ".jpg"; mode 1 MakeUniqueBatchName, a name that
// exists on disk counting as taken; mode 2 the folder + name + ".jpg". In every mode a
// name that is a source of the run or an earlier file's output gets "(k)" before its
// extension, k = 1, 2, ..., skipping names that exist on disk; mode 0 replaces a source
// only by its own result, and a source listed twice only by its last entry's. Exists
// tells whether a file is on disk.
std::vector<std::optional<std::filesystem::path>>
PlanBatchOutputs(const std::vector<std::filesystem::path>& Sources, const TBatchOutputChoice& Choice,
                 const std::function<bool(const std::filesystem::path&)>& Exists);

} // namespace tessel
