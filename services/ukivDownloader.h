// Downloads one file on a thread of its own: progress for the owner, a watchdog that
// restarts a stalled transfer (a few times, then gives up), cancelling from any thread,
// and the file's SHA-256 checked before it takes its name. Knows nothing of what it
// fetches: address, digest, target, log and callback are handed in.
#pragma once

#include "services/HttpsClient.h"
#include "services/ukivLogger.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tessel {

enum class TDownloadState {
    Created,
    Downloading,
    Completed, // the file is at its target and has the expected digest
    Cancelled, // by the owner; nothing left behind
    Failed,    // no connection, a cut or stalled transfer, a wrong digest, a target that
               // cannot be written; nothing left behind
};

struct TDownloadProgress {
    TDownloadState State = TDownloadState::Created;
    int64_t Position = 0; // bytes received
    int64_t Total = 0;    // bytes expected; 0 unknown
    double Speed = 0;     // KB (1024 bytes) per second
    int64_t Hours = 0, Minutes = 0, Seconds = 0; // time left
    std::string RemainingText; // "Time remaining h:mm:ss", empty when unknown
};

// Called on the download thread.
using TkivProgressEvent = std::function<void(const TDownloadProgress&)>;

struct TDownloadLimits {
    std::chrono::milliseconds StallTime{5000}; // no data for longer restarts the transfer
    int MostRestarts = 5;                      // stalls after which the download fails
};

// Calls Callback at once and then every Interval on a thread of its own, until stopped.
class TkivTimer {
public:
    TkivTimer(std::chrono::milliseconds Interval, std::function<void()> Callback);
    ~TkivTimer();
    TkivTimer(const TkivTimer&) = delete;
    TkivTimer& operator=(const TkivTimer&) = delete;

private:
    void Execute();

    std::chrono::milliseconds FInterval;
    std::function<void()> FCallback;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FStop = false;
    std::thread FThread;
};

class TkivHTTPMD5Downloader {
public:
    explicit TkivHTTPMD5Downloader(THttpsOptions Options, TDownloadLimits Limits = {});
    // Cancels a running download and waits for its thread.
    ~TkivHTTPMD5Downloader();
    TkivHTTPMD5Downloader(const TkivHTTPMD5Downloader&) = delete;
    TkivHTTPMD5Downloader& operator=(const TkivHTTPMD5Downloader&) = delete;

    // Url is fetched into a work file beside Target, which takes Target's name once its
    // SHA-256 is ExpectedSha256. Log may be null.
    void Configure(std::string Url, std::string ExpectedSha256, std::filesystem::path Target,
                   std::shared_ptr<TkivLogger> Log, TkivProgressEvent Callback);
    // Starts the download thread; once only.
    void Start();
    // Safe from any thread: the transfer stops at its next step, no restart follows, and
    // the last notification says Cancelled (unless the download had completed).
    void Cancel();
    // Waits for the download thread to end; its last notification has then been made.
    void Wait();
    TDownloadState State() const { return FState.load(); }

private:
    using TClock = std::chrono::steady_clock;

    void Execute();
    // One attempt; true when the whole body came.
    bool Attempt(const std::filesystem::path& Work);
    void Begin(int64_t Expected);
    bool Progress(int64_t Received, int64_t Expected);
    // Speed and time left from the bytes so far.
    void Estimate(TClock::time_point Now);
    void StallWatchdogTick();
    void Finish(bool Transferred, const std::filesystem::path& Work);
    void NotifyProgress();
    void Log(std::string_view Text);

    THttpsOptions FOptions;
    TDownloadLimits FLimits;
    std::string FUrl;
    std::string FExpectedSha256;
    std::filesystem::path FTarget;
    std::shared_ptr<TkivLogger> FLog;
    TkivProgressEvent FCallback;

    std::atomic<TDownloadState> FState{TDownloadState::Created};
    std::atomic<bool> FCancelRequested{false};
    std::atomic<bool> FRestartRequested{false};
    std::atomic<TClock::rep> FLastActivity{0};

    // Only the download thread touches these.
    TDownloadProgress FProgress;
    TClock::time_point FStartTime;
    TClock::time_point FLastNotified;
    bool FUnreported = false; // progress the owner has not heard of yet
    int FAttemptFd = -1;

    std::thread FThread;
};

} // namespace tessel
