/*
 * Finds out whether the server has a newer installer, downloads it and keeps it as the waiting
 * one. Check comes first: through Ask it fills FReply and FInstallerUrl, which StartDownload and
 * DownloadNotified then use. The downloader reports on its own thread through the callback, and
 * the owner passes each state to DownloadNotified on the checker's thread, where a finished file
 * is kept. FDownload numbers the downloads, so that late reports of an earlier one can be told
 * apart.
 */
#include "services/UpdateCheck.h"

#include "platform/Settings.h"
#include "platform/Sha256.h"
#include "platform/UpdateHandOff.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tessel {

namespace fs = std::filesystem;

int AutoUpdateInterval = 1;

namespace {

constexpr size_t kCodeDigits = 8;

bool IsDigit(char C) {
    // The cast matters where char is signed: std::isdigit is undefined for negative values, which
    // bytes above 127 would become.
    return std::isdigit(static_cast<unsigned char>(C)) != 0;
}

// Characters a path of ours may hold: no scheme, query, fragment, escape or blank.
bool IsPathText(std::string_view Text) {
    return std::ranges::all_of(Text, [](char C) {
        return std::isalnum(static_cast<unsigned char>(C)) != 0 || C == '-' || C == '_' || C == '.' || C == '~' ||
               C == '/';
    });
}

bool IsRelativePath(std::string_view Path) {
    // The path is appended to a base address, so it must not start at the root or climb out of the
    // folder. The test for two dots is on the text, so "a..b" is refused as well.
    return !Path.empty() && Path.front() != '/' && IsPathText(Path) && Path.find("..") == Path.npos &&
           Path.find("//") == Path.npos;
}

bool IsHost(std::string_view Host) {
    std::string_view Name = Host;
    std::string_view Port;
    if (!Host.empty() && Host.front() == '[') {
        const size_t Close = Host.find(']');
        // Close is 1 for "[]", an address without content.
        if (Close == Host.npos || Close == 1) return false;
        const std::string_view Address = Host.substr(1, Close - 1);
        if (!std::ranges::all_of(Address, [](char C) {
                return std::isxdigit(static_cast<unsigned char>(C)) != 0 || C == ':' || C == '.';
            }))
            return false;
        const std::string_view Rest = Host.substr(Close + 1);
        if (!Rest.empty() && Rest.front() != ':') return false;
        // The bracketed address has passed its own test, and its colons would fail the name test
        // below, so a plain word takes its place there.
        Name = "ip";
        Port = Rest.empty() ? Rest : Rest.substr(1);
        // "[::1]" has no port and passes, while "[::1]:" has a colon with nothing behind it and
        // does not.
        if (!Rest.empty() && Port.empty()) return false;
    } else if (const size_t Colon = Host.find(':'); Colon != Host.npos) {
        Name = Host.substr(0, Colon);
        Port = Host.substr(Colon + 1);
        if (Port.empty()) return false;
    }
    const bool NameOk = !Name.empty() && Name.front() != '.' && Name.front() != '-' &&
                        std::ranges::all_of(Name, [](char C) {
                            return std::isalnum(static_cast<unsigned char>(C)) != 0 || C == '.' || C == '-';
                        });
    int PortNumber = 0;
    // The length is tested first, so the number is at most 99999 and fits an int; the range test
    // then refuses 0 and, say, 70000.
    const bool PortOk = Port.empty() || (Port.size() <= 5 && std::ranges::all_of(Port, IsDigit) &&
                                         std::from_chars(Port.data(), Port.data() + Port.size(), PortNumber).ec ==
                                             std::errc() &&
                                         PortNumber > 0 && PortNumber <= 65535);
    return NameOk && PortOk;
}

} // namespace

int ReminderInterval(std::optional<int32_t> Stored) {
    if (Stored && (*Stored == 0 || *Stored == 1 || *Stored == 7 || *Stored == 30)) return *Stored;
    return 1;
}

void ReadReminder(std::string_view Root) {
    if (const std::optional<int32_t> Stored = SettingsStore::user().readInteger(Root, "AutoUpdate"))
        AutoUpdateInterval = ReminderInterval(Stored);
}

std::string VersionToCode(std::string_view Version) {
    std::string Code;
    auto Padded = [](std::string_view Part) {
        return Part.size() < 2 ? std::string(2 - Part.size(), '0') + std::string(Part) : std::string(Part);
    };
    for (int Part = 0; Part < 3; ++Part) {
        const size_t Dot = Version.find('.');
        Code += Padded(Dot == Version.npos ? std::string_view() : Version.substr(0, Dot));
        if (Dot != Version.npos) Version.remove_prefix(Dot + 1);
    }
    return Code + Padded(Version.substr(0, Version.find('.')));
}

