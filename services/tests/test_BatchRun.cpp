// The batch run over a folder of portraits: outputs, their names and bytes whatever the
// number of workers, the error list, the question after a failed save, Cancel.
#include "services/BatchRun.h"

#include "BatchFixtures.h"
#include "engine/DocumentFile.h"
#include "imageio/ImageFile.h"
#include "platform/FileIO.h"
#include "platform/Folders.h"
#include "platform/Parallel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>

namespace tessel {
namespace {

namespace fs = std::filesystem;
using namespace batchtest;

// Records what the run reports, from whichever thread.
class TRecordingSink : public TBatchRunSink {
public:
    // Reports may come from several workers at once, and both the vector and the map can
    // reallocate or insert, so each report takes the lock.
    void FileStarted(int Index, int Parts) override {
        std::lock_guard Lock(FMutex);
        Started.push_back(Index);
        PartsOf[Index] = Parts;
    }
    void Stepped(int Index) override {
        std::lock_guard Lock(FMutex);
        ++Steps[Index];
    }
    // OnFinished runs with FMutex held. The mutex is not recursive, so a handler must not call
    // back into this sink's reports, or it would deadlock.
    void FileFinished(int Index, int Result) override {
        std::lock_guard Lock(FMutex);
        Finished.push_back({Index, Result});
        if (OnFinished) OnFinished(Index);
    }
    // Only the first question looks at the disk: after a Yes the run goes on, and by the second
    // question p2 may rightly have been written. The |= keeps a find from being cleared by a later
    // path that does not exist.
    TBatchAnswer AskAfterFailedSave(int Index) override {
        // What of the later files is on disk when the first question comes.
        if (Asked.empty())
            for (const fs::path& Later : LaterOutputs)
                WrittenBeforeAnswer |= fs::exists(Later);
        Asked.push_back(Index);
        return Answer;
    }

