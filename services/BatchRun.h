// The batch run: every file of the list loaded, turned, adjusted, its faces found and
// retouched, and saved as a JPEG under the output choice's name. Files are jobs of the
// kept worker pool, as many at once as memory allows (each file's own loops run in the
// same pool); outputs are written in list order, so that the result is the same as one
// file at a time on one thread, errors are listed in list order, and the question after a
// failed save is answered before any later file is written.
//
// The engine's loops step the program-wide progress bar and log from whichever thread
// runs them: leave both to their do-nothing sinks while a run goes.
#pragma once

#include "engine/core.h"
#include "services/BatchNames.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

// The steps a file goes through, as the progress window names them.
enum class TBatchStep { Open, Adjust, FindFaces, Retouch, Save };

// A file's result: 0 done (saved, not saved in mode 3, or stopped by the user), −1 the
// picture was not loaded, −2 the JPEG was not saved.
inline constexpr int kBatchDone = 0, kBatchNotLoaded = -1, kBatchNotSaved = -2;

// The answer to "Batch_error_text" after a failed save.
enum class TBatchAnswer { Yes, No, YesToAll };

// What a run reports. Every call but AskAfterFailedSave may come from any worker thread at
// any time; FileFinished and AskAfterFailedSave come in list order.
class TBatchRunSink {
public:
    virtual ~TBatchRunSink() = default;
    // File Index starts; its steps make Parts parts (16 with the skin retouch, else 5).
    virtual void FileStarted(int Index, int Parts) { (void)Index, (void)Parts; }
    virtual void StepStarted(int Index, TBatchStep Step) { (void)Index, (void)Step; }
    virtual void Stepped(int Index) { (void)Index; }
    virtual void FileFinished(int Index, int Result) { (void)Index, (void)Result; }
    virtual TBatchAnswer AskAfterFailedSave(int Index) {
        (void)Index;
        return TBatchAnswer::Yes;
    }
};

struct TBatchJob {
    std::filesystem::path Source;
    TGeneralParam Params;
};

struct TBatchRunOptions {
    TBatchOutputChoice Output;
    TAutoColorSettings AutoColor; // the preferences' automatic colour
    // The memory the files in flight may take together; 0: half the machine's memory.
    uint64_t MemoryBudget = 0;
};

struct TBatchRunResult {
    bool Started = false;                   // false: the output choice is not complete
    std::vector<std::filesystem::path> Failed; // in list order
    bool Stopped = false;                   // by Cancel, by "No" after a failed save or by an error
    std::string Error;                      // the error that ended the run ("Cannot Create " + folder)
};

// Runs the jobs; Cancel is read between the steps of every file.
TBatchRunResult RunBatch(const std::vector<TBatchJob>& Jobs, const TBatchRunOptions& Options,
                         TBatchRunSink& Sink, const std::atomic<bool>& Cancel);

// ---- what the run and the before/after viewer share ----

// The picture of a file as the batch reads it (colour management left out, any alpha
// dropped); none when it cannot be read.
std::optional<ImageBuffer> LoadBatchPicture(const std::filesystem::path& Path);

// Turns a picture by a batch angle (counter-clockwise degrees: 90, −90 or 180; others
// leave it).
void TurnBatchPicture(ImageBuffer& Picture, double Angle);

// The document of a loaded, turned picture with a file's adjustments applied: the
// automatic colour (or levels) after the automatic balance, then the levels and the
// colour balance. Step runs after each of its three stages; when Cancelled says so between
// them, none.
std::unique_ptr<TMyFilter> AdjustedBatchDocument(const ImageBuffer& Picture, const TGeneralParam& Params,
                                                 const TAutoColorSettings& AutoColor,
                                                 const std::function<void()>& Step,
                                                 const std::function<bool()>& Cancelled);

} // namespace tessel