std::string CodeToVersion(std::string_view Code) {
    if (Code.size() != kCodeDigits || !std::ranges::all_of(Code, IsDigit))
        throw std::invalid_argument("Not a version code: \"" + std::string(Code) + "\"");
    std::string Version;
    for (size_t Part = 0; Part < 4; ++Part) {
        if (Part > 0) Version += '.';
        // Two digits make one number, which drops the leading zero: "01100304" gives 1, 10, 3 and
        // 4.
        Version += std::to_string((Code[2 * Part] - '0') * 10 + (Code[2 * Part + 1] - '0'));
    }
    return Version;
}

std::optional<uint64_t> CodeValue(std::string_view Code) {
    uint64_t Value = 0;
    // The largest number of 19 digits is below the limit of uint64_t, so the conversion cannot
    // overflow.
    if (Code.empty() || Code.size() > 19 || !std::ranges::all_of(Code, IsDigit)) return std::nullopt;
    std::from_chars(Code.data(), Code.data() + Code.size(), Value);
    return Value;
}

std::optional<TVersionReply> ParseVersionReply(std::string_view Body, std::string_view Marker, std::string* Why) {
    auto Refuse = [Why](const std::string& Reason) -> std::optional<TVersionReply> {
        if (Why) *Why = Reason;
        return std::nullopt;
    };
    if (Body.size() > kVersionReplyLimit) return Refuse("longer than 1 KB");
    // One line end is allowed at the end of the body; a second one is still there for the next
    // test and is refused.
    if (Body.ends_with("\r\n"))
        Body.remove_suffix(2);
    else if (Body.ends_with('\n'))
        Body.remove_suffix(1);
    if (Body.find_first_of("\r\n") != Body.npos) return Refuse("more than one line");
    const size_t Blank = Body.find(' ');
    if (Blank == Body.npos || Body.find(' ', Blank + 1) != Body.npos)
        return Refuse("not a path and a digest separated by one blank");
    TVersionReply Reply{std::string(Body.substr(0, Blank)), {}, std::string(Body.substr(Blank + 1))};
    if (!IsRelativePath(Reply.Path)) return Refuse("not a relative path: " + Reply.Path);
    if (!isSha256Hex(Reply.Sha256)) return Refuse("not a SHA-256 digest: " + Reply.Sha256);
    // Searching for an empty marker would succeed at position 0 and read the code from the start
    // of the path, so it counts as not found.
    const size_t At = Marker.empty() ? Reply.Path.npos : Reply.Path.find(Marker);
    if (At == Reply.Path.npos) return Refuse("no installer name in " + Reply.Path);
    // With the marker "tessel-setup-", the path "tessel-setup-01020304.exe" gives "01020304". A
    // path that ends too early gives a shorter text, which the size test catches.
    Reply.Code = Reply.Path.substr(At + Marker.size(), kCodeDigits);
    if (Reply.Code.size() != kCodeDigits || !std::ranges::all_of(Reply.Code, IsDigit))
        return Refuse("no eight-digit version code in " + Reply.Path);
    return Reply;
}

TUpdateServer TUpdateServer::Read(std::string_view Root) {
    const SettingsStore& Store = SettingsStore::user();
    const std::string Key = std::string(Root) + "\\Update";
    TUpdateServer Server;
    // Pairs each setting's name with the member it fills. A setting that is not stored leaves the
    // member at its default.
    for (auto [Name, Field] : {std::pair{"Host", &TUpdateServer::Host}, std::pair{"BasePath", &TUpdateServer::BasePath},
                               std::pair{"Resource", &TUpdateServer::Resource},
                               std::pair{"Marker", &TUpdateServer::Marker}, std::pair{"CAFile", &TUpdateServer::CAFile}})
        if (std::optional<std::string> Value = Store.readString(Key, Name)) Server.*Field = std::move(*Value);
    return Server;
}

std::string TUpdateServer::Problem() const {
    if (Host.empty()) return "No update server is set";
    if (!IsHost(Host)) return "Not a server name: " + Host;
    // The leading slash is taken off because IsRelativePath refuses it: "/update/" is tested as
    // "update/". A lone "/" fails on its size.
    if (BasePath.size() < 2 || BasePath.front() != '/' || BasePath.back() != '/' ||
        !IsRelativePath(std::string_view(BasePath).substr(1)))
        return "Not a base path: " + BasePath;
    if (!IsRelativePath(Resource)) return "Not a resource name: " + Resource;
    // The marker stands within a file name, hence no slash. ParseVersionReply finds nothing with
    // an empty one.
    if (Marker.empty() || !IsPathText(Marker) || Marker.find('/') != Marker.npos) return "Not a marker: " + Marker;
    return {};
}