    // Held by the three reports above. The tests read the fields without it, once RunBatch has
    // returned.
    std::mutex FMutex;
    std::vector<int> Started;
    // PartsOf holds the number of steps announced at the start of a file, Steps the number that
    // arrived. They must agree for a file that was saved.
    std::map<int, int> PartsOf, Steps;
    std::vector<std::pair<int, int>> Finished;
    std::vector<int> Asked;
    // Given to every question. With Yes the run goes on and asks again at the next failed save.
    TBatchAnswer Answer = TBatchAnswer::Yes;
    // To be filled before the run; left empty, WrittenBeforeAnswer stays false and proves nothing.
    std::vector<fs::path> LaterOutputs;
    bool WrittenBeforeAnswer = false;
    std::function<void(int)> OnFinished;
};

TBatchOutputChoice choice(uint8_t Mode, const fs::path& Folder = {}, const std::string& Prefix = {}) {
    return {Mode, Folder, Prefix, {}};
}

// Picks settings by file name, so one run covers a quarter turn, the automatic colour and a gamma
// change. Any other file, the corrupt one included, keeps the default settings.
std::vector<TBatchJob> jobsFor(const std::vector<fs::path>& Files) {
    std::vector<TBatchJob> Jobs;
    for (const fs::path& File : Files) {
        TBatchJob Job{File, {}};
        Job.Params.FileName = File.string();
        if (File.filename() == "b_turned.tif") Job.Params.Angle = 90;
        if (File.filename() == "a_portrait.jpg") Job.Params.AutoColor = true;
        if (File.filename() == "c_faceless.bmp") Job.Params.Levels.Gamma = 0.8;
        Jobs.push_back(Job);
    }
    return Jobs;
}

std::vector<uint8_t> bytesOf(const fs::path& File) {
    return readFileBytes(File);
}

TEST(BatchRun, OutputsAreTheSameWithOneWorkerAndWithAll) {
    const fs::path Base = tempFolder() / "same";
    struct Config {
        const char* Name;
        // The third entry pairs a budget of 1, the smallest above zero, with the same worker
        // setting as "all", so memory limits must not change the bytes either.
        unsigned Workers;
        uint64_t Budget;
    } const Configs[] = {{"one", 1, 0}, {"all", 0, 0}, {"tight", 0, 1}};
    // Indexed by configuration, then by file, then by byte; entry 0 is the run with one worker,
    // which the others are held against.
    std::vector<std::vector<std::vector<uint8_t>>> Outputs;
    for (const Config& C : Configs) {
        SCOPED_TRACE(C.Name);
        // Each configuration needs a folder of its own. Rename mode numbers past files on disk, so
        // a second run in the same folder would write out_a_portrait(1).jpg and the check would
        // read the first run's file.
        const std::vector<fs::path> Files = MakePortraitFolder(Base / C.Name);
        TBatchRunOptions Options;
        Options.Output = choice(kSaveRename, {}, "out_");
        Options.MemoryBudget = C.Budget;
        TRecordingSink Sink;
        const std::atomic<bool> Cancel{false};
        TBatchRunResult Result;
        {
            // The cap is tied to this block, so it covers the run alone and is gone before the
            // outputs are read back. Result is declared outside to outlive it.
            const TParallelWorkersCap Cap(C.Workers);
            Result = RunBatch(jobsFor(Files), Options, Sink, Cancel);
        }
        ASSERT_TRUE(Result.Started);
        EXPECT_FALSE(Result.Stopped);
        EXPECT_EQ(Result.Failed, std::vector<fs::path>{Files[3]});
        // Compared as an ordered list: files must be reported as finished in list order, even when
        // several workers could complete them in another order.
        EXPECT_EQ(Sink.Finished, (std::vector<std::pair<int, int>>{
                                     {0, kBatchDone}, {1, kBatchDone}, {2, kBatchDone}, {3, kBatchNotLoaded}}));
        EXPECT_TRUE(Sink.Asked.empty()); // an unreadable file is listed without a question
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Sink.Steps[i], Sink.PartsOf[i]) << i; // every step of a saved file reported
        std::vector<std::vector<uint8_t>> Bytes;
        for (const char* Name : {"out_a_portrait.jpg", "out_b_turned.jpg", "out_c_faceless.jpg"}) {
            ASSERT_TRUE(fs::exists(Base / C.Name / Name)) << Name;
            Bytes.push_back(bytesOf(Base / C.Name / Name));
        }
        // Does nothing in the first round, when there is nothing to compare with. Later rounds
        // compare file by file, so a failure names the file instead of printing whole pictures.
        for (size_t i = 0; i < Bytes.size() && !Outputs.empty(); ++i)
            EXPECT_TRUE(Bytes[i] == Outputs[0][i]) << "file " << i << " differs from one worker's";
        EXPECT_FALSE(fs::exists(Base / C.Name / "out_d_corrupt.jpg"));
        Outputs.push_back(Bytes);
    }
    EXPECT_EQ(Outputs[0], Outputs[1]);
    EXPECT_EQ(Outputs[0], Outputs[2]);
    // The turned portrait comes out upright, the size of the portrait.
    const ImageBuffer Turned = readImageFile(Base / "one" / "out_b_turned.jpg");
    EXPECT_EQ(Turned.width(), Portrait().width());
    EXPECT_EQ(Turned.height(), Portrait().height());
}

// The skin retouch changes the face and nothing far from it.
TEST(BatchRun, TheRetouchSmoothsTheFace) {
    const fs::path Folder = tempFolder() / "retouch";
    const std::vector<fs::path> Files = MakePortraitFolder(Folder);
    // The same picture twice, so the retouch setting is the only difference between the jobs. Both
    // want a_portrait.jpg, and the second is numbered a_portrait(1).jpg.
    std::vector<TBatchJob> Jobs{{Files[0], TGeneralParam{}}, {Files[0], TGeneralParam{}}};
    Jobs[1].Params.Retouch = false;
    TBatchRunOptions Options;
    Options.Output = choice(kSaveToFolder, Folder / "out");
    TRecordingSink Sink;
    const std::atomic<bool> Cancel{false};
    ASSERT_TRUE(RunBatch(Jobs, Options, Sink, Cancel).Failed.empty());
    // The retouch accounts for two steps: 7 with it, 5 without.
    EXPECT_EQ(Sink.PartsOf[0], 7);
    EXPECT_EQ(Sink.PartsOf[1], 5);
    const ImageBuffer Retouched = readImageFile(Folder / "out" / "a_portrait.jpg");
    const ImageBuffer Plain = readImageFile(Folder / "out" / "a_portrait(1).jpg");
    // Must stop the test on a mismatch, because the difference below reads both pictures at the
    // same coordinates.
    ASSERT_TRUE(Retouched.width() == Plain.width() && Retouched.height() == Plain.height());
    // The portrait's face lies around (230..300, 80..170); its top-left corner is background.
    const auto difference = [&](int X0, int Y0, int X1, int Y1) {
        // Mean absolute difference per colour byte, with X1 and Y1 exclusive. The face box is 60 ×
        // 70 pixels of 3 bytes, 12600 in all, so passing 0.5 takes a sum above 6300.
        int64_t Sum = 0;
        for (int y = Y0; y < Y1; ++y)
            for (int x = 3 * X0; x < 3 * X1; ++x)
                Sum += std::abs(Retouched.row(y)[x] - Plain.row(y)[x]);
        return double(Sum) / ((X1 - X0) * (Y1 - Y0) * 3);
    };
    EXPECT_GT(difference(235, 90, 295, 160), 0.5);
    // Not compared with zero: the corner only has to stay below a mean of half a level, which
    // leaves room for small changes from JPEG coding.
    EXPECT_LT(difference(0, 0, 40, 40), 0.5);
}

TEST(BatchRun, NoOutputChoiceStartsNothing) {
    const fs::path Folder = tempFolder() / "unchosen";
    const std::vector<fs::path> Files = MakePortraitFolder(Folder);
    // A directory iterator can be walked only once, so each count opens a new one.
    const auto Before = std::distance(fs::directory_iterator(Folder), fs::directory_iterator());
    TRecordingSink Sink;
    const std::atomic<bool> Cancel{false};
    // No mode chosen, folder mode without a folder, and a bare number for a mode. All three share
    // one Sink, so the check after the loop covers them together.
    for (const TBatchOutputChoice& Choice : {choice(kSaveUnchosen), choice(kSaveToFolder, ""), choice(9)}) {
        TBatchRunOptions Options;
        Options.Output = Choice;
        const TBatchRunResult Result = RunBatch(jobsFor(Files), Options, Sink, Cancel);
        EXPECT_FALSE(Result.Started);
        EXPECT_TRUE(Result.Failed.empty());
    }
    EXPECT_TRUE(Sink.Started.empty());
    // The same count as before also shows that no output folder was made.
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), Before);
}

