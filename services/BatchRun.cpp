#include "services/BatchRun.h"

#include "engine/DocumentFile.h"
#include "engine/retouch_maps.h"
#include "imageio/ImageFile.h"
#include "imageio/Orientation.h"
#include "platform/FileIO.h"
#include "platform/Parallel.h"
#include "platform/PhysicalMemory.h"
#include "platform/Random.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>

namespace tessel {

namespace fs = std::filesystem;

namespace {

// The steps a file reports: open, the document, the adjustments, the colour balance and
// the save; with the skin retouch also the faces and the retouch.
constexpr int kPlainParts = 5, kRetouchParts = 7;
// What a file in flight holds per pixel at most: its picture, the document's original and
// output with their selection, the retouch layers and the picture it saves.
constexpr uint64_t kBytesPerPixel = 24;
constexpr double kAutoBalanceClip = 5.0;

// Admits files in list order while the memory they hold together stays within the budget;
// a file is always admitted when no other holds any.
class TMemoryGate {
public:
    explicit TMemoryGate(uint64_t Budget) : FBudget(Budget) {}

    void Enter(size_t Index, uint64_t Bytes) {
        std::unique_lock Lock(FMutex);
        FChanged.wait(Lock, [&] { return FNext == Index && (FHeld == 0 || FHeld + Bytes <= FBudget); });
        FHeld += Bytes;
        ++FNext;
        FChanged.notify_all();
    }
    void Leave(uint64_t Bytes) {
        std::lock_guard Lock(FMutex);
        FHeld -= Bytes;
        FChanged.notify_all();
    }

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    uint64_t FBudget;
    uint64_t FHeld = 0;
    size_t FNext = 0;
};

// Lets files finish one after another in list order.
class TListOrder {
public:
    void WaitFor(size_t Index) {
        std::unique_lock Lock(FMutex);
        FChanged.wait(Lock, [&] { return FNext == Index; });
    }
    void Done() {
        std::lock_guard Lock(FMutex);
        ++FNext;
        FChanged.notify_all();
    }

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    size_t FNext = 0;
};

uint64_t defaultBudget() {
    const uint64_t Physical = PhysicalMemoryBytes();
    return Physical ? Physical / 2 : uint64_t(4) << 30;
}

struct TBatchRunState {
    TBatchRunState(const std::vector<TBatchJob>& Jobs, const TBatchRunOptions& Options, TBatchRunSink& Sink,
                   const std::atomic<bool>& Cancel, std::vector<std::optional<fs::path>> Outputs, uint64_t Budget)
        : Jobs(Jobs), Options(Options), Sink(Sink), Cancel(Cancel), Outputs(std::move(Outputs)), Gate(Budget) {}

    const std::vector<TBatchJob>& Jobs;
    const TBatchRunOptions& Options;
    TBatchRunSink& Sink;
    const std::atomic<bool>& Cancel;
    std::vector<std::optional<fs::path>> Outputs;
    TMemoryGate Gate;
    TListOrder Order;
    std::atomic<size_t> NextJob{0};
    std::atomic<bool> Halted{false}; // by "No" or an error
    // Written only by the file whose turn it is.
    bool Asking = true;
    TBatchRunResult Result;

