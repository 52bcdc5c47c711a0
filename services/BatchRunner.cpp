/*
 * Runs the batch on a thread of its own and shows its progress on the interface thread. The sink
 * overrides are called on the run's threads and pass their news on as signals; queued connections
 * carry these to the Show slots, so the widgets and FInFlight need no lock. The question after a
 * failed save takes a blocking connection instead, which holds the asking thread until FAnswer is
 * set. Run keeps the window alive with a local event loop until RunEnded arrives, then joins the
 * thread, puts the former reporter back and shows the messages held until then.
 */
#include "services/BatchRunner.h"

#include "imaging/common.h"
#include "services/frmBatchprogress.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>

#include <mutex>
#include <thread>

namespace tessel {

namespace {

// The keys of the steps' captions, by TBatchStep.
constexpr const char* kStepKeys[] = {"prog_Open_File_text", "prog_Adjust_text", "prog_visagefind_text",
                                     "prog_Retouch_text", "prog_Save_text"};

// Keeps what the engine reports from the run's threads and hands it on afterwards.
class TDeferredReporter : public TReporter {
public:
    // Several threads may report at once; the lock keeps their appends apart, and the messages
    // stay in order of arrival.
    void showMessage(const std::string& Text) override {
        std::lock_guard Lock(FMutex);
        FMessages.push_back(Text);
    }
    std::vector<std::string> Take() {
        std::lock_guard Lock(FMutex);
        return std::move(FMessages);
    }

private:
    std::mutex FMutex;
    std::vector<std::string> FMessages;
};

} // namespace

TBatchRunner::TBatchRunner(TBatchProgressDlg& Progress, TTextLookup Texts, QWidget* MessageParent)
    : FProgress(Progress), FTexts(std::move(Texts)), FMessageParent(MessageParent) {
    connect(this, &TBatchRunner::FileStartedSignal, this, &TBatchRunner::ShowFileStarted, Qt::QueuedConnection);
    connect(this, &TBatchRunner::StepStartedSignal, this, &TBatchRunner::ShowStepStarted, Qt::QueuedConnection);
    connect(this, &TBatchRunner::SteppedSignal, this, &TBatchRunner::ShowStepped, Qt::QueuedConnection);
    connect(this, &TBatchRunner::FileFinishedSignal, this, &TBatchRunner::ShowFileFinished,
            Qt::QueuedConnection);
    // Blocking, because the run needs the answer before it goes on. Emitted from the interface
    // thread itself this would deadlock: the emitter would wait for a slot that only it can run.
    connect(this, &TBatchRunner::AskSignal, this, &TBatchRunner::Ask, Qt::BlockingQueuedConnection);
}

TBatchRunResult TBatchRunner::Run(const std::vector<TBatchJob>& Jobs, const TBatchRunOptions& Options) {
    // Borrowed from the caller for the length of the run; ShowFollowedFile does nothing while it
    // is null.
    FJobs = &Jobs;
    FInFlight.clear();
    FProgress.rzProgressBar1->setRange(0, int(Jobs.size()));
    FProgress.rzProgressBar1->setValue(0);
    FProgress.RzProgressBar2->setValue(0);
    FProgress.Label1->clear();
    FProgress.Label2->clear();
    FProgress.show();
    FProgress.raise();
    QApplication::processEvents();

    // The engine's loops report to the program-wide sinks from every thread of the run.
    SetProgressControls(nullptr, nullptr);
    SetBatchProgressBar(nullptr);
    TReporter& Reporter = reporter();
    TDeferredReporter Deferred;
    setReporter(&Deferred);

    TBatchRunResult Result;
    QEventLoop Loop;
    // Queued, so that a run that ends before Loop.exec() starts still ends the loop: the quit
    // waits among the posted events, whereas a direct call before exec would be lost.
    connect(this, &TBatchRunner::RunEnded, &Loop, &QEventLoop::quit, Qt::QueuedConnection);
    // The lambda holds references to locals of Run, so the join below must come before any of them
    // is read or destroyed.
    std::thread Worker([&] {
        try {
            Result = RunBatch(Jobs, Options, *this, FProgress.Cancelled);
        } catch (const std::exception& Error) {
            // What no file's own handling caught (memory for the plan itself) ends the run.
            Result.Started = Result.Stopped = true;
            Result.Error = Error.what();
        }
        // Outside the try, so that the loop also ends after a caught exception; one that left the
        // thread's function would terminate the program.
        emit RunEnded();
    });
    Loop.exec();
    Worker.join();
    // What the run's threads posted last is shown before the window goes.
    QApplication::processEvents();

    // Deferred is a local object and must not stay registered once Run returns.
    setReporter(&Reporter);
    FProgress.hide();
    FJobs = nullptr;
    for (const std::string& Message : Deferred.Take())
        Reporter.showMessage(Message);
    Reporter.showMessage(FinishMessage(Result));
    if (!Result.Error.empty()) Reporter.showMessage(Result.Error);
    return Result;
}

std::string TBatchRunner::FinishMessage(const TBatchRunResult& Result) const {
    if (Result.Failed.empty()) return Text("prog_Finish_text") + " : error 64";
    std::string List;
    // Two failed files give "a.png, b.png", and the full stop is added after the list.
    for (const auto& Path : Result.Failed)
        List += (List.empty() ? "" : ", ") + Path.string();
    return Text("prog_Finish_FileError_text") + "\n" + List + ".";
}

// ---- from the run's threads ----

void TBatchRunner::FileStarted(int Index, int Parts) {
    emit FileStartedSignal(Index, Parts);
}
void TBatchRunner::StepStarted(int Index, TBatchStep Step) {
    emit StepStartedSignal(Index, int(Step));
}
void TBatchRunner::Stepped(int Index) {
    emit SteppedSignal(Index);
}
void TBatchRunner::FileFinished(int Index, int Result) {
    emit FileFinishedSignal(Index, Result);
}
TBatchAnswer TBatchRunner::AskAfterFailedSave(int Index) {
    // The emit returns only after Ask has finished, so FAnswer already holds the answer to this
    // question.
    emit AskSignal(Index);
    return FAnswer;
}

// ---- on the interface thread ----

void TBatchRunner::ShowFileStarted(int Index, int Parts) {
    // Parts as announced, no part done, and step -1, which leaves the caption empty until the
    // first StepStarted.
    FInFlight[Index] = {Parts, 0, -1};
    ShowFollowedFile();
}

void TBatchRunner::ShowStepStarted(int Index, int Step) {
    // Looked up with find, since operator[] would bring a finished file back as an entry with no
    // parts.
    if (auto It = FInFlight.find(Index); It != FInFlight.end()) It->second.Step = Step;
    ShowFollowedFile();
}

void TBatchRunner::ShowStepped(int Index) {
    if (auto It = FInFlight.find(Index); It != FInFlight.end()) ++It->second.Done;
    ShowFollowedFile();
}

void TBatchRunner::ShowFileFinished(int Index, int) {
    FInFlight.erase(Index);
    // Counts finished files, whatever their result, so the bar reaches its end when each job has
    // reported once.
    FProgress.rzProgressBar1->setValue(FProgress.rzProgressBar1->value() + 1);
    ShowFollowedFile();
}

void TBatchRunner::ShowFollowedFile() {
    if (FInFlight.empty() || !FJobs) return;
    // The map is ordered by index, so its first entry is the earliest file in flight. With files 2
    // and 3 running the window shows 2, and moves on to 3 with the parts it has done by then.
    const auto& [Index, State] = *FInFlight.begin();
    FProgress.Label1->setText(QString("(%1/%2) %3")
                                  .arg(Index + 1)
                                  .arg(FJobs->size())
                                  .arg(QString::fromStdString((*FJobs)[size_t(Index)].Source.string())));
    FProgress.Label2->setText(State.Step < 0 ? QString()
                                             : QString::fromStdString(Text(kStepKeys[State.Step])));
    FProgress.RzProgressBar2->setRange(0, State.Parts);
    // QProgressBar ignores a value outside its range, so a surplus step is held at the end: 17
    // steps of 16 show as 16.
    FProgress.RzProgressBar2->setValue(std::min(State.Done, State.Parts));
}

void TBatchRunner::Ask(int Index) {
    (void)Index;
    QMessageBox Box(QMessageBox::Critical, FProgress.windowTitle(), QString::fromStdString(Text("Batch_error_text")),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll, FMessageParent);
    Box.setObjectName("BatchErrorQuestion");
    // exec runs an event loop of its own, so the progress of other files is still shown while the
    // question is open.
    switch (Box.exec()) {
    case QMessageBox::No:
        FAnswer = TBatchAnswer::No;
        break;
    case QMessageBox::YesToAll:
        FAnswer = TBatchAnswer::YesToAll;
        break;
    default:
        FAnswer = TBatchAnswer::Yes;
    }
}

} // namespace tessel