TEST(BatchRun, SaveModeNoneProcessesEveryFileAndWritesNothing) {
    const fs::path Folder = tempFolder() / "none";
    const std::vector<fs::path> Files = MakePortraitFolder(Folder);
    TBatchRunOptions Options;
    Options.Output = choice(kSaveNone);
    TRecordingSink Sink;
    const std::atomic<bool> Cancel{false};
    const TBatchRunResult Result = RunBatch(jobsFor({Files[0], Files[2]}), Options, Sink, Cancel);
    EXPECT_TRUE(Result.Failed.empty());
    // Both files still go through to the end and are reported, though nothing is saved.
    EXPECT_EQ(Sink.Finished.size(), 2u);
    // The four pictures that were there before the run, and nothing more.
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 4);
}

// Two files whose outputs cannot be written (a folder holds their names): the question
// comes in list order, before any later file is written, and its answer is obeyed.
TEST(BatchRun, TheQuestionAfterAFailedSaveComesBeforeLaterFilesAreWritten) {
    struct Case {
        TBatchAnswer Answer;
        std::vector<int> Asked;
        // After No the run ends at p1, so p3 is never tried and is not listed. YesToAll stops the
        // questions, not the listing: p3 still shows up as failed.
        std::vector<int> FailedFiles; // of 0..4
        // Holds for p2 and p4 alike, the two later files whose names are free.
        bool LastWritten;
    } const Cases[] = {
        {TBatchAnswer::No, {1}, {1}, false},
        {TBatchAnswer::YesToAll, {1}, {1, 3}, true},
        {TBatchAnswer::Yes, {1, 3}, {1, 3}, true},
    };
    const ImageBuffer Picture = Portrait();
    int Round = 0;
    for (const Case& C : Cases) {
        // A fresh folder for each answer, since outputs left by an earlier round would look like
        // files written before the question.
        const fs::path Folder = tempFolder() / ("ask" + std::to_string(Round++));
        std::vector<fs::path> Files;
        for (const char* Name : {"p0.bmp", "p1.bmp", "p2.bmp", "p3.bmp", "p4.bmp"}) {
            Files.push_back(Folder / Name);
            fs::create_directories(Folder);
            WritePicture(Picture, Files.back());
        }
        // Folder mode keeps the plain name even if something on disk has it, so the save runs into
        // this folder and fails instead of moving on to p1(1).jpg.
        fs::create_directories(Folder / "out" / "p1.jpg");
        fs::create_directories(Folder / "out" / "p3.jpg");
        std::vector<TBatchJob> Jobs;
        for (const fs::path& File : Files)
            Jobs.push_back({File, TGeneralParam{}});
        TBatchRunOptions Options;
        Options.Output = choice(kSaveToFolder, Folder / "out");
        TRecordingSink Sink;
        Sink.Answer = C.Answer;
        // p0 is left out: it comes before the first failure and is rightly on disk when the
        // question comes.
        Sink.LaterOutputs = {Folder / "out" / "p2.jpg", Folder / "out" / "p4.jpg"};
        const std::atomic<bool> Cancel{false};
        const TBatchRunResult Result = RunBatch(Jobs, Options, Sink, Cancel);
        EXPECT_EQ(Sink.Asked, C.Asked);
        EXPECT_FALSE(Sink.WrittenBeforeAnswer);
        std::vector<fs::path> Failed;
        for (int i : C.FailedFiles)
            Failed.push_back(Files[size_t(i)]);
        EXPECT_EQ(Result.Failed, Failed);
        // Going on after a failure does not count as stopping; of the three answers only No does.
        EXPECT_EQ(Result.Stopped, C.Answer == TBatchAnswer::No);
        EXPECT_TRUE(fs::is_regular_file(Folder / "out" / "p0.jpg"));
        EXPECT_EQ(fs::is_regular_file(Folder / "out" / "p2.jpg"), C.LastWritten);
        EXPECT_EQ(fs::is_regular_file(Folder / "out" / "p4.jpg"), C.LastWritten);
    }
}