std::string TUpdateServer::BaseUrl() const {
    // Plain joining relies on what Problem checks: the base path begins and ends with a slash. Ask
    // calls Problem before it builds an address.
    return "https://" + Host + BasePath;
}

std::string TUpdateServer::VersionUrl() const {
    return BaseUrl() + Resource;
}

TUpdateChecker::TUpdateChecker(std::string Root, TUpdateServer Server, THttpsOptions Options,
                               std::string OwnVersion, fs::path LogFile, TDownloadLimits Limits)
    : FRoot(std::move(Root)), FServer(std::move(Server)), FOptions(std::move(Options)),
      FOwnVersion(std::move(OwnVersion)), FLogFile(std::move(LogFile)), FLimits(Limits) {}

TUpdateChecker::~TUpdateChecker() = default;

std::shared_ptr<TkivLogger> TUpdateChecker::Logger() {
    // Made on first use, so a check with nothing to log creates no file. The downloader is given
    // the same logger.
    if (!FLog) {
        try {
            FLog = std::make_shared<TkivStreamLogger>(FLogFile.empty() ? installerFolder() / "log.txt" : FLogFile);
        } catch (const std::runtime_error&) {
            FLog = std::make_shared<TkivLogger>(); // no log rather than no update
        }
    }
    return FLog;
}

void TUpdateChecker::Log(std::string_view Text) {
    Logger()->Log(Text);
}

void TUpdateChecker::WriteSetting(std::string_view Name, int32_t Value) {
    // A setting that cannot be written is logged and otherwise ignored, so the check or download
    // goes on.
    try {
        SettingsStore::user().writeInteger(FRoot, Name, Value);
    } catch (const std::runtime_error& Error) {
        Log(Error.what());
    }
}

void TUpdateChecker::WriteSetting(std::string_view Name, const std::string& Value) {
    try {
        SettingsStore::user().writeString(FRoot, Name, Value);
    } catch (const std::runtime_error& Error) {
        Log(Error.what());
    }
}

TUpdateResult TUpdateChecker::Check() {
    // Clears what an earlier check left, so that a failed one does not show an old offer.
    FState = TUpdateState::Idle;
    FUpdateAvailable = false;
    FDownloadFilePath.clear();
    FReply = {};
    std::optional<std::string> Pending = SettingsStore::user().readString(FRoot, "APCV");
    // PendingInstallerIsNewest takes this code's number without testing that there is one, so a
    // text that is no installer code is dropped here.
    if (Pending && !isInstallerCode(*Pending)) Pending.reset();
    FResult = Ask();
    if (FResult == urOffered) {
        try {
            FDownloadFilePath = installerPath(FReply.Code);
            FResult = PendingInstallerIsNewest(Pending) ? urDownloaded : urOffered;
            FState = FResult == urDownloaded ? TUpdateState::Downloaded : TUpdateState::Offered;
        } catch (const std::runtime_error& Error) {
            Log(Error.what()); // no folder to download into
            FUpdateAvailable = false;
            FDownloadFilePath.clear();
            // Without a folder to download into, a newer version cannot be offered, so the result
            // is the same as when none exists.
            FResult = urNewest;
        }
    }
    return FResult;
}

TUpdateResult TUpdateChecker::Ask() {
    // Without a server nothing is asked, and nothing logged.
    if (FServer.Host.empty()) return urNoConnection;
    if (const std::string Problem = FServer.Problem(); !Problem.empty()) {
        Log(Problem);
        return urNoConnection;
    }
    const std::optional<uint64_t> Own = CodeValue(VersionToCode(FOwnVersion));
    if (!Own) {
        Log("The program's version " + FOwnVersion + " is no number");
        return urBadReply;
    }
    std::string Body;
    bool Oversized = false;
    THttpsRequest Request(FServer.VersionUrl(), FOptions);
    Request.OnBody = [&](std::span<const char> Bytes) {
        // Tested before appending, so Body stays within 1024 bytes: with 1000 held, 24 more fit
        // and 25 do not.
        Oversized = Body.size() + Bytes.size() > kVersionReplyLimit;
        if (!Oversized) Body.append(Bytes.data(), Bytes.size());
        return !Oversized;
    };
    const THttpsResponse Response = Request.Run();
    // Comes before the test of the outcome, so that a reply refused for its length counts as a bad
    // reply and not as a lost connection.
    if (Oversized) {
        Log("The version information " + FServer.VersionUrl() + " is longer than 1 KB");
        return urBadReply;
    }
    if (Response.Outcome != THttpsOutcome::Done) {
        Log("No connection to " + FServer.VersionUrl() + ": " + Response.Error);
        return urNoConnection;
    }
    std::string Why;
    const std::optional<TVersionReply> Reply = ParseVersionReply(Body, FServer.Marker, &Why);
    if (!Reply) {
        Log("The version information " + FServer.VersionUrl() + " is malformed: " + Why);
        return urBadReply;
    }
    FReply = *Reply;
    FInstallerUrl = FServer.BaseUrl() + FReply.Path;
    if (*CodeValue(FReply.Code) <= *Own) return urNewest;
    // Asks for the headers alone, to learn whether the installer can be fetched before it is
    // offered.
    THttpsRequest Probe(FInstallerUrl, FOptions);
    Probe.HeadOnly = true;
    if (const THttpsResponse Reached = Probe.Run(); Reached.Outcome != THttpsOutcome::Done) {
        Log("The installer " + FInstallerUrl + " cannot be fetched: " + Reached.Error);
        return urNewest;
    }
    FUpdateAvailable = true;
    return urOffered;
}

