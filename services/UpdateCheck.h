// The update check without windows: asks the update server over HTTPS whether a newer
// installer exists, downloads and verifies it, and hands it to the plug-in through the
// settings "APCV" and "AutoUpdate" and the installer folder. The update dialog is a thin
// adapter over it; everything here runs without Qt.
#pragma once

#include "services/HttpsClient.h"
#include "services/ukivDownloader.h"
#include "services/ukivLogger.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessel {

// What a check found.
enum TUpdateResult : int {
    urNewest = 0,       // the newest version runs, or no newer installer can be fetched
    urNoConnection = 1, // no server, no connection, or the server refused the request
    urDownloaded = 2,   // the newest installer is downloaded and waits
    urOffered = 3,      // a newer version can be downloaded
    urBadReply = 10,    // the server's version information is missing or malformed
};

// The reminder choice in force: 1 every start, 7 weekly, 30 monthly, 0 never; 1 when the
// program starts. Set from "AutoUpdate" by the checks and by the reminder choice.
extern int AutoUpdateInterval;
// A stored "AutoUpdate" as a reminder choice: 1, 7, 30 and 0 as they are, anything else
// and a missing value 1.
int ReminderInterval(std::optional<int32_t> Stored);
// AutoUpdateInterval := the reminder "AutoUpdate" under Root holds, when it holds one.
void ReadReminder(std::string_view Root);

// Version texts and codes: two digits per part of a four-part version ("1.2.3.4" is
// "01020304"); a part of three or more digits is kept whole, so the code grows longer.
std::string VersionToCode(std::string_view Version);
// "01020304" gives "1.2.3.4"; throws std::invalid_argument for a code that is not eight digits.
std::string CodeToVersion(std::string_view Code);
// The code as a number; nothing for a text that is not all digits or too long.
std::optional<uint64_t> CodeValue(std::string_view Code);

// The server's version information: one line, at most 1 KB, "<path> <sha256>". The path
// is relative to the base path (no scheme, no "..", no leading "/") and holds the marker
// followed by the installer's eight-digit code.
struct TVersionReply {
    std::string Path;
    std::string Code;
    std::string Sha256;
};
inline constexpr size_t kVersionReplyLimit = 1024;
std::optional<TVersionReply> ParseVersionReply(std::string_view Body, std::string_view Marker,
                                               std::string* Why = nullptr);

// Where updates come from: settings under "<root>\Update".
struct TUpdateServer {
    std::string Host;                               // "name" or "name:port"; empty: no server
    std::string BasePath = "/update/Orvane/plugin/"; // the version information's and installers' folder
    std::string Resource = "PrgCfg.crx";            // the version information
    std::string Marker = "tessel-setup-";           // what stands before the code in an installer's name
    std::string CAFile;                             // certificates to trust; empty: the system's

    static TUpdateServer Read(std::string_view Root);
    // Why the settings name no usable server; empty when they do.
    std::string Problem() const;
    std::string BaseUrl() const;
    std::string VersionUrl() const;
};

// The state of one update session as the dialog shows it.
enum class TUpdateState {
    Idle,        // nothing offered
    Offered,     // a newer version can be downloaded
    Downloading,
    Downloaded,  // the installer is downloaded, verified and named in "APCV"
    Cancelled,   // the user stopped the download
    Failed,      // the download did not succeed
};

class TUpdateChecker {
public:
    // Root is the edition's settings root; OwnVersion the running program's version text;
    // Options hold the certificates to trust and the time-outs of the check (a download
    // has no time-out of its own: its watchdog restarts a stalled transfer).
    // LogFile is created when there is something to log (the first line, or a download);
    // empty: "log.txt" in the installer folder.
    TUpdateChecker(std::string Root, TUpdateServer Server, THttpsOptions Options, std::string OwnVersion,
                   std::filesystem::path LogFile, TDownloadLimits Limits = {});
    // Cancels a running download and waits for it.
    ~TUpdateChecker();

    // The check: reads the waiting installer of "APCV", asks the server, and says what it
    // found. Blocks until the server answered or timed out; may run on any one thread
    // (it reads the settings and nothing else shared).
    TUpdateResult Check();

    TUpdateResult Result() const { return FResult; }
    TUpdateState State() const { return FState; }
    const std::string& NewVersionCode() const { return FReply.Code; }
    // The installer's path once one is offered, else empty.
    const std::filesystem::path& DownloadFilePath() const { return FDownloadFilePath; }
    bool UpdateAvailable() const { return FUpdateAvailable; }

    // "AutoUpdate" := AutoUpdateInterval.
    void WriteReminder();
    // Starts downloading the offered installer (after a cancelled or failed one too):
    // "APCV" names the running program's own code meanwhile. Callback runs on the download
    // thread with the download's number. False when nothing newer can be fetched.
    using TProgressEvent = std::function<void(int Download, const TDownloadProgress& Progress)>;
    bool StartDownload(TProgressEvent Callback);
    // Stops a running download; its last notification follows on the download thread.
    void CancelDownload();
    // To be called on the checker's own thread with each notification of the download
    // thread: a completed download is kept as the waiting installer and named in "APCV".
    // Notifications of an earlier download change nothing. Returns the state now.
    TUpdateState DownloadNotified(int Download, TDownloadState State);

private:
    TUpdateResult Ask();
    bool PendingInstallerIsNewest(const std::optional<std::string>& Pending) const;
    std::shared_ptr<TkivLogger> Logger();
    void Log(std::string_view Text);
    void WriteSetting(std::string_view Name, int32_t Value);
    void WriteSetting(std::string_view Name, const std::string& Value);

    std::string FRoot;
    TUpdateServer FServer;
    THttpsOptions FOptions;
    std::string FOwnVersion;
    std::filesystem::path FLogFile;
    std::shared_ptr<TkivLogger> FLog;
    TDownloadLimits FLimits;

    TUpdateResult FResult = urNewest;
    TUpdateState FState = TUpdateState::Idle;
    TVersionReply FReply;
    std::string FInstallerUrl;
    std::filesystem::path FDownloadFilePath;
    bool FUpdateAvailable = false;
    std::unique_ptr<TkivHTTPMD5Downloader> FDownloader;
    int FDownload = 0; // the number of the latest download
};

} // namespace tessel