    bool Stopping() const { return Halted || Cancel; }
};

// What a file brings to its turn: its result so far and, when it is to be saved, the bytes.
struct TProcessedFile {
    int Result = kBatchDone;
    std::optional<TEncodedDocument> Encoded;
};

TSaveOptions saveOptionsFor(const ImageMetadata& Source) {
    TSaveOptions Options;
    Options.Kind = TSaveKind::Jpeg;
    Options.Source = &Source;
    // Colour management stays out of the run: the pixels keep the file's own profile.
    Options.Profile = Source.icc;
    return Options;
}

TProcessedFile processFile(TBatchRunState& Run, size_t Index, uint64_t& Held) {
    // Each file draws its random numbers from a sequence of its own, the same wherever it
    // stands in the list and whatever runs beside it.
    TRandom Generator;
    const TRandomScope Draws(Generator);
    const TBatchJob& Job = Run.Jobs[Index];
    const TGeneralParam& P = Job.Params;
    const int I = int(Index);
    const auto Step = [&] { Run.Sink.Stepped(I); };
    const auto Stopping = [&] { return Run.Stopping(); };
    TProcessedFile File;

    Run.Sink.StepStarted(I, TBatchStep::Open);
    std::optional<ImageBuffer> Picture = LoadBatchPicture(Job.Source);
    Step();
    if (!Picture) {
        Run.Gate.Enter(Index, 0);
        File.Result = kBatchNotLoaded;
        return File;
    }
    Held = uint64_t(Picture->width()) * uint64_t(Picture->height()) * kBytesPerPixel;
    Run.Gate.Enter(Index, Held);
    if (Stopping()) return File;
    const ImageMetadata Metadata = Picture->metadata();
    TurnBatchPicture(*Picture, P.Angle);
    Run.Sink.StepStarted(I, TBatchStep::Adjust);
    std::unique_ptr<TMyFilter> Document =
        AdjustedBatchDocument(*Picture, P, Run.Options.AutoColor, Step, Stopping);
    Picture.reset();
    if (!Document) return File;

    if (P.Retouch) {
        Run.Sink.StepStarted(I, TBatchStep::FindFaces);
        if (Stopping()) return File;
        Document->AutoSelectFaces();
        Step();
        Run.Sink.StepStarted(I, TBatchStep::Retouch);
        if (Stopping()) return File;
        if (const auto Params = ComputeRetouchParams(P, Document->FFWidth)) Document->SetRetouchParams(*Params);
        Document->CommitAndRetouch();
        Step();
    }
    if (Stopping() || !Run.Outputs[Index]) return File;
    Run.Sink.StepStarted(I, TBatchStep::Save);
    ImageBuffer Result = DocumentPicture(*Document);
    Document.reset();
    File.Encoded = EncodeDocumentFile(std::move(Result), saveOptionsFor(Metadata));
    return File;
}

// In the file's turn: the save, the error list and the question.
void finishFile(TBatchRunState& Run, size_t Index, TProcessedFile& File) {
    const int I = int(Index);
    // After a stop the file counts as never begun, whatever became of it.
    if (Run.Stopping()) return Run.Sink.FileFinished(I, kBatchDone);
    if (File.Encoded) {
        const fs::path& Output = *Run.Outputs[Index];
        std::error_code Error;
        if (Run.Options.Output.SaveMode == kSaveToFolder) {
            fs::create_directories(Output.parent_path(), Error);
            if (!fs::is_directory(Output.parent_path(), Error)) {
                Run.Result.Error = "Cannot Create " + Output.parent_path().string();
                Run.Halted = true;
                File.Encoded.reset();
            }
        }
        if (File.Encoded) {
            const bool Saved =
                File.Encoded->Result.Ok() && WriteEncodedDocument(File.Encoded->Bytes, Output).Ok();
            if (!Saved) File.Result = kBatchNotSaved;
            Run.Sink.Stepped(I);
        }
    }
    if (File.Result != kBatchDone) {
        Run.Result.Failed.push_back(Run.Jobs[Index].Source);
        if (File.Result != kBatchNotLoaded && Run.Asking) {
            switch (Run.Sink.AskAfterFailedSave(I)) {
            case TBatchAnswer::No:
                Run.Halted = true;
                break;
            case TBatchAnswer::YesToAll:
                Run.Asking = false;
                break;
            case TBatchAnswer::Yes:
                break;
            }
        }
    }
    Run.Sink.FileFinished(I, File.Result);
}

void runLane(TBatchRunState& Run) {
    for (;;) {
        if (Run.Stopping()) return;
        const size_t Index = Run.NextJob++;
        if (Index >= Run.Jobs.size()) return;
        Run.Sink.FileStarted(int(Index), Run.Jobs[Index].Params.Retouch ? kRetouchParts : kPlainParts);
        uint64_t Held = 0;
        TProcessedFile File;
        try {
            File = processFile(Run, Index, Held);
        } catch (const std::exception&) {
            // A file the engine cannot process is listed like one it cannot save.
            File = {kBatchNotSaved, std::nullopt};
        }
        Run.Order.WaitFor(Index);
        finishFile(Run, Index, File);
        Run.Order.Done();
        Run.Gate.Leave(Held);
    }
}

} // namespace

std::optional<ImageBuffer> LoadBatchPicture(const fs::path& Path) {
    try {
        const LargeBytes Bytes = readFileBytes<LargeBytes>(Path);
        ImageBuffer Picture = decodeImage(Bytes.data(), Bytes.size(), Path);
        Picture.dropAlpha();
        if (Picture.empty()) return std::nullopt;
        return Picture;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void TurnBatchPicture(ImageBuffer& Picture, double Angle) {
    // The EXIF orientations that turn a picture upright by the opposite turn.
    if (Angle == 90)
        orientImage(Picture, 8);
    else if (Angle == -90)
        orientImage(Picture, 6);
    else if (Angle == 180 || Angle == -180)
        orientImage(Picture, 3);
}

std::unique_ptr<TMyFilter> AdjustedBatchDocument(const ImageBuffer& Picture, const TGeneralParam& Params,
                                                 const TAutoColorSettings& AutoColor,
                                                 const std::function<void()>& Step,
                                                 const std::function<bool()>& Cancelled) {
    std::unique_ptr<TMyFilter> Document = TMyFilter::CreateWithoutHistory(Picture);
    Step();
    if (Cancelled()) return nullptr;
    Document->SetTarget(osOutput);
    if (Params.AutoColor || Params.AutoLevel) Document->AutoBalance(osOutput, kAutoBalanceClip, kAutoBalanceClip);
    if (Params.AutoColor)
        Document->AutoColor(AutoColor.QuantityClip, AutoColor.Limited, AutoColor.BlackClip, AutoColor.WhiteClip);
    else if (Params.AutoLevel)
        Document->AutoLevel();
    TLevelsParams Levels;
    Levels.Master.InLow = Params.Levels.Master.InLow;
    Levels.Master.InHigh = Params.Levels.Master.InHigh;
    Levels.Gamma = Params.Levels.Gamma;
    Apply(*Document, Levels, TApplyMode::Final());
    Step();
    if (Cancelled()) return nullptr;
    TColorBalanceParams Balance = Params.ColorBalance;
    Balance.Brightness = Balance.Contrast = 0;
    Apply(*Document, Balance, TApplyMode::Final());
    Step();
    return Document;
}

TBatchRunResult RunBatch(const std::vector<TBatchJob>& Jobs, const TBatchRunOptions& Options,
                         TBatchRunSink& Sink, const std::atomic<bool>& Cancel) {
    if (!OutputChoiceComplete(Options.Output)) return {};
    std::vector<fs::path> Sources;
    for (const TBatchJob& Job : Jobs)
        Sources.push_back(Job.Source);
    TBatchRunState Run(Jobs, Options, Sink, Cancel,
                       PlanBatchOutputs(Sources, Options.Output,
                                        [](const fs::path& Name) {
                                            std::error_code Error;
                                            return fs::exists(fs::symlink_status(Name, Error));
                                        }),
                       Options.MemoryBudget ? Options.MemoryBudget : defaultBudget());
    const size_t Lanes = std::min<size_t>(parallelWorkers(), Jobs.size());
    parallelFor(Lanes, [&](size_t) { runLane(Run); });
    Run.Result.Started = true;
    Run.Result.Stopped = Run.Stopping();
    return std::move(Run.Result);
}

} // namespace tessel