TEST(BatchRun, AFolderThatCannotBeMadeEndsTheRun) {
    const fs::path Folder = tempFolder() / "blocked";
    const std::vector<fs::path> Files = MakePortraitFolder(Folder);
    std::ofstream(Folder / "file") << "x";
    TBatchRunOptions Options;
    // "file" is a regular file, so no folder can be made below it.
    Options.Output = choice(kSaveToFolder, Folder / "file" / "out");
    TRecordingSink Sink;
    const std::atomic<bool> Cancel{false};
    const TBatchRunResult Result = RunBatch(jobsFor(Files), Options, Sink, Cancel);
    EXPECT_TRUE(Result.Stopped);
    EXPECT_EQ(Result.Error, "Cannot Create " + (Folder / "file" / "out").string());
    // The missing folder is an error of the run as a whole, so no single file is listed as failed.
    EXPECT_TRUE(Result.Failed.empty());
}

TEST(BatchRun, CancelLeavesTheFilesInFlightUnsaved) {
    const fs::path Folder = tempFolder() / "cancel";
    const std::vector<fs::path> Files = MakePortraitFolder(Folder);
    // Repeats give the run five jobs, so there is work after file 0 that the cancel can catch on
    // its way.
    std::vector<TBatchJob> Jobs = jobsFor({Files[0], Files[1], Files[2], Files[0], Files[1]});
    TBatchRunOptions Options;
    Options.Output = choice(kSaveToFolder, Folder / "out");
    TRecordingSink Sink;
    std::atomic<bool> Cancel{false};
    // Cancel is set from inside the report on file 0, which comes after its save; that is why its
    // output is expected below. The handler runs under the sink's lock and only sets the flag.
    Sink.OnFinished = [&](int Index) {
        if (Index == 0) Cancel = true;
    };
    const TBatchRunResult Result = RunBatch(Jobs, Options, Sink, Cancel);
    EXPECT_TRUE(Result.Stopped);
    // Files dropped by a cancel are not failures and stay off the error list.
    EXPECT_TRUE(Result.Failed.empty());
    EXPECT_TRUE(fs::exists(Folder / "out" / "a_portrait.jpg"));
    // Just the one output: the other files may have been in progress, but they leave neither a
    // picture nor a partial file.
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder / "out"), fs::directory_iterator()), 1);
    for (const auto& [Index, Code] : Sink.Finished)
        EXPECT_EQ(Code, kBatchDone) << Index;
}

TEST(BatchRun, AQuarterTurnByTheBatchAngle) {
    ImageBuffer P(3, 2);
    // The picture's rows are taken as packed, so pixel i starts at byte 3 × i.
    for (int i = 0; i < 6; ++i)
        P.data()[3 * i] = uint8_t(i); // blue: 0 1 2 / 3 4 5
    // Blue lists the turned picture row by row. At 90 the result is 2 wide and 3 high, with rows 2
    // 5, 1 4 and 0 3: the old right column has become the top row.
    const struct {
        double Angle;
        int W;
        std::vector<int> Blue;
    } Cases[] = {{0, 3, {0, 1, 2, 3, 4, 5}},
                 {90, 2, {2, 5, 1, 4, 0, 3}},  // counter-clockwise
                 {-90, 2, {3, 0, 4, 1, 5, 2}}, // clockwise
                 {180, 3, {5, 4, 3, 2, 1, 0}}};
    for (const auto& C : Cases) {
        // The turn works in place, so each case starts from a new copy.
        ImageBuffer T = P;
        TurnBatchPicture(T, C.Angle);
        ASSERT_EQ(T.width(), C.W) << C.Angle;
        std::vector<int> Blue;
        for (int i = 0; i < 6; ++i)
            Blue.push_back(T.data()[3 * i]);
        EXPECT_EQ(Blue, C.Blue) << C.Angle;
    }
}

} // namespace
} // namespace tessel
