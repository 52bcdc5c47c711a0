// The batch run as the user sees it: the core runs on a thread of its own while the
// progress window follows the files and steps, the question after a failed save is asked
// here, and the finish message closes the run.
#pragma once
#include "adjust/DialogTexts.h"
#include "services/BatchRun.h"

#include <QObject>

#include <map>
#include <vector>

class QWidget;

namespace tessel {

class TBatchProgressDlg;

class TBatchRunner : public QObject, private TBatchRunSink {
    Q_OBJECT
public:
    TBatchRunner(TBatchProgressDlg& Progress, TTextLookup Texts, QWidget* MessageParent);

    // Shows the progress window, runs the jobs and returns once the run has ended and its
    // finish message was shown. The program-wide progress bar, log and reporter are left
    // to do-nothing sinks meanwhile (messages the engine reports come after the run);
    // the caller registers its own again.
    TBatchRunResult Run(const std::vector<TBatchJob>& Jobs, const TBatchRunOptions& Options);

    // The texts of the finish message for a run's result.
    std::string FinishMessage(const TBatchRunResult& Result) const;

signals:
    void FileStartedSignal(int Index, int Parts);
    void StepStartedSignal(int Index, int Step);
    void SteppedSignal(int Index);
    void FileFinishedSignal(int Index, int Result);
    void AskSignal(int Index);
    void RunEnded();

private slots:
    void ShowFileStarted(int Index, int Parts);
    void ShowStepStarted(int Index, int Step);
    void ShowStepped(int Index);
    void ShowFileFinished(int Index, int Result);
    void Ask(int Index);

private:
    // TBatchRunSink, called from the run's threads.
    void FileStarted(int Index, int Parts) override;
    void StepStarted(int Index, TBatchStep Step) override;
    void Stepped(int Index) override;
    void FileFinished(int Index, int Result) override;
    TBatchAnswer AskAfterFailedSave(int Index) override;

    // The file the window follows: the first one started and not finished.
    void ShowFollowedFile();
    std::string Text(std::string_view Key) const { return FTexts(Key); }

    TBatchProgressDlg& FProgress;
    TTextLookup FTexts;
    QWidget* FMessageParent;
    const std::vector<TBatchJob>* FJobs = nullptr;
    struct TFileState {
        int Parts = 0, Done = 0;
        int Step = -1;
    };
    std::map<int, TFileState> FInFlight;
    TBatchAnswer FAnswer = TBatchAnswer::Yes;
};

} // namespace tessel