bool TUpdateChecker::PendingInstallerIsNewest(const std::optional<std::string>& Pending) const {
    // A waiting installer older than the server's is of no use. One with a higher code passes
    // without comparing digests, since the server's digest belongs to another file.
    if (!Pending || *CodeValue(*Pending) < *CodeValue(FReply.Code)) return false;
    std::string Digest;
    if (!openVerifiedInstaller(*Pending, &Digest)) return false;
    // The same code must be the same file the server offers now.
    return *Pending != FReply.Code || sameSha256(Digest, FReply.Sha256);
}

void TUpdateChecker::WriteReminder() {
    WriteSetting("AutoUpdate", AutoUpdateInterval);
}

bool TUpdateChecker::StartDownload(TProgressEvent Callback) {
    // FUpdateAvailable stays set after a cancelled or failed download, which is what allows
    // another attempt.
    if (!FUpdateAvailable || FState == TUpdateState::Downloading) return false;
    FDownloader.reset(); // an earlier, cancelled download ends first
    try {
        removeInstaller(FReply.Code); // a file of this name that did not pass its check
    } catch (const std::exception& Error) {
        Log(Error.what());
        return false;
    }
    WriteSetting("APCV", VersionToCode(FOwnVersion));
    THttpsOptions Options = FOptions;
    Options.Timeout = {};
    FDownloader = std::make_unique<TkivHTTPMD5Downloader>(Options, FLimits);
    // The callback holds this number by value, so reports of an earlier download keep their old
    // number and DownloadNotified ignores them.
    const int Download = ++FDownload;
    FDownloader->Configure(FInstallerUrl, FReply.Sha256, FDownloadFilePath, Logger(),
                           [Callback = std::move(Callback), Download](const TDownloadProgress& Progress) {
                               Callback(Download, Progress);
                           });
    // Set before Start, because DownloadNotified keeps a completed file only in this state.
    FState = TUpdateState::Downloading;
    FDownloader->Start();
    return true;
}

void TUpdateChecker::CancelDownload() {
    if (FState != TUpdateState::Downloading) return;
    FDownloader->Cancel();
    // Set at once, without waiting for the thread. The download may still complete, in which case
    // DownloadNotified removes the file.
    FState = TUpdateState::Cancelled;
}

TUpdateState TUpdateChecker::DownloadNotified(int Download, TDownloadState State) {
    if (Download != FDownload) return FState;
    switch (State) {
    case TDownloadState::Completed:
        if (FState != TUpdateState::Downloading) {
            removeInstaller(FReply.Code); // stopped by the user as it completed
            break;
        }
        try {
            // The file is kept before "APCV" names it. When keeping it throws, the setting still
            // holds the program's own code.
            keepInstaller(FReply.Code, FReply.Sha256);
            WriteSetting("APCV", FReply.Code);
            FState = TUpdateState::Downloaded;
            FResult = urDownloaded;
        } catch (const std::runtime_error& Error) {
            Log(Error.what());
            FState = TUpdateState::Failed;
        }
        break;
    case TDownloadState::Cancelled:
        FState = TUpdateState::Cancelled;
        break;
    case TDownloadState::Failed:
        // A failure that arrives after the user's cancel leaves the state at Cancelled.
        if (FState == TUpdateState::Downloading) FState = TUpdateState::Failed;
        break;
    case TDownloadState::Created:
    case TDownloadState::Downloading:
        break;
    }
    return FState;
}

} // namespace tessel
