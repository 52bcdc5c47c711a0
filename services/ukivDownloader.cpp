/*
 * A download lives on one thread: Execute repeats Attempt while stalls allow it, and Finish then
 * checks the digest, renames the work file and reports. Each attempt also runs a TkivTimer, whose
 * tick compares the time of the last received bytes with the limit and raises the restart flag.
 * Neither Cancel nor the watchdog stops the transfer itself: they set atomic flags that Progress
 * reads. Configure has to come before Start, because the download thread reads its values without
 * a lock.
 */
#include "services/ukivDownloader.h"

#include "platform/FileDescriptor.h"
#include "platform/Sha256.h"
#include "platform/SystemError.h"

#include <cstdio>
#include <fcntl.h>

namespace tessel {

namespace fs = std::filesystem;

namespace {

// How often the owner hears of progress at most, besides the first and last word.
constexpr std::chrono::milliseconds kNotifyEvery{100};

// write() may take only part of the bytes: of 16384 it may take 4096, and the loop goes on with
// the other 12288. A call interrupted by a signal is repeated.
bool WriteAll(int Fd, std::span<const char> Bytes) {
    while (!Bytes.empty()) {
        const ssize_t Wrote = ::write(Fd, Bytes.data(), Bytes.size());
        if (Wrote < 0 && errno == EINTR) continue;
        if (Wrote <= 0) return false;
        Bytes = Bytes.subspan(size_t(Wrote));
    }
    return true;
}

} // namespace

// ---- TkivTimer ----

TkivTimer::TkivTimer(std::chrono::milliseconds Interval, std::function<void()> Callback)
    : FInterval(Interval), FCallback(std::move(Callback)), FThread([this] { Execute(); }) {}

// The flag changes under the mutex so that Execute cannot miss the wake between testing it and
// falling asleep. The lock is given up before join(), since Execute needs it to leave its loop.
TkivTimer::~TkivTimer() {
    {
        std::lock_guard Lock(FMutex);
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
}

void TkivTimer::Execute() {
    std::unique_lock Lock(FMutex);
    while (!FStop) {
        Lock.unlock();
        // Runs unlocked, so the destructor can raise FStop meanwhile; its join() then waits for
        // the callback to return.
        FCallback();
        Lock.lock();
        FWake.wait_for(Lock, FInterval, [this] { return FStop; });
    }
}

// ---- TkivHTTPMD5Downloader ----

TkivHTTPMD5Downloader::TkivHTTPMD5Downloader(THttpsOptions Options, TDownloadLimits Limits)
    : FOptions(std::move(Options)), FLimits(Limits) {}

TkivHTTPMD5Downloader::~TkivHTTPMD5Downloader() {
    Cancel();
    Wait();
}

void TkivHTTPMD5Downloader::Configure(std::string Url, std::string ExpectedSha256, fs::path Target,
                                      std::shared_ptr<TkivLogger> Log, TkivProgressEvent Callback) {
    FUrl = std::move(Url);
    FExpectedSha256 = std::move(ExpectedSha256);
    FTarget = std::move(Target);
    FLog = std::move(Log);
    FCallback = std::move(Callback);
}

void TkivHTTPMD5Downloader::Start() {
    if (FThread.joinable() || FState.load() != TDownloadState::Created) return;
    // Set before the thread exists, so that a Cancel right after Start finds Downloading and is
    // not dropped.
    FState = TDownloadState::Downloading;
    FThread = std::thread([this] { Execute(); });
}

void TkivHTTPMD5Downloader::Cancel() {
    if (FState.load() != TDownloadState::Downloading || FCancelRequested.exchange(true)) return;
    Log("Download canceled.");
}

void TkivHTTPMD5Downloader::Wait() {
    if (FThread.joinable()) FThread.join();
}

void TkivHTTPMD5Downloader::Log(std::string_view Text) {
    if (FLog) FLog->Log(Text);
}

void TkivHTTPMD5Downloader::Execute() {
    const fs::path Work = fs::path(FTarget).concat(".part");
    bool Transferred = false;
    for (int Restarts = 0; !FCancelRequested.load(); ++Restarts) {
        // With MostRestarts 5, attempts run for Restarts 0 to 5; a sixth stall makes it 6, which
        // is logged and ends the loop.
        if (Restarts > FLimits.MostRestarts) {
            Log("Download stalled " + std::to_string(Restarts) + " times: given up.");
            break;
        }
        // Cleared before each attempt, else the last stall would stop the new transfer at its
        // first progress call.
        FRestartRequested = false;
        Transferred = Attempt(Work);
        if (Transferred || !FRestartRequested.load()) break;
    }
    Finish(Transferred, Work);
}

bool TkivHTTPMD5Downloader::Attempt(const fs::path& Work) {
    // O_TRUNC makes every attempt begin with an empty file, and O_NOFOLLOW refuses a symbolic link
    // at the work name.
    const FileDescriptor File(::open(Work.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (File.get() < 0) {
        Log(systemError("Cannot create " + inQuotes(Work.string())).what());
        return false;
    }
    FAttemptFd = File.get();
    FProgress.Position = 0;
    FLastActivity = TClock::now().time_since_epoch().count();
    bool Written = true;
    THttpsRequest Request(FUrl, FOptions);
    Request.OnBegin = [this](int64_t Expected) { Begin(Expected); };
    Request.OnBody = [this, &Written](std::span<const char> Bytes) {
        Written = WriteAll(FAttemptFd, Bytes);
        return Written;
    };
    Request.OnProgress = [this](int64_t Received, int64_t Expected) { return Progress(Received, Expected); };
    Log("Download start.");
    THttpsResponse Response;
    {
        // Watches this attempt from its start: a server that never answers stalls too.
        const TkivTimer Watchdog(FLimits.StallTime, [this] { StallWatchdogTick(); });
        // When this block ends the watchdog is joined, so Execute reads a restart flag that no
        // tick can still change.
        Response = Request.Run();
    }
    FProgress.Speed = 0;
    FAttemptFd = -1;
    if (!Written) Log(systemError("Cannot write " + inQuotes(Work.string())).what());
    // fsync puts the bytes on the disk before Finish gives the file its final name.
    if (Response.Outcome == THttpsOutcome::Done) return Written && ::fsync(File.get()) == 0;
    Log("Download error: " + Response.Error);
    return false;
}

void TkivHTTPMD5Downloader::Begin(int64_t Expected) {
    FStartTime = TClock::now();
    FLastActivity = FStartTime.time_since_epoch().count();
    if (Expected > 0) FProgress.Total = Expected;
    FProgress.Speed = 0;
    FProgress.RemainingText.clear();
    FProgress.Position = 0;
    NotifyProgress();
}

bool TkivHTTPMD5Downloader::Progress(int64_t Received, int64_t Expected) {
    if (FCancelRequested.load() || FRestartRequested.load()) return false;
    const TClock::time_point Now = TClock::now();
    // Only a changed byte count is activity, so progress calls without new data do not hold the
    // watchdog off.
    if (Received != FProgress.Position) {
        FLastActivity = Now.time_since_epoch().count();
        FProgress.Position = Received;
        if (Expected > 0) FProgress.Total = Expected;
        Estimate(Now);
        FUnreported = true;
    }
    if (FUnreported && Now - FLastNotified >= kNotifyEvery) NotifyProgress();
    return true;
}

void TkivHTTPMD5Downloader::Estimate(TClock::time_point Now) {
    const double Elapsed = std::chrono::duration<double>(Now - FStartTime).count();
    if (Elapsed > 0) FProgress.Speed = double(FProgress.Position) / 1024 / Elapsed;
    if (FProgress.Speed <= 0 || FProgress.Total <= 0) {
        FProgress.RemainingText.clear();
        return;
    }
    // Bytes left become KB, then seconds: 3725 gives 1 hour, 2 minutes and 5 seconds, shown as "1:
    // 2: 5" because the fields are padded with spaces.
    const int64_t Remaining =
        int64_t(double(std::max<int64_t>(FProgress.Total - FProgress.Position, 0)) / 1024 / FProgress.Speed);
    FProgress.Hours = Remaining / 3600;
    FProgress.Minutes = Remaining / 60 % 60;
    FProgress.Seconds = Remaining % 60;
    char Text[80];
    std::snprintf(Text, sizeof Text, "Time remaining %lld:%2lld:%2lld", static_cast<long long>(FProgress.Hours),
                  static_cast<long long>(FProgress.Minutes), static_cast<long long>(FProgress.Seconds));
    FProgress.RemainingText = Text;
}

// Ticks come StallTime apart, so a stall is noticed late: with 5000 ms and data last seen 100 ms
// after a tick, the next tick finds 4900 and passes, the one after finds 9900 and asks for the
// restart. Testing the flag keeps later ticks from logging the same stall again.
void TkivHTTPMD5Downloader::StallWatchdogTick() {
    const TClock::time_point Last{TClock::duration(FLastActivity.load())};
    if (TClock::now() - Last <= FLimits.StallTime || FRestartRequested.load()) return;
    Log("Download stall detected. Aborting...");
    FRestartRequested = true; // the transfer's next progress call stops it
    Log("Aborted");
}

void TkivHTTPMD5Downloader::Finish(bool Transferred, const fs::path& Work) {
    TDownloadState Final = TDownloadState::Failed;
    // A cancel wins even when the whole body has come.
    if (FCancelRequested.load()) {
        Final = TDownloadState::Cancelled;
    } else if (Transferred) {
        try {
            const FileDescriptor File(::open(Work.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (File.get() < 0) throw systemError("Cannot read " + inQuotes(Work.string()));
            const std::string Digest = sha256HexOfFile(File.get());
            if (!sameSha256(Digest, FExpectedSha256)) {
                Log("The file's digest " + Digest + " is not the expected " + FExpectedSha256 + ".");
            } else if (std::rename(Work.c_str(), FTarget.c_str()) != 0) {
                Log(systemError("Cannot name the file " + inQuotes(FTarget.string())).what());
            } else {
                Final = TDownloadState::Completed;
                Log("Download succesfully completed.");
            }
        } catch (const std::exception& Error) {
            Log(Error.what());
        }
    }
    std::error_code Ignored;
    if (Final != TDownloadState::Completed) fs::remove(Work, Ignored);
    // Stored before the callback, so State() already gives the final state when the owner hears of
    // it.
    FState = Final;
    FProgress.State = Final;
    if (FCallback) FCallback(FProgress);
}

void TkivHTTPMD5Downloader::NotifyProgress() {
    FLastNotified = TClock::now();
    FUnreported = false;
    FProgress.State = TDownloadState::Downloading;
    if (FCallback) FCallback(FProgress);
}

} // namespace tessel
